// The staging array of each build: the polynomials sent by the host (Dpol_INT in the integer
// build, Dpol in the prime-field build) and, after a computation, its results; plus the export
// zone the receive entries write into.  global_nb is -1 before the first init and after every
// memory reset (so no later call reaches freed memory), compared unsigned against the capacity,
// so -1 reads as a full array.
#pragma once

#include "engine/base/build.h"

#include <cstdint>
#include <span>

namespace qov {

/// The counter and the export zone, in engine memory: a memory reset forgets them (the array's
/// entries mean nothing while global_nb is -1).
struct StagingMemory {
  std::int32_t global_nb = -1;
  std::int32_t* export_zone = nullptr; ///< the host layer's export zone (in engine memory)
  std::uint64_t export_words = 0;
};

template <EngineBuild B> struct Staging {
  void* base[kMaxiBase] = {};
};
template <EngineBuild B> inline constinit Staging<B> g_staging{};
/// Forgotten by every memory reset of build B (forget_layer_memory, staging.cpp).
template <EngineBuild B> inline constinit StagingMemory staging_memory{};

/// The init entries' step: an empty array (global_nb 0).
template <EngineBuild B> void staging_open();
/// Forgets the receive entries' export zone (one for both builds: the integer build's), the
/// init entries' step after their memory reset.
void forget_export_zone();
/// Appends poly; false when the array is full or not open.
template <EngineBuild B> [[nodiscard]] bool staging_push(void* poly);
/// The staged polynomials (empty when not open).
template <EngineBuild B> [[nodiscard]] std::span<void* const> staging_view();
/// A compute entry's hand-over: copies the staged entries into out (room for kMaxiBase), leaves
/// the array empty and answers the count.
template <EngineBuild B> [[nodiscard]] std::uint32_t staging_take(void** out);
/// The results of a computation replace the array's contents (count at most kMaxiBase).
template <EngineBuild B> void staging_store(void* const* results, std::uint32_t count);
/// Removes the polynomials without terms from polys[0, n), keeping the order of the others, and
/// answers how many remain: the drivers' step before the F4 loop and the Hilbert bridge (the
/// zero polynomial adds nothing to an ideal; only the unchanged copy of code 10 keeps them).
template <EngineBuild B> [[nodiscard]] std::uint32_t drop_zero_polys(void** polys, std::uint32_t n);

} // namespace qov
