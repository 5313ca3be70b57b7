// Message channel: wire bytes of every item, flush sizes, end of input, bounded readers, write
// errors, message files plain and compressed, and the TCP client against a local listener.
#include "runtime/bus.h"
#include "runtime/log.h"
#include "tests/runtime/runtime_test_util.h"
#include "tests/support/memory_stream.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using qov::test::Bytes;

/// A connected pair of local sockets: the channel on one end, the test on the other.
struct Pair {
  // The destructor closes far but not near: near is handed to the BUS built on it, which closes it
  // in kill. Closing it here as well could hit a descriptor number that has been reused.
  int near = -1, far = -1;
  // Tests that count flushes pass SOCK_SEQPACKET, which keeps the boundary of every write; the
  // default stream type joins them.
  explicit Pair(int type = SOCK_STREAM) {
    int sv[2];
    if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, sv) != 0)
      std::abort();
    near = sv[0];
    far = sv[1];
  }
  ~Pair() {
    if (far >= 0)
      ::close(far);
  }
  void close_far() {
    ::close(far);
    // The value -1 tells the destructor that far is already closed, so it is not closed twice.
    far = -1;
  }
  /// Everything the channel sent, once it has nothing more to send.
  Bytes drain() const {
    Bytes got;
    unsigned char buf[8192];
    pollfd p{far, POLLIN, 0};
    // far is normally still open on the other side, so no end of file marks the last byte. 100 ms
    // of silence is taken as the end, and a read of 0 or less also stops the loop.
    while (::poll(&p, 1, 100) > 0) {
      const ssize_t r = ::read(far, buf, sizeof buf);
      if (r <= 0)
        break;
      got.insert(got.end(), buf, buf + r);
    }
    return got;
  }
  // The bytes must fit the socket's buffer, since in these tests the reader often starts only
  // after send returns. A short write fails the test at once instead of showing up later as a
  // strange read.
  void send(const Bytes& b) const {
    ASSERT_EQ(::write(far, b.data(), b.size()), (ssize_t)b.size());
  }
};

using qov::test::cat;
using qov::test::word;

Bytes file_bytes(const std::string& path) {
  const std::string text = qov::test::read_file(path);
  return Bytes(text.begin(), text.end());
}

void write_file(const std::string& path, const Bytes& b) {
  qov::test::write_file(path, std::string(b.begin(), b.end()));
}

/// A fresh directory per test, and the log stream captured in memory.
class BusTest : public ::testing::Test {
protected:
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
  std::string logged() { return log_.text(); }

  qov::test::TempDir dir_;
  // The capture lasts as long as the fixture and its text accumulates, so a test with several
  // cases must compare only what was added since its own start.
  qov::test::RedirectStream log_{log_output};
};

/// Death tests report on standard error, where gtest looks for the message.
void log_to_stderr() {
  // This is called inside the child of a death test, so it replaces the fixture's captured stream
  // there and leaves the parent's capture alone.
  log_output = stderr;
}

} // namespace

TEST(BusProtocol, ByteOrderTablesAreBuiltAtLoad) {
  EXPECT_EQ(Wz_m_UI16_0, 1);
  EXPECT_EQ(Wz_m_UI16_1, 0);
  // Each entry gives the place in host memory of one wire byte. Here the host is little-endian and
  // the wire big-endian, so wire byte 0 of a 32-bit word is memory byte 3.
  EXPECT_EQ((std::array{Wz_m_UI32_0, Wz_m_UI32_1, Wz_m_UI32_2, Wz_m_UI32_3}),
            (std::array{3, 2, 1, 0}));
  // The 64-bit table reverses each 32-bit half on its own, giving 3 2 1 0 then 7 6 5 4; it is not
  // a full reversal of eight bytes.
  EXPECT_EQ(std::vector<int>(Wz_m_UI64, Wz_m_UI64 + 8), (std::vector<int>{3, 2, 1, 0, 7, 6, 5, 4}));
  EXPECT_EQ(Wz_size_of_long, 8);
  EXPECT_EQ(C__initProtocol(), 1); // a second run changes nothing
  EXPECT_EQ(Wz_m_UI32_0, 3);
}

TEST(BusWire, EachItemHasItsExactBytes) {
  struct Case {
    const char* what;
    void (*write)(BUS&);
    Bytes expected;
  };
  const uint16_t indices[] = {1, 0x0203};
  // The lambdas below must convert to plain function pointers, so they cannot capture. A static
  // pointer can be named inside them without a capture, and indices outlives their use.
  static const uint16_t* idx = indices;
  // An item is a big-endian 32-bit tag followed by its value: 16 for an integer, 24 for a float,
  // 56 for a string, 42 for an index array. A message is a bare word with no tag. The Kv integer
  // has a different tag, 0x000186BC, which is 100028.
  const Case cases[] = {
      {"integer 1", [](BUS& b) { b << 1; }, {0, 0, 0, 0x10, 0, 0, 0, 1}},
      {"integer -2", [](BUS& b) { b << -2; }, cat({word(16), {0xFF, 0xFF, 0xFF, 0xFE}})},
      {"message 3", [](BUS& b) { b << MSG_WZ_QUIT; }, {0, 0, 0, 3}},
      {"float 1.0", [](BUS& b) { b << 1.0f; }, {0, 0, 0, 0x18, 0x3F, 0x80, 0, 0}},
      {"string abc then integer",
       [](BUS& b) {
         // A length of 0 makes out_Atome measure the text, here 3. The body is neither padded nor
         // terminated, so the integer that follows starts at byte 11, off any word boundary.
         b.out_Atome("abc", 0);
         b << 7;
       },
       cat({word(56), word(3), {'a', 'b', 'c'}, word(16), word(7)})},
      {"string with explicit length", [](BUS& b) { b.out_Atome("abcdef", 2); },
       cat({word(56), word(2), {'a', 'b'}})},
      {"index array", [](BUS& b) { b.sendIndice(2, idx); },
       cat({word(42), word(2), {0x00, 0x01, 0x02, 0x03}})},
      {"Kv integer", [](BUS& b) { out_SI(b, 7); }, cat({{0x00, 0x01, 0x86, 0xBC}, word(7)})},
      {"raw 16-bit and bytes",
       [](BUS& b) {
         // ecrires puts each 16-bit value in wire order, while ecrirec copies bytes as they stand.
         // The sizes passed to both are in bytes, not in elements.
         const uint16_t v = 0xA1B2;
         const char c[] = "xy";
         b.ecrires(&v, 2);
         b.ecrirec(c, 2);
       },
       {0xA1, 0xB2, 'x', 'y'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair pair;
    BUS bus(pair.near);
    c.write(bus);
    // Items this short stay in the channel's buffer, so without the flush drain would wait its 100
    // ms and return nothing.
    bus.flush();
    EXPECT_EQ(pair.drain(), c.expected);
    bus.kill();
  }
}

// The items are read back in exactly the order they were written, since the raw shorts, words and
// bytes carry no tag by which a reader could notice that it is out of step.
TEST_F(BusTest, ReadersMirrorTheWriters) {
  const std::string file = path("items.bin");
  WBUS writer(file.c_str());
  const std::string big(200000, 'q'); // crosses buffer and growth boundaries
  const uint16_t shorts[] = {0x0102, 0xFFFE};
  const uint32_t words[] = {0xDEADBEEF, 5};
  writer << MSG_WZ_GROEBNER << -12345 << 2.5f;
  writer.out_Atome(big.c_str(), 0);
  writer.out_Atome("ab", 0);
  writer.ecrires(shorts, sizeof shorts);
  writer.ecrirei(words, sizeof words);
  out_SI(writer, -9);
  writer.kill();

  RBUS bus(file.c_str());
  Messages m{};
  int i = 0;
  float f = 0;
  bus >> m >> i >> f;
  EXPECT_EQ(m, MSG_WZ_GROEBNER);
  EXPECT_EQ(i, -12345);
  EXPECT_EQ(f, 2.5f);
  // read_Atome takes the tag, the length and the body, and returns a terminated copy allocated
  // with new[]; the caller must release it with delete[].
  char* text = bus.read_Atome();
  EXPECT_EQ(std::string(text), big);
  delete[] text;
  Messages tag{};
  uint32_t len = 0;
  // The second string is read in steps, as by a caller that has already taken the tag to decide
  // what follows. parse_Atome then needs the length as an argument and reads the body alone.
  bus >> tag;
  bus.lirei(&len, 4);
  ASSERT_EQ(tag, MSG_WZ_Atome);
  text = bus.parse_Atome(len);
  EXPECT_STREQ(text, "ab");
  delete[] text;
  uint16_t s[2];
  uint32_t w[2];
  bus.lires(s, sizeof s);
  bus.lirei(w, sizeof w);
  EXPECT_EQ(s[0], 0x0102);
  EXPECT_EQ(s[1], 0xFFFE);
  EXPECT_EQ(w[0], 0xDEADBEEF);
  EXPECT_EQ(w[1], 5u);
  int kv = 0;
  in_SI(bus, kv);
  EXPECT_EQ(kv, -9);
  // The writer sent no QUIT, so this value is made up by the reader at the end of the file.
  // ended() tells it from a QUIT that was really sent.
  bus >> m; // the peer closed at a message boundary
  EXPECT_EQ(m, MSG_WZ_QUIT);
  EXPECT_TRUE(bus.ended());
  bus.kill();
}

TEST(BusWire, FlushSizesFollowTheUnitOfEachWriter) {
  struct Case {
    const char* what;
    void (*write)(BUS&);
    std::vector<size_t> packets;
  };
  // A flush happens when the next write would pass 4095 bytes, and a value is never split. 1023
  // words make 4092 and one more would make 4096, so 4092 goes out. With one byte in front, 1 +
  // 2047 * 2 = 4095 fills the buffer exactly, as does 3 + 1023 * 4.
  const Case cases[] = {
      {"1024 words: 1023 per flush, the last starts the emptied buffer",
       [](BUS& b) {
         for (uint32_t i = 0; i < 1024; ++i)
           b.ecrirei(&i, 4);
       },
       {4092, 4}},
      {"bytes fill up to 4095",
       [](BUS& b) {
         for (int i = 0; i < 4096; ++i)
           b.ecrirec("z", 1);
       },
       {4095, 1}},
      {"16-bit values from an even offset flush at 4094",
       [](BUS& b) {
         for (uint16_t i = 0; i < 2048; ++i)
           b.ecrires(&i, 2);
       },
       {4094, 2}},
      {"16-bit values after one byte fill up to 4095",
       [](BUS& b) {
         b.ecrirec("z", 1);
         for (uint16_t i = 0; i < 2048; ++i)
           b.ecrires(&i, 2);
       },
       {4095, 2}},
      {"a word after three bytes fills up to 4095",
       [](BUS& b) {
         b.ecrirec("abc", 3);
         for (uint32_t i = 0; i < 1024; ++i)
           b.ecrirei(&i, 4);
       },
       {4095, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With SOCK_SEQPACKET one read returns one write, so the sizes collected below are the sizes
    // of the flushes themselves.
    Pair pair(SOCK_SEQPACKET);
    BUS bus(pair.near);
    c.write(bus);
    bus.flush();
    std::vector<size_t> packets;
    unsigned char buf[8192];
    pollfd p{pair.far, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0) {
      const ssize_t r = ::read(pair.far, buf, sizeof buf);
      if (r <= 0)
        break;
      packets.push_back(static_cast<size_t>(r));
    }
    EXPECT_EQ(packets, c.packets);
    bus.kill();
  }
}

TEST(BusWire, ReadCompletesAcrossAnInterruptedRead) {
  Pair pair;
  struct sigaction alarm_action {
  }, saved{};
  alarm_action.sa_handler = [](int) {};
  // With SA_RESTART the kernel would resume the read by itself and the channel's own retry would
  // go untested.
  alarm_action.sa_flags = 0; // no SA_RESTART: the blocked read returns EINTR
  sigaction(SIGALRM, &alarm_action, &saved);
  const pid_t child = ::fork();
  if (child == 0) {
    ::usleep(300000);
    // The item arrives 300 ms after the fork while the timer fires every 50 ms, so the parent's
    // read is interrupted several times before there is anything to read.
    const Bytes b = cat({word(16), word(42)});
    (void)!::write(pair.far, b.data(), b.size());
    ::_exit(0);
  }
  // The timer is armed after the fork, so the signals reach only the parent and the child's sleep
  // is not cut short.
  itimerval timer{};
  timer.it_value.tv_usec = 50000;
  timer.it_interval.tv_usec = 50000;
  setitimer(ITIMER_REAL, &timer, nullptr);
  BUS bus(pair.near);
  int v = 0;
  bus >> v;
  // The timer is stopped before the old handler comes back: a late SIGALRM under the default
  // action would kill the test program.
  timer = {};
  setitimer(ITIMER_REAL, &timer, nullptr);
  sigaction(SIGALRM, &saved, nullptr);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(v, 42);
  bus.kill();
}

// A look at the next bytes reads nothing: across a buffer boundary (4094 bytes read, 3 words
// looked at, arriving in two writes) the reads after it see every byte; at the end of input it
// answers what is left, and the end is then read as always.
TEST(BusWire, PeekLooksAtTheNextBytesWithoutReadingThem) {
  Pair pair;
  // The first write is 4094 filler bytes and 4 bytes of the first word. Once the filler is read, a
  // peek of 12 finds 4 bytes at the end of the buffer and has to wait for the child's other 8.
  Bytes first(4094, 7);
  const Bytes words = cat({word(13), word(2), word(172)});
  first.insert(first.end(), words.begin(), words.begin() + 4);
  pair.send(first);
  const pid_t child = ::fork();
  if (child == 0) {
    ::usleep(100000);
    (void)!::write(pair.far, words.data() + 4, words.size() - 4);
    ::_exit(0);
  }
  BUS bus(pair.near);
  Bytes skipped(4094);
  bus.lirec(skipped.data(), skipped.size());
  unsigned char seen[12] = {};
  EXPECT_EQ(bus.peek(seen, sizeof seen), 12u);
  EXPECT_EQ(Bytes(seen, seen + 12), words);
  int status = 0;
  ::waitpid(child, &status, 0);
  Messages m{};
  bus >> m;
  EXPECT_EQ(m, MSG_WZ_set_nb_var);
  // The child has exited and been waited for, so its copy of far is gone too. This close is
  // therefore the last one, and the channel can see the end of input.
  pair.close_far();
  unsigned char rest[12] = {};
  // Asked for 12 bytes with 8 left, peek returns 8 instead of failing, so callers must check the
  // count before they use the bytes.
  EXPECT_EQ(bus.peek(rest, sizeof rest), 8u);
  EXPECT_EQ(Bytes(rest, rest + 8), Bytes(words.begin() + 4, words.end()));
  std::uint32_t two[2] = {};
  bus.lirei(two, sizeof two);
  EXPECT_EQ(two[0], 2u);
  EXPECT_EQ(two[1], static_cast<std::uint32_t>(MSG_WZ_set_vect));
  // A peek at the end returns 0 and is not fatal, and it does not use up the one end of input that
  // the next message read turns into QUIT.
  EXPECT_EQ(bus.peek(rest, sizeof rest), 0u);
  bus >> m;
  EXPECT_EQ(m, MSG_WZ_QUIT);
  EXPECT_TRUE(bus.ended());
  bus.kill();
}

TEST(BusWire, ChangeVerbosityAsksAndReadsTheNewLevel) {
  Pair pair;
  // The reply is queued before the call because one thread plays both sides: change_verbosity
  // sends its request and then blocks until the answer is there.
  pair.send(cat({word(MSG_KV_OK), word(MSG_KV_int), word(3)}));
  BUS bus(pair.near);
  int level = 2;
  EXPECT_EQ(change_verbosity(bus, level), 1);
  EXPECT_EQ(level, 3);
  // The request carries the old level, 2, as a Kv integer, and the new level comes back in the
  // same form after MSG_KV_OK.
  EXPECT_EQ(pair.drain(), cat({word(MSG_KV_KVVERB), word(MSG_KV_int), word(2)}));
  bus.kill();
}

TEST_F(BusTest, ChangeVerbosityWarnsOnAnyOtherReply) {
  Pair pair;
  // MSG_WZ_OK is not MSG_KV_OK, although both read as an agreement. Any reply but the Kv one must
  // leave level as it was, return 0 and log the warning.
  pair.send(word(MSG_WZ_OK));
  BUS bus(pair.near);
  int level = 2;
  EXPECT_EQ(change_verbosity(bus, level), 0);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(logged(), "#C Warning: Unspecified error from Kvarn (verbosity) !\n");
  bus.kill();
}

TEST(BusWire, AddServeurAddsAPartnersTime) {
  Pair pair;
  pair.send(cat({word(24), word(std::bit_cast<uint32_t>(1.5f))}));
  BUS bus(pair.near);
  // The total is shared by the whole process and other tests may have added to it, so the test
  // compares a difference. 1.5 is exact in binary, which permits an exact comparison.
  const float before = delay_serveur();
  add_serveur(bus);
  EXPECT_EQ(delay_serveur() - before, 1.5f);
  EXPECT_EQ(last_serveur(), 1.5f);
  bus.kill();
}

TEST(BusWire, PollingSeesBufferedAndPendingInput) {
  Pair pair;
  BUS bus(pair.near);
  EXPECT_FALSE(a_lire(pair.near));
  EXPECT_FALSE(bus.want_to_speak());
  EXPECT_FALSE(a_lire_timeout(pair.near, 10));
  pair.send(cat({word(1), word(2)}));
  EXPECT_TRUE(a_lire(pair.near));
  // The form with two descriptors answers true when either is ready: nothing was sent towards far,
  // so the result comes from near.
  EXPECT_TRUE(a_lire(pair.far, pair.near));
  Messages m{};
  bus >> m;
  // A single read can bring both words into the buffer and leave the descriptor empty. A caller
  // that polled the descriptor alone would then wait for input it already holds, so want_to_speak
  // has to look at the buffer too.
  EXPECT_TRUE(bus.want_to_speak()); // the second word waits in the buffer
  bus >> m;
  EXPECT_FALSE(bus.want_to_speak());
  bus.kill();
}

// Each row of the golden file is a number, a tab and the name. The name is compared whole,
// including the leading space that some entries have.
TEST(BusNames, WholeTableMatchesTheGoldenList) {
  const char* data = std::getenv("QOV_TEST_DATA");
  ASSERT_NE(data, nullptr);
  std::ifstream f(std::string(data) + "/message_names.txt");
  ASSERT_TRUE(f.good());
  int rows = 0;
  for (std::string line; std::getline(f, line);) {
    const auto tab = line.find('\t');
    const auto n = static_cast<uint32_t>(std::stoul(line.substr(0, tab)));
    EXPECT_EQ(C__debugMessages(static_cast<Messages>(n)), line.substr(tab + 1)) << n;
    ++rows;
  }
  // The count guards against a shortened list passing unnoticed: 188 rows for the numbers 1 to 188
  // and 48 for 100000 to 100047.
  EXPECT_EQ(rows, 188 + 48);
}

TEST(BusNames, BoundariesAndTheShortTable) {
  struct Case {
    uint32_t m;
    const char* name;
  };
  const Case cases[] = {{0, "??? ext"},
                        {100048, "??? ext"},
                        {0xFFFFFFFF, "??? ext"},
                        {189, "??? in"},
                        {99999, "??? in"},
                        {1, "MSG_WZ_UNKNOWN"},
                        {3, " MSG_WZ_QUIT"},
                        {188, "MSG_WZ_DUMP_MATRIX_RESULT_RAW"},
                        {100000, "MSG_KV_UNKNOWN"},
                        {100036, " MSG_KV_KVDL"},
                        {100047, "MSG_KV_RAFINE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    EXPECT_STREQ(C__debugMessages(static_cast<Messages>(c.m)), c.name);
  }
  EXPECT_STREQ(Messages_to_String(MSG_WZ_NIL), "MSG_WZ_NIL");
  EXPECT_STREQ(Messages_to_String(MSG_WZ_NOT_NIL), "MSG_WZ_NOT_NIL");
  EXPECT_STREQ(Messages_to_String(MSG_WZ_Constante), "MSG_WZ_Constante");
  EXPECT_STREQ(Messages_to_String(MSG_WZ_UNKNOWN), "MSG_WZ_UNKNOWN");
  // Messages_to_String knows far fewer messages than C__debugMessages: even QUIT, which the long
  // table names, gets the fallback text.
  EXPECT_STREQ(Messages_to_String(MSG_WZ_QUIT), "MSG ?");
}

TEST_F(BusTest, MessageFileRoundTripAndModes) {
  ::umask(022);
  const std::string f = path("save.bin");
  {
    WBUS out(f.c_str());
    ASSERT_TRUE(out.valid);
    out << MSG_WZ_Begin << 17;
    out.out_Atome("x1", 0);
    out << MSG_WZ_QUIT;
    out.kill();
  }
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // A file made with the usual 0666 would come out as 0644 under this umask, so 0600 shows that
  // the channel asks for a private mode itself.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(file_bytes(f),
            cat({word(6), word(16), word(17), word(56), word(2), {'x', '1'}, word(3)}));

  RBUS in(f.c_str());
  ASSERT_TRUE(in.valid);
  EXPECT_EQ(in.can_write, 0);
  Messages m{};
  int v = 0;
  in >> m >> v;
  EXPECT_EQ(m, MSG_WZ_Begin);
  EXPECT_EQ(v, 17);
  char* name = in.read_Atome();
  EXPECT_STREQ(name, "x1");
  delete[] name;
  in >> m;
  EXPECT_EQ(m, MSG_WZ_QUIT);
  // A QUIT that was really in the file does not set ended(); only the read that meets the end of
  // the file does.
  EXPECT_FALSE(in.ended());
  in >> m; // the file ends right after QUIT: end of input reads as QUIT too
  EXPECT_EQ(m, MSG_WZ_QUIT);
  EXPECT_TRUE(in.ended());
  in.kill();
}

TEST_F(BusTest, WbusKeepsAnExistingModeAndCutsTheOldTailAtKill) {
  const std::string f = path("old.bin");
  write_file(f, Bytes(100, 0xEE));
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
  WBUS out(f.c_str());
  ASSERT_TRUE(out.valid);
  EXPECT_EQ(file_bytes(f).size(), 100u); // not truncated at open: a replayed input survives
  out << MSG_WZ_NIL << MSG_WZ_QUIT;
  out.flush();
  // Even after a flush the name still shows the 100 old bytes. The new content takes their place
  // at kill, so a reader of that name does not meet a half-written file.
  EXPECT_EQ(file_bytes(f).size(), 100u);
  out.kill();
  EXPECT_EQ(file_bytes(f), cat({word(8), word(3)}));
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// How a WBUS on a name ends, over an older file there or not: the new file takes the name at
// kill; an end that cannot finish (cut_now) keeps it only once its marked part reached it, and
// otherwise leaves nothing at the name once the older file was removed, or the older file when
// it was not (the run's input). No end but SIGKILL's leaves the new file under its own name. A
// name too long for the ".partial-XXXXXX" suffix (NAME_MAX 255) is written in place, with no
// file beside it, and ends the same, except that an older file it has written over goes.
TEST_F(BusTest, WbusLeavesItsOwnFileOrNothing) {
  const Bytes old_bytes(100, 0xEE);
  // The three words are 12 bytes. The third, OK, is written after the mark and is still buffered
  // at the end, so the cases that keep the new file also show that the buffer was written out.
  const Bytes written = cat({word(8), word(3), word(5)});
  struct Case {
    const char* what;
    bool older;      ///< a file at the name before
    bool remove_old; ///< remove_old before the writes
    bool write;      ///< NIL QUIT, then OK left in the buffer
    bool mark;       ///< mark_complete after NIL QUIT
    int end;         ///< 0 kill, 1 cut_now, 2 the destructor alone
    std::optional<Bytes> expected;
    std::optional<Bytes> in_place; ///< when the name is written in place
  };
  // The two expectations differ in one row. When the older file is kept and the new one goes
  // beside it, cut_now leaves the old bytes; in place they are already overwritten, so nothing may
  // remain. If nothing was written, the old bytes survive both ways.
  const Case cases[] = {
      {"kill", true, true, true, false, 0, written, written},
      {"kill of a new file", false, true, true, false, 0, written, written},
      {"cut_now after the mark", true, true, true, true, 1, written, written},
      {"cut_now before any mark", true, true, true, false, 1, std::nullopt, std::nullopt},
      {"cut_now, the older file kept", true, false, true, false, 1, old_bytes, std::nullopt},
      {"cut_now, the older file untouched", true, false, false, false, 1, old_bytes, old_bytes},
      {"cut_now of a new file", false, false, true, false, 1, std::nullopt, std::nullopt},
      {"dropped without an end", true, true, true, false, 2, std::nullopt, std::nullopt},
  };
  for (const bool in_place : {false, true}) {
    // The suffix has 15 characters, so a name of 250 would grow to 265, past NAME_MAX, although
    // the name itself is still legal. That forces writing in place.
    const std::string name = in_place ? std::string(250, 'n') : std::string("save.bin");
    const std::string f = path(name);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (in_place ? ", in place" : ""));
      ::unlink(f.c_str());
      if (c.older)
        write_file(f, old_bytes);
      {
        // The channel lives in a block of its own so that its destructor has run before the
        // directory is examined; the row with end 2 relies on the destructor alone.
        WBUS out(f.c_str());
        ASSERT_TRUE(out.valid);
        // In place, a new file is made at the name when the channel opens.
        EXPECT_EQ(out.names_file(f.c_str()), c.older || in_place);
        if (c.remove_old)
          out.remove_old();
        if (c.write) {
          out << MSG_WZ_NIL << MSG_WZ_QUIT;
          if (c.mark)
            out.mark_complete();
          out << MSG_WZ_OK; // still in the buffer
        }
        if (c.end == 0)
          out.kill();
        else if (c.end == 1)
          out.cut_now();
      }
      const std::optional<Bytes>& expected = in_place ? c.in_place : c.expected;
      struct stat st {};
      EXPECT_EQ(::stat(f.c_str(), &st) == 0, expected.has_value());
      if (expected) {
        EXPECT_EQ(file_bytes(f), *expected);
      }
      // Skipping names that start with a dot drops "." and "..". A leftover temporary file starts
      // with the name itself, so it is still counted.
      std::size_t others = 0;
      if (DIR* d = ::opendir(dir_.path().c_str())) {
        while (const dirent* e = ::readdir(d))
          others += e->d_name[0] != '.' && e->d_name != name;
        ::closedir(d);
      }
      EXPECT_EQ(others, 0u) << "a file beside the name";
    }
    ::unlink(f.c_str());
  }
}

// A name that is not a regular file is written directly: a symbolic link to one is followed
// (the link stays, the file behind it is replaced), a device is written as it is.
TEST_F(BusTest, WbusWritesThroughLinksAndDevices) {
  const std::string target = path("target.bin");
  const std::string link = path("link.bin");
  write_file(target, Bytes(50, 0xEE));
  ASSERT_EQ(::symlink("target.bin", link.c_str()), 0);
  {
    WBUS out(link.c_str());
    ASSERT_TRUE(out.valid);
    // names_file is asked about the target although the channel was opened on the link, so it must
    // compare the files behind the names and not the spelling.
    EXPECT_TRUE(out.names_file(target.c_str()));
    out << MSG_WZ_QUIT;
    out.kill();
  }
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The 50 old bytes are gone and the 4 new ones are at the target, while the lstat above shows
  // that the link was not itself replaced by a file.
  EXPECT_EQ(file_bytes(target), word(3));

  WBUS device("/dev/null");
  ASSERT_TRUE(device.valid);
  EXPECT_FALSE(device.names_file("/dev/null"));
  device << MSG_WZ_QUIT;
  device.kill();
  // Renaming a finished file over the name would turn /dev/null into a regular file when run with
  // enough rights, hence the check that it is still a character device.
  EXPECT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(BusTest, ReadOnlyChannelDropsWrites) {
  const std::string f = path("in.bin");
  const Bytes content = cat({word(5), word(3)});
  write_file(f, content);
  RBUS in(f.c_str());
  in << 99 << MSG_WZ_OK;
  in.flush();
  // x_out staying 0 shows that the items were dropped when written, not held in the buffer for
  // some later flush.
  EXPECT_EQ(in.x_out, 0);
  Messages m{};
  in >> m;
  // The dropped writes must not disturb the reading side either: the first word of the file, 5, is
  // still the next one read.
  EXPECT_EQ(m, MSG_WZ_OK);
  in.kill();
  EXPECT_EQ(file_bytes(f), content);
}

TEST_F(BusTest, FailedOpenLeavesTheChannelNotValid) {
  const std::string missing = path("missing.bin");
  const std::string no_dir = path("no/such/dir.bin");
  struct Case {
    const char* what;
    std::string name;
    int kind; // 0 RBUS, 1 WBUS, 2 RCBUS, 3 WCBUS
    std::string reported;
  };
  // WCBUS adds ".gz" to the name it is given and reports the longer name, while RCBUS opens the
  // name exactly as passed.
  const Case cases[] = {{"RBUS on a missing file", missing, 0, missing},
                        {"WBUS in a missing directory", no_dir, 1, no_dir},
                        {"RCBUS on a missing file", missing, 2, missing},
                        {"WCBUS in a missing directory", no_dir, 3, no_dir + ".gz"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log keeps the lines of earlier rows, so the comparison below starts from this size. It
    // requires exactly one line, which also proves that the later write, flush and kill add no
    // message.
    const std::size_t before = logged().size();
    // The start value of -1 is neither answer, so a branch that failed to set valid could not pass
    // as 0.
    int valid = -1;
    switch (c.kind) {
    case 0: {
      RBUS b(c.name.c_str());
      valid = b.valid;
      // After a failed open, writing, flushing and killing must all be harmless, because callers
      // may do them before they look at valid. Reading is different and is fatal.
      b << 1;
      b.flush();
      b.kill();
      break;
    }
    case 1: {
      WBUS b(c.name.c_str());
      valid = b.valid;
      b << 1;
      b.flush();
      b.kill();
      break;
    }
    case 2: {
      RCBUS b(c.name.c_str());
      valid = b.valid;
      b.kill();
      break;
    }
    default: {
      WCBUS b(c.name.c_str());
      valid = b.valid;
      b << 1;
      b.flush();
      b.kill();
      break;
    }
    }
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(logged().substr(before), "Error: Can't open " + c.reported + " !\n");
  }
}

TEST_F(BusTest, CompressedFilesRoundTripWithHostileNames) {
  ::umask(022);
  // Bare names in the test's directory, so that a leading '-' really leads.
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  // Each name would go wrong in its own way if it passed through a shell or were taken as an
  // option: spaces and quotes split or break a command, the PWNED names run one, and "-v" or
  // "--help" would be read by gzip as a switch.
  const char* names[] = {"plain",          "two words",     "quote'd\"", "semi;touch PWNED",
                         "$(touch PWNED)", "`touch PWNED`", "-v",        "--help"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    const std::string base = n;
    const std::string big(10000, 'w'); // several flushes into the pipe
    {
      WCBUS out(base.c_str());
      ASSERT_TRUE(out.valid);
      out << MSG_WZ_NEED_SORT << 3;
      out.out_Atome(big.c_str(), 0);
      out << MSG_WZ_QUIT;
      out.kill(); // the file is complete once kill returns
    }
    const std::string gz = base + ".gz";
    struct stat st {};
    ASSERT_EQ(::stat(gz.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string unzipped = path("unzipped");
    // The file is unpacked by a separate gzip, so the check does not depend on RCBUS, which could
    // hide a fault shared with WCBUS. The "--" keeps "-v.gz" from being read as an option.
    EXPECT_EQ(qov::test::run_program({"gzip", "-dc", "--", gz}, "", unzipped), 0);
    const Bytes plain = file_bytes(unzipped);
    // The compressed stream holds the same bytes as a plain message file: the bare message, the
    // tagged integer, the string with its length of 10000, then QUIT.
    Bytes expected = cat({word(123), word(16), word(3), word(56), word(10000)});
    expected.insert(expected.end(), big.begin(), big.end());
    expected = cat({expected, word(3)});
    EXPECT_EQ(plain, expected);

    RCBUS in(gz.c_str());
    ASSERT_TRUE(in.valid);
    Messages m{};
    int v = 0;
    in >> m >> v;
    EXPECT_EQ(m, MSG_WZ_NEED_SORT);
    EXPECT_EQ(v, 3);
    char* text = in.read_Atome();
    EXPECT_EQ(std::string(text), big);
    delete[] text;
    in >> m;
    EXPECT_EQ(m, MSG_WZ_QUIT);
    in >> m;
    EXPECT_TRUE(in.ended());
    in.kill();
  }
  // Three of the names would have created this file had a shell seen them.
  EXPECT_NE(::access("PWNED", F_OK), 0);
  EXPECT_EQ(logged(), "");
  ASSERT_EQ(::chdir(here), 0);
}

TEST_F(BusTest, FailedGzipIsReportedAtKill) {
  const std::string f = path("fake.gz");
  write_file(f, {'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'});
  RCBUS in(f.c_str());
  // The file exists and can be opened, so the channel counts as valid; that its content is not
  // gzip data shows only once the program has run.
  ASSERT_TRUE(in.valid);
  Messages m{};
  in >> m; // gzip gave nothing
  EXPECT_EQ(m, MSG_WZ_QUIT);
  // The failure is known from how the gzip process ended, which kill collects. To the reader the
  // empty output looked like an ordinary end, so a caller must kill the channel to learn of it.
  in.kill();
  EXPECT_EQ(logged(), "Error: gzip failed on " + f + " !\n");
}

TEST_F(BusTest, KillingACompressedReaderEarlyIsNoError) {
  const std::string base = path("long");
  WCBUS out(base.c_str());
  for (int i = 0; i < 300000; ++i) // far more than a pipe holds
    out << i;
  out.kill();
  // The stream unpacks to 300000 * 8 = 2400000 bytes and just one item is read, so gzip is still
  // writing when the channel is killed. Being cut off in that way must not be logged as the
  // failure of the test above.
  RCBUS in((base + ".gz").c_str());
  int v = -1;
  in >> v;
  EXPECT_EQ(v, 0);
  in.kill();
  EXPECT_EQ(logged(), "");
}

TEST(BusWire, TextStreamsOnTheDescriptor) {
  Pair pair;
  BUS bus(pair.near);
  // The stream sits on the channel's own descriptor, not on a copy. After fclose the channel must
  // not be killed, since that would close the same number a second time.
  FILE* s = bus.wsocket_file();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(::fcntl(pair.near, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  std::fputs("% report\n", s);
  std::fflush(s);
  EXPECT_EQ(pair.drain(), (Bytes{'%', ' ', 'r', 'e', 'p', 'o', 'r', 't', '\n'}));
  std::fclose(s); // closes the channel's descriptor

  Pair lisp;
  BUS lisp_bus(lisp.near);
  // use_for_Lisp replaces a global stream. The old one is put back after the fclose, or later
  // users of lisp_file would write to a closed stream.
  FILE* saved = lisp_file;
  lisp_bus.use_for_Lisp();
  ASSERT_NE(lisp_file, saved);
  std::fputs("(x)", lisp_file);
  std::fclose(lisp_file);
  lisp_file = saved;
  EXPECT_EQ(lisp.drain(), (Bytes{'(', 'x', ')'}));
}

// The channel must avoid SIGPIPE without changing how the whole process treats it. Both the action
// and the signal mask are checked, since either could be left altered after a write.
TEST_F(BusTest, SigpipeDispositionIsLeftAlone) {
  Pair pair;
  BUS bus(pair.near);
  bus << 1;
  bus.flush();
  bus.kill();
  struct sigaction now {};
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);
}

TEST(BusTcp, ClientSendsItsHelloToALocalListener) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reports, so parallel runs do
  // not collide.
  a.sin_port = 0;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const int port = ntohs(a.sin_port);

  BUS client(port, "127.0.0.1"); // connects into the backlog before the accept
  EXPECT_TRUE(client.valid);
  EXPECT_STREQ(client.partner_name, "serveur");
  EXPECT_STREQ(client.host, "127.0.0.1");
  EXPECT_EQ(client.port, port);
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(peer, 0);
  unsigned char hello[8];
  size_t got = 0;
  // TCP keeps no message boundaries, so the 8 bytes may come in pieces. Each wait is limited to 5
  // seconds, which turns a missing hello into a failure instead of a hang.
  while (got < 8) {
    pollfd q{peer, POLLIN, 0};
    ASSERT_EQ(::poll(&q, 1, 5000), 1);
    const ssize_t r = ::read(peer, hello + got, 8 - got);
    ASSERT_GT(r, 0);
    got += static_cast<size_t>(r);
  }
  // The hello is the word 35 and the process id, both raw: the id has no integer tag in front,
  // unlike the reply of 77 below.
  EXPECT_EQ(Bytes(hello, hello + 8), cat({word(35), word(static_cast<uint32_t>(::getpid()))}));
  const Bytes reply = cat({word(16), word(77)});
  ASSERT_EQ(::write(peer, reply.data(), reply.size()), 8);
  int v = 0;
  client >> v;
  EXPECT_EQ(v, 77);
  client.kill();
  char c;
  // A read of 0 bytes means that the other side closed in order; a connection still open would
  // block here.
  EXPECT_EQ(::read(peer, &c, 1), 0); // kill closed the connection
  ::close(peer);
  ::close(listener);
}

using BusDeathTest = BusTest;

namespace {

void read_message(BUS& b) {
  Messages m;
  b >> m;
}
void read_int(BUS& b) {
  int v;
  b >> v;
}
void read_float(BUS& b) {
  float v;
  b >> v;
}
void read_string(BUS& b) {
  // The string belongs to the caller, so it is released even though the cases that use this helper
  // expect the read to end the process.
  delete[] b.read_Atome();
}
void read_kv(BUS& b) {
  int v;
  in_SI(b, v);
}

} // namespace

TEST_F(BusDeathTest, MalformedInputFailsCleanly) {
  struct Case {
    const char* what;
    Bytes sent; // then the peer closes
    void (*read)(BUS&);
    const char* message;
  };
  // The messages are regular expressions searched for in standard error, so their literal
  // parentheses need escaping.
  const char* end = "#error \\(fatal\\): Unexpected end of message stream\n";
  // An end of input is accepted once, at a message boundary, where it reads as QUIT. Two bytes of
  // a four-byte word, a missing body or a second read after that QUIT are all fatal. Lengths are
  // checked against 268435456 before the body is read: 268435457 is refused with nothing sent at
  // all.
  const Case cases[] = {
      {"end inside a message word", {0, 0}, read_message, end},
      {"end inside an integer item", cat({word(16), {0, 0}}), read_int, end},
      // A length the peer does not honour: only the bytes sent are held.
      {"end inside a string body", cat({word(56), word(100000000), {'a', 'b'}}), read_string, end},
      {"a read after the end was read as QUIT",
       {},
       [](BUS& b) {
         read_message(b);
         read_message(b);
       },
       end},
      {"integer tag", cat({word(17), word(1)}), read_int, "Wrong tag 17 for an integer item\n"},
      {"float tag", cat({word(16), word(1)}), read_float, "Wrong tag 16 for a float item\n"},
      {"string tag", cat({word(16), word(1)}), read_string, "Wrong tag 16 for a string item\n"},
      {"Kv integer tag", cat({word(16), word(1)}), read_kv,
       "Erreur dans la transmission des int \\(KELPO\\)\n"},
      {"string length above the cap", cat({word(56), word(0xFFFFFFFF)}), read_string,
       "String item of 4294967295 bytes is over the limit of 268435456 bytes\n"},
      {"body length above the cap",
       {},
       [](BUS& b) { delete[] b.parse_Atome(qov::rt::kMaxStringItem + 1); },
       "String item of 268435457 bytes is over the limit of 268435456 bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pair is built inside the child. Bytes sent before close_far stay readable after it, so
    // the reader gets the whole input first and then the end.
    EXPECT_EXIT(
        {
          log_to_stderr();
          Pair pair;
          pair.send(c.sent);
          pair.close_far();
          BUS bus(pair.near);
          c.read(bus);
        },
        ::testing::ExitedWithCode(3), c.message);
  }
}

TEST_F(BusDeathTest, ReadingAFailedOpenIsFatal) {
  const std::string missing = path("missing.bin");
  // Writes to a channel that failed to open are dropped, but a read has no value to give back, so
  // it ends the process with status 3.
  EXPECT_EXIT(
      {
        log_to_stderr();
        RBUS in(missing.c_str());
        Messages m;
        in >> m;
      },
      ::testing::ExitedWithCode(3), "Try to read on invalid socket !\n");
  // Here the channel opens normally and it is the read itself that fails. This must be reported as
  // an error and not taken for an end of input, which would read as QUIT.
  EXPECT_EXIT(
      {
        log_to_stderr();
        int ends[2];
        if (::pipe(ends) != 0)
          std::abort();
        BUS bus(ends[1]); // a descriptor that cannot be read
        Messages m;
        bus >> m;
      },
      ::testing::ExitedWithCode(3), "reading stream.*socket error with  on local\n");
}

TEST_F(BusDeathTest, PeerClosingMidWriteIsAnIoErrorNotASignal) {
  // The 5000 integers make 40000 bytes, so the buffer overflows during the loop and the error can
  // arise in the middle of a write as well as in the last flush. A child killed by SIGPIPE would
  // not satisfy ExitedWithCode(3).
  EXPECT_EXIT(
      {
        log_to_stderr();
        Pair pair;
        pair.close_far();
        BUS bus(pair.near);
        for (int i = 0; i < 5000; ++i)
          bus << i;
        bus.flush();
      },
      ::testing::ExitedWithCode(3), "Error I/O \\(write\\)\n");
  // The same must hold for a pipe, where the socket call that suppresses the signal for one send
  // is not available.
  EXPECT_EXIT(
      {
        log_to_stderr();
        int ends[2];
        if (::pipe(ends) != 0)
          std::abort();
        ::close(ends[0]);
        BUS bus(ends[1]);
        bus << 1;
        bus.flush();
      },
      ::testing::ExitedWithCode(3), "Error I/O \\(write\\)\n");
}

TEST_F(BusDeathTest, TcpClientFailures) {
  // A bound socket that does not listen refuses connections.
  const int closed = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(closed, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&a), &len), 0);
  // The socket stays open while the child runs, so the port remains reserved and no other program
  // can start listening on it in the meantime.
  const int port = ntohs(a.sin_port);
  EXPECT_EXIT(
      {
        log_to_stderr();
        BUS client(port, "127.0.0.1");
      },
      ::testing::ExitedWithCode(3), "socket error\n");
  ::close(closed);
  // The .invalid domain is reserved and never resolves. An unknown host exits with status 2, not
  // the 3 of a refused connection, and a child ended by the alarm dies by a signal, so a timeout
  // cannot pass for the expected exit.
  EXPECT_EXIT(
      {
        ::alarm(30);  // a slow resolver ends the child instead of hanging the test
        ::dup2(2, 1); // the unknown-host line goes to standard output
        BUS client(1, "no-such-host.invalid");
      },
      ::testing::ExitedWithCode(2), "no-such-host.invalid: unknown host\n");
}
