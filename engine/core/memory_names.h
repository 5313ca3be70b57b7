// The engine memory layer under its fixed C names, one set per build (integer build Qov_int_*,
// prime-field build Qov_*).  Each is a one-line forwarder to the templates of zones.h, pools.h
// and dpol.h; none is exported from the module.
#pragma once

#include "engine/core/zones.h"

#include <cstddef>
#include <cstdint>

namespace qov {
/// 1 when bytes*8 equals neither bits1 nor bits2 (width checks of the engine's set-up).
[[nodiscard]] constexpr int neq(std::uint32_t bytes, std::uint32_t bits1, std::uint32_t bits2) {
  return bytes * 8 != bits1 && bytes * 8 != bits2;
}
/// Number of non-zero entries among the n values.
[[nodiscard]] constexpr std::uint32_t length_proba(const std::uint32_t* values, std::uint32_t n) {
  std::uint32_t count = 0;
  for (std::uint32_t k = 0; k < n; ++k)
    count += values[k] != 0;
  return count;
}
inline void see_short_state() {}
} // namespace qov

extern "C" {
// Integer build.
void Qov_int_save_GC_state(qov::Mark* m);
void Qov_int_restore_GC_state(const qov::Mark* m);
void Qov_int_restore_destroy_wz_state(const qov::Mark* m);
void Qov_int_save_wz_state2(qov::Mark* m1, qov::Mark* m2);
void Qov_int_restore_wz_state2(const qov::Mark* m1, const qov::Mark* m2);
void Qov_int_restore_wz_state_z2(const qov::Mark* m);
void Qov_int_save_wz_state_z3(qov::Mark* m);
void Qov_int_restore_wz_state_z3(const qov::Mark* m);
void Qov_int_swap_zone(void);
void Qov_int_swap_zone3(void);
void* Qov_int_alloc(std::size_t size);
void* Qov_int_alloc64(std::size_t size);
void* Qov_int_alloc_internal(std::uint32_t size);
void* Qov_int_give_block_memory(void);
void Qov_int_realloca(void* p, std::uint32_t new_size, std::uint32_t old_size);
void* Qov_int_xmalloc_spec(std::uint32_t size, int kind);
void* Qov_int_xmalloc(std::uint32_t size);
void* Qov_int_generate(std::uint32_t n, std::uint32_t size, const char* name);
void* Qov_int_new_Expos(void);
void* Qov_int_new_Crit(void);
void* Qov_int_new_List_Expos(void);
int Qov_int_kill_Expos(void* e);
void* Qov_int_kill_List_Expos(void* c);
void Qov_int_restore_memory_obj_0(void);
void Qov_int_restore_memory_obj_1(void);
int Qov_int_GetTick(void);
int Qov_int_free_memory(void);
int Qov_int_reset_memory_internal(int flag);

// Prime-field build.
void Qov_save_GC_state(qov::Mark* m);
void Qov_restore_GC_state(const qov::Mark* m);
void Qov_restore_destroy_wz_state(const qov::Mark* m);
void Qov_save_wz_state2(qov::Mark* m1, qov::Mark* m2);
void Qov_restore_wz_state2(const qov::Mark* m1, const qov::Mark* m2);
void Qov_restore_wz_state_z2(const qov::Mark* m);
void Qov_save_wz_state_z3(qov::Mark* m);
void Qov_restore_wz_state_z3(const qov::Mark* m);
void Qov_swap_zone(void);
void Qov_swap_zone3(void);
void* Qov_alloc(std::size_t size);
void* Qov_alloc64(std::size_t size);
void* Qov_alloc_internal(std::uint32_t size);
void* Qov_give_block_memory(void);
void Qov_realloca(void* p, std::uint32_t new_size, std::uint32_t old_size);
void* Qov_xmalloc_spec(std::uint32_t size, int kind);
void* Qov_xmalloc(std::uint32_t size);
void* Qov_generate(std::uint32_t n, std::uint32_t size, const char* name);
void* Qov_new_Expos(void);
void* Qov_new_Crit(void);
void* Qov_new_List_Expos(void);
int Qov_kill_Expos(void* e);
void* Qov_kill_List_Expos(void* c);
void Qov_restore_memory_obj_0(void);
void Qov_restore_memory_obj_1(void);
int Qov_GetTick(void);
int Qov_free_memory(void);
int Qov_reset_memory_internal(int flag);
}
