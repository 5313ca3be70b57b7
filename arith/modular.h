// Division-free arithmetic modulo a word-size prime, shared by the engine's row reduction and
// the algorithms' sparse change of ordering: the reciprocal of a prime above 2^31, the two-word
// remainder that replaces every division in the integer build's loops, and the reduction of a
// 96-bit lazy accumulator.
#pragma once

#include "arith/u128.h"

#include <cstdint>

namespace qov {

/// Reciprocal of a prime 2^31 < p < 2^32: floor((2^32 - p) * 2^32 / p), below 2^32.
[[nodiscard]] constexpr std::uint32_t prime_reciprocal(std::uint32_t p) {
  return static_cast<std::uint32_t>(((std::uint64_t{1} << 32) - p) * (std::uint64_t{1} << 32) / p);
}

/// (x * 2^32 + y) mod p for x < p, with v = prime_reciprocal(p); no division.
[[nodiscard, gnu::always_inline]] inline std::uint32_t
remainder_two_words(std::uint32_t x, std::uint32_t y, std::uint32_t p, std::uint32_t v) {
  // q underestimates the quotient by a few units at most; the corrections below make r exact.
  const std::uint32_t q = x + static_cast<std::uint32_t>((static_cast<std::uint64_t>(x) * v) >> 32);
  std::uint64_t r = ((static_cast<std::uint64_t>(x) << 32) | y) - static_cast<std::uint64_t>(q) * p;
  while (r >= p)
    r -= p;
  return static_cast<std::uint32_t>(r);
}

/// An integer-build accumulator reduced modulo p. Its bits 64..95 count carries and stay far
/// below p; bits above 95 are never set.
// Inlined by force: out of line in the grouped row reduction it took 5% of the instructions of
// row_reduce_bench with 8 primes (call and argument shuffling around a dozen instructions).
[[nodiscard, gnu::always_inline]] inline std::uint32_t reduce_accumulator(u128 a, std::uint32_t p,
                                                                          std::uint32_t v) {
  const auto w0 = static_cast<std::uint32_t>(a);
  const auto w1 = static_cast<std::uint32_t>(a >> 32);
  const auto w2 = static_cast<std::uint32_t>(a >> 64);
  const std::uint32_t h = w2 == 0 ? (w1 >= p ? w1 - p : w1) : remainder_two_words(w2, w1, p, v);
  return remainder_two_words(h, w0, p, v);
}

/// (a * b) mod p for residues a, b < p of the integer build.
[[nodiscard]] inline std::uint32_t mul_mod(std::uint32_t a, std::uint32_t b, std::uint32_t p,
                                           std::uint32_t v) {
  const std::uint64_t t = static_cast<std::uint64_t>(a) * b;
  return remainder_two_words(static_cast<std::uint32_t>(t >> 32), static_cast<std::uint32_t>(t), p,
                             v);
}

} // namespace qov
