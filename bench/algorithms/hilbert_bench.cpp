// The Hilbert series of random minimal staircases (k generators of degree 2 to 6 in n variables)
// in both builds: the recursion, the reduction and the staircase built from plain exponents each
// iteration (a small share).
#include "algorithms/hilbert.h"
#include "algorithms/hilbert_series.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

namespace h = qov::hilbert;

std::vector<std::vector<std::uint32_t>> random_staircase(std::uint32_t n, std::uint32_t k) {
  std::mt19937 rng(2026);
  std::vector<std::vector<std::uint32_t>> gens;
  while (gens.size() < k) {
    std::vector<std::uint32_t> m(n, 0);
    const std::uint32_t degree = 2 + rng() % 5;
    for (std::uint32_t d = 0; d < degree; ++d)
      m[rng() % n] += 1;
    bool redundant = false;
    for (const auto& g : gens) {
      bool a = true;
      bool b = true;
      for (std::uint32_t i = 0; i < n; ++i) {
        a = a && g[i] <= m[i];
        b = b && m[i] <= g[i];
      }
      redundant = redundant || a || b;
    }
    if (!redundant)
      gens.push_back(m);
  }
  return gens;
}

template <class B> void BM_HilbertSeries(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto k = static_cast<std::uint32_t>(state.range(1));
  if constexpr (std::is_same_v<B, h::IntHilbert>)
    set_nb_var_BigDexp(n, 0, 0);
  else
    set_nb_var_DRLDRL(n, n, 0);
  h::state<B>.verboselevel = 0;
  const auto gens = random_staircase(n, k);
  for (auto _ : state) {
    h::init_staircase_pool<B>();
    h::Cogen<B>* s = nullptr;
    h::Cogen<B>** link = &s;
    for (const auto& g : gens) {
      h::Cogen<B>* c = h::new_cell_owk<B>();
      for (std::uint32_t i = 0; i < n; ++i)
        h::put(c, i, g[i]);
      *link = c;
      link = &c->next;
    }
    *link = nullptr;
    h::Univar<B>* R = nullptr;
    std::int32_t dim = 0;
    std::int32_t deg = 0;
    h::Univar<B>* N = h::start_on_staircase(s, R, dim, deg);
    benchmark::DoNotOptimize(deg);
    if (R != N)
      h::give_all(R);
    h::give_all(N);
  }
}

BENCHMARK_TEMPLATE(BM_HilbertSeries, h::IntHilbert)->Args({6, 20})->Args({8, 60})->Args({12, 120});
BENCHMARK_TEMPLATE(BM_HilbertSeries, h::ModpHilbert)->Args({6, 20})->Args({8, 60})->Args({12, 120});

} // namespace
