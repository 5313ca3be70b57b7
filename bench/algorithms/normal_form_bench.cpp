// Normal forms of the NORMAL package modulo the reduced basis of katsura-6: the product of the
// last variable with every leading monomial of the basis, reduced by the plain form, by the heap
// bracket of the integer build and by the Horner form, in the prime-field build modulo 65521
// and in the integer build modulo one and two word primes. The basis is computed once; each
// iteration builds the monomials afresh and gives everything back afterwards.
#include "algorithms/normal.h"
#include "algorithms/normal_form.h"
#include "bench/algorithms/bench_systems.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;

enum class Form : std::uint8_t { Plain, Bracket, Horner };

template <class F>
void BM_NormalForms(benchmark::State& state, Form form, std::vector<std::uint64_t> primes) {
  qov::systems::System system;
  if (!qov::systems::named_system("katsura-6", system)) {
    state.SkipWithError("unknown system");
    return;
  }
  const auto n = static_cast<std::uint32_t>(system.vars.size());
  qov::bench::Session<F> session(n, primes);
  typename F::List* G =
      qov::sugar::min_gbasis<F>(qov::sugar::gbasis<F>(qov::bench::inputs<F>(system, primes), 0, 0));
  session.mark();
  std::size_t terms = 0;
  for (auto _ : state) {
    terms = 0;
    for (const typename F::List* g = G; g; g = g->next) {
      typename F::Node* p = qov::fam::monom<F>(g->element->exp(), F::Coef::one(), nullptr);
      F::Exp::put(p->exp(), F::Exp::get(p->exp(), n - 1) + 1, n - 1);
      typename F::Coef::Value m{};
      typename F::Node* r = form == Form::Plain     ? qov::normal::normalForm<F>(p, G, m)
                            : form == Form::Bracket ? qov::normal::gc_normal_form<F>(p, G, m)
                                                    : qov::normal::univ_normal_form<F>(p, G, m);
      terms += qov::fam::TermPool<F>::size(r);
      qov::fam::TermPool<F>::give_chain(r);
    }
    session.release();
  }
  state.counters["forms"] = static_cast<double>(qov::fam::ListPool<F>::size(G));
  state.counters["terms"] = static_cast<double>(terms);
  qov::fam::kill_all_list<F>(G);
}

void BM_NormalPrimeField(benchmark::State& state, Form form) {
  BM_NormalForms<DrldrlGfc>(state, form, {65521});
}
void BM_NormalInteger(benchmark::State& state, Form form, int primes) {
  std::vector<std::uint64_t> ps = {4294967291u, 4294967279u};
  ps.resize(static_cast<std::size_t>(primes));
  BM_NormalForms<BigDexpVgf>(state, form, ps);
}

BENCHMARK_CAPTURE(BM_NormalPrimeField, plain_p65521, Form::Plain);
BENCHMARK_CAPTURE(BM_NormalPrimeField, horner_p65521, Form::Horner);
BENCHMARK_CAPTURE(BM_NormalInteger, plain_1prime, Form::Plain, 1);
BENCHMARK_CAPTURE(BM_NormalInteger, bracket_1prime, Form::Bracket, 1);
BENCHMARK_CAPTURE(BM_NormalInteger, horner_1prime, Form::Horner, 1);
BENCHMARK_CAPTURE(BM_NormalInteger, bracket_2primes, Form::Bracket, 2);

} // namespace
