// Memory behind the families' pools. Blocks stay reachable for good (nothing is given back). In
// pool-debug mode (QOV_POOL_DEBUG, the sanitizer build) every node, cell and record is a separate
// allocation tagged with its pool and size, poisoned when taken and freed when given back; pools
// then ignore their blocks, zones and fresh-element chaining, and a give-back to the wrong pool
// or of another size is a fatal error naming the pool.
#pragma once

#include <cstdint>

namespace qov::fam {

#if defined(QOV_POOL_DEBUG) && QOV_POOL_DEBUG
inline constexpr bool kPoolDebugCompiled = true;
#else
inline constexpr bool kPoolDebugCompiled = false;
#endif

/// Whether the pools hand out separately allocated objects now (on by default when compiled).
[[nodiscard]] bool pool_debug_on();
/// Switches the mode (tests). Objects taken in one mode must not be given back in the other:
/// reset the families' state around a switch.
void set_pool_debug(bool on);

/// A new object of size bytes, 16-aligned, filled with poison, tagged with owner and size.
[[nodiscard]] void* debug_take(const void* owner, std::uint32_t size);
/// Checks the tag of object (fatal, naming pool_name, when it is not a live object of owner's or
/// has another size), then poisons and frees it.
void debug_give(void* object, const void* owner, std::uint32_t size, const char* pool_name);
/// Keeps a pool block reachable for good: blocks are never given back, and an abandoned free
/// list (a change of word count) must not look like a leak.
void remember_block(void* block);

/// Objects of owner taken and not given back (the debug mode's free-count bookkeeping).
[[nodiscard]] std::uint64_t debug_live(const void* owner);

/// What the pools hold from the system now: the blocks taken, plus the objects of the debug mode
/// not given back. Requests that reuse what the pools took leave it unchanged.
[[nodiscard]] std::uint64_t pool_pieces_held();

} // namespace qov::fam
