// The servers' signal handling. The handlers only store to flags, or write(2) a text made before
// they were installed and _exit: the status report, the SIGHUP warning and the clean end on
// SIGTERM are carried out at the next safe point (the computations' hook wz_safe_point, the
// replay loop between two messages, the main between its steps). Also the status report
// info_inter, the statistics block display_stats and the prime-field build's empty hooks.
#pragma once

#include "runtime/bus.h"

#include <csignal>
#include <cstdio>

/// An extra status handler the report calls when set; nothing in this system sets it.
extern void (*handler_inter)();

/// The prime-field twins of the runtime's hooks: nothing calls them.
int Wz_how_much_BigNum_I();
void Wz_how_much_GC();
void Wz_close_all_bus();
void Wz_switch_buffer(FILE* stream, int is_interactive, int from_string);

namespace qov::server {

/// What the handlers leave for the next safe point.
struct SignalRequests {
  volatile std::sig_atomic_t report = 0;    ///< SIGUSR2: write the status report
  volatile std::sig_atomic_t hangup = 0;    ///< SIGHUP: write the warning
  volatile std::sig_atomic_t terminate = 0; ///< SIGTERM: end cleanly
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
  /// Makes the fatal texts and installs every handler (sigaction, in the servers' order), and
  /// sets wz_safe_point to this build's safe point.
  static void install();
  /// Records the log's descriptor and -quiet for the handlers (after the options).
  static void record_log();
  /// Carries out what the handlers asked for: the report, the warning, the clean end (which
  /// closes the -save file and exits 0).
  static void safe_point();
  /// The normal end of the server, every path's: the -save file complete and cut, then the
  /// runtime's process exit with status 0.
  [[noreturn]] static void finish();
  /// The status report of SIGUSR2.
  static void info_inter();
  /// The statistics block of -stats, on the log.
  static void display_stats(const typename B::Family::List* list);
};

} // namespace qov::server
