// Engine memory of both builds given back and made ready for zone allocations, for tests that
// build monomials, tables or polynomials.
#pragma once

#include "engine/base/build.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"

namespace qov::test {

inline void fresh_engine_memory() {
  reset_all_memory();
  make_slot_tables<IntBuild>();
  make_slot_tables<ModpBuild>();
}

} // namespace qov::test
