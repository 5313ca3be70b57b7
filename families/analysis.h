// Whole-system inquiries of a family, written once over the family's traits I: the exponent
// logarithms (the linear forms of lm(p) - t for every other term t), the number of distinct
// monomials of a system, the rescaling analysis of a system of binomials with its weights, and
// the removal of list elements whose leading monomial an earlier one divides.
#pragma once

#include "families/arith.h"
#include "families/staircase.h"
#include "families/text.h"
#include "runtime/log.h"
#include "runtime/options.h"
#include "runtime/printer.h"

#include <cstdint>
#include <vector>

namespace qov::fam {

/// The linear polynomial sum of (c * e_i) x(i) over the variables occurring in e; a coefficient
/// that the prime annuls is left out rather than stored as zero. c is kept.
template <class I> [[nodiscard]] NodeOf<I>* internal_log(ConstExp e, CoefOf<I> c) {
  using E = typename I::Exp;
  NodeOf<I>* form = nullptr;
  for (std::uint32_t i = 0, n = E::nvars(); i < n; ++i) {
    const std::uint32_t ei = E::get(e, i);
    if (ei == 0)
      continue;
    CoefOf<I> k = I::Coef::copy(c);
    I::Coef::mul_by_int(k, ei);
    if (I::Coef::is_zero(k))
      continue;
    NodeOf<I>* t = TermPool<I>::take();
    t->coef = k;
    E::set_one(t->exp());
    E::put(t->exp(), 1, i);
    t->next = nullptr;
    form = add_dd<I>(form, t);
  }
  return form;
}

/// A new list holding, for every term t of p after the first in p's order, the linear form of
/// the exponent difference lm(p) - t; empty for zero and one-term polynomials. p is kept.
template <class I> [[nodiscard]] typename I::List* exponent_logs(const NodeOf<I>* p) {
  typename I::List* first = nullptr;
  typename I::List** link = &first;
  if (p) {
    const CoefOf<I> plus = I::Coef::one();
    CoefOf<I> minus = I::Coef::one();
    I::Coef::negate(minus);
    for (const NodeOf<I>* t = p->next; t; t = t->next) {
      typename I::List* cell = ListPool<I>::take();
      cell->element = add_dd<I>(internal_log<I>(p->exp(), plus), internal_log<I>(t->exp(), minus));
      *link = cell;
      link = &cell->next;
    }
  }
  *link = nullptr;
  return first;
}

/// The logs of every polynomial of l, one list after another.
template <class I> [[nodiscard]] typename I::List* exponent_logs(const typename I::List* l) {
  typename I::List* first = nullptr;
  typename I::List** link = &first;
  for (; l; l = l->next) {
    *link = exponent_logs<I>(l->element);
    while (*link)
      link = &(*link)->next;
  }
  return first;
}

/// Adds every monomial of p, with a new coefficient one, to the family's gathered monomials. The
/// union keeps each monomial once whatever the prime (a sum would cancel a monomial met as many
/// times as the prime).
template <class I> void sparse_dim_poly(const NodeOf<I>* p) {
  NodeOf<I>*& monoms = I::state_.memo_all_monoms;
  monoms = or_dd<I>(monoms, skeleton<I>(nullptr, p));
}

/// The number of distinct monomials of the polynomials of l, each counted from its second node
/// (the first is a sentinel head in the lists this counts); the gathered monomials go back.
template <class I> [[nodiscard]] std::uint32_t sparse_dim(const typename I::List* l) {
  for (; l; l = l->next)
    if (l->element)
      sparse_dim_poly<I>(l->element->next);
  return compute_sparse_dim<I>();
}

/// One or minus one in every residue.
template <class I> [[nodiscard]] bool is_unit(CoefOf<I> c) {
  return coef_is_one<typename I::Coef>(c) || coef_is_minus_one<typename I::Coef>(c);
}

/// In every polynomial of l whose first or (failing that) second term has the monomial e, that
/// term's coefficient is multiplied by c and the polynomial made monic in its cell; answers l.
template <class I> typename I::List* substitute(ConstExp e, CoefOf<I> c, typename I::List* l) {
  for (typename I::List* cell = l; cell; cell = cell->next) {
    NodeOf<I>* p = cell->element;
    NodeOf<I>* hit = nullptr;
    if (p && I::Exp::equal(p->exp(), e))
      hit = p;
    else if (p && p->next && I::Exp::equal(p->next->exp(), e))
      hit = p->next;
    if (!hit)
      continue;
    I::Coef::mul_by(hit->coef, c);
    cell->element = monic<I>(p);
  }
  return l;
}

/// Whether every polynomial of l has at least two terms (the analysis reads the first two).
template <class I> [[nodiscard]] bool all_binomial(const typename I::List* l) {
  for (; l; l = l->next)
    if (!l->element || !l->element->next)
      return false;
  return true;
}

/// The rescaling analysis of a system of binomials: while some polynomial from the current cell
/// on has a coefficient other than one or minus one among its first two terms, the opposite term
/// must be a variable x(v) alone, which is rescaled by that coefficient (recorded in w[v]) in the
/// polynomials from the current cell on. Each round starts from the cell it rescaled (the
/// recursion of the analysis as a loop: one round per rescaling, at most two per cell).
template <class I>
void internal_analyse_system(typename I::List* l, std::vector<std::uint32_t>& w) {
  for (typename I::List* from = l;;) {
    if (!want_quiet) {
      plain_list<I>(Fortran << "Analyse\n", from) << "\n";
    }
    if (!from || !all_binomial<I>(from))
      return;
    typename I::List* cell = from;
    for (; cell; cell = cell->next) {
      NodeOf<I>* t1 = cell->element;
      NodeOf<I>* t2 = t1->next;
      const bool unit_head = is_unit<I>(t1->coef);
      if (unit_head && is_unit<I>(t2->coef))
        continue;
      const NodeOf<I>* variable = unit_head ? t1 : t2;
      const CoefOf<I> factor = I::Coef::copy(unit_head ? t2->coef : t1->coef);
      int e = 0;
      const int v = I::Exp::power(variable->exp(), e);
      if (v < 0 || e != 1)
        Fatal("Erreur impossible dans analyse\n");
      if (!want_quiet) {
        const FrameMonomial<I> x(variable->exp());
        plain_poly<I>(Fortran, x.get(), PlainCoef::Plain);
        Fortran << " (" << v << ") -> ";
        CoefTextOf<I>::fortran(Fortran, factor);
        plain_poly<I>(Fortran << "*", x.get(), PlainCoef::Plain);
        Fortran << "\n";
      }
      w[static_cast<std::uint32_t>(v)] *= I::Coef::first_residue(factor);
      (void)substitute<I>(variable->exp(), factor, cell);
      break;
    }
    if (!cell)
      return;
    from = cell;
  }
}

/// The weights of the rescaling analysis of l, all 1 at the start, on the log stream.
template <class I> void analyse_system(typename I::List* l) {
  std::vector<std::uint32_t> w(I::Exp::nvars(), 1);
  internal_analyse_system<I>(l, w);
  Output("#weights <");
  for (const std::uint32_t x : w)
    Output("%u ", x);
  Output(">\n");
}

/// Unlinks from l every cell whose leading monomial is divisible, ignoring the divisor's last
/// exponent, by the leading monomial of an earlier cell still in l (the first cell always stays;
/// unlinked cells and their polynomials are not given back). Zero polynomials stay and divide
/// nothing. Answers l.
template <class I> typename I::List* menage_homog_d(typename I::List* l) {
  using E = ExpTextOf<I>;
  if (!l)
    return l;
  typename I::List* last = l;
  while (typename I::List* c = last->next) {
    bool divisible = false;
    if (const NodeOf<I>* lead = c->element)
      for (typename I::List* k = l; k != c && !divisible; k = k->next)
        divisible = k->element && E::homog_divides(lead->exp(), k->element->exp());
    if (divisible)
      last->next = c->next;
    else
      last = c;
  }
  return l;
}

} // namespace qov::fam
