// Text of the SUGAR package: the pair printers (plain and pretty), the pair-list form, and the
// traces of a run (the reduced S-polynomial, the legend and the information record of a pair).
// Polynomials print in the family's plain or pretty form; the lcm in the exponent type's debug
// form, which goes to the pretty printer.
#pragma once

#include "algorithms/sugar_reduce.h"
#include "families/text.h"
#include "runtime/printer.h"

namespace qov::sugar {

template <class F> Fortran_Print print_poly(Fortran_Print f, const typename F::Node* p) {
  return qov::fam::plain_op<F>(f, p);
}
template <class F> Basic_Print print_poly(Basic_Print b, const typename F::Node* p) {
  return qov::fam::pretty_op<F>(b, p);
}

/// "[]", or "[lcmfij= " lcm ",totdeg= " sugar ",poli= " i ",polj= " j "]".
template <class F, class P> P print_pair(P out, const Pair<F>* c) {
  if (!c)
    return out << "[]";
  out = out << "[lcmfij= ";
  LoopExp<F>::zprint(c->lcm());
  out = out << ",totdeg= " << static_cast<unsigned>(c->sugar) << ",poli= ";
  out = print_poly<F>(out, c->i->next) << ",polj= ";
  return print_poly<F>(out, c->j->next) << "]";
}

/// "[]", or the pairs between "[" and "]" separated by " , ".
template <class F> Fortran_Print pseudo_list(Fortran_Print f, const Pair<F>* list) {
  if (!list)
    return f << "[]";
  f = f << "[";
  for (const Pair<F>* c = list; c; c = c->next) {
    f = print_pair<F>(f, c);
    if (c->next)
      f = f << " , ";
  }
  return f << "]";
}

/// A monomial as a one-term polynomial with coefficient 1 ("0" for none).
template <class F> Fortran_Print print_monomial(Fortran_Print f, const typename F::Node* t) {
  if (!t)
    return f << "0";
  typename F::Node* m = qov::fam::monom<F>(t->exp(), F::Coef::one(), nullptr);
  f = qov::fam::plain_op<F>(f, m);
  (void)qov::fam::TermPool<F>::give(m);
  return f;
}

/// The legend of the information record (once per run).
inline void print_info_legend() {
  Inform("You choose option  -info- abbrev. for the following information strings are:\n");
  Inform("  ci  =>  Leading monomial  for critpair calculation\n");
  Inform("  tci =>  Number of terms of polynomial i\n");
  Inform("  cj  =>  Leading monomial  for critpair calculation\n");
  Inform("  tcj =>  Number of terms of polynomial j\n");
  Inform("  c   =>  Leading monomial of critpair polynomial\n");
  Inform("  tc  =>  Number of terms of critpair polynomial\n");
  Inform("  rc  =>  Leading monomial of redcritpair polynomial\n");
  Inform("  trc =>  Number of terms of redcritpair polynomial\n");
  Inform("  tF  =>  Number of polynomials in reduction list F\n");
  Inform("  tD  =>  Number of critpairs still to do\n");
}

/// The information record of pair c and its headed result r, with the basis and pair counts.
template <class F>
void print_info(const Pair<F>* c, Poly<F> r, std::uint32_t basis, std::uint32_t pairs) {
  const auto terms = [](Poly<F> h) { return static_cast<int>(lepol<F>(h->next)); };
  Fortran_Print f = Fortran << "[ci: ";
  f = print_monomial<F>(f, c->i->next) << ",tci: " << terms(c->i) << ",cj: ";
  f = print_monomial<F>(f, c->j->next) << ",tcj: " << terms(c->j) << ",c:";
  f = print_monomial<F>(f, r->next) << ",tc: " << terms(r) << ",rc: ";
  f = print_monomial<F>(f, r->next) << ",trc: " << terms(r) << ",tF: ";
  f << static_cast<int>(basis) << ",tD: " << static_cast<int>(pairs) << "]\n";
}

/// " reduced Critpair - Polynom : " and the terms of the headed r.
template <class F> void print_reduced(Poly<F> r) {
  Fortran_Print f = Fortran << " reduced Critpair - Polynom : ";
  qov::fam::plain_op<F>(f, r->next) << "\n";
}

} // namespace qov::sugar
