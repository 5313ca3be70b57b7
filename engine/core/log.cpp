// Engine writers shared by both builds.
#include "engine/core/log.h"
#include "engine/host/glue.h"

#include <cstdarg>
#include <cstdio>

extern "C" {
int Qov_verb_info = 0;

// Sink 3 (standard error); the host sinks come with the host printers.
void info_Olvex(const char* text) {
  if (Qov_verb_info == 3) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
}
}

namespace qov {

template <EngineBuild B> void fatal(const char* format, ...) {
  static char buffer[65536];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if constexpr (B::kInteger)
    Qov_int_error_Olvex(buffer);
  else
    Qov_error_Olvex(buffer);
  __builtin_unreachable();
}

template void fatal<IntBuild>(const char*, ...);
template void fatal<ModpBuild>(const char*, ...);

} // namespace qov
