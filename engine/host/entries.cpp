// Host entries shared in form by both builds.  Engine mode brackets the engine work (it does
// nothing in the prime-field build); the results of a compute replace the staged polynomials.
#include "engine/host/entries.h"

#include "call_qov.h"
#include "engine/base/glue.h"
#include "engine/core/dom.h"
#include "engine/core/driver_common.h"
#include "engine/core/engine_state.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/host/host_args.h"
#include "engine/intlift/int_driver.h"

#include <algorithm>

namespace qov {
namespace {

// Position 4 holds the prime only in the prime-field build; in the integer build the fourth and
// last argument is the record flag.
inline constexpr long kPrimeArgument = 4;

/// The prime argument of the prime-field init: a prime p, 2 <= p < 65536.
bool expect_prime(OlvexValue* args) {
  // The value stays signed until p >= 2 has held, so a negative argument such as -7 is refused
  // before the casts to unsigned could turn it into a large positive number.
  const std::int32_t p = host::int_arg(args, kPrimeArgument);
  if (p >= 2 && static_cast<std::uint32_t>(p) < kModpPrimeBound &&
      is_small_prime(static_cast<std::uint32_t>(p)))
    return true;
  return host::raise("prime expected for the 4th argument, instead got %2",
                     host::int_value(kPrimeArgument), host::arg(args, kPrimeArgument));
}

/// The block sizes (arguments 1 and 2) are not negative and name fewer variables than the name
/// tables hold: checked before the init gives anything back.
bool expect_block_sizes(OlvexValue* args) {
  for (long k = 1; k <= 2; ++k)
    if (host::int_arg(args, k) < 0)
      return host::raise("non-negative block size expected for %-1 argument, instead got %2",
                         host::int_value(k), host::arg(args, k));
  // The sum is formed in long: where long is 64 bits, two sizes of 2000000000 add up to 4000000000
  // and are refused, while a 32-bit sum would overflow.
  const long n = long{host::int_arg(args, 1)} + host::int_arg(args, 2);
  constexpr long kMaxVariables = kNameTableSize - 1;
  return n <= kMaxVariables || host::raise("at most %1 variables expected, instead got %2",
                                           host::int_value(kMaxVariables), host::int_value(n));
}

// The results go straight into the staging array, so inputs has to be another array; the compute
// entry passes g_call_inputs, filled by staging_take.
template <EngineBuild B>
int run_driver(void** inputs, std::uint32_t n, double& time, const host::ComputeArgs& a,
               sQOV_Comp_Desc& options) {
  auto** in = reinterpret_cast<::Dpol*>(inputs);
  auto** out = reinterpret_cast<::Dpol*>(g_staging<B>.base);
  if constexpr (B::kInteger)
    return Qov_int_groebner(in, n, out, 1, 0, &time, a.block, a.step, a.restriction, &options);
  else
    return Qov_groebner(in, n, out, 1, 0, &time, a.block, a.step, a.restriction, &options);
}

/// The driver's refusals, checked on the staged polynomials before they are handed over, so that
/// a refused compute leaves them staged.
template <EngineBuild B>
bool refuse_compute(const host::ComputeArgs& a, const sQOV_Comp_Desc& options, Refusal& why) {
  // The integer build judges the staged polynomials together with the step and the options; the
  // prime-field build judges the options alone.
  if constexpr (B::kInteger) {
    const Staging<B>& s = g_staging<B>;
    return refuse_int_groebner(reinterpret_cast<const DpolInt* const*>(s.base),
                               static_cast<std::uint32_t>(staging_memory<B>.global_nb), a.step,
                               options, why);
  } else {
    return refuse_table_options<B>(options, why);
  }
}

} // namespace

template <EngineBuild B> OlvexValue gbasis_init_entry(OlvexKernel kv, OlvexValue* args) {
  // The count doubles as the position of the record flag, which comes last in both builds:
  // argument 4 for integers, argument 5 for the prime field.
  constexpr long kArgs = B::kInteger ? 4 : 5;
  const long count = host::begin_entry(kv, args);
  if (!host::expect_arg_count(count, kArgs) || !host::expect_integer_args(args, kArgs))
    return host::null_value();
  if constexpr (!B::kInteger)
    if (!expect_prime(args))
      return host::null_value();
  if (!expect_block_sizes(args))
    return host::null_value();
  // Neither cast changes a value, since expect_block_sizes has already refused negative sizes.
  const auto b1 = static_cast<std::uint32_t>(host::int_arg(args, 1));
  const auto b2 = static_cast<std::uint32_t>(host::int_arg(args, 2));
  const std::int32_t record = host::int_arg(args, kArgs);

  (void)reset_memory<B>(); // both builds' memory; the staging arrays are forgotten with it
  forget_export_zone();
  // Clears the stop flag, so an interrupt left from an earlier computation does not count against
  // this one; on hosts older than kPollingHostVersion it also installs the SIGINT handler that
  // sets the flag.
  arm_interrupts<B>();
  // The last argument of init_urgent is 0 or 1. A non-zero debug level forces 1; otherwise any
  // non-zero record flag, say 7, becomes 1.
  HostEntryState<B>& st = g_host_entries<B>;
  using T = InterfaceTraits<B>;
  (void)init_urgent<B>(T::kCoefficientBits / 8, T::kExponentBits / 8, "DRLDRL", kMaxiBase,
                       st.current_debug != 0 ? 1 : static_cast<std::uint32_t>(record != 0));
  (void)init<B>(1, 1, 0, st.log_output);
  // The names come from the engine's pool, so they have to be made after reset_memory, which would
  // give them back. For b1 = 2 and b2 = 1 they are x1, x2 and x3.
  char** names = host::variable_names<B>(b1 + b2);
  if constexpr (B::kInteger) {
    Qov_int_reset_coeffs(1);
  } else {
    const auto prime = static_cast<std::uint32_t>(host::int_arg(args, kPrimeArgument));
    Qov_reset_coeffs(1, &prime);
  }
  reset_expos<B>(b1, b2, names);
  staging_open<B>();
  // If a call above left the integer build in engine mode, this hands GMP back to the host before
  // the answer is made; when engine mode is off it does nothing.
  engine_exit<B>();
  return host::int_value(1);
}

template <EngineBuild B> OlvexValue gbasis_compute_entry(OlvexKernel kv, OlvexValue* args) {
  const long count = host::begin_entry(kv, args);
  host::ComputeArgs a;
  if (!host::expect_staging_open<B>() || !host::read_compute_args(args, count, false, a))
    return host::null_value();
  Qov_verb_info = a.verb;
  // The mode text counts only in the integer build; the prime-field build passes
  // QOV_COMPUTE_GBASIS whatever argument 9 says.
  const std::int32_t code = B::kInteger ? host::compute_code(a.mode) : QOV_COMPUTE_GBASIS;
  sQOV_Comp_Desc options{};
  if (!host::read_options(a, code, options))
    return host::null_value();
  if (Refusal why; refuse_compute<B>(a, options, why))
    fatal<B>("%s", why.text);

  const std::uint32_t n = staging_take<B>(g_call_inputs<B>);
  // Until the results are stored the array is closed: a fatal error or an interrupt ending the
  // call leaves it so, and the next call must be an init.
  staging_memory<B>.global_nb = -1;
  double time = 0;
  std::uint32_t results = 0, first = 0, largest = 0;
  {
    // The scope covers the driver and the reading of its results, and closes before
    // assign_results, so the host's assignments run with the host's GMP functions in place.
    EngineMode<B> mode;
    const int r = run_driver<B>(g_call_inputs<B>, n, time, a, options);
    // A negative answer becomes 0 results and one above kMaxiBase is cut to kMaxiBase, so the
    // count stored in global_nb stays within 0..kMaxiBase.
    results = static_cast<std::uint32_t>(std::clamp<int>(r, 0, static_cast<int>(kMaxiBase)));
    first = host::nb_terms_maxi<B>(g_staging<B>.base, results, largest);
  }
  // The array is open again before the host assignments, so a host that ends the call inside one
  // of them still leaves the results staged.
  staging_memory<B>.global_nb = static_cast<std::int32_t>(results);
  host::assign_results(a, time, first, results);
  // The flag is cleared as it is reported, so the next compute does not answer -2 for the same
  // interrupt. By now the results are staged and the three names assigned, so -2 replaces only the
  // largest term count.
  if (stop_flag<B>() == 1) {
    stop_flag<B>() = 0;
    return host::int_value(-2);
  }
  return host::int_value(largest);
}

// Follows the course of gbasis_compute_entry without mode, options or refusal check: the inputs
// move to g_call_inputs, the results land in the staging array, and the answer is the largest term
// count.
template <EngineBuild B> OlvexValue hilbert_compute_entry(OlvexKernel kv, OlvexValue* args) {
  const long count = host::begin_entry(kv, args);
  host::ComputeArgs a;
  if (!host::expect_staging_open<B>() || !host::read_compute_args(args, count, true, a))
    return host::null_value();
  Qov_verb_info = a.verb;
  const std::uint32_t n = staging_take<B>(g_call_inputs<B>);
  // Closed until the two results are stored, as for a compute.
  staging_memory<B>.global_nb = -1;
  double time = 0;
  std::uint32_t results = 0, first = 0, largest = 0;
  {
    EngineMode<B> mode;
    auto** in = reinterpret_cast<::Dpol*>(g_call_inputs<B>);
    auto** out = reinterpret_cast<::Dpol*>(g_staging<B>.base);
    // This is an ordinary conditional, so both calls are compiled in each build and must accept
    // the same argument types; only the one chosen by B::kInteger runs.
    const int r = B::kInteger
                      ? Qov_int_hilbert(in, n, out, 1, 0, &time, a.block, a.step, a.restriction)
                      : Qov_hilbert(in, n, out, 1, 0, &time, a.block, a.step, a.restriction);
    results = static_cast<std::uint32_t>(std::clamp<int>(r, 0, static_cast<int>(kMaxiBase)));
    first = host::nb_terms_maxi<B>(g_staging<B>.base, results, largest);
  }
  staging_memory<B>.global_nb = static_cast<std::int32_t>(results);
  host::assign_results(a, time, first, results);
  return host::int_value(largest);
}

template <EngineBuild B> OlvexValue debug_level_entry(OlvexKernel kv, OlvexValue* args) {
  HostEntryState<B>& st = g_host_entries<B>;
  const std::int32_t previous = st.current_debug;
  // Has to precede the helpers below, which reach the host through Olvex_kernel. The returned
  // value is built before the destructor puts the stored kernel back.
  const host::BorrowedKernel kernel(kv);
  const long count = OlvexNumArgs(kv, args);
  if (!host::expect_arg_count(count, 1))
    return host::null_value();
  // Stored per build and read by the next init of that build; previous was taken above, before
  // this overwrites it.
  st.current_debug = host::int_arg(args, 1);
  hooks::debug<B>(st.current_debug);
  return host::int_value(previous);
}

// The kernel is stored first because int_value converts through Olvex_kernel.
OlvexValue constant_entry(OlvexKernel kv, long value) {
  Olvex_kernel = kv;
  return host::int_value(value);
}

// The entries are defined in this source file and only declared in the header, so each needs an
// explicit instantiation per build for callers elsewhere to link. A new entry template belongs in
// this list.
#define QOV_ENTRIES_INSTANTIATE(B)                                                                 \
  template OlvexValue gbasis_init_entry<B>(OlvexKernel, OlvexValue*);                              \
  template OlvexValue gbasis_compute_entry<B>(OlvexKernel, OlvexValue*);                           \
  template OlvexValue hilbert_compute_entry<B>(OlvexKernel, OlvexValue*);                          \
  template OlvexValue debug_level_entry<B>(OlvexKernel, OlvexValue*);
QOV_ENTRIES_INSTANTIATE(IntBuild)
QOV_ENTRIES_INSTANTIATE(ModpBuild)
#undef QOV_ENTRIES_INSTANTIATE

} // namespace qov
