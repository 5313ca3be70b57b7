// The servers' detailed actions run whole on text inputs: change of order ('c'), conversions
// ('d'), normal forms along a second list ('f'), normal forms modulo a list ('M') and the
// triangular decomposition ('l'). Results are compared with the fixtures or checked by separate
// polynomial code (tests/support/ref_calculus.h, ref_poly.h); small inputs have golden output.
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_calculus.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using qov::test::bracketed;
using qov::test::canonical_items;
using qov::test::file_text;
using qov::test::fixture_lines;
using qov::test::list_items;
using qov::test::ProgramResult;
using qov::test::reported_file;
using qov::test::run_program;
namespace ref = qov::ref;

const std::string kInt = QOV_SERVEUR_INT;
const std::string kModp = QOV_SERVEUR_MODP;

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

/// A path of the temporary folder named after the running test (CTest runs the tests of one
/// suite side by side) and name.
std::string temp(const std::string& name) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string stem = std::string(test->test_suite_name()) + "_" + test->name();
  for (char& c : stem)
    if (c == '/')
      c = '_';
  return testing::TempDir() + "serveur_actions_" + stem + "_" + name;
}

const std::vector<std::string> kVars4{"x1", "x2", "x3", "x4"};

/// A text input: the variables, extra header lines, the action command, then the lists.
std::string text_input(const std::string& vars, const std::string& action,
                       const std::vector<std::string>& lists, const std::string& header = "") {
  std::string text = "#vars [" + vars + "]\n" + header + action + "\n";
  for (const std::string& l : lists)
    text += l;
  return text;
}

/// Runs program on the text input, written to a file of its own.
ProgramResult run_on(const std::string& program, const std::string& name, const std::string& input,
                     std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  const std::string path = temp(name + ".txt");
  write_file(path, input);
  args.push_back("-read");
  args.push_back(path);
  ProgramResult r = run_program(program, args, env);
  std::remove(path.c_str());
  return r;
}

/// The polynomials of printed items modulo p, in the family's order o.
std::vector<ref::Poly<ref::Zp>> polys_of(const std::vector<std::string>& items,
                                         const std::vector<std::string>& vars, std::uint64_t p,
                                         const ref::Order& o) {
  std::vector<ref::Poly<ref::Zp>> out;
  for (const std::string& item : items)
    out.push_back(ref::convert(ref::Zp{p}, o, ref::parse_poly(item, vars)));
  return out;
}

std::vector<ref::Poly<ref::Zp>> fixture_polys(const std::string& name, std::uint64_t p,
                                              const ref::Order& o) {
  return polys_of(fixture_lines(name), kVars4, p, o);
}

// ---- 'c': change of order (integer build)

struct ChangeCase {
  const char* system;
  std::uint64_t prime;
  const char* option;
  friend void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.system << " p" << c.prime << " " << c.option;
  }
};

class ChangeOrder : public testing::TestWithParam<ChangeCase> {};

// The degree basis of the fixture as input, its primes installed by the header: FGLM I and the
// sparse FGLM give the lexicographic basis, the minimal-polynomial mode its univariate member.
TEST_P(ChangeOrder, EqualsTheLexicographicFixture) {
  const ChangeCase& c = GetParam();
  const std::string field = ".p" + std::to_string(c.prime);
  const std::string basis = std::string("bases/") + c.system + field + ".txt";
  const std::vector<std::string> vars =
      std::string(c.system) == "quad-3" ? std::vector<std::string>{"x1", "x2", "x3"} : kVars4;
  std::string names;
  for (const std::string& v : vars)
    names += (names.empty() ? "" : ",") + v;
  const std::string input = text_input(names, "#list", {bracketed(fixture_lines(basis))},
                                       "#modulo <" + std::to_string(c.prime) + ">\n");
  const ProgramResult r = run_on(kInt, "change", input, {"-quiet", c.option});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> items = list_items(r.out, 0);
  if (std::string(c.option) == "-fglm-minpoly") {
    ASSERT_EQ(items.size(), 1u) << r.out;
    const std::string minpoly = fixture_lines(std::string("lex/") + c.system + field + ".txt")[0];
    ASSERT_EQ(minpoly.rfind("minpoly: ", 0), 0u);
    EXPECT_EQ(canonical_items(items, vars, c.prime),
              canonical_items({minpoly.substr(9)}, vars, c.prime));
  } else {
    const ref::PolyFile lex =
        ref::read_fixture(std::string("bases/") + c.system + ".lex" + field + ".txt");
    std::vector<ref::IntPoly> expected = lex.polys;
    if (std::string(c.option) == "-fglm3") {
      // The sparse FGLM gives x_k + g_k(x_n) only for the variables x_k that are standard
      // monomials: none of them may be a leading monomial of the degree basis.
      const ref::Zp k{c.prime};
      const ref::Order o{static_cast<int>(vars.size()), 0, false};
      for (const ref::IntPoly& f : ref::read_fixture(basis).polys) {
        const ref::Exps lm = ref::convert(k, o, f).terms[0].first;
        int degree = 0;
        for (int e : lm)
          degree += e;
        if (degree != 1)
          continue;
        const auto v = static_cast<std::size_t>(std::find(lm.begin(), lm.end(), 1) - lm.begin());
        std::erase_if(expected, [&](const ref::IntPoly& g) {
          return std::any_of(g.terms.begin(), g.terms.end(),
                             [&](const auto& t) { return t.first[v] != 0; });
        });
      }
    }
    EXPECT_EQ(canonical_items(items, vars, c.prime),
              ref::canonical(ref::Zp{c.prime}, expected, lex.vars));
  }
}

INSTANTIATE_TEST_SUITE_P(Serveur, ChangeOrder,
                         testing::ValuesIn(std::vector<ChangeCase>{
                             {"katsura-3", 4294967291u, "-change"},
                             {"katsura-3", 4294967291u, "-fglm3"},
                             {"katsura-3", 4294967291u, "-fglm-minpoly"},
                             {"katsura-3", 4294967279u, "-change"},
                             {"katsura-3", 4294967279u, "-fglm3"},
                             {"katsura-3", 4294967279u, "-fglm-minpoly"},
                             {"quad-3", 4294967291u, "-change"},
                             {"quad-3", 4294967291u, "-fglm3"},
                             {"quad-3", 4294967291u, "-fglm-minpoly"},
                             {"quad-3", 4294967279u, "-change"},
                             {"quad-3", 4294967279u, "-fglm3"},
                             {"quad-3", 4294967279u, "-fglm-minpoly"},
                         }),
                         [](const auto& i) {
                           std::string name = std::string(i.param.system) + "_" +
                                              std::to_string(i.param.prime) +
                                              std::string(i.param.option);
                           for (char& ch : name)
                             if (ch == '-')
                               ch = '_';
                           return name;
                         });

// Every sub-mode of the change of order takes its input as a degree basis and first asks whether
// it is one, then whether it is zero-dimensional: cyclic-4's basis is not zero-dimensional, and
// its system is not a basis (once it got the zero-dimension warning as well); each ends with
// status 3 and its words before any output, under -pipe too, where it warned below a header over
// no list and ended normally.
TEST(ChangeOrderRefusal, NotZeroDimensionalEndsInEveryMode) {
  const std::vector<std::string> system = fixture_lines("systems/cyclic-4.txt");
  const std::string basis =
      text_input("x1,x2,x3,x4", "#list",
                 {bracketed(fixture_lines("bases/cyclic-4.p4294967291.txt")), "[5]\n[]\n"});
  const std::string input = text_input(system[0], "#list", {bracketed(system, 1), "[5]\n[]\n"});
  for (const char* option :
       {"-change", "-fglm-matrix", "-fglm-ntl", "-staircase", "-fglm-minpoly", "-fglm3"}) {
    for (const char* mode : {"-quiet", "-pipe"}) {
      SCOPED_TRACE(std::string(option) + " " + mode);
      ProgramResult r = run_on(kInt, "cyclic", basis, {mode, option});
      EXPECT_EQ(r.status, 3) << r.out << r.err;
      EXPECT_EQ(r.out, "#error (fatal):  not a zero dimensinal system\n");
      r = run_on(kInt, "cyclic", input, {mode, option});
      EXPECT_EQ(r.status, 3) << r.out << r.err;
      EXPECT_EQ(r.out, "#error (fatal): The change of ordering (-fglm, -change and their "
                       "variants) needs a Groebner basis of the degree order: this input is not "
                       "one (compute its basis first)\n");
    }
  }
}

// A one-variable basis is its own lexicographic basis, with the powers below its degree as the
// staircase, and the unit ideal's is {1} with an empty staircase: every mode says so, where
// FGLM I once answered the zero ideal (with a warning that the variables were not given).
TEST(ChangeOrderEdges, OneVariableAndTheUnitIdeal) {
  const std::uint64_t p = 4294967291u;
  struct Case {
    const char* file;
    std::vector<std::string> vars, lex, staircase;
  };
  const Case cases[] = {
      {"server-fglm-one-variable.txt", {"t"}, {"t^3-t-1"}, {"1", "t", "t^2"}},
      {"server-fglm-unit.txt", {"x", "y"}, {"1"}, {}},
  };
  for (const Case& c : cases) {
    const std::string input = ref::data_path(std::string("faults/") + c.file);
    for (const char* option : {"-fglm", "-fglm3", "-fglm-minpoly", "-staircase"}) {
      SCOPED_TRACE(std::string(c.file) + " " + option);
      const ProgramResult r = run_program(kInt, {"-quiet", option, "-read", input});
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out;
      const std::size_t list = r.out.find('[');
      ASSERT_NE(list, std::string::npos) << r.out;
      const std::vector<std::string>& expected =
          std::string(option) == "-staircase" ? c.staircase : c.lex;
      if (expected.empty())
        EXPECT_EQ(r.out.compare(list, 2, "[]"), 0) << r.out;
      else
        EXPECT_EQ(canonical_items(list_items(r.out, list), c.vars, p),
                  canonical_items(expected, c.vars, p))
            << r.out;
    }
  }
}

// -fglm-ntl reads the constant and the quadrics after the basis: a list that is not there ends
// the run naming the line, and an empty list of the constant is refused.
TEST(ChangeOrderRefusal, NtlExportNeedsItsConstant) {
  const std::string basis = "[y^2-3*y+2, x-y]\n";
  const struct {
    const char* extra;
    const char* message;
  } cases[] = {
      {"", "End of input at line 4: no list of the constant follows the input list\n"},
      {"-- the constant is missing\n",
       "End of input at line 5: no list of the constant follows the input list\n"},
      {"[5]\n", "End of input at line 5: no list of the quadrics follows the list of the "
                "constant\n"},
      {"[]\n[x^2+y]\n", "Action c needs at least 1 polynomials\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    const ProgramResult r =
        run_on(kInt, "ntl", text_input("x,y", "#change", {basis, c.extra}), {"-fglm-ntl"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find(std::string("#error (fatal): ") + c.message), std::string::npos) << r.out;
  }
}

// ---- golden outputs

struct GoldenCase {
  const char* label;
  bool modp;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  friend void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.label; }
};

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, Output) {
  const GoldenCase& c = GetParam();
  const ProgramResult r = run_on(c.modp ? kModp : kInt, c.label, c.input, c.args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.out);
}

const std::string kIntHeader = "#vars [x,y]\n\n\n#modulo <4294967291 >\n";
const std::string kModpHeader = "#vars [x,y]\n\n#coeffring modulo 65521\n";

INSTANTIATE_TEST_SUITE_P(
    Serveur, Golden,
    testing::ValuesIn(std::vector<GoldenCase>{
        // The staircase of x^2, y^2 and of x^3, x y, y^2 in increasing degree order; a list of
        // monomials, which its header does not call a basis.
        {"staircase_square",
         false,
         {"-pipe", "-staircase"},
         "#vars [x,y]\n#change\n[x^2,y^2]\n",
         kIntHeader + "#properties [NONE]\n#list\n[1,y,x,x*y]\n"},
        {"staircase_corner",
         false,
         {"-quiet", "-staircase"},
         "#vars [x,y]\n#list\n[x^3,x*y,y^2]\n",
         "[1,y,x,x^2]\n"},
        // -eval-one under -display: the variable set to 1 in the list shown.
        {"display_eval_one",
         false,
         {"-quiet", "-display", "-eval-one", "y"},
         "#vars [x,y]\n#list\n[x*y+1,y^2]\n",
         "[1,x+1]\n"},
        {"stats_coefs",
         false,
         {"-quiet", "-stats-coefs"},
         "#vars [x,y]\n#list\n[x+1,y^2,3]\n",
         "#C Stat size coefs: 1 1 1 \n[3,y^2,x+1]\n"},
        {"display_pipe",
         true,
         {"-pipe", "-display"},
         "#vars [x,y]\n#list\n[x+1,y^2]\n",
         kModpHeader + "\n#list\n[y^2,x+1]\n"},
        // -NTL: the working primes, then each polynomial's dense coefficients, lowest first.
        {"ntl_int",
         false,
         {"-quiet", "-NTL"},
         "#vars [x]\n#list\n[x^2+3,2*x+1]\n",
         " 4294967291 \n[ 1 2]\n[ 3 0 1]\n"},
        {"ntl_modp",
         true,
         {"-quiet", "-NTL"},
         "#vars [x]\n#list\n[x^2+3,2*x+1]\n",
         "65521\n[ 1 2]\n[ 3 0 1]\n"},
        // The triangular sets of small-3 (x1 in the first block) after the header, which
        // keeps the two blocks.
        {"lextri_modp",
         true,
         {"-pipe", "-lextri"},
         "#vars [x1] [x2]\n#list\n[x2^2-1,x1*x2-x1,x1^2-x1]\n",
         "#vars [x1] [x2]\n\n#coeffring modulo 65521\n#properties [GB, DRLDRL(1,1), TRIANG]\n\n"
         "#list\n[[x1,x2+1],[x1^2+65520*x1,x2+65520]]\n"},
        // Monic normal forms of the command-line polynomials modulo the input.
        {"map_gbasis_nf",
         false,
         {"-quiet", "-map", "-gbasis-NF", "[x^3+y,x^2*y]"},
         "#vars [x,y]\n#list\n[x^2-2]\n",
         "[y,x+2147483646*y]\n"},
        // Multiplication by y on the normal set {1, y} of (y^2 - 1, x - y): y and 1.
        {"fglm_matrix",
         false,
         {"-quiet", "-fglm-matrix"},
         "#vars [x,y]\n#change\n[y^2-1,x-y]\n",
         "#C stair: 1+y\n  SET_ZERO(T[1][1]);\n  A[1,2]:=1:\n  A[2,1]:=1:\n  SET_ZERO(T[2][2]);\n"},
        // x is a leading monomial: the sparse FGLM gives the minimal polynomial alone, then
        // the prime under -fglm3-ntl.
        {"fglm3_ntl",
         false,
         {"-quiet", "-fglm3-ntl"},
         "#vars [x,y]\n#change\n[y^2-3*y+2,x-y]\n",
         "[y^2+4294967288*y+2]\n[4294967291]\n\n"},
        // -kelpo writes the ring alone, not the polynomials.
        {"kelpo",
         false,
         {"-quiet", "-kelpo"},
         "#vars [x,y]\n#list\n[x+1,y^2]\n",
         "{\n 2,\n {C, {1, 1}},\n {V, {1, 1}},\n {N, {a, b}}\n}\n"},
        // The NTL export of a two-variable shape basis, the constant 5 and one quadric.
        {"fglm_ntl",
         false,
         {"-quiet", "-fglm-ntl"},
         "#vars [x,y]\n#change\n[y^2-3*y+2,x-y]\n[5]\n[x^2+y]\n",
         "5\n5\n2\n[2 4294967288 1]\n[0 ]\n[[0 1] [0 0]\n]\n[[1 0] [0 0]\n]\n[0 6]\n[0 1]\n"},
        {"kronecker",
         false,
         {"-pipe", "-kronecker"},
         "#vars [x,y]\n#list\n[x+1,y^2]\n",
         "AttachSpec(\"/usr/local/kronecker/spec\");\nR<x,y>:=BlackboxPolynomialAlgebra("
         "Rationals(),2);\nx:=Var(x);\ny:=Var(y);\ntime GR:=GeometricSolve([y^2,x+1]);\n"
         "DegreeGR(GR);\nDimensionGR(GR);\nquit;\n"},
        {"check1",
         true,
         {"-pipe", "-check1"},
         "#vars [x,y]\n#list\n[x+1,y^2]\n",
         "P<x,y>:=PolynomialRing(RationalField(),2);\nI:=ideal<P|[y^2,x+1]>;\n"
         "time Q,P:=PrimaryDecomposition(I);\nP;\nquit;\n"},
        {"normal_forms_pipe",
         false,
         {"-pipe", "-map"},
         "#vars [x,y]\n#list\n[x^3+y,x*y]\n[x^2-2,y^2+1]\n",
         kIntHeader + "#properties [NONE]\n\n#list\n[x*y,x+2147483646*y]\n"},
        {"mapnf",
         true,
         {"-quiet", "-mapnf"},
         "#vars [x,y]\n#list\n[x^2-2,x^3+y]\n[x^2-2]\n",
         "[2*x+y,1 , 0,0]\n"},
    }),
    [](const auto& i) { return std::string(i.param.label); });

// ---- actions of both builds

struct Build {
  const char* label;
  const std::string* program;
  std::uint64_t prime; ///< the first working prime, the prime of the field
  friend void PrintTo(const Build& b, std::ostream* os) { *os << b.label; }
};
const Build kBuilds[] = {{"int", &kInt, 4294967291u}, {"modp", &kModp, 65521}};

class Actions : public testing::TestWithParam<Build> {};

const std::vector<std::string> kXY{"x", "y"};
const ref::Order kPlain2{2, 0, false};

// -diffs 2 on one polynomial: its second derivative by the first variable, its first, then
// itself; -diff on two: each polynomial after its derivative, the blocks in reverse order.
TEST_P(Actions, DerivativesByTheFirstVariable) {
  const Build& b = GetParam();
  const ref::Zp k{b.prime};
  const std::string p = "x^3*y+5*x^2-7*x*y^2+y+2";
  const std::string q = "x^2*y^2-3*x+y^3";
  const auto f = ref::convert(k, kPlain2, ref::parse_poly(p, kXY));
  const auto g = ref::convert(k, kPlain2, ref::parse_poly(q, kXY));
  const auto df = ref::derivative(k, kPlain2, f, 0);
  const auto dg = ref::derivative(k, kPlain2, g, 0);

  const ProgramResult two =
      run_on(*b.program, "diffs", text_input("x,y", "#list", {"[" + p + "]\n"}),
             {"-quiet", "-display", "-diffs", "2"});
  ASSERT_EQ(two.status, 0) << two.out;
  EXPECT_EQ(polys_of(list_items(two.out, 0), kXY, b.prime, kPlain2),
            (std::vector<ref::Poly<ref::Zp>>{ref::derivative(k, kPlain2, df, 0), df, f}));

  const ProgramResult one =
      run_on(*b.program, "diff", text_input("x,y", "#list", {"[" + p + "," + q + "]\n"}),
             {"-quiet", "-display", "-diff"});
  ASSERT_EQ(one.status, 0) << one.out;
  EXPECT_EQ(polys_of(list_items(one.out, 0), kXY, b.prime, kPlain2),
            (std::vector<ref::Poly<ref::Zp>>{df, f, dg, g}));
}

// -problem replaces the input, whatever it is, by the built-in system of 3n + 2 members.
TEST_P(Actions, ProblemReplacesTheInput) {
  const Build& b = GetParam();
  for (const char* vars : {"x1,x2", "x1,x2,x3"}) {
    SCOPED_TRACE(vars);
    const std::size_t n = std::string(vars).size() / 3 + 1;
    std::vector<std::string> shown;
    for (const char* input : {"[x1]\n", "[x1^2+x2,x2-3]\n"}) {
      const ProgramResult r =
          run_on(*b.program, "problem", text_input(vars, "#list", {input}), {"-quiet", "-problem"});
      ASSERT_EQ(r.status, 0) << r.out;
      const std::vector<std::string> items = list_items(r.out, 0);
      EXPECT_EQ(items.size(), 3 * n + 2) << r.out;
      if (shown.empty())
        shown = items;
      EXPECT_EQ(items, shown);
    }
  }
}

// -robot with -display: the elements 7 to 20 and 38 of the input, zero past its end.
TEST_P(Actions, RobotDisplayPicksItsFifteenElements) {
  const Build& b = GetParam();
  for (int count : {40, 10}) {
    SCOPED_TRACE(count);
    std::vector<std::string> inputs;
    for (int i = 1; i <= count; ++i)
      inputs.push_back("x+" + std::to_string(i));
    const ProgramResult r =
        run_on(*b.program, "robot", text_input("x", "#list", {bracketed(inputs)}),
               {"-quiet", "-robot", "-display"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> expected;
    for (int i : {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 38})
      expected.push_back(i <= count ? "x+" + std::to_string(i) : "0");
    ASSERT_EQ(r.out.rfind("\n#C robot display by Wz\n\n", 0), 0u) << r.out;
    EXPECT_EQ(list_items(r.out, 0), expected);
  }
}

/// The text with the dates of a benchmark record ("%a %b %e %H:%M:%S") masked.
std::string mask_dates(std::string text) {
  for (const std::string prefix : {"<ChangeLog> ", "<Date>      "}) {
    const std::size_t at = text.find(prefix);
    if (at != std::string::npos && at + prefix.size() + 19 <= text.size())
      text.replace(at + prefix.size(), 19, "DATE");
  }
  return text;
}

std::string benchmark_record(const std::string& key, const std::string& file,
                             const std::string& basis) {
  const std::string hashes(76, '#');
  return hashes + "\n# Record '" + key + "' of table 'INTPS'\n" +
         "<Type>      INTPS                          </Type>\n" + "<Key>       " + key +
         "                  </Key>\n\n<basis>\n" + basis +
         "\n</basis>\n<vars> [x,y]\n\n </vars>\n\n" +
         "<dlist>     </dlist>\n<llist>     </llist>\n\n\n" +
         "<Comment>   Generated automatically with Wz.\n a benchmark\n\n</Comment>\n\n" +
         "<Version>   $Id:$ </Version>\n" +
         "<ChangeLog> DATErecord created automatically from the file " + file +
         " </ChangeLog>\n<PERSON>    serveur </PERSON>\n" +
         "<Date>      DATE                   </Date>\n  \n# End of record '" + key +
         "' of table 'INTPS'\n" + hashes + "\n";
}

// -Vennel keys the record by the input's name cut before its last '.': "../dir/sys.txt" gives
// "../dir/sys", a name without a '.' is kept whole, ".sys" gives the empty key. The input's
// comment goes into the record.
TEST_P(Actions, BenchmarkRecordKeys) {
  const Build& b = GetParam();
  const std::filesystem::path root = temp(std::string("vennel_") + b.label);
  std::filesystem::create_directories(root / "dir");
  std::filesystem::create_directories(root / "sub");
  const std::string input = "#vars [x,y]\n#C a benchmark\n#list\n[y^2+1,x+1]\n";
  write_file((root / "dir" / "sys.txt").string(), input);
  write_file((root / "dir" / "sysfile").string(), input);
  write_file((root / "dir" / ".sys").string(), input);
  const struct {
    const char* cwd;
    const char* file;
    const char* key;
  } cases[] = {
      {"sub", "../dir/sys.txt", "../dir/sys"}, {"dir", "sysfile", "sysfile"}, {"dir", ".sys", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramResult r = run_program(
        "/usr/bin/env", {"-C", (root / c.cwd).string(), *b.program, "-Vennel", "-read", c.file});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(mask_dates(r.out), benchmark_record(c.key, c.file, "[y^2+1,x+1]"));
  }
  std::filesystem::remove_all(root);
}

const std::string kMapHead = "Lit dans le fichier texte une liste de  polynomes\n"
                             "Map (techn. FGLM) normalform(.,Liste Reduction) sur la derniere "
                             "liste\n";

// 'f' on katsura-3 and the fixture inputs: the normal forms of the fixture, the zero one left
// out, in a new file "output.XXXXXX" of mode 0600 in TMPDIR, whose name the message gives.
TEST_P(Actions, FglmMapNormalFormsInANewPrivateFile) {
  const Build& b = GetParam();
  const std::string field = ".p" + std::to_string(b.prime);
  const std::filesystem::path dir = temp(std::string("tmpdir_") + b.label);
  std::filesystem::create_directories(dir);
  const std::vector<std::string> inputs = fixture_lines("normal-forms/inputs-4.txt");
  const std::string input = text_input(
      "x1,x2,x3,x4", "#list",
      {bracketed(fixture_lines("bases/katsura-3" + field + ".txt")), bracketed(inputs, 1)});
  const ProgramResult r =
      run_on(*b.program, "map", input, {"-quiet", "-map-fglm"}, {"TMPDIR=" + dir.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The inputs are walked from the last one: in the ideal first, then no leading monomial a
  // multiple of the one before.
  EXPECT_EQ(r.out.rfind(kMapHead + "|*|+|+|+|+Time ", 0), 0u) << r.out;
  const std::string name = reported_file(r.out);
  ASSERT_EQ(name.rfind(dir.string() + "/output.", 0), 0u) << r.out;
  EXPECT_EQ(name.size(), dir.string().size() + std::string("/output.XXXXXX").size());
  struct stat st {};
  ASSERT_EQ(stat(name.c_str(), &st), 0) << name;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const ref::Order o{4, 0, false};
  std::vector<ref::Poly<ref::Zp>> expected =
      fixture_polys("normal-forms/katsura-3" + field + ".inputs-4.txt", b.prime, o);
  expected.pop_back();
  EXPECT_EQ(polys_of(list_items(file_text(name), 0), kVars4, b.prime, o), expected);
  std::filesystem::remove_all(dir);
}

// A multiple x^q u of the previous leading monomial u takes x^q times the previous normal form;
// a zero previous form gives a zero one (never the bare quotient x^q reduced).
TEST_P(Actions, FglmMapShiftsThePreviousNormalForm) {
  const Build& b = GetParam();
  const std::string field = ".p" + std::to_string(b.prime);
  const std::filesystem::path dir = temp(std::string("shift_") + b.label);
  std::filesystem::create_directories(dir);
  const ref::Zp k{b.prime};
  const ref::Order o{4, 0, false};
  const std::string basis = bracketed(fixture_lines("bases/katsura-3" + field + ".txt"));
  const ProgramResult r =
      run_on(*b.program, "shift", text_input("x1,x2,x3,x4", "#list", {basis, "[x4^3,x4^2,x4]\n"}),
             {"-quiet", "-map-fglm"}, {"TMPDIR=" + dir.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind(kMapHead + "|+++Time ", 0), 0u) << r.out;
  const auto g = fixture_polys("bases/katsura-3" + field + ".txt", b.prime, o);
  std::vector<ref::Poly<ref::Zp>> expected;
  for (const char* m : {"x4^3", "x4^2", "x4"})
    expected.push_back(ref::normal_form(k, o, ref::convert(k, o, ref::parse_poly(m, kVars4)), g));
  EXPECT_EQ(polys_of(list_items(file_text(reported_file(r.out)), 0), kVars4, b.prime, o), expected);

  const ProgramResult zero =
      run_on(*b.program, "zero", text_input("x,y", "#list", {"[x^2,y]\n", "[x^3,x^2]\n"}),
             {"-quiet", "-map-fglm"}, {"TMPDIR=" + dir.string()});
  ASSERT_EQ(zero.status, 0) << zero.out << zero.err;
  EXPECT_EQ(zero.out.rfind(kMapHead + "|**Time ", 0), 0u) << zero.out;
  EXPECT_EQ(file_text(reported_file(zero.out)), "[]\n");
  std::filesystem::remove_all(dir);
}

// 'M' on katsura-3: the monic normal forms of the fixture, zeros dropped, in the order of the
// list read (the reverse of the text); -NF lists every form with its multiplier, "0,0" for zero.
TEST_P(Actions, NormalFormsModuloAList) {
  const Build& b = GetParam();
  const ref::Zp k{b.prime};
  const ref::Order o{4, 0, false};
  const std::string field = ".p" + std::to_string(b.prime);
  const std::string basis = bracketed(fixture_lines("bases/katsura-3" + field + ".txt"));
  const std::vector<std::string> inputs = fixture_lines("normal-forms/inputs-4.txt");
  const std::vector<ref::Poly<ref::Zp>> forms =
      fixture_polys("normal-forms/katsura-3" + field + ".inputs-4.txt", b.prime, o);

  const ProgramResult map =
      run_on(*b.program, "mapped", text_input("x1,x2,x3,x4", "#Map", {bracketed(inputs, 1), basis}),
             {"-quiet"});
  ASSERT_EQ(map.status, 0) << map.out;
  std::vector<ref::Poly<ref::Zp>> expected;
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if (!it->is_zero())
      expected.push_back(ref::monic(k, *it));
  EXPECT_EQ(polys_of(list_items(map.out, 0), kVars4, b.prime, o), expected);

  const std::string given = "[" + inputs[5] + "," + inputs[1] + "," + inputs[3] + "]";
  const ProgramResult nf = run_on(*b.program, "nf", text_input("x1,x2,x3,x4", "#list", {basis}),
                                  {"-quiet", "-NF", given});
  ASSERT_EQ(nf.status, 0) << nf.out;
  const std::string body = nf.out.substr(1, nf.out.find(']') - 1);
  std::vector<std::string> pairs;
  for (std::size_t at = 0;;) {
    const std::size_t next = body.find(" , ", at);
    pairs.push_back(body.substr(at, next - at));
    if (next == std::string::npos)
      break;
    at = next + 3;
  }
  ASSERT_EQ(pairs.size(), 3u) << nf.out;
  const std::vector<std::size_t> order{2, 0, 4}; // the command-line list read, in reverse
  for (std::size_t j = 0; j < 3; ++j) {
    SCOPED_TRACE(pairs[j]);
    if (forms[order[j]].is_zero()) {
      EXPECT_EQ(pairs[j], "0,0");
      continue;
    }
    const std::size_t comma = pairs[j].rfind(',');
    EXPECT_EQ(pairs[j].substr(comma + 1), "1");
    EXPECT_EQ(ref::convert(k, o, ref::parse_poly(pairs[j].substr(0, comma), kVars4)),
              forms[order[j]]);
  }
}

const std::vector<std::string> kXYZ{"x", "y", "z"};
const std::string kDivisor = "x^2+y*z-1";
/// g (y + 1), g z + 1 and g (x - z) for the divisor g.
const std::vector<std::string> kDividends{"x^2*y+y^2*z-y+x^2+y*z-1", "x^2*z+y*z^2-z+1",
                                          "x^3+x*y*z-x-x^2*z-y*z^2+z"};

// -byproduct: each polynomial's remainder by the monic divisor, then its cofactor: p = r + q g,
// no term of r divisible by the leading monomial of g.
TEST_P(Actions, ByproductRemaindersAndCofactors) {
  const Build& b = GetParam();
  const ref::Zp k{b.prime};
  const ref::Order o{3, 0, false};
  const ProgramResult r =
      run_on(*b.program, "byproduct",
             text_input("x,y,z", "#list", {bracketed(kDividends), "[" + kDivisor + "]\n"}),
             {"-quiet", "-byproduct"});
  ASSERT_EQ(r.status, 0) << r.out;
  const auto got = polys_of(list_items(r.out, 0), kXYZ, b.prime, o);
  ASSERT_EQ(got.size(), 6u) << r.out;
  const auto g = ref::convert(k, o, ref::parse_poly(kDivisor, kXYZ));
  for (std::size_t j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    const auto p = ref::convert(k, o, ref::parse_poly(kDividends[2 - j], kXYZ));
    const auto& rest = got[2 * j];
    EXPECT_EQ(ref::add(k, o, rest, ref::mul(k, o, got[2 * j + 1], g)), p);
    for (const auto& [e, c] : rest.terms)
      EXPECT_FALSE(ref::divides(g.terms[0].first, e));
  }
}

// -exquo lists only the cofactors of the polynomials the divisor divides exactly, whether the
// divisor comes after the input (-exquo) or on the command line (-EXQUO).
TEST_P(Actions, ExactQuotientsOnly) {
  const Build& b = GetParam();
  const ref::Zp k{b.prime};
  const ref::Order o{3, 0, false};
  const auto g = ref::convert(k, o, ref::parse_poly(kDivisor, kXYZ));
  const std::string dividends = bracketed(kDividends);
  const ProgramResult after =
      run_on(*b.program, "exquo", text_input("x,y,z", "#list", {dividends, "[" + kDivisor + "]\n"}),
             {"-quiet", "-exquo"});
  const ProgramResult given = run_on(*b.program, "EXQUO", text_input("x,y,z", "#list", {dividends}),
                                     {"-quiet", "-EXQUO", "[" + kDivisor + "]"});
  for (const ProgramResult* r : {&after, &given}) {
    ASSERT_EQ(r->status, 0) << r->out;
    const auto cofactors = polys_of(list_items(r->out, 0), kXYZ, b.prime, o);
    ASSERT_EQ(cofactors.size(), 2u) << r->out;
    EXPECT_EQ(ref::mul(k, o, cofactors[0], g),
              ref::convert(k, o, ref::parse_poly(kDividends[0], kXYZ)));
    EXPECT_EQ(ref::mul(k, o, cofactors[1], g),
              ref::convert(k, o, ref::parse_poly(kDividends[2], kXYZ)));
  }
}

INSTANTIATE_TEST_SUITE_P(Serveur, Actions, testing::ValuesIn(kBuilds),
                         [](const auto& i) { return std::string(i.param.label); });

// ---- 'l': triangular decomposition (prime-field build)

/// The items of each inner list of the list of lists that begins at the first "[[" (or "[]").
std::vector<std::vector<std::string>> nested_items(const std::string& out) {
  std::vector<std::vector<std::string>> lists;
  std::size_t at = out.find('[');
  if (at == std::string::npos)
    return lists;
  for (at = out.find_first_of("[]", at + 1); at != std::string::npos && out[at] == '[';
       at = out.find_first_of("[]", out.find(']', at) + 1))
    lists.push_back(list_items(out, at));
  return lists;
}

// Inputs that once came back wrong: a split on a repeated factor gave the same set seven times
// (x3^7) or twice (a mixed first block), and a system that is not a basis came back as one
// "triangular set". Now each component comes once, every set is triangular and holds the
// system, and the main degrees add up to the points (counted by hand: x1^3, x2^2 = x1, x3 = 0;
// x1^2, x2 = 0; and the two points of the third system modulo 65521, checked by its basis).
TEST(TriangularDecomposition, FaultInputsGiveEachComponentOnce) {
  struct Case {
    const char* file;
    std::vector<std::string> vars;
    int block1;
    std::uint64_t prime;
    int points;
  };
  const Case cases[] = {
      {"server-lextri-duplicates.txt", {"x1", "x2", "x3"}, 2, 32003, 6},
      {"server-lextri-mixed.txt", {"x1", "x2"}, 1, 32003, 2},
      {"server-lextri-not-a-basis.txt", {"x", "y", "z"}, 0, 65521, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string input = ref::data_path(std::string("faults/") + c.file);
    const ProgramResult r = run_program(kModp, {"-quiet", "-lextri", "-read", input});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const ref::Zp k{c.prime};
    const ref::Order o{static_cast<int>(c.vars.size()), c.block1, false};
    const std::string text = file_text(input);
    const std::vector<ref::Poly<ref::Zp>> system =
        polys_of(list_items(text, text.find("#list")), c.vars, c.prime, o);
    std::vector<std::vector<ref::Poly<ref::Zp>>> sets;
    std::vector<std::string> seen;
    for (const auto& items : nested_items(r.out)) {
      sets.push_back(polys_of(items, c.vars, c.prime, o));
      // One block orders a set by degree: the check wants it by main variable.
      if (c.block1 == 0)
        std::sort(sets.back().begin(), sets.back().end(),
                  [](const auto& a, const auto& b) { return a.terms[0].first > b.terms[0].first; });
      seen.push_back(ref::canonical(k, sets.back(), c.vars));
    }
    ASSERT_FALSE(sets.empty()) << r.out;
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << r.out;
    const ref::TriangularCheck check = ref::check_triangular_sets(k, o, sets, system);
    EXPECT_EQ(check.fault, "") << r.out;
    EXPECT_EQ(check.degree, c.points) << r.out;
  }
}

// The -pipe output of a two-block system writes both blocks in its header, so that it reads
// back as the same system: its decomposition is the decomposition of the input (whose basis is
// computed first), eight points in all.
TEST(TriangularDecomposition, PipeOutputReadsBackAsTheSameSystem) {
  const std::string input = ref::data_path("faults/server-lextri-after-pipe.txt");
  const ProgramResult piped = run_program(kModp, {"-pipe", "-read", input});
  ASSERT_EQ(piped.status, 0) << piped.out;
  EXPECT_EQ(piped.out.rfind("#vars [x1,x2] [x3]\n", 0), 0u) << piped.out;
  const std::string path = temp("after-pipe.txt");
  write_file(path, piped.out);
  const ProgramResult back = run_program(kModp, {"-quiet", "-lextri", "-read", path});
  std::remove(path.c_str());
  const ProgramResult direct = run_program(kModp, {"-quiet", "-lextri", "-read", input});
  ASSERT_EQ(back.status, 0) << back.out;
  ASSERT_EQ(direct.status, 0) << direct.out;
  const std::vector<std::string> vars{"x1", "x2", "x3"};
  const ref::Zp k{32003};
  const ref::Order o{3, 2, false};
  const auto sets_of = [&](const std::string& out) {
    std::vector<std::vector<ref::Poly<ref::Zp>>> sets;
    std::vector<std::string> text;
    for (const auto& items : nested_items(out)) {
      sets.push_back(polys_of(items, vars, 32003, o));
      text.push_back(ref::canonical(k, sets.back(), vars));
    }
    std::sort(text.begin(), text.end());
    return std::pair{sets, text};
  };
  const auto [sets, text] = sets_of(back.out);
  EXPECT_EQ(text, sets_of(direct.out).second);
  const std::string system = file_text(input);
  const ref::TriangularCheck check = ref::check_triangular_sets(
      k, o, sets, polys_of(list_items(system, system.find("#list")), vars, 32003, o));
  EXPECT_EQ(check.fault, "") << back.out;
  EXPECT_EQ(check.degree, 8) << back.out;
}

// The two-block fixture bases: every set triangular and monic, every input of the system
// reducing to zero modulo each, the products of the main degrees adding up to the points.
TEST(TriangularDecomposition, FixtureBasesGiveTriangularSets) {
  std::map<std::string, int> points;
  for (const std::string& line : fixture_lines("lextri/points.txt")) {
    std::istringstream fields(line);
    std::string name;
    int count = 0;
    fields >> name >> count;
    points[name] = count;
  }
  for (const std::string name : {"small-3", "katsura-3-block3"}) {
    SCOPED_TRACE(name);
    const ref::PolyFile system = ref::read_fixture("lextri/" + name + ".txt");
    const std::size_t n = system.vars.size();
    std::string first;
    for (std::size_t i = 0; i + 1 < n; ++i)
      first += (i ? "," : "") + system.vars[i];
    const std::string input = "#vars [" + first + "] [" + system.vars.back() + "]\n#list\n" +
                              bracketed(fixture_lines("lextri/" + name + ".p65521.txt"));
    const ProgramResult r = run_on(kModp, "lextri", input, {"-quiet", "-lextri"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const ref::Zp k{65521};
    const ref::Order o{static_cast<int>(n), static_cast<int>(n) - 1, false};
    std::vector<std::vector<ref::Poly<ref::Zp>>> sets;
    for (const auto& items : nested_items(r.out))
      sets.push_back(polys_of(items, system.vars, 65521, o));
    ASSERT_FALSE(sets.empty()) << r.out;
    std::vector<ref::Poly<ref::Zp>> inputs;
    for (const ref::IntPoly& f : system.polys)
      inputs.push_back(ref::convert(k, o, f));
    const ref::TriangularCheck check = ref::check_triangular_sets(k, o, sets, inputs);
    EXPECT_EQ(check.fault, "") << r.out;
    EXPECT_EQ(check.degree, points.at(name)) << r.out;
  }
}

} // namespace
