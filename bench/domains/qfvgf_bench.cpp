// Dense residue-vector algebra of the change of ordering: one product M lambda, one update step,
// and a whole sequence of accepted vectors, with the heap blocks it takes.
#include "domains/qfvgf.h"
#include "domains/vgf_heap.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr uint32_t kPrimes = 4;

// A dense value: every residue non-zero.
VGF dense(uint32_t seed) {
  return qov::vgf::make_int(static_cast<int32_t>(seed * 2654435761u % 1000003u + 1));
}

// kPrimes default primes, no size lines.
void quiet_domain() {
  want_quiet = 1;
  want_pipe = 1;
  set_VGF(kPrimes);
}

void BM_QfvgfMul(benchmark::State& state) {
  quiet_domain();
  const auto D = static_cast<uint32_t>(state.range(0));
  Garbage_State mark{};
  save_wz_state_VGF(&mark);
  SM__QFVGF M(D);
  for (uint32_t i = 0; i < M.count; ++i)
    M.entries[i] = dense(i);
  V__QFVGF v(D), out(D);
  for (uint32_t i = 0; i < D; ++i)
    v[i] = dense(i + 7);
  Garbage_State inner{};
  save_wz_state_VGF(&inner);
  for (auto _ : state) {
    mul(M, v, out);
    benchmark::DoNotOptimize(out[0].v[0]);
    restore_wz_state_VGF(&inner);
  }
  state.SetItemsProcessed(state.iterations() * D * D * kPrimes);
  restore_wz_state_VGF(&mark);
}
BENCHMARK(BM_QfvgfMul)->Arg(100)->Arg(1000);

// Accepts D - 1 vectors, each found as the image of a dense vector whose pivot is the next row,
// as the change of ordering does: mu := M lambda, then the update.
void BM_QfvgfSequence(benchmark::State& state) {
  quiet_domain();
  const auto D = static_cast<uint32_t>(state.range(0));
  Garbage_State mark{};
  save_wz_state_VGF(&mark);
  int blocks = 0;
  for (auto _ : state) {
    const int first_block = qov::vgf::cur_garbages;
    SM__QFVGF M(D);
    M.one();
    V__QFVGF lambda(D), mu(D);
    for (uint32_t n = 0; n + 1 < D; ++n) {
      for (uint32_t i = 0; i < D; ++i)
        lambda[i] = i <= n + 1 ? dense(i * 31 + n) : qov::vgf::make_zero();
      mul(M, lambda, mu);
      mise_a_jour(n + 1, n, M, mu, 0);
    }
    blocks = qov::vgf::cur_garbages - first_block + 1;
    restore_wz_state_VGF(&mark);
  }
  state.counters["heap_blocks"] = blocks;
  restore_wz_state_VGF(&mark);
}
BENCHMARK(BM_QfvgfSequence)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace
