// Stand-in engine memory: one remembered system allocation per request or pool refill.
#include "engine/core/memory_shim.h"

#include "engine/core/log.h"

#include <cstdlib>
#include <cstring>

namespace qov::shim {
namespace {

// Serves monomial records, list cells and raw blocks from system allocations whose addresses are
// kept per build in blocks. Each of these goes through remembered; the two pools cut a large block
// into items, chain the free ones through a word of the item itself, and take and give back at the
// head of the chain. Giving an item back only relinks it: the blocks return to the system in
// release_all, which ends the life of every pointer obtained for that build.
template <EngineBuild B> struct ShimState {
  void** blocks = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;
  ExpoWord* expos_free = nullptr;
  std::size_t expos_record_bytes = 0;
  List_Expos* cells_free = nullptr;
};
template <EngineBuild B> constinit ShimState<B> g_shim{};

template <EngineBuild B> void* remembered(std::size_t bytes) {
  ShimState<B>& s = g_shim<B>;
  // The table grows before the block is allocated, so a new block has a slot waiting. Capacity
  // goes from 64 to 128, 256 and so on.
  if (s.count == s.capacity) {
    const std::size_t cap = s.capacity ? 2 * s.capacity : 64;
    void** grown = static_cast<void**>(std::realloc(s.blocks, cap * sizeof(void*)));
    if (!grown)
      fatal<B>("Cannot allocate memory !");
    s.blocks = grown;
    s.capacity = cap;
  }
  // The size must be a multiple of the alignment: 40 bytes become 48, plus 16 spare, so 64. A
  // request for 0 still gets 16 bytes.
  void* p = std::aligned_alloc(16, (bytes + 15) / 16 * 16 + 16);
  if (!p)
    fatal<B>("Cannot allocate memory !");
  s.blocks[s.count++] = p;
  return p;
}

constexpr std::size_t kExposRefill = 10000;
constexpr std::size_t kCellRefill = 100000;

} // namespace

template <EngineBuild B> ExpoWord* new_Expos() {
  ShimState<B>& s = g_shim<B>;
  const std::size_t bytes = expos_layout<B>.sz_Expos;
  // A smaller layout keeps the list, since the old records are large enough for it. Records
  // dropped here stay in blocks until release_all.
  if (s.expos_record_bytes < bytes) // a new layout: records of the old one are too small
    s.expos_free = nullptr;
#ifdef QOV_POOL_DEBUG
  (void)kExposRefill;
  // In this mode each record is a block of its own and kill_Expos does nothing, so no record is
  // reused before release_all.
  return static_cast<ExpoWord*>(remembered<B>(bytes));
#else
  if (!s.expos_free) {
    auto* base = static_cast<unsigned char*>(remembered<B>(kExposRefill * bytes));
    for (std::size_t k = 0; k < kExposRefill; ++k) {
      auto* rec = reinterpret_cast<ExpoWord*>(base + k * bytes);
      // Record k holds the address of record k + 1 in its first word; record 9999 holds 0, which
      // ends the list.
      rec[0] = k + 1 < kExposRefill ? reinterpret_cast<ExpoWord>(base + (k + 1) * bytes) : 0;
    }
    s.expos_free = reinterpret_cast<ExpoWord*>(base);
    s.expos_record_bytes = bytes;
  }
  ExpoWord* rec = s.expos_free;
  s.expos_free = reinterpret_cast<ExpoWord*>(rec[0]);
  return rec;
#endif
}

template <EngineBuild B> void kill_Expos(ExpoWord* record) {
#ifndef QOV_POOL_DEBUG
  if (!record)
    return;
  ShimState<B>& s = g_shim<B>;
  // The link overwrites the first word of the record, so the caller must be done with its
  // contents.
  record[0] = reinterpret_cast<ExpoWord>(s.expos_free);
  s.expos_free = record;
#else
  (void)record;
#endif
}

template <EngineBuild B> List_Expos* new_List_Expos() {
  ShimState<B>& s = g_shim<B>;
  if (!s.cells_free) {
    auto* base = static_cast<List_Expos*>(remembered<B>(kCellRefill * sizeof(List_Expos)));
    for (std::size_t k = 0; k < kCellRefill; ++k)
      base[k].element = reinterpret_cast<ExpoWord*>(k + 1 < kCellRefill ? &base[k + 1] : nullptr);
    s.cells_free = base;
  }
  List_Expos* c = s.cells_free;
  s.cells_free = reinterpret_cast<List_Expos*>(c->element);
  return c;
}

template <EngineBuild B> List_Expos* kill_List_Expos(List_Expos* c) {
  if (!c)
    return nullptr;
  ShimState<B>& s = g_shim<B>;
  List_Expos* next = c->next;
  // The link replaces the monomial pointer, so the caller must have taken element out before; the
  // monomial itself is not given back here.
  c->element = reinterpret_cast<ExpoWord*>(s.cells_free);
  s.cells_free = c;
  return next;
}

template <EngineBuild B> void* zone_alloc(std::size_t bytes) { return remembered<B>(bytes); }
template <EngineBuild B> void* table_alloc(std::size_t bytes) { return remembered<B>(bytes); }
template <EngineBuild B> void swap_zone3() {}

template <EngineBuild B> void release_all() {
  ShimState<B>& s = g_shim<B>;
  for (std::size_t k = s.count; k-- > 0;)
    std::free(s.blocks[k]);
  std::free(s.blocks);
  // Resetting the lists and the table lets the build allocate afresh, and makes a second
  // release_all harmless.
  s = ShimState<B>{};
}

#define QOV_SHIM_INSTANTIATE(B)                                                                    \
  template ExpoWord* new_Expos<B>();                                                               \
  template void kill_Expos<B>(ExpoWord*);                                                          \
  template List_Expos* new_List_Expos<B>();                                                        \
  template List_Expos* kill_List_Expos<B>(List_Expos*);                                            \
  template void* zone_alloc<B>(std::size_t);                                                       \
  template void* table_alloc<B>(std::size_t);                                                      \
  template void swap_zone3<B>();                                                                   \
  template void release_all<B>();
QOV_SHIM_INSTANTIATE(IntBuild)
QOV_SHIM_INSTANTIATE(ModpBuild)
#undef QOV_SHIM_INSTANTIATE

} // namespace qov::shim
