// The derived modes' utilities for outside callers: Thiele's interpolation modulo a prime, the
// rational function of a pass lifted and printed, and digits reduced modulo the pass's primes.
// Their scratch lives in the current zone under a mark cut back before they return.
#include "engine/intlift/param_lift.h"

#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/symbolic.h"
#include "engine/core/trace_print.h"
#include "engine/core/zones.h"
#include "engine/intlift/print_int.h"

#include <algorithm>
#include <cstdlib>

extern "C" {
const char* Qov_int_param_variable = "z";
std::int32_t Qov_int_want_denom_coeff_only = 0;
}

namespace qov {
namespace {

using B = IntBuild;

inline constexpr ParamMemory& g_param = g_param_memory;

/// Residues modulo any p < 2^32 (the sums taken in 64 bits); not a hot path.
struct ModP {
  std::uint32_t p;
  [[nodiscard]] std::uint32_t add(std::uint32_t a, std::uint32_t b) const {
    const std::uint64_t s = std::uint64_t{a} + b;
    return static_cast<std::uint32_t>(s >= p ? s - p : s);
  }
  [[nodiscard]] std::uint32_t sub(std::uint32_t a, std::uint32_t b) const {
    return a >= b ? a - b : static_cast<std::uint32_t>(std::uint64_t{a} + p - b);
  }
  [[nodiscard]] std::uint32_t mul(std::uint32_t a, std::uint32_t b) const {
    return static_cast<std::uint32_t>(std::uint64_t{a} * b % p);
  }
};

std::uint32_t* zone_zeros(std::uint32_t count) {
  auto* a = zone_new_array<B, std::uint32_t>(std::max<std::uint32_t>(count, 1));
  std::fill_n(a, std::max<std::uint32_t>(count, 1), 0u);
  return a;
}

/// The degree d lowered past zero top coefficients (0 for the zero polynomial).
std::uint32_t lowered(const std::uint32_t* f, std::uint32_t d) {
  while (d > 0 && f[d] == 0)
    --d;
  return d;
}

/// A univariate polynomial by its coefficients (degree 0 first) and degree.
struct Univ {
  std::uint32_t* c;
  std::uint32_t degree;
};

/// next := a * cur + (x - xs) * prev; the room of next is checked by the caller's degree bound.
void convergent_step(const ModP& m, std::uint32_t a, std::uint32_t xs, const Univ& cur,
                     const Univ& prev, Univ& next) {
  const std::uint32_t d = std::max(cur.degree, prev.degree + 1);
  for (std::uint32_t i = 0; i <= d; ++i) {
    std::uint32_t t = i <= cur.degree ? m.mul(a, cur.c[i]) : 0;
    if (i <= prev.degree)
      t = m.sub(t, m.mul(xs, prev.c[i]));
    if (i >= 1 && i - 1 <= prev.degree)
      t = m.add(t, prev.c[i - 1]);
    next.c[i] = t;
  }
  next.degree = lowered(next.c, d);
}

/// The lifting set-up over the runs' primes while the rational function prints; the pass's
/// set-up is put back afterwards, also when a fatal error unwinds.  The run set-up's values live
/// under the caller's zone mark; its tables stay in g_param for the next call.
class RunLiftScope {
public:
  RunLiftScope(const std::uint32_t* primes, std::uint32_t n) : pass_(g_lift) {
    g_lift = g_param.run_setup;
    init_lift_over(primes, n);
  }
  ~RunLiftScope() {
    g_lift.ready = false;
    g_param.run_setup = g_lift;
    g_lift = pass_;
  }
  RunLiftScope(const RunLiftScope&) = delete;
  RunLiftScope& operator=(const RunLiftScope&) = delete;

private:
  LiftSetup pass_;
};

/// Whether the polynomial of every run (stride c) is the constant v.
bool is_constant(const std::uint32_t* f, std::uint32_t degree, std::uint32_t c, std::uint32_t runs,
                 std::uint32_t v) {
  if (degree != 0)
    return false;
  for (std::uint32_t k = 0; k < runs; ++k)
    if (f[std::uint64_t{k} * c] != v)
      return false;
  return true;
}

/// The highest degree at which some run's coefficient is non-zero (0 when none is).
std::uint32_t top_degree(const std::uint32_t* f, std::uint32_t degree, std::uint32_t c,
                         std::uint32_t runs) {
  for (; degree > 0; --degree)
    for (std::uint32_t k = 0; k < runs; ++k)
      if (f[degree + std::uint64_t{k} * c] != 0)
        return degree;
  return 0;
}

/// radix mod p for the n primes, recomputed only for another radix or other primes.
const std::uint32_t* radix_residues(std::int32_t radix, const std::uint32_t* primes,
                                    std::uint32_t n) {
  ParamMemory& m = g_param;
  if (m.radix == radix && m.radix_count == n && std::equal(primes, primes + n, m.radix_primes))
    return m.radix_mod;
  if (m.radix_room < n) {
    auto* t = static_cast<std::uint32_t*>(xmalloc_spec<B>(2 * std::uint64_t{n} * 4, 5));
    m.radix_primes = t;
    m.radix_mod = t + n;
    m.radix_room = n;
  }
  for (std::uint32_t k = 0; k < n; ++k) {
    m.radix_primes[k] = primes[k];
    m.radix_mod[k] = static_cast<std::uint32_t>(radix) % primes[k];
  }
  m.radix = radix;
  m.radix_count = n;
  return m.radix_mod;
}

/// The pass's slot count and a prime vector of it, fatal when no pass has chosen primes.
std::uint32_t pass_slots(const std::uint32_t* primes, const char* who) {
  const std::int32_t n = dom_state<B>.vectorize;
  if (n < 1 || !primes)
    fatal<B>("%s: no primes chosen\n", who);
  return static_cast<std::uint32_t>(n);
}

} // namespace

int internal_param_lift(const std::uint32_t* points, const std::uint32_t* values, std::uint32_t c,
                        std::uint32_t p, std::uint32_t* numerator, std::uint32_t* denominator,
                        std::uint32_t* numerator_degree, std::uint32_t* denominator_degree) {
  const Z1Scope<B> scope;
  const ModP m{p};
  std::uint32_t* x = zone_zeros(c);
  for (std::uint32_t i = 0; i < c; ++i)
    x[i] = points[i] % p;
  // Checked at every call: a repeated point would stop the first step with a false success.
  verifier_coherence<B>(x, c);

  // rho[-1], rho[0], rho[1]: the reciprocal differences of steps s - 1, s and s + 1.
  std::uint32_t* rho_prev = zone_zeros(c);
  std::uint32_t* rho = zone_zeros(c);
  std::uint32_t* rho_next = zone_zeros(c);
  for (std::uint32_t i = 0; i < c; ++i)
    rho[i] = values[i] % p;
  // Convergents P_{s-1}, P_s, P_{s+1} and the same for Q; a degree stays below c (at most
  // ceil((s + 1) / 2) with s + 1 <= c - 3).
  Univ pp{zone_zeros(c), 0}, pc{zone_zeros(c), 0}, pn{zone_zeros(c), 0};
  Univ qp{zone_zeros(c), 0}, qc{zone_zeros(c), 0}, qn{zone_zeros(c), 0};
  pp.c[0] = 1;
  pc.c[0] = rho[0]; // 0 when there are no points
  qc.c[0] = 1;

  for (std::uint32_t s = 0; s + 3 < c; ++s) {
    if (s % 128 == 0)
      Qov_int_Stderr("[%d]", static_cast<int>(s));
    for (std::uint32_t i = 0; i + s + 3 <= c; ++i) {
      const std::uint32_t diff = m.sub(rho[i + 1], rho[i]);
      if (diff == 0) {
        std::copy_n(pc.c, pc.degree + 1, numerator);
        std::copy_n(qc.c, qc.degree + 1, denominator);
        *numerator_degree = pc.degree;
        *denominator_degree = qc.degree;
        double& t = g_print<B>.Qov_int_taille_maxi;
        t = std::max(t, static_cast<double>(s + 1));
        return 1;
      }
      rho_next[i] = m.add(rho_prev[i + 1], m.mul(m.sub(x[i + s + 1], x[i]), inv_Dom<B>(diff, p)));
    }
    const std::uint32_t a = m.sub(rho_next[0], rho_prev[0]);
    convergent_step(m, a, x[s], pc, pp, pn);
    convergent_step(m, a, x[s], qc, qp, qn);
    std::swap(rho_prev, rho);
    std::swap(rho, rho_next); // rho_next now holds step s - 1's differences, free to overwrite
    std::swap(pp, pc);
    std::swap(pc, pn);
    std::swap(qp, qc);
    std::swap(qc, qn);
  }
  return 0;
}

int param_lift(const std::uint32_t* points, const std::uint32_t* values) {
  const std::uint32_t* slots = dom_memory<B>.Primes_ori;
  const std::uint32_t n = pass_slots(slots, "Qov_int_param_lift");
  std::uint32_t c = 1;
  while (c < n && slots[c] == slots[0])
    ++c;
  for (std::uint32_t start = 0, end = 0; start < n; start = end) {
    end = start + 1;
    while (end < n && slots[end] == slots[start])
      ++end;
    if (end - start != c)
      fatal<B>("Cas pas fait dans param_lift\n");
  }
  const std::uint32_t runs = n / c;

  const Z1Scope<B> scope;
  std::uint32_t* run_primes = zone_zeros(runs);
  std::uint32_t* num = zone_zeros(n);
  std::uint32_t* den = zone_zeros(n);
  std::uint32_t num_degree = 0, den_degree = 0;
  for (std::uint32_t k = 0; k < runs; ++k) {
    const std::uint32_t at = k * c, p = slots[at];
    run_primes[k] = p;
    std::uint32_t dn = 0, dd = 0;
    if (!internal_param_lift(points + at, values + at, c, p, num + at, den + at, &dn, &dd)) {
      print_out<B>("NYA");
      return 0;
    }
    // Thiele's convergents carry a factor of their own modulo each prime: a monic denominator
    // makes the runs' residues those of one fraction over the rationals.
    const ModP m{p};
    const std::uint32_t e = inv_Dom<B>(den[at + dd], p);
    for (std::uint32_t i = 0; i <= dn; ++i)
      num[at + i] = m.mul(num[at + i], e);
    for (std::uint32_t i = 0; i <= dd; ++i)
      den[at + i] = m.mul(den[at + i], e);
    num_degree = std::max(num_degree, dn);
    den_degree = std::max(den_degree, dd);
  }
  num_degree = top_degree(num, num_degree, c, runs);
  den_degree = top_degree(den, den_degree, c, runs);

  const RunLiftScope lift(run_primes, runs);
  const auto univ = [&](const std::uint32_t* f, std::uint32_t degree) {
    display_univ(f, degree, c, runs, Qov_int_param_variable, nullptr);
  };
  if (Qov_int_want_denom_coeff_only) {
    univ(den, den_degree);
  } else if (is_constant(den, den_degree, c, runs, 1)) {
    if (is_constant(num, num_degree, c, runs, 0))
      print_out<B>("0"); // display_univ writes nothing for the zero polynomial
    else
      univ(num, num_degree);
  } else if (is_constant(num, num_degree, c, runs, 1)) {
    print_out<B>("1/(");
    univ(den, den_degree);
    print_out<B>(")");
  } else {
    print_out<B>("(");
    univ(num, num_degree);
    print_out<B>(")/(");
    univ(den, den_degree);
    print_out<B>(")");
  }
  return 1;
}

void convert_from_ntl_int(const std::uint64_t* digits, std::int32_t signed_count,
                          std::uint32_t* residues, std::int32_t radix) {
  if (radix <= 0)
    fatal<B>("radix=%u\n", static_cast<unsigned>(radix));
  const std::uint32_t* primes = dom_memory<B>.Primes;
  const std::uint32_t n = pass_slots(primes, "Qov_int_convert_from_ntl_int");
  const std::uint32_t* radix_mod = radix_residues(radix, primes, n);
  const auto count = static_cast<std::uint64_t>(std::llabs(signed_count));
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t p = primes[k];
    std::uint64_t r = 0;
    // r, radix_mod < p <= 2^32 and a digit < 2^32: r * radix_mod + digit < 2^64.
    for (std::uint64_t j = count; j-- > 0;)
      r = (r * radix_mod[k] + static_cast<std::uint32_t>(digits[j])) % p;
    residues[k] = static_cast<std::uint32_t>(signed_count < 0 && r != 0 ? p - r : r);
  }
}

} // namespace qov

extern "C" {
QOV_EXPORT int Qov_int_param_lift(const std::uint32_t* points, const std::uint32_t* values,
                                  std::int32_t) {
  return qov::param_lift(points, values);
}
QOV_EXPORT void Qov_int_convert_from_ntl_int(const std::uint64_t* digits, std::int32_t signed_count,
                                             std::uint32_t* residues, std::int32_t radix,
                                             std::int32_t, std::int32_t) {
  qov::convert_from_ntl_int(digits, signed_count, residues, radix);
}
}
