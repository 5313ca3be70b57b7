// What the prime-field decompositions say of their sets: each cut file's GB, GBNR or NONE, its
// TRIANG and its Dimension and Degree line, and the -pipe header over the printed sets or the
// files, for -lextri, -decomp and the variants of -split, with and without -cut and -pipe, over
// small systems. Every claim is checked against a fresh basis run of the set's own list.
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qov::test::file_text;
using qov::test::line_of;
using qov::test::list_items;
using qov::test::list_list_items;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::write_file;
namespace ref = qov::ref;

const std::string kModp = QOV_SERVEUR_MODP;

/// The program run with args in the directory dir.
ProgramResult run_in(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", dir, kModp});
  return run_program("/bin/sh", args);
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words)
    text += (text.empty() ? "" : " ") + w;
  return text;
}

struct System {
  std::string name;
  std::string text; ///< a text input: #vars, #coeffring, #list
};

/// The system of a fixture file (its comment names a first block, if any) modulo p.
System fixture_system(const std::string& name, std::uint64_t p) {
  std::ifstream in(ref::data_path("fixtures/" + name));
  std::string first;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const std::string mark = "# two-block order: first block x1..x";
    if (line.rfind(mark, 0) == 0)
      first = line.substr(mark.size());
    else if (!line.empty() && line[0] != '#')
      lines.push_back(line);
  }
  if (lines.empty())
    throw std::runtime_error("no fixture " + name);
  std::vector<std::string> vars;
  std::stringstream names(lines[0]);
  for (std::string v; std::getline(names, v, ',');)
    vars.push_back(v);
  const std::size_t k = first.empty() ? 0 : std::stoul(first);
  std::string text = "#vars [";
  for (std::size_t i = 0; i < vars.size(); ++i)
    text += (i == 0 ? "" : i == k ? "] [" : ",") + vars[i];
  text += "]\n#coeffring modulo " + std::to_string(p) + "\n#list\n[";
  for (std::size_t i = 1; i < lines.size(); ++i)
    text += (i > 1 ? ", " : "") + lines[i];
  return {name, text + "]\n"};
}

/// A ring as a #vars line declares it: the names, and the length of the first of two groups.
struct Ring {
  std::vector<std::string> vars;
  int block1 = 0;
  std::uint64_t p = 0;
};

Ring ring_of(const std::string& text) {
  Ring ring;
  const std::size_t at = text.find("#vars ");
  const std::string line = text.substr(at, text.find('\n', at) - at);
  int groups = 0;
  std::string name;
  for (const char c : line.substr(6)) {
    if (c == '[' || c == ']' || c == ',' || c == ' ') {
      if (!name.empty())
        ring.vars.push_back(name);
      name.clear();
      if (c == ']' && ++groups == 1)
        ring.block1 = static_cast<int>(ring.vars.size());
      continue;
    }
    name += c;
  }
  if (groups < 2)
    ring.block1 = 0;
  const std::size_t m = text.find("#coeffring modulo ");
  ring.p = std::stoull(text.substr(m + 18));
  return ring;
}

/// What a header's properties line says: its first word and whether TRIANG follows.
struct Claim {
  std::string word;
  bool triangular = false;
};

Claim claim_of(const std::string& text) {
  const std::size_t at = text.find("#properties [");
  EXPECT_NE(at, std::string::npos) << text;
  if (at == std::string::npos)
    return {};
  const std::string inside = text.substr(at + 13, text.find(']', at) - at - 13);
  return {inside.substr(0, inside.find(',')), inside.find(", TRIANG") != std::string::npos};
}

/// What a fresh basis run of a list finds: its reduced basis (the members as printed, sorted),
/// its dimension and degree, and whether the list is a basis, reduced, a triangular set.
struct Truth {
  std::vector<std::string> basis;
  std::string dimension, degree;
  bool is_basis = false, reduced = false, triangular = false;
};

/// The truth of the list of items in the ring, from the file path that holds it: the fresh run
/// prints its reduced basis; the list is that basis where they are the same members, and a basis
/// where every leading monomial of that basis is a multiple of one of the list's; a triangular
/// set where its members are monic and led by powers of distinct variables.
Truth truth_of(const std::string& dir, const std::string& path, std::vector<std::string> items,
               const Ring& ring) {
  Truth t;
  const ProgramResult fresh = run_in(dir, {"-quiet", "-pipe", "-read", path});
  EXPECT_EQ(fresh.status, 0) << fresh.out;
  // "#C Dimension D   Degree G"
  if (const std::string line = line_of(fresh.out, "#C Dimension "); !line.empty()) {
    std::istringstream words(line.substr(std::strlen("#C Dimension ")));
    std::string label;
    words >> t.dimension >> label >> t.degree;
    EXPECT_EQ(label, "Degree") << line;
  }
  const std::size_t list = fresh.out.find("#list");
  t.basis = list_items(fresh.out, list == std::string::npos ? 0 : list);
  std::sort(t.basis.begin(), t.basis.end());
  std::sort(items.begin(), items.end());
  t.reduced = items == t.basis;
  const ref::Order o{static_cast<int>(ring.vars.size()), ring.block1, false};
  const ref::Zp k{ring.p};
  std::vector<ref::Poly<ref::Zp>> own;
  for (const std::string& item : items)
    own.push_back(ref::convert(k, o, ref::parse_poly(item, ring.vars)));
  t.is_basis = true;
  for (const std::string& item : t.basis) {
    const ref::Poly<ref::Zp> b = ref::convert(k, o, ref::parse_poly(item, ring.vars));
    t.is_basis = t.is_basis && std::any_of(own.begin(), own.end(), [&](const auto& g) {
                   return ref::divides(g.terms.front().first, b.terms.front().first);
                 });
  }
  t.triangular = true;
  std::vector<int> seen;
  for (const auto& g : own) {
    const ref::Exps& e = g.terms.front().first;
    const long used = std::count_if(e.begin(), e.end(), [](int x) { return x != 0; });
    const int v =
        static_cast<int>(std::find_if(e.begin(), e.end(), [](int x) { return x; }) - e.begin());
    t.triangular = t.triangular && g.terms.front().second == 1 && used == 1 &&
                   std::find(seen.begin(), seen.end(), v) == seen.end();
    seen.push_back(v);
  }
  return t;
}

/// Checks what a claim says of lists against their truths: GB only over lists that are their
/// own reduced bases, GBNR over bases one of which is not reduced, TRIANG exactly where every
/// list is a triangular set; NONE claims nothing. A header over several lists says the weakest.
void expect_true(const Claim& claim, const std::vector<Truth>& truths) {
  const bool all_reduced =
      std::all_of(truths.begin(), truths.end(), [](auto& t) { return t.reduced; });
  const bool all_bases =
      std::all_of(truths.begin(), truths.end(), [](auto& t) { return t.is_basis; });
  const bool all_triangular =
      std::all_of(truths.begin(), truths.end(), [](auto& t) { return t.triangular; });
  if (claim.word == "GB") {
    EXPECT_TRUE(all_reduced);
  } else if (claim.word == "GBNR") {
    EXPECT_TRUE(all_bases && !all_reduced);
  } else {
    EXPECT_EQ(claim.word, "NONE");
  }
  EXPECT_EQ(claim.triangular, all_triangular);
}

/// Checks a cut file against the fresh run of its list, and answers its claim: its words, and
/// its Dimension and Degree line that ideal's (the degree may be "?" over a list not claimed a
/// basis, and only there).
Claim expect_true_cut_file(const std::string& dir, const std::string& file) {
  SCOPED_TRACE(file);
  const std::string text = file_text(dir + "/" + file);
  const Ring ring = ring_of(text);
  const Truth truth = truth_of(dir, file, list_items(text, text.find("#list")), ring);
  const Claim claim = claim_of(text);
  expect_true(claim, {truth});
  // "#C Dimension: D, Degree: G" (G a number, or "?")
  const std::string line = line_of(text, "#C Dimension: ");
  const std::size_t comma = line.find(", Degree: ");
  EXPECT_NE(comma, std::string::npos) << text;
  const std::size_t at = std::strlen("#C Dimension: ");
  const std::string dimension = comma == std::string::npos ? "" : line.substr(at, comma - at);
  const std::string degree =
      comma == std::string::npos ? "" : line.substr(comma + std::strlen(", Degree: "));
  EXPECT_EQ(dimension, truth.dimension) << text;
  if (degree == "?") {
    EXPECT_EQ(claim.word, "NONE") << text;
  } else {
    EXPECT_EQ(degree, truth.degree) << text;
  }
  return claim;
}

/// The cut files in dir (c1.txt, c1.2.txt, ...), sorted.
std::vector<std::string> cut_files(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("c", 0) == 0 && name != "in.txt")
      files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

/// The weakest of claims, as a header that stands for all their lists says it.
Claim weakest(const std::vector<Claim>& claims) {
  Claim all{"GB", true};
  for (const Claim& c : claims) {
    if (c.word == "NONE" || (c.word == "GBNR" && all.word == "GB"))
      all.word = c.word;
    all.triangular = all.triangular && c.triangular;
  }
  return all;
}

std::vector<System> systems() {
  return {
      // The system as written, no basis: its reduced basis is [b^2+5, a+3*b*c, c^2+5].
      {"as-written", "#vars [a,b] [c]\n#coeffring modulo 7\n#list\n"
                     "[a^2-1, b^2-2, c^2-2, a*b-c]\n"},
      // A basis led by coprime monomials whose tail d + 26580 reduces: not reduced.
      {"tail", "#vars [a,b] [c,d]\n#coeffring modulo 32003\n#list\n"
               "[d+26580, c^2+14769*c+24576*d+31112, b^2+27070, a+3879*b+22939*d+4193]\n"},
      // One point, and a triple point.
      {"one-point", "#vars [a,b,c]\n#coeffring modulo 7\n#list\n[a-b, b-1, c-2]\n"},
      {"triple", "#vars [a] [b,c]\n#coeffring modulo 13\n#list\n[b^2, b*c, c^2, a-b]\n"},
      fixture_system("lextri/small-3.txt", 65521),
      fixture_system("lextri/union-5.txt", 65521),
      fixture_system("lextri/katsura-3-block3.txt", 65521),
      fixture_system("systems/fat-point.txt", 32003),
      fixture_system("systems/twisted-cubic.txt", 32003),
      fixture_system("systems/katsura-3.txt", 32003),
  };
}

// Every decomposition × with and without -cut and -pipe × the systems: each cut file, and the
// -pipe header over the sets printed or written to cut files, claims only what a fresh basis run
// of each list finds. The sets -lextri and -decomp make from the system's basis are bases, which
// their files and headers say (GB, or GBNR over the one that is not reduced). Once the system
// -split-save writes as it stands was GB with its leading monomials' degree 6 (its own is 4), and
// that unreduced -lextri set was GB.
TEST(ServeurCutFacts, EveryCutFileAndHeaderClaimsOnlyWhatAFreshBasisFinds) {
  const std::vector<std::vector<std::string>> decompositions = {
      {"-lextri"},
      {"-decomp"},
      {"-lextri", "-rr"},
      {"-split-save", "-avoid-first-split"},
      {"-split", "-mini"},
      {"-split-save", "-mini"},
      {"-split", "-mini", "-avoid-first-split"},
      {"-split"},
  };
  const std::vector<std::vector<std::string>> forms = {
      {}, {"-pipe"}, {"-cut", "c%d.txt"}, {"-cut", "c%d.txt", "-pipe"}};
  const std::string dir = qov::test::per_test_temp("serveur_cut_facts_", "runs");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::map<std::string, std::string> first_file; ///< system and decomposition: c1.txt's claim
  int checked = 0;
  for (const System& sys : systems()) {
    const Ring ring = ring_of(sys.text);
    write_file(dir + "/in.txt", sys.text);
    for (const auto& decomposition : decompositions)
      for (const auto& form : forms) {
        const std::string road = sys.name + " " + joined(decomposition) + " " + joined(form);
        SCOPED_TRACE(road);
        for (const std::string& file : cut_files(dir))
          std::filesystem::remove(dir + "/" + file);
        std::vector<std::string> args{"-quiet"};
        args.insert(args.end(), decomposition.begin(), decomposition.end());
        args.insert(args.end(), form.begin(), form.end());
        args.insert(args.end(), {"-read", "in.txt"});
        const ProgramResult r = run_in(dir, args);
        const bool pipe = std::find(form.begin(), form.end(), "-pipe") != form.end();
        const bool cut = !form.empty() && form[0] == "-cut";
        const std::vector<std::string> files = cut_files(dir);
        if (r.status != 0 || !(cut && pipe)) {
          EXPECT_TRUE(files.empty()) << r.out;
        }
        if (r.status != 0) {
          EXPECT_EQ(r.status, 3) << r.out;
          continue;
        }
        const bool lextri = decomposition[0] == "-lextri" || decomposition[0] == "-decomp";
        EXPECT_EQ(r.out.find("#properties") != std::string::npos, lextri && pipe) << r.out;
        std::vector<Claim> claims;
        for (const std::string& file : files) {
          claims.push_back(expect_true_cut_file(dir, file));
          ++checked;
          if (lextri) {
            EXPECT_NE(claims.back().word, "NONE") << file_text(dir + "/" + file);
          }
        }
        if (!files.empty())
          first_file[sys.name + " " + joined(decomposition)] = claims.front().word;
        if (!lextri || !pipe)
          continue;
        // The header over the printed sets, each checked by a fresh run of its own list, or
        // over the cut files, the weakest of their claims.
        const Claim header = claim_of(r.out);
        if (cut) {
          const Claim all = weakest(claims);
          EXPECT_EQ(header.word, all.word) << r.out;
          EXPECT_EQ(header.triangular, all.triangular) << r.out;
          continue;
        }
        std::vector<Truth> truths;
        const std::string head = sys.text.substr(0, sys.text.find("#list"));
        int n = 0;
        for (const auto& set : list_list_items(r.out, r.out.find("#list"))) {
          const std::string name = "set" + std::to_string(++n) + ".txt";
          write_file(dir + "/" + name, head + "#list\n" + qov::test::bracketed(set));
          truths.push_back(truth_of(dir, name, set, ring));
          std::filesystem::remove(dir + "/" + name);
        }
        EXPECT_FALSE(truths.empty()) << r.out;
        expect_true(header, truths);
        if (!truths.empty()) {
          EXPECT_NE(header.word, "NONE") << r.out;
        }
      }
  }
  EXPECT_GT(checked, 0);
  // The two faults, and true claims that stay.
  EXPECT_EQ(first_file["as-written -split-save -avoid-first-split"], "NONE");
  EXPECT_EQ(first_file["tail -lextri"], "GBNR");
  EXPECT_EQ(first_file["tail -decomp"], "GBNR");
  EXPECT_EQ(first_file["one-point -split-save -avoid-first-split"], "GBNR");
  EXPECT_EQ(first_file["triple -split -mini"], "GB");
  EXPECT_EQ(first_file["triple -split-save -avoid-first-split"], "GB");
  EXPECT_EQ(first_file["lextri/union-5.txt -lextri"], "GB");
  EXPECT_EQ(first_file["systems/katsura-3.txt -lextri"], "GB");
  std::filesystem::remove_all(dir);
}

// The -split-save -avoid-first-split cut file of [a^2-1, b^2-2, c^2-2, a*b-c], whole: the
// system as written, NONE, its dimension 0 (its leading monomials say it) and its degree not
// known.
TEST(ServeurCutFacts, TheSystemAsWrittenIsNoBasisAndItsDegreeIsNotKnown) {
  const std::string dir = qov::test::per_test_temp("serveur_cut_facts_", "as-written");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  write_file(dir + "/in.txt", systems()[0].text);
  const ProgramResult r = run_in(dir, {"-quiet", "-split-save", "-avoid-first-split", "-cut",
                                       "c%d.txt", "-pipe", "-read", "in.txt"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(file_text(dir + "/c1.txt"),
            "#C Generated by Vm2 (Oskel)\n#vars [a,b] [c]\n\n#coeffring modulo 7\n"
            "#C Dimension: 0, Degree: ?\n#properties [NONE]\n\n#list\n\n"
            "[b^2+5,c^2+5,a*b+6*c,a^2+6]\n");
  std::filesystem::remove_all(dir);
}

} // namespace
