// State, options and row bookkeeping shared by the two elimination kernels of the row reduction
// (reduce_one_prime.h, reduce_prime_group.h). Included only by row_reduce.cpp, which is their
// one translation unit: the helpers keep internal linkage and inline as before.
#pragma once

#include "engine/core/row_reduce.h"

#include "engine/core/bad_prime.h"
#include "engine/core/column_code.h"
#include "engine/core/dom.h"
#include "engine/core/log.h"
#include "engine/core/reduce_hooks.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/shell_sort.h"
#include "engine/core/zero_scan.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

namespace qov {
namespace {

/// The option globals of one build.
struct ReduceOptions {
  int& state_percent;
  int& no_renorm_cste;
  int& aggressive;
  int& aggressive2;
};

template <EngineBuild B> ReduceOptions options() {
  if constexpr (B::kInteger)
    return {Qov_int_want_state_percent, Qov_int_want_no_renorm_cste, Qov_int_want_aggressive,
            Qov_int_want_aggressive2};
  else
    return {Qov_want_state_percent, Qov_want_no_renorm_cste, Qov_want_aggressive,
            Qov_want_aggressive2};
}

// Writes through the progress channel of build B.
#define QOV_PROGRESS(B, ...) QOV_WRITE(B, Stderr, __VA_ARGS__)

template <EngineBuild B> void context(std::uint32_t k) {
  ReduceState<B>& st = g_reduce<B>;
  st.context_vectorize = k;
  st.arith.p = st.primes[k];
  if constexpr (B::kInteger)
    st.arith.Prime_inv = prime_reciprocal(st.arith.p);
}

template <EngineBuild B> using Dom = typename B::Dom;

enum class Outcome { kVanished, kPivot, kInterrupted };

/// Zeroes the survivor entries of the last reduction (and the one past them) in the group work
/// row.
template <EngineBuild B> inline void release_survivors() {
  ReduceState<B>& st = g_reduce<B>;
  const std::uint32_t n = std::min(st.nsurvivors + 1, st.survivor_room);
  std::memset(static_cast<void*>(st.survivors), 0, sizeof(SurvivorWord) * n);
  st.nsurvivors = 0;
}

/// The header fields the reduction of one row changes, restored before each further prime.
struct SavedHeader {
  std::int32_t first_column, span, second_key, to_reduce, dense, code_items;
};

template <EngineBuild B> SavedHeader save_header(const Row<B>& r) {
  return {r.first_column, r.span, r.second_key, r.to_reduce, r.dense, r.code_items};
}

template <EngineBuild B> void restore_header(Row<B>& r, const SavedHeader& h) {
  r.first_column = h.first_column;
  r.span = h.span;
  r.second_key = h.second_key;
  r.to_reduce = h.to_reduce;
  r.dense = h.dense;
  r.code_items = h.code_items;
}

template <EngineBuild B> void trace_out(const char* text, std::uint32_t value) {
  if constexpr (B::kInteger)
    simul_out(text, value, g_reduce<B>.context_vectorize);
}

/// Whether the row reduction replays the trace (the further primes then read their entry, the
/// first prime's).
template <EngineBuild B> bool replaying() {
  if constexpr (B::kInteger)
    return simul_write == 0 && Qov_int_want_ignore_simulin == 0;
  else
    return false;
}

template <EngineBuild B> std::uint32_t recorded_entry(std::uint32_t k) {
  if constexpr (B::kInteger)
    return next_syz_non_zero(k);
  (void)k;
  return 0;
}

/// Writes "Bad prime p=%u (Mesg 2)" once when a replayed span differs from the recorded one.
template <EngineBuild B>
void warn_span_once(std::uint32_t recorded, std::int32_t span, std::uint32_t p) {
  if constexpr (B::kInteger) {
    ReduceState<B>& st = g_reduce<B>;
    if (recorded != 0 && recorded != static_cast<std::uint32_t>(span) && !st.warned_span) {
      st.warned_span = true;
      QOV_PROGRESS(B, "Bad prime p=%u (Mesg 2)\n", p);
    }
  }
}

/// For origin[t] == 0: the last t' >= t with origin[t..t'] all zero (and t' below span).  A new
/// row's residues are a few among a long span: the passes that collect them skip the zeros
/// (four at a time: callgrind qov_gbasis noon-7 1136.8 M -> 1105.9 M instructions; katsura-8,
/// cyclic-7, eco-10 within 0.2%; then 64 bytes a test, next_nonzero: noon-7 861.3 M -> 855.0 M,
/// katsura-8 and eco-10 -0.04% and -0.09%).
template <class A>
[[nodiscard]] inline std::int32_t last_of_zero_run(const A* origin, std::int32_t t,
                                                   std::int32_t span) {
  return next_nonzero(origin, t + 1, span) - 1;
}

/// The pattern and residue arrays of one new row, merged over the primes handled so far: the
/// positions non-zero modulo at least one of them, with a zero stored where a prime's residue
/// vanishes. Arrays live in the current zone.
template <EngineBuild B> struct PatternMerge {
  ColIndex* pattern = nullptr;
  std::uint32_t count = 0;
  Dom<B>** arrays = nullptr;     ///< by batch index
  std::uint32_t* done = nullptr; ///< batch indices absorbed, in order
  std::uint32_t ndone = 0;

  void start(Dom<B>** array_slots, std::uint32_t* done_slots) {
    pattern = nullptr;
    count = 0;
    arrays = array_slots;
    done = done_slots;
    ndone = 0;
  }

  /// Takes the residues modulo prime k of origin[0], origin[stride], ... (span of them; reduced
  /// first when kReduce, the reduced values left in place). stride > 1 reads one prime of an
  /// interleaved work row.
  template <bool kReduce>
  void absorb(Accum<B>* origin, std::int32_t span, std::uint32_t k, const Arith<B>& a,
              std::uint32_t stride = 1) {
    Dom<B>* vals = count ? zone_new_array<B, Dom<B>>(count) : nullptr;
    std::uint32_t j = 0;
    std::uint32_t extras = 0;
    Accum<B>* x = origin;
    for (std::int32_t t = 0; t < span; ++t, x += stride) {
      const bool in_pattern = j < count && pattern[j] == static_cast<ColIndex>(t);
      if (!in_pattern && *x == 0) {
        if (j >= count && stride == 1) {
          const std::int32_t last = last_of_zero_run(origin, t, span);
          x += last - t;
          t = last;
        }
        continue;
      }
      Dom<B> v;
      if constexpr (kReduce)
        v = *x == 0 ? Dom<B>{0} : a.reduce(*x);
      else
        v = static_cast<Dom<B>>(*x);
      *x = v;
      if (in_pattern)
        vals[j++] = v;
      else
        extras += v != 0;
    }
    arrays[k] = extras != 0 ? widen(origin, span, extras, stride) : vals;
    done[ndone++] = k;
  }

  /// absorb<false> of the first prime, whose n non-zero residues sit at the given positions
  /// (increasing) of origin: one pass over them instead of two over the span.
  void absorb_first(const Accum<B>* origin, const SurvivorWord* positions, std::uint32_t n,
                    std::uint32_t k) {
    auto* grown = zone_new_array<B, ColIndex>(n);
    auto* vals = zone_new_array<B, Dom<B>>(n);
    for (std::uint32_t j = 0; j < n; ++j) {
      grown[j] = positions[j];
      vals[j] = static_cast<Dom<B>>(origin[positions[j]]);
    }
    pattern = grown;
    count = n;
    arrays[k] = vals;
    done[ndone++] = k;
  }

private:
  // A prime met non-zero residues outside the pattern: the pattern grows, the primes already
  // absorbed get zeros at the new positions; answers this prime's array. origin holds reduced
  // values.
  Dom<B>* widen(const Accum<B>* origin, std::int32_t span, std::uint32_t extras,
                std::uint32_t stride) {
    const std::uint32_t n = count + extras;
    auto* grown = zone_new_array<B, ColIndex>(n);
    auto* vals = zone_new_array<B, Dom<B>>(n);
    std::uint32_t j = 0, q = 0;
    const Accum<B>* x = origin;
    for (std::int32_t t = 0; t < span; ++t, x += stride) {
      const bool old = j < count && pattern[j] == static_cast<ColIndex>(t);
      j += old;
      if (old || *x != 0) {
        grown[q] = static_cast<ColIndex>(t);
        vals[q++] = static_cast<Dom<B>>(*x);
      } else if (j >= count && stride == 1) {
        const std::int32_t last = last_of_zero_run(origin, t, span);
        x += last - t;
        t = last;
      }
    }
    for (std::uint32_t d = 0; d < ndone; ++d) {
      const Dom<B>* before = arrays[done[d]];
      auto* after = zone_new_array<B, Dom<B>>(n);
      std::uint32_t r = 0;
      for (std::uint32_t s = 0; s < n; ++s)
        after[s] = (r < count && pattern[r] == grown[s]) ? before[r++] : Dom<B>{0};
      arrays[done[d]] = after;
    }
    pattern = grown;
    count = n;
    return vals;
  }
};

/// Stores the merged pattern and arrays into the row (coded, first column unchanged).
template <EngineBuild B> void store_merged(Row<B>& row, PatternMerge<B>& merge, std::int32_t C) {
  std::int32_t items = 0;
  std::uint32_t bytes = 0;
  row.code = compress_lzw<B>(std::span<const ColIndex>(merge.pattern, merge.count), items, bytes);
  row.code_items = items;
  row.span = C - row.first_column + 1;
  row.dense = 0;
  row.code_kind = kCodeLzw;
  for (std::uint32_t d = 0; d < merge.ndone; ++d)
    row.coefficients[merge.done[d]] = merge.arrays[merge.done[d]];
}

} // namespace
} // namespace qov
