// The core's state of each build in one object, g_engine<B> (struct EngineState<B>; a source that
// reaches state includes this header).  A memory reset assigns EngineMemory<B> its defaults at
// once.  Each module declares its part next to its code and reaches it through a constant
// reference of its own (dom_state<B>, hash_memory<B>, g_zones<B>, ...), folded to an address.
#pragma once

#include "engine/base/glue.h"
#include "engine/core/crit.h"
#include "engine/core/dom.h"
#include "engine/core/expos.h"
#include "engine/core/hash_table.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/pools.h"
#include "engine/core/recorder.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "engine/core/seg_table.h"
#include "engine/core/symbolic.h"
#include "engine/core/trace_print.h"
#include "engine/core/zones.h"

#include <cstdint>
#include <type_traits>

namespace qov {

/// The part of a state that one build does not have.
struct NotInBuild {};

/// What build B keeps in engine memory or points into it: pool free lists, step tables, prime
/// vectors, the monomial table, the sentinel pair, the integer build's sliding-copy scratch.  A
/// memory reset assigns the whole part its defaults, so a field added here is forgotten with the
/// others without a line anywhere else.
template <EngineBuild B> struct EngineMemory {
  PoolLists pools;
  StepTables<B> step_tables;
  DomMemory dom;
  HashMemory hash;
  CritMemory<B> crit;
  InterfaceMemory interface;
  [[no_unique_address]] std::conditional_t<B::kInteger, SlideScratch, NotInBuild> slide_scratch;
};

/// The core's state of build B, with its load-time defaults; settings, tables and switches that
/// outlive memory resets sit in the members other than memory.  Outside it: the layers above
/// (host/, intlift/) keep their parts in globals of their own (staging.h, entries.h, lift.h,
/// param_lift.h, derived_modes.h); plain globals hold the host version cache (g_host_glue<B>), the
/// state both builds share (pooled allocator, block register, address range, GMP functions,
/// pool-debug switch, the host printer's fold count, the recorder's line buffers), the Wz bridge's
/// started flag of each build (wz_bridge.cpp), the integer driver's observation hooks for tests,
/// and the switches with fixed C names (Qov_int_want_*, Qov_want_*, simul_write, Qov_verb_info, the
/// interrupt semaphores), which memory resets do not touch.
template <EngineBuild B> struct EngineState {
  EngineMemory<B> memory;
  ZoneState zones = initial_zone_state(); ///< the zone heaps; their reset gives the blocks back
  Pools pools;
  ExposLayout layout;
  std::uint32_t poly_counter = 0; ///< the id counter of new polynomials
  DomState<B> dom;
  HashState<B> hash;
  CritState<B> crit;
  StepSwitches<B> step;
  ReduceState<B> reduce;
  [[no_unique_address]] std::conditional_t<B::kInteger, ReductionTrace, NotInBuild> trace;
  std::uint32_t prime_group = kDefaultPrimeGroup;
  std::int32_t bad_prime_traps = 0;
  std::int32_t column_growth = 0; ///< 1 while the F4 loop grows its tables on demand
  InterfaceState<B> interface;
  int want_quiet = 0; ///< Qov_int_want_quiet / Qov_want_quiet
  LogStreams log_streams;
  PrintState<B> print;
  record::RecorderState recorder;
};

/// Forgets what the layers above keep in build B's engine memory (the staging counter and export
/// zone, the integer build's lifting set-up), in globals of their own, in the same reset; defined
/// by the host layer (engine/host/staging.cpp), which sees them all.
template <EngineBuild B> void forget_layer_memory();

/// The memory reset's part outside the zones: forgets everything build B kept in engine memory.
template <EngineBuild B> inline void forget_engine_memory() {
  g_engine<B>.memory = EngineMemory<B>{};
  forget_layer_memory<B>();
}

} // namespace qov
