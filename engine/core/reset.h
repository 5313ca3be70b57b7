// Giving back all engine memory of both builds (the interrupt path of hosts of version 13 and
// later, the init entries, unload).
#pragma once

namespace qov {

/// Gives back every zone, pool and table of both builds; engine state must be rebuilt by an init.
void reset_all_memory();

} // namespace qov
