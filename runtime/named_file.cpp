// The opener of files named from outside: the name check, the open flags of each access, and
// the stream and channel forms built on the descriptor (gzip reads the descriptor, never the
// name, so no name reaches a child's argument parsing).
#include "runtime/named_file.h"

#include "runtime/files.h"
#include "runtime/log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qov::rt {
namespace {

/// The report of a name that is not opened.
void cannot_open(const char* name) {
  Erreur("Can't open %s !\n", name);
}

bool name_accepted(const char* name) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) > kMaxNamedFile) {
    cannot_open(name == nullptr ? "" : name);
    return false;
  }
  return true;
}

} // namespace

int open_named(const char* name, Access access) {
  if (!name_accepted(name)) {
    if (access == Access::Write)
      note_output_failure();
    return -1;
  }
  // O_NOFOLLOW: a link planted where a file is written must not send the data elsewhere.
  const int flags = access == Access::Read
                        ? O_RDONLY | O_CLOEXEC | O_NOCTTY
                        : O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  int d;
  do {
    d = ::open(name, flags, 0600);
  } while (d < 0 && errno == EINTR);
  if (d < 0) {
    ::perror("open");
    cannot_open(name);
  }
  if (d < 0 && access == Access::Write)
    note_output_failure();
  return d;
}

std::FILE* open_named_stream(const char* name, Access access) {
  const int d = open_named(name, access);
  if (d < 0)
    return nullptr;
  const bool packed = access == Access::Read && compressed_name(name);
  std::FILE* f = packed ? gzip_read_descriptor(d) : ::fdopen(d, access == Access::Read ? "r" : "w");
  if (f == nullptr) {
    ::perror(packed ? "gzip" : "fdopen");
    if (!packed)
      ::close(d); // gzip_read_descriptor closed it
    cannot_open(name);
    if (access == Access::Write)
      note_output_failure();
  }
  return f;
}

std::unique_ptr<WBUS> open_named_writer(const char* name) {
  const int d = open_named(name, Access::Write);
  if (d < 0)
    return nullptr;
  return std::make_unique<WBUS>(Adopt{}, d);
}

NamedReader::NamedReader(const char* name) {
  const int d = open_named(name, Access::Read);
  if (d < 0)
    return;
  if (!compressed_name(name)) {
    plain_.emplace(Adopt{}, d);
    return;
  }
  std::FILE* stream = gzip_read_descriptor(d);
  if (stream == nullptr) {
    ::perror("gzip");
    cannot_open(name);
    return;
  }
  packed_.emplace(Adopt{}, stream, name);
}

NamedReader::~NamedReader() {
  kill();
}

BUS* NamedReader::bus() {
  if (plain_)
    return &*plain_;
  if (packed_)
    return &*packed_;
  return nullptr;
}

void NamedReader::kill() {
  if (plain_) {
    plain_->kill();
    plain_.reset();
  }
  if (packed_) {
    packed_->kill();
    packed_.reset();
  }
}

} // namespace qov::rt
