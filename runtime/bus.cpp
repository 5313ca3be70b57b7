// The channel's buffers, byte order, raw writers and readers, typed items and polling. The pipe
// kinds read and write through the gzip helper's stdio stream, the others through `fd`.
#include "runtime/bus.h"
#include "runtime/sigpipe.h"

#include "runtime/log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Carries outgoing values from the typed writers into `out`, where they gather until flush hands
// them to write_all, and incoming bytes from wait into `in`, where internal_read hands them to the
// typed readers. Both directions index through the same byte-order tables, so C__initProtocol has
// to run before the first word is written or read. Reading does not flush pending output, so a
// caller that expects a reply flushes its request first. Write and read errors, wrong tags and
// input that stops inside an item end in Fatal rather than in a return value.
int Wz_m_UI16_0 = 0, Wz_m_UI16_1 = 0;
int Wz_m_UI32_0 = 0, Wz_m_UI32_1 = 0, Wz_m_UI32_2 = 0, Wz_m_UI32_3 = 0;
int Wz_m_UI64[8] = {};
int Wz_size_of_long = 0;

void C__killAll() {}

int C__initProtocol() {
  static bool done = false;
  if (done)
    return 1;
  // Set before the work, so a second call neither rebuilds the tables nor registers the exit hook
  // twice.
  done = true;
  // The value 0x0102 (0x01020304) has its byte of significance b at some memory position k;
  // big-endian order puts host byte k at wire position b - 1.
  const uint16_t p16 = 0x0102;
  const uint32_t p32 = 0x01020304;
  unsigned char b16[2], b32[4];
  std::memcpy(b16, &p16, 2);
  std::memcpy(b32, &p32, 4);
  // On a little-endian host 0x0102 lies in memory as 02 01, giving positions 1 and 0: host byte 0
  // travels second. A big-endian host gets 0 and 1, a plain copy.
  Wz_m_UI16_0 = b16[0] - 1;
  Wz_m_UI16_1 = b16[1] - 1;
  Wz_m_UI32_0 = b32[0] - 1;
  Wz_m_UI32_1 = b32[1] - 1;
  Wz_m_UI32_2 = b32[2] - 1;
  Wz_m_UI32_3 = b32[3] - 1;
  // The 64-bit table, from the bytes 01 to 08 in memory order, reverses each 32-bit half in
  // place ({3, 2, 1, 0, 7, 6, 5, 4}); no writer uses it.
  const unsigned char b64[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int k = 0; k < 8; ++k) {
    const int half = (b64[k] - 1) / 4;
    // For k = 0 the byte is 1 and half is 0, giving 0 + (4 - 1) = 3; for k = 4 the byte is 5 and
    // half is 1, giving 4 + (4 - 1) = 7.
    Wz_m_UI64[k] = 4 * half + (4 - (b64[k] - 4 * half));
  }
  Wz_size_of_long = sizeof(long);
  if (std::atexit(C__killAll) != 0)
    ::perror("atexit ");
  return 1;
}

namespace {

constexpr int kBufferSize = static_cast<int>(qov::rt::kBusBufferSize);

// perror comes first because it reports errno, which later calls may overwrite.
[[noreturn]] void write_failed() {
  ::perror("write: ");
  Fatal("Error I/O (write)\n");
}

// True when at least one descriptor has an event, hang-up and error included, so the read or write
// that follows finds out which. A signal restarts the poll with the full timeout, so a finite wait
// can last longer than asked.
bool poll_ready(pollfd* fds, nfds_t n, int timeout_ms) {
  for (;;) {
    const int r = ::poll(fds, n, timeout_ms);
    if (r >= 0)
      return r > 0;
    if (errno != EINTR)
      return false;
  }
}

bool stream_has_input(FILE* s) {
  return s != nullptr && fileno(s) >= 0 && a_lire(fileno(s));
}

} // namespace

// Both descriptors start out equal; kill relies on comparing them to close a shared one once.
BUS::BUS(int descriptor)
    : listen_fd(descriptor), fd(descriptor), partner_name(""), host(""), out{}, in{} {}

BUS::BUS(NotOpen) : BUS(-1) {
  valid = 0;
}

// Returns only when all n bytes are handed over, and only then adds them to bytes_written_, the
// length to which WBUS later cuts its file.
void BUS::write_all(const unsigned char* data, std::size_t n) {
  if (pipe_ != nullptr) {
    // The gzip helper's stream holds SIGPIPE back itself.
    std::size_t done = 0;
    while (done < n) {
      done += std::fwrite(data + done, 1, n - done, pipe_);
      if (done < n) {
        if (errno != EINTR)
          write_failed();
        std::clearerr(pipe_);
      }
    }
    // fwrite may leave bytes in stdio's own buffer; without this they would not reach gzip until
    // later.
    while (std::fflush(pipe_) != 0) {
      if (errno != EINTR)
        write_failed();
      std::clearerr(pipe_);
    }
    bytes_written_ += n;
    return;
  }
  // Looked up at the first write and then remembered, because send works only on sockets while
  // message files and pipes need write.
  if (sink_ == Sink::Unknown) {
    struct stat st {};
    sink_ = (::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)) ? Sink::Socket : Sink::Other;
  }
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w =
        sink_ == Sink::Socket
            ? ::send(fd, data + done, n - done, MSG_NOSIGNAL)
            : qov::rt::without_sigpipe([&] { return ::write(fd, data + done, n - done); });
    if (w >= 0) {
      // A write may take only part of the data; the next round continues from `done`.
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A non-blocking descriptor that is full: wait until it drains, then retry.
      pollfd p{fd, POLLOUT, 0};
      (void)poll_ready(&p, 1, -1);
      continue;
    }
    write_failed();
  }
  bytes_written_ += n;
}

void BUS::flush() {
  if (x_out <= 0)
    return;
  if (valid && can_write)
    write_all(out, static_cast<std::size_t>(x_out));
  // Reset even when the output is dropped: put_values counts on an empty buffer after a flush, and
  // on an invalid channel x_out would otherwise run past the end of `out`.
  x_out = 0;
}

void BUS::kill() {
  if (fd < 0 && listen_fd < 0)
    return;
  // Must precede the closes and the clearing of `valid`, or the pending bytes would be lost.
  flush();
  if (listen_fd >= 0)
    ::close(listen_fd);
  if (fd >= 0 && fd != listen_fd)
    ::close(fd);
  fd = listen_fd = -1;
  valid = 0;
}

namespace {

/// Wire positions of the host bytes of a 16-bit and a 32-bit value, from the tables.
std::array<int, 2> order16() {
  return {Wz_m_UI16_0, Wz_m_UI16_1};
}
std::array<int, 4> order32() {
  return {Wz_m_UI32_0, Wz_m_UI32_1, Wz_m_UI32_2, Wz_m_UI32_3};
}

/// Appends n / W values of W bytes in wire order, flushing first whenever fewer than W + 1
/// bytes are left in the buffer (so a flush writes at most 4095 bytes).
template <std::size_t W>
void put_values(BUS& bus, const void* src, std::size_t n, const std::array<int, W>& order) {
  const auto* p = static_cast<const unsigned char*>(src);
  for (std::size_t i = 0; i + W <= n; i += W) {
    // With W = 4, 4091 pending bytes still accept a value and become 4095, while 4092 cause a
    // flush first. A value is therefore never split between two flushes.
    if (bus.x_out >= kBufferSize - static_cast<int>(W))
      bus.flush();
    for (std::size_t k = 0; k < W; ++k)
      bus.out[bus.x_out + order[k]] = p[i + k];
    bus.x_out += static_cast<int>(W);
  }
}

} // namespace

void BUS::ecrirec(const void* src, std::size_t n) {
  put_values<1>(*this, src, n, {0});
}
void BUS::ecrires(const void* src, std::size_t n) {
  put_values(*this, src, n, order16());
}
void BUS::ecrirei(const void* src, std::size_t n) {
  put_values(*this, src, n, order32());
}

BUS& BUS::operator<<(Messages m) {
  const uint32_t w = m;
  ecrirei(&w, 4);
  return *this;
}

BUS& BUS::operator<<(int v) {
  *this << MSG_WZ_int;
  ecrirei(&v, 4);
  return *this;
}

BUS& BUS::operator<<(float v) {
  // The float travels as its bit pattern, so it takes the same 32-bit byte ordering as an integer.
  const auto bits = std::bit_cast<uint32_t>(v);
  *this << MSG_WZ_float;
  ecrirei(&bits, 4);
  return *this;
}

void BUS::out_Atome(const char* s, std::size_t len) {
  // A zero length means "measure it", so s must then be NUL-terminated; an empty string goes out
  // as a length word of 0 with no bytes.
  if (len == 0)
    len = std::strlen(s);
  // Checked before the tag is queued, so an oversized string leaves no half-written item in the
  // buffer.
  if (len > qov::rt::kMaxStringItem)
    Fatal("String item of %zu bytes is over the limit of %zu bytes\n", len,
          qov::rt::kMaxStringItem);
  const auto n = static_cast<uint32_t>(len);
  *this << MSG_WZ_Atome;
  ecrirei(&n, 4);
  ecrirec(s, len);
}

void BUS::sendIndice(int n, const uint16_t* values) {
  *this << MSG_WZ_ARRAY_Indices;
  ecrirei(&n, 4);
  // Without the test a negative n would turn into a huge size_t.
  if (n > 0)
    ecrires(values, static_cast<std::size_t>(n) * 2);
}

// The caller must have moved the `keep` unread bytes to the front of `in` and must leave room
// after them, since asking for zero bytes would look like the end of input.
std::size_t BUS::wait(std::size_t keep) {
  if (!valid)
    Fatal("Try to read on invalid socket !\n");
  for (;;) {
    ssize_t r;
    if (pipe_ != nullptr) {
      r = static_cast<ssize_t>(std::fread(in + keep, 1, qov::rt::kBusBufferSize - keep, pipe_));
      if (r == 0 && std::ferror(pipe_)) {
        if (errno == EINTR) {
          std::clearerr(pipe_);
          continue;
        }
        r = -1;
      }
    } else {
      r = ::read(fd, in + keep, qov::rt::kBusBufferSize - keep);
      if (r < 0 && errno == EINTR)
        continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A non-blocking descriptor: wait for input, then read again.
        pollfd p{fd, POLLIN, 0};
        (void)poll_ready(&p, 1, -1);
        continue;
      }
    }
    if (r < 0) {
      ::perror("reading stream");
      Fatal("socket error with %s on %s\n", partner_name,
            remote_host != nullptr ? remote_host : "local");
    }
    x_in = 0;
    // Counts the kept bytes as well as the new ones, so after an end of input with keep = 0 the
    // buffer is empty.
    max_in = static_cast<int>(keep + static_cast<std::size_t>(r));
    return static_cast<std::size_t>(r);
  }
}

std::size_t BUS::peek(unsigned char* dst, std::size_t n) {
  n = std::min(n, qov::rt::kBusBufferSize);
  if (!ended_)
    while (static_cast<std::size_t>(max_in - x_in) < n) {
      // Held is below n, which is at most the buffer size, so wait has room for at least one byte
      // and an answer of 0 can only mean the end of input. That end is not recorded in ended_; the
      // next real read meets it itself.
      const auto held = static_cast<std::size_t>(max_in - x_in);
      std::memmove(in, in + x_in, held);
      x_in = 0;
      max_in = static_cast<int>(held);
      if (wait(held) == 0)
        break;
    }
  const std::size_t have = std::min(n, static_cast<std::size_t>(max_in - x_in));
  std::memcpy(dst, in + x_in, have);
  return have;
}

bool BUS::internal_read(unsigned char* dst, std::size_t n, bool may_end) {
  if (ended_)
    Fatal("Unexpected end of message stream\n");
  std::size_t got = 0;
  while (got < n) {
    // Refills only once the buffer is used up, because wait without `keep` overwrites it from the
    // start.
    if (x_in >= max_in && wait() == 0) {
      // An end is acceptable only between messages: with 0 of 4 bytes read the word read can
      // answer "quit", but after 1 to 3 bytes the word is cut short and the end is fatal.
      if (may_end && got == 0) {
        ended_ = true;
        return false;
      }
      ended_ = true;
      Fatal("Unexpected end of message stream\n");
    }
    const std::size_t take = std::min(n - got, static_cast<std::size_t>(max_in - x_in));
    std::memcpy(dst + got, in + x_in, take);
    x_in += static_cast<int>(take);
    got += take;
  }
  return true;
}

void BUS::lirec(void* dst, std::size_t n) {
  (void)internal_read(static_cast<unsigned char*>(dst), n, false);
}

template <std::size_t W>
void BUS::get_values(void* dst, std::size_t n, const std::array<int, W>& order) {
  auto* p = static_cast<unsigned char*>(dst);
  for (std::size_t i = 0; i + W <= n; i += W) {
    // Each value is gathered here first, since its bytes may straddle two refills of `in`.
    unsigned char wire[W];
    (void)internal_read(wire, W, false);
    // The inverse of put_values: on a little-endian host, wire bytes 01 02 03 04 with order {3, 2,
    // 1, 0} become 04 03 02 01 in memory, which is 0x01020304.
    for (std::size_t k = 0; k < W; ++k)
      p[i + k] = wire[order[k]];
  }
}

void BUS::lirei(void* dst, std::size_t n) {
  get_values(dst, n, order32());
}
void BUS::lires(void* dst, std::size_t n) {
  get_values(dst, n, order16());
}

uint32_t BUS::read_word() {
  uint32_t w = 0;
  lirei(&w, 4);
  return w;
}

BUS& BUS::operator>>(Messages& m) {
  unsigned char wire[4];
  // Calls internal_read directly because lirei treats every end of input as fatal, while a message
  // word may meet a normal one.
  if (!internal_read(wire, 4, true)) {
    m = MSG_WZ_QUIT;
    return *this;
  }
  const auto order = order32();
  unsigned char host_order[4];
  for (int k = 0; k < 4; ++k)
    host_order[k] = wire[order[k]];
  uint32_t v;
  std::memcpy(&v, host_order, 4);
  m = static_cast<Messages>(v);
  return *this;
}

void BUS::expect_tag(Messages tag, const char* item) {
  const uint32_t w = read_word();
  if (w != tag)
    Fatal("Wrong tag %u for %s item\n", w, item);
}

BUS& BUS::operator>>(int& v) {
  expect_tag(MSG_WZ_int, "an integer");
  lirei(&v, 4);
  return *this;
}

BUS& BUS::operator>>(float& v) {
  expect_tag(MSG_WZ_float, "a float");
  const uint32_t bits = read_word();
  v = std::bit_cast<float>(bits);
  return *this;
}

char* BUS::parse_Atome(std::size_t len) {
  if (len > qov::rt::kMaxStringItem)
    Fatal("String item of %zu bytes is over the limit of %zu bytes\n", len,
          qov::rt::kMaxStringItem);
  // Grow with the bytes that actually arrive, not with the length the peer announced.
  constexpr std::size_t kFirstChunk = 1 << 16;
  // The extra byte is for the terminator, so a length of 0 still yields a valid empty string.
  std::size_t capacity = std::min(len, kFirstChunk) + 1;
  auto text = std::make_unique<char[]>(capacity);
  std::size_t got = 0;
  while (got < len) {
    if (got + 1 == capacity) {
      // For len = 200000 the capacity goes 65537, 131073, 200001, and the reads take 65536, 65536
      // and 68928 bytes. Capping at len makes the last array exactly len + 1 bytes.
      const std::size_t grown = std::min(len, 2 * (capacity - 1)) + 1;
      auto bigger = std::make_unique<char[]>(grown);
      std::memcpy(bigger.get(), text.get(), got);
      text = std::move(bigger);
      capacity = grown;
    }
    const std::size_t take = capacity - 1 - got;
    lirec(text.get() + got, take);
    got += take;
  }
  text[len] = '\0';
  return text.release();
}

char* BUS::read_Atome() {
  const uint32_t tag = read_word();
  if (tag != MSG_WZ_Atome)
    Fatal("Wrong tag %u for a string item\n", tag);
  return parse_Atome(read_word());
}

FILE* BUS::socket_file() {
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return ::fdopen(fd, "r");
}

FILE* BUS::wsocket_file() {
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return ::fdopen(fd, "w");
}

void BUS::use_for_Lisp() {
  if (FILE* s = wsocket_file())
    lisp_file = s;
}

bool BUS::want_to_speak() {
  // Buffered bytes are tested first: a whole message may already sit in `in` while the descriptor
  // is quiet. The gzip kinds keep fd at -1, so for them only the buffer counts.
  return x_in < max_in || (fd >= 0 && a_lire(fd));
}

bool BUS::want_to_speak(FILE* a) {
  return want_to_speak() || stream_has_input(a);
}

bool BUS::want_to_speak(FILE* a, FILE* b) {
  return want_to_speak(a) || stream_has_input(b);
}

void out_SI(BUS& bus, int v) {
  bus << MSG_KV_int;
  bus.ecrirei(&v, 4);
}

void in_SI(BUS& bus, int& v) {
  Messages m;
  // Read as a raw word, so an end of input here is fatal instead of becoming MSG_WZ_QUIT.
  bus.lirei(&m, 4);
  if (m != MSG_KV_int)
    Fatal("Erreur dans la transmission des int (KELPO)\n");
  bus.lirei(&v, 4);
}

int change_verbosity(BUS& bus, int& level) {
  bus << MSG_KV_KVVERB;
  out_SI(bus, level);
  // The request has to leave before the reply is awaited; left in `out`, it would keep both sides
  // waiting.
  bus.flush();
  Messages m;
  bus >> m;
  if (m == MSG_KV_OK) {
    // The level the server answers replaces the caller's; on any other reply `level` keeps the
    // value that was sent.
    in_SI(bus, level);
    return 1;
  }
  Warning("Unspecified error from Kvarn (verbosity) !\n");
  return 0;
}

void add_serveur(BUS& bus) {
  float seconds = 0;
  bus >> seconds;
  add_serveur(seconds);
}

bool a_lire(int fd1) {
  return a_lire_timeout(fd1, 0);
}

namespace {
// A zero timeout makes this a test without waiting, and poll skips negative descriptors, so an
// unused slot may hold -1.
template <std::size_t N> bool any_input(const int (&fds)[N]) {
  pollfd p[N];
  for (std::size_t i = 0; i < N; ++i)
    p[i] = {fds[i], POLLIN, 0};
  return poll_ready(p, N, 0);
}
} // namespace

bool a_lire(int fd1, int fd2) {
  return any_input({fd1, fd2});
}
bool a_lire(int fd1, int fd2, int fd3) {
  return any_input({fd1, fd2, fd3});
}
bool a_lire(int fd1, int fd2, int fd3, int fd4) {
  return any_input({fd1, fd2, fd3, fd4});
}

bool a_lire_timeout(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll_ready(&p, 1, timeout_ms);
}
