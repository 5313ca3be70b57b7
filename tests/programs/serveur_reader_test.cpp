// How both server programs read a text input around its lists: a CRLF file reads as its LF form
// everywhere in the header (the same ring, variables, warnings and line numbers), from a file,
// standard input and gzip; a list read after the input, or from a {file}, is a bracketed list
// alone, and a header command before it ends the run.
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

/// The integer build's word on a header's modulus 7: it keeps its working primes.
constexpr char kSevenIgnored[] =
    "#C Warning: modulo 7 ignored: coefficients are taken modulo the working primes\n";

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
                    : std::string(kSevenIgnored) +
                          "#C Dimension 0   Degree 2\n[x^2+4294967290,y+4294967289]\n";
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
    EXPECT_EQ(plain.err, lf.err);
    const ProgramResult piped = run_read(b.program, c.options, "-", text);
    EXPECT_EQ(piped.status, c.status);
    EXPECT_EQ(qov::test::mask_times(piped.out), expected);
    EXPECT_EQ(piped.err, lf.err);
    ASSERT_EQ(run_program("/bin/gzip", {"-f", file}).status, 0);
    const ProgramResult gz = run_read(b.program, c.options, file + ".gz");
    EXPECT_EQ(gz.status, c.status);
    EXPECT_EQ(qov::test::mask_times(gz.out), expected);
    EXPECT_EQ(gz.err, lf.err);
    std::remove((file + ".gz").c_str());
  }
}

// Where a list is read after the input, the first '[' met was taken for it: the "[x,y]" of a
// second input file's "#vars [x,y]" was the list to intersect with, to divide by or to reduce
// by, and a whole input file given as {file} gave the normal forms of x and y, all with status
// 0. A command that only a header holds before such a list ends the run now, naming it, its
// line and the {file}. Comments, "#list", "#read", an unknown command and a list without a
// header read as before: modulo x^2 - 1 and y^2 - 1, x^3 + y and x y^2 reduce to x + y and x,
// and x^3 - y and y^3 + x to x - y and x + y (multiplier 1; the list read is the reverse of the
// text).
TEST_P(ServeurReader, AListAfterTheInputIsABracketedListAlone) {
  const Build& b = GetParam();
  const std::string fatal = "#error (fatal): ";
  const auto refused = [&fatal](const std::string& command, unsigned line, const std::string& what,
                                const std::string& after = "the input list") {
    return fatal + "Header command #" + command + " at line " + std::to_string(line) + ": the " +
           what + " that follows " + after +
           " must be a bracketed list alone, with no header lines before it\n";
  };
  const std::string reading = "Lit dans le fichier texte une liste de  polynomes\n";
  const std::string ignored = b.prime_field ? "" : kSevenIgnored;
  // The two input files of an intersection put one after the other.
  const std::string first = "#vars [x,y]\n#coeffring modulo 7\n#list\n[x^2*y+y, y^2-x]\n";
  const std::string both = first + "#vars [x,y]\n#coeffring modulo 7\n#list\n[y^2+1, x-y]\n";
  const std::string one = "#vars [x,y]\n#list\n[x^3+y, x*y^2]\n";
  const std::string squares = "[x^2-1, y^2-1]\n";
  const std::string input = "#vars [x,y]\n#list\n" + squares;

  const std::string base = qov::test::per_test_temp("serveur_reader_", b.label);
  const std::string system = base + "_squares.txt";
  qov::test::write_file(system, input);
  const std::string save = base + "_squares.bin";
  ASSERT_EQ(run_read(b.program, {"-save", save}, system).status, 0);
  const std::string whole = base + "_whole.txt";
  qov::test::write_file(whole, "#vars [x,y]\n#list\n[x^3-y, y^3+x]\n");
  const std::string ring = base + "_ring.txt";
  qov::test::write_file(ring, "-- the forms\n#coeffring modulo 7\n[x^3-y, y^3+x]\n");
  const std::string commented = base + "_commented.txt";
  qov::test::write_file(commented, "#C the forms\n-- to reduce\n#list\n[x^3-y, y^3+x]\n");
  const auto in_file = [&fatal](const std::string& command, unsigned line,
                                const std::string& name) {
    return fatal + "Header command #" + command + " at line " + std::to_string(line) +
           ": the file " + name +
           " holds a header, and a list given as {file} must be a bracketed list alone, with no "
           "header lines before it\n";
  };
  const std::string forms =
      std::string("[x+y,1 , x+") + (b.prime_field ? "65520" : "4294967290") + "*y,1]\n";

  struct Case {
    std::string what;
    std::vector<std::string> options;
    std::string text;
    int status;
    std::string out;
  };
  std::vector<Case> cases;
  // The two input files put one after the other: the second's "#vars" is on line 5.
  struct Second {
    const char* option;
    std::string what;
    std::string before; ///< what the action writes before it reads the list
  };
  const Second seconds[] = {{"-intersect", "list to intersect with", ""},
                            {"-quotient", "list to divide by", ""},
                            {"-map", "list to reduce by", ""},
                            {"-exquo", "list to reduce by", ""},
                            {"-map-fglm", "list to reduce", reading},
                            {"-robot", "list to reduce the matrix by", ""}};
  for (const Second& c : seconds)
    cases.push_back({std::string(c.option) + ", two input files",
                     {c.option},
                     both,
                     3,
                     ignored + c.before + refused("vars", 5, c.what)});
  const std::vector<Case> more = {
      {"-map, two input files, CRLF",
       {"-map"},
       crlf(both),
       3,
       ignored + refused("vars", 5, "list to reduce by")},
      {"#Map",
       {},
       "#vars [x,y]\n#Map\n[x^3+y]\n" + both,
       3,
       refused("vars", 4, "list to reduce by")},
      {"{file}: -NF", {"-NF", "{" + whole + "}"}, input, 3, in_file("vars", 1, whole)},
      {"{file}: -EXQUO", {"-EXQUO", "{" + whole + "}"}, input, 3, in_file("vars", 1, whole)},
      // The basis comes first, with its Hilbert line: [x^2 - 1, y^2 - 1] has 4 solutions.
      {"{file}: -gbasis-NF",
       {"-gbasis-NF", "{" + whole + "}"},
       input,
       3,
       "#C Dimension 0   Degree 4\n" + in_file("vars", 1, whole)},
      {"{file}: a ring after a comment",
       {"-NF", "{" + ring + "}"},
       input,
       3,
       in_file("coeffring", 2, ring)},

      {"-map, comments and #list",
       {"-map"},
       one + "#C the reducers\n-- no header\n#list\n" + squares,
       0,
       "[x,x+y]\n"},
      {"-map, no header", {"-map"}, one + squares, 0, "[x,x+y]\n"},
      {"-map, an unknown command",
       {"-map"},
       one + "#foo\n" + squares,
       0,
       "#C Warning: Unknown fn #foo (ignored)\n[x,x+y]\n"},
      {"-map, #read of a save",
       {"-map"},
       one + "#C the reducers\n#list\n#read " + save + "\n",
       0,
       "[x,x+y]\n"},
      {"-map, CRLF", {"-map"}, crlf(one + "#C the reducers\n#list\n" + squares), 0, "[x,x+y]\n"},
      {"{file}: comments and #list", {"-NF", "{" + commented + "}"}, input, 0, forms},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  // Every command that only a header holds, after a comment, before the reducers.
  for (const char* command :
       {"vars [x,y]", "coeffring modulo 7", "modulo 7", "points <p>", "properties [GB]", "begin",
        "change", "pretend", "homog", "display", "save", "fglm", "decomp_step1", "Map"}) {
    const std::string text = std::string(command);
    const std::string name = text.substr(0, text.find(' '));
    cases.push_back({"#" + text,
                     {"-map"},
                     one + "#C the reducers\n-- here\n#" + text + "\n" + squares,
                     3,
                     refused(name, 6, "list to reduce by")});
  }
  if (!b.prime_field) {
    // The change of order's NTL export takes a degree basis, then the constant and the quadrics.
    const std::string basis = "#vars [x,y]\n#list\n[y^2-3*y+2, x-y]\n";
    cases.push_back({"-fglm-ntl, the constant",
                     {"-fglm-ntl"},
                     basis + "#vars [x,y]\n[5]\n[x]\n",
                     3,
                     refused("vars", 4, "list of the constant")});
    cases.push_back({"-fglm-ntl, the quadrics",
                     {"-fglm-ntl"},
                     basis + "[5]\n#list\n#Map\n[x]\n",
                     3,
                     refused("Map", 6, "list of the quadrics", "the list of the constant")});
  }
  const std::string file = base + "_input.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qov::test::write_file(file, c.text);
    const ProgramResult plain = run_read(b.program, c.options, file);
    EXPECT_EQ(plain.status, c.status) << plain.out;
    EXPECT_EQ(plain.out, c.out);
    const ProgramResult piped = run_read(b.program, c.options, "-", c.text);
    EXPECT_EQ(piped.status, c.status) << piped.out;
    EXPECT_EQ(piped.out, c.out);
  }
  for (const std::string& made : {system, save, whole, ring, commented, file})
    std::remove(made.c_str());
}

INSTANTIATE_TEST_SUITE_P(Builds, ServeurReader, testing::ValuesIn(qov::test::kFaultBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.label);
                         });

} // namespace
