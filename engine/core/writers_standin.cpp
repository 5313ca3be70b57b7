// Stand-in engine writers: standard error under sink 3, nothing otherwise.
#include "engine/core/writers_standin.h"

#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>

namespace {
// The sink is read at each call, so a change applies from the next message. args is consumed here
// and cannot be read again by the caller.
void write_sink3(const char* format, va_list args) {
  if (Qov_verb_info != 3)
    return;
  std::vfprintf(stderr, format, args);
  std::fflush(stderr);
}
} // namespace

extern "C" {
// Variable arguments cannot be passed on as they are, so each writer wraps them in a va_list that
// it opens and closes itself.
#define QOV_STANDIN_WRITER(name)                                                                   \
  void name(const char* format, ...) {                                                             \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    write_sink3(format, args);                                                                     \
    va_end(args);                                                                                  \
  }
// All four names behave alike here.
QOV_STANDIN_WRITER(Qov_int_Output)
QOV_STANDIN_WRITER(Qov_int_Stderr)
QOV_STANDIN_WRITER(Qov_Output)
QOV_STANDIN_WRITER(Qov_Stderr)
#undef QOV_STANDIN_WRITER
}
