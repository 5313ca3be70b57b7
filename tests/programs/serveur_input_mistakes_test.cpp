// Inputs given the wrong way end the run in one line that names what was given and says how it
// is read, in both server programs: a list of lists where one list is read, an exponent past the
// build's lanes, a word left over on the command line, a message file given as a text input or
// a text file as a message file, a save of the other build, compressed standard input.
#include "tests/programs/serveur_faults.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::run_read;
using Build = qov::test::FaultBuild;

constexpr char kFatal[] = "#error (fatal): ";

/// The last line of out, with its newline (the memory report of a start-up may come before).
std::string last_line(const std::string& out) {
  const std::size_t end = out.size() > 0 ? out.size() - 1 : 0;
  const std::size_t begin = out.rfind('\n', end > 0 ? end - 1 : 0);
  return begin == std::string::npos || end == 0 ? out : out.substr(begin + 1);
}

/// The run's output without the integer build's word on a header's modulus.
std::string without_modulus_warning(const std::string& out) {
  const std::string warning =
      "#C Warning: modulo 7 ignored: coefficients are taken modulo the working primes\n";
  std::string text = out;
  for (std::size_t at = text.find(warning); at != std::string::npos; at = text.find(warning))
    text.erase(at, warning.size());
  return text;
}

class ServeurInputMistakes : public testing::TestWithParam<Build> {
protected:
  void SetUp() override {
    dir_ = qov::test::per_test_temp("serveur_input_mistakes_", GetParam().label);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  /// A file of the test's folder holding text; answers its path.
  std::string file(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    qov::test::write_file(path, text);
    return path;
  }
  std::string dir_;
};

const std::string kHeader = "#vars [x,y]\n#coeffring modulo 7\n#list\n";

// A list of lists ([[...], [...]], as -lextri and -decomp write their sets) was read as its first
// list, the others dropped, with status 0: as the input, as -map's second list, as a {file} and
// from the -pipe output of a decomposition. It ends naming its lines now. A list of one list
// reads as that list, byte for byte as before: the basis of x^2 - 1 and y - 1 modulo 7.
TEST_P(ServeurInputMistakes, AListOfListsWhereOneListIsReadEndsNamingItsLine) {
  const Build& b = GetParam();
  const auto refused = [](unsigned opened, unsigned more) {
    return std::string(kFatal) + "The list opened line " + std::to_string(opened) +
           " is a list of lists, and more follows its first list, line " + std::to_string(more) +
           ": one list is read here (the sets that -lextri and -decomp write are a list of "
           "lists), so give the one to read as a list of its own\n";
  };
  const std::string two = "[[x^2-1, y-1],\n [x-2, y^2+1]]\n";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string input;
    std::string log;
  };
  const std::string list_file = file("two.txt", two);
  const std::vector<Case> cases = {
      {"the input", {}, kHeader + two, refused(4, 4)},
      {"the input, a list between them", {}, kHeader + "[[x^2-1, y-1], x]\n", refused(4, 4)},
      {"the input, no comma", {}, kHeader + "[[x^2-1]\n[y]]\n", refused(4, 5)},
      {"-map's second list", {"-map"}, kHeader + "[x^3, y^3]\n\n" + two, refused(6, 6)},
      {"an -NF {file}", {"-NF", "{" + list_file + "}"}, kHeader + "[x^3, y^3]\n", refused(1, 1)},
      {"an -NF list", {"-NF", "[[x], [y]]"}, kHeader + "[x^3, y^3]\n", refused(1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramResult r = run_read(b.program, c.options, "-", c.input);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(without_modulus_warning(r.out), c.log);
  }
  const std::string one = kHeader + "[x^2-1, y-1]\n";
  const ProgramResult plain = run_read(b.program, {"-pipe"}, "-", one);
  ASSERT_EQ(plain.status, 0) << plain.out;
  for (const std::string& nested : {kHeader + "[[x^2-1, y-1]]\n", kHeader + "[ [x^2-1, y-1] ]"}) {
    const ProgramResult r = run_read(b.program, {"-pipe"}, "-", nested);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(qov::test::mask_times(r.out), qov::test::mask_times(plain.out));
  }
  const std::string map = kHeader + "[x^3, y^3]\n";
  const ProgramResult mapped = run_read(b.program, {"-map"}, "-", map + "[x^2-1, y-1]\n");
  ASSERT_EQ(mapped.status, 0) << mapped.out;
  const ProgramResult nested = run_read(b.program, {"-map"}, "-", map + "[[x^2-1, y-1]]\n");
  EXPECT_EQ(nested.status, 0) << nested.out;
  EXPECT_EQ(qov::test::mask_times(nested.out), qov::test::mask_times(mapped.out));

  if (!b.prime_field)
    return;
  // Cyclic-5 in two blocks modulo 32003 decomposes into two sets.
  const std::string cyclic5 =
      file("c5.txt", "#vars [x0,x1,x2,x3] [x4]\n#coeffring modulo 32003\n#list\n"
                     "[x0+x1+x2+x3+x4, x0*x1+x0*x4+x1*x2+x2*x3+x3*x4, "
                     "x0*x1*x2+x0*x1*x4+x0*x3*x4+x1*x2*x3+x2*x3*x4, "
                     "x0*x1*x2*x3+x0*x1*x2*x4+x0*x1*x3*x4+x0*x2*x3*x4+x1*x2*x3*x4, "
                     "x0*x1*x2*x3*x4-1]\n");
  const ProgramResult sets = run_read(b.program, {"-pipe", "-lextri"}, cyclic5);
  ASSERT_EQ(sets.status, 0) << sets.out;
  ASSERT_NE(sets.out.find("],["), std::string::npos) << sets.out;
  const std::string written = file("sets.txt", sets.out);
  const ProgramResult back = run_read(b.program, {}, written);
  EXPECT_EQ(back.status, 3) << back.out;
  EXPECT_EQ(back.out, refused(7, 7));
}

// An exponent past the build's lanes ended with the exponent store's words ("ranger_DRLDRL:
// exponent 128 of variable 0 is not below 128"), naming neither the variable nor the line.
TEST_P(ServeurInputMistakes, AnExponentPastTheLanesNamesItsVariableAndLine) {
  const Build& b = GetParam();
  const std::string limit = b.prime_field ? "128" : "32768";
  const std::string below = b.prime_field ? "127" : "32767";
  const ProgramResult r = run_read(b.program, {}, "-", kHeader + "[x^2-1,\n y^" + limit + "-x]\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(without_modulus_warning(r.out),
            std::string(kFatal) + "The exponent " + limit +
                " of the variable y is too large: this build takes exponents below " + limit +
                ", line 5\n");
  const ProgramResult ok =
      run_read(b.program, {"-pretend"}, "-", kHeader + "[x^" + below + "-1, y-1]\n");
  EXPECT_EQ(ok.status, 0) << ok.out;
}

// A word left over on the command line (a file name without -read, or after -NF, which took
// -read as its list) ended with "Usage: serveur <hostname> <socket number>". The words are named
// now, with the way a file is read; a number alone is still a sample run's, two words with a
// number a client's (a port out of range keeps the usage line).
TEST_P(ServeurInputMistakes, AWordLeftOverOnTheCommandLineIsNamed) {
  const Build& b = GetParam();
  const std::string input = file("m.txt", kHeader + "[x^2-y, y^2-2]\n");
  const std::string once = "a file is read with -read ";
  struct Case {
    std::vector<std::string> args;
    std::string log;
  };
  const std::vector<Case> cases = {
      {{"-quiet", input},
       std::string(kFatal) + "The word " + input + " is left over on the command line: " + once +
           input + " (a word alone is the number of variables of a sample system)\n"},
      {{"-quiet", "-NF", "-read", input},
       std::string(kFatal) + "The word " + input +
           " is left over on the command line (-NF took -read as its argument): " + once + input +
           " (a word alone is the number of variables of a sample system)\n"},
      {{"-quiet", input, input},
       std::string(kFatal) + "The words " + input + " " + input +
           " are left over on the command line: " + once +
           "FILE (two words are <hostname> <socket number>)\n"},
      {{"-quiet", "localhost", "99999"},
       std::string(kFatal) + "Usage: serveur <hostname> <socket number>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProgramResult r = run_program(b.program, c.args);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(last_line(r.out), c.log);
  }
  const ProgramResult sample = run_program(b.program, {"-quiet", "-block", "3", "3"});
  EXPECT_EQ(sample.status, 0) << sample.out;
}

INSTANTIATE_TEST_SUITE_P(Builds, ServeurInputMistakes, testing::ValuesIn(qov::test::kFaultBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.label);
                         });

} // namespace
