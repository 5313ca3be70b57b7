// The stand-in host's operations.  Only the error path exists so far.
#include "olvex/harness.h"

#include <cstdio>

namespace olvex {
namespace {
int g_active_calls = 0;
struct OlvexKernelPlaceholder {
} g_kernel_object;
} // namespace

OlvexKernel kernel() { return reinterpret_cast<OlvexKernel>(&g_kernel_object); }
ScopedHostCall::ScopedHostCall() { ++g_active_calls; }
ScopedHostCall::~ScopedHostCall() { --g_active_calls; }
bool host_call_active() { return g_active_calls > 0; }

} // namespace olvex

extern "C" void OlvexRaiseError(OlvexKernel, const char* text) {
  if (olvex::host_call_active())
    throw olvex::HostError{text};
  std::fprintf(stderr, "Error, %s\n", text);
}
