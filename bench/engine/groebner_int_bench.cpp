// Whole systems over the rationals through the public interface (set-up, staging,
// Qov_int_groebner with the default first batch): katsura-n and cyclic-n.  The counters give the
// basis size and the engine's own CPU seconds for the whole multi-modular call.
#include "tests/engine/example_systems.h"
#include "tests/engine/int_session.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::int32_t kIndex = 4000000;

void run(benchmark::State& state, const std::vector<qov::ref::IntPoly>& system) {
  const auto n = static_cast<std::uint32_t>(system.front().terms.front().first.size());
  for (auto _ : state) {
    qov_test::IntSession s(n, 0);
    s.stage_all(system);
    qov_test::IntCall call;
    call.options._index = kIndex;
    const olvex::CallResult r = s.compute(call);
    if (!r.returned()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    state.counters["basis"] = s.count();
    state.counters["engine_s"] = s.seconds();
  }
}

void BM_IntKatsura(benchmark::State& state) {
  run(state, qov_test::katsura(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_IntKatsura)->DenseRange(6, 9)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IntCyclic(benchmark::State& state) {
  run(state, qov_test::cyclic(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_IntCyclic)->DenseRange(5, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
