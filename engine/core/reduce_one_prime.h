// The one-prime elimination kernel: a row reduced modulo the current prime over a plain work
// row of lazy accumulators. The first prime of a batch runs it (pivots, zero rows); with group
// width 1 every further prime does too. Included only by row_reduce.cpp.
#pragma once

#include "engine/core/row_reduce_common.h"
#include "engine/core/scatter_add.h"
#include "engine/core/zero_scan.h"

namespace qov {
namespace {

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

/// Decodes pivot row v (index v of the matrix) the first time it serves: the columns after its
/// first (relative to it), entry 0 their count (a matrix of fewer than 2^16 columns: wider ones
/// keep their pivots coded, which for noon-8 at 32 bits a column cost 17 MB of peak RSS).  A
/// pivot serves many rows, and the byte code cost a test and a branch a term in the hot loop:
/// callgrind qov_gbasis katsura-8 699.6 M -> 518.1 M instructions, cyclic-7 807.7 M -> 643.0 M,
/// eco-10 1453.5 M -> 974.0 M; qov_gbasis --index 1000000 user seconds, runs alternated on a
/// loaded machine, katsura-10 5.00-5.54 -> 3.45-4.53 s, eco-12 13.95-15.59 -> 7.46-9.05 s.
template <EngineBuild B>
[[gnu::noinline]] const DecodedPivot<B>& decode_pivot(const Row<B>& row, std::int32_t v) {
  using Col = std::uint16_t;
  Col n = 0;
  for_each_coded_column(row.code, row.code_items, [&](ColIndex) { ++n; });
  Col* cols = zone_new_array<B, Col>(std::size_t{n} + 1);
  cols[0] = n;
  Col* out = cols + 1;
  for_each_coded_column(row.code, row.code_items,
                        [&](ColIndex col) { *out++ = static_cast<Col>(col); });
  DecodedPivot<B>& d = g_reduce<B>.decoded[v];
  d = {cols, row.coefficients[0]};
  return d;
}

/// Adds m times the terms after the first of a coded row whose leading column is at acc.
/// Inlined by force, like add_pivot: beside the decoded kernel the compiler put them out of line
/// (callgrind qov_gbasis --index 1000000 noon-7, the reduction 263.5 M instructions with this one
/// out of line, 265.8 M with add_pivot out of line, 227.9 M inlined; 279.9 M before decoding).
template <EngineBuild B>
[[gnu::always_inline]] inline void lzw_basic_step_lin_d_2(Accum<B>* acc, std::uint64_t m,
                                                          const std::uint8_t* code, const Dom<B>* c,
                                                          std::int32_t items) {
  const Dom<B>* next = c + 1;
  for_each_coded_column(code, items, [&](ColIndex col) { add_product<B>(acc + col, m * *next++); });
}

/// The same over the n columns cols[1..n] of a decoded pivot (decode_pivot).
template <EngineBuild B, class Col>
inline void add_decoded(Accum<B>* acc, std::uint64_t m, const Col* cols, const Dom<B>* c) {
  const std::uint32_t n = cols[0];
  if constexpr (!B::kInteger) {
    static_assert(std::is_same_v<Col, std::uint16_t> && std::is_same_v<Accum<B>, std::uint64_t>);
    // m and the residues below 2^16
    scatter_add(acc, static_cast<std::uint32_t>(m), cols + 1, c + 1, n);
  } else {
    for (std::uint32_t j = 1; j <= n; ++j)
      add_product<B>(acc + cols[j], m * c[j]);
  }
}

/// Pivots of fewer code items than this stay coded (a single gap or run).  From 16 items down to
/// 2: qov_gbasis --index 1000000 katsura-10 user seconds, four runs alternated, 2.23-2.26 ->
/// 2.08-2.14 s, peak RSS unchanged (31.1 MB); noon-7 18.8 -> 19.1 MB, eco-12 and cyclic-8 +0.1 MB,
/// their times unchanged.  (Wide matrices, noon-8's, keep every pivot coded: at 32 bits a column
/// their decoding took its peak RSS from 57 to 74 MB.)
inline constexpr std::int32_t kDecodeFrom = 2;

/// Adds m times the terms after the first of pivot row v (index v of the matrix) to the work row
/// at acc, its first column, modulo prime k; decoded (kDecode: fewer than 2^16 columns) or coded
/// by its length.  A decoded pivot is read from its DecodedPivot entry alone, without the row
/// record and its residue pointers (their first touch was 7% of katsura-10's samples).
template <EngineBuild B, bool kDecode>
[[gnu::always_inline]] inline void add_pivot(Accum<B>* acc, std::uint64_t m, Row<B>* const* rows,
                                             std::int32_t v, std::uint32_t k) {
  if constexpr (kDecode) {
    const DecodedPivot<B>& d = g_reduce<B>.decoded[v];
    if (d.columns != nullptr) [[likely]] {
      add_decoded<B>(acc, m, d.columns, k == 0 ? d.first_prime : rows[v]->coefficients[k]);
      return;
    }
  }
  const Row<B>& pivot = *rows[v];
  if (!kDecode || pivot.code_items < kDecodeFrom)
    lzw_basic_step_lin_d_2<B>(acc, m, pivot.code, pivot.coefficients[k], pivot.code_items);
  else
    add_decoded<B>(acc, m, decode_pivot<B>(pivot, v).columns, pivot.coefficients[k]);
}

/// Clears accumulator 0, reduces 1, 2, ... and stops at the first non-zero one: its offset, or
/// 0 when the whole span is zero.
template <EngineBuild B>
inline std::int32_t distrib_basic_step_d_1(Accum<B>* acc, std::int32_t span, const Arith<B>& a) {
  acc[0] = 0;
  for (std::int32_t t = 1; t < span; ++t) {
    if (acc[t] == 0) {
      // Past a zero, the next non-zero found 64 bytes a test: the runs of zeros between a sparse
      // row's entries are long.  Four accumulators a test at every step cost katsura-8 and
      // cyclic-7 2% (callgrind qov_gbasis); past a zero only, noon-7 1248.9 M -> 1242.4 M
      // instructions, katsura-8 748.6 M -> 733.3 M, cyclic-7 882.4 M -> 869.0 M.
      t = next_nonzero(acc, t + 1, span) - 1;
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

/// For origin[c] == 0: the number of zeros from c on (below span).
template <class A>
[[nodiscard]] inline std::int32_t zero_run_length(const A* origin, std::int32_t c,
                                                  std::int32_t span) {
  return next_nonzero(origin, c + 1, span) - c;
}

/// Reduces rows[i] modulo the current prime by the pivots that precede it. On kPivot the row's
/// first column and span are its new ones and work + first column holds its reduced residues.
template <EngineBuild B, bool kDecode>
Outcome reduction_with(std::int32_t* table, Row<B>& row, Row<B>** rows, std::int32_t i,
                       Accum<B>* work) {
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
      // origin[0] is a residue already (put there by decompress_lzw or left reduced by
      // distrib_basic_step_d_1), so its remainder is a test, not a division: perf, qov_gbasis
      // katsura-10, 1.8% of the samples sat on that 64-bit division, under 0.4% on the test.
      const Dom<B> w = origin[0] < a.p ? static_cast<Dom<B>>(origin[0]) : a.reduce(origin[0]);
      if (w != 0)
        add_pivot<B, kDecode>(origin, a.p - w, rows, v, k);
      const std::int32_t f = distrib_basic_step_d_1<B>(origin, span, a);
      if (f > 0) {
        fc += f;
        span -= f;
        origin += f;
        continue;
      }
      // Replayed, the row survived modulo the prime that learned the trace: this prime is bad,
      // not the others of its batch, which would lose the row with it.
      if constexpr (B::kInteger)
        if (recorded != 0)
          bad_prime<B>(a.p, "Bad prime number bp=%u\n", a.p);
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
        add_pivot<B, kDecode>(origin + c, a.p - r, rows, u, k);
        continue;
      }
      survivors[n] = static_cast<ColIndex>(c);
      n += r != 0;
    }
    st.nsurvivors = n;
    return Outcome::kPivot;
  }
}

/// reduction with decoded pivots when the matrix has fewer than 2^16 columns.
template <EngineBuild B>
Outcome reduction(std::int32_t* table, Row<B>& row, Row<B>** rows, std::int32_t i, Accum<B>* work) {
  if (g_reduce<B>.narrow_columns)
    return reduction_with<B, true>(table, row, rows, i, work);
  return reduction_with<B, false>(table, row, rows, i, work);
}

} // namespace
} // namespace qov
