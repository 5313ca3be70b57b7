// The message channel BUS: a byte stream (an open descriptor, a message file, a gzip pipe or a
// TCP connection) carrying 32-bit big-endian words, with typed items that carry their own tag
// word. What arrives is outside input: every reader is bounded and every tag checked, and end of
// input is a defined end, never a loop. A closed peer is the fatal write error, never SIGPIPE
// (sockets send with MSG_NOSIGNAL, pipe writes hold SIGPIPE back; the disposition is left alone).
#pragma once

#include "runtime/messages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

/// Wire position of host byte k of a 16-bit, 32-bit and 64-bit value, built once at load by
/// C__initProtocol (runtime/startup.cpp); every writer and reader goes through them.
extern int Wz_m_UI16_0, Wz_m_UI16_1;
extern int Wz_m_UI32_0, Wz_m_UI32_1, Wz_m_UI32_2, Wz_m_UI32_3;
extern int Wz_m_UI64[8];
/// Size of a long recorded by C__initProtocol.
extern int Wz_size_of_long;

/// Builds the byte-order tables from stored test patterns and registers C__killAll with atexit;
/// later calls do nothing. Answers 1 so that the start-up file can run it as an initialiser.
int C__initProtocol();
/// Exit hook registered by C__initProtocol; does nothing.
void C__killAll();

namespace qov::rt {

inline constexpr std::size_t kBusBufferSize = 4096;
/// Longest string item a reader accepts: whole text inputs travel as one string.
inline constexpr std::size_t kMaxStringItem = std::size_t{256} << 20;

} // namespace qov::rt

/// The message channel. Kinds: BUS(fd) on any open descriptor, the message files RBUS and WBUS,
/// the gzip pipes RCBUS and WCBUS, and the TCP client BUS(port, host). No virtual functions:
/// each kind has its own kill, which must be called on the kind that was constructed.
/// A channel that is not valid drops its output, and reading it is fatal.
class BUS {
public:
  /// A channel on an open descriptor, which it does not own until kill.
  explicit BUS(int descriptor);
  /// TCP client: connects to host:port over IPv4 and sends the hello [35][process id].
  /// An unknown host prints "%s: unknown host\n" and ends the process with status 2; a socket
  /// or connection failure is fatal.
  BUS(int port, const char* host);
  BUS(const BUS&) = delete;
  BUS& operator=(const BUS&) = delete;

  // Fields of the channel, in their fixed order.
  int listen_fd;            ///< the descriptor given at construction
  int fd;                   ///< the descriptor read and written
  const char* partner_name; ///< "serveur" for a TCP client, else ""
  const char* host;         ///< the host of a TCP client, else ""
  /// Output is buffered in out and sent by flush; input is read 4096 bytes at a time into in.
  unsigned char out[qov::rt::kBusBufferSize + 1];
  unsigned char in[qov::rt::kBusBufferSize + 1];
  int x_out = 0;        ///< bytes pending in out
  int x_in = 0;         ///< next byte to read in in
  int max_in = 0;       ///< bytes held in in
  int stream_count = 0; ///< always 0: no stream chunk is ever opened
  int partner_link = 0; ///< set only by a server kind (not built): kill would end the partner
  int valid = 1;        ///< connected; otherwise output is dropped and reads are fatal
  int port = -1;
  int pid = -1;
  const char* remote_host = nullptr;
  int last_message = 0;
  int can_write = 1;

  /// Writes the pending output (dropped when not valid or not writable). A write error, a
  /// closed peer included, is fatal "Error I/O (write)\n".
  void flush();
  /// Flushes and closes the descriptor; the channel is then not valid.
  void kill();

  // Raw writers: n bytes from src, flushing first whenever `out` is too full for the next unit.
  /// n bytes as they are (flush at 4095 pending bytes).
  void ecrirec(const void* src, std::size_t n);
  /// n / 2 host-order 16-bit values, each big-endian (flush at 4094).
  void ecrires(const void* src, std::size_t n);
  /// n / 4 host-order 32-bit values, each big-endian (flush at 4092).
  void ecrirei(const void* src, std::size_t n);

  // Typed items and message words.
  BUS& operator<<(Messages m); ///< one bare word
  BUS& operator<<(int v);      ///< [16][v]
  BUS& operator<<(float v);    ///< [24][bits of v]
  /// A string item [56][len][len bytes], len = strlen(s) when 0; no terminator, no padding.
  void out_Atome(const char* s, std::size_t len);
  /// An index array [42][n][n 16-bit values].
  void sendIndice(int n, const uint16_t* values);

  // Readers; all block until their bytes are there.
  /// One word. End of input before its first byte reads as MSG_WZ_QUIT and ends the channel;
  /// anywhere else, and any read after that end, is fatal "Unexpected end of message stream\n".
  BUS& operator>>(Messages& m);
  BUS& operator>>(int& v);   ///< an integer item; a tag other than 16 is fatal
  BUS& operator>>(float& v); ///< a float item; a tag other than 24 is fatal
  /// n bytes of 32-bit big-endian values into host order (n a multiple of 4).
  void lirei(void* dst, std::size_t n);
  /// n bytes of 16-bit big-endian values into host order (n a multiple of 2).
  void lires(void* dst, std::size_t n);
  /// n bytes as they are.
  void lirec(void* dst, std::size_t n);
  /// The body of a string item whose length word has been read: a new[] array of len + 1
  /// bytes (the caller owns it), NUL-terminated. A length above kMaxStringItem is fatal; the
  /// array grows as bytes arrive, so a length the peer does not honour costs only what it sent.
  [[nodiscard]] char* parse_Atome(std::size_t len);
  /// A whole string item: the tag 56 (else fatal), the length, the body as parse_Atome.
  [[nodiscard]] char* read_Atome();

  // Streams on the descriptor (marked close-on-exec first); closing the stream closes it.
  [[nodiscard]] FILE* wsocket_file(); ///< for writing (the dispatcher's text export)
  [[nodiscard]] FILE* socket_file();  ///< for reading
  /// A writing stream that becomes lisp_file.
  void use_for_Lisp();

  /// True when the input buffer holds unread bytes, else whether the descriptor (or one of the
  /// given streams) has input now.
  [[nodiscard]] bool want_to_speak();
  [[nodiscard]] bool want_to_speak(FILE* a);
  [[nodiscard]] bool want_to_speak(FILE* a, FILE* b);

  /// True once a message-word read met the end of input.
  [[nodiscard]] bool ended() const { return ended_; }
  /// Copies the next n bytes (n at most kBusBufferSize) into dst without reading them, waiting
  /// for them as a read does; answers how many there were, fewer only at the end of input.
  [[nodiscard]] std::size_t peek(unsigned char* dst, std::size_t n);

  // The message dispatchers of the two builds, defined by the server: a program that links the
  // runtime without the server must not call them.
  int Wz_int_parse(Messages& out_message, Messages m);
  int Wz_parse(Messages& out_message, Messages m);

protected:
  /// A channel that is not valid yet; the kinds open their file or pipe and fill it in.
  struct NotOpen {};
  explicit BUS(NotOpen);
  /// Where the bytes go for the pipe kinds (stdio stream of the gzip helper), else null.
  FILE* pipe_ = nullptr;
  /// Bytes this channel has written since construction (the WBUS cut at kill).
  std::size_t bytes_written_ = 0;

private:
  enum class Sink : uint8_t { Unknown, Socket, Other };

  /// Copies n bytes from the input; false only when may_end is set and the input ended before
  /// the first byte.
  bool internal_read(unsigned char* dst, std::size_t n, bool may_end);
  /// Refills `in` after its first keep bytes (which stay); answers the byte count read, 0 at
  /// end of input.
  std::size_t wait(std::size_t keep = 0);
  void write_all(const unsigned char* data, std::size_t n);
  /// Reads n / W values of W wire bytes into host order.
  template <std::size_t W>
  void get_values(void* dst, std::size_t n, const std::array<int, W>& order);
  [[nodiscard]] uint32_t read_word();
  void expect_tag(Messages tag, const char* item);

  std::string host_copy_;
  Sink sink_ = Sink::Unknown;
  bool ended_ = false;
};

namespace qov::rt {
/// Opens a message file's descriptor (close-on-exec; created with mode 0600 when flags say so),
/// or answers -1 with errno set, reporting nothing. A directory, which opens for reading and
/// then fails every read, is refused as EISDIR.
[[nodiscard]] int open_message_descriptor(const char* name, int flags);
} // namespace qov::rt

/// Tag of the file-kind constructors that take over what the caller opened.
struct Adopt {};

/// Message file opened read-only (can_write 0). A file that cannot be opened is reported and the
/// channel stays not valid.
class RBUS : public BUS {
public:
  explicit RBUS(const char* name);
  /// On a descriptor open for reading, owned from here on.
  RBUS(Adopt, int descriptor);
  void kill();
};

/// Message file for writing. A name that is absent or a regular file (through symbolic links)
/// is written into a new file beside it, name + ".partial-XXXXXX" (mode 0600, or the mode of
/// the file it replaces), which takes the name when kill ends the channel; until then the file
/// at the name is left as it is (a replayed input survives). Where no new file can take the
/// name (a sticky folder whose file belongs to another user, a name too long for the suffix, a
/// folder where files may be written but not created) the file at the name is written in place,
/// as any other name (a device, a pipe) is: not truncated at open, cut at kill to the bytes this
/// channel wrote.
class WBUS : public BUS {
public:
  explicit WBUS(const char* name);
  /// On a descriptor open for writing at the file's start, owned from here on (written directly).
  WBUS(Adopt, int descriptor);
  /// A channel dropped without kill or cut_now leaves no new file behind.
  ~WBUS();
  WBUS(const WBUS&) = delete;
  WBUS& operator=(const WBUS&) = delete;
  /// The normal end: flushed, closed, and the new file takes the name. A new file that cannot
  /// take its name is reported ("Can't write %s !\n"), removed, and recorded as an output
  /// failure.
  void kill();
  /// The end of a run that did not finish, with async-signal-safe calls only (write, lseek,
  /// ftruncate, close, rename, unlink), so that a signal's handler may make it: the pending bytes
  /// written, and the file kept as kill keeps it (cut to the bytes written) when the part marked
  /// by mark_complete reached it; otherwise a new file is removed, and nothing is left at the
  /// name once remove_old has run. A refused end (refused) keeps no new file, complete or not,
  /// and puts back at the name the older file that remove_old took away (but in place, where the
  /// older bytes are gone). Errors are ignored; the channel is then not valid.
  void cut_now(bool refused = false) noexcept;
  /// Records that what was written so far reads back whole: from here on cut_now keeps the file.
  void mark_complete();
  /// Removes the file at the name (an older file that a new one is to replace), so that a run
  /// that ends before kill leaves nothing there; a file written in place is cut to what this
  /// channel wrote (and cut_now then removes it); a device or pipe is left alone. The older file
  /// is kept beside the name as name + ".older-XXXXXX" (a hard link, where the folder allows one)
  /// until the end, for a refused end to put back; kill, cut_now and the destructor remove it.
  void remove_old();
  /// Whether path names the file at this channel's name (false when written directly).
  [[nodiscard]] bool names_file(const char* path) const;
  /// Whether nothing has been written to the channel, not even to its buffer.
  [[nodiscard]] bool wrote_nothing() const { return bytes_written_ == 0 && x_out <= 0; }

private:
  /// The name the new file takes at kill, and the new file's own name; both empty when the
  /// channel writes its file directly.
  std::string target_;
  std::string partial_;
  /// The older file's link that remove_old made beside the name (empty: none).
  std::string older_;
  /// Bytes of the stream that cut_now must find in the file to keep it (0: none marked).
  std::size_t complete_at_ = 0;
  /// The file at target_ is written in place; created_: this channel created it.
  bool in_place_ = false;
  bool created_ = false;
  /// remove_old has run.
  bool old_removed_ = false;
  /// The end of an in-place file that is not kept, with end the bytes that reached it: the file
  /// goes unless it still is the older file untouched. Async-signal-safe.
  void drop_in_place(off_t end) noexcept;
  /// The older file's link removed, or put back at the name (restore). Async-signal-safe.
  void end_older(bool restore) noexcept;
};

/// Reads a gzip-compressed message file through `gzip -cd`. A missing file is reported and the
/// channel stays not valid; a gzip that cannot start is fatal.
class RCBUS : public BUS {
public:
  explicit RCBUS(const char* name);
  /// On a stream of decompressed bytes from the gzip helper (owned from here on); name is the
  /// file's, for the report of a gzip that failed.
  RCBUS(Adopt, std::FILE* gzip_stream, const char* name);
  /// Closes the pipe and waits for gzip; a gzip that failed (not gzip data, say) is reported.
  void kill();

private:
  std::string file_;
};

/// Writes a message file through `gzip -c` into name + ".gz" (created or truncated, mode 0600
/// when new). kill flushes and waits for gzip, so the file is complete when it returns; a gzip
/// that failed (a full disk) is reported and recorded as an output failure.
class WCBUS : public BUS {
public:
  explicit WCBUS(const char* name);
  void kill();

private:
  std::string file_;
};

/// An integer of the Kv protocol: [100028][v].
void out_SI(BUS& bus, int v);
/// Reads an integer of the Kv protocol; a first word other than 100028 is fatal.
void in_SI(BUS& bus, int& v);
/// Asks the Kv server to change its verbosity: answers 1 with the new level, or 0 and a warning.
int change_verbosity(BUS& bus, int& level);
/// Reads a float item (a partner's time) and adds it to the partners' total.
void add_serveur(BUS& bus);

/// Whether the descriptors have input now (end of input counts: a read will not block).
[[nodiscard]] bool a_lire(int fd1);
[[nodiscard]] bool a_lire(int fd1, int fd2);
[[nodiscard]] bool a_lire(int fd1, int fd2, int fd3);
[[nodiscard]] bool a_lire(int fd1, int fd2, int fd3, int fd4);
/// Whether fd has input within timeout_ms milliseconds (negative: wait as long as it takes).
[[nodiscard]] bool a_lire_timeout(int fd, int timeout_ms);
