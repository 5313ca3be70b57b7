// Buchberger's algorithm with the sugar strategy on katsura-6 and cyclic-6: the loop and the
// inter-reduction, as the front end runs them, in the prime-field build modulo 65521 and in the
// integer build modulo one and two word primes (residue vectors take primes from 2^31 on).
// Each iteration builds the inputs afresh and gives everything back afterwards.
#include "algorithms/sugar.h"
#include "algorithms/sugar_loop.h"
#include "examples/systems.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;

std::uint32_t residue(const qov::systems::Term& t, std::uint64_t p) {
  std::uint64_t r = 0;
  for (const char d : t.digits)
    r = (r * 10 + static_cast<std::uint64_t>(d - '0')) % p;
  return static_cast<std::uint32_t>(t.negative && r != 0 ? p - r : r);
}

template <class F>
typename F::Coef::Value coefficient(const qov::systems::Term& t,
                                    const std::vector<std::uint64_t>& primes) {
  if constexpr (std::is_same_v<F, BigDexpVgf>) {
    VGF c;
    c.v = new_Implement_VGF();
    for (std::size_t k = 0; k < primes.size(); ++k)
      c.v[k] = residue(t, primes[k]);
    return c;
  } else {
    return residue(t, primes[0]);
  }
}

/// The system as a family list, each polynomial merged term by term by the family's sum.
template <class F>
typename F::List* inputs(const qov::systems::System& s, const std::vector<std::uint64_t>& primes) {
  typename F::List* head = nullptr;
  typename F::List** link = &head;
  for (const qov::systems::Poly& f : s.polys) {
    typename F::Node* p = nullptr;
    for (const qov::systems::Term& t : f) {
      typename F::Node* m = qov::fam::TermPool<F>::take();
      m->coef = coefficient<F>(t, primes);
      m->next = nullptr;
      F::Exp::set_one(m->exp());
      for (std::size_t i = 0; i < t.exponents.size(); ++i)
        F::Exp::put(m->exp(), static_cast<std::uint32_t>(t.exponents[i]),
                    static_cast<std::uint32_t>(i));
      p = qov::fam::add_dd<F>(p, m);
    }
    auto* cell = qov::fam::Pool<F, typename F::List>::take();
    cell->element = p;
    cell->next = nullptr;
    *link = cell;
    link = &cell->next;
  }
  return head;
}

template <class F>
void BM_SugarBasis(benchmark::State& state, const char* name, std::vector<std::uint64_t> primes) {
  qov::systems::System system;
  if (!qov::systems::named_system(name, system)) {
    state.SkipWithError("unknown system");
    return;
  }
  const auto n = static_cast<std::uint32_t>(system.vars.size());
  want_quiet = 1;
  qov::fam::init<F>();
  qov::fam::set<F>(n, n, 0);
  qov::sugar::Pairs<F>::create();
  Garbage_State mark{};
  if constexpr (std::is_same_v<F, BigDexpVgf>) {
    std::vector<std::uint32_t> ps(primes.begin(), primes.end());
    set_VGF(static_cast<std::uint32_t>(ps.size()), ps.data());
    save_wz_state_VGF(&mark);
  } else {
    (void)set_module_GFC(static_cast<std::int64_t>(primes[0]));
  }
  FILE* sink = std::fopen("/dev/null", "w");
  FILE* saved_err = wz_stderr;
  wz_stderr = sink; // the staircase's variable marks
  std::size_t size = 0;
  for (auto _ : state) {
    typename F::List* G = qov::sugar::gbasis<F>(inputs<F>(system, primes), 0, 0);
    G = qov::sugar::min_gbasis<F>(G);
    size = qov::fam::Pool<F, typename F::List>::size(G);
    qov::fam::kill_all_list<F>(G);
    if constexpr (std::is_same_v<F, BigDexpVgf>)
      restore_wz_state_VGF(&mark);
  }
  wz_stderr = saved_err;
  std::fclose(sink);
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
