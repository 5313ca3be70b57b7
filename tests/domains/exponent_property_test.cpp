// The word kernels of the three exponent types against the plain per-exponent reference, on
// random monomials within each type's limits (fixed, printed seed), at variable counts that fill
// a word exactly and that spill into the next one.
#include "domains/big_dexp.h"
#include "domains/big_lexp.h"
#include "domains/drldrl.h"
#include "tests/support/exponent_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using qov::test::ExpDomain;
using qov::test::Exps;
using qov::wz::ExpWord;
using Words = std::vector<ExpWord>;

// Each random test adds its own offset, 0, 1 or 2, so they draw different sequences. The printed
// value repeats a failing run with the same standard library; the distributions are not specified
// bit for bit across libraries.
constexpr std::uint64_t kSeed = 0x5eed2026;
constexpr int kPairsPerDomain = 400;

// Index ranges of variables whose exponent sum must stay below the type's limit.
using Groups = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A set of static wrappers with the same names in Dexp, Lexp and Drl, so that the typed tests
// below can call any of the three through T. A new operation has to be added to each of them.
struct Dexp {
  static constexpr const char* kName = "BigDexp";
  static constexpr std::uint32_t kLimit = 1u << 15;
  // n = 0 is included on purpose: the monomial has no exponents there, and the kernels must still
  // accept it.
  static std::vector<ExpDomain> domains() {
    return {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {7, 0}, {8, 0}, {11, 0}, {12, 0}, {13, 0}};
  }
  static void set(ExpDomain d) { set_nb_var_BigDexp(d.n, d.b1, 0); }
  static std::uint32_t words() { return internal_nb_dbl_block_BigDexp; }
  // One group over all variables: the total degree has to stay below the limit, not merely each
  // exponent.
  static Groups groups(ExpDomain d) { return {{0, d.n}}; }
  static Words pack(const Exps& a, ExpDomain) { return qov::test::ref_pack_dexp(a); }
  static int order(const Exps& a, const Exps& b, ExpDomain d) {
    return qov::test::ref_drl(a, b, 0, d.n);
  }
  static void store(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_BigDexp(m, e, i); }
  static std::uint32_t get(const ExpWord* m, std::uint32_t i) { return extraire_BigDexp(m, i); }
  static int compare(const ExpWord* a, const ExpWord* b) {
    return qov::wz::term_compare_BigDexp(a, b);
  }
  static int lex_greater(const ExpWord* a, const ExpWord* b) { return lex_greater_BigDexp(a, b); }
  static int greater2(const ExpWord* a, const ExpWord* b) { return greater2_BigDexp(a, b); }
  static int divides(const ExpWord* a, const ExpWord* b) { return is_sub_BigDexp(a, b); }
  // b is not const in this wrapper because the kernel takes it as writable; the pair test checks
  // that it comes back unchanged.
  static int homog_divides(const ExpWord* a, ExpWord* b) { return is_homog_sub_BigDexp(a, b); }
  static void lcm(const ExpWord* a, const ExpWord* b, ExpWord* o) { zsup_BigDexp(a, b, o); }
  static void lcm_verif(const ExpWord* a, const ExpWord* b, ExpWord* o) {
    zsup_verif_BigDexp(a, b, o);
  }
  static void gcd(const ExpWord* a, const ExpWord* b, ExpWord* o) { zinf_BigDexp(a, b, o); }
  static void mul(const ExpWord* a, const ExpWord* b, ExpWord* o) { add_BigDexp(a, b, o); }
  static void div(const ExpWord* a, const ExpWord* b, ExpWord* o) { sub_BigDexp(a, b, o); }
  static int eq(const ExpWord* a, const ExpWord* b) { return eq_BigDexp(a, b); }
  static int null(const ExpWord* m) { return null_BigDexp(m); }
  static void clear(ExpWord* m) { set_null_BigDexp(m); }
  static std::uint32_t hash(const ExpWord* m, std::uint32_t h) { return Hash_BigDexp(m, h); }
  static int power(const ExpWord* m, int& e) { return is_power_BigDexp(m, e); }
  static int slow_power(const ExpWord* m, int& e) { return slow_is_power_BigDexp(m, e); }
  static void permute(ExpWord* m, const std::uint32_t* p) { permut_BigDexp(m, p); }
  static int eliminated(const ExpWord* m, std::uint32_t k) { return is_eliminated_BigDexp(m, k); }
  static int sym_orbit(const ExpWord* m) { return is_sym_orbit_BigDexp(m); }
  static std::uint32_t main_variable(const ExpWord* m) { return mainVariable_BigDexp(m); }
};

struct Lexp {
  static constexpr const char* kName = "BigLexp";
  static constexpr std::uint32_t kLimit = 1u << 15;
  static std::vector<ExpDomain> domains() {
    return {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 0}, {12, 0}, {13, 0}};
  }
  static void set(ExpDomain d) { set_nb_var_BigLexp(d.n, d.b1, 0); }
  static std::uint32_t words() { return internal_nb_dbl_block_BigLexp; }
  // One group per variable, so each exponent may reach the limit by itself: n = 3 gives [0,1),
  // [1,2) and [2,3).
  static Groups groups(ExpDomain d) {
    Groups g;
    for (std::uint32_t i = 0; i < d.n; ++i)
      g.emplace_back(i, i + 1);
    return g;
  }
  static Words pack(const Exps& a, ExpDomain) { return qov::test::ref_pack_lexp(a); }
  static int order(const Exps& a, const Exps& b, ExpDomain) {
    // The sign is turned: for this type term_compare is expected to return the opposite of
    // lex_greater on the same pair.
    return -qov::test::ref_lex_greater(a, b);
  }
  static void store(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_BigLexp(m, e, i); }
  static std::uint32_t get(const ExpWord* m, std::uint32_t i) { return extraire_BigLexp(m, i); }
  static int compare(const ExpWord* a, const ExpWord* b) {
    return qov::wz::term_compare_BigLexp(a, b);
  }
  static int lex_greater(const ExpWord* a, const ExpWord* b) { return lex_greater_BigLexp(a, b); }
  static int greater2(const ExpWord* a, const ExpWord* b) { return greater2_BigLexp(a, b); }
  static int divides(const ExpWord* a, const ExpWord* b) { return is_sub_BigLexp(a, b); }
  static int homog_divides(const ExpWord* a, ExpWord* b) { return is_homog_sub_BigLexp(a, b); }
  static void lcm(const ExpWord* a, const ExpWord* b, ExpWord* o) { zsup_BigLexp(a, b, o); }
  static void lcm_verif(const ExpWord* a, const ExpWord* b, ExpWord* o) {
    zsup_verif_BigLexp(a, b, o);
  }
  static void gcd(const ExpWord* a, const ExpWord* b, ExpWord* o) { zinf_BigLexp(a, b, o); }
  static void mul(const ExpWord* a, const ExpWord* b, ExpWord* o) { add_BigLexp(a, b, o); }
  static void div(const ExpWord* a, const ExpWord* b, ExpWord* o) { sub_BigLexp(a, b, o); }
  static int eq(const ExpWord* a, const ExpWord* b) { return eq_BigLexp(a, b); }
  static int null(const ExpWord* m) { return null_BigLexp(m); }
  static void clear(ExpWord* m) { set_null_BigLexp(m); }
  static std::uint32_t hash(const ExpWord* m, std::uint32_t h) { return Hash_BigLexp(m, h); }
  // No word-wise pure-power test for this type: the variable-wise one stands in for both.
  static int power(const ExpWord* m, int& e) { return slow_is_power_BigLexp(m, e); }
  static int slow_power(const ExpWord* m, int& e) { return slow_is_power_BigLexp(m, e); }
  static void permute(ExpWord* m, const std::uint32_t* p) { permut_BigLexp(m, p); }
  static int eliminated(const ExpWord* m, std::uint32_t k) { return is_eliminated_BigLexp(m, k); }
  static int sym_orbit(const ExpWord* m) { return is_sym_orbit_BigLexp(m); }
  static std::uint32_t main_variable(const ExpWord* m) { return mainVariable_BigLexp(m); }
};

// The two-block type. Its b1 reaches the packing, the order and the groups, while the other two
// wrappers use n alone there.
struct Drl {
  static constexpr const char* kName = "DRLDRL";
  static constexpr std::uint32_t kLimit = 1u << 7;
  static std::vector<ExpDomain> domains() {
    // (n, b1): first blocks of one and several words, filling their words exactly (b1 = 3, 7)
    // or spilling (b1 = 4, 8), an odd and an even B1, the default domain and b1 above n.
    return {{1, 0}, {1, 1}, {2, 1},  {4, 1},  {6, 2},  {7, 3},  {8, 3},
            {8, 4}, {3, 5}, {12, 7}, {13, 8}, {16, 8}, {20, 3}, {9, 9}};
  }
  static void set(ExpDomain d) {
    unsetenv("WZBLOCK"); // b1 = 0 must not pick up a first block from the environment
    set_nb_var_DRLDRL(d.n, d.b1, 0);
  }
  static std::uint32_t words() { return internal_nb_dbl_block_DRLDRL; }
  static Groups groups(ExpDomain d) {
    // b1 may exceed n: with (3, 5) the groups are [0,3) and the empty [3,3). With b1 = 0 it is the
    // first group that is empty.
    const std::uint32_t split = std::min(d.b1, d.n);
    return {{0, split}, {split, d.n}};
  }
  static Words pack(const Exps& a, ExpDomain d) { return qov::test::ref_pack_drldrl(a, d.b1); }
  static int order(const Exps& a, const Exps& b, ExpDomain d) {
    return qov::test::ref_two_block(a, b, d.b1);
  }
  static void store(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_DRLDRL(m, e, i); }
  static std::uint32_t get(const ExpWord* m, std::uint32_t i) { return extraire_DRLDRL(m, i); }
  static int compare(const ExpWord* a, const ExpWord* b) {
    return qov::wz::term_compare_DRLDRL(a, b);
  }
  static int lex_greater(const ExpWord* a, const ExpWord* b) { return lex_greater_DRLDRL(a, b); }
  static int greater2(const ExpWord* a, const ExpWord* b) { return greater2_DRLDRL(a, b); }
  static int divides(const ExpWord* a, const ExpWord* b) { return is_sub_DRLDRL(a, b); }
  static int homog_divides(const ExpWord* a, ExpWord* b) { return is_homog_sub_DRLDRL(a, b); }
  static void lcm(const ExpWord* a, const ExpWord* b, ExpWord* o) { zsup_DRLDRL(a, b, o); }
  static void lcm_verif(const ExpWord* a, const ExpWord* b, ExpWord* o) {
    zsup_verif_DRLDRL(a, b, o);
  }
  static void gcd(const ExpWord* a, const ExpWord* b, ExpWord* o) { zinf_DRLDRL(a, b, o); }
  static void mul(const ExpWord* a, const ExpWord* b, ExpWord* o) { add_DRLDRL(a, b, o); }
  static void div(const ExpWord* a, const ExpWord* b, ExpWord* o) { sub_DRLDRL(a, b, o); }
  static int eq(const ExpWord* a, const ExpWord* b) { return eq_DRLDRL(a, b); }
  static int null(const ExpWord* m) { return null_DRLDRL(m); }
  static void clear(ExpWord* m) { set_null_DRLDRL(m); }
  static std::uint32_t hash(const ExpWord* m, std::uint32_t h) { return Hash_DRLDRL(m, h); }
  static int power(const ExpWord* m, int& e) { return is_power_DRLDRL(m, e); }
  static int slow_power(const ExpWord* m, int& e) { return slow_is_power_DRLDRL(m, e); }
  static void permute(ExpWord* m, const std::uint32_t* p) { permut_DRLDRL(m, p); }
  static int eliminated(const ExpWord* m, std::uint32_t k) { return is_eliminated_DRLDRL(m, k); }
  static int sym_orbit(const ExpWord* m) { return is_sym_orbit_DRLDRL(m); }
  static std::uint32_t main_variable(const ExpWord* m) { return mainVariable_DRLDRL(m); }
};

// Random exponents: each group's sum stays at most `budget`. A third of the groups put their
// whole budget (often the maximum) on one variable, so the top lanes and the limits are hit.
Exps random_exps(std::mt19937_64& rng, ExpDomain d, const Groups& groups, std::uint32_t budget) {
  Exps a(d.n, 0);
  for (const auto& [from, to] : groups) {
    // An empty group has to be skipped: to - 1 would lie below from, or wrap around when both are
    // 0, and the draw would have no valid range.
    if (from == to)
      continue;
    // Both ends are included, which is why callers pass to - 1 for the last variable.
    auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
      return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
    };
    // Of the six equally likely draws one gives a pure power, two give small exponents, one gives
    // zero and two give a random spread.
    switch (pick(0, 5)) {
    case 0: // one variable takes it all, often the whole budget
      // Half of these draws use the budget itself, 32767 for BigDexp in the single-monomial tests;
      // the rest take any value from 1 up to it.
      a[pick(from, to - 1)] = pick(0, 1) == 0 ? budget : pick(1, budget);
      break;
    case 1: // small exponents
    case 2:
      for (std::uint32_t i = from, left = budget; i < to; ++i) {
        // Capping at what is left keeps the unsigned remainder from wrapping, and with it the
        // group's sum within the budget.
        a[i] = std::min(pick(0, 2), left);
        left -= a[i];
      }
      break;
    case 3: // the zero monomial of the group
      break;
    default: { // a random total spread over random variables
      // The total is drawn first and then eaten up from the left: a variable chosen by coin toss
      // takes any part of what remains. The rest may go unused, so the sum can be lower than the
      // total but not higher.
      std::uint32_t left = pick(0, budget);
      for (std::uint32_t i = from; i < to && left > 0; ++i)
        if (pick(0, 1) == 1) {
          a[i] = pick(0, left);
          left -= a[i];
        }
      break;
    }
    }
  }
  return a;
}

template <class T> Words build(const Exps& a, bool reversed = false) {
  // At least one word is allocated, so clear and store get a valid pointer even if the domain has
  // no words. The 0xDEAD fill makes a word that clear misses visible in the comparison.
  Words m(std::max<std::uint32_t>(T::words(), 1), 0xDEAD);
  T::clear(m.data());
  for (std::uint32_t k = 0; k < a.size(); ++k) {
    // Reversed order stores the last variable first, to show that the result does not depend on
    // the order of the stores.
    const std::uint32_t i = reversed ? static_cast<std::uint32_t>(a.size()) - 1 - k : k;
    T::store(m.data(), a[i], i);
  }
  // Drops the spare word of an empty domain, so that the vector has the same length as the
  // reference packing.
  m.resize(T::words());
  return m;
}

// Goes through the type's getter one variable at a time, so comparing with the source exponents
// tests store and get together.
template <class T> Exps read_back(const Words& m, std::uint32_t n) {
  Exps a(n);
  for (std::uint32_t i = 0; i < n; ++i)
    a[i] = T::get(m.data(), i);
  return a;
}

std::string describe(const Exps& a) {
  std::string s = "(";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i > 0)
      s.push_back(',');
    s.append(std::to_string(a[i]));
  }
  s.push_back(')');
  return s;
}

template <class T> class ExponentProperty : public ::testing::Test {};
using Types = ::testing::Types<Dexp, Lexp, Drl>;
// GoogleTest calls GetName to label each instance, so failures read ExponentProperty/BigDexp
// instead of a bare index.
class TypeNames {
public:
  template <class T> static std::string GetName(int) { return T::kName; }
};
TYPED_TEST_SUITE(ExponentProperty, Types, TypeNames);

// Layout and round trip: ranger builds the reference packing, in any order of stores.
TYPED_TEST(ExponentProperty, StoresBuildTheReferenceLayout) {
  using T = TypeParam;
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed));
  std::mt19937_64 rng(kSeed);
  for (const ExpDomain d : T::domains()) {
    T::set(d);
    SCOPED_TRACE("n=" + std::to_string(d.n) + " b1=" + std::to_string(d.b1));
    // Fatal and checked before any monomial is built: build sizes its result by this count, and a
    // mismatch would make each comparison below fail.
    ASSERT_EQ(T::words(), T::pack(Exps(d.n, 0), d).size());
    for (int t = 0; t < kPairsPerDomain; ++t) {
      const Exps a = random_exps(rng, d, T::groups(d), T::kLimit - 1);
      SCOPED_TRACE(describe(a));
      const Words m = build<T>(a);
      // Fatal because the hash and round-trip checks that follow mean little once the words
      // themselves are wrong.
      ASSERT_EQ(m, T::pack(a, d));
      EXPECT_EQ(build<T>(a, true), m);
      EXPECT_EQ(read_back<T>(m, d.n), a);
      const std::uint32_t seed = static_cast<std::uint32_t>(rng());
      // A fresh random starting value per monomial shows that the hash really depends on it; the
      // reference works on its own packing, not on the kernel's words.
      EXPECT_EQ(T::hash(m.data(), seed), qov::test::ref_hash(T::pack(a, d), seed));
      EXPECT_EQ(T::null(m.data()), a == Exps(d.n, 0) ? 1 : 0);
    }
  }
}

// Order, divisibility, lcm, gcd, product and quotient of random pairs.
TYPED_TEST(ExponentProperty, PairsAgreeWithTheReference) {
  using T = TypeParam;
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed + 1));
  std::mt19937_64 rng(kSeed + 1);
  for (const ExpDomain d : T::domains()) {
    T::set(d);
    SCOPED_TRACE("n=" + std::to_string(d.n) + " b1=" + std::to_string(d.b1));
    for (int t = 0; t < kPairsPerDomain; ++t) {
      // Half budgets keep every product and lcm within the limits.
      const std::uint32_t budget = (T::kLimit - 1) / 2;
      const Exps a = random_exps(rng, d, T::groups(d), budget);
      // One pair in seven is equal by construction. Otherwise equality, a comparison result of 0
      // and a quotient of 1 would seldom be met on larger domains.
      const Exps b = t % 7 == 0 ? a : random_exps(rng, d, T::groups(d), budget);
      SCOPED_TRACE(describe(a) + " " + describe(b));
      const Words ma = build<T>(a);
      const Words mb = build<T>(b);
      const Exps zero(d.n, 0);

      EXPECT_EQ(T::compare(ma.data(), mb.data()), T::order(a, b, d));
      // Both directions are tested, so a comparison that is right one way round but not
      // antisymmetric is caught.
      EXPECT_EQ(T::compare(mb.data(), ma.data()), T::order(b, a, d));
      EXPECT_EQ(T::lex_greater(ma.data(), mb.data()), qov::test::ref_lex_greater(a, b));
      // greater2 is expected to be lex_greater with its operands exchanged, hence b before a in
      // the reference.
      EXPECT_EQ(T::greater2(ma.data(), mb.data()), qov::test::ref_lex_greater(b, a));
      EXPECT_EQ(T::eq(ma.data(), mb.data()), a == b ? 1 : 0);
      // The second operand is the divisor: the result is 1 when b divides a, that is when no
      // exponent of b exceeds that of a.
      EXPECT_EQ(T::divides(ma.data(), mb.data()), qov::test::ref_divides(a, b) ? 1 : 0);
      EXPECT_EQ(T::divides(mb.data(), ma.data()), qov::test::ref_divides(b, a) ? 1 : 0);

      // Reused for the operations below without being cleared, so each of them has to write the
      // whole result, degree words included.
      Words out(T::words());
      T::lcm(ma.data(), mb.data(), out.data());
      EXPECT_EQ(out, T::pack(qov::test::ref_lcm(a, b), d));
      // Expected to give the same result as the plain lcm as long as the limits hold, which the
      // half budgets ensure.
      T::lcm_verif(ma.data(), mb.data(), out.data());
      EXPECT_EQ(out, T::pack(qov::test::ref_lcm(a, b), d));
      EXPECT_EQ(T::divides(out.data(), ma.data()), 1);
      T::gcd(ma.data(), mb.data(), out.data());
      EXPECT_EQ(out, T::pack(qov::test::ref_gcd(a, b), d));
      EXPECT_EQ(T::divides(ma.data(), out.data()), 1);

      T::mul(ma.data(), mb.data(), out.data());
      const Exps product = qov::test::ref_product(a, b);
      EXPECT_EQ(out, T::pack(product, d));
      EXPECT_EQ(T::divides(out.data(), mb.data()), 1);
      // The product is divided by b again, which must give back exactly a's words, with the output
      // overlapping the first operand.
      T::div(out.data(), mb.data(), out.data()); // in place
      EXPECT_EQ(out, ma);

      // In place on the first operand, as the families use them.
      Words in_place = ma;
      T::lcm(in_place.data(), mb.data(), in_place.data());
      EXPECT_EQ(in_place, T::pack(qov::test::ref_lcm(a, b), d));

      // The homogeneous test ignores the divisor's last variable, so the reference sees b with
      // that exponent set to 0. With a = (2,1) and b = (1,3) plain divisibility fails on the 3,
      // while this one compares with (1,0) and succeeds.
      Exps b_flat = b;
      if (d.n > 0)
        b_flat[d.n - 1] = 0;
      Words mb_copy = mb;
      EXPECT_EQ(T::homog_divides(ma.data(), mb_copy.data()),
                qov::test::ref_divides(a, b_flat) ? 1 : 0);
      // The kernel may write to b while it works, but has to leave it as it was.
      EXPECT_EQ(mb_copy, mb);
    }
  }
}

// The single-monomial tests: pure powers, permutations, elimination, orbit, main variable.
TYPED_TEST(ExponentProperty, MonomialTestsAgreeWithTheReference) {
  using T = TypeParam;
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed + 2));
  std::mt19937_64 rng(kSeed + 2);
  for (const ExpDomain d : T::domains()) {
    T::set(d);
    SCOPED_TRACE("n=" + std::to_string(d.n) + " b1=" + std::to_string(d.b1));
    for (int t = 0; t < kPairsPerDomain; ++t) {
      const Exps a = random_exps(rng, d, T::groups(d), T::kLimit - 1);
      SCOPED_TRACE(describe(a));
      const Words m = build<T>(a);

      // All three start from the same impossible exponent. If the reference leaves its value alone
      // for a monomial that is no pure power, the kernels must do the same; if it writes one, they
      // must write the same.
      int e_ref = -7, e_fast = -7, e_slow = -7;
      const int expected = qov::test::ref_power(a, e_ref);
      EXPECT_EQ(T::power(m.data(), e_fast), expected);
      EXPECT_EQ(T::slow_power(m.data(), e_slow), expected);
      EXPECT_EQ(e_fast, e_ref);
      EXPECT_EQ(e_slow, e_ref);

      std::vector<std::uint32_t> perm(d.n);
      std::iota(perm.begin(), perm.end(), 0u);
      std::shuffle(perm.begin(), perm.end(), rng);
      const Exps permuted = qov::test::ref_permute(a, perm);
      // Permutes a copy in place, since m is still needed for the tests further down.
      Words p = m;
      T::permute(p.data(), perm.data());
      // A permutation that moves variables across the blocks may take a block's degree past
      // the limit; only permutations that keep within it are compared.
      bool within = true;
      // This matters for DRLDRL alone: 127 in each block can land in the same block and add up to
      // 254. A permutation changes neither BigDexp's total nor the size of a BigLexp exponent.
      for (const auto& [from, to] : T::groups(d))
        within = within && qov::test::ref_sum(permuted, from, to) < T::kLimit;
      if (within) {
        EXPECT_EQ(p, T::pack(permuted, d));
      }

      // k runs from 0 to n inclusive. At 0 there is nothing to check and the answer is 1; at n the
      // answer is 1 for the unit monomial alone.
      const std::uint32_t k = std::uniform_int_distribution<std::uint32_t>(0, d.n)(rng);
      const bool none_below_k =
          std::all_of(a.begin(), a.begin() + k, [](auto x) { return x == 0; });
      EXPECT_EQ(T::eliminated(m.data(), k), none_below_k ? 1 : 0);
      // Sorted when read backwards means that the exponents do not increase from the first
      // variable on: (3,1,1) passes and (1,3) does not.
      EXPECT_EQ(T::sym_orbit(m.data()), std::is_sorted(a.rbegin(), a.rend()) ? 1 : 0);
      const auto first = std::find_if(a.begin(), a.end(), [](auto x) { return x != 0; });
      // The index is counted from 1, so (0,0,5) gives 3, and the unit monomial gives the largest
      // unsigned value.
      EXPECT_EQ(T::main_variable(m.data()),
                first == a.end() ? ~0u : static_cast<std::uint32_t>(first - a.begin()) + 1);
    }
  }
}

// Every pure power at the limit (the top lane of every word included) against every other one.
TYPED_TEST(ExponentProperty, PurePowersAtTheLimit) {
  using T = TypeParam;
  for (const ExpDomain d : T::domains()) {
    T::set(d);
    SCOPED_TRACE("n=" + std::to_string(d.n) + " b1=" + std::to_string(d.b1));
    for (std::uint32_t i = 0; i < d.n; ++i) {
      Exps a(d.n, 0);
      // The largest exponent allowed, 32767 or 127, fills its lane up to the limit, which is where
      // a carry or borrow into the neighbouring lane would show.
      a[i] = T::kLimit - 1;
      const Words ma = build<T>(a);
      ASSERT_EQ(ma, T::pack(a, d)) << "variable " << i;
      int e = 0;
      // Unlike the main variable, the index of a pure power is counted from 0.
      EXPECT_EQ(T::power(ma.data(), e), static_cast<int>(i));
      EXPECT_EQ(e, static_cast<int>(T::kLimit - 1));
      Exps below = a;
      // One step below the limit: the two monomials differ by the smallest amount possible, so
      // divisibility must hold one way and fail the other.
      below[i] -= 1;
      const Words mb = build<T>(below);
      EXPECT_EQ(T::divides(ma.data(), mb.data()), 1);
      EXPECT_EQ(T::divides(mb.data(), ma.data()), 0);
      EXPECT_EQ(T::compare(ma.data(), mb.data()), T::order(a, below, d));
      // j also takes the value i, which covers two equal monomials: the comparison must then agree
      // with the reference on equality and divisibility must hold.
      for (std::uint32_t j = 0; j < d.n; ++j) {
        Exps c(d.n, 0);
        c[j] = T::kLimit - 1;
        const Words mc = build<T>(c);
        EXPECT_EQ(T::compare(ma.data(), mc.data()), T::order(a, c, d)) << i << " vs " << j;
        EXPECT_EQ(T::divides(ma.data(), mc.data()), i == j ? 1 : 0) << i << " vs " << j;
      }
    }
  }
}

} // namespace
