// Hooks the runtime calls into the text front end: empty in this system. The server's signal
// code owns them; they are defined once, in runtime/hooks.cpp, so that the runtime links alone.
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
