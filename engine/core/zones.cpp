// Zone heaps of both builds: growth, marks, swaps, the address range of zone blocks, the shared
// block register, the table allocator and the memory resets.
#include "engine/core/zones.h"

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/pooled_alloc.h"
#include "engine/core/pools.h"
#include "engine/core/reset.h"
#include "engine/core/seg_table.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QOV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#else
// The void casts count both arguments as used, so callers compile without unused-value warnings
// when AddressSanitizer is off.
#define QOV_POISON(p, n) ((void)(p), (void)(n))
#endif

namespace qov {

// Lets a reset of one build reach its sibling without naming it.
template <EngineBuild B> using OtherBuild = std::conditional_t<B::kInteger, ModpBuild, IntBuild>;

namespace {

// ---- the address range of zone blocks (both builds) ----

constexpr std::uint64_t kRangeBytes = std::uint64_t{1} << 40; // address space only
// Where reserve_range stops halving, 256 MiB. A requested size below this becomes its own floor.
constexpr std::uint64_t kRangeMinBytes = std::uint64_t{1} << 28;

// The first used bytes from base are readable and writable; the rest is reserved but inaccessible.
// used stays a multiple of the page size, so the next block starts on a page boundary.
struct ZoneRange {
  std::byte* base = nullptr;
  std::uint64_t size = 0;
  std::uint64_t used = 0;
  std::uint64_t limit = 0; ///< reservation size asked for; 0 means the default
};

constinit ZoneRange g_range{};

std::uint64_t page_size() {
  static const std::uint64_t size = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Halves the size until a mapping succeeds: from the default 1 TiB it tries 13 sizes down to 256
// MiB. A request of 300 MiB is tried once, since 150 MiB is below the floor. On failure base stays
// null, so the next commit_range tries again.
bool reserve_range() {
  std::uint64_t want = g_range.limit ? g_range.limit : kRangeBytes;
  // A smaller range when the address space is limited (ulimit -v).
  for (std::uint64_t size = want; size >= std::min(want, kRangeMinBytes); size /= 2) {
    // PROT_NONE with MAP_NORESERVE claims addresses without claiming memory; commit_range opens
    // the pages later with mprotect.
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      // No large pages: they paid while the monomial table was cleared and probed over all its
      // buckets (noon-8 at _index 1000000: engine CPU 3.4-3.7 s -> 2.7-3.0 s), but a large table
      // now probes only the buckets it needs (hash_table.h), and every partly used 2 MiB page
      // counted whole.  qov_gbasis --index 1000000, user seconds (best of five) and peak RSS,
      // large pages -> none: noon-8 1.55 -> 1.46 s, 68.7 -> 58.0 MB; katsura-10 5.01 -> 4.35 s,
      // 44.5 -> 27.9 MB; cyclic-8 36.5 -> 22.7 MB.
      g_range.base = static_cast<std::byte*>(p);
      g_range.size = size;
      g_range.used = 0;
      return true;
    }
    if (size == std::min(want, kRangeMinBytes))
      break;
  }
  return false;
}

/// Commits the next bytes of the range (upward); null when the range is used up.
std::byte* commit_range(std::uint64_t bytes) {
  // The reservation is made on first use, so a size given to set_zone_range_size counts if it is
  // set before the first block.
  if (!g_range.base && !reserve_range())
    return nullptr;
  // Rounds up to whole pages, which mprotect needs: with 4096-byte pages, 5000 bytes become 8192.
  // The mask relies on the page size being a power of two.
  std::uint64_t rounded = (bytes + page_size() - 1) & ~(page_size() - 1);
  // Comparing with the space left, rather than adding to used, cannot overflow.
  if (rounded > g_range.size - g_range.used)
    return nullptr;
  std::byte* p = g_range.base + g_range.used;
  if (mprotect(p, rounded, PROT_READ | PROT_WRITE) != 0)
    return nullptr;
  // Advanced after mprotect succeeds, so a failed commit leaves the range as it was.
  g_range.used += rounded;
  return p;
}

// Every block cut from the range becomes invalid at once, so zones must drop their pointers too.
// limit is kept for the next reservation, and a second call does nothing because base is null.
void release_range() {
  if (g_range.base)
    munmap(g_range.base, g_range.size);
  g_range.base = nullptr;
  g_range.size = 0;
  g_range.used = 0;
}

// ---- the shared block register ----

constexpr std::uint32_t kRegisterMax = 32;

// A fresh block and the build that took it. give_block_memory offers the entry to the opposite
// build, and the size must match exactly.
struct RegisterEntry {
  std::uint64_t size;
  std::byte* block;
  bool noted_int;
  bool noted_modp;
};

struct BlockRegister {
  RegisterEntry entry[kRegisterMax];
  std::uint32_t low = 0;
  std::uint32_t count = 0;
};

constinit BlockRegister g_register{};

// Forgets the entries without touching the blocks, whose memory belongs to the address range.
void register_empty() {
  g_register.low = 0;
  g_register.count = 0;
}

// ---- pool-debug mode ----

constinit bool g_debug_objects = kPoolDebugCompiled;

// Appends p, growing the array from 1024 entries by doubling. The new array is stored after the
// null check, so a failed realloc leaves the list intact.
template <EngineBuild B> void debug_push(DebugObjects& list, void* p) {
  if (list.count == list.capacity) {
    std::uint32_t cap = list.capacity ? list.capacity * 2 : 1024;
    void* grown = std::realloc(list.items, sizeof(void*) * cap);
    if (!grown)
      fatal<B>("Cannot allocate memory !");
    list.items = static_cast<void**>(grown);
    list.capacity = cap;
  }
  list.items[list.count++] = p;
}

// Frees the objects first, then the array that names them. Emptying the list makes a repeated call
// harmless.
void debug_free_all(DebugObjects& list) {
  for (std::uint32_t k = 0; k < list.count; ++k)
    std::free(list.items[k]);
  std::free(list.items);
  list = {};
}

template <EngineBuild B> std::byte* debug_alloc(Zone& z, std::uint64_t size) {
  if (size >= kMaxZoneRequest)
    fatal<B>("Not enough memory in alloc (%d,%d)!\n", INT_MAX, static_cast<int>(z.live.count));
  // A zero-size request still asks for one byte, so a null answer can mean failure alone.
  void* p = std::malloc(size ? size : 1);
  if (!p)
    fatal<B>("Not enough memory in alloc (%d,%d)!\n", static_cast<int>(size),
             static_cast<int>(z.live.count));
  std::memset(p, 0xA5, size); // contents of a fresh zone object are unset: make that visible
  // Objects are listed in allocation order, which is what lets a mark be a plain object count.
  debug_push<B>(z.live, p);
  return static_cast<std::byte*>(p);
}

/// Cuts a zone back to count objects: the objects above go to the released list, where they stay
/// readable until the zone's next cut (survivors are copied out of them after a cut).
template <EngineBuild B> void debug_cut(Zone& z, std::int32_t count) {
  // A negative count keeps nothing and a count above the live number keeps all. With 5 live
  // objects and a mark of 3, objects 3 and 4 move to the released list.
  std::uint32_t keep =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(count, 0)), z.live.count);
  // The previous cut's objects are freed before the new ones move in. Cutting twice to the same
  // mark therefore frees what the first cut had kept readable.
  for (std::uint32_t k = 0; k < z.released.count; ++k)
    std::free(z.released.items[k]);
  z.released.count = 0;
  for (std::uint32_t k = keep; k < z.live.count; ++k)
    debug_push<B>(z.released, z.live.items[k]);
  z.live.count = keep;
}

template <EngineBuild B> void debug_free_build() {
  for (Zone& z : g_zones<B>.zone) {
    debug_free_all(z.live);
    debug_free_all(z.released);
  }
}

// ---- helpers ----

template <EngineBuild B>
void zone_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
template <EngineBuild B> void zone_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlog<B>(LogFlush::none, format, args);
  va_end(args);
}

// Blocks come from different allocations: compare addresses, not pointers.
bool lies_above(const std::byte* block, const std::byte* end) {
  // A block that starts exactly at end counts as above it. A null end compares as 0, so a zone
  // without a current block accepts any block.
  return reinterpret_cast<std::uintptr_t>(block) >= reinterpret_cast<std::uintptr_t>(end);
}

// The messages print sizes with %d, so larger values are shown as INT_MAX instead of turning
// negative.
int clamp_int(std::uint64_t v) {
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

template <EngineBuild B> [[noreturn]] void too_large(std::uint64_t size) {
  fatal<B>("Not enough memory in alloc (%d,%d)!\n", clamp_int(size),
           g_zones<B>.zone[0].cur_garbages);
}

// max_garbages is left out on purpose of the mark: blocks gained after it stay owned by the zone.
void save_zone(const Zone& z, Mark& m) {
  m.cur_garbages = z.cur_garbages;
  m.bignum_tas = z.bignum_tas;
  m.bot_bignum_tas = z.bot_bignum_tas;
}

template <EngineBuild B> void save_zone_state(const Zone& z, Mark& m) {
  save_zone(z, m);
  // In pool-debug mode the block count means nothing, so the live object count takes its place;
  // restore_zone must run in the same mode.
  if (kPoolDebugCompiled && g_debug_objects)
    m.cur_garbages = static_cast<std::int32_t>(z.live.count);
}

template <EngineBuild B> void restore_zone(Zone& z, const Mark& m) {
  if (kPoolDebugCompiled && g_debug_objects) {
    debug_cut<B>(z, m.cur_garbages);
    return;
  }
  // Lowering the in-use count turns later blocks into free ones. A zone marked at 2 blocks and
  // grown to 5 then has slots 2 to 4 ready for zone_alloc_slow.
  z.cur_garbages = m.cur_garbages;
  z.bignum_tas = m.bignum_tas;
  z.bot_bignum_tas = m.bot_bignum_tas;
}

/// Takes the last owned block of zone `from` into Z1 when it is free, large enough and above Z1's
/// current block end.
template <EngineBuild B> bool take_last_free_block(Zone& from, std::uint64_t size) {
  Zone& z = g_zones<B>.zone[0];
  // Slots from cur_garbages to max_garbages - 1 are the free ones; when the counts are equal there
  // is nothing to give.
  if (from.cur_garbages >= from.max_garbages || !from.all_garbages)
    return false;
  std::int32_t last = from.max_garbages - 1;
  std::byte* block = from.all_garbages[last];
  // A block below Z1's current end would break the increasing address order that the sliding copy
  // depends on.
  if (from.zone_memory_size[last] < size || !lies_above(block, z.bot_bignum_tas))
    return false;
  std::uint32_t block_size = from.zone_memory_size[last];
  // Dropping the last slot takes the block from the donor, so the two zones do not both own it.
  --from.max_garbages;
  update_all_garbages<B>(block, block_size);
  return true;
}

} // namespace

bool pool_debug_objects() {
  return g_debug_objects;
}

void set_pool_debug_objects(bool on) {
  // Memory is reset before the flag changes because zones and marks filled in one mode cannot be
  // read in the other.
  reset_all_memory();
  g_debug_objects = kPoolDebugCompiled && on;
}

// ---- allocation ----

template <EngineBuild B> std::byte* zone_alloc_slow(std::uint64_t size) {
  ZoneState& s = g_zones<B>;
  Zone& z = s.zone[0];
  // Tested first so that the later 32-bit sums fit: the largest accepted size plus 64 spare bytes
  // plus the 8 of give_block_memory stays below 4 GiB.
  if (size >= kMaxZoneRequest)
    too_large<B>(size);
  if (kPoolDebugCompiled && g_debug_objects)
    return debug_alloc<B>(z, size);
  // No block of the present size could hold the request, so the size is raised and a fresh block
  // taken at once. From a block size of 0, a request of 1000 gives 1064, and the loop below then
  // succeeds since 1064 > 1000.
  if (size >= s.zone_memory_allocated) {
    s.zone_memory_allocated = static_cast<std::uint32_t>(size + 64);
    zone_log<B>("INCREASE HEAP %d\n", static_cast<int>(s.zone_memory_allocated));
    std::byte* block = give_block_memory<B>();
    if (!block || z.cur_garbages >= static_cast<std::int32_t>(z.limit_garbages)) {
      // With both pointers null the room is 0, so a later request cannot take the fast path into a
      // stale block.
      z.bignum_tas = z.bot_bignum_tas = nullptr;
      fatal<B>("Not enough memory in alloc (%d,%d) NEW!\n",
               static_cast<int>(s.zone_memory_allocated), z.cur_garbages);
    }
    update_all_garbages<B>(block, s.zone_memory_allocated);
  }
  // Sources are tried from cheapest to dearest: the current block, the zone's next free block, the
  // last free block of Z2 or Z3, then a fresh block. Each success changes the current block and
  // retries.
  for (;;) {
    // Strict like the inline path, so a request that would exactly fill the block moves on to
    // another one.
    if (static_cast<std::uint64_t>(z.bot_bignum_tas - z.bignum_tas) > size) {
      std::byte* p = z.bignum_tas;
      z.bignum_tas = p + size;
      return p;
    }
    // The zone's own next free block, when it lies above the current one.
    if (z.cur_garbages < z.max_garbages && z.zone_memory_size[z.cur_garbages] >= size &&
        lies_above(z.all_garbages[z.cur_garbages], z.bot_bignum_tas)) {
      std::byte* block = z.all_garbages[z.cur_garbages];
      z.bignum_tas = block;
      z.bot_bignum_tas = block + z.zone_memory_size[z.cur_garbages];
      ++z.cur_garbages;
      continue;
    }
    // Z3 is asked only when Z2 gives nothing, so at most one block changes owner per pass.
    if (take_last_free_block<B>(s.zone[1], size) || take_last_free_block<B>(s.zone[2], size))
      continue;
    // By now size is below zone_memory_allocated, so a fresh block is sure to satisfy the next
    // pass.
    std::byte* block = give_block_memory<B>();
    if (block && z.cur_garbages < static_cast<std::int32_t>(z.limit_garbages)) {
      update_all_garbages<B>(block, s.zone_memory_allocated);
      continue;
    }
    z.bignum_tas = z.bot_bignum_tas = nullptr;
    zone_log<B>(" Total number of malloc: %u\n", s.tables.malloc_count);
    fatal<B>("Not enough memory in alloc (%d,%d)!\n", clamp_int(size), z.cur_garbages);
  }
}

template <EngineBuild B> void update_all_garbages(std::byte* block, std::uint64_t size) {
  Zone& z = g_zones<B>.zone[0];
  // The owned count matters too: a displaced free block needs a slot of its own.
  auto limit = static_cast<std::int64_t>(z.limit_garbages);
  // The code below may write the slots at both cur_garbages and max_garbages, so each index must
  // lie inside the table.
  if (z.cur_garbages + 1 >= limit || z.max_garbages + 1 >= limit)
    fatal<B>("Limit for allocations (%d-->%d): in update_all_garbages [NEW_MSG] !\n",
             z.cur_id_garbage, static_cast<int>(z.limit_garbages));
  z.bignum_tas = block;
  if (!z.all_garbages)
    fatal<B>("var all_garbages not set !\n");
  // The first free block makes room by moving to the end. With 2 in use and 4 owned, slot 2 moves
  // to slot 4, the new block takes slot 2, and the counts become 3 and 5.
  if (z.cur_garbages < z.max_garbages) {
    z.all_garbages[z.max_garbages] = z.all_garbages[z.cur_garbages];
    z.zone_memory_size[z.max_garbages] = z.zone_memory_size[z.cur_garbages];
  }
  z.all_garbages[z.cur_garbages] = block;
  // The recorded size is the usable one; for a fresh block it leaves out the 8 extra bytes added
  // by give_block_memory.
  z.zone_memory_size[z.cur_garbages] = static_cast<std::uint32_t>(size);
  z.bot_bignum_tas = block + size;
  ++z.cur_garbages;
  ++z.max_garbages;
}

// Prefers a registered block of the other build over committing new pages. Null means the range is
// exhausted or could not be opened, and the caller raises the error.
template <EngineBuild B> std::byte* give_block_memory() {
  ZoneState& s = g_zones<B>;
  std::uint64_t size = std::uint64_t{s.zone_memory_allocated} + 8;
  auto& r = g_register;
  for (std::uint32_t k = r.low; k < r.count; ++k) {
    RegisterEntry& e = r.entry[k];
    bool other = B::kInteger ? e.noted_modp : e.noted_int;
    // Only a block above everything this build took keeps its zones in address order.
    if (e.size == size && other &&
        reinterpret_cast<std::uintptr_t>(e.block) >= s.highest_block_end) {
      std::byte* block = e.block;
      // Closes the gap, so an entry is handed over once. The overlapping copy is valid because it
      // moves towards lower positions.
      std::copy(r.entry + k + 1, r.entry + r.count, r.entry + k);
      --r.count;
      s.highest_block_end = reinterpret_cast<std::uintptr_t>(block) + size;
      return block;
    }
  }
  std::byte* block = commit_range(size);
  if (!block)
    return nullptr;
  // When the register is full the block is still handed out; it just cannot be offered to the
  // other build.
  if (r.count < kRegisterMax)
    r.entry[r.count++] = {size, block, B::kInteger, !B::kInteger};
  s.highest_block_end = reinterpret_cast<std::uintptr_t>(block) + size;
  return block; // page aligned
}

template <EngineBuild B>
void zone_realloca(void* p, std::uint64_t new_size, std::uint64_t old_size) {
  // The function can only shrink; growing would run over whatever follows the top.
  if (new_size > old_size)
    fatal<B>("Aie dans realloc ou erreur impossible !\n");
  // Shrinking 100 bytes to 50 keeps 56 and gives back 44. Shrinking 100 to 98 rounds to 104, so
  // nothing is returned.
  std::uint64_t rounded = (new_size + 7) & ~std::uint64_t{7};
  if (rounded >= old_size)
    return;
  if (kPoolDebugCompiled && g_debug_objects) {
    // The separate object keeps its full allocation, but AddressSanitizer then reports any use of
    // the part given up.
    QOV_POISON(static_cast<std::byte*>(p) + rounded, old_size - rounded);
    return;
  }
  // Moves the top back without looking at p, so p must be the latest allocation of the zone now in
  // position Z1. Otherwise bytes of a newer object would be handed out again.
  g_zones<B>.zone[0].bignum_tas -= old_size - rounded;
}

// ---- marks and swaps ----

template <EngineBuild B> void save_gc_state(Mark& m) {
  save_zone_state<B>(g_zones<B>.zone[0], m);
}

template <EngineBuild B> void restore_gc_state(const Mark& m) {
  // The mark belongs to a zone, not a position: the zone that was in Z1 at the save must be there
  // again after any swaps.
  restore_zone<B>(g_zones<B>.zone[0], m);
}

template <EngineBuild B> void restore_destroy_state(const Mark& m) {
  restore_gc_state<B>(m);
  Zone& z = g_zones<B>.zone[0];
  // Clears the rest of the current block only; free blocks above it keep their old bytes. A zone
  // with no block yet is skipped, as is pool-debug mode, where objects are separate.
  if (!(kPoolDebugCompiled && g_debug_objects) && z.bignum_tas)
    std::memset(z.bignum_tas, 0, static_cast<std::size_t>(z.bot_bignum_tas - z.bignum_tas));
}

template <EngineBuild B> void save_state2(Mark& m1, Mark& m2) {
  save_zone_state<B>(g_zones<B>.zone[0], m1);
  save_zone_state<B>(g_zones<B>.zone[1], m2);
}

template <EngineBuild B> void restore_state2(const Mark& m1, const Mark& m2) {
  // Both marks must come from one save_state2 with the zones in the same positions.
  restore_zone<B>(g_zones<B>.zone[0], m1);
  restore_zone<B>(g_zones<B>.zone[1], m2);
}

template <EngineBuild B> void restore_state_z2(const Mark& m) {
  restore_zone<B>(g_zones<B>.zone[1], m);
}

template <EngineBuild B> void save_state_z3(Mark& m) {
  save_zone_state<B>(g_zones<B>.zone[2], m);
}

template <EngineBuild B> void restore_state_z3(const Mark& m) {
  restore_zone<B>(g_zones<B>.zone[2], m);
}

template <EngineBuild B> void swap_zone() {
  // Exchanges the whole structs, so slot tables, tops and debug lists travel together and no data
  // is copied. Pointers into either zone stay valid, and a second call undoes the first.
  std::swap(g_zones<B>.zone[0], g_zones<B>.zone[1]);
}

template <EngineBuild B> void swap_zone3() {
  std::swap(g_zones<B>.zone[0], g_zones<B>.zone[2]);
}

// ---- tables outside the zones ----

template <EngineBuild B> void* malloc_checked(std::uint64_t size) {
  void* p = pool_malloc(size);
  if (!p)
    fatal<B>("Cannot allocate memory !");
  return p;
}

namespace {

// Appends one area and makes it the last entry. The caller must make sure that fewer than
// kBigAreaMax areas exist.
template <EngineBuild B> void open_big_area(bool first) {
  TableAllocator& t = g_zones<B>.tables;
  void* p = pool_malloc(kBigAreaSize);
  if (!p) {
    if (first)
      fatal<B>("fail to init QOV(xmalloc)\n");
    fatal<B>("Cannot allocate memory !");
  }
  t.areas[t.area_count++] = {static_cast<std::byte*>(p), kBigAreaSize};
  // Counted in whole kilobytes: one area adds 99707.
  t.total_allocated += kBigAreaSize / 1024;
}

void* carve_big_area(BigArea& a, std::uint64_t size) {
  std::byte* p = a.next;
  // Pieces stay 16-aligned so that the tables carved here are properly aligned.
  std::uint64_t step = std::min<std::uint64_t>((size + 15) & ~std::uint64_t{15}, a.remaining);
  a.next += step;
  a.remaining -= static_cast<std::uint32_t>(step);
  return p;
}

} // namespace

template <EngineBuild B> void raise_block_size(std::uint64_t size) {
  ZoneState& s = g_zones<B>;
  if (size >= kMaxZoneRequest)
    too_large<B>(size);
  // Same threshold as zone_alloc_slow: with a block size of 4096, a request of 4095 changes
  // nothing and one of 4096 raises it to 4160.
  if (size < s.zone_memory_allocated)
    return;
  s.zone_memory_allocated = static_cast<std::uint32_t>(size + 64);
  zone_log<B>("INCREASE HEAP %d\n", static_cast<int>(s.zone_memory_allocated));
}

template <EngineBuild B> void* xmalloc_spec(std::uint64_t size, int) {
  TableAllocator& t = g_zones<B>.tables;
  if (size >= (std::uint64_t{1} << 32))
    too_large<B>(size);
  // The environment is read once per build, and the answer outlives memory resets, so a later
  // change of the variable has no effect.
  if (!t.env_checked) {
    t.env_checked = true;
    // Only the presence of the variable counts, not its value.
    if (std::getenv("WZBIGMEM")) {
      zone_log<B>("Use Big Memory !\n");
      t.big_memory = true;
      open_big_area<B>(true);
    }
  }
  if (!t.big_memory) {
    void* p = malloc_checked<B>(size);
    ++t.malloc_count;
    // Rounded down per request, so tables under 1024 bytes add nothing to the total.
    t.total_allocated += static_cast<std::uint32_t>(size / 1024);
    return p;
  }
  // First fit over the open areas. After a reset there are none, so the code below opens a new
  // one.
  for (std::uint32_t k = 0; k < t.area_count; ++k)
    if (t.areas[k].remaining > size)
      return carve_big_area(t.areas[k], size);
  if (t.area_count == kBigAreaMax)
    fatal<B>("Maximum of big allocation is %u\n", kBigAreaMax);
  // A size equal to the area is accepted: it fails the strict test above but exactly fills a newly
  // opened area.
  if (size > kBigAreaSize)
    fatal<B>("%u is too big (limit is %u)\n", static_cast<unsigned>(size), kBigAreaSize);
  open_big_area<B>(false);
  return carve_big_area(t.areas[t.area_count - 1], size);
}

template <EngineBuild B> void make_slot_tables() {
  ZoneState& s = g_zones<B>;
  auto n = static_cast<std::uint64_t>(s.dynamic_max_garbages);
  for (Zone& z : s.zone) {
    // Existing tables are kept, so repeated calls do not lose the blocks they list. The size table
    // is made together with the slot table and needs no test of its own.
    if (!z.all_garbages) {
      z.all_garbages = static_cast<std::byte**>(xmalloc_spec<B>(n * sizeof(std::byte*), 1));
      z.zone_memory_size =
          static_cast<std::uint32_t*>(xmalloc_spec<B>(n * sizeof(std::uint32_t), 2));
    }
    z.limit_garbages = static_cast<std::uint32_t>(n);
  }
  s.slot_tables_made = true;
}

template <EngineBuild B> bool refuse_memory_factor(std::int32_t m, Refusal& why) {
  if (m <= 0)
    return false;
  // Computed in 64 bits, since the product can pass 4 GiB. With 8-byte pointers a factor of 178956
  // needs 4294944000 bytes and passes, while 178957 needs 4294968000 and is refused.
  const std::uint64_t bytes =
      std::uint64_t{3000} * static_cast<std::uint64_t>(m) * sizeof(std::byte*);
  if (bytes / sizeof(std::byte*) <= static_cast<std::uint64_t>(g_zones<B>.dynamic_max_garbages))
    return false; // tables never shrink below the entries they hold
  return bytes >= (std::uint64_t{1} << 32) &&
         why.refuse("Not enough memory in alloc (%d,%d)!\n", clamp_int(bytes),
                    g_zones<B>.zone[0].cur_garbages);
}

template <EngineBuild B> void apply_memory_factor(std::int32_t m) {
  ZoneState& s = g_zones<B>;
  if (m <= 0)
    return;
  std::uint64_t entries = std::uint64_t{3000} * static_cast<std::uint64_t>(m);
  if (entries <= static_cast<std::uint64_t>(s.dynamic_max_garbages))
    return; // tables never shrink below the entries they hold
  // Checked before any table is replaced, so a refusal leaves all three zones unchanged.
  if (Refusal why; refuse_memory_factor<B>(m, why))
    fatal<B>("%s", why.text);
  // The old capacity bounds the copies below; it must be read before dynamic_max_garbages is
  // raised.
  auto old = static_cast<std::size_t>(s.dynamic_max_garbages);
  for (Zone& z : s.zone) {
    // A zone without tables just gets the new limit; make_slot_tables later builds its tables at
    // the enlarged size.
    if (z.all_garbages) {
      auto* slots = static_cast<std::byte**>(xmalloc_spec<B>(entries * sizeof(std::byte*), 3));
      auto* sizes =
          static_cast<std::uint32_t*>(xmalloc_spec<B>(entries * sizeof(std::uint32_t), 3));
      std::copy(z.all_garbages, z.all_garbages + old, slots);
      std::copy(z.zone_memory_size, z.zone_memory_size + old, sizes);
      // The replaced tables are not freed here; their memory goes with the next reset of the
      // pooled allocator.
      z.all_garbages = slots;
      z.zone_memory_size = sizes;
    }
    z.limit_garbages = static_cast<std::uint32_t>(entries);
  }
  // A factor of 2 gives 6000 entries. The value survives resets, so later tables are made this
  // large too.
  s.dynamic_max_garbages = static_cast<std::int32_t>(entries);
}

void block_register_restart() {
  g_register.low = 0;
}
std::uint32_t block_register_count() {
  return g_register.count;
}

void set_zone_range_size(std::uint64_t bytes) {
  // Takes effect at the next reservation; a range already in use keeps its size.
  g_range.limit = bytes;
}

// ---- resets ----

int free_memory() {
  pool_malloc_reset(); // the slot tables and big areas of both builds go with it
  release_range();
  register_empty();
  for (ZoneState* s : {&g_zones<IntBuild>, &g_zones<ModpBuild>}) {
    // The areas' memory has just gone with the pool, so table requests must not carve from them
    // any more.
    s->tables.area_count = 0;
    // The next range may be mapped at lower addresses, and an old high mark would reject usable
    // blocks.
    s->highest_block_end = 0;
  }
  // Debug objects come from the system malloc, so resetting the pool and the range does not free
  // them.
  debug_free_build<IntBuild>();
  debug_free_build<ModpBuild>();
  return 1;
}

template <EngineBuild B> std::int32_t reset_memory_internal(int flag) {
  if (flag == 0) {
    free_memory();
    // Flag 1 keeps the other build's reset from calling back into this one.
    reset_memory_internal<OtherBuild<B>>(1);
  }
  ZoneState& s = g_zones<B>;
  release_range();
  if constexpr (B::kInteger) {
    register_empty();
    pool_drop_current_buffer();
  }
  s.slot_tables_made = false;
  forget_engine_memory<B>();
  // Must come before the zones are overwritten below, which would lose the only pointers to the
  // debug objects.
  debug_free_build<B>();
  for (int k = 0; k < 3; ++k) {
    Zone& z = s.zone[k];
    // Blocks, tops and slot tables are forgotten together. Zone numbers return to 1, 2, 3 by
    // position, whatever swaps came before, and the limit keeps an enlarged memory factor.
    z = Zone{};
    z.cur_id_garbage = k + 1;
    z.limit_garbages = static_cast<std::uint32_t>(s.dynamic_max_garbages);
  }
  s.highest_block_end = 0;
  // Big-memory mode itself stays on; just its areas are dropped.
  s.tables.area_count = 0;
  return s.dynamic_max_garbages;
}

// The template bodies live in this source file, so other sources can link only to what is
// instantiated here. A new template declared in the header for outside use needs its own line.
#define QOV_ZONES_INSTANTIATE(B)                                                                   \
  template std::byte* zone_alloc_slow<B>(std::uint64_t);                                           \
  template void update_all_garbages<B>(std::byte*, std::uint64_t);                                 \
  template std::byte* give_block_memory<B>();                                                      \
  template void zone_realloca<B>(void*, std::uint64_t, std::uint64_t);                             \
  template void save_gc_state<B>(Mark&);                                                           \
  template void restore_gc_state<B>(const Mark&);                                                  \
  template void restore_destroy_state<B>(const Mark&);                                             \
  template void save_state2<B>(Mark&, Mark&);                                                      \
  template void restore_state2<B>(const Mark&, const Mark&);                                       \
  template void restore_state_z2<B>(const Mark&);                                                  \
  template void save_state_z3<B>(Mark&);                                                           \
  template void restore_state_z3<B>(const Mark&);                                                  \
  template void swap_zone<B>();                                                                    \
  template void swap_zone3<B>();                                                                   \
  template void* malloc_checked<B>(std::uint64_t);                                                 \
  template void* xmalloc_spec<B>(std::uint64_t, int);                                              \
  template void raise_block_size<B>(std::uint64_t);                                                \
  template void make_slot_tables<B>();                                                             \
  template void apply_memory_factor<B>(std::int32_t);                                              \
  template bool refuse_memory_factor<B>(std::int32_t, Refusal&);                                   \
  template std::int32_t reset_memory_internal<B>(int);

QOV_ZONES_INSTANTIATE(IntBuild)
QOV_ZONES_INSTANTIATE(ModpBuild)

} // namespace qov
