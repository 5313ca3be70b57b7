// Engine log sinks and writers: every engine message goes through info_Olvex to the sink chosen
// by the host (Qov_verb_info); the fatal path formats a message and raises it as a host error.
#pragma once

#include "engine/core/build.h"

extern "C" {
/// Log sink code shared by both builds: 1 host printing with folding, 2 user information,
/// 3 standard error, 4 plain host printing, anything else silent.
extern int Qov_verb_info;

/// Routes one message of either build to the current sink.
void info_Olvex(const char* text);
}

namespace qov {

/// Formats (at most 65535 characters) and ends the engine call with a host error of build B.
template <EngineBuild B>
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace qov
