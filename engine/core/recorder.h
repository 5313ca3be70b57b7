// The replay recorder of each build: the program file that the recording lines go to, its
// time-stamped name, safe creation and the writers.  The program is C source against
// include/call_qov.h that repeats the recorded calls; it is opened by its first line and closed
// (with its last two lines) by "close" or a debug level of 0.  A file that exists is never
// written through.
#pragma once

#include "engine/base/build.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace qov::record {

inline constexpr std::size_t kNameBytes = 255;   ///< program names hold at most 254 characters
inline constexpr std::size_t kLineBytes = 65526; ///< one formatted recording text stays below
inline constexpr int kLastSuffix = 99;           ///< "_2" ... "_99" after a name that exists

/// The program file of one build: created new, mode 0600, under its stamped name in /tmp/
/// ("_2".."_99" added to a name that exists), failing that as "qovrecord" in the working
/// directory, made the same way.
struct RecorderState {
  std::FILE* record_file = nullptr;
  std::int32_t init_record_file = 0; ///< 1 while the program is open with its header written
  char last_name[kNameBytes] = {};   ///< the program last opened ("" before the first)
  std::time_t fixed_time = 0;        ///< tests: the time the names are made from (0: now)
};
template <EngineBuild B> inline constexpr RecorderState& g_recorder = g_engine<B>.recorder;

/// Qov_int_record / Qov_record: "close" closes the program, "flush" flushes it, anything else is
/// a printf format whose text is appended (opening the program first).  A text of kLineBytes
/// characters or more is fatal.
template <EngineBuild B> void vwrite(const char* format, std::va_list args);
template <EngineBuild B> void write(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// record1: appends text unchanged (opening the program first).
template <EngineBuild B> void text(const char* text);

/// "<prefix>qov_record_" (prime field "qov_record_modp_") then the time as
/// "%a_%e_%b_%Hh_%Mm_%Ss" into buffer; answers the length the time formatting wrote.
template <EngineBuild B>
int file_name_stamp(const char* prefix, char* buffer, std::size_t size, const std::tm& when);
/// The same at the current local time (or the tests' fixed time).
template <EngineBuild B> int file_name_stamp(const char* prefix, char* buffer, std::size_t size);

/// Qov_int_ouvrir: "-" with "r" is standard input; names ending in ".gz" or ".Z" go through
/// gzip (started from an argument vector); others are opened directly.  Failures are fatal.
template <EngineBuild B> [[nodiscard]] std::FILE* ouvrir(const char* name, const char* mode);
/// Closes a stream of ouvrir (waiting for its gzip) or any other stream; answers 0, or EOF when
/// the close or the gzip child failed (not gzip data, a full disk).
int close_stream(std::FILE* stream);

/// Qov_int_debug / Qov_debug: a non-zero level writes "/* start debug */\n", 0 closes.
template <EngineBuild B> void debug(std::int32_t level);

/// The name of the program last opened (tests).
template <EngineBuild B> [[nodiscard]] const char* last_program_name();

/// Appends text to out as the inside of a C string literal: quotes, backslashes, question marks
/// and bytes outside printable ASCII escaped; answers false when out is too small.
[[nodiscard]] bool escape_c_string(const char* text, char* out, std::size_t size);

} // namespace qov::record

extern "C" {
void Qov_int_record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Qov_record(const char* format, ...) __attribute__((format(printf, 1, 2)));
int Qov_int_file_name_stamp(const char* prefix, char* buffer, std::uint32_t size);
int Qov_file_name_stamp(const char* prefix, char* buffer, std::uint32_t size);
std::FILE* Qov_int_ouvrir(const char* name, const char* mode);
std::FILE* Qov_ouvrir(const char* name, const char* mode);
}
