// Inputs that once went wrong in both server programs (tests/data/faults/): runs that could not
// be stopped, failures that ended with status 0, and messages that did not say what went wrong.
#include "runtime/log.h"
#include "runtime/messages.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qov::test::Program;
using qov::test::ProgramResult;
using qov::test::run_program;

struct Build {
  const char* label;
  std::string program;
  bool prime_field;
};
const Build kBuilds[] = {{"int", QOV_SERVEUR_INT, false}, {"modp", QOV_SERVEUR_MODP, true}};

/// A reproducer's path, absolute: some runs change their working directory.
std::string fault(const std::string& name) {
  return std::filesystem::absolute(qov::ref::data_path("faults/" + name)).string();
}

/// The program run with args in the directory dir.
ProgramResult run_in(const std::string& dir, const std::string& program,
                     std::vector<std::string> args) {
  args.insert(args.begin(), {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", dir, program});
  return run_program("/bin/sh", args);
}

class ServeurFault : public testing::TestWithParam<Build> {};

// A replayed channel that never ends (/dev/zero, read by a #read line inside a text input's list
// and by a load message of a message file) prints "unknown msg 0" without end; SIGTERM ends the
// run there with the clean end, as it does during a basis, and the status of a run that a signal
// ended before its result (128 + the signal's number). Once, only SIGKILL ended it.
TEST_P(ServeurFault, TermEndsAReplayWithoutEnd) {
  const Build& b = GetParam();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-read", fault("server-read-devzero.txt")},
        std::vector<std::string>{"-file", fault("server-load-devzero.msg")}}) {
    SCOPED_TRACE(args[0]);
    Program p(b.program, args);
    p.keep_at_most(std::size_t{1} << 16);
    ASSERT_TRUE(p.wait_for("unknown msg 0", true));
    p.signal(SIGTERM);
    const ProgramResult r = p.finish_within(60);
    EXPECT_EQ(r.signal, 0) << "not ended by SIGTERM";
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_NE(r.out.find("Exit serveur \n"), std::string::npos) << r.out.substr(0, 400);
  }
}

// Each misuse ends with status 3 and a message that names what went wrong: the value or the file,
// with the system's own text kept where it has one.
TEST_P(ServeurFault, MessagesSayWhatWentWrong) {
  const Build& b = GetParam();
  const std::string dir = testing::TempDir();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> texts; ///< each in the log, in this order
  };
  const std::vector<Case> cases = {
      {{"-quiet", "-read", fault("server-coeffring-modulus-too-big.txt")},
       {"The modulus 99999999999999 of #coeffring modulo cannot be read: it must be a number "
        "below 2^32 - 1, line 2\n"}},
      {{"-quiet", "-read", fault("server-coeffring-modulus-negative.txt")},
       {"The modulus -7 of #coeffring modulo cannot be read"}},
      // The stream ends inside the first polynomial of a GROEBNER request.
      {{"-file", fault("server-eof-mid-polynomial.msg")},
       {"Unexpected end of message stream in a polynomial message (expected " +
        std::string(b.prime_field ? "10" : "171") + ")\n"}},
      {{"-read", dir},
       {"fopen(" + dir + ",r) : Is a directory\n", "Fichier " + dir + " non ouvrable !\n"}},
      {{"-file", dir}, {"Error: Can't open " + dir + " !\n"}},
      {{"-test-memory", "x", "3", "4"},
       {"Bad option -test-memory !\n-test-memory x 3: the zone size x is not a number of "
        "4096-byte pages from 1 to 1048575\nTry `serveur -help' for more information.\n"}},
      {{"-test-memory", "1048576", "3", "4"}, {"the zone size 1048576 is not a number"}},
      {{"-test-memory", "1", "-3", "4"},
       {"-test-memory 1 -3: the zone count -3 is not a number from 1 on\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() > 2 ? c.args.size() - 2 : 0]);
    const ProgramResult r = run_program(b.program, c.args);
    EXPECT_EQ(r.status, 3) << r.out;
    std::size_t at = 0;
    for (const std::string& text : c.texts) {
      at = r.out.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << "\nin\n" << r.out;
    }
  }
}

// -usehist without its history file: the basis is computed, and the warning names the file and
// the directory it was looked for in.
TEST_P(ServeurFault, UsehistNamesTheMissingFile) {
  const Build& b = GetParam();
  const std::string input = testing::TempDir() + "serveur_faults_usehist_" + b.label + ".txt";
  qov::test::write_file(input, "#vars [x,y]\n#list\n[x^2-1,y^2-x]\n");
  const ProgramResult r =
      run_in(testing::TempDir(), b.program, {"-quiet", "-usehist", "-read", input});
  EXPECT_EQ(r.status, 0) << r.out;
  char dir[PATH_MAX];
  ASSERT_NE(realpath(testing::TempDir().c_str(), dir), nullptr);
  EXPECT_NE(r.out.find("Error: Can't open wz.Rhistory !\n"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find(std::string("-usehist replays the file wz.Rhistory of the working directory ") +
                 dir + ", which cannot be opened: every pair is computed\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("#C Dimension 0   Degree 4\n"), std::string::npos) << r.out;
  std::remove(input.c_str());
}

// Two header reads of text sources (OPEN_FILE_STRING twice) register new names in the places of
// the first ones: the first names stay held, so the address sanitizer's leak check finds nothing.
TEST_P(ServeurFault, SecondHeaderReadLeaksNothing) {
  const ProgramResult r =
      run_program(GetParam().program, {"-file", fault("server-open-string-twice.msg")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

/// A message file: message m with the name as its string item, then QUIT.
std::string name_message(const std::string& path, Messages m, const std::string& name) {
  qov::test::Bytes bytes =
      qov::test::cat({qov::test::word(m), qov::test::word(MSG_WZ_Atome),
                      qov::test::word(static_cast<std::uint32_t>(name.size()))});
  bytes.insert(bytes.end(), name.begin(), name.end());
  const qov::test::Bytes quit = qov::test::word(MSG_WZ_QUIT);
  bytes.insert(bytes.end(), quit.begin(), quit.end());
  qov::test::write_file(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

// An output file that cannot be opened (a symbolic link where it is written) is reported and the
// run goes on, but its end reports the failure in its status; once it ended with status 0. The
// save action 's' writes "output"; the text save messages of a message file write the names
// they carry.
TEST_P(ServeurFault, AnOutputThatCannotBeWrittenIsAFailedRun) {
  const Build& b = GetParam();
  const std::string dir = testing::TempDir() + "serveur_faults_link_" + b.label;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  qov::test::write_file(dir + "/target", "keep");
  std::filesystem::create_symlink("target", dir + "/output");
  const ProgramResult saved = run_in(dir, b.program, {"-read", fault("server-save-action.txt")});
  EXPECT_EQ(saved.status, qov::rt::kOutputFailedStatus) << saved.out;
  EXPECT_NE(saved.out.find("Sauve en binaire dans output\nError: Can't open output !\n"),
            std::string::npos)
      << saved.out;

  for (const Messages m : {MSG_WZ_RMT_SAVE_TXT_GBASIS, MSG_WZ_RMT_SAVE_TXT_REDUC}) {
    SCOPED_TRACE(static_cast<unsigned>(m));
    const std::string file = name_message(dir + "/save-text.msg", m, "output");
    const ProgramResult r = run_in(dir, b.program, {"-test", file});
    EXPECT_EQ(r.status, qov::rt::kOutputFailedStatus) << r.out;
    EXPECT_NE(r.out.find("Error: Can't open output !\n"), std::string::npos) << r.out;
  }
  // The same message to a plain name: written, status 0.
  const ProgramResult ok =
      run_in(dir, b.program,
             {"-test", name_message(dir + "/plain.msg", MSG_WZ_RMT_SAVE_TXT_GBASIS, "plain")});
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/plain"));
  std::ifstream in(dir + "/target");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "keep");
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Serveur, ServeurFault, testing::ValuesIn(kBuilds),
                         [](const auto& i) { return std::string(i.param.label); });

} // namespace
