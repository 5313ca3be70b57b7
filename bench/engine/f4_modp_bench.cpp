// Whole systems modulo 65521 through the public interface (set-up, staging, Qov_groebner):
// katsura-n and cyclic-n, with a column limit large enough for their matrices.  The counters give
// the basis size and the engine's own CPU seconds.
#include "tests/engine/example_systems.h"
#include "tests/engine/modp_session.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint32_t kPrime = 65521;
constexpr std::int32_t kIndex = 4000000;

void run(benchmark::State& state, const std::vector<qov::ref::IntPoly>& system) {
  const auto n = static_cast<std::uint32_t>(system.front().terms.front().first.size());
  for (auto _ : state) {
    qov_test::ModpSession s(kPrime, n, 0);
    s.stage_all(system);
    double seconds = 0;
    const int count = s.compute(0, kIndex, &seconds);
    state.counters["basis"] = count;
    state.counters["engine_s"] = seconds;
  }
}

void BM_Katsura(benchmark::State& state) {
  run(state, qov_test::katsura(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Katsura)->DenseRange(6, 10)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Cyclic(benchmark::State& state) {
  run(state, qov_test::cyclic(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Cyclic)->DenseRange(5, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
