// Residue-vector kernels: the product and sum over a batch of primes, and one compaction of
// survivors scattered over several blocks.
#include "domains/vgf.h"
#include "domains/vgf_heap.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Each pass stores the product back into a, so the next one has a new operand and the
// multiplication cannot be moved out of the loop. The prime count is set before any value is made.
void BM_VgfMulAdd(benchmark::State& state) {
  want_quiet = 1;
  set_VGF(static_cast<uint32_t>(state.range(0)));
  Garbage_State mark{};
  save_wz_state_VGF(&mark);
  const VGF a = qov::vgf::make_int(123456789);
  const VGF b = qov::vgf::make_int(-987654321);
  const VGF acc = qov::vgf::make_zero();
  for (auto _ : state) {
    qov::vgf::mul(a, a, b);
    qov::vgf::add(acc, acc, a);
    benchmark::DoNotOptimize(acc.v[0]);
  }
  // An item is one residue, so with 8 primes each pass counts as 8.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  restore_wz_state_VGF(&mark);
}
BENCHMARK(BM_VgfMulAdd)->Arg(1)->Arg(8)->Arg(64);

void BM_Compaction(benchmark::State& state) {
  want_quiet = 1;
  set_VGF(8);
  const auto survivors = static_cast<std::size_t>(state.range(0));
  Garbage_State mark{};
  save_wz_state_VGF(&mark);
  // Sized once and never resized, because handles keeps pointers to its elements.
  std::vector<VGF> values(survivors);
  std::vector<VGF*> handles;
  for (auto _ : state) {
    state.PauseTiming();
    restore_wz_state_VGF(&mark);
    handles.clear();
    for (std::size_t i = 0; i < survivors; ++i) {
      // Nine unused allocations precede each survivor, so 1000 survivors lie scattered among 10000
      // allocations.
      for (int junk = 0; junk < 9; ++junk)
        (void)new_Implement_VGF();
      values[i] = qov::vgf::make_one();
      handles.push_back(&values[i]);
    }
    // The heap goes back to the mark while the handles still refer to survivors allocated after
    // it; nothing may be allocated between this and the compaction.
    restore_wz_state_VGF(&mark);
    state.ResumeTiming();
    compacteur_glissant(static_cast<int>(handles.size()), handles.data(), false);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  restore_wz_state_VGF(&mark);
}
BENCHMARK(BM_Compaction)->Arg(1000)->Arg(100000);

} // namespace
