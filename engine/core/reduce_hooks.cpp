// The interrupt poll and the zero-row hook of both builds.
#include "engine/core/reduce_hooks.h"

#include "engine/host/glue.h"

extern "C" {
int Qov_int_stop_immediately() {
  Qov_int_checkInterrupt();
  return Qov_int_stop_immediately_semaphore;
}

int Qov_stop_immediately() {
  Qov_checkInterrupt();
  return Qov_stop_immediately_semaphore;
}

void Qov_int_mark_useless(int, int) {}
void Qov_mark_useless(int, int) {}
}
