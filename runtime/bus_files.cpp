// Message-file and gzip-pipe kinds of the channel. No shell ever sees a file name: the gzip
// helper starts gzip from an argument vector on a descriptor opened here.
#include "runtime/bus.h"

#include "runtime/files.h"
#include "runtime/log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int qov::rt::open_message_descriptor(const char* name, int flags) {
  int d;
  do {
    d = ::open(name, flags | O_CLOEXEC, 0600);
  } while (d < 0 && errno == EINTR);
  if (struct stat st{}; d >= 0 && ::fstat(d, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(d);
    d = -1;
    errno = EISDIR;
  }
  return d;
}

namespace {

/// Opens a message file; a failure is reported and answers -1.
int open_message_file(const char* name, int flags) {
  const int d = qov::rt::open_message_descriptor(name, flags);
  if (d < 0) {
    ::perror("open");
    Erreur("Can't open %s !\n", name);
    if ((flags & O_ACCMODE) != O_RDONLY)
      qov::rt::note_output_failure();
  }
  return d;
}

/// Closes a gzip pipe and waits for gzip; a gzip that failed is reported, and when it was
/// writing the file, recorded as an output failure.
void close_pipe(FILE*& pipe, const std::string& file, bool writing) {
  if (pipe == nullptr)
    return;
  if (std::fclose(pipe) != 0) {
    Erreur("gzip failed on %s !\n", file.c_str());
    if (writing)
      qov::rt::note_output_failure();
  }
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

namespace {

/// Where a WBUS on name writes: the file a new one replaces (the name, or the regular file a
/// symbolic link leads to) and the mode to give the new one; empty when the name is written
/// directly (it exists and is not a regular file, or its link cannot be followed, or it may not
/// be written: the open then fails as it always did).
std::string replaced_file(const char* name, mode_t& mode) {
  mode = 0600;
  struct stat st {};
  if (::lstat(name, &st) != 0)
    return errno == ENOENT ? std::string(name) : std::string();
  if (S_ISLNK(st.st_mode)) {
    char* resolved = ::realpath(name, nullptr);
    if (resolved == nullptr)
      return std::string();
    std::string target(resolved);
    std::free(resolved);
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(target.c_str(), W_OK) != 0)
      return std::string();
    mode = st.st_mode & 07777;
    return target;
  }
  if (!S_ISREG(st.st_mode) || ::access(name, W_OK) != 0)
    return std::string();
  mode = st.st_mode & 07777;
  return std::string(name);
}

/// Whether a new file renamed to path may replace the file there: in a folder with the sticky
/// bit (/tmp) only the file's owner, the folder's owner or root may, though others may be
/// allowed to write the file itself.
bool rename_may_replace(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0)
    return true; // nothing there to replace
  const std::size_t slash = path.rfind('/');
  const std::string folder_name = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : path.substr(0, slash);
  struct stat folder {};
  if (::stat(folder_name.c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0)
    return true;
  const uid_t me = ::geteuid();
  return me == 0 || file.st_uid == me || folder.st_uid == me;
}

} // namespace

WBUS::WBUS(const char* name) : BUS(NotOpen{}) {
  mode_t mode = 0600;
  std::string target = replaced_file(name, mode);
  if (target.empty()) {
    const int d = open_message_file(name, O_WRONLY | O_CREAT);
    if (d < 0)
      return;
    fd = listen_fd = d;
    valid = 1;
    return;
  }
  if (rename_may_replace(target)) {
    std::string partial = target + ".partial-XXXXXX";
    int d;
    do {
      d = ::mkostemp(partial.data(), O_CLOEXEC);
    } while (d < 0 && errno == EINTR);
    if (d >= 0) {
      if (mode != 0600 && ::fchmod(d, mode) != 0)
        ::perror("fchmod");
      target_ = std::move(target);
      partial_ = std::move(partial);
      fd = listen_fd = d;
      valid = 1;
      return;
    }
  }
  // No new file can take the name (a folder that keeps it for its owner, a name too long for
  // the suffix, a folder the file may be written in but not created in): the name is written
  // in place, decided here, before anything is computed.
  const bool existed = ::access(target.c_str(), F_OK) == 0;
  int d;
  do {
    d = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | (existed ? 0 : O_CREAT | O_EXCL), 0600);
  } while (d < 0 && errno == EINTR);
  if (d < 0) {
    ::perror("open");
    Erreur("Can't open %s !\n", name);
    qov::rt::note_output_failure();
    return;
  }
  target_ = std::move(target);
  in_place_ = true;
  created_ = !existed;
  fd = listen_fd = d;
  valid = 1;
}

WBUS::WBUS(Adopt, int descriptor) : BUS(NotOpen{}) {
  if (descriptor < 0)
    return;
  fd = listen_fd = descriptor;
  valid = 1;
}

WBUS::~WBUS() {
  if (fd < 0)
    return;
  x_out = 0;
  if (in_place_) {
    drop_in_place(static_cast<off_t>(bytes_written_));
    return;
  }
  ::close(fd);
  fd = listen_fd = -1;
  if (!partial_.empty())
    ::unlink(partial_.c_str());
  end_older(false);
}

void WBUS::end_older(bool restore) noexcept {
  if (older_.empty())
    return;
  if (!restore || ::rename(older_.c_str(), target_.c_str()) != 0)
    (void)::unlink(older_.c_str());
  older_.clear();
}

void WBUS::drop_in_place(off_t end) noexcept {
  // The file at the name keeps the older save only while nothing of it was cut or overwritten;
  // otherwise it goes (emptied, where the folder does not let it be removed).
  const bool spoilt = old_removed_ || created_ || end > 0;
  if (spoilt)
    (void)::ftruncate(fd, 0);
  (void)::close(fd);
  fd = listen_fd = -1;
  if (spoilt)
    (void)::unlink(target_.c_str());
}

void WBUS::kill() {
  if (fd < 0)
    return;
  flush();
  if (partial_.empty()) {
    // Cut what an older, longer file had after the bytes of this save (a device has no end).
    if (struct stat st{}; ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          ::ftruncate(fd, static_cast<off_t>(bytes_written_)) != 0)
      ::perror("ftruncate");
    BUS::kill();
    return;
  }
  const bool closed = ::close(fd) == 0;
  fd = listen_fd = -1;
  valid = 0;
  if (!closed || ::rename(partial_.c_str(), target_.c_str()) != 0) {
    ::perror(closed ? "rename" : "close");
    ::unlink(partial_.c_str());
    Erreur("Can't write %s !\n", target_.c_str());
    qov::rt::note_output_failure();
  }
  partial_.clear();
  end_older(false);
}

void WBUS::cut_now(bool refused) noexcept {
  if (fd < 0)
    return;
  const int saved = errno;
  // The file's own end says what reached it: a write that the end interrupted may have put part
  // of the buffer there already, and the buffer is then not written again.
  off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end == static_cast<off_t>(bytes_written_)) {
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
    end += static_cast<off_t>(done);
  }
  const bool keep = !refused && complete_at_ > 0 && end >= static_cast<off_t>(complete_at_);
  if (in_place_ && !keep) {
    drop_in_place(end);
  } else if (partial_.empty()) {
    if (end >= 0)
      (void)::ftruncate(fd, end);
    (void)::close(fd);
  } else {
    if (keep)
      (void)::ftruncate(fd, end);
    (void)::close(fd);
    if (!keep || ::rename(partial_.c_str(), target_.c_str()) != 0)
      (void)::unlink(partial_.c_str());
    end_older(refused);
  }
  fd = listen_fd = -1;
  x_out = 0;
  valid = 0;
  errno = saved;
}

void WBUS::mark_complete() {
  complete_at_ = bytes_written_ + static_cast<std::size_t>(x_out > 0 ? x_out : 0);
}

void WBUS::remove_old() {
  if (target_.empty() || old_removed_)
    return;
  old_removed_ = true;
  if (in_place_) {
    // What this channel wrote stays; the older bytes after it go.
    if (::ftruncate(fd, static_cast<off_t>(bytes_written_)) != 0)
      ::perror("ftruncate");
  } else {
    // partial_ is target_ + ".partial-XXXXXX": the link takes its unique suffix.
    constexpr std::size_t kPartial = sizeof ".partial-" - 1;
    if (partial_.size() > target_.size() + kPartial) {
      std::string older = target_ + ".older-" + partial_.substr(target_.size() + kPartial);
      if (::link(target_.c_str(), older.c_str()) == 0)
        older_ = std::move(older);
    }
    if (::unlink(target_.c_str()) != 0 && errno != ENOENT)
      ::perror("unlink");
  }
}

bool WBUS::names_file(const char* path) const {
  struct stat a {};
  struct stat b {};
  return !target_.empty() && ::stat(path, &a) == 0 && ::stat(target_.c_str(), &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
  close_pipe(pipe_, file_, false);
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
  close_pipe(pipe_, file_, true);
  valid = 0;
}
