// Row reduction modulo a vector of primes, written once for both builds. Work memory (pivot
// table, work row, new codes and arrays) comes from the current zone and goes back with one
// release; accumulators are reduced only when their column is read.
#include "engine/core/row_reduce.h"

#include "engine/core/bad_prime.h"
#include "engine/core/column_code.h"
#include "engine/core/dom.h"
#include "engine/core/log.h"
#include "engine/core/reduce_hooks.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/shell_sort.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

extern "C" {
int Qov_int_want_state_percent = 1;
int Qov_int_want_no_renorm_cste = 0;
int Qov_int_want_aggressive = 0;
int Qov_int_want_aggressive2 = 0;
int Qov_want_state_percent = 1;
int Qov_want_no_renorm_cste = 0;
int Qov_want_aggressive = 0;
int Qov_want_aggressive2 = 0;
}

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

/// A survivor entry; may alias the accumulators of the group work row it lies over.
using SurvivorWord [[gnu::may_alias]] = ColIndex;

/// Prime context and process-wide state of one build's row reduction.
template <EngineBuild B> struct ReduceState {
  Arith<B> arith{};
  std::uint32_t context_vectorize = 0; ///< k: selects coefficient array k of every row
  const std::uint32_t* primes = nullptr;
  std::uint32_t nprimes = 0;
  bool started = false;     ///< the first call has selected prime 0 and rewound the trace
  bool announced = false;   ///< "COMPACT_NEW_LINES" written
  bool warned_span = false; ///< "Bad prime p=%u (Mesg 2)" written
  std::uint32_t progress_rows = 0;
  std::uint32_t group = 1; ///< primes per group in the current call (see group_width)
  /// Positions (from the first column) of a new row's non-zero residues, in increasing order,
  /// as the last reduction found them (one entry past them may be written too). They lie over
  /// the start of the group work row, which is zero between uses: release_survivors clears them
  /// (the matrix's zone needs no more memory for them).
  SurvivorWord* survivors = nullptr;
  std::uint32_t nsurvivors = 0;
  std::uint32_t survivor_room = 0; ///< C + 1
};

template <EngineBuild B> constinit ReduceState<B> g_reduce{};

template <EngineBuild B> void context(std::uint32_t k) {
  ReduceState<B>& st = g_reduce<B>;
  st.context_vectorize = k;
  st.arith.p = st.primes[k];
  if constexpr (B::kInteger)
    st.arith.Prime_inv = prime_reciprocal(st.arith.p);
}

template <EngineBuild B> using Dom = typename B::Dom;

/// acc += x. In the integer build the two 64-bit words of the accumulator are added to directly
/// (little-endian layout): as a 128-bit addition the compiler kept the products of a group on
/// the stack. Callgrind, compare_q cyclic-7 over Q, whole program: 10.82 G -> 9.56 G
/// instructions in the groups, -> 9.33 G in the one-prime kernel too.
template <EngineBuild B>
[[gnu::always_inline]] inline void add_product(Accum<B>* acc, std::uint64_t x) {
  if constexpr (B::kInteger && std::endian::native == std::endian::little) {
    using Word [[gnu::may_alias]] = std::uint64_t;
    auto* w = reinterpret_cast<Word*>(acc);
    std::uint64_t lo;
    const bool carry = __builtin_add_overflow(w[0], x, &lo);
    w[0] = lo;
    w[1] += carry;
  } else {
    *acc += static_cast<Accum<B>>(x);
  }
}

/// Adds m times the terms after the first of a coded row whose leading column is at acc.
template <EngineBuild B>
inline void lzw_basic_step_lin_d_2(Accum<B>* acc, std::uint64_t m, const std::uint8_t* code,
                                   const Dom<B>* c, std::int32_t items) {
  const Dom<B>* next = c + 1;
  for_each_coded_column(code, items, [&](ColIndex col) { add_product<B>(acc + col, m * *next++); });
}

/// Clears accumulator 0, reduces 1, 2, ... and stops at the first non-zero one: its offset, or
/// 0 when the whole span is zero.
template <EngineBuild B>
inline std::int32_t distrib_basic_step_d_1(Accum<B>* acc, std::int32_t span, const Arith<B>& a) {
  acc[0] = 0;
  for (std::int32_t t = 1; t < span; ++t) {
    if (acc[t] == 0) {
      // Past a zero, four accumulators a test: the runs of zeros between a sparse row's entries
      // are long.  Callgrind qov_gbasis noon-7 1408.7 M -> 1360.0 M instructions for a test of
      // four at every step, which cost katsura-8 and cyclic-7 2%; past a zero only, noon-7
      // 1248.9 M -> 1242.4 M, katsura-8 748.6 M -> 733.3 M, cyclic-7 882.4 M -> 869.0 M.
      while (t + 5 <= span && (acc[t + 1] | acc[t + 2] | acc[t + 3] | acc[t + 4]) == 0)
        t += 4;
      continue;
    }
    const Dom<B> r = a.reduce(acc[t]);
    acc[t] = r;
    if (r != 0)
      return t;
  }
  return 0;
}

/// Puts the row's residues modulo the current prime into the work row, which is zero over the
/// row's span: linear_solve clears it once per matrix, a vanished row leaves its span zero and
/// compact_result1 zeroes a new row's pattern after taking it (in place of clearing each row's
/// span: callgrind qov_gbasis noon-7 1066.2 M -> 911.4 M instructions, katsura-8 695.1 M ->
/// 686.1 M, cyclic-7 807.5 M -> 800.1 M, eco-10 1457.9 M -> 1440.1 M).
template <EngineBuild B> inline void decompress_lzw(Accum<B>* origin, const Row<B>& row) {
  const Dom<B>* c = row.coefficients[g_reduce<B>.context_vectorize];
  origin[0] = c[0];
  const Dom<B>* next = c + 1;
  for_each_coded_column(row.code, row.code_items, [&](ColIndex col) { origin[col] = *next++; });
}

/// For origin[c] == 0: the number of zeros from c on (below span), tested four at a time.
template <class A>
[[nodiscard]] inline std::int32_t zero_run_length(const A* origin, std::int32_t c,
                                                  std::int32_t span) {
  std::int32_t e = c + 1;
  while (e + 4 <= span && (origin[e] | origin[e + 1] | origin[e + 2] | origin[e + 3]) == 0)
    e += 4;
  while (e < span && origin[e] == 0)
    ++e;
  return e - c;
}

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
template <EngineBuild B> void warn_span_once(std::uint32_t recorded, std::int32_t span, std::uint32_t p) {
  if constexpr (B::kInteger) {
    ReduceState<B>& st = g_reduce<B>;
    if (recorded != 0 && recorded != static_cast<std::uint32_t>(span) && !st.warned_span) {
      st.warned_span = true;
      QOV_PROGRESS(B, "Bad prime p=%u (Mesg 2)\n", p);
    }
  }
}

/// Reduces rows[i] modulo the current prime by the pivots that precede it. On kPivot the row's
/// first column and span are its new ones and work + first column holds its reduced residues.
template <EngineBuild B>
Outcome reduction(std::int32_t* table, Row<B>& row, Row<B>** rows, std::int32_t i, Accum<B>* work) {
  ReduceState<B>& st = g_reduce<B>;
  const Arith<B> a = st.arith;
  const std::uint32_t k = st.context_vectorize;
  std::uint32_t recorded = 0;
  if constexpr (B::kInteger) {
    if (replaying<B>()) {
      recorded = recorded_entry<B>(k);
      if (recorded == 0) {
        row.span = 0;
        row.coefficients[k] = nullptr;
        return Outcome::kVanished;
      }
    }
  }
  std::int32_t fc = row.first_column;
  std::int32_t span = row.span;
  Accum<B>* origin = work + fc;
  decompress_lzw<B>(origin, row);
  for (;;) {
    const std::int32_t v = table[fc];
    if (stop_requested<B>()) {
      row.coefficients[k] = nullptr;
      trace_out<B>("*", 0);
      return Outcome::kInterrupted;
    }
    if (v >= 0 && v < i) {
      const Row<B>& pivot = *rows[v];
      const Dom<B> w = a.reduce(origin[0]);
      if (w != 0)
        lzw_basic_step_lin_d_2<B>(origin, a.p - w, pivot.code, pivot.coefficients[k],
                                  pivot.code_items);
      const std::int32_t f = distrib_basic_step_d_1<B>(origin, span, a);
      if (f > 0) {
        fc += f;
        span -= f;
        origin += f;
        continue;
      }
      row.first_column = 0;
      row.span = 0;
      row.coefficients[k] = nullptr;
      trace_out<B>("*", 0);
      return Outcome::kVanished;
    }
    table[fc] = i;
    row.first_column = fc;
    row.span = span;
    warn_span_once<B>(recorded, span, a.p);
    trace_out<B>("+", static_cast<std::uint32_t>(span));
    // A column is final once passed (a pivot adds only to later ones): the non-zero residues
    // are listed on the way, so that the pattern of the new row needs no further pass over its
    // span (callgrind qov_gbasis noon-7 851.6 M -> 825.0 M instructions, katsura-8, cyclic-7,
    // eco-10 within -0.3%; an if/else that stored only the survivors cost katsura-8 +4%).
    SurvivorWord* survivors = st.survivors;
    std::uint32_t n = 0;
    if (origin[0] != 0)
      survivors[n++] = 0;
    for (std::int32_t c = 1; c < span; ++c) {
      if (origin[c] == 0) {
        // A run of zeros takes its polls (one a column) at once when none of them reaches the
        // host: the same count and the same host checks, the flag read once.  Callgrind
        // qov_gbasis noon-7 911.4 M -> 851.6 M instructions (katsura-8, cyclic-7, eco-10 -0.2%).
        const std::int32_t z = zero_run_length(origin, c, span);
        if (const auto m =
                static_cast<std::int32_t>(quiet_polls<B>(static_cast<std::uint32_t>(z)))) {
          if (stop_flag<B>() != 0) {
            row.coefficients[k] = nullptr;
            return Outcome::kInterrupted;
          }
          c += m - 1;
          continue;
        }
      }
      if (stop_requested<B>()) {
        row.coefficients[k] = nullptr;
        return Outcome::kInterrupted;
      }
      if (origin[c] == 0)
        continue;
      const Dom<B> r = a.reduce(origin[c]);
      origin[c] = r;
      const std::int32_t u = table[fc + c];
      if (r != 0 && u >= 0 && u < i) {
        origin[c] = 0;
        const Row<B>& pivot = *rows[u];
        lzw_basic_step_lin_d_2<B>(origin + c, a.p - r, pivot.code, pivot.coefficients[k],
                                  pivot.code_items);
        continue;
      }
      survivors[n] = static_cast<ColIndex>(c);
      n += r != 0;
    }
    st.nsurvivors = n;
    return Outcome::kPivot;
  }
}

/// For origin[t] == 0: the last t' >= t, in steps of four, with origin[t..t'] all zero (and t'
/// below span).  A new row's residues are a few among a long span: the passes that collect them
/// skip the zeros four at a time (callgrind qov_gbasis noon-7 1136.8 M -> 1105.9 M instructions;
/// katsura-8, cyclic-7, eco-10 within 0.2%).
template <class A>
[[nodiscard]] inline std::int32_t last_of_zero_run(const A* origin, std::int32_t t,
                                                   std::int32_t span) {
  while (t + 4 < span && (origin[t + 1] | origin[t + 2] | origin[t + 3] | origin[t + 4]) == 0)
    t += 4;
  return t;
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

/// Checks, in batch order, what the further prime k met against the first prime's result (the
/// messages of the one-prime kernel, in its order) and absorbs its residues.
template <EngineBuild B>
void take_further_prime(std::uint32_t k, const Arith<B>& a, bool replay, std::uint32_t recorded,
                        std::int32_t lead, std::int32_t span, std::int32_t span0, std::int32_t i,
                        Accum<B>* column0, std::uint32_t stride, PatternMerge<B>& merge) {
  if ((replay && recorded == 0) || lead < 0)
    bad_prime<B>("Bad prime number bp=%u\n", a.p);
  const std::int32_t span_k = span - lead;
  warn_span_once<B>(recorded, span_k, a.p);
  if (span_k != span0)
    bad_prime<B>("Cas complique line %d for p[%d]=%u\n", i, static_cast<int>(k), a.p);
  merge.template absorb<false>(column0 + static_cast<std::size_t>(lead) * stride, span_k, k, a,
                               stride);
}

/// Finishes a row that survived modulo the first prime: its residues modulo every prime of the
/// batch, monic, coded. The further primes go through reduce_group, st.group at a time
/// (width 1: each alone through reduction). false after an interrupt.
template <EngineBuild B>
bool compact_result1(Accum<B>* origin, Row<B>** rows, std::int32_t i, Accum<B>* work,
                     Accum<B>* group_work, const SavedHeader& saved, std::int32_t* table,
                     std::int32_t C, PatternMerge<B>& merge, Dom<B>** array_slots,
                     std::uint32_t* done_slots) {
  ReduceState<B>& st = g_reduce<B>;
  Row<B>& row = *rows[i];
  const std::int32_t span0 = row.span;
  const std::int32_t first0 = row.first_column;
  merge.start(array_slots, done_slots);
  merge.absorb_first(origin, st.survivors, st.nsurvivors, 0);
  release_survivors<B>();
  clear_group<B, 1>(origin, merge);
  const std::uint32_t width = st.group;
  if (width == 1) {
    for (std::uint32_t k = 1; k < st.nprimes; ++k) {
      restore_header<B>(row, saved);
      context<B>(k);
      const Outcome r = reduction<B>(table, row, rows, i, work);
      if (r == Outcome::kInterrupted)
        return false;
      release_survivors<B>();
      if (r == Outcome::kVanished)
        bad_prime<B>("Bad prime number bp=%u\n", st.arith.p);
      if (row.span != span0)
        bad_prime<B>("Cas complique line %d for p[%d]=%u\n", i, static_cast<int>(k), st.arith.p);
      merge.template absorb<false>(work + row.first_column, row.span, k, st.arith);
      clear_group<B, 1>(work + row.first_column, merge);
    }
  } else {
    restore_header<B>(row, saved);
    for (std::uint32_t k = 1; k < st.nprimes; k += width) {
      std::uint32_t ks[kMaxPrimeGroup];
      const std::uint32_t n = std::min(width, st.nprimes - k);
      for (std::uint32_t q = 0; q < n; ++q)
        ks[q] = k + q;
      bool interrupted = false;
      with_width<B>(n, [&](auto w) {
        constexpr int K = decltype(w)::value;
        const PrimeGroup<B, K> g = make_group<B, K>(ks);
        std::int32_t lead[K];
        if (!reduce_group<B, K>(row, saved.first_column, saved.span, table, rows, i, group_work, g,
                                lead)) {
          interrupted = true;
          return;
        }
        const bool replay = replaying<B>();
        for (int q = 0; q < K; ++q)
          take_further_prime<B>(g.k[q], g.a[q], replay, replay ? recorded_entry<B>(g.k[q]) : 0,
                                lead[q], saved.span, span0, i, group_work + q, K, merge);
        // Every lead is the first prime's here.
        clear_group<B, K>(group_work + static_cast<std::size_t>(first0 - saved.first_column) * K,
                          merge);
      });
      if (interrupted)
        return false;
    }
  }
  row.first_column = first0;
  const bool keep_constant = merge.count == 1 && options<B>().no_renorm_cste != 0;
  for (std::uint32_t k = 0; k < st.nprimes; ++k) {
    context<B>(k);
    if (!keep_constant)
      monic_d<B>(merge.arrays[k], merge.count, st.arith.p);
  }
  context<B>(0);
  store_merged<B>(row, merge, C);
  return true;
}

/// Back substitution of one new row over the c new rows after it (first columns ascending and
/// larger than its own) modulo the K primes of g, in the interleaved work row; absorbs the
/// results in the group's order.
template <EngineBuild B, int K>
void backward_group(const Row<B>& row, Row<B>** later, std::int32_t c, Accum<B>* work,
                    const PrimeGroup<B, K>& g, PatternMerge<B>& merge) {
  decompress_group<B, K>(work, row, g);
  for (std::int32_t j = c; j >= 1; --j) {
    const Row<B>& l = *later[j - 1];
    Accum<B>* at = work + static_cast<std::size_t>(l.first_column - row.first_column) * K;
    if (column_is_zero<B, K>(at))
      continue;
    std::uint64_t m[K];
    bool any = false;
    for (int q = 0; q < K; ++q) {
      m[q] = 0;
      if (at[q] == 0)
        continue;
      const Dom<B> x = g.a[q].reduce(at[q]);
      if (x != 0) {
        m[q] = g.a[q].p - x;
        any = true;
      }
    }
    if (any)
      lzw_step_group<B, K>(at, m, l, g);
    for (int q = 0; q < K; ++q)
      at[q] = 0;
  }
  for (int q = 0; q < K; ++q)
    merge.template absorb<true>(work + q, row.span, g.k[q], g.a[q], K);
  clear_group<B, K>(work, merge);
}

/// Back substitution of one new row over the c new rows after it modulo every prime, the primes
/// taken from the last down, st.group at a time.
template <EngineBuild B>
void backward_global(Row<B>& row, Row<B>** later, std::int32_t c, std::int32_t C,
                     Accum<B>* group_work, PatternMerge<B>& merge, Dom<B>** array_slots,
                     std::uint32_t* done_slots) {
  ReduceState<B>& st = g_reduce<B>;
  if (row.code_kind != kCodeLzw)
    fatal<B>("code <> CODE_LZW");
  merge.start(array_slots, done_slots);
  const std::uint32_t width = st.group;
  for (std::uint32_t top = st.nprimes; top > 0;) {
    const std::uint32_t n = std::min(width, top);
    std::uint32_t ks[kMaxPrimeGroup];
    for (std::uint32_t q = 0; q < n; ++q)
      ks[q] = top - 1 - q;
    top -= n;
    with_width<B>(n, [&](auto w) {
      constexpr int K = decltype(w)::value;
      backward_group<B, K>(row, later, c,
                           group_work + static_cast<std::size_t>(row.first_column) * K,
                           make_group<B, K>(ks), merge);
    });
  }
  store_merged<B>(row, merge, C);
}

template <EngineBuild B> bool after_descending(const Row<B>* x, const Row<B>* y) {
  // x must come after y: first column descending, then second key ascending
  return x->first_column < y->first_column ||
         (x->first_column == y->first_column && x->second_key > y->second_key);
}

template <EngineBuild B> bool after_ascending(const Row<B>* x, const Row<B>* y) {
  return x->first_column > y->first_column ||
         (x->first_column == y->first_column && x->second_key < y->second_key);
}

/// The engine's Shell sort over row pointers; out_of_order(a, b) says a must not precede b.
template <EngineBuild B, class F> void shell_sort_rows(Row<B>** v, std::int32_t n, F out_of_order) {
  shell_sort(
      static_cast<std::uint32_t>(n),
      [&](std::uint32_t x, std::uint32_t y) { return out_of_order(v[x], v[y]); },
      [&](std::uint32_t x, std::uint32_t y) { std::swap(v[x], v[y]); });
}

constexpr std::size_t even(std::size_t n) {
  return (n + 1) & ~std::size_t{1};
}

} // namespace

/// The rows in the order of shell_sort by after_descending: first column descending, then second
/// key ascending.  The pairs (first column, key) are distinct in the matrices the engine builds,
/// and then every sort gives the same order, so the pairs are sorted side by side (the Shell
/// sort's comparisons went through a pointer a row: 3% of qov_compare noon-8 in perf; callgrind
/// qov_gbasis noon-7 1242.4 M -> 1232.6 M instructions); should two be equal, the Shell sort
/// orders the rows as before.
template <EngineBuild B> void sort_rows(Row<B>** rows, std::int32_t n) {
  struct Keyed {
    std::int32_t first_column, second_key;
    Row<B>* row;
  };
  auto* keyed = zone_new_array<B, Keyed>(static_cast<std::size_t>(std::max(n, 1)));
  for (std::int32_t i = 0; i < n; ++i)
    keyed[i] = {rows[i]->first_column, rows[i]->second_key, rows[i]};
  std::sort(keyed, keyed + n, [](const Keyed& x, const Keyed& y) {
    return x.first_column != y.first_column ? x.first_column > y.first_column
                                            : x.second_key < y.second_key;
  });
  for (std::int32_t i = 1; i < n; ++i)
    if (keyed[i].first_column == keyed[i - 1].first_column &&
        keyed[i].second_key == keyed[i - 1].second_key) {
      shell_sort_rows<B>(rows, n, after_descending<B>);
      return;
    }
  for (std::int32_t i = 0; i < n; ++i)
    rows[i] = keyed[i].row;
}

template <EngineBuild B>
std::int32_t linear_solve(Row<B>** rows, std::int32_t R, std::int32_t C, std::int32_t M,
                          std::span<const std::uint32_t> primes, NewRowSink<B> sink) {
  ReduceState<B>& st = g_reduce<B>;
  const ReduceOptions opt = options<B>();
  Mark mark;
  save_gc_state<B>(mark);
  sort_rows<B>(rows, R);
  st.primes = primes.data();
  st.nprimes = static_cast<std::uint32_t>(primes.size());
  if (!st.started) {
    st.started = true;
    context<B>(0);
    if constexpr (B::kInteger)
      rewind_simulation();
  }
  auto* table = zone_new_array<B, std::int32_t>(even(static_cast<std::size_t>(C) + 1));
  auto** new_rows = zone_new_array<B, Row<B>*>(even(static_cast<std::size_t>(M)));
  // The work row of one prime, zero between rows (see decompress_lzw).
  auto* work = zone_new_array<B, Accum<B>>(static_cast<std::size_t>(C) + 1);
  std::memset(static_cast<void*>(work), 0, sizeof(Accum<B>) * (static_cast<std::size_t>(C) + 1));
  // The interleaved work row of the groups of primes, zero between uses.
  const std::uint32_t width = st.group = group_width<B>(C);
  auto* group_work = zone_new_array<B, Accum<B>>((static_cast<std::size_t>(C) + 1) * width);
  std::memset(static_cast<void*>(group_work), 0,
              sizeof(Accum<B>) * width * (static_cast<std::size_t>(C) + 1));
  static_assert(sizeof(Accum<B>) >= sizeof(SurvivorWord));
  st.survivors = reinterpret_cast<SurvivorWord*>(group_work);
  st.survivor_room = static_cast<std::uint32_t>(C) + 1;
  auto** array_slots = zone_new_array<B, Dom<B>*>(st.nprimes);
  auto* done_slots = zone_new_array<B, std::uint32_t>(st.nprimes);
  if (!st.announced) {
    st.announced = true;
    QOV_PROGRESS(B, "COMPACT_NEW_LINES=%d BACKWARD=%d\n", 1, 1);
  }
  for (std::int32_t c = 0; c <= C; ++c)
    table[c] = -1;
  for (std::int32_t i = R - 1; i >= 0; --i)
    if (!rows[i]->to_reduce)
      table[rows[i]->first_column] = i;

  context<B>(0);
  PatternMerge<B> merge;
  std::int32_t handled = 0, made = 0, zero_run = 0;
  bool cut = false;
  for (std::int32_t i = 0; i < R; ++i) {
    if (stop_requested<B>()) {
      restore_gc_state<B>(mark);
      return 0;
    }
    Row<B>& row = *rows[i];
    if (!row.to_reduce)
      continue;
    if (cut) {
      if constexpr (B::kInteger)
        Qov_int_Output("*");
      continue;
    }
    if (opt.state_percent) {
      if (++st.progress_rows % 64 == 0)
        QOV_PROGRESS(
            B, "%.1f%%/",
            static_cast<double>(100.0f * static_cast<float>(handled) / static_cast<float>(M)));
    }
    ++handled;
    const SavedHeader saved = save_header<B>(row);
    const Outcome r = reduction<B>(table, row, rows, i, work);
    if (r == Outcome::kInterrupted) {
      restore_gc_state<B>(mark);
      return 0;
    }
    if (r == Outcome::kPivot) {
      mark_useless<B>(1, saved.second_key);
      if (!compact_result1<B>(work + row.first_column, rows, i, work, group_work, saved, table, C,
                              merge, array_slots, done_slots)) {
        restore_gc_state<B>(mark);
        return 0;
      }
      new_rows[made++] = &row;
      zero_run = 0;
    } else {
      if (opt.aggressive) {
        if (zero_run < opt.aggressive2) {
          ++zero_run;
        } else {
          cut = true;
          if constexpr (!B::kInteger)
            QOV_PROGRESS(B, "/%d/", i);
        }
      }
      mark_useless<B>(0, saved.second_key);
    }
  }
  if (made > 0) {
    shell_sort_rows<B>(new_rows, made, after_ascending<B>);
    for (std::int32_t k = made - 2; k >= 0; --k)
      backward_global<B>(*new_rows[k], new_rows + k + 1, made - 1 - k, C, group_work, merge,
                         array_slots, done_slots);
    swap_zone<B>();
    for (std::int32_t k = 0; k < made; ++k)
      sink.take(sink.context, *new_rows[k], C);
    swap_zone<B>();
  }
  if (opt.state_percent)
    QOV_PROGRESS(B, "100%%/");
  restore_gc_state<B>(mark);
  return made;
}

template <EngineBuild B> void monic_d(Dom<B>* a, std::uint32_t s, std::uint32_t p) {
  if (a == nullptr || a[0] == 1)
    return;
  const std::uint32_t e = inv_Dom<B>(a[0], p);
  if constexpr (B::kInteger) {
    const std::uint32_t v = prime_reciprocal(p);
    for (std::uint32_t t = 0; t < s; ++t)
      a[t] = mul_mod(e, a[t], p, v);
  } else {
    for (std::uint32_t t = 0; t < s; ++t)
      a[t] = static_cast<Dom<B>>(e * a[t] % p);
  }
}

void product_modulo_monic(std::uint32_t p, const std::uint32_t* A, const std::uint32_t* Bv,
                          const std::uint32_t* D, std::uint32_t* out, std::uint32_t n) {
  if (n == 0)
    return;
  const std::uint32_t v = prime_reciprocal(p);
  Mark mark;
  save_gc_state<IntBuild>(mark);
  auto* acc = zone_new_array<IntBuild, u128>(n);
  for (std::uint32_t t = 0; t < n; ++t)
    acc[t] = static_cast<u128>(static_cast<std::uint64_t>(Bv[t]) * D[n - 1]);
  for (std::uint32_t j = n - 1; j-- > 0;) {
    const std::uint32_t top = reduce_accumulator(acc[n - 1], p, v);
    const std::uint64_t z = top == 0 ? 0 : p - top;
    for (std::uint32_t t = n - 1; t >= 1; --t)
      acc[t] = acc[t - 1] + static_cast<std::uint64_t>(D[j]) * Bv[t] + z * A[t];
    acc[0] = static_cast<u128>(static_cast<std::uint64_t>(D[j]) * Bv[0]) + z * A[0];
  }
  for (std::uint32_t t = 0; t < n; ++t)
    out[t] = reduce_accumulator(acc[t], p, v);
  restore_gc_state<IntBuild>(mark);
}

template std::int32_t linear_solve<IntBuild>(Row<IntBuild>**, std::int32_t, std::int32_t,
                                             std::int32_t, std::span<const std::uint32_t>,
                                             NewRowSink<IntBuild>);
template std::int32_t linear_solve<ModpBuild>(Row<ModpBuild>**, std::int32_t, std::int32_t,
                                              std::int32_t, std::span<const std::uint32_t>,
                                              NewRowSink<ModpBuild>);
template void sort_rows<IntBuild>(Row<IntBuild>**, std::int32_t);
template void sort_rows<ModpBuild>(Row<ModpBuild>**, std::int32_t);
template void monic_d<IntBuild>(std::uint32_t*, std::uint32_t, std::uint32_t);
template void monic_d<ModpBuild>(std::uint16_t*, std::uint32_t, std::uint32_t);

} // namespace qov

extern "C" {
void Qov_int_Pprime(int k, const std::uint32_t* A, const std::uint32_t* B, const std::uint32_t* D,
                    std::uint32_t* out, int n) {
  if (n > 0)
    qov::product_modulo_monic(qov::dom_state<qov::IntBuild>.Primes[k], A, B, D, out,
                              static_cast<std::uint32_t>(n));
}

void Qov_Pprime(int, const std::uint32_t*, const std::uint32_t*, const std::uint32_t*,
                std::uint32_t*, int) {}

void Qov_int_monic_d(std::uint32_t* a, std::uint32_t count, int) {
  qov::monic_d<qov::IntBuild>(a, count, qov::g_reduce<qov::IntBuild>.arith.p);
}

void Qov_monic_d(std::uint16_t* a, std::uint32_t count, int) {
  qov::monic_d<qov::ModpBuild>(a, count, qov::g_reduce<qov::ModpBuild>.arith.p);
}
}
