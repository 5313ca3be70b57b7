// The SUCRE package over the family traits F, written once for both builds: the front end of
// every Groebner-basis request (zero inputs dropped, the minimal-basis-only shortcut, the final
// inter-reduction or header removal, the derivative output) and the ideal intersection and
// quotients built on it. Results never carry header nodes; lists passed in are taken over. What
// each result is (whole, cut, unreduced, no basis at all) is in its record, SugarState::facts.
#pragma once

#include "algorithms/normal_form.h"
#include "algorithms/sugar_loop.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qov::sucre {

template <class F> using Poly = typename F::Node*;
template <class F> using List = typename F::List;
template <class F> using Lists = qov::fam::ListPool<F>;
using qov::normal::FrontBuild;

/// L sorted with the larger leading monomial first.
template <class F> [[nodiscard]] List<F>* sort_by_leading(List<F>* L) {
  return qov::fam::merge_sort<F>(L, qov::fam::IntOrder<List<F>>{+[](List<F>* a, List<F>* b) {
                                   return qov::fam::comp_list<F>(a, b);
                                 }});
}

/// The sorted list L filtered from its end: an element is kept unless the leading monomial of an
/// element kept after it divides its own (so of equal leading monomials the last stays); dropped
/// cells are left out, not given back.
template <class F> [[nodiscard]] List<F>* pass1_1(List<F>* L) {
  std::vector<List<F>*> cells;
  for (List<F>* c = L; c; c = c->next)
    cells.push_back(c);
  List<F>* kept = nullptr;
  for (std::size_t k = cells.size(); k-- > 0;) {
    List<F>* c = cells[k];
    bool divided = false;
    for (const List<F>* r = kept; r && !divided; r = r->next)
      divided = F::Exp::divides(c->element->exp(), r->element->exp());
    if (!divided) {
      c->next = kept;
      kept = c;
    }
  }
  return kept;
}

/// Minimisation of the non-zero polynomials of L by their leading monomials, largest first, each
/// given a bare header node.
template <class F> [[nodiscard]] List<F>* pass1(List<F>* L) {
  L = pass1_1<F>(sort_by_leading<F>(L));
  for (List<F>* c = L; c; c = c->next)
    qov::normal::fake_sugar<F>(c->element);
  return L;
}

/// Zero members of L dropped (their cells given back).
template <class F> [[nodiscard]] List<F>* without_zeros(List<F>* L) {
  return qov::fam::delete_cells<F>(static_cast<Poly<F>>(nullptr), L);
}

/// B (taken over) with the derivatives in x0 of its members in front, the last member's first: the
/// list -diff prints.
template <class F> [[nodiscard]] List<F>* derivatives_in_front(List<F>* B) {
  List<F>* front = B;
  for (const List<F>* c = B; c; c = c->next)
    front =
        qov::fam::cons<F>(qov::fam::differentiate_d<F>(qov::fam::copy<F>(c->element), 0), front);
  return front;
}

/// The basis behind the derivatives derivatives_in_front put in front of it (taken over; the
/// derivatives given back): the second half of the list.
template <class F> [[nodiscard]] List<F>* without_derivatives_in_front(List<F>* L) {
  std::size_t n = 0;
  for (const List<F>* c = L; c; c = c->next)
    ++n;
  for (std::size_t k = n / 2; k > 0; --k) {
    qov::fam::TermPool<F>::give_chain(L->element);
    L = Lists<F>::give(L);
  }
  return L;
}

/// The Groebner basis of L (taken over) with the front end's options: zero inputs dropped;
/// want_mingbasis_only minimises by leading monomials (pass1, no loop); want_fake minimises the
/// loop's basis again; want_reduct inter-reduces, otherwise the headers are stripped;
/// want_interupt is cleared; under want_differentiate_output the derivatives in x0 of the members
/// go in front, the last member's first. The record of what the list is (SugarState::facts) is
/// set here and by the loop.
template <class F> [[nodiscard]] List<F>* groebner(List<F>* L, int trace_reduced, int trace_info) {
  qov::sugar::ListFacts& facts = qov::sugar::sugar_state<F>.facts;
  facts = {};
  facts.no_loop = want_mingbasis_only != 0;
  // A constant left as it is under want_cste is not monic.
  facts.may_be_unreduced = !want_reduct || want_cste;
  facts.other_list = want_differentiate_output != 0;
  if (!L)
    return nullptr;
  L = without_zeros<F>(L);
  List<F>* B =
      want_mingbasis_only ? pass1<F>(L) : qov::sugar::gbasis<F>(L, trace_reduced, trace_info);
  if (want_fake)
    B = pass1<F>(sort_by_leading<F>(qov::sugar::strip_headers<F>(B)));
  B = want_reduct ? qov::sugar::min_gbasis<F>(B) : qov::sugar::strip_headers<F>(B);
  want_interupt = 0;
  if (want_differentiate_output && B)
    B = derivatives_in_front<F>(B);
  return B;
}

/// The basis as the Buchberger loop leaves it (headers stripped), without the front end's
/// options; its record is the loop's alone (a pair it left out), never reduced.
template <class F>
[[nodiscard]] List<F>* groebner_plain(List<F>* L, int trace_reduced, int trace_info) {
  qov::sugar::ListFacts& facts = qov::sugar::sugar_state<F>.facts;
  facts = {};
  facts.may_be_unreduced = true;
  if (!L)
    return nullptr;
  List<F>* B = qov::sugar::gbasis_plain<F>(without_zeros<F>(L), trace_reduced, trace_info);
  if (want_interupt)
    want_interupt = 0;
  return B;
}

/// The basis of L (taken over) as groebner computes it, for the intersection and the quotients:
/// one that an interrupt stopped would give the members of another ideal, so it ends the run.
template <class F> [[nodiscard]] List<F>* whole_groebner(List<F>* L) {
  bool& stopped = qov::sugar::sugar_state<F>.stopped;
  stopped = false;
  List<F>* B = groebner<F>(L, 0, 0);
  if (stopped)
    Fatal("The intersection and the quotient need whole bases, and an interrupt stopped the "
          "computation of one\n");
  return B;
}

/// The number of the two words equal to word.
[[nodiscard]] inline int count_words(const char* w1, const char* w2, const char* word) {
  return (w1 && std::strcmp(w1, word) == 0 ? 1 : 0) + (w2 && std::strcmp(w2, word) == 0 ? 1 : 0);
}

/// The generators t·I and (1 - t)·J of the intersection (t the variable x0, absent from both);
/// I and J taken over.
template <class F> [[nodiscard]] List<F>* intersection_generators(List<F>* I, List<F>* J) {
  using E = typename F::Exp;
  for (List<F>* c = I; c; c = c->next)
    for (Poly<F> t = c->element; t; t = t->next)
      E::put(t->exp(), 1, 0);
  for (List<F>* c = J; c; c = c->next) {
    Poly<F> t_g = qov::fam::copy<F>(c->element);
    for (Poly<F> t = t_g; t; t = t->next)
      E::put(t->exp(), 1, 0);
    c->element = qov::fam::add_dd<F>(qov::fam::neg_d<F>(t_g), c->element);
  }
  return qov::fam::Pool<F, List<F>>::append(I, J);
}

/// The basis of the intersection of the ideals of I and J (both taken over), or its generators
/// unreduced under want_quotient_display. The degree family has no elimination order: there only
/// the generators can be asked for. The auxiliary variable x0 must be the first block alone.
/// Asking for a basis that cannot be computed is fatal. The elimination flags are put back.
template <class F> [[nodiscard]] List<F>* intersect(List<F>* I, List<F>* J) {
  if (!want_quotient_display) {
    if constexpr (!FrontBuild<F>::kElimination)
      Fatal("Intersection and quotient need the prime-field build\n");
    else if (FrontBuild<F>::first_block() != 1)
      Fatal("Intersection needs a first block made of the auxiliary variable x0 alone\n");
  }
  List<F>* L = intersection_generators<F>(I, J);
  if (want_quotient_display) {
    qov::sugar::sugar_state<F>.facts = {};
    qov::sugar::sugar_state<F>.facts.other_list = true;
    return L;
  }
  // Keep the members free of x0, whatever block restriction the caller asked for.
  const qov::rt::FlagScope elim(want_elim, 1);
  const qov::rt::FlagScope block(want_block, -1);
  return whole_groebner<F>(L);
}

/// I : f for one polynomial f, as (I ∩ (f)) / f up to a non-zero factor per member; I and f taken
/// over; I : 0 is the unit ideal. Under want_quotient_display the intersection's generators. An
/// intersection the loop cut ends the run: its members need not be multiples of f.
template <class F> [[nodiscard]] List<F>* quotient(List<F>* I, Poly<F> f) {
  List<F>* single = qov::fam::cons<F>(f, static_cast<List<F>*>(nullptr));
  List<F>* I2 = qov::fam::copy_list<F>(I);
  List<F>* divisor = qov::fam::copy_list<F>(single);
  List<F>* K = intersect<F>(I, single);
  if (want_quotient_display)
    return K;
  // Members of a list the loop cut need not be multiples of f.
  if (qov::sugar::sugar_state<F>.facts.cut)
    Fatal("The quotient needs the whole basis of the intersection with the divisor, of which "
          "-dGrob or -fake left out pairs\n");
  if (!K) {
    Output("#C Exact division\n");
    K = I2;
  }
  qov::sugar::ListFacts& facts = qov::sugar::sugar_state<F>.facts;
  if (!divisor->element) {
    // I : 0 is the whole ring, for I = (0) too.
    qov::fam::kill_all_list<F>(K);
    facts = {};
    return qov::fam::cons<F>(qov::fam::one<F>(), static_cast<List<F>*>(nullptr));
  }
  // The quotients of a basis of I ∩ (f) by f are a basis of I : f, each up to its factor.
  facts.may_be_unreduced = true;
  for (List<F>* c = K; c; c = c->next) {
    typename F::Coef::Value m{};
    Poly<F> q = nullptr;
    if (qov::normal::gc_by_normal_form<F>(c->element, divisor, m, q))
      Fatal("Erreur impossible dans quotient!\n");
    qov::fam::TermPool<F>::give_chain(c->element);
    c->element = q;
  }
  return K;
}

/// The members of Q that do not lie in the ideal of S (taken over; its basis is computed only
/// for a non-empty Q); the cells of the others are left out.
template <class F> [[nodiscard]] List<F>* outside(List<F>* Q, List<F>* S) {
  if (!Q)
    return Q;
  List<F>* B = whole_groebner<F>(S);
  List<F>** link = &Q;
  while (List<F>* c = *link) {
    typename F::Coef::Value m{};
    Poly<F> r = qov::normal::gc_normal_form<F>(qov::fam::copy<F>(c->element), B, m);
    if (r) {
      qov::fam::TermPool<F>::give_chain(r);
      link = &c->next;
    } else {
      *link = c->next;
    }
  }
  return Q;
}

/// I : J for the ideal of J: the intersection of the quotients by its members; I kept, the
/// members of J taken over. An empty J is the zero ideal: I : (0) is the whole ring, [1].
/// Under want_quotient_strict only the members that do not lie in I (so [] for I = (1)).
/// Under want_quotient_display the generators of the quotient by the one member of J; an
/// empty J has none to show and gives the empty list (I itself with want_quotient_strict).
/// The record (SugarState::facts) says what the answer is: the members a strict quotient keeps
/// and the displayed generators are no basis of the quotient.
template <class F> [[nodiscard]] List<F>* quotient(List<F>* I, List<F>* J) {
  qov::sugar::ListFacts& facts = qov::sugar::sugar_state<F>.facts;
  List<F>* S = want_quotient_strict ? qov::fam::copy_list<F>(I) : nullptr;
  if (!J) {
    facts = {};
    facts.other_list = want_quotient_display || want_quotient_strict;
    if (want_quotient_display)
      return S;
    List<F>* unit = qov::fam::cons<F>(qov::fam::one<F>(), static_cast<List<F>*>(nullptr));
    return want_quotient_strict ? outside<F>(unit, S) : unit;
  }
  if (want_quotient_display && J->next)
    Fatal("Cas pas fait display I:(...,...)\n");
  Stderr("#C Step %d\n", 1);
  List<F>* Q = quotient<F>(qov::fam::copy_list<F>(I), J->element);
  if (want_quotient_display)
    return Q;
  // What a step left out stays left out of the answer.
  qov::sugar::ListFacts seen = facts;
  int step = 2;
  for (const List<F>* g = J->next; g; g = g->next, ++step) {
    Stderr("#C Step %d\n", step);
    List<F>* by_g = quotient<F>(qov::fam::copy_list<F>(I), g->element);
    seen.add(facts);
    Q = intersect<F>(Q, by_g);
    facts.add(seen);
    seen = facts;
  }
  if (want_quotient_strict) {
    Q = outside<F>(Q, S);
    facts.other_list = true;
  }
  return Q;
}

/// The FGLM package of the chain does nothing yet.
template <class F> [[nodiscard]] List<F>* fglm(List<F>* L) {
  Warning("FGLM pas fait !\n");
  return L;
}

/// The status report of the SUCRE package: its line, then the SUGAR package's report.
inline void inter_info(qov::fam::StatusHandler sugar) {
  Output("Groebner package ok\n");
  if (sugar)
    sugar();
}

/// The status report of the FGLM package: its line, the family's report, the closing line.
template <class F> void inter_info_fglm() {
  qov::normal::package_report<F>("Algebre lineaire rapide\n");
}

} // namespace qov::sucre
