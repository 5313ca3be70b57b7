// The engine's error stream as the Wz system sees it; alone in its file, so that the engine
// links it without the rest of the runtime.
#include "runtime/engine_streams.h"

extern "C" {
constinit FILE* Qov_stderr = nullptr;
}
