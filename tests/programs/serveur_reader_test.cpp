// How both server programs read a text input around its lists: a CRLF file reads as its LF form
// everywhere in the header (the same ring, variables, warnings and line numbers), from a file,
// standard input and gzip; a list read after the input, or from a {file}, is a bracketed list
// alone, and a header command before it ends the run.
#include "tests/programs/serveur_faults.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qov::test::crlf;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::run_read;
using Build = qov::test::FaultBuild;

/// One text input read by program each way the servers take it: from the file path, from
/// standard input and gzipped (path.gz, removed after).
std::vector<ProgramResult> read_each_way(const std::string& program,
                                         const std::vector<std::string>& options,
                                         const std::string& path, const std::string& text) {
  qov::test::write_file(path, text);
  std::vector<ProgramResult> runs{run_read(program, options, path),
                                  run_read(program, options, "-", text)};
  EXPECT_EQ(run_program("/bin/gzip", {"-f", path}).status, 0);
  runs.push_back(run_read(program, options, path + ".gz"));
  std::remove((path + ".gz").c_str());
  return runs;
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
      {"comments and a #read in the header",
       {},
       "#C system\n#comment\n#vars [x,y]\n#read /dev/null\n#coeffring modulo 7\n#list\n" + system,
       3,
       fatal + "#read /dev/null at line 4 stands in the header, before the action command: a "
               "#read gives the list where it stands, after the action command (#list)\n"},
      {"an unknown word of #coeffring",
       {},
       "#vars [x,y]\n#coeffring\nfoo\n#list\n" + system,
       3,
       fatal + "#coeffring foo at line 2 names no coefficient ring: write integer, rational, or "
               "modulo and its prime (#coeffring modulo 7)\n"},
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

    for (const ProgramResult& r : read_each_way(b.program, c.options, file, crlf(c.lf))) {
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(qov::test::mask_times(r.out), expected);
      EXPECT_EQ(r.err, lf.err);
    }
  }
}

// A "#read" in the header, before the action command, opened its file and nothing replayed it:
// a list after "#list" was computed and the save left out without a word (status 0), and with
// none the run ended with "no list follows the header" or "EOF premature ...". It ends the run
// naming the file and its line, in a file, on standard input, gzipped and with CRLF line ends; a
// "#read" after the action command reads the save as its run printed it.
TEST_P(ServeurReader, AReadInTheHeaderEndsTheRunNamingItsLine) {
  const Build& b = GetParam();
  const std::string base = qov::test::per_test_temp("serveur_reader_", b.label);
  const std::string header = "#vars [x,y]\n#coeffring modulo 7\n";
  const std::string save = base + ".bin";
  qov::test::write_file(base + "_system.txt", header + "#list\n[x^2-1, y-1]\n");
  const ProgramResult saved = run_read(b.program, {"-save", save}, base + "_system.txt");
  ASSERT_EQ(saved.status, 0) << saved.out;
  const std::string ignored = b.prime_field ? "" : kSevenIgnored;
  const auto refused = [&save](unsigned line) {
    return "#error (fatal): #read " + save + " at line " + std::to_string(line) +
           " stands in the header, before the action command: a #read gives the list where it "
           "stands, after the action command (#list)\n";
  };
  struct Case {
    std::string text;
    int status;
    std::string out;
  };
  const std::vector<Case> cases = {
      {header + "#read " + save + "\n#list\n[x-3]\n", 3, ignored + refused(3)},
      {header + "#read " + save + "\n#list\n", 3, ignored + refused(3)},
      {"#read " + save + "\n", 3, refused(1)},
      {"#C a system\n#vars [x,y]\n\n#read\n  " + save + "\n#list\n[x]\n", 3, refused(4)},
      {header + "#list\n#read " + save + "\n", 0, qov::test::mask_times(saved.out)},
  };
  for (const Case& c : cases)
    for (const std::string& text : {c.text, crlf(c.text)}) {
      SCOPED_TRACE(text);
      for (const ProgramResult& r : read_each_way(b.program, {}, base + "_input.txt", text)) {
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(qov::test::mask_times(r.out), c.out);
      }
    }
  for (const std::string& made : {save, base + "_system.txt", base + "_input.txt"})
    std::remove(made.c_str());
}

// A "#vars" line whose names go on on the next line read at first as the ring of its names, and
// were then refused with status 3 ("The word z at line 2 of the header declares no variable").
// A line that ends with a comma, or a bare "#vars", goes on again; one that ends without a comma
// ends there, the refusal saying how to go on (also where the next line begins with the comma,
// which the refusal once left unsaid). Modulo 7, x^2 - 1, y - x and z^2 - y have the
// basis x - y, y^2 - 1, z^2 - y (x^2 - 1 reduces to y^2 - 1 by x - y); the integer build prints
// -1 modulo its working prime 4294967291 and says that it keeps its primes.
TEST_P(ServeurReader, AVarsLineThatEndsWithACommaGoesOnOnTheNextLine) {
  const Build& b = GetParam();
  const std::string list = "\n#coeffring modulo 7\n#list\n[x^2-1, y-x, z^2-y]\n";
  const std::string basis = b.prime_field ? "[y^2+6,z^2+6*y,x+6*y]\n"
                                          : "[y^2+4294967290,z^2+4294967290*y,x+4294967290*y]\n";
  const std::string ignored = b.prime_field ? "" : kSevenIgnored;
  const std::string read = ignored + "#C Dimension 0   Degree 4\n" + basis + "#C Time T sec for " +
                           "computing a GB for a " + (b.prime_field ? "DRLDRL" : "BigDexp") +
                           " ordering(Buchberger)\n";
  const std::string refused =
      "#error (fatal): The word z at line 2 of the header declares no variable: "
      "variables are named in brackets or on the #vars line, and a comment line begins "
      "with #C; to go on on the next line, end the #vars line with a comma or put the "
      "names in brackets\n";
  struct Case {
    std::string vars;
    int status;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"#vars x,y,\n      z", 0, read}, {"#vars\nx,y,z", 0, read},
      {"#vars x,\ny,\nz", 0, read},     {"#vars [x,y,\n z]", 0, read},
      {"#vars x y\n z", 3, refused},    {"#vars x,y\n  , z", 3, refused},
  };
  const std::string file = qov::test::per_test_temp("serveur_", b.label) + "_vars.txt";
  for (const Case& c : cases)
    for (const std::string& text : {c.vars + list, crlf(c.vars + list)}) {
      SCOPED_TRACE(text);
      for (const ProgramResult& r : read_each_way(b.program, {}, file, text)) {
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(qov::test::mask_times(r.out), c.out);
      }
    }
  std::remove(file.c_str());
}

// Stray words in the header became variables of the ring, with status 0: "coeffring modulo 7"
// without its '#' computed modulo 65521 in the ring [x,y] [coeffring,modulo], "#coefring modulo
// 7" made "modulo" a variable, a comment line without "#C" took the first block under -block 1,
// and a "#coeffring" with another word than integer, rational or modulo warned and kept the
// default prime. Each ends naming the word and its line. "#vars x,y" reads as before: modulo 7,
// x^2 - y and y^2 - 2 are their own basis; under -block 1, x - y^2 and x^2 - y - 1 eliminate to
// x - y^2 and y^4 - y - 1.
TEST_P(ServeurReader, WordsOutsideTheHeadersDeclarationsEndTheRun) {
  const Build& b = GetParam();
  const std::string list = "#list\n[x^2-y, y^2-2]\n";
  const std::string fatal = "#error (fatal): ";
  const auto word = [&fatal](const std::string& name, unsigned line) {
    return fatal + "The word " + name + " at line " + std::to_string(line) +
           " of the header declares no variable: variables are named in brackets or on the "
           "#vars line, and a comment line begins with #C\n";
  };
  const auto ring = [&fatal](const std::string& words) {
    return fatal + "#coeffring" + words +
           " at line 2 names no coefficient ring: write integer, rational, or modulo and its "
           "prime (#coeffring modulo 7)\n";
  };
  struct Case {
    std::vector<std::string> options;
    std::string text;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{}, "#vars [x,y]\ncoeffring modulo 7\n" + list, word("coeffring", 2)},
      {{},
       "#vars [x,y]\n#coefring modulo 7\n" + list,
       "#C Warning: Unknown fn #coefring (ignored)\n" + word("modulo", 2)},
      {{"-block", "1"},
       "C my system\n#vars [x,y]\n#coeffring modulo 7\n#list\n[x-y^2, x^2-y-1]\n",
       word("C", 1)},
      {{},
       "# cyclic system\n#vars [x,y]\n#coeffring modulo 7\n" + list,
       "#C Warning: Unknown fn # (ignored)\n" + word("cyclic", 1)},
      {{}, "#vars [x,y]\n#coeffring mod 7\n" + list, ring(" mod")},
      {{}, "#vars [x,y]\n#coeffring modulo7\n" + list, ring(" modulo7")},
      {{}, "#vars [x,y]\n#coeffring 7\n" + list, ring(" 7")},
      {{}, "#vars [x,y]\n#coeffring\n" + list, ring("")},
  };
  for (const Case& c : cases)
    for (const std::string& text : {c.text, crlf(c.text)}) {
      SCOPED_TRACE(text);
      const ProgramResult r = run_read(b.program, c.options, "-", text);
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.out, c.out);
    }
  const ProgramResult plain =
      run_read(b.program, {}, "-", "#vars x,y\n#coeffring modulo 7\n" + list);
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(qov::test::list_items(plain.out, 0),
            b.prime_field ? (std::vector<std::string>{"x^2+6*y", "y^2+5"})
                          : (std::vector<std::string>{"x^2+4294967290*y", "y^2+4294967289"}));
  if (b.prime_field) {
    const ProgramResult block = run_read(b.program, {"-block", "1"}, "-",
                                         "#vars [x,y]\n#coeffring modulo 7\n#list\n"
                                         "[x-y^2, x^2-y-1]\n");
    EXPECT_EQ(block.status, 0) << block.out;
    EXPECT_EQ(qov::test::list_items(block.out, 0),
              (std::vector<std::string>{"x+6*y^2", "y^4+6*y+6"}));
  }
}

// A header without its "#list" read the list as a further group of names after "#vars", and the
// run ended with "The variable x is declared twice, line 3". A bracket group after the names of
// "#vars" that holds an exponent, a sign or a number says that the action command is missing,
// with the group's line. A group of names on a later line still declares a block: [x] [y] with
// x y - 1 and y^2 - y has the one zero (1, 1).
TEST_P(ServeurReader, AListWithoutItsActionCommandIsToldSo) {
  const Build& b = GetParam();
  const std::string missing = "#error (fatal): The action command (#list) is missing before the "
                              "list at line ";
  const std::string group = ": a bracket group after #vars that holds an exponent, a sign or a "
                            "number declares no variables\n";
  const std::string ignored = b.prime_field ? "" : kSevenIgnored;
  for (const auto& [text, out] : std::vector<std::pair<std::string, std::string>>{
           {"#vars [x,y]\n#coeffring modulo 7\n[x^2-1, y-1]\n", ignored + missing + "3" + group},
           {"#vars x,y\n-- the list\n\n[2*x, y]\n", missing + "4" + group},
           {"#vars [x,y]\n[y, x+1]\n", missing + "2" + group}}) {
    SCOPED_TRACE(text);
    for (const ProgramResult& r :
         read_each_way(b.program, {}, qov::test::per_test_temp("serveur_reader_", b.label), text)) {
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.out, out);
    }
  }
  const ProgramResult blocks =
      run_read(b.program, {}, "-", "#vars [x]\n[y]\n#list\n[x*y-1, y^2-y]\n");
  EXPECT_EQ(blocks.status, 0) << blocks.out;
  std::vector<std::string> items = qov::test::list_items(blocks.out, 0);
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, b.prime_field ? (std::vector<std::string>{"x+65520", "y+65520"})
                                 : (std::vector<std::string>{"x+4294967290", "y+4294967290"}));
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
      // The forms' polynomials are read before any output (the basis's Hilbert line came first).
      {"{file}: -gbasis-NF",
       {"-gbasis-NF", "{" + whole + "}"},
       input,
       3,
       in_file("vars", 1, whole)},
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

/// The refusal of a header command (name, without its '#') at line after the header's action
/// command (#action) on the line action_line.
std::string after_the_header(const std::string& name, unsigned line, const std::string& action,
                             unsigned action_line) {
  return "#error (fatal): Header command #" + name + " at line " + std::to_string(line) +
         ": the header ends at the action command #" + action + ", on line " +
         std::to_string(action_line) +
         ", and the input list follows it: write the header lines before it\n";
}

// The header ends at its action command, and what came after it up to the list's '[' was not
// read as the header: "#coeffring modulo 7" after "#list" was left out (the answer modulo 65521,
// status 0), and "#list" first ended with "x n'est pas une variable !", naming no line. Over the
// 24 orders of the four header lines below, an order that ends with "#list" reads as the usual
// one (modulo 7, x^2 + 3y and y^2 - 5 are their own basis: y^2 + 2; the integer build keeps its
// working primes and says so), and every other one ends the run naming the first line after
// "#list" and the line of "#list"; in a file, on standard input, gzipped and with CRLF line ends.
TEST_P(ServeurReader, EveryOrderOfTheHeaderLinesReadsAsTheUsualOneOrIsRefused) {
  const Build& b = GetParam();
  const std::vector<std::string> lines = {"#vars [x,y]", "#coeffring modulo 7", "#properties [GB]",
                                          "#list"};
  const auto text_of = [&lines](const std::vector<std::size_t>& order) {
    std::string text;
    for (const std::size_t i : order)
      text += lines[i] + "\n";
    return text + "[x^2+3*y, y^2-5]\n";
  };
  const std::string usual =
      b.prime_field ? "#C Dimension 0   Degree 4\n[x^2+3*y,y^2+2]\n#C Time T sec for computing a "
                      "GB for a DRLDRL ordering(Buchberger)\n"
                    : std::string(kSevenIgnored) +
                          "#C Dimension 0   Degree 4\n[x^2+3*y,y^2+4294967286]\n#C Time T sec "
                          "for computing a GB for a BigDexp ordering(Buchberger)\n";
  const std::string file = qov::test::per_test_temp("serveur_reader_", b.label) + ".txt";
  std::vector<std::size_t> order = {0, 1, 2, 3};
  int orders = 0;
  do {
    ++orders;
    const std::string text = text_of(order);
    SCOPED_TRACE(text);
    const std::size_t list_at = static_cast<std::size_t>(
        std::find(order.begin(), order.end(), std::size_t{3}) - order.begin());
    int status = 0;
    std::string expected = usual;
    if (list_at + 1 < order.size()) {
      // The integer build has read the modulus when it comes before "#list".
      const bool ring_read =
          std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(list_at),
                    std::size_t{1}) != order.begin() + static_cast<std::ptrdiff_t>(list_at);
      const std::string& next = lines[order[list_at + 1]];
      status = 3;
      expected =
          (!b.prime_field && ring_read ? kSevenIgnored : "") +
          after_the_header(next.substr(1, next.find(' ') - 1), static_cast<unsigned>(list_at + 2),
                           "list", static_cast<unsigned>(list_at + 1));
    }
    std::vector<ProgramResult> runs = read_each_way(b.program, {}, file, text);
    qov::test::write_file(file, crlf(text));
    runs.push_back(run_read(b.program, {}, file));
    for (const ProgramResult& r : runs) {
      EXPECT_EQ(r.status, status);
      EXPECT_EQ(qov::test::mask_times(r.out), expected);
      EXPECT_EQ(r.err, "");
    }
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 24);
  std::remove(file.c_str());
}

// Between the action command and the list's '[': each command that only a header holds ends the
// run (it was carried out there, or its "[x,y]" was taken for the list), naming the action
// command, which need not be "#list"; comments, "--", "#list" again, a command the lexer does not
// know and a "#read" of a save of the header's ring read as before.
TEST_P(ServeurReader, BetweenTheActionCommandAndTheListCommentsListAndReadReadAsBefore) {
  const Build& b = GetParam();
  const std::string header = "#vars [x,y]\n#coeffring modulo 7\n#list\n";
  const std::string list = "[x^2+3*y, y^2-5]\n";
  const std::string ignored = b.prime_field ? "" : kSevenIgnored;
  const std::string base = qov::test::per_test_temp("serveur_reader_", b.label);
  const std::string save = base + ".bin";
  qov::test::write_file(base + "_system.txt", header + list);
  const ProgramResult saved = run_read(b.program, {"-save", save}, base + "_system.txt");
  ASSERT_EQ(saved.status, 0) << saved.out;
  const std::string usual = qov::test::mask_times(saved.out);
  ASSERT_NE(usual.find(b.prime_field ? "[x^2+3*y,y^2+2]\n" : "[x^2+3*y,y^2+4294967286]\n"),
            std::string::npos)
      << usual;

  struct Case {
    std::string text;
    int status;
    std::string out;
  };
  std::vector<Case> cases = {
      {header + "#C a note\n" + list, 0, usual},
      {header + "#comment a note\n" + list, 0, usual},
      {header + "-- a note\n" + list, 0, usual},
      {header + "#list\n" + list, 0, usual},
      {header + "#C a note\n-- and\n#list\n" + list, 0, usual},
      {header + "#foo\n" + list, 0,
       ignored + "#C Warning: Unknown fn #foo (ignored)\n" + usual.substr(ignored.size())},
      {header + "#read " + save + "\n", 0, usual},
      {"#vars [x,y]\n#Map\n#vars [x,y]\n" + list + list, 3, after_the_header("vars", 3, "Map", 2)},
  };
  for (const char* command :
       {"vars [x,y]", "coeffring modulo 7", "modulo 7", "points <p>", "properties [GB]", "begin",
        "change", "pretend", "homog", "display", "save", "fglm", "decomp_step1", "Map"}) {
    const std::string text(command);
    cases.push_back({header + "#" + text + "\n" + list, 3,
                     ignored + after_the_header(text.substr(0, text.find(' ')), 4, "list", 3)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const ProgramResult& r : read_each_way(b.program, {}, base + "_input.txt", c.text)) {
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(qov::test::mask_times(r.out), c.out);
    }
  }
  for (const std::string& made : {save, base + "_system.txt", base + "_input.txt"})
    std::remove(made.c_str());
}

// An input whose action is its header command may introduce the list that action reads after
// the input with the same command, where "#list" may stand: "#Map" (modulo x^2 - 1 and y + 2,
// x^3 + y and x y^2 reduce to x - 2 and 4x, made monic) and "#fglm" (the normal forms x + y and
// 4x in its file), in both builds. It ended with "Header command #Map at line 5: ...". Another
// action command there is still refused.
TEST_P(ServeurReader, TheActionsOwnCommandMayIntroduceItsSecondList) {
  const Build& b = GetParam();
  const std::string base = qov::test::per_test_temp("serveur_reader_", b.label);
  const std::string file = base + "_input.txt";
  const std::string map = "#vars [x,y]\n#Map\n[x^3+y, x*y^2]\n";
  const std::string map_answer = b.prime_field ? "[x,x+65519]\n" : "[x,x+4294967289]\n";
  for (const char* tag : {"#list", "#Map", "#C the reducers\n#Map", "#Map\n#list"}) {
    SCOPED_TRACE(tag);
    for (const ProgramResult& r :
         read_each_way(b.program, {}, file, map + tag + "\n[x^2-1, y+2]\n")) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out, map_answer);
    }
  }
  const std::string fatal = "#error (fatal): Header command #";
  const std::string refusal = " must be a bracketed list alone, with no header lines before it\n";
  for (const char* tag : {"#fglm", "#begin"}) {
    const ProgramResult r = run_read(b.program, {}, "-", map + tag + "\n[x^2-1, y+2]\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, fatal + (tag + 1) +
                         " at line 4: the list to reduce by that follows the input list" + refusal);
  }

  const std::string dir = base + "_tmp";
  std::filesystem::create_directories(dir);
  const std::string fglm = "#vars [x,y]\n#fglm\n[x^2-1, y^2-4]\n";
  const std::string reading = "Lit dans le fichier texte une liste de  polynomes\n";
  for (const char* tag : {"#list", "#fglm"}) {
    SCOPED_TRACE(tag);
    qov::test::write_file(file, fglm + tag + "\n[x^3+y, x*y^2]\n");
    const ProgramResult r = run_read(b.program, {}, file, "", {"TMPDIR=" + dir});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(qov::test::file_text(qov::test::reported_file(r.out)), "[x+y,4*x]\n");
    EXPECT_EQ(r.out.substr(0, r.out.find("Time ")),
              reading + "Map (techn. FGLM) normalform(.,Liste Reduction) sur la derniere liste\n"
                        "|+|+");
  }
  const ProgramResult other = run_read(b.program, {}, "-", fglm + "#Map\n[x^3+y, x*y^2]\n");
  EXPECT_EQ(other.status, 3);
  EXPECT_EQ(other.out, reading + fatal +
                           "Map at line 4: the list to reduce that follows the input list" +
                           refusal);
  std::filesystem::remove_all(dir);
  std::remove(file.c_str());
}

/// The output of a run with the name of the file of action 'f' masked and that file's text
/// after it.
std::string with_forms_file(const ProgramResult& r) {
  const std::string name = qov::test::reported_file(r.out);
  if (name.empty())
    return qov::test::mask_times(r.out);
  std::string out = r.out;
  out.replace(out.find(name), name.size(), "FILE");
  return qov::test::mask_times(out) + "FILE:\n" + qov::test::file_text(name);
}

// A "#read" replays its save's own ring set-up, which after the input list changed the ring under
// the lists already read, with status 0: a 2-variable save as -map's reducers after a 3-variable
// input gave [x+3,+65520], and a save made modulo 7 gave [1] where the answer is []. On every road
// of a list read after the input, a save of the run's ring reads as the same list written out,
// and a save of another ring (another count of variables, other names, other blocks, another
// modulus or other working primes) ends the run naming the file and both rings, before any
// result. The input list's "#read" keeps what the header declares and takes the save's ring for
// the rest, as a header that declares nothing takes all of it.
TEST_P(ServeurReader, AReadKeepsTheRingOfTheListsBeforeIt) {
  const Build& b = GetParam();
  const std::string base = qov::test::per_test_temp("serveur_reader_", b.label);
  const std::string dir = base + "_tmp";
  std::filesystem::create_directories(dir);
  const std::vector<std::string> env = {"TMPDIR=" + dir};
  const std::string modulus = b.prime_field ? " modulo 65521" : " modulo <4294967291>";
  struct Save {
    std::string label;
    std::string text; ///< the input whose basis is saved
    std::string ring; ///< how the refusal names its ring
    std::string path = {};
    std::string out = {};     ///< what its run printed
    std::string written = {}; ///< the basis saved, written out as a list that reads back as it
  };
  std::vector<Save> saves = {
      {"same", "#vars [x,y,z]\n#list\n[x^2-1, y-1]\n", "[x,y,z]" + modulus},
      {"count", "#vars [x,y]\n#list\n[x^2-1, y-1]\n", "[x,y]" + modulus},
      {"names", "#vars [x,w,z]\n#list\n[x^2-1, w-1]\n", "[x,w,z]" + modulus},
  };
  if (b.prime_field) {
    saves.push_back({"blocks", "#vars [x,y] [z]\n#list\n[x^2-1, y-1]\n", "[x,y] [z]" + modulus});
    saves.push_back({"modulus", "#vars [x,y,z]\n#coeffring modulo 7\n#list\n[x^2-1, y-1]\n",
                     "[x,y,z] modulo 7"});
  } else {
    saves.push_back({"primes", "#vars [x,y,z]\n#modulo <4294967279>\n#list\n[x^2-1, y-1]\n",
                     "[x,y,z] modulo <4294967279>"});
  }
  for (Save& s : saves) {
    s.path = base + "_" + s.label + ".bin";
    qov::test::write_file(base + "_save.txt", s.text);
    const ProgramResult r = run_read(b.program, {"-save", s.path}, base + "_save.txt");
    ASSERT_EQ(r.status, 0) << r.out;
    s.out = qov::test::mask_times(r.out);
    std::vector<std::string> items = qov::test::list_items(r.out, 0);
    std::reverse(items.begin(), items.end());
    for (const std::string& item : items)
      s.written += (s.written.empty() ? "[" : ",") + item;
    s.written += "]\n";
  }
  const Save& same = saves[0];
  ASSERT_EQ(same.written,
            b.prime_field ? "[y+65520,x^2+65520]\n" : "[y+4294967290,x^2+4294967290]\n");

  const std::string input = "#vars [x,y,z]\n#list\n[x^3+y, x*z+y^2, z^2-1]\n";
  const std::string basis = "#vars [x,y,z]\n#list\n[x^2-1, y-1, z^2-4]\n";
  struct Road {
    std::string label;
    std::vector<std::string> options;
    std::string before; ///< the text in front of the list
    std::string after;  ///< and behind it
    bool in_file;       ///< the list is a {file} of the options (its "{}" completed)
  };
  std::vector<Road> roads = {
      {"-map", {"-map"}, input, "", false},
      {"#Map", {}, "#vars [x,y,z]\n#Map\n[x^3+y, x*z+y^2]\n#Map\n", "", false},
      {"-map-fglm", {"-map-fglm"}, input, "", false},
      {"-robot", {"-robot"}, basis, "", false},
      {"-NF", {"-NF"}, input, "", true},
      {"-EXQUO", {"-EXQUO"}, input, "", true},
      {"-gbasis-NF", {"-gbasis-NF"}, input, "", true},
  };
  if (!b.prime_field) {
    roads.push_back({"-fglm-ntl, the constant", {"-fglm-ntl"}, basis, "[y-1, x^2-1]\n", false});
    roads.push_back({"-fglm-ntl, the quadrics", {"-fglm-ntl"}, basis + "[5]\n", "", false});
  }
  const std::string file = base + "_input.txt";
  const std::string list_file = base + "_list.txt";
  const auto run_with = [&](const Road& road, const std::string& list) {
    std::vector<std::string> options = road.options;
    std::string text = road.before + list + road.after;
    if (road.in_file) {
      qov::test::write_file(list_file, list);
      options.push_back("{" + list_file + "}");
      text = road.before;
    }
    qov::test::write_file(file, text);
    return run_read(b.program, options, file, "", env);
  };
  for (const Road& road : roads) {
    const ProgramResult written = run_with(road, same.written);
    const unsigned line =
        road.in_file
            ? 1
            : static_cast<unsigned>(std::count(road.before.begin(), road.before.end(), '\n') + 1);
    for (const Save& s : saves) {
      SCOPED_TRACE(road.label + ", a save of the ring " + s.label);
      const ProgramResult r = run_with(road, "#read " + s.path + "\n");
      if (&s == &same) {
        EXPECT_EQ(r.status, written.status) << r.out;
        EXPECT_EQ(with_forms_file(r), with_forms_file(written));
        continue;
      }
      const std::string fatal = "#error (fatal): #read " + s.path + " at line " +
                                std::to_string(line) + ": its message file sets the ring " +
                                s.ring + ", and this run computes in [x,y,z]" + modulus +
                                ", where the lists before it were read: write the list in the "
                                "input, or save it from a run in this ring\n";
      EXPECT_EQ(r.status, 3);
      ASSERT_GE(r.out.size(), fatal.size()) << r.out;
      EXPECT_EQ(r.out.substr(r.out.size() - fatal.size()), fatal);
      EXPECT_EQ(r.out.find('['), r.out.size() - fatal.size() + fatal.find('[')) << r.out;
    }
  }

  // The input list: a header that declares the variables keeps them and takes the save's
  // modulus; one that declares the modulus keeps it and takes the save's variables.
  const std::string declared_modulus =
      b.prime_field ? "#coeffring modulo 65521\n" : "#modulo <4294967291>\n";
  struct Header {
    std::string text;
    std::string declared;             ///< how the refusal names what it declares
    std::vector<std::string> refused; ///< the saves it refuses
  };
  const std::vector<Header> headers = {
      {"#list\n", "", {}},
      {"#vars [x,y,z]\n#list\n", "[x,y,z]", {"count", "names", "blocks"}},
      {declared_modulus + "#list\n", modulus.substr(1), {"modulus", "primes"}},
      {"#vars [x,y,z]\n" + declared_modulus + "#list\n",
       "[x,y,z]" + modulus,
       {"count", "names", "blocks", "modulus", "primes"}},
  };
  for (const Header& h : headers)
    for (const Save& s : saves) {
      SCOPED_TRACE(h.text + "#read, a save of the ring " + s.label);
      qov::test::write_file(file, h.text + "#read " + s.path + "\n");
      const ProgramResult r = run_read(b.program, {}, file);
      if (std::find(h.refused.begin(), h.refused.end(), s.label) == h.refused.end()) {
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(qov::test::mask_times(r.out), s.out);
        continue;
      }
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.out, "#error (fatal): #read " + s.path + " at line " +
                           std::to_string(std::count(h.text.begin(), h.text.end(), '\n') + 1) +
                           ": its message file sets the ring " + s.ring +
                           ", and the header declares " + h.declared +
                           ": write the list in the input, or declare the file's ring in the "
                           "header (or none)\n");
    }
  for (const Save& s : saves)
    std::remove(s.path.c_str());
  for (const std::string& made : {base + "_save.txt", file, list_file})
    std::remove(made.c_str());
  std::filesystem::remove_all(dir);
}

// A save read where the run's ring is the save's ring reads back as the list its run printed.
// The replay's name message added each name to the first block again, over the names the header
// or the option had registered: a save of a two-block ring read under its own header gave its
// second block the first block's names with status 0 ([x^2+6,y+6*x] for [x^2+6,y+6*h], a later
// list naming h "no variable x4", the -pipe header "#vars [x,y] [x]", the run's own save refused),
// and a save made under -var or -lvar was refused in a run with the same option as naming their
// variable twice. On every road that reads a save (the input list, -map's and -robot's second
// list, a later list after it, a {file}), each answer is the one of the list written out; the
// -pipe output is the written run's; the run's own save reads back as the save's run. Without
// the option, a save made under it reads back in its own ring, as its run printed it.
TEST_P(ServeurReader, ASaveReadsBackInTheRingOfItsRunOnEveryRoad) {
  const Build& b = GetParam();
  const std::string base = qov::test::per_test_temp("serveur_reader_", b.label);
  const std::string modulus = b.prime_field ? "#coeffring modulo 7\n" : "";
  struct Ring {
    std::string label;
    std::vector<std::string> options;
    std::string header;
    std::string v; ///< the variable of the second block, of -lvar or of -var
  };
  std::vector<Ring> rings = {
      {"two blocks", {}, "#vars [x,y] [h]\n" + modulus, "h"},
      {"-lvar h", {"-lvar", "h"}, "#vars [x,y]\n" + modulus, "h"},
      {"-var t", {"-var", "t"}, "#vars [x,y]\n" + modulus, "t"},
  };
  if (b.prime_field)
    rings.push_back(
        {"-lvar h -block 2", {"-lvar", "h", "-block", "2"}, "#vars [x,y]\n" + modulus, "h"});
  const std::string save = base + "_s.bin";
  const std::string again = base + "_again.bin";
  const std::string in = base + "_in.txt";
  const std::string nf = base + "_nf.txt";
  const auto with = [](std::vector<std::string> options, std::vector<std::string> more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
  };
  for (const Ring& ring : rings) {
    SCOPED_TRACE(ring.label);
    const std::string& v = ring.v;
    const std::string first = "[x^2-1, y^2-1, " + v + "-1]\n";
    qov::test::write_file(in, ring.header + "#list\n[x^2-1, y-" + v + "]\n");
    const ProgramResult saved = run_read(b.program, with(ring.options, {"-save", save}), in);
    ASSERT_EQ(saved.status, 0) << saved.out;
    // A text list reads in the reverse of its order, a save in its own: the list written out
    // is the printed one backwards.
    std::string printed = saved.out.substr(saved.out.find('[') + 1);
    printed = printed.substr(0, printed.find(']'));
    std::vector<std::string> members;
    for (std::size_t at = 0; at <= printed.size();) {
      const std::size_t comma = std::min(printed.find(',', at), printed.size());
      members.insert(members.begin(), printed.substr(at, comma - at));
      at = comma + 1;
    }
    std::string written_list = "[";
    for (const std::string& m : members)
      written_list += (written_list.size() > 1 ? "," : "") + m;
    written_list += "]\n";

    struct Road {
      std::string label;
      std::vector<std::string> options;
      std::string before; ///< the input after its header, up to the list read
      std::string after;  ///< what follows that list
      bool nf_file;       ///< the list is -NF's {file}
    };
    const std::vector<Road> roads = {
        {"the input list", {}, "#list\n", "", false},
        {"-pipe", {"-pipe"}, "#list\n", "", false},
        {"-map's second list", {"-map"}, "#list\n" + first, "", false},
        {"a later list after it", {"-map"}, "#list\n", "[" + v + "-1]\n", false},
        {"a {file}", {"-NF", "{" + nf + "}"}, "#list\n" + first, "", true},
    };
    for (const Road& road : roads) {
      SCOPED_TRACE(road.label);
      const auto run = [&](const std::string& list) {
        if (road.nf_file) {
          qov::test::write_file(nf, list);
          qov::test::write_file(in, ring.header + road.before + road.after);
        } else {
          qov::test::write_file(in, ring.header + road.before + list + road.after);
        }
        return run_read(b.program, with(ring.options, road.options), in);
      };
      const ProgramResult written = run(written_list);
      ASSERT_EQ(written.status, 0) << written.out;
      const ProgramResult read = run("#read " + save + "\n");
      EXPECT_EQ(read.status, 0) << read.out;
      EXPECT_EQ(qov::test::mask_times(read.out), qov::test::mask_times(written.out));
    }

    // The run's own save of the list it read reads back as the save's run.
    qov::test::write_file(in, ring.header + "#list\n#read " + save + "\n");
    ASSERT_EQ(run_read(b.program, with(ring.options, {"-save", again}), in).status, 0);
    qov::test::write_file(in, ring.header + "#list\n#read " + again + "\n");
    const ProgramResult back = run_read(b.program, ring.options, in);
    EXPECT_EQ(back.status, 0) << back.out;
    EXPECT_EQ(qov::test::mask_times(back.out), qov::test::mask_times(saved.out));

    // Without the options, a save made under them reads in its own ring, as its run printed it.
    if (!ring.options.empty()) {
      qov::test::write_file(in, "#list\n#read " + save + "\n");
      const ProgramResult alone = run_read(b.program, {}, in);
      EXPECT_EQ(alone.status, 0) << alone.out;
      EXPECT_EQ(qov::test::mask_times(alone.out), qov::test::mask_times(saved.out));
    }
  }
  if (b.prime_field) {
    // -robot's second list, in the second block's variable: [[0,1],[x,0]] where [[0,1],[y,0]].
    qov::test::write_file(in, "#vars [x] [y]\n#coeffring modulo 101\n#list\n[y^2-2]\n");
    ASSERT_EQ(run_read(b.program, {"-save", save}, in).status, 0);
    qov::test::write_file(in, "#vars [x] [y]\n#coeffring modulo 101\n#list\n[x^2-y]\n#read " +
                                  save + "\n");
    const ProgramResult read = run_read(b.program, {"-robot"}, in);
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_EQ(read.out, "#C Escalier 1+x\n[[0,1],[y,0]]\n");
  }
  // A -lvar name read where the run's -var puts the same name: two variables h, refused on the
  // roads of the input list and of a second list alike.
  qov::test::write_file(in, "#vars [x,y]\n" + modulus + "#list\n[x^2-1, y-h]\n");
  ASSERT_EQ(run_read(b.program, {"-lvar", "h", "-save", save}, in).status, 0);
  for (const std::string& before : {std::string(), std::string("[x^2-1]\n")}) {
    qov::test::write_file(in,
                          "#vars [x,y]\n" + modulus + "#list\n" + before + "#read " + save + "\n");
    const ProgramResult refused =
        run_read(b.program,
                 before.empty() ? std::vector<std::string>{"-var", "h"}
                                : std::vector<std::string>{"-var", "h", "-map"},
                 in);
    EXPECT_EQ(refused.status, 3) << refused.out;
    EXPECT_EQ(refused.out, "#error (fatal): MSG_WZ_RMT_LIST_VARIABLES names the variable h at "
                           "another place than the run's -var or -lvar gives it, which adds it "
                           "again: the ring would hold two variables h\n");
  }
  for (const std::string& made : {save, again, in, nf})
    std::remove(made.c_str());
}

// What the servers write with a header reads back as it was written, in the ring written: the
// -pipe output of a basis, of -pretend, -map, -head, -last, -hilbert, -fake, -noreduc, -sum and
// -gbasis-NF, and the cut files of the triangular decompositions. Their header lines all stand
// before the action command (comments aside), and the list read back, printed as it was read
// (-pretend, in the reverse order), is the list written.
/// The lines of the ring in a header: the variables and the coefficients.
std::string ring_lines(const std::string& text) {
  std::string lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#vars", 0) == 0 || line.rfind("#coeffring", 0) == 0 ||
        line.rfind("#modulo", 0) == 0)
      lines += line + "\n";
  return lines;
}

TEST_P(ServeurReader, WhatTheServersWriteWithAHeaderReadsBack) {
  const Build& b = GetParam();
  const std::string base = qov::test::per_test_temp("serveur_reader_", b.label);
  const std::string dir = base + "_dir";
  std::filesystem::create_directories(dir);
  const std::string input = "#C a system\n#vars [x,y,z]\n#coeffring modulo 7\n#points <p q>\n"
                            "#list\n#C its list\n[x^2-1, y*z-2, z^2-4]\n[x-1, y^2]\n";
  qov::test::write_file(dir + "/input.txt", input);
  std::vector<std::string> written;
  for (const std::vector<std::string>& options :
       std::vector<std::vector<std::string>>{{},
                                             {"-pretend"},
                                             {"-map"},
                                             {"-head"},
                                             {"-last"},
                                             {"-hilbert"},
                                             {"-fake"},
                                             {"-noreduc"},
                                             {"-sum", "x+1"},
                                             {"-gbasis-NF", "[x^3, y]"}}) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-pipe", "-read", "input.txt"});
    args.insert(args.begin(), "-quiet");
    const ProgramResult r = qov::test::run_in(dir, b.program, args);
    ASSERT_EQ(r.status, 0) << r.out;
    written.push_back(r.out);
  }
  if (b.prime_field) {
    const std::size_t outputs = written.size();
    for (const char* action : {"-lextri", "-decomp"}) {
      const ProgramResult r = qov::test::run_in(
          dir, b.program, {"-quiet", action, "-pipe", "-cut", "c%d.txt", "-read", "input.txt"});
      ASSERT_EQ(r.status, 0) << r.out;
      for (int k = 1; std::filesystem::exists(dir + "/c" + std::to_string(k) + ".txt"); ++k) {
        const std::string cut = dir + "/c" + std::to_string(k) + ".txt";
        written.push_back(qov::test::file_text(cut));
        std::filesystem::remove(cut);
      }
    }
    ASSERT_GT(written.size(), outputs + 1);
  }
  const auto ring = ring_lines;
  for (const std::string& text : written) {
    SCOPED_TRACE(text);
    const std::size_t action = text.find("\n#list\n");
    ASSERT_NE(action, std::string::npos);
    qov::test::write_file(dir + "/back.txt", text);
    const ProgramResult back =
        qov::test::run_in(dir, b.program, {"-quiet", "-pretend", "-pipe", "-read", "back.txt"});
    ASSERT_EQ(back.status, 0) << back.out;
    EXPECT_EQ(ring(back.out), ring(text));
    EXPECT_EQ(ring(text), b.prime_field ? "#vars [x,y,z]\n#coeffring modulo 7\n"
                                        : "#vars [x,y,z]\n#modulo <4294967291 >\n");
    std::vector<std::string> items = qov::test::list_items(text, action);
    std::reverse(items.begin(), items.end());
    EXPECT_EQ(qov::test::list_items(back.out, back.out.find("\n#list\n")), items);
  }
  std::filesystem::remove_all(dir);
}

// The same in the other rings a run writes: two blocks, a -var name in front, -lvar names
// behind (with -homog too), the variables swapped. The list read back is the list written, in
// the ring written.
TEST_P(ServeurReader, WhatTheServersWriteInOtherRingsReadsBack) {
  const Build& b = GetParam();
  const std::string base = qov::test::per_test_temp("serveur_reader_", b.label);
  const std::string input = base + "_input.txt";
  qov::test::write_file(input, "#C two blocks\n#vars [x,y] [z]\n#coeffring modulo 7\n#list\n"
                               "[x^2-1, y*z-2, z^2-4]\n[x-1, y^2]\n");
  const std::string back = base + "_back.txt";
  const std::string two_blocks = b.prime_field ? "#vars [x,y] [z]\n" : "#vars [x,y,z]\n";
  const std::string modulus = b.prime_field ? "#coeffring modulo 7\n" : "#modulo <4294967291 >\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{}, two_blocks},
      {{"-var", "t"}, b.prime_field ? "#vars [t,x,y] [z]\n" : "#vars [t,x,y,z]\n"},
      {{"-lvar", "h"}, b.prime_field ? "#vars [x,y] [z,h]\n" : "#vars [x,y,z,h]\n"},
      {{"-homog", "-lvar", "h"}, b.prime_field ? "#vars [x,y] [z,h]\n" : "#vars [x,y,z,h]\n"},
      {{"-swap-variables"}, b.prime_field ? "#vars [y,x] [z]\n" : "#vars [z,x,y]\n"},
      {{"-map"}, two_blocks},
  };
  for (const auto& [options, vars] : runs) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> args = options;
    args.push_back("-pipe");
    const ProgramResult r = run_read(b.program, args, input);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ring_lines(r.out), vars + modulus);
    qov::test::write_file(back, r.out);
    const ProgramResult again = run_read(b.program, {"-pretend", "-pipe"}, back);
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(ring_lines(again.out), ring_lines(r.out));
    std::vector<std::string> items = qov::test::list_items(r.out, r.out.find("\n#list\n"));
    std::reverse(items.begin(), items.end());
    EXPECT_EQ(qov::test::list_items(again.out, again.out.find("\n#list\n")), items);
  }
  std::remove(input.c_str());
  std::remove(back.c_str());
}

INSTANTIATE_TEST_SUITE_P(Builds, ServeurReader, testing::ValuesIn(qov::test::kFaultBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.label);
                         });

} // namespace
