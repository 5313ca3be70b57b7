// The opener of files named from outside: which names open (absolute, "..") and which are refused
// (empty, over-long, a link as the last component of a file to write) with the report, the mode
// and the truncation of written files, and compressed names read through the system's gzip.
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/named_file.h"
#include "tests/runtime/runtime_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using qov::rt::Access;
using qov::test::read_file;
using qov::test::TempDir;
using qov::test::write_file;

class NamedFile : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    ASSERT_EQ(mkdir("sub", 0700), 0);
    log_ = std::tmpfile();
    saved_log_ = log_output;
    log_output = log_;
  }
  void TearDown() override {
    log_output = saved_log_;
    std::fclose(log_);
    ASSERT_EQ(chdir("/"), 0);
  }
  std::string log_text() { return qov::test::flushed_text(log_); }
  /// Reads the whole stream and closes it.
  static std::string drain(std::FILE* f) {
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      text.append(buffer, n);
    (void)fermer(f);
    return text;
  }
  TempDir dir_;
  std::FILE* log_ = nullptr;
  std::FILE* saved_log_ = nullptr;
};

TEST_F(NamedFile, NamesAreOpenedAsGivenOrRefusedWithTheReport) {
  write_file("data", "abc");
  struct Case {
    std::string name;
    bool opens;
  };
  const std::string absolute = dir_.path() + "/data";
  const Case cases[] = {
      {absolute, true},
      {"sub/../data", true},
      {"data", true},
      {"", false},
      {std::string(qov::rt::kMaxNamedFile + 1, 'a'), false},
      {"missing", false},
      {"sub/missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    std::rewind(log_);
    ASSERT_EQ(ftruncate(fileno(log_), 0), 0);
    std::FILE* f = qov::rt::open_named_stream(c.name.c_str(), Access::Read);
    EXPECT_EQ(f != nullptr, c.opens);
    qov::rt::NamedReader reader(c.name.c_str());
    EXPECT_EQ(reader.bus() != nullptr, c.opens);
    if (f != nullptr) {
      EXPECT_EQ(drain(f), "abc");
      EXPECT_EQ(log_text(), "");
    } else {
      // Both the stream and the channel reported it.
      const std::string report = "Error: Can't open " + c.name + " !\n";
      const std::string text = log_text();
      EXPECT_NE(text.find(report), std::string::npos) << text.substr(0, 200);
      EXPECT_NE(text.find(report, text.find(report) + 1), std::string::npos);
    }
  }
  // The longest accepted name is tried (and here does not exist: ENAMETOOLONG from the
  // system, reported the same way).
  const std::string longest(qov::rt::kMaxNamedFile, 'a');
  EXPECT_EQ(qov::rt::open_named(longest.c_str(), Access::Read), -1);
}

TEST_F(NamedFile, WrittenFilesAreNewWith0600AndTruncated) {
  // A new file gets mode 0600 whatever the umask lets through.
  const mode_t old = umask(0);
  std::FILE* f = qov::rt::open_named_stream("new.txt", Access::Write);
  umask(old);
  ASSERT_NE(f, nullptr);
  std::fputs("short", f);
  ASSERT_EQ(std::fclose(f), 0);
  struct stat st {};
  ASSERT_EQ(stat("new.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // An older, longer file keeps no stale bytes after the new data, through both forms.
  write_file("old.txt", std::string(10000, 'z'));
  f = qov::rt::open_named_stream("old.txt", Access::Write);
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(read_file("old.txt"), "new");
  write_file("old.bin", std::string(10000, 'z'));
  std::unique_ptr<WBUS> bus = qov::rt::open_named_writer("old.bin");
  ASSERT_NE(bus, nullptr);
  *bus << MSG_WZ_QUIT;
  bus->kill();
  EXPECT_EQ(read_file("old.bin"), std::string("\0\0\0\3", 4));
  // An existing file keeps its mode.
  ASSERT_EQ(chmod("old.bin", 0644), 0);
  bus = qov::rt::open_named_writer("old.bin");
  ASSERT_NE(bus, nullptr);
  bus->kill();
  ASSERT_EQ(stat("old.bin", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(read_file("old.bin"), "");
}

TEST_F(NamedFile, ALinkAsTheLastComponentIsNotWrittenThrough) {
  write_file("target", "keep me");
  ASSERT_EQ(symlink("target", "link"), 0);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  for (const char* name : {"link", "dangling"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(qov::rt::open_named_stream(name, Access::Write), nullptr);
    EXPECT_EQ(qov::rt::open_named_writer(name), nullptr);
    EXPECT_NE(log_text().find(std::string("Error: Can't open ") + name + " !\n"),
              std::string::npos);
  }
  EXPECT_EQ(read_file("target"), "keep me");
  EXPECT_NE(access("nowhere", F_OK), 0) << "the dangling link's target was created";
  // A link in a directory component is followed: only the last component is checked.
  ASSERT_EQ(symlink("sub", "dirlink"), 0);
  std::FILE* f = qov::rt::open_named_stream("dirlink/through", Access::Write);
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(read_file("sub/through"), "x");
  // Reading follows links.
  std::FILE* r = qov::rt::open_named_stream("link", Access::Read);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(drain(r), "keep me");
}

TEST_F(NamedFile, CompressedNamesAreReadThroughGzip) {
  const std::string text = "[x0^2-1,\n x1*x0+3]\n";
  write_file("plain", text);
  ASSERT_EQ(qov::test::run_program({"gzip", "-c"}, "plain", "-dash.gz"), 0);
  ASSERT_EQ(qov::test::run_program({"gzip", "-c"}, "plain", "old.Z"), 0);
  for (const char* name : {"-dash.gz", "old.Z"}) {
    SCOPED_TRACE(name);
    std::FILE* f = qov::rt::open_named_stream(name, Access::Read);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(drain(f), text);
  }
  // A message file, compressed: the channel reads the decompressed words.
  {
    std::unique_ptr<WBUS> out = qov::rt::open_named_writer("words");
    ASSERT_NE(out, nullptr);
    *out << MSG_WZ_LOOPBACK << 7;
    out->kill();
  }
  ASSERT_EQ(qov::test::run_program({"gzip", "-c"}, "words", "words.gz"), 0);
  qov::rt::NamedReader reader("words.gz");
  ASSERT_NE(reader.bus(), nullptr);
  Messages m{};
  int v = 0;
  *reader.bus() >> m >> v;
  EXPECT_EQ(m, MSG_WZ_LOOPBACK);
  EXPECT_EQ(v, 7);
  reader.kill();
  EXPECT_EQ(reader.bus(), nullptr);
  // Names that only end like compressed ones are plain.
  EXPECT_FALSE(qov::rt::compressed_name("a.gzip"));
  EXPECT_FALSE(qov::rt::compressed_name("Z"));
  EXPECT_TRUE(qov::rt::compressed_name("a.Z"));
  EXPECT_EQ(log_text(), "");
}

} // namespace
