// Stand-in zones for the row reduction until the engine's own zones are wired in: three bump
// zones per build over malloc'd blocks, marks that cut back, and the swap of positions 1 and 2.
#include "engine/core/work_memory.h"

#include "engine/core/log.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace qov {
namespace {

// Smallest block a zone takes; a request above it gets a block of its own, rounded up to 4096
// bytes.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Invariant: used <= owned <= capacity, and blocks[i] has sizes[i] bytes. Blocks are never freed,
// so a release only moves the boundary at used and later allocations take the same memory again.
struct Zone {
  char** blocks = nullptr;       // blocks in use first, then free ones
  std::size_t* sizes = nullptr;
  std::size_t used = 0;          // blocks in use (the last one is current)
  std::size_t owned = 0;
  std::size_t capacity = 0;
  char* top = nullptr;
  char* end = nullptr;
};

template <EngineBuild B> constinit Zone g_zones[3]{};

// Makes a block of at least bytes the current one. Only entries from used upward are swapped, so
// the blocks below a mark keep their positions and the mark stays valid.
template <EngineBuild B> void install_block(Zone& z, std::size_t bytes) {
  // Reuse the first free block that fits, else take a fresh one.
  for (std::size_t i = z.used; i < z.owned; ++i) {
    if (z.sizes[i] >= bytes) {
      std::swap(z.blocks[i], z.blocks[z.used]);
      std::swap(z.sizes[i], z.sizes[z.used]);
      z.top = z.blocks[z.used];
      z.end = z.top + z.sizes[z.used];
      ++z.used;
      return;
    }
  }
  if (z.owned == z.capacity) {
    const std::size_t cap = z.capacity ? 2 * z.capacity : 64;
    auto* nb = static_cast<char**>(std::realloc(z.blocks, cap * sizeof(char*)));
    if (!nb)
      fatal<B>("Cannot allocate memory !");
    z.blocks = nb;
    auto* ns = static_cast<std::size_t*>(std::realloc(z.sizes, cap * sizeof(std::size_t)));
    if (!ns)
      fatal<B>("Cannot allocate memory !");
    z.sizes = ns;
    z.capacity = cap;
  }
  auto* block = static_cast<char*>(std::aligned_alloc(16, bytes));
  if (!block)
    fatal<B>("Cannot allocate memory !");
  z.blocks[z.owned] = block;
  z.sizes[z.owned] = bytes;
  // Free blocks that were too small may lie before the new one: with used 2 and owned 4, the block
  // stored at 4 trades places with the one at 2, which stays free.
  std::swap(z.blocks[z.owned], z.blocks[z.used]);
  std::swap(z.sizes[z.owned], z.sizes[z.used]);
  ++z.owned;
  z.top = z.blocks[z.used];
  z.end = z.top + z.sizes[z.used];
  ++z.used;
}

} // namespace

template <EngineBuild B> void* work_alloc(std::size_t bytes) {
  Zone& z = g_zones<B>[0];
  // Sizes are kept multiples of 16 so that top stays aligned: 100 becomes 112. A request for 0
  // still takes 16 and gets its own address.
  bytes = (bytes + 15) & ~std::size_t{15};
  if (bytes == 0)
    bytes = 16;
  if (z.top == nullptr || static_cast<std::size_t>(z.end - z.top) < bytes)
    install_block<B>(z, bytes > kBlockBytes ? (bytes + 4095) & ~std::size_t{4095} : kBlockBytes);
  void* p = z.top;
  z.top += bytes;
  return p;
}

// Has an effect only when p's rounded end is top; otherwise the memory stays as it is until a
// release.
template <EngineBuild B> void work_shrink(void* p, std::size_t new_bytes, std::size_t old_bytes) {
  Zone& z = g_zones<B>[0];
  if (new_bytes > old_bytes)
    fatal<B>("Aie dans realloc ou erreur impossible !\n");
  auto* start = static_cast<char*>(p);
  if (start + ((old_bytes + 15) & ~std::size_t{15}) == z.top)
    z.top = start + ((new_bytes + 15) & ~std::size_t{15});
}

template <EngineBuild B> WorkMark work_mark() {
  const Zone& z = g_zones<B>[0];
  return {z.used, z.top, z.end};
}

// The mark must come from the zone now in first position, so swaps made since then have to be
// undone before. Blocks past mark.blocks become free for install_block.
template <EngineBuild B> void work_release(const WorkMark& mark) {
  Zone& z = g_zones<B>[0];
  z.used = mark.blocks;
  z.top = mark.top;
  z.end = mark.end;
}

// Only the bookkeeping changes places, so pointers into either zone stay valid.
template <EngineBuild B> void work_swap_zones() { std::swap(g_zones<B>[0], g_zones<B>[1]); }

#define QOV_INSTANTIATE(B)                                                                         \
  template void* work_alloc<B>(std::size_t);                                                       \
  template void work_shrink<B>(void*, std::size_t, std::size_t);                                   \
  template WorkMark work_mark<B>();                                                                \
  template void work_release<B>(const WorkMark&);                                                  \
  template void work_swap_zones<B>();
QOV_INSTANTIATE(IntBuild)
QOV_INSTANTIATE(ModpBuild)
#undef QOV_INSTANTIATE

} // namespace qov
