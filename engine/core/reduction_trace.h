// Reduction trace of the integer build (one per process): the first pass of a multi-modular run
// records, per row to reduce, "+" and the row's span when it becomes a pivot or "*" when it
// vanishes; later passes replay it and skip the rows recorded as vanishing.
#pragma once

#include <cstdint>

extern "C" {
/// 1: the current pass writes the trace; 0: it replays it.
extern std::int32_t simul_write;
/// 1: the trace is neither replayed nor written (the strong minimal-basis matrix).
extern std::int32_t Qov_int_want_ignore_simulin;
/// The prime-field twin; that build never reads or writes a trace.
extern std::int32_t Qov_want_ignore_simulin;
/// Start of a pass: rewinds the trace and, in a writing pass, clears it.
void Qov_int_reset_simulation();
/// The prime-field build has no trace: does nothing.
void Qov_reset_simulation();
}

namespace qov {

/// The trace of the integer build, in memory from the system allocator (it outlives memory
/// resets).
struct ReductionTrace {
  char* text = nullptr; ///< capacity + 1 bytes, NUL-terminated
  std::uint32_t capacity = 0;
  std::uint32_t index = 0; ///< read or write position
  std::uint32_t last = 0;  ///< value read at the first prime, reused by the others
};

/// Appends text and value ("%s%u", or text alone for value 0) when batch_index is 0 and the pass
/// writes the trace. The buffer grows as needed.
void simul_out(const char* text, std::uint32_t value, std::uint32_t batch_index);

/// Next entry for the row being reduced modulo prime batch_index: 0 for a row recorded as
/// vanishing, its recorded span otherwise, 1 past the end or without replay. Primes after the
/// first reuse the value read for the first.
[[nodiscard]] std::uint32_t next_syz_non_zero(std::uint32_t batch_index);

/// Rewinds the read and write position (first row reduction of the process).
void rewind_simulation();

/// The trace text written so far (tests and traces).
[[nodiscard]] const char* simulation_text();

} // namespace qov
