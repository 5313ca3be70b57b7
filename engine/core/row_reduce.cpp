// Row reduction modulo a vector of primes, written once for both builds. Work memory (pivot
// table, work row, new codes and arrays) comes from the current zone and goes back with one
// release; accumulators are reduced only when their column is read.
#include "engine/core/row_reduce.h"

#include "engine/core/engine_state.h"
#include "engine/core/reduce_prime_group.h"
#include "engine/core/shell_sort.h"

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

/// Checks, in batch order, what the further prime k met against the first prime's result (the
/// messages of the one-prime kernel, in its order) and absorbs its residues.
template <EngineBuild B>
void take_further_prime(std::uint32_t k, const Arith<B>& a, bool replay, std::uint32_t recorded,
                        std::int32_t lead, std::int32_t span, std::int32_t span0, std::int32_t i,
                        Accum<B>* column0, std::uint32_t stride, PatternMerge<B>& merge) {
  if ((replay && recorded == 0) || lead < 0)
    bad_prime<B>(a.p, "Bad prime number bp=%u\n", a.p);
  const std::int32_t span_k = span - lead;
  warn_span_once<B>(recorded, span_k, a.p);
  if (span_k != span0)
    bad_prime<B>(a.p, "Cas complique line %d for p[%d]=%u\n", i, static_cast<int>(k), a.p);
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
        bad_prime<B>(st.arith.p, "Bad prime number bp=%u\n", st.arith.p);
      if (row.span != span0)
        bad_prime<B>(st.arith.p, "Cas complique line %d for p[%d]=%u\n", i, static_cast<int>(k),
                     st.arith.p);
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

/// Adds w times the unreduced row (its saved header: the row vanished modulo the first prime)
/// modulo prime k to the sum z, indexed by column, for a w drawn from the scope's weights.
template <EngineBuild B>
void add_vanished(Accum<B>* z, const Row<B>& row, const SavedHeader& saved, std::uint32_t k) {
  if constexpr (B::kInteger) {
    std::uint64_t& s = g_reduce<B>.confirm_weights; // xorshift64*
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    const std::uint64_t w = (s * 2685821657736338717ull) % g_reduce<B>.primes[k];
    const Dom<B>* c = row.coefficients[k];
    Accum<B>* origin = z + saved.first_column;
    add_product<B>(origin, w * c[0]);
    const Dom<B>* next = c + 1;
    for_each_coded_column(row.code, saved.code_items,
                          [&](ColIndex col) { add_product<B>(origin + col, w * *next++); });
  }
}

/// Reduces the sum z (columns 1..C) modulo prime k by every pivot of the matrix, leaving it
/// zero: kVanished when it is in their span, kPivot at a column without a pivot.
template <EngineBuild B, bool kDecode>
Outcome reduce_by_all_pivots(const std::int32_t* table, Row<B>** rows, Accum<B>* z, std::int32_t C,
                             std::uint32_t k) {
  context<B>(k);
  const Arith<B> a = g_reduce<B>.arith;
  Outcome out = Outcome::kVanished;
  for (std::int32_t c = 1; c <= C; ++c) {
    if (z[c] == 0) {
      c = next_nonzero(z, c + 1, C + 1) - 1;
      continue;
    }
    const Dom<B> w = a.reduce(z[c]);
    z[c] = 0;
    if (w == 0 || out != Outcome::kVanished)
      continue;
    if (stop_requested<B>()) {
      out = Outcome::kInterrupted;
      continue;
    }
    if (table[c] < 0)
      out = Outcome::kPivot;
    else
      add_pivot<B, kDecode>(z + c, a.p - w, rows, table[c], k);
  }
  context<B>(0);
  return out;
}

/// After the rows of a matrix are handled: the weighted sum of the rows that vanished modulo the
/// first prime must vanish modulo prime k by the pivots; else the first prime (which dropped a
/// row that is not zero over Q) is a bad prime.  false after an interrupt.
template <EngineBuild B>
bool check_vanished_sum(const std::int32_t* table, Row<B>** rows, Accum<B>* z, std::int32_t C,
                        std::uint32_t k) {
  const std::uint32_t p0 = g_reduce<B>.primes[0];
  const Outcome r = g_reduce<B>.narrow_columns
                        ? reduce_by_all_pivots<B, true>(table, rows, z, C, k)
                        : reduce_by_all_pivots<B, false>(table, rows, z, C, k);
  if (r == Outcome::kPivot)
    bad_prime<B>(p0, "Bad prime number bp=%u\n", p0);
  return r != Outcome::kInterrupted;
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
  st.narrow_columns = C < 65536;
  st.decoded = nullptr; // read only when the pivots are decoded
  if (st.narrow_columns) {
    st.decoded = zone_new_array<B, DecodedPivot<B>>(static_cast<std::size_t>(std::max(R, 1)));
    std::fill_n(st.decoded, std::max(R, 1), DecodedPivot<B>{nullptr, nullptr});
  }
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

  // Outside a replay the rows that vanish modulo the first prime are confirmed by another prime,
  // through their weighted sum modulo it (zero between matrices, like the work row).
  const std::uint32_t confirm =
      st.confirm_vanished < st.nprimes && !replaying<B>() ? st.confirm_vanished : 0;
  Accum<B>* vanished = nullptr;
  if (confirm != 0) {
    vanished = zone_new_array<B, Accum<B>>(static_cast<std::size_t>(C) + 1);
    std::memset(static_cast<void*>(vanished), 0,
                sizeof(Accum<B>) * (static_cast<std::size_t>(C) + 1));
  }
  bool any_vanished = false;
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
      if (confirm != 0) {
        add_vanished<B>(vanished, row, saved, confirm);
        any_vanished = true;
      }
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
  if (any_vanished && !check_vanished_sum<B>(table, rows, vanished, C, confirm)) {
    restore_gc_state<B>(mark);
    return 0;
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
    qov::product_modulo_monic(qov::dom_memory<qov::IntBuild>.Primes[k], A, B, D, out,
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
