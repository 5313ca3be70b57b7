// Coefficient domain of both builds: choice of the pass's primes, inverses, monic scaling and the
// exported vector operations.
#include "engine/core/dom.h"

#include "engine/core/bad_prime.h"
#include "engine/core/default_primes.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/zones.h"
#include "include/qov_export.h"

#include <algorithm>
#include <cstdlib>

namespace qov {

// Sets up the primes of a pass and does residue arithmetic modulo them. For the integer build,
// choose_offset_primes stores an offset into the default table, and the refuse functions test
// whether a window fits. For the prime-field build, reset_coeffs_modp checks the caller's prime by
// the trial division here and stores it. The vector operations share this state: vectorize gives
// the number of residues and Primes[i] the modulus of residue i, so the primes must be in place
// before monic_arrays or vect_inv runs. Both of these rest on inv_Dom, which takes its modulus as
// an argument.
bool is_small_prime(std::uint32_t p) {
  if (p < 2)
    return false;
  for (std::uint32_t d = 2; d * d <= p; ++d)
    if (p % d == 0)
      return false;
  return true;
}

namespace {

template <EngineBuild B> [[nodiscard]] std::uint32_t pass_primes() {
  // A negative count is treated as zero, so the loops over primes do nothing instead of running
  // over a huge unsigned range.
  return static_cast<std::uint32_t>(std::max(dom_state<B>.vectorize, 0));
}

} // namespace

bool refuse_prime_window(std::int64_t n, std::int64_t offset, Refusal& why) {
  // In 64 bits, so that neither a large offset nor a negative count wraps into the table.
  const std::int64_t start = std::int64_t{kDefaultPrimeCount} - n - offset;
  // A negative n needs its own test because it raises start: n = -1 at offset 0 gives 40001, which
  // would pass. For valid input, n = 5 at offset 0 starts at index 39995 and takes the five
  // largest primes.
  return (n < 0 || start < 0) &&
         why.refuse("Offset is not valid [2] ! %u %u %u %d\n", kDefaultPrimeCount,
                    static_cast<unsigned>(n), static_cast<unsigned>(offset),
                    static_cast<int>(std::clamp<std::int64_t>(start, INT32_MIN, INT32_MAX)));
}

namespace {

/// 8 * off mod 20000 for off >= 0, reduced first so that no product overflows.
std::int64_t option_offset(std::int64_t off) {
  // Since 8 * 2500 = 20000, reducing off modulo 2500 first gives the same result: off = 2501
  // yields 8, just as 20008 mod 20000 does. The largest result is 19992.
  return off % (kOffsetModulus / 8) * 8 % kOffsetModulus;
}

} // namespace

bool refuse_first_batch(std::int64_t n, std::int64_t off, Refusal& why) {
  // A negative off is judged by the largest possible draw, 1249, so no random number is consumed.
  // A batch of 38751 primes just fits, and 38752 is refused even though a smaller draw might have
  // had room.
  return refuse_prime_window(n, off < 0 ? kRandomOffsetModulus - 1 : option_offset(off), why);
}

template <EngineBuild B> std::uint32_t choose_offset_primes(std::int64_t off) {
  static_assert(B::kInteger);
  // Ties both moduli to the table length, so a table of another size does not compile until they
  // are adapted.
  static_assert(kOffsetModulus == kDefaultPrimeCount / 2 &&
                kRandomOffsetModulus == kDefaultPrimeCount / 32);
  std::int64_t offset;
  // Each negative off uses up one draw, so the offset depends on the random state and on earlier
  // draws. The draw is widened before 1 is added, which leaves room for 2^31.
  if (off < 0)
    offset = (static_cast<std::int64_t>(random()) + 1) % kRandomOffsetModulus;
  else
    offset = option_offset(off);
  dom_state<B>.offset_primes = static_cast<std::uint32_t>(offset);
  return dom_state<B>.offset_primes;
}

void reset_coeffs_modp(std::uint32_t n, const std::uint32_t* pr) {
  DomState<ModpBuild>& d = dom_state<ModpBuild>;
  DomMemory& m = dom_memory<ModpBuild>;
  d.vectorize = 1;
  d.maxi_vectorize = 1;
  // Runs before the checks, so the hook receives pr even when it is null or its prime is about to
  // be rejected.
  hooks::record_reset_coeffs<ModpBuild>(n, pr);
  if (!pr)
    fatal<ModpBuild>("reset_coeffs: no prime given\n");
  // The bound is tested first, so trial division only sees values below 65536, where d * d cannot
  // overflow and d stops by 256.
  if (pr[0] >= kModpPrimeBound || !is_small_prime(pr[0]))
    fatal<ModpBuild>("reset_coeffs: the modulus %u is not a prime between 2 and 65535\n", pr[0]);
  m.Primes = static_cast<std::uint32_t*>(xmalloc_spec<ModpBuild>(sizeof(std::uint32_t), 0));
  m.Primes[0] = pr[0];
  // Set last, once Primes holds the checked prime.
  m.dom_ready = true;
}

template <EngineBuild B> std::uint32_t inv_Dom(std::uint32_t a, std::uint32_t p) {
  if constexpr (B::kInteger) {
    // Extended Euclid keeping the cofactor of a reduced into [0, p): r_k = s_k * a (mod p).
    std::uint32_t r0 = p, r1 = a % p;
    // For a = 3 and p = 7 the remainders run 7, 3, 1, 0 and the cofactors 0, 1, 5, 0; s0 ends at
    // 5, and 3 * 5 = 15 is 1 mod 7.
    std::uint64_t s0 = 0, s1 = 1;
    if (r1 == 0)
      fatal<B>("non inversible pour p=%lu!\n", static_cast<unsigned long>(p));
    while (r1 != 0) {
      const std::uint32_t q = r0 / r1;
      const std::uint32_t r2 = r0 - q * r1;
      // Adding p before subtracting keeps the unsigned value from going below zero. q and s1 both
      // fit in 32 bits, so their product fits in 64.
      const std::uint64_t s2 = (s0 + p - q * s1 % p) % p;
      r0 = r1;
      r1 = r2;
      s0 = s1;
      s1 = s2;
    }
    return static_cast<std::uint32_t>(s0);
  } else {
    // inv(a) = (p - p / a) * inv(p mod a) mod p, unrolled into a product.
    a %= p;
    if (a == 0)
      fatal<B>("non inversible !%s", "\n");
    // For a = 5 and p = 7, r becomes 6 and a becomes 2, then r becomes 24 mod 7 = 3 and a becomes
    // 1; 5 * 3 = 15 is 1 mod 7. The 32-bit products fit because p is below 65536.
    std::uint32_t r = 1;
    while (a > 1) {
      r = (p - p / a) * r % p;
      a = p % a;
    }
    if (a == 0) // only when p is not prime
      fatal<B>("non inversible !%s", "\n");
    return r;
  }
}

// residues[i] holds n residues modulo prime i and is scaled in place. If a later prime fails, the
// arrays before it have already been changed.
template <EngineBuild B> void monic_arrays(typename B::Dom* const* residues, std::uint32_t n) {
  using Dom = typename B::Dom;
  const DomMemory& d = dom_memory<B>;
  // Must come before the loop, which reads r[0] of each array.
  if (n == 0)
    return;
  for (std::uint32_t i = 0, k = pass_primes<B>(); i < k; ++i) {
    Dom* r = residues[i];
    const std::uint32_t c = r[0];
    if (c == 1)
      continue;
    const std::uint32_t p = d.Primes[i];
    // A prime that divides a leading coefficient is a bad prime of the batch: the driver, when
    // it traps them, tries the next batch (otherwise the same fatal error as inv_Dom's).
    if constexpr (B::kInteger)
      if (c == 0)
        bad_prime<B>(p, "non inversible pour p=%lu!\n", static_cast<unsigned long>(p));
    const std::uint32_t e = inv_Dom<B>(c, p);
    // p - 1 is its own inverse, so the leading residue is -1 and negation replaces the
    // multiplication: modulo 7, (6, 2, 0) becomes (1, 5, 0). A zero is kept apart because p - 0 =
    // p is not a reduced residue.
    if (e == p - 1) {
      for (std::uint32_t t = 0; t < n; ++t)
        r[t] = static_cast<Dom>(r[t] ? p - r[t] : 0);
    } else {
      for (std::uint32_t t = 0; t < n; ++t)
        r[t] = static_cast<Dom>(std::uint64_t{e} * r[t] % p);
    }
  }
}

template <EngineBuild B> void vect_set_one(typename B::Dom* v) {
  std::fill_n(v, pass_primes<B>(), typename B::Dom{1});
}

template <EngineBuild B> void vect_set(typename B::Dom* d, const typename B::Dom* s) {
  std::copy_n(s, pass_primes<B>(), d);
}

// Each residue is inverted in place modulo its own prime, and a zero residue ends in inv_Dom's
// fatal error.
template <EngineBuild B> void vect_inv(typename B::Dom* v) {
  for (std::uint32_t i = 0, k = pass_primes<B>(); i < k; ++i)
    v[i] = static_cast<typename B::Dom>(inv_Dom<B>(v[i], dom_memory<B>.Primes[i]));
}

std::uint32_t max_offset_primes() {
  return kDefaultPrimeCount;
}

// Tells whether the first m vectors are all ones. With m below 1 the answer is true before the
// primes are looked at; otherwise a prime 2 in the pass makes it false whatever the vectors hold.
template <EngineBuild B> bool find_property(typename B::Dom* const* v, int m) {
  if (m < 1)
    return true;
  const std::uint32_t k = pass_primes<B>();
  for (std::uint32_t i = 0; i < k; ++i)
    if (dom_memory<B>.Primes[i] == 2)
      return false;
  for (int j = 0; j < m; ++j)
    for (std::uint32_t i = 0; i < k; ++i)
      if (v[j][i] != 1)
        return false;
  return true;
}

// Instantiated for the integer build alone, because the static_assert in its body rejects the
// other one.
template std::uint32_t choose_offset_primes<IntBuild>(std::int64_t);
#define QOV_DOM_INSTANTIATE(B)                                                                     \
  template std::uint32_t inv_Dom<B>(std::uint32_t, std::uint32_t);                                 \
  template void monic_arrays<B>(B::Dom* const*, std::uint32_t);                                    \
  template void vect_set_one<B>(B::Dom*);                                                          \
  template void vect_set<B>(B::Dom*, const B::Dom*);                                               \
  template void vect_inv<B>(B::Dom*);                                                              \
  template bool find_property<B>(B::Dom* const*, int);
QOV_DOM_INSTANTIATE(IntBuild)
QOV_DOM_INSTANTIATE(ModpBuild)
#undef QOV_DOM_INSTANTIATE

} // namespace qov

using qov::IntBuild;
using qov::ModpBuild;

extern "C" {
QOV_EXPORT void Qov_reset_coeffs(std::uint32_t n, const std::uint32_t* pr) {
  qov::reset_coeffs_modp(n, pr);
}

// Reports the largest count of the current set-up, which can differ from the count of the current
// pass that the vector calls use.
int Qov_int_numberOfPrimes() {
  return qov::dom_state<IntBuild>.maxi_vectorize;
}
std::uint32_t* Qov_int_listOfPrimes() {
  return qov::dom_memory<IntBuild>.Primes;
}
int Qov_numberOfPrimes() {
  return 1;
}
// Hands out the engine's own array, not a copy; it is null until Qov_reset_coeffs has stored a
// prime.
std::uint32_t* Qov_listOfPrimes() {
  return qov::dom_memory<ModpBuild>.Primes;
}

QOV_EXPORT void Qov_int_vect_set_one(std::uint32_t* v) {
  qov::vect_set_one<IntBuild>(v);
}
QOV_EXPORT void Qov_int_vect_set(std::uint32_t* d, const std::uint32_t* s) {
  qov::vect_set<IntBuild>(d, s);
}
QOV_EXPORT void Qov_int_vect_inv(std::uint32_t* v) {
  qov::vect_inv<IntBuild>(v);
}
QOV_EXPORT void Qov_vect_set_one(std::uint16_t* v) {
  qov::vect_set_one<ModpBuild>(v);
}
QOV_EXPORT void Qov_vect_set(std::uint16_t* d, const std::uint16_t* s) {
  qov::vect_set<ModpBuild>(d, s);
}
QOV_EXPORT void Qov_vect_inv(std::uint16_t* v) {
  qov::vect_inv<ModpBuild>(v);
}

// No return statement is needed, since the fatal error does not come back to the caller.
QOV_EXPORT int String_Float_to_Dom_length(const char*, std::uint32_t*) {
  qov::fatal<IntBuild>("Pas fait String_Float_to_Dom_length\n");
}
QOV_EXPORT void remap_vector() {}

QOV_EXPORT int Qov_int_find_property(std::uint32_t* const* v, int m) {
  return qov::find_property<IntBuild>(v, m);
}
QOV_EXPORT int Qov_find_property(std::uint16_t* const* v, int m) {
  return qov::find_property<ModpBuild>(v, m);
}
}
