// The engine's normal-form bridge against normal forms computed by another system: the fixture's
// basis and inputs handed to the Wz layer as engine polynomials modulo the pass's prime, the
// results read back into new engine polynomials.
#include "engine/core/dom.h"
#include "engine/core/dpol.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/wz_bridge.h"
#include "tests/engine/int_session.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using qov::IntBuild;
using IntPoly = qov::Dpol<IntBuild>;
using Terms = std::map<qov::ref::Exps, mpz_class>;

/// f modulo the pass's one prime p as an engine polynomial.
IntPoly* engine_poly(const qov::ref::IntPoly& f, std::uint32_t n, std::uint32_t p) {
  auto* d = qov::new_dpol<IntBuild>(static_cast<std::uint32_t>(f.terms.size()), 1);
  for (std::size_t i = 0; i < f.terms.size(); ++i) {
    qov::ExpoWord* w = qov::zero_Expos<IntBuild>();
    for (std::uint32_t k = 0; k < n; ++k)
      qov::ranger_Expos<IntBuild>(w, static_cast<std::uint32_t>(f.terms[i].first[k]), k);
    d->monomials[i] = qov::expos_of<IntBuild>(w);
    mpz_class r = f.terms[i].second % p;
    if (r < 0)
      r += p;
    d->coefs()[0][i] = static_cast<std::uint32_t>(r.get_ui());
  }
  return d;
}

Terms terms_of(const IntPoly* f, std::uint32_t n) {
  Terms out;
  for (std::uint32_t i = 0; i < f->nb; ++i) {
    qov::ref::Exps e(n);
    for (std::uint32_t k = 0; k < n; ++k)
      e[k] = static_cast<int>(qov::extraire_Expos<IntBuild>(f->monomials[i]->words(), k));
    out[e] = f->coefs()[0][i];
  }
  return out;
}

Terms terms_of(const qov::ref::IntPoly& f, std::uint32_t p) {
  Terms out;
  for (const auto& [e, c] : f.terms) {
    mpz_class r = c % p;
    if (r < 0)
      r += p;
    if (r != 0)
      out[e] += r;
  }
  return out;
}

TEST(WzBridge, NormalFormsMatchTheFixtureInTheirSlots) {
  const qov::ref::PolyFile basis = qov::ref::read_fixture("bases/katsura-4.p4294967291.txt");
  const qov::ref::PolyFile inputs = qov::ref::read_fixture("normal-forms/random-katsura-4.txt");
  const qov::ref::PolyFile want =
      qov::ref::read_fixture("normal-forms/katsura-4.p4294967291.random-katsura-4.txt");
  const auto n = static_cast<std::uint32_t>(basis.vars.size());
  qov_test::IntSession session(n, n);
  constexpr std::uint32_t p = 4294967291u;
  std::vector<IntPoly*> G, P, results(2 * inputs.polys.size());
  std::uint32_t count = 0;
  const olvex::CallResult r = olvex::call_direct([&] {
    qov::dom_state<IntBuild>.vectorize = 1;
    qov::dom_memory<IntBuild>.Primes[0] = p;
    for (const auto& f : basis.polys)
      G.push_back(engine_poly(f, n, p));
    for (const auto& f : inputs.polys)
      P.push_back(engine_poly(f, n, p));
    count = qov::normalForm(P.data(), static_cast<std::uint32_t>(P.size()), G.data(),
                            static_cast<std::uint32_t>(G.size()), results.data());
  });
  ASSERT_TRUE(r.returned()) << r.error;
  ASSERT_EQ(count, 2 * inputs.polys.size());
  ASSERT_EQ(want.polys.size(), inputs.polys.size());
  const Terms one{{qov::ref::Exps(n, 0), 1}};
  for (std::size_t s = 0; s < inputs.polys.size(); ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(terms_of(results[2 * s], n), one);
    EXPECT_EQ(terms_of(results[2 * s + 1], n), terms_of(want.polys[s], p));
  }
}

} // namespace
