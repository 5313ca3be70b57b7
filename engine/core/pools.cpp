// Object pools of both builds.
#include "engine/core/pools.h"

#include "engine/core/engine_state.h"
#include "engine/core/log.h"

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace qov {

// Slow paths behind the inline pool_take and pool_give. A take that finds its free list empty
// reaches pool_take_slow, which has pool_generate carve one block into linked objects, hands out
// the first and keeps the rest as the list. With debug objects on, that path allocates a single
// object instead, and objects given back are filled with a pattern rather than linked again.
template <EngineBuild B> void* pool_generate(std::uint32_t n, std::uint32_t size, const char*) {
  std::uint64_t bytes = std::uint64_t{n} * size + 8;
  auto* first = static_cast<std::byte*>(in_zone3<B>([&] { return zone_alloc64<B>(bytes); }));
  // The test is k + 1 < n because n - 1 would wrap to 4294967295 for n = 0.
  for (std::uint32_t k = 0; k + 1 < n; ++k)
    *reinterpret_cast<void**>(first + std::uint64_t{k} * size) =
        first + std::uint64_t{k + 1} * size;
  if (n > 0)
    *reinterpret_cast<void**>(first + std::uint64_t{n - 1} * size) = nullptr;
  return n > 0 ? first : nullptr;
}

// A size of 13 becomes (13 + 7) & ~7 = 16, and sizes below 8 become 8.
template <EngineBuild B> void set_pool_object_size(PoolKind kind, std::uint32_t size) {
  Pool& p = g_pools<B>[static_cast<int>(kind)];
  // Objects carry the free-list link in their first 8 bytes and stay 8-aligned.
  p.object_size = size < 8 ? 8 : (size + 7) & ~std::uint32_t{7};
  pool_forget<B>(kind);
}

template <EngineBuild B> void* pool_take_slow(PoolKind kind) {
  Pool& p = g_pools<B>[static_cast<int>(kind)];
  if (kPoolDebugCompiled && pool_debug_objects())
    return in_zone3<B>([&] { return zone_alloc64<B>(p.object_size); });
  void*& free = pool_lists<B>.free[static_cast<int>(kind)];
  // refill must be at least 1: for 0 objects pool_generate answers null, and the link read below
  // would go through it.
  free = pool_generate<B>(p.refill, p.object_size, p.name);
  void* object = free;
  free = *static_cast<void**>(object);
  return object;
}

template <EngineBuild B> void pool_give_debug(PoolKind kind, void* object) {
  // Never reused: a later access through a stale pointer meets the poison.
  std::uint32_t size = g_pools<B>[static_cast<int>(kind)].object_size;
  // The fill also overwrites the first 8 bytes, which is harmless because this object never joins
  // a free list.
  std::memset(object, 0xDD, size);
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(object, size);
#endif
}

#define QOV_POOLS_INSTANTIATE(B)                                                                   \
  template void* pool_generate<B>(std::uint32_t, std::uint32_t, const char*);                      \
  template void set_pool_object_size<B>(PoolKind, std::uint32_t);                                  \
  template void* pool_take_slow<B>(PoolKind);                                                      \
  template void pool_give_debug<B>(PoolKind, void*);

QOV_POOLS_INSTANTIATE(IntBuild)
QOV_POOLS_INSTANTIATE(ModpBuild)

} // namespace qov
