// What the fuzz targets share: the fatal exit trapped as an exception (the process's end by
// design is not a finding), and the arena the Wz allocator takes from, started over at each
// input because the allocator never gives memory back. Residue-heap blocks come from the real
// allocator: the heap's marks reuse them.
#pragma once

#include "domains/vgf_heap.h"
#include "runtime/files.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qov::fuzz {

/// Thrown by the exit handler in place of the process's end.
struct ProcessExit {
  int status;
};

[[noreturn]] inline void trap_exit(int status) {
  throw ProcessExit{status};
}

struct Arena {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t used = 0;
  Wz_malloc_function real_malloc = nullptr;
};
inline Arena arena;

inline void* arena_take(uint32_t n) {
  if (n == qov::vgf::kBlockRequest)
    return arena.real_malloc(n);
  const std::size_t size = (std::size_t{n} + 15) & ~std::size_t{15};
  if (size > arena.size - arena.used)
    return nullptr;
  void* at = arena.bytes.get() + arena.used;
  arena.used += size;
  return at;
}

/// Points both builds' Wz allocator at an arena of the given size.
inline void use_arena(std::size_t size) {
  arena.bytes = std::make_unique<char[]>(size);
  arena.size = size;
  arena.real_malloc = Wz_int_Wz_malloc;
  Wz_int_Wz_malloc = arena_take;
  Wz_Wz_malloc = arena_take;
}

} // namespace qov::fuzz
