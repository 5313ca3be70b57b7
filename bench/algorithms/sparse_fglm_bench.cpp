// The sparse FGLM modulo one prime on a random matrix shaped like a multiplication matrix: D
// rows, of which `dense` are full normal forms and the others copy rows j -> j + 1, with n - 1
// coordinates at positions 1 ... n - 1. katsura-7 (D = 128, n = 8) has 43 dense rows; katsura-9
// (D = 512, n = 10) is given with the same share.
#include "algorithms/sparse_fglm.h"
#include "runtime/engine_streams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr unsigned kPrime = 4294967291u;

struct Problem {
  int d, n;
  std::vector<int> sparse, nosp, positions;
  std::vector<std::uint32_t> rows; // the dense rows, S residues each
  std::vector<std::uint32_t> store;
  std::uint32_t* cfs;

  Problem(int d_, int n_, int dense) : d(d_), n(n_) {
    std::mt19937_64 rng(2026);
    std::vector<int> order(d - 1);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> is_dense(d, false);
    is_dense[d - 1] = true;
    for (int i = 0; i + 1 < dense; ++i)
      is_dense[order[i]] = true;
    const int s = qov::fglm::row_length(d);
    for (int j = 0; j < d; ++j) {
      if (!is_dense[j]) {
        sparse.insert(sparse.end(), {j, j + 1});
        continue;
      }
      nosp.insert(nosp.end(), {j, 0});
      const std::size_t at = rows.size();
      rows.resize(at + s, 0);
      for (int i = 0; i < d; ++i)
        rows[at + i] = static_cast<std::uint32_t>(rng() % kPrime);
    }
    sparse.push_back(-1);
    nosp.push_back(-1);
    for (int k = 0; k + 1 < n; ++k)
      positions.push_back(k + 1);
    positions.push_back(0);
    const std::size_t room = std::max(rows.size(), static_cast<std::size_t>(n) * s);
    store.assign(room + 4, 0);
    const auto address = reinterpret_cast<std::uintptr_t>(store.data());
    cfs = store.data() + (16 - address % 16) % 16 / 4;
  }
};

void BM_WFglm(benchmark::State& state) {
  Problem pb(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
             static_cast<int>(state.range(2)));
  std::FILE* quiet = std::fopen("/dev/null", "w");
  Qov_stderr = quiet; // the sparsity line
  std::vector<int> degrees(pb.n);
  unsigned prime = kPrime;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(pb.rows.begin(), pb.rows.end(), pb.cfs); // the run overwrites them with its slots
    std::fill(degrees.begin(), degrees.end(), -1);
    state.ResumeTiming();
    w_fglm(pb.d, pb.sparse.data(), pb.nosp.data(), pb.n, pb.positions.data(), pb.cfs, 1,
           degrees.data(), &prime, 0, 0, nullptr, 0, state.range(3) != 0 ? 1 : 0, -1);
  }
  if (degrees[pb.n - 1] < 0)
    state.SkipWithError("the run gave up");
  Qov_stderr = nullptr;
  std::fclose(quiet);
}
// D, n, dense rows, minimal polynomial only.
BENCHMARK(BM_WFglm)
    ->Args({128, 8, 43, 0})
    ->Args({128, 8, 43, 1})
    ->Args({512, 10, 172, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
