// The prime-group elimination kernel: K primes of the batch reduced in one sweep of a row's
// pattern over an interleaved work row (K accumulators per column), for the further primes of
// a surviving row and the back substitution. Included only by row_reduce.cpp.
#pragma once

#include "engine/core/reduce_one_prime.h"

namespace qov {
namespace {

/// K primes of the batch reduced in one sweep: their batch indices and arithmetic.
template <EngineBuild B, int K> struct PrimeGroup {
  std::uint32_t k[K];
  Arith<B> a[K];
};

template <EngineBuild B, int K> PrimeGroup<B, K> make_group(const std::uint32_t* ks) {
  PrimeGroup<B, K> g{};
  for (int q = 0; q < K; ++q) {
    context<B>(ks[q]);
    g.k[q] = ks[q];
    g.a[q] = g_reduce<B>.arith;
  }
  return g;
}

/// The interleaved twin of lzw_basic_step_lin_d_2: acc holds K accumulators per column (prime q
/// of the group at offset q) from the pivot's leading column on; adds m[q] times the pivot's
/// terms after the first modulo prime q, decoding the pattern once for the K primes. A zero
/// multiplier adds nothing.
template <EngineBuild B, int K>
inline void lzw_step_group(Accum<B>* acc, const std::uint64_t* m, const Row<B>& pivot,
                           const PrimeGroup<B, K>& g) {
  const Dom<B>* c[K];
  for (int q = 0; q < K; ++q)
    c[q] = pivot.coefficients[g.k[q]] + 1;
  std::uint32_t n = 0;
  for_each_coded_column(pivot.code, pivot.code_items, [&](ColIndex col) {
    Accum<B>* a = acc + static_cast<std::size_t>(col) * K;
    for (int q = 0; q < K; ++q)
      add_product<B>(a + q, m[q] * c[q][n]);
    ++n;
  });
}

/// Puts the row's residues modulo the group's primes into an interleaved work row, which is zero
/// (the group work row is cleared once per matrix and put back to zero after each use by
/// clear_group: callgrind, compare_q cyclic-6 over Q, the integer linear_solve 32.3 M -> 31.1 M
/// instructions).
template <EngineBuild B, int K>
inline void decompress_group(Accum<B>* origin, const Row<B>& row, const PrimeGroup<B, K>& g) {
  const Dom<B>* c[K];
  for (int q = 0; q < K; ++q) {
    c[q] = row.coefficients[g.k[q]];
    origin[q] = c[q][0];
  }
  std::uint32_t n = 1;
  for_each_coded_column(row.code, row.code_items, [&](ColIndex col) {
    Accum<B>* a = origin + static_cast<std::size_t>(col) * K;
    for (int q = 0; q < K; ++q)
      a[q] = c[q][n];
    ++n;
  });
}

/// Whether the K lanes of a column of an interleaved work row are all zero: one test for the
/// whole column (most columns of a span are empty). Callgrind, compare_q over Q, the integer
/// linear_solve: cyclic-6 25.5 M -> 24.8 M, cyclic-7 3.82 G -> 3.75 G instructions.
template <EngineBuild B, int K>
[[gnu::always_inline]] inline bool column_is_zero(const Accum<B>* a) {
  Accum<B> bits = a[0];
  for (int q = 1; q < K; ++q)
    bits |= a[q];
  return bits == 0;
}

/// Zeroes the K lanes of the positions of merge's pattern from origin on: after the group's
/// residues are absorbed, every other position of the work row is zero already.
template <EngineBuild B, int K>
inline void clear_group(Accum<B>* origin, const PatternMerge<B>& merge) {
  for (std::uint32_t j = 0; j < merge.count; ++j) {
    Accum<B>* a = origin + static_cast<std::size_t>(merge.pattern[j]) * K;
    for (int q = 0; q < K; ++q)
      a[q] = 0;
  }
}

/// Reduces row i from its unreduced form (first column fc, span columns) modulo the K primes of
/// g at once, into the interleaved work row at work. Prime q takes the same steps as reduction:
/// every column, in increasing order, whose residue is non-zero and whose pivot precedes row i is
/// cleared by that pivot; the first column left with a non-zero residue (the first column itself
/// when it has no pivot) is the lead, lead[q] relative to fc, -1 when the row vanishes. The
/// pivot table is not written: the first prime has set it. The work row is zero on entry and
/// zero before each lead on return. false after an interrupt.
template <EngineBuild B, int K>
bool reduce_group(const Row<B>& row, std::int32_t fc, std::int32_t span, const std::int32_t* table,
                  Row<B>** rows, std::int32_t i, Accum<B>* work, const PrimeGroup<B, K>& g,
                  std::int32_t* lead) {
  decompress_group<B, K>(work, row, g);
  const std::int32_t v = table[fc];
  for (int q = 0; q < K; ++q)
    lead[q] = v >= 0 && v < i ? -1 : 0;
  for (std::int32_t t = 0; t < span; ++t) {
    if (stop_requested<B>())
      return false;
    Accum<B>* a = work + static_cast<std::size_t>(t) * K;
    if (column_is_zero<B, K>(a))
      continue;
    const std::int32_t u = table[fc + t];
    const bool pivot = u >= 0 && u < i;
    std::uint64_t m[K];
    bool any = false;
    for (int q = 0; q < K; ++q) {
      m[q] = 0;
      if (a[q] == 0)
        continue;
      const Dom<B> r = g.a[q].reduce(a[q]);
      a[q] = r;
      if (r == 0)
        continue;
      if (pivot) {
        m[q] = g.a[q].p - r;
        a[q] = 0;
        any = true;
      } else if (lead[q] < 0) {
        lead[q] = t;
      }
    }
    if (any)
      lzw_step_group<B, K>(a, m, *rows[u], g);
  }
  return true;
}

/// Calls f(std::integral_constant<int, K>) for the group width K (1..kMaxPrimeGroup; always 1 in
/// the prime-field build, which has one prime).
template <EngineBuild B, class F> void with_width(std::uint32_t width, F&& f) {
  if constexpr (!B::kInteger)
    return f(std::integral_constant<int, 1>{});
  switch (width) {
  case 1:
    return f(std::integral_constant<int, 1>{});
  case 2:
    return f(std::integral_constant<int, 2>{});
  case 3:
    return f(std::integral_constant<int, 3>{});
  case 4:
    return f(std::integral_constant<int, 4>{});
  case 5:
    return f(std::integral_constant<int, 5>{});
  case 6:
    return f(std::integral_constant<int, 6>{});
  case 7:
    return f(std::integral_constant<int, 7>{});
  default:
    return f(std::integral_constant<int, 8>{});
  }
}

/// The group width for a matrix of C columns: g_prime_group (one in the prime-field build, which
/// has one prime), no more than the batch, and small enough for the interleaved work row to stay
/// below the zone's block size, so that it never makes the zone grow its blocks (and write
/// "INCREASE HEAP") where the one-prime kernel would not: a small block gives narrower groups.
template <EngineBuild B> std::uint32_t group_width(std::int32_t C) {
  if constexpr (!B::kInteger)
    return 1;
  const std::uint64_t row_bytes = sizeof(Accum<B>) * (static_cast<std::uint64_t>(C) + 1);
  const std::uint64_t block = g_zones<B>.zone_memory_allocated;
  std::uint32_t width =
      std::min({std::max(g_prime_group<B>, 1u), kMaxPrimeGroup, std::max(g_reduce<B>.nprimes, 1u)});
  while (width > 1 && row_bytes * width + 64 > block)
    --width;
  return width;
}

} // namespace
} // namespace qov
