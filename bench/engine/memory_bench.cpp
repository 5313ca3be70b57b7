// Zone allocation and pool take/give: the pointer bump and free-list pop of the common case.
#include "engine/core/engine_state.h"
#include "engine/core/pools.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"

#include <benchmark/benchmark.h>

namespace {

template <class B> void setup() {
  qov::set_pool_debug_objects(false);
  qov::make_slot_tables<B>();
  (void)qov::zone_alloc64<B>(1 << 20); // block size of a default hash table
}

template <class B> void BM_ZoneAlloc64(benchmark::State& state) {
  setup<B>();
  qov::Mark m;
  qov::save_gc_state<B>(m);
  std::uint64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qov::zone_alloc64<B>(40));
    if (++n % 100000 == 0) // a degree step: cut back and reuse the same blocks
      qov::restore_gc_state<B>(m);
  }
  qov::reset_all_memory();
}
BENCHMARK(BM_ZoneAlloc64<qov::IntBuild>);
BENCHMARK(BM_ZoneAlloc64<qov::ModpBuild>);

template <class B> void BM_PoolTakeGive(benchmark::State& state) {
  setup<B>();
  qov::set_pool_object_size<B>(qov::PoolKind::Expos, 24);
  void* held[64];
  for (auto _ : state) {
    for (void*& p : held)
      p = qov::pool_take<B>(qov::PoolKind::Expos);
    benchmark::DoNotOptimize(held);
    for (void* p : held)
      qov::pool_give<B>(qov::PoolKind::Expos, p);
  }
  state.SetItemsProcessed(state.iterations() * 64);
  qov::reset_all_memory();
}
BENCHMARK(BM_PoolTakeGive<qov::IntBuild>);

} // namespace
