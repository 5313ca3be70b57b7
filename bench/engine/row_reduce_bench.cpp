// The row-reduction kernel on an F4-shaped sparse matrix: reducers with distinct leading columns,
// rows to reduce, about 3% density, modulo one prime below 2^16 and batches of 1, 8 and 32 word
// primes. The rows are restored from a pristine copy outside the timed region.
#include "engine/core/column_code.h"
#include "engine/core/default_primes.h"
#include "engine/core/engine_state.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "engine/core/zones.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr std::int32_t kColumns = 3000;
constexpr std::int32_t kReducers = 2200;
constexpr std::int32_t kToReduce = 700;
constexpr double kDensity = 0.03;

template <class B> struct BenchMatrix {
  using Dom = typename B::Dom;
  using Row = qov::Row<B>;
  std::vector<std::uint32_t> primes;
  std::vector<std::vector<std::uint8_t>> codes;
  std::vector<std::vector<std::vector<Dom>>> arrays; // [row][prime][term]
  std::vector<std::vector<Dom*>> pointers;
  std::vector<Row> pristine, rows;
  std::vector<Row*> order;

  explicit BenchMatrix(std::vector<std::uint32_t> ps) : primes(std::move(ps)) {
    std::mt19937 gen(42);
    std::vector<std::int32_t> lead(kColumns);
    std::iota(lead.begin(), lead.end(), 1);
    std::shuffle(lead.begin(), lead.end(), gen);
    std::uniform_real_distribution<double> coin(0, 1);
    std::uniform_int_distribution<std::int64_t> coef(-30000, 30000);
    for (std::int32_t r = 0; r < kReducers + kToReduce; ++r) {
      const bool reducer = r < kReducers;
      const std::int32_t first = reducer ? lead[static_cast<std::size_t>(r)]
                                         : 1 + static_cast<std::int32_t>(gen() % kColumns);
      std::vector<qov::ColIndex> rel = {0};
      std::vector<std::int64_t> values = {1};
      for (std::int32_t c = first + 1; c <= kColumns; ++c)
        if (coin(gen) < kDensity) {
          rel.push_back(static_cast<qov::ColIndex>(c - first));
          values.push_back(coef(gen) | 1);
        }
      std::vector<std::uint8_t> code(qov::code_bytes_bound(rel.size()) + 1);
      std::int32_t items = 0;
      qov::encode_columns<B>(rel, code.data(), items);
      codes.push_back(std::move(code));
      std::vector<std::vector<Dom>> per_prime;
      for (std::uint32_t p : primes) {
        std::vector<Dom> res;
        for (std::int64_t v : values)
          res.push_back(static_cast<Dom>(((v % p) + p) % p));
        per_prime.push_back(std::move(res));
      }
      arrays.push_back(std::move(per_prime));
      Row row{};
      row.origin[1] = reducer ? 0 : 1;
      row.first_column = first;
      row.span = kColumns - first + 1;
      row.second_key = reducer ? r + 1 : 1000000 + r;
      row.to_reduce = reducer ? 0 : 1;
      row.code_items = items;
      row.code_kind = qov::kCodeLzw;
      pristine.push_back(row);
    }
    pointers.resize(pristine.size());
    rows.resize(pristine.size());
    for (std::size_t i = 0; i < pristine.size(); ++i)
      pristine[i].code = codes[i].data();
  }

  void restore() {
    order.clear();
    for (std::size_t i = 0; i < pristine.size(); ++i) {
      pointers[i].clear();
      for (auto& a : arrays[i])
        pointers[i].push_back(a.data());
      rows[i] = pristine[i];
      rows[i].coefficients = pointers[i].data();
      order.push_back(&rows[i]);
    }
  }
};

template <class B> void reduce_matrix(benchmark::State& state, std::vector<std::uint32_t> primes) {
  qov::make_slot_tables<B>();
  // A session's zone blocks are at least its monomial table (1.44 MB with the default table);
  // the row reduction narrows its prime groups to fit a block, so give the bench such blocks.
  qov::ZoneState& zones = qov::g_zones<B>;
  zones.zone_memory_allocated = std::max(zones.zone_memory_allocated, std::uint32_t{1440088});
  Qov_int_want_state_percent = Qov_want_state_percent = 0;
  // The integer build's reduction trace as a fresh process has it (written from its start): a
  // whole-system benchmark run before this one leaves it in replay mode over another matrix.
  simul_write = 1;
  qov::rewind_simulation();
  BenchMatrix<B> m(std::move(primes));
  std::int32_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    m.restore();
    state.ResumeTiming();
    made = qov::linear_solve<B>(
        m.order.data(), static_cast<std::int32_t>(m.order.size()), kColumns, kToReduce, m.primes,
        qov::NewRowSink<B>{nullptr, [](void*, const qov::Row<B>&, std::int32_t) {}});
    benchmark::DoNotOptimize(made);
  }
  state.counters["new_rows"] = made;
  state.counters["primes"] = static_cast<double>(m.primes.size());
}

std::vector<std::uint32_t> top_primes(std::size_t n) {
  return {qov::Qov_Default_Primes32.end() - static_cast<std::ptrdiff_t>(n),
          qov::Qov_Default_Primes32.end()};
}

void BM_RowReduce_Modp65521(benchmark::State& s) {
  reduce_matrix<qov::ModpBuild>(s, {65521});
}
void BM_RowReduce_Batch(benchmark::State& s) {
  reduce_matrix<qov::IntBuild>(s, top_primes(static_cast<std::size_t>(s.range(0))));
}

// Batch of range(0) primes, range(1) of them reduced together (qov::g_prime_group).
void BM_RowReduce_Width(benchmark::State& s) {
  qov::g_prime_group<qov::IntBuild> = static_cast<std::uint32_t>(s.range(1));
  reduce_matrix<qov::IntBuild>(s, top_primes(static_cast<std::size_t>(s.range(0))));
  qov::g_prime_group<qov::IntBuild> = qov::kDefaultPrimeGroup;
}

BENCHMARK(BM_RowReduce_Modp65521)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowReduce_Batch)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowReduce_Width)
    ->Args({8, 1})
    ->Args({8, 2})
    ->Args({8, 4})
    ->Args({8, 8})
    ->Unit(benchmark::kMillisecond);

} // namespace
