// The families' sum and product on fixed random inputs: add_dd of two 2000-term polynomials
// sharing about a third of their monomials, and mul_dd of two 60-term polynomials, in the
// prime-field family (modulo 65521) and the degree family with 1 and 8 word primes. Operands are
// copied outside the timed region; the residue heap is released to a mark after each round.
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "families/family.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;

constexpr std::uint32_t kVars = 8;

template <class I> void set_up(int primes) {
  qov::fam::init<I>();
  qov::fam::set<I>(kVars, kVars / 2, 0);
  if constexpr (std::is_same_v<I, DrldrlGfc>) {
    (void)set_module_GFC(65521);
  } else {
    set_VGF(static_cast<std::uint32_t>(primes));
  }
}

/// A random coefficient, non-zero modulo every prime.
template <class I> typename I::Coef::Value random_coef(std::mt19937_64& rng) {
  if constexpr (std::is_same_v<I, DrldrlGfc>) {
    return static_cast<GFC>(1 + rng() % 65520);
  } else {
    VGF c;
    c.v = new_Implement_VGF();
    for (std::uint32_t i = 0; i < size_of_vectors; ++i)
      c.v[i] = static_cast<std::uint32_t>(1 + rng() % (VGF::_prime[i] - 1));
    return c;
  }
}

/// terms random monomials (exponents below 4) with random coefficients summed into one
/// polynomial; the first `shared` monomials come from a stream common to every call, the others
/// (and the coefficients) from the stream of `seed`.
template <class I>
typename I::Node* random_poly(std::uint64_t seed, std::size_t terms, std::size_t shared) {
  std::mt19937_64 common(12345);
  std::mt19937_64 own(seed);
  typename I::Node* p = nullptr;
  for (std::size_t k = 0; k < terms; ++k) {
    std::mt19937_64& rng = k < shared ? common : own;
    std::vector<qov::fam::ExpWord> m(I::state_.last_Objet);
    I::Exp::set_one(m.data());
    for (std::uint32_t i = 0; i < kVars; ++i)
      I::Exp::put(m.data(), static_cast<std::uint32_t>(rng() % 4), i);
    p = qov::fam::add_dd<I>(p, qov::fam::monom<I>(m.data(), random_coef<I>(own), nullptr));
  }
  return p;
}

/// Releases the residue vectors taken since the mark (none in the prime field).
template <class I> struct HeapMark {
  Garbage_State mark{};
  HeapMark() {
    if constexpr (!std::is_same_v<I, DrldrlGfc>)
      save_wz_state_VGF(&mark);
  }
  void release() {
    if constexpr (!std::is_same_v<I, DrldrlGfc>)
      restore_wz_state_VGF(&mark);
  }
};

/// Times op(copy of a, copy of b), both consumed; answers the result's term count.
template <class I, class Op>
std::uint32_t time_rounds(benchmark::State& state, const typename I::Node* a,
                          const typename I::Node* b, Op op) {
  HeapMark<I> heap;
  std::uint32_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* x = qov::fam::copy<I>(a);
    auto* y = qov::fam::copy<I>(b);
    state.ResumeTiming();
    auto* r = op(x, y);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    size = qov::fam::TermPool<I>::size(r);
    qov::fam::TermPool<I>::give_chain(r);
    heap.release();
    state.ResumeTiming();
  }
  return size;
}

template <class I> void BM_Add(benchmark::State& state) {
  set_up<I>(static_cast<int>(state.range(0)));
  auto* a = random_poly<I>(1, 2000, 700);
  auto* b = random_poly<I>(4, 2000, 700);
  state.counters["sum_terms"] = time_rounds<I>(state, a, b, qov::fam::add_dd<I>);
}

template <class I> void BM_Mul(benchmark::State& state) {
  set_up<I>(static_cast<int>(state.range(0)));
  auto* a = random_poly<I>(2, 60, 0);
  auto* b = random_poly<I>(3, 60, 0);
  state.counters["product_terms"] = time_rounds<I>(state, a, b, qov::fam::mul_dd<I>);
}

BENCHMARK(BM_Add<DrldrlGfc>)->Name("BM_Add/DRLDRL_GFC")->Arg(1);
BENCHMARK(BM_Add<BigDexpVgf>)->Name("BM_Add/BigDexp_VGF")->Arg(1)->Arg(8);
BENCHMARK(BM_Mul<DrldrlGfc>)->Name("BM_Mul/DRLDRL_GFC")->Arg(1);
BENCHMARK(BM_Mul<BigDexpVgf>)->Name("BM_Mul/BigDexp_VGF")->Arg(1)->Arg(8);

} // namespace
