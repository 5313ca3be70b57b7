// Fixed C names of the engine memory layer: one-line forwarders, written once per build.
#include "engine/core/memory_names.h"

#include "engine/core/engine_state.h"
#include "engine/core/pools.h"

namespace {
using Int = qov::IntBuild;
using Modp = qov::ModpBuild;
} // namespace

extern "C" {
// Gives the memory templates plain C names, each function fixing the build as Int or Modp. Apart
// from a few constant results, control goes straight to the zone, pool or list code, and no state
// is kept here. Marks arrive as pointers and are dereferenced for the call, so they must not be
// null. The functions form two matching halves, Int first and then Modp, so a change to one name
// usually needs the same change to its twin.
void Qov_int_save_GC_state(qov::Mark* m) {
  qov::save_gc_state<Int>(*m);
}
void Qov_int_restore_GC_state(const qov::Mark* m) {
  qov::restore_gc_state<Int>(*m);
}
void Qov_int_restore_destroy_wz_state(const qov::Mark* m) {
  qov::restore_destroy_state<Int>(*m);
}
// Both marks are filled by one call. Their order is passed on unchanged, so
// Qov_int_restore_wz_state2 must be given them in the same order.
void Qov_int_save_wz_state2(qov::Mark* m1, qov::Mark* m2) {
  qov::save_state2<Int>(*m1, *m2);
}
void Qov_int_restore_wz_state2(const qov::Mark* m1, const qov::Mark* m2) {
  qov::restore_state2<Int>(*m1, *m2);
}
void Qov_int_restore_wz_state_z2(const qov::Mark* m) {
  qov::restore_state_z2<Int>(*m);
}
void Qov_int_save_wz_state_z3(qov::Mark* m) {
  qov::save_state_z3<Int>(*m);
}
void Qov_int_restore_wz_state_z3(const qov::Mark* m) {
  qov::restore_state_z3<Int>(*m);
}
void Qov_int_swap_zone(void) {
  qov::swap_zone<Int>();
}
void Qov_int_swap_zone3(void) {
  qov::swap_zone3<Int>();
}
void* Qov_int_alloc(std::size_t size) {
  return qov::zone_alloc64<Int>(size);
}
void* Qov_int_alloc64(std::size_t size) {
  return qov::zone_alloc64<Int>(size);
}
void* Qov_int_alloc_internal(std::uint32_t size) {
  return qov::zone_alloc_internal<Int>(size);
}
void* Qov_int_give_block_memory(void) {
  return qov::give_block_memory<Int>();
}
// The new size comes before the old one. Both have the same type, so the compiler does not notice
// swapped arguments.
void Qov_int_realloca(void* p, std::uint32_t new_size, std::uint32_t old_size) {
  qov::zone_realloca<Int>(p, new_size, old_size);
}
void* Qov_int_xmalloc_spec(std::uint32_t size, int kind) {
  return qov::xmalloc_spec<Int>(size, kind);
}
void* Qov_int_xmalloc(std::uint32_t size) {
  return qov::xmalloc_spec<Int>(size, 0);
}
void* Qov_int_generate(std::uint32_t n, std::uint32_t size, const char* name) {
  return qov::pool_generate<Int>(n, size, name);
}
void* Qov_int_new_Expos(void) {
  return qov::pool_take<Int>(qov::PoolKind::Expos);
}
void* Qov_int_new_Crit(void) {
  return qov::pool_take<Int>(qov::PoolKind::Crit);
}
void* Qov_int_new_List_Expos(void) {
  return qov::pool_take<Int>(qov::PoolKind::ListExpos);
}
int Qov_int_kill_Expos(void* e) {
  qov::pool_give<Int>(qov::PoolKind::Expos, e);
  return 0;
}
// The cast is unchecked: c must point to a ListExpos cell, or other memory would be treated as
// one.
void* Qov_int_kill_List_Expos(void* c) {
  return qov::kill_list_expos<Int>(static_cast<qov::ListExpos*>(c));
}
// Number 0 means the Expos pool and 1, just below, the ListExpos pool; only the names carry this
// link.
void Qov_int_restore_memory_obj_0(void) {
  qov::pool_forget<Int>(qov::PoolKind::Expos);
}
void Qov_int_restore_memory_obj_1(void) {
  qov::pool_forget<Int>(qov::PoolKind::ListExpos);
}
// Constant 0, so the difference of two ticks is 0 as well and cannot measure time.
int Qov_int_GetTick(void) {
  return 0;
}
// free_memory takes no build parameter, so this name and Qov_free_memory make the very same call.
int Qov_int_free_memory(void) {
  return qov::free_memory();
}
int Qov_int_reset_memory_internal(int flag) {
  return qov::reset_memory_internal<Int>(flag);
}

void Qov_save_GC_state(qov::Mark* m) {
  qov::save_gc_state<Modp>(*m);
}
void Qov_restore_GC_state(const qov::Mark* m) {
  qov::restore_gc_state<Modp>(*m);
}
// Takes the same Mark type as Qov_restore_GC_state but runs another routine, so the compiler
// cannot catch one name used for the other.
void Qov_restore_destroy_wz_state(const qov::Mark* m) {
  qov::restore_destroy_state<Modp>(*m);
}
void Qov_save_wz_state2(qov::Mark* m1, qov::Mark* m2) {
  qov::save_state2<Modp>(*m1, *m2);
}
void Qov_restore_wz_state2(const qov::Mark* m1, const qov::Mark* m2) {
  qov::restore_state2<Modp>(*m1, *m2);
}
void Qov_restore_wz_state_z2(const qov::Mark* m) {
  qov::restore_state_z2<Modp>(*m);
}
void Qov_save_wz_state_z3(qov::Mark* m) {
  qov::save_state_z3<Modp>(*m);
}
void Qov_restore_wz_state_z3(const qov::Mark* m) {
  qov::restore_state_z3<Modp>(*m);
}
void Qov_swap_zone(void) {
  qov::swap_zone<Modp>();
}
void Qov_swap_zone3(void) {
  qov::swap_zone3<Modp>();
}
void* Qov_alloc(std::size_t size) {
  return qov::zone_alloc64<Modp>(size);
}
void* Qov_alloc64(std::size_t size) {
  return qov::zone_alloc64<Modp>(size);
}
// The size is 32 bits wide here but std::size_t in Qov_alloc; a larger value passed to this name
// loses its upper bits.
void* Qov_alloc_internal(std::uint32_t size) {
  return qov::zone_alloc_internal<Modp>(size);
}
void* Qov_give_block_memory(void) {
  return qov::give_block_memory<Modp>();
}
void Qov_realloca(void* p, std::uint32_t new_size, std::uint32_t old_size) {
  qov::zone_realloca<Modp>(p, new_size, old_size);
}
void* Qov_xmalloc_spec(std::uint32_t size, int kind) {
  return qov::xmalloc_spec<Modp>(size, kind);
}
void* Qov_xmalloc(std::uint32_t size) {
  return qov::xmalloc_spec<Modp>(size, 0);
}
void* Qov_generate(std::uint32_t n, std::uint32_t size, const char* name) {
  return qov::pool_generate<Modp>(n, size, name);
}
// The three Qov_new_ functions all return void*, so only the pool kind tells the objects apart and
// the caller must cast to the matching type.
void* Qov_new_Expos(void) {
  return qov::pool_take<Modp>(qov::PoolKind::Expos);
}
void* Qov_new_Crit(void) {
  return qov::pool_take<Modp>(qov::PoolKind::Crit);
}
void* Qov_new_List_Expos(void) {
  return qov::pool_take<Modp>(qov::PoolKind::ListExpos);
}
// The result is 0 whatever is given, so it says nothing about success.
int Qov_kill_Expos(void* e) {
  qov::pool_give<Modp>(qov::PoolKind::Expos, e);
  return 0;
}
void* Qov_kill_List_Expos(void* c) {
  return qov::kill_list_expos<Modp>(static_cast<qov::ListExpos*>(c));
}
void Qov_restore_memory_obj_0(void) {
  qov::pool_forget<Modp>(qov::PoolKind::Expos);
}
void Qov_restore_memory_obj_1(void) {
  qov::pool_forget<Modp>(qov::PoolKind::ListExpos);
}
int Qov_GetTick(void) {
  return 0;
}
int Qov_free_memory(void) {
  return qov::free_memory();
}
int Qov_reset_memory_internal(int flag) {
  return qov::reset_memory_internal<Modp>(flag);
}
}
