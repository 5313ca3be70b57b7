// Stand-in for the engine memory (zones, object pools, table allocator) used by the monomial,
// domain and hash-table code until the engine's own memory layer is wired in.  Everything it
// hands out is remembered per build and given back at once by release_all.
#pragma once

#include "engine/core/build.h"
#include "engine/core/expos.h"

#include <cstddef>

namespace qov::shim {

/// A monomial record of the current sz_Expos from the "Expos" pool (contents unset).
template <EngineBuild B> ExpoWord* new_Expos();
/// Gives a record back to the "Expos" pool; null is ignored.
template <EngineBuild B> void kill_Expos(ExpoWord* record);
/// A cell from the "List_Expos" pool (contents unset).
template <EngineBuild B> List_Expos* new_List_Expos();
/// Gives cell c back and returns the cell that followed it; null gives null.
template <EngineBuild B> List_Expos* kill_List_Expos(List_Expos* c);
/// bytes in the current zone, 16-byte aligned.
template <EngineBuild B> void* zone_alloc(std::size_t bytes);
/// bytes from the table allocator (outside the zones).
template <EngineBuild B> void* table_alloc(std::size_t bytes);
/// Exchanges zones Z1 and Z3 (allocation in Z3 happens between two swaps).
template <EngineBuild B> void swap_zone3();
/// Gives back everything build B obtained here; pools become empty.
template <EngineBuild B> void release_all();

} // namespace qov::shim
