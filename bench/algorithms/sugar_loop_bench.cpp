// Buchberger's algorithm with the sugar strategy on katsura-6 and cyclic-6: the loop and the
// inter-reduction, as the front end runs them, in the prime-field build modulo 65521 and in the
// integer build modulo one and two word primes (residue vectors take primes from 2^31 on).
// Each iteration builds the inputs afresh and gives everything back afterwards.
#include "algorithms/sugar.h"
#include "algorithms/sugar_loop.h"
#include "bench/algorithms/bench_systems.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using qov::bench::inputs;
using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;

template <class F>
void BM_SugarBasis(benchmark::State& state, const char* name, std::vector<std::uint64_t> primes) {
  qov::systems::System system;
  if (!qov::systems::named_system(name, system)) {
    state.SkipWithError("unknown system");
    return;
  }
  const auto n = static_cast<std::uint32_t>(system.vars.size());
  qov::bench::Session<F> session(n, primes);
  std::size_t size = 0;
  for (auto _ : state) {
    typename F::List* G = qov::sugar::gbasis<F>(inputs<F>(system, primes), 0, 0);
    G = qov::sugar::min_gbasis<F>(G);
    size = qov::fam::Pool<F, typename F::List>::size(G);
    qov::fam::kill_all_list<F>(G);
    session.release();
  }
  state.counters["basis"] = static_cast<double>(size);
}

void BM_SugarPrimeField(benchmark::State& state, const char* name) {
  BM_SugarBasis<DrldrlGfc>(state, name, {65521});
}
void BM_SugarInteger(benchmark::State& state, const char* name, int primes) {
  std::vector<std::uint64_t> ps = {4294967291u, 4294967279u};
  ps.resize(static_cast<std::size_t>(primes));
  BM_SugarBasis<BigDexpVgf>(state, name, ps);
}

BENCHMARK_CAPTURE(BM_SugarPrimeField, katsura6_p65521, "katsura-6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SugarPrimeField, cyclic6_p65521, "cyclic-6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SugarInteger, katsura6_1prime, "katsura-6", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SugarInteger, cyclic6_1prime, "cyclic-6", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SugarInteger, katsura6_2primes, "katsura-6", 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SugarInteger, cyclic6_2primes, "cyclic-6", 2)->Unit(benchmark::kMillisecond);

} // namespace
