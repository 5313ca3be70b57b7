// The engine's normal-form bridge against normal forms computed by another system: the fixture's
// basis and inputs handed to the Wz layer as engine polynomials modulo the pass's prime, the
// results read back into new engine polynomials.
#include "algorithms/ordering.h"
#include "algorithms/sparse_fglm.h"
#include "engine/core/dom.h"
#include "engine/core/dpol.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/wz_bridge.h"
#include "runtime/log.h"
#include "tests/engine/int_session.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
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

/// t scaled so that its lexicographically largest term (x1 first) has coefficient 1.
Terms monic(Terms t, std::uint32_t p) {
  if (t.empty())
    return t;
  mpz_class inv;
  const mpz_class m(p);
  mpz_invert(inv.get_mpz_t(), t.rbegin()->second.get_mpz_t(), m.get_mpz_t());
  for (auto& [e, c] : t)
    c = c * inv % m;
  return t;
}

/// The fixture basis as engine polynomials modulo p, inside the session's set-up.
std::vector<IntPoly*> basis_of(const qov::ref::PolyFile& f, std::uint32_t p) {
  qov::dom_state<IntBuild>.vectorize = 1;
  qov::dom_memory<IntBuild>.Primes[0] = p;
  std::vector<IntPoly*> out;
  for (const auto& g : f.polys)
    out.push_back(engine_poly(g, static_cast<std::uint32_t>(f.vars.size()), p));
  return out;
}

/// Rows of every prime set to zero: the sparse FGLM gives up, a bad prime.
void zero_rows(int, int d, int*, int* nosp, unsigned* cfs) {
  for (int r = 0; nosp[2 * r] >= 0; ++r)
    std::fill_n(cfs + static_cast<std::ptrdiff_t>(r) * qov::fglm::row_length(d),
                qov::fglm::row_length(d), 0u);
}

TEST(WzBridge, ChangeOfOrderingMatchesTheLexicographicFixture) {
  const qov::ref::PolyFile basis = qov::ref::read_fixture("bases/katsura-4.p4294967291.txt");
  const qov::ref::PolyFile want = qov::ref::read_fixture("bases/katsura-4.lex.p4294967291.txt");
  const auto n = static_cast<std::uint32_t>(basis.vars.size());
  qov_test::IntSession session(n, n);
  constexpr std::uint32_t p = 4294967291u;
  std::vector<IntPoly*> results(64);
  std::uint32_t h = 0;
  double seconds = -1;
  const olvex::CallResult r = olvex::call_direct([&] {
    const std::vector<IntPoly*> G = basis_of(basis, p);
    h = qov::fast_chg_order(G.data(), static_cast<std::uint32_t>(G.size()), results.data(),
                            &seconds, 0, 0, 0xFFFFFFFFu);
  });
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_GE(seconds, 0.0);
  // Every polynomial is the fixture's; x1, which leads the linear element of the degree basis,
  // is not standard and has none.
  ASSERT_EQ(h + 1, want.polys.size());
  std::vector<Terms> expected;
  for (const auto& f : want.polys)
    expected.push_back(monic(terms_of(f, p), p));
  for (std::uint32_t i = 0; i < h; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(std::find(expected.begin(), expected.end(), terms_of(results[i], n)), expected.end());
  }
}

TEST(WzBridge, ChangeOfOrderingFailuresAreHostErrorsAndTheNextRequestWorks) {
  const qov::ref::PolyFile basis = qov::ref::read_fixture("bases/katsura-3.p4294967291.txt");
  const auto n = static_cast<std::uint32_t>(basis.vars.size());
  qov_test::IntSession session(n, n);
  constexpr std::uint32_t p = 4294967291u;
  std::vector<IntPoly*> results(64);
  // A prime where no shape basis comes out is a bad prime (the host error outside the driver).
  qov::ordering::set_rows_hook(&zero_rows);
  olvex::CallResult r = olvex::call_direct([&] {
    const std::vector<IntPoly*> G = basis_of(basis, p);
    (void)qov::fast_chg_order(G.data(), static_cast<std::uint32_t>(G.size()), results.data(),
                              nullptr, 0, 0, 0xFFFFFFFFu);
  });
  qov::ordering::set_rows_hook(nullptr);
  EXPECT_FALSE(r.returned());
  EXPECT_EQ(r.error, "Change of ordering failed modulo 4294967291\n");
  // A basis that is not zero-dimensional: the change of ordering's refusal.
  r = olvex::call_direct([&] {
    std::vector<IntPoly*> G = basis_of(basis, p);
    G.resize(1);
    (void)qov::fast_chg_order(G.data(), 1, results.data(), nullptr, 0, 0, 0xFFFFFFFFu);
  });
  EXPECT_FALSE(r.returned());
  EXPECT_NE(r.error.find("not zero-dimensional"), std::string::npos) << r.error;
  EXPECT_EQ(Fatal_loop, 0);
  // The next request answers.
  std::uint32_t h = 0;
  r = olvex::call_direct([&] {
    const std::vector<IntPoly*> G = basis_of(basis, p);
    h = qov::fast_chg_order(G.data(), static_cast<std::uint32_t>(G.size()), results.data(), nullptr,
                            0, 1, 0xFFFFFFFFu);
  });
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(h, 1u); // the minimal polynomial alone
}

TEST(WzBridge, AFatalErrorOfTheWzLayerIsTheHostErrorAndTheNextRequestWorks) {
  const qov::ref::PolyFile basis = qov::ref::read_fixture("bases/katsura-3.p4294967291.txt");
  const auto n = static_cast<std::uint32_t>(basis.vars.size());
  qov_test::IntSession session(n, n);
  constexpr std::uint32_t p = 4294967291u;
  // x1^3 divided by x2: not exact.
  qov::ref::IntPoly cube, x2;
  cube.terms.emplace_back(qov::ref::Exps{3, 0, 0, 0}, mpz_class(1));
  x2.terms.emplace_back(qov::ref::Exps{0, 1, 0, 0}, mpz_class(1));
  std::vector<IntPoly*> results(4);
  const auto request = [&](const qov::ref::IntPoly& divisor) {
    return olvex::call_direct([&] {
      const std::vector<IntPoly*> G = basis_of(basis, p);
      IntPoly* P = engine_poly(cube, n, p);
      IntPoly* L = engine_poly(divisor, n, p);
      (void)qov::lib_normalForm(&P, 1, G.data(), static_cast<std::uint32_t>(G.size()), &L, 1, true,
                                results.data());
    });
  };
  olvex::CallResult r = request(x2);
  EXPECT_FALSE(r.returned());
  EXPECT_EQ(r.error, "Error in exquo: not exact quotient of polynomials\n");
  EXPECT_EQ(Fatal_loop, 0);
  // x1^3 / x1 = x1^2: its normal form, with the multiplier 1 first.
  qov::ref::IntPoly x1;
  x1.terms.emplace_back(qov::ref::Exps{1, 0, 0, 0}, mpz_class(1));
  r = request(x1);
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(terms_of(results[0], n), (Terms{{qov::ref::Exps(n, 0), 1}}));
  EXPECT_FALSE(terms_of(results[1], n).empty());
}

} // namespace
