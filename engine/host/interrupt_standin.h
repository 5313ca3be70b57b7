// Stand-in for the host's interrupt glue until it lands: the SIGINT flags of both builds and
// polls that do nothing.
#pragma once

#include <csignal>

extern "C" {
extern volatile std::sig_atomic_t Qov_int_stop_immediately_semaphore;
extern volatile std::sig_atomic_t Qov_stop_immediately_semaphore;
void Qov_int_checkInterrupt();
void Qov_checkInterrupt();
}
