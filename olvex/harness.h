// Test harness of the stand-in host: runs engine code as inside a host call, so that a raised
// host error ends that call (as a C++ exception caught here) instead of the process.
#pragma once

#include "olvex/olvex_api.h"

#include <string>
#include <utility>

namespace olvex {

/// Thrown by the raise operations while a host call is active; carries the raised template.
struct HostError {
  std::string text;
};

/// The kernel handle the stand-in hands to entries.
OlvexKernel kernel();

/// Marks a host call as active for its lifetime (raises throw HostError instead of printing).
class ScopedHostCall {
public:
  ScopedHostCall();
  ~ScopedHostCall();
  ScopedHostCall(const ScopedHostCall&) = delete;
  ScopedHostCall& operator=(const ScopedHostCall&) = delete;
};

/// True while some ScopedHostCall is alive.
bool host_call_active();

struct DirectResult {
  bool raised = false;
  std::string error; ///< the raised text when raised
};

/// Runs f as a direct C call inside a host-call scope and reports a raise.
template <class F> DirectResult call_direct(F&& f) {
  ScopedHostCall scope;
  try {
    std::forward<F>(f)();
  } catch (const HostError& e) {
    return {true, e.text};
  }
  return {};
}

} // namespace olvex
