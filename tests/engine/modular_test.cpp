// Modular arithmetic of the row reduction against 128-bit arithmetic: the reciprocal, the
// two-word remainder, accumulator reduction, inverses, monic arrays and the product modulo a
// monic polynomial.
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/modular.h"
#include "engine/core/row_reduce.h"
#include "engine/core/zones.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using qov::u128;

// Primes above 2^31 at the ends of the range the engine uses, and extreme moduli for which the
// arithmetic is exact as well (it needs only 2^31 < p < 2^32).
const std::vector<std::uint32_t> kModuli = {4294967291u, 4294075199u, 2147483659u, 2147483649u,
                                            4294967295u};

TEST(PrimeReciprocal, MatchesItsDefinition) {
  // By hand for p = 2^32 - 5: 5 * 2^32 / p is 5 plus 25 / p, so the quotient is 5.
  EXPECT_EQ(qov::prime_reciprocal(4294967291u), 5u);
  for (std::uint32_t p : kModuli) {
    SCOPED_TRACE(p);
    // This equals floor(2^64 / p) - 2^32. Since p > 2^31, the quotient stays below 2^32 and the
    // cast loses nothing.
    const u128 expected = (u128{(std::uint64_t{1} << 32) - p} << 32) / p;
    EXPECT_EQ(qov::prime_reciprocal(p), static_cast<std::uint32_t>(expected));
  }
}

TEST(ReciprocalRemainderProperty, AgreesWith128BitArithmetic) {
  const unsigned seed = 97;
  std::printf("seed %u\n", seed);
  std::mt19937_64 gen(seed);
  for (std::uint32_t p : kModuli) {
    SCOPED_TRACE(p);
    const std::uint32_t v = qov::prime_reciprocal(p);
    // The high word x has to be below p, or the quotient of the two-word value by p would not fit
    // in 32 bits. The low word y has no such bound, so ys also holds p and the largest 32-bit
    // value.
    const std::vector<std::uint32_t> xs = {0, 1, p - 1, p - 2, p / 2};
    const std::vector<std::uint32_t> ys = {0, 1, p - 1, p, 0xFFFFFFFFu};
    for (std::uint32_t x : xs)
      for (std::uint32_t y : ys)
        ASSERT_EQ(qov::remainder_two_words(x, y, p, v), ((std::uint64_t{x} << 32) | y) % p)
            << x << " " << y;
    for (int i = 0; i < 200000; ++i) {
      const auto x = static_cast<std::uint32_t>(gen() % p);
      const auto y = static_cast<std::uint32_t>(gen());
      ASSERT_EQ(qov::remainder_two_words(x, y, p, v), ((std::uint64_t{x} << 32) | y) % p);
      const auto a = static_cast<std::uint32_t>(gen() % p),
                 b = static_cast<std::uint32_t>(gen() % p);
      // The expected value needs no 128-bit type: (p - 1)^2 is below 2^64 for a 32-bit p.
      ASSERT_EQ(qov::mul_mod(a, b, p, v), static_cast<std::uint64_t>(a) * b % p);
    }
  }
}

TEST(ReciprocalRemainderProperty, ReducesAccumulatorsOf96Bits) {
  const unsigned seed = 131;
  std::printf("seed %u\n", seed);
  std::mt19937_64 gen(seed);
  for (std::uint32_t p : kModuli) {
    SCOPED_TRACE(p);
    const std::uint32_t v = qov::prime_reciprocal(p);
    // Carry words from 0 to far more than any row reduction reaches.
    const std::vector<std::uint64_t> highs = {0, 1, 2, 1000, 0x7FFFFFFFu};
    for (std::uint64_t hi : highs) {
      // The low words are the two extremes and two multiples of p. With hi = 0 both multiples must
      // reduce to exactly 0, not to p.
      for (std::uint64_t lo :
           {std::uint64_t{0}, ~std::uint64_t{0}, std::uint64_t{p}, std::uint64_t{p} * p}) {
        const u128 a = (u128{hi} << 64) | lo;
        ASSERT_EQ(qov::reduce_accumulator(a, p, v), static_cast<std::uint32_t>(a % p));
      }
    }
    for (int i = 0; i < 100000; ++i) {
      const u128 a = (u128{gen() % 100000} << 64) | gen();
      ASSERT_EQ(qov::reduce_accumulator(a, p, v), static_cast<std::uint32_t>(a % p));
    }
  }
}

// Square and multiply from the lowest bit of e: r gathers the powers of a whose bit is set, so e =
// 5 gives a * a^4. With e = 0 the result is 1, which the p = 2 case of the inverse test relies on.
std::uint64_t pow_mod(std::uint64_t a, std::uint64_t e, std::uint64_t p) {
  std::uint64_t r = 1;
  for (a %= p; e; e >>= 1, a = static_cast<std::uint64_t>(u128{a} * a % p))
    if (e & 1)
      r = static_cast<std::uint64_t>(u128{r} * a % p);
  return r;
}

TEST(Inverse, AgreesWithFermatInBothBuilds) {
  std::mt19937 gen(5);
  // Fermat's a^(p - 2) is the inverse only for a prime p, so kModuli, which also holds the
  // composite 2^32 - 1, can't be used here.
  for (std::uint32_t p : {4294967291u, 4294075199u}) {
    for (std::uint32_t a : {1u, 2u, p - 1, p - 2}) {
      EXPECT_EQ(qov::inv_Dom<qov::IntBuild>(a, p), pow_mod(a, p - 2, p)) << a;
    }
    for (int i = 0; i < 1000; ++i) {
      // The shift by one keeps a in 1..p - 1, since zero has no inverse and ends in a fatal error.
      const std::uint32_t a = 1 + gen() % (p - 1);
      ASSERT_EQ(qov::inv_Dom<qov::IntBuild>(a, p), pow_mod(a, p - 2, p)) << a;
    }
  }
  for (std::uint32_t p : {65521u, 2u, 3u, 32003u}) {
    for (std::uint32_t a = 1; a < p && a < 3000; ++a)
      ASSERT_EQ(qov::inv_Dom<qov::ModpBuild>(a, p), pow_mod(a, p - 2, p)) << p << " " << a;
  }
}

TEST(Inverse, OfZeroIsFatal) {
  // The integer build names the prime in its message and the other build does not, so the two
  // texts are compared separately.
  auto r = olvex::call_direct([] { (void)qov::inv_Dom<qov::IntBuild>(0, 4294967291u); });
  EXPECT_EQ(r.error, "non inversible pour p=4294967291!\n");
  r = olvex::call_direct([] { (void)qov::inv_Dom<qov::ModpBuild>(0, 65521); });
  EXPECT_EQ(r.error, "non inversible !\n");
}

TEST(MonicArray, ScalesByTheLeadingInverse) {
  const std::uint32_t p = 4294967291u;
  // The leading p - 1 is -1 and its own inverse, so each entry is negated: 3 becomes p - 3, while
  // 0 must stay 0 and not become p.
  std::vector<std::uint32_t> a = {p - 1, 3, 0, 7};
  qov::monic_d<qov::IntBuild>(a.data(), 4, p);
  EXPECT_EQ(a, (std::vector<std::uint32_t>{1, p - 3, 0, p - 7}));
  // The inverse of 2 is 32761, as 2 * 32761 = 65521 + 1; then 4 * 32761 = 131044 leaves 2.
  std::vector<std::uint16_t> b = {2, 4, 1};
  qov::monic_d<qov::ModpBuild>(b.data(), 3, 65521);
  EXPECT_EQ(b, (std::vector<std::uint16_t>{1, 2, 32761}));
  qov::monic_d<qov::ModpBuild>(nullptr, 3, 65521); // a null array is left alone
}

TEST(ProductModuloMonic, MatchesSchoolbookReduction) {
  qov::make_slot_tables<qov::IntBuild>(); // the accumulators live in the current zone
  std::mt19937_64 gen(11);
  const std::uint32_t p = 4294967291u;
  for (std::uint32_t n : {1u, 2u, 3u, 17u, 64u}) {
    SCOPED_TRACE(n);
    // A holds only the n lower coefficients of the divisor x^n + A(x), lowest degree first; its
    // leading 1 is implied.
    std::vector<std::uint32_t> A(n), B(n), D(n), out(n);
    for (std::uint32_t t = 0; t < n; ++t) {
      A[t] = static_cast<std::uint32_t>(gen() % p);
      B[t] = static_cast<std::uint32_t>(gen() % p);
      D[t] = static_cast<std::uint32_t>(gen() % p);
    }
    // Schoolbook: full product, then x^m = -A(x) x^(m-n) from the top down.
    std::vector<std::uint64_t> full(2 * n, 0);
    for (std::uint32_t i = 0; i < n; ++i)
      for (std::uint32_t j = 0; j < n; ++j)
        full[i + j] = static_cast<std::uint64_t>((u128{B[i]} * D[j] + full[i + j]) % p);
    // The order must be downwards: folding degree m adds to degrees m - n to m - 1, which may
    // still be n or more. For n = 3, m = 4 changes degree 3, which the next round removes. The top
    // entry 2n - 1 is always zero, because the product has degree 2n - 2 at most.
    for (std::uint32_t m = 2 * n - 1; m >= n; --m) {
      const std::uint64_t c = full[m];
      full[m] = 0;
      // (p - c) % p is -c as a residue; the inner remainder turns p into 0 when c is 0.
      for (std::uint32_t t = 0; t < n; ++t)
        full[m - n + t] = (full[m - n + t] + (p - c) % p * static_cast<u128>(A[t]) % p) % p;
    }
    qov::product_modulo_monic(p, A.data(), B.data(), D.data(), out.data(), n);
    for (std::uint32_t t = 0; t < n; ++t)
      EXPECT_EQ(out[t], full[t]) << t;
  }
}

TEST(ProductModuloMonic, OfOneTermIsTheProductModuloTheBatchPrime) {
  qov::make_slot_tables<qov::IntBuild>();
  std::uint32_t primes[2] = {4294967279u, 4294967291u};
  // The table is lent a local array, so the old pointer has to be put back before the test
  // returns.
  std::uint32_t* saved = qov::dom_memory<qov::IntBuild>.Primes;
  qov::dom_memory<qov::IntBuild>.Primes = primes;
  // B is -1 modulo primes[1] but 11 modulo primes[0], so using the wrong slot would give a
  // different result. A has no effect, as a product of two constants is already below degree 1.
  const std::uint32_t A = 5, B = 4294967290u, D = 3000000000u;
  std::uint32_t out = 0;
  Qov_int_Pprime(1, &A, &B, &D, &out, 1);
  EXPECT_EQ(out, static_cast<std::uint64_t>(B) * D % primes[1]);
  // The 7 is a marker that shows whether the empty call writes to out.
  out = 7;
  Qov_int_Pprime(0, &A, &B, &D, &out, 0); // nothing for n = 0
  EXPECT_EQ(out, 7u);
  qov::dom_memory<qov::IntBuild>.Primes = saved;
}

} // namespace
