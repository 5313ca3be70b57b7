// Zone heaps of one build: three bump allocators Z1 (current), Z2, Z3 over large blocks, with
// marks, swaps, the table allocator (xmalloc_spec, WZBIGMEM areas) and the memory factor.  Nothing
// is freed per object: memory comes back by cutting a zone to a mark or by a memory reset.  A
// zone's blocks in use lie at increasing addresses, so survivors copied after a cut, in increasing
// address order, land at or below their source (the sliding copy; not in pool-debug mode).
#pragma once

#include "engine/base/build.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace qov {

struct Refusal; // log.h

#if defined(QOV_POOL_DEBUG) && QOV_POOL_DEBUG
inline constexpr bool kPoolDebugCompiled = true;
#else
inline constexpr bool kPoolDebugCompiled = false;
#endif

inline constexpr std::int32_t kDefaultMaxGarbages = 3000; ///< default slot-table capacity
/// Requests of this many bytes or more are refused (sizes are 32-bit; a block adds 72 bytes).
inline constexpr std::uint64_t kMaxZoneRequest = (std::uint64_t{1} << 32) - 128;

/// Separately allocated objects of one zone while the pool-debug mode is on.
struct DebugObjects {
  void** items = nullptr;
  std::uint32_t count = 0;
  std::uint32_t capacity = 0;
};

/// State of one zone heap; swapped as a whole between positions.
struct Zone {
  std::int32_t cur_id_garbage = 0;           ///< zone number 1, 2 or 3
  std::byte** all_garbages = nullptr;        ///< slot table: blocks in use, then free blocks
  std::uint32_t* zone_memory_size = nullptr; ///< byte size of the block in each slot
  std::int32_t cur_garbages = 0;             ///< in-use count
  std::int32_t max_garbages = 0;             ///< owned count
  std::uint32_t limit_garbages = 0;          ///< capacity of the slot table
  std::byte* bignum_tas = nullptr;           ///< top: next free byte of the current block
  std::byte* bot_bignum_tas = nullptr;       ///< end of the current block
  DebugObjects live;                         ///< pool-debug: objects allocated, in order
  DebugObjects released;                     ///< pool-debug: objects cut away, freed one cut later
};

/// Saved state of one zone.  In pool-debug mode cur_garbages holds the object count.
struct Mark {
  std::int32_t cur_garbages = 0;
  std::byte* bignum_tas = nullptr;
  std::byte* bot_bignum_tas = nullptr;
};

inline constexpr std::uint32_t kBigAreaSize = 102100000; ///< WZBIGMEM area bytes
inline constexpr std::uint32_t kBigAreaMax = 1000;

struct BigArea {
  std::byte* next = nullptr;
  std::uint32_t remaining = 0;
};

/// Table-allocator state of one build (kept across memory resets except the areas).
struct TableAllocator {
  std::uint32_t total_allocated = 0; ///< kilobytes obtained since load; never reset
  std::uint32_t malloc_count = 0;    ///< allocations made through the table allocator
  bool env_checked = false;          ///< WZBIGMEM looked at (first call since load)
  bool big_memory = false;
  std::uint32_t area_count = 0;
  BigArea areas[kBigAreaMax] = {};
};

/// All zone state of one build.  Every fresh zone block comes from one address range reserved at
/// the first zone allocation after a reset and committed upward (a register of fresh blocks shared
/// by both builds).
struct ZoneState {
  Zone zone[3];                            ///< positions Z1, Z2, Z3
  std::uint32_t zone_memory_allocated = 0; ///< fresh block size; only grows; survives resets
  std::int32_t dynamic_max_garbages = kDefaultMaxGarbages; ///< survives resets
  bool slot_tables_made = false;
  std::uintptr_t highest_block_end = 0; ///< end of the highest fresh block this build took
  TableAllocator tables;
};

/// Load state: zone numbers 1, 2, 3 in positions Z1, Z2, Z3, no slot tables, block size 0.
constexpr ZoneState initial_zone_state() {
  ZoneState s;
  for (int k = 0; k < 3; ++k) {
    s.zone[k].cur_id_garbage = k + 1;
    s.zone[k].limit_garbages = kDefaultMaxGarbages;
  }
  return s;
}

template <EngineBuild B> inline constexpr ZoneState& g_zones = g_engine<B>.zones;

// ---- allocation ----

/// Slow path of zone_alloc_internal: block change, growth, or the fatal errors.
template <EngineBuild B> [[nodiscard]] std::byte* zone_alloc_slow(std::uint64_t size);

/// Pool-debug mode (QOV_POOL_DEBUG, on in the sanitizer build): whether zones and pools hand out
/// separately allocated objects now, each of its exact size; a cut keeps the objects above the
/// mark readable until the zone's next cut (survivors are copied out of them), and a pool object
/// given back is poisoned and never reused.  Zone addresses then say nothing about blocks.
[[nodiscard]] bool pool_debug_objects();
/// Switches the pool-debug mode (tests); resets the memory of both builds first.
void set_pool_debug_objects(bool on);

/// size bytes at the top of the current zone (Z1), unaligned.  Never fails: a zone that cannot
/// grow raises the fatal error.
template <EngineBuild B> [[nodiscard]] inline std::byte* zone_alloc_internal(std::uint64_t size) {
  ZoneState& s = g_zones<B>;
  Zone& z = s.zone[0];
  if (!kPoolDebugCompiled || !pool_debug_objects()) {
    const std::uint64_t room = static_cast<std::uint64_t>(z.bot_bignum_tas - z.bignum_tas);
    const bool below_block_size = size < s.zone_memory_allocated;
    if (below_block_size && room > size) { // strict: the block end is never handed out
      std::byte* p = z.bignum_tas;
      z.bignum_tas = p + size;
      return p;
    }
  }
  return zone_alloc_slow<B>(size);
}

/// size bytes in the current zone, 16-byte aligned.
template <EngineBuild B> [[nodiscard]] inline void* zone_alloc64(std::uint64_t size) {
  if (kPoolDebugCompiled && pool_debug_objects())
    return zone_alloc_slow<B>(size); // exactly size bytes, 16-aligned by the system
  std::uint64_t request = size < kMaxZoneRequest ? size + 16 + ((size & 7) ? 4 : 0) : size;
  std::byte* p = zone_alloc_internal<B>(request);
  auto a = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<void*>((a + 15) & ~std::uintptr_t{15});
}

/// Typed array of count entries in the current zone (16-byte aligned, contents unset).
template <EngineBuild B, class T> [[nodiscard]] T* zone_new_array(std::uint64_t count) {
  return static_cast<T*>(zone_alloc64<B>(count * sizeof(T)));
}

/// Shrinks the latest allocation p of old_size bytes to new_size rounded up to 8 bytes.
template <EngineBuild B>
void zone_realloca(void* p, std::uint64_t new_size, std::uint64_t old_size);

/// Makes block (of size bytes) the current block of Z1.
template <EngineBuild B> void update_all_garbages(std::byte* block, std::uint64_t size);

/// A fresh block of zone_memory_allocated + 8 bytes (address rounded up to 8), or null.
template <EngineBuild B> [[nodiscard]] std::byte* give_block_memory();

// ---- marks and swaps (positions, not zone numbers) ----

template <EngineBuild B> void save_gc_state(Mark& m); ///< mark of Z1
template <EngineBuild B> void restore_gc_state(const Mark& m);
/// A mark of Z1 for a scope, put back when the scope ends, also when a fatal error unwinds
/// through it; cut() puts it back early.
template <EngineBuild B> class Z1Scope {
public:
  Z1Scope() { save_gc_state<B>(mark_); }
  ~Z1Scope() { restore_gc_state<B>(mark_); }
  Z1Scope(const Z1Scope&) = delete;
  Z1Scope& operator=(const Z1Scope&) = delete;
  void cut() const { restore_gc_state<B>(mark_); }

private:
  Mark mark_;
};

/// restore_gc_state, then zero from the restored top to the restored block end.
template <EngineBuild B> void restore_destroy_state(const Mark& m);
template <EngineBuild B> void save_state2(Mark& m1, Mark& m2); ///< Z1 and Z2
template <EngineBuild B> void restore_state2(const Mark& m1, const Mark& m2);
template <EngineBuild B> void restore_state_z2(const Mark& m);
template <EngineBuild B> void save_state_z3(Mark& m);
template <EngineBuild B> void restore_state_z3(const Mark& m);
template <EngineBuild B> void swap_zone();  ///< Z1 <-> Z2
template <EngineBuild B> void swap_zone3(); ///< Z1 <-> Z3

/// Runs f between two calls of swap (which exchanges two zone positions), also on a raise.
template <void (*swap)(), class F> decltype(auto) between_swaps(F&& f) {
  struct Back {
    ~Back() { swap(); }
  };
  swap();
  Back back;
  return f();
}

/// Runs f with zone Z3 in position Z1.
template <EngineBuild B, class F> decltype(auto) in_zone3(F&& f) {
  return between_swaps<&swap_zone3<B>>(std::forward<F>(f));
}

/// Runs f with zone Z2 in position Z1.
template <EngineBuild B, class F> decltype(auto) in_zone2(F&& f) {
  return between_swaps<&swap_zone<B>>(std::forward<F>(f));
}

// ---- tables outside the zones ----

/// size bytes from the table allocator (kind only labels the request); WZBIGMEM aware.
template <EngineBuild B> [[nodiscard]] void* xmalloc_spec(std::uint64_t size, int kind);
/// Raises the size of fresh blocks as a request of size bytes in the zone would ("INCREASE HEAP"
/// when size reaches it), without taking a block: for a table made outside the zones that the
/// zones would otherwise have held.
template <EngineBuild B> void raise_block_size(std::uint64_t size);
/// The pooled allocator's memory, fatal "Cannot allocate memory !" when it gives nothing.
template <EngineBuild B> [[nodiscard]] void* malloc_checked(std::uint64_t size);

/// Makes the three slot and size tables (dynamic_max_garbages entries) when missing.
template <EngineBuild B> void make_slot_tables();
/// Memory factor m > 0: slot tables of 3000*m entries; a factor that would not enlarge them
/// changes nothing.
template <EngineBuild B> void apply_memory_factor(std::int32_t m);
/// Whether apply_memory_factor(m) would be fatal (slot tables past 4 GiB), with its message.
template <EngineBuild B> [[nodiscard]] bool refuse_memory_factor(std::int32_t m, Refusal& why);
/// The init step of the shared block register: its low mark goes back to 0.
void block_register_restart();
/// Entries of the shared block register (tests).
[[nodiscard]] std::uint32_t block_register_count();
/// Size of the address range reserved for zone blocks at the next reservation (tests; 0: the
/// default of 1 TiB).
void set_zone_range_size(std::uint64_t bytes);

// ---- resets ----

/// Frees everything the pooled allocator remembered and the zone address range; returns 1.
int free_memory();
/// The build's memory reset (flag 0: first free_memory and the other build's reset with flag 1).
/// Returns dynamic_max_garbages.
template <EngineBuild B> std::int32_t reset_memory_internal(int flag);

} // namespace qov
