// Whole systems over the rationals through the public interface (set-up, staging,
// Qov_int_groebner with the default first batch): katsura-n and cyclic-n, and the RR form of
// katsura-7 and katsura-8.  The counters give the
// basis size and the engine's own CPU seconds for the whole multi-modular call.
#include "tests/engine/example_systems.h"
#include "tests/engine/int_session.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::int32_t kIndex = 4000000;

void run(benchmark::State& state, const std::vector<qov::ref::IntPoly>& system,
         std::int32_t code = QOV_COMPUTE_GBASIS) {
  const auto n = static_cast<std::uint32_t>(system.front().terms.front().first.size());
  for (auto _ : state) {
    qov_test::IntSession s(n, 0);
    s.stage_all(system);
    qov_test::IntCall call;
    call.options._index = kIndex;
    call.options._compute = code;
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

/// The RR form (compute code 2): the basis, its change of ordering and the RR form per pass.
void BM_IntKatsuraRRForm(benchmark::State& state) {
  run(state, qov_test::katsura(static_cast<int>(state.range(0))), QOV_COMPUTE_RRFORM);
}
BENCHMARK(BM_IntKatsuraRRForm)->DenseRange(7, 8)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IntCyclic(benchmark::State& state) {
  run(state, qov_test::cyclic(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_IntCyclic)->DenseRange(5, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
