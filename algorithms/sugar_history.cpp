// What both builds' replay histories share: the writer's channel (digest, gzip, the file beside
// its name) and the check of a whole history before it is replayed.
#include "algorithms/sugar_history.h"

#include "runtime/files.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace qov::sugar {

HistoryWriter::HistoryWriter() : BUS(NotOpen{}) {
  file_ = std::make_unique<WBUS>(kHistoryFile);
  if (!file_->valid)
    return;
  file_->remove_old();
  gzip_ = qov::rt::gzip_write_descriptor(::fcntl(file_->fd, F_DUPFD_CLOEXEC, 0));
  if (gzip_ == nullptr)
    Fatal("Can't popen (w) gzip -c > %s.gz\n", kHistoryWritten);
  const cookie_io_functions_t io{nullptr, &write_through, nullptr, &close_through};
  pipe_ = ::fopencookie(this, "w", io);
  if (pipe_ == nullptr) {
    (void)std::fclose(gzip_);
    gzip_ = nullptr;
    Fatal("Can't popen (w) gzip -c > %s.gz\n", kHistoryWritten);
  }
  // The channel buffers already: every write goes straight through the digest.
  (void)std::setvbuf(pipe_, nullptr, _IONBF, 0);
  valid = 1;
}

HistoryWriter::~HistoryWriter() {
  abandon();
}

ssize_t HistoryWriter::write_through(void* self, const char* data, std::size_t n) {
  auto* w = static_cast<HistoryWriter*>(self);
  const std::size_t put = std::fwrite(data, 1, n, w->gzip_);
  for (std::size_t k = 0; k < put; ++k)
    w->digest_.byte(static_cast<std::uint8_t>(data[k]));
  w->bytes_ += put;
  return put == 0 && n > 0 ? -1 : static_cast<ssize_t>(put);
}

int HistoryWriter::close_through(void* self) {
  auto* w = static_cast<HistoryWriter*>(self);
  const int result = std::fclose(w->gzip_);
  w->gzip_ = nullptr;
  return result;
}

bool HistoryWriter::drain() {
  bool ok = true;
  if (x_out > 0)
    ok = std::fwrite(out, 1, static_cast<std::size_t>(x_out), pipe_) ==
         static_cast<std::size_t>(x_out);
  x_out = 0;
  return ok && std::fflush(pipe_) == 0;
}

void HistoryWriter::close(bool report) {
  if (pipe_ == nullptr) {
    file_.reset();
    return;
  }
  bool ok = drain();
  *this << MSG_WZ_QUIT;
  ok = drain() && ok;
  const std::uint64_t count = bytes_;
  const std::uint64_t digest = digest_.value();
  *this << MSG_WZ_FINISH << static_cast<int>(static_cast<std::uint32_t>(count))
        << static_cast<int>(static_cast<std::uint32_t>(count >> 32))
        << static_cast<int>(static_cast<std::uint32_t>(digest))
        << static_cast<int>(static_cast<std::uint32_t>(digest >> 32));
  ok = drain() && ok;
  ok = std::fclose(pipe_) == 0 && ok;
  pipe_ = nullptr;
  valid = 0;
  if (ok) {
    file_->kill();
  } else if (report) {
    Erreur("gzip failed on %s !\n", kHistoryFile);
    qov::rt::note_output_failure();
  }
  file_.reset();
}

void HistoryWriter::abandon() {
  // The new file goes first (a device at the name is only closed); gzip then ends on its own.
  file_.reset();
  x_out = 0;
  valid = 0;
  if (pipe_ != nullptr) {
    (void)std::fclose(pipe_);
    pipe_ = nullptr;
  }
}

namespace {

[[nodiscard]] std::uint32_t word_at(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

/// Whether the bytes end with the closing record of the bytes before it (size bytes in all; the
/// digest of those before the record is digest, the record's bytes are in closing).
[[nodiscard]] bool closes_whole(std::uint64_t size, std::uint64_t digest,
                                const std::array<unsigned char, kClosingBytes>& closing) {
  if (size < kClosingBytes || word_at(closing.data()) != MSG_WZ_FINISH)
    return false;
  std::array<std::uint32_t, 4> items{};
  for (std::size_t k = 0; k < items.size(); ++k) {
    const unsigned char* item = closing.data() + 4 + 8 * k;
    if (word_at(item) != MSG_WZ_int)
      return false;
    items[k] = word_at(item + 4);
  }
  const std::uint64_t count = items[0] | (std::uint64_t{items[1]} << 32);
  const std::uint64_t stored = items[2] | (std::uint64_t{items[3]} << 32);
  return count == size - kClosingBytes && stored == digest;
}

/// Reads the file on descriptor d from its start through gzip: null when it is whole (gzip
/// data throughout, ending with the closing record of what comes before it), else what is wrong.
[[nodiscard]] const char* check_whole(int d) {
  if (::lseek(d, 0, SEEK_SET) != 0)
    return "cannot be read twice (it is not a regular file)";
  std::FILE* in = qov::rt::gzip_read_descriptor(::fcntl(d, F_DUPFD_CLOEXEC, 0));
  if (in == nullptr)
    Fatal("Can't popen (r) gzip -cd %s\n", kHistoryRead);
  // The digest follows kClosingBytes behind the bytes read: what is left at the end is the
  // closing record.
  std::array<unsigned char, kClosingBytes> last{};
  std::uint64_t size = 0;
  Fnv1a digest;
  std::array<unsigned char, 1 << 16> chunk{};
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
    for (std::size_t k = 0; k < got; ++k, ++size) {
      unsigned char& slot = last[size % kClosingBytes];
      if (size >= kClosingBytes)
        digest.byte(slot);
      slot = chunk[k];
    }
    if (got == 0) {
      if (std::ferror(in) && errno == EINTR) {
        std::clearerr(in);
        continue;
      }
      break;
    }
  }
  const bool read_whole = !std::ferror(in);
  const bool gzip_whole = std::fclose(in) == 0;
  if (!read_whole || !gzip_whole)
    return "is not whole gzip data (it was cut short, changed, or never compressed)";
  std::array<unsigned char, kClosingBytes> closing{};
  for (std::size_t k = 0; k < kClosingBytes; ++k)
    closing[k] = last[(size + k) % kClosingBytes];
  if (!closes_whole(size, digest.value(), closing))
    return "does not end with the digest of its records, or they do not match it (it was cut "
           "short, changed, or written by a version that did not close histories so)";
  return nullptr;
}

} // namespace

RCBUS* open_whole_history(const char*& why) {
  why = nullptr;
  RBUS file(kHistoryRead);
  if (!file.valid)
    return nullptr;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    file.kill();
    why = "is not a regular file";
    return nullptr;
  }
  why = check_whole(file.fd);
  RCBUS* reader = nullptr;
  if (why == nullptr) {
    // The same open file again, from its start: the bytes just checked are the ones replayed.
    if (::lseek(file.fd, 0, SEEK_SET) != 0) {
      why = "cannot be read twice (it is not a regular file)";
    } else {
      std::FILE* in = qov::rt::gzip_read_descriptor(::fcntl(file.fd, F_DUPFD_CLOEXEC, 0));
      if (in == nullptr)
        Fatal("Can't popen (r) gzip -cd %s\n", kHistoryRead);
      reader = new RCBUS(Adopt{}, in, kHistoryRead);
    }
  }
  file.kill();
  return reader;
}

void warn_not_replayed(const char* why) {
  Warning("-usehist: the history %s of the working directory %s %s: it is not replayed, every "
          "pair is computed\n",
          kHistoryRead, working_directory().c_str(), why);
}

} // namespace qov::sugar
