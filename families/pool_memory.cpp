// The pools' block registry and the separately allocated objects of the pool-debug mode.
#include "families/pool_memory.h"

#include "runtime/log.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qov::fam {
namespace {

/// Sits right before each debug object (32 bytes, so that the object stays 16-aligned).
struct Tag {
  const void* owner;
  std::uint64_t index; ///< position in Registry::objects
  std::uint32_t size;
  std::uint32_t magic;
  std::uint64_t unused;
};
static_assert(sizeof(Tag) == 32);
constexpr std::uint32_t kLiveMagic = 0x9E3779B9u;
constexpr unsigned char kPoison = 0xDD;

constinit bool g_on = kPoolDebugCompiled;

struct Live {
  const void* owner;
  std::uint64_t count;
};

/// Keeps every pool block and every live debug object reachable (the leak checker must not count
/// what an abandoned free list or a forgotten polynomial still holds), with the live count per
/// pool. Given-back debug objects are freed, so that the sanitizer's quarantine reports a stale
/// access with its history and memory stays bounded.
struct Registry {
  std::vector<void*> blocks;
  std::vector<unsigned char*> objects;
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
  static auto* r = new Registry; // never destroyed: what it holds stays reachable until exit
  return *r;
}

Tag read_tag(const unsigned char* block) {
  Tag tag;
  std::memcpy(&tag, block, sizeof tag);
  return tag;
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
  Registry& r = registry();
  const Tag tag{owner, r.objects.size(), size, kLiveMagic, 0};
  r.objects.push_back(block);
  ++r.count(owner);
  std::memcpy(block, &tag, sizeof tag);
  std::memset(block + sizeof tag, kPoison, bytes - sizeof tag);
  return block + sizeof tag;
}

void debug_give(void* object, const void* owner, std::uint32_t size, const char* pool_name) {
  auto* block = static_cast<unsigned char*>(object) - sizeof(Tag);
  const Tag tag = read_tag(block);
  Registry& r = registry();
  if (tag.magic != kLiveMagic || tag.owner != owner || tag.index >= r.objects.size() ||
      r.objects[tag.index] != block)
    Fatal("\nObject given back to pool %s is not a live object of that pool\n", pool_name);
  if (tag.size != size)
    Fatal("\nObject of %u bytes given back to pool %s, whose objects now have %u bytes\n", tag.size,
          pool_name, size);
  // The last object takes the freed one's place in the registry.
  unsigned char* moved = r.objects.back();
  r.objects[tag.index] = moved;
  std::memcpy(moved + offsetof(Tag, index), &tag.index, sizeof tag.index);
  r.objects.pop_back();
  --r.count(owner);
  std::memset(block, kPoison, sizeof(Tag) + size);
  std::free(block);
}

void remember_block(void* block) {
  registry().blocks.push_back(block);
}

std::uint64_t debug_live(const void* owner) {
  return registry().count(owner);
}

std::uint64_t pool_pieces_held() {
  const Registry& r = registry();
  return r.blocks.size() + r.objects.size();
}

} // namespace qov::fam
