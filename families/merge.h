// The two merges every sum, product, reader and example rests on, written once over the
// family's traits I: the sum (equal monomials add into the node already in the result, zero sums
// go back to the pool) and the union of monomials (no coefficient is read). Both relink the
// nodes of their operands and take nothing from the pool; the comparison is the traits' inline
// word comparison.
#pragma once

#include "families/package.h"

#include <utility>

namespace qov::fam {

/// Merges p and q, both consumed. At equal monomials Combine(kept, other) decides whether the
/// kept node (the one already in the result chain, p's at the head) stays; the other node always
/// goes back to the pool.
template <class I, class Combine>
[[nodiscard]] typename I::Node* merge(typename I::Node* p, typename I::Node* q, Combine combine) {
  using Node = typename I::Node;
  using Terms = TermPool<I>;
  // Head: the first term that survives, p's chain going on behind it and q the other chain.
  for (;;) {
    if (!p)
      return q;
    if (!q)
      return p;
    const int c = I::Exp::compare(p->exp(), q->exp());
    if (c > 0)
      std::swap(p, q);
    if (c != 0)
      break;
    const bool keep = combine(p, q);
    q = Terms::give(q);
    if (keep)
      break;
    p = Terms::give(p);
  }
  Node* const head = p;
  Node* tail = head;
  Node* other = q;
  while (other) {
    Node* s = tail->next;
    if (!s) {
      tail->next = other;
      break;
    }
    const int c = I::Exp::compare(s->exp(), other->exp());
    if (c < 0) {
      tail = s;
    } else if (c > 0) { // the other chain's term comes first: the chains change roles
      tail->next = other;
      tail = other;
      other = s;
    } else {
      const bool keep = combine(s, other);
      other = Terms::give(other);
      if (keep)
        tail = s;
      else
        tail->next = Terms::give(s);
    }
  }
  return head;
}

/// p + q; both consumed.
template <class I>
[[nodiscard]] typename I::Node* add_dd(typename I::Node* p, typename I::Node* q) {
  return merge<I>(p, q, [](typename I::Node* kept, const typename I::Node* other) {
    return !I::Coef::add_is_zero(kept->coef, other->coef);
  });
}

/// The monomials of p and q, each with the coefficient of the node kept; both consumed.
template <class I> [[nodiscard]] typename I::Node* or_dd(typename I::Node* p, typename I::Node* q) {
  return merge<I>(p, q, [](const typename I::Node*, const typename I::Node*) { return true; });
}

} // namespace qov::fam
