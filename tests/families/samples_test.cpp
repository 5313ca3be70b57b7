// The sample systems of the three families: cyclic-n and Katsura-n against the fixture systems
// of another system (modulo 65521, or two word primes), the homogenised systems against the
// plain ones, the small systems of the edge cases written out term by term, random polynomials
// over given monomials, and the printed random system that ends the run.
#include "tests/families/poly_model.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace qov::test {
namespace {

// The fixture is empty: a test builds its own ModelDomain, or gets one from for_each_prime_set,
// before it makes a list. The builders take no domain argument, so the size and primes they work
// with are those of the domain set up beforehand.
template <class I> class FamilySamples : public ::testing::Test {};
TYPED_TEST_SUITE(FamilySamples, Families, FamilyTypeNames);
// GoogleTest runs suites whose name ends in DeathTest ahead of the others, so the suffix matters.
template <class I> class FamilySamplesDeathTest : public ::testing::Test {};
TYPED_TEST_SUITE(FamilySamplesDeathTest, Families, FamilyTypeNames);

/// 65521 for the prime field, two word primes for the residue vectors.
template <class I> Residues fixture_primes() {
  if constexpr (Model<I>::kVector)
    return {kLargestWordPrime, kSmallestWordPrime};
  else
    return {65521};
}

// The numeric values appear in the failure traces: "sample 1" is Katsura.
enum class Sample { Cyclic, Katsura, Binary };

// a counts all variables, the homogenising one included: a = 4 with h set gives the three-variable
// system, homogenised by the fourth variable. The domain must exist before the call.
template <class I> typename I::List* build_sample(Sample s, int a, bool h) {
  using N = FamilyNames<I>;
  switch (s) {
  case Sample::Cyclic:
    return N::cyclic_List_(a, h);
  case Sample::Katsura:
    return N::katsura_List_(a, h);
  case Sample::Binary:
    return N::exemple_binaire_List_(a, h);
  }
  // Reached only for a value outside the enumeration, since each case returns.
  return nullptr;
}

/// Each polynomial of the list as its reference text (one reference polynomial per prime), in
/// list order; every polynomial well formed.
template <class I>
std::vector<std::string> list_text(const ModelDomain<I>& d, const typename I::List* l) {
  // A null list gives an empty vector, while a list holding one zero polynomial gives one entry,
  // so the two results stay distinct. The check is an EXPECT because GoogleTest's ASSERT macros
  // cannot be used in a function that returns a value.
  std::vector<std::string> out;
  for (; l; l = l->next) {
    EXPECT_TRUE(well_formed(d, l->element));
    out.push_back(::testing::PrintToString(to_ref(d, l->element)));
  }
  return out;
}
// Expected systems go through the same to_ref and PrintToString as built ones, so comparing the
// strings compares polynomials. An empty inner vector stands for the zero polynomial.
template <class I>
std::vector<std::string> list_text(const ModelDomain<I>& d,
                                   const std::vector<std::vector<SmallTerm>>& polys) {
  std::vector<std::string> out;
  for (const auto& p : polys)
    out.push_back(::testing::PrintToString(to_ref(d, terms(d, p))));
  return out;
}

TYPED_TEST(FamilySamples, CyclicAndKatsuraEqualTheFixtureSystems) {
  using I = TypeParam;
  struct Case {
    Sample sample;
    int a;
    const char* fixture;
  };
  // The Katsura fixtures are numbered by their highest variable index, one less than the number of
  // variables: a = 4 goes with katsura-3. Cyclic fixtures are numbered by the variable count
  // itself.
  for (const Case& c :
       {Case{Sample::Cyclic, 4, "cyclic-4"}, Case{Sample::Cyclic, 5, "cyclic-5"},
        Case{Sample::Cyclic, 6, "cyclic-6"}, Case{Sample::Katsura, 4, "katsura-3"},
        Case{Sample::Katsura, 5, "katsura-4"}, Case{Sample::Katsura, 6, "katsura-5"}}) {
    SCOPED_TRACE(c.fixture);
    ModelDomain<I> d(c.a, c.a, fixture_primes<I>());
    const ref::PolyFile file = ref::read_fixture(std::string("systems/") + c.fixture + ".txt");
    ASSERT_EQ(file.vars.size(), static_cast<std::size_t>(c.a));
    std::vector<std::string> expected;
    for (const ref::IntPoly& f : file.polys) {
      std::vector<ModelTerm> t;
      // Fixture coefficients are integers, so each is reduced once per prime of the domain.
      // Exponent vectors are taken over as they stand, which requires the fixture and the builder
      // to number the variables alike.
      for (const auto& [e, z] : f.terms) {
        Residues r;
        for (const auto& k : d.fields())
          r.push_back(k.from(z));
        t.emplace_back(e, r);
      }
      expected.push_back(::testing::PrintToString(to_ref(d, t)));
    }
    std::vector<std::string> got = list_text(d, build_sample<I>(c.sample, c.a, false));
    // Both sides are sorted because the fixture's order of polynomials need not be the builder's.
    // A missing or repeated polynomial still shows up.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
  }
}

TYPED_TEST(FamilySamples, HomogenisedSystemsAreHomogeneousAndGiveThePlainOnesBack) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for (const Sample s : {Sample::Cyclic, Sample::Katsura, Sample::Binary})
    for (int m = 1; m <= 5; ++m) {
      SCOPED_TRACE(::testing::Message() << "sample " << static_cast<int>(s) << " m " << m);
      // Both systems live in one domain of m + 1 variables, so their texts are comparable; the
      // plain system leaves the last variable unused.
      ModelDomain<I> d(m + 1, m + 1, fixture_primes<I>());
      typename I::List* homogenised = build_sample<I>(s, m + 1, true);
      for (const typename I::List* c = homogenised; c; c = c->next) {
        const auto t = terms_of<I>(c->element);
        // Has to be an ASSERT: t[0] is read below as the reference degree.
        ASSERT_FALSE(t.empty());
        for (const ModelTerm& x : t) {
          ref::Exps e = x.first;
          EXPECT_EQ(std::accumulate(e.begin(), e.end(), 0),
                    std::accumulate(t[0].first.begin(), t[0].first.end(), 0));
        }
      }
      // Variable m, counted from zero, is the homogenising one. Setting it to 1 turns x0*x1*x2 -
      // x3^3 into x0*x1*x2 - 1 for the cyclic system with m = 3. List order counts here, as
      // neither side is sorted.
      const auto plain = list_text(d, build_sample<I>(s, m, false));
      EXPECT_EQ(list_text(d, N::eval_var_one_List_d(homogenised, m)), plain);
    }
}

TYPED_TEST(FamilySamples, SmallSystemsTermByTerm) {
  using I = TypeParam;
  struct Case {
    Sample sample;
    int a;
    bool h;
    std::vector<std::vector<SmallTerm>> expected; // in list order
  };
  // The constant monomial; exponents are positional over the four variables of the domain.
  const ref::Exps one{0, 0, 0, 0};
  // The Katsura rows follow from summing u(l)*u(m-l) over all l, with u(-i) = u(i) and u zero past
  // the last index, then subtracting u(m). For three variables m = 1 gives 2*u0*u1 + 2*u1*u2 - u1,
  // and m = 0 gives u0^2 + 2*u1^2 + 2*u2^2 - u0. The linear equation leads the list, then m
  // descends. In the binary rows the weights double up to the constant, 1, 2, 4 and 8 for a = 3,
  // and the equations x^2 - x run from the last variable to the first.
  const std::vector<Case> cases = {
      {Sample::Cyclic,
       3,
       false,
       {{{{1, 1, 0, 0}, 1}, {{0, 1, 1, 0}, 1}, {{1, 0, 1, 0}, 1}},
        {{{1, 0, 0, 0}, 1}, {{0, 1, 0, 0}, 1}, {{0, 0, 1, 0}, 1}},
        {{{1, 1, 1, 0}, 1}, {one, -1}}}},
      {Sample::Cyclic,
       4,
       true,
       {{{{1, 1, 0, 0}, 1}, {{0, 1, 1, 0}, 1}, {{1, 0, 1, 0}, 1}},
        {{{1, 0, 0, 0}, 1}, {{0, 1, 0, 0}, 1}, {{0, 0, 1, 0}, 1}},
        {{{1, 1, 1, 0}, 1}, {{0, 0, 0, 3}, -1}}}},
      {Sample::Cyclic, 1, false, {{{{1, 0, 0, 0}, 1}, {one, -1}}}},
      {Sample::Cyclic, 0, false, {{}}},
      {Sample::Katsura,
       2,
       false,
       {{{{1, 0, 0, 0}, 1}, {{0, 1, 0, 0}, 2}, {one, -1}},
        {{{2, 0, 0, 0}, 1}, {{0, 2, 0, 0}, 2}, {{1, 0, 0, 0}, -1}}}},
      {Sample::Katsura,
       3,
       false,
       {{{{1, 0, 0, 0}, 1}, {{0, 1, 0, 0}, 2}, {{0, 0, 1, 0}, 2}, {one, -1}},
        {{{1, 1, 0, 0}, 2}, {{0, 1, 1, 0}, 2}, {{0, 1, 0, 0}, -1}},
        {{{2, 0, 0, 0}, 1}, {{0, 2, 0, 0}, 2}, {{0, 0, 2, 0}, 2}, {{1, 0, 0, 0}, -1}}}},
      {Sample::Katsura, 0, false, {{{one, -1}}}},
      {Sample::Katsura, 1, true, {{{{1, 0, 0, 0}, -1}}}},
      {Sample::Binary,
       3,
       false,
       {{{{1, 0, 0, 0}, 1}, {{0, 1, 0, 0}, 2}, {{0, 0, 1, 0}, 4}, {one, 8}},
        {{{0, 0, 2, 0}, 1}, {{0, 0, 1, 0}, -1}},
        {{{0, 2, 0, 0}, 1}, {{0, 1, 0, 0}, -1}},
        {{{2, 0, 0, 0}, 1}, {{1, 0, 0, 0}, -1}}}},
      {Sample::Binary,
       4,
       true,
       {{{{1, 0, 0, 0}, 1}, {{0, 1, 0, 0}, 2}, {{0, 0, 1, 0}, 4}, {{0, 0, 0, 1}, 8}},
        {{{0, 0, 2, 0}, 1}, {{0, 0, 1, 1}, -1}},
        {{{0, 2, 0, 0}, 1}, {{0, 1, 0, 1}, -1}},
        {{{2, 0, 0, 0}, 1}, {{1, 0, 0, 1}, -1}}}},
      {Sample::Binary,
       2,
       false,
       {{{{1, 0, 0, 0}, 1}, {{0, 1, 0, 0}, 2}, {one, 4}},
        {{{0, 2, 0, 0}, 1}, {{0, 1, 0, 0}, -1}},
        {{{2, 0, 0, 0}, 1}, {{1, 0, 0, 0}, -1}}}},
      {Sample::Binary,
       3,
       true,
       {{{{1, 0, 0, 0}, 1}, {{0, 1, 0, 0}, 2}, {{0, 0, 1, 0}, 4}},
        {{{0, 2, 0, 0}, 1}, {{0, 1, 1, 0}, -1}},
        {{{2, 0, 0, 0}, 1}, {{1, 0, 1, 0}, -1}}}},
      {Sample::Binary, 0, false, {{{one, 1}}}},
      {Sample::Binary, 1, true, {{{{1, 0, 0, 0}, 1}}}},
      // No variable left for the system proper: one zero polynomial.
      {Sample::Binary, 0, true, {{}}},
      {Sample::Katsura, 0, true, {{}}},
      {Sample::Cyclic, 0, true, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "sample " << static_cast<int>(c.sample) << " a " << c.a << " h " << c.h);
    ModelDomain<I> d(4, 4, prime_sets<I>().back());
    EXPECT_EQ(list_text(d, build_sample<I>(c.sample, c.a, c.h)), list_text(d, c.expected));
  }
}

TYPED_TEST(FamilySamples, KatsuraVariables) {
  using I = TypeParam;
  ModelDomain<I> d(4, 4, prime_sets<I>().back());
  // The second argument is the highest index, and a negative index is reflected: -2 gives variable
  // 2. Beyond 3 in either direction the result is null, the zero polynomial, which lets the
  // Katsura sums run off both ends.
  EXPECT_EQ(terms_of<I>(qov::fam::var_u<I>(-2, 3)), terms(d, {{{0, 0, 1, 0}, 1}}));
  EXPECT_EQ(terms_of<I>(qov::fam::var_u<I>(3, 3)), terms(d, {{{0, 0, 0, 1}, 1}}));
  EXPECT_EQ(qov::fam::var_u<I>(4, 3), nullptr);
  EXPECT_EQ(qov::fam::var_u<I>(-4, 3), nullptr);
}

TYPED_TEST(FamilySamples, BuildersRefuseMoreVariablesThanTheDomainHas) {
  using I = TypeParam;
  ModelDomain<I> d(4, 4, prime_sets<I>().back());
  for (const Sample s : {Sample::Cyclic, Sample::Katsura, Sample::Binary}) {
    // A new capture for each sample, so that each builder has to log its own refusal. The null
    // result differs from the one-element list returned when no variable is left.
    RedirectStream log(log_output);
    EXPECT_EQ(build_sample<I>(s, 5, false), nullptr);
    EXPECT_NE(log.text().find("5 variables asked of a domain of 4"), std::string::npos);
  }
}

TYPED_TEST(FamilySamples, TheBinaryLinearTermsOwnTheirCoefficients) {
  using I = TypeParam;
  if constexpr (Model<I>::kVector) {
    ModelDomain<I> d(3, 3, prime_sets<I>().back());
    typename I::List* l = FamilyNames<I>::exemple_binaire_List_(2, false);
    const typename I::Node* t = l->element;
    // Two variables and the constant make three terms; stopping on any other length keeps the
    // next->next reads below valid. The three comparisons cover every pair, since shared storage
    // would let a change to one coefficient alter another.
    ASSERT_EQ(length<I>(t), 3);
    EXPECT_NE(t->coef.v, t->next->coef.v);
    EXPECT_NE(t->next->coef.v, t->next->next->coef.v);
    EXPECT_NE(t->coef.v, t->next->next->coef.v);
  } else {
    GTEST_SKIP() << "prime-field coefficients live in the node";
  }
}

TYPED_TEST(FamilySamples, PropertyRandomCoefficientsOverTheSameMonomials) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(3, 2, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    for (int round = 0; round < 40; ++round) {
      // Between 0 and 9 terms are asked for, so the empty polynomial occurs too.
      const auto source = canonical_terms(d, random_terms(d, rng, rng() % 10, 4));
      typename I::Node* p = chain<I>(source);
      typename I::Node* r = N::random_(7, p);
      EXPECT_EQ(terms_of<I>(p), source); // p is kept
      ASSERT_TRUE(well_formed(d, r));    // no zero coefficient stored
      // A draw of zero drops its monomial, so the result is checked as a subsequence of p, not for
      // equality. The index never moves back, which also enforces p's order: from a, b, c the
      // result a, c passes and c, a fails.
      std::size_t at = 0;
      for (const ModelTerm& t : terms_of<I>(r)) {
        while (at < source.size() && source[at].first != t.first)
          ++at;
        EXPECT_LT(at, source.size()) << "a monomial that p does not have";
        if constexpr (Model<I>::kVector) { // one draw for every residue
          EXPECT_TRUE(std::all_of(t.second.begin(), t.second.end(),
                                  [&](std::uint64_t x) { return x == t.second[0]; }));
        }
      }
    }
  });
}

TYPED_TEST(FamilySamples, RandomCoefficientsThatAllVanishGiveZero) {
  using I = TypeParam;
  if constexpr (Model<I>::kVector) {
    GTEST_SKIP() << "a residue-vector draw is zero only when random() is";
  } else {
    ModelDomain<I> d(2, 2, {2});
    // A private random() state whose next draw is even (zero modulo 2); the process-wide state
    // is put back afterwards.
    char state[128];
    // random() keeps using this local buffer until setstate switches back, so the restore must
    // come before the function returns. The check in between is an EXPECT for that reason: a
    // failing ASSERT would return early.
    char* saved = initstate(1, state, sizeof state);
    unsigned seed = 1;
    for (; seed < 1000; ++seed) {
      initstate(seed, state, sizeof state);
      if (random() % 2 == 0)
        break;
    }
    // The loop consumed the even draw while testing it. Seeding again with the same value replays
    // it, so nothing may call random() between here and random_.
    initstate(seed, state, sizeof state);
    typename I::Node* x = poly(d, {{{1, 0}, 1}});
    EXPECT_EQ(FamilyNames<I>::random_(0, x), nullptr);
    setstate(saved);
  }
}

TYPED_TEST(FamilySamples, MonomialsOfBoundedDegree) {
  using I = TypeParam;
  ModelDomain<I> d(2, 2, prime_sets<I>().back());
  struct Case {
    // The degree bound, not to be confused with the domain d outside the struct.
    int d;
    int homog;
    std::size_t count;
  };
  // In two variables there are (d + 1)(d + 2) / 2 monomials of degree at most d, so 6 for d = 2
  // and 10 for d = 3, and d + 1 of degree exactly d, so 3 and 4. A negative bound gives the zero
  // polynomial.
  for (const Case& c : {Case{2, 0, 6}, Case{2, 1, 3}, Case{0, 0, 1}, Case{0, 1, 1}, Case{-1, 0, 0},
                        Case{3, 0, 10}, Case{3, 1, 4}}) {
    SCOPED_TRACE(::testing::Message() << "d " << c.d << " homog " << c.homog);
    // want_homog is a global that selects exact degree over bounded degree. It is put back
    // straight after the call, so a failing check cannot leave it changed for later tests.
    const int saved = want_homog;
    want_homog = c.homog;
    typename I::Node* s = qov::fam::monomials_up_to<I>(c.d);
    want_homog = saved;
    EXPECT_TRUE(well_formed(d, s));
    const auto t = terms_of<I>(s);
    EXPECT_EQ(t.size(), c.count);
    for (const ModelTerm& x : t) {
      const int degree = x.first[0] + x.first[1];
      EXPECT_TRUE(c.homog ? degree == c.d : degree <= c.d);
      // Each monomial must carry the coefficient 1 in every residue.
      EXPECT_EQ(x.second, terms(d, {{x.first, 1}})[0].second);
    }
  }
}

TYPED_TEST(FamilySamplesDeathTest, TheRandomSystemIsPrintedAndEndsTheRun) {
  using I = TypeParam;
  auto run = [](int d, int k, int homog) {
    ModelDomain<I> dom(2, 2, prime_sets<I>().back());
    // Death tests match their pattern against stderr, so the printed list has to go there along
    // with the fatal message.
    Fortran.stream = stderr;
    want_homog = homog;
    FamilyNames<I>::random_List_(d, k);
  };
  QOV_EXPECT_WZ_FATAL(run(2, 0, 0), "(^|\n)\\[\\]\n#error \\(fatal\\): fin temporaire\n");
  // One polynomial (no comma in the list) over at most the six monomials of degree 2 or less.
  QOV_EXPECT_WZ_FATAL(run(2, 1, 0), "(^|\n)\\[[^],]+\\]\n#error \\(fatal\\): fin temporaire\n");
  // The bracket class excludes commas and the closing bracket, so the pattern accepts exactly
  // three non-empty polynomials.
  QOV_EXPECT_WZ_FATAL(run(2, 3, 1),
                      "(^|\n)\\[[^],]+,[^],]+,[^],]+\\]\n#error \\(fatal\\): fin tempo");
  // Sizes from the command line are counted first: C(3002, 2) monomials, or 6 monomials times
  // a million polynomials, are refused before anything is built.
  QOV_EXPECT_WZ_FATAL(run(3000, 1, 0),
                      "random_List: 1 polynomials over the monomials of degree at most 3000 in 2 "
                      "variables need more than 2000000 terms\n");
  QOV_EXPECT_WZ_FATAL(run(2, 1000000, 0), "random_List: 1000000 polynomials .* need more than");
  // Both arguments fit a 32-bit int, but the number of terms, about 4 * 10^27, exceeds 64 bits.
  // The limit must therefore be detected without relying on a wrapped product.
  QOV_EXPECT_WZ_FATAL(run(2000000000, 2000000000, 0), "need more than 2000000 terms");
}

} // namespace
} // namespace qov::test
