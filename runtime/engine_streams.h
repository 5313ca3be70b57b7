// The stream the Groebner engine lends to the Wz system: the prime-field engine's error stream.
// Null at load; the prime-field engine's init_urgent sets it. Readers fall back on the Wz error
// stream while it is null (the integer build's runs never start the prime-field engine).
#pragma once

#include <cstdio>

extern "C" {
extern FILE* Qov_stderr;
}
