// Inputs that once went wrong in both server programs (tests/data/faults/): runs that could not
// be stopped, failures that ended with status 0, and messages that did not say what went wrong.
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

std::string fault(const std::string& name) {
  return qov::ref::data_path("faults/" + name);
}

class ServeurFault : public testing::TestWithParam<Build> {};

// A replayed channel that never ends (/dev/zero, read by a #read line inside a text input's list
// and by a load message of a message file) prints "unknown msg 0" without end; SIGTERM ends the
// run there with the clean end (status 0), as it does during a basis. Once, only SIGKILL ended it.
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
    EXPECT_EQ(r.status, 0);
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
      run_program("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" -quiet -usehist -read \"$3\"", "sh",
                              testing::TempDir(), b.program, input});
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

INSTANTIATE_TEST_SUITE_P(Serveur, ServeurFault, testing::ValuesIn(kBuilds),
                         [](const auto& i) { return std::string(i.param.label); });

} // namespace
