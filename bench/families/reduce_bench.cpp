// Full reductions through the kernel: 20 fixed random polynomials (40 terms of degree at most 6
// in 7 variables) reduced to their normal forms by the reduced katsura-6 basis modulo 65521 (the
// tests' fixture), the leading term reduced by the first monic member whose leading monomial
// divides it (reduire_) or moved aside; in the prime-field family and in the degree family with
// 1 and 8 word primes (the basis coefficients taken as they are modulo each word prime). Inputs
// are copied outside the timed region; the residue heap is released to a mark after each round.
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "families/family.h"
#include "tests/support/families.h"
#include "tests/support/ref_poly.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;

constexpr std::uint32_t kVars = 7;
constexpr std::uint32_t kPrime = 65521;

template <class I> constexpr bool kField = std::is_same_v<I, DrldrlGfc>;

template <class I> void set_up(int primes) {
  qov::fam::init<I>();
  qov::fam::set<I>(kVars, kVars, 0);
  if constexpr (kField<I>)
    (void)set_module_GFC(kPrime);
  else
    set_VGF(static_cast<std::uint32_t>(primes));
}

template <class I> typename I::Coef::Value coef(std::uint64_t value) {
  if constexpr (kField<I>) {
    return static_cast<GFC>(value % kPrime);
  } else {
    VGF c;
    c.v = new_Implement_VGF();
    for (std::uint32_t i = 0; i < size_of_vectors; ++i)
      c.v[i] = static_cast<std::uint32_t>(value % VGF::_prime[i]);
    return c;
  }
}

template <class I> typename I::Node* term(const qov::ref::Exps& e, typename I::Coef::Value c) {
  std::vector<qov::fam::ExpWord> m(I::state_.last_Objet);
  I::Exp::set_one(m.data());
  for (std::uint32_t i = 0; i < kVars; ++i)
    I::Exp::put(m.data(), static_cast<std::uint32_t>(e[i]), i);
  return qov::fam::monom<I>(m.data(), c, nullptr);
}

/// The katsura-6 basis modulo 65521, monic, in the fixture's order.
template <class I> typename I::List* basis() {
  const char* dir = std::getenv("QOV_TEST_DATA");
  const std::string path =
      std::string(dir ? dir : QOV_TEST_DATA_DIR) + "/fixtures/bases/katsura-6.p65521.txt";
  const qov::ref::PolyFile file = qov::ref::read_poly_file(path);
  const qov::ref::Zp k{kPrime};
  typename I::List* l = nullptr;
  for (auto it = file.polys.rbegin(); it != file.polys.rend(); ++it) {
    typename I::Node* p = nullptr;
    for (const auto& [e, c] : it->terms)
      p = qov::fam::add_dd<I>(p, term<I>(e, coef<I>(k.from(c))));
    l = qov::fam::cons<I>(qov::fam::monic<I>(p), l);
  }
  return l;
}

/// 20 polynomials of 40 random terms, each monomial of degree at most 6, fixed seed.
template <class I> std::vector<typename I::Node*> inputs() {
  std::mt19937_64 rng(20261218);
  std::vector<typename I::Node*> out;
  for (int k = 0; k < 20; ++k) {
    typename I::Node* p = nullptr;
    for (int t = 0; t < 40; ++t) {
      qov::ref::Exps e(kVars, 0);
      const auto degree = static_cast<int>(rng() % 7);
      for (int j = 0; j < degree; ++j)
        ++e[rng() % kVars];
      p = qov::fam::add_dd<I>(p, term<I>(e, coef<I>(1 + rng() % (kPrime - 1))));
    }
    out.push_back(p);
  }
  return out;
}

template <class I> void BM_FullReduction(benchmark::State& state) {
  set_up<I>(static_cast<int>(state.range(0)));
  typename I::List* l = basis<I>();
  const std::vector<typename I::Node*> ps = inputs<I>();
  Garbage_State mark{};
  if constexpr (!kField<I>)
    save_wz_state_VGF(&mark);
  std::uint64_t steps = 0;
  std::uint64_t terms = 0;
  std::vector<typename I::Node*> work(ps.size());
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t k = 0; k < ps.size(); ++k)
      work[k] = qov::fam::copy<I>(ps[k]);
    steps = 0;
    state.ResumeTiming();
    for (auto*& p : work)
      p = qov::test::normal_form_by<I>(p, l, &steps);
    benchmark::DoNotOptimize(work.data());
    state.PauseTiming();
    terms = 0;
    for (auto* p : work) {
      terms += qov::fam::TermPool<I>::size(p);
      qov::fam::TermPool<I>::give_chain(p);
    }
    if constexpr (!kField<I>)
      restore_wz_state_VGF(&mark);
    state.ResumeTiming();
  }
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["nf_terms"] = static_cast<double>(terms);
}

BENCHMARK(BM_FullReduction<DrldrlGfc>)->Name("BM_FullReduction/DRLDRL_GFC")->Arg(1);
BENCHMARK(BM_FullReduction<BigDexpVgf>)->Name("BM_FullReduction/BigDexp_VGF")->Arg(1)->Arg(8);

} // namespace
