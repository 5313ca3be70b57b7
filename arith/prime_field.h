// Arithmetic modulo a prime p < 2^32 by plain remainders, on residues below p: the sum, the
// difference, the opposite and the product. The prime-field coefficients, the residue vectors and
// the sparse change of ordering share it. The product with the prime's reciprocal as a fourth
// argument (arith/modular.h) is the division-free form for 2^31 < p, the one the loops use there.
#pragma once

#include <cstdint>

namespace qov {

/// (a + b) mod p, exact for every p < 2^32: a sum that passes 2^32 wraps below a.
[[nodiscard]] constexpr std::uint32_t add_mod(std::uint32_t a, std::uint32_t b, std::uint32_t p) {
  const std::uint32_t c = a + b;
  return c >= p || c < a ? c - p : c;
}

/// (a + b) mod p for p <= 2^31, where the sum of two residues fits 32 bits: one comparison (the
/// prime field's sums, in the reduction loops).
[[nodiscard]] constexpr std::uint32_t add_mod_31(std::uint32_t a, std::uint32_t b,
                                                 std::uint32_t p) {
  const std::uint32_t c = a + b;
  return c >= p ? c - p : c;
}

/// (a - b) mod p.
[[nodiscard]] constexpr std::uint32_t sub_mod(std::uint32_t a, std::uint32_t b, std::uint32_t p) {
  return a >= b ? a - b : a + (p - b);
}

/// (-a) mod p: 0 stays 0.
[[nodiscard]] constexpr std::uint32_t neg_mod(std::uint32_t a, std::uint32_t p) {
  return a == 0 ? 0 : p - a;
}

/// (a * b) mod p: the 64-bit product and one remainder.
[[nodiscard]] constexpr std::uint32_t mul_mod(std::uint32_t a, std::uint32_t b, std::uint32_t p) {
  return static_cast<std::uint32_t>(std::uint64_t{a} * b % p);
}

} // namespace qov
