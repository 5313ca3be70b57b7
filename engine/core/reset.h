// Giving back all engine memory of both builds (the interrupt path of hosts of version 13 and
// later, the init entries, unload).  A build's memory reset (zones.h) gives its zones back and
// forgets everything the build kept in engine memory at once (engine_state.h).
#pragma once

#include "engine/base/build.h"

namespace qov {

/// Gives back every zone, pool and table of both builds (the integer build's memory reset with
/// flag 0); engine state must be rebuilt by an init.
void reset_all_memory();

} // namespace qov
