// The four free-list pools of a family, written once: blocks from the build's allocator hook cut
// into elements chained in address order, never given back to the system; a take returns the
// free-list head without clearing it, so a fresh element links to the one the next take returns
// (builders of this package still write their links); caller zones can stand in for the free list.
// A sized pool keeps one free list per word count across changes of it. Taking from a pool
// before its package's init_ or set_ created it is fatal.
#pragma once

#include "families/family_traits.h"
#include "families/pool_memory.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <utility>

namespace qov::fam {

/// What a pool of elements E of family I is: its state, its name, its block size and the size of
/// its elements. This primary template describes the family's four pools; other packages'
/// pools of the same shape (the critical pairs) specialise it and reuse Pool and merge_sort.
template <class I, class E> struct PoolSpec {
  static constexpr PoolKind kKind = std::is_same_v<E, typename I::Node>       ? PoolKind::Term
                                    : std::is_same_v<E, typename I::List>     ? PoolKind::List
                                    : std::is_same_v<E, typename I::ListList> ? PoolKind::ListList
                                                                              : PoolKind::Record;
  /// Term nodes: blocks realigned to 16 bytes, extension notices, one pool per word count.
  static constexpr bool kTerm = kKind == PoolKind::Term;
  /// The element size depends on the domain's word count, and create() follows a change.
  static constexpr bool kSized = kTerm;
  static constexpr std::uint32_t kPerBlock = kTerm ? 50000 : 500;
  /// trier_boolean_ keeps equal elements in their input order.
  static constexpr bool kStableBoolean = true;

  [[nodiscard]] static PoolState<E>& state() {
    if constexpr (kKind == PoolKind::Term)
      return I::state_.terms;
    else if constexpr (kKind == PoolKind::List)
      return I::state_.lists;
    else if constexpr (kKind == PoolKind::ListList)
      return I::state_.list_lists;
    else
      return I::state_.records;
  }
  [[nodiscard]] static const char* name() { return I::kNames.pool[static_cast<int>(kKind)]; }
  /// The package whose init_ and set_ create the pool.
  [[nodiscard]] static const char* owner() { return I::kNames.family; }
  [[nodiscard]] static Wz_malloc_function hook() { return I::hook(); }
  /// The word count the pool was last created for (sized pools only).
  [[nodiscard]] static std::uint32_t& built_for() { return I::state_.last_Objet; }
  /// The term pools of the other word counts (sized pools only).
  [[nodiscard]] static ParkedPools<typename I::Node>& parked() { return I::state_.parked_terms; }
  [[nodiscard]] static std::uint32_t words() { return I::Exp::words(); }
  /// Element size as the status line gives it: 16 + 8W for term nodes (W of the current pool).
  [[nodiscard]] static std::uint32_t raw_size() { return raw_size_for(I::state_.last_Objet); }
  /// The same for a pool of word count w.
  [[nodiscard]] static std::uint32_t raw_size_for(std::uint32_t w) {
    if constexpr (kTerm)
      return 16 + 8 * w;
    else
      return sizeof(E);
  }
};

/// The pool of elements E (Node, List, ListList or Stats) of family I, or of another package's
/// elements described by a PoolSpec specialisation.
template <class I, class E> struct Pool {
  using Spec = PoolSpec<I, E>;
  static constexpr bool kTerm = Spec::kTerm;
  static constexpr std::uint32_t kPerBlock = Spec::kPerBlock;

  [[nodiscard]] static PoolState<E>& state() { return Spec::state(); }
  [[nodiscard]] static const char* name() { return Spec::name(); }
  [[nodiscard]] static std::uint32_t raw_size() { return Spec::raw_size(); }
  /// Bytes an element occupies: term nodes are rounded up to a multiple of 16.
  [[nodiscard]] static std::uint32_t elem_size() {
    if constexpr (kTerm)
      return (raw_size() + 15) & ~std::uint32_t{15};
    else
      return raw_size();
  }
  /// The same for a sized pool of word count w.
  [[nodiscard]] static std::uint32_t elem_size_for(std::uint32_t w) {
    if constexpr (kTerm)
      return (Spec::raw_size_for(w) + 15) & ~std::uint32_t{15};
    else
      return Spec::raw_size_for(w);
  }
  [[nodiscard]] static std::uint64_t block_bytes() {
    return std::uint64_t{kPerBlock} * elem_size();
  }

  /// Links count elements of size bytes from start in address order, the last to null.
  static E* thread(std::byte* start, std::uint64_t count, std::uint64_t size) {
    if (count == 0)
      return nullptr;
    for (std::uint64_t k = 0; k + 1 < count; ++k)
      reinterpret_cast<E*>(start + k * size)->next = reinterpret_cast<E*>(start + (k + 1) * size);
    reinterpret_cast<E*>(start + (count - 1) * size)->next = nullptr;
    return reinterpret_cast<E*>(start);
  }

  /// Takes a new block and makes it the free list.
  static void wz() {
    const std::uint64_t bytes = block_bytes();
    void* memory = bytes <= UINT32_MAX ? Spec::hook()(static_cast<std::uint32_t>(bytes)) : nullptr;
    if (!memory)
      Fatal("\nPas assez de memoire dans wz_%s pour %u octets\n", name(),
            static_cast<std::uint32_t>(bytes));
    remember_block(memory);
    auto* start = static_cast<std::byte*>(memory);
    std::uint32_t count = kPerBlock;
    if (kTerm && reinterpret_cast<std::uintptr_t>(start) % 16 != 0) {
      start += 16 - reinterpret_cast<std::uintptr_t>(start) % 16;
      --count;
    }
    PoolState<E>& s = state();
    ++s.stat_wz;
    if (kTerm && !want_quiet) {
      char line[96];
      std::snprintf(line, sizeof line, "\n>>> Extend Memory (%s) ", name());
      Inform(line);
      show_date(log_output);
      Output(" %u alloc:%u octets\n", s.stat_wz, static_cast<std::uint32_t>(bytes));
    }
    s.root = thread(start, count, elem_size());
  }

  [[noreturn]] static void not_created() {
    Fatal("\nPool %s used before it was created (init_%s or set_%s not called)\n", name(),
          Spec::owner(), Spec::owner());
  }

  /// An element, its fields as the pool holds them; its link is the next take's element.
  [[nodiscard]] static E* take() {
    if (kPoolDebugCompiled && pool_debug_on()) {
      if (!state().z)
        not_created();
      return static_cast<E*>(debug_take(&state(), elem_size()));
    }
    PoolState<E>& s = state();
    E* p = s.root;
    if (!p) [[unlikely]] { // no pool yet, or an exhausted caller zone installed
      if (!s.z)
        not_created();
      wz();
      p = s.root;
    }
    if (p->next) {
      s.root = p->next;
    } else {
      wz();
      p->next = s.root;
    }
    return p;
  }

  /// Gives e back; answers its former successor (null gives null).
  static E* give(E* e) {
    if (!e)
      return nullptr;
    E* next = e->next;
    if (kPoolDebugCompiled && pool_debug_on()) {
      debug_give(e, &state(), elem_size(), name());
    } else {
      e->next = state().root;
      state().root = e;
    }
    return next;
  }

  /// Gives a whole chain back in one splice; null does nothing.
  static void give_chain(E* chain) {
    if (!chain)
      return;
    if (kPoolDebugCompiled && pool_debug_on()) {
      while (chain)
        chain = give(chain);
      return;
    }
    E* last = chain;
    while (last->next)
      last = last->next;
    last->next = state().root;
    state().root = chain;
  }

  /// Gives a chain taken when the domain had w words back to the pool of that word count: the
  /// one in use or the one parked under w (sized pools: a chain kept across a change of word
  /// count, whose elements may not fit the pool in use); null does nothing.
  static void give_chain_for_words(E* chain, std::uint32_t w) {
    if (!chain)
      return;
    if (w == Spec::built_for()) {
      give_chain(chain);
      return;
    }
    PoolState<E>& parked = Spec::parked().by_words[w];
    if (parked.z == nullptr)
      return; // no pool of that count was ever made: nothing it could come from
    if (kPoolDebugCompiled && pool_debug_on()) {
      while (chain) {
        E* next = chain->next;
        debug_give(chain, &state(), elem_size_for(w), name());
        chain = next;
      }
      return;
    }
    E* last = chain;
    while (last->next)
      last = last->next;
    last->next = parked.root;
    parked.root = chain;
  }

  /// Creates the pool: a first block and the sort sentinel taken from it. A sized pool (term
  /// nodes, pairs) follows the domain's word count W: on a change the pool in use is parked under
  /// its count, and the pool parked under the new count, if any, is taken up again (its free
  /// list, sentinel and block count) in place of a new one, so that domains taken in turn hold
  /// one pool per word count.
  static void create() {
    PoolState<E>& s = state();
    if constexpr (Spec::kSized) {
      const std::uint32_t w = Spec::words();
      const std::uint32_t old = Spec::built_for();
      if (w == old)
        return;
      Spec::built_for() = w;
      auto& parked = Spec::parked().by_words;
      if (s.z != nullptr)
        parked[old] = s;
      if (parked[w].z != nullptr) {
        s = parked[w];
        parked[w] = {};
        return;
      }
    }
    s.stat_wz = 0;
    s.root = nullptr;
    if (kPoolDebugCompiled && pool_debug_on()) {
      s.z = static_cast<E*>(debug_take(&s, elem_size()));
    } else {
      wz();
      s.z = s.root;
      s.root = s.z->next;
    }
    s.z->next = s.z;
  }

  /// Threads caller memory into a chain of free elements (the empty chain when not one fits).
  static E* creat_zone(std::uint32_t bytes, void* memory) {
    auto* start = static_cast<std::byte*>(memory);
    std::uint64_t count = bytes / elem_size();
    if (kTerm) {
      if (reinterpret_cast<std::uintptr_t>(start) % 16 != 0) {
        start += 16 - reinterpret_cast<std::uintptr_t>(start) % 16;
        count = count > 0 ? count - 1 : 0;
      }
      char line[96];
      std::snprintf(line, sizeof line, "\n*** Creat Memory (%s) ", name());
      Inform(line);
      show_date(log_output);
      Output(" alloc:%u octets\n", bytes);
    }
    return thread(start, count, elem_size());
  }

  /// Exchanges the free list with the caller's chain; answers the new free-list head.
  static E* swap_zone(E*& chain) {
    std::swap(state().root, chain);
    return state().root;
  }

  [[nodiscard]] static E* alloc() { return state().root; }

  /// The chain after n links (null when it ends first).
  [[nodiscard]] static E* rest(E* chain, std::uint32_t n) {
    for (; chain && n > 0; --n)
      chain = chain->next;
    return chain;
  }
  /// As the unsigned form; a negative count gives the chain.
  [[nodiscard]] static E* rest(E* chain, std::int32_t n) {
    return n < 0 ? chain : rest(chain, static_cast<std::uint32_t>(n));
  }

  /// Destructive append: a with its last element linked to b.
  static E* append(E* a, E* b) {
    if (!a)
      return b;
    if (!b)
      return a;
    E* last = a;
    while (last->next)
      last = last->next;
    last->next = b;
    return a;
  }

  /// Inserts the single element e before the first element c of chain with before(e, c).
  template <class Before> static E* merge_boolean(E* e, E* chain, Before before) {
    if (!chain || before(e, chain)) {
      e->next = chain;
      return e;
    }
    E* prev = chain;
    while (prev->next && !before(e, prev->next))
      prev = prev->next;
    e->next = prev->next;
    prev->next = e;
    return chain;
  }

  [[nodiscard]] static std::uint32_t size(const E* chain) {
    std::uint32_t n = 0;
    for (; chain; chain = chain->next)
      ++n;
    return n;
  }

  /// Writes the pool's statistics line; answers the number of free elements.
  static std::uint32_t how_much() {
    const PoolState<E>& s = state();
    std::uint32_t f = 0;
    for (const E* e = s.root; e; e = e->next)
      ++f;
    Output("Nb block %s = %d, Nb elts par block= %u, taille elt= %u,\n libre = %d block(s) + %d\n",
           name(), static_cast<int>(s.stat_wz), kPerBlock, raw_size(),
           static_cast<int>(f / kPerBlock), static_cast<int>(f % kPerBlock));
    return f;
  }
};

} // namespace qov::fam
