// The number of standard monomials of a zero-dimensional monomial basis, counted by slices
// (`calculer_nb_solutions`, what the sugar loop's solution count runs) against listing them
// (`escalier`, what a change of ordering needs), in the prime-field family: the pure powers
// x0^k, ..., x3^k and the corner x0*x1*x2, so k^4 - (k-1)^3 * k monomials.
#include "families/dmp_drldrl_gfc.h"
#include "families/family.h"
#include "families/staircase.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using I = qov::fam::DrldrlGfc;
constexpr std::uint32_t kVars = 4;

/// The basis of the pure powers of degree k and the corner x0*x1*x2, as plain one-term
/// polynomials.
I::List* corner_basis(std::uint32_t k) {
  qov::fam::init<I>();
  qov::fam::set<I>(kVars, kVars, 0);
  (void)set_module_GFC(65521);
  I::List* basis = nullptr;
  for (std::uint32_t v = 0; v <= kVars; ++v) {
    std::vector<qov::fam::ExpWord> m(I::state_.last_Objet);
    I::Exp::set_one(m.data());
    if (v < kVars) {
      I::Exp::put(m.data(), k, v);
    } else {
      for (std::uint32_t i = 0; i + 1 < kVars; ++i)
        I::Exp::put(m.data(), 1, i);
    }
    I::List* cell = qov::fam::Pool<I, I::List>::take();
    cell->element = qov::fam::monom<I>(m.data(), 1, nullptr);
    cell->next = basis;
    basis = cell;
  }
  return basis;
}

void BM_StaircaseCount(benchmark::State& state) {
  I::List* basis = corner_basis(static_cast<std::uint32_t>(state.range(0)));
  std::uint32_t count = 0;
  for (auto _ : state) {
    count = qov::fam::calculer_nb_solutions<I>(basis);
    benchmark::DoNotOptimize(count);
  }
  state.counters["monomials"] = count;
  qov::fam::kill_all_list<I>(basis);
}
BENCHMARK(BM_StaircaseCount)->Arg(10)->Arg(20)->Arg(40)->Arg(100);

void BM_StaircaseList(benchmark::State& state) {
  I::List* basis = corner_basis(static_cast<std::uint32_t>(state.range(0)));
  std::uint32_t count = 0;
  for (auto _ : state) {
    I::Node* s = qov::fam::escalier<I>(basis);
    count = qov::fam::TermPool<I>::size(s);
    qov::fam::TermPool<I>::give_chain(s);
  }
  state.counters["monomials"] = count;
  qov::fam::kill_all_list<I>(basis);
}
BENCHMARK(BM_StaircaseList)->Arg(10)->Arg(20)->Arg(40);

} // namespace
