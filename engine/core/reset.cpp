// Full memory reset and the per-module reset list.
#include "engine/core/reset.h"

#include "engine/core/crit.h"
#include "engine/core/dom.h"
#include "engine/core/hash_table.h"
#include "engine/core/interface.h"
#include "engine/core/zones.h"
#include "engine/host/staging.h"
#include "engine/intlift/lift.h"

namespace qov {

void reset_all_memory() {
  (void)reset_memory_internal<IntBuild>(0);
}

template <EngineBuild B> void reset_module_states() {
  // Each module that keeps set-up flags or tables in engine memory adds its reset here.
  forget_dom_tables<B>();
  forget_hash_table<B>();
  staging_forget<B>();
  forget_interface_setup<B>();
  reset_crit_state<B>();
  if constexpr (B::kInteger)
    forget_lift_setup();
}

template void reset_module_states<IntBuild>();
template void reset_module_states<ModpBuild>();

} // namespace qov
