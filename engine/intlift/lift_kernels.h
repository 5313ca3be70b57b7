// Limb-level kernels of the lifting: the remainder sequence of rational reconstruction, the flat
// Chinese sum, remainders modulo word primes from powers of 2^64, reductions with short quotients
// and remainders by a divisor prepared once.  They work on non-negative limb vectors in a
// caller's workspace and allocate nothing, so a coefficient costs no zone traffic.  Each gives the
// values of the plain GMP forms, which tests/engine/lift_rows_test.cpp compares them with.
#pragma once

#include "arith/u128.h"

#include <gmp.h>

#include <cstddef>
#include <cstdint>

namespace qov::lk {

using Limb = mp_limb_t;

/// Buffers of the remainder sequence for a modulus of mn limbs: seven of room(mn) limbs each,
/// separate so that no single request is longer than the values themselves.
struct EuclidWork {
  static constexpr mp_size_t room(mp_size_t mn) { return mn + 1; }
  Limb* buffer[7];
};

/// Where the sequence stopped.  r and t point into the workspace (valid until its next use).
struct EuclidEnd {
  bool not_coprime = false; ///< the remainder reached 0 while still not small
  const Limb* r = nullptr;  ///< r1, the first remainder below the threshold
  mp_size_t rn = 0;
  const Limb* t = nullptr; ///< |t1|, its cofactor's magnitude
  mp_size_t tn = 0;
  bool t_negative = false; ///< the sign of t1 (t1 is never 0)
};

/// The remainder sequence (Lehmer steps on the leading 62 bits, checked so that every quotient is
/// the true one, then exact steps near the stopping point) r0 = m, r1 = v, t0 = 0, t1 = 1,
/// (r0, r1, t0, t1) := (r1, r0 mod r1,
/// t1, t0 - q t1), "small" meaning below the threshold thr: nothing when r1 and 1 are small,
/// else steps until r1 is small (at least one; a remainder of 0 that is not small stops with
/// not_coprime).  Same r1 and t1 as one division per step.  Needs v < m, m > 0, all normalized
/// (no leading zero limb), work buffers for m's size.
[[nodiscard]] EuclidEnd remainder_sequence(const Limb* m, mp_size_t mn, const Limb* v, mp_size_t vn,
                                           const Limb* thr, mp_size_t tn, const EuclidWork& work);

/// x < y for normalized limb vectors.
[[nodiscard]] inline bool less(const Limb* x, mp_size_t xn, const Limb* y, mp_size_t yn) {
  if (xn != yn)
    return xn < yn;
  return xn > 0 && mpn_cmp(x, y, xn) < 0;
}

/// The normalized size of the n limbs at x.
[[nodiscard]] inline mp_size_t normalized(const Limb* x, mp_size_t n) {
  while (n > 0 && x[n - 1] == 0)
    --n;
  return n;
}

/// floor((2^64 - 1) / p), the constant of mod_word for p.
[[nodiscard]] inline std::uint64_t word_reciprocal(std::uint32_t p) {
  return ~std::uint64_t{0} / p;
}

/// x mod p for any 64-bit x and 2 <= p < 2^32, with m = word_reciprocal(p): x m / 2^64 lies in
/// (x / p - 1, x / p], so one correction at most.  No division.
[[nodiscard]] inline std::uint32_t mod_word(std::uint64_t x, std::uint32_t p, std::uint64_t m) {
  const auto q = static_cast<std::uint64_t>((static_cast<u128>(x) * m) >> 64);
  std::uint64_t r = x - q * p;
  if (r >= p)
    r -= p;
  return static_cast<std::uint32_t>(r);
}

/// x mod m into out (room for mn limbs; out may be x) for normalized x >= m of xn <= mn + 1
/// limbs and normalized m of mn >= 2 limbs, when the quotient is below 2^48: its estimate from
/// the leading two limbs in floating point (relative error below 2^-50, so within 1), one
/// mpn_submul_1 and a correction.  Answers the normalized size, or -1 with nothing written
/// when the estimate is 2^48 or more (the caller divides).
[[nodiscard]] mp_size_t mod_short_quotient(Limb* out, const Limb* x, mp_size_t xn, const Limb* m,
                                           mp_size_t mn);

/// d := m shifted left until its top bit is set (mn >= 2 limbs, normalized); answers the shift.
/// The constant of mod_prepared for m, made once for many remainders.
unsigned prepare_divisor(Limb* d, const Limb* m, mp_size_t mn);

/// x mod m into out (mn limbs, normalized size answered) for x of xn >= mn limbs, with d and
/// shift from prepare_divisor(m) and work of xn + 1 limbs: schoolbook division by the prepared
/// divisor, one quotient limb per step from its leading two limbs (checked against the third),
/// no normalisation of m per call.
[[nodiscard]] mp_size_t mod_prepared(Limb* out, Limb* work, const Limb* x, mp_size_t xn,
                                     const Limb* d, mp_size_t mn, unsigned shift);

/// powers[j] := 2^(64 j) mod p for j < n (n >= 2), the constants of mod_limbs for p, with
/// m = word_reciprocal(p).
void limb_powers(std::uint32_t* powers, mp_size_t n, std::uint32_t p, std::uint64_t m);

/// x mod p for the n limbs at x (0 <= n < 2^31, n at most the length of powers, which has at
/// least two entries), with m = word_reciprocal(p) and powers from limb_powers: the products
/// x_j (2^(64 j) mod p) summed in 128 bits, then three word remainders.  No division, and the
/// same remainder for every prime of a batch from one pass over the limbs each.
[[nodiscard]] inline std::uint32_t mod_limbs(const Limb* x, mp_size_t n, std::uint32_t p,
                                             std::uint64_t m, const std::uint32_t* powers) {
  u128 acc = 0;
  for (mp_size_t j = 0; j < n; ++j)
    acc += static_cast<u128>(x[j]) * powers[j];
  // acc = hi 2^64 + lo with hi < n 2^32: (hi mod p) (2^64 mod p) stays below 2^64.
  const std::uint32_t hi = mod_word(static_cast<std::uint64_t>(acc >> 64), p, m);
  const std::uint32_t a = mod_word(std::uint64_t{hi} * powers[1], p, m);
  const std::uint32_t b = mod_word(static_cast<std::uint64_t>(acc), p, m);
  const std::uint64_t r = std::uint64_t{a} + b;
  return static_cast<std::uint32_t>(r >= p ? r - p : r);
}

/// out := sum over i < n of residues[i] * table[i * stride ...], each table entry stride limbs;
/// out needs stride + 1 limbs and receives them all; answers the normalized size.
mp_size_t flat_sum(Limb* out, const std::uint32_t* residues, const Limb* table, std::uint32_t n,
                   mp_size_t stride);

} // namespace qov::lk
