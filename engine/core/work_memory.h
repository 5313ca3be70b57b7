// The zone operations the row reduction needs: allocation in the current zone, shrinking the
// latest allocation, a mark of the current zone and its release, and the swap of the first two
// zones. Everything the reduction allocates is given back by one release.
#pragma once

#include "engine/core/build.h"

#include <cstddef>

namespace qov {

/// Saved state of the current zone (opaque to the row reduction).
struct WorkMark {
  std::size_t blocks = 0;
  char* top = nullptr;
  char* end = nullptr;
};

/// bytes bytes in the current zone of build B, 16-byte aligned; never fails (fatal instead).
template <EngineBuild B> [[nodiscard]] void* work_alloc(std::size_t bytes);
/// Shrinks p, the latest allocation of old_bytes, to new_bytes.
template <EngineBuild B> void work_shrink(void* p, std::size_t new_bytes, std::size_t old_bytes);
template <EngineBuild B> [[nodiscard]] WorkMark work_mark();
/// Gives back everything allocated in the current zone since the mark.
template <EngineBuild B> void work_release(const WorkMark& mark);
/// Exchanges the zones in the first and second positions.
template <EngineBuild B> void work_swap_zones();

template <EngineBuild B, class T> [[nodiscard]] T* work_array(std::size_t n) {
  return static_cast<T*>(work_alloc<B>(n * sizeof(T)));
}

} // namespace qov
