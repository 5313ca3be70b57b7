// Inputs that both server programs once took for something else and answered with status 0
// (tests/data/faults/): a replay history of another system, a modulus that letters run into, a
// variable declared twice, a product of parenthesised sums, an input cut short, signs read as
// another polynomial, exponents, characters and lone signs that a list's reading dropped or
// changed, a text input with no list after its header, a list an action needs after the input
// or from a {file} that is not there, option values read as a prefix or as 0, a -block longer
// than the variables of the prime-field set-up and WZPRIME read as a prefix.
// Each now ends with a message that names what was written or its line, or (the history) is
// left aside with a warning while the basis is computed whole. The options' own defaults and the
// values that nothing reads run as before.
#include "tests/programs/serveur_faults.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::run_read;

using qov::test::fault;
using qov::test::run_in;
using Build = qov::test::FaultBuild;

/// The first printed list of a quiet run: the first line that begins with '['.
std::string basis_line(const std::string& out) {
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    if (out[at] == '[')
      return out.substr(at, end - at);
    at = end + 1;
  }
  return "";
}

/// The basis of [x^2 - 1, y^2 - 1] as the build prints it (-1 as p - 1, p its first prime).
std::string two_squares(bool prime_field) {
  return prime_field ? "[x^2+65520,y^2+65520]" : "[x^2+4294967290,y^2+4294967290]";
}

/// The output with its timings masked and the pools' dated growth notices left out.
std::string without_clock(const std::string& out) {
  std::string kept;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    if (out.compare(at, 17, ">>> Extend Memory") != 0)
      kept.append(out, at, end - at).push_back('\n');
    at = end + 1;
  }
  return qov::test::mask_times(kept);
}

/// A fresh directory of its own, named as getcwd names it, removed at the end.
class ScratchDir {
public:
  explicit ScratchDir(const std::string& label) {
    std::string pattern = testing::TempDir() + "serveur_input_checks_" + label + "_XXXXXX";
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    char real[PATH_MAX] = {};
    path_ = made != nullptr && realpath(made, real) != nullptr ? real : pattern;
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

private:
  std::string path_;
};

class ServeurInputCheck : public testing::TestWithParam<Build> {};

// The history of another system (other variables, prime and blocks) gave a list that was not
// the basis of the second system, not even reduced, with status 0. It is left aside now, said
// so, and the basis is the one computed without it; a history of the same run still replays.
TEST_P(ServeurInputCheck, UsehistLeavesAsideTheHistoryOfAnotherSystem) {
  const Build& b = GetParam();
  ScratchDir dir(b.label);
  const std::string first = fault("server-usehist-first.txt");
  const std::string second = fault("server-usehist-second.txt");
  const std::string history = dir.path() + "/wz.Whistory.gz";
  const std::string replayed = dir.path() + "/wz.Rhistory";

  const ProgramResult plain = run_in(dir.path(), b.program, {"-quiet", "-read", second});
  ASSERT_EQ(plain.status, 0) << plain.out;
  const std::string expected = basis_line(plain.out);
  if (b.prime_field) {
    // Worked by hand: x3^2 = x2 gives x1 x3^2 = x3^4, and x1 eliminated x3^6 - 3 x3^4 + 2 x3^2.
    EXPECT_EQ(expected,
              "[x1^2+32000*x1+2,x1*x3^2+32002*x3^4,x2+32002*x3^2,x3^6+32000*x3^4+2*x3^2]");
  }

  ASSERT_EQ(run_in(dir.path(), b.program, {"-quiet", "-savehist", "-read", first}).status, 0);
  std::filesystem::rename(history, replayed);
  const ProgramResult other =
      run_in(dir.path(), b.program, {"-quiet", "-usehist", "-read", second});
  EXPECT_EQ(other.status, 0) << other.out;
  EXPECT_NE(other.out.find("#C Warning: -usehist: the history wz.Rhistory of the working "
                           "directory " +
                           dir.path() + " was written for another "),
            std::string::npos)
      << other.out;
  EXPECT_NE(other.out.find(": it is not replayed, every pair is computed\n"), std::string::npos);
  EXPECT_EQ(basis_line(other.out), expected);

  // Its own history replays, without a word, to the same basis and the same progress.
  ASSERT_EQ(run_in(dir.path(), b.program, {"-savehist", "-read", second}).status, 0);
  std::filesystem::rename(history, replayed);
  const ProgramResult loud = run_in(dir.path(), b.program, {"-read", second});
  const ProgramResult own = run_in(dir.path(), b.program, {"-usehist", "-read", second});
  EXPECT_EQ(own.status, 0) << own.out;
  EXPECT_EQ(own.out.find("-usehist"), std::string::npos) << own.out;
  EXPECT_EQ(without_clock(own.out), without_clock(loud.out));
}

// A history holds every variable of its run, those of -var and -lvar too, and its replay read
// them as a peer's polynomials, without those: in the run that wrote it, under the same options,
// it ended with "Unexpected word ... in a polynomial message" (status 3). It replays now, without
// a word, to the same basis and progress as the run that computes every pair; the basis of each
// system is the one of the same ring written out in the header, computed without a history.
TEST_P(ServeurInputCheck, AHistoryWrittenUnderVarOrLvarReplaysInItsOwnRun) {
  const Build& b = GetParam();
  ScratchDir dir(b.label);
  const std::string modulus = b.prime_field ? "#coeffring modulo 101\n" : "";
  const std::string k3 = "[x+2*y+2*z-1, x^2+2*y^2+2*z^2-x, 2*x*y+2*y*z-y]";
  const std::string kh = "[x+2*y+2*h-1, x^2+2*y^2+2*h^2-x, 2*x*y+2*y*h-y]";
  struct Case {
    std::vector<std::string> options;
    std::string input;
    std::vector<std::string> written_options; ///< the same ring without the option
    std::string written;
  };
  std::vector<Case> cases = {
      {{"-var", "t"},
       "#vars [x,y,z]\n" + modulus + "#list\n" + k3 + "\n",
       {},
       "#vars [t,x,y,z]\n" + modulus + "#list\n" + k3 + "\n"},
      {{"-lvar", "h"},
       "#vars [x,y]\n" + modulus + "#list\n" + kh + "\n",
       {},
       "#vars [x,y" + std::string(b.prime_field ? "] [" : ",") + "h]\n" + modulus + "#list\n" + kh +
           "\n"},
  };
  if (b.prime_field) {
    cases.push_back({{"-lvar", "h", "-block", "2"},
                     "#vars [x,y]\n" + modulus + "#list\n" + kh + "\n",
                     {"-block", "2"},
                     "#vars [x,y,h]\n" + modulus + "#list\n" + kh + "\n"});
    cases.push_back({{"-homog", "-lvar", "h"},
                     "#vars [x,y]\n" + modulus + "#list\n[x^2+y-1, x*y^2-2]\n",
                     {},
                     "#vars [x,y] [h]\n" + modulus + "#list\n[x^2+y*h-h^2, x*y^2-2*h^3]\n"});
  }
  const std::string history = dir.path() + "/wz.Whistory.gz";
  const std::string replayed = dir.path() + "/wz.Rhistory";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    qov::test::write_file(dir.path() + "/in.txt", c.input);
    qov::test::write_file(dir.path() + "/written.txt", c.written);
    std::vector<std::string> args = c.written_options;
    args.insert(args.end(), {"-quiet", "-read", "written.txt"});
    const ProgramResult written = run_in(dir.path(), b.program, args);
    ASSERT_EQ(written.status, 0) << written.out;
    args = c.options;
    args.insert(args.end(), {"-read", "in.txt"});
    const ProgramResult loud = run_in(dir.path(), b.program, args);
    ASSERT_EQ(loud.status, 0) << loud.out;
    args.insert(args.begin(), "-savehist");
    ASSERT_EQ(run_in(dir.path(), b.program, args).status, 0);
    std::filesystem::rename(history, replayed);
    args[0] = "-usehist";
    const ProgramResult own = run_in(dir.path(), b.program, args);
    EXPECT_EQ(own.status, 0) << own.out;
    EXPECT_EQ(own.out.find("-usehist"), std::string::npos) << own.out;
    EXPECT_EQ(without_clock(own.out), without_clock(loud.out));
    args[0] = "-quiet";
    EXPECT_EQ(basis_line(run_in(dir.path(), b.program, args).out), basis_line(written.out));
    std::filesystem::remove(replayed);
  }
}

// Header words that changed the ring: "65521x" was the modulus 65521 and a second block with a
// variable x; a name declared twice was two variables. Both reported a zero-dimensional system
// as dimension 1 with status 0.
TEST_P(ServeurInputCheck, HeaderWordsThatWouldChangeTheRingAreRefused) {
  const Build& b = GetParam();
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"server-modulus-trailing-letter.txt",
       "#error (fatal): The modulus 65521x of #coeffring modulo cannot be read: it is not a whole "
       "number, line 2\n"},
      {"server-duplicate-variable.txt",
       "#error (fatal): The variable x is declared twice, line 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramResult r = run_program(b.program, {"-quiet", "-read", fault(c.file)});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, c.message);
  }
}

// A product of parenthesised sums was read with the parentheses left out: [(x-1)*(x-2), y-1] as
// [x - x - 2, y - 1], whose basis [1] came with status 0. It ends now with a message naming the
// line.
TEST_P(ServeurInputCheck, AProductOfParenthesisedSumsIsRefused) {
  const Build& b = GetParam();
  const ProgramResult r =
      run_program(b.program, {"-quiet", "-read", fault("server-parenthesised-product.txt")});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "#error (fatal): Parentheses are not expanded: write the product with the "
                   "parenthesised terms expanded, line 3\n");
}

// Option values that were read as a prefix (-prime 32003x ran modulo 32003, -vect 2x with two
// primes) or as 0 (-offset abc, -block abc, -dGrob abc): a bad option now, before any work. The
// integer build's -prime is read by nothing: it takes any word, as it did.
TEST_P(ServeurInputCheck, OptionValuesAreWholeNumbers) {
  const Build& b = GetParam();
  const std::string input = fault("server-duplicate-variable.txt");
  struct Case {
    std::vector<std::string> words;
    std::string why;
  };
  const std::string signed_range = " from -2147483648 to 2147483647 (a negative one: no ";
  std::vector<Case> cases = {
      {{"-vect", "2x"}, "-vect 2x: the number of primes 2x is not a whole number from 1 to 20000"},
      {{"-offset", "abc"}, "-offset abc: the offset abc is not a whole number from 0 to 19999"},
      {{"-block", "abc"},
       "-block abc: the block length abc is not a whole number" + signed_range + "block)"},
      {{"-dGrob", "abc"},
       "-dGrob abc: the degree abc is not a whole number" + signed_range + "bound)"},
  };
  if (b.prime_field)
    cases.push_back({{"-prime", "32003x"},
                     "-prime 32003x: the prime 32003x is not a whole number from 2 to 65534"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> args = c.words;
    args.insert(args.end(), {"-quiet", "-read", input});
    const ProgramResult r = run_program(b.program, args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "#error (fatal): Bad option " + c.words[0] + " !\n" + c.why +
                         "\nTry `serveur -help' for more information.\n");
  }
}

// The flags' own defaults (-dGrob, -dGrob_min, -dlim and -block -1) were taken before the
// whole-number reader, and so were any words of the options that nothing reads (-verb,
// -pseudo, -out-approx): they run as the command line without them does.
TEST_P(ServeurInputCheck, TheFlagsDefaultsAndUnreadValuesRunAsWithoutThem) {
  const Build& b = GetParam();
  const std::string input = fault("server-stale-save-old.txt");
  const ProgramResult plain = run_program(b.program, {"-read", input});
  ASSERT_EQ(plain.status, 0) << plain.out;
  const std::vector<std::vector<std::string>> cases = {
      {"-dGrob", "-1", "-dGrob_min", "-1", "-dlim", "-1", "-block", "-1"},
      {"-verb", "-3", "-pseudo", "x", "-out-approx", "-2", "-out-approx-modp", "a", "-1"},
  };
  for (std::vector<std::string> args : cases) {
    SCOPED_TRACE(args[0]);
    args.insert(args.end(), {"-read", input});
    const ProgramResult r = run_program(b.program, args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(without_clock(r.out), without_clock(plain.out));
  }
}

// A save made under -block K, read by #read as the input list under a header that declares no
// variables, was refused under the same -block K as longer than "the 0 variables of the input":
// the header's refusal came before the save could give the ring. The save's ring is taken now
// when its first block is K, and the list reads as the save's own run printed it; a save of
// another first block is refused, naming it, and a list written out in that header is refused
// with the words it had.
TEST_P(ServeurInputCheck, ASaveUnderBlockReadsBackUnderTheSameBlockWithNoDeclaredVariables) {
  const Build& b = GetParam();
  if (!b.prime_field)
    GTEST_SKIP() << "-block shapes the prime-field ring only";
  ScratchDir dir(b.label);
  struct Case {
    std::vector<std::string> save_options;
    std::string system;
    std::string block;
  };
  const std::vector<Case> cases = {
      {{"-block", "1"},
       "#vars [x,y,z]\n#coeffring modulo 101\n#list\n"
       "[x+2*y+2*z-1, x^2+2*y^2+2*z^2-x, 2*x*y+2*y*z-y]\n",
       "1"},
      {{"-lvar", "h", "-block", "2"},
       "#vars [x,y]\n#coeffring modulo 101\n#list\n"
       "[x+2*y+2*h-1, x^2+2*y^2+2*h^2-x, 2*x*y+2*y*h-y]\n",
       "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save_options[0]);
    qov::test::write_file(dir.path() + "/system.txt", c.system);
    std::vector<std::string> args = c.save_options;
    args.insert(args.end(), {"-quiet", "-save", "s.bin", "-read", "system.txt"});
    const ProgramResult saved = run_in(dir.path(), b.program, args);
    ASSERT_EQ(saved.status, 0) << saved.out;
    for (const std::string& header : {std::string(), std::string("#coeffring modulo 101\n")}) {
      qov::test::write_file(dir.path() + "/read.txt", header + "#list\n#read s.bin\n");
      const ProgramResult read =
          run_in(dir.path(), b.program, {"-quiet", "-block", c.block, "-read", "read.txt"});
      EXPECT_EQ(read.status, 0) << read.out;
      EXPECT_EQ(without_clock(read.out), without_clock(saved.out));
    }
    const std::string other = c.block == "1" ? "2" : "1";
    const ProgramResult refused =
        run_in(dir.path(), b.program, {"-quiet", "-block", other, "-read", "read.txt"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.out.find("#error (fatal): #read s.bin at line 3: its message file sets the "
                               "ring "),
              std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find(", whose first block is not the " + other + " variables of -block " +
                               other +
                               ": read it under its own -block, or declare the ring in the "
                               "header\n"),
              std::string::npos)
        << refused.out;
  }
  for (const char* list : {"#list\n[x]\n", "#list\n", "#list\n#vars [x]\n[x]\n"}) {
    qov::test::write_file(dir.path() + "/written.txt", list);
    const ProgramResult written =
        run_in(dir.path(), b.program, {"-quiet", "-block", "1", "-read", "written.txt"});
    EXPECT_EQ(written.status, 3);
    EXPECT_EQ(written.out,
              "#error (fatal): -block 1 is longer than the 0 variables of the input\n");
  }
}

// A -block longer than the variables was taken by the prime-field set-up, its first block
// holding variables that are not there; that build refuses it, for a text input and for the
// sample run. The integer build reads -block only for -elim's restriction: a long block gives
// the basis, and under -elim the empty elimination (every variable eliminated from an ideal that
// is not the unit ideal).
TEST_P(ServeurInputCheck, ABlockLongerThanTheVariablesIsRefusedWhereItIsRead) {
  const Build& b = GetParam();
  ScratchDir dir(b.label);
  const std::string input = dir.path() + "/two.txt";
  qov::test::write_file(input, "#vars [x,y]\n#list\n[x^2-1, y^2-1]\n");
  const ProgramResult text = run_program(b.program, {"-quiet", "-block", "3", "-read", input});
  const ProgramResult sample = run_program(b.program, {"-quiet", "-block", "4", "3"});
  if (b.prime_field) {
    EXPECT_EQ(text.status, 3);
    EXPECT_EQ(text.out, "#error (fatal): -block 3 is longer than the 2 variables of the input\n");
    EXPECT_EQ(sample.status, 3);
    EXPECT_EQ(sample.out,
              "#error (fatal): -block 4 is longer than the 3 variables of the sample system\n");
  } else {
    EXPECT_EQ(text.status, 0) << text.out;
    EXPECT_EQ(basis_line(text.out), two_squares(false));
    const ProgramResult elim =
        run_program(b.program, {"-quiet", "-elim", "-block", "3", "-read", input});
    EXPECT_EQ(elim.status, 0) << elim.out;
    EXPECT_EQ(basis_line(elim.out), "[]") << elim.out;
    const ProgramResult plain = run_program(b.program, {"-quiet", "3"});
    EXPECT_EQ(sample.status, 0) << sample.out;
    EXPECT_EQ(without_clock(sample.out), without_clock(plain.out));
  }
  // As long as the variables, or none: the run goes on.
  const ProgramResult whole = run_program(b.program, {"-quiet", "-block", "2", "-read", input});
  EXPECT_EQ(whole.status, 0) << whole.out;
  EXPECT_EQ(basis_line(whole.out), two_squares(b.prime_field));
}

// WZPRIME was read by atoi: "7x" ran the prime-field sample modulo 7. It is the field of that
// run, so a value that is not a whole number is fatal there, and a whole number meets the
// field's own set-up and its words (a number too large for 64 bits too). The integer build does
// not use it and says nothing of it.
TEST_P(ServeurInputCheck, WzprimeIsAWholeNumber) {
  const Build& b = GetParam();
  const std::vector<std::string> args = {"-quiet", "-block", "3", "3"};
  const ProgramResult plain = run_program(b.program, args);
  ASSERT_EQ(plain.status, 0) << plain.out;
  if (b.prime_field) {
    const struct {
      const char* value;
      const char* out;
    } refused[] = {
        {"7x", "#error (fatal): WZPRIME=7x: the prime of the sample run must be a whole number\n"},
        {"-7", "#error (fatal): WZPRIME=-7: the prime of the sample run must be a whole number\n"},
        {"", "#error (fatal): WZPRIME=: the prime of the sample run must be a whole number\n"},
        {"70000", "#error (fatal): Prime must be < 65535 !\n"},
        {"65536", "#error (fatal): Prime must be < 65535 !\n"},
        {"123456789012345678901234567890", "#error (fatal): Prime must be < 65535 !\n"},
        {"4", "#error (fatal): The modulus 4 is not a prime !\n"},
        {"0", "#error (fatal): The modulus 0 is not a prime !\n"},
    };
    for (const auto& c : refused) {
      SCOPED_TRACE(c.value);
      const ProgramResult bad = run_program(b.program, args, {std::string("WZPRIME=") + c.value});
      EXPECT_EQ(bad.status, 3);
      EXPECT_EQ(bad.out, c.out);
    }
    const ProgramResult seven = run_program(b.program, args, {"WZPRIME=7"});
    EXPECT_EQ(seven.status, 0) << seven.out;
    EXPECT_NE(seven.out.find("c^3+6"), std::string::npos) << seven.out;
  } else {
    for (const char* value : {"7x", "7", "70000"}) {
      SCOPED_TRACE(value);
      const ProgramResult r = run_program(b.program, args, {std::string("WZPRIME=") + value});
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(without_clock(r.out), without_clock(plain.out));
    }
  }
}

// An input cut short inside its list was read to its end as the list so far: [x^2-1, y^2-] as
// [x^2-1, y^2-1], a cut after a sign as a system whose basis is [1], both with status 0. A cut
// between items was no better. Each ends now naming where the input ended and where the list
// opened, plain and through gzip.
TEST_P(ServeurInputCheck, AnInputCutShortIsRefusedNamingItsLines) {
  const Build& b = GetParam();
  ScratchDir dir(b.label);
  const std::string between = dir.path() + "/between.txt";
  qov::test::write_file(between, "#vars [x,y]\n#list\n[x^2-1,\n y^2-1,\n");
  const std::string message = "#error (fatal): End of input at line ";
  struct Case {
    std::string file;
    std::string log;
  };
  const std::vector<Case> cases = {
      {fault("server-truncated-input.txt"),
       message + "4 inside the list opened line 4, before its ']': the input is cut short\n"},
      {fault("server-truncated-to-unit.txt"),
       message + "4 inside the list opened line 4, before its ']': the input is cut short\n"},
      {between,
       message + "5 inside the list opened line 3, before its ']': the input is cut short\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramResult plain = run_program(b.program, {"-quiet", "-read", c.file});
    EXPECT_EQ(plain.status, 3);
    EXPECT_EQ(plain.out, c.log);
    const std::string packed = dir.path() + "/cut.txt";
    std::filesystem::copy_file(c.file, packed, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(run_program("/bin/gzip", {"-f", packed}).status, 0);
    const ProgramResult gz = run_program(b.program, {"-quiet", "-read", packed + ".gz"});
    EXPECT_EQ(gz.status, 3);
    EXPECT_EQ(gz.out, c.log);
  }
  // The same system whole reads as before.
  const std::string whole = dir.path() + "/whole.txt";
  qov::test::write_file(whole, "#vars [x,y]\n#list\n[x^2-1,\n y^2-1\n]\n");
  const ProgramResult r = run_program(b.program, {"-quiet", "-read", whole});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(basis_line(r.out), two_squares(b.prime_field));
}

// Signs read as another polynomial: x*-y as x - y and x-+y as x + y - 1, one solution where the
// system has two, with status 0. Refused now naming the line; "+-" reads as meant, and the
// system written with it has its two solutions. Unpaired parentheses are refused too.
TEST_P(ServeurInputCheck, SignsThatReadAsAnotherPolynomialAreRefused) {
  const Build& b = GetParam();
  const ProgramResult r =
      run_program(b.program, {"-quiet", "-read", fault("server-sign-pairs.txt")});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("#error (fatal): A sign right after '*' starts a new term (x*-y reads as x "
                       "- y): write the sign in front of the term, line 5\n"),
            std::string::npos)
      << r.out;
  ScratchDir dir(b.label);
  const std::string head = "#vars [x,y]\n#coeffring modulo 32003\n#list\n";
  struct Case {
    const char* list;
    const char* log; ///< nullptr: read, two solutions
  };
  const Case cases[] = {
      {"[x-+y, x*y - 1]", "#error (fatal): The signs -+ in a row leave a term -1 behind (x-+y "
                          "reads as x + y - 1): write one sign, line 4\n"},
      {"[x*y - 1,\n x - -y]", "#error (fatal): The signs - - in a row leave a term -1 behind "
                              "(x-+y reads as x + y - 1): write one sign, line 5\n"},
      {"[(x - y, x*y - 1]", "#error (fatal): Unbalanced parentheses: a '(' is not closed before "
                            "the end of its item, line 4\n"},
      {"[x - y), x*y - 1]",
       "#error (fatal): Unbalanced parentheses: a ')' closes no '(', line 4\n"},
      {"[-x*y + 1, x +- y]", nullptr},
      {"[x*y +- 1, x - y]", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::string file = dir.path() + "/signs.txt";
    qov::test::write_file(file, head + c.list + "\n");
    const ProgramResult run = run_program(b.program, {"-quiet", "-read", file});
    if (c.log == nullptr) {
      EXPECT_EQ(run.status, 0) << run.out;
      // x*y = 1 and x = y: the two points (1, 1) and (-1, -1).
      EXPECT_NE(run.out.find("#C Dimension 0   Degree 2\n"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.status, 3);
      EXPECT_NE(run.out.find(c.log), std::string::npos) << run.out;
    }
  }
}

// Lists that the reader read as other systems with status 0: x ^2-1 as x-1 (with a warning),
// x^(2)-1 as 2*x-1, x^y-1 as x*y-1, x^-y as x-y, 0.5*x-1 as -1 (the basis [1], with a warning),
// [x^2-, y-2] as x^2-1, [x^2-1, -] as the unit ideal, and a file that ends after its #list line
// as the empty system. Each ends now naming the line (a lone sign's own; x^-2, which the
// exponent store refused with no line, ends as the marks with no number do), read from a file,
// from standard input or through gzip. What read as written before reads the same: each kept form
// of [x^2-1, y-2] (vertical tabs and form feeds as blanks among them) gives the output of the plain
// form, whose basis is the one computed by hand.
TEST_P(ServeurInputCheck, ListsTheReaderWouldChangeAreRefusedAndTheOthersReadAsBefore) {
  const Build& b = GetParam();
  ScratchDir dir(b.label);
  const std::string head = "#vars [x,y]\n#list\n";
  const std::string fatal = "#error (fatal): ";
  const std::string exponent = fatal + "Erreur de syntaxe: <var>^<nombre> line ";
  const std::string lone =
      fatal + "A sign with no term after it would read as a term 1 (x^2- as x^2 - 1): write the "
              "term, line ";
  const std::string no_list = fatal + "End of input at line ";
  struct Refused {
    std::string text;
    std::string log;
  };
  const std::vector<Refused> refused = {
      {head + "[x ^2-1, y-2]\n", exponent + "3\n"},
      {head + "[(x)^2-1, y-2]\n", exponent + "3\n"},
      {head + "[x^(2)-1, y-2]\n", exponent + "3\n"},
      {head + "[x^y-1, y-2]\n", exponent + "3\n"},
      {head + "[x^-y, y-2]\n", exponent + "3\n"},
      {head + "[x**-y, y-2]\n", exponent + "3\n"},
      {head + "[x^2-1,\n y^]\n", exponent + "4\n"},
      {head + "[x^-2+y, y-2]\n", exponent + "3\n"},
      {head + "[x**-2+y, y-2]\n", exponent + "3\n"},
      {head + "[x^2-1,\n y^ -2]\n", exponent + "4\n"},
      {head + "[0.5*x-1, y-2]\n", fatal + "Unknown char |.| (46) line 3\n"},
      {head + "[x^2-1,\xC2\xA0y-2]\n", fatal + "Unknown char |\xC2| (194) line 3\n"},
      {head + "[x^2-1; y-2]\n", fatal + "Unknown char |;| (59) line 3\n"},
      {head + "[x^2-1, y\\2]\n", fatal + "Unknown char |\\| (92) line 3\n"},
      {head + "[x^2-1., y-2]\n", fatal + "Unknown char |.| (46) line 3\n"},
      {head + "\f\v[x^2-1,\f\n\v y = 2]\n", fatal + "Unknown char |=| (61) line 4\n"},
      {head + "[x^2-, y-2]\n", lone + "3\n"},
      {head + "[x^2-1, y^2-]\n", lone + "3\n"},
      {head + "[x^2-1, -]\n", lone + "3\n"},
      {head + "[x^2-1,\n y+\n]\n", lone + "4\n"},
      {head + "-- the list\n[x^2 - 1 -\n, y-2]\n", lone + "4\n"},
      {head + "[x^2-1, y-2 -\n\n]\n", lone + "3\n"},
      {head, no_list + "3: no list follows the header\n"},
      {"#vars [x,y]\n#list", no_list + "2: no list follows the header\n"},
      {head + "-- the list is missing\n\n", no_list + "5: no list follows the header\n"},
      {"#vars [x,y]\r\n#list\r\n", no_list + "3: no list follows the header\n"},
  };
  const std::string file = dir.path() + "/list.txt";
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.text);
    qov::test::write_file(file, c.text);
    const ProgramResult plain = run_program(b.program, {"-quiet", "-read", file});
    EXPECT_EQ(plain.status, 3);
    EXPECT_EQ(plain.out, c.log);
    const ProgramResult piped = run_program(b.program, {"-quiet", "-read", "-"}, {}, c.text);
    EXPECT_EQ(piped.status, 3);
    EXPECT_EQ(piped.out, c.log);
    ASSERT_EQ(run_program("/bin/gzip", {"-f", file}).status, 0);
    const ProgramResult gz = run_program(b.program, {"-quiet", "-read", file + ".gz"});
    EXPECT_EQ(gz.status, 3);
    EXPECT_EQ(gz.out, c.log);
  }
  // The plain form: x = 1 or -1, y = 2.
  qov::test::write_file(file, head + "[x^2 - 1, y - 2]\n");
  const ProgramResult plain = run_program(b.program, {"-quiet", "-read", file});
  ASSERT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(basis_line(plain.out),
            b.prime_field ? "[x^2+65520,y+65519]" : "[x^2+4294967290,y+4294967289]");
  struct Kept {
    const char* what;
    std::string text;
  };
  const std::vector<Kept> kept = {
      {"blanks between terms and factors", head + "[ x x  -\t1 ,\n y  -  2 ]\n"},
      {"+- and ++", head + "[x^2 +- 1, -2 ++ y]\n"},
      {"** and a blank after the mark", head + "[x** 2 - 1, y^ 1 - 2]\n"},
      {"parenthesised factors and terms", head + "[(x)*x - (1), (y - 2)]\n"},
      {"empty items", head + "[x^2 - 1, , y - 2,]\n"},
      {"-- comments", head + "[x^2 - 1 -- the first\n, y - -- the second\n 2]\n"},
      {"CRLF", "#vars [x,y]\r\n#list\r\n[x^2 - 1,\r\n y - 2]\r\n"},
      {"vertical tabs and form feeds as blanks",
       "#vars\f[x,\vy]\v\n#list\f\n\f[x^2\f-\v1,\f\n\vy -\f2]\v\n"},
  };
  for (const Kept& c : kept) {
    SCOPED_TRACE(c.what);
    qov::test::write_file(file, c.text);
    const ProgramResult run = run_program(b.program, {"-quiet", "-read", file});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(without_clock(run.out), without_clock(plain.out));
    const ProgramResult piped = run_program(b.program, {"-quiet", "-read", "-"}, {}, c.text);
    EXPECT_EQ(piped.status, 0) << piped.out;
    EXPECT_EQ(without_clock(piped.out), without_clock(plain.out));
    ASSERT_EQ(run_program("/bin/gzip", {"-f", file}).status, 0);
    const ProgramResult gz = run_program(b.program, {"-quiet", "-read", file + ".gz"});
    EXPECT_EQ(gz.status, 0) << gz.out;
    EXPECT_EQ(without_clock(gz.out), without_clock(plain.out));
  }
  // Outside the list a character the format does not know stays a warning.
  qov::test::write_file(file, "#vars [x,y] @\n#list\n@ [x^2 - 1, y - 2]\n");
  const ProgramResult warned = run_program(b.program, {"-quiet", "-read", file});
  EXPECT_EQ(warned.status, 0) << warned.out;
  const std::string warning = "#C Warning: Unknown char |@| (64)\n";
  EXPECT_EQ(without_clock(warned.out), without_clock(warning + warning + plain.out));
}

// A list that an action reads after the input (the reducers of the normal forms, the second
// list of the intersection and the quotient, the list of -map-fglm, the list that reduces the
// matrix of -robot, the constant and the quadrics of -fglm-ntl) read as the empty list when
// the input ended before it, and a {file} of -NF, -EXQUO or -gbasis-NF that held its items with
// no '[' as no polynomials, with status 0. Each ends now naming the line, the file given as
// {file}, or the message file of -read @, which holds no list after its system. An explicit []
// is still the empty list, and a list that is there (or that a #read replays) reads as before.
TEST_P(ServeurInputCheck, ListsAnActionNeedsAreRefusedWhenAbsent) {
  const Build& b = GetParam();
  ScratchDir dir(b.label);
  const std::string fatal = "#error (fatal): ";
  const auto at_end = [&fatal](unsigned line, const std::string& what,
                               const std::string& after = "the input list") {
    return fatal + "End of input at line " + std::to_string(line) + ": no " + what + " follows " +
           after + "\n";
  };
  const std::string one = "#vars [x,y]\n#list\n[x^3+y, x*y^2]\n";
  const std::string reading = "Lit dans le fichier texte une liste de  polynomes\n";
  struct Absent {
    std::vector<std::string> options;
    std::string text;
    std::string log;
  };
  std::vector<Absent> absent = {
      {{"-map"}, one, at_end(4, "list to reduce by")},
      {{"-mapnf"}, one, at_end(4, "list to reduce by")},
      {{"-byproduct"}, one, at_end(4, "list to reduce by")},
      {{"-exquo"}, one, at_end(4, "list to reduce by")},
      {{},
       "#vars [x,y]\n#Map\n[x^3+y]\n-- the reducers are missing\n\n",
       at_end(6, "list to reduce by")},
      {{"-map"}, "#vars [x,y]\r\n#list\r\n[x^3+y, x*y^2]\r\n", at_end(4, "list to reduce by")},
      {{"-map"}, "#vars [x,y]\n#list\n[x^3+y, x*y^2]", at_end(3, "list to reduce by")},
      {{"-intersect"}, one, at_end(4, "list to intersect with")},
      {{"-quotient"}, one, at_end(4, "list to divide by")},
      {{"-quotient-display"}, one, at_end(4, "list to divide by")},
      {{"-map-fglm"}, one, reading + at_end(4, "list to reduce")},
      {{}, "#vars [x,y]\n#fglm\n[x^3+y]\n", reading + at_end(4, "list to reduce")},
      {{"-robot"}, one, at_end(4, "list to reduce the matrix by")},
  };
  if (!b.prime_field) {
    // The change of order's NTL export takes a degree basis, then the constant and the quadrics.
    const std::string basis = "#vars [x,y]\n#list\n[y^2-3*y+2, x-y]\n";
    absent.push_back({{"-fglm-ntl"}, basis, at_end(4, "list of the constant")});
    absent.push_back({{"-fglm-ntl"},
                      basis + "[5]\n",
                      at_end(5, "list of the quadrics", "the list of the constant")});
  }
  const std::string file = dir.path() + "/input.txt";
  for (const Absent& c : absent) {
    SCOPED_TRACE((c.options.empty() ? std::string("(header)") : c.options[0]) + " " + c.text);
    qov::test::write_file(file, c.text);
    const ProgramResult plain = run_read(b.program, c.options, file);
    EXPECT_EQ(plain.status, 3);
    EXPECT_EQ(plain.out, c.log);
    const ProgramResult piped = run_read(b.program, c.options, "-", c.text);
    EXPECT_EQ(piped.status, 3);
    EXPECT_EQ(piped.out, c.log);
  }

  // A {file} must hold a bracketed list: its items alone (the command line's form) or nothing
  // end the run naming the file and the line where it ends.
  const std::string system = dir.path() + "/squares.txt";
  qov::test::write_file(system, "#vars [x,y]\n#list\n[x^2-1, y^2-1]\n");
  const std::string items = dir.path() + "/items.txt";
  qov::test::write_file(items, "x^3-y, y^3+x\n");
  const std::string nothing = dir.path() + "/nothing.txt";
  qov::test::write_file(nothing, "");
  const auto unbracketed = [&fatal](unsigned line, const std::string& name) {
    return fatal + "End of input at line " + std::to_string(line) + ": the file " + name +
           " holds no '[' (a list given as {file} must be a bracketed list)\n";
  };
  struct Run {
    std::vector<std::string> options;
    std::string from;
    int status;
    std::string out;
  };
  std::vector<Run> runs = {
      {{"-NF", "{" + items + "}"}, system, 3, unbracketed(2, items)},
      {{"-EXQUO", "{" + items + "}"}, system, 3, unbracketed(2, items)},
      {{"-map", "-gbasis-NF", "{" + items + "}"}, system, 3, unbracketed(2, items)},
      // The forms' polynomials are read before any output (the basis's Hilbert line came first).
      {{"-gbasis-NF", "{" + items + "}"}, system, 3, unbracketed(2, items)},
      {{"-NF", "{" + nothing + "}"}, system, 3, unbracketed(1, nothing)},
  };
  // Modulo x^2 - 1 and y^2 - 1, x^3 - y and y^3 + x are x - y and x + y, multiplier 1; the list
  // read is the reverse of the text.
  const std::string forms =
      std::string("[x+y,1 , x+") + (b.prime_field ? "65520" : "4294967290") + "*y,1]\n";
  const std::string bracketed = dir.path() + "/bracketed.txt";
  qov::test::write_file(bracketed, "-- the list\n[x^3-y,\n y^3+x]\n");
  const std::string empty = dir.path() + "/empty.txt";
  qov::test::write_file(empty, "[]\n");
  const std::vector<Run> kept_forms = {
      {{"-NF", "{" + bracketed + "}"}, system, 0, forms},
      {{"-NF", "[x^3-y, y^3+x]"}, system, 0, forms},
      {{"-NF", "x^3-y, y^3+x"}, system, 0, forms},
      {{"-NF", "{" + empty + "}"}, system, 0, "[]\n"},
      {{"-NF", "[]"}, system, 0, "[]\n"},
  };
  runs.insert(runs.end(), kept_forms.begin(), kept_forms.end());

  // A message file holds its system alone: what an action would read after it is not there.
  const std::string save = dir.path() + "/squares.bin";
  ASSERT_EQ(run_read(b.program, {"-save", save}, system).status, 0);
  const auto no_text = [&fatal, &save](const std::string& what) {
    return fatal + "No " + what + " follows the system of the message file " + save +
           ": the lists after the input come from a text input\n";
  };
  const std::vector<Run> replayed = {
      {{"-map"}, "@" + save, 3, no_text("list to reduce by")},
      {{"-intersect"}, "@" + save, 3, no_text("list to intersect with")},
      {{"-quotient"}, "@" + save, 3, no_text("list to divide by")},
      {{"-map-fglm"}, "@" + save, 3, reading + no_text("list to reduce")},
      {{"-robot"}, "@" + save, 3, no_text("list to reduce the matrix by")},
      // The command-line list is all that -NF reads.
      {{"-NF", "[x^3-y, y^3+x]"}, "@" + save, 0, forms},
  };
  runs.insert(runs.end(), replayed.begin(), replayed.end());
  if (!b.prime_field)
    runs.push_back({{"-fglm-ntl"}, "@" + save, 3, no_text("list of the constant")});

  // After the input, an explicit [] is the empty list: the normal forms by nothing are the
  // polynomials themselves (monic already, in the order read), the intersection with the zero
  // ideal is the zero ideal (the integer build refuses it as before). A list that is there, or
  // the basis a #read replays, reduces x^3 + y to x + y and x y^2 to x.
  qov::test::write_file(dir.path() + "/empty_second.txt", one + "[]\n");
  qov::test::write_file(dir.path() + "/second.txt", one + "[x^2-1, y^2-1]\n");
  qov::test::write_file(dir.path() + "/read_second.txt", one + "#read " + save + "\n");
  const std::vector<Run> seconds = {
      {{"-map"}, dir.path() + "/empty_second.txt", 0, "[x*y^2,x^3+y]\n"},
      {{"-intersect"},
       dir.path() + "/empty_second.txt",
       b.prime_field ? 0 : 3,
       b.prime_field ? "[]\n" : fatal + "Intersection and quotient need the prime-field build\n"},
      {{"-map"}, dir.path() + "/second.txt", 0, "[x,x+y]\n"},
      {{"-map"}, dir.path() + "/read_second.txt", 0, "[x,x+y]\n"},
  };
  runs.insert(runs.end(), seconds.begin(), seconds.end());
  for (const Run& c : runs) {
    SCOPED_TRACE(c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : "") + " " + c.from);
    const ProgramResult r = run_read(b.program, c.options, c.from);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out, c.out);
  }

  // -map-fglm with an explicit [] reduces nothing and writes the empty list to its file.
  const ProgramResult mapped = run_read(b.program, {"-map-fglm"}, dir.path() + "/empty_second.txt",
                                        "", {"TMPDIR=" + dir.path()});
  EXPECT_EQ(mapped.status, 0) << mapped.out;
  EXPECT_EQ(mapped.out.rfind(reading + "Map (techn. FGLM) normalform(.,Liste Reduction) sur la "
                                       "derniere liste\nTime ",
                             0),
            0u)
      << mapped.out;
}

INSTANTIATE_TEST_SUITE_P(Builds, ServeurInputCheck, testing::ValuesIn(qov::test::kFaultBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.label);
                         });

} // namespace
