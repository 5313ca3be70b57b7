// Host-argument helpers of both builds' entry points.
#include "engine/host/host_args.h"

#include "engine/base/glue.h"
#include "engine/core/dpol.h"
#include "engine/core/engine_state.h"
#include "engine/core/pooled_alloc.h"
#include "engine/host/staging.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qov::host {

// Like the other helpers here, this goes through the global Olvex_kernel, so an entry must have
// stored its kernel before calling any of them.
OlvexValue null_value() {
  return ToOlvexNULL(Olvex_kernel);
}
OlvexValue int_value(long v) {
  return ToOlvexInteger(Olvex_kernel, v);
}

// The fixed false lets a check be written as condition || raise(...), which then yields the
// check's own answer if the host returns from the raise.
bool raise(const char* text) {
  OlvexRaiseError(Olvex_kernel, text);
  return false;
}
bool raise(const char* text, OlvexValue a) {
  OlvexRaiseError1(Olvex_kernel, text, a);
  return false;
}
bool raise(const char* text, OlvexValue a, OlvexValue b) {
  OlvexRaiseError2(Olvex_kernel, text, a, b);
  return false;
}
bool raise(const char* text, long value) {
  return raise(text, int_value(value));
}

long begin_entry(OlvexKernel kv, OlvexValue* args) {
  Olvex_kernel = kv;
  return OlvexNumArgs(kv, args);
}

bool expect_arg_count(long count, long expected) {
  return count == expected || raise("%-1 arguments expected", expected);
}

// Reads args[1] to args[count], so the number of arguments must be checked first, as the init
// entry does with expect_arg_count.
bool expect_integer_args(OlvexValue* args, long count) {
  for (long k = 1; k <= count; ++k)
    if (!IsOlvexInteger32(Olvex_kernel, arg(args, k)))
      return raise("integer expected for %-1 argument, instead got %2", int_value(k), arg(args, k));
  return true;
}

std::int32_t int_arg(OlvexValue* args, long k) {
  return OlvexToInteger32(Olvex_kernel, arg(args, k));
}

// Zero passes: an array that is open but holds no polynomials is accepted. During a compute
// global_nb is -1, so a call that ends midway makes the next compute or Hilbert call fail here.
template <EngineBuild B> bool expect_staging_open() {
  return staging_memory<B>.global_nb >= 0 || raise("Incorrect index");
}

bool read_compute_args(OlvexValue* args, long count, bool hilbert, ComputeArgs& out) {
  // Checked before any argument is read, since the reads below go by position. Hilbert calls must
  // pass twelve arguments too, although the last three are not looked at.
  if (count != kComputeArgCount)
    return hilbert ? raise("Incorrect number of arguments ! (C code - Hilbert)")
                   : raise("Incorrect number of arguments ! (C code new version with Options "
                           "table/12 args --> receive %-1 arguments)",
                           count);
  out.time_name = arg(args, 1);
  out.first_terms_name = arg(args, 2);
  out.count_name = arg(args, 3);
  (void)int_arg(args, 4); // read, ignored
  out.verb = int_arg(args, 5);
  out.step = int_arg(args, 6);
  out.block = int_arg(args, 7);
  out.restriction = int_arg(args, 8);
  // Only the pointer answered by the host is kept, with no copy of the text made here; the compute
  // entry turns it into a code right after reading the arguments.
  out.mode = OlvexToString(Olvex_kernel, arg(args, 9));
  // For Hilbert, nb, force_elim and the option fields keep the values the caller's ComputeArgs
  // started with.
  if (hilbert)
    return true;
  out.nb = int_arg(args, 10);
  out.force_elim = int_arg(args, 11);
  // A null here means integer32_table_data has already raised the error, so the caller only has to
  // stop. The fields read before it stay filled in.
  out.options = integer32_table_data(arg(args, 12));
  if (!out.options)
    return false;
  out.options_size = table_size(arg(args, 12));
  return true;
}

const std::int32_t* integer32_table_data(OlvexValue table) {
  if (IsOlvexRTable(Olvex_kernel, table)) {
    RTableSettings s{};
    RTableGetSettings(Olvex_kernel, &s, table);
    if (s.data_type == OLVEX_RTABLE_INTEGER32 && IsOlvexNULL(Olvex_kernel, s.element_type)) {
      // table_data answers its dummy block for an empty table, so a null from this function always
      // stands for a refusal and not for an empty table.
      return table_data(table);
    }
  }
  raise("array is not of type INTEGER32");
  return nullptr;
}

std::int32_t* table_data(OlvexValue table) {
  // An empty table may have no data block; its size (0) then bounds every access.
  static constinit std::int32_t no_data[1] = {0};
  auto* data = static_cast<std::int32_t*>(RTableDataBlock(Olvex_kernel, table));
  return data ? data : no_data;
}

std::uint64_t table_size(OlvexValue table) {
  return RTableNumElements(Olvex_kernel, table);
}

bool expect_table_holds(std::uint64_t size, std::uint64_t needed, long position) {
  return size >= needed || raise("rtable of at least %1 entries expected for parameter %2",
                                 int_value(static_cast<long>(needed)), int_value(position));
}

bool read_options(const ComputeArgs& a, std::int32_t compute, sQOV_Comp_Desc& out) {
  constexpr long kOptionArgument = 12;
  const std::int32_t* table = a.options;
  // Entry 0 is read only when the table has one; an empty table gives count 0, which the test
  // below refuses.
  const std::int32_t count = a.options_size > 0 ? table[0] : 0;
  if (count > 5)
    std::fprintf(stderr,
                 "Warning some optional parameters (number %d) are not correctly parsed by this "
                 "version of the interface !\n",
                 count);
  std::fflush(stderr);
  if (count < 4)
    return raise("Incorrect number of options for this version of the interface !");
  // The count comes from the table itself, so it is compared with the real size before entries 1
  // to 4 are read. A table {5, a, b, c} claims 5 but has 4 entries and is refused; a count of 7
  // needs only 5. The cast cannot meet a negative count, as those below 4 are gone.
  if (!expect_table_holds(a.options_size, static_cast<std::uint64_t>(std::min(count, 5)),
                          kOptionArgument))
    return false;
  // Written only after every check has passed, so a refusal leaves the caller's record alone;
  // members not set below start at zero.
  out = sQOV_Comp_Desc{};
  out._compute = compute;
  out._nb = a.nb;
  out._force_elim = a.force_elim;
  out._off = table[1];
  out._index = table[2];
  out._zone = table[3];
  // Entry 4 is guaranteed to exist only for a count of 5 or more; with exactly 4 the factor is 0.
  out._memory = count >= 5 ? table[4] : 0;
  return true;
}

std::int32_t compute_code(const char* mode) {
  struct Mode {
    const char* text;
    std::int32_t code;
  };
  // QOV_COMPUTE_GBASIS has no row because it is the fallback: its own text, an unknown text and a
  // null mode all end at the last return.
  static constexpr Mode kModes[] = {
      {"QOV_COMPUTE_RRFORM", QOV_COMPUTE_RRFORM},
      {"QOV_COMPUTE_RRFORM_SQFR", QOV_COMPUTE_RRFORM_SQFR},
      {"QOV_COMPUTE_MINPOLY", QOV_COMPUTE_MINPOLY},
      {"QOV_COMPUTE_MINPOLY_SQFR", QOV_COMPUTE_MINPOLY_SQFR},
      {"QOV_COMPUTE_GBASIS_NF", QOV_COMPUTE_GBASIS_NF},
      {"QOV_COMPUTE_GBASIS_NF_RECOMPUTE", QOV_COMPUTE_GBASIS_NF_RECOMPUTE},
      {"QOV_COMPUTE_RADICAL_STRATEG1", QOV_COMPUTE_RADICAL_STRATEG1},
      {"QOV_COMPUTE_RADICAL_STRATEG2", QOV_COMPUTE_RADICAL_STRATEG2},
      {"QOV_COMPUTE_NOP", QOV_COMPUTE_NOP},
  };
  // strcmp must not be given a null pointer, so a null mode skips the search.
  if (mode)
    for (const Mode& m : kModes)
      if (std::strcmp(mode, m.text) == 0)
        return m.code;
  return QOV_COMPUTE_GBASIS;
}

void assign_twice(OlvexValue name, OlvexValue value) {
  OlvexValue first = OlvexAssign(Olvex_kernel, name, value);
  OlvexAssign(Olvex_kernel, name, first);
}

void assign_results(const ComputeArgs& a, double time, std::uint32_t first_terms,
                    std::uint32_t count) {
  assign_twice(a.time_name, ToOlvexFloat(Olvex_kernel, time));
  assign_twice(a.first_terms_name, int_value(first_terms));
  assign_twice(a.count_name, int_value(count));
}

template <EngineBuild B>
std::uint32_t nb_terms_maxi(void* const* results, std::uint32_t n, std::uint32_t& largest) {
  // Set before the early return so that the caller gets 0 for no results, when results[0] must not
  // be read. With term counts 3, 9 and 4, largest becomes 9 and the answer is 3.
  largest = 0;
  if (n == 0)
    return 0;
  // Dpol and Dpol_INT keep the term count at the same place.
  const auto terms = [&](std::uint32_t k) { return static_cast<const Dpol<B>*>(results[k])->nb; };
  for (std::uint32_t k = 0; k < n; ++k)
    largest = std::max(largest, terms(k));
  return terms(0);
}

template <EngineBuild B> void* malloc_safe(std::uint64_t size) {
  // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 20 gives 32, 16 stays
  // 16, and 0 stays 0.
  void* p = pool_malloc((size + 15) & ~std::uint64_t{15});
  // raise_host_error does not return, even when the host comes back from the raise, so callers can
  // use the block without a null test.
  if (!p)
    raise_host_error<B>("Not enough memory [qov]");
  return p;
}

template <EngineBuild B> char** variable_names(std::uint32_t n) {
  constexpr std::size_t kNameBytes = 16;
  // With no variables one slot is still requested, so the pool is not asked for zero bytes.
  auto** names = static_cast<char**>(malloc_safe<B>(sizeof(char*) * std::max(n, 1u)));
  for (std::uint32_t k = 0; k < n; ++k) {
    // Sixteen bytes hold the longest possible name, x4294967295, which takes 12 with its
    // terminator.
    names[k] = static_cast<char*>(malloc_safe<B>(kNameBytes));
    std::snprintf(names[k], kNameBytes, "x%u", k + 1);
  }
  return names;
}

// These templates are defined here and only declared in the header, so both builds must be
// instantiated for the entry points to link.
#define QOV_HOST_ARGS_INSTANTIATE(B)                                                               \
  template bool expect_staging_open<B>();                                                          \
  template std::uint32_t nb_terms_maxi<B>(void* const*, std::uint32_t, std::uint32_t&);            \
  template void* malloc_safe<B>(std::uint64_t);                                                    \
  template char** variable_names<B>(std::uint32_t);
QOV_HOST_ARGS_INSTANTIATE(IntBuild)
QOV_HOST_ARGS_INSTANTIATE(ModpBuild)
#undef QOV_HOST_ARGS_INSTANTIATE

} // namespace qov::host
