// Log and error writers, the fatal exit, timing, the Shell sorts and the string hash of the Wz
// system (one copy for both builds). Every writer flushes its stream and adds no newline of its
// own; the process-wide streams below are set at load by runtime/startup.cpp.
#pragma once

#include "runtime/options.h"

#include <cstdint>
#include <cstdio>

#define QOV_PRINTF(f, a) __attribute__((format(printf, f, a)))

// Process-wide streams and counters.
extern FILE* log_output;          // standard output at load: target of the writers below
extern FILE* remember_log_output; // standard output at load: exchanged by switch_Output
extern FILE* lisp_file;           // standard output at load: the Lisp printer's stream
extern int memo_interactive;      // copy of `interactive` taken at load
extern int Fatal_loop;            // 1 once the fatal path has been entered
extern float total_serveur;       // time reported by partner servers
extern float last_serv;           // total_serveur before its last addition

/// Formats to log_output, whatever want_quiet says.
void Output(const char* format, ...) QOV_PRINTF(1, 2);
/// One character to log_output.
void Outputc(char c);
/// The text unchanged (no formatting) to log_output; nothing while want_quiet is set.
void Inform(const char* text);
void Flush();
/// Formats to wz_stderr (standard error while wz_stderr is still null).
void Stderr(const char* format, ...) QOV_PRINTF(1, 2);
/// Formats to log_output, then " : " and the text of errno and a newline; leaves errno at 0.
void Perror(const char* format, ...) QOV_PRINTF(1, 2);
/// "#C Warning: " and the formatted text to log_output; the caller goes on.
void Warning(const char* format, ...) QOV_PRINTF(1, 2);
/// "Error: " and the formatted text to log_output; the caller goes on.
void Erreur(const char* format, ...) QOV_PRINTF(1, 2);
/// "#error (fatal): " and the formatted text to log_output, closing report, output files closed,
/// process ended with status 3; entered again while a fatal error is handled: status 5 at once.
[[noreturn]] void Fatal(const char* format, ...) QOV_PRINTF(1, 2);
/// The closing report of a fatal error (the report hooks while want_storage is set).
void last_info();
/// Closes each distinct open output stream once (standard streams are only flushed), then the
/// message channels.
void close_file();
/// Exchanges log_output and remember_log_output; returns the new log_output.
FILE* switch_Output();

// Time.
/// CPU time of the process (user plus system) in seconds, single precision.
[[nodiscard]] float delay();
/// Local date and time as "%a %b %e %H:%M:%S", no newline.
void show_date(FILE* stream);
void add_serveur(float seconds);
[[nodiscard]] float delay_serveur();
[[nodiscard]] float last_serveur();
/// User plus system clock ticks of the process, truncated to 32 bits.
[[nodiscard]] uint32_t ticks();
[[nodiscard]] float in_seconds(uint32_t t);
/// CPU time of the terminated children, in seconds.
[[nodiscard]] float child_delay();
[[nodiscard]] int processSize();

// Sorting and hashing.
/// In-place Shell sort with the gaps n/2, n/4, ..., 1; not stable.
void shell_sort(char** a, int n, int (*cmp)(char*, char*));
/// The same loop, exchanging while pred answers 0.
void shell_boolean_sort(void** a, int n, Boolean (*pred)(void*, void*));
/// Shell sort that shifts elements instead of exchanging them.
void improved_shell_sort(char** a, int n, int (*cmp)(char*, char*));
/// Hash of a variable or domain name: h = (256 h + c) mod 16777213 over the bytes taken as signed.
[[nodiscard]] uint32_t Hash_String(const char* s);

namespace qov::rt {

/// The only exit of the Wz system: ends the process with this status. Every other exit the
/// system needs (the fatal path, the readers that end the process) goes through here, so that a
/// library build can end the current call instead.
[[noreturn]] void exit_process(int status);

/// Called by exit_process in place of the exit while set (null: the process ends). A harness
/// that must outlive the system's exits (a fuzz target) throws from it; a handler that returns
/// lets the process end.
using ExitHandler = void (*)(int status);
void set_exit_handler(ExitHandler handler);

/// The fatal path after its message: closing report, output files closed, status 3.
[[noreturn]] void finish_fatal();

/// Status of a process that ended normally though an output file it was asked to write could
/// not be opened (reported where it happened; the run went on).
inline constexpr int kOutputFailedStatus = 6;
/// Records that an output file could not be opened: from then on a normal end (exit_process(0)
/// outside a library call) ends with kOutputFailedStatus. Async-signal-safe to read.
void note_output_failure();
[[nodiscard]] bool output_failed();
/// Forgets the record (a harness that runs many inputs in one process starts each afresh).
void forget_output_failure();
/// status, or kOutputFailedStatus for a normal end (0) after an output failure.
[[nodiscard]] int run_status(int status);

} // namespace qov::rt
