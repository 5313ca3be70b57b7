// Files whose names arrive from outside (on a message channel, or in a text source read from
// one): the one opener the dispatcher, the parser's read command and the server actions share.
// A name is opened as given (absolute paths and ".." included); an empty name or one longer
// than kMaxNamedFile bytes is refused. Every refusal or failure writes Erreur("Can't open %s
// !\n") and answers "nothing opened", so the caller goes on.
#pragma once

#include "runtime/bus.h"
#include "runtime/files.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>

namespace qov::rt {

/// Longest file name accepted.
inline constexpr std::size_t kMaxNamedFile = 4096;

enum class Access : unsigned char { Read, Write };

/// Opens name and answers a close-on-exec descriptor, or -1 after the report. Writing: created
/// with mode 0600 when new, truncated, refused when the last component is a symbolic link; a file
/// that was to be written and could not be is recorded (note_output_failure), so that the run's
/// normal end reports it in its status. The
/// descriptor reads the file's bytes as they are (no decompression).
[[nodiscard]] int open_named(const char* name, Access access);

/// A stdio stream on name (close it with fermer or fclose), or null after the report. Reading a
/// compressed name gives the decompressed bytes (gzip on the file's descriptor); writing opens
/// as open_named does.
[[nodiscard]] std::FILE* open_named_stream(const char* name, Access access);

/// A message file for writing (WBUS on open_named(name, Access::Write)), or null after the
/// report. Its kill flushes and closes.
[[nodiscard]] std::unique_ptr<WBUS> open_named_writer(const char* name);

/// A message file for reading: RBUS on the file, or RCBUS through gzip for a compressed name.
/// When the name was refused or the file did not open, it holds no channel (the report is
/// written) and nothing is ever read. The destructor kills the channel of the kind built.
class NamedReader {
public:
  explicit NamedReader(const char* name);
  ~NamedReader();
  NamedReader(const NamedReader&) = delete;
  NamedReader& operator=(const NamedReader&) = delete;

  /// The channel, null when nothing was opened.
  [[nodiscard]] BUS* bus();
  /// Ends the channel now (the destructor then does nothing).
  void kill();

private:
  std::optional<RBUS> plain_;
  std::optional<RCBUS> packed_;
};

} // namespace qov::rt
