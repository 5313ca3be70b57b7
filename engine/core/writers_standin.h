// Stand-in for the engine writers until the log sinks land: the row reduction's progress and log
// texts. Sink 3 (standard error) is honoured; every other sink is silent.
#pragma once

extern "C" {
void Qov_int_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Qov_int_Stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Qov_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Qov_Stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
