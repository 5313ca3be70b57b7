// The families' hot storage paths over the three families: taking and splicing back a term
// chain, copying a polynomial, and the merge sort of a list.
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_biglexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "families/family.h"
#include "runtime/log.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <type_traits>
#include <vector>

namespace {

using namespace qov::fam;

template <class I> void set_up() {
  static bool done = false;
  if (done)
    return;
  done = true;
  want_quiet = 1;
  init<I>();
  set<I>(8, 4, 0);
  if constexpr (std::is_same_v<typename I::Coef, VgfCoef>)
    set_VGF(4);
}

template <class I> typename I::Node* chain(std::size_t n) {
  typename I::Node* first = nullptr;
  for (std::size_t k = 0; k < n; ++k) {
    auto* t = TermPool<I>::take();
    for (std::uint32_t w = 0; w < I::Exp::words(); ++w)
      t->exp()[w] = k + w;
    if constexpr (std::is_same_v<typename I::Coef, VgfCoef>)
      t->coef.v = new_Implement_VGF();
    else
      t->coef = static_cast<GFC>(k);
    t->next = first;
    first = t;
  }
  return first;
}

// One term chain taken node by node and given back in one splice.
template <class I> void BM_TakeAndSplice(benchmark::State& state) {
  set_up<I>();
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    typename I::Node* first = nullptr;
    for (std::size_t k = 0; k < n; ++k) {
      auto* t = TermPool<I>::take();
      t->next = first;
      first = t;
    }
    benchmark::DoNotOptimize(first);
    TermPool<I>::give_chain(first);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// A deep copy (new coefficients included) given back.
template <class I> void BM_Copy(benchmark::State& state) {
  set_up<I>();
  const auto n = static_cast<std::size_t>(state.range(0));
  auto* p = chain<I>(n);
  Garbage_State mark{}; // the copies' residue vectors are released after each run
  if constexpr (std::is_same_v<typename I::Coef, VgfCoef>)
    save_wz_state_VGF(&mark);
  for (auto _ : state) {
    auto* c = copy<I>(p);
    benchmark::DoNotOptimize(c);
    TermPool<I>::give_chain(c);
    if constexpr (std::is_same_v<typename I::Coef, VgfCoef>)
      restore_wz_state_VGF(&mark);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
  TermPool<I>::give_chain(p);
}

template <class I> int by_element(typename I::List* a, typename I::List* b) {
  return a->element < b->element ? -1 : a->element > b->element ? 1 : 0;
}

// The list merge sort on shuffled keys (the sorted result is shuffled again between runs).
template <class I> void BM_SortList(benchmark::State& state) {
  set_up<I>();
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<typename I::List*> cells(n);
  std::mt19937_64 rng(1);
  for (auto& c : cells) {
    c = ListPool<I>::take();
    c->element = reinterpret_cast<typename I::Node*>(rng() % (4 * n));
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::shuffle(cells.begin(), cells.end(), rng);
    for (std::size_t k = 0; k + 1 < n; ++k)
      cells[k]->next = cells[k + 1];
    cells[n - 1]->next = nullptr;
    state.ResumeTiming();
    benchmark::DoNotOptimize(merge_sort<I>(cells[0], IntOrder<typename I::List>{by_element<I>}));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

BENCHMARK(BM_TakeAndSplice<BigDexpVgf>)->Arg(1000)->Arg(100000);
BENCHMARK(BM_TakeAndSplice<DrldrlGfc>)->Arg(1000)->Arg(100000);
BENCHMARK(BM_Copy<BigDexpVgf>)->Arg(1000);
BENCHMARK(BM_Copy<BigLexpVgf>)->Arg(1000);
BENCHMARK(BM_Copy<DrldrlGfc>)->Arg(1000);
BENCHMARK(BM_SortList<BigDexpVgf>)->Arg(1000)->Arg(120000);

} // namespace
