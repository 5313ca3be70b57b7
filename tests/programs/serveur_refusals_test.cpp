// Answers the servers cannot give end the run (status 3, the reason, no result) in both server
// programs: the real-root count and the square-free forms, which are not built in, the matrix of
// a basis that is not zero-dimensional and the compact form of a polynomial the cyclic shift
// changes; the answers next to them that stay. And -robot-lazy's matrices against -robot's and
// hand-worked ones, and the matrices of a two-block basis written whole and their refusals.
#include "tests/support/program_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qov::test::ProgramResult;
using qov::test::run_program;

const std::string kInt = QOV_SERVEUR_INT;
const std::string kModp = QOV_SERVEUR_MODP;

struct Build {
  const char* label;
  const std::string* program;
  const char* family; ///< the family's name part of the fatal messages
};
const Build kBuilds[] = {{"int", &kInt, "DMP__BigDexp__VGF"}, {"modp", &kModp, "DMP__DRLDRL__GFC"}};

/// -quiet, the options, then the text input from standard input.
ProgramResult run_text(const Build& b, std::vector<std::string> options, const std::string& input) {
  options.insert(options.begin(), "-quiet");
  options.push_back("-read");
  options.push_back("-");
  return run_program(*b.program, options, {}, input);
}

const char* const kNtl = "#error (fatal): NTL not compiled\n";

struct Case {
  std::vector<std::string> options;
  const char* input;
  int status;
  std::string out; ///< the whole standard output; "@" stands for the build's family name
};

std::string with_family(std::string text, const Build& b) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;)
    text.replace(at, 1, b.family);
  return text;
}

void expect_cases(const std::vector<Case>& cases) {
  for (const Build& b : kBuilds) {
    for (const Case& c : cases) {
      std::string trace = std::string(b.label) + ":";
      for (const std::string& o : c.options)
        trace += " " + o;
      SCOPED_TRACE(trace + " on " + c.input);
      const ProgramResult r = run_text(b, c.options, c.input);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      EXPECT_EQ(r.out, with_family(c.out, b)) << r.err;
    }
  }
}

const char* const kSquare = "#vars [x]\n#list\n[x^2-2]\n";
const char* const kSystem = "#vars [x,y,z]\n#list\n[x^2+3*y-1, y^3-x+2, z^2-x*y]\n";
const char* const kEmpty = "#vars [x,y]\n#list\n[]\n";

// The real-root count and the square-free forms need NTL: on a list they end as the
// factorisation does, where they answered "0 real root(s)" for x^2 - 2, the input with its first
// polynomial replaced by 0, and []; before any header. The empty list keeps its answer.
TEST(ServeurRefusals, WithoutNtlAListEndsAsTheFactorisation) {
  expect_cases({
      {{"-uspensky"}, kSquare, 3, kNtl},
      {{"-pipe2", "-uspensky"}, kSquare, 3, kNtl},
      {{"-sqfr"}, kSystem, 3, kNtl},
      {{"-pipe", "-sqfr"}, kSystem, 3, kNtl},
      {{"-sqfr-decomp"}, kSystem, 3, kNtl},
      {{"-pipe", "-sqfr-decomp"}, kSquare, 3, kNtl},
      {{"-uspensky"}, kEmpty, 0, "# 0 real root(s)\n"},
      {{"-pipe2", "-uspensky"}, kEmpty, 0, ""},
      {{"-sqfr"}, kEmpty, 0, "[]\n"},
      {{"-sqfr-decomp"}, kEmpty, 0, "[]\n"},
  });
}

// -sqfr beside a change of order is the change of order's square-free flag, not the 'S' action:
// the integer build still answers the lexicographic basis, worked by hand: x = y^2 - 1 and
// (y^2 - 1)^2 + y - 3 (-1 and -2 are 4294967290 and 4294967289 there).
TEST(ServeurRefusals, SquareFreeFlagOfTheChangeOfOrderStays) {
  const std::string lex = "[x+4294967290*y^2+1,y^4+4294967289*y^2+y+4294967289]\n\n";
  for (const char* flag : {"-sqfr", "-sqfr-decomp"}) {
    SCOPED_TRACE(flag);
    const ProgramResult r =
        run_text(kBuilds[0], {flag, "-fglm"}, "#vars [x,y]\n#list\n[x^2+y-3, y^2-x-1]\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, lex) << r.err;
  }
}

// A basis whose first block is not zero-dimensional has no finite staircase, and a polynomial
// the cyclic shift changes has no compact form: the run ends with the reason and writes neither
// the staircase line, the header nor a result (once "Error: ..." came with [] or the input,
// status 0). The neighbouring answers stay: the unit ideal's empty matrix, the orbit and
// canonic forms of any polynomial.
TEST(ServeurRefusals, NoResultAfterTheReason) {
  const std::string staircase =
      "#error (fatal): Not a zero-dimensional basis in escalier_block1_@\n";
  const std::string compact = "#error (fatal): compact_@_d: the polynomial is not invariant under "
                              "the cyclic shift of the variables\n";
  const char* const line = "#vars [x,y]\n#list\n[y-3]\n[]\n";
  std::vector<Case> cases;
  for (const char* robot : {"-robot", "-robot-lazy"}) {
    cases.push_back({{robot}, line, 3, staircase});
    cases.push_back({{"-pipe", robot}, line, 3, staircase});
    cases.push_back({{robot}, "#vars [x,y]\n#list\n[]\n[]\n", 3, staircase});
    cases.push_back({{robot}, "#vars [x,y]\n#list\n[x^2-2]\n[]\n", 3, staircase});
    cases.push_back({{robot}, "#vars [x,y]\n#list\n[1]\n[]\n", 0, "#C Escalier 0\n[]\n"});
  }
  // One polynomial of the list is refused: nothing of the other is written either. The forms
  // come in the input's order.
  const char* const changed = "#vars [x,y]\n#list\n[x+y, x+2*y^2]\n";
  cases.push_back({{"-map-compact"}, changed, 3, compact});
  cases.push_back({{"-pipe", "-map-compact"}, changed, 3, compact});
  cases.push_back({{"-map-compact"}, "#vars [x,y]\n#list\n[x+y, x*y]\n", 0, "[x,x*y]\n"});
  cases.push_back({{"-map-orbit"}, changed, 0, "[2*x+2*y,2*x^2+2*y^2+x+y]\n"});
  cases.push_back({{"-map-canonic"}, changed, 0, "[2*x,2*x^2+x]\n"});
  expect_cases(cases);
}

// -robot-lazy takes the row of s·x_v from the member led by s·x_v where -robot computes the
// normal form: on every basis both give the same matrix, worked by hand here. A monomial member
// gives a zero row; a member whose tail is not reduced (x in y^2 + x - y/2 - 4, or x1 in
// x2^2 + x1 - 2*y) is reduced first. Once the lazy road ended with "exponent ... not found" and
// "bug" on these.
TEST(ServeurRefusals, LazyMatrixIsTheMatrix) {
  struct Matrix {
    const char* input;
    bool both_builds; ///< false: the prime-field build's two blocks only
    const char* out;
  };
  const Matrix matrices[] = {
      // Staircase {1, x}; y and x*y lie in the ideal.
      {"#vars [x,y]\n#coeffring modulo 101\n#list\n[x^2-1, y]\n[]\n", true,
       "#C Escalier 1+x\n[[0,0],[0,0]]\n"},
      // Staircase {1, y}: y^2 = -x + y/2 + 4 = 4 modulo x - y/2.
      {"#vars [x,y]\n#list\n[x - 1/2*y, y^2 + x - 1/2*y - 4]\n[]\n", true,
       "#C Escalier 1+y\n[[0,1],[4,0]]\n"},
      // Staircase {1, y, x}: y·1 = y, y·y and y·x lie in the ideal.
      {"#vars [x,y]\n#list\n[x^2, x*y, y^2]\n[]\n", true,
       "#C Escalier 1+y+x\n[[0,1,0],[0,0,0],[0,0,0]]\n"},
      // A reduced basis: y·y = 1, y·x = x.
      {"#vars [x,y]\n#list\n[x^2-1, x*y-x, y^2-1]\n[]\n", true,
       "#C Escalier 1+y+x\n[[0,1,0],[1,0,0],[0,0,1]]\n"},
      // Two blocks, staircase {1, x2} of the first: x2^2 = -x1 + 2y = y, entries modulo y^2 - 3.
      {"#vars [x1,x2][y]\n#list\n[x1 - y, x2^2 + x1 - 2*y]\n[y^2-3]\n", false,
       "#C Escalier 1+x2\n[[0,1],[y,0]]\n"},
      // Two blocks: x^2 = y - y^2 + 2, which is y modulo y^2 - 2.
      {"#vars [x][y]\n#list\n[x^2 + y^2 - y - 2]\n[y^2-2]\n", false,
       "#C Escalier 1+x\n[[0,1],[y,0]]\n"},
  };
  for (const Build& b : kBuilds)
    for (const Matrix& m : matrices) {
      if (!m.both_builds && b.program != &kModp)
        continue;
      for (const char* robot : {"-robot", "-robot-lazy"}) {
        SCOPED_TRACE(std::string(b.label) + " " + robot + " on " + m.input);
        const ProgramResult r = run_text(b, {robot}, m.input);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::string out = r.out;
        // The integer build warns that it takes its own primes.
        if (const std::size_t w = out.find("#C Warning: modulo 101 ignored"); w == 0)
          out.erase(0, out.find('\n') + 1);
        EXPECT_EQ(out, m.out) << r.err;
      }
    }
}

// The prime-field build's basis in two blocks as it prints it, members in y alone included, gives
// the matrix of its members led by x, worked by hand, in any order of the list (once the unit
// ideal's "#C Escalier 0" and [], status 0). A member in y alone that the second list does not
// reduce to zero is named and refused, and so is a basis whose staircase in x differs over the
// points of y: x*y + 3x leaves x standard over y = -3 alone (once "#C Escalier 1", then
// "exponent x not found" and "bug"). Nothing is written before a refusal.
TEST(ServeurRefusals, TwoBlockBasisWrittenWhole) {
  const Build& modp = kBuilds[1];
  const char* const header = "#vars [x] [y]\n#coeffring modulo 101\n#list\n";
  const std::string x_squared_is_y = "#C Escalier 1+x\n[[0,1],[y,0]]\n";
  const std::string not_reduced =
      "#error (fatal): The multiplication matrix takes a member of the first list free of the "
      "first block's variables as part of the second block's ideal, and the second list does not "
      "reduce y^2+99 to zero: put the members of the basis in the second block's variables alone "
      "in the second list too\n";
  const std::string varies =
      "#error (fatal): The multiplication matrix needs a first-block staircase that is the same "
      "over every point of the second block, and this basis lacks one: the coefficient y+3 of x "
      "in x*y+3*x is not a constant, and no member led by a monomial of the first block alone "
      "divides x\n";
  struct Run {
    std::string input;
    int status;
    std::string out;
  };
  const std::string points3 = "#vars [x] [y]\n#coeffring modulo 32003\n#list\n"
                              "[x*y+3*x, x^2-x+10668*y-1]\n[y^2-9]\n";
  const Run runs[] = {
      {std::string(header) + "[x^2+100*y,y^2+99]\n[y^2-2]\n", 0, x_squared_is_y},
      {std::string(header) + "[y^2+99,x^2+100*y]\n[y^2-2]\n", 0, x_squared_is_y},
      {std::string(header) + "[x^2+100*y]\n[y^2-2]\n", 0, x_squared_is_y},
      // Two first-block variables: x2^2 = -x1 + 2y = y, entries modulo y^2 - 3.
      {"#vars [x1,x2][y]\n#list\n[x2^2 + x1 - 2*y, y^2-3, x1 - y]\n[y^2-3]\n", 0,
       "#C Escalier 1+x2\n[[0,1],[y,0]]\n"},
      // x·x = 3x - y.
      {std::string(header) + "[x^2-3*x+y, y^2-1]\n[y^2-1]\n", 0,
       "#C Escalier 1+x\n[[0,1],[100*y,3]]\n"},
      // A constant member: the unit ideal keeps its empty matrix.
      {std::string(header) + "[x^2-y, y^2-2, 1]\n[]\n", 0, "#C Escalier 0\n[]\n"},
      {std::string(header) + "[x^2+100*y,y^2+99]\n[]\n", 3, not_reduced},
      {std::string(header) + "[x^2+100*y,y^2+99]\n[y^2-3]\n", 3, not_reduced},
      {points3, 3, varies},
  };
  for (const Run& run : runs)
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-robot"}, {"-robot-lazy"}, {"-pipe", "-robot"}}) {
      SCOPED_TRACE(options.front() + " " + options.back() + " on " + run.input);
      const ProgramResult r = run_text(modp, options, run.input);
      EXPECT_EQ(r.status, run.status) << r.out << r.err;
      if (options.size() == 1 || run.status != 0) {
        EXPECT_EQ(r.out, run.out) << r.err;
      } else {
        // Under -pipe the matrix's header lines come between the staircase and the matrix.
        EXPECT_EQ(r.out.rfind(run.out.substr(0, run.out.find('\n') + 1), 0), 0u) << r.out;
        EXPECT_TRUE(r.out.ends_with("\n#list\n" + run.out.substr(run.out.find('\n') + 1))) << r.out;
      }
      EXPECT_EQ(r.err, "");
    }
}

} // namespace
