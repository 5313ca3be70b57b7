// Full memory reset of both builds.
#include "engine/core/reset.h"

#include "engine/core/zones.h"

namespace qov {

void reset_all_memory() {
  (void)reset_memory_internal<IntBuild>(0);
}

} // namespace qov
