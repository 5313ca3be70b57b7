// Object pools of one build: free lists of fixed-size records ("Expos" monomials, "Crit" pairs,
// "List_Expos" cells) threaded through the first 8 bytes of the free objects and refilled from
// one allocation in zone Z3.  A pool never gives memory back: its objects go with Z3.
#pragma once

#include "engine/core/zones.h"

#include <cstdint>

namespace qov {

enum class PoolKind : std::uint8_t { Expos = 0, Crit = 1, ListExpos = 2 };

/// A pool's record size and refill; its free list lives in engine memory (PoolLists).
struct Pool {
  std::uint32_t object_size = 0; ///< bytes per object, at least 8
  std::uint32_t refill = 0;      ///< objects carved per refill
  const char* name = "";
};

/// Monomial list cell of the "List_Expos" pool.
struct ListExpos {
  void* element;
  ListExpos* next;
};
static_assert(sizeof(ListExpos) == 16);

/// Bytes of the pair record Crit (crit.h checks its layout against this).
inline constexpr std::uint32_t kCritRecordBytes = 56;

/// The three pools of a build, in PoolKind order.
struct Pools {
  Pool pool[3] = {{16, 10000, "Expos"},
                  {kCritRecordBytes, 10000, "Crit"},
                  {sizeof(ListExpos), 100000, "List_Expos"}};
};

/// The pools' free lists (first free object of each, in PoolKind order); their objects live in Z3.
struct PoolLists {
  void* free[3] = {};
};

template <EngineBuild B> inline constexpr Pool (&g_pools)[3] = g_engine<B>.pools.pool;
template <EngineBuild B> inline constexpr PoolLists& pool_lists = g_engine<B>.memory.pools;

/// Carves n objects of size bytes from one allocation in Z3, linked in address order (the last
/// to null), and returns the first.
template <EngineBuild B>
[[nodiscard]] void* pool_generate(std::uint32_t n, std::uint32_t size, const char* name);

/// Sets the record size of a pool (the monomial and pair modules, before taking objects); the
/// free list is emptied, since its objects have the old size.
template <EngineBuild B> void set_pool_object_size(PoolKind kind, std::uint32_t size);

template <EngineBuild B> [[nodiscard]] void* pool_take_slow(PoolKind kind);
template <EngineBuild B> void pool_give_debug(PoolKind kind, void* object);

/// First free object of the pool (refilling it first when empty); contents are left as they were.
template <EngineBuild B> [[nodiscard]] inline void* pool_take(PoolKind kind) {
  void*& free = pool_lists<B>.free[static_cast<int>(kind)];
  if (free) {
    void* object = free;
    free = *static_cast<void**>(object);
    return object;
  }
  return pool_take_slow<B>(kind);
}

/// Pushes object on the free list of its pool; null is ignored.
template <EngineBuild B> inline void pool_give(PoolKind kind, void* object) {
  if (!object)
    return;
  if (kPoolDebugCompiled && pool_debug_objects()) {
    pool_give_debug<B>(kind, object);
    return;
  }
  void*& free = pool_lists<B>.free[static_cast<int>(kind)];
  *static_cast<void**>(object) = free;
  free = object;
}

/// Gives cell c back and returns the cell that followed it; null gives null.
template <EngineBuild B> inline ListExpos* kill_list_expos(ListExpos* c) {
  if (!c)
    return nullptr;
  ListExpos* next = c->next;
  pool_give<B>(PoolKind::ListExpos, c);
  return next;
}

/// Forgets the free list of one pool (its objects stay where they are).
template <EngineBuild B> inline void pool_forget(PoolKind kind) {
  pool_lists<B>.free[static_cast<int>(kind)] = nullptr;
}

/// Forgets all three free lists.
template <EngineBuild B> inline void pools_forget_all() {
  pool_lists<B> = PoolLists{};
}

} // namespace qov
