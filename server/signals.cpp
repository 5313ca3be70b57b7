// The handlers, the safe point, the status report and the statistics block of both builds.
#include "server/signals.h"

#include "algorithms/sucre.h"
#include "families/family.h"
#include "runtime/hooks.h"
#include "runtime/log.h"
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

struct FatalSignal {
  int number;
  const char* name;
};

// The fatal signals in the order they are installed; SIGEMT only where the system has it.
constexpr FatalSignal kFatalSignals[] = {
    {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"}, {SIGTRAP, "SIGTRAP"},
#ifdef SIGEMT
    {SIGEMT, "SIGEMT"},
#endif
    {SIGSYS, "SIGSYS"},   {SIGURG, "SIGURG"}, {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
    {SIGFPE, "SIGFPE"},   {SIGBUS, "SIGBUS"}, {SIGSEGV, "SIGSEGV"}, {SIGALRM, "SIGALRM"},
};
constexpr std::size_t kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// The fatal texts, made before the handlers are installed (the handler only writes them).
std::array<std::string, kFatalCount> fatal_texts;

void write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n <= 0)
      return;
    text += n;
    length -= static_cast<std::size_t>(n);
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
extern "C" void sigSIGTERM(int) {
  want_interupt = 1;
  if (signal_requests.waiting || signal_requests.terminate) {
    if (!signal_requests.quiet)
      write_all(signal_requests.log_fd, kExitText, sizeof kExitText - 1);
    _exit(0);
  }
  signal_requests.terminate = 1;
}
extern "C" void fatal_signal(int number) {
  for (std::size_t k = 0; k < kFatalCount; ++k)
    if (kFatalSignals[k].number == number)
      write_all(signal_requests.log_fd, fatal_texts[k].data(), fatal_texts[k].size());
  _exit(3);
}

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
  install_one(SIGUSR1, register_inter, true);
  install_one(SIGUSR2, info_request, true);
  install_one(SIGHUP, sig1, true);
  for (const FatalSignal& s : kFatalSignals)
    install_one(s.number, fatal_signal, false);
  install_one(SIGTERM, sigSIGTERM, true);
  wz_safe_point = &run_safe_point<B>;
}

template <class B> void Signals<B>::record_log() {
  std::fflush(log_output);
  signal_requests.log_fd = fileno(log_output);
  signal_requests.quiet = want_quiet != 0;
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
  if (signal_requests.terminate) {
    Inform(kExitText);
    Flush();
    finish();
  }
}

template <class B> void Signals<B>::finish() {
  BuildFlags& options = state_of<B>.options;
  if (WBUS* save = options.bin_save_file) {
    options.bin_save_file = nullptr;
    save->kill();
    delete save;
  }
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
