// The files of fixtures/hilbert/: the leading monomials of a basis with the numerator, reduced
// numerator, dimension and degree of their ideal, computed by another system.
#pragma once

#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qov::ref {

/// One file of fixtures/hilbert/.
struct HilbertFixture {
  std::uint32_t n = 0;
  std::uint32_t block1 = 0; ///< 0: one block
  std::vector<std::vector<std::uint32_t>> lm;
  std::vector<std::int64_t> numerator, reduced;
  std::int32_t dim = 0, degree = 0;
};

inline std::vector<std::int64_t> numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::int64_t> v;
  for (std::int64_t x = 0; in >> x;)
    v.push_back(x);
  return v;
}

inline HilbertFixture read_hilbert_fixture(const std::string& name) {
  std::ifstream in(qov::ref::data_path("fixtures/hilbert/" + name));
  EXPECT_TRUE(in.good()) << name;
  HilbertFixture f;
  const std::string block = "degrevlex on x1..x";
  for (std::string line; std::getline(in, line);) {
    // "(two-block order: degrevlex on x1..xK, then ..."
    if (const std::size_t at = line.find(block); at != std::string::npos && line[0] == '#')
      f.block1 = static_cast<std::uint32_t>(std::stoul(line.substr(at + block.size())));
    if (line.rfind("# vars:", 0) == 0)
      f.n = static_cast<std::uint32_t>(std::count(line.begin(), line.end(), ',') + 1);
    if (line.empty() || line[0] == '#')
      continue;
    const std::size_t colon = line.find(':');
    const std::string key = line.substr(0, colon);
    const std::vector<std::int64_t> v = numbers(line.substr(colon + 1));
    if (key == "lm")
      f.lm.emplace_back(v.begin(), v.end());
    else if (key == "numerator")
      f.numerator = v;
    else if (key == "reduced")
      f.reduced = v;
    else if (key == "dim")
      f.dim = static_cast<std::int32_t>(v.at(0));
    else if (key == "degree")
      f.degree = static_cast<std::int32_t>(v.at(0));
  }
  return f;
}

/// The terms of f as a map, the coefficients reduced into 0 .. p - 1 (p = 0: kept as they are):
/// the results of a Hilbert request compared exactly, not up to scaling.
inline std::map<Exps, mpz_class> residue_terms(const IntPoly& f, unsigned long p) {
  std::map<Exps, mpz_class> out;
  for (const auto& [e, c] : f.terms) {
    mpz_class r = c;
    if (p != 0) {
      mpz_class m(p);
      r = c % m;
      if (r < 0)
        r += m;
    }
    if (r != 0)
      out[e] += r;
  }
  return out;
}

/// The two results of a Hilbert request as the fixture says: the reduced numerator in x1 and the
/// constant dimension + 2 (2 for the unit ideal, whose numerator is zero).
inline std::vector<IntPoly> hilbert_results(const qov::ref::HilbertFixture& h) {
  std::vector<IntPoly> out(2);
  const bool unit = h.dim < 0;
  for (std::size_t j = 0; !unit && j < h.reduced.size(); ++j) {
    if (h.reduced[j] == 0)
      continue;
    Exps e(h.n, 0);
    e[0] = static_cast<std::int32_t>(j);
    out[0].terms.emplace_back(e, mpz_class(static_cast<long>(h.reduced[j])));
  }
  out[1].terms.emplace_back(Exps(h.n, 0), mpz_class(unit ? 2 : h.dim + 2));
  return out;
}

} // namespace qov::ref
