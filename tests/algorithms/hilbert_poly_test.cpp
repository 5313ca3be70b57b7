// Hilbert-polynomial arithmetic and the monomial tests on staircase cells, in both builds.
#include "tests/algorithms/hilbert_test_util.h"

#include <algorithm>
#include <string>

namespace qov::test {
namespace {

template <class B> class HilbertPolyTest : public HilbertTest<B> {
protected:
  using H = HilbertBuild<B>;
  // Length of the free list. Differences between two readings show the cells taken and returned,
  // but just as long as no new block is added in between.
  static std::int32_t free_terms() { return H::size_hilb(H::alloc_hilb()); }
};
TYPED_TEST_SUITE(HilbertPolyTest, HilbertBuilds, HilbertBuildName);

// (1 - T) + (T - T^2) cancels its middle term, which exercises a cancelled, a kept and a new term
// in one sum.
TYPED_TEST(HilbertPolyTest, SumGivesCancelledCellsBack) {
  using H = typename TestFixture::H;
  // A polynomial takes a head cell besides its terms, so P and Q use three cells each.
  auto* P = this->poly({{0, 1}, {1, -1}});
  auto* Q = this->poly({{1, 1}, {2, -1}});
  const std::int32_t before = this->free_terms();
  // The sum is built in P, and Q's cells go back to the pool, so neither may be used as a separate
  // polynomial afterwards.
  auto* S = H::add(P, Q);
  EXPECT_EQ(S, P);
  EXPECT_EQ(this->terms(S), (Terms{{0, 1}, {2, -1}}));
  // Q's three cells and the cancelled T term back, one new cell for -T^2.
  EXPECT_EQ(this->free_terms(), before + 3);
  H::kill_all_hilb(S);
}

// The second case records that a product holds a constant term even when it is 0, so code
// comparing products has to allow for it. The third has exponents above 255.
TYPED_TEST(HilbertPolyTest, ProductsAndTheirZeroTerm) {
  using H = typename TestFixture::H;
  struct Case {
    const char* what;
    Terms p, q, product;
  };
  const Case cases[] = {
      {"(1 - T)(1 + T)", {{0, 1}, {1, -1}}, {{0, 1}, {1, 1}}, {{0, 1}, {2, -1}}},
      {"T T keeps 0 T^0", {{1, 1}}, {{1, 1}}, {{0, 0}, {2, 1}}},
      {"(2 + 3T^300)(-1 + T)",
       {{0, 2}, {300, 3}},
       {{0, -1}, {1, 1}},
       {{0, -2}, {1, 2}, {300, -3}, {301, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read before the operands are built. Since R alone is given back at the end, an equal count
    // proves that mul returned the cells of both factors.
    const std::int32_t before = this->free_terms();
    auto* R = H::mul(this->poly(c.p), this->poly(c.q));
    EXPECT_EQ(this->terms(R), c.product);
    H::kill_all_hilb(R);
    EXPECT_EQ(this->free_terms(), before);
  }
}

// 1 - T divides a polynomial when its coefficients add up to 0, and the quotient's coefficients
// are the running sums: 1 - 2T + T^2 gives 1, -1, 0, hence 1 - T.
TYPED_TEST(HilbertPolyTest, ExactQuotientByOneMinusT) {
  using H = typename TestFixture::H;
  struct Case {
    const char* what;
    Terms p;
    // False means that div returns null. This includes the polynomial without terms, although its
    // coefficients add up to 0.
    bool exact;
    Terms quotient;
  };
  // The last case is exact but lists no quotient; the loop takes this as the sign to expect 1 + T
  // + ... + T^299, which would be too long to write out.
  const Case cases[] = {
      {"1 - T^2", {{0, 1}, {2, -1}}, true, {{0, 1}, {1, 1}}},
      {"1 - 2T + T^2", {{0, 1}, {1, -2}, {2, 1}}, true, {{0, 1}, {1, -1}}},
      {"T^2 - T^3", {{2, 1}, {3, -1}}, true, {{2, 1}}},
      {"1 + T", {{0, 1}, {1, 1}}, false, {}},
      {"no term", {}, false, {}},
      {"5 T^7", {{7, 5}}, false, {}},
      {"1 - T^300", {{0, 1}, {300, -1}}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t before = this->free_terms();
    auto* P = this->poly(c.p);
    auto* D = H::div(P);
    EXPECT_EQ(this->terms(P), c.p) << "the dividend is kept";
    if (!c.exact) {
      EXPECT_EQ(D, nullptr);
    } else if (c.quotient.empty()) {
      // The running sums of 1 - T^300 stay 1 from exponent 0 to 299 and fall to 0 at 300, so a
      // sparse dividend gives a dense quotient.
      Terms ones;
      for (std::uint32_t e = 0; e < 300; ++e)
        ones[e] = 1;
      EXPECT_EQ(this->terms(D), ones);
    } else {
      EXPECT_EQ(this->terms(D), c.quotient);
    }
    // D is null in the inexact cases, which kill_all_hilb accepts.
    H::kill_all_hilb(D);
    H::kill_all_hilb(P);
    EXPECT_EQ(this->free_terms(), before);
  }
}

TYPED_TEST(HilbertPolyTest, InsertionKeepsQAndDropsZeroTermsWithoutGivingThemBack) {
  using H = typename TestFixture::H;
  auto* P = this->poly({{0, 1}, {1, -1}});
  auto* Q = this->poly({{1, 1}, {3, 4}});
  // Read after P and Q exist, so the differences below count what the two operations do.
  const std::int32_t before = this->free_terms();
  // Adds T + 4T^3 into 1 - T: the T terms cancel and 4T^3 needs a cell of its own, because Q keeps
  // its cells.
  EXPECT_EQ(H::inserer(P, Q), P);
  EXPECT_EQ(this->terms(P), (Terms{{0, 1}, {3, 4}}));
  EXPECT_EQ(this->terms(Q), (Terms{{1, 1}, {3, 4}}));
  EXPECT_EQ(this->free_terms(), before - 1) << "one new cell, the cancelled one not returned";
  // Unlike inserer, old_add uses Q up. P has no T term at this point, so one cell is taken for it,
  // 4 + 4 is added in place, and Q's three cells come back: -1 + 3.
  auto* R = H::old_add(P, Q);
  EXPECT_EQ(this->terms(R), (Terms{{0, 1}, {1, 1}, {3, 8}}));
  EXPECT_EQ(this->free_terms(), before - 1 - 1 + 3);
  H::kill_all_hilb(R);
}

TYPED_TEST(HilbertPolyTest, ScalingDuplicateZerosAndDegree) {
  using H = typename TestFixture::H;
  // Exponents of T are 32-bit in both builds: 200 + 100 does not wrap at 256.
  auto* P = this->poly({{0, 1}, {200, -3}});
  // Multiplies by -2 T^100 in place, so the same head comes back: 1 becomes -2 T^100 and -3 T^200
  // becomes 6 T^300.
  EXPECT_EQ(H::simple_mul(P, 100, -2), P);
  EXPECT_EQ(this->terms(P), (Terms{{100, -2}, {300, 6}}));
  EXPECT_EQ(H::degre(P), 300);
  auto* D = H::duplicate(P);
  EXPECT_NE(D, P);
  EXPECT_EQ(this->terms(D), this->terms(P));
  // Multiplying by 0 leaves the terms in the chain with coefficient 0; eliminate_zeros then takes
  // them out and leaves the head. That is why the degree is 0 here, while a null chain gives -1.
  H::simple_mul(D, 0, 0);
  EXPECT_EQ(this->terms(H::eliminate_zeros(D)), Terms{});
  EXPECT_EQ(H::degre(D), 0) << "the head counts";
  EXPECT_EQ(H::degre(nullptr), -1);
  // Coefficients wrap modulo 2^64 (no undefined overflow).
  auto* big = this->poly({{1, INT64_MAX}});
  // 2 * (2^63 - 1) = 2^64 - 2, which is -2 modulo 2^64.
  H::simple_mul(big, 0, 2);
  EXPECT_EQ(this->terms(big), (Terms{{1, -2}}));
  H::kill_all_hilb(big);
  H::kill_all_hilb(D);
  H::kill_all_hilb(P);
}

TYPED_TEST(HilbertPolyTest, PurePowers) {
  using H = typename TestFixture::H;
  // Nine variables spread the exponents over more than one 64-bit word in the wider layout, so a
  // second power in a later word has to be noticed. Exponents left out of a case count as 0.
  this->use_vars(9);
  struct Case {
    Monomial m;
    std::int32_t var, e;
  };
  const Case cases[] = {
      {{0, 0, 0, 5}, 3, 5},
      {{1, 0, 0, 1}, -1, 0},
      {{}, -1, 0},
      {{0, 0, 0, 0, 2}, 4, 2}, // x4: the second 16-bit word
      {{0, 0, 0, 0, 0, 0, 0, 0, 7}, 8, 7},
      {{0, 0, 0, 0, 1, 0, 0, 0, 1}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.m));
    auto* t = this->cell(c.m);
    // A value that no case expects as an exponent, so a write to e on the failing path would show.
    std::int32_t e = -99;
    EXPECT_EQ(H::is_pure_power(t, e), c.var);
    EXPECT_EQ(e, c.var < 0 ? -99 : c.e) << "e is set only for a pure power";
    H::kill_stairs(t);
  }
}

// exam_var counts, for each variable, the cells that contain it and are not pure powers. It
// reports the first variable with the largest count, that count, and how many variables reach it.
TYPED_TEST(HilbertPolyTest, VariableCounts) {
  using H = typename TestFixture::H;
  struct Case {
    std::uint32_t n;
    std::vector<Monomial> s;
    std::vector<std::uint32_t> counts;
    std::int32_t index;
    std::uint32_t max;
    std::int32_t ties;
  };
  // When nothing but pure powers is left the maximum is 0: the index is -1 and the variables all
  // tie, as the 3 in the second case shows.
  const Case cases[] = {
      // Counts 2, 3, 3, 1 (pure powers not counted).
      {4, {{1, 1, 1, 0}, {1, 1, 1, 1}, {0, 1, 1, 0}, {0, 0, 0, 4}}, {2, 3, 3, 1}, 1, 3, 2},
      {3, {{2, 0, 0}, {0, 1, 0}}, {0, 0, 0}, -1, 0, 3},
      {0, {{}}, {}, -1, 0, 0},
      {3, {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}}, {2, 2, 2}, 0, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.counts));
    this->use_vars(c.n);
    auto* s = this->stairs(c.s);
    // Filled with 77 so that exam_var has to clear the entries itself. The extra entry keeps the
    // array nonempty for n = 0 and is cut off before the comparison.
    std::vector<std::uint32_t> counts(c.n + 1, 77);
    const auto v = H::exam_var(s, counts.data());
    counts.resize(c.n);
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(v.index, c.index);
    EXPECT_EQ(v.max, c.max);
    EXPECT_EQ(v.ties, c.ties);
    H::kill_all_stairs(s);
  }
}

TYPED_TEST(HilbertPolyTest, PivotChoiceAmongTies) {
  using H = typename TestFixture::H;
  this->use_vars(8);
  struct Case {
    std::vector<std::uint32_t> counts;
    std::int32_t index;
  };
  // The ((ties >> 1) + 1)-th tied variable from the first: 3 ties the 2nd, 4 the 3rd, 5 the 3rd,
  // 6 the 4th; up to two ties the first.
  const Case cases[] = {
      {{0, 2, 2, 0, 0, 0, 0, 0}, 1}, {{2, 0, 2, 2, 0, 0, 0, 0}, 2}, {{2, 2, 1, 2, 2, 0, 0, 0}, 3},
      {{2, 2, 2, 2, 2, 0, 0, 0}, 2}, {{0, 2, 2, 2, 2, 2, 2, 0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.counts));
    // Rebuilds what exam_var would report: the first index with the largest count, and the number
    // of ties. Leading zeros count as ties of 0 until the first positive count resets them to 1.
    qov::hilbert::Var v{-1, 0, 0};
    for (std::uint32_t i = 0; i < c.counts.size(); ++i) {
      if (c.counts[i] > v.max)
        v = {static_cast<std::int32_t>(i), c.counts[i], 1};
      else if (c.counts[i] == v.max)
        v.ties += 1;
    }
    // The staircase is null, so the choice rests on the counts and v. For 2, 2, 1, 2, 2 there are
    // 4 ties, and the third tied variable is x3. v.index moves from the first tie to the chosen
    // one.
    EXPECT_EQ(H::choose(nullptr, c.counts.data(), v), c.index);
    EXPECT_EQ(v.index, c.index);
  }
}

TYPED_TEST(HilbertPolyTest, GcdLcmDifferenceAndAllVariables) {
  using H = typename TestFixture::H;
  this->use_vars(5);
  auto* a = this->cell({3, 0, 2, 5, 1});
  auto* b = this->cell({1, 4, 2, 0, 1});
  auto* c = this->cell({});
  // Writes the smaller exponent of each variable into c, which is the gcd of a and b.
  H::inf_exp(a, b, c);
  EXPECT_EQ(this->one(c, 5), (Monomial{1, 0, 2, 0, 1}));
  EXPECT_EQ(H::sup_exp(a, b, a), a) << "c may be an operand";
  EXPECT_EQ(this->one(a, 5), (Monomial{3, 4, 2, 5, 1}));
  // The exponent words start right behind the cell header, hence a + 1. After the lcm a has no
  // zero exponent, while b still lacks x3.
  EXPECT_TRUE(H::all_here(reinterpret_cast<const std::uint64_t*>(a + 1)));
  EXPECT_FALSE(H::all_here(reinterpret_cast<const std::uint64_t*>(b + 1)));

  auto* diff = H::soustract(b, c); // max(b - gcd, 0)
  EXPECT_NE(diff, b);
  EXPECT_EQ(this->one(diff, 5), (Monomial{0, 4, 0, 0, 0}));
  auto* apart = this->cell({0, 0, 0, 0, 3});
  auto* x1 = this->cell({0, 1});
  // The result is the argument itself, not a copy, so it must be given back once and not twice.
  EXPECT_EQ(H::soustract(apart, x1), apart) << "no shared variable: t itself";

  // Linked by hand, and b's link is cleared because a cell fresh from the pool may still carry an
  // old one.
  a->next = b;
  b->next = nullptr;
  auto* g = H::gcd_esc(a);
  EXPECT_EQ(this->one(g, 5), (Monomial{1, 4, 2, 0, 1}));
  EXPECT_EQ(g->next, nullptr);
  // b is missing here on purpose: it hangs behind a, and kill_all_stairs(a) returns both.
  for (auto* x : {g, c, diff, apart, x1})
    H::kill_stairs(x);
  H::kill_all_stairs(a);

  // Without variables there are no exponent words, so the null pointer must not be read.
  this->use_vars(0);
  EXPECT_TRUE(H::all_here(nullptr)) << "no variable: true";
}

TYPED_TEST(HilbertPolyTest, ArraysAndChains) {
  using H = typename TestFixture::H;
  auto* one = this->cell({1});
  one->next = one; // a stale link, to be overwritten
  typename H::cogen* a[1] = {one};
  typename H::cogen* s = nullptr;
  // to_chain has to write the last link too; otherwise the stale self-link would make the chain
  // endless.
  H::to_chain(a, 1, s);
  EXPECT_EQ(s, one);
  EXPECT_EQ(one->next, nullptr);
  auto* three = this->stairs({{1}, {2}, {3}});
  typename H::cogen* b[3] = {};
  // to_array stores the cells' addresses in chain order and leaves the chain usable, so it is
  // still given back as a chain.
  H::to_array(three, b);
  EXPECT_EQ(b[2], three->next->next);
  H::kill_all_stairs(three);
  H::kill_stairs(one);
}

TYPED_TEST(HilbertPolyTest, DegreeSortAndMinimisation) {
  using H = typename TestFixture::H;
  // Two cells of equal degree come out reversed.
  auto* two = H::trier_escalier(this->stairs({{1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(this->monomials(two, 3), (std::vector<Monomial>{{0, 1, 0}, {1, 0, 0}}));
  H::kill_all_stairs(two);
  EXPECT_EQ(H::trier_escalier(nullptr), nullptr);

  const std::vector<Monomial> mixed = {{2, 2, 0}, {0, 0, 1}, {3, 0, 0}, {1, 1, 0},
                                       {0, 0, 2}, {1, 1, 1}, {4, 0, 1}, {0, 5, 0}};
  auto* sorted = H::trier_escalier(this->stairs(mixed));
  std::vector<Monomial> got = this->monomials(sorted, 3);
  // is_permutation below reads as many elements from mixed as got has, so the sizes must agree
  // first.
  ASSERT_EQ(got.size(), mixed.size());
  for (std::size_t k = 1; k < got.size(); ++k)
    EXPECT_LE(got[k - 1][0] + got[k - 1][1] + got[k - 1][2], got[k][0] + got[k][1] + got[k][2]);
  EXPECT_TRUE(std::is_permutation(got.begin(), got.end(), mixed.begin()));

  // After the sort every divisor precedes its multiples: the minimal generators remain.
  auto* minimal = H::minimiser(sorted);
  std::vector<Monomial> gens = this->monomials(minimal, 3);
  std::sort(gens.begin(), gens.end());
  EXPECT_EQ(gens, (std::vector<Monomial>{{0, 0, 1}, {0, 5, 0}, {1, 1, 0}, {3, 0, 0}}));
  H::kill_all_stairs(minimal);

  // Leading cells of the monomial 1 are dropped and do not count as divisors of everything, so x^2
  // survives and removes x^2 y.
  auto* leading_ones = H::minimiser(this->stairs({{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}}));
  EXPECT_EQ(this->monomials(leading_ones, 3), (std::vector<Monomial>{{2, 0, 0}}));
  H::kill_all_stairs(leading_ones);
}

} // namespace
} // namespace qov::test
