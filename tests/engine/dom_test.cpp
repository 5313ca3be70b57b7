// Coefficient domain: the default prime table, the choice of a pass's primes and its offsets,
// inverses, monic scaling, the prime-field prime and the exported vector operations.
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/intlift/lift.h"

#include "arith/u128.h"
#include "engine/core/default_primes.h"
#include "engine/core/expos.h"
#include "engine/core/interface.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using qov::IntBuild;
using qov::ModpBuild;

// Checks the coefficient domain in the integer and the prime-field build, both of which keep their
// primes in global state. A typical test calls take, which stores an offset and has the engine
// choose its primes, then reads the chosen primes from the engine memory and calls the function
// under test. Expected values come from the plain modular arithmetic defined first, which shares
// no code with the engine. Calls expected to fail run through olvex::call_direct, whose result
// carries a raised flag and the error text. Because the state is global, the fixture saves it
// before each test and restores it afterwards.
std::uint64_t mul_mod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
  return static_cast<std::uint64_t>(static_cast<qov::u128>(a) * b % m);
}

std::uint64_t pow_mod(std::uint64_t a, std::uint64_t e, std::uint64_t m) {
  // The reduction makes the result 0 for modulus 1. For any larger modulus the start is 1, which
  // is also the answer when the exponent is 0.
  std::uint64_t r = 1 % m;
  for (a %= m; e; e >>= 1, a = mul_mod(a, a, m))
    if (e & 1)
      r = mul_mod(r, a, m);
  return r;
}

/// Deterministic Miller-Rabin, exact below 2^32 with the bases 2, 3, 5, 7.
bool is_prime32(std::uint64_t n) {
  if (n < 2)
    return false;
  // Dividing by the bases first settles the small cases: 7 is returned as prime, 9 as composite.
  // What remains is odd and shares no factor with a base, as the rounds below need.
  for (std::uint64_t p : {2u, 3u, 5u, 7u})
    if (n % p == 0)
      return n == p;
  // Writes n - 1 as d * 2^s with d odd. For n = 13 this gives d = 3 and s = 2.
  std::uint64_t d = n - 1;
  int s = 0;
  for (; d % 2 == 0; d /= 2)
    ++s;
  for (std::uint64_t a : {2u, 3u, 5u, 7u}) {
    std::uint64_t x = pow_mod(a, d, n);
    if (x == 1 || x == n - 1)
      continue;
    bool composite = true;
    // At most s - 1 squarings follow the first power, and reaching n - 1 ends them because this
    // base then proves nothing. With s = 1 the loop does not run and the base has already shown n
    // composite.
    for (int r = 1; r < s && composite; ++r) {
      x = mul_mod(x, x, n);
      composite = x != n - 1;
    }
    if (composite)
      return false;
  }
  return true;
}

class DomTest : public testing::Test {
protected:
  void SetUp() override {
    d_ = qov::dom_state<IntBuild>;
    m_ = qov::dom_state<ModpBuild>;
    // An earlier session's init asks for the lifting set-up, which would allocate in zones this
    // fixture never makes: the prime choice is tested on its own.
    want_lift_ = qov::g_interface<IntBuild>.want_lift;
    qov::g_interface<IntBuild>.want_lift = 0;
  }
  void TearDown() override {
    qov::dom_state<IntBuild> = d_;
    qov::dom_state<ModpBuild> = m_;
    qov::g_interface<IntBuild>.want_lift = want_lift_;
    qov::reset_all_memory(); // also forgets the prime vectors
  }
  /// Takes n primes at the given offset.
  static void take(int n, std::uint32_t offset) {
    // The offset has to be stored before the call, since the choice of primes reads it from the
    // state. It stays there afterwards, so a later reset without a new offset uses the same one.
    qov::dom_state<IntBuild>.offset_primes = offset;
    qov::internal_reset_coeffs<IntBuild>(n);
  }

private:
  qov::DomState<IntBuild> d_;
  qov::DomState<ModpBuild> m_;
  std::int32_t want_lift_ = 0;
};

TEST(DefaultPrimes, AreExactlyTheLargestFortyThousandBelowTwoToThe32) {
  const auto& t = qov::Qov_Default_Primes32;
  ASSERT_EQ(t.size(), 40000u);
  EXPECT_EQ(qov::max_offset_primes(), 40000u);
  EXPECT_EQ(t.front(), 4294075199u);
  EXPECT_EQ(t.back(), 4294967291u);
  // Every number from the first entry up to 2^32 is prime exactly when it is in the table.
  std::size_t next = 0;
  // The counter is 64 bits wide so that it can reach the bound 2^32 and stop; a 32-bit counter
  // would wrap to 0. The loop covers 892097 numbers.
  for (std::uint64_t v = t.front(); v < (std::uint64_t{1} << 32); ++v) {
    const bool listed = next < t.size() && t[next] == v;
    ASSERT_EQ(is_prime32(v), listed) << v;
    // The index moves only on a match, so an entry that is out of order or repeated would never
    // match again and the next prime would be reported as unlisted.
    next += listed;
  }
  EXPECT_EQ(next, t.size());
  EXPECT_FALSE(is_prime32(t.front() - 1) && is_prime32(t.front() - 2));
}

// Prime i of n at a given offset is table entry 40000 - n - offset + i. Five primes at offset 0
// are entries 39995 to 39999, in increasing order.
TEST_F(DomTest, PassPrimesAreAWindowBelowTheTopOfTheTable) {
  const auto& t = qov::Qov_Default_Primes32;
  take(5, 0);
  const auto& d = qov::dom_state<IntBuild>;
  const auto& m = qov::dom_memory<IntBuild>;
  ASSERT_EQ(d.vectorize, 5);
  EXPECT_EQ(Qov_int_numberOfPrimes(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m.Primes[i], t[39995 + i]);
    EXPECT_EQ(m.Primes_ori[i], m.Primes[i]);
  }
  EXPECT_EQ(Qov_int_listOfPrimes()[4], 4294967291u);

  take(3, 39997); // n + offset = 40000: the very first entries
  EXPECT_EQ(m.Primes[0], 4294075199u);
  EXPECT_EQ(m.Primes[2], t[2]);

  Qov_int_reset_coeffs(1); // the init entry's call: one prime, entry 40000 - 1 - offset
  // The offset 39997 is still set from the previous choice, so a single prime comes from entry 2,
  // not from the top of the table.
  EXPECT_EQ(m.Primes[0], t[40000 - 1 - 39997]);
  take(1, 0);
  EXPECT_EQ(m.Primes[0], 4294967291u);
}

TEST_F(DomTest, OffsetsThatLeaveTheTableAreFatal) {
  struct Case {
    int n;
    std::uint32_t offset;
    const char* message;
  };
  // The last number in each message is the window's start, 40000 - n - offset, so 3 primes at
  // 39998 give -1. In the second case the true start is -4294927296, which 32 bits cannot hold,
  // and the message shows the smallest 32-bit integer; wrapped, it would have been a
  // harmless-looking 40000. A count of -1 prints as unsigned and gives a start past the end,
  // 40001.
  const Case cases[] = {
      {3, 39998, "Offset is not valid [2] ! 40000 3 39998 -1\n"},
      {1, 0xFFFFFFFFu, "Offset is not valid [2] ! 40000 1 4294967295 -2147483648\n"},
      {40001, 0, "Offset is not valid [2] ! 40000 40001 0 -1\n"},
      {-1, 0, "Offset is not valid [2] ! 40000 4294967295 0 40001\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " at " << c.offset);
    const auto r = olvex::call_direct([&] { take(c.n, c.offset); });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.error, c.message);
    EXPECT_EQ(qov::g_zones<IntBuild>.zone[0].cur_id_garbage, 1); // Z3 was swapped back
  }
  // More primes than the set-up allows.
  auto& d = qov::dom_state<IntBuild>;
  // With offset 0 a window of 3 primes would fit the table, so the error can only come from the
  // limit of 2 being exceeded.
  d.offset_primes = 0;
  d.maxi_vectorize = 2;
  d.vectorize = 3;
  const auto r = olvex::call_direct([] { qov::init_Dom<IntBuild>(1); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Not enough primes in default table\n");
}

TEST_F(DomTest, InitDomRunsOnceWithoutForce) {
  take(2, 0);
  const std::uint32_t* first = qov::dom_memory<IntBuild>.Primes;
  // Changing the offset alone has no effect while the primes are set up: the unforced call keeps
  // the same vector. The forced call chooses again, and 2 primes at offset 10 are entries 39988
  // and 39989.
  qov::dom_state<IntBuild>.offset_primes = 10;
  qov::init_Dom<IntBuild>(0);
  EXPECT_EQ(qov::dom_memory<IntBuild>.Primes, first);
  qov::init_Dom<IntBuild>(1);
  EXPECT_EQ(qov::dom_memory<IntBuild>.Primes[1], qov::Qov_Default_Primes32[39989]);
}

TEST_F(DomTest, StartOffsetFromTheOption) {
  struct Case {
    std::int64_t off;
    std::uint32_t offset;
  };
  // The offset is 8 times the option, modulo 20000: 2499 gives 19992 and 2500 wraps to 0. The last
  // case needs 64-bit arithmetic, as 2^43 leaves 2208 whereas a 32-bit product would already be 0.
  const Case cases[] = {
      {0, 0},
      {1, 8},
      {3, 24},
      {2500, 0},
      {2501, 8},
      {2499, 19992},
      {std::int64_t{1} << 40, static_cast<std::uint32_t>((std::int64_t{1} << 43) % 20000)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.off);
    EXPECT_EQ(qov::choose_offset_primes<IntBuild>(c.off), c.offset);
    EXPECT_EQ(qov::dom_state<IntBuild>.offset_primes, c.offset);
  }
}

TEST_F(DomTest, RandomOffsetRepeatsAfterEveryChoiceOfPrimes) {
  // The draw comes from a state seeded with 1, re-seeded at each choice of primes.
  alignas(8) char mine[128];
  // The expected draw uses a private buffer, and setstate puts the earlier generator back, so
  // computing it does not advance the engine's sequence. The buffer's size selects the kind of
  // generator, so 128 bytes is part of the expectation.
  char* previous = initstate(1, mine, sizeof mine);
  const std::uint32_t expected = static_cast<std::uint32_t>((random() + 1) % 1250);
  setstate(previous);

  take(1, 0);
  const std::uint32_t first = qov::choose_offset_primes<IntBuild>(-1);
  EXPECT_EQ(first, expected);
  EXPECT_LT(first, 1250u);
  take(1, 0);
  EXPECT_EQ(qov::choose_offset_primes<IntBuild>(-1), first);
  // A draw in between does not matter: the next choice of primes seeds again.
  (void)qov::choose_offset_primes<IntBuild>(-1);
  take(1, 0);
  EXPECT_EQ(qov::choose_offset_primes<IntBuild>(-1), first);
}

TEST_F(DomTest, InversesAgreeWithModularPowers) {
  std::printf("seed %u\n", 4242u);
  std::mt19937_64 rng(4242);
  const auto& t = qov::Qov_Default_Primes32;
  // For a prime p, a^(p - 2) is the inverse of a, which gives an independent answer. The residue p
  // - 1 stands for -1 and is its own inverse.
  for (std::uint32_t p : {t.front(), t[20000], t.back()}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(qov::inv_Dom<IntBuild>(1, p), 1u);
    EXPECT_EQ(qov::inv_Dom<IntBuild>(p - 1, p), p - 1);
    for (int k = 0; k < 2000; ++k) {
      const std::uint32_t a = std::uniform_int_distribution<std::uint32_t>(1, p - 1)(rng);
      ASSERT_EQ(qov::inv_Dom<IntBuild>(a, p), pow_mod(a, p - 2, p)) << a;
    }
  }
  for (std::uint32_t p : {2u, 3u, 65521u, 257u}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(qov::inv_Dom<ModpBuild>(1, p), 1u);
    EXPECT_EQ(qov::inv_Dom<ModpBuild>(p - 1, p), p - 1);
    // Small primes are tried on every nonzero residue, 65521 on every seventh. For p = 2 the
    // exponent p - 2 is 0 and the power is 1, the inverse of 1.
    for (std::uint32_t a = 1; a < p; a += (p > 1000 ? 7 : 1))
      ASSERT_EQ(qov::inv_Dom<ModpBuild>(a, p), pow_mod(a, p - 2, p)) << a;
  }
}

TEST_F(DomTest, ZeroHasNoInverse) {
  auto r = olvex::call_direct([] { (void)qov::inv_Dom<IntBuild>(0, 4294967291u); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "non inversible pour p=4294967291!\n");
  r = olvex::call_direct([] { (void)qov::inv_Dom<ModpBuild>(0, 65521); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "non inversible !\n");
}

TEST_F(DomTest, MonicScalesEachPrimeByItsOwnLeadingResidue) {
  take(3, 0);
  const std::uint32_t* p = qov::dom_memory<IntBuild>.Primes;
  // Leading residue 1 modulo the first prime, 5 modulo the second, -1 modulo the third.
  std::uint32_t r0[] = {1, 7, 0, 9};
  // Dividing by 5 turns 5, 10, 0 and -5 into 1, 2, 0 and -1, where -1 is stored as p[1] - 1.
  std::uint32_t r1[] = {5, 10, 0, p[1] - 5};
  std::uint32_t r2[] = {p[2] - 1, 3, 0, p[2] - 1};
  std::uint32_t* residues[] = {r0, r1, r2};
  qov::monic_arrays<IntBuild>(residues, 4);
  EXPECT_EQ(r0[1], 7u); // untouched
  EXPECT_EQ(r1[0], 1u);
  EXPECT_EQ(r1[1], 2u);
  EXPECT_EQ(r1[3], p[1] - 1);
  EXPECT_EQ(r2[0], 1u);
  EXPECT_EQ(r2[1], p[2] - 3);
  EXPECT_EQ(r2[2], 0u); // zero stays zero when negating
  EXPECT_EQ(r2[3], 1u);

  const std::uint32_t pr[] = {65521};
  Qov_reset_coeffs(1, pr);
  std::uint16_t m0[] = {2, 4, 65520};
  std::uint16_t* mres[] = {m0};
  qov::monic_arrays<ModpBuild>(mres, 3);
  EXPECT_EQ(m0[0], 1);
  EXPECT_EQ(m0[1], 2);
  EXPECT_EQ(m0[2], 32760); // -1 / 2 = -(p + 1) / 2 = 32760
  // A leading 65520 is -1 modulo 65521, so scaling negates the rest: 3 becomes 65521 - 3 = 65518.
  std::uint16_t n0[] = {65520, 3};
  mres[0] = n0;
  qov::monic_arrays<ModpBuild>(mres, 2);
  EXPECT_EQ(n0[0], 1);
  EXPECT_EQ(n0[1], 65518);
}

TEST_F(DomTest, ThePrimeFieldPrimeMustBeAPrimeBelowTwoToThe16) {
  const std::uint32_t good[] = {2, 3, 65521, 32749};
  for (std::uint32_t p : good) {
    SCOPED_TRACE(p);
    const std::uint32_t pr[] = {p};
    // The count 7 is passed with an array of one prime. The prime field works with a single prime
    // whatever count is given, as the checks below confirm.
    const auto r = olvex::call_direct([&] { Qov_reset_coeffs(7, pr); });
    EXPECT_FALSE(r.raised) << r.error;
    EXPECT_EQ(Qov_listOfPrimes()[0], p);
    EXPECT_EQ(Qov_numberOfPrimes(), 1);
    EXPECT_EQ(qov::dom_state<ModpBuild>.vectorize, 1);
  }
  // The list has composites inside the range, such as 65535 = 3 * 5 * 17 * 257, and primes outside
  // it: 65537 and 4294967291. Both conditions are therefore tested separately.
  const std::uint32_t bad[] = {0, 1, 4, 65535, 65536, 65537, 4294967291u};
  for (std::uint32_t p : bad) {
    SCOPED_TRACE(p);
    const std::uint32_t pr[] = {p};
    const auto r = olvex::call_direct([&] { Qov_reset_coeffs(1, pr); });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.error, "reset_coeffs: the modulus " + std::to_string(p) +
                           " is not a prime between 2 and 65535\n");
  }
  const auto r = olvex::call_direct([] { Qov_reset_coeffs(1, nullptr); });
  EXPECT_TRUE(r.raised);
}

TEST_F(DomTest, VectorOperationsAndTheUnprovidedConversion) {
  take(3, 0);
  std::uint32_t v[3] = {2, 3, 4}, w[3] = {};
  // Inversion is in place, entry i modulo prime i, so multiplying by the old value i + 2 has to
  // give 1.
  Qov_int_vect_inv(v);
  const std::uint32_t* p = qov::dom_memory<IntBuild>.Primes;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(mul_mod(v[i], std::uint64_t(i) + 2, p[i]), 1u);
  Qov_int_vect_set(w, v);
  EXPECT_EQ(w[2], v[2]);
  Qov_int_vect_set_one(v);
  EXPECT_EQ(v[0] + v[1] + v[2], 3u);

  // At this point v is all ones while w still holds the inverses of 2, 3 and 4. Vectors of ones
  // give 1, an empty list gives 1 too, and putting w in the list turns the answer to 0.
  std::uint32_t* vectors[] = {v, v};
  EXPECT_EQ(Qov_int_find_property(vectors, 2), 1);
  EXPECT_EQ(Qov_int_find_property(vectors, 0), 1);
  vectors[1] = w;
  EXPECT_EQ(Qov_int_find_property(vectors, 2), 0);

  const std::uint32_t two[] = {2};
  Qov_reset_coeffs(1, two);
  std::uint16_t one[1] = {0};
  Qov_vect_set_one(one);
  std::uint16_t* mv[] = {one};
  EXPECT_EQ(Qov_find_property(mv, 1), 0); // the prime 2 spoils it
  // A negative count behaves like an empty list, so neither the vector nor the prime 2 affects the
  // answer.
  EXPECT_EQ(Qov_find_property(mv, -3), 1);

  const auto r = olvex::call_direct([] { String_Float_to_Dom_length("1.5", nullptr); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Pas fait String_Float_to_Dom_length\n");
  remap_vector();
}

} // namespace
