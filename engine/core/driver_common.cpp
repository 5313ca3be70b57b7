// Pieces both drivers share.
#include "engine/core/driver_common.h"

#include "call_qov.h"

#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/f4.h"
#include "engine/core/hash_table.h"
#include "engine/core/log.h"
#include "engine/core/zones.h"

#include <iterator>

namespace qov {

// Maps compute codes to printable names, puts the memory and index options into effect, and runs a
// restriction under a temporary first block length. The refusal check is the counterpart of
// applying the options and is meant to run before it, since applying changes engine state
// directly. Both the options and the restriction act through state shared by the whole build, not
// through values handed back to the caller.
const char* compute_code_name(std::int32_t code) {
  static constexpr const char* kNames[] = {
      "QOV_???",
      "QOV_COMPUTE_GBASIS",
      "QOV_COMPUTE_RRFORM",
      "QOV_COMPUTE_RRFORM_SQFR",
      "QOV_COMPUTE_MINPOLY",
      "QOV_COMPUTE_MINPOLY_SQFR",
      "QOV_COMPUTE_GBASIS_NF",
      "QOV_COMPUTE_GBASIS_NF_RECOMPUTE",
      "QOV_COMPUTE_RADICAL_STRATEG1",
      "QOV_COMPUTE_RADICAL_STRATEG2",
      "QOV_COMPUTE_NOP",
  };
  static_assert(std::size(kNames) == QOV_COMPUTE_NOP + 1);
  return code >= QOV_COMPUTE_GBASIS && code <= QOV_COMPUTE_NOP ? kNames[code] : kNames[0];
}

template <EngineBuild B> void apply_table_options(const sQOV_Comp_Desc& options) {
  if (options._memory != 0)
    apply_memory_factor<B>(options._memory);
  // The limit is set before the table is created, and the table is emptied before it is published.
  // The pointer lives in the engine memory part, so a memory reset forgets it.
  if (options._index != 0) {
    set_max_index<B>(options._index);
    Table_de_Recherche* table = dynamic_Table_de_Recherche<B>();
    init_Table<B>(table);
    hash_memory<B>.ptr_Base_Exposants = table;
  }
}

template <EngineBuild B> bool refuse_table_options(const sQOV_Comp_Desc& options, Refusal& why) {
  // The memory factor is tested first, so when both options are bad the message in why concerns
  // the memory.
  return refuse_memory_factor<B>(options._memory, why) || refuse_max_index(options._index, why);
}

template <EngineBuild B>
std::uint32_t restrict_with_block(Dpol<B>** array, std::uint32_t count, std::uint32_t b1) {
  // The monomial orders read the block length from this shared layout at each comparison, so the
  // saved value must be back before other code compares monomials.
  ExposLayout& layout = expos_layout<B>;
  const std::uint32_t saved = layout.var_second_block;
  layout.var_second_block = b1;
  const std::uint32_t kept = restriction<B>(array, count);
  layout.var_second_block = saved;
  return kept;
}

template void apply_table_options<IntBuild>(const sQOV_Comp_Desc&);
template void apply_table_options<ModpBuild>(const sQOV_Comp_Desc&);
template bool refuse_table_options<IntBuild>(const sQOV_Comp_Desc&, Refusal&);
template bool refuse_table_options<ModpBuild>(const sQOV_Comp_Desc&, Refusal&);
template std::uint32_t restrict_with_block<IntBuild>(Dpol<IntBuild>**, std::uint32_t,
                                                     std::uint32_t);
template std::uint32_t restrict_with_block<ModpBuild>(Dpol<ModpBuild>**, std::uint32_t,
                                                      std::uint32_t);

} // namespace qov
