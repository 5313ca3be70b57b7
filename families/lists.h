// Lists and lists of lists of a family (building, reversing, concatenating, indexing, deleting,
// inserting sentinel-headed polynomials) and the copies of polynomials, lists and records. Cells
// hold their elements by pointer: reverse and concat share them, the copies duplicate them, and a
// polynomial copy gives every term a coefficient of its own. Builders write every link.
#pragma once

#include "families/package.h"

#include <cstdint>
#include <cstring>

namespace qov::fam {

/// A new cell holding e in front of l.
template <class I, class C> [[nodiscard]] C* cons(decltype(C::element) e, C* l) {
  C* c = Pool<I, C>::take();
  c->element = e;
  c->next = l;
  return c;
}

/// New cells holding l's elements in reverse order (one walk); l is kept.
template <class I, class C> [[nodiscard]] C* reverse(const C* l) {
  C* r = nullptr;
  for (; l; l = l->next)
    r = cons<I, C>(l->element, r);
  return r;
}

/// New cells holding the elements of a, then those of b; both are kept.
template <class I, class C> [[nodiscard]] C* concat(const C* a, const C* b) {
  C* first = nullptr;
  C** link = &first;
  for (const C* l : {a, b})
    for (; l; l = l->next) {
      C* c = Pool<I, C>::take();
      c->element = l->element;
      *link = c;
      link = &c->next;
    }
  *link = nullptr;
  return first;
}

/// The element of the i-th cell counted from 1 (any i up to 1 gives the first); null past the end.
template <class C> [[nodiscard]] decltype(C::element) elt(C* l, std::int32_t i) {
  for (; l && i > 1; --i)
    l = l->next;
  return l ? l->element : nullptr;
}

/// Removes every cell holding the very pointer e, giving the cells back; e is kept.
template <class I, class C> C* delete_cells(decltype(C::element) e, C* l) {
  while (l && l->element == e)
    l = Pool<I, C>::give(l);
  for (C* c = l; c && c->next;) {
    if (c->next->element == e)
      c->next = Pool<I, C>::give(c->next);
    else
      c = c->next;
  }
  return l;
}

/// Links cell c into l: in front when in_front(first cell) holds, else before the first later
/// cell x with before_cell(x), or at the end.
template <class C, class First, class Later>
C* insert_cell(C* c, C* l, First in_front, Later before_cell) {
  if (!l || in_front(l)) {
    c->next = l;
    return c;
  }
  C* prev = l;
  while (prev->next && !before_cell(prev->next))
    prev = prev->next;
  c->next = prev->next;
  prev->next = c;
  return l;
}

/// Inserts the sentinel-headed p into l kept in increasing order of id.
template <class I> typename I::List* insert(typename I::Node* p, typename I::List* l) {
  using L = typename I::List;
  L* c = ListPool<I>::take();
  c->element = p;
  const PolyId id = p->stats->id;
  return insert_cell(
      c, l, [id](L* x) { return id < x->element->stats->id; },
      [id](L* x) { return x->element->stats->id >= id; });
}

/// Inserts the sentinel-headed p into l by cmp on the heads' successors (an element of l always
/// first): in front when negative against the first cell, else before the first later cell where
/// it is zero or negative.
template <class I>
typename I::List* insert(typename I::Node* p, typename I::List* l,
                         int (*cmp)(typename I::Node*, typename I::Node*)) {
  using L = typename I::List;
  L* c = ListPool<I>::take();
  c->element = p;
  typename I::Node* t = p->next;
  return insert_cell(
      c, l, [&](L* x) { return cmp(x->element->next, t) < 0; },
      [&](L* x) { return cmp(x->element->next, t) <= 0; });
}

// ---- copies ----

/// A new node with t's exponent words and a coefficient of its own holding t's value; its link
/// is left to the caller. The whole slot is copied first: a coefficient narrower than the slot
/// (GFC) then keeps the rest of it, so the copy of a sentinel head keeps its full record pointer.
template <class I> [[nodiscard]] typename I::Node* copy_term(const typename I::Node* t) {
  typename I::Node* c = TermPool<I>::take();
  std::memcpy(c->exp(), t->exp(), std::size_t{8} * I::state_.last_Objet);
  c->slot = t->slot;
  c->coef = I::Coef::copy(t->coef);
  return c;
}

/// Deep copy: new nodes, same exponents in the same order, new coefficients; p is kept.
template <class I> [[nodiscard]] typename I::Node* copy(const typename I::Node* p) {
  typename I::Node* first = nullptr;
  typename I::Node** link = &first;
  for (; p; p = p->next) {
    typename I::Node* c = copy_term<I>(p);
    *link = c;
    link = &c->next;
  }
  *link = nullptr;
  return first;
}

/// A copy of the leading term only, sharing p's tail.
template <class I> [[nodiscard]] typename I::Node* copy_one(typename I::Node* p) {
  if (!p)
    return nullptr;
  typename I::Node* c = copy_term<I>(p);
  c->next = p->next;
  return c;
}

/// New cells, each holding copy_elem of the corresponding element.
template <class I, class C, class CopyElem>
[[nodiscard]] C* copy_cells(const C* l, CopyElem copy_elem) {
  C* first = nullptr;
  C** link = &first;
  for (; l; l = l->next) {
    C* c = Pool<I, C>::take();
    c->element = copy_elem(l->element);
    *link = c;
    link = &c->next;
  }
  *link = nullptr;
  return first;
}
template <class I> [[nodiscard]] typename I::List* copy_list(const typename I::List* l) {
  return copy_cells<I>(l, [](const typename I::Node* p) { return copy<I>(p); });
}
/// Whether g holds no zero polynomial and every leading monomial of basis (a Groebner basis of
/// the ideal of g) is a multiple of one of g's: g is then a Groebner basis too.
template <class I>
[[nodiscard]] bool leading_ideal_holds(const typename I::List* g, const typename I::List* basis) {
  for (const typename I::List* c = g; c; c = c->next)
    if (!c->element)
      return false;
  for (const typename I::List* b = basis; b; b = b->next) {
    bool divided = false;
    for (const typename I::List* c = g; c && !divided; c = c->next)
      divided = I::Exp::divides(b->element->exp(), c->element->exp());
    if (!divided)
      return false;
  }
  return true;
}
/// Whether a Groebner basis is reduced: every member monic, and no term of a member but its own
/// leading term a multiple of a leading monomial of the list.
template <class I> [[nodiscard]] bool is_reduced(typename I::List* basis) {
  for (typename I::List* a = basis; a; a = a->next) {
    if (!a->element || !I::Coef::is_one(a->element->coef))
      return false;
    for (typename I::List* b = basis; b; b = b->next)
      for (typename I::Node* t = b->element; t; t = t->next)
        if ((a != b || t != b->element) && I::Exp::divides(t->exp(), a->element->exp()))
          return false;
  }
  return true;
}
/// Whether l holds no zero polynomial and no variable is in two of its leading monomials: l is
/// then a Groebner basis of its own ideal (every S-polynomial reduces to zero, Buchberger's first
/// criterion), with no basis to compute.
template <class I> [[nodiscard]] bool coprime_leads(const typename I::List* l) {
  for (const typename I::List* a = l; a; a = a->next) {
    if (!a->element)
      return false;
    for (const typename I::List* b = a->next; b && b->element; b = b->next)
      for (std::uint32_t v = 0; v < I::Exp::nvars(); ++v)
        if (I::Exp::get(a->element->exp(), v) != 0 && I::Exp::get(b->element->exp(), v) != 0)
          return false;
  }
  return true;
}
template <class I>
[[nodiscard]] typename I::ListList* copy_list_list(const typename I::ListList* ll) {
  return copy_cells<I>(ll, [](const typename I::List* l) { return copy_list<I>(l); });
}

/// New records with the same words 0 and 1, linked in the same order.
template <class I> [[nodiscard]] typename I::Stats* copy_records(const typename I::Stats* r) {
  typename I::Stats* first = nullptr;
  typename I::Stats** link = &first;
  for (; r; r = r->next) {
    typename I::Stats* c = RecordPool<I>::take();
    c->word0 = r->word0;
    c->word1 = r->word1;
    *link = c;
    link = &c->next;
  }
  *link = nullptr;
  return first;
}
/// One new record with all three words of r (its link or id included).
template <class I> [[nodiscard]] typename I::Stats* copy_one_record(const typename I::Stats* r) {
  if (!r)
    return nullptr;
  typename I::Stats* c = RecordPool<I>::take();
  c->word0 = r->word0;
  c->word1 = r->word1;
  c->word2 = r->word2;
  return c;
}

/// Gives back every polynomial of l, then its cells in one splice.
template <class I> void kill_all_list(typename I::List* l) {
  for (typename I::List* c = l; c; c = c->next)
    TermPool<I>::give_chain(c->element);
  ListPool<I>::give_chain(l);
}
template <class I> void kill_all_list_list(typename I::ListList* ll) {
  for (typename I::ListList* c = ll; c; c = c->next)
    kill_all_list<I>(c->element);
  ListListPool<I>::give_chain(ll);
}

} // namespace qov::fam
