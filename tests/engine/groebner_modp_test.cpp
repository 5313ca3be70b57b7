// Reduced Groebner bases modulo a prime through the public interface depend on the ideal only
// (the fixture bases of both builds are in groebner_fixtures_test.cpp).
#include "tests/engine/modp_session.h"

#include "engine/base/glue.h"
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
