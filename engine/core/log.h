// Engine log sinks and writers, shared by both builds: every engine message goes through
// info_Olvex to the sink the host chose (Qov_verb_info); the writers of each build format into a
// 65536-byte buffer (at most 65535 characters) and route there; the fatal path formats a message
// and ends the engine call with a host error of its build.
#pragma once

#include "engine/base/build.h"
#include "qov_export.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

extern "C" {
/// Log sink code shared by both builds (0 at load): 1 host printing with line folding, 2 the
/// host's user information, 3 standard error, 4 plain host printing, anything else silent.
extern int Qov_verb_info;

/// Routes one message to the current sink (a piece of sink 1's folding).
QOV_EXPORT void info_Olvex(const char* text);

// Writers of the integer build and their prime-field twins.
QOV_EXPORT void Qov_int_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_int_Stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_int_Infos(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_int_Output_string(const char* text);
QOV_EXPORT void Qov_int_Flush(void);
// noreturn in the GNU form, as call_qov.h first declares it (clang refuses a later [[noreturn]]).
QOV_EXPORT void Qov_int_Fatal(const char* format, ...)
    __attribute__((format(printf, 1, 2), noreturn));
QOV_EXPORT void Qov_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_Stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_Infos(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_Output_string(const char* text);
QOV_EXPORT void Qov_Flush(void);
// noreturn in the GNU form, as call_qov.h first declares it (clang refuses a later [[noreturn]]).
QOV_EXPORT void Qov_Fatal(const char* format, ...) __attribute__((format(printf, 1, 2), noreturn));
}

namespace qov {

/// The streams and the flag the writers of one build use.  The engine's init sets them; until
/// then the output stream is null (flushing it flushes every output stream) and the error stream
/// null stands for standard error.
struct LogStreams {
  std::FILE* output = nullptr;
  std::FILE* error = nullptr;
  /// Information messages (Infos) are flushed on the error stream.  The engine's own switch of
  /// that name; it is 1 at load.
  std::int32_t want_pipe2 = 1;
};
template <EngineBuild B> inline constexpr LogStreams& g_log_streams = g_engine<B>.log_streams;

/// After-write action of a writer.
enum class LogFlush : std::uint8_t { none, error, infos };

/// Routes one message to the current sink (the body of info_Olvex).
void info_olvex(const char* text);

/// Formats (vsnprintf into 65536 bytes) and routes through info_Olvex, then flushes.
template <EngineBuild B> void vlog(LogFlush flush, const char* format, std::va_list args);
/// Flushes build B's output stream.
template <EngineBuild B> void flush_output();

/// Formats and ends the engine call with a host error of build B.
template <EngineBuild B> [[noreturn]] void vfatal(const char* format, std::va_list args);
template <EngineBuild B>
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// A call refused before it changes anything: the message of the fatal error that would end it.
/// The checks that both the set-up and the host entries make (before they hand the staged
/// polynomials over) fill one, so both give the same text.
struct Refusal {
  char text[256] = {};
  /// Formats the message; answers true (refused).
  bool refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

/// Number of pieces sink 1 printed since its last line break (one counter for both builds).
[[nodiscard]] std::int32_t fold_count();

} // namespace qov

/// Calls build B's writer of the given name: QOV_WRITE(B, Stderr, "...") is Qov_int_Stderr or
/// Qov_Stderr.
#define QOV_WRITE(B, writer, ...)                                                                  \
  do {                                                                                             \
    if constexpr (B::kInteger)                                                                     \
      Qov_int_##writer(__VA_ARGS__);                                                               \
    else                                                                                           \
      Qov_##writer(__VA_ARGS__);                                                                   \
  } while (0)
