// The Hilbert series of random minimal staircases (k generators of degree 2 to 6 in n variables)
// in both builds: the recursion, the reduction and the staircase built from plain exponents each
// iteration (a small share).
#include "algorithms/hilbert.h"
#include "algorithms/hilbert_series.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <type_traits>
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

template <class B> void set_vars(std::uint32_t n) {
  if constexpr (std::is_same_v<B, h::IntHilbert>)
    set_nb_var_BigDexp(n, 0, 0);
  else
    set_nb_var_DRLDRL(n, n, 0);
}

/// The series of one staircase of n variables, built from plain exponents.
template <class B>
std::int32_t series_of(std::uint32_t n, const std::vector<std::vector<std::uint32_t>>& gens) {
  set_vars<B>(n);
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
  if (R != N)
    h::give_all(R);
  h::give_all(N);
  return deg;
}

template <class B> void BM_HilbertSeries(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto k = static_cast<std::uint32_t>(state.range(1));
  h::state<B>.verboselevel = 0;
  const auto gens = random_staircase(n, k);
  for (auto _ : state)
    benchmark::DoNotOptimize(series_of<B>(n, gens));
}

BENCHMARK_TEMPLATE(BM_HilbertSeries, h::IntHilbert)->Args({6, 20})->Args({8, 60})->Args({12, 120});
BENCHMARK_TEMPLATE(BM_HilbertSeries, h::ModpHilbert)->Args({6, 20})->Args({8, 60})->Args({12, 120});

/// Series of 3 and 8 variables in turn (two word counts in either build), each pair after a
/// first one: blocks_per_pair counts what the Hilbert pools took from the system per pair, 0
/// when each word count takes up the staircase pool it had.
template <class B> void BM_HilbertAlternatingWordCounts(benchmark::State& state) {
  h::state<B>.verboselevel = 0;
  const auto small = random_staircase(3, 6);
  const auto large = random_staircase(8, 40);
  (void)series_of<B>(3, small);
  (void)series_of<B>(8, large);
  const std::uint32_t blocks = h::state<B>.block_count;
  for (auto _ : state) {
    benchmark::DoNotOptimize(series_of<B>(3, small));
    benchmark::DoNotOptimize(series_of<B>(8, large));
  }
  state.counters["blocks_per_pair"] = static_cast<double>(h::state<B>.block_count - blocks) /
                                      static_cast<double>(state.iterations());
}
BENCHMARK_TEMPLATE(BM_HilbertAlternatingWordCounts, h::IntHilbert);
BENCHMARK_TEMPLATE(BM_HilbertAlternatingWordCounts, h::ModpHilbert);

} // namespace
