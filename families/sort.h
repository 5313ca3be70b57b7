// The bottom-up merge sort of every chain kind (term nodes, list cells, list-of-lists cells,
// records), in place on the links, with the pool's self-linked sentinel as the end of every run
// and one element borrowed from the pool as the temporary head. With an integer comparator the
// left element goes first only when cmp(x, y) < 0, so equal elements end in the reverse of their
// input order; with a Boolean one the right goes first only when before(y, x), so they keep it.
#pragma once

#include "families/pool.h"

#include <cstdint>
#include <type_traits>

namespace qov::fam {

/// Integer comparator: negative when the first argument comes first.
template <class E> struct IntOrder {
  int (*cmp)(E*, E*);
  [[nodiscard]] bool left_first(E* x, E* y) const { return cmp(x, y) < 0; }
};
/// Boolean comparator: true when the first argument must come before the second.
template <class E> struct BoolOrder {
  int (*before)(E*, E*);
  [[nodiscard]] bool left_first(E* x, E* y) const { return !before(y, x); }
};

/// Boolean comparator in the place of a negative comparison: the left element goes first when
/// before(x, y) holds, so equal elements end reversed, as with an integer comparator.
template <class E> struct PredicateOrder {
  int (*before)(E*, E*);
  [[nodiscard]] bool left_first(E* x, E* y) const { return before(x, y) != 0; }
};
/// The Boolean order of a pool's trier_boolean_: stable unless its PoolSpec asks otherwise.
template <class I, class E>
using BoolOrderOf =
    std::conditional_t<PoolSpec<I, E>::kStableBoolean, BoolOrder<E>, PredicateOrder<E>>;

/// Sorts chain (linked through next, null-terminated) by order; answers the new first element.
template <class I, class E, class Order> E* merge_sort(E* chain, Order order) {
  using P = Pool<I, E>;
  if (!chain || !chain->next)
    return chain;
  E* const z = P::state().z;
  E* last = chain;
  while (last->next)
    last = last->next;
  last->next = z;
  E* const h = P::take();
  h->next = chain;

  // Cuts a run of at most n elements off the front of rest; answers its last element.
  auto cut = [z](E*& rest, std::uint64_t n) {
    E* t = rest;
    while (--n > 0 && t->next != z)
      t = t->next;
    rest = t->next;
    t->next = z;
    return t;
  };
  E* tail = h;
  for (std::uint64_t n = 1;; n *= 2) {
    E* rest = h->next;
    tail = h;
    unsigned merges = 0;
    while (rest != z) {
      E* a = rest;
      E* a_last = cut(rest, n);
      E* b = z;
      E* b_last = nullptr;
      if (rest != z) {
        b = rest;
        b_last = cut(rest, n);
      }
      while (a != z && b != z) {
        if (order.left_first(a, b)) {
          tail->next = a;
          tail = a;
          a = a->next;
        } else {
          tail->next = b;
          tail = b;
          b = b->next;
        }
      }
      tail->next = a != z ? a : b;
      tail = a != z ? a_last : b_last;
      ++merges;
    }
    tail->next = z;
    if (merges <= 1)
      break;
  }
  E* first = h->next;
  (void)P::give(h);
  tail->next = nullptr;
  return first;
}

} // namespace qov::fam
