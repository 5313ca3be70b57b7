// The prime-field build's host entries: the fixed qov_ names (forwarders to the shared entries)
// and the plain C send and receive entries, which check their arrays' contents before any engine
// call and answer -1 instead of raising.  The arrays themselves are the caller's: their lengths
// (t*v exponents, t coefficients) are its contract.
#include "qov_host.h"

#include "engine/base/glue.h"
#include "engine/core/dom.h"
#include "engine/core/dpol.h"
#include "engine/core/engine_state.h"
#include "engine/core/interface.h"
#include "engine/host/entries.h"
#include "engine/host/staging.h"

namespace qov {
namespace {

using B = ModpBuild;

/// The coefficient modulo the prime, in 0..p-1 (negative values included).
std::uint32_t reduce(std::int32_t c, std::uint32_t p) {
  const std::int64_t r = std::int64_t{c} % p;
  return static_cast<std::uint32_t>(r < 0 ? r + p : r);
}

/// Term i's exponents are in 0..127 and their total degree too (one 8-bit lane each).
bool term_fits(const std::int32_t* e, std::uint32_t v) {
  constexpr std::int64_t kMax = ExposTraits<B>::kMaxExponent;
  std::int64_t degree = 0;
  for (std::uint32_t k = 0; k < v; ++k) {
    if (e[k] < 0 || e[k] > kMax)
      return false;
    degree += e[k];
  }
  return degree <= kMax;
}

int send_poly(std::int32_t v, std::int32_t t, const std::int32_t* exponents,
              const std::int32_t* coefficients) {
  if (static_cast<std::uint32_t>(staging_memory<B>.global_nb) >= kMaxiBase || t < 0 ||
      v != static_cast<std::int32_t>(expos_layout<B>.nb_of_affine_variables))
    return -1;
  if (t > 0 && (!coefficients || (v > 0 && !exponents)))
    return -1;
  const std::uint32_t p = dom_memory<B>.Primes[0];
  const auto nv = static_cast<std::uint32_t>(v);
  std::uint32_t kept = 0;
  for (std::int32_t i = 0; i < t; ++i) {
    if (reduce(coefficients[i], p) == 0)
      continue; // its exponents are never read
    if (!term_fits(exponents + std::uint64_t(i) * nv, nv))
      return -1;
    ++kept;
  }
  if (dpol_bytes<B>(kept, 1) >= kMaxZoneRequest)
    return -1;
  Dpol<B>* f = creat_poly<B>(kept);
  std::uint32_t j = 0;
  for (std::int32_t i = 0; i < t; ++i) {
    const std::uint32_t c = reduce(coefficients[i], p);
    if (c == 0)
      continue;
    set_expos2<B>(f, j, exponents + std::uint64_t(i) * nv, nv);
    set_coeff_I32<B>(f, j, static_cast<std::int32_t>(c));
    ++j;
  }
  full_sort_poly2<B>(f);
  return staging_push<B>(f) ? 1 : -1;
}

int receive_poly(std::int32_t i, std::int32_t v, std::int32_t t, std::int32_t* exponents,
                 std::int32_t* coefficients, std::int32_t* next) {
  const Staging<B>& s = g_staging<B>;
  if (i < 0 || i >= staging_memory<B>.global_nb || v < 0 || t < 0)
    return -1;
  if (t > 0 && (!coefficients || (v > 0 && !exponents)))
    return -1;
  const int answer = export_poly<B>(static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(t),
                                    exponents, coefficients, static_cast<Dpol<B>*>(s.base[i]));
  if (i < staging_memory<B>.global_nb - 1 && next)
    *next = static_cast<std::int32_t>(static_cast<const Dpol<B>*>(s.base[i + 1])->nb);
  return answer;
}

} // namespace
} // namespace qov

extern "C" {
OlvexValue qov_gbasis_init(OlvexKernel kv, OlvexValue* args) {
  return qov::gbasis_init_entry<qov::ModpBuild>(kv, args);
}
int qov_send_poly(int32_t v, int32_t t, const int32_t* exponents, const int32_t* coefficients) {
  return qov::send_poly(v, t, exponents, coefficients);
}
OlvexValue qov_gbasis_compute(OlvexKernel kv, OlvexValue* args) {
  return qov::gbasis_compute_entry<qov::ModpBuild>(kv, args);
}
OlvexValue qov_hilbert_compute(OlvexKernel kv, OlvexValue* args) {
  return qov::hilbert_compute_entry<qov::ModpBuild>(kv, args);
}
int qov_receive_poly(int32_t i, int32_t v, int32_t t, int32_t* exponents, int32_t* coefficients,
                     int32_t* next) {
  return qov::receive_poly(i, v, t, exponents, coefficients, next);
}
OlvexValue qov_debug_level(OlvexKernel kv, OlvexValue* args) {
  return qov::debug_level_entry<qov::ModpBuild>(kv, args);
}
OlvexValue qov_internal_version(OlvexKernel kv, OlvexValue*) {
  return qov::constant_entry(kv, qov::kEngineVersion);
}
OlvexValue qov_scheduler(OlvexKernel kv, OlvexValue*) {
  return qov::constant_entry(kv, 0);
}
double qov_my_cpu(void) {
  return qov::cpu_seconds();
}
void Qov_local_reset_memory(void) {
  qov::forget_export_zone();
}
}
