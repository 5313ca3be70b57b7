// Host entries that both builds share in form (init, compute, Hilbert, debug level), written once
// over the build traits; the fixed qov_ / qov_int_ names forward here.  Each entry checks every
// host argument before it touches engine state: a refused call leaves the staged polynomials and
// the engine's memory as they were.
#pragma once

#include "engine/base/build.h"
#include "engine/host/staging.h"
#include "olvex/olvex_api.h"

#include <cstdint>
#include <cstdio>

namespace qov {

/// Host-layer state of one build.
template <EngineBuild B> struct HostEntryState {
  std::int32_t current_debug = 0;  ///< set by the debug entry; non-zero forces recording at init
  std::FILE* log_output = nullptr; ///< handed to init: no engine log stream in a host
};
template <EngineBuild B> inline constinit HostEntryState<B> g_host_entries{};

/// The compute entry's call-local copy of the staged polynomials (kept out of the stack).
template <EngineBuild B> inline constinit void* g_call_inputs[kMaxiBase] = {};

/// Init: resets the engine memory of both builds and opens a computation.  Integer build: 4
/// integers (b1, b2, ignored, record flag); prime field: 5 (b1, b2, ignored, prime, record flag).
template <EngineBuild B> OlvexValue gbasis_init_entry(OlvexKernel kv, OlvexValue* args);
/// Compute: the twelve arguments; answers the largest term count or -2 after an interrupt.
template <EngineBuild B> OlvexValue gbasis_compute_entry(OlvexKernel kv, OlvexValue* args);
/// Hilbert: the twelve arguments (10 to 12 not read).
template <EngineBuild B> OlvexValue hilbert_compute_entry(OlvexKernel kv, OlvexValue* args);
/// Debug level: 1 integer; answers the previous level.
template <EngineBuild B> OlvexValue debug_level_entry(OlvexKernel kv, OlvexValue* args);
/// The entries without arguments that answer a fixed host integer (internal version, scheduler):
/// store the kernel and answer value.
OlvexValue constant_entry(OlvexKernel kv, long value);

} // namespace qov
