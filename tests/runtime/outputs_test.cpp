// The check of the output streams: a write lost on a full disk (/dev/full), found at a close
// (fermer, close_output) or a check (check_output, check_run_outputs), is reported with the
// stream's name and recorded as an output failure; streams whose bytes all arrived are not.
#include "runtime/files.h"
#include "runtime/log.h"
#include "tests/runtime/runtime_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class OutputsTest : public ::testing::Test {
protected:
  void SetUp() override { qov::rt::forget_output_failure(); }
  void TearDown() override { qov::rt::forget_output_failure(); }
  qov::test::TempDir dir_;
  qov::test::RedirectStream log_{log_output};
  qov::test::RedirectStream errors_{wz_stderr};
};

TEST_F(OutputsTest, ALostWriteIsReportedWithItsFileAndRecorded) {
  struct Case {
    const char* what;
    const char* file; ///< opened with ouvrir for writing
    bool close;       ///< fermer; otherwise check_output, the stream left open
    bool lost;
  };
  const std::string plain = dir_.path() + "/plain.txt";
  const Case cases[] = {
      {"fermer of a full disk", "/dev/full", true, true},
      {"check of a full disk", "/dev/full", false, true},
      {"fermer of a plain file", plain.c_str(), true, false},
      {"check of a plain file", plain.c_str(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qov::rt::forget_output_failure();
    const std::size_t before = log_.text().size();
    FILE* f = ouvrir(c.file, "w");
    EXPECT_EQ(qov::rt::output_name(f), c.file);
    std::fputs("some text\n", f);
    if (c.close) {
      EXPECT_EQ(fermer(f), c.lost ? EOF : 0);
    } else {
      EXPECT_EQ(qov::rt::check_output(f, qov::rt::output_name(f).c_str()), !c.lost);
      EXPECT_TRUE(qov::rt::check_output(f, c.file)) << "reported once";
      fermer(f);
    }
    EXPECT_EQ(qov::rt::output_failed(), c.lost);
    const std::string reported = log_.text().substr(before);
    EXPECT_EQ(reported, c.lost ? "Error: Can't write " + std::string(c.file) + " !\n" : "");
  }
  EXPECT_EQ(qov::test::read_file(plain), "some text\n");
}

// The log itself on a full disk: reported on the error stream, which still works.
TEST_F(OutputsTest, ALostLogIsReportedOnTheErrorStream) {
  FILE* full = ouvrir("/dev/full", "w");
  FILE* memory_log = log_output;
  log_output = full;
  Output("a line of the log\n");
  qov::rt::check_run_outputs();
  log_output = memory_log;
  fermer(full);
  EXPECT_TRUE(qov::rt::output_failed());
  EXPECT_EQ(errors_.text(), "Error: Can't write /dev/full !\n");
  EXPECT_EQ(qov::rt::run_status(0), qov::rt::kOutputFailedStatus);
}

TEST_F(OutputsTest, StandardStreamsHaveTheirNames) {
  EXPECT_EQ(qov::rt::output_name(stdout), "standard output");
  EXPECT_EQ(qov::rt::output_name(stderr), "standard error");
  EXPECT_TRUE(qov::rt::check_output(nullptr, "nothing"));
}

} // namespace
