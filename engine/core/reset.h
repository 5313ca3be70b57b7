// The full internal memory reset of both builds, and the fixed list of per-module resets that
// every build's memory reset runs (modules that keep set-up state in zone memory add theirs in
// reset.cpp).
#pragma once

#include "engine/core/build.h"

namespace qov {

/// Gives back all engine memory and forgets the state of both builds (the integer build's reset
/// with flag 0).
void reset_all_memory();

/// Clears the set-up state that other modules of build B keep in engine memory.
template <EngineBuild B> void reset_module_states();

} // namespace qov
