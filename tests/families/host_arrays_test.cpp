// The library bridge's arrays: one-term builders from exponent and residue arrays, and the
// leading-term extraction that empties a list's first polynomial term by term.
#include "tests/families/io_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qov::test {
namespace {

// Checks both directions in which polynomials cross between term nodes and plain arrays.
// Extraction runs on a one-cell list whose polynomial loses a term with each successful call, so
// the expectations depend on the order of the calls. The builders are checked by reading their
// nodes back through plain() and comparing them with the arrays handed in. Residue-vector and
// prime-field families branch apart because the raw coefficient is a pointer in the first and a
// number in the second.
template <class I> class HostArrays : public IoTest<I> {};
TYPED_TEST_SUITE(HostArrays, Families, FamilyTypeNames);

TYPED_TEST(HostArrays, ExtractionHandsOutTheTermsInOrderThenNothing) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  using Raw = typename qov::fam::CoefIoOf<I>::Raw;
  // c*x*z^2 + d with c = 7 and d = 9 in every residue.
  typename I::List* l =
      N::cons_List_(this->make({{this->c(7), {1, 0, 2}}, {this->c(9), {0, 0, 0}}}), nullptr);
  // Saved before the first call, because the later check compares addresses: the cell must end up
  // pointing at this very node, not at a copy.
  typename I::Node* second = l->element->next;
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi ? "_multi" : "plain");
    // The plain pass has emptied the polynomial, so the second pass needs a new one, and with it a
    // new address for the second term.
    if (multi)
      l->element = this->make({{this->c(7), {1, 0, 2}}, {this->c(9), {0, 0, 0}}}),
      second = l->element->next;
    auto extract = [&](std::uint16_t* e, Raw& c) {
      multi ? N::extract_raw_first_List_multi(l, e, c) : N::extract_raw_first_List_(l, e, c);
    };
    // In the prime field the _multi form leaves c alone, so c must keep its initial value through
    // both calls.
    const bool writes_c = !multi || kVgf<I>;
    // 99 differs from every expected exponent, so a skipped slot shows even where 0 is expected.
    std::uint16_t e[3] = {99, 99, 99};
    Raw c{};
    const Raw untouched = c;
    extract(e, c);
    EXPECT_EQ(std::vector<std::uint16_t>(e, e + 3), (std::vector<std::uint16_t>{1, 0, 2}));
    EXPECT_EQ(l->element, second);
    if constexpr (kVgf<I>) {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(std::vector<std::uint32_t>(c, c + size_of_vectors), this->c(7));
    } else {
      EXPECT_EQ(c, writes_c ? 7u : untouched);
    }
    extract(e, c);
    EXPECT_EQ(std::vector<std::uint16_t>(e, e + 3), (std::vector<std::uint16_t>{0, 0, 0}));
    if constexpr (kVgf<I>)
      EXPECT_EQ(c[0], 9u);
    else
      EXPECT_EQ(c, writes_c ? 9u : untouched);
    EXPECT_EQ(l->element, nullptr);
    // A zero first polynomial, and an empty list: nothing is written.
    const Raw before = c;
    e[0] = 42;
    extract(e, c);
    typename I::List* empty = nullptr;
    multi ? N::extract_raw_first_List_multi(empty, e, c) : N::extract_raw_first_List_(empty, e, c);
    EXPECT_EQ(e[0], 42);
    EXPECT_EQ(c, before);
  }
}

TYPED_TEST(HostArrays, BuildersStoreTheValuesGiven) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  const std::uint16_t e[3] = {3, 0, 1};
  const std::uint32_t cs[2] = {11, 12};
  // With a count of 1 only 11 is taken from cs; a second residue, where there is one, becomes 0.
  const Plain one = this->plain(N::monom_raw_residues(e, cs, 1));
  const Plain every = this->plain(N::monom_raw_value(e, 5));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].exps, (std::vector<std::uint32_t>{3, 0, 1}));
  EXPECT_EQ(every[0].exps, (std::vector<std::uint32_t>{3, 0, 1}));
  EXPECT_EQ(every[0].coef, this->c(5));
  if constexpr (kVgf<I>) {
    EXPECT_EQ(one[0].coef, (std::vector<std::uint32_t>{11, 0}));
    EXPECT_EQ(this->plain(N::monom_raw_residues(e, cs, 2))[0].coef,
              (std::vector<std::uint32_t>{11, 12}));
    // The handle itself is taken over; the words are read as 16-bit values in memory order.
    std::uint64_t words[1] = {};
    // The three exponents fill six of the eight bytes; the rest stay 0 from the initialiser.
    std::memcpy(words, e, sizeof e);
    VGF c{new_Implement_VGF()};
    typename I::Node* t = N::monom_raw_handle(words, c);
    EXPECT_EQ(t->coef.v, c.v);
    EXPECT_EQ(this->plain(t)[0].exps, (std::vector<std::uint32_t>{3, 0, 1}));
  } else {
    EXPECT_EQ(one[0].coef, (std::vector<std::uint32_t>{11}));
    const std::uint8_t e8[3] = {2, 1, 4};
    const Plain bytes = this->plain(N::monom_raw_bytes(e8, 6));
    EXPECT_EQ(bytes, (Plain{{{6}, {2, 1, 4}}}));
  }
}

class DexpThreePrimes : public IoTest<qov::fam::BigDexpVgf> {
protected:
  void SetUp() override { setup(2, {4294967291u, 2147483659u, 4294519813u}); }
};

TEST_F(DexpThreePrimes, OneResidueOfThreeFillsTheOthersWithZero) {
  const std::uint16_t e[2] = {1, 1};
  const std::uint32_t r = 123456;
  EXPECT_EQ(plain(monom_raw_DMP__BigDexp__VGF(e, &r, 1))[0].coef,
            (std::vector<std::uint32_t>{r, 0, 0}));
}

using DexpThreePrimesDeathTest = DexpThreePrimes;
// The threadsafe style runs the fatal statement in a re-executed copy of the test binary, so the
// family is set up again there.
TEST_F(DexpThreePrimesDeathTest, MoreResiduesThanPrimesIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::uint16_t e[2] = {1, 1};
  const std::uint32_t r[4] = {1, 2, 3, 4};
  QOV_EXPECT_WZ_FATAL((void)monom_raw_DMP__BigDexp__VGF(e, r, 4),
                      "monom_raw: 4 residues for 3 primes");
}

} // namespace
} // namespace qov::test
