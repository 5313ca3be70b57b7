// The servers' signal handling, the status report (info_inter) and the statistics block. The
// handlers only store to flags, or end the process with async-signal-safe calls (write(2) of a
// text made before they were installed, the -save file's cut_now, _exit; sigaction, sigprocmask
// and raise for the death by SIGINT); what they ask for is carried out at the next safe point:
// the computations' hook wz_safe_point (installed here), the replay loops between two messages,
// the main between its steps.
#pragma once

#include "runtime/bus.h"

#include <csignal>
#include <cstdio>

/// An extra status handler the report calls when set; nothing in this system sets it.
extern void (*handler_inter)();

/// The prime-field build's empty twins of the runtime's hooks: nothing calls them.
int Wz_how_much_BigNum_I();
void Wz_how_much_GC();
void Wz_close_all_bus();
void Wz_switch_buffer(FILE* stream, int is_interactive, int from_string);

namespace qov::server {

/// Seconds a termination or fatal request waits for a safe point before the handler ends the
/// process itself.
inline constexpr unsigned kEndGraceSeconds = 2;
/// Added to the signal's number for the status of a run that a termination ended as a failure
/// (the shell's status of a process that a signal ended: 143 for SIGTERM; 130 for SIGINT, whose
/// end kills the process by SIGINT itself and exits with this status only if it outlives it).
inline constexpr int kTerminatedStatus = 128;

/// What the handlers leave for the next safe point: the status report, the SIGHUP warning, the
/// clean end on SIGTERM and SIGINT and the fatal end of the signals that come from outside
/// (SIGQUIT, SIGALRM, SIGURG, SIGXCPU, SIGXFSZ). A request that meets no safe point within
/// kEndGraceSeconds (a computation without safe points), one made while the server waits for a
/// message, and a fault of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGTRAP)
/// end the process from the handler. SIGPIPE has a handler that does nothing, so that a reader
/// that went away makes the writes fail: the safe point then ends the run as any lost output of
/// the log or standard output (status kOutputFailedStatus). Every end but the normal one ends
/// the -save file with cut_now: kept when its first result is whole in it, removed otherwise; an
/// end with status 3 (a refusal, a fatal error or signal) keeps none, and the older file stays.
/// Every end of a termination by SIGINT, the safe point's and the handlers', then kills the
/// process by SIGINT (its default action restored), so that a shell stops the script that runs
/// the server at Ctrl-C; so does a SIGINT that comes during the normal end, after the last safe
/// point, once its files are whole (see finish). SIGTERM and the other ends keep their statuses.
struct SignalRequests {
  volatile std::sig_atomic_t report = 0;    ///< SIGUSR2: write the status report
  volatile std::sig_atomic_t hangup = 0;    ///< SIGHUP: write the warning
  volatile std::sig_atomic_t terminate = 0; ///< SIGTERM or SIGINT (its number): end cleanly
  /// Set while a -read or -file run has not written its result: SIGTERM then ends with
  /// kTerminatedStatus plus its number, not 0 (SIGINT always does).
  volatile std::sig_atomic_t result_pending = 0;
  /// A fatal signal from outside, to end with at the safe point: its place in the table of fatal
  /// signals plus one (0: none).
  volatile std::sig_atomic_t fatal = 0;
  /// Set while the alarm of kEndGraceSeconds runs for a pending end.
  volatile std::sig_atomic_t grace = 0;
  /// Set while the server blocks reading the next message of a channel: SIGTERM then ends at
  /// once from its handler.
  volatile std::sig_atomic_t waiting = 0;
  /// Recorded after the options: the log's descriptor and -quiet, read by the handlers.
  volatile std::sig_atomic_t log_fd = 1;
  volatile std::sig_atomic_t quiet = 0;
};

extern SignalRequests signal_requests;

/// Marks the blocking read of the next message for the scope.
class WaitingForMessage {
public:
  WaitingForMessage() { signal_requests.waiting = 1; }
  ~WaitingForMessage() { signal_requests.waiting = 0; }
  WaitingForMessage(const WaitingForMessage&) = delete;
  WaitingForMessage& operator=(const WaitingForMessage&) = delete;
};

template <class B> struct Signals {
  /// Makes the fatal texts and installs every handler (sigaction, in the servers' order), sets
  /// wz_safe_point to this build's safe point and registers the exit's death by SIGINT.
  static void install();
  /// Records the log's descriptor and -quiet for the handlers (after the options).
  static void record_log();
  /// Carries out what the handlers asked for: the report, the warning, the clean end (which
  /// closes the -save file and exits 0, or with kTerminatedStatus plus the signal's number; on
  /// SIGINT the process then dies by it once the exit is done), the fatal end of a signal from
  /// outside (the -save file closed, then Fatal, which flushes and closes the log: status 3). A
  /// write to the log or to standard output that failed (a reader gone, a full disk) ends the run
  /// here too: reported, the -save file ended as on a termination, status kOutputFailedStatus.
  static void safe_point();
  /// Closes the -save file (complete: it takes its name) and forgets it.
  static void close_save();
  /// The end of the -save file on every end but the normal one (cut_now), and forgets it. A
  /// refused end (status 3: a refusal, a fatal error, a fatal signal) leaves no new file, and
  /// the older file at the name stays.
  static void abandon_save(bool refused = false);
  /// Once the input has been read whole (a #read of the older save included): the file an older
  /// save left at the -save name is removed, so that a run that does not end normally leaves
  /// nothing there. A run that ends before keeps it, and so does a refused one (WBUS::remove_old
  /// keeps it aside until the end).
  static void input_read();
  /// A request of a peer's session begins: its message number has been read. An interrupt
  /// that came before it (SIGUSR1 while the server waited, or after the reply before) is
  /// forgotten, so that SIGUSR1 stops only the request it lands in; the one a pending end
  /// (SIGTERM, a fatal signal) set stays, for the end to stop what runs.
  static void request_begins();
  /// Marks a -read or -file run as not having written its result yet, and then as having
  /// written it (the run's normal end begins).
  static void result_pending();
  static void result_written();
  /// The normal end of the server, every path's: the -save file complete (a run that saved no
  /// result leaves no file at the name, and warns), the output streams checked
  /// (qov::rt::check_run_outputs), then the runtime's process exit with status 0 (or
  /// kOutputFailedStatus after an output file that could not be opened or written). A SIGINT
  /// from here to the process's end kills it by SIGINT instead of status 0, once the exit
  /// functions (the -savehist history's close) have run and the streams are flushed.
  [[noreturn]] static void finish();
  /// The status report of SIGUSR2.
  static void info_inter();
  /// The statistics block of -stats, on the log.
  static void display_stats(const typename B::Family::List* list);
};

} // namespace qov::server
