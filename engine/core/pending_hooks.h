// Hooks into layers that later work fills in: the engine's output writer and quiet flag, the
// replay recorder's line for reset_coeffs and its debug switch.  Each is a named no-op (or a
// plain default) until its owner replaces it.
#pragma once

#include "engine/core/build.h"

#include <cstdint>

namespace qov::hooks {

/// The quiet flag of the public interface (Qov_int_want_quiet / Qov_want_quiet).
template <EngineBuild B> inline constinit int want_quiet = 0;

/// Writes a formatted message to the engine's output (Qov_int_Output / Qov_Output).
template <EngineBuild B> void output(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Recording line of reset_coeffs (integer build: the count; prime field: the prime too).
template <EngineBuild B> void record_reset_coeffs(std::uint32_t n, const std::uint32_t* primes);

/// The debug entries' call into the replay recorder (Qov_int_debug / Qov_debug): non-zero opens
/// a replay program, 0 closes it.
template <EngineBuild B> void debug(std::int32_t level);

} // namespace qov::hooks
