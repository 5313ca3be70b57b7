// Buchberger's algorithm with the sugar strategy over the family traits F, written once: the
// preparation, the loop over the sorted pair list, the end of a run, the header-stripping
// entries, the set-up and its status report. Polynomials are headed (sugar in the record) from the
// preparation to the result; the reducer list only grows during a run, and what the result does
// not hold goes back to the pools at its end. Every want_interupt check runs the safe point first.
// A pair the -dGrob window leaves out marks the run's list cut in its record (SugarState::facts).
#pragma once

#include "algorithms/sugar_history.h"
#include "algorithms/sugar_reduce.h"
#include "algorithms/sugar_trace.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qov::sugar {

template <class F> using ListOf = typename F::List;
template <class F> using Lists = qov::fam::Pool<F, typename F::List>;

/// A headed polynomial and its record back to the pools.
template <class F> void give_headed(Poly<F> h) {
  (void)qov::fam::RecordPool<F>::give(h->stats);
  qov::fam::TermPool<F>::give_chain(h);
}

/// The S-polynomial of pair c: lc(j)·(L/lm i)·tail(i) - lc(i)·(L/lm j)·tail(j), without header.
template <class F> [[nodiscard]] Poly<F> s_poly(const Pair<F>* c) {
  const Poly<F> i = c->i->next;
  const Poly<F> j = c->j->next;
  Monomial<F> ci;
  Monomial<F> cj;
  LoopExp<F>::quotient(c->lcm(), i->exp(), ci.w);
  LoopExp<F>::quotient(c->lcm(), j->exp(), cj.w);
  typename F::Coef::Value minus_i = F::Coef::copy(i->coef);
  F::Coef::negate(minus_i);
  Poly<F> a = qov::fam::copy_dec<F>(j->coef, ci.w, i->next);
  Poly<F> b = qov::fam::copy_dec<F>(minus_i, cj.w, j->next);
  return qov::fam::add_dd<F>(a, b);
}

/// Whether the pair's key lies in the -dGrob window (its sugar under want_qhomogene, else the
/// degree of its lcm).
template <class F> [[nodiscard]] bool in_window(const Pair<F>* c) {
  const Sugar key = want_qhomogene ? c->sugar : PairExp<F>::degree(c->lcm());
  if (key > static_cast<Sugar>(want_dGroebner))
    return false;
  return want_dGroebner_min < 0 || key >= static_cast<Sugar>(want_dGroebner_min);
}

/// "EXITDIM0" is "true".
[[nodiscard]] inline bool exit_at_dimension_zero() {
  const char* v = std::getenv("EXITDIM0");
  return v && std::strcmp(v, "true") == 0;
}

/// Gives back the reducer list's cells and every polynomial of it that the basis G does not hold.
template <class F> void drop_reducers(ListOf<F>* reducers, const ListOf<F>* G) {
  std::vector<Poly<F>> kept;
  for (; G; G = G->next)
    kept.push_back(G->element);
  std::sort(kept.begin(), kept.end());
  for (ListOf<F>* c = reducers; c; c = Lists<F>::give(c))
    if (!std::binary_search(kept.begin(), kept.end(), c->element))
      give_headed<F>(c->element);
}

/// The restriction of the sorted basis under want_elim: the elements free of the first block
/// (want_block < 1) or of the first want_block variables, in their order; the others go back.
template <class F> [[nodiscard]] ListOf<F>* restrict_basis(ListOf<F>* G) {
  std::uint32_t count = 0;
  ListOf<F>** link = &G;
  while (ListOf<F>* c = *link) {
    const Poly<F> t = c->element->next;
    const bool free_of_block =
        want_block < 1 ? qov::fam::is_eliminated<F>(t)
                       : qov::fam::is_eliminated<F>(t, static_cast<std::uint32_t>(want_block));
    if (free_of_block) {
      ++count;
      link = &c->next;
    } else {
      give_headed<F>(c->element);
      *link = Lists<F>::give(c);
    }
  }
  if (!want_quiet)
    Output("\n-- Restricted to %u pols\n", count);
  return G;
}

/// One run of the loop: its working data (the basis G, the pair list D, the reducer list, the
/// staircase table, the counters of the traces) and its three parts, each in the numbered order
/// of its steps: the preparation of the inputs, the loop over the pairs (selection windows,
/// replay, S-polynomial, reductions by the reducer list (older reducers first), traces, progress
/// symbols, pair and basis updates, staircase marks) and the end (timing, sort, restriction). An
/// interrupted reduction's polynomial (interrupted(), through qov::rt::interrupt_requested) is
/// taken as it is and not recorded in the history; the loop ends at its next check.
template <class F> class LoopRun {
public:
  LoopRun(int trace_reduced, int trace_info)
      : st_(sugar_state<F>), trace_reduced_(trace_reduced), trace_info_(trace_info),
        legend_(trace_info) {}
  LoopRun(const LoopRun&) = delete;
  LoopRun& operator=(const LoopRun&) = delete;

  /// Preparation: the clock and the labels, the staircase of the inputs' pure powers, the
  /// sorted inputs made monic into G and D, the reducer list, the history, the sorted pairs.
  void prepare(ListOf<F>* list) {
    t0_ = delay();
    aux_cpu = 0;
    st_.maxi_bignum = 0;
    verbose_ = std::getenv("VERBOSE") != nullptr;
    st_.info_string = "gbasis init";
    n_ = LoopExp<F>::nvars();
    stairs_.assign(n_, -1);
    for (const ListOf<F>* c = list; c; c = c->next)
      note_power(c->element->exp());
    st_.dim_of_basis = -2;
    st_.stopped = false;
    st_.facts.cut = false;
    list = qov::fam::merge_sort<F>(list,
                                   qov::fam::IntOrder<ListOf<F>>{+[](ListOf<F>* a, ListOf<F>* b) {
                                     return qov::fam::comp_list<F>(a, b);
                                   }});
    exitdim0_ = exit_at_dimension_zero();
    RunIdentity<F> identity;
    std::vector<Poly<F>> inputs;
    for (ListOf<F>* c = list; c; c = Lists<F>::give(c)) {
      Poly<F> h = hMonic<F>(qov::fam::link_one<F>(c->element));
      identity.add(h->next);
      inputs.push_back(h);
      const Sugar s = PairExp<F>::degree(lm<F>(h));
      if (G_)
        update<F>(h, s, G_, D_);
      else
        G_ = updatF<F>(h, s, G_);
    }
    for (const ListOf<F>* g = G_; g; g = g->next)
      add_reducer(g->element);
    // The inputs a later input's leading monomial removed from G are no reducers, yet pairs of
    // D still name them: they go back with the reducers at the end of the run.
    std::vector<Poly<F>> kept;
    for (const ListOf<F>* g = G_; g; g = g->next)
      kept.push_back(g->element);
    std::sort(kept.begin(), kept.end());
    for (Poly<F> h : inputs)
      if (!std::binary_search(kept.begin(), kept.end(), h))
        set_aside_.push_back(h);
    open_history<F>(identity);
    D_ = sort_pairs<F>(D_);
  }

  /// Loop steps 1-5: the next pair out of D, after its degree mark; null ends the loop. A pair
  /// the -dGrob window leaves out marks the run's list cut (SugarState::facts).
  [[nodiscard]] Pair<F>* select() {
    if (!D_)
      return nullptr;
    if (want_dGroebner >= 0) {
      // A pair left out here may leave the list partial: the record says so.
      while (D_ && !in_window<F>(D_)) {
        st_.facts.cut = true;
        D_ = Pairs<F>::give(D_);
      }
      if (!D_)
        return nullptr;
    }
    Pair<F>* c = D_;
    D_ = D_->next;
    c->next = nullptr;
    if (interrupted()) {
      (void)Pairs<F>::give(c);
      return nullptr;
    }
    st_.info_string = "Choix d'une paire critique";
    if (take_show_info<F>())
      Output("Nombre de paires critiques: %d\n", static_cast<int>(Pairs<F>::size(D_)));
    const Sugar s = c->sugar;
    if (want_dGroebner > 0 && s > static_cast<Sugar>(want_dGroebner)) {
      st_.facts.cut = true;
      (void)Pairs<F>::give(c);
      return nullptr;
    }
    if (s > shown_) {
      shown_ = s;
      if (want_pipe2)
        Stderr("[%u]", s);
      if (!want_quiet) {
        if (trace_reduced_ || trace_info_)
          Output("\n--------------------- degree %u ------------------\n", s);
        else
          Output("[%u]", s);
      }
    }
    return c;
  }

  /// Loop steps 6-11: the pair's result r (replayed, or the reduced S-polynomial), recorded and
  /// traced; the pair goes back to the pool.
  [[nodiscard]] Poly<F> result_of(Pair<F>* c) {
    st_.symbol_nil_syz = '*';
    st_.info_string = "Calcul du sPol";
    Poly<F> replayed = nullptr;
    Poly<F> r = nullptr;
    if (replay<F>(replayed) != Replay::Compute) {
      r = qov::fam::link_one<F>(replayed);
    } else {
      r = hMonic<F>(qov::fam::link_one<F>(s_poly<F>(c)));
      st_.info_string = "Reduction totale du sPol";
      r = tail_reduce<F, true>(head_reduce<F, true>(r, reducers_), reducers_);
      if (want_cste && (!r->next || F::Exp::is_one(r->next->exp())))
        Stderr("!");
      else
        (void)hMonic<F>(r);
    }
    record<F>(r->next);
    if (verbose_) {
      trace_reduced_ = 1;
      trace_info_ = 1;
    }
    if (trace_reduced_ == 1)
      print_reduced<F>(r);
    if (trace_info_ == 1) {
      if (legend_ == 1)
        print_info_legend();
      print_info<F>(c, r, Lists<F>::size(G_), Pairs<F>::size(D_));
      legend_ = 2;
    }
    (void)Pairs<F>::give(c);
    return r;
  }

  /// Loop steps 12-13: a zero result shows its symbol and goes back (true); a non-zero one
  /// shows "+" (false).
  bool zero(Poly<F> r) {
    if (!r->next) {
      st_.info_string = "Calcul d'un sPol nul";
      if (want_pipe2)
        Stderr("%c", st_.symbol_nil_syz);
      if (!want_quiet)
        Outputc(st_.symbol_nil_syz);
      give_headed<F>(r);
      return true;
    }
    st_.info_string = "sPol est non nul";
    if (want_pipe2)
      Stderr("+");
    if (!want_quiet)
      Outputc('+');
    return false;
  }

  /// Loop step 14: a constant result ends the run with the one-element list holding it (null
  /// for any other result).
  [[nodiscard]] ListOf<F>* constant(Poly<F> r) {
    if (!F::Exp::is_one(r->next->exp()))
      return nullptr;
    st_.info_string = "pas de solutions";
    // A constant in the ideal makes [constant] its basis, whatever pairs were left out.
    st_.facts.cut = false;
    Pairs<F>::give_chain(D_);
    Lists<F>::give_chain(G_);
    drop_reducers<F>(reducers_, nullptr);
    give_set_aside();
    st_.dim_of_basis = 0;
    st_.info_string = nullptr;
    close_history<F>();
    ListOf<F>* one = Lists<F>::take();
    one->element = r;
    one->next = nullptr;
    return one;
  }

  /// Loop steps 15-16: r with the pair's sugar s into the pairs, the reducers and G, then the
  /// staircase and, once it is closed, the count of solutions; false when EXITDIM0 ends the
  /// loop there.
  bool add(Poly<F> r, Sugar s) {
    st_.info_string = "Calcul des nouvelles paires critiques";
    Pair<F>* N = new_pairs<F>(r, s, G_);
    st_.info_string = "Mise a jour des paires critiques";
    D_ = critBonD<F>(lm<F>(r), D_);
    D_ = updatD<F>(critMTonD1<F>(sort_pairs<F>(N)), D_);
    st_.info_string = "Mise a jour de la liste des polynomes";
    add_reducer(r);
    G_ = updatF<F>(r, s, G_);
    st_.info_string = "Calcul de l'escalier";
    int e = 0;
    if (const int k = LoopExp<F>::power(lm<F>(r), e); k >= 0) {
      if (!want_quiet)
        Output("|x%d^%d|", k, e);
      if (e == 1)
        Stderr("x%d", k);
      if (static_cast<std::uint32_t>(k) < n_)
        stairs_[static_cast<std::uint32_t>(k)] = e;
    }
    if (!closed_) {
      const std::uint32_t counted = want_qhomogene && n_ > 0 ? n_ - 1 : n_;
      if (std::find(stairs_.begin(), stairs_.begin() + counted, -1) != stairs_.begin() + counted) {
        st_.dim_of_basis = -1;
        return true;
      }
    }
    if (want_compute_nb_sol) {
      const std::uint64_t count = note_count(st_, qov::fam::is_dim0_wide<F>(G_));
      if (want_pipe2)
        Stderr("|%s|", count_text(count).c_str());
      if (!want_quiet)
        Output("|%s|", count_text(count).c_str());
    } else {
      Inform("|?|");
    }
    if (exitdim0_)
      return false;
    closed_ = true;
    return true;
  }

  /// The end of the run: the pairs left go back, the closing lines, the dimension when still
  /// unknown, G sorted (the larger leading term first), the reducers G does not hold given
  /// back, the history closed and the restriction under want_elim.
  [[nodiscard]] ListOf<F>* finish() {
    Pairs<F>::give_chain(D_);
    const float t = delay() - t0_;
    st_.stopped = want_interupt != 0;
    if (want_interupt) {
      st_.info_string = "Fin du calcul: stop";
      // Under -pipe the line stands in the output text, which reads back: a comment there.
      Output(want_pipe ? "\n#C Interupt: end of gbasis computation (%.2f sec)!\n"
                       : "\nInterupt: end of gbasis computation (%.2f sec)!\n",
             static_cast<double>(t));
    } else {
      st_.info_string = "Fin du calcul";
      if (want_pipe2)
        Stderr("\nTime: %.2f sec\n", static_cast<double>(t));
      if (!want_quiet) {
        if (want_pipe2)
          Stderr("\nEnd of gbasis computation (%.2f sec)!\n", static_cast<double>(t));
        else
          Output("\nEnd of gbasis computation (%.2f sec)!\n", static_cast<double>(t));
      }
    }
    if (trace_info_ == 1) {
      const std::uint32_t size = Lists<F>::size(G_);
      if (size == 1)
        Inform("  There is one Groebner Basis Polynomial \n");
      else
        Output("  There are %d Groebner Basis Polynomials.\n", static_cast<int>(size));
    }
    if (trace_reduced_ == 1 || trace_info_ == 1)
      Inform("   THE GROEBNER BASIS POLYNOMIALS\n");
    if (st_.dim_of_basis == -2 && want_compute_nb_sol)
      (void)note_count(st_, qov::fam::is_dim0_wide<F>(G_));
    ListOf<F>* G =
        qov::fam::merge_sort<F>(G_, qov::fam::IntOrder<ListOf<F>>{+[](ListOf<F>* a, ListOf<F>* b) {
                                  return qov::fam::comp_garb_list<F>(a, b);
                                }});
    drop_reducers<F>(reducers_, G);
    give_set_aside();
    st_.info_string = nullptr;
    close_history<F>();
    if (want_elim)
      G = restrict_basis<F>(G);
    return G;
  }

private:
  /// A leading monomial that is a pure power x_k^e sets the staircase entry of x_k.
  void note_power(const ExpWord* m) {
    int e = 0;
    const int k = LoopExp<F>::power(m, e);
    if (k >= 0 && static_cast<std::uint32_t>(k) < n_)
      stairs_[static_cast<std::uint32_t>(k)] = e;
  }

  /// The inputs the preparation removed from G back to the pools (the pairs naming them gone).
  void give_set_aside() {
    for (Poly<F> h : set_aside_)
      give_headed<F>(h);
    set_aside_.clear();
  }

  /// The reducers: G's polynomials, then every new one (kept through a tail link).
  void add_reducer(Poly<F> h) {
    ListOf<F>* cell = Lists<F>::take();
    cell->element = h;
    cell->next = nullptr;
    *reducers_end_ = cell;
    reducers_end_ = &cell->next;
  }

  SugarState<F>& st_;
  int trace_reduced_;
  int trace_info_;
  int legend_;
  float t0_ = 0;
  bool verbose_ = false;
  bool exitdim0_ = false;
  std::uint32_t n_ = 0;
  std::vector<std::int32_t> stairs_;
  ListOf<F>* G_ = nullptr;
  Pair<F>* D_ = nullptr;
  ListOf<F>* reducers_ = nullptr;
  ListOf<F>** reducers_end_ = &reducers_;
  std::vector<Poly<F>> set_aside_; ///< inputs the preparation removed from G
  Sugar shown_ = 0;
  bool closed_ = false;
};

/// Buchberger's algorithm on list (non-zero polynomials without headers, consumed): the reduced
/// leading terms of the basis as headed monic polynomials, sorted with the larger leading term
/// first and restricted under want_elim, or the one constant found. Zero inputs are dropped; no
/// input left gives the empty basis without a run.
template <class F>
[[nodiscard]] ListOf<F>* gbasis(ListOf<F>* list, int trace_reduced, int trace_info) {
  for (ListOf<F>** link = &list; *link;) {
    if ((*link)->element)
      link = &(*link)->next;
    else
      *link = Lists<F>::give(*link);
  }
  if (!list)
    return nullptr;
  LoopRun<F> run(trace_reduced, trace_info);
  run.prepare(list);
  while (Pair<F>* c = run.select()) {
    const Sugar s = c->sugar;
    const Poly<F> r = run.result_of(c);
    if (run.zero(r))
      continue;
    if (ListOf<F>* one = run.constant(r))
      return one;
    if (!run.add(r, s))
      break;
  }
  return run.finish();
}

/// Every headed polynomial of G replaced by its terms in place (headers back to the pools).
template <class F> ListOf<F>* strip_headers(ListOf<F>* G) {
  for (ListOf<F>* c = G; c; c = c->next) {
    Poly<F> h = c->element;
    c->element = h->next;
    (void)qov::fam::RecordPool<F>::give(h->stats);
    (void)qov::fam::TermPool<F>::give(h);
  }
  return G;
}

/// gbasis with the headers stripped.
template <class F>
[[nodiscard]] ListOf<F>* gbasis_plain(ListOf<F>* list, int trace_reduced, int trace_info) {
  return strip_headers<F>(gbasis<F>(list, trace_reduced, trace_info));
}

/// Inter-reduces the headed basis G (unless interrupted; an interrupt marks the run stopped),
/// then strips its headers.
template <class F> ListOf<F>* min_gbasis(ListOf<F>* G) {
  if (!interrupted())
    minGbasis<F>(G);
  if (want_interupt)
    sugar_state<F>.stopped = true;
  G = strip_headers<F>(G);
  Inform("\nEnd of minimal gbasis computation !\n");
  return G;
}

/// Once per process: the family's set-up.
template <class F> void init_package() {
  SugarState<F>& st = sugar_state<F>;
  if (st.initialised)
    return;
  qov::fam::init<F>();
  st.initialised = true;
}

/// The family's domain (n variables, block data a, b), then the pair pool if its size changed.
template <class F> void set_package(std::uint32_t n, std::uint32_t a, std::uint32_t b) {
  qov::fam::set<F>(n, a, b);
  Pairs<F>::create();
}

/// The package's status report: the family's, then the step of the run in progress.
template <class F> void inter_info() {
  SugarState<F>& st = sugar_state<F>;
  Inform("Algorithme du Sucre\n");
  if (void (*h)() = F::state_.handler)
    h();
  if (!st.info_string) {
    char line[96];
    std::snprintf(line, sizeof line, "package %s non actif !\n", PairExp<F>::kPackage);
    Inform(line);
    return;
  }
  Output("gbasis: %s\n", st.info_string);
  st.want_show_info = 1;
}

} // namespace qov::sugar
