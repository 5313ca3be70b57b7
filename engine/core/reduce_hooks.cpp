// The interrupt poll and the zero-row hook of both builds.
#include "engine/core/reduce_hooks.h"

#include "engine/base/glue.h"
#include "qov_export.h"

extern "C" {
QOV_EXPORT int Qov_int_stop_immediately() {
  Qov_int_checkInterrupt();
  return Qov_int_stop_immediately_semaphore;
}

QOV_EXPORT int Qov_stop_immediately() {
  Qov_checkInterrupt();
  return Qov_stop_immediately_semaphore;
}

QOV_EXPORT void Qov_int_mark_useless(int, int) {}
QOV_EXPORT void Qov_mark_useless(int, int) {}
}
