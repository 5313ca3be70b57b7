// Hooks the runtime calls into the text front end, empty in this system, and the safe point of
// the long computations. The front-end hooks are defined once, in runtime/hooks.cpp, so that the
// runtime links alone: the server's signal code uses them and must not define them again.
#pragma once

#include "runtime/options.h"

#include <cstdio>

/// Big-number memory report of the fatal path's closing report; prints nothing, returns 0.
int Wz_int_how_much_BigNum_I();
/// Garbage-collector report of the fatal path's closing report; does nothing.
void Wz_int_how_much_GC();
/// Closes every open message channel; called last by close_file; does nothing.
void Wz_int_close_all_bus();
/// Hands a stream opened by read_job to the text parser; does nothing.
void Wz_int_switch_buffer(FILE* stream, Boolean is_interactive, Boolean from_string);

/// Safe point of the long computations: null at load. The server sets it to write its status
/// report and to end on a termination request outside its signal handlers. The Buchberger loop
/// and its reductions call it at each of their checks of want_interupt.
extern void (*wz_safe_point)();

namespace qov::rt {

/// A check of want_interupt: runs the safe point first, when one is set.
[[nodiscard]] inline bool interrupt_requested() {
  if (void (*hook)() = wz_safe_point)
    hook();
  return want_interupt != 0;
}

} // namespace qov::rt
