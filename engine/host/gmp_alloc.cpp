// The engine's allocator for GMP.  The GMP layer points these at the engine's zones; until then
// they are the C library's allocator.  GMP cannot be told that an allocation failed, so, like
// GMP's own functions, they stop the process when memory runs out.
#include "engine/host/gmp_alloc.h"

#include <cstdio>
#include <cstdlib>

namespace qov {
namespace {

[[noreturn]] void out_of_memory(std::size_t size) {
  std::fprintf(stderr, "Not enough memory [qov]: GMP asked for %zu bytes\n", size);
  std::abort();
}

} // namespace

void* engine_gmp_alloc(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p)
    out_of_memory(size);
  return p;
}

void* engine_gmp_realloc(void* block, std::size_t, std::size_t new_size) {
  void* p = std::realloc(block, new_size ? new_size : 1);
  if (!p)
    out_of_memory(new_size);
  return p;
}

void engine_gmp_free(void* block, std::size_t) {
  std::free(block);
}

} // namespace qov
