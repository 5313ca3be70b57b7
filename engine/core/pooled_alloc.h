// The pooled system allocator shared by both builds: small requests are carved from
// 1,000,000-byte buffers, large ones go straight to the system, and the blocks obtained either
// way (at most 1000 of them) are remembered so that one reset gives everything back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qov {

inline constexpr std::uint32_t kPoolBufferSize = 1000000; ///< bytes of one carving buffer
inline constexpr std::uint32_t kPoolDirectAbove = 999999; ///< larger requests bypass buffers
inline constexpr std::uint32_t kPoolRememberMax = 1000;   ///< blocks a reset can give back
inline constexpr std::uint32_t kPoolCarveAlign = 16;      ///< carved pieces start 16-aligned

/// Counters of the system calls behind the pooled allocator (tests check that a reset gives back
/// everything that was remembered).
struct PoolSystemCounters {
  std::uint64_t mallocs = 0;
  std::uint64_t frees = 0;
};

/// Carves size bytes from the current buffer or takes them from the system.  remember receives
/// the size of the block to remember: 0 for a carved piece, 1,000,000 for a new buffer, size for a
/// direct block.  Null when the system gives nothing.
[[nodiscard]] void* pool_buf_malloc(std::uint64_t size, std::uint64_t& remember);
/// pool_buf_malloc, remembering new buffers and direct blocks while fewer than 1000 are.
[[nodiscard]] void* pool_malloc(std::uint64_t size);
/// Frees the remembered blocks, last first, forgets them and drops the current buffer.
void pool_malloc_reset();
/// Forgets the current buffer only (its memory stays remembered).
void pool_drop_current_buffer();

/// Number of blocks remembered now.
[[nodiscard]] std::uint32_t pool_remembered_count();
[[nodiscard]] const PoolSystemCounters& pool_system_counters();

} // namespace qov

extern "C" {
void* Qov_malloc(std::uint32_t size);
void* Qov_buf_malloc(std::uint32_t size, std::uint32_t* remember);
void Qov_malloc_reset(void);
void* zq_malloc(std::size_t size);
void zq_free(void* p, std::size_t size);
void zq_reset_malloc(void);
void* zmalloc(std::size_t size);
void* Wz_new_operator(std::size_t size);
void* Wz_new_tab_operator(std::size_t size);
/// Writes "NYA Wz_delete_operator\n" on standard error and ends the process with status 4.
[[noreturn]] void Wz_delete_operator(void);
}
