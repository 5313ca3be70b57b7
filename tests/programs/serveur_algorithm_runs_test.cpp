// Algorithm runs of the server programs that once went wrong (tests/data/faults/): triangular
// decompositions that ended in internal messages or decomposed a basis cut short by the options,
// files that did not read back with -file, a solution count printed as if it were exact, and the
// change of ordering's progress on standard output under -quiet.
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_calculus.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qov::test::list_items;
using qov::test::list_list_items;
using qov::test::per_test_temp;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::write_file;
namespace ref = qov::ref;

const std::string kInt = QOV_SERVEUR_INT;
const std::string kModp = QOV_SERVEUR_MODP;

std::string fault(const std::string& name) {
  return std::filesystem::absolute(ref::data_path("faults/" + name)).string();
}

std::string temp(const std::string& name) {
  return per_test_temp("serveur_algorithm_runs_", name);
}

/// The program run with args in the directory dir.
ProgramResult run_in(const std::string& dir, const std::string& program,
                     std::vector<std::string> args) {
  args.insert(args.begin(), {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", dir, program});
  return run_program("/bin/sh", args);
}

/// A fresh directory of the temporary folder for this test.
std::string fresh_dir(const std::string& name) {
  const std::string dir = temp(name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  return dir;
}

/// The printed sets of a decomposition as polynomials modulo p in the order o.
std::vector<std::vector<ref::Poly<ref::Zp>>> sets_of(const std::string& out, std::size_t from,
                                                     const std::vector<std::string>& vars,
                                                     std::uint64_t p, const ref::Order& o) {
  std::vector<std::vector<ref::Poly<ref::Zp>>> sets;
  for (const auto& items : list_list_items(out, from)) {
    sets.emplace_back();
    for (const std::string& item : items)
      sets.back().push_back(ref::convert(ref::Zp{p}, o, ref::parse_poly(item, vars)));
  }
  return sets;
}

/// The polynomials of the #list of a text input modulo p in the order o.
std::vector<ref::Poly<ref::Zp>> system_of(const std::string& path,
                                          const std::vector<std::string>& vars, std::uint64_t p,
                                          const ref::Order& o) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<ref::Poly<ref::Zp>> out;
  for (const std::string& item : list_items(text, text.find("#list")))
    out.push_back(ref::convert(ref::Zp{p}, o, ref::parse_poly(item, vars)));
  return out;
}

// ---- triangular decomposition (prime-field build)

// A last block of several variables: a basis with other than one polynomial per last-block
// variable in them alone (katsura-3 in [u0,u1] [u2,u3] has four), or whose first-block members
// have initials to invert modulo them (cyclic-4 in [x1,x2] [x3,x4]; eight points whose initial
// y + z must be inverted modulo y^2 - 1, z^3 - z), is refused before the decomposition with what
// it needs. Once these ended with "The already computed triangular set is not valid" or "Cannot
// find an inverse", and a reordered last block made the inversion run without end.
TEST(ServeurLextriRefusal, LastBlocksTheDecompositionCannotUse) {
  for (const char* file :
       {"server-lextri-two-variable-block.txt", "server-lextri-cyclic-4-two-blocks.txt",
        "server-lextri-initial-in-two-variables.txt"}) {
    SCOPED_TRACE(file);
    for (const bool quiet : {true, false}) {
      std::vector<std::string> args{"-lextri", "-read", fault(file)};
      if (quiet)
        args.insert(args.begin(), "-quiet");
      const ProgramResult r = run_program(kModp, args);
      EXPECT_EQ(r.status, 3) << r.out;
      EXPECT_NE(r.out.find("#error (fatal): The triangular decomposition needs a zero-dimensional "
                           "system with one variable in the last block (#vars [x1,...,xk] [xn])"),
                std::string::npos)
          << r.out;
      for (const char* internal : {"already computed", "Try to invert", "inverse"})
        EXPECT_EQ(r.out.find(internal), std::string::npos) << r.out;
    }
  }
}

// The basis the decomposition starts from is computed whole whatever the options that cut or
// extend a basis say: under each, the system that is not a basis (two points modulo 65521, one
// block) gives the sets it gives without options, triangular, holding the system and counting
// its points. Once -dGrob 2, -fake, -mingbasis and -elim answered the input itself as one
// "triangular set" with status 0, and -diff ended with SIGSEGV.
TEST(ServeurLextriWholeBasis, OptionsThatCutABasisDoNotCutItsDecomposition) {
  const std::string input = fault("server-lextri-not-a-basis.txt");
  const std::vector<std::string> vars{"x", "y", "z"};
  const ref::Order o{3, 0, false};
  const ref::Zp k{65521};
  const ProgramResult plain = run_program(kModp, {"-quiet", "-lextri", "-read", input});
  ASSERT_EQ(plain.status, 0) << plain.out;
  const std::vector<std::vector<std::string>> expected = list_list_items(plain.out, 0);
  auto sets = sets_of(plain.out, 0, vars, 65521, o);
  // One block orders a set by degree: the check wants it by main variable.
  for (auto& set : sets)
    std::sort(set.begin(), set.end(),
              [](const auto& a, const auto& b) { return a.terms[0].first > b.terms[0].first; });
  const ref::TriangularCheck check =
      ref::check_triangular_sets(k, o, sets, system_of(input, vars, 65521, o));
  EXPECT_EQ(check.fault, "") << plain.out;
  EXPECT_EQ(check.degree, 2) << plain.out;
  const std::vector<std::vector<std::string>> options = {
      {"-dGrob", "2"}, {"-dGrob_min", "9"}, {"-fake"}, {"-mingbasis"},
      {"-elim"},       {"-noreduc"},        {"-diff"}, {"-dGrob", "2", "-fake", "-elim"}};
  for (const std::vector<std::string>& option : options) {
    SCOPED_TRACE(option[0]);
    std::vector<std::string> args = option;
    args.insert(args.begin(), "-quiet");
    args.insert(args.end(), {"-lextri", "-read", input});
    const ProgramResult r = run_program(kModp, args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(list_list_items(r.out, 0), expected) << r.out;
  }
}

// On an input that already is a basis (the two-block basis of small-3), the decomposition's own
// basis adds no line to the non-quiet output; once its "End of gbasis computation" lines
// appeared there.
TEST(ServeurLextriWholeBasis, ABasisInputGainsNoLines) {
  const std::string input = temp("small-3.txt");
  write_file(input, "#vars [x1] [x2]\n#list\n[x2^2-1, x1*x2-x1, x1^2-x1]\n");
  const ProgramResult r = run_program(kModp, {"-lextri", "-read", input});
  std::remove(input.c_str());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("gbasis computation"), std::string::npos) << r.out;
  const std::size_t progress = r.out.find("/\\||\n");
  ASSERT_NE(progress, std::string::npos) << r.out;
  EXPECT_EQ(qov::test::mask_times(r.out.substr(progress)),
            "/\\||\n[[x1,x2+1],[x1^2+65520*x1,x2+65520]]\n                Serveur: T sec\n");
}

// A saved unit ideal read back with -file: it has no component (once it was decomposed as a
// zero-dimensional basis and the run ended with status 3).
TEST(ServeurFileRun, SavedUnitIdealReadsBack) {
  const std::string dir = fresh_dir("unit");
  write_file(dir + "/unit.txt", "#vars [x,y]\n#list\n[1]\n");
  const ProgramResult saved = run_in(dir, kModp, {"-quiet", "-save", "s.bin", "-read", "unit.txt"});
  ASSERT_EQ(saved.status, 0) << saved.out;
  const ProgramResult back = run_in(dir, kModp, {"-quiet", "-file", "s.bin"});
  EXPECT_EQ(back.status, 0) << back.out;
  EXPECT_NE(back.out.find("Output: [1]\n"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find("Output: []\n"), std::string::npos) << back.out;
  std::filesystem::remove_all(dir);
}

// The file of the save action ('s', "#save") reads back with -file as with -read @output, in
// both builds: the basis of [x^2 - 1, y^2 - 1] is the list itself. Once -file ended with
// "Unexpected end of message stream".
TEST(ServeurFileRun, SaveActionFileReadsBackWithFile) {
  for (const auto& [program, prime] :
       {std::pair{kInt, std::uint64_t{4294967291u}}, std::pair{kModp, std::uint64_t{65521}}}) {
    SCOPED_TRACE(prime);
    const std::string dir = fresh_dir("save");
    write_file(dir + "/save-action.txt", "#vars [x,y]\n#save\n[x^2-1,y^2-1]\n");
    ASSERT_EQ(run_in(dir, program, {"-quiet", "-read", "save-action.txt"}).status, 0);
    const std::vector<std::string> vars{"x", "y"};
    const std::string expected = qov::test::canonical_items({"x^2-1", "y^2-1"}, vars, prime);
    const ProgramResult file = run_in(dir, program, {"-quiet", "-file", "output"});
    ASSERT_EQ(file.status, 0) << file.out;
    const std::size_t output = file.out.find("Output: ");
    ASSERT_NE(output, std::string::npos) << file.out;
    EXPECT_EQ(qov::test::canonical_items(list_items(file.out, output), vars, prime), expected)
        << file.out;
    const ProgramResult replay = run_in(dir, program, {"-quiet", "-read", "@output"});
    ASSERT_EQ(replay.status, 0) << replay.out;
    EXPECT_EQ(
        qov::test::canonical_items(list_items(replay.out, replay.out.find("\n[")), vars, prime),
        expected)
        << replay.out;
    std::filesystem::remove_all(dir);
  }
}

// ---- solution counts (integer build)

// A count that the dimension global (32 bits, signed) cannot hold is printed whole: 216^4
// standard monomials under a^216, ..., d^216, and the same staircase closed by the loop (d^216
// found from (a - 1) d^216 - 1). Once both said 2147483647.
TEST(ServeurSolutionCount, CountsAbove32BitsArePrintedWhole) {
  const std::uint64_t count = std::uint64_t{216} * 216 * 216 * 216;
  const std::string dir = fresh_dir("count");
  write_file(dir + "/powers.txt", "#vars [a,b,c,d]\n#list\n[a^216,b^216,c^216,d^216]\n");
  ASSERT_EQ(
      run_in(dir, kInt, {"-quiet", "-no-hilbert", "-save", "p.bin", "-read", "powers.txt"}).status,
      0);
  const ProgramResult file = run_in(dir, kInt, {"-no-hilbert", "-sol", "-file", "p.bin"});
  EXPECT_EQ(file.status, 0) << file.out;
  EXPECT_NE(file.out.find("Nb sol: " + std::to_string(count) + " Sp dim: 4 "), std::string::npos)
      << file.out;
  write_file(dir + "/closed.txt", "#vars [a,b,c,d]\n#list\n[a^216,b^216,c^216,a*d^216-d^216-1]\n");
  const ProgramResult loop = run_in(dir, kInt, {"-no-hilbert", "-sol", "-read", "closed.txt"});
  EXPECT_EQ(loop.status, 0) << loop.out;
  EXPECT_NE(loop.out.find("|x3^216||" + std::to_string(count) + "|"), std::string::npos)
      << loop.out;
  EXPECT_EQ(loop.out.find("2147483647"), std::string::npos) << loop.out;
  std::filesystem::remove_all(dir);
}

// ---- change of ordering

// Under -quiet the integer build's -fglm writes the lexicographic basis alone on standard
// output: x - (5y - y^3)/2 and y^4 - 5y^2 + 4 modulo the first working prime (from xy = 2 and
// y^3 + 2x - 5y = 0 by hand). Once the matrix's "Extend Memory" line and the column monomials
// "y/y^2/..." came first, glued to the basis.
TEST(ServeurChangeOrder, QuietFglmWritesTheBasisAlone) {
  const std::uint64_t p = 4294967291u;
  const std::vector<std::string> vars{"x", "y"};
  for (const char* option : {"-fglm", "-change"}) {
    SCOPED_TRACE(option);
    const ProgramResult r =
        run_program(kInt, {"-quiet", option, "-read", fault("server-fglm-basis.txt")});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(r.out.rfind("[", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Extend Memory"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('/'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.find(']')), "]\n\n") << r.out;
    EXPECT_EQ(qov::test::canonical_items(list_items(r.out, 0), vars, p),
              qov::test::canonical_items({"2*x+y^3-5*y", "y^4-5*y^2+4"}, vars, p))
        << r.out;
  }
}

// The prime-field build has no change of ordering: -fglm and its variants say so (once they
// did nothing and said nothing).
TEST(ServeurChangeOrder, PrimeFieldBuildSaysItHasNone) {
  for (const char* option : {"-fglm", "-change", "-fglm3"}) {
    SCOPED_TRACE(option);
    const ProgramResult r =
        run_program(kModp, {"-quiet", option, "-read", fault("server-fglm-basis.txt")});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "#C Warning: The change of ordering (-fglm, -change and their variants) is "
                     "in the integer build only (serveur-int): this build does not compute it\n");
  }
}

} // namespace
