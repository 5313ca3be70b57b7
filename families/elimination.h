// Elimination tests and the partition of a list by them, the coefficient size estimates and the
// dense NTL text form, written once over the family's traits I.
#pragma once

#include "families/order.h"
#include "families/package.h"
#include "runtime/printer.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace qov::fam {

/// No term of p involves x0 ... x(k-1) (true for the zero polynomial and for k = 0).
template <class I> [[nodiscard]] bool is_eliminated(const typename I::Node* p, std::uint32_t k) {
  for (; p; p = p->next)
    if (!I::Exp::eliminated(p->exp(), k))
      return false;
  return true;
}
/// No term of p involves the first block.
template <class I> [[nodiscard]] bool is_eliminated(const typename I::Node* p) {
  for (; p; p = p->next)
    if (!I::Exp::eliminated(p->exp()))
      return false;
  return true;
}

/// The first cell from l on whose polynomial involves one of x0 ... x(k-1); null when none does.
template <class I>
[[nodiscard]] typename I::List* next_not_retain(typename I::List* l, std::uint32_t k) {
  while (l && is_eliminated<I>(l->element, k))
    l = l->next;
  return l;
}

/// Partitions l in place by exchanging polynomials between its cells: answers the cells whose
/// polynomials are free of x0 ... x(k-1) and puts the others, in their order in l, in out. No
/// cell is taken or given back.
template <class I>
[[nodiscard]] typename I::List* retain_polys(typename I::List* l, typename I::List*& out,
                                             std::uint32_t k) {
  typename I::List* g = l;
  while (g && !is_eliminated<I>(g->element, k))
    g = g->next;
  if (!g) {
    out = l;
    return nullptr;
  }
  // The cells from g up to r hold free polynomials: each exchange moves a bound one in front.
  for (typename I::List* r = next_not_retain<I>(g->next, k); r;
       r = next_not_retain<I>(r->next, k)) {
    std::swap(g->element, r->element);
    g = g->next;
  }
  if (g == l) {
    out = nullptr;
    return l;
  }
  typename I::List* before = l;
  while (before->next != g)
    before = before->next;
  before->next = nullptr;
  out = l;
  return g;
}

/// The largest coefficient size estimate over the terms; 0 for the zero polynomial.
template <class I> [[nodiscard]] double size_estimate(const typename I::Node* p) {
  double e = 0.0;
  for (; p; p = p->next)
    e = std::max(e, I::Coef::size_estimate(p->coef));
  return e;
}
template <class I> [[nodiscard]] double size_estimate(const typename I::List* l) {
  double e = 0.0;
  for (; l; l = l->next)
    e = std::max(e, size_estimate<I>(l->element));
  return e;
}

/// "[", then a blank and the coefficient for every total degree 0 ... totalDegree(p) (0 where no
/// term has that degree, the last term of a degree winning, terms above it left out), "]\n" on
/// the Fortran printer.
template <class I> void ntl_dense(const typename I::Node* p) {
  using Value = typename I::Coef::Value;
  const std::uint32_t n = total_degree<I>(p);
  std::vector<Value> dense(std::size_t{n} + 1, I::Coef::zero());
  for (; p; p = p->next)
    if (const std::uint32_t d = I::Exp::degree(p->exp()); d <= n)
      dense[d] = p->coef;
  Fortran << "[";
  for (const Value& c : dense)
    Fortran << " " << c;
  Fortran << "]\n";
}
template <class I> void ntl_dense(const typename I::List* l) {
  for (; l; l = l->next)
    ntl_dense<I>(l->element);
}

} // namespace qov::fam
