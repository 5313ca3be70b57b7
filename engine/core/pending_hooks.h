// Narrow entry points from the low modules into the engine's writer and the replay recorder: the
// output writer and quiet flag, the recording line of reset_coeffs and the debug switch.  They
// forward to log.h and recorder.h, so the modules below need not include those.
#pragma once

#include "engine/base/build.h"

#include <cstdint>

namespace qov::hooks {

/// The quiet flag of the public interface (Qov_int_want_quiet / Qov_want_quiet).
template <EngineBuild B> inline constexpr int& want_quiet = g_engine<B>.want_quiet;

/// Writes a formatted message to the engine's output (Qov_int_Output / Qov_Output).
template <EngineBuild B> void output(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Recording line of reset_coeffs (integer build: the count; prime field: the prime too).
template <EngineBuild B> void record_reset_coeffs(std::uint32_t n, const std::uint32_t* primes);

/// The debug entries' call into the replay recorder (Qov_int_debug / Qov_debug): non-zero opens
/// a replay program, 0 closes it.
template <EngineBuild B> void debug(std::int32_t level);

} // namespace qov::hooks
