// The residue-vector heap of the integer build: a bump allocator over 1,000,000-byte blocks taken
// through Wz_int_Wz_malloc and never given back; memory is released only by restoring a saved
// mark (Garbage_State). The working primes are a vector in the heap too: a restore to a mark taken
// before they were installed must install primes again before any residue work (the library
// bridge's request mark does).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/options.h"

class VGF;

namespace qov::vgf {

inline constexpr uint32_t kBlockBytes = 1000000;
/// Bytes asked of the allocator hook per block: room to round the start up to 8.
inline constexpr uint32_t kBlockRequest = kBlockBytes + 8;
/// Requests above this are served outside the heap.
inline constexpr uint32_t kLargestHeapRequest = 999999;
inline constexpr int kBlockSlots = 10000;

// Heap state (process-wide; distinct from the engine's zones).
extern char* wz_bignum_tas;  ///< the top: next free byte of the current block
extern char* bot_bignum_tas; ///< end of the current block
extern char** all_garbages;  ///< block table; block k is the k-th block taken
extern int cur_garbages;     ///< blocks in use: the current block is slot cur_garbages - 1
extern int max_garbages;     ///< blocks owned; slots cur_garbages .. max_garbages - 1 are spare
extern int limit_garbages;   ///< capacity of the block table (10000)
extern unsigned lost_bignum; ///< bytes left at block ends by requests that did not fit

/// A new block of kBlockBytes from the allocator hook, 8-aligned; null when the hook fails.
[[nodiscard]] char* give_block_memory();
/// Creates the block table once.
void init_Implement_VGF();

} // namespace qov::vgf

/// A saved mark of the heap. A plain mark records the blocks in use, the bytes lost, the top and
/// the block end; a full mark all seven fields.
struct Garbage_State {
  uint32_t in_use; ///< cur_garbages
  uint32_t owned;  ///< max_garbages (full marks only)
  uint32_t lost;   ///< lost_bignum
  uint32_t limit;  ///< limit_garbages (full marks only)
  char* top;       ///< wz_bignum_tas
  char** table;    ///< all_garbages (full marks only)
  char* end;       ///< bot_bignum_tas
};
static_assert(sizeof(Garbage_State) == 40 && offsetof(Garbage_State, top) == 16 &&
              offsetof(Garbage_State, table) == 24 && offsetof(Garbage_State, end) == 32);

/// Compactions performed (non-empty calls of compacteur_glissant).
extern int count_glisser_VGF;
/// Never read: kept for the callers that set or clear them.
extern int test_garb_en_danger_VGF;
extern int enable_slide_VGF;

/// n bytes at the top of the heap (n a multiple of 4). A request above 999,999 bytes is served
/// outside the heap, with a warning, and never released. Running out of blocks is fatal.
[[nodiscard]] void* alloc_Implement_VGF(uint32_t n);
/// Room for one residue vector (size_of_vectors residues), uninitialised.
[[nodiscard]] uint32_t* new_Implement_VGF();

void save_wz_state_VGF(Garbage_State* state);
/// Everything allocated after the mark is dead; blocks taken since stay owned as spare blocks.
/// Marks are restored in the reverse order of their saves.
void restore_wz_state_VGF(const Garbage_State* state);
void full_save_wz_state_VGF(Garbage_State* state);
void full_restore_wz_state_VGF(const Garbage_State* state);
void export_save_wz_state(Garbage_State* state);
void export_restore_wz_state(const Garbage_State* state);
/// Exchanges all seven fields with the heap (a record with its own table is a second heap).
void swap_with_State(Garbage_State& state);
/// Clears the top, block end, blocks in use and bytes lost of a record.
void restore_State(Garbage_State& state);
/// True when the heap top is null (nothing allocated since load or since a reset record).
[[nodiscard]] bool is_reset_state_VGF();

/// A new vector at the heap top holding v's residues; v is pointed at it.
void copy_fast_VGF(VGF& v);
/// Slides the vectors of n handles down to the heap top, in heap order (block slot, offset), after
/// a restore, so no copy ever lands above its source. A
/// vector below the top (or outside the heap) stays where it is; several handles to one vector
/// share its one copy. The flag is not used.
void compacteur_glissant(int n, VGF** handles, Boolean flag);
/// Sort key of the compactor: 1 when the first handle's vector is at or above the second's in
/// heap order (raw addresses when one of them is outside the heap), else 0.
int comp_adr(char* a, char* b);
[[nodiscard]] int Nb_glisser_VGF();

namespace qov::vgf {
/// The second zone, kept as a full record (its own block table, created at its first use); it
/// takes its blocks through the same hook and is served by the heap's own code while swapped in.
extern Garbage_State second_zone;
} // namespace qov::vgf

/// n bytes in the second zone, as alloc_Implement_VGF serves the heap.
[[nodiscard]] void* alloc_Implement_VGF_2(uint32_t n);
/// A new vector in the second zone holding v's residues; v is pointed at it.
void copy2_fast_VGF(VGF& v);
/// Copies the vectors of n handles into the second zone (the families' glisser2_); several
/// handles to one vector share its one copy. The heap is left as it is.
void compacteur_glissant_zone2(int n, VGF** handles);
/// Everything in the second zone is dead; its blocks are reused in order.
void reset_zone2();
