// The prime-field row reduction's scattered product add: acc[cols[j]] += m * c[j] for 16-bit
// columns, residues and multiplier into 64-bit accumulators.  x86-64 (whose SSE2 every such
// processor has, so the default build needs no dispatch) takes eight terms a step: their
// columns and residues in one 16-byte load each and their products in two 16-bit multiplies;
// other processors run the plain loop, which is also the reference the tests compare against.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qov {

/// acc[cols[j]] += m * c[j] for j < n, one term at a time.
inline void scatter_add_plain(std::uint64_t* acc, std::uint32_t m, const std::uint16_t* cols,
                              const std::uint16_t* c, std::uint32_t n) {
  for (std::uint32_t j = 0; j < n; ++j)
    acc[cols[j]] += m * std::uint32_t{c[j]};
}

/// The same sums; m below 2^16.  Eight terms a step where SSE2 is there: qov_gbasis --index
/// 1000000 user seconds, medians of three alternated runs, katsura-10 (2.9 G terms added) 2.86 ->
/// 2.30 s, eco-12 (5.1 G) 5.16 -> 4.06 s, cyclic-8 1.24 -> 1.02 s, same digests; a random
/// 11615-column work row fed by cached pivots of 363 terms, 0.89 -> 0.60 ns a term (four terms
/// a step without SIMD 0.83, unrolled by four 0.76).
[[gnu::always_inline]] inline void scatter_add(std::uint64_t* acc, std::uint32_t m,
                                               const std::uint16_t* cols, const std::uint16_t* c,
                                               std::uint32_t n) {
  std::uint32_t j = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i mv = _mm_set1_epi16(static_cast<short>(m));
  for (; j + 8 <= n; j += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j));
    const __m128i lo = _mm_mullo_epi16(x, mv);
    const __m128i hi = _mm_mulhi_epu16(x, mv);
    const __m128i p0 = _mm_unpacklo_epi16(lo, hi); // the products of terms 0..3, 32 bits each
    const __m128i p1 = _mm_unpackhi_epi16(lo, hi); // 4..7
    std::uint64_t ca, cb;
    std::memcpy(&ca, cols + j, 8);
    std::memcpy(&cb, cols + j + 4, 8);
    const auto q0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(p0));
    const auto q1 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(p0, p0)));
    const auto q2 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(p1));
    const auto q3 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(p1, p1)));
    acc[ca & 0xffff] += q0 & 0xffffffff;
    acc[(ca >> 16) & 0xffff] += q0 >> 32;
    acc[(ca >> 32) & 0xffff] += q1 & 0xffffffff;
    acc[ca >> 48] += q1 >> 32;
    acc[cb & 0xffff] += q2 & 0xffffffff;
    acc[(cb >> 16) & 0xffff] += q2 >> 32;
    acc[(cb >> 32) & 0xffff] += q3 & 0xffffffff;
    acc[cb >> 48] += q3 >> 32;
  }
#endif
  scatter_add_plain(acc, m, cols + j, c + j, n - j);
}

} // namespace qov
