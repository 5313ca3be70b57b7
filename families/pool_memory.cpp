// The pools' block registry and the separately allocated objects of the pool-debug mode.
#include "families/pool_memory.h"

#include "runtime/log.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace qov::fam {
namespace {

/// Sits right before each debug object.
struct Tag {
  const void* owner;
  std::uint32_t size;
  std::uint32_t magic;
};
static_assert(sizeof(Tag) == 16);
constexpr std::uint32_t kLiveMagic = 0x9E3779B9u;
constexpr unsigned char kPoison = 0xDD;

constinit bool g_on = kPoolDebugCompiled;

struct Live {
  const void* owner;
  std::uint64_t count;
};

/// Every object ever taken stays reachable from here (nothing is returned to the system, and the
/// leak checker must not count the given-back ones), with the live count per pool.
struct Registry {
  std::vector<void*> blocks; // pool blocks and debug objects
  std::vector<Live> live;
  std::uint64_t& count(const void* owner) {
    for (Live& l : live)
      if (l.owner == owner)
        return l.count;
    live.push_back({owner, 0});
    return live.back().count;
  }
};
Registry& registry() {
  static auto* r = new Registry; // never destroyed: the objects stay reachable until exit
  return *r;
}

} // namespace

bool pool_debug_on() {
  return g_on;
}

void set_pool_debug(bool on) {
  g_on = kPoolDebugCompiled && on;
}

void* debug_take(const void* owner, std::uint32_t size) {
  const std::size_t bytes = (sizeof(Tag) + std::size_t{size} + 15) & ~std::size_t{15};
  auto* block = static_cast<unsigned char*>(std::aligned_alloc(16, bytes));
  if (!block)
    Fatal("\nPas assez de memoire (pool-debug) pour %u octets\n", size);
  registry().blocks.push_back(block);
  ++registry().count(owner);
  Tag tag{owner, size, kLiveMagic};
  std::memcpy(block, &tag, sizeof tag);
  std::memset(block + sizeof tag, kPoison, bytes - sizeof tag);
  return block + sizeof tag;
}

void debug_give(void* object, const void* owner, std::uint32_t size, const char* pool_name) {
  auto* block = static_cast<unsigned char*>(object) - sizeof(Tag);
  Tag tag;
  std::memcpy(&tag, block, sizeof tag);
  if (tag.magic != kLiveMagic || tag.owner != owner)
    Fatal("\nObject given back to pool %s is not a live object of that pool\n", pool_name);
  if (tag.size != size)
    Fatal("\nObject of %u bytes given back to pool %s, whose objects now have %u bytes\n", tag.size,
          pool_name, size);
  --registry().count(owner);
  std::memset(block, kPoison, sizeof(Tag) + size);
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(block, sizeof(Tag) + size);
#endif
}

void remember_block(void* block) {
  registry().blocks.push_back(block);
}

std::uint64_t debug_live(const void* owner) {
  return registry().count(owner);
}

} // namespace qov::fam
