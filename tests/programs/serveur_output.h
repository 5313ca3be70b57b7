// What the server program tests share: the items of printed lists and lists of lists, their
// canonical text, fixture bases, series and triangular sets, masked times, per-test temporaries.
#pragma once

#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"
#include "tests/support/triangular_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qov::test {

/// The lines of a fixture file that are not comments.
inline std::vector<std::string> fixture_lines(const std::string& name) {
  std::ifstream in(qov::ref::data_path("fixtures/" + name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#')
      lines.push_back(line);
  return lines;
}

/// The text of the first line of out that begins with prefix, or "" when none does.
inline std::string line_of(const std::string& out, const std::string& prefix) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0)
      return line;
  return "";
}

/// items from place from on as a bracketed list, one item a line.
inline std::string bracketed(const std::vector<std::string>& items, std::size_t from = 0) {
  std::string text = "[";
  for (std::size_t k = from; k < items.size(); ++k)
    text += (k > from ? ",\n" : "") + items[k];
  return text + "]\n";
}

/// The items of the bracketed list that begins at or after from.
inline std::vector<std::string> list_items(const std::string& out, std::size_t from) {
  const std::size_t begin = out.find('[', from);
  if (begin == std::string::npos)
    throw std::runtime_error("no list in\n" + out);
  const std::size_t end = out.find(']', begin);
  std::vector<std::string> items;
  std::stringstream in(out.substr(begin + 1, end - begin - 1));
  for (std::string item; std::getline(in, item, ',');)
    items.push_back(item);
  return items;
}

/// The canonical text modulo p of printed polynomials in the names vars, written in the names
/// out (vars when empty).
inline std::string canonical_items(const std::vector<std::string>& items,
                                   const std::vector<std::string>& vars, std::uint64_t p,
                                   const std::vector<std::string>& out = {}) {
  std::vector<ref::IntPoly> polys;
  for (const std::string& item : items)
    polys.push_back(ref::parse_poly(item, vars));
  return ref::canonical(ref::Zp{p}, polys, out.empty() ? vars : out);
}

/// A printed polynomial whose coefficients are residue vectors ("<r1 r2>*x1"), with each vector
/// replaced by its residue at index j.
inline std::string residue_text(const std::string& item, std::size_t j) {
  std::string out;
  for (std::size_t k = 0; k < item.size();) {
    if (item[k] != '<') {
      out += item[k++];
      continue;
    }
    const std::size_t end = item.find('>', k);
    if (end == std::string::npos)
      throw std::runtime_error("unclosed residue vector in " + item);
    std::stringstream residues(item.substr(k + 1, end - k - 1));
    std::string r;
    for (std::size_t i = 0; i <= j; ++i)
      if (!(residues >> r))
        throw std::runtime_error("a residue vector too short in " + item);
    out += r;
    k = end + 1;
  }
  return out;
}

/// The canonical text of the fixture basis bases/SYSTEM.pP.txt.
inline std::string fixture_basis(const std::string& system, std::uint64_t p) {
  const ref::PolyFile f = ref::read_fixture("bases/" + system + ".p" + std::to_string(p) + ".txt");
  return ref::canonical(ref::Zp{p}, f.polys, f.vars);
}

// The coefficients of a series numerator printed in T ("1-T-T^2+T^4"), lowest degree first.
inline std::vector<long> series(const std::string& text) {
  const qov::ref::IntPoly f = qov::ref::parse_poly(text, {"T"});
  std::map<int, long> by_degree;
  for (const auto& [e, c] : f.terms)
    by_degree[e[0]] += c.get_si();
  std::vector<long> coefficients(by_degree.empty() ? 0 : by_degree.rbegin()->first + 1, 0);
  for (const auto& [d, c] : by_degree)
    coefficients[static_cast<std::size_t>(d)] = c;
  return coefficients;
}

// The text with every time ("12.34 sec", or "0.010000 sec" where it is printed with six
// decimals) masked as "T sec".
inline std::string mask_times(const std::string& text) {
  const auto digits_from = [&text](std::size_t j) {
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
      ++j;
    return j;
  };
  std::string out;
  std::size_t k = 0;
  while (k < text.size()) {
    const std::size_t j = digits_from(k);
    const std::size_t end = j < text.size() && text[j] == '.' ? digits_from(j + 1) : j;
    const bool time = j > k && end > j + 1 && text.compare(end, 4, " sec") == 0;
    if (time) {
      out += "T sec";
      k = end + 4;
    } else {
      const std::size_t next = std::max(j, k + 1);
      out.append(text, k, next - k);
      k = next;
    }
  }
  return out;
}

/// The text with every newline written as a CRLF line end.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text)
    out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

/// The text of a file, or the empty text.
inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The name the message of action 'f' gives its file ("" when there is none).
inline std::string reported_file(const std::string& out) {
  const std::string before = "Affichage fortran dans fichier ";
  const std::string after = " de Liste Reduction\n";
  const std::size_t at = out.find(before);
  if (at == std::string::npos)
    return "";
  const std::size_t end = out.find(after, at);
  return out.substr(at + before.size(), end - at - before.size());
}

/// A path of the temporary folder named after prefix, the running test (CTest runs the tests
/// of one suite side by side) and name.
inline std::string per_test_temp(const std::string& prefix, const std::string& name) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string stem = std::string(test->test_suite_name()) + "_" + test->name();
  for (char& c : stem)
    if (c == '/')
      c = '_';
  return testing::TempDir() + prefix + stem + "_" + name;
}

/// The lists of the printed list of lists ("[[p,q],[r]]", or "[]") that begins at or after from.
inline std::vector<std::vector<std::string>> list_list_items(const std::string& out,
                                                             std::size_t from) {
  std::size_t at = out.find('[', from);
  if (at == std::string::npos)
    throw std::runtime_error("no list of lists in\n" + out);
  std::vector<std::vector<std::string>> lists;
  if (out.compare(at, 2, "[]") == 0)
    return lists;
  for (++at; at < out.size() && out[at] == '[';) {
    lists.push_back(list_items(out, at));
    at = out.find(']', at) + 1;
    if (at < out.size() && out[at] == ',')
      ++at;
  }
  if (at >= out.size() || out[at] != ']')
    throw std::runtime_error("unclosed list of lists in\n" + out);
  return lists;
}

/// The number of points of a case of lextri/, from its points.txt.
inline int lextri_points(const std::string& name) {
  std::ifstream in(ref::data_path("fixtures/lextri/points.txt"));
  for (std::string case_name; in >> case_name;) {
    if (case_name[0] == '#') {
      std::getline(in, case_name);
      continue;
    }
    int count = 0;
    in >> count;
    if (case_name == name)
      return count;
  }
  throw std::runtime_error("no points for " + name);
}

/// The triangular-set properties of printed sets (written in the names printed) for the system
/// lextri/NAME.txt modulo 65521, in its two-block order: "" when they hold.
inline std::string lextri_report(const std::vector<std::vector<std::string>>& sets,
                                 const std::string& name, const std::vector<std::string>& printed) {
  const ref::PolyFile system = ref::read_fixture("lextri/" + name + ".txt");
  const ref::Zp k{65521};
  const ref::Order o{static_cast<int>(system.vars.size()), system.block1, false};
  std::vector<ref::Poly<ref::Zp>> inputs;
  for (const ref::IntPoly& f : system.polys)
    inputs.push_back(ref::convert(k, o, f));
  std::vector<std::vector<ref::Poly<ref::Zp>>> polys;
  for (const auto& set : sets) {
    polys.emplace_back();
    for (const std::string& item : set)
      polys.back().push_back(ref::convert(k, o, ref::parse_poly(item, printed)));
  }
  return triangular_report(k, o, inputs, polys, lextri_points(name));
}

/// Runs program with "-quiet", the options and "-read" from (standard input for "-", fed with
/// input), in the environment env.
inline ProgramResult run_read(const std::string& program, const std::vector<std::string>& options,
                              const std::string& from, const std::string& input = "",
                              const std::vector<std::string>& env = {}) {
  std::vector<std::string> args{"-quiet"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-read", from});
  return run_program(program, args, env, input);
}

} // namespace qov::test
