// The block allocator behind the Wz pools: plain malloc, or first fit in big reserved blocks when
// WZBIGMEM is set at the first call. Nothing is ever given back.
#include "runtime/files.h"
#include "runtime/log.h"

#include <array>
#include <cstdlib>

constinit Wz_malloc_function Wz_int_Wz_malloc = internal_Wz_malloc;
constinit Wz_malloc_function Wz_Wz_malloc = internal_Wz_malloc;

namespace qov::rt {
namespace {

constexpr uint32_t kBigBlockBytes = 102100000;
constexpr uint32_t kMaxBigBlocks = 1000;

struct BigBlocks {
  int use = 0;
  int done_once = 0;
  uint32_t count = 0;
  std::array<char*, kMaxBigBlocks> cursor{};
  std::array<uint32_t, kMaxBigBlocks> remaining{};
};

constinit BigBlocks g_blocks{};

// Takes a new big block and serves n bytes from its start; null when malloc fails.
void* open_block(uint32_t n) {
  auto* block = static_cast<char*>(std::malloc(kBigBlockBytes));
  if (block == nullptr)
    return nullptr;
  const uint32_t i = g_blocks.count++;
  g_blocks.cursor[i] = block + n;
  g_blocks.remaining[i] = kBigBlockBytes - n;
  return block;
}

} // namespace

void* big_block_malloc(uint32_t n) {
  if (g_blocks.done_once == 0) {
    g_blocks.done_once = 1;
    if (std::getenv("WZBIGMEM") != nullptr) {
      Stderr("Use Big Memory from wz !\n");
      g_blocks.use = 1;
      if (open_block(0) == nullptr)
        Fatal("fail to init Wz_xmalloc\n");
    }
  }
  if (g_blocks.use == 0)
    return std::malloc(n);
  for (uint32_t i = 0; i < g_blocks.count; ++i) {
    if (g_blocks.remaining[i] > n) { // a request equal to the rest does not fit
      char* p = g_blocks.cursor[i];
      g_blocks.cursor[i] += n;
      g_blocks.remaining[i] -= n;
      return p;
    }
  }
  if (g_blocks.count >= kMaxBigBlocks)
    Fatal("Maximum of big allocation is %u\n", kMaxBigBlocks);
  if (n > kBigBlockBytes)
    Fatal("%u is too big (limit is %u)\n", n, kBigBlockBytes);
  return open_block(n);
}

} // namespace qov::rt

void* internal_Wz_malloc(uint32_t n) {
  return qov::rt::big_block_malloc(n);
}
