// Pieces both drivers share: the options record's table settings and the restriction with a
// first block of another length.
#pragma once

#include "engine/core/dpol.h"

#include <cstdint>

struct sQOV_Comp_Desc;

namespace qov {

struct Refusal; // log.h

/// The name of a compute code as the options record writes it ("QOV_COMPUTE_GBASIS" for 1 ...
/// "QOV_COMPUTE_NOP" for 10, "QOV_???" for any other value).
[[nodiscard]] const char* compute_code_name(std::int32_t code);

/// The options' _memory (zone slot tables of 3000 * m entries) and _index (a new monomial table
/// of that column limit in zone Z1, made empty); zero fields change nothing.
template <EngineBuild B> void apply_table_options(const sQOV_Comp_Desc& options);
/// Whether apply_table_options(options) would be fatal, with its message.
template <EngineBuild B>
[[nodiscard]] bool refuse_table_options(const sQOV_Comp_Desc& options, Refusal& why);

/// restriction() with the first block's length set to b1 for the call.
template <EngineBuild B>
[[nodiscard]] std::uint32_t restrict_with_block(Dpol<B>** array, std::uint32_t count,
                                                std::uint32_t b1);

} // namespace qov
