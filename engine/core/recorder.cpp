// The replay recorder: program files, their names and safe creation, the writers and gzip
// streams.  Program files are created new (never through a link, mode 0600), because /tmp/ is
// shared and the program holds the inputs in clear.
#include "engine/core/recorder.h"

#include "call_qov.h"

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "runtime/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qov::record {
namespace {

// Writes the replay program of each build and opens the streams that callers name. The first
// recorded text makes program() create the file and write its C header; later texts are appended
// until "close" adds the trailer and clears the state, after which another text starts a new
// program. State is kept per build in g_recorder, while the line buffer is common to both.
// Failures to open a file or to fit a text end in fatal.
constexpr const char* kTimeFormat = "%a_%e_%b_%Hh_%Mm_%Ss";
constexpr const char* kFallbackName = "qovrecord";

template <EngineBuild B>
constexpr const char* kHeaderMode = B::kInteger ? "#define LIBMODE 2\n" : "#define LIBMODE 1\n";
// The recorded lines use the names declared here (base, global_nb, resultat, prev, pas0, bk0, t0),
// so a rename must also be made in the texts of record_hooks.cpp.
constexpr const char* kHeaderRest = "#include \"call_qov.h\"\n\n"
                                    "#define Qov_MAXI_BASE 100000\n\n"
                                    "static Dpol base[Qov_MAXI_BASE];\nstatic I32 global_nb=-1;\n"
                                    "static Dpol resultat[Qov_MAXI_BASE];\n\n"
                                    "int main(int argc,char**argv)\n{\n"
                                    "  int want_display=((argc>1) ? atoi(argv[1]) : 0);\n"
                                    "  int pas0=((argc>2) ? atoi(argv[2]) : 8);\n"
                                    "  int bk0=((argc>3) ? atoi(argv[3]) : 0);\n"
                                    "  Dpol_INT prev;\n"
                                    "  double t0;  global_nb=0;\n";
constexpr const char* kTrailer = "  exit(0);\n}\n";

// vwrite formats into this buffer and copies it to the stream before returning, so nothing in it
// has to survive between calls.
constinit char g_line[kLineBytes] = {};

/// A new file for writing only: not there before, not reached through a link, mode 0600.
std::FILE* create_new(const char* name) {
  // O_EXCL makes an existing name fail with EEXIST, the one error after which create_numbered
  // tries another name.
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return nullptr;
  std::FILE* f = ::fdopen(fd, "w");
  // fdopen takes over the descriptor only when it succeeds, so on failure it is closed here.
  if (!f)
    ::close(fd);
  return f;
}

/// A new file named stem, then stem "_2" ... "_99" while a name exists (name: the one created).
std::FILE* create_numbered(const char* stem, char* name) {
  // Suffixes start at "_2" because the bare stem counts as the first try, which gives 99 tries in
  // all.
  for (int k = 1; k <= kLastSuffix; ++k) {
    if (k == 1)
      std::snprintf(name, kNameBytes, "%s", stem);
    else if (std::snprintf(name, kNameBytes, "%s_%d", stem, k) >= static_cast<int>(kNameBytes))
      return nullptr;
    if (std::FILE* f = create_new(name))
      return f;
    // Other errors, such as a missing directory, would meet every suffix alike, so the search
    // stops at once.
    if (errno != EEXIST)
      return nullptr;
  }
  return nullptr;
}

template <EngineBuild B> void open_program() {
  RecorderState& st = g_recorder<B>;
  char stem[kNameBytes];
  (void)file_name_stamp<B>("/tmp/", stem, sizeof stem);
  char name[kNameBytes];
  std::FILE* f = create_numbered(stem, name);
  // The fallback in the working directory is created the same way: never through a link, never
  // over an existing file.
  if (!f)
    f = create_numbered(kFallbackName, name);
  if (!f)
    fatal<B>("Can't open %s%s", kFallbackName, "\n");
  st.record_file = f;
  std::snprintf(st.last_name, sizeof st.last_name, "%s", name);
  st.init_record_file = 1;
  std::fputs(kHeaderMode<B>, f);
  std::fputs(kHeaderRest, f);
}

// Opening on demand means that a build which records nothing leaves no file behind.
template <EngineBuild B> std::FILE* program() {
  if (!g_recorder<B>.record_file)
    open_program<B>();
  return g_recorder<B>.record_file;
}

/// gzip decompressing name into the answered stream, or compressing the stream into name (the
/// runtime's launcher: the file is opened here, so the name never reaches gzip's options or a
/// shell). A gzip that cannot start is fatal.
template <EngineBuild B> std::FILE* through_gzip(const char* name, bool reading) {
  std::FILE* f = reading ? rt::gzip_read_stream(name) : rt::gzip_write_stream(name);
  if (!f)
    fatal<B>("Can't popen (%s) %s %s\n", reading ? "r" : "w", reading ? "gzip -cd" : "gzip -c >",
             name);
  return f;
}

// The length test comes first because s + n - m would point before s when the tail is longer than
// the name.
bool ends_with(const char* s, const char* tail) {
  const std::size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::strcmp(s + n - m, tail) == 0;
}

} // namespace

// The control words are compared with the format itself and handled before program() is called, so
// "close" or "flush" without an open program creates no file.
template <EngineBuild B> void vwrite(const char* format, std::va_list args) {
  RecorderState& st = g_recorder<B>;
  if (std::strcmp(format, "close") == 0) {
    if (st.record_file) {
      std::fputs(kTrailer, st.record_file);
      close_stream(st.record_file);
    }
    // Clearing the pointer is what lets the next text open a new program; last_name keeps the old
    // name until then.
    st.record_file = nullptr;
    st.init_record_file = 0;
    return;
  }
  if (std::strcmp(format, "flush") == 0) {
    if (st.record_file)
      std::fflush(st.record_file);
    return;
  }
  std::FILE* f = program<B>();
  // vsnprintf answers the length the full text needs, so a result of 65526 or more means that the
  // text was cut, and it is refused rather than written in part.
  const int n = std::vsnprintf(g_line, sizeof g_line, format, args);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof g_line)
    fatal<B>("Size of buf for record too small!\n");
  std::fwrite(g_line, 1, static_cast<std::size_t>(n), f);
}

template <EngineBuild B> void write(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  vwrite<B>(format, args);
  va_end(args);
}

// Nothing is formatted here: percent signs stay as they are, no length limit applies, and "close"
// or "flush" would be written as plain words.
template <EngineBuild B> void text(const char* t) {
  std::fputs(t, program<B>());
}

template <EngineBuild B>
int file_name_stamp(const char* prefix, char* buffer, std::size_t size, const std::tm& when) {
  if (!buffer || size == 0)
    return 0;
  const int n = std::snprintf(buffer, size, B::kInteger ? "%sqov_record_" : "%sqov_record_modp_",
                              prefix ? prefix : "");
  if (n < 0 || static_cast<std::size_t>(n) >= size)
    return 0;
  // Only the time part is counted: for "/tmp/" in the integer build, 16 characters precede "Mon_
  // 5_Jan_09h_07m_03s", yet the answer is 22. The day is padded with a space, and 0 means that the
  // time did not fit.
  return static_cast<int>(std::strftime(buffer + n, size - n, kTimeFormat, &when));
}

template <EngineBuild B> int file_name_stamp(const char* prefix, char* buffer, std::size_t size) {
  const std::time_t fixed = g_recorder<B>.fixed_time;
  const std::time_t now = fixed != 0 ? fixed : std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return file_name_stamp<B>(prefix, buffer, size, local);
}

template <EngineBuild B> std::FILE* ouvrir(const char* name, const char* mode) {
  if (!name || !mode)
    fatal<B>("Can't open %s%s", name ? name : "(null)", "\n");
  // Only the exact mode "r" selects standard input; "-" with another mode is opened as a file of
  // that name.
  if (std::strcmp(name, "-") == 0 && std::strcmp(mode, "r") == 0)
    return stdin;
  // The first letter of the mode decides the direction, so "rb" decompresses and a mode not
  // starting with "r" compresses.
  if (ends_with(name, ".gz") || ends_with(name, ".Z"))
    return through_gzip<B>(name, mode[0] == 'r');
  std::FILE* f = std::fopen(name, mode);
  if (!f)
    fatal<B>("Can't open %s%s", name, "\n");
  return f;
}

int close_stream(std::FILE* stream) {
  // Standard input is left open, so a caller can pass on what ouvrir answered for "-" without
  // losing it for later reads.
  if (!stream || stream == stdin)
    return 0;
  return std::fclose(stream); // a gzip stream's close waits for gzip: EOF when it failed
}

// A non-zero level goes through write and therefore opens a program if none is open.
template <EngineBuild B> void debug(std::int32_t level) {
  if (level != 0)
    write<B>("/* start debug */\n");
  else
    write<B>("close");
}

template <EngineBuild B> const char* last_program_name() {
  return g_recorder<B>.last_name;
}

bool escape_c_string(const char* t, char* out, std::size_t size) {
  std::size_t k = 0;
  const auto put = [&](const char* piece) {
    const std::size_t m = std::strlen(piece);
    // Using >= keeps one byte for the terminator: with size 4, "abc" fits and a fourth character
    // is refused. On refusal out is left without a terminator.
    if (k + m >= size)
      return false;
    std::memcpy(out + k, piece, m);
    k += m;
    return true;
  };
  // Bytes are read as unsigned so that those from 0x80 up compare above 0x7f instead of as
  // negative numbers; null text counts as empty.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(t ? t : ""); *p; ++p) {
    char piece[5] = {static_cast<char>(*p), 0, 0, 0, 0};
    // Question marks are escaped because two in a row can begin a trigraph in C source. A newline
    // takes the octal branch and becomes \012, which with its terminator fills the 5 bytes of
    // piece.
    if (*p == '"' || *p == '\\' || *p == '?')
      piece[0] = '\\', piece[1] = static_cast<char>(*p);
    else if (*p < 0x20 || *p >= 0x7f) // three octal digits: the next character cannot extend it
      std::snprintf(piece, sizeof piece, "\\%03o", *p);
    if (!put(piece))
      return false;
  }
  // Empty text never calls put, so a size of 0 has to be caught here before the terminator is
  // stored.
  if (size == 0)
    return false;
  out[k] = '\0';
  return true;
}

#define QOV_RECORDER_INSTANTIATE(B)                                                                \
  template void vwrite<B>(const char*, std::va_list);                                              \
  template void write<B>(const char*, ...);                                                        \
  template void text<B>(const char*);                                                              \
  template int file_name_stamp<B>(const char*, char*, std::size_t, const std::tm&);                \
  template int file_name_stamp<B>(const char*, char*, std::size_t);                                \
  template std::FILE* ouvrir<B>(const char*, const char*);                                         \
  template void debug<B>(std::int32_t);                                                            \
  template const char* last_program_name<B>();
QOV_RECORDER_INSTANTIATE(IntBuild)
QOV_RECORDER_INSTANTIATE(ModpBuild)
#undef QOV_RECORDER_INSTANTIATE

} // namespace qov::record

extern "C" {
// The C entry points from here on fix the build: names with "int" use the integer recorder, the
// others the prime-field one, each with its own program file.
QOV_EXPORT void Qov_int_record(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  qov::record::vwrite<qov::IntBuild>(format, args);
  va_end(args);
}
QOV_EXPORT void Qov_record(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  qov::record::vwrite<qov::ModpBuild>(format, args);
  va_end(args);
}
QOV_EXPORT int Qov_int_file_name_stamp(const char* prefix, char* buffer, std::uint32_t size) {
  return qov::record::file_name_stamp<qov::IntBuild>(prefix, buffer, size);
}
QOV_EXPORT int Qov_file_name_stamp(const char* prefix, char* buffer, std::uint32_t size) {
  return qov::record::file_name_stamp<qov::ModpBuild>(prefix, buffer, size);
}
QOV_EXPORT std::FILE* Qov_int_ouvrir(const char* name, const char* mode) {
  return qov::record::ouvrir<qov::IntBuild>(name, mode);
}
QOV_EXPORT std::FILE* Qov_ouvrir(const char* name, const char* mode) {
  return qov::record::ouvrir<qov::ModpBuild>(name, mode);
}
QOV_EXPORT void Qov_int_debug(I32 level) {
  qov::record::debug<qov::IntBuild>(level);
}
QOV_EXPORT void Qov_debug(I32 level) {
  qov::record::debug<qov::ModpBuild>(level);
}
}
