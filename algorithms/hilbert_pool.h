// Pools and chain operations of the two Hilbert cell kinds, written once over the cell type.
// A cell taken keeps the link it had in the free list (to the cell the next take returns);
// every builder here writes its links. Free cells are poisoned for the address sanitizer, all
// but their link, so a cell used after it was given back is reported.
#pragma once

#include "algorithms/hilbert_cells.h"
#include "runtime/log.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QOV_HILBERT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QOV_HILBERT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QOV_HILBERT_POISON(p, n) ((void)(p), (void)(n))
#define QOV_HILBERT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qov::hilbert {

inline constexpr std::uint32_t kCellsPerBlock = 500;

/// What differs between the two cell kinds: their pool, their name in messages, where the link
/// sits (the rest of the cell is payload).
template <class Cell> struct Kind;

template <class B> struct Kind<Cogen<B>> {
  static Pool<Cogen<B>>& pool() { return state<B>.staircase; }
  static constexpr const char* kName = "staircase";
  static constexpr std::size_t kLinkAt = offsetof(Cogen<B>, next);
};

template <class B> struct Kind<Univar<B>> {
  static Pool<Univar<B>>& pool() { return state<B>.hilb; }
  static constexpr const char* kName = "Hilb_Poly";
  static constexpr std::size_t kLinkAt = offsetof(Univar<B>, next);
};

template <class Cell> inline void poison(Cell* c) {
  auto* bytes = reinterpret_cast<unsigned char*>(c);
  QOV_HILBERT_POISON(bytes, Kind<Cell>::kLinkAt);
  QOV_HILBERT_POISON(bytes + Kind<Cell>::kLinkAt + 8, Cell::bytes() - Kind<Cell>::kLinkAt - 8);
}

template <class Cell> inline void unpoison(Cell* c) {
  QOV_HILBERT_UNPOISON(c, Cell::bytes());
}

template <class Cell> struct BuildOf;
template <class B> struct BuildOf<Cogen<B>> { using type = B; };
template <class B> struct BuildOf<Univar<B>> { using type = B; };

/// s grown to hold at least n entries, the old ones kept; answers its data.
template <class T> T* scratch(Scratch<T>& s, std::uint32_t n) {
  if (n > s.capacity) {
    void* grown = std::realloc(static_cast<void*>(s.data), sizeof(T) * n);
    if (grown == nullptr)
      Fatal("Hilbert series: no memory for %u work entries\n", n);
    s.data = static_cast<T*>(grown);
    s.capacity = n;
  }
  return s.data;
}

template <class B> void remember_block(void* raw) {
  Scratch<void*>& list = state<B>.blocks;
  std::uint32_t& k = state<B>.block_count;
  if (k == list.capacity)
    scratch(list, k == 0 ? 64 : 2 * k);
  list.data[k++] = raw;
}

/// A new block of 500 cells as the free list (`wz_staircase`, `wz_hilb_poly`). A block that
/// does not start on 8 bytes gives 499 cells from its first aligned byte.
template <class Cell> Cell* make_block() {
  using B = typename BuildOf<Cell>::type;
  Pool<Cell>& p = Kind<Cell>::pool();
  const std::uint32_t size = Cell::bytes();
  const std::uint32_t bytes = kCellsPerBlock * size;
  auto* raw = static_cast<unsigned char*>(B::block(bytes));
  if (raw == nullptr)
    Fatal("\nPas assez de memoire dans wz_%s pour %u octets\n", Kind<Cell>::kName, bytes);
  remember_block<B>(raw);
  const std::size_t skip = (8 - reinterpret_cast<std::uintptr_t>(raw) % 8) % 8;
  const std::uint32_t cells = skip == 0 ? kCellsPerBlock : kCellsPerBlock - 1;
  unsigned char* at = raw + skip;
  for (std::uint32_t k = 0; k < cells; ++k, at += size) {
    auto* c = reinterpret_cast<Cell*>(at);
    c->next = k + 1 < cells ? reinterpret_cast<Cell*>(at + size) : nullptr;
    poison(c);
  }
  p.root = reinterpret_cast<Cell*>(raw + skip);
  p.stat_wz += 1;
  return p.root;
}

template <class Cell> void make_pool() {
  Pool<Cell>& p = Kind<Cell>::pool();
  p.stat_wz = 0;
  make_block<Cell>();
  Cell* z = p.root;
  p.root = z->next;
  unpoison(z);
  z->next = z;
  p.z = z;
}

/// `init_Objet_staircase`: on a change of word count (or when none exists yet) the pool in use
/// is set aside under its count and the one set aside under the new count, if any, is taken up
/// again (free list, sentinel and block counter), so that domains taken in turn each reuse the
/// cells they took; a pool is made only for a count that has none.
template <class B> void init_staircase_pool() {
  State<B>& s = state<B>;
  const std::uint32_t w = B::words();
  if (s.staircase.z != nullptr && w == s.last_Objet_staircase)
    return;
  if (s.staircase.z != nullptr)
    s.parked_staircase[s.last_Objet_staircase] = s.staircase;
  s.last_Objet_staircase = w;
  if (s.parked_staircase[w].z != nullptr) {
    s.staircase = s.parked_staircase[w];
    s.parked_staircase[w] = {};
    return;
  }
  make_pool<Cogen<B>>();
}

/// `init_Objet_Hilb_Poly`: the pool is made once per process; cells given back by one
/// computation serve the next.
template <class B> void init_hilb_pool() {
  if (state<B>.hilb.z == nullptr)
    make_pool<Univar<B>>();
}

template <class Cell> void ensure_pool() {
  using B = typename BuildOf<Cell>::type;
  if constexpr (std::is_same_v<Cell, Cogen<B>>)
    init_staircase_pool<B>();
  else
    init_hilb_pool<B>();
}

/// Takes the first free cell; the last one of a block refills first and links to the new
/// block's first cell.
template <class Cell> Cell* take() {
  // Made on first use; a staircase pool follows a change of word count, whose cells would be
  // too small.
  ensure_pool<Cell>();
  Pool<Cell>& p = Kind<Cell>::pool();
  if (p.root == nullptr) // emptied by a zone swap
    make_block<Cell>();
  Cell* c = p.root;
  if (c->next == nullptr) {
    make_block<Cell>();
    c->next = p.root;
  } else {
    p.root = c->next;
  }
  unpoison(c);
  return c;
}

/// Gives one cell back; answers its former link (null for null).
template <class Cell> Cell* give(Cell* c) {
  if (c == nullptr)
    return nullptr;
  Pool<Cell>& p = Kind<Cell>::pool();
  Cell* next = c->next;
  c->next = p.root;
  p.root = c;
  poison(c);
  return next;
}

/// Splices a whole chain onto the front of the free list.
template <class Cell> void give_all(Cell* c) {
  if (c == nullptr)
    return;
  Pool<Cell>& p = Kind<Cell>::pool();
  Cell* last = c;
  for (;;) {
    Cell* next = last->next;
    poison(last);
    if (next == nullptr)
      break;
    last = next;
  }
  last->next = p.root;
  p.root = c;
}

template <class Cell> std::int32_t chain_size(const Cell* c) {
  std::int32_t k = 0;
  for (; c != nullptr; c = c->next)
    ++k;
  return k;
}

template <class Cell> Cell* append(Cell* a, Cell* b) {
  if (a == nullptr)
    return b;
  if (b == nullptr)
    return a;
  Cell* last = a;
  while (last->next != nullptr)
    last = last->next;
  last->next = b;
  return a;
}

/// The cell k links further on; the chain must be that long.
template <class Cell> Cell* rest_unsigned(Cell* c, std::uint32_t k) {
  for (; k > 0; --k)
    c = c->next;
  return c;
}

/// As the unsigned form for k >= 0, null when the chain ends first; a negative k or a null
/// chain gives the chain.
template <class Cell> Cell* rest_signed(Cell* c, std::int32_t k) {
  if (k < 0 || c == nullptr)
    return c;
  for (; k > 0 && c != nullptr; --k)
    c = c->next;
  return c;
}

/// Inserts the single cell x before the first y with before(x, y); none: x goes last, its own
/// link left as it is.
template <class Cell, class Before> Cell* merge_boolean(Cell* x, Cell* c, Before before) {
  if (c == nullptr)
    return x;
  Cell** link = &c;
  while (*link != nullptr && !before(x, *link))
    link = &(*link)->next;
  if (*link != nullptr)
    x->next = *link;
  *link = x;
  return c;
}

/// Merges two runs ended by z; takes the left cell when left_first(left, right).
template <class Cell, class LeftFirst> Cell* merge_runs(Cell* a, Cell* b, Cell* z, LeftFirst lf) {
  Cell* out = z;
  Cell** link = &out;
  while (a != z && b != z) {
    if (lf(a, b)) {
      *link = a;
      link = &a->next;
      a = a->next;
    } else {
      *link = b;
      link = &b->next;
      b = b->next;
    }
  }
  *link = a != z ? a : b;
  return out;
}

/// Bottom-up merge sort of a chain over the pool's sentinel: runs of 1, 2, 4, ... merged
/// pairwise from the front, with a temporary head cell from the pool.
template <class Cell, class LeftFirst> Cell* sort_chain(Cell* c, LeftFirst lf) {
  if (c == nullptr || c->next == nullptr)
    return c;
  if (Kind<Cell>::pool().z == nullptr)
    ensure_pool<Cell>();
  Cell* const z = Kind<Cell>::pool().z;
  Cell* last = c;
  while (last->next != nullptr)
    last = last->next;
  last->next = z;
  Cell* head = take<Cell>();
  head->next = c;
  Cell* tail = head;
  for (std::uint64_t run = 1;; run *= 2) {
    Cell* todo = head->next;
    tail = head;
    std::uint32_t merges = 0;
    while (todo != z) {
      Cell* a = todo;
      Cell* t = a;
      for (std::uint64_t i = 1; i < run && t->next != z; ++i)
        t = t->next;
      Cell* b = t->next;
      t->next = z;
      todo = z;
      if (b != z) {
        t = b;
        for (std::uint64_t i = 1; i < run && t->next != z; ++i)
          t = t->next;
        todo = t->next;
        t->next = z;
      }
      tail->next = merge_runs(a, b, z, lf);
      while (tail->next != z)
        tail = tail->next;
      ++merges;
    }
    if (merges <= 1)
      break;
  }
  tail->next = nullptr;
  Cell* first = head->next;
  give(head);
  return first;
}

/// Three-way sort: the left cell first only when cmp(left, right) < 0 (equal cells reversed).
template <class Cell> Cell* sort_three_way(Cell* c, int (*cmp)(Cell*, Cell*)) {
  return sort_chain(c, [cmp](Cell* l, Cell* r) { return cmp(l, r) < 0; });
}

/// Boolean sort: the right cell first only when before(right, left) (equal cells kept in order).
template <class Cell> Cell* sort_boolean(Cell* c, Boolean (*before)(Cell*, Cell*)) {
  return sort_chain(c, [before](Cell* l, Cell* r) { return before(r, l) == 0; });
}

/// Threads caller memory into bytes / cell-size cells in order, the last link null; fewer bytes
/// than one cell give the empty chain.
template <class Cell> Cell* creat_zone(std::uint32_t bytes, void* mem) {
  const std::uint32_t size = Cell::bytes();
  const std::uint32_t cells = bytes / size;
  if (cells == 0 || mem == nullptr)
    return nullptr;
  auto* at = static_cast<unsigned char*>(mem);
  for (std::uint32_t k = 0; k < cells; ++k, at += size)
    reinterpret_cast<Cell*>(at)->next =
        k + 1 < cells ? reinterpret_cast<Cell*>(at + size) : nullptr;
  return static_cast<Cell*>(mem);
}

/// Exchanges the free list with the caller's chain; answers the new free list.
template <class Cell> Cell* swap_zone(Cell*& chain) {
  Pool<Cell>& p = Kind<Cell>::pool();
  Cell* old = p.root;
  p.root = chain;
  chain = old;
  return p.root;
}

/// A new cell with every byte of c, its link included.
template <class Cell> Cell* copy_one(const Cell* c) {
  if (c == nullptr)
    return nullptr;
  Cell* d = take<Cell>();
  std::memcpy(static_cast<void*>(d), c, Cell::bytes());
  return d;
}

/// A copy of the whole chain, every byte of each cell, the last link null.
template <class Cell> Cell* copy_chain(const Cell* c) {
  Cell* out = nullptr;
  Cell** link = &out;
  for (; c != nullptr; c = c->next) {
    Cell* d = copy_one(c);
    *link = d;
    link = &d->next;
  }
  *link = nullptr;
  return out;
}

/// The statistics line of a pool; answers the number of free cells.
template <class Cell> std::int32_t how_much() {
  const Pool<Cell>& p = Kind<Cell>::pool();
  const std::int32_t free = chain_size(p.root);
  Output("Nb block %s = %d, Nb elts par block= %u, taille elt= %u,\n libre = %d block(s) + %d\n",
         Kind<Cell>::kName, p.stat_wz, kCellsPerBlock, Cell::bytes(),
         free / static_cast<std::int32_t>(kCellsPerBlock),
         free % static_cast<std::int32_t>(kCellsPerBlock));
  return free;
}

} // namespace qov::hilbert
