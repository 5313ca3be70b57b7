// Host-argument helpers shared by the entry points of both builds: argument counts, integer and
// table checks with the host's error texts, the twelve arguments of the compute and Hilbert
// entries, the option table, the mode texts, result assignment and the names of the variables.
// A helper that raises answers false (or null): the host normally ends the call inside the
// raise, and a host that returns gets an entry that stops at once.
#pragma once

#include "call_qov.h"
#include "engine/base/build.h"
#include "engine/base/glue.h"
#include "olvex/olvex_api.h"

#include <cstdint>

namespace qov::host {

/// Raises text with no, one or two host values; always answers false.
bool raise(const char* text);
bool raise(const char* text, OlvexValue a);
bool raise(const char* text, OlvexValue a, OlvexValue b);
/// Raises text with one host integer.
bool raise(const char* text, long value);

/// Argument k (from 1) of the host's argument sequence.
[[nodiscard]] inline OlvexValue arg(OlvexValue* args, long k) {
  return args[k];
}

/// The host's NULL and a host integer.
[[nodiscard]] OlvexValue null_value();
[[nodiscard]] OlvexValue int_value(long v);

/// Stores the kernel (shared by both builds) and answers the number of arguments.
long begin_entry(OlvexKernel kv, OlvexValue* args);

/// The kernel of one call that must not be kept (the debug entry): current for the scope, the
/// stored one put back afterwards, a raise unwinding through it included.
class BorrowedKernel {
public:
  explicit BorrowedKernel(OlvexKernel kv) : saved_(Olvex_kernel) { Olvex_kernel = kv; }
  ~BorrowedKernel() { Olvex_kernel = saved_; }
  BorrowedKernel(const BorrowedKernel&) = delete;
  BorrowedKernel& operator=(const BorrowedKernel&) = delete;

private:
  OlvexKernel saved_;
};

/// count == expected, else raises "%-1 arguments expected" with expected.
bool expect_arg_count(long count, long expected);

/// Arguments 1..count are host integers that fit 32 bits, else raises "integer expected for %-1
/// argument, instead got %2" with the first bad position and the argument.
bool expect_integer_args(OlvexValue* args, long count);

/// Argument k read as a 32-bit integer (the host raises when it is not one).
[[nodiscard]] std::int32_t int_arg(OlvexValue* args, long k);

/// The staging array of B is open (global_nb is not -1), else raises "Incorrect index".
template <EngineBuild B> bool expect_staging_open();

/// The arguments of the compute and Hilbert entries (host argument k in the comments).
struct ComputeArgs {
  OlvexValue time_name, first_terms_name, count_name; ///< 1, 2, 3
  std::int32_t verb = 0;                              ///< 5: log sink code
  std::int32_t step = 0;                              ///< 6: primes per pass
  std::int32_t block = 0;                             ///< 7: block parameter
  std::int32_t restriction = 0;                       ///< 8: restriction flag
  const char* mode = "";                              ///< 9: mode text
  std::int32_t nb = 0;                                ///< 10 (compute only)
  std::int32_t force_elim = 0;                        ///< 11 (compute only)
  const std::int32_t* options = nullptr;              ///< 12 (compute only): table data
  std::uint64_t options_size = 0;                     ///< elements of the option table
};

inline constexpr long kComputeArgCount = 12;

/// Checks the count (raising the compute or the Hilbert text) and reads arguments 1 to 9, and
/// for the compute entry 10 to 12 (argument 12 through integer32_table_data).
bool read_compute_args(OlvexValue* args, long count, bool hilbert, ComputeArgs& out);

/// The data of an INTEGER32 table (data type 4, element type the host's NULL), else raises
/// "array is not of type INTEGER32" and answers null.
const std::int32_t* integer32_table_data(OlvexValue table);

/// The data block of a host table (never null: an empty table answers a dummy block).
[[nodiscard]] std::int32_t* table_data(OlvexValue table);

/// Number of elements of a host table.
[[nodiscard]] std::uint64_t table_size(OlvexValue table);

/// A table of size elements given as argument position holds at least needed, else raises
/// "rtable of at least %1 entries expected for parameter %2" with needed and position: the host
/// tables' sizes bound every read and write of their data.
bool expect_table_holds(std::uint64_t size, std::uint64_t needed, long position);

/// The options record from the option table {count, offset of primes, hash-table index, zone
/// size, memory factor}: a count below 4 raises "Incorrect number of options for this version of
/// the interface !" (an empty table counts as 0); a count above 5 warns on standard error;
/// standard error is flushed either way.  The table must hold min(count, 5) entries.
bool read_options(const ComputeArgs& a, std::int32_t compute, sQOV_Comp_Desc& out);

/// Compute code of a mode text (exact comparison; any other text is QOV_COMPUTE_GBASIS).
[[nodiscard]] std::int32_t compute_code(const char* mode);

/// Assigns value to name the host's way: the value, then what the first assignment answered.
void assign_twice(OlvexValue name, OlvexValue value);

/// The compute entries' answers: the time, the first result's term count and the number of
/// results go to the three names.
void assign_results(const ComputeArgs& a, double time, std::uint32_t first_terms,
                    std::uint32_t count);

/// Term count of the first of n results (0 for none); the largest term count goes to largest.
template <EngineBuild B>
[[nodiscard]] std::uint32_t nb_terms_maxi(void* const* results, std::uint32_t n,
                                          std::uint32_t& largest);

/// size bytes, rounded up to 16, from the engine's allocator (given back at the next memory
/// reset); when none is left the build's host error "Not enough memory [qov]".
template <EngineBuild B> [[nodiscard]] void* malloc_safe(std::uint64_t size);

/// Names "x1", "x2", ... for n variables, each in its own 16-byte block from malloc_safe; the
/// table itself too.  The names live until the next memory reset.
template <EngineBuild B> [[nodiscard]] char** variable_names(std::uint32_t n);

} // namespace qov::host
