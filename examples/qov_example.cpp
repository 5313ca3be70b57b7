// Drives the engine as a host would.  Until a basis can be computed it shows the log sinks of
// both builds and the host-error path: printing goes to standard output through the stand-in
// host, and a fatal error inside a host call comes back as that call's raised error.
#include "engine/core/log.h"
#include "olvex/harness.h"

#include <cstdio>

int main() {
  Qov_verb_info = 4; // plain host printing
  Qov_int_Output("integer build: %d%% of the log sinks ready\n", 100);
  Qov_Output("prime-field build: modulo %u\n", 65521u);

  Qov_verb_info = 1; // host printing, folded after every ten pieces and before a "]"
  for (int step = 1; step <= 13; ++step)
    Qov_int_Infos("%d%%/", 5 * step);
  Qov_int_Infos("[%d]", 14);
  Qov_int_Output_string("\n");

  auto r = olvex::call_direct([] { Qov_int_Fatal("integer build: %s\n", "fatal path ready"); });
  std::printf("raised: %s", r.error.c_str());
  r = olvex::call_direct([] { qov::fatal<qov::ModpBuild>("prime-field build: %s\n", "ready"); });
  std::printf("raised: %s", r.error.c_str());
  return 0;
}
