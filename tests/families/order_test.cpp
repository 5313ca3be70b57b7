// The families' term orders and the inquiries on leading terms, through the fixed names: the
// comparators on random monomials against the orders written from their definitions
// (exponent_reference.h) with each sign convention, equality, the hashes (one by hand), degrees
// and constancy, and the edge cases of the orders.
#include "tests/families/poly_model.h"
#include "tests/support/exponent_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace qov::test {
namespace {

template <class I> class FamilyOrder : public ::testing::Test {};
TYPED_TEST_SUITE(FamilyOrder, Families, FamilyTypeNames);

/// The family's order written from its definition: -1 when a comes first.
template <class I> int reference_compare(const Exps& a, const Exps& b, std::uint32_t b1) {
  if constexpr (std::is_same_v<I, qov::fam::BigDexpVgf>)
    return ref_drl(a, b, 0, a.size());
  else if constexpr (std::is_same_v<I, qov::fam::BigLexpVgf>)
    return -ref_lex_greater(a, b);
  else
    return ref_two_block(a, b, b1);
}

TYPED_TEST(FamilyOrder, PropertyComparatorsFollowTheReferenceOrders) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  struct Domain {
    std::uint32_t n, b1;
  };
  // One and several words, a block ending inside a word, a first block of every variable.
  const std::vector<Domain> domains = {{1, 1}, {3, 1}, {4, 4}, {5, 2}, {8, 3}, {9, 9}, {13, 5}};
  for (const Domain dom : domains) {
    SCOPED_TRACE(::testing::Message() << "n=" << dom.n << " b1=" << dom.b1);
    ModelDomain<I> d(dom.n, dom.b1, prime_sets<I>()[0]);
    std::mt19937_64 rng(1000 + dom.n);
    for (int round = 0; round < 300; ++round) {
      // Small exponents make ties of the degrees and of single variables common.
      const int bound = round % 2 ? 3 : static_cast<int>(Model<I>::kExponentLimit / dom.n);
      auto ta = random_terms(d, rng, 1, bound);
      auto tb = round % 5 == 0 ? ta : random_terms(d, rng, 1, bound);
      tb[0].second = {1}; // coefficients take no part
      tb[0].second.resize(d.fields().size(), 1);
      auto* p = chain<I>(ta);
      auto* q = chain<I>(tb);
      Exps a(ta[0].first.begin(), ta[0].first.end());
      Exps b(tb[0].first.begin(), tb[0].first.end());
      const int want = reference_compare<I>(a, b, dom.b1);
      ASSERT_EQ(N::comp_(p, q), want);
      EXPECT_EQ(N::comp_rev_(p, q), -want);
      EXPECT_EQ(N::comp_lex_(p, q), ref_lex_greater(a, b));
      EXPECT_EQ(N::comp2_(p, q), N::comp_lex_(p, q));
      // Cells, plain and holding sentinel-headed polynomials (the heads' ids play no part).
      auto* hp = N::link_one_(p);
      auto* hq = N::link_one_(q);
      auto* cells = N::cons_List_(p, N::cons_List_(q, nullptr));
      auto* heads = N::cons_List_(hp, N::cons_List_(hq, nullptr));
      EXPECT_EQ(N::comp_List_(cells, cells->next), want);
      EXPECT_EQ(N::comp_rev_List_(cells, cells->next), -want);
      EXPECT_EQ(N::comp_garb_List_(heads, heads->next), want);
      EXPECT_EQ(N::comp2_List(heads, heads->next), -ref_lex_greater(a, b));
      N::free_all_List_(cells);
      N::kill_all_List_(heads);
    }
  }
}

struct OrderCase {
  const char* what;
  std::uint32_t n, b1;
  ref::Exps first, second; // first comes before second
};

TYPED_TEST(FamilyOrder, EdgeCasesOfTheOrders) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  std::vector<OrderCase> cases;
  if constexpr (std::is_same_v<I, qov::fam::BigDexpVgf>)
    cases = {{"degree first", 3, 0, {0, 0, 2}, {1, 0, 0}},
             {"equal degree: smaller last exponent first", 3, 0, {1, 1, 0}, {1, 0, 1}},
             {"last variable, then the one before", 5, 0, {0, 2, 0, 1, 1}, {1, 0, 1, 1, 1}}};
  else if constexpr (std::is_same_v<I, qov::fam::BigLexpVgf>)
    cases = {{"x0 most significant, no degree", 3, 0, {1, 0, 0}, {0, 5, 0}},
             {"x0*x1 before x0", 3, 0, {1, 1, 0}, {1, 0, 0}},
             {"x1^2 before x1*x2", 3, 0, {0, 2, 0}, {0, 1, 1}}};
  else
    cases = {{"first-block degree decides", 3, 1, {1, 0, 0}, {0, 1, 5}},
             {"second-block degree, then revlex", 3, 1, {0, 2, 0}, {0, 1, 1}},
             {"x0*x1 before x0*x2", 3, 1, {1, 1, 0}, {1, 0, 1}},
             {"revlex inside a block of five", 6, 5, {1, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0}}};
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ModelDomain<I> d(c.n, c.b1 ? c.b1 : 1, prime_sets<I>()[0]);
    auto* p = chain<I>({{c.first, {1}}});
    auto* q = chain<I>({{c.second, {1}}});
    EXPECT_EQ(N::comp_(p, q), -1);
    EXPECT_EQ(N::comp_(q, p), 1);
    EXPECT_EQ(N::comp_(p, p), 0);
    EXPECT_EQ(N::comp_rev_(p, q), 1);
  }
}

TYPED_TEST(FamilyOrder, SortingTermsWithTheComparatorGivesTheTermOrder) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(5, 2, prime_sets<I>()[0]);
  std::mt19937_64 rng(77);
  for (int round = 0; round < 20; ++round) {
    auto t = canonical_terms(d, random_terms(d, rng, 30, 4));
    std::shuffle(t.begin(), t.end(), rng);
    auto* sorted = N::trier_(chain<I>(t), N::comp_);
    EXPECT_TRUE(well_formed(d, sorted));
    EXPECT_EQ(length<I>(sorted), static_cast<std::int64_t>(t.size()));
  }
}

TYPED_TEST(FamilyOrder, EqualityAndConstancy) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  const auto primes = prime_sets<I>().back();
  ModelDomain<I> d(3, 1, primes);
  const std::vector<ModelTerm> t = {{{2, 0, 1}, Residues(primes.size(), 3)},
                                    {{0, 1, 0}, Residues(primes.size(), 1)},
                                    {{0, 0, 0}, Residues(primes.size(), 5)}};
  auto* p = build(d, t);
  auto* c = N::copy_(p);
  EXPECT_TRUE(N::eq_(p, c));
  EXPECT_TRUE(N::eq_(nullptr, nullptr));
  EXPECT_FALSE(N::eq_(p, nullptr));
  // p less its last term.
  auto* shorter = build(d, {t[0], t[1]});
  EXPECT_FALSE(N::eq_(p, shorter));
  EXPECT_FALSE(N::eq_(shorter, p));
  // One residue of one coefficient differs.
  auto changed = t;
  changed[1].second.back() = 2;
  EXPECT_FALSE(N::eq_(p, build(d, changed)));
  // Constants: zero, 5, and x + 5.
  EXPECT_TRUE(N::constante_(nullptr));
  EXPECT_TRUE(N::constante_(build(d, {t[2]})));
  EXPECT_FALSE(N::constante_(shorter));
  EXPECT_FALSE(N::constante_(build(d, {t[1], t[2]})));
}

TYPED_TEST(FamilyOrder, HashByHandAndItsEdges) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(2, 1, prime_sets<I>()[1]);
  auto* p = build(
      d, {{{1, 0}, Residues(d.fields().size(), 3)}, {{0, 1}, Residues(d.fields().size(), 4)}});
  // By hand, from the exponents' and coefficients' own hashes: t = (He + Hc) mod M, then
  // h = (t + 256 h) mod M in 32-bit arithmetic.
  constexpr std::uint64_t M = 16777213;
  std::uint32_t h = 0xFFFFFF00u; // a seed whose 256 h wraps
  for (const auto* t = p; t; t = t->next) {
    const std::uint64_t te = I::Exp::hash(t->exp());
    const std::uint64_t tc = I::Coef::hash(t->coef);
    const std::uint32_t step = static_cast<std::uint32_t>((te + tc) % M);
    h = static_cast<std::uint32_t>((step + static_cast<std::uint64_t>(h) * 256 % (1ull << 32)) %
                                   (1ull << 32) % M);
  }
  EXPECT_EQ(N::Hash_(p, 0xFFFFFF00u), h);
  EXPECT_EQ(N::Hash_(nullptr, 7), 7u);
  // Walked in another order, the chain hashes differently.
  auto* reversed = chain<I>({terms_of<I>(p)[1], terms_of<I>(p)[0]});
  EXPECT_NE(N::Hash_(reversed, 0), N::Hash_(p, 0));
  // Lists and lists of lists: the same step over the elements' hashes from seed 0.
  auto* l = N::cons_List_(p, N::cons_List_(reversed, nullptr));
  const std::uint32_t hp = N::Hash_(p, 0);
  const std::uint32_t hr = N::Hash_(reversed, 0);
  const std::uint32_t hl = static_cast<std::uint32_t>((hr + (hp * 256ull % M)) % M);
  EXPECT_EQ(N::Hash_List_(l, 0), hl);
  EXPECT_EQ(N::Hash_List_(nullptr, 9), 9u);
  auto* ll = N::cons_List_List_(l, nullptr);
  EXPECT_EQ(N::Hash_List_List_(ll, 0), hl);
}

TEST(FamilyHash, OneValueByHand) {
  // 5 x0^2 + 3 with one variable in the first block: x0^2 is the word 0x02020000 (degree byte
  // and exponent), whose hash is 0x02020000 mod 16777213 = 131078; t = 131078 + 5 = 131083,
  // h = 131083; then t = 0 + 3 and h = (3 + 256 * 131083) mod 16777213 = 2825.
  using I = qov::fam::DrldrlGfc;
  ModelDomain<I> d(1, 1, {7});
  auto* p = build(d, {{{2}, {5}}, {{0}, {3}}});
  EXPECT_EQ(FamilyNames<I>::Hash_(p, 0), 2825u);
}

TYPED_TEST(FamilyOrder, Degrees) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 1, prime_sets<I>()[0]);
  EXPECT_EQ(N::totalDegree_p(nullptr), 0u);
  // x0 + x1^5: the degree order leads with x1^5; the lexicographic family answers the largest
  // degree over the terms, not its leading x0's; the two-block order leads with x0 (block 1).
  auto* p = build(d, {{{1, 0, 0}, {1}}, {{0, 5, 0}, {1}}});
  EXPECT_EQ(N::totalDegree_p(p), (std::is_same_v<I, qov::fam::DrldrlGfc> ? 1u : 5u));
  // x0^3*x1^2*x2 + x2^7: the sum over the leading term only (x2^7 leads in the degree order).
  auto* q = build(d, {{{3, 2, 1}, {1}}, {{0, 0, 7}, {1}}});
  EXPECT_EQ(N::totalDegree_(q), (std::is_same_v<I, qov::fam::BigDexpVgf> ? 7u : 6u));
  EXPECT_EQ(exponents_of<I>(N::Degree_(q)), exponents_of<I>(q->exp()));
  EXPECT_EQ(N::Degree_(q), q->exp()); // a view, not a copy
}

} // namespace
} // namespace qov::test
