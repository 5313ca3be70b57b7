// Message-file and gzip-pipe kinds of the channel. No shell ever sees a file name: the gzip
// helper starts gzip from an argument vector on a descriptor opened here.
#include "runtime/bus.h"

#include "runtime/files.h"
#include "runtime/log.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Opens a message file; a failure is reported and answers -1. A directory opens for reading,
/// and every read of it then fails: it is refused here.
int open_message_file(const char* name, int flags) {
  int d;
  do {
    d = ::open(name, flags | O_CLOEXEC, 0600);
  } while (d < 0 && errno == EINTR);
  if (struct stat st{}; d >= 0 && ::fstat(d, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(d);
    d = -1;
    errno = EISDIR;
  }
  if (d < 0) {
    ::perror("open");
    Erreur("Can't open %s !\n", name);
    if ((flags & O_ACCMODE) != O_RDONLY)
      qov::rt::note_output_failure();
  }
  return d;
}

/// Closes a gzip pipe and waits for gzip; a gzip that failed is reported.
void close_pipe(FILE*& pipe, const std::string& file) {
  if (pipe == nullptr)
    return;
  if (std::fclose(pipe) != 0)
    Erreur("gzip failed on %s !\n", file.c_str());
  pipe = nullptr;
}

} // namespace

RBUS::RBUS(const char* name) : BUS(NotOpen{}) {
  can_write = 0;
  const int d = open_message_file(name, O_RDONLY);
  if (d < 0)
    return;
  fd = listen_fd = d;
  valid = 1;
}

RBUS::RBUS(Adopt, int descriptor) : BUS(NotOpen{}) {
  can_write = 0;
  if (descriptor < 0)
    return;
  fd = listen_fd = descriptor;
  valid = 1;
}

void RBUS::kill() {
  BUS::kill();
}

WBUS::WBUS(const char* name) : BUS(NotOpen{}) {
  const int d = open_message_file(name, O_WRONLY | O_CREAT);
  if (d < 0)
    return;
  fd = listen_fd = d;
  valid = 1;
}

WBUS::WBUS(Adopt, int descriptor) : BUS(NotOpen{}) {
  if (descriptor < 0)
    return;
  fd = listen_fd = descriptor;
  valid = 1;
}

void WBUS::kill() {
  if (fd < 0)
    return;
  flush();
  // Cut what an older, longer file had after the bytes of this save.
  if (::ftruncate(fd, static_cast<off_t>(bytes_written_)) != 0)
    ::perror("ftruncate");
  BUS::kill();
}

void WBUS::cut_now() noexcept {
  if (fd < 0)
    return;
  const int saved = errno;
  const std::size_t pending = x_out > 0 ? static_cast<std::size_t>(x_out) : 0;
  std::size_t done = 0;
  while (done < pending) {
    const ssize_t w = ::write(fd, out + done, pending - done);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      break;
    done += static_cast<std::size_t>(w);
  }
  (void)::ftruncate(fd, static_cast<off_t>(bytes_written_ + done));
  (void)::close(fd);
  fd = listen_fd = -1;
  x_out = 0;
  valid = 0;
  errno = saved;
}

RCBUS::RCBUS(const char* name) : BUS(NotOpen{}) {
  can_write = 0;
  // Open it here first, so that a missing file is reported as for a plain message file.
  const int d = open_message_file(name, O_RDONLY);
  if (d < 0)
    return;
  ::close(d);
  pipe_ = qov::rt::gzip_read_stream(name);
  if (pipe_ == nullptr)
    Fatal("Can't popen (r) gzip -cd %s\n", name);
  file_ = name;
  valid = 1;
}

RCBUS::RCBUS(Adopt, std::FILE* gzip_stream, const char* name) : BUS(NotOpen{}) {
  can_write = 0;
  if (gzip_stream == nullptr)
    return;
  pipe_ = gzip_stream;
  file_ = name;
  valid = 1;
}

void RCBUS::kill() {
  x_out = 0;
  // Read what is left, so that gzip ends on its own and its status tells whether the whole
  // file was sound (closed early, it would die of a broken pipe).
  if (pipe_ != nullptr)
    while (std::fread(in, 1, sizeof in, pipe_) > 0 || (std::ferror(pipe_) && errno == EINTR))
      std::clearerr(pipe_);
  close_pipe(pipe_, file_);
  valid = 0;
}

WCBUS::WCBUS(const char* name) : BUS(NotOpen{}) {
  const std::string target = std::string(name) + ".gz";
  // Created here with mode 0600 when new; the helper then truncates it and hands it to gzip.
  const int d = open_message_file(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  if (d < 0)
    return;
  ::close(d);
  pipe_ = qov::rt::gzip_write_stream(target.c_str());
  if (pipe_ == nullptr)
    Fatal("Can't popen (w) gzip -c > %s.gz\n", name);
  file_ = target;
  valid = 1;
}

void WCBUS::kill() {
  if (pipe_ == nullptr)
    return;
  flush();
  close_pipe(pipe_, file_);
  valid = 0;
}
