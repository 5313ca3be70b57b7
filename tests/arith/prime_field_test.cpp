// The plain prime-field arithmetic against 128-bit arithmetic, over the residues at the edges of
// each modulus (0, 1, 2, the middle, p - 2, p - 1) for moduli from 2 to just below 2^32.
#include "arith/prime_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using u128 = unsigned __int128;

// The smallest primes, the prime-field build's primes (65521 its default, 65534 the largest
// modulus it accepts), the moduli on both sides of 2^16, 2^31 and 2^32, and composites there: the
// arithmetic needs no prime.
const std::vector<std::uint32_t> kModuli = {
    2u,          3u,          65521u,      65534u,      65535u,      65537u,     2147483647u,
    2147483648u, 2147483649u, 2147483659u, 4294967291u, 4294967294u, 4294967295u};

std::vector<std::uint32_t> edge_residues(std::uint32_t p) {
  std::vector<std::uint32_t> r = {0, 1, 2, p / 2, p - 2, p - 1};
  std::erase_if(r, [p](std::uint32_t a) { return a >= p; });
  return r;
}

std::uint32_t reduced(u128 x, std::uint32_t p) {
  return static_cast<std::uint32_t>(x % p);
}

TEST(PrimeField, AgreesWith128BitArithmeticAtTheEdges) {
  for (const std::uint32_t p : kModuli) {
    SCOPED_TRACE(p);
    for (const std::uint32_t a : edge_residues(p)) {
      EXPECT_EQ(qov::neg_mod(a, p), reduced(u128{p} - a, p)) << a;
      for (const std::uint32_t b : edge_residues(p)) {
        EXPECT_EQ(qov::add_mod(a, b, p), reduced(u128{a} + b, p)) << a << " + " << b;
        if (p <= 0x80000000u) {
          EXPECT_EQ(qov::add_mod_31(a, b, p), reduced(u128{a} + b, p)) << a << " + " << b;
        }
        EXPECT_EQ(qov::sub_mod(a, b, p), reduced(u128{a} + p - b, p)) << a << " - " << b;
        EXPECT_EQ(qov::mul_mod(a, b, p), reduced(u128{a} * b, p)) << a << " * " << b;
      }
    }
  }
}

// Usable in constant expressions: (p - 1) + (p - 1) = p - 2 and (p - 1)^2 = 1.
static_assert(qov::add_mod(4294967290u, 4294967290u, 4294967291u) == 4294967289u);
static_assert(qov::mul_mod(65520u, 65520u, 65521u) == 1u);

} // namespace
