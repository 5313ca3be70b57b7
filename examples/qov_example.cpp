// Drives the engine as a host would.  For now it exercises the host-error path of both builds.
#include "engine/core/log.h"
#include "olvex/harness.h"

#include <cstdio>

int main() {
  auto r = olvex::call_direct([] { qov::fatal<qov::IntBuild>("integer build: %s\n", "ready"); });
  std::printf("%s", r.error.c_str());
  r = olvex::call_direct([] { qov::fatal<qov::ModpBuild>("prime-field build: %s\n", "ready"); });
  std::printf("%s", r.error.c_str());
  return 0;
}
