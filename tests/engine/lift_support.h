// Helpers of the lifting and trace-printer tests: batches of primes, residues of rationals
// (computed with GMP outside engine mode), engine polynomials built from rationals, and GMP's
// value of an INT.
#pragma once

#include "engine/base/glue.h"
#include "engine/core/dom.h"
#include "engine/core/dpol.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"
#include "engine/intlift/lift.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace lifttest {

using qov::INT;
using qov::IntBuild;
using qov::IntDpol;
using Primes = std::vector<std::uint32_t>;

inline mpz_class value_of(const INT& x) {
  mpz_class v;
  mpz_set(v.get_mpz_t(), &x);
  return v;
}

/// Runs f in engine mode (GMP allocating in the current zone) and answers its result.
template <class F> decltype(auto) engine(F&& f) {
  const qov::EngineMode<IntBuild> mode;
  return f();
}

/// An INT copy of v in the current zone.
inline INT zone_int(const mpz_class& v) {
  return engine([&] {
    INT x;
    mpz_init_set(&x, v.get_mpz_t());
    return x;
  });
}

/// q modulo p (the denominator is invertible).
inline std::uint32_t residue(const mpq_class& q, std::uint32_t p) {
  mpz_class n = q.get_num() % p, d = q.get_den() % p, inv;
  if (n < 0)
    n += p;
  mpz_invert(inv.get_mpz_t(), d.get_mpz_t(), mpz_class(p).get_mpz_t());
  return static_cast<std::uint32_t>(mpz_class(n * inv % p).get_ui());
}

inline std::vector<std::uint32_t> residues(const mpq_class& q, const Primes& primes) {
  std::vector<std::uint32_t> r;
  for (std::uint32_t p : primes)
    r.push_back(residue(q, p));
  return r;
}

inline mpz_class product(const Primes& primes) {
  mpz_class m = 1;
  for (std::uint32_t p : primes)
    m *= p;
  return m;
}

/// Memory with zone tables, three variables x1, x2, x3, lifting on; restores the build's state.
class LiftFixture : public testing::Test {
protected:
  void SetUp() override {
    dom_ = qov::dom_state<IntBuild>;
    qov::reset_all_memory();
    qov::make_slot_tables<IntBuild>();
    qov::hooks::want_quiet<IntBuild> = 1;
    static char n1[] = "x1", n2[] = "x2", n3[] = "x3";
    static char* names[] = {n1, n2, n3};
    qov::reset_expos<IntBuild>(0, 3, names);
    auto& st = qov::g_interface<IntBuild>;
    flags_ = {st.want_lift, st.want_small, st.want_chinese_only, st.want_secure};
    st.want_lift = 1;
    st.want_small = 1;
    st.want_chinese_only = 0;
    st.want_secure = 0;
  }
  void TearDown() override {
    auto& st = qov::g_interface<IntBuild>;
    st.want_lift = flags_[0];
    st.want_small = flags_[1];
    st.want_chinese_only = flags_[2];
    st.want_secure = flags_[3];
    Qov_verb_info = 0;
    qov::reset_all_memory();
    qov::dom_state<IntBuild> = dom_;
    EXPECT_FALSE(qov::in_engine_mode<IntBuild>());
  }

public:
  /// n primes from the table, offset entries below its top; the lifting set-up follows.
  static Primes use_batch(int n, std::uint32_t offset) {
    qov::dom_state<IntBuild>.offset_primes = offset;
    qov::internal_reset_coeffs<IntBuild>(n);
    const std::uint32_t* p = Qov_int_listOfPrimes();
    return Primes(p, p + n);
  }

  /// A result row of the current batch in zone Z1: term t has the residues of coefs[t] and the
  /// monomial of exponents[t] (x1, x2, x3, homogenising slot).
  static IntDpol* row(const std::vector<mpq_class>& coefs, const Primes& primes,
                      const std::vector<std::vector<std::uint32_t>>& exponents = {}) {
    const auto n = static_cast<std::uint32_t>(coefs.size());
    IntDpol* f = qov::new_dpol<IntBuild>(n, static_cast<std::uint32_t>(primes.size()));
    for (std::uint32_t t = 0; t < n; ++t) {
      for (std::size_t k = 0; k < primes.size(); ++k)
        f->coefs()[k][t] = residue(coefs[t], primes[k]);
      f->monomials[t] = t < exponents.size() ? monomial(exponents[t]) : nullptr;
    }
    return f;
  }

  /// A headed monomial from the pool with the given slot values.
  static qov::Expos<IntBuild>* monomial(const std::vector<std::uint32_t>& slots) {
    qov::ExpoWord* w = qov::zero_Expos<IntBuild>();
    for (std::uint32_t k = 0; k < slots.size(); ++k)
      qov::ranger_Expos<IntBuild>(w, slots[k], k);
    return qov::expos_of<IntBuild>(w);
  }

private:
  qov::DomState<IntBuild> dom_;
  std::vector<std::int32_t> flags_;
};

/// What the build's writers sent to standard error while f ran.
template <class F> std::string captured(F&& f) {
  Qov_verb_info = 3;
  testing::internal::CaptureStderr();
  f();
  std::string out = testing::internal::GetCapturedStderr();
  Qov_verb_info = 0;
  return out;
}

} // namespace lifttest
