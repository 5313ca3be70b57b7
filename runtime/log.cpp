// Writers, fatal path, time functions, Shell sorts and the string hash of the Wz system.
#include "runtime/log.h"
#include "runtime/hooks.h"
#include "runtime/library_call.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/times.h>
#include <unistd.h>

// Writes text to the log streams and ends runs through exit_process, which throws LibraryError
// while a LibraryCall scope is open and otherwise calls the exit handler and then std::exit. Fatal
// stores its text in pending_message and exit_process moves it into the error, so the text has to
// be stored before the exit call. The scope depth, the pending message and the output-failure flag
// are globals that these functions share. The timing functions, the Shell sorts and the string
// hash stand apart from that path.
constinit int Fatal_loop = 0;
constinit float total_serveur = 0;
constinit float last_serv = 0;

namespace qov::rt {
namespace {

// Formats with an optional fixed prefix onto stream, then flushes it.
void write_formatted(FILE* stream, const char* prefix, const char* format, va_list args) {
  if (prefix != nullptr)
    std::fputs(prefix, stream);
  std::vfprintf(stream, format, args);
  std::fflush(stream);
}

bool is_standard_stream(FILE* f) {
  return f == stdin || f == stdout || f == stderr;
}

constinit ExitHandler g_exit_handler = nullptr;

// Open library-call scopes, and the message of the fatal error that is ending the current one.
constinit int g_library_depth = 0;
// A function-local static is built on first use, so a fatal error raised while other globals are
// still being constructed finds a valid string.
std::string& pending_message() {
  static std::string text;
  return text;
}

} // namespace

LibraryCall::LibraryCall() : squarefree_(want_squarefreeform), mingbasis_(want_mingbasis_only) {
  ++g_library_depth;
}

// Also runs while LibraryError unwinds the entry, so the depth and both flags are back in place
// before the host's handler sees the error.
LibraryCall::~LibraryCall() {
  --g_library_depth;
  want_squarefreeform = squarefree_;
  want_mingbasis_only = mingbasis_;
}

bool in_library_call() {
  return g_library_depth > 0;
}

// The message is kept only inside a scope; outside one nothing would consume it.
void exit_with_message(int status, const char* message) {
  if (g_library_depth > 0)
    pending_message() = message;
  exit_process(status);
}

void end_call_bad_prime(const std::string& message, bool no_shape) {
  throw LibraryError(3, message, true, no_shape);
}

void set_exit_handler(ExitHandler handler) {
  g_exit_handler = handler;
}

namespace {
// A volatile sig_atomic_t can be read from a signal handler.
constinit volatile std::sig_atomic_t g_output_failed = 0;
} // namespace

void note_output_failure() {
  g_output_failed = 1;
}

bool output_failed() {
  return g_output_failed != 0;
}

void forget_output_failure() {
  g_output_failed = 0;
}

// Only a normal end is changed: after a failure 0 becomes 6, while 3 stays 3.
int run_status(int status) {
  return status == 0 && g_output_failed != 0 ? kOutputFailedStatus : status;
}

void exit_process(int status) {
  if (g_library_depth > 0) {
    // The call ends, not the process: the host's streams stay open.
    std::string message = std::move(pending_message());
    // A moved-from string has unspecified contents; clearing it keeps this text out of a later
    // exit that has no message.
    pending_message().clear();
    throw LibraryError(status, std::move(message));
  }
  status = run_status(status);
  // The handler receives the adjusted status. It may throw to keep the process alive; if it
  // returns, std::exit follows.
  if (g_exit_handler != nullptr)
    g_exit_handler(status);
  std::exit(status);
}

// Inside a scope the throw comes before close_file, so the host's streams are not closed.
void finish_fatal() {
  if (g_library_depth > 0)
    exit_process(3);
  last_info();
  close_file();
  exit_process(3);
}

} // namespace qov::rt

void Output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  qov::rt::write_formatted(log_output, nullptr, format, args);
  va_end(args);
}

void Outputc(char c) {
  std::fputc(static_cast<unsigned char>(c), log_output);
  std::fflush(log_output);
}

void Inform(const char* text) {
  if (want_quiet != 0)
    return;
  std::fputs(text, log_output);
  std::fflush(log_output);
}

void Flush() {
  std::fflush(log_output);
}

void Stderr(const char* format, ...) {
  FILE* stream = wz_stderr != nullptr ? wz_stderr : stderr;
  va_list args;
  va_start(args, format);
  qov::rt::write_formatted(stream, nullptr, format, args);
  va_end(args);
}

void Perror(const char* format, ...) {
  // The system's text is taken first: formatting may itself change errno.
  std::array<char, 512> buffer{};
  // This is the GNU form of strerror_r, which may return a static text and leave buffer untouched,
  // so the returned pointer is the one printed.
  const char* reason = strerror_r(errno, buffer.data(), buffer.size());
  va_list args;
  va_start(args, format);
  std::vfprintf(log_output, format, args);
  va_end(args);
  std::fprintf(log_output, " : %.511s\n", reason);
  errno = 0;
  std::fflush(log_output);
}

void Warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  qov::rt::write_formatted(log_output, "#C Warning: ", format, args);
  va_end(args);
}

void Erreur(const char* format, ...) {
  va_list args;
  va_start(args, format);
  qov::rt::write_formatted(log_output, "Error: ", format, args);
  va_end(args);
}

void Fatal(const char* format, ...) {
  if (Fatal_loop != 0)
    qov::rt::exit_process(5);
  va_list args;
  va_start(args, format);
  if (qov::rt::in_library_call()) {
    // Written as on the fatal path, and kept for the error that ends the call; Fatal_loop stays
    // 0 so the next call works.
    va_list copy;
    // Formatting consumes a va_list, and the text is formatted twice, once for the error and once
    // for the log. The kept copy is cut at 1023 characters; the logged one is not.
    va_copy(copy, args);
    std::array<char, 1024> text{};
    std::vsnprintf(text.data(), text.size(), format, copy);
    va_end(copy);
    qov::rt::pending_message() = text.data();
    qov::rt::write_formatted(log_output, "#error (fatal): ", format, args);
    va_end(args);
    qov::rt::exit_process(3);
  }
  qov::rt::write_formatted(log_output, "#error (fatal): ", format, args);
  va_end(args);
  // Set before the closing report, so that a Fatal raised from within it exits with status 5
  // instead of running the report again.
  Fatal_loop = 1;
  qov::rt::finish_fatal();
}

void last_info() {
  if (want_storage == 0)
    return;
  (void)Wz_int_how_much_BigNum_I();
  Wz_int_how_much_GC();
}

void close_file() {
  // Each distinct stream is closed once; the standard streams are flushed and left to exit.
  std::array<FILE*, 4> closed{};
  std::size_t n_closed = 0;
  auto close_once = [&](FILE* f) {
    if (f == nullptr)
      return;
    for (std::size_t i = 0; i < n_closed; ++i)
      if (closed[i] == f)
        return;
    closed[n_closed++] = f;
    if (qov::rt::is_standard_stream(f))
      std::fflush(f);
    else
      std::fclose(f);
  };
  // A log stream separate from axiom_output is closed here only when want_log is set. When both
  // are the same stream, the other branch handles it once.
  if (log_output != axiom_output) {
    close_once(axiom_output);
    if (want_log != 0)
      close_once(log_output);
  } else if (axiom_output != nullptr && fileno(axiom_output) >= 0) {
    close_once(axiom_output);
  }
  close_once(lisp_file);
  close_once(tolva_output);
  Wz_int_close_all_bus();
}

FILE* switch_Output() {
  FILE* previous = log_output;
  log_output = remember_log_output;
  remember_log_output = previous;
  return log_output;
}

namespace {

uint64_t process_ticks() {
  struct tms t {};
  times(&t);
  return static_cast<uint64_t>(t.tms_utime) + static_cast<uint64_t>(t.tms_stime);
}

float tick_rate() {
  return static_cast<float>(sysconf(_SC_CLK_TCK));
}

} // namespace

float delay() {
  return static_cast<float>(process_ticks()) / tick_rate();
}

void show_date(FILE* stream) {
  std::array<char, 1000> text{};
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr)
    return;
  if (std::strftime(text.data(), text.size(), "%a %b %e %H:%M:%S", &local) == 0)
    return;
  std::fputs(text.data(), stream);
}

void add_serveur(float seconds) {
  // The old total is saved first so that last_serveur can return the latest addition: after adding
  // 2 and then 3, last_serv is 2, the total is 5 and the difference is 3.
  last_serv = total_serveur;
  total_serveur += seconds;
}

float delay_serveur() {
  return total_serveur;
}
float last_serveur() {
  return total_serveur - last_serv;
}
uint32_t ticks() {
  return static_cast<uint32_t>(process_ticks());
}
float in_seconds(uint32_t t) {
  return static_cast<float>(t) / tick_rate();
}

float child_delay() {
  struct rusage usage {};
  getrusage(RUSAGE_CHILDREN, &usage);
  // The two microsecond parts may add up to more than a second; 600000 and 700000 simply
  // contribute 1.3.
  const double micro = static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  return static_cast<float>(static_cast<double>(usage.ru_utime.tv_sec) +
                            static_cast<double>(usage.ru_stime.tv_sec) + micro / 1000000.0);
}

int processSize() {
  return 0;
}

void shell_sort(char** a, int n, int (*cmp)(char*, char*)) {
  // For n = 5 the gaps are 2 and 1. The last gap is 1 for n of 2 or more, which makes the final
  // pass a plain insertion sort; a smaller n does nothing.
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = gap; i < n; ++i)
      for (int j = i - gap; j >= 0 && cmp(a[j], a[j + gap]) > 0; j -= gap)
        std::swap(a[j], a[j + gap]);
}

void shell_boolean_sort(void** a, int n, Boolean (*pred)(void*, void*)) {
  // A pred that answers 0 for equal items makes them trade places, yet the inner loop still ends
  // because j drops by gap each time.
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = gap; i < n; ++i)
      for (int j = i - gap; j >= 0 && pred(a[j], a[j + gap]) == 0; j -= gap)
        std::swap(a[j], a[j + gap]);
}

void improved_shell_sort(char** a, int n, int (*cmp)(char*, char*)) {
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = gap; i < n; ++i) {
      // The element is held aside while larger ones move up by gap, so each step costs one
      // assignment instead of a swap.
      char* moving = a[i];
      int j = i;
      for (; j >= gap && cmp(a[j - gap], moving) > 0; j -= gap)
        a[j] = a[j - gap];
      a[j] = moving;
    }
}

uint32_t Hash_String(const char* s) {
  constexpr uint32_t kModulus = 16777213; // largest prime below 2^24, so h * 256 fits 32 bits
  uint32_t h = 0;
  for (; *s != '\0'; ++s) {
    const auto c = static_cast<int32_t>(static_cast<signed char>(*s));
    // The largest h, 16777212, times 256 leaves 1024 below 2^32, room for a byte up to 127. A
    // negative byte is subtracted once h is nonzero; at h = 0 it wraps, so a leading byte of -1
    // gives 4294967295 mod 16777213 = 767.
    h = (h * 256u + static_cast<uint32_t>(c)) % kModulus;
  }
  return h;
}
