// Lifting: Chinese remaindering plus reconstruction of one coefficient over batches of 2, 8 and
// 32 primes, and the false-lift rate of the first pass's bound: residues drawn uniformly (a
// uniform value modulo M) that nonetheless reconstruct.  Counters: lifted, cases, rate.
#include "engine/base/glue.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/interface.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"
#include "engine/intlift/lift.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using qov::IntBuild;

std::vector<std::uint32_t> setup(int n) {
  qov::set_pool_debug_objects(false);
  qov::reset_all_memory();
  qov::make_slot_tables<IntBuild>();
  qov::hooks::want_quiet<IntBuild> = 1;
  qov::g_interface<IntBuild>.want_lift = 1;
  qov::g_interface<IntBuild>.want_small = 1;
  qov::internal_reset_coeffs<IntBuild>(n);
  const std::uint32_t* p = Qov_int_listOfPrimes();
  return {p, p + n};
}

/// Uniform residues: a uniform value modulo the product of the primes.
void draw(std::mt19937_64& rng, const std::vector<std::uint32_t>& primes,
          std::vector<std::uint32_t>& out) {
  for (std::size_t k = 0; k < primes.size(); ++k)
    out[k] = static_cast<std::uint32_t>(rng() % primes[k]);
}

void BM_FalseLiftRateTwoPrimes(benchmark::State& state) {
  const auto primes = setup(2);
  constexpr int kCases = 100000;
  std::mt19937_64 rng(20261218);
  std::vector<std::uint32_t> r(2);
  std::int64_t lifted = 0, cases = 0;
  for (auto _ : state) {
    const qov::EngineMode<IntBuild> mode;
    qov::Mark mark;
    qov::save_gc_state<IntBuild>(mark);
    for (int i = 0; i < kCases; ++i) {
      draw(rng, primes, r);
      qov::LiftRecord rec;
      lifted += qov::try_lift_one(r.data(), &rec);
      qov::restore_gc_state<IntBuild>(mark);
    }
    cases += kCases;
  }
  state.counters["lifted"] = static_cast<double>(lifted);
  state.counters["cases"] = static_cast<double>(cases);
  state.counters["rate"] = static_cast<double>(lifted) / static_cast<double>(cases);
  qov::reset_all_memory();
}
BENCHMARK(BM_FalseLiftRateTwoPrimes)->Iterations(1)->Unit(benchmark::kMillisecond);

/// Times try_lift_one on the residues r, cutting the zone back after each.
void time_lift(benchmark::State& state, const std::vector<std::uint32_t>& r) {
  const qov::EngineMode<IntBuild> mode;
  qov::Mark mark;
  qov::save_gc_state<IntBuild>(mark);
  for (auto _ : state) {
    qov::LiftRecord rec;
    benchmark::DoNotOptimize(qov::try_lift_one(r.data(), &rec));
    qov::restore_gc_state<IntBuild>(mark);
  }
  qov::reset_all_memory();
}

/// One coefficient's Chinese remaindering and reconstruction (a fraction that lifts).
void BM_LiftOneCoefficient(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto primes = setup(n);
  std::vector<std::uint32_t> r(primes.size());
  for (std::size_t k = 0; k < primes.size(); ++k) // -7/3 modulo each prime
    r[k] = static_cast<std::uint32_t>(
        (primes[k] - 7) * std::uint64_t{qov::inv_Dom<IntBuild>(3, primes[k])} % primes[k]);
  time_lift(state, r);
}
BENCHMARK(BM_LiftOneCoefficient)->Arg(2)->Arg(8)->Arg(32);

/// Reconstruction of uniform values, which fail (the full Euclidean run).
void BM_FailedLiftOneCoefficient(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto primes = setup(n);
  std::mt19937_64 rng(5);
  std::vector<std::uint32_t> r(primes.size());
  draw(rng, primes, r);
  time_lift(state, r);
}
BENCHMARK(BM_FailedLiftOneCoefficient)->Arg(2)->Arg(8)->Arg(32);

} // namespace
