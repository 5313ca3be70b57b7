// What the SUGAR package keeps per build between and during runs (labels, the one-shot report
// request, the replay channels, the dimension global with the solution count behind it, the
// mark of a run an interrupt stopped and the record of what is known of the last list a basis
// computation returned), what the loop needs of a build beyond the
// pairs (pure powers, quotients of monomials, the debug form), and the reduction kernel of the
// family behind one adapter. A reset of a build is one assignment of its state.
#pragma once

#include "algorithms/sugar_pairs.h"
#include "domains/exponent_forms.h"
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "runtime/bus.h"
#include "runtime/hooks.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

/// Extra CPU time of a basis computation, shared by both builds and read by the server, which
/// clears it (0.0 at load).
extern float aux_cpu;

namespace qov::sugar {

class HistoryWriter;

/// What is known of the list the last basis computation returned, beside the mark of an
/// interrupt (SugarState::stopped): set by the code that made the list (the loop, the front end,
/// the intersection and the quotients), reset by the front end at each call. A list is the
/// basis of its ideal only where whole() holds; it is then reduced unless may_be_unreduced.
struct ListFacts {
  bool cut = false;     ///< the -dGrob window (-fake's too) left out a pair its criteria kept
  bool no_loop = false; ///< -mingbasis: the inputs only minimised by leading monomials
  bool may_be_unreduced = false; ///< the reduction skipped, a constant or a divisor's factor left
  bool other_list = false;       ///< -diff's derivatives in front, generators, a strict quotient
  [[nodiscard]] bool whole() const { return !cut && !no_loop && !other_list; }
  /// What a list built from two such lists keeps of both: a part left out stays left out.
  void add(const ListFacts& o) {
    cut = cut || o.cut;
    no_loop = no_loop || o.no_loop;
    other_list = other_list || o.other_list;
  }
};

/// Everything one build of the package keeps; a reset is one assignment.
template <class F> struct SugarState {
  const char* info_string = nullptr;   ///< label of the step in progress; null outside a run
  int want_show_info = 0;              ///< one-shot request of a progress line (status report)
  char symbol_nil_syz = '*';           ///< printed for a pair that reduces to zero
  RCBUS* hist_read = nullptr;          ///< replay history being read ("wz.Rhistory"), or null
  HistoryWriter* hist_write = nullptr; ///< replay history being written ("wz.Whistory.gz"), or null
  int hist_read_EOF = 0;               ///< the replay met its end (or never opened)
  int dim_of_basis = -1;               ///< -2 during a run, -1 open staircase, 0 unit ideal, count
  std::uint64_t solutions = 0;         ///< the count itself when dim_of_basis holds INT32_MAX
  bool stopped = false;                ///< the last run ended at an interrupt: its basis is partial
  ListFacts facts{};                   ///< what is known of the last list returned
  int maxi_bignum = 0;                 ///< cleared at each run; nothing reads it
  bool initialised = false;            ///< init_SUGAR ran
};
template <class F> inline constinit SugarState<F> sugar_state{};

/// What the loop needs of a build's exponents beyond the pairs' PairExp.
template <class F> struct LoopExp;

template <> struct LoopExp<qov::fam::BigDexpVgf> {
  [[nodiscard]] static std::uint32_t nvars() { return Nombre_variables_BigDexp(); }
  /// The length of the first block of the term order (one block: 0).
  [[nodiscard]] static std::uint32_t first_block() { return 0; }
  /// The variable of a pure power (its exponent into e), else -1.
  [[nodiscard]] static int power(const ExpWord* m, int& e) { return is_power_BigDexp(m, e); }
  /// out := a / b (b divides a).
  static void quotient(const ExpWord* a, const ExpWord* b, ExpWord* out) {
    (void)sub_BigDexp(a, b, out);
  }
  static void zprint(const ExpWord* m) { (void)zprint_BigDexp(m); }
};

template <> struct LoopExp<qov::fam::DrldrlGfc> {
  [[nodiscard]] static std::uint32_t nvars() { return Nombre_variables_DRLDRL(); }
  [[nodiscard]] static std::uint32_t first_block() { return internal_nb_var_block1_DRLDRL; }
  [[nodiscard]] static int power(const ExpWord* m, int& e) { return is_power_DRLDRL(m, e); }
  static void quotient(const ExpWord* a, const ExpWord* b, ExpWord* out) {
    (void)sub_DRLDRL(a, b, out);
  }
  static void zprint(const ExpWord* m) { (void)zprint_DRLDRL(m); }
};

/// The family's reduction kernel on f and g without headers, lm(g) dividing lm(f); f consumed,
/// g kept: f - lc(f)·x^(lm f - lm g)·g (monic: fatal unless lc(g) is 1) and the same with the
/// factor lc(f)/lc(g) (non-monic).
template <class F> struct Kernel {
  using Node = typename F::Node;
  [[nodiscard]] static Node* monic(Node* f, const Node* g) { return qov::fam::reduce<F>(f, g); }
  [[nodiscard]] static Node* nonmonic(Node* f, const Node* g) {
    return qov::fam::reduce_nonmonic<F>(f, g);
  }
};

/// The dimension global of st from a count of is_dim0_wide (none: not zero-dimensional): the
/// count, held as INT32_MAX above it, and the count itself beside it; answers the count (0
/// without one).
template <class F> std::uint64_t note_count(SugarState<F>& st, std::optional<std::uint64_t> count) {
  st.solutions = count.value_or(0);
  st.dim_of_basis = count ? static_cast<int>(std::min<std::uint64_t>(*count, INT32_MAX)) : -1;
  return st.solutions;
}

/// A count of solutions as text: the number, or "more than 18446744073709551614" when 64 bits
/// do not hold it (qov::fam::kCountTooLarge).
[[nodiscard]] inline std::string count_text(std::uint64_t count) {
  if (count == UINT64_MAX)
    return "more than " + std::to_string(UINT64_MAX - 1);
  return std::to_string(count);
}

/// The dimension global of build F as the servers print it: its value, or the count itself
/// where the global holds INT32_MAX for a count that does not fit in it.
template <class F> [[nodiscard]] std::string dimension_text() {
  const SugarState<F>& st = sugar_state<F>;
  if (st.dim_of_basis == INT32_MAX)
    return count_text(st.solutions);
  return std::to_string(st.dim_of_basis);
}

/// A check of want_interupt (the safe point runs first).
[[nodiscard]] inline bool interrupted() {
  return qov::rt::interrupt_requested();
}

/// Clears the one-shot request of build F and answers whether it was pending.
template <class F> [[nodiscard]] bool take_show_info() {
  int& w = sugar_state<F>.want_show_info;
  if (w == 0)
    return false;
  w = 0;
  return true;
}

} // namespace qov::sugar
