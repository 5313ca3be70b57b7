// Whole-system inquiries of the three families: the exponent logs and the monomial count of
// random systems against differences and counts made here, the trace and weights of the
// binomial analysis as golden text (with its fatal case), and the removal of elements whose
// leading monomial an earlier one divides.
#include "tests/families/poly_model.h"
#include "tests/families/text_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qov::test {
namespace {

template <class I> class FamilyAnalysis : public ::testing::Test {};
TYPED_TEST_SUITE(FamilyAnalysis, Families, FamilyTypeNames);
template <class I> class FamilyAnalysisDeathTest : public ::testing::Test {};
TYPED_TEST_SUITE(FamilyAnalysisDeathTest, Families, FamilyTypeNames);

/// The linear form of a - b: coefficient (a_i - b_i) mod p of x(i), zero coefficients left out.
template <class I>
std::vector<ModelTerm> difference_form(const ModelDomain<I>& d, const ref::Exps& a,
                                       const ref::Exps& b) {
  std::vector<ModelTerm> t;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i])
      continue;
    ref::Exps x(a.size(), 0);
    x[i] = 1;
    Residues r;
    for (const auto& k : d.fields()) {
      const std::int64_t v = a[i] - b[i];
      r.push_back(v >= 0 ? static_cast<std::uint64_t>(v) % k.p
                         : k.p - static_cast<std::uint64_t>(-v) % k.p);
    }
    t.emplace_back(x, r);
  }
  return canonical_terms(d, t);
}

TYPED_TEST(FamilyAnalysis, PropertyLogsAndMonomialCounts) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(3, 2, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    for (int round = 0; round < 30; ++round) {
      std::vector<std::vector<ModelTerm>> system;
      std::vector<typename I::Node*> polys;
      for (std::uint64_t k = rng() % 4; k > 0; --k) {
        system.push_back(canonical_terms(d, random_terms(d, rng, rng() % 7, 4)));
        polys.push_back(chain<I>(system.back()));
      }
      typename I::List* l = nullptr;
      for (auto it = polys.rbegin(); it != polys.rend(); ++it)
        l = N::cons_List_(*it, l);
      // log_List_: for every polynomial, for every term after the first, lm - t.
      std::vector<ref::ResiduePolys> expected;
      std::set<ref::Exps> monomials;
      for (const auto& p : system)
        for (std::size_t k = 1; k < p.size(); ++k) {
          expected.push_back(to_ref(d, difference_form(d, p[0].first, p[k].first)));
          monomials.insert(p[k].first);
        }
      std::vector<ref::ResiduePolys> got;
      for (const typename I::List* c = N::log_List_(l); c; c = c->next) {
        EXPECT_TRUE(well_formed(d, c->element));
        got.push_back(to_ref(d, c->element));
      }
      EXPECT_EQ(got, expected);
      // sparse_dim: the distinct monomials after each polynomial's first node.
      EXPECT_EQ(N::sparse_dim_l(l), monomials.size());
      EXPECT_EQ(I::state_.memo_all_monoms, nullptr);
      for (std::size_t k = 0; k < system.size(); ++k)
        EXPECT_EQ(terms_of<I>(polys[k]), system[k]); // the system is kept
    }
  });
}

TYPED_TEST(FamilyAnalysis, LogAndMonomialCountCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(2, 2, prime_sets<I>().back());
  // log_(x0^2 x1 - x1^2) = [2 x0 - x1]; one term or zero gives the empty list.
  typename I::List* l = N::log_(poly(d, {{{2, 1}, 1}, {{0, 2}, -1}}));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->next, nullptr);
  EXPECT_EQ(terms_of<I>(l->element), terms(d, {{{1, 0}, 2}, {{0, 1}, -1}}));
  EXPECT_EQ(N::log_(poly(d, {{{2, 1}, 1}})), nullptr);
  EXPECT_EQ(N::log_(nullptr), nullptr);
  EXPECT_EQ(N::log_List_(nullptr), nullptr);
  // sparse_dim of [x0 + x1 + 1, x0 x1 + x1]: x0 and x0 x1 lead and are not counted.
  typename I::List* s = N::cons_List_(poly(d, {{{1, 0}, 1}, {{0, 1}, 1}, {{0, 0}, 1}}),
                                      N::cons_List_(poly(d, {{{1, 1}, 1}, {{0, 1}, 1}}), nullptr));
  EXPECT_EQ(N::sparse_dim_l(s), 2u);
  EXPECT_EQ(N::sparse_dim_l(nullptr), 0u);
  if constexpr (!Model<I>::kVector) {
    // Modulo 2: a monomial met twice is still one monomial, and 2 x0 has no term in the log.
    ModelDomain<I> d2(2, 2, {2});
    typename I::List* twice =
        N::cons_List_(poly(d2, {{{1, 0}, 1}, {{0, 1}, 1}}),
                      N::cons_List_(poly(d2, {{{1, 0}, 1}, {{0, 1}, 1}}), nullptr));
    EXPECT_EQ(N::sparse_dim_l(twice), 1u);
    typename I::List* two = N::log_(poly(d2, {{{2, 0}, 1}, {{0, 1}, 1}}));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(terms_of<I>(two->element), terms(d2, {{{0, 1}, 1}}));
  }
}

/// The binomial analysis of polys (integer coefficients) in n variables named x0, x1, ...: the
/// trace on Fortran and the weights line on the log stream.
template <class I>
std::pair<std::string, std::string>
analyse(std::uint32_t n, const std::vector<std::vector<std::pair<long, Exps>>>& polys) {
  TextScope<I> scope(n);
  std::vector<typename I::Node*> p;
  for (const auto& t : polys)
    p.push_back(poly<I>(t));
  RedirectStream trace(Fortran.stream);
  RedirectStream log(log_output);
  analyse_system(list_of<I>(p));
  return {trace.text(), log.text()};
}

TYPED_TEST(FamilyAnalysis, GoldenBinomialAnalysis) {
  using I = TypeParam;
  std::uint32_t p = 0;
  {
    TextScope<I> scope(1);
    p = working_primes<I>()[0];
  }
  const std::string m1 = std::to_string(p - 1);
  const std::string m2 = std::to_string(p - 2);
  struct Case {
    const char* what;
    std::uint32_t n;
    std::vector<std::vector<std::pair<long, Exps>>> polys;
    std::string trace;
    std::string weights;
  };
  const std::vector<Case> cases = {
      {"x0 + 3 x1 rescales x0 by 3",
       2,
       {{{1, {1, 0}}, {3, {0, 1}}}, {{1, {0, 1}}, {-1, {}}}},
       "Analyse\n[x0+3*x1,x1+" + m1 + "]\nx0 (0) -> 3*x0\nAnalyse\n[x0+x1,x1+" + m1 + "]\n",
       "#weights <3 1 >\n"},
      {"x1 - 2 rescales x1 by -2; x0 - 1 is normalised",
       3,
       {{{1, {1, 0}}, {-1, {}}}, {{1, {0, 1}}, {-2, {}}}},
       "Analyse\n[x0+" + m1 + ",x1+" + m2 + "]\nx1 (1) -> " + m2 + "*x1\nAnalyse\n[x1+1]\n",
       "#weights <1 " + m2 + " 1 >\n"},
      {"a head 2 then a tail 3: two rescalings of one binomial",
       2,
       {{{2, {1, 0}}, {3, {0, 1}}}},
       "Analyse\n[2*x0+3*x1]\nx1 (1) -> 2*x1\nAnalyse\n[x0+3*x1]\nx0 (0) -> 3*x0\n"
       "Analyse\n[x0+x1]\n",
       "#weights <3 2 >\n"},
      {"the empty system", 2, {}, "Analyse\n[]\n", "#weights <1 1 >\n"},
      {"a single term stops the analysis",
       2,
       {{{2, {1, 0}}, {1, {0, 1}}}, {{5, {0, 1}}}},
       "Analyse\n[2*x0+x1,5*x1]\n",
       "#weights <1 1 >\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [trace, weights] = analyse<I>(c.n, c.polys);
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(weights, c.weights);
  }
  // Quiet: no trace, the weights all the same.
  want_quiet = 1;
  const auto [trace, weights] = analyse<I>(2, {{{1, {1, 0}}, {3, {0, 1}}}});
  want_quiet = 0;
  EXPECT_EQ(trace, "");
  EXPECT_EQ(weights, "#weights <3 1 >\n");
}

TYPED_TEST(FamilyAnalysisDeathTest, ABinomialThatNoVariableRescalesEndsTheRun) {
  using I = TypeParam;
  auto run = [](const std::vector<std::pair<long, Exps>>& t) {
    TextScope<I> scope(2);
    want_quiet = 1;
    analyse_system(list_of<I>({poly<I>(t)}));
  };
  // 2 x0 + x1^2: the term opposite the coefficient 2 is not a variable alone; nor is x0 x1 in
  // x0 x1 + 2.
  QOV_EXPECT_WZ_FATAL(run({{2, {1, 0}}, {1, {0, 2}}}), "Erreur impossible dans analyse\n");
  QOV_EXPECT_WZ_FATAL(run({{1, {1, 1}}, {2, {}}}), "Erreur impossible dans analyse\n");
}

TYPED_TEST(FamilyAnalysis, DivisibleLeadingMonomialsAreRemoved) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 3, prime_sets<I>().back()); // x, y, h
  const ref::Exps x{1, 0, 0}, y{0, 1, 0}, xy{1, 1, 0}, xh{1, 0, 1}, yh2{0, 1, 2};
  struct Case {
    const char* what;
    std::vector<ref::Exps> leads; // {} is a zero polynomial
    std::vector<ref::Exps> kept;
  };
  for (const Case& c : std::vector<Case>{
           {"x y goes after x", {x, xy, y}, {x, y}},
           {"the divisor's h is ignored", {xh, xy, y}, {xh, y}},
           {"the first always stays", {xy, x}, {xy, x}},
           {"an h of the candidate counts", {y, yh2, xh}, {y, xh}},
           {"zero stays and divides nothing", {x, {}, xy, y}, {x, {}, y}},
           {"one element", {xy}, {xy}},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<typename I::Node*> polys;
    for (const ref::Exps& e : c.leads)
      polys.push_back(e.empty() ? nullptr : poly(d, {{e, 2}, {{0, 0, 0}, 1}}));
    typename I::List* l = nullptr;
    for (auto it = polys.rbegin(); it != polys.rend(); ++it)
      l = N::cons_List_(*it, l);
    EXPECT_EQ(N::menage_homog_l(l), l);
    std::vector<ref::Exps> kept;
    for (const typename I::List* c2 = l; c2; c2 = c2->next)
      kept.push_back(c2->element ? terms_of<I>(c2->element)[0].first : ref::Exps{});
    EXPECT_EQ(kept, c.kept);
  }
  EXPECT_EQ(N::menage_homog_l(nullptr), nullptr);
}

} // namespace
} // namespace qov::test
