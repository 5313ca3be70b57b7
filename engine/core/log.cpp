// Engine log sinks and writers shared by both builds.  One generic writer per job; the exported
// names of each build below are one-line forwarders.
#include "engine/core/log.h"

#include "engine/base/glue.h"
#include "engine/core/bad_prime.h"
#include "engine/core/engine_state.h"

#include <string>

extern "C" {
// One selector serves both builds. The initial 0 matches no case in info_olvex, so text is dropped
// until a code from 1 to 4 is set.
int Qov_verb_info = 0;
QOV_EXPORT int Qov_set_verb_info(int code) {
  // Returning the old code lets a caller restore it: setting 3 over 0 returns 0, and passing that
  // 0 back silences the log again. The code is not range-checked; an unknown one is silent.
  const int previous = Qov_verb_info;
  Qov_verb_info = code;
  return previous;
}
}
static_assert(sizeof(Qov_verb_info) == 4, "the sink code is a 32-bit integer");

namespace qov {
namespace {

// Longer messages are cut by vsnprintf to 65535 characters plus the terminating zero.
constexpr std::size_t kMessageBytes = 65536;
constexpr std::int32_t kFoldPieces = 10;

// Pieces written to the host since the last line break, both builds together.
constinit std::int32_t g_fold_count = 0;

enum class PieceKind : std::uint8_t { plain, line_break, bracket };

// The line break is tested first, so a piece such as "]\n" counts as a line break and gets no
// extra new line in front of it.
PieceKind piece_kind(const std::string& text) {
  if (text.find('\n') != std::string::npos)
    return PieceKind::line_break;
  if (text.find(']') != std::string::npos)
    return PieceKind::bracket;
  return PieceKind::plain;
}

// The host printer reads its argument as a format.
std::string double_percent_signs(const char* text) {
  // For example "50%" becomes "50%%", which the printer shows as "50%" again.
  std::string out;
  for (const char* p = text; *p; ++p) {
    out += *p;
    if (*p == '%')
      out += '%';
  }
  return out;
}

// Sink 1: long runs of pieces without a line break are folded after every ten, and a piece that
// closes a bracket starts a new line.
void print_folded(const std::string& escaped) {
  // The break goes out before the piece, and that piece is not counted. From a count of 0, ten
  // plain pieces bring it to 10; the eleventh makes it 11, so it opens a new line and the count
  // returns to 0. The next break then comes before the 22nd piece.
  PieceKind kind = piece_kind(escaped);
  if (kind == PieceKind::line_break) {
    g_fold_count = 0;
  } else if (++g_fold_count > kFoldPieces || kind == PieceKind::bracket) {
    OlvexPrintf(Olvex_kernel, "\n");
    g_fold_count = 0;
  }
  // The text is passed as the format itself, so it must arrive with its percent signs already
  // doubled.
  OlvexPrintf(Olvex_kernel, escaped.c_str());
}

std::FILE* error_stream(const LogStreams& s) {
  return s.error ? s.error : stderr;
}

} // namespace

std::int32_t fold_count() {
  return g_fold_count;
}

void info_olvex(const char* text) {
  // Null is treated as empty text, which in sink 1 still counts as a piece.
  if (text == nullptr)
    text = "";
  switch (Qov_verb_info) {
  case 1:
    print_folded(double_percent_signs(text));
    break;
  case 2:
    // The text goes in undoubled here, unlike in the two printer sinks, where a percent sign would
    // be read as a format.
    OlvexUserInfo(Olvex_kernel, 1, "qov", text);
    break;
  case 3:
    std::fputs(text, stderr);
    std::fflush(stderr);
    break;
  case 4:
    OlvexPrintf(Olvex_kernel, double_percent_signs(text).c_str());
    break;
  default:
    break;
  }
}

template <EngineBuild B> void flush_output() {
  // By the C standard a null stream makes fflush flush all open output streams.
  std::fflush(g_log_streams<B>.output);
}

template <EngineBuild B> void vlog(LogFlush flush, const char* format, std::va_list args) {
  // Not reentrant; the engine is single-threaded and writers do not call writers.
  static char buffer[kMessageBytes];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  info_olvex(buffer);
  const LogStreams& s = g_log_streams<B>;
  // The text has already gone to the selected sink; this only chooses the stream to flush. Errors
  // flush the error stream, infos do so only with want_pipe2 and otherwise flush the output
  // stream, and LogFlush::none flushes nothing.
  if (flush == LogFlush::error || (flush == LogFlush::infos && s.want_pipe2))
    std::fflush(error_stream(s));
  else if (flush == LogFlush::infos)
    flush_output<B>();
}

template <EngineBuild B> void vfatal(const char* format, std::va_list args) {
  // Separate from the buffer in vlog, so formatting a fatal message does not overwrite the last
  // logged one.
  static char buffer[kMessageBytes];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  raise_host_error<B>(buffer);
}

template <EngineBuild B> void fatal(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  vfatal<B>(format, args);
}

// The result is true in every case, so a check can record its reason and report the refusal in one
// expression.
bool Refusal::refuse(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return true;
}

template <EngineBuild B> void bad_prime(std::uint32_t prime, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::int32_t traps = g_bad_prime_traps<B>;
  // A positive trap count turns the bad prime into an exception carrying its own copy of the
  // message. Otherwise the same message ends in vfatal. The argument list is closed before the
  // throw because nothing after it runs.
  if (traps > 0) {
    BadPrime e;
    e.prime = prime;
    std::vsnprintf(e.text, sizeof e.text, format, args);
    va_end(args);
    throw e;
  }
  vfatal<B>(format, args);
}

template <EngineBuild B> void no_shape_prime(const char* text) {
  const std::int32_t traps = g_bad_prime_traps<B>;
  if (traps > 0) {
    BadPrime e;
    // Prime 0 together with no_shape lets a handler tell this case from an ordinary bad prime.
    e.prime = 0;
    e.no_shape = true;
    std::snprintf(e.text, sizeof e.text, "%s", text);
    throw e;
  }
  fatal<B>("%s", text);
}

// The template bodies live in this source file, so other files can link only the builds
// instantiated here. A further build or template writer needs its own lines.
template void vlog<IntBuild>(LogFlush, const char*, std::va_list);
template void vlog<ModpBuild>(LogFlush, const char*, std::va_list);
template void flush_output<IntBuild>();
template void flush_output<ModpBuild>();
template void vfatal<IntBuild>(const char*, std::va_list);
template void vfatal<ModpBuild>(const char*, std::va_list);
template void fatal<IntBuild>(const char*, ...);
template void fatal<ModpBuild>(const char*, ...);
template void bad_prime<IntBuild>(std::uint32_t, const char*, ...);
template void bad_prime<ModpBuild>(std::uint32_t, const char*, ...);
template void no_shape_prime<IntBuild>(const char*);
template void no_shape_prime<ModpBuild>(const char*);

} // namespace qov

// The fixed names: one forwarder each.
#define QOV_FORWARD_LOG(name, build, flush)                                                        \
  void name(const char* format, ...) {                                                             \
    std::va_list args;                                                                             \
    va_start(args, format);                                                                        \
    qov::vlog<build>(flush, format, args);                                                         \
    va_end(args);                                                                                  \
  }

extern "C" {
void info_Olvex(const char* text) {
  qov::info_olvex(text);
}

QOV_FORWARD_LOG(Qov_int_Output, qov::IntBuild, qov::LogFlush::none)
QOV_FORWARD_LOG(Qov_int_Stderr, qov::IntBuild, qov::LogFlush::error)
QOV_FORWARD_LOG(Qov_int_Infos, qov::IntBuild, qov::LogFlush::infos)
void Qov_int_Output_string(const char* text) {
  // Takes finished text: no formatting, no cut at the buffer size and no flush, so percent signs
  // are literal.
  qov::info_olvex(text);
}
void Qov_int_Flush(void) {
  qov::flush_output<qov::IntBuild>();
}
void Qov_int_Fatal(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  qov::vfatal<qov::IntBuild>(format, args);
}

QOV_FORWARD_LOG(Qov_Output, qov::ModpBuild, qov::LogFlush::none)
QOV_FORWARD_LOG(Qov_Stderr, qov::ModpBuild, qov::LogFlush::error)
QOV_FORWARD_LOG(Qov_Infos, qov::ModpBuild, qov::LogFlush::infos)
void Qov_Output_string(const char* text) {
  qov::info_olvex(text);
}
void Qov_Flush(void) {
  // Flushes the prime-field build's output stream, which is held apart from the integer build's.
  qov::flush_output<qov::ModpBuild>();
}
void Qov_Fatal(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  qov::vfatal<qov::ModpBuild>(format, args);
}
}
