// Host glue of both builds.
#include "engine/host/glue.h"

#include <cstdlib>

extern "C" {
OlvexKernel Olvex_kernel = nullptr;

void Qov_int_error_Olvex(const char* message) {
  OlvexRaiseError(Olvex_kernel, message);
  std::exit(1); // no host call to end: a program without a host stops here
}

void Qov_error_Olvex(const char* message) {
  OlvexRaiseError(Olvex_kernel, message);
  std::exit(1);
}
}
