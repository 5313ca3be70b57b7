// The Lisp text forms of polynomials, lists, lists of lists and lists of sentinel-headed
// polynomials: "NIL" for zero and for the empty list, else parenthesised elements separated by
// one blank; a term is "#(" coefficient, a blank, each exponent followed by a blank, ")".
#pragma once

#include "families/io_traits.h"
#include "runtime/printer.h"

#include <cstdint>

namespace qov::fam {

template <class I> void lisp_term(Lisp_Print f, const typename I::Node* t) {
  if (!t)
    return;
  f << "#(";
  CoefIoOf<I>::lisp(f, t->coef);
  f << ' ';
  for (std::uint32_t i = 0, n = ExpOf<I>::vars(); i < n; ++i)
    f << ExpOf<I>::get(t->exp(), i) << ' ';
  f << ')';
}

/// "NIL" for an empty chain, else "(" the elements by print_elem with one blank between them ")".
template <class C, class Next, class PrintElem>
Lisp_Print lisp_chain(Lisp_Print f, const C* c, Next next, PrintElem print_elem) {
  if (!c)
    return f << "NIL";
  f << '(';
  for (const C* x = c; x; x = next(x)) {
    if (x != c)
      f << ' ';
    print_elem(x);
  }
  return f << ')';
}

template <class I> Lisp_Print lisp_poly(Lisp_Print f, const typename I::Node* p) {
  using N = typename I::Node;
  return lisp_chain(
      f, p, [](const N* t) { return t->next; }, [f](const N* t) { lisp_term<I>(f, t); });
}

template <class I> Lisp_Print lisp_list(Lisp_Print f, const typename I::List* l) {
  using L = typename I::List;
  return lisp_chain(
      f, l, [](const L* c) { return c->next; }, [f](const L* c) { lisp_poly<I>(f, c->element); });
}

template <class I> Lisp_Print lisp_list_list(Lisp_Print f, const typename I::ListList* ll) {
  using LL = typename I::ListList;
  return lisp_chain(
      f, ll, [](const LL* c) { return c->next; },
      [f](const LL* c) { lisp_list<I>(f, c->element); });
}

/// Each polynomial printed from the node behind its head.
template <class I> Lisp_Print lisp_garb(Lisp_Print f, typename I::Garb g) {
  using L = typename I::List;
  return lisp_chain(
      f, g.list, [](const L* c) { return c->next; },
      [f](const L* c) { lisp_poly<I>(f, c->element ? c->element->next : nullptr); });
}

} // namespace qov::fam
