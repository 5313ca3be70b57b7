// The engine's bridges to the Wz system: the library start-up and the Hilbert request of both
// builds.
#include "engine/core/wz_bridge.h"

#include "engine/core/bad_prime.h"
#include "engine/core/dom.h"
#include "engine/core/dpol.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/int_layer.h"
#include "engine/core/log.h"
#include "engine/core/pools.h"
#include "engine/core/record_hooks.h"
#include "engine/core/symbolic.h"
#include "engine/core/zones.h"
#include "qov_wz.h"
#include "runtime/library_call.h"

#include <gmp.h>

#include <array>
#include <string>

namespace qov {
namespace {

/// Entries of the numerator array, and the capacity the Wz side is told.
constexpr std::uint32_t kHilbertEntries = 65534;
constexpr std::uint32_t kHilbertCapacity = 65525;

template <EngineBuild B> bool g_wz_started = false;

/// Runs a Wz call; its fatal end becomes the host error of build B with the same message, a bad
/// prime the build's bad prime (the driver then drops the pass).
template <EngineBuild B, class Call> void wz_call(Call call) {
  std::string message;
  bool bad = false;
  bool no_shape = false;
  try {
    call();
    return;
  } catch (const rt::LibraryError& e) {
    message = e.message().empty() ? "Wz call ended with status " + std::to_string(e.status())
                                  : e.message();
    bad = e.bad_prime();
    no_shape = e.no_shape();
  }
  if (bad && no_shape)
    no_shape_prime<B>(message.c_str());
  if (bad)
    bad_prime<B>(0, "%s", message.c_str());
  fatal<B>("%s", message.c_str());
}

/// Builds the results without recording lines of their own: the recorded Hilbert call makes
/// them again when replayed.
template <EngineBuild B> class RecordingPaused {
public:
  RecordingPaused() : saved_(g_interface<B>.libmode_record) { g_interface<B>.libmode_record = 0; }
  ~RecordingPaused() { g_interface<B>.libmode_record = saved_; }
  RecordingPaused(const RecordingPaused&) = delete;
  RecordingPaused& operator=(const RecordingPaused&) = delete;

private:
  decltype(g_interface<B>.libmode_record) saved_;
};

/// A polynomial of the given terms c_j * x1^e_j, given leading term first.
template <EngineBuild B>
InputPoly<B>* univariate(const std::int32_t* coefs, const std::uint32_t* expos, std::uint32_t t) {
  const std::uint32_t n = expos_layout<B>.nb_of_affine_variables;
  InputPoly<B>* f = creat_poly<B>(t);
  std::array<std::int32_t, 1024> e{};
  for (std::uint32_t i = 0; i < t; ++i) {
    e[0] = static_cast<std::int32_t>(expos[i]);
    set_expos2<B>(f, i, e.data(), n);
    if constexpr (B::kInteger) {
      mpz_t v;
      mpz_init_set_si(v, coefs[i]);
      set_coeff_gmp(f, i, v);
      mpz_clear(v);
    } else {
      set_coeff_I32<B>(f, i, coefs[i]);
    }
  }
  finish_poly<B>(f, TermSort::keep_order);
  return f;
}

template <EngineBuild B> bool constant_leading_monomial(const InputPoly<B>* f) {
  const std::uint32_t n = expos_layout<B>.nb_of_affine_variables;
  const ExpoWord* w = f->monomials[0]->words();
  for (std::uint32_t k = 0; k < n; ++k)
    if (extraire_Expos<B>(w, k) != 0)
      return false;
  return true;
}

using IntPoly = Dpol<IntBuild>;

/// The primes of the pass and their count.
std::uint32_t pass_primes() {
  return static_cast<std::uint32_t>(std::max(dom_state<IntBuild>.vectorize, 1));
}

/// The Wz list of the m polynomials, built in front: it holds the last one first.
void* hand_over(IntPoly* const* polys, std::uint32_t m, std::uint32_t k) {
  void* list = nullptr;
  for (std::uint32_t i = 0; i < m; ++i)
    list = Wz_receive_Poly_multi_VGF(list, reinterpret_cast<void* const*>(polys[i]->monomials),
                                     polys[i]->coefs(), static_cast<int>(polys[i]->nb), k);
  return list;
}

/// Gives a Wz list of the request back to the Wz pools once the results are read: a send of no
/// terms takes each polynomial back whole. The Wz side keeps no pointer into it past the request.
void give_back(void* list, std::uint32_t k) {
  while (list != nullptr)
    list = Wz_send_Poly_multi_VGF(list, nullptr, nullptr, 0, static_cast<int>(k));
}

/// The first polynomial of the Wz list as a new engine polynomial with k residue arrays and new
/// monomial records (zero beyond the variables); list becomes the rest.
template <bool Lex> IntPoly* read_back(void*& list, std::uint32_t k) {
  using B = IntBuild;
  const int t = Wz_size_Poly_VGF(list);
  if (t < 0)
    fatal<B>("Wz bridge: fewer results than announced\n");
  IntPoly* f = new_dpol<B>(static_cast<std::uint32_t>(t), k);
  for (int i = 0; i < t; ++i)
    f->monomials[i] = expos_of<B>(zero_Expos<B>());
  auto* E = reinterpret_cast<void* const*>(f->monomials);
  const int kk = static_cast<int>(k);
  list = Lex ? Wz_send_Poly_multi_lex_VGF(list, E, f->coefs(), t, kk)
             : Wz_send_Poly_multi_VGF(list, E, f->coefs(), t, kk);
  return f;
}

} // namespace

template <EngineBuild B> void lib_init() {
  if (g_wz_started<B>)
    return;
  const LogStreams& s = g_log_streams<B>;
  wz_call<B>([&] {
    if constexpr (B::kInteger)
      Wz_urgent_init_VGF(s.output, s.error);
    else
      Wz_urgent_init_GFC(s.output, s.error);
  });
  g_wz_started<B> = true;
}

template <EngineBuild B>
std::uint32_t lib_hilbert_compute(InputPoly<B>* const* inputs, std::uint32_t m,
                                  InputPoly<B>** results) {
  lib_init<B>();
  const std::uint32_t n = expos_layout<B>.nb_of_affine_variables;
  if (n > 1024)
    fatal<B>("Hilbert series: %u variables\n", n);
  // The leading monomials; a zero polynomial generates nothing.
  void** refs = zone_new_array<B, void*>(std::max<std::uint32_t>(m, 1));
  std::uint32_t count = 0;
  bool has_constant = false;
  for (std::uint32_t i = 0; i < m; ++i) {
    if (inputs[i] == nullptr || inputs[i]->nb == 0)
      continue;
    refs[count++] = inputs[i]->monomials[0];
    has_constant = has_constant || constant_leading_monomial<B>(inputs[i]);
  }
  auto* numerator = zone_new_array<B, std::int32_t>(kHilbertEntries);
  std::int32_t degree = -1, dimension = 0;
  wz_call<B>([&] {
    const int nv = static_cast<int>(n);
    if constexpr (B::kInteger) {
      Wz_set_vars_VGF(nv, nv);
      Wz_compute_Hilbert_VGF(numerator, kHilbertCapacity, refs, static_cast<int>(count), &degree,
                             &dimension);
    } else {
      Wz_set_vars_GFC(nv, nv);
      Wz_compute_Hilbert_GFC(numerator, kHilbertCapacity, refs, static_cast<int>(count), &degree,
                             &dimension);
    }
  });
  // A degree the array or the build's exponents cannot hold is refused, never a wrong numerator;
  // only the unit ideal and an ideal with no generator (nothing staged, or only zero polynomials:
  // no staircase, dimension 0) have no numerator.
  if ((degree < 0 && !has_constant && count > 0) ||
      degree > static_cast<std::int32_t>(ExposTraits<B>::kMaxExponent))
    fatal<B>("Hilbert numerator too large for this build");
  RecordingPaused<B> paused;
  auto* coefs = zone_new_array<B, std::int32_t>(static_cast<std::uint32_t>(degree + 2));
  auto* expos = zone_new_array<B, std::uint32_t>(static_cast<std::uint32_t>(degree + 2));
  std::uint32_t t = 0;
  for (std::int32_t j = degree; j >= 0; --j) {
    if (numerator[j] == 0)
      continue;
    coefs[t] = numerator[j];
    expos[t++] = static_cast<std::uint32_t>(j);
  }
  results[0] = univariate<B>(coefs, expos, t);
  const std::int32_t constant = dimension + 2;
  const std::uint32_t zero = 0;
  results[1] = univariate<B>(&constant, &zero, 1);
  return 2;
}

std::uint32_t lib_fast_chg_order(IntPoly* const* B, std::uint32_t m, IntPoly** results, int sqfr,
                                 int minpoly_only, std::uint32_t bound) {
  const double start = cpu_seconds();
  lib_init<IntBuild>();
  const int n = static_cast<int>(expos_layout<IntBuild>.nb_of_affine_variables);
  const std::uint32_t primes = pass_primes();
  unsigned h = 0;
  wz_call<IntBuild>([&] {
    Wz_set_vars_VGF(n, n);
    Wz_set_Coeffs_VGF(static_cast<int>(primes), dom_memory<IntBuild>.Primes);
    void* const basis = hand_over(B, m, primes);
    Qov_int_Stderr("Send polys to Wz: %.2fsec\n", cpu_seconds() - start);
    const double fglm = cpu_seconds();
    void* list = Wz_fast_changer_order_VGF(basis, &h, sqfr, minpoly_only, static_cast<int>(bound));
    Qov_int_Stderr("FGLM: %.2fsec\n", cpu_seconds() - fglm);
    const double back = cpu_seconds();
    for (unsigned i = 0; i < h; ++i)
      results[i] = read_back<true>(list, primes);
    give_back(basis, primes);
    Qov_int_Stderr("Receive polys from Wz: %.2fsec\n", cpu_seconds() - back);
  });
  return h;
}

std::uint32_t fast_chg_order(IntPoly* const* B, std::uint32_t m, IntPoly** results, double* time,
                             int sqfr, int minpoly_only, std::uint32_t bound) {
  const double start = cpu_seconds();
  const std::uint32_t h = lib_fast_chg_order(B, m, results, sqfr, minpoly_only, bound);
  if (time != nullptr)
    *time = cpu_seconds() - start;
  return h;
}

std::uint32_t lib_normalForm(IntPoly* const* P, std::uint32_t k, IntPoly* const* B, std::uint32_t m,
                             IntPoly* const* L, std::uint32_t l, bool univariate,
                             IntPoly** results) {
  lib_init<IntBuild>();
  const int n = static_cast<int>(expos_layout<IntBuild>.nb_of_affine_variables);
  const std::uint32_t primes = pass_primes();
  wz_call<IntBuild>([&] {
    Wz_set_vars_VGF(n, n);
    Wz_set_Coeffs_VGF(static_cast<int>(primes), dom_memory<IntBuild>.Primes);
    void* basis = hand_over(B, m, primes);
    void* divisors = hand_over(L, l, primes);
    void* inputs = hand_over(P, k, primes);
    void* list = univariate ? Wz_univ_normalForm_VGF(inputs, basis, divisors)
                            : Wz_normalForm_VGF(inputs, basis);
    // The inputs went over last first, so the list ends with P[0]'s pair.
    for (std::uint32_t i = 2 * k; i-- > 0;)
      results[i] = read_back<false>(list, primes);
    give_back(basis, primes);
    give_back(divisors, primes);
  });
  return 2 * k;
}

std::uint32_t normalForm(IntPoly* const* P, std::uint32_t k, IntPoly* const* B, std::uint32_t m,
                         IntPoly** results) {
  return lib_normalForm(P, k, B, m, nullptr, 0, false, results);
}

template <EngineBuild B>
std::uint32_t hilbert(InputPoly<B>* const* inputs, std::uint32_t n, InputPoly<B>** results,
                      std::int32_t a, std::int32_t b, double* time, std::int32_t c) {
  pools_forget_all<B>();
  set_basis_switches<B>();
  if (record::on<B>())
    record::hilbert<B>(n, a, b, c);
  const double start = cpu_seconds();
  const std::uint32_t count = lib_hilbert_compute<B>(inputs, n, results);
  if (time != nullptr)
    *time = cpu_seconds() - start;
  return count;
}

template void lib_init<IntBuild>();
template void lib_init<ModpBuild>();
template std::uint32_t lib_hilbert_compute<IntBuild>(InputPoly<IntBuild>* const*, std::uint32_t,
                                                     InputPoly<IntBuild>**);
template std::uint32_t lib_hilbert_compute<ModpBuild>(InputPoly<ModpBuild>* const*, std::uint32_t,
                                                      InputPoly<ModpBuild>**);
template std::uint32_t hilbert<IntBuild>(InputPoly<IntBuild>* const*, std::uint32_t,
                                         InputPoly<IntBuild>**, std::int32_t, std::int32_t, double*,
                                         std::int32_t);
template std::uint32_t hilbert<ModpBuild>(InputPoly<ModpBuild>* const*, std::uint32_t,
                                          InputPoly<ModpBuild>**, std::int32_t, std::int32_t,
                                          double*, std::int32_t);

} // namespace qov
