// The prime-field driver and its fixed name.
#include "engine/core/groebner_modp.h"

#include "call_qov.h"

#include "engine/core/dom.h"
#include "engine/core/driver_common.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/f4.h"
#include "engine/core/hash_table.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/pools.h"
#include "engine/core/record_hooks.h"
#include "engine/core/symbolic.h"
#include "engine/core/zones.h"

namespace qov {
namespace {
using B = ModpBuild;
} // namespace

std::uint32_t groebner_modp(Dpol<B>** inputs, std::uint32_t n, Dpol<B>** results,
                            std::int32_t recorded, std::int32_t block, double* time,
                            std::int32_t restrict_to_block, const sQOV_Comp_Desc* options) {
  // The whole call is recorded first, before the set-up checks, as the integer driver does.
  if (record::on<B>())
    record::groebner<B>(n, recorded, block, restrict_to_block, options);
  // One unset item out of the three is enough to stop here, before the pools are emptied or a
  // result is written.
  if (!hash_memory<B>.ptr_Base_Exposants || !dom_memory<B>.Primes ||
      expos_layout<B>.nb_of_blocks_of_variables == 0)
    fatal<B>("Qov interface error: compute before init_urgent, reset_coeffs and reset_expos\n");
  // With n == 0 both arrays may be null, and the steps below still run on an empty input.
  if (n > 0 && (!inputs || !results))
    fatal<B>("Qov interface error: no array of polynomials given\n");
  check_inputs_sorted<B>(inputs, n);
  pools_forget_all<B>();
  set_basis_switches<B>();
  // The options must be in place before gbasis, which works with the sizes they set. For example,
  // an _index of 100000 selects P = 150743, because 75367, the prime listed for 65536, is below
  // that limit.
  if (options)
    apply_table_options<B>(*options);
  std::uint32_t count = gbasis<B>(inputs, n, results, time);
  if (block != 0)
    count = restrict_with_block<B>(results, count, static_cast<std::uint32_t>(block));
  // When both restrictions are asked for, this one sees only the polynomials the first one kept,
  // so count has to be carried from step to step.
  if (restrict_to_block != 0)
    count = restriction<B>(results, count);
  return count;
}

} // namespace qov

extern "C" {
// The two ignored arguments only hold their places in the C signature. The options go on as a
// pointer, and a null one leaves the table sizes alone.
int Qov_groebner(Dpol* inputs, UI32 n, Dpol* results, I32 recorded, I32 block, double* time,
                 I32 /*ignored1*/, I32 /*ignored2*/, I32 restriction, QOV_Comp_Desc options) {
  // The casts relabel the caller's arrays without copying them, so the driver writes its results
  // straight into the caller's array.
  auto** in = reinterpret_cast<qov::Dpol<qov::ModpBuild>**>(inputs);
  auto** out = reinterpret_cast<qov::Dpol<qov::ModpBuild>**>(results);
  return static_cast<int>(
      qov::groebner_modp(in, n, out, recorded, block, time, restriction, options));
}
}
