// The integer build's domain set-up over the lifting layer: the pass's primes taken from the
// default table (or given ones), then the layer's constants for them.
#include "engine/intlift/lift.h"

#include "engine/core/bad_prime.h"
#include "engine/core/default_primes.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/zones.h"
#include "include/qov_export.h"

#include <algorithm>
#include <cstdlib>

namespace qov {
namespace {

/// The n primes of the pass from src, in fresh vectors from the table allocator; the lifting
/// layer set up for them and the private random state re-seeded.
template <EngineBuild B> void set_primes(std::int32_t n, const std::uint32_t* src) {
  DomMemory& m = dom_memory<B>;
  const std::size_t bytes = sizeof(std::uint32_t) * static_cast<std::size_t>(std::max(n, 1));
  m.Primes = static_cast<std::uint32_t*>(xmalloc_spec<B>(bytes, 0));
  m.Primes_ori = static_cast<std::uint32_t*>(xmalloc_spec<B>(bytes, 0));
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint32_t p = src[i];
    if (p <= 0x7FFFFFFFu)
      fatal<B>("Valid prime p[%d]=%lu should >= 2^%u (in reset_Dom)\n", i,
               static_cast<unsigned long>(p), 31u);
    m.Primes[i] = p;
    m.Primes_ori[i] = p;
  }
  Qov_int_init_INT();
  initstate(1, dom_state<B>.random_state, sizeof dom_state<B>.random_state);
}

} // namespace

template <EngineBuild B> void init_Dom(int force) {
  static_assert(B::kInteger, "the prime-field build takes its prime from the caller");
  DomState<B>& d = dom_state<B>;
  DomMemory& m = dom_memory<B>;
  if (m.dom_ready && !force)
    return;
  m.dom_ready = true;
  const std::int32_t n = d.vectorize;
  if (n > d.maxi_vectorize)
    fatal<B>("Not enough primes in default table\n");
  if (Refusal why; refuse_prime_window(n, d.offset_primes, why))
    fatal<B>("%s", why.text);
  const std::int64_t start = std::int64_t{kDefaultPrimeCount} - n - std::int64_t{d.offset_primes};
  set_primes<B>(n, Qov_Default_Primes32.data() + start);
}

template <EngineBuild B> void internal_reset_coeffs(int n) {
  static_assert(B::kInteger);
  DomState<B>& d = dom_state<B>;
  d.maxi_vectorize = n;
  d.vectorize = n;
  in_zone3<B>([] {
    init_Dom<B>(1);
    Qov_int_re_init_Chineese_INT();
  });
}

template <EngineBuild B> void reset_coeffs_to(std::span<const std::uint32_t> primes) {
  static_assert(B::kInteger);
  DomState<B>& d = dom_state<B>;
  const auto n = static_cast<std::int32_t>(primes.size());
  d.maxi_vectorize = n;
  d.vectorize = n;
  in_zone3<B>([&] {
    dom_memory<B>.dom_ready = true;
    set_primes<B>(n, primes.data());
    Qov_int_re_init_Chineese_INT();
  });
}

template void init_Dom<IntBuild>(int);
template void internal_reset_coeffs<IntBuild>(int);
template void reset_coeffs_to<IntBuild>(std::span<const std::uint32_t>);

} // namespace qov

using qov::IntBuild;

extern "C" {
QOV_EXPORT void Qov_int_reset_coeffs(std::uint32_t n) {
  qov::hooks::record_reset_coeffs<IntBuild>(n, nullptr);
  qov::internal_reset_coeffs<IntBuild>(static_cast<int>(n));
}
}
