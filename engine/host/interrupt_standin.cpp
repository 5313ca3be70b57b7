// Stand-in interrupt glue: the flags only.
#include "engine/host/interrupt_standin.h"

extern "C" {
volatile std::sig_atomic_t Qov_int_stop_immediately_semaphore = 0;
volatile std::sig_atomic_t Qov_stop_immediately_semaphore = 0;
void Qov_int_checkInterrupt() {}
void Qov_checkInterrupt() {}
}
