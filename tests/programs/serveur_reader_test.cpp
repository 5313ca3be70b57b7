// How both server programs read a text input around its lists: a CRLF file reads as its LF form
// everywhere in the header (the same ring, variables, warnings and line numbers), from a file,
// standard input and gzip.
#include "tests/programs/serveur_faults.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using qov::test::ProgramResult;
using qov::test::run_program;
using Build = qov::test::FaultBuild;

/// The text with every newline written as a CRLF line end.
std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text)
    out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

/// Runs program with "-quiet", the options and "-read" from (standard input for "-", fed with
/// input).
ProgramResult run_read(const std::string& program, const std::vector<std::string>& options,
                       const std::string& from, const std::string& input = "") {
  std::vector<std::string> args{"-quiet"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-read", from});
  return run_program(program, args, {}, input);
}

class ServeurReader : public testing::TestWithParam<Build> {};

// A "#coeffring" or a "#modulo" at the end of a CRLF line read the carriage return as the word
// or the number: the prime-field build computed modulo 65521 with an extra variable "modulo",
// with a warning and status 0. A carriage return is a blank in the header now: each text below
// reads in its CRLF form as in its LF form, whose answer is worked by hand (modulo 7, x^2 - 1
// and y - 2 are x^2 + 6 and y + 5; the integer build keeps its working primes and says so).
TEST_P(ServeurReader, ACrlfHeaderReadsAsItsLfForm) {
  const Build& b = GetParam();
  const std::string system = "[x^2 - 1,\n y - 2]\n";
  const std::string modulo_7 =
      b.prime_field ? "[x^2+6,y+5]\n"
                    : "#C Warning: modulo 7 ignored: coefficients are taken modulo the working "
                      "primes\n#C Dimension 0   Degree 2\n[x^2+4294967290,y+4294967289]\n";
  const std::string fatal = "#error (fatal): ";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string lf;
    int status;
    std::string shown; ///< what the LF form's output holds
  };
  const std::vector<Case> cases = {
      {"#coeffring at a line's end",
       {},
       "#vars [x,y]\n#coeffring\nmodulo 7\n#list\n" + system,
       0,
       modulo_7},
      {"#modulo at a line's end", {}, "#vars [x,y]\n#modulo\n7\n#list\n" + system, 0, modulo_7},
      {"blank lines after #coeffring and modulo",
       {},
       "#vars [x,y]\n#coeffring \n\n modulo\n\n 7\n#list\n" + system,
       0,
       modulo_7},
      {"a list of primes over lines",
       {},
       "#vars [x,y]\n#modulo\n<4294967291\n4294967279\n>\n#list\n" + system,
       b.prime_field ? 3 : 0,
       b.prime_field ? fatal + "set_module_GFC not implemented\n"
                     : "[x^2+<4294967290 4294967278>,y+<4294967289 4294967277>]\n"},
      {"every header line under -pipe",
       {"-pipe"},
       "#properties [GB]\n-- note\n#vars [x,\ny]\n#points <p q>\n#coeffring modulo 7\n#list\n" +
           system,
       0,
       b.prime_field ? "#vars [x,y]\n\n\n#points  <p q>\n#coeffring modulo 7\n"
                     : "#points  <p q>\n"},
      {"comments and a channel the header opens",
       {},
       "#C system\n#comment\n#vars [x,y]\n#read /dev/null\n#coeffring modulo 7\n#list\n" + system,
       0,
       modulo_7},
      {"an unknown word of #coeffring",
       {},
       "#vars [x,y]\n#coeffring\nfoo\n#list\n" + system,
       0,
       "#C Warning: Unknow sub command foo of coeffring\n"},
      {"#modulo without its number",
       {},
       "#vars [x,y]\n#modulo\n#list\n" + system,
       0,
       "Syntax #modulo number or #modulo <p1 p2 ...>\n#C Warning: Unknown fn #modulo (ignored)\n"},
      {"the line of an absent modulus",
       {},
       "#vars [x,y]\n#coeffring modulo\n\n#list\n" + system,
       3,
       fatal + "The modulus of #coeffring modulo cannot be read: no number follows, line 4\n"},
      {"the line of a name declared twice",
       {},
       "#vars [x,\n\nx]\n#list\n[x]\n",
       3,
       fatal + "The variable x is declared twice, line 3\n"},
  };
  const std::string file = qov::test::per_test_temp("serveur_reader_", b.label) + ".txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qov::test::write_file(file, c.lf);
    const ProgramResult lf = run_read(b.program, c.options, file);
    ASSERT_EQ(lf.status, c.status) << lf.out;
    EXPECT_NE(lf.out.find(c.shown), std::string::npos) << lf.out;
    const std::string expected = qov::test::mask_times(lf.out);

    const std::string text = crlf(c.lf);
    qov::test::write_file(file, text);
    const ProgramResult plain = run_read(b.program, c.options, file);
    EXPECT_EQ(plain.status, c.status);
    EXPECT_EQ(qov::test::mask_times(plain.out), expected);
    const ProgramResult piped = run_read(b.program, c.options, "-", text);
    EXPECT_EQ(piped.status, c.status);
    EXPECT_EQ(qov::test::mask_times(piped.out), expected);
    ASSERT_EQ(run_program("/bin/gzip", {"-f", file}).status, 0);
    const ProgramResult gz = run_read(b.program, c.options, file + ".gz");
    EXPECT_EQ(gz.status, c.status);
    EXPECT_EQ(qov::test::mask_times(gz.out), expected);
    std::remove((file + ".gz").c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ServeurReader, testing::ValuesIn(qov::test::kFaultBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.label);
                         });

} // namespace
