// Inputs given the wrong way end the run in one line that names what was given and says how it
// is read, in both server programs: a list of lists where one list is read, an exponent past the
// build's lanes, a word left over on the command line, a message file given as a text input or
// a text file as a message file, a save of the other build, compressed standard input.
#include "runtime/messages.h"
#include "tests/programs/serveur_faults.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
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

// A word left over on the command line (a file name without -read) ended with "Usage: serveur
// <hostname> <socket number>". The words are named now, with the way a file is read; a number
// alone is still a sample run's, two words with a number a client's (a port out of range keeps
// the usage line).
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

// Words the run would not read: three or more (an option's argument before -read) ended with
// the usage line, and words beside -read FILE were dropped with status 0; an option given
// another option as its argument took it (-save -pipe wrote the save to a file named -pipe).
// Each ends with status 3 now, before any output and before any file is written, naming the
// words; an option's argument that begins with '-' and is no option ("-" for standard input, a
// negative number) is still taken.
TEST_P(ServeurInputMistakes, WordsTheRunWouldNotReadAndOptionsTakingAnOptionAreNamed) {
  const Build& b = GetParam();
  const std::string input = file("f.txt", kHeader + "[x^2-y, y^2-2]\n");
  const std::string save = dir_ + "/s.sav";
  const std::string bad = std::string(kFatal) + "Bad option ";
  const std::string help = "Try `serveur -help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string log;
  };
  const std::vector<Case> cases = {
      {{"-quiet", "-lextri", "-cut", "-pipe", "c%d.txt", "-read", input},
       bad + "-cut !\n-cut -pipe: the argument of -cut would be the option -pipe; give -cut its " +
           "argument right after it\n" + help},
      {{"-quiet", "-save", "-pipe", save, "-read", input},
       bad + "-save !\n-save -pipe: the argument of -save would be the option -pipe; give -save " +
           "its argument right after it\n" + help},
      {{"-quiet", "-read", input, "-save", "-pipe", save},
       bad + "-save !\n-save -pipe: the argument of -save would be the option -pipe; give -save " +
           "its argument right after it\n" + help},
      {{"-quiet", "-var", "-pipe", "t", "-read", input},
       bad + "-var !\n-var -pipe: the argument of -var would be the option -pipe; give -var its " +
           "argument right after it\n" + help},
      {{"-quiet", "-NF", "-read", input},
       bad + "-NF !\n-NF -read: the argument of -NF would be the option -read; give -NF its " +
           "argument right after it\n" + help},
      {{"-quiet", "-graph", "g", "-pipe", "-read", input},
       bad + "-graph !\n-graph g -pipe: the argument of -graph would be the option -pipe; give " +
           "-graph its arguments right after it\n" + help},
      {{"-quiet", "-read", input, save},
       std::string(kFatal) + "The word " + save +
           " is left over on the command line: the input is read with -read " + input +
           ", and no option takes that word\n"},
      {{"-quiet", "-read", input, "-nocheck", save, "x"},
       std::string(kFatal) + "The words " + save +
           " x are left over on the command line: the input is read with -read " + input +
           ", and no option takes them\n"},
      {{"-quiet", "-save", save, "-file", input, "x"},
       std::string(kFatal) + "The word x is left over on the command line: the input is read " +
           "with -file " + input + ", and no option takes that word\n"},
      {{"-quiet", "-test", input, "a", "b"},
       std::string(kFatal) + "The words a b are left over on the command line: the input is " +
           "read with -test " + input + ", and no option takes them\n"},
      {{"-quiet", "a", "b", "c"},
       std::string(kFatal) + "The words a b c are left over on the command line: a file is read " +
           "with -read FILE (two words are <hostname> <socket number>)\n"},
      {{"-quiet", "-save", save, "c%d.txt", "-read", input},
       std::string(kFatal) + "The words c%d.txt -read " + input +
           " are left over on the command line: a file is read with -read FILE (two words are " +
           "<hostname> <socket number>)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProgramResult r = run_program(b.program, c.args);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out, c.log);
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_FALSE(std::filesystem::exists("-pipe"));
  }
  // Arguments that begin with '-' and are no option names.
  const std::string list = kHeader + "[x^2-1, y-1]\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-block", "-1"}, {"-dGrob", "-1"}, {"-stderr", "-"}}) {
    SCOPED_TRACE(testing::PrintToString(options));
    const ProgramResult r = run_read(b.program, options, "-", list);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(b.prime_field ? "[x^2+6,y+6]" : "[x^2+4294967290,y+4294967290]"),
              std::string::npos)
        << r.out;
  }
}

// A list with no header at all ended with the words of the reader alone: "The variable y is
// declared twice, line 1" ([x^2-y, y^2-2]: y of the second polynomial read as a second
// declaration) or "EOF premature ..." ([x^2-1, y-2], and an empty input). The same words end it
// now, with a line after them that names what is missing and the input, whether the list comes
// from a file, standard input, a compressed file or a file with CRLF line ends.
TEST_P(ServeurInputMistakes, AListWithNoHeaderSaysTheHeaderIsMissing) {
  const Build& b = GetParam();
  const std::string twice = std::string(kFatal) + "The variable y is declared twice, line 1\n";
  const std::string eof =
      std::string(kFatal) + "EOF premature dans l'init d'un fichier en lecture !\n";
  const auto no_header = [](const std::string& input) {
    return "The list of " + input +
           " has no header: #vars with the variables, then #list, go before the list\n";
  };
  const std::string empty = " is empty: a text input holds a header (#vars with the variables, "
                            "then #list) and the list after it\n";
  const std::string gz = dir_ + "/nh.txt.gz";
  qov::test::write_file(dir_ + "/nh.txt", "[x^2-1, y-2]\n");
  ASSERT_EQ(run_program("/bin/sh", {"-c", "gzip -k -- \"$0\"", dir_ + "/nh.txt"}).status, 0);
  struct Case {
    std::string label;
    std::string from;  ///< the -read word
    std::string input; ///< standard input's text
    std::string log;
  };
  const std::string twice_file = file("tw.txt", "[x^2-y, y^2-2]\n");
  const std::string crlf = file("crlf.txt", "[x^2-y,\r\n y^2-2]\r\n");
  const std::string plain = file("nh2.txt", "[x^2-1, y-2]\n");
  const std::string nothing = file("empty.txt", "");
  const std::vector<Case> cases = {
      {"declared twice", twice_file, "", twice + no_header(twice_file)},
      {"declared twice, CRLF", crlf, "",
       std::string(kFatal) + "The variable y is declared twice, line 2\n" + no_header(crlf)},
      {"declared twice, standard input", "-", "[x^2-y, y^2-2]\n",
       twice + no_header("standard input")},
      {"end of input", plain, "", eof + no_header(plain)},
      {"end of input, gzip", gz, "", eof + no_header(gz)},
      {"end of input, standard input", "-", "[x^2-1,\r\n y-2]\r\n",
       eof + no_header("standard input")},
      {"empty file", nothing, "", eof + nothing + empty},
      {"empty standard input", "-", "", eof + "Standard input" + empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ProgramResult r = run_read(b.program, {}, c.from, c.input);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out, c.log);
  }
  // A header that is there keeps its words alone: names in brackets without #list, and a list
  // whose #vars is there but not #list.
  struct Kept {
    std::string text;
    std::string log;
  };
  const std::vector<Kept> kept = {
      {"[x,y]\n", eof},
      {"#vars [x,y]\n", eof},
      {"[x,x]\n#list\n[x]\n", std::string(kFatal) + "The variable x is declared twice, line 1\n"},
  };
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.text);
    const ProgramResult r = run_read(b.program, {}, "-", k.text);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out, k.log);
  }
}

// A file given the wrong way: a save read as a text input gave "Unknown char" warnings, then
// "EOF premature ..."; a text file (a -pipe output) replayed by #read gave some 130 lines of
// "unknown msg N", then "Unexpected end of message stream"; a save of the other build ended
// with the words of its ring or coefficients ("You must specify the length of the first block
// ...", "Unexpected word 10 in a polynomial message"); gzip data on standard input was read as
// text. Each ends in one line now, naming the file and how it is read; the same files read the
// right way still give the basis (x^2 + 6, y + 6 modulo 7).
TEST_P(ServeurInputMistakes, AFileGivenTheWrongWayIsNamedInOneLine) {
  const Build& b = GetParam();
  const Build& other = qov::test::kFaultBuilds[b.prime_field ? 0 : 1];
  const std::string system = file("k.txt", kHeader + "[x^2-1, y-1]\n");
  const std::string save = dir_ + "/k.sav";
  const std::string other_save = dir_ + "/o.sav";
  ASSERT_EQ(run_read(b.program, {"-save", save}, system).status, 0);
  ASSERT_EQ(run_read(other.program, {"-save", other_save}, system).status, 0);
  const ProgramResult piped = run_read(b.program, {"-pipe"}, system);
  ASSERT_EQ(piped.status, 0);
  const std::string pipe_output = file("piped.txt", piped.out);
  const auto read_of = [&](const std::string& name) {
    return file("read.txt", kHeader + "#read " + name + "\n");
  };
  const std::string other_name =
      b.prime_field ? "serveur-int (the integer build), whose ring and coefficients"
                    : "serveur-modp (the prime-field build, modulo 7), whose coefficients";
  const std::string other_way = b.prime_field ? "serveur-int" : "serveur-modp";
  const std::string fatal = kFatal;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string log;
  };
  std::vector<Case> cases = {
      {"a save as the text input",
       {"-read", save},
       "",
       fatal + save + " is a message file (a -save), not a text input: read it with -read @" +
           save + "\n"},
      {"a save on standard input",
       {"-read", "-"},
       qov::test::file_text(save),
       fatal + "Standard input is a message file (a -save), not a text input: a message file is "
               "read with -read @FILE\n"},
      {"a text file as -read @",
       {"-read", "@" + system},
       "",
       fatal + "-read @" + system + ": " + system +
           " is not a message file but text (a text input or a -pipe output): a text input is "
           "read with -read " +
           system + "\n"},
      {"a save of the other build as -read @",
       {"-read", "@" + other_save},
       "",
       fatal + "-read @" + other_save + ": " + other_save + " is a save of " + other_name +
           " this build does not read: read it with " + other_way + "\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.args.insert(c.args.begin(), "-quiet");
    const ProgramResult r = run_program(b.program, c.args, {}, c.input);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out, c.log);
  }
  // "#read" in a text input, line 4.
  const ProgramResult text = run_read(b.program, {}, read_of(pipe_output));
  EXPECT_EQ(text.status, 3);
  EXPECT_EQ(without_modulus_warning(text.out),
            fatal + "#read " + pipe_output + " at line 4: " + pipe_output +
                " is not a message file but text (a text input or a -pipe output): write the "
                "list in the input, or give the file with -read " +
                pipe_output + "\n");
  const ProgramResult foreign = run_read(b.program, {}, read_of(other_save));
  EXPECT_EQ(foreign.status, 3);
  EXPECT_EQ(without_modulus_warning(foreign.out),
            fatal + "#read " + other_save + " at line 4: " + other_save + " is a save of " +
                other_name + " this build does not read: read it with " + other_way + "\n");
  // Compressed standard input; the same file by its name reads.
  ASSERT_EQ(run_program("/bin/gzip", {"-k", "-f", system}).status, 0);
  const ProgramResult packed = run_read(b.program, {}, "-", qov::test::file_text(system + ".gz"));
  EXPECT_EQ(packed.status, 3);
  EXPECT_EQ(packed.out, fatal + "Standard input is compressed (gzip): a compressed text input is "
                                "read by its name, -read FILE.gz, or decompressed first (gzip -cd "
                                "FILE.gz | serveur -read -)\n");
  const ProgramResult at_packed = run_program(b.program, {"-quiet", "-read", "@" + system + ".gz"});
  EXPECT_EQ(at_packed.status, 3);
  EXPECT_EQ(at_packed.out, fatal + "-read @" + system + ".gz: " + system +
                               ".gz is not a message file but gzip data (a compressed text input, "
                               "say): a text input is read with -read " +
                               system + ".gz\n");

  const std::string basis = b.prime_field ? "[x^2+6,y+6]" : "[x^2+4294967290,y+4294967290]";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-read", system + ".gz"},
                                               {"-read", "@" + save},
                                               {"-read", read_of(save)}}) {
    SCOPED_TRACE(args.back());
    std::vector<std::string> quiet{"-quiet"};
    quiet.insert(quiet.end(), args.begin(), args.end());
    const ProgramResult r = run_program(b.program, quiet);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n" + basis + "\n"), std::string::npos) << r.out;
  }
}

/// Message words as a message file holds them (32-bit, most significant byte first).
std::string words(std::initializer_list<std::uint32_t> ws) {
  std::string out;
  for (const std::uint32_t w : ws)
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<char>((w >> shift) & 0xff));
  return out;
}

// A message file that a peer writes for the integer server may open with the set-up messages
// the prime-field build's saves open with (85 n b, 9 p): the integer build reads them (the
// prime is dropped for its working primes), so only the coefficient items tell whose file it
// is. Such a file, with residue-vector coefficients, was refused as a save of serveur-modp; it
// reads now, and gives the basis of x^2 - 1, y - 1. (The prime-field build's MSG_WZ_set_nb_var
// gives no first block, so a file of its own never opens as the integer build's saves do.)
TEST_P(ServeurInputMistakes, AMessageFileOpeningWithTheOtherBuildsSetUpReadsByItsCoefficients) {
  const Build& b = GetParam();
  if (b.prime_field)
    GTEST_SKIP() << "the prime-field build reads no MSG_WZ_set_nb_var without a first block";
  const std::uint32_t p = 4294967291u;
  // One term: the residue-vector coefficient item, then the exponents of x and y (16 bits each).
  const auto term = [&](std::uint32_t marker, std::uint32_t c, std::uint32_t ex, std::uint32_t ey) {
    return words({marker, MSG_WZ_RAW, 1, c, MSG_WZ_DIRPCAT, (ex << 16) | ey});
  };
  const std::string list = words({MSG_WZ_Begin, MSG_WZ_NEED_SORT}) + term(MSG_WZ_GDMP, 1, 2, 0) +
                           term(MSG_WZ_LAST_GDMP, p - 1, 0, 0) + words({MSG_WZ_NEED_SORT}) +
                           term(MSG_WZ_GDMP, 1, 0, 1) + term(MSG_WZ_LAST_GDMP, p - 1, 0, 0) +
                           words({MSG_WZ_End, MSG_WZ_QUIT});
  const std::string messages =
      file("peer.msg", words({MSG_WZ_set_nb_block, 2, 2, MSG_WZ_set_module, 7}) + list);
  const std::string minus_one = std::to_string(p - 1);
  struct Case {
    std::string input;
    std::string basis; // the file names no variables: the run's default names, or the header's
  };
  const Case cases[] = {{"@" + messages, "[a^2+" + minus_one + ",b+" + minus_one + "]"},
                        {file("read.txt", "#vars [x1,x2]\n#list\n#read " + messages + "\n"),
                         "[x1^2+" + minus_one + ",x2+" + minus_one + "]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const ProgramResult r = run_program(b.program, {"-quiet", "-read", c.input});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\n" + c.basis + "\n"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ServeurInputMistakes, testing::ValuesIn(qov::test::kFaultBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.label);
                         });

} // namespace
