// The pair update of the sugar strategy on random leading monomials (8 variables, degrees up to
// 6), in both builds: per iteration, 400 polynomials enter an empty basis one after another
// (pairs made, criterion B on the old pairs, sort, filter and merge of the new ones, basis
// update), then every pair goes back to the pool.
#include "algorithms/scrit_bigdexp_vgf.h"
#include "algorithms/scrit_drldrl_gfc.h"
#include "tests/support/exponent_reference.h"
#include "tests/support/families.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

template <class F> std::vector<std::uint64_t> pack(const qov::test::Exps& e, std::uint32_t b1) {
  if constexpr (std::is_same_v<F, qov::fam::BigDexpVgf>)
    return qov::test::ref_pack_dexp(e);
  else
    return qov::test::ref_pack_drldrl(e, b1);
}

template <class F> void BM_PairUpdate(benchmark::State& state) {
  constexpr std::uint32_t n = 8;
  constexpr std::uint32_t b1 = 8;
  const int saved_quiet = want_quiet;
  want_quiet = 1;
  qov::test::start_family<F>(n, b1);
  qov::sugar::pairs_state<F> = {};
  qov::sugar::Pairs<F>::create();
  std::mt19937 rng(20261218);
  std::uniform_int_distribution<std::uint32_t> e(0, 6);
  std::vector<typename F::Node*> polys;
  for (int k = 0; k < 400; ++k) {
    qov::test::Exps m(n);
    std::uint32_t d = 0;
    for (auto& v : m) {
      v = e(rng) / 3 * e(rng) / 2; // sparse: most exponents 0
      d += v;
    }
    if (d == 0)
      m[k % n] = 1;
    auto* t = qov::fam::TermPool<F>::take();
    t->slot = 0;
    t->next = nullptr;
    const auto w = pack<F>(m, b1);
    std::memcpy(t->exp(), w.data(), w.size() * sizeof(std::uint64_t));
    polys.push_back(qov::fam::link_one<F>(t));
  }
  std::size_t pairs = 0;
  for (auto _ : state) {
    typename F::List* G = nullptr;
    qov::sugar::Pair<F>* D = nullptr;
    for (auto* h : polys) {
      const qov::sugar::Sugar s =
          F::Exp::words() ? qov::sugar::PairExp<F>::degree(h->next->exp()) : 0;
      if (!G)
        G = qov::sugar::updatF<F>(h, s, G);
      else
        qov::sugar::update<F>(h, s, G, D);
    }
    pairs = qov::sugar::Pairs<F>::size(D);
    qov::sugar::Pairs<F>::give_chain(D);
    qov::fam::Pool<F, typename F::List>::give_chain(G);
  }
  state.counters["pairs_left"] = static_cast<double>(pairs);
  qov::test::reset_family<F>();
  qov::sugar::pairs_state<F> = {};
  want_quiet = saved_quiet;
}

BENCHMARK(BM_PairUpdate<qov::fam::BigDexpVgf>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairUpdate<qov::fam::DrldrlGfc>)->Unit(benchmark::kMillisecond);

} // namespace
