// Pooled system allocator shared by both builds.
#include "engine/core/pooled_alloc.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace qov {
namespace {

// Hands out memory from one current buffer shared by both builds, or directly from the system for
// large requests. pool_buf_malloc does the carving and reports which block is new, pool_malloc
// records that block, and pool_malloc_reset frees the recorded ones, after which pointers into
// them are dead. The state is global and has no lock.
struct Remembered {
  void* block;
  std::uint64_t size;
};

struct PooledState {
  std::byte* next = nullptr;  ///< next free byte of the current buffer
  std::byte* limit = nullptr; ///< end of the current buffer
  std::uint32_t count = 0;
  Remembered blocks[kPoolRememberMax] = {};
  PoolSystemCounters counters;
};

constinit PooledState g_pooled{};

// Only successful allocations are counted, so the counters can be compared with the frees.
void* system_malloc(std::uint64_t size) {
  void* p = std::malloc(size);
  if (p)
    ++g_pooled.counters.mallocs;
  return p;
}

void system_free(void* p) {
  ++g_pooled.counters.frees;
  std::free(p);
}

} // namespace

void* pool_buf_malloc(std::uint64_t size, std::uint64_t& remember) {
  remember = 0;
  // A request of 999999 bytes is still carved; 1000000 goes to the system and leaves the current
  // buffer as it was.
  if (size > kPoolDirectAbove) {
    void* p = zq_malloc(size);
    if (p)
      remember = size;
    return p;
  }
  auto& s = g_pooled;
  // Strict: a piece ending exactly at the limit takes a new buffer.
  if (s.next && static_cast<std::uint64_t>(s.limit - s.next) > size) {
    std::byte* piece = s.next;
    // Pieces are kept 16-aligned so that tables of pointers carved here are properly aligned.
    std::uint64_t step = (size + kPoolCarveAlign - 1) & ~std::uint64_t{kPoolCarveAlign - 1};
    // With 32 bytes left, a size of 20 gives a step of 32; 32 > 32 is false, so next becomes limit
    // and the following non-empty request takes a new buffer.
    s.next = static_cast<std::uint64_t>(s.limit - s.next) > step ? s.next + step : s.limit;
    return piece;
  }
  auto* buffer = static_cast<std::byte*>(zq_malloc(kPoolBufferSize));
  if (!buffer)
    return nullptr;
  // The tail of the previous buffer is given up. Even 999999 rounds to 1000000, exactly the buffer
  // size, so next cannot pass the limit.
  std::uint64_t step = (size + kPoolCarveAlign - 1) & ~std::uint64_t{kPoolCarveAlign - 1};
  s.next = buffer + step;
  s.limit = buffer + kPoolBufferSize;
  remember = kPoolBufferSize;
  return buffer;
}

void* pool_malloc(std::uint64_t size) {
  std::uint64_t remember = 0;
  void* p = pool_buf_malloc(size, remember);
  auto& s = g_pooled;
  // Blocks beyond the 1000th are never remembered, hence never freed by a reset.
  if (p && remember != 0 && s.count < kPoolRememberMax)
    s.blocks[s.count++] = {p, remember};
  return p;
}

void pool_malloc_reset() {
  auto& s = g_pooled;
  while (s.count > 0) {
    --s.count;
    zq_free(s.blocks[s.count].block, s.blocks[s.count].size);
  }
  // The current buffer may just have been freed, so carving from it must stop.
  pool_drop_current_buffer();
  zq_reset_malloc();
}

void pool_drop_current_buffer() {
  g_pooled.next = nullptr;
  g_pooled.limit = nullptr;
}

std::uint32_t pool_remembered_count() {
  return g_pooled.count;
}
const PoolSystemCounters& pool_system_counters() {
  return g_pooled.counters;
}

} // namespace qov

extern "C" {

void* Qov_malloc(std::uint32_t size) {
  return qov::pool_malloc(size);
}

// This name does not record the block: the caller learns its size through remember and must keep
// track of it.
void* Qov_buf_malloc(std::uint32_t size, std::uint32_t* remember) {
  std::uint64_t r = 0;
  void* p = qov::pool_buf_malloc(size, r);
  *remember = static_cast<std::uint32_t>(r);
  return p;
}

void Qov_malloc_reset(void) {
  qov::pool_malloc_reset();
}

void* zq_malloc(std::size_t size) {
  return qov::system_malloc(size);
}

void zq_free(void* p, std::size_t) {
  qov::system_free(p);
}

void zq_reset_malloc(void) {}

// Bypasses the counters and the table, so a reset does not free this block.
void* zmalloc(std::size_t size) {
  return std::malloc(size);
}

void* Wz_new_operator(std::size_t size) {
  return qov::pool_malloc(size);
}

void* Wz_new_tab_operator(std::size_t size) {
  return qov::pool_malloc(size);
}

void Wz_delete_operator(void) {
  static const char text[] = "NYA Wz_delete_operator\n";
  // write and _Exit go around stdio and the exit handlers; the length leaves out the terminating
  // null.
  ssize_t written = write(2, text, sizeof text - 1);
  (void)written;
  std::_Exit(4);
}
}
