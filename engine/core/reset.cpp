// The full memory reset of both builds lives here: it gives back the zones, pools and tables the
// engine's memory subsystem owns.  Nothing is allocated there yet, so there is nothing to give.
#include "engine/core/reset.h"

namespace qov {

void reset_all_memory() {}

} // namespace qov
