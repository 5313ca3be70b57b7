// Whole systems over the rationals through the public interface (set-up, staging,
// Qov_int_groebner with the default first batch): katsura-n and cyclic-n, and the RR form of
// katsura-7 and katsura-8.  The counters give the
// basis size and the engine's own CPU seconds for the whole multi-modular call.  Then the
// memory that changes of ordering of alternating variable counts keep.
#include "families/pool_memory.h"
#include "tests/engine/example_systems.h"
#include "tests/engine/int_session.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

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

/// The resident memory of the process in KB (VmRSS), -1 when unreadable.
double resident_kb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atof(line.c_str() + 6);
  return -1;
}

/// One call of the code on the system, its results read; false when it was refused.
bool compute_once(const std::vector<qov::ref::IntPoly>& system, std::int32_t code) {
  const auto n = static_cast<std::uint32_t>(system.front().terms.front().first.size());
  qov_test::IntSession s(n, 0);
  s.stage_all(system);
  qov_test::IntCall call;
  call.options._compute = code;
  if (!s.compute(call).returned())
    return false;
  (void)s.results();
  return true;
}

/// A change-of-ordering code (state.range(0)) on katsura-3 and katsura-4 in turn, four and five
/// variables, each pair after a first one: the counters give what the Wz pools took from the
/// system per pair (blocks) and the growth of the resident memory per pair (KB); both stay 0
/// when each count reuses what its first call took.
void BM_IntChangeOfOrderingAlternatingCounts(benchmark::State& state) {
  const auto code = static_cast<std::int32_t>(state.range(0));
  const std::vector<qov::ref::IntPoly> k3 = qov_test::katsura(3), k4 = qov_test::katsura(4);
  if (!compute_once(k3, code) || !compute_once(k4, code)) {
    state.SkipWithError("refused");
    return;
  }
  const std::uint64_t blocks = qov::fam::pool_pieces_held();
  const double rss = resident_kb();
  for (auto _ : state) {
    if (!compute_once(k3, code) || !compute_once(k4, code)) {
      state.SkipWithError("refused");
      return;
    }
  }
  const auto pairs = static_cast<double>(state.iterations());
  state.counters["blocks_per_pair"] =
      static_cast<double>(qov::fam::pool_pieces_held() - blocks) / pairs;
  state.counters["rss_kb_per_pair"] = (resident_kb() - rss) / pairs;
}
BENCHMARK(BM_IntChangeOfOrderingAlternatingCounts)
    ->Arg(QOV_COMPUTE_MINPOLY)
    ->Arg(QOV_COMPUTE_RRFORM)
    ->Arg(QOV_COMPUTE_RADICAL_STRATEG1)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

} // namespace
