// Opening files plainly and through gzip (with hostile names), the retry prompt, closing without
// leaving a gzip child, the file-name helpers and job files.
#include "runtime/files.h"
#include "runtime/log.h"
#include "tests/runtime/runtime_test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using qov::test::read_file;
using qov::test::TempDir;
using qov::test::write_file;

// Compresses src into dst with the system's gzip (our own gzip code is not involved).
void system_gzip(const std::string& src, const std::string& dst) {
  // A fatal assertion only returns from the function it stands in, so after a failure here the
  // calling test still runs on.
  ASSERT_EQ(qov::test::run_program({"gzip", "-c"}, src, dst), 0);
}

// True when this process has no child at all, reaped or not.
bool no_child_left() {
  int status = 0;
  // With WNOHANG, waitpid gives 0 for a child still running and a pid for one that has ended but
  // was not collected. Only -1 with ECHILD means that there is none.
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

std::string read_stream(FILE* f) {
  std::string text;
  char buffer[4096];
  // fread returns 0 both at the end and on an error, so a broken stream looks like a short one
  // here; callers check the close status to tell them apart.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    text.append(buffer, n);
  return text;
}

// Runs each test inside a fresh temporary directory, with the log on a temporary file.
class RuntimeFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // Relative names in the tests, odd ones included, resolve inside the temporary directory, and
    // a file made by mistake turns up there too.
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    log_ = std::tmpfile();
    saved_log_ = log_output;
    log_output = log_;
  }
  void TearDown() override {
    // The global goes back first, so that log_output never points to a closed stream.
    log_output = saved_log_;
    human_user = 1;
    std::fclose(log_);
    // dir_ is destroyed after TearDown, so the process must have left the directory by then.
    ASSERT_EQ(chdir("/"), 0);
  }
  std::string log_text() { return qov::test::flushed_text(log_); }
  TempDir dir_;
  FILE* log_ = nullptr;
  FILE* saved_log_ = nullptr;
};

TEST_F(RuntimeFiles, DashIsAStandardStreamOnlyForReadAndWrite) {
  EXPECT_EQ(ouvrir("-", "r"), stdin);
  EXPECT_EQ(ouvrir("-", "w"), stdout);
  // In append mode "-" is an ordinary file name, which the read_file below confirms.
  FILE* f = ouvrir("-", "a");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f, stdout);
  std::fputs("x", f);
  EXPECT_EQ(fermer(f), 0);
  EXPECT_EQ(read_file("-"), "x");
  EXPECT_EQ(fermer(stdout), 0);
  // F_GETFD fails on a closed descriptor, so this tells whether the descriptor outlived fermer.
  EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1) << "fermer closed standard output";
}

TEST_F(RuntimeFiles, CompressedNamesAreReadThroughGzipAsPlainNames) {
  const std::string content = "[x0^2-1,\n x1*x0+3]\n";
  write_file("source", content);
  // Both suffixes appear, alone and after a stem. The other names would be split or executed by a
  // shell, or taken for options by gzip because of a leading dash.
  const char* names[] = {"archive.gz",
                         "x.Z",
                         ".gz",
                         ".Z",
                         "with space.gz",
                         "quo'te\"s.gz",
                         "a;touch PWNED;.gz",
                         "$(touch PWNED).gz",
                         "`touch PWNED`.gz",
                         "-v.gz",
                         "--help.Z",
                         "|touch PWNED.gz",
                         "a\nb.gz"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Compressing to a neutral name and renaming keeps the odd name away from the helper, so
    // ouvrir is what has to cope with it.
    system_gzip("source", "packed");
    ASSERT_EQ(std::rename("packed", name), 0);
    FILE* f = ouvrir(name, "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_stream(f), content);
    EXPECT_EQ(fermer(f), 0);
    EXPECT_TRUE(no_child_left());
  }
  EXPECT_NE(access("PWNED", F_OK), 0) << "a file name reached a shell";
  EXPECT_EQ(log_text(), "");
}

TEST_F(RuntimeFiles, OtherNamesAreOpenedPlainly) {
  // Neither name ends in ".gz" or ".Z": the first has a longer extension and the second lacks the
  // dot.
  write_file("notes.gzip", "raw");
  write_file("Z", "raw");
  for (const char* name : {"notes.gzip", "Z"}) {
    SCOPED_TRACE(name);
    FILE* f = ouvrir(name, "r");
    EXPECT_EQ(read_stream(f), "raw");
    EXPECT_EQ(fermer(f), 0);
  }
  FILE* w = ouvrir("result.gz", "w"); // writing never compresses
  std::fputs("plain text", w);
  EXPECT_EQ(fermer(w), 0);
  EXPECT_EQ(read_file("result.gz"), "plain text");
}

TEST_F(RuntimeFiles, ClosingEarlyStopsAndReapsGzip) {
  std::string big;
  // Four megabytes are far more than a pipe holds, so gzip still has output to write when the
  // stream is closed after 16 bytes. The lines are 0, 7919, 15838, 23757 and so on, so those bytes
  // end with the "237" of the fourth line.
  for (uint64_t i = 0; big.size() < 4 * 1024 * 1024; ++i)
    big += std::to_string(i * 7919) + "\n";
  write_file("big", big);
  system_gzip("big", "big.gz");
  FILE* f = ouvrir("big.gz", "r");
  char head[16];
  ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  EXPECT_EQ(std::string(head, sizeof head), big.substr(0, sizeof head));
  fermer(f); // gzip is cut off by the closed pipe: its status is not a success
  EXPECT_TRUE(no_child_left());
}

TEST_F(RuntimeFiles, GzipWriteStreamCreatesTheNamedFile) {
  std::string content;
  for (int i = 0; i < 50000; ++i)
    content += "line " + std::to_string(i) + "\n";
  const char* name = "-$(touch PWNED) out.gz";
  FILE* f = qov::rt::gzip_write_stream(name);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
  // This stream is closed with plain fclose, which must also wait for gzip: the next line expects
  // no child, and the file has to be complete before it is renamed.
  EXPECT_EQ(std::fclose(f), 0);
  EXPECT_TRUE(no_child_left());
  ASSERT_EQ(std::rename(name, "check.gz"), 0);
  ASSERT_EQ(qov::test::run_program({"gzip", "-cd"}, "check.gz", "check"), 0);
  EXPECT_EQ(read_file("check"), content);
  EXPECT_NE(access("PWNED", F_OK), 0);
}

TEST_F(RuntimeFiles, GzipFailuresShowAtTheStreamNotAsASignal) {
  // A file that is not compressed: gzip fails, the stream is empty and its close reports it.
  write_file("fake.gz", "not compressed");
  FILE* r = ouvrir("fake.gz", "r");
  EXPECT_EQ(read_stream(r), "");
  EXPECT_EQ(fermer(r), EOF);
  // A gzip that exits at once: writes past the pipe's buffer fail instead of raising SIGPIPE.
  write_file("gzip", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(chmod("gzip", 0700), 0);
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved_path = std::getenv("PATH");
  // With only the temporary directory in PATH, "gzip" resolves to the script above. PATH is
  // restored as soon as the stream has been opened.
  setenv("PATH", dir_.path().c_str(), 1);
  FILE* w = qov::rt::gzip_write_stream("out.gz");
  setenv("PATH", saved_path.c_str(), 1);
  ASSERT_NE(w, nullptr);
  const std::string block(1 << 20, 'x');
  const std::size_t put = std::fwrite(block.data(), 1, block.size(), w);
  // Depending on buffering, the failure shows as a short count from fwrite or only at the flush.
  EXPECT_TRUE(put < block.size() || std::fflush(w) == EOF);
  std::fclose(w);
  EXPECT_TRUE(no_child_left());
}

TEST_F(RuntimeFiles, PromptReadsAnotherNameUntilOneOpens) {
  write_file("good.txt", "found");
  struct Case {
    const char* mode;
    const char* missing;
    const char* complaint;
  };
  // Writing or appending to missing.txt would simply create it, so those modes use a path whose
  // directory does not exist.
  const Case cases[] = {
      {"r", "missing.txt", "Je ne peux pas trouver missing.txt !\n"},
      {"w", "no/such/dir", "Je ne peux pas ouvrir no/such/dir !\n"},
      {"a", "no/such/dir", "Fichier no/such/dir non ouvrable !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(ftruncate(fileno(log_), 0), 0);
    // Truncating does not move the file position; without the rewind the next message would land
    // after a gap of zero bytes.
    std::rewind(log_);
    // The first name fails in all three modes because nope does not exist. The expected log shows
    // it without its leading blanks.
    qov::test::StdinFrom input("  nope/x\n good.txt\n");
    FILE* f = ouvrir(c.missing, c.mode);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fermer(f), 0);
    const std::string nope_complaint = c.mode[0] == 'r'   ? "Je ne peux pas trouver nope/x !\n"
                                       : c.mode[0] == 'w' ? "Je ne peux pas ouvrir nope/x !\n"
                                                          : "Fichier nope/x non ouvrable !\n";
    const std::string enoent = std::strerror(ENOENT);
    EXPECT_EQ(log_text(), "fopen(" + std::string(c.missing) + "," + c.mode + ") : " + enoent +
                              "\n" + c.complaint + "Entrer un nouveau nom: fopen(nope/x," + c.mode +
                              ") : " + enoent + "\n" + nope_complaint + "Entrer un nouveau nom: ");
  }
}

TEST_F(RuntimeFiles, PromptRefusesOverlongNamesAndOpensRetriedNamesPlainly) {
  write_file("source", "data");
  system_gzip("source", "good.gz");
  // The 1100 characters exceed the limit of 1015 given in the message, so good.gz is the name that
  // gets opened.
  qov::test::StdinFrom input(std::string(1100, 'a') + " good.gz\n");
  FILE* f = ouvrir("missing.gz", "r");
  const std::string raw = read_stream(f);
  fermer(f);
  ASSERT_GE(raw.size(), 2u);
  // A gzip file starts with the bytes 0x1f 0x8b; seeing them shows that the data was not
  // decompressed.
  EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1f) << "a retried name went through gzip";
  EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x8b);
  EXPECT_NE(log_text().find("Entrer un nouveau nom: Error: file name longer than 1015 "
                            "characters\nEntrer un nouveau nom: "),
            std::string::npos)
      << log_text();
}

TEST_F(RuntimeFiles, ReadJobRemembersTheFileAndClearsTheStringFlag) {
  write_file("job", "[]");
  // Set beforehand so that the check below proves read_job cleared it.
  Wz_int_read_from_string = 1;
  read_job("job");
  EXPECT_STREQ(last_file_input, "job");
  EXPECT_EQ(Wz_int_read_from_string, 0);
  // A failed read logs its message and returns, leaving the last good name in place.
  read_job("absent");
  EXPECT_EQ(log_text(), "Error: )read ne peut ouvrir absent !\n");
  EXPECT_STREQ(last_file_input, "job");
}

TEST_F(RuntimeFiles, FileNameHelpers) {
  struct Case {
    const char* name;
    const char* ext;
    const char* with_ext;
    const char* main_part;
  };
  // The extension is added only to a name without a dot: "sys" becomes "sys.gb" but "sys.in"
  // stays. An empty extension adds no dot. principale cuts at the first dot, so "a.b.c" gives "a".
  const Case cases[] = {
      {"sys", "gb", "sys.gb", "sys"},
      {"sys.in", "gb", "sys.in", "sys"},
      {"sys", "", "sys", "sys"},
      {"a.b.c", "x", "a.b.c", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[64];
    ext_name(out, c.name, c.ext);
    EXPECT_STREQ(out, c.with_ext);
    principale(out, c.name);
    EXPECT_STREQ(out, c.main_part);
  }
  EXPECT_STREQ(name_of_init_file(), ".wzrc");
  ASSERT_EQ(mkdir("second", 0700), 0);
  write_file("second/rc", "r");
  // The directory "first" does not exist, so the search has to go on to "second".
  FILE* f = try_path("rc", "first", "second", "r");
  EXPECT_EQ(read_stream(f), "r");
  fermer(f);
}

// GoogleTest runs suites whose names end in DeathTest before the others.
class RuntimeFilesDeathTest : public RuntimeFiles {};

TEST_F(RuntimeFilesDeathTest, OpenFailureWithoutAPersonIsFatal) {
  // The block runs in a child process, so its changes to globals do not reach later tests. The
  // pattern is matched against standard error, hence the redirected log.
  EXPECT_EXIT(
      {
        log_output = stderr;
        human_user = 0;
        (void)ouvrir("missing.gz", "r");
      },
      ::testing::ExitedWithCode(3),
      "^fopen\\(missing.gz,r\\) : No such file or directory\n"
      "#error \\(fatal\\): Fichier missing.gz non ouvrable !\n$");
  write_file("source", "data");
  system_gzip("source", "x.gz");
  // Here the file exists but no gzip can be found, and that ends in the same fatal message as a
  // missing file.
  EXPECT_EXIT(
      {
        log_output = stderr;
        human_user = 0;
        setenv("PATH", "/nonexistent", 1);
        (void)ouvrir("x.gz", "r");
      },
      ::testing::ExitedWithCode(3), "#error \\(fatal\\): Fichier x.gz non ouvrable !\n$");
  // A null directory is accepted, and failure is fatal although human_user is left unchanged.
  EXPECT_EXIT(
      {
        log_output = stderr;
        (void)try_path("rc", nullptr, "nowhere", "r");
      },
      ::testing::ExitedWithCode(3), "#error \\(fatal\\): Cannot open rc !\n$");
}

TEST_F(RuntimeFilesDeathTest, PromptAtEndOfInputIsFatal) {
  // Blanks alone give no name, so the end of input ends the retries, and the error names the file
  // first asked for.
  EXPECT_EXIT(
      {
        log_output = stderr;
        qov::test::StdinFrom input("   \n");
        (void)ouvrir("missing.txt", "r");
      },
      ::testing::ExitedWithCode(3),
      "Entrer un nouveau nom: #error \\(fatal\\): Fichier missing.txt non ouvrable !\n$");
}

} // namespace
