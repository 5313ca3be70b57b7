// The integer build's F4 loop modulo a batch of word primes at once (the body its multi-modular
// driver runs per pass): engine polynomials made directly with one residue array per prime, one
// run, and each prime's basis checked with the reference arithmetic modulo that prime.
#include "call_qov.h"

#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/f4.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/symbolic.h"
#include "engine/core/zones.h"
#include "runtime/options.h"
#include "tests/engine/example_systems.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using B = qov::IntBuild;
using qov::ref::IntPoly;

/// Engine polynomials of the current pass for the system (terms already in decreasing order).
std::vector<qov::Dpol<B>*> make_inputs(const std::vector<IntPoly>& system,
                                       const qov::ref::Order& order) {
  const auto& dom = qov::dom_memory<B>;
  const auto nprimes = static_cast<std::uint32_t>(qov::dom_state<B>.vectorize);
  std::vector<qov::Dpol<B>*> out;
  for (const IntPoly& raw : system) {
    const auto sorted = qov::ref::convert(qov::ref::Qq{}, order, raw); // decreasing terms
    const auto t = static_cast<std::uint32_t>(sorted.terms.size());
    qov::Dpol<B>* f = qov::new_dpol<B>(t, nprimes);
    for (std::uint32_t i = 0; i < t; ++i) {
      qov::ExpoWord* w = qov::zero_Expos<B>();
      for (std::size_t k = 0; k < sorted.terms[i].first.size(); ++k)
        qov::ranger_Expos<B>(w, static_cast<std::uint32_t>(sorted.terms[i].first[k]),
                             static_cast<qov::Slot>(k));
      f->monomials[i] = qov::expos_of<B>(w);
      const mpq_class& c = sorted.terms[i].second; // integers here
      for (std::uint32_t k = 0; k < nprimes; ++k) {
        mpz_class r = c.get_num() % dom.Primes[k];
        if (r < 0)
          r += dom.Primes[k];
        f->coefs()[k][i] = static_cast<std::uint32_t>(r.get_ui());
      }
    }
    out.push_back(f);
  }
  return out;
}

TEST(GroebnerIntBuildLoop, EveryPrimeOfTheBatchGetsItsReducedBasis) {
  struct Case {
    const char* name;
    std::vector<IntPoly> system;
    std::uint32_t primes;
  };
  for (const Case& c :
       {Case{"katsura-4", qov_test::katsura(4), 3}, Case{"cyclic-5", qov_test::cyclic(5), 2}}) {
    SCOPED_TRACE(c.name);
    const auto nvars = static_cast<std::uint32_t>(c.system.front().terms.front().first.size());
    std::vector<std::string> names;
    std::vector<char*> ptrs;
    for (std::uint32_t k = 0; k < nvars; ++k)
      names.push_back("x" + std::to_string(k + 1));
    for (auto& s : names)
      ptrs.push_back(s.data());
    Qov_int_reset_memory();
    Qov_int_init_urgent(4, 2, "DRLDRL", 100000, 0);
    Qov_int_init(1, 0, 0, nullptr);
    Qov_int_reset_coeffs(c.primes);
    Qov_int_reset_expos(0, nvars, ptrs.data());
    const qov::ref::Order order{static_cast<int>(nvars), 0};
    auto inputs = make_inputs(c.system, order);
    std::vector<qov::Dpol<B>*> result(100000);
    // As the driver's first pass: the final full reduction, and a reduction trace written from
    // its start (a multi-pass run before this one leaves the trace replaying its own matrices).
    const qov::rt::FlagScope strong(qov::g_step<B>.want_mingbasis_strong, 1);
    const qov::rt::FlagScope writes(simul_write, 1);
    Qov_int_reset_simulation();
    double seconds = 0;
    const std::uint32_t count = qov::gbasis<B>(
        inputs.data(), static_cast<std::uint32_t>(inputs.size()), result.data(), &seconds);
    ASSERT_GT(count, 0u);
    for (std::uint32_t k = 0; k < c.primes; ++k) {
      const qov::ref::Zp field{qov::dom_memory<B>.Primes[k]};
      SCOPED_TRACE(field.p);
      std::vector<qov::ref::Poly<qov::ref::Zp>> g;
      for (std::uint32_t i = 0; i < count; ++i) {
        const qov::Dpol<B>* f = result[i];
        IntPoly p;
        for (std::uint32_t t = 0; t < f->nb; ++t) {
          qov::ref::Exps e(nvars);
          for (std::uint32_t v = 0; v < nvars; ++v)
            e[v] = static_cast<int>(qov::extraire_Expos<B>(f->monomials[t]->words(), v));
          p.terms.emplace_back(e, mpz_class(f->coefs()[k][t]));
        }
        g.push_back(qov::ref::convert(field, order, p));
      }
      std::vector<qov::ref::Poly<qov::ref::Zp>> in;
      for (const auto& f : c.system)
        in.push_back(qov::ref::convert(field, order, f));
      EXPECT_TRUE(qov::ref::is_reduced(field, g));
      EXPECT_TRUE(qov::ref::reduces_to_zero(field, order, in, g));
      EXPECT_TRUE(qov::ref::is_groebner(field, order, g));
    }
    Qov_int_reset_memory();
  }
}

} // namespace
