// The F4 loop of both builds.
#include "engine/core/f4.h"

#include "engine/base/glue.h"
#include "engine/core/crit.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/hash_table.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/pools.h"
#include "engine/core/printers.h"
#include "engine/core/reduce_hooks.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "engine/core/seg_table.h"
#include "engine/core/shell_sort.h"
#include "engine/core/switch_scope.h"
#include "engine/core/symbolic.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qov {
namespace {

inline constexpr std::uint64_t kMaxSteps = 1000000000;

/// The fixed-name switches of one build.
struct LoopSwitches {
  int& very_quiet;
  int& ignore_cste;
  int& aggressive;
  int& aggressive2;
  std::int32_t& ignore_simulin;
};

template <EngineBuild B> LoopSwitches loop_switches() {
  if constexpr (B::kInteger)
    return {Qov_int_want_very_quiet, Qov_int_want_ignore_cste, Qov_int_want_aggressive,
            Qov_int_want_aggressive2, Qov_int_want_ignore_simulin};
  else
    return {Qov_want_very_quiet, Qov_want_ignore_cste, Qov_want_aggressive, Qov_want_aggressive2,
            Qov_want_ignore_simulin};
}

/// The integer value of VERBOSE (0 when unset or not a number; clamped to the int range).
int verbose_degree() {
  const char* text = std::getenv("VERBOSE");
  if (!text)
    return 0;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text)
    return 0;
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

template <EngineBuild B> [[nodiscard]] Slot extra_slot() {
  return expos_layout<B>.nb_of_affine_variables;
}

/// True when the monomial has every variable exponent 0 (the extra slot is not looked at).
template <EngineBuild B> [[nodiscard]] bool is_constant(const ExpoWord* words) {
  return is_eliminated_Expos<B>(words, 0, extra_slot<B>());
}

/// The leading monomial of f with its extra slot 0 divides m.
template <EngineBuild B>
[[nodiscard]] bool divides_ignoring_extra(const Dpol<B>* f, const ExpoWord* m) {
  const ExpoWord* a = leading_words(f);
  const Slot h = extra_slot<B>();
  constexpr unsigned kLanes = ExposTraits<B>::kLanesPerWord;
  ExpoWord acc = 0;
  for (std::uint32_t w = 0, n = expos_words<B>(); w < n; ++w) {
    ExpoWord b = a[w];
    if (w == h / kLanes)
      b &= ~slot_range_mask<B>(w, h, h + 1);
    acc |= m[w] - b;
  }
  return (acc & ExposTraits<B>::kBorrowMask) == 0;
}

template <EngineBuild B> [[nodiscard]] bool interrupt_pending() {
  return stop_flag<B>() != 0;
}

/// Writes the prime-field step summary: new basis elements of total degree 1 to 4.
template <EngineBuild B> void degree_summary(Dpol<B>* const* basis, std::uint32_t count) {
  int per_degree[5] = {};
  for (std::uint32_t i = 0; i < count; ++i)
    if (basis[i]->new_flag) {
      const std::uint32_t d = TotalDegree<B>(leading_words(basis[i]));
      if (d >= 1 && d <= 4)
        ++per_degree[d];
    }
  QOV_WRITE(B, Stderr, "{%d", per_degree[1]);
  QOV_WRITE(B, Stderr, ",%d", per_degree[2]);
  QOV_WRITE(B, Stderr, ",%d", per_degree[3]);
  QOV_WRITE(B, Stderr, ",%d", per_degree[4]);
  QOV_WRITE(B, Stderr, "}");
}

/// Keeps a minimal set of leading monomials (extra slot ignored): a backward pass, then a forward
/// pass.  Answers the new count.
template <EngineBuild B> std::uint32_t minimal_leading(Dpol<B>** basis, std::uint32_t count) {
  std::uint32_t w = count;
  for (std::uint32_t i = count; i-- > 0;)
    if (!is_reducible<B>(basis[i], basis + w, count - w))
      basis[--w] = basis[i];
  const std::uint32_t kept = count - w;
  std::memmove(basis, basis + w, kept * sizeof(Dpol<B>*));
  std::uint32_t k = 0;
  for (std::uint32_t i = 0; i < kept; ++i)
    if (!is_reducible<B>(basis[i], basis, k))
      basis[k++] = basis[i];
  return k;
}

/// The largest exponent of f's terms.
template <EngineBuild B> [[nodiscard]] std::uint32_t top_exponent(const Dpol<B>* f) {
  const Slot slots = expos_words<B>() * ExposTraits<B>::kLanesPerWord;
  std::uint32_t top = 0;
  for (std::uint32_t t = 0; t < f->nb; ++t)
    for (Slot k = 0; k < slots; ++k)
      top = std::max(top, extraire_Expos<B>(f->monomials[t]->words(), k));
  return top;
}

/// Runs a matrix step (step(), which builds and reduces one matrix above a mark it saves itself)
/// with the tables grown on demand.  Rows past the column limit or the room stay where they are
/// (raise_after is then set: the caller raises the limit outside the step's mark).  A full
/// monomial table throws the matrix away: Z1 is cut back to mark, the polynomial counter set back
/// (so the ids are those of a run with the larger limit from the start), the limit raised
/// (grow(), which rehashes what the next attempt uses) and the step built again.  At the largest
/// limit the step's errors are fatal as they stand.  Answers step()'s result.
template <EngineBuild B, class Step, class Grow>
std::uint32_t grown_step(Mark& mark, Step step, Grow grow, bool& raise_after) {
  const std::uint32_t counter = g_poly_counter<B>;
  SwitchScope growth; // off again however the step ends
  growth.keep(g_column_growth<B>);
  for (;;) {
    g_column_growth<B> = hash_state<B>.qov_max_index < kMaxIndexOption ? 1 : 0;
    try {
      const std::uint32_t c = step();
      raise_after = g_column_growth<B> == 2;
      g_column_growth<B> = 0;
      return c;
    } catch (const ColumnLimitReached&) {
      g_column_growth<B> = 0;
      restore_gc_state<B>(mark);
      set_new_symb<B>(counter);
      grow();
      save_gc_state<B>(mark);
    }
  }
}

/// The final full reduction of the basis ("Mingbasis2"): the extra slot set to 0 everywhere and
/// every element reduced by the others in one matrix with the affine column order.
template <EngineBuild B> std::uint32_t full_reduction(Dpol<B>** basis, std::uint32_t count) {
  const LoopSwitches sw = loop_switches<B>();
  const Slot h = extra_slot<B>();
  for (std::uint32_t i = 0; i < count; ++i) {
    Dpol<B>* f = basis[i];
    for (std::uint32_t t = 0; t < f->nb; ++t)
      ranger_Expos<B>(f->monomials[t]->words(), 0, h);
  }
  rehash_polys<B>(basis, count);
  // The rows go after the basis in a scratch array of count + room entries.  Too little room is
  // the error the preprocessing would raise at the first row past the room, unless the limit
  // can be raised.
  auto room = [](std::uint32_t n) {
    return std::int64_t{hash_state<B>.qov_max_index} - 2 * std::int64_t{n};
  };
  while (std::int64_t{count} > room(count)) {
    if (!raise_column_limit<B>()) {
      const std::int64_t r = room(count);
      fatal<B>("Sorry max number of columns is set to %u in qov linear algebra package (2) !%s",
               r > 0 ? static_cast<std::uint32_t>(r) : 0u, "\n");
    }
    rehash_polys<B>(basis, count);
  }
  Dpol<B>** array = nullptr;
  StepTables<B>& tables = g_step_tables<B>;
  auto make_array = [&] {
    array = zone_new_array<B, Dpol<B>*>(static_cast<std::uint64_t>(count + room(count)));
    for (std::uint32_t i = 0; i < count; ++i) {
      array[i] = basis[i];
      array[count + i] = basis[i];
      tables.cboolean.set(i, 1);
      tables.expos.set(i, nullptr);
    }
  };
  make_array();
  Mark mark;
  save_gc_state<B>(mark);
  if (!hooks::want_quiet<B>)
    QOV_WRITE(B, Output, "[<-]");
  QOV_WRITE(B, Stderr, "Mingbasis2\n");
  bool raise_after = false;
  StepSwitches<B>& step = g_step<B>;
  // The matrix's own settings: the affine column order and the divisor choice (back as found),
  // the trace off (cleared at the end, even when the caller had set it).
  SwitchScope kept;
  kept.end_with(sw.ignore_simulin, 0);
  kept.keep(step.use_strong_order);
  kept.keep(step.largest_divisor);
  kept.keep(step.overflow);
  const std::uint32_t c = grown_step<B>(
      mark,
      [&] {
        const std::uint32_t counter = g_poly_counter<B>;
        step.largest_divisor = 0;
        step.overflow = 0;
        step.use_strong_order = 1;
        sw.ignore_simulin = 1;
        std::uint32_t made = symbolic_reduction<B>(count, array, count, count, room(count));
        if (step.overflow != 0) {
          // A reductor's tail of an elimination order can lie far above its head, and the first
          // divisor's products passed what a monomial holds: again, each monomial reduced by
          // the head of largest degree, which takes the products down before they climb.
          restore_gc_state<B>(mark);
          set_new_symb<B>(counter);
          step.use_strong_order = 1;
          step.largest_divisor = 1;
          made = symbolic_reduction<B>(count, array, count, count, room(count));
          for (std::uint32_t j = 0; j < made; ++j)
            if (const std::uint32_t e = top_exponent<B>(array[count + j]);
                e > ExposTraits<B>::kMaxExponent)
              fatal<B>("The reduced basis needs the exponent %u, above the %u that this build's "
                       "monomials hold\n",
                       e, ExposTraits<B>::kMaxExponent);
        }
        kept.restore();
        return made;
      },
      [&] {
        kept.restore();
        if (!raise_column_limit<B>())
          fatal<B>("Sorry max number of columns is set to %u in qov linear algebra package (2) !%s",
                   0u, "\n"); // not reached: the step is not retried at the largest limit
        rehash_polys<B>(basis, count);
        make_array();
      },
      raise_after);
  restore_gc_state<B>(mark);
  for (std::uint32_t j = 0; j < c; ++j)
    basis[j] = array[count + j];
  if (raise_after && raise_column_limit<B>())
    rehash_polys<B>(basis, c);
  return c;
}

} // namespace

template <EngineBuild B> std::uint32_t homogenise_input(Dpol<B>* f) {
  std::uint32_t top = 0;
  for (std::uint32_t t = 0; t < f->nb; ++t)
    top = std::max(top, TotalDegree<B>(f->monomials[t]->words()));
  const std::uint32_t words = expos_words<B>();
  for (std::uint32_t t = 0; t < f->nb; ++t) {
    const std::uint32_t d = TotalDegree<B>(f->monomials[t]->words());
    if (d == top)
      continue;
    auto* rec = static_cast<Expos<B>*>(pool_take<B>(PoolKind::Expos));
    std::memcpy(rec->words(), f->monomials[t]->words(), words * sizeof(ExpoWord));
    ranger_add_Expos<B>(rec->words(), top - d, extra_slot<B>());
    f->monomials[t] = rec;
  }
  return top;
}

template <EngineBuild B>
std::uint32_t gbasis(Dpol<B>** inputs, std::uint32_t n, Dpol<B>** result, double* time) {
  const int verbose = verbose_degree();
  const double start = cpu_seconds();
  const LoopSwitches sw = loop_switches<B>();
  auto finish = [&](std::uint32_t count) {
    if (time)
      *time = cpu_seconds() - start;
    return count;
  };
  // Zero inputs have no leading term: the zero polynomial adds nothing to the ideal.
  std::uint32_t m = 0;
  for (std::uint32_t i = 0; i < n; ++i)
    if (inputs[i] && inputs[i]->nb > 0)
      inputs[m++] = inputs[i];
  n = m;
  if (n == 0)
    return finish(0);
  for (std::uint32_t i = 0; i < n; ++i) {
    homogenise_input<B>(inputs[i]);
    inputs[i]->input_flag = 1;
  }
  shell_sort(
      n,
      [inputs](std::uint32_t earlier, std::uint32_t later) {
        const ExpoWord* a = leading_words(inputs[earlier]);
        const ExpoWord* b = leading_words(inputs[later]);
        const std::uint32_t da = TotalDegree<B>(a), db = TotalDegree<B>(b);
        if (da != db)
          return da < db;
        const int c = comp_Expos<B>(a, b);
        if (c != 0)
          return c > 0;
        return inputs[later]->id > inputs[earlier]->id;
      },
      [inputs](std::uint32_t i, std::uint32_t j) { std::swap(inputs[i], inputs[j]); });

  Crit<B>* pairs = nullptr;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    monic_arrays<B>(inputs[i]->coefs(), inputs[i]->nb);
    count = join_pairs_and_basis<B>(inputs[i], pairs, result, count);
  }
  // A basis that the array of reductors could not hold raises the limit as a step would, before
  // the monomials are hashed for its P (the joining above reads no hash code).  Every input is
  // hashed, not only the basis: an input that left the basis can still be in a pair.  Once this
  // run has raised the limit, it raises it again before the monomial table of the last matrix's
  // size is half full: a table past its largest power of two probes all P buckets (up to 100%
  // full), and the next, larger, matrix would rebuild at the full table.
  bool grown = false;
  while (count >= hash_state<B>.qov_max_index && raise_column_limit<B>())
    grown = true;
  rehash_polys<B>(inputs, n);
  // The P the inputs were hashed for: a raise rehashes only the reductors and the step's rows,
  // and an input that left the basis at the start can still be in a pending pair.
  std::uint32_t inputs_prime = hash_state<B>.qov_hash_prime;

  auto** reductors_array = zone_new_array<B, Dpol<B>*>(hash_state<B>.qov_max_index);
  StepTables<B>& tables = g_step_tables<B>;
  tables.forget_all();
  tables.indexes.reset();
  tables.cboolean.reset();
  tables.expos.reset();
  std::uint32_t len = 0;
  reductors<B>(reductors_array, len, result, count, hash_state<B>.qov_max_index);

  for (std::uint64_t step = 0;
       pairs && pairs->degree <= static_cast<std::uint32_t>(crit_state<B>.Dlim) && step < kMaxSteps;
       ++step) {
    if (stop_requested<B>())
      break;
    const std::uint32_t d = pairs->degree;
    if (d > ExposTraits<B>::kMaxExponent)
      fatal<B>("You should recompile with BIGNNI=1 (degree =%u)\n", d);
    if (sw.very_quiet == 0 || g_log_streams<B>.want_pipe2)
      QOV_WRITE(B, Infos, "[%u]", d);
    const std::uint32_t nrows = select_step_rows<B>(pairs, reductors_array, len);
    // After the selection, which can raise the limit itself: a row of a stale input would enter
    // its monomials under another start bucket and tag, that is in columns of their own.
    if (inputs_prime != hash_state<B>.qov_hash_prime) {
      rehash_polys<B>(inputs, n);
      inputs_prime = hash_state<B>.qov_hash_prime;
    }

    Mark mark;
    save_gc_state<B>(mark);
    SwitchScope kept; // the step's aggressive run length
    kept.keep(sw.aggressive);
    kept.keep(sw.aggressive2);
    bool raise_after = false;
    const std::uint32_t c = grown_step<B>(
        mark,
        [&] {
          const std::uint32_t max_index = hash_state<B>.qov_max_index;
          const std::int64_t room = std::int64_t{max_index} - len - nrows;
          // The per-degree limits of the aggressive mode are all 0.
          sw.aggressive2 = sw.aggressive && d < 1000 ? 0 : static_cast<int>(max_index);
          return symbolic_reduction<B>(nrows, reductors_array, len, len, room);
        },
        [&] {
          kept.restore();
          Dpol<B>** larger = grow_reductor_array<B>(reductors_array, len + nrows);
          if (!larger) // not reached: the step is not retried at the largest limit
            fatal<B>("Not enough memory for the table of reductors!\n");
          reductors_array = larger;
          grown = true;
        },
        raise_after);
    kept.restore();
    restore_gc_state<B>(mark);
    const Table_de_Recherche* table = hash_memory<B>.ptr_Base_Exposants;
    if (grown && std::uint64_t{Max_Code(table)} * 2 > table->prime)
      raise_after = true;
    if (raise_after) { // the new polynomials (after the reductors) are copied and rehashed too
      if (Dpol<B>** larger = grow_reductor_array<B>(reductors_array, len + c))
        reductors_array = larger;
      grown = true;
    }

    Dpol<B>** fresh = reductors_array + len;
    if (static_cast<std::int64_t>(d) == verbose) {
      QOV_WRITE(B, Output, "\n");
      for (std::uint32_t j = 0; j < c; ++j) {
        if (fresh[j]->new_flag)
          QOV_WRITE(B, Output, "Base ");
        see_Dpol<B>(fresh[j]);
        QOV_WRITE(B, Output, "\n");
      }
    }
    for (std::uint32_t j = 0; j < c; ++j) {
      Dpol<B>* f = fresh[j];
      if (!f->new_flag)
        continue;
      if (is_constant<B>(leading_words(f))) {
        if (sw.ignore_cste) {
          QOV_WRITE(B, Stderr, "!");
          if (count >= kBasisCapacity)
            fatal<B>("Not enough memory to store the result (base) !%s", "\n");
          result[count] = f;
          return finish(count + 1);
        }
        result[0] = f;
        QOV_WRITE(B, Infos, "\n#C Dimension: -1, Degree: -1\n");
        return finish(1);
      }
      count = join_pairs_and_basis<B>(f, pairs, result, count);
    }
    reductors<B>(reductors_array, len, fresh, c, hash_state<B>.qov_max_index);
    if constexpr (!B::kInteger)
      degree_summary<B>(result, count);
  }
  if (interrupt_pending<B>())
    return finish(0);

  if constexpr (B::kInteger)
    if (g_step<B>.want_eliminated)
      count = restriction<B>(result, count);
  QOV_WRITE(B, Infos, "\n");
  count = minimal_leading<B>(result, count);
  if (sw.very_quiet == 0)
    QOV_WRITE(B, Output_string, "\n");
  if (!hooks::want_quiet<B>)
    QOV_WRITE(B, Output, "Collect %u pols\n", count);
  if (!interrupt_pending<B>() && g_step<B>.want_mingbasis_strong)
    count = full_reduction<B>(result, count);
  return finish(interrupt_pending<B>() ? 0 : count);
}

template <EngineBuild B> std::uint32_t restriction(Dpol<B>** array, std::uint32_t count) {
  const Slot b1 = expos_layout<B>.var_second_block;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Dpol<B>* f = array[i];
    bool free_of_block = true;
    for (std::uint32_t t = 0; t < f->nb && free_of_block; ++t)
      free_of_block = is_eliminated_Expos<B>(f->monomials[t], 1, b1);
    if (free_of_block)
      array[kept++] = array[i];
  }
  if (!hooks::want_quiet<B>)
    QOV_WRITE(B, Output, "\nRestriction a %u pols\n", kept);
  return kept;
}

template <EngineBuild B>
int is_reducible(const Dpol<B>* f, Dpol<B>* const* array, std::uint32_t count) {
  const ExpoWord* m = leading_words(f);
  for (std::uint32_t i = 0; i < count; ++i)
    if (divides_ignoring_extra<B>(array[i], m))
      return 1;
  return 0;
}

template <EngineBuild B> Dpol<B>* coeff_Dpol(Dpol<B>* f) {
  if (!f || f->nb <= 1)
    return nullptr;
  const Expos<B>* lead = f->monomials[0];
  if (is_eliminated_Expos<B>(lead, 1, expos_layout<B>.var_second_block))
    return nullptr;
  std::uint32_t t = 1;
  while (t < f->nb && equal_block1_Expos<B>(lead, f->monomials[t]->words()))
    ++t;
  f->nb = t;
  return t == 1 ? nullptr : f;
}

#define QOV_F4_INSTANTIATE(B)                                                                      \
  template std::uint32_t gbasis<B>(Dpol<B>**, std::uint32_t, Dpol<B>**, double*);                  \
  template std::uint32_t restriction<B>(Dpol<B>**, std::uint32_t);                                 \
  template std::uint32_t homogenise_input<B>(Dpol<B>*);                                            \
  template int is_reducible<B>(const Dpol<B>*, Dpol<B>* const*, std::uint32_t);                    \
  template Dpol<B>* coeff_Dpol<B>(Dpol<B>*);
QOV_F4_INSTANTIATE(IntBuild)
QOV_F4_INSTANTIATE(ModpBuild)
#undef QOV_F4_INSTANTIATE

} // namespace qov
