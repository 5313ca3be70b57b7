// The handlers, the safe point, the status report and the statistics block of both builds.
#include "server/signals.h"

#include "algorithms/sucre.h"
#include "families/family.h"
#include "runtime/files.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
#include "runtime/printer.h"
#include "server/build_state.h"
#include "server/build_traits.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

void (*handler_inter)() = nullptr;

int Wz_how_much_BigNum_I() {
  return 0;
}
void Wz_how_much_GC() {}
void Wz_close_all_bus() {}
void Wz_switch_buffer(FILE*, int, int) {}

namespace qov::server {

SignalRequests signal_requests;

namespace {

constexpr char kExitText[] = "Exit serveur \n";
/// The status of a refusal or a fatal error (Fatal, a fatal signal).
constexpr int kRefusedStatus = 3;

struct FatalSignal {
  int number;
  const char* name;
  /// Sent by another process or by the system (not a fault of the program itself): the end is
  /// made at the next safe point, where everything can be closed.
  bool from_outside;
};

// The fatal signals in the order they are installed; SIGEMT only where the system has it.
constexpr FatalSignal kFatalSignals[] = {
    {SIGQUIT, "SIGQUIT", true},  {SIGILL, "SIGILL", false},  {SIGTRAP, "SIGTRAP", false},
#ifdef SIGEMT
    {SIGEMT, "SIGEMT", false},
#endif
    {SIGSYS, "SIGSYS", false},   {SIGURG, "SIGURG", true},   {SIGXCPU, "SIGXCPU", true},
    {SIGXFSZ, "SIGXFSZ", true},  {SIGFPE, "SIGFPE", false},  {SIGBUS, "SIGBUS", false},
    {SIGSEGV, "SIGSEGV", false}, {SIGALRM, "SIGALRM", true},
};
constexpr std::size_t kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// The fatal texts, made before the handlers are installed (the handler only writes them).
std::array<std::string, kFatalCount> fatal_texts;

/// The -save file's end from a handler (cut_now; refused for an end with status 3), for the
/// build that installed the handlers.
void (*cut_save)(bool refused) = nullptr;
template <class B> void cut_save_of(bool refused) {
  if (WBUS* save = state_of<B>.options.bin_save_file)
    save->cut_now(refused);
}

/// The status the process exits with, recorded by the runtime's exit (-1 before it).
volatile std::sig_atomic_t exit_status = -1;

/// Every process exit: its status recorded, and the -save file ended as every end but the
/// normal one ends it (the normal end has closed it first): a fatal error, a usage error,
/// -version.
template <class B> void abandon_save_at_exit(int status) {
  exit_status = status;
  Signals<B>::abandon_save(status == kRefusedStatus);
}

/// The status of a termination: kTerminatedStatus plus the signal's number for SIGINT (Ctrl-C is
/// never a success; the status of a run that outlives its death by SIGINT) and for SIGTERM before
/// a -read or -file run's result; otherwise (SIGTERM of a channel server, a sample run, a replay
/// or a written result) 0. Async-signal-safe.
int termination_status() {
  const int number = static_cast<int>(signal_requests.terminate);
  const bool failed = number == SIGINT || signal_requests.result_pending != 0;
  return qov::rt::run_status(failed ? kTerminatedStatus + number : 0);
}

/// Whether a write to the run's output (the log, standard output) has failed: the streams'
/// error flags, read without their locks (the server has one thread, and this runs at every
/// safe point of the computations).
bool output_lost() {
  return (log_output != nullptr && ferror_unlocked(log_output) != 0) ||
         ferror_unlocked(stdout) != 0;
}

/// The signal a termination by SIGINT ends the process by (0 for any other end): a shell that
/// runs the server tells a program that died by SIGINT from one that exited, and stops its script
/// at Ctrl-C only for the first.
int dies_by() {
  return signal_requests.terminate == SIGINT ? SIGINT : 0;
}

/// Gives the signal its default action back. Async-signal-safe.
void restore_default(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  (void)sigaction(number, &action, nullptr);
}

/// Kills the process by the signal with its default action. The signal is blocked while its own
/// handler runs: it is unblocked here. Returns only when the process outlives it.
/// Async-signal-safe.
void die_by(int number) {
  restore_default(number);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  (void)sigprocmask(SIG_UNBLOCK, &set, nullptr);
  (void)raise(number);
}

/// The signal the safe point's end of a termination dies by once the exit is done (0: none).
volatile std::sig_atomic_t die_at_exit_by = 0;
/// Set once SIGINT has the servers' handler (not ignored from the start).
volatile std::sig_atomic_t interrupt_handled = 0;
/// Set as the normal end begins: no safe point comes after it.
volatile std::sig_atomic_t normal_end = 0;

/// Registered by install, before any exit function of the run (the -savehist history's close),
/// so it runs after them: the streams flushed as the exit flushes them (a process that a signal
/// kills flushes nothing), then the death by the signal. A process that outlives it ends with the
/// exit's status. A normal end that would exit with status 0 is whole once the streams are
/// flushed: from there on SIGINT has its default action, so that a Ctrl-C up to the exit itself
/// kills the process, and one that came while the run ended (which no safe point saw) kills it
/// here. A pending SIGTERM or fatal signal keeps its own end.
extern "C" void die_at_exit() {
  int number = die_at_exit_by;
  const bool whole_end = number == 0 && normal_end && exit_status == 0 && interrupt_handled &&
                         signal_requests.terminate != SIGTERM && signal_requests.fatal == 0;
  if (number == 0 && !whole_end)
    return;
  std::fflush(nullptr);
  if (whole_end) {
    restore_default(SIGINT);
    // Read once the default is back: a SIGINT before it was caught and is seen here.
    if (signal_requests.terminate == SIGINT)
      number = SIGINT;
  }
  if (number != 0)
    die_by(number);
}

void write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n <= 0)
      return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

/// The end from a handler: the text on the log, the -save file cut to what was written, then the
/// death by the signal killed_by (0: none) or the status.
[[noreturn]] void end_now(int status, const char* text, std::size_t length, int killed_by = 0) {
  if (text != nullptr)
    write_all(signal_requests.log_fd, text, length);
  if (cut_save != nullptr)
    cut_save(status == kRefusedStatus);
  if (killed_by != 0)
    die_by(killed_by);
  _exit(status);
}

/// The pending end (a fatal signal first, else the termination), made from the handler.
[[noreturn]] void end_pending_now() {
  if (const std::sig_atomic_t k = signal_requests.fatal; k > 0) {
    const std::string& text = fatal_texts[static_cast<std::size_t>(k - 1)];
    end_now(kRefusedStatus, text.data(), text.size());
  }
  end_now(termination_status(), signal_requests.quiet ? nullptr : kExitText, sizeof kExitText - 1,
          dies_by());
}

/// Leaves the end to the next safe point: the computations stop at their next check (which runs
/// the safe point first), and the alarm ends the process from its handler when none comes.
void defer_end() {
  want_interupt = 1;
  if (!signal_requests.grace) {
    signal_requests.grace = 1;
    (void)alarm(kEndGraceSeconds);
  }
}

extern "C" void register_inter(int) {
  want_interupt = 1;
}
extern "C" void info_request(int) {
  signal_requests.report = 1;
}
extern "C" void sig1(int) {
  signal_requests.hangup = 1;
}
extern "C" void sigSIGTERM(int number) {
  const bool again = signal_requests.terminate != 0;
  if (!again)
    signal_requests.terminate = number;
  if (signal_requests.waiting || again)
    end_pending_now();
  defer_end();
}
extern "C" void fatal_signal(int number) {
  if (number == SIGALRM && signal_requests.grace)
    end_pending_now(); // the alarm of a pending end: no safe point came
  for (std::size_t k = 0; k < kFatalCount; ++k) {
    if (kFatalSignals[k].number != number)
      continue;
    if (!kFatalSignals[k].from_outside)
      end_now(kRefusedStatus, fatal_texts[k].data(), fatal_texts[k].size());
    const bool again = signal_requests.fatal != 0;
    if (!again)
      signal_requests.fatal = static_cast<std::sig_atomic_t>(k + 1);
    if (signal_requests.waiting || again)
      end_pending_now();
    defer_end();
    return;
  }
  _exit(kRefusedStatus);
}
/// A reader that went away: the write that raised it fails (EPIPE), and the failure is the
/// output's (status 6), found where the stream is checked.
extern "C" void broken_pipe(int) {}

void install_one(int number, void (*handler)(int), bool restart) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  if (sigaction(number, &action, nullptr) != 0)
    Fatal("cannot install the handler of signal %d\n", number);
}

template <class B> void run_safe_point() {
  Signals<B>::safe_point();
}

} // namespace

template <class B> void Signals<B>::install() {
  for (std::size_t k = 0; k < kFatalCount; ++k)
    fatal_texts[k] =
        std::string("#error (fatal): server received signal ") + kFatalSignals[k].name + " !\n";
  cut_save = &cut_save_of<B>;
  install_one(SIGUSR1, register_inter, true);
  install_one(SIGUSR2, info_request, true);
  install_one(SIGHUP, sig1, true);
  // A fatal signal from outside returns to the interrupted code, like SIGTERM.
  for (const FatalSignal& s : kFatalSignals)
    install_one(s.number, fatal_signal, s.from_outside);
  install_one(SIGTERM, sigSIGTERM, true);
  // Ctrl-C ends a run as SIGTERM does; a SIGINT ignored from the start (a background job of a
  // script, nohup) stays ignored.
  struct sigaction inherited {};
  if (sigaction(SIGINT, nullptr, &inherited) != 0 || inherited.sa_handler != SIG_IGN) {
    install_one(SIGINT, sigSIGTERM, true);
    interrupt_handled = 1;
  }
  // A handler, not SIG_IGN: the processes the server starts get the default back.
  install_one(SIGPIPE, broken_pipe, true);
  wz_safe_point = &run_safe_point<B>;
  qov::rt::set_exit_handler(&abandon_save_at_exit<B>);
  if (std::atexit(&die_at_exit) != 0)
    Fatal("cannot register the end by SIGINT\n");
}

template <class B> void Signals<B>::record_log() {
  std::fflush(log_output);
  signal_requests.log_fd = fileno(log_output);
  signal_requests.quiet = want_quiet != 0;
}

template <class B> void Signals<B>::close_save() {
  BuildFlags& options = state_of<B>.options;
  if (WBUS* save = options.bin_save_file) {
    // Forgotten only once killed: a write that fails in kill is fatal, and the fatal path's
    // abandon_save then ends the channel as any other unfinished end.
    save->kill();
    options.bin_save_file = nullptr;
    delete save;
  }
}

template <class B> void Signals<B>::abandon_save(bool refused) {
  BuildFlags& options = state_of<B>.options;
  if (WBUS* save = options.bin_save_file) {
    options.bin_save_file = nullptr;
    save->cut_now(refused);
    delete save;
  }
}

template <class B> void Signals<B>::input_read() {
  if (WBUS* save = state_of<B>.options.bin_save_file)
    save->remove_old();
}

template <class B> void Signals<B>::request_begins() {
  if (!signal_requests.terminate && !signal_requests.fatal)
    want_interupt = 0;
}

template <class B> void Signals<B>::result_pending() {
  signal_requests.result_pending = 1;
}

template <class B> void Signals<B>::result_written() {
  signal_requests.result_pending = 0;
}

template <class B> void Signals<B>::safe_point() {
  if (signal_requests.report) {
    signal_requests.report = 0;
    info_inter();
  }
  if (signal_requests.hangup) {
    signal_requests.hangup = 0;
    Warning("server received signal %s !\n", "SIGHUP");
  }
  if (output_lost()) {
    // Output that no one reads is not computed further.
    (void)alarm(0);
    signal_requests.grace = 0;
    qov::rt::check_run_outputs();
    abandon_save();
    qov::rt::exit_process(qov::rt::kOutputFailedStatus);
  }
  if (!signal_requests.fatal && !signal_requests.terminate)
    return;
  // The end is made here: the alarm of the handlers' own end is not needed.
  (void)alarm(0);
  signal_requests.grace = 0;
  Pretty.flush();
  abandon_save(signal_requests.fatal > 0); // the fatal end's status is 3
  if (const std::sig_atomic_t k = signal_requests.fatal; k > 0)
    Fatal("server received signal %s !\n", kFatalSignals[static_cast<std::size_t>(k - 1)].name);
  Inform(kExitText);
  qov::rt::check_run_outputs();
  die_at_exit_by = dies_by();
  qov::rt::exit_process(termination_status());
}

template <class B> void Signals<B>::finish() {
  normal_end = 1;
  const BuildFlags& options = state_of<B>.options;
  if (options.bin_save_file != nullptr && options.bin_save_file->wrote_nothing()) {
    Warning("-save %s: this run writes no result to save, so no file is left at that name\n",
            options.bin_save_name);
    input_read();
    abandon_save();
  }
  close_save();
  qov::rt::check_run_outputs();
  qov::rt::exit_process(0);
}

template <class B> void Signals<B>::info_inter() {
  Inform("Info sur le serveur: ");
  show_date(log_output);
  Inform(B::kInfoLine);
  if (const qov::fam::StatusHandler handler = B::sucre_handler())
    handler();
  if (handler_inter)
    handler_inter();
  else
    Inform("   aucune autre info disponible (USR1 pour essayer d'interompre)\n");
  Flush();
}

template <class B> void Signals<B>::display_stats(const typename B::Family::List* list) {
  using I = typename B::Family;
  auto* l = const_cast<typename I::List*>(list);
  std::uint32_t longest = 0;
  for (const auto* c = l; c; c = c->next)
    longest = std::max(longest, qov::fam::TermPool<I>::size(c->element));
  Output("Statistiques:\n");
  Output("  Nombre de polynomes %u\n", qov::fam::ListPool<I>::size(l));
  Output("  Longueur du plus grand polynome %u\n", longest);
  Output("  Taille du plus grand entier %u\n", static_cast<unsigned>(size(l)));
  Output("  log du plus grand entier %f\n", static_cast<double>(static_cast<float>(estime_log(l))));
}

template struct Signals<IntServer>;
template struct Signals<ModpServer>;

} // namespace qov::server
