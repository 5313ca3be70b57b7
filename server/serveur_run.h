// What the servers' runs and actions share, once for both builds (Run<B>): the result display
// with its labels, the pipe header and what it says of a list (read from the record the basis
// computation left, SugarState's stop mark and facts), the Hilbert lines, the display of
// triangular sets and the normal end. Each build's own names come from its traits (build_traits.h),
// apart from the triangular sets, which are the prime-field build's List_List_DMP__DRLDRL__GFC.
#pragma once

#include "algorithms/hilbert.h"
#include "algorithms/lextri.h"
#include "algorithms/normal.h"
#include "algorithms/normal_form.h"
#include "algorithms/ordering.h"
#include "algorithms/sucre.h"
#include "algorithms/sugar.h"
#include "algorithms/sugar_state.h"
#include "domains/exponent_forms.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_biglexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "families/family.h"
#include "families/staircase.h"
#include "runtime/bus.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/options.h"
#include "runtime/printer.h"
#include "server/build_names.h"
#include "server/build_state.h"
#include "server/build_traits.h"
#include "server/dispatcher.h"
#include "server/save_file.h"
#include "server/signals.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qov::server {

/// The end of a run where a step would start from a basis that an interrupt (SIGUSR1) stopped
/// (its decomposition, change of order, normal forms, evaluation or restriction): it would answer
/// for another ideal.
inline constexpr const char* kStoppedDecomposition = qov::lextri::kStoppedDecomposition;
inline constexpr const char* kStoppedChangeOfOrder =
    "The change of ordering (-fglm, -change and their variants) needs the whole basis of the "
    "system, whose computation an interrupt stopped\n";
inline constexpr const char* kStoppedFormsBasis =
    "The normal forms (-gbasis-NF) need the whole basis of the system, whose computation an "
    "interrupt stopped\n";
inline constexpr const char* kStoppedEvaluation =
    "The evaluation (-eval-one) needs the whole basis of the system, whose computation an "
    "interrupt stopped\n";
inline constexpr const char* kStoppedElimination =
    "The elimination (-elim) needs the whole basis of the system, whose computation an interrupt "
    "stopped\n";

/// The end of a run where a step would start from a basis of which -dGrob (or -fake) left out
/// pairs.
inline constexpr const char* kCutBasis =
    "The step after the basis (its change of ordering, normal forms or evaluation) needs the "
    "whole basis of the system, and -dGrob or -fake left out pairs of its computation\n";

/// What a printed list is in the ring and order its header declares: what its header says,
/// and whether a dimension line goes with it.
enum class ListIs {
  kReducedBasis, ///< the reduced Groebner basis of the ideal
  kBasis,        ///< a Groebner basis of it that is not reduced
  kStopped,      ///< the basis an interrupt stopped: partial, no claim
  kNoBasis,      ///< no basis of the ideal (forms, a cut or evaluated list, a partial run)
};

template <class B> struct Run {
  using I = typename B::Family;
  using List = typename B::L;

  static BuildFlags& options() { return state_of<B>.options; }
  /// Whether the display also writes the list to the -save channel.
  static inline int want_to_save = 0;

  // The printer the display, its labels and its newlines go to.
  static void label(const char* text) {
    if (!want_output)
      return;
    if (want_fortran)
      Fortran << text;
    else if (want_kelpo_output)
      Kelpo << text;
    else
      Pretty << text;
  }

  static void display(List& l) {
    if (want_output) {
      if (want_head)
        for (List c = l; c; c = c->next)
          if (c->element)
            c->element->next = nullptr;
      if (want_last_equation && l)
        while (l->next)
          l = l->next;
      if (want_fortran) {
        if (want_olvex_input) {
          Fortran << "[\n";
          for (List c = l; c; c = c->next)
            Fortran << c->element << "\n";
          Fortran << "]\n";
        } else {
          Fortran << l;
        }
      } else if (want_kelpo_output) {
        Kelpo << l;
      } else {
        Pretty << l;
      }
    }
    if (want_to_save)
      SaveFile<B>::template list<I>(l);
  }

  static void show(const char* text, List& l) {
    label(text);
    display(l);
    label("\n");
  }

  /// The lines every header begins with: the #vars line of the ring, the points text and the
  /// coefficients.
  static void header_lines() {
    B::header_vars();
    Output("%s", state_of<B>.parser.memo_header);
    B::header_coefficients();
  }

  /// What a header's properties line says of its list: "#properties [" words, then, with order,
  /// the order word of the ring the #vars line declares (the domain counts its groups), then
  /// more and "]"; a blank line (none where tight: the change of ordering's) and the tag line.
  struct Properties {
    const char* words;
    bool order = false;
    const char* more = "";
    bool tight = false;
  };

  /// Under -pipe, the header of a list: every header of a text-file run is written here, but
  /// the Hilbert series' (in the ring of T) and the matrix's. A list the display shows has no
  /// header under -nooutput; where always, the action prints its list whatever -nooutput says.
  static void header(const Properties& p, bool always = false) {
    if (!want_pipe || (!always && !want_output))
      return;
    header_lines();
    Output("#properties [%s", p.words);
    if (p.order) {
      if (p.words[0] != '\0')
        Output(", ");
      B::order_name();
    }
    Output("%s]\n%s#%s\n", p.more, p.tight ? "" : "\n", options().message_Qov);
  }

  /// The properties of a list that is what: GB and the order over the reduced basis of the
  /// ideal in the header's order, GBNR over a basis that is not reduced, the order alone over a
  /// basis an interrupt stopped, "[NONE]" (a claim of nothing) over any other list.
  static Properties properties(ListIs what) {
    switch (what) {
    case ListIs::kReducedBasis:
      return {"GB", true};
    case ListIs::kBasis:
      return {"GBNR", true};
    case ListIs::kStopped:
      return {"", true};
    case ListIs::kNoBasis:
      break;
    }
    return {"NONE"};
  }

  [[nodiscard]] static bool is_basis(ListIs what) {
    return what == ListIs::kReducedBasis || what == ListIs::kBasis;
  }

  /// Whether the display shows another list than l (with output on; -nooutput shows nothing
  /// and saves l whole): -head cuts a member of more than one term to its leading term, -last
  /// keeps the last of several members.
  static bool display_changes(List l) {
    if (!want_output)
      return false;
    if (want_last_equation && l && l->next)
      return true;
    if (want_head)
      for (List c = l; c; c = c->next)
        if (c->element && c->element->next)
          return true;
    return false;
  }

  /// Whether the display shows the leading terms of l alone (-head without a cut of -last): of
  /// the reduced basis of an ideal, that is the reduced basis of its initial ideal, which has
  /// the same Hilbert function.
  static bool display_shows_leading_terms(List l) {
    return want_output && want_head && !(want_last_equation && l && l->next);
  }

  /// What the list the last basis computation returned is, in the run's ring and order, read
  /// from the record the code that made it left (SugarState's stop mark and facts): under
  /// -pretend the user's own word, a basis (the list as given); a list an interrupt stopped,
  /// partial; a list the loop cut, one it never ran for (-mingbasis), derivatives in front or
  /// other members, none; otherwise the basis of the run's ideal. Whether it is reduced is asked
  /// only where a header says it (reduced_asked), and only where the record says the reduction
  /// may have left it otherwise. Nothing is computed again.
  static ListIs computed_list_is(List basis, bool pretended, bool reduced_asked) {
    if (pretended)
      return ListIs::kReducedBasis;
    const auto& state = qov::sugar::sugar_state<I>;
    if (state.stopped)
      return ListIs::kStopped;
    if (!state.facts.whole())
      return ListIs::kNoBasis;
    if (reduced_asked && state.facts.may_be_unreduced && !is_reduced(basis))
      return ListIs::kBasis;
    return ListIs::kReducedBasis;
  }

  /// What a basis run prints, and what it computed.
  struct Heads {
    ListIs printed;
    ListIs computed;
  };

  /// What a basis run's printed list and computed list are (basis, before the display;
  /// another_list where the run prints forms or an evaluation in its place). A list the display
  /// cuts is none, but the leading terms of a reduced basis (-head), which are the reduced basis
  /// of its initial ideal. Only what the run prints is asked: the header goes with the printed
  /// list, and so does the quiet dimension line, which the long form of the Hilbert lines
  /// replaces with a report of the computed list.
  static Heads basis_heads(List basis, bool stopped, bool pretended, bool another_list) {
    if (stopped)
      return {another_list ? ListIs::kNoBasis : ListIs::kStopped, ListIs::kStopped};
    const bool changed = another_list || display_changes(basis);
    const bool leading = changed && !another_list && display_shows_leading_terms(basis);
    const bool header = want_pipe && want_output;
    const bool lines = basis && want_hilbert;
    const bool shown = !changed || leading;
    const bool asked = (shown && header) || (lines && (shown || !want_quiet));
    const ListIs computed =
        asked ? computed_list_is(basis, pretended, shown && (header || leading)) : ListIs::kNoBasis;
    if (!changed)
      return {computed, computed};
    return {leading && computed == ListIs::kReducedBasis ? computed : ListIs::kNoBasis, computed};
  }

  /// The header of a basis run's printed list (with_header: the text-file run's), and the
  /// Hilbert lines of its basis: quiet ("#C Dimension"), only where the printed list is a basis
  /// of the system (the line is then that list's own, in the ring the header declares); long
  /// ("Dim :", "Deg :"), where the list the run computed is one. The series is computed before
  /// the header: one that cannot be handed out ends the run before any output.
  static void basis_header(List basis, Heads heads, bool with_header) {
    const auto write_header = [&] {
      if (with_header)
        header(properties(heads.printed));
    };
    if (basis && want_hilbert && is_basis(want_quiet ? heads.printed : heads.computed))
      headed_hilbert_lines(basis, write_header);
    else
      write_header();
  }

  /// Whether a Groebner basis is reduced: every member monic, and no term of a member but its
  /// own leading term a multiple of a leading monomial of the list.
  static bool is_reduced(List basis) { return qov::fam::is_reduced<I>(basis); }

  /// Whether the last basis computation ended at an interrupt (SIGUSR1): its list is partial.
  /// Cleared by basis_of before a run's basis (a run without one keeps it clear).
  static bool& stopped() { return qov::sugar::sugar_state<I>.stopped; }

  /// Ends the run with words where a step follows the basis just computed (step) and an
  /// interrupt (SIGUSR1) stopped that basis: the step would start from a partial list, another
  /// ideal's. Called where the basis is handed to the step, before the step's output; a stopped
  /// basis that nothing follows is printed as it is.
  static void refuse_stopped(bool step, const char* words) {
    if (step && stopped())
      Fatal("%s", words);
  }

  /// Whether -dGrob's window (or -fake's) left out a pair of the last basis, as its record
  /// says: its list need not even generate the system's ideal.
  static bool cut() { return qov::sugar::sugar_state<I>.facts.cut; }

  /// Ends the run with words where a step the options ask for follows the basis just computed
  /// (step) and the loop cut that basis (kCutBasis), before the step's output.
  static void refuse_cut(bool step) {
    if (step && cut())
      Fatal("%s", kCutBasis);
  }

  /// The basis of list (taken) as a run computes it, or the list itself where the run takes it
  /// for its basis (-pretend); the mark of an interrupt is cleared first. Under -elim its last
  /// step is the restriction to the members free of the first block, which needs the whole
  /// basis: one an interrupt stopped ends the run there (kStoppedElimination), before its list.
  static List basis_of(List list, bool pretended = false) {
    stopped() = false;
    if (pretended) {
      qov::sugar::sugar_state<I>.facts = {};
      return list;
    }
    List basis = B::groebner(list, 0, 0);
    refuse_stopped(want_elim != 0, kStoppedElimination);
    return basis;
  }

  /// Whether a whole basis has finitely many solutions (none, the unit ideal's, included): the
  /// basis loop's count says so where it counted (the dimension of basis is then >= 0); where it
  /// did not (-no-hilbert, -nosol), the basis itself, by a pure power of every variable among
  /// its leading monomials, or a constant.
  static bool finitely_many_solutions(List basis) {
    if (want_compute_nb_sol)
      return B::dim_of_basis() >= 0;
    return qov::fam::calculer_nb_solutions_wide<I>(basis).has_value();
  }

  /// Whether list is a Groebner basis of the run's order: every leading monomial of its basis
  /// (computed whole and silently on a copy, no history read or written) is a multiple of one
  /// of its own. For a list no basis loop made (the actions' own lists); the run's own marks
  /// (its stop, its record, its solution count, its auxiliary time) stay as they were. A basis
  /// that an interrupt stopped decides nothing: with stopped_end, that ends the run with those
  /// words; without, the answer is no.
  static bool is_groebner_basis(List list, const char* stopped_end = nullptr) {
    auto& state = qov::sugar::sugar_state<I>;
    const bool run_stopped = state.stopped;
    const qov::sugar::ListFacts run_facts = state.facts;
    const int run_dimension = state.dim_of_basis;
    const std::uint64_t run_solutions = state.solutions;
    const float run_extra = aux_cpu;
    state.stopped = false;
    List basis = nullptr;
    {
      const qov::rt::WholeBasisOptions whole;
      const qov::rt::FlagScope use_history(want_use_hist, 0);
      const qov::rt::FlagScope save_history(want_save_hist, 0);
      basis = B::groebner(qov::fam::copy_list<I>(list), 0, 0);
    }
    const bool stopped = state.stopped;
    state.stopped = run_stopped;
    state.facts = run_facts;
    state.dim_of_basis = run_dimension;
    state.solutions = run_solutions;
    aux_cpu = run_extra;
    if (stopped && stopped_end)
      Fatal("%s", stopped_end);
    const bool holds = !stopped && qov::fam::leading_ideal_holds<I>(list, basis);
    qov::fam::kill_all_list<I>(basis);
    return holds;
  }

  /// The dimension of a basis in the ring its header declares: under -elim the prime-field
  /// build's lists and header leave the first block out, whose variables each add one to the
  /// dimension in the whole ring. The unit ideal (no numerator) keeps its 0.
  static std::int32_t declared_dimension(std::int32_t dim, bool unit) {
    if constexpr (B::kPrimeField)
      if (want_elim != 0 && !unit)
        return dim - static_cast<std::int32_t>(internal_nb_var_block1_DRLDRL);
    return dim;
  }

  /// Calls print(N, R, dim, deg) with the Hilbert series of basis (its numerator N and reduced
  /// numerator R, which may be N itself), then gives both chains back once.
  template <class Print> static void with_hilbert(List basis, Print print) {
    typename B::Hilb* reduced = nullptr;
    std::int32_t dim = 0;
    std::int32_t deg = 0;
    typename B::Hilb* numerator = compute_Hilbert(basis, reduced, dim, deg);
    print(numerator, reduced, dim, deg);
    if (reduced && reduced != numerator)
      B::kill_hilbert(reduced);
    if (numerator)
      B::kill_hilbert(numerator);
  }

  static void hilbert_lines(List basis) { with_hilbert(basis, write_hilbert_lines); }

  /// The Hilbert series of basis computed, then header() written, then the Hilbert lines: a
  /// series that cannot be handed out ends the run before any output.
  template <class Header> static void headed_hilbert_lines(List basis, Header header) {
    with_hilbert(basis,
                 [&header](const typename B::Hilb* numerator, const typename B::Hilb* reduced,
                           std::int32_t dim, std::int32_t deg) {
                   header();
                   write_hilbert_lines(numerator, reduced, dim, deg);
                 });
  }

  static void write_hilbert_lines(const typename B::Hilb* numerator,
                                  const typename B::Hilb* reduced, std::int32_t dim,
                                  std::int32_t deg) {
    if (want_quiet) {
      if (options().want_hilbert_poly) {
        Output("#C Hilbert ");
        B::print_hilbert(reduced);
        Output("\n");
      }
      Output("#C Dimension %d   Degree %d\n", declared_dimension(dim, reduced == nullptr), deg);
    } else {
      Output("\n");
      B::print_hilbert(numerator);
      Output("\n");
      B::print_hilbert(reduced);
      Output("\nDim : %d\n", dim);
      Output("\nDeg : %d\n", deg);
    }
  }

  /// The number of distinct monomials of a basis. The family's sparse_dim counts lists of
  /// sentinel-headed polynomials and so would skip every leading term of a basis.
  static std::uint32_t sparse_dimension(List basis) {
    for (List c = basis; c; c = c->next)
      if (c->element)
        qov::fam::sparse_dim_poly<I>(c->element);
    return qov::fam::compute_sparse_dim<I>();
  }

  /// The normal end: the -save file complete, status 0 (or the status of an output file that
  /// could not be opened or written, qov::rt::kOutputFailedStatus).
  [[noreturn]] static void finish() {
    Signals<B>::result_written();
    Signals<B>::safe_point();
    Signals<B>::finish();
  }

  /// The list homogenised with the last variable (-homog, action 'h'). Homogenising sets that
  /// variable's exponent in every term, so it must be free in the input: a term that already
  /// holds it would come out out of order (a wrong basis, or a computation without end). A list
  /// already homogeneous (what a run under -homog writes) is its own homogenised list.
  static List homogenised(List list) {
    using Exp = typename B::Family::Exp;
    const unsigned n = I::Exp::nvars();
    if (n == 0)
      Fatal("Homogenising needs a variable for it: declare one, for example with -lvar h\n");
    bool holds_last = false;
    bool homogeneous = true;
    for (List c = list; c; c = c->next)
      for (auto* t = c->element; t; t = t->next) {
        holds_last = holds_last || Exp::get(t->exp(), n - 1) != 0;
        homogeneous = homogeneous && Exp::degree(t->exp()) == Exp::degree(c->element->exp());
      }
    if (!holds_last || homogeneous)
      return homog_d(list, static_cast<int>(n) - 1);
    // The example is a name other than the last variable's (the run's own -lvar h, say).
    const char* name = B::names()[n - 1];
    Fatal("Homogenising uses the last variable, %s, which occurs in the input: declare a "
          "variable for it, for example with -lvar %s\n",
          name ? name : "?", name && std::strcmp(name, "h") == 0 ? "h0" : "h");
  }

  /// The dimension check and the zero-dimension predicate every change of order passes first.
  static bool can_change_order(List basis) {
    if (finitely_many_solutions(basis) && B::zero_dimensional(basis))
      return true;
    Warning(" not a zero dimensinal system\n");
    return false;
  }

  /// An interrupt (SIGUSR1) stops a reduction where it is: normal forms (and the quotients and
  /// matrix built from them) that it cut short would be answered as if whole, so the run ends
  /// before they are written. One flag test after the reductions.
  static void refuse_interrupted_forms() {
    if (want_interupt)
      Fatal("%s", qov::normal::kStoppedForms);
  }

  /// A list of lists (a triangular decomposition): displayed and saved.
  static void display_sets(List_List_DMP__DRLDRL__GFC sets) {
    if (want_output) {
      if (want_fortran)
        Fortran << sets;
      else if (want_kelpo_output)
        Kelpo << sets;
      else
        Pretty << sets;
    }
    if (want_to_save)
      SaveFile<B>::sets(sets);
  }
  /// The same, followed by a newline.
  static void show_sets(List_List_DMP__DRLDRL__GFC sets) {
    display_sets(sets);
    label("\n");
  }
};

} // namespace qov::server
