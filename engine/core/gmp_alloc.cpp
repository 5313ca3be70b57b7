// The engine's allocator for GMP: in engine mode every GMP allocation comes from the current zone
// of the integer build, so temporaries go with the next zone cut.  A reallocation takes a new
// block and leaves the old one in place; a release does nothing.
#include "engine/base/gmp_alloc.h"

#include "engine/core/engine_state.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <cstring>

namespace qov {

void* engine_gmp_alloc(std::size_t size) {
  return zone_alloc64<IntBuild>(size);
}

void* engine_gmp_realloc(void* block, std::size_t old_size, std::size_t new_size) {
  void* fresh = zone_alloc64<IntBuild>(new_size);
  if (block)
    std::memcpy(fresh, block, std::min(old_size, new_size));
  return fresh;
}

void engine_gmp_free(void*, std::size_t) {}

} // namespace qov
