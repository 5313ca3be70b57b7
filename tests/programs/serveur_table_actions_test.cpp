// The one-step actions of the text-file run in both server programs: golden outputs on small
// inputs, the Hilbert series against the fixtures, the intersection and quotient against the
// fixtures, homogenisation against separate polynomial code, and the fatal paths.
#include "runtime/log.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/hilbert_fixture.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using qov::test::canonical_items;
using qov::test::list_items;
using qov::test::mask_times;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::series;
using qov::test::write_file;

const std::string kInt = QOV_SERVEUR_INT;
const std::string kModp = QOV_SERVEUR_MODP;

std::string temp(const std::string& name) {
  return qov::test::per_test_temp("serveur_table_actions_", name);
}

/// Runs program on the text input with the options (-read added last).
ProgramResult run_on(const std::string& program, std::vector<std::string> options,
                     const std::string& input) {
  static int serial = 0;
  const std::string path = temp("in" + std::to_string(serial++) + ".txt");
  write_file(path, input);
  options.push_back("-read");
  options.push_back(path);
  ProgramResult r = run_program(program, options);
  std::remove(path.c_str());
  return r;
}

/// The polynomials of a fixture file (its lines that are not comments), with its variables.
struct FixtureList {
  std::vector<std::string> vars;
  std::vector<std::string> polys;
};

FixtureList fixture_list(const std::string& name) {
  std::ifstream in(qov::ref::data_path("fixtures/" + name));
  EXPECT_TRUE(in.good()) << name;
  FixtureList f;
  const std::string vars = "# vars: ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(vars, 0) == 0)
      line = line.substr(vars.size());
    else if (line.empty() || line[0] == '#')
      continue;
    if (f.vars.empty()) {
      std::stringstream names(line);
      for (std::string v; std::getline(names, v, ',');)
        f.vars.push_back(v);
    } else {
      f.polys.push_back(line);
    }
  }
  return f;
}

std::string bracketed(const std::vector<std::string>& polys) {
  std::string text = "[";
  for (std::size_t k = 0; k < polys.size(); ++k)
    text += (k ? ",\n" : "") + polys[k];
  return text + "]\n";
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k)
    text += (k ? "," : "") + names[k];
  return text;
}

// ---- golden outputs

struct Golden {
  const char* name;
  const std::string* program;
  std::vector<std::string> options;
  const char* input;
  int status;
  const char* out; ///< the standard output, times masked
};

const char* const kXyz = "#vars [x,y,z]\n#list\n[x, y*z]\n";
const char* const kXy = "#vars [x,y]\n#list\n[x*y, y^2-x]\n";
const char* const kPipeInt = "#vars [x,y]\n\n\n#modulo <4294967291 >\n";
const char* const kPipeModp = "#vars [x,y]\n\n#coeffring modulo 65521\n";
const char* const kFirstVariableRefused =
    "#error (fatal): The integer build takes the first variable, x, as the auxiliary t of the "
    "quotient: it must not occur in the lists. Declare a free first variable, for example with "
    "-var t, or use the prime-field build, which adds one\n";

const Golden kGolden[] = {
    // 'C': the forms come back in the reverse of the list's order, that is the input's.
    {"C_orbit_int", &kInt, {"-map-orbit"}, kXyz, 0, "[x+y+z,x*y+x*z+y*z]\n"},
    {"C_canonic_modp", &kModp, {"-map-canonic"}, kXyz, 0, "[x,x*y]\n"},
    {"C_compact_pipe_modp",
     &kModp,
     {"-pipe", "-map-compact"},
     "#vars [x,y]\n#list\n[x+y, x^2*y+x*y^2]\n",
     0,
     "#vars [x,y]\n\n#coeffring modulo 65521\n#properties [Compact, DRLDRL(2,0)]\n\n#list\n"
     "[x,x^2*y]\n"},
    // 'D' in the integer build: the refusal that only the prime-field build decomposes; 'G'
    // there: nothing at all; 'P' there: the input list.
    {"D_int",
     &kInt,
     {"-split"},
     kXyz,
     3,
     "#error (fatal): The triangular decomposition (-lextri, -decomp, -split and their variants) "
     "is in the prime-field build only (serveur-modp): this build does not compute it\n"},
    {"G_int", &kInt, {"-prepare-shape"}, kXyz, 0, ""},
    {"P_int", &kInt, {"-prepare-useless"}, kXyz, 0, "[y*z,x]\n"},
    // 'D' keeps the last three of the six variables (-split adds one in front and one at the
    // end): x2 + x3 is not free of the first three and nothing is left to decompose, which a
    // system with solutions is told (once it was answered [], as if it had none); one without
    // solutions still gets [].
    {"D_modp",
     &kModp,
     {"-split"},
     "#vars [x1,x2,x3,x4]\n#list\n[x2+x3]\n",
     3,
     "#error (fatal): The two-level decomposition (-split and its variants) has nothing to "
     "decompose: its first level is the system's polynomials in x3, x4 alone, and the system has "
     "none, yet it has solutions. Decompose it with -lextri instead. With all but one variable in "
     "the first block (#vars [x1,...,xk] [xn]) the decomposition of a zero-dimensional system "
     "always goes through\n"},
    {"D_no_solution_modp",
     &kModp,
     {"-split"},
     "#vars [x1,x2,x3,x4]\n#list\n[x2+x3, x2+x3+1]\n",
     0,
     "[]\n#C Time for decomposing T sec\n"},
    {"D_pipe_modp",
     &kModp,
     {"-pipe", "-split"},
     "#vars [x1,x2,x3,x4]\n#list\n[x2+x3, x2+x3+1]\n",
     0,
     "[]\n"},
    {"G_empty_modp",
     &kModp,
     {"-prepare-shape"},
     "#vars [x,y]\n#list\n[]\n",
     0,
     "[]\n#coeffring modulo 65521\n#listlist\n[]\n"},
    {"P_empty_modp", &kModp, {"-prepare-useless"}, "#vars [x,y]\n#list\n[]\n", 0, "[]\n"},
    // The main-variable paths of the prime-field build end with its fatal error.
    {"G_modp",
     &kModp,
     {"-prepare-shape"},
     "#vars [x,y]\n#list\n[x]\n",
     3,
     "[#error (fatal): Pas fait mainVariable_DRLDRL !\n"},
    {"P_modp",
     &kModp,
     {"-prepare-useless"},
     "#vars [x,y]\n#list\n[x]\n",
     3,
     "#error (fatal): Pas fait mainVariable_DRLDRL !\n"},
    // 'I': the integer build has no intersection; its display variant gives the generators
    // t*I and (1 - t)*f unreduced (t the first variable, which the input leaves free).
    {"I_int",
     &kInt,
     {"-intersect"},
     "#vars [x,y]\n#list\n[x*y]\n[x]\n",
     3,
     "#error (fatal): Intersection and quotient need the prime-field build\n"},
    {"I_pipe_int",
     &kInt,
     {"-pipe", "-quotient"},
     "#vars [x,y]\n#list\n[x*y]\n[x]\n",
     3,
     "#error (fatal): Intersection and quotient need the prime-field build\n"},
    {"I_display_int",
     &kInt,
     {"-quotient-display"},
     "#vars [t,x,y]\n#list\n[x*y, y^2-x]\n[x*y]\n",
     0,
     "[t*y^2+4294967290*t*x,t*x*y,4294967290*t*x*y+x*y]\n"},
    {"I_display_modp",
     &kModp,
     {"-quotient-display"},
     "#vars [x,y]\n#list\n[x*y, y^2-x]\n[x*y]\n",
     0,
     "[hy*y^2+65520*hy*x,hy*x*y,65520*hy*x*y+x*y]\n"},
    // I = [x^2*y+y, y^2-x], f = x*y+1 with t free: t*(y^2-x), t*(x^2*y+y) and
    // (1-t)*(x*y+1) = -t*x*y + x*y - t + 1, worked out by hand (-1 is p-1).
    {"I_display_free_t_int",
     &kInt,
     {"-quotient-display"},
     "#vars [t,x,y]\n#list\n[x^2*y+y, y^2-x]\n[x*y+1]\n",
     0,
     "[t*y^2+4294967290*t*x,t*x^2*y+t*y,4294967290*t*x*y+x*y+4294967290*t+1]\n"},
    {"I_display_var_t_int",
     &kInt,
     {"-var", "t", "-quotient-display"},
     "#vars [x,y]\n#list\n[x^2*y+y, y^2-x]\n[x*y+1]\n",
     0,
     "[t*y^2+4294967290*t*x,t*x^2*y+t*y,4294967290*t*x*y+x*y+4294967290*t+1]\n"},
    // The integer build reads two groups as one block.
    {"I_display_two_groups_int",
     &kInt,
     {"-quotient-display"},
     "#vars [t] [x,y]\n#list\n[x^2*y+y, y^2-x]\n[x*y+1]\n",
     0,
     "[t*y^2+4294967290*t*x,t*x^2*y+t*y,4294967290*t*x*y+x*y+4294967290*t+1]\n"},
    {"I_display_fixture_modp",
     &kModp,
     {"-quotient-display"},
     "#vars [x,y]\n#list\n[x^2*y+y, y^2-x]\n[x*y+1]\n",
     0,
     "[hy*y^2+65520*hy*x,hy*x^2*y+hy*y,65520*hy*x*y+65520*hy+x*y+1]\n"},
    // The integer build's t is its first variable: lists that hold it are refused, whichever
    // list it is in, after the pipe header as the build's other refusals.
    {"I_display_first_var_int",
     &kInt,
     {"-quotient-display"},
     "#vars [x,y]\n#list\n[x^2*y+y, y^2-x]\n[x*y+1]\n",
     3,
     kFirstVariableRefused},
    {"I_display_first_var_in_f_int",
     &kInt,
     {"-quotient-display"},
     "#vars [x,y]\n#list\n[y^2]\n[x*y]\n",
     3,
     kFirstVariableRefused},
    {"I_display_first_var_pipe_int",
     &kInt,
     {"-pipe", "-quotient-display"},
     "#vars [x,y]\n#list\n[x*y]\n[y]\n",
     3,
     "#error (fatal): The integer build takes the first variable, x, as the auxiliary t of the "
     "quotient: it must not occur in the lists. Declare a free first variable, for example with "
     "-var t, or use the prime-field build, which adds one\n"},
    // (x*y) : (x) = (y), which does not lie in (x*y); (x) : (y) = (x), which does.
    {"I_strict_modp", &kModp, {"-quotient-strict"}, "#vars [x,y]\n#list\n[x*y]\n[x]\n", 0, "[y]\n"},
    {"I_strict_in_I_modp",
     &kModp,
     {"-quotient-strict"},
     "#vars [x,y]\n#list\n[x]\n[y]\n",
     0,
     "[]\n"},
    {"I_pipe_modp",
     &kModp,
     {"-pipe", "-intersect"},
     "#vars [x,y]\n#list\n[x*y, y^2-x]\n[x*y]\n",
     0,
     "#vars [x,y]\n\n#coeffring modulo 65521\n#properties [GB, DRLDRL(2)]\n\n#list\n[x*y]\n"},
    // A second list that is not there ends the run naming the line; an explicit [] is the
    // empty list, whose intersection with any ideal is the zero ideal.
    {"I_no_second_modp",
     &kModp,
     {"-intersect"},
     "#vars [x,y]\n#list\n[x*y]\n",
     3,
     "#error (fatal): End of input at line 4: no list to intersect with follows the input list\n"},
    {"I_empty_second_modp", &kModp, {"-intersect"}, "#vars [x,y]\n#list\n[x*y]\n[]\n", 0, "[]\n"},
    {"L_int", &kInt, {"-log"}, kXy, 0, "#weights <4294967289 1 >\n#C Serveur: T sec\n"},
    // 'R' and 'S' are not built in (no NTL): a list ends the run as 'N' does, before any
    // header; the empty list keeps its answer.
    {"R_int", &kInt, {"-uspensky"}, kXy, 3, "#error (fatal): NTL not compiled\n"},
    {"R_pipe2_modp", &kModp, {"-pipe2", "-uspensky"}, kXy, 3, "#error (fatal): NTL not compiled\n"},
    {"S_modp", &kModp, {"-sqfr"}, kXy, 3, "#error (fatal): NTL not compiled\n"},
    {"S_empty_int", &kInt, {"-sqfr"}, "#vars [x,y]\n#list\n[]\n", 0, "[]\n"},
    {"S_decomp_pipe_int",
     &kInt,
     {"-pipe", "-sqfr-decomp"},
     kXy,
     3,
     "#error (fatal): NTL not compiled\n"},
    // 'U': x^3 + y with f = y^2 + y + 1: the tail times the inverse of f' made monic,
    // y / (y + 1/2) = 21841*y + 43682 modulo f and 65521 (worked out by hand).
    {"U_modp",
     &kModp,
     {"-unrr"},
     "#vars [x,y]\n#list\n[y^2+y+1, x^3+y]\n",
     0,
     "[x^3+21841*y+43682,y^2+y+1]\n"},
    {"U_int",
     &kInt,
     {"-unrr"},
     "#vars [x,y]\n#list\n[y^2+y+1, x^3+y]\n",
     3,
     "#error (fatal): inverse_decomp_step1_DMP__BigDexp__VGF not done\n"},
    // 'V' on [p1, p2, p3, L0, L1] (the list is the input reversed): p1 * (L0*x + L1) modulo
    // -p2 = x^2 - 2 is y*(x^2 + 1) = 3*y, whose normal form by p3 = y - 1 is 3, multiplier 1.
    {"V_int", &kInt, {"-multZ"}, "#vars [x,y]\n#list\n[1, x, y-1, x^2-2, y]\n", 0, "[3,1]\n"},
    {"V_pipe_modp",
     &kModp,
     {"-pipe", "-multZ"},
     "#vars [x,y]\n#list\n[1, x, y-1, x^2-2, y]\n",
     0,
     "#vars [x,y]\n\n#coeffring modulo 65521\n#properties [Inverse, DRLDRL(2,0)]\n\n#list\n"
     "[3,1]\n"},
    {"V_short_int",
     &kInt,
     {"-multZ"},
     "#vars [x,y]\n#list\n[x, y]\n",
     3,
     "#error (fatal): Action V needs at least 3 polynomials\n"},
    {"V_empty_modp",
     &kModp,
     {"-multZ"},
     "#vars [x,y]\n#list\n[]\n",
     3,
     "#error (fatal): Action V needs at least 3 polynomials\n"},
    {"W_short_int",
     &kInt,
     {"-nbody"},
     "#vars [x,y]\n#list\n[y]\n",
     3,
     "#error (fatal): Action W needs at least 2 polynomials\n"},
    {"W_short_modp",
     &kModp,
     {"-nbody"},
     "#vars [x,y]\n#list\n[]\n",
     3,
     "#error (fatal): Action W needs at least 2 polynomials\n"},
    // 'Z': staircase {1, x} of x^2 - y in the first block; x*1 = x, x*x = y.
    {"Z_modp",
     &kModp,
     {"-robot"},
     "#vars [x][y]\n#list\n[x^2-y]\n[y^2-2]\n",
     0,
     "#C Escalier 1+x\n[[0,1],[y,0]]\n"},
    {"Z_pipe_modp",
     &kModp,
     {"-pipe", "-robot"},
     "#vars [x][y]\n#list\n[x^2-y]\n[y^2-2]\n",
     0,
     "#C Escalier 1+x\n#matrix [2,2]\n#coeffring modulo 65521\n\n#list\n[[0,1],[y,0]]\n"},
    // The integer build's staircase takes every variable: {1, y, x, x*y}, times y modulo
    // x^2 - y, y^2 - 2; its header names the working primes.
    {"Z_pipe_int",
     &kInt,
     {"-pipe", "-robot"},
     "#vars [x,y]\n#list\n[x^2-y, y^2-2]\n[]\n",
     0,
     "#C Escalier 1+y+x+x*y\n#matrix [4,4]\n\n#modulo <4294967291 >\n\n#list\n"
     "[[0,1,0,0],[2,0,0,0],[0,0,0,1],[0,0,2,0]]\n"},
    // 'p' on the empty list writes nothing.
    {"p_empty_int", &kInt, {}, "#vars [x,y]\n#pretend\n[]\n", 0, ""},
};

class TableActions : public testing::TestWithParam<Golden> {};

TEST_P(TableActions, GoldenOutput) {
  const Golden& g = GetParam();
  std::vector<std::string> options{"-quiet"};
  options.insert(options.end(), g.options.begin(), g.options.end());
  const ProgramResult r = run_on(*g.program, options, g.input);
  EXPECT_EQ(r.status, g.status) << r.out << r.err;
  EXPECT_EQ(mask_times(r.out), g.out) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Serveur, TableActions, testing::ValuesIn(kGolden),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- results against the fixtures and separate code

struct Build {
  const char* label;
  const std::string* program;
  std::uint64_t prime;
};
const Build kBuilds[] = {{"int", &kInt, 4294967291u}, {"modp", &kModp, 65521}};

class ActionResults : public testing::TestWithParam<Build> {};

// 'p' and 'H' on fixture bases taken as they are: the numerator, the reduced numerator, the
// dimension and the degree of the fixtures.
TEST_P(ActionResults, HilbertSeriesOfAGivenBasis) {
  const Build& b = GetParam();
  for (const char* system : {"katsura-3", "cyclic-4", "twisted-cubic"}) {
    SCOPED_TRACE(system);
    const FixtureList basis = fixture_list(std::string("bases/") + system + ".p65521.txt");
    const qov::ref::HilbertFixture h =
        qov::ref::read_hilbert_fixture(std::string(system) + ".p65521.txt");
    const std::vector<long> numerator(h.numerator.begin(), h.numerator.end());
    const std::vector<long> reduced(h.reduced.begin(), h.reduced.end());
    const std::string vars = "#vars [" + joined(basis.vars) + "]\n";

    // 'p' in its long form: N and R on the two lines before "Dim : ".
    const ProgramResult p = run_on(*b.program, {}, vars + "#pretend\n" + bracketed(basis.polys));
    ASSERT_EQ(p.status, 0) << p.out << p.err;
    const std::size_t dim = p.out.find("\nDim : ");
    ASSERT_NE(dim, std::string::npos) << p.out;
    const std::size_t reduced_at = p.out.rfind('\n', dim - 1);
    const std::size_t numerator_at = p.out.rfind('\n', reduced_at - 1);
    EXPECT_EQ(series(p.out.substr(numerator_at + 1, reduced_at - numerator_at - 1)), numerator);
    EXPECT_EQ(series(p.out.substr(reduced_at + 1, dim - reduced_at - 1)), reduced);
    EXPECT_NE(p.out.find("\nDim : " + std::to_string(h.dim) +
                         "\n\nDeg : " + std::to_string(h.degree) + "\n"),
              std::string::npos)
        << p.out;

    // 'H': "[N,R,dim,deg]" after an empty line.
    const ProgramResult hh = run_on(*b.program, {"-quiet", "-hilbert-include"},
                                    vars + "#list\n" + bracketed(basis.polys));
    ASSERT_EQ(hh.status, 0) << hh.out << hh.err;
    ASSERT_EQ(hh.out.rfind("\n[", 0), 0u) << hh.out;
    std::vector<std::string> parts;
    std::stringstream in(hh.out.substr(2, hh.out.find(']') - 2));
    for (std::string part; std::getline(in, part, ',');)
      parts.push_back(part);
    ASSERT_EQ(parts.size(), 4u) << hh.out;
    EXPECT_EQ(series(parts[0]), numerator);
    EXPECT_EQ(series(parts[1]), reduced);
    EXPECT_EQ(parts[2], std::to_string(h.dim));
    EXPECT_EQ(parts[3], std::to_string(h.degree));
    EXPECT_EQ(hh.out.substr(hh.out.find(']')), "]\n");
  }
}

// 'H' under -pipe: its own properties line before the series, whose polynomials are in T: the
// header declares that ring (it declared the input's, with its order, and did not read back).
TEST_P(ActionResults, HilbertIncludeHeader) {
  const Build& b = GetParam();
  const ProgramResult r =
      run_on(*b.program, {"-quiet", "-pipe", "-hilbert-include"}, "#vars [x,y]\n#list\n[x^2, y]\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string head = b.prime == 65521 ? kPipeModp : kPipeInt;
  EXPECT_EQ(r.out, "#vars [T]" + head.substr(head.find('\n')) +
                       "#properties [Hilbert]\n\n#list\n\n[1-T-T^2+T^3,1+T,0,2]\n");
  const ProgramResult back = run_on(*b.program, {"-quiet", "-display"}, r.out);
  EXPECT_EQ(back.status, 0) << back.out;
}

// 'h': every polynomial homogenised by the last variable (which the input leaves free), checked
// term by term; a homogeneous polynomial stays as it is.
TEST_P(ActionResults, Homogenise) {
  const Build& b = GetParam();
  const std::vector<std::string> vars{"x", "y", "z"};
  const std::vector<std::string> inputs{"x^2+y-3", "x*y-1", "x^3+2*x*y+y-5", "x*y+y^2"};
  const ProgramResult r =
      run_on(*b.program, {"-quiet"}, "#vars [x,y,z]\n#homog\n" + bracketed(inputs));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(r.out.rfind("Homog: [", 0), 0u) << r.out;
  const std::vector<std::string> got = list_items(r.out, 0);
  ASSERT_EQ(got.size(), inputs.size());
  const qov::ref::Zp k{b.prime};
  const qov::ref::Order o{3, 0, false};
  // The list holds the input in reverse order.
  for (std::size_t j = 0; j < inputs.size(); ++j) {
    const qov::ref::IntPoly f = qov::ref::parse_poly(inputs[inputs.size() - 1 - j], vars);
    int degree = 0;
    for (const auto& [e, c] : f.terms)
      degree = std::max(degree, e[0] + e[1] + e[2]);
    std::vector<std::pair<qov::ref::Exps, qov::ref::Zp::Elem>> terms;
    for (auto [e, c] : f.terms) {
      e[2] += degree - (e[0] + e[1] + e[2]);
      terms.emplace_back(e, k.from(c));
    }
    EXPECT_EQ(qov::ref::convert(k, o, qov::ref::parse_poly(got[j], vars)),
              qov::ref::from_terms(k, o, terms))
        << got[j];
  }
}

// The sample run's "Sp dim" counts every distinct monomial of the basis, leading terms included.
TEST_P(ActionResults, SampleRunSparseDimension) {
  const Build& b = GetParam();
  struct Case {
    const char* system;
    bool katsura;
    const char* size;
  };
  // The samples in four variables (katsura-3 has four): the prime-field build's one block.
  for (const Case& c : {Case{"cyclic-4", false, "4"}, Case{"katsura-3", true, "4"}}) {
    SCOPED_TRACE(c.system);
    const char* system = c.system;
    std::vector<std::string> args;
    if (b.prime == 65521)
      args = {"-block", "4"};
    if (c.katsura)
      args.push_back("-kat");
    args.push_back(c.size);
    const ProgramResult r = run_program(*b.program, args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const qov::ref::PolyFile basis = qov::ref::read_fixture(std::string("bases/") + system + ".p" +
                                                            std::to_string(b.prime) + ".txt");
    std::set<qov::ref::Exps> monomials;
    for (const qov::ref::IntPoly& f : basis.polys)
      for (const auto& [e, c] : f.terms)
        monomials.insert(e);
    EXPECT_NE(r.out.find(" Sp dim: " + std::to_string(monomials.size()) + " "), std::string::npos)
        << r.out;
  }
}

// -random with sizes whose terms would not fit is refused before anything is built.
TEST_P(ActionResults, RandomSystemTooLarge) {
  const Build& b = GetParam();
  std::vector<std::string> args{"-random", "100000", "2", "5"};
  if (b.prime == 65521)
    args.insert(args.begin(), {"-block", "5"});
  const ProgramResult r = run_program(*b.program, args);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("#error (fatal): random_List: 2 polynomials over the monomials of degree "
                       "at most 100000 in 5 variables need more than 2000000 terms\n"),
            std::string::npos)
      << r.out;
}

// 's': the input list as a message file "output" in the working directory, mode 0600 when new;
// read back with '@' it gives the basis in the input's ring and names. An older, longer "output"
// keeps no stale bytes; a symbolic link named "output" is refused with the opener's report and its
// target untouched, and the run ends with the status of an output that could not be written (it
// once ended with status 0).
TEST_P(ActionResults, SaveToOutput) {
  const Build& b = GetParam();
  const FixtureList system = fixture_list("systems/katsura-3.txt");
  const std::string input =
      "#vars [" + joined(system.vars) + "]\n#save\n" + bracketed(system.polys);
  const std::string source = temp("save_input.txt");
  write_file(source, input);
  const std::filesystem::path home = std::filesystem::current_path();
  auto saved_in = [&](const std::string& dir, const std::function<void()>& prepare) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
    prepare();
    const ProgramResult r = run_program(*b.program, {"-quiet", "-read", source});
    std::filesystem::current_path(home);
    return r;
  };
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  const std::string fresh = temp("save_fresh");
  const ProgramResult r = saved_in(fresh, [] {});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "\nSauve en binaire dans output\n");
  struct stat st {};
  ASSERT_EQ(::stat((fresh + "/output").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file holds its domain and names: no -block needed, the input's names printed.
  const ProgramResult back = run_program(*b.program, {"-quiet", "-read", "@" + fresh + "/output"});
  ASSERT_EQ(back.status, 0) << back.out;
  EXPECT_EQ(canonical_items(list_items(back.out, back.out.find('[')), system.vars, b.prime),
            qov::test::fixture_basis("katsura-3", b.prime));

  const std::string older = temp("save_older");
  const ProgramResult over = saved_in(older, [] {
    write_file("output", std::string(100000, 'x'));
    ::chmod("output", 0644);
  });
  ASSERT_EQ(over.status, 0) << over.out;
  EXPECT_EQ(bytes(older + "/output"), bytes(fresh + "/output"));

  const std::string linked = temp("save_link");
  const ProgramResult link = saved_in(linked, [] {
    write_file("target", "keep");
    std::filesystem::create_symlink("target", "output");
  });
  EXPECT_EQ(link.status, qov::rt::kOutputFailedStatus) << link.out;
  EXPECT_NE(link.out.find("Can't open output !"), std::string::npos) << link.out;
  EXPECT_EQ(bytes(linked + "/target"), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(linked + "/output"));
  for (const std::string& dir : {fresh, older, linked})
    std::filesystem::remove_all(dir);
  std::remove(source.c_str());
}

INSTANTIATE_TEST_SUITE_P(Serveur, ActionResults, testing::ValuesIn(kBuilds),
                         [](const auto& i) { return std::string(i.param.label); });

/// text with every name from (a whole name: letters, digits and '_') written to.
std::string renamed_variable(const std::string& text, const std::string& from,
                             const std::string& to) {
  const auto in_name = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (!in_name(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && in_name(text[end]))
      ++end;
    const std::string name = text.substr(i, end - i);
    out += name == from ? to : name;
    i = end;
  }
  return out;
}

/// The intersection and the quotient of the mixed case in the prime-field build, against the
/// fixtures, with its first variable x1 named first (the output read back under x1).
void expect_mixed_case(const std::string& first) {
  const FixtureList I = fixture_list("ideal-ops/mixed.I.txt");
  const FixtureList J = fixture_list("ideal-ops/mixed.J.txt");
  ASSERT_EQ(I.vars.front(), "x1");
  std::vector<std::string> vars = I.vars;
  vars.front() = first;
  const auto renamed = [&first](std::vector<std::string> polys) {
    for (std::string& p : polys)
      p = renamed_variable(p, "x1", first);
    return polys;
  };
  const std::string input = "#vars [" + joined(vars) + "]\n#list\n" + bracketed(renamed(I.polys)) +
                            bracketed(renamed(J.polys));
  for (const char* op : {"intersection", "quotient"}) {
    SCOPED_TRACE(op);
    const ProgramResult r =
        run_on(kModp, {"-quiet", op[0] == 'i' ? "-intersect" : "-quotient"}, input);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const qov::ref::PolyFile expected =
        qov::ref::read_fixture(std::string("ideal-ops/mixed.") + op + ".p65521.txt");
    EXPECT_EQ(canonical_items(list_items(renamed_variable(r.out, first, "x1"), 0), I.vars, 65521),
              qov::ref::canonical(qov::ref::Zp{65521}, expected.polys, expected.vars))
        << r.out;
  }
}

// 'I' of the prime-field build: the intersection and the quotient of the mixed case.
TEST(ActionIdealOps, MixedCaseModulo65521) {
  expect_mixed_case("x1");
}

// The prime-field build's auxiliary variable is named after the last one with an "h" in front,
// and never as one of the input's: with the first variable of the mixed case named hx3, its
// intersection and quotient are still the fixtures' (once that variable was taken as the
// auxiliary one: a wrong list with status 0, or a pair past the exponents). A list cannot name
// the auxiliary variable, which the input does not declare.
TEST(ActionIdealOps, AuxiliaryVariableIsNoneOfTheInputs) {
  expect_mixed_case("hx3");
  // The display names the auxiliary variable hhx3, in front of the input's hx3.
  const ProgramResult display =
      run_on(kModp, {"-quiet", "-quotient-display"},
             "#vars [hy,y]\n#coeffring modulo 7\n#list\n[hy^2*y+y, y^2-hy]\n[hy*y+1]\n");
  EXPECT_EQ(display.status, 0) << display.err;
  EXPECT_EQ(display.out, "[hhy*y^2+6*hhy*hy,hhy*hy^2*y+hhy*y,6*hhy*hy*y+6*hhy+hy*y+1]\n");
  const ProgramResult named =
      run_on(kModp, {"-quiet", "-intersect"}, "#vars [x,y]\n#list\n[x*y]\n[hy*x]\n");
  EXPECT_EQ(named.status, 3);
  EXPECT_EQ(named.out, "#error (fatal): hy n'est pas une variable !\n");
}

// 'I' of the prime-field build puts its auxiliary variable in front of one block: a header with
// two is refused before anything is read or written, whichever variant asks for it.
TEST(ActionIdealOps, PrimeFieldTakesOneBlockOfVariables) {
  const std::string input = "#vars [x] [y,z]\n#list\n[x*y+z, y^2-x]\n[x*z+1]\n";
  const std::vector<std::vector<std::string>> variants = {
      {"-intersect"},       {"-quotient"},        {"-quotient-display"},
      {"-quotient-strict"}, {"-quotient-modulo"}, {"-pipe", "-intersect"},
  };
  for (const std::vector<std::string>& options : variants) {
    SCOPED_TRACE(options.back() + (options.size() > 1 ? " -pipe" : ""));
    std::vector<std::string> all{"-quiet"};
    all.insert(all.end(), options.begin(), options.end());
    const ProgramResult r = run_on(kModp, all, input);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "#error (fatal): Intersection and quotient take one block of variables, "
                     "and the input declares a second one (from y): declare all the variables "
                     "in one group\n");
  }
}

// I : (0) is the whole ring: a second list [] or [0] (which reads as []) gives [1] in every
// variant that answers the quotient ideal, in both builds, without a step computed. The strict
// variants drop the members that lie in I, so the unit ideal's quotient is []. The display
// variant has no generators to show: it answers [] as before. The integer build refuses the
// quotient by a polynomial as before.
TEST(ActionIdealOps, QuotientByTheZeroIdealIsTheWholeRing) {
  struct Case {
    const char* I;
    const char* variant;
    const char* out;
  };
  const Case cases[] = {
      {"[x^2*y+y, y^2-x]", "-quotient", "[1]\n"},
      {"[x^2*y+y, y^2-x]", "-quotient-strict", "[1]\n"},
      {"[x^2*y+y, y^2-x]", "-quotient-modulo", "[1]\n"},
      {"[x^2*y+y, y^2-x]", "-quotient-display", "[]\n"},
      {"[x+1, x]", "-quotient", "[1]\n"},
      {"[x+1, x]", "-quotient-strict", "[]\n"},
      {"[x+1, x]", "-quotient-modulo", "[]\n"},
      {"[]", "-quotient", "[1]\n"},
      {"[]", "-quotient-strict", "[1]\n"},
      {"[]", "-quotient-display", "[]\n"},
  };
  for (const std::string* program : {&kModp, &kInt})
    for (const char* zero : {"[]", "[0]", "[0, 0]"})
      for (const Case& c : cases) {
        SCOPED_TRACE(*program + " " + c.variant + " " + c.I + " : " + zero);
        // t is free: the integer build's display variant takes the first variable as its own.
        const ProgramResult r =
            run_on(*program, {"-quiet", c.variant},
                   std::string("#vars [t,x,y]\n#list\n") + c.I + "\n" + zero + "\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.find("#C Step"), std::string::npos) << r.err;
      }
  const ProgramResult refused =
      run_on(kInt, {"-quiet", "-quotient"}, "#vars [t,x,y]\n#list\n[x*y]\n[x]\n");
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.out, "#error (fatal): Intersection and quotient need the prime-field build\n");
  // Refused before it starts, and before any output.
  EXPECT_EQ(refused.err.find("#C Step"), std::string::npos) << refused.err;
}

/// The intersection and the quotient of the fixture case name in the prime-field build, with
/// its first declared variables in #vars and the others given by -lvar, against the fixtures.
void expect_case_with_lvar(const char* name, std::size_t declared) {
  const FixtureList I = fixture_list(std::string("ideal-ops/") + name + ".I.txt");
  const FixtureList J = fixture_list(std::string("ideal-ops/") + name + ".J.txt");
  const std::vector<std::string> head(I.vars.begin(),
                                      I.vars.begin() + static_cast<std::ptrdiff_t>(declared));
  const std::string input =
      "#vars [" + joined(head) + "]\n#list\n" + bracketed(I.polys) + bracketed(J.polys);
  for (const char* op : {"intersection", "quotient"}) {
    SCOPED_TRACE(std::string(name) + " " + op + ", " + std::to_string(declared) + " in #vars");
    std::vector<std::string> options{"-quiet", op[0] == 'i' ? "-intersect" : "-quotient"};
    for (std::size_t k = declared; k < I.vars.size(); ++k) {
      options.push_back("-lvar");
      options.push_back(I.vars[k]);
    }
    const ProgramResult r = run_on(kModp, options, input);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const qov::ref::PolyFile expected =
        qov::ref::read_fixture(std::string("ideal-ops/") + name + "." + op + ".p65521.txt");
    EXPECT_EQ(canonical_items(list_items(r.out, 0), I.vars, 65521),
              qov::ref::canonical(qov::ref::Zp{65521}, expected.polys, expected.vars))
        << r.out;
  }
}

// The names of -lvar follow the input's in the one block of the prime-field intersection and
// quotient, behind the auxiliary variable (they used to fall outside its ring: "no variable x3
// in a domain of 3 variables"). The fixture cases with x3, or x2 and x3, from -lvar are the
// fixtures'; the display shows the auxiliary variable in front of them, named after the
// input's last name, and with more "h"s where a -lvar name has that name.
TEST(ActionIdealOps, LvarNamesAreVariablesOfTheOneBlock) {
  for (const char* name : {"monomial", "quadrics", "binomials", "mixed"})
    for (std::size_t declared : {1u, 2u})
      expect_case_with_lvar(name, declared);
  // t*(y^2-h), t*(x*h+1) and (1-t)*(x-y), worked out by hand (-1 is 6).
  const ProgramResult display =
      run_on(kModp, {"-quiet", "-lvar", "h", "-quotient-display"},
             "#vars [x,y]\n#coeffring modulo 7\n#list\n[x*h+1, y^2-h]\n[x-y]\n");
  EXPECT_EQ(display.status, 0) << display.err;
  EXPECT_EQ(display.out, "[hy*y^2+6*hy*h,hy*x*h+hy,6*hy*x+hy*y+x+6*y]\n");
  const std::string hy = "#vars [x,y]\n#coeffring modulo 7\n#list\n[x*hy+1]\n[x-hy]\n";
  const ProgramResult renamed = run_on(kModp, {"-quiet", "-lvar", "hy", "-quotient-display"}, hy);
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(renamed.out, "[hhy*x*hy+hhy,6*hhy*x+hhy*hy+x+6*hy]\n");
  // Two coprime principal ideals: the intersection is the product, the quotient I itself.
  const ProgramResult meet = run_on(kModp, {"-quiet", "-lvar", "hy", "-intersect"}, hy);
  EXPECT_EQ(meet.status, 0) << meet.err;
  EXPECT_EQ(meet.out, "[x^2*hy+6*x*hy^2+x+6*hy]\n");
}

// A "#read" list replays a message file that sets its own ring, where the prime-field
// intersection and quotient have put their auxiliary variable in front of the input's: the
// replay is refused, as the first list or the second, in every variant (it used to end with
// "no variable x2 in a domain of 2 variables", or a refusal of a block it did not ask for). The
// same input without the ideal operations reads the save as before, and a "#read" in the
// header, which nothing replays, leaves the intersection as it was.
TEST(ActionIdealOps, ReadListIsRefusedUnderTheAuxiliaryVariable) {
  const std::string save = temp("ideal_save.bin");
  const ProgramResult saved = run_on(kModp, {"-quiet", "-save", save},
                                     "#vars [x,y]\n#coeffring modulo 7\n#list\n[x^2*y+y, y^2-x]\n");
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string head = "#vars [x,y]\n#coeffring modulo 7\n#list\n";
  const std::string first = head + "#read " + save + "\n[x*y+1, x-y]\n";
  const std::string second = head + "[x*y+1, x-y]\n#read " + save + "\n";
  const auto refusal = [](unsigned line) {
    return "#error (fatal): Intersection and quotient put an auxiliary variable in front of the "
           "input's, and #read replays a message file that sets a ring of its own, without it: "
           "write the list in the input (a run with -read @FILE prints a basis of it), line " +
           std::to_string(line) + "\n";
  };
  for (const char* variant :
       {"-intersect", "-quotient", "-quotient-strict", "-quotient-modulo", "-quotient-display"}) {
    SCOPED_TRACE(variant);
    const ProgramResult a = run_on(kModp, {"-quiet", variant}, first);
    EXPECT_EQ(a.status, 3);
    EXPECT_EQ(a.out, refusal(4));
    const ProgramResult b = run_on(kModp, {"-quiet", variant}, second);
    EXPECT_EQ(b.status, 3);
    EXPECT_EQ(b.out, refusal(5));
  }
  // x^2*y+y and y^2-x: the basis adds x^3+x.
  const ProgramResult plain = run_on(kModp, {"-quiet"}, first);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(list_items(plain.out, 0), (std::vector<std::string>{"x^3+x", "x^2*y+y", "y^2+6*x"}))
      << plain.out;
  // In the header, before #list, nothing would replay it: refused whatever the action.
  const std::string lists = "[x*y+1, x-y]\n[x^2*y+y, y^2-x]\n";
  const ProgramResult in_header =
      run_on(kModp, {"-quiet", "-intersect"},
             "#vars [x,y]\n#coeffring modulo 7\n#read " + save + "\n#list\n" + lists);
  EXPECT_EQ(in_header.status, 3);
  EXPECT_EQ(in_header.out, "#error (fatal): #read " + save +
                               " at line 3 stands in the header, before the action command: a "
                               "#read gives the list where it stands, after the action command "
                               "(#list)\n");
  std::remove(save.c_str());
}

} // namespace
