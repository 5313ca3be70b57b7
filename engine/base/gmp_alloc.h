// The engine's GMP memory functions: what GMP allocates with while the integer build is in engine
// mode (Qov_int_enter pushes them).  Same contracts as GMP's own: they never answer null.
#pragma once

#include <cstddef>

namespace qov {

void* engine_gmp_alloc(std::size_t size);
void* engine_gmp_realloc(void* block, std::size_t old_size, std::size_t new_size);
void engine_gmp_free(void* block, std::size_t size);

} // namespace qov
