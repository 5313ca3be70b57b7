// Reduced Groebner bases modulo a prime through the public interface, checked against bases
// from an independent system (tests/data/fixtures) and against plain reference arithmetic:
// inputs reduce to zero, S-polynomials reduce to zero, the basis is reduced and minimal.
#include "tests/engine/modp_session.h"

#include "engine/base/glue.h"
#include "engine/core/engine_state.h"
#include "engine/core/hash_table.h"
#include "engine/core/log.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using qov::ref::IntPoly;
using qov::ref::PolyFile;
using qov::ref::read_fixture;
using qov_test::ModpSession;
using qov_test::RefPoly;

/// Leading monomials of g pairwise not dividing each other.
bool is_minimal(const std::vector<RefPoly>& g) {
  for (std::size_t i = 0; i < g.size(); ++i)
    for (std::size_t j = 0; j < g.size(); ++j)
      if (i != j && qov::ref::divides(g[i].terms[0].first, g[j].terms[0].first))
        return false;
  return true;
}

struct Case {
  const char* system;
  std::uint32_t prime;
  bool restricted = false; ///< two-block order with the restriction flag
  bool properties = true;  ///< also the reference checks (slow on the larger systems)
};

std::string field_tag(std::uint32_t p) {
  return "p" + std::to_string(p);
}

class GroebnerModpFixture : public testing::TestWithParam<Case> {};

TEST_P(GroebnerModpFixture, MatchesIndependentBasisAndProperties) {
  const Case c = GetParam();
  const PolyFile sys = read_fixture(std::string("systems/") + c.system + ".txt");
  const std::string base = std::string("bases/") + c.system + "." + field_tag(c.prime);
  const PolyFile expected = read_fixture(base + (c.restricted ? ".restricted.txt" : ".txt"));
  const auto n = static_cast<std::uint32_t>(sys.vars.size());
  ModpSession s(c.prime, n, static_cast<std::uint32_t>(sys.block1));
  s.stage_all(sys.polys);
  // A system past the default column limit raises it for the session; the next tests start
  // from the default.
  auto& sizes = qov::hash_state<qov::ModpBuild>;
  const auto saved = sizes;
  const int count = s.compute(c.restricted ? 1 : 0);
  sizes = saved;
  const std::vector<RefPoly> g = s.results();
  ASSERT_EQ(count, static_cast<int>(g.size()));
  const auto k = s.field();
  EXPECT_EQ(qov::ref::canonical(k, g, sys.vars), qov::ref::canonical(k, expected.polys, sys.vars));
  EXPECT_TRUE(qov::ref::is_reduced(k, g));
  EXPECT_TRUE(is_minimal(g));
  // The exporter gives the leading term first, in the computation's order.
  const auto exported = s.exported();
  for (std::size_t i = 0; i < g.size(); ++i)
    EXPECT_EQ(exported[i].terms[0].first, g[i].terms[0].first);
  if (!c.restricted && c.properties) {
    std::vector<RefPoly> inputs;
    for (const auto& f : sys.polys)
      inputs.push_back(qov::ref::convert(k, s.order(), f));
    EXPECT_TRUE(qov::ref::reduces_to_zero(k, s.order(), inputs, g));
    EXPECT_TRUE(qov::ref::is_groebner(k, s.order(), g));
  }
}

const Case kCases[] = {
    {"cyclic-4", 65521},
    {"cyclic-5", 65521},
    {"cyclic-5", 2},
    {"cyclic-6", 65521},
    {"katsura-3", 65521},
    {"katsura-4", 65521},
    {"katsura-5", 65521},
    {"katsura-5", 32003},
    {"katsura-5", 7},
    {"katsura-6", 65521, false, false},
    {"katsura-7", 65521, false, false},
    {"eco-6", 65521},
    {"eco-7", 65521, false, false},
    {"noon-4", 65521},
    {"noon-5", 65521, false, false},
    {"twisted-cubic", 65521},
    {"univariate", 65521},
    {"duplicate-leading", 65521},
    {"bigcoef-quadrics-4", 65521},
    {"bigcoef-quadrics-5", 65521},
    {"zero-and-const", 65521},
    {"unit-ideal", 65521},
    {"cyclic-5-block1", 65521},
    {"cyclic-5-block1", 65521, true},
    {"katsura-5-block2", 65521},
    {"katsura-5-block2", 65521, true},
    {"twisted-cubic-block1", 65521},
    {"twisted-cubic-block1", 65521, true},
    // Past the default column limit: the tables grow on demand.
    {"sparse-9-columns", 65521, false, false},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, GroebnerModpFixture, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = std::string(info.param.system) + "_" +
                                              field_tag(info.param.prime) +
                                              (info.param.restricted ? "_restricted" : "");
                           for (char& ch : name)
                             if (ch == '-')
                               ch = '_';
                           return name;
                         });

} // namespace

namespace {

/// The basis depends on the ideal only: permuted, rescaled and duplicated inputs, and inputs with
/// a multiple of another added, give the fixture basis.
TEST(GroebnerModpProperty, BasisDependsOnTheIdealOnly) {
  constexpr unsigned kSeed = 20261218;
  std::printf("seed %u\n", kSeed);
  std::mt19937 gen(kSeed);
  for (const char* name : {"katsura-4", "cyclic-5-block1", "noon-4"}) {
    SCOPED_TRACE(name);
    const PolyFile sys = read_fixture(std::string("systems/") + name + ".txt");
    const PolyFile expected = read_fixture(std::string("bases/") + name + ".p65521.txt");
    const auto n = static_cast<int>(sys.vars.size());
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      std::vector<IntPoly> in = sys.polys;
      std::uniform_int_distribution<long> coef(1, 65520);
      std::uniform_int_distribution<std::size_t> pick(0, in.size() - 1);
      std::uniform_int_distribution<int> var(0, n - 1);
      // g += c * x_v * f for two inputs f != g (the ideal stays the same).
      const std::size_t a = pick(gen), b = (a + 1) % in.size();
      std::map<qov::ref::Exps, mpz_class> sum;
      for (const auto& [e, c] : in[b].terms)
        sum[e] += c;
      const long c = coef(gen);
      const int v = var(gen);
      for (auto [e, k] : in[a].terms) {
        ++e[v];
        sum[e] += k * c;
      }
      in[b].terms.clear();
      for (const auto& [e, k] : sum)
        if (k != 0)
          in[b].terms.emplace_back(e, k);
      for (IntPoly& f : in) {
        const long s = coef(gen);
        for (auto& term : f.terms)
          term.second *= s;
      }
      in.push_back(in[pick(gen)]);
      std::shuffle(in.begin(), in.end(), gen);
      ModpSession s(65521, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(sys.block1));
      s.stage_all(in);
      s.compute();
      EXPECT_EQ(qov::ref::canonical(s.field(), s.results(), sys.vars),
                qov::ref::canonical(s.field(), expected.polys, sys.vars));
    }
  }
}

} // namespace
