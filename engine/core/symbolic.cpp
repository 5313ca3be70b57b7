// Row selection, symbolic preprocessing and matrix construction of both builds.
#include "engine/core/symbolic.h"

#include "engine/core/column_code.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/matrix_row.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/pools.h"
#include "engine/core/reduce_hooks.h"
#include "engine/core/row_export.h"
#include "engine/core/seg_table.h"
#include "engine/core/shell_sort.h"
#include "engine/core/wide_reduction.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

extern "C" {
int Qov_int_want_very_quiet = 1;
int Qov_int_want_ignore_cste = 0;
int Qov_want_very_quiet = 1;
int Qov_want_ignore_cste = 0;
}

namespace qov {
namespace {

template <EngineBuild B> using Dom = typename B::Dom;

template <EngineBuild B> [[nodiscard]] std::uint32_t pass_prime_count() {
  return B::kInteger ? static_cast<std::uint32_t>(std::max(dom_state<B>.vectorize, 1)) : 1;
}

/// The row-count limits of one matrix: row i must stay below qov_max_index and below the room.
/// The room is printed as 0 when it is not positive.
template <EngineBuild B> struct RowLimits {
  std::uint32_t max_index;
  std::int64_t room;

  [[nodiscard]] std::uint32_t shown_room() const {
    return room > 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(room, 0xFFFFFFFF)) : 0;
  }
  /// The check after row i: over_max (with qov_max_index) and over_room (with the room) are
  /// the errors (1) and (2) for a step row, (3) and (4) for a reductor row.
  void check(std::uint32_t i, const char* over_max, const char* over_room) const {
    if (i < max_index && static_cast<std::int64_t>(i) < room)
      return;
    if (rows_pass_limit<B>())
      return;
    if (i >= max_index)
      fatal<B>(over_max, max_index, "\n");
    fatal<B>(over_room, shown_room(), "\n");
  }
  void check_step_row(std::uint32_t i) const {
    check(i, "Sorry max number of columns is set to %u in qov linear algebra package (1) !%s",
          "Sorry max number of columns is set to %u in qov linear algebra package (2) !%s");
  }
  void check_reductor_row(std::uint32_t i) const {
    check(i, "Sorry max number of columns is set to %u in qov linear algebra package (3) !%s",
          "Sorry max number of columns is set to %u in qov linear algebra package (4) !%s");
  }
};

/// Lookups whose start buckets are asked for ahead, in a row's run of terms.
inline constexpr std::uint32_t kLookahead = 16;

/// Hash code of a monomial of the table's matrix from its record head.
template <EngineBuild B> [[nodiscard]] inline std::uint32_t stored_hash(const ExpoWord* words) {
  return static_cast<std::uint32_t>(expos_of<B>(words)->hash);
}

/// Calls look(t, start) for the terms t = 1 .. nb - 1 of row's product cofactor x poly, start
/// being the term's start bucket.  kLookahead start buckets are computed and asked for ahead of
/// their lookups: the loads of the terms' hash codes and of their buckets overlap instead of
/// waiting one after the other.  qov_gbasis --index 1000000 noon-8, user seconds, five runs
/// alternated on the loaded machine: 3.03-3.19 -> 2.42-2.75 (perf put 26% of the symbolic step on
/// the first bucket reads); katsura-10 and eco-11 unchanged.  Asking for the bucket's stored
/// monomial too, one pass later, did not pay (noon-8 2.55-2.83 -> 2.58-2.95).
template <EngineBuild B, class Look>
inline void lookups_ahead(const MatrixRow<B>& row, const Table_de_Recherche* table, Look look) {
  const Dpol<B>* f = row.poly;
  std::uint32_t starts[kLookahead];
  for (std::uint32_t t0 = 1; t0 < f->nb; t0 += kLookahead) {
    const std::uint32_t n = std::min(kLookahead, f->nb - t0);
    for (std::uint32_t j = 0; j < n; ++j) {
      starts[j] = start_bucket<B>(row.hash, row.cofactor, f->monomials[t0 + j], table->prime);
      prefetch_bucket<B>(starts[j], table);
    }
    for (std::uint32_t j = 0; j < n; ++j)
      look(t0 + j, starts[j]);
  }
}

/// Enters cofactor x every term of f after the first, marking the new codes 0.
template <EngineBuild B>
void enter_tail(const MatrixRow<B>& row, Table_de_Recherche* table, std::int32_t* marks) {
  std::uint32_t code = 0;
  Expos<B>* mono = nullptr;
  lookups_ahead<B>(row, table, [&](std::uint32_t t, std::uint32_t start) {
    if (get_code_at<B>(start, row.cofactor, row.poly->monomials[t], table, code, mono))
      marks[code] = 0;
  });
}

/// The largest exponent of quotient x term over the terms of r when one does not fit its lane
/// (it would carry into the next slot), else 0. Lanes below half their range add without
/// carrying: only a product with a top bit set needs the exponents looked at one by one.
template <EngineBuild B>
[[nodiscard]] std::uint32_t product_overflow(const ExpoWord* quotient, const Dpol<B>* r) {
  const std::uint32_t words = expos_words<B>();
  ExpoWord seen = 0;
  for (std::uint32_t w = 0; w < words; ++w)
    seen |= quotient[w];
  for (std::uint32_t t = 0; t < r->nb; ++t)
    for (std::uint32_t w = 0; w < words; ++w)
      seen |= quotient[w] + r->monomials[t]->words()[w];
  if ((seen & ExposTraits<B>::kBorrowMask) == 0)
    return 0;
  std::uint32_t top = 0;
  const Slot slots = words * ExposTraits<B>::kLanesPerWord;
  for (std::uint32_t t = 0; t < r->nb; ++t)
    for (Slot k = 0; k < slots; ++k)
      top = std::max(top, extraire_Expos<B>(quotient, k) +
                              extraire_Expos<B>(r->monomials[t]->words(), k));
  return top > ExposTraits<B>::kLaneMask ? top : 0;
}

/// The largest exponent of f's terms when one passes the build's limit, else 0: only a term
/// with a lane's top bit set needs its exponents looked at one by one.
template <EngineBuild B> [[nodiscard]] std::uint32_t exponent_past_limit(const Dpol<B>* f) {
  const std::uint32_t words = expos_words<B>();
  ExpoWord seen = 0;
  for (std::uint32_t t = 0; t < f->nb; ++t)
    for (std::uint32_t w = 0; w < words; ++w)
      seen |= f->monomials[t]->words()[w];
  if ((seen & ExposTraits<B>::kBorrowMask) == 0)
    return 0;
  const Slot slots = words * ExposTraits<B>::kLanesPerWord;
  std::uint32_t top = 0;
  for (std::uint32_t t = 0; t < f->nb; ++t)
    for (Slot k = 0; k < slots; ++k)
      top = std::max(top, extraire_Expos<B>(f->monomials[t]->words(), k));
  return top;
}

/// Of the n reductors, one whose head divides m and has the largest total degree (the first of
/// them); n when none divides. The exponents of m may use their whole lane: compared one by one.
template <EngineBuild B>
[[nodiscard]] std::uint32_t largest_divisor(const ExpoWord* m, Dpol<B>* const* reductors,
                                            std::uint32_t n) {
  const Slot slots = expos_words<B>() * ExposTraits<B>::kLanesPerWord;
  std::uint32_t best = n, best_degree = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const ExpoWord* head = leading_words(reductors[i]);
    bool divides = true;
    for (Slot k = 0; k < slots && divides; ++k)
      divides = extraire_Expos<B>(head, k) <= extraire_Expos<B>(m, k);
    if (!divides)
      continue;
    const std::uint32_t d = TotalDegree<B>(head);
    if (best == n || d > best_degree) {
      best = i;
      best_degree = d;
    }
  }
  return best;
}

/// Numbers the m codes of the table by increasing monomial (comp5_Expos when strong): the
/// monomial at sorted position z gets column number z in its bucket, and code z's record then
/// names that bucket, so that the row export goes from a number to its monomial.  Monomials are
/// distinct, so the order is total and any exact sort gives the same numbers.
template <EngineBuild B> void number_columns(Table_de_Recherche* table, bool strong) {
  const std::uint32_t m = Max_Code(table);
  Bucket* bk = table->buckets();
  if (!strong && OrderKey<B>::fits()) {
    // Keys side by side instead of monomials behind pointers: callgrind qov_gbasis noon-7
    // 1360.0 M -> 1248.9 M instructions.
    struct Keyed {
      u128 key;
      std::uint32_t bucket;
    };
    Mark mark;
    save_gc_state<B>(mark);
    Keyed* keyed = zone_new_array<B, Keyed>(std::max<std::uint32_t>(m, 1));
    bool made = true;
    for (std::uint32_t k = 0; k < m && made; ++k) {
      const std::uint32_t b = bk[k].codes_bucket;
      keyed[k].bucket = b;
      made = OrderKey<B>::make(bk[b].monomial, keyed[k].key);
    }
    if (made) {
      std::sort(keyed, keyed + m, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
      for (std::uint32_t z = 0; z < m; ++z) {
        bk[z].codes_bucket = keyed[z].bucket;
        bk[keyed[z].bucket].column = z;
      }
      restore_gc_state<B>(mark);
      return;
    }
    restore_gc_state<B>(mark);
  }
  struct Entry {
    const ExpoWord* words;
    std::uint32_t bucket;
  };
  Entry* entries = zone_new_array<B, Entry>(m);
  for (std::uint32_t k = 0; k < m; ++k)
    entries[k] = {bk[bk[k].codes_bucket].monomial, bk[k].codes_bucket};
  if (strong)
    std::sort(entries, entries + m,
              [](const Entry& a, const Entry& b) { return comp5_Expos<B>(a.words, b.words) < 0; });
  else
    std::sort(entries, entries + m,
              [](const Entry& a, const Entry& b) { return comp_Expos<B>(a.words, b.words) < 0; });
  for (std::uint32_t z = 0; z < m; ++z) {
    bk[z].codes_bucket = entries[z].bucket;
    bk[entries[z].bucket].column = z;
  }
}

/// The coded row records of the R matrix row entries over C columns (relative_construire_Matrix).
/// Answers null after an interrupt.
template <EngineBuild B>
MatrixRowRecord<B>** relative_construire_Matrix(std::uint32_t R, std::uint32_t C,
                                                Table_de_Recherche* table) {
  auto& rows = g_step_tables<B>.matrix_row;
  const std::uint32_t nprimes = pass_prime_count<B>();
  std::uint32_t longest = 1;
  for (std::uint32_t r = 0; r < R; ++r)
    longest = std::max(longest, rows.at(r).poly->nb);
  auto* records = zone_new_array<B, MatrixRowRecord<B>>(R);
  auto** pointers = zone_new_array<B, MatrixRowRecord<B>*>(R);
  auto* positions = zone_new_array<B, ColIndex>(longest);
  for (std::uint32_t r = 0; r < R; ++r) {
    const MatrixRow<B>& e = rows.at(r);
    const Dpol<B>* f = e.poly;
    const std::uint32_t z = find_code<B>(e.hash, e.cofactor, f->monomials[0], table);
    if (stop_requested<B>())
      return nullptr;
    MatrixRowRecord<B>& rec = records[r];
    rec.origin[0] = 0;
    rec.origin[1] = e.to_reduce;
    rec.first_column = static_cast<std::int32_t>(C - z);
    rec.span = static_cast<std::int32_t>(z + 1);
    rec.second_key = static_cast<std::int32_t>(e.id);
    rec.to_reduce = e.to_reduce;
    rec.dense = 0;
    rec.code_kind = kCodeLzw;
    // The reduction rewrites the array pointers of the rows it reduces: those get their own.
    if (e.to_reduce) {
      rec.coefficients = zone_new_array<B, Dom<B>*>(nprimes);
      std::copy_n(f->coefs(), nprimes, rec.coefficients);
    } else {
      rec.coefficients = const_cast<Dom<B>**>(f->coefs());
    }
    positions[0] = 0;
    lookups_ahead<B>(e, table, [&](std::uint32_t t, std::uint32_t start) {
      positions[t] = z - find_code_at<B>(start, e.cofactor, f->monomials[t], table);
    });
    std::uint32_t bytes = 0;
    rec.code = compress_lzw<B>(std::span<const ColIndex>(positions, f->nb), rec.code_items, bytes);
    pointers[r] = &rec;
  }
  return pointers;
}

template <EngineBuild B>
std::int32_t linear_solve_entry(MatrixRowRecord<B>** rows, std::int32_t R, std::int32_t C,
                                std::int32_t M, Dpol<B>** out, Table_de_Recherche* table) {
  if constexpr (B::kInteger)
    return Qov_int_LINEAR_solve(rows, R, C, M, out, table);
  else
    return Qov_LINEAR_solve(rows, R, C, M, out, table);
}

template <EngineBuild B> [[nodiscard]] int& want_quiet() {
  return hooks::want_quiet<B>;
}

} // namespace

template <EngineBuild B>
std::uint32_t select_step_rows(Crit<B>*& pairs, Dpol<B>**& array, std::uint32_t len, bool grow) {
  StepTables<B>& tables = g_step_tables<B>;
  const std::uint32_t d = pairs->degree;
  std::uint32_t nrows = 0;
  auto place = [&](ExpoWord* cofactor, Dpol<B>* f) {
    if (std::uint64_t{len} + nrows >= hash_state<B>.qov_max_index) {
      Dpol<B>** larger = grow ? grow_reductor_array<B>(array, len + nrows) : nullptr;
      if (!larger)
        fatal<B>("Sorry max number of columns is set to %u in qov linear algebra package (1) !%s",
                 hash_state<B>.qov_max_index, "\n");
      array = larger;
    }
    array[len + nrows] = f;
    tables.expos.set(nrows, cofactor);
    tables.cboolean.set(nrows, 1);
    ++nrows;
  };
  bool first_pair = true;
  while (pairs && pairs->degree == d && (first_pair || limit_crit_pairs())) {
    first_pair = false;
    Crit<B>* lead = pairs;
    const std::uint32_t start = nrows;
    place(lead->cof1, lead->p);
    place(lead->cof2, lead->q);
    Crit<B>* c = lead->next;
    for (; c && c->degree == d && limit_crit_pairs() && eq_Expos<B>(c->lcm, lead->lcm);) {
      for (auto [cofactor, f] : {std::pair{c->cof1, c->p}, std::pair{c->cof2, c->q}}) {
        bool present = false;
        for (std::uint32_t j = start; j < nrows && !present; ++j)
          present = array[len + j]->id == f->id;
        if (present)
          pool_give<B>(PoolKind::Expos, cofactor);
        else
          place(cofactor, f);
      }
      Crit<B>* next = c->next;
      pool_give<B>(PoolKind::Expos, c->lcm);
      pool_give<B>(PoolKind::Crit, c);
      c = next;
    }
    pool_give<B>(PoolKind::Expos, lead->lcm);
    pool_give<B>(PoolKind::Crit, lead);
    pairs = c;
    // Rows without a cofactor first, then by increasing id; the first is the lcm's pivot.
    const std::uint32_t n = nrows - start;
    auto key_after = [&](std::uint32_t earlier, std::uint32_t later) {
      const bool ce = tables.expos.get(start + earlier) != nullptr;
      const bool cl = tables.expos.get(start + later) != nullptr;
      if (ce != cl)
        return ce;
      return array[len + start + earlier]->id > array[len + start + later]->id;
    };
    shell_sort(n, key_after, [&](std::uint32_t i, std::uint32_t j) {
      std::swap(array[len + start + i], array[len + start + j]);
      tables.expos.exchange(start + i, start + j);
    });
    tables.cboolean.set(start, 0);
  }
  return nrows;
}

template <EngineBuild B> void rehash_polys(Dpol<B>* const* polys, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i)
    set_hash_records<B>(polys[i]->monomials, polys[i]->nb);
}

template <EngineBuild B> Dpol<B>** grow_reductor_array(Dpol<B>** array, std::uint32_t used) {
  if (!raise_column_limit<B>())
    return nullptr;
  auto** larger = zone_new_array<B, Dpol<B>*>(hash_state<B>.qov_max_index);
  std::copy_n(array, used, larger);
  rehash_polys<B>(larger, used);
  return larger;
}

template <EngineBuild B>
std::uint32_t symbolic_reduction(std::uint32_t nrows, Dpol<B>** array, std::uint32_t nreductors,
                                 std::uint32_t position, std::int64_t room) {
  StepTables<B>& tables = g_step_tables<B>;
  StepSwitches<B>& sw = g_step<B>;
  // The final reduction (the strong order): its rows are the reductors, made affine.
  const bool final_reduction = sw.use_strong_order != 0;
  if constexpr (!B::kInteger)
    if (final_reduction && g_wide_final_reduction) {
      sw.use_strong_order = 0;
      return wide_full_reduction<B>(array + position, nrows, array + position);
    }
  Table_de_Recherche* table = hash_memory<B>.ptr_Base_Exposants;
  const RowLimits<B> limits{hash_state<B>.qov_max_index, room};
  empty_table<B>(table);
  auto& rows = tables.matrix_row;
  rows.forget();
  rows.reset();
  auto* marks = zone_new_array<B, std::int32_t>(table->prime);

  std::uint32_t R = 0, M = 0;
  std::uint32_t code = 0;
  Expos<B>* mono = nullptr;
  for (std::uint32_t j = 0; j < nrows; ++j) {
    const bool flag = tables.cboolean.get(j) != 0;
    ExpoWord* cofactor = tables.expos.get(j);
    Dpol<B>* f = array[position + j];
    const std::uint32_t h = cofactor ? hash_Expos<B>(cofactor, table->prime) : 0;
    if (stop_requested<B>())
      return 0;
    std::uint32_t id = get_new_symb<B>(1);
    if (!flag)
      id = f->id;
    const MatrixRow<B> row{f, cofactor, h, id, flag ? 1 : 0};
    rows.set(R, row);
    M += flag;
    get_code<B>(h, cofactor, f->monomials[0], table, code, mono);
    marks[code] = 1;
    enter_tail<B>(row, table, marks);
    limits.check_step_row(R);
    ++R;
  }

  // Codes found here are themselves looked at: the count grows during the loop. The divisor
  // search reads the reductors' heads from one flat array instead of through two pointers a
  // reductor: noon-8 modulo 65521 went from 10.4 s to 5.1 s of engine time (bench/README.md).
  // The bit-set index then tests 64 reductors a word: callgrind qov_gbasis noon-7 1647.4 M ->
  // 1408.7 M instructions (eco-10 -3.6%, katsura-8 and cyclic-7 -2% with the in-line poll);
  // noon-8 engine CPU 2.9 s -> 2.4 s.
  DivisorIndex<B> heads = make_divisor_index<B>(array, nreductors);
  // The final reduction's monomials are products whose lanes may pass half their range.
  heads.full_lanes = final_reduction;
  ExpoWord* quotient = nullptr;
  for (std::uint32_t k = 0; k < Max_Code(table); ++k) {
    if (marks[k] != 0)
      continue;
    if (stop_requested<B>())
      return 0;
    const ExpoWord* m = bucket_of_code(table, k).monomial;
    if (!quotient)
      quotient = static_cast<ExpoWord*>(pool_take<B>(PoolKind::Expos)); // raw words
    const std::uint32_t i = sw.use_strong_order != 0 && sw.largest_divisor != 0
                                ? largest_divisor<B>(m, array, nreductors)
                                : first_divisor<B>(m, heads);
    if (i == nreductors) {
      marks[k] = -1;
      continue;
    }
    Dpol<B>* r = array[i];
    (void)is_sub_in_place_Expos<B>(m, leading_words(r), quotient); // divides: the quotient
    // The final reduction works on affine monomials, whose products are bounded by no step
    // degree: the tail of a reductor of an elimination order may reach far above its head.
    // Its caller tries once more with the smallest cofactors, which keep the products low; where
    // even those pass the lanes, the prime-field build reduces in wider exponents (the integer
    // build's batch of primes cannot). With one block the order is degree-compatible: no product
    // passes the degree of the basis.
    if (sw.use_strong_order != 0 && expos_layout<B>.var_second_block != 0)
      if (const std::uint32_t e = product_overflow<B>(quotient, r)) {
        pool_give<B>(PoolKind::Expos, quotient);
        if (sw.largest_divisor != 0) {
          if constexpr (B::kInteger) {
            fatal<B>("The final reduction needs the exponent %u, above the %u that this build's "
                     "monomials hold\n",
                     e, static_cast<std::uint32_t>(ExposTraits<B>::kLaneMask));
          } else {
            sw.use_strong_order = 0;
            return wide_full_reduction<B>(array + position, nrows, array + position);
          }
        }
        sw.overflow = e;
        return 0;
      }
    marks[k] = 1;
    // The hash is linear in the exponents: the quotient's code comes from the two heads.
    const std::uint32_t p = table->prime;
    const std::uint32_t hm = stored_hash<B>(m);
    const auto hr = static_cast<std::uint32_t>(r->monomials[0]->hash);
    const std::uint32_t hq = hm >= hr ? hm - hr : hm + p - hr;
    (void)get_new_symb<B>(1); // the reductor row's holder id, then the reductor's own
    const MatrixRow<B> row{r, quotient, hq, r->id, 0};
    rows.set(R, row);
    quotient = nullptr;
    enter_tail<B>(row, table, marks);
    limits.check_reductor_row(R);
    ++R;
  }
  pool_give<B>(PoolKind::Expos, quotient);

  const std::uint32_t C = Max_Code(table);
  number_columns<B>(table, sw.use_strong_order != 0);
  sw.use_strong_order = 0;
  MatrixRowRecord<B>** records = relative_construire_Matrix<B>(R, C, table);
  if (!records || stop_requested<B>())
    return 0;
  if (!want_quiet<B>())
    QOV_WRITE(B, Output, "\nMatrix %u x %u x %u: ", R, C, M);
  if (g_log_streams<B>.want_pipe2)
    QOV_WRITE(B, Stderr, "(%ux%u)", R, C);
  auto** out = zone_new_array<B, Dpol<B>*>(std::max<std::uint32_t>(M, 1));
  const std::int32_t made =
      linear_solve_entry<B>(records, static_cast<std::int32_t>(R), static_cast<std::int32_t>(C),
                            static_cast<std::int32_t>(M), out, table);
  const auto c = static_cast<std::uint32_t>(std::max(made, 0));
  sw.nb_of_renormed = 0;
  for (std::uint32_t j = 0; j < c; ++j) {
    renorm_poly<B>(out[j]);
    array[position + j] = out[j];
  }
  if (sw.nb_of_renormed >= 1) {
    sw.want_automatique = 1;
    if (sw.nb_of_renormed >= 2)
      for (std::uint32_t j = 0; j < c; ++j)
        renorm_poly<B>(array[position + j]);
  }
  // A reduced basis past what a monomial holds is refused, never given. With one block (or an
  // empty second one) the order is degree-compatible: no term passes the degree of the basis.
  if (const Slot b1 = expos_layout<B>.var_second_block;
      final_reduction && b1 != 0 && b1 < expos_layout<B>.nb_of_affine_variables)
    for (std::uint32_t j = 0; j < c; ++j)
      if (const std::uint32_t e = exponent_past_limit<B>(array[position + j]))
        fatal_reduced_exponent<B>(e);
  return c;
}

template <EngineBuild B> ExpoWord* flat_leading_words(Dpol<B>* const* reductors, std::uint32_t n) {
  const std::uint32_t words = expos_words<B>();
  auto* flat = zone_new_array<B, ExpoWord>(std::max<std::size_t>(std::size_t{n} * words, 1));
  for (std::uint32_t i = 0; i < n; ++i)
    std::memcpy(flat + std::size_t{i} * words, leading_words(reductors[i]),
                words * sizeof(ExpoWord));
  return flat;
}

template <EngineBuild B>
DivisorIndex<B> make_divisor_index(Dpol<B>* const* reductors, std::uint32_t n) {
  DivisorIndex<B> x;
  x.n = n;
  x.flat = flat_leading_words<B>(reductors, n);
  const std::uint32_t words = expos_words<B>();
  const Slot slots = words * ExposTraits<B>::kLanesPerWord;
  auto* slot = zone_new_array<B, Slot>(std::max<Slot>(slots, 1));
  auto* top = zone_new_array<B, std::uint32_t>(std::max<Slot>(slots, 1));
  std::uint32_t used = 0;
  std::uint64_t set_count = 0;
  for (Slot s = 0; s < slots; ++s) {
    std::uint32_t t = 0;
    for (std::uint32_t i = 0; i < n; ++i)
      t = std::max(t, extraire_Expos<B>(x.flat + std::size_t{i} * words, s));
    if (t == 0)
      continue; // every head has 0 there: that slot never rules a head out
    slot[used] = s;
    top[used] = t;
    ++used;
    set_count += t;
  }
  x.chunks = (n + 63) / 64;
  if (set_count * x.chunks * sizeof(std::uint64_t) > g_max_divisor_index_bytes)
    return x; // no sets: the flat scan
  x.nslots = used;
  x.slot = slot;
  x.top = top;
  auto** sets = zone_new_array<B, const std::uint64_t*>(std::max<std::uint32_t>(used, 1));
  auto* bits = zone_new_array<B, std::uint64_t>(std::max<std::uint64_t>(set_count * x.chunks, 1));
  std::fill_n(bits, set_count * x.chunks, std::uint64_t{0});
  std::uint64_t* at = bits;
  for (std::uint32_t u = 0; u < used; ++u) {
    // Bit i in set e when head i has exactly e there (e < top), then each set takes in the ones
    // below it: at most e.
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t e = extraire_Expos<B>(x.flat + std::size_t{i} * words, slot[u]);
      if (e < top[u])
        at[std::size_t{e} * x.chunks + i / 64] |= std::uint64_t{1} << (i % 64);
    }
    for (std::uint32_t e = 1; e < top[u]; ++e)
      for (std::uint32_t c = 0; c < x.chunks; ++c)
        at[std::size_t{e} * x.chunks + c] |= at[std::size_t{e - 1} * x.chunks + c];
    sets[u] = at;
    at += std::size_t{top[u]} * x.chunks;
  }
  x.sets = sets;
  x.pick = zone_new_array<B, const std::uint64_t*>(std::max<std::uint32_t>(used, 1));
  return x;
}

template <EngineBuild B> std::uint32_t first_divisor(const ExpoWord* m, const DivisorIndex<B>& x) {
  if (!x.sets)
    return x.full_lanes ? first_divisor<B, true>(m, x.flat, x.n) : first_divisor<B>(m, x.flat, x.n);
  std::uint32_t picked = 0;
  for (std::uint32_t u = 0; u < x.nslots; ++u) {
    const std::uint32_t e = extraire_Expos<B>(m, x.slot[u]);
    if (e < x.top[u])
      x.pick[picked++] = x.sets[u] + std::size_t{e} * x.chunks;
  }
  for (std::uint32_t c = 0; c < x.chunks; ++c) {
    std::uint64_t w = ~std::uint64_t{0};
    for (std::uint32_t u = 0; u < picked && w != 0; ++u)
      w &= x.pick[u][c];
    if (c + 1 == x.chunks && x.n % 64 != 0)
      w &= (std::uint64_t{1} << (x.n % 64)) - 1; // bits past the last reductor
    if (w != 0)
      return c * 64 + static_cast<std::uint32_t>(std::countr_zero(w));
  }
  return x.n;
}

template <EngineBuild B> void renorm_poly(Dpol<B>* f) {
  // Only the homogenising slot survives in the common divisor g, so g is its smallest exponent.
  const Slot h = expos_layout<B>.nb_of_affine_variables;
  std::uint32_t e = ~std::uint32_t{0};
  for (std::uint32_t t = 0; t < f->nb && e != 0; ++t)
    e = std::min(e, extraire_Expos<B>(f->monomials[t]->words(), h));
  if (f->nb == 0 || e == 0)
    return;
  StepSwitches<B>& sw = g_step<B>;
  if (sw.want_automatique == 0) {
    ++sw.nb_of_renormed;
    return;
  }
  const std::uint32_t words = expos_words<B>();
  const std::uint32_t p = hash_state<B>.qov_hash_prime;
  for (std::uint32_t t = 0; t < f->nb; ++t) {
    auto* rec = static_cast<Expos<B>*>(pool_take<B>(PoolKind::Expos));
    std::memcpy(rec->words(), f->monomials[t]->words(), words * sizeof(ExpoWord));
    ranger_Expos<B>(rec->words(), extraire_Expos<B>(rec->words(), h) - e, h);
    rec->hash = hash_Expos<B>(rec->words(), p);
    f->monomials[t] = rec;
  }
}

template <EngineBuild B> void verifier_coherence(const std::uint32_t* values, std::uint32_t count) {
  if (count < 2)
    return;
  Mark mark;
  save_gc_state<B>(mark);
  auto* copy = zone_new_array<B, std::uint32_t>(count);
  std::copy_n(values, count, copy);
  std::sort(copy, copy + count);
  for (std::uint32_t i = 1; i < count; ++i)
    if (copy[i] == copy[i - 1])
      fatal<B>("incoherence dans data: %u = %u\n", copy[i], copy[i]);
  restore_gc_state<B>(mark);
}

template <EngineBuild B>
void compactify(std::uint8_t* buffer, std::uint32_t length, const std::uint32_t* positions,
                std::uint32_t count, std::int32_t& items, std::uint32_t& written) {
  std::uint8_t scratch[5];
  std::uint32_t at = 0;
  items = 0;
  for (std::uint32_t t = 1; t < count; ++t) {
    const std::uint32_t g = positions[t] - positions[t - 1];
    if (g > kMaxGap)
      fatal<B>("Very long jump not implemented [MSG4] !\n");
    // One gap or one run at a time, through the matrix rows' encoder.
    std::uint32_t last = t;
    if (g == 1)
      while (last + 1 < count && positions[last + 1] == positions[last] + 1 &&
             last - t + 1 < kMaxRun)
        ++last;
    const ColIndex local[2] = {0, g};
    std::int32_t n = 0;
    std::uint32_t bytes = 0;
    if (last > t) {
      scratch[0] = static_cast<std::uint8_t>(kRunByte + (last - t + 1));
      bytes = 1;
      n = 1;
    } else {
      bytes = encode_columns<B>(std::span<const ColIndex>(local, 2), scratch, n);
    }
    if (at + bytes >= length)
      fatal<B>("bug dans Qov(compact)\n");
    std::memcpy(buffer + at, scratch, bytes);
    at += bytes;
    items += n;
    t = last;
  }
  written = at;
}

#define QOV_SYMBOLIC_INSTANTIATE(B)                                                                \
  template std::uint32_t select_step_rows<B>(Crit<B>*&, Dpol<B>**&, std::uint32_t, bool);          \
  template void rehash_polys<B>(Dpol<B>* const*, std::uint32_t);                                   \
  template Dpol<B>** grow_reductor_array<B>(Dpol<B>**, std::uint32_t);                             \
  template std::uint32_t symbolic_reduction<B>(std::uint32_t, Dpol<B>**, std::uint32_t,            \
                                               std::uint32_t, std::int64_t);                       \
  template ExpoWord* flat_leading_words<B>(Dpol<B>* const*, std::uint32_t);                        \
  template DivisorIndex<B> make_divisor_index<B>(Dpol<B>* const*, std::uint32_t);                  \
  template std::uint32_t first_divisor<B>(const ExpoWord*, const DivisorIndex<B>&);                \
  template void renorm_poly<B>(Dpol<B>*);                                                          \
  template void verifier_coherence<B>(const std::uint32_t*, std::uint32_t);                        \
  template void compactify<B>(std::uint8_t*, std::uint32_t, const std::uint32_t*, std::uint32_t,   \
                              std::int32_t&, std::uint32_t&);
QOV_SYMBOLIC_INSTANTIATE(IntBuild)
QOV_SYMBOLIC_INSTANTIATE(ModpBuild)
#undef QOV_SYMBOLIC_INSTANTIATE

} // namespace qov

extern "C" {
void Qov_int_compactify(std::uint8_t* buffer, std::uint32_t length, const std::uint32_t* positions,
                        std::uint32_t count, std::int32_t* items, std::uint32_t* written) {
  qov::compactify<qov::IntBuild>(buffer, length, positions, count, *items, *written);
}
void Qov_compactify(std::uint8_t* buffer, std::uint32_t length, const std::uint32_t* positions,
                    std::uint32_t count, std::int32_t* items, std::uint32_t* written) {
  qov::compactify<qov::ModpBuild>(buffer, length, positions, count, *items, *written);
}
}
