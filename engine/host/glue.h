// Host glue the engine calls from below: raising host errors, interrupts, GMP allocators.
#pragma once

#include "olvex/olvex_api.h"

extern "C" {
/// The host's kernel handle, kept by every entry that receives one (both builds).
extern OlvexKernel Olvex_kernel;

/// Raise the message as a host error of each build; never returns.
[[noreturn]] void Qov_int_error_Olvex(const char* message);
[[noreturn]] void Qov_error_Olvex(const char* message);
}
