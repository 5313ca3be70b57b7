// Giving back all engine memory of both builds (the interrupt path of hosts of version 13 and
// later, the init entries, unload), and the fixed list of per-module resets that every build's
// memory reset runs (modules that keep set-up state in engine memory add theirs in reset.cpp).
#pragma once

#include "engine/core/build.h"

namespace qov {

/// Assigns the defaults of a state's part in engine memory (its base Memory), so that a field
/// added there is forgotten with the others at every memory reset.
template <class Memory, class State> void forget_memory(State& state) {
  static_cast<Memory&>(state) = Memory{};
}

/// Gives back every zone, pool and table of both builds (the integer build's memory reset with
/// flag 0); engine state must be rebuilt by an init.
void reset_all_memory();

/// Clears the set-up state that other modules of build B keep in engine memory.
template <EngineBuild B> void reset_module_states();

} // namespace qov
