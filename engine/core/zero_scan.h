// The row reduction's search for the next non-zero accumulator of a work row: the spans between
// a sparse row's entries are long runs of zeros.  x86-64 (whose SSE2 every such processor has,
// so the default build needs no dispatch) tests 64 bytes a step; other processors run the plain
// loop, which is also the reference the tests compare against.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qov {

/// The first u in [t, span) with a[u] != 0, or span (t <= span); one accumulator at a time.
template <class A>
[[nodiscard]] inline std::int32_t next_nonzero_plain(const A* a, std::int32_t t,
                                                     std::int32_t span) {
  while (t < span && a[t] == 0)
    ++t;
  return t;
}

/// The same answer; 8-byte or 16-byte accumulators.  Callgrind qov_gbasis --index 1000000 noon-7
/// (four accumulators a test before): the one-prime reduction 142.1 M -> 129.2 M instructions,
/// whole program 874.2 M -> 861.3 M; katsura-8 and eco-10 within 0.05%; compare_q cyclic-7 over
/// Q, the integer one-prime reduction 718.1 M -> 719.4 M.
template <class A>
[[nodiscard, gnu::always_inline]] inline std::int32_t next_nonzero(const A* a, std::int32_t t,
                                                                   std::int32_t span) {
#if defined(__SSE2__) && defined(__x86_64__)
  static_assert(sizeof(A) == 8 || sizeof(A) == 16);
  constexpr auto kStep = static_cast<std::int32_t>(64 / sizeof(A));
  const __m128i zero = _mm_setzero_si128();
  while (t + kStep <= span) {
    const auto* p = reinterpret_cast<const __m128i*>(a + t);
    const __m128i x = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                   _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero)) != 0xFFFF)
      break; // a non-zero among these: the plain loop finds it
    t += kStep;
  }
#endif
  return next_nonzero_plain(a, t, span);
}

} // namespace qov
