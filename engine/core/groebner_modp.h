// The prime-field driver: one run of the F4 loop modulo the host's prime on the staged inputs,
// then the restrictions to the polynomials free of the first block.
#pragma once

#include "engine/core/dpol.h"

#include <cstdint>

struct sQOV_Comp_Desc;

namespace qov {

/// Empties the pools, records the call (recorded is written to the replay program only), applies
/// the options' _memory and _index (null options: neither), runs gbasis into results (CPU seconds
/// to *time), then restricts with the first block's length set to block (when non-zero) and with
/// the current one (when restrict is non-zero).  Answers the count (0 after an interrupt).  Fatal
/// when the engine's set-up has not run.
[[nodiscard]] std::uint32_t groebner_modp(Dpol<ModpBuild>** inputs, std::uint32_t n,
                                          Dpol<ModpBuild>** results, std::int32_t recorded,
                                          std::int32_t block, double* time,
                                          std::int32_t restrict_to_block,
                                          const sQOV_Comp_Desc* options);

} // namespace qov
