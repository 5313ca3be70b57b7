// The SUCRE package of both builds: intersections and quotients against those computed by
// another system (prime-field build, auxiliary variable x0 in front as its own first block), the
// front end's options on the basis computation, the display and strict variants of the
// quotients, the refusals and the package set-up and status.
#include "tests/algorithms/front_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qov::test {
namespace {

template <class F> class SucreTest : public ::testing::Test {
protected:
  void SetUp() override { want_quiet = 1; }
  void TearDown() override {
    want_quiet = 0;
    want_interupt = 0;
  }
};
TYPED_TEST_SUITE(SucreTest, Builds, BuildNames);
template <class F> class SucreDeathTest : public SucreTest<F> {};
TYPED_TEST_SUITE(SucreDeathTest, Builds, BuildNames);

template <class F> using S = SucreNames<F>;

/// The variables of the ideal operations: the auxiliary t (x0) in front of x1, x2, x3.
const std::vector<std::string> kTX = {"t", "x1", "x2", "x3"};
const std::vector<std::string> kX = {"x1", "x2", "x3"};
const std::vector<std::string> kXY = {"x", "y"};

/// The polynomials of a fixture in x1, x2, x3 moved behind the auxiliary variable.
std::vector<ref::IntPoly> behind_t(const std::vector<ref::IntPoly>& polys) {
  std::vector<ref::IntPoly> out = polys;
  for (ref::IntPoly& f : out)
    for (auto& [e, c] : f.terms)
      e.insert(e.begin(), 0);
  return out;
}

/// The canonical text of a list free of t, modulo the session's one prime.
template <class F> std::string canonical_free_of_t(const SugarSession<F>& s, typename F::List* l) {
  ZpBasis polys = s.bases(l, false).at(0);
  for (ref::Poly<ref::Zp>& f : polys)
    for (auto& [e, c] : f.terms) {
      EXPECT_EQ(e.at(0), 0) << "a result member holds t";
      e.erase(e.begin());
    }
  return ref::canonical(s.domain().fields()[0], polys, kX);
}

/// The reduced basis of a list (taken over) in canonical form, free of t.
template <class F> std::string reduced_text(const SugarSession<F>& s, typename F::List* l) {
  typename F::List* B = S<F>::groebner(l, 0, 0, nullptr);
  const std::string text = canonical_free_of_t(s, B);
  qov::fam::kill_all_list<F>(B);
  return text;
}

std::string fixture_text(const std::string& file) {
  const ref::PolyFile f = ref::read_fixture("ideal-ops/" + file);
  return ref::canonical(ref::Zp{65521}, f.polys, kX);
}

TEST(SucreIdealOps, IntersectionsAndQuotientsMatchTheFixtures) {
  using F = DrldrlGfc;
  want_quiet = 1;
  for (const char* name : {"monomial", "quadrics", "binomials", "mixed"}) {
    SCOPED_TRACE(name);
    const std::vector<ref::IntPoly> I =
        behind_t(ref::read_fixture(std::string("ideal-ops/") + name + ".I.txt").polys);
    const std::vector<ref::IntPoly> J =
        behind_t(ref::read_fixture(std::string("ideal-ops/") + name + ".J.txt").polys);
    SugarSession<F> s(4, 1, {65521});
    const int elim = want_elim;
    typename F::List* meet = S<F>::intersect(s.list(I), s.list(J), nullptr);
    EXPECT_EQ(want_elim, elim);
    EXPECT_EQ(canonical_free_of_t(s, meet),
              fixture_text(std::string(name) + ".intersection.p65521.txt"));
    const std::string quotient = fixture_text(std::string(name) + ".quotient.p65521.txt");
    {
      RunText text;
      EXPECT_EQ(reduced_text(s, S<F>::quotient(s.list(I), s.list(J), nullptr)), quotient);
      EXPECT_NE(text.err().find("#C Step 1\n"), std::string::npos);
      EXPECT_EQ(text.err().find("#C Step 2\n") != std::string::npos, J.size() > 1);
    }
    if (J.size() == 1) {
      typename F::List* f = s.list(J);
      EXPECT_EQ(reduced_text(s, S<F>::quotient_by(s.list(I), f->element, nullptr)), quotient);
    }
  }
  want_quiet = 0;
}

TEST(SucreIdealOps, StrictQuotientKeepsTheMembersOutsideI) {
  using F = DrldrlGfc;
  want_quiet = 1;
  struct Case {
    std::vector<std::string> I, J;
    const char* want; ///< the reduced basis of the strict quotient ("" for none kept)
  };
  const std::vector<Case> cases = {
      {{"x1^2*x2", "x1*x2^2"}, {"x1*x2"}, "x1\nx2\n"}, // (x1, x2): neither lies in I
      {{"x1^2"}, {"x2"}, ""},                          // I : x2 = I
      {{"x1^2"}, {}, "1\n"},                           // I : (0) is the whole ring
      {{"x1+1", "x1"}, {}, ""},                        // ... and lies in I = (1)
      {{}, {}, "1\n"},                                 // (0) : (0) too, outside (0)
      {{"x1+1", "x1"}, {"x2"}, ""},                    // (1) : x2 = (1) lies in I
  };
  for (const Case& c : cases) {
    SugarSession<F> s(4, 1, {65521});
    const FlagScope strict(want_quotient_strict, 1);
    const RunText text;
    typename F::List* I = c.I.empty() ? nullptr : s.list(c.I, kTX);
    typename F::List* Q = S<F>::quotient(I, c.J.empty() ? nullptr : s.list(c.J, kTX), nullptr);
    EXPECT_EQ(canonical_free_of_t(s, Q), c.want);
    // I is kept.
    if (I) {
      EXPECT_EQ(s.bases(I, false), s.bases(s.list(c.I, kTX), false));
    }
  }
  want_quiet = 0;
}

TYPED_TEST(SucreTest, QuotientEdgeCases) {
  using F = TypeParam;
  SugarSession<F> s(4, 1, FrontCase<F>::one_prime());
  // By the empty list, the zero ideal: the whole ring, [1], in both builds, for I = (0) too.
  // Nothing is computed, so nothing is written.
  {
    RunText text;
    EXPECT_EQ(s.bases(S<F>::quotient(s.list({"x1^2"}, kTX), nullptr, nullptr), false),
              s.bases(s.list({"1"}, kTX), false));
    EXPECT_EQ(s.bases(S<F>::quotient(nullptr, nullptr, nullptr), false),
              s.bases(s.list({"1"}, kTX), false));
    EXPECT_EQ(text.err(), "");
    EXPECT_EQ(text.log(), "");
  }
  // The display variant has no generators to show for it.
  {
    const FlagScope display(want_quotient_display, 1);
    EXPECT_EQ(S<F>::quotient(s.list({"x1^2"}, kTX), nullptr, nullptr), nullptr);
  }
  // The display variant: t·I and (1 - t)·f unreduced, in both builds.
  {
    const FlagScope display(want_quotient_display, 1);
    const RunText text;
    typename F::List* K =
        S<F>::quotient(s.list({"x1*x2", "x3^2"}, kTX), s.list({"x1-1"}, kTX), nullptr);
    EXPECT_EQ(s.bases(K, false), s.bases(s.list({"t*x1*x2", "t*x3^2", "x1-1-t*x1+t"}, kTX), false));
  }
  if constexpr (std::is_same_v<F, DrldrlGfc>) {
    // I : 0 is the whole ring, for I = (0) too.
    const RunText text;
    typename F::List* K = S<F>::quotient_by(s.list({"x1^2"}, kTX), nullptr, nullptr);
    EXPECT_EQ(s.bases(K, false), s.bases(s.list({"1"}, kTX), false));
    EXPECT_EQ(s.bases(S<F>::quotient_by(nullptr, nullptr, nullptr), false),
              s.bases(s.list({"1"}, kTX), false));
  }
}

// ---- the basis front end ----

/// The basis of texts through Groebner_SUCRE, one reference basis per prime.
template <class F>
std::vector<ZpBasis> front_basis(const SugarSession<F>& s, const std::vector<std::string>& texts,
                                 const std::vector<std::string>& vars) {
  const RunText text;
  typename F::List* B = S<F>::groebner(s.list(texts, vars), 0, 0, nullptr);
  std::vector<ZpBasis> out = s.bases(B, false);
  qov::fam::kill_all_list<F>(B);
  return out;
}

TYPED_TEST(SucreTest, ZeroInputsAreDropped) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::two_primes());
  EXPECT_EQ(front_basis(s, {"0", "x^2-1", "0", "x*y-y"}, kXY),
            front_basis(s, {"x^2-1", "x*y-y"}, kXY));
  EXPECT_EQ(S<F>::groebner(s.list({"0", "0"}, kXY), 0, 0, nullptr), nullptr);
  EXPECT_EQ(S<F>::nr_groebner(s.list({"0"}, kXY), 0, 0, nullptr), nullptr);
  EXPECT_EQ(S<F>::groebner(nullptr, 0, 0, nullptr), nullptr);
  EXPECT_EQ(S<F>::gc_groebner(nullptr), nullptr);
}

TYPED_TEST(SucreTest, EveryEntryGivesTheReducedBasis) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::two_primes());
  const std::vector<std::string> input = {"x^2*y-1", "x*y^2-x", "y^3-2*x"};
  const std::vector<ZpBasis> want = front_basis(s, input, kXY);
  const ref::Order o = s.domain().order();
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_TRUE(ref::is_groebner(s.domain().fields()[k], o, want[k]));
    EXPECT_TRUE(ref::is_reduced(s.domain().fields()[k], want[k]));
  }
  using Entry = typename F::List* (*)(typename F::List*);
  const std::vector<std::pair<const char*, Entry>> entries = {
      {"GC_groebner", S<F>::gc_groebner},
      {"call_Groeb", S<F>::call0},
      {"call_Groeb with a word", +[](typename F::List* l) { return S<F>::call1(l, "x"); }},
      {"want_fake", +[](typename F::List* l) {
         const FlagScope fake(want_fake, 1);
         return S<F>::groebner(l, 0, 0, nullptr);
       }}};
  for (const auto& [name, entry] : entries) {
    SCOPED_TRACE(name);
    const RunText text;
    typename F::List* B = entry(s.list(input, kXY));
    EXPECT_EQ(s.bases(B, false), want);
  }
  // Without the inter-reduction: the loop's basis, as NRGroebner gives it.
  const RunText text;
  typename F::List* loop = S<F>::nr_groebner(s.list(input, kXY), 0, 0, nullptr);
  const FlagScope no_reduct(want_reduct, 0);
  typename F::List* plain = S<F>::groebner(s.list(input, kXY), 0, 0, nullptr);
  EXPECT_EQ(s.bases(plain, false), s.bases(loop, false));
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_TRUE(ref::is_groebner(s.domain().fields()[k], o, s.bases(plain, false)[k]));
}

TYPED_TEST(SucreTest, MinimalBasisOnlyMinimisesByLeadingMonomials) {
  using F = TypeParam;
  struct Case {
    std::vector<std::string> input, want;
  };
  const std::vector<Case> cases = {
      {{"x*y", "x^2", "x^2*y"}, {"x^2", "x*y"}}, // x^2·y dropped, decreasing order
      {{"x*y", "x*y"}, {"x*y"}},                 // equal monomials: one
      {{"y^3", "x*y^2", "x^3", "y"}, {"x^3", "y"}},
  };
  for (const Case& c : cases) {
    SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
    const FlagScope only(want_mingbasis_only, 1);
    const RunText text;
    typename F::List* B = S<F>::groebner(s.list(c.input, kXY), 0, 0, nullptr);
    const std::vector<ZpBasis> got = s.bases(B, false);
    EXPECT_EQ(got, s.bases(s.list(c.want, kXY), false)); // in this order
    // pass1 itself: the same list, each member headed.
    typename F::List* P = qov::sucre::pass1<F>(s.list(c.input, kXY));
    EXPECT_EQ(s.bases(P, true), got);
  }
}

TYPED_TEST(SucreTest, DerivativesGoInFrontInReverseOrder) {
  using F = TypeParam;
  SugarSession<F> s(3, 3, FrontCase<F>::two_primes());
  const std::vector<std::string> vars = {"x", "y", "z"};
  const FlagScope derive(want_differentiate_output, 1);
  const std::vector<ZpBasis> got = front_basis(s, {"z^2-x", "y^2-3*x", "x^2-2"}, vars);
  EXPECT_EQ(got, s.bases(s.list({"-1", "-3", "2*x", "x^2-2", "y^2-3*x", "z^2-x"}, vars), false));
}

TYPED_TEST(SucreTest, InterruptIsClearedAndTraceWordsAreCounted) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  for (const auto entry : {S<F>::groebner, S<F>::nr_groebner}) {
    want_interupt = 1;
    const RunText text;
    qov::fam::kill_all_list<F>(entry(s.list({"x^2-1", "x*y-y"}, kXY), 0, 0, nullptr));
    EXPECT_EQ(want_interupt, 0);
  }
  struct Case {
    const char* w1;
    const char* w2;
    int redcrit, info;
  };
  for (const Case& c : std::vector<Case>{{"redcrit", "redcrit", 2, 0},
                                         {"info", "", 0, 1},
                                         {"info", "redcrit", 1, 1},
                                         {"info", "info", 0, 2},
                                         {"red", "infos", 0, 0}}) {
    EXPECT_EQ(qov::sucre::count_words(c.w1, c.w2, "redcrit"), c.redcrit) << c.w1 << c.w2;
    EXPECT_EQ(qov::sucre::count_words(c.w1, c.w2, "info"), c.info) << c.w1 << c.w2;
  }
  // The level reaches the loop: one "info" gives its basis count.
  const FlagScope loud(want_quiet, 0);
  RunText text;
  qov::fam::kill_all_list<F>(S<F>::call1(s.list({"x^2-1", "x*y-y"}, kXY), "info"));
  EXPECT_NE(text.log().find("Groebner Basis Polynomials"), std::string::npos) << text.log();
}

TYPED_TEST(SucreTest, PackageChainStubAndStatus) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  S<F>::init();
  S<F>::set(4, 4, 0);
  EXPECT_EQ(F::Exp::nvars(), 4u);
  typename F::List* L = s.list({"x1*x2-1"}, kTX);
  {
    RunText text;
    EXPECT_EQ(S<F>::fglm(L), L);
    EXPECT_EQ(text.log(), "#C Warning: FGLM pas fait !\n");
  }
  const FlagScope loud(want_quiet, 0);
  RunText text;
  S<F>::handler()();
  const std::string sucre = text.log();
  EXPECT_EQ(sucre.rfind("Groebner package ok\nAlgorithme du Sucre\n", 0), 0u) << sucre;
  RunText text2;
  S<F>::fglm_handler()();
  const std::string fglm = text2.log();
  EXPECT_EQ(fglm.rfind("Algebre lineaire rapide\n", 0), 0u) << fglm;
  EXPECT_TRUE(fglm.ends_with("Pas d'infos pour le moment !\n")) << fglm;
}

// ---- refusals ----

TYPED_TEST(SucreDeathTest, Refusals) {
  using F = TypeParam;
  SugarSession<F> s(4, 2, FrontCase<F>::one_prime());
  if constexpr (std::is_same_v<F, BigDexpVgf>) {
    QOV_EXPECT_WZ_FATAL((void)S<F>::intersect(s.list({"x1"}, kTX), s.list({"x2"}, kTX), nullptr),
                        "Intersection and quotient need the prime-field build");
    QOV_EXPECT_WZ_FATAL((void)S<F>::quotient(s.list({"x1"}, kTX), s.list({"x2"}, kTX), nullptr),
                        "Intersection and quotient need the prime-field build");
  } else {
    QOV_EXPECT_WZ_FATAL((void)S<F>::intersect(s.list({"x1"}, kTX), s.list({"x2"}, kTX), nullptr),
                        "Intersection needs a first block made of the auxiliary variable x0 alone");
  }
  const FlagScope display(want_quotient_display, 1);
  QOV_EXPECT_WZ_FATAL((void)S<F>::quotient(s.list({"x1"}, kTX), s.list({"x2", "x3"}, kTX), nullptr),
                      "Cas pas fait display I:");
}

} // namespace
} // namespace qov::test
