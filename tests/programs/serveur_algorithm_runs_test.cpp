// Algorithm runs of the server programs that once went wrong (tests/data/faults/): triangular
// decompositions that ended in internal messages or decomposed a basis cut short by the options,
// files that did not read back with -file, a solution count printed as if it were exact, and the
// change of ordering's progress on standard output under -quiet.
#include "runtime/messages.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/protocol_list.h"
#include "tests/support/ref_calculus.h"
#include "tests/support/ref_poly.h"
#include "tests/support/triangular_sets.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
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

// ---- triangular decomposition with a last block of several variables

/// The points of GF(p)^n where every polynomial of f vanishes, by trying each.
std::vector<std::vector<std::uint64_t>> zeros(const std::vector<ref::Poly<ref::Zp>>& f,
                                              std::size_t n, std::uint64_t p) {
  std::vector<std::vector<std::uint64_t>> out;
  std::vector<std::uint64_t> point(n, 0);
  for (;;) {
    bool all = true;
    for (const auto& g : f) {
      std::uint64_t sum = 0;
      for (const auto& [e, c] : g.terms) {
        std::uint64_t t = c;
        for (std::size_t i = 0; i < n; ++i)
          for (int k = 0; k < e[i]; ++k)
            t = t * point[i] % p;
        sum = (sum + t) % p;
      }
      all = all && sum == 0;
    }
    if (all)
      out.push_back(point);
    std::size_t i = 0;
    while (i < n && ++point[i] == p)
      point[i++] = 0;
    if (i == n)
      return out;
  }
}

/// Checks the printed sets of a decomposition of system (its points all in GF(p)^n, n the number
/// of vars, each once) by separate code: their zeros, found by trying every point of GF(p)^n,
/// are disjoint and together the system's, and they are triangular and monic, hold the system
/// and have main degrees that multiply to their point counts (so they have no other zeros).
void expect_sets_hold_every_point_once(const std::string& out, std::size_t from,
                                       const std::vector<ref::Poly<ref::Zp>>& system,
                                       const std::vector<std::string>& vars, std::uint64_t p,
                                       const ref::Order& o) {
  auto sets = sets_of(out, from, vars, p, o);
  ASSERT_FALSE(sets.empty()) << out;
  auto points = zeros(system, vars.size(), p);
  std::sort(points.begin(), points.end());
  std::vector<std::vector<std::uint64_t>> covered;
  for (const auto& set : sets) {
    const auto own = zeros(set, vars.size(), p);
    for (const auto& point : own)
      EXPECT_NE(std::find(points.begin(), points.end(), point), points.end()) << out;
    covered.insert(covered.end(), own.begin(), own.end());
  }
  std::sort(covered.begin(), covered.end());
  EXPECT_EQ(covered, points) << out;
  for (auto& set : sets)
    std::sort(set.begin(), set.end(),
              [](const auto& a, const auto& b) { return a.terms[0].first > b.terms[0].first; });
  const ref::TriangularCheck check = ref::check_triangular_sets(ref::Zp{p}, o, sets, system);
  EXPECT_EQ(check.fault, "") << out;
  EXPECT_EQ(check.degree, static_cast<int>(points.size())) << out;
}

struct TwoLastCase {
  const char* label;
  std::string input; ///< a text input whose points all lie in GF(p)^3, each once
  std::uint64_t p;
};

// Systems in [x] [y,z] whose points all lie in GF(p)^3, each once: -lextri gives triangular sets
// whose zero sets, found by trying every point of GF(p)^3, are disjoint and together the
// system's, and whose main degrees multiply to their point counts (so they have no other
// zeros). The first two are the fixtures below modulo 13; the third needs an inversion in y
// modulo z^2 - 1 that recurses into z; the last two are vanishing ideals of random point sets
// that split twice and once. The previous refusal of every last block of two variables whose
// first-block members had initials to invert took all of them away.
TEST(ServeurLextriTwoLastVariables, SetsHoldEveryPointOnce) {
  const std::string head = "#vars [x] [y,z]\n#coeffring modulo 13\n#list\n";
  const TwoLastCase cases[] = {
      {"z-split", head + "[y^2-1, z^2-1, x*z-x, x^2-x]\n", 13},
      {"y-split", head + "[y^2-1, z^2-1, x*y-x, x^2-x]\n", 13},
      {"recursion", head + "[z^2-1, y^2-z, x*y-x*z, x^2-x]\n", 13},
      {"random-5",
       head + "[7+3*z+12*y+7*y*z+9*x+8*x*y,12+5*z+2*y+7*y*z+5*x+2*x*y+3*x^2,"
              "1+3*z+8*z^2+6*y+10*y*z+11*x+4*x*y,1+4*z+6*y+1*y*z+6*y^2+3*x+9*x*z+12*x*y+4*x^2]\n",
       13},
      {"random-4",
       head + "[9+2*z+11*z^2+4*y+2*y*z+2*y^2+7*x+7*x*z+3*x^2,5+8*z+7*z^2+8*y*z+4*y^2+10*x+1*x*z,"
              "6+3*z+3*z^2+9*y+4*y^2+9*x+2*x*y+9*x^2,9+5*z+12*z^2+2*y+4*y*z+11*x+10*x^2]\n",
       13},
  };
  const std::vector<std::string> vars{"x", "y", "z"};
  const ref::Order o{3, 1, false};
  for (const TwoLastCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string input = temp(std::string(c.label) + ".txt");
    write_file(input, c.input);
    const ProgramResult r = run_program(kModp, {"-quiet", "-lextri", "-read", input});
    const std::vector<ref::Poly<ref::Zp>> system = system_of(input, vars, c.p, o);
    std::remove(input.c_str());
    ASSERT_EQ(r.status, 0) << r.out;
    expect_sets_hold_every_point_once(r.out, 0, system, vars, c.p, o);
  }
}

// The two fixtures modulo 65521 give the sets they gave before that refusal (in their comments).
TEST(ServeurLextriTwoLastVariables, FixturesGiveTheirSets) {
  const struct {
    const char* file;
    const char* sets;
  } cases[] = {
      {"server-lextri-two-last-vars.txt", "[[x,y^2+65520,z+1],[x^2+65520*x,y^2+65520,z+65520]]"},
      {"server-lextri-two-last-vars-b.txt", "[[x,y+1,z^2+65520],[x^2+65520*x,y+65520,z^2+65520]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ProgramResult r = run_program(kModp, {"-quiet", "-lextri", "-read", fault(c.file)});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, std::string(c.sets) + "\n");
  }
}

// ---- triangular decomposition of a basis that is not monic

/// A text input of one list in the blocks [first] [last] modulo p.
std::string text_input(const std::string& first, const std::string& last, std::uint64_t p,
                       const std::string& list) {
  return "#vars [" + first + "] [" + last + "]\n#coeffring modulo " + std::to_string(p) +
         "\n#list\n" + list + "\n";
}

struct NonMonicCase {
  const char* label;
  std::string first, last; ///< the variables of the two blocks
  std::vector<std::string> vars;
  std::uint64_t p;
  std::string basis; ///< a basis in the block order, members scaled by constants other than one
};

// An input that is a basis already is decomposed as it stands, and its members need not be
// monic. Under -lextri and -decomp, each of these gives sets that hold every point once, as
// separate code finds them: the fault's fixture (four points modulo 7, its tail b^2 to reduce by
// 3b + 6b^2), shape bases whose tails hold powers of the last variable to reduce, with one and
// with two first-block variables (y^3 - y and z^3 - z scaled), small-3 scaled (it splits), a
// basis whose last-block member reduces nothing, and a basis that is not reduced (two members
// in the last variable alone). Once the first three ended with "Reduce by a non monic polynomial
// !" (status 3), the fourth came back with 2y^2 + 5 in its set, and the last was refused as a
// last block without one polynomial per variable.
TEST(ServeurLextriNonMonicBasis, SetsHoldEveryPointOnce) {
  const NonMonicCase cases[] = {
      {"fixture", "a", "b", {"a", "b"}, 7, "[5*b+b^2+2*a+6*a^2, 3*b+6*b^2]"},
      {"shape", "x", "y", {"x", "y"}, 13, "[4*y^3+9*y, 6*x+12*y^3+6*y]"},
      {"shape-two-first",
       "x,y",
       "z",
       {"x", "y", "z"},
       7,
       "[2*x+z^3+3*z, 4*y+5*z^4+z^2+6, 3*z^3+4*z]"},
      {"split", "x", "y", {"x", "y"}, 13, "[3*y^2+10, 5*x*y+8*x, 12*x^2+x]"},
      {"last-reduces-nothing", "x", "y", {"x", "y"}, 7, "[2*y^2+5, 3*x+4*y]"},
      // A basis already, not reduced: b^3 - 2b is a multiple of 2b^2 + b modulo 7.
      {"not-reduced", "a", "b", {"a", "b"}, 7, "[a^2+5*a+6*b, 2*b^2+b, b^3-2*b]"},
  };
  for (const NonMonicCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string input = temp(std::string("non-monic-") + c.label + ".txt");
    write_file(input, text_input(c.first, c.last, c.p, c.basis));
    const int first = static_cast<int>(std::count(c.first.begin(), c.first.end(), ',')) + 1;
    const ref::Order o{static_cast<int>(c.vars.size()), first, false};
    const std::vector<ref::Poly<ref::Zp>> system = system_of(input, c.vars, c.p, o);
    for (const char* option : {"-lextri", "-decomp"}) {
      SCOPED_TRACE(option);
      const ProgramResult r = run_program(kModp, {"-quiet", option, "-read", input});
      ASSERT_EQ(r.status, 0) << r.out;
      expect_sets_hold_every_point_once(r.out, 0, system, c.vars, c.p, o);
    }
    std::remove(input.c_str());
  }
}

// The message-file run takes the same road: a peer asks the basis of the fixture's system, sends
// the system itself as a list (a basis that is not monic) and, after QUIT, asks its
// decomposition (82). Once that ended with "Reduce by a non monic polynomial !".
TEST(ServeurLextriNonMonicBasis, FileRunDecomposesTheListAsItStands) {
  using qov::test::cat;
  using qov::test::list_bytes;
  using qov::test::word;
  const std::vector<std::string> vars{"a", "b"};
  const std::uint64_t p = 7;
  const ref::Order o{2, 1, false};
  const std::vector<ref::IntPoly> basis{ref::parse_poly("6*a^2+2*a+b^2+5*b", vars),
                                        ref::parse_poly("6*b^2+3*b", vars)};
  const qov::test::Bytes bytes =
      cat({word(MSG_WZ_set_module), word(7), word(MSG_WZ_set_nb_block), word(2), word(1),
           word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0), list_bytes(basis, true, p),
           list_bytes(basis, true, p), word(MSG_WZ_QUIT), word(MSG_WZ_LEXTRI)});
  const std::string path = temp("non-monic.msg");
  write_file(path, std::string(bytes.begin(), bytes.end()));
  const ProgramResult r = run_program(kModp, {"-quiet", "-file", path});
  std::remove(path.c_str());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::size_t sets = r.out.find("Output: [[");
  ASSERT_NE(sets, std::string::npos) << r.out;
  std::vector<ref::Poly<ref::Zp>> system;
  for (const ref::IntPoly& f : basis)
    system.push_back(ref::convert(ref::Zp{p}, o, f));
  expect_sets_hold_every_point_once(r.out, sets, system, vars, p, o);
}

// Where the decomposition cannot start or go on, the refusal says what it met and the way out:
// a zero-dimensional basis with other than one polynomial per last-block variable in them alone
// (katsura-3 in [u0,u1] [u2,u3] has four, katsura-4 in [v0,v1,v2] [v3,v4] six, and three for
// [x - y, y^2 - y, z^2 - z, y*z]) opens with the decomposition's own words on the count, then
// says what it needs and the way out on the next line, as "Cannot find an inverse !" does (once
// it had the count alone, and then the explanation alone); an inversion that meets a leading
// coefficient vanishing on a factor of a later polynomial (z modulo z^2 - z), one whose remainder
// leaves the later variables (z^2 - y is not triangular in y, z), and one whose variable has no
// polynomial of its own after it (eight points: y + z modulo y^2 - 1, z^3 - z). The last two used
// to take memory without bound. A system that is not zero-dimensional is told it needs one.
TEST(ServeurLextriRefusal, LastBlocksTheDecompositionCannotUse) {
  const std::string way_out = "With all but one variable in the first block (#vars [x1,...,xk] "
                              "[xn]) the decomposition of a zero-dimensional system always goes "
                              "through\n";
  const auto no_start = [&](int found, int needed) {
    return "#error (fatal): The already computed triangular set is not valid size is " +
           std::to_string(found) + " and should be " + std::to_string(needed) +
           "!\nThe triangular decomposition cannot start from this system's basis: it needs one "
           "polynomial in the last block's variables alone per last-block variable, a triangular "
           "set. " +
           way_out;
  };
  const std::string go_on = "#error (fatal): The triangular decomposition cannot go on: ";
  const std::string zero_dim = "The triangular decomposition needs a zero-dimensional system: a "
                               "variable has no power among the leading monomials of this "
                               "system's basis\n";
  const std::string katsura_4 = "#vars [v0,v1,v2] [v3,v4]\n#list\n"
                                "[v0+2*v1+2*v2+2*v3+2*v4-1,\n"
                                "v0^2+2*v1^2+2*v2^2+2*v3^2+2*v4^2-v0,\n"
                                "2*v0*v1+2*v1*v2+2*v2*v3+2*v3*v4-v1,\n"
                                "v1^2+2*v0*v2+2*v1*v3+2*v2*v4-v2,\n"
                                "2*v1*v2+2*v0*v3+2*v1*v4-v3]\n";
  const std::string xyz = "#vars [x] [y,z]\n#list\n";
  const struct {
    std::string input; ///< a file of tests/data/faults/ or a text input
    std::string message;
  } cases[] = {
      {"server-lextri-two-variable-block.txt", no_start(4, 2)},
      {katsura_4, no_start(6, 2)},
      {xyz + "[x-y, y^2-y, z^2-z, y*z]\n", no_start(3, 2)},
      {xyz + "[y^2-1, z^2-z, x*y*z-x*z, x^2-x]\n",
       go_on +
           "inverting a leading coefficient modulo the last block's polynomials meets a zero "
           "divisor modulo their later variables, which it cannot split. " +
           way_out},
      {xyz + "[y^2-1, z^2-y, x*z-x, x^2-x]\n",
       go_on +
           "inverting a leading coefficient modulo the last block's polynomials is not a "
           "division in one variable over the later ones (they are not triangular in the "
           "block's variable order), and would not end. " +
           way_out},
      {"server-lextri-initial-in-two-variables.txt",
       "#error (fatal): Cannot find an inverse !\n" + way_out},
      {"server-lextri-cyclic-4-two-blocks.txt",
       "#error (fatal): Cannot find an inverse !\n" + zero_dim},
      {"#vars [x] [y]\n#list\n[x*y]\n", "#error (fatal): " + zero_dim},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    std::string input = c.input;
    if (input[0] == '#') {
      input = temp("refused-" + std::to_string(k++) + ".txt");
      write_file(input, c.input);
    } else {
      input = fault(input);
    }
    for (const bool quiet : {true, false}) {
      std::vector<std::string> args{"-lextri", "-read", input};
      if (quiet)
        args.insert(args.begin(), "-quiet");
      const ProgramResult r = run_program(kModp, args);
      EXPECT_EQ(r.status, 3) << r.out;
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
      if (c.message.find("already computed") == std::string::npos) {
        EXPECT_EQ(r.out.find("already computed"), std::string::npos) << r.out;
      }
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

// ---- the two-level decomposition (-split and its variants)

/// The variants of the two-level decomposition.
const std::vector<std::vector<std::string>> kSplitVariants = {
    {"-split"}, {"-split-one"}, {"-split-simple"}, {"-split-save"}, {"-split", "-mini"}};

/// A quiet prime-field run of a variant of the two-level decomposition on the text input.
ProgramResult run_split(const std::vector<std::string>& variant, const std::string& input) {
  std::vector<std::string> args{"-quiet"};
  args.insert(args.end(), variant.begin(), variant.end());
  args.insert(args.end(), {"-read", input});
  return run_program(kModp, args);
}

/// A text of a random polynomial of up to three terms of degree at most two in vars, modulo p.
std::string random_poly(std::mt19937& gen, const std::vector<std::string>& vars, std::uint64_t p) {
  std::string text;
  std::uniform_int_distribution<std::uint64_t> coef(1, p - 1);
  std::uniform_int_distribution<std::size_t> var(0, vars.size());
  for (int t = 0; t < 3; ++t) {
    text += (t ? "+" : "") + std::to_string(coef(gen));
    for (int k = 0; k < 2; ++k)
      if (const std::size_t v = var(gen); v < vars.size())
        text += "*" + vars[v];
  }
  return text;
}

/// Every combination of the two-level decomposition's options: the variant, -mini,
/// -avoid-first-split, the cut files (none, -pipe alone, -cut alone, both) and the graph lines.
std::vector<std::vector<std::string>> split_combinations() {
  std::vector<std::vector<std::string>> out;
  for (const char* variant : {"-split", "-split-one", "-split-simple", "-split-save"})
    for (const bool mini : {false, true})
      for (const bool avoid : {false, true})
        for (const std::vector<std::string>& cut : std::vector<std::vector<std::string>>{
                 {}, {"-pipe"}, {"-cut", "c%d.txt"}, {"-cut", "c%d.txt", "-pipe"}})
          for (const bool graph : {false, true}) {
            std::vector<std::string> args{variant};
            if (mini)
              args.push_back("-mini");
            if (avoid)
              args.push_back("-avoid-first-split");
            args.insert(args.end(), cut.begin(), cut.end());
            if (graph)
              args.insert(args.end(), {"-graph", "g", "G"});
            out.push_back(args);
          }
  return out;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words)
    out += (out.empty() ? "" : " ") + w;
  return out;
}

bool has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

/// The cut files (c*.txt) of dir, in name order.
std::vector<std::string> cut_files(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == 'c' && name.ends_with(".txt"))
      out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

/// The text without its comment lines (those of the input, which the run echoes, and the time).
std::string without_comments(const std::string& text) {
  std::string out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#C", 0) != 0)
      out += line + "\n";
  return out;
}

struct SplitSystem {
  std::string label;
  std::string text; ///< a whole text input
  std::vector<std::string> vars;
  std::uint64_t p;
};

/// GF(p) (degree 1) or GF(p^2) = GF(p)[i] / (i^2 - r), r the least non-square modulo the odd
/// prime p: the small extension where a set shows zeros over the closure that GF(p) has not.
class SmallField {
public:
  struct E {
    std::uint64_t a = 0, b = 0; ///< a + b i
    auto operator<=>(const E&) const = default;
  };
  SmallField(std::uint64_t p, int degree) : p_(p), degree_(degree) {
    std::vector<bool> square(p, false);
    for (std::uint64_t x = 0; x < p; ++x)
      square[x * x % p] = true;
    while (square[r_])
      ++r_;
  }
  [[nodiscard]] std::uint64_t size() const { return degree_ == 1 ? p_ : p_ * p_; }
  [[nodiscard]] E element(std::uint64_t index) const { return {index % p_, index / p_}; }
  [[nodiscard]] E mul(E x, E y) const {
    return {(x.a * y.a + x.b * y.b % p_ * r_) % p_, (x.a * y.b + x.b * y.a) % p_};
  }
  /// f at the point, its coefficients in GF(p).
  [[nodiscard]] bool vanishes(const ref::Poly<ref::Zp>& f, const std::vector<E>& point) const {
    E sum;
    for (const auto& [e, c] : f.terms) {
      E t{c, 0};
      for (std::size_t v = 0; v < point.size(); ++v)
        for (int k = 0; k < e[v]; ++k)
          t = mul(t, point[v]);
      sum = {(sum.a + t.a) % p_, (sum.b + t.b) % p_};
    }
    return sum == E{};
  }

private:
  std::uint64_t p_;
  int degree_;
  std::uint64_t r_ = 1;
};

using Point = std::vector<SmallField::E>;

/// The points of F^n where every polynomial of f vanishes, in order. Values are tried for the
/// variables from the last one back, and each polynomial is checked once the variables from its
/// first one on have theirs, so a set with members in the last variables prunes early.
std::vector<Point> zeros_over(const SmallField& F, const std::vector<ref::Poly<ref::Zp>>& f,
                              std::size_t n) {
  std::vector<std::vector<const ref::Poly<ref::Zp>*>> checked_at(n + 1);
  for (const auto& g : f) {
    std::size_t first = n;
    for (const auto& [e, c] : g.terms)
      for (std::size_t v = 0; v < n; ++v)
        if (e[v] != 0)
          first = std::min(first, v);
    checked_at[first].push_back(&g);
  }
  std::vector<Point> out;
  Point point(n);
  const auto holds = [&](std::size_t v) {
    return std::all_of(checked_at[v].begin(), checked_at[v].end(),
                       [&](const ref::Poly<ref::Zp>* g) { return F.vanishes(*g, point); });
  };
  const auto assign = [&](auto& self, std::size_t v) -> void {
    if (v == 0) {
      out.push_back(point);
      return;
    }
    for (std::uint64_t x = 0; x < F.size(); ++x) {
      point[v - 1] = F.element(x);
      if (holds(v - 1))
        self(self, v - 1);
    }
    point[v - 1] = {};
  };
  if (holds(n))
    assign(assign, n);
  std::sort(out.begin(), out.end());
  return out;
}

/// Whether 1 lies in the ideal of f, by a plain Buchberger algorithm (the product criterion
/// alone), separate from the servers' code: the system has no zero over the closure.
bool unit_ideal(const ref::Zp& k, const ref::Order& o, const std::vector<ref::Poly<ref::Zp>>& f) {
  std::vector<ref::Poly<ref::Zp>> g;
  for (const auto& h : f)
    if (!h.is_zero())
      g.push_back(ref::monic(k, h));
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t j = 1; j < g.size(); ++j)
    for (std::size_t i = 0; i < j; ++i)
      pairs.emplace_back(i, j);
  const auto constant = [](const ref::Poly<ref::Zp>& h) {
    const ref::Exps& e = h.terms.front().first;
    return std::all_of(e.begin(), e.end(), [](int x) { return x == 0; });
  };
  while (!pairs.empty()) {
    if (std::any_of(g.begin(), g.end(), constant))
      return true;
    const auto [i, j] = pairs.back();
    pairs.pop_back();
    const ref::Exps& a = g[i].terms.front().first;
    const ref::Exps& b = g[j].terms.front().first;
    bool coprime = true;
    for (std::size_t v = 0; v < a.size(); ++v)
      coprime = coprime && (a[v] == 0 || b[v] == 0);
    if (coprime)
      continue;
    ref::Poly<ref::Zp> h = ref::normal_form(k, o, ref::s_poly(k, o, g[i], g[j]), g);
    if (h.is_zero())
      continue;
    g.push_back(ref::monic(k, h));
    for (std::size_t t = 0; t + 1 < g.size(); ++t)
      pairs.emplace_back(t, g.size() - 1);
  }
  return std::any_of(g.begin(), g.end(), constant);
}

/// Whether g vanishes on every zero over the closure of the triangular set T: T's leading
/// monomials are coprime powers, so it is a basis whose quotient has the product d of their
/// degrees as dimension, and g vanishes there when g^m reduces to zero modulo T for m >= d.
bool nilpotent_modulo(const ref::Zp& k, const ref::Order& o, const ref::Poly<ref::Zp>& g,
                      const std::vector<ref::Poly<ref::Zp>>& T) {
  int d = 1;
  for (const auto& t : T)
    for (int e : t.terms.front().first)
      d *= std::max(e, 1);
  ref::Poly<ref::Zp> h = ref::normal_form(k, o, g, T);
  for (int m = 1; m < d && !h.is_zero(); m *= 2)
    h = ref::normal_form(k, o, ref::mul(k, o, h, h), T);
  return h.is_zero();
}

/// The zeros, over GF(p) and over GF(p^2), of a system or of the set of a cut file.
struct ZeroSets {
  std::vector<Point> base, extension;
};

ZeroSets zero_sets(const std::vector<ref::Poly<ref::Zp>>& f, std::size_t n, std::uint64_t p) {
  return {zeros_over(SmallField(p, 1), f, n), zeros_over(SmallField(p, 2), f, n)};
}

/// Runs sys through every combination of split_combinations. The answer printed is always [] (no
/// set): each run must be refused (status 3, one fatal line besides comments, two where a list
/// to decompose has no triangular set in its last block and the way out follows; no cut file), or
/// have shown its components in cut files, which only -cut with -pipe writes; a system without
/// solutions (1 in its ideal, as separate code finds) may also be answered [] with none. The sets
/// of the files, read back, have as zeros the system's: together all of them and no other, over
/// GF(p) and over GF(p^2), found by trying every point; a set whose file says TRIANG is a
/// triangular set on whose zeros over the closure every polynomial of the system vanishes. The
/// counts of refusals of an empty first level and of runs that wrote cut files are added up.
void expect_refusal_or_points(const SplitSystem& sys, int& empty_first_level, int& with_files) {
  SCOPED_TRACE(sys.label + ": " + sys.text);
  const std::string dir = fresh_dir("split-" + sys.label);
  write_file(dir + "/in.txt", sys.text);
  const std::size_t n = sys.vars.size();
  const ref::Order o{static_cast<int>(n), static_cast<int>(n) - 2, false};
  const ref::Zp k{sys.p};
  const std::vector<ref::Poly<ref::Zp>> system = system_of(dir + "/in.txt", sys.vars, sys.p, o);
  const bool unit = unit_ideal(k, o, system);
  const ZeroSets points = zero_sets(system, n, sys.p);
  ASSERT_EQ(unit, points.extension.empty()) << "zeros outside GF(p^2): pick another system";
  std::map<std::string, ZeroSets> known; // the zeros of each set read, by its text
  for (const std::vector<std::string>& options : split_combinations()) {
    SCOPED_TRACE(joined(options));
    std::filesystem::remove(dir + "/g");
    for (const std::string& file : cut_files(dir))
      std::filesystem::remove(file);
    std::vector<std::string> args{"-quiet"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-read", "in.txt"});
    const ProgramResult r = run_in(dir, kModp, args);
    const std::vector<std::string> files = cut_files(dir);
    const std::string out = without_comments(r.out);
    if (r.status == 3) {
      EXPECT_EQ(out.rfind("#error (fatal): ", 0), 0u) << r.out;
      const bool no_start = out.find("The already computed triangular set is not valid") == 16;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), no_start ? 2 : 1) << r.out;
      if (no_start) {
        EXPECT_NE(
            out.find("!\nThe two-level decomposition (-split and its variants) cannot go on: "),
            std::string::npos)
            << r.out;
      }
      EXPECT_TRUE(files.empty()) << "a refusal that left a cut file";
      if (out.find("has nothing to decompose") != std::string::npos)
        ++empty_first_level;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(out, "[]\n");
    if (files.empty()) {
      EXPECT_TRUE(unit) << "[] with status 0, and no cut file";
      continue;
    }
    EXPECT_TRUE(has(options, "-cut") && has(options, "-pipe"));
    ++with_files;
    ZeroSets covered;
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      std::ifstream in(file);
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      const std::vector<ref::Poly<ref::Zp>> set = system_of(file, sys.vars, sys.p, o);
      const std::size_t properties = text.find("#properties [");
      ASSERT_NE(properties, std::string::npos) << text;
      const std::string header = text.substr(properties, text.find('\n', properties) - properties);
      if (header.find("TRIANG") != std::string::npos) {
        EXPECT_EQ(qov::test::triangular_report(k, o, {}, {set}, -1), "") << text;
        for (const auto& g : system)
          EXPECT_TRUE(nilpotent_modulo(k, o, g, set)) << text;
      }
      const std::string key = text.substr(text.find("#list"));
      if (!known.contains(key))
        known[key] = zero_sets(set, n, sys.p);
      const ZeroSets& own = known[key];
      for (const auto& point : own.base)
        EXPECT_TRUE(std::binary_search(points.base.begin(), points.base.end(), point)) << text;
      for (const auto& point : own.extension)
        EXPECT_TRUE(std::binary_search(points.extension.begin(), points.extension.end(), point))
            << text;
      covered.base.insert(covered.base.end(), own.base.begin(), own.base.end());
      covered.extension.insert(covered.extension.end(), own.extension.begin(), own.extension.end());
    }
    for (auto* zeros : {&covered.base, &covered.extension}) {
      std::sort(zeros->begin(), zeros->end());
      zeros->erase(std::unique(zeros->begin(), zeros->end()), zeros->end());
    }
    EXPECT_EQ(covered.base, points.base);
    EXPECT_EQ(covered.extension, points.extension);
  }
  std::filesystem::remove_all(dir);
}

/// The systems of the fault fixtures: one point, (1, 1, 2) modulo 7, in one block; the point
/// (1, 0, 0) of multiplicity 3 modulo 13, whose first level (b^2, b*c, c^2) has one component;
/// four points modulo 13 and no polynomial in b, c alone (an empty first level).
std::vector<SplitSystem> fixture_split_systems() {
  std::ifstream in(fault("server-split-empty-answer.txt"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {
      {"one-point",
       "#vars [a,b,c]\n#coeffring modulo 7\n#list\n[a-b, b-1, c-2]\n",
       {"a", "b", "c"},
       7},
      {"triple",
       "#vars [a] [b,c]\n#coeffring modulo 13\n#list\n[a-b-1, b^2, b*c, c^2]\n",
       {"a", "b", "c"},
       13},
      {"empty-first-level", text, {"a", "b", "c"}, 13},
  };
}

// Every combination of the options on the fixtures' systems, which have solutions: a refusal,
// or cut files with the system's points. Once -split-save -avoid-first-split, -mini -cut without
// -pipe and the other roads to no file answered [] with status 0, as if they had none.
TEST(ServeurSplit, EveryRoadRefusesOrShowsTheSystemsPoints) {
  int empty_first_level = 0;
  int with_files = 0;
  for (const SplitSystem& sys : fixture_split_systems())
    expect_refusal_or_points(sys, empty_first_level, with_files);
  // -mini -cut -pipe of the triple point (four variants, with and without -avoid-first-split
  // and the graph), and -split-save -avoid-first-split -cut -pipe of each system (with and
  // without the graph).
  EXPECT_EQ(with_files, 4 * 2 * 2 + 3 * 2);
  // The empty first level of the last system, on every road but -avoid-first-split without
  // -mini (four variants, four forms of cut files, with and without the graph).
  EXPECT_EQ(empty_first_level, 128 - 4 * 4 * 2);
}

/// Four random systems in vars (the first block all but the last two) modulo 7 with points in
/// GF(7), as separate code finds them by trying every point; every third system drawn has one
/// member in the last two variables alone (a first level that is not empty).
std::vector<SplitSystem> random_split_systems(const std::vector<std::string>& vars,
                                              std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::string header = "#vars [";
  for (std::size_t i = 0; i < vars.size(); ++i)
    header += vars[i] + (i + 3 == vars.size() ? "] [" : i + 1 == vars.size() ? "]\n" : ",");
  header += "#coeffring modulo 7\n";
  const std::vector<std::string> last(vars.end() - 2, vars.end());
  const int n = static_cast<int>(vars.size());
  const ref::Order o{n, n - 2, false};
  std::vector<SplitSystem> systems;
  for (int k = 0; systems.size() < 4; ++k) {
    std::string list = "#list\n[";
    for (std::size_t i = 0; i < vars.size(); ++i)
      list += (i ? ", " : "") + random_poly(gen, i == 0 && k % 3 == 0 ? last : vars, 7);
    list += "]\n";
    std::vector<ref::Poly<ref::Zp>> polys;
    for (const std::string& item : list_items(list, 0))
      polys.push_back(ref::convert(ref::Zp{7}, o, ref::parse_poly(item, vars)));
    if (!zeros(polys, vars.size(), 7).empty())
      systems.push_back({std::to_string(n) + "-" + std::to_string(k), header + list, vars, 7});
  }
  return systems;
}

// Random systems of three and of four variables with solutions (the seed is printed): every
// combination of the options gives a refusal or cut files with the system's points. Once about
// one system in ten answered [] on -split itself, and more on the other roads.
TEST(ServeurSplit, RandomSystemsOfThreeVariablesAreNeverAnsweredWithNone) {
  const std::uint32_t seed = 20261219;
  SCOPED_TRACE("seed " + std::to_string(seed));
  int empty_first_level = 0;
  int with_files = 0;
  for (const SplitSystem& sys : random_split_systems({"a", "b", "c"}, seed))
    expect_refusal_or_points(sys, empty_first_level, with_files);
  // Some have an empty first level, and some roads write cut files.
  EXPECT_GE(empty_first_level, 96);
  EXPECT_GT(with_files, 0);
}

TEST(ServeurSplit, RandomSystemsOfFourVariablesAreNeverAnsweredWithNone) {
  const std::uint32_t seed = 20261220;
  SCOPED_TRACE("seed " + std::to_string(seed));
  int empty_first_level = 0;
  int with_files = 0;
  for (const SplitSystem& sys : random_split_systems({"a", "b", "c", "d"}, seed))
    expect_refusal_or_points(sys, empty_first_level, with_files);
  EXPECT_GE(empty_first_level, 96);
  EXPECT_GT(with_files, 0);
}

// Systems whose polynomials in the last two variables make a multiple point (b^2, b*c, c^2 and
// its neighbours), with and without solutions, through every combination: a refusal, or cut
// files whose sets hold the system's zeros, over GF(p) and GF(p^2), and no other. Once the
// second level of -mini wrote the first as [a^2+12,b^2,b*c,c^2] (a = -1 too), gave the systems
// without solutions a set with zeros (the two modulo 7 have them in GF(49) alone), said TRIANG
// of every set, and ended the one with a*c - b with SIGSEGV. The last system is not
// zero-dimensional (a is free where c = 0) and its second level splits in two sets, which hold
// its zeros as they are.
TEST(ServeurSplit, MultiplePointsGetTheSystemsZerosInTheirCutFiles) {
  const std::string head13 = "#vars [a] [b,c]\n#coeffring modulo 13\n#list\n";
  const std::string head7 = "#vars [a] [b,c]\n#coeffring modulo 7\n#list\n";
  const std::vector<std::string> vars{"a", "b", "c"};
  const std::vector<SplitSystem> systems = {
      {"one-zero", head13 + "[b^2, b*c, c^2, a^2-1, a^2+a+c-2]\n", vars, 13},
      {"kept", head13 + "[b^2, b*c, c^2, a-b]\n", vars, 13},
      {"split-on-c", head13 + "[b^2, b*c, c^2, a*c-b, a^2-1]\n", vars, 13},
      {"none-1", head13 + "[b^2, b*c, c^2, a-1, a+b-3]\n", vars, 13},
      {"none-2", head13 + "[b^2, b*c, c^2, a-1, a*c-1]\n", vars, 13},
      {"none-3", head13 + "[b*c, c^2, b^2-c, a-1, a-2]\n", vars, 13},
      {"extension", head7 + "[b^2, b*c, c^2, a^3-a^2+a-1, a^3+c-1]\n", vars, 7},
      {"none-extension", head7 + "[b^2, b*c, c^2, a^2+1, a^2+a+1]\n", vars, 7},
      {"two-sets", head7 + "[c^3-c, b^2+b-2*c^2+c+1, b*c+b-2*c^2+c+3, a*c+4*b+2*c+5]\n", vars, 7},
  };
  int empty_first_level = 0;
  int with_files = 0;
  for (const SplitSystem& sys : systems)
    expect_refusal_or_points(sys, empty_first_level, with_files);
  EXPECT_EQ(empty_first_level, 0);
  EXPECT_GT(with_files, 0);
}

/// The text of the file at path ("" when there is none).
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A cut file of a -split run modulo p in #vars [a] [b,c] (the order's name counts the names of
/// each group, not the placeholders -split adds), with its degree, its properties and its set.
std::string cut_file(std::uint64_t p, int degree, const std::string& properties,
                     const std::string& set) {
  return "#C Generated by Vm2 (Oskel)\n#vars [a] [b,c]\n\n#coeffring modulo " + std::to_string(p) +
         "\n#C Dimension: 0, Degree: " + std::to_string(degree) + "\n#properties [GB, DRLDRL(1,2)" +
         properties + "]\n\n#list\n\n" + set + "\n";
}

// The cut files of -mini, worked by hand. b^2, b*c, c^2 with a - b: the set that came out
// before, which holds the system, now without TRIANG. With a^2 - 1 and a^2 + a + c - 2, c is 0
// and a is 1: the triangular set [a-1, b^2, c] (a^2 - 1 alone had a = -1 too), a basis that
// replaced the set, so TRIANG once, without -mini's name of its own sets. Modulo 32003,
// the double point (4, 4) with a = -1 only (a^2 - 2a - 3 alone had a = 3 too). A system without
// solutions writes no file and answers []. Every variant of -split and the graph give the same
// files.
TEST(ServeurSplit, CutFilesOfMultiplePointsByHand) {
  const struct {
    std::uint64_t p;
    const char* list;
    std::string file; ///< c1.1.txt, "" for none
  } cases[] = {
      {13, "[b^2, b*c, c^2, a-b]", cut_file(13, 3, "", "[a+12*b,b^2,b*c,c^2]")},
      {13, "[b^2, b*c, c^2, a^2-1, a^2+a+c-2]", cut_file(13, 2, ", TRIANG", "[a+12,b^2,c]")},
      {32003,
       "[b*c-4*b-4*c+16, a^2-2*a-3, c^2-8*c+16, b^2-8*b+16, 3*a^2+3*a*b+3*a*c+4*a+3*b+3*c+1]",
       cut_file(32003, 3, "", "[a+1,b^2+31995*b+16,b*c+31999*b+31999*c+16,c^2+31995*c+16]")},
      {13, "[b^2, b*c, c^2, a-1, a+b-3]", ""},
  };
  const std::string dir = fresh_dir("by-hand");
  for (const auto& c : cases)
    for (const char* variant : {"-split", "-split-one", "-split-simple", "-split-save"})
      for (const bool graph : {false, true}) {
        SCOPED_TRACE(std::string(c.list) + " " + variant + (graph ? " -graph" : ""));
        write_file(dir + "/in.txt", "#vars [a] [b,c]\n#coeffring modulo " + std::to_string(c.p) +
                                        "\n#list\n" + c.list + "\n");
        for (const std::string& file : cut_files(dir))
          std::filesystem::remove(file);
        std::vector<std::string> args{"-quiet", variant, "-mini", "-cut", "c%d.txt", "-pipe"};
        if (graph)
          args.insert(args.end(), {"-graph", "g", "G"});
        args.insert(args.end(), {"-read", "in.txt"});
        const ProgramResult r = run_in(dir, kModp, args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "[]\n");
        EXPECT_EQ(qov::test::mask_times(r.err), "#C Time for decomposing T sec\n");
        EXPECT_EQ(file_text(dir + "/c1.1.txt"), c.file);
        EXPECT_EQ(cut_files(dir).size(), c.file.empty() ? 0u : 1u);
      }
  // -split-save -avoid-first-split writes the system as it stands: with a member that is not
  // monic, it is no triangular set. Led by b, c and a, it is a basis, not reduced (a's member
  // holds b), where it once said GB. A system without solutions (led by powers, but of a twice)
  // writes no file; once it wrote one that said GB of it.
  const struct {
    const char* vars;
    std::uint64_t p;
    const char* list;
    const char* properties; ///< nullptr: no cut file
    const char* set;
  } saved[] = {
      {"[a] [b,c]", 13, "[b-1, c-2, a-1, a-2]", nullptr, nullptr},
      {"[a,b,c]", 7, "[2*a-2*b, b-1, c-2]", "GBNR, DRLDRL(3,0)]", "[b+6,c+5,2*a+5*b]"},
      {"[a,b,c]", 7, "[a-b, b-1, c-2]", "GBNR, DRLDRL(3,0), TRIANG]", "[b+6,c+5,a+6*b]"},
  };
  for (const auto& c : saved) {
    SCOPED_TRACE(c.list);
    std::filesystem::remove(dir + "/c1.txt");
    write_file(dir + "/in.txt", std::string("#vars ") + c.vars + "\n#coeffring modulo " +
                                    std::to_string(c.p) + "\n#list\n" + c.list + "\n");
    const ProgramResult r = run_in(dir, kModp,
                                   {"-quiet", "-split-save", "-avoid-first-split", "-cut",
                                    "c%d.txt", "-pipe", "-read", "in.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "[]\n");
    if (!c.properties) {
      EXPECT_TRUE(cut_files(dir).empty());
      continue;
    }
    const std::string file = file_text(dir + "/c1.txt");
    EXPECT_NE(
        file.find(std::string("#properties [") + c.properties + "\n\n#list\n\n" + c.set + "\n"),
        std::string::npos)
        << file;
  }
  std::filesystem::remove_all(dir);
}

// -split-save -avoid-first-split with cut files writes no file for a system without solutions
// (1 in its ideal, as separate code finds), whether its first level shows it ([1]) or only the
// system together does, as it stands or without the first level's basis, and answers [] with
// status 0; once cut1.txt held the system (or [1]) under GB. Its graph is the one drawn without
// cut files. The system's twin with solutions still writes its file.
TEST(ServeurSplit, SplitSaveWritesNoCutFileForASystemWithoutSolutions) {
  const struct {
    const char* vars;
    std::uint64_t p;
    const char* list;
    bool solutions;
  } cases[] = {
      {"[a,b]", 5, "[2*a*b+a+b^2+b, 3*a^2+3*a*b+4*a+2*b^2+3*b+4, 3*a^2+4*a*b+4*a+b^2]", false},
      {"[a] [b,c]", 13, "[b-1, c-2, a-1, a-2]", false},
      {"[a] [b,c]", 13, "[b-1, c-2, a*b-1, a-2]", false},
      {"[a] [b,c]", 13, "[b-1, c-2, a*b-1, a-1]", true},
  };
  const std::string dir = fresh_dir("save-none");
  for (const auto& c : cases) {
    write_file(dir + "/in.txt", std::string("#vars ") + c.vars + "\n#coeffring modulo " +
                                    std::to_string(c.p) + "\n#list\n" + c.list + "\n");
    std::vector<std::string> vars{"a", "b"};
    if (std::string(c.vars).find('c') != std::string::npos)
      vars.push_back("c");
    const ref::Order o{static_cast<int>(vars.size()), 0, false};
    ASSERT_EQ(unit_ideal(ref::Zp{c.p}, o, system_of(dir + "/in.txt", vars, c.p, o)), !c.solutions);
    for (const bool avoid_basis : {false, true})
      for (const bool graph : {false, true}) {
        SCOPED_TRACE(std::string(c.list) + (avoid_basis ? " -avoid-first-gbasis" : "") +
                     (graph ? " -graph" : ""));
        std::vector<std::string> args{"-quiet", "-split-save", "-avoid-first-split"};
        if (avoid_basis)
          args.push_back("-avoid-first-gbasis");
        if (graph)
          args.insert(args.end(), {"-graph", "g", "G"});
        args.insert(args.end(), {"-read", "in.txt"});
        std::filesystem::remove(dir + "/g");
        const ProgramResult uncut = run_in(dir, kModp, args);
        const std::string uncut_graph = file_text(dir + "/g");
        std::filesystem::remove(dir + "/g");
        args.insert(args.end() - 2, {"-cut", "c%d.txt", "-pipe"});
        const ProgramResult r = run_in(dir, kModp, args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "[]\n");
        // The first level's basis shows its progress there ("x1x2").
        EXPECT_TRUE(qov::test::mask_times(r.err).ends_with("#C Time for decomposing T sec\n"))
            << r.err;
        EXPECT_EQ(cut_files(dir).size(), c.solutions ? 1u : 0u);
        if (graph) {
          EXPECT_EQ(uncut.status, c.solutions ? 3 : 0) << uncut.out;
          EXPECT_EQ(file_text(dir + "/g"), uncut_graph);
          EXPECT_NE(uncut_graph, "");
        }
        for (const std::string& file : cut_files(dir))
          std::filesystem::remove(file);
      }
  }
  std::filesystem::remove_all(dir);
}

// -mini without cut files (-cut with -pipe) and without a graph refuses a system with solutions
// before its second level: once it ran that level first, which ended this system with SIGSEGV.
// A system without solutions still answers [].
TEST(ServeurSplit, MiniWithoutCutFilesRefusesBeforeTheSecondLevel) {
  const std::string dir = fresh_dir("mini-early");
  const std::string refusal =
      "#error (fatal): The two-level decomposition (-split and its variants) shows its "
      "components only in cut files (-cut with -pipe), and this run wrote none: it would answer "
      "[], as for a system without solutions, and this one has some. Decompose it with -lextri "
      "instead. With all but one variable in the first block (#vars [x1,...,xk] [xn]) the "
      "decomposition of a zero-dimensional system always goes through\n";
  const struct {
    const char* list;
    const char* out;
  } cases[] = {
      {"[b^2, b*c, c^2, a*c-b, a^2-1]", refusal.c_str()},
      {"[b^2, b*c, c^2, a*c, a^2-1]", refusal.c_str()},
      {"[b^2, b*c, c^2, a-1, a+b-3]", "[]\n#C Time for decomposing T sec\n"},
  };
  for (const auto& c : cases)
    for (const std::vector<std::string>& road :
         std::vector<std::vector<std::string>>{{"-split", "-mini"},
                                               {"-split-one", "-mini", "-cut", "c%d.txt"},
                                               {"-split-save", "-mini", "-pipe"}}) {
      SCOPED_TRACE(std::string(c.list) + " " + joined(road));
      write_file(dir + "/in.txt",
                 std::string("#vars [a] [b,c]\n#coeffring modulo 13\n#list\n") + c.list + "\n");
      std::vector<std::string> args{"-quiet"};
      args.insert(args.end(), road.begin(), road.end());
      args.insert(args.end(), {"-read", "in.txt"});
      const ProgramResult r = run_in(dir, kModp, args);
      const bool refused = c.out == refusal.c_str();
      EXPECT_EQ(r.status, refused ? 3 : 0);
      if (has(road, "-pipe") && !refused)
        EXPECT_EQ(qov::test::mask_times(r.out + r.err), "[]\n#C Time for decomposing T sec\n");
      else
        EXPECT_EQ(qov::test::mask_times(r.out), c.out);
      EXPECT_TRUE(cut_files(dir).empty());
    }
  std::filesystem::remove_all(dir);
}

// -lextri and -decomp with -cut write their sets to cut files under -pipe alone. Without it, a
// system with solutions (twelve, in one set) ends with the way out and no file, after its graph
// under -graph; a system without solutions answers []. Once both answered [] with status 0 for
// the first, as if it had none. With -pipe the file comes out as before.
TEST(ServeurLextriCut, WithoutPipeASystemWithSolutionsIsRefused) {
  const std::string dir = fresh_dir("lextri-cut");
  write_file(dir + "/some.txt", "#vars [x,y] [z]\n#coeffring modulo 101\n#list\n"
                                "[x^2-y-z, y^2-3*z+1, z^3-5*y+2]\n");
  write_file(dir + "/none.txt", "#vars [x,y] [z]\n#coeffring modulo 101\n#list\n"
                                "[x^2-y-z, y-1, y-z, z^3-5*y+2]\n");
  const std::string refusal =
      "#error (fatal): The triangular decomposition with -cut shows its sets only in cut files, "
      "which it writes under -pipe alone: this run would write none and answer [], as for a "
      "system without solutions, and this one has some. Add -pipe to write them, or leave out "
      "-cut to see the sets\n";
  const std::string set = "[x^2+20*z^3+100*z+40,y+20*z^3+40,z^6+4*z^3+26*z+29]";
  for (const char* action : {"-lextri", "-decomp"}) {
    SCOPED_TRACE(action);
    const ProgramResult plain = run_in(dir, kModp, {"-quiet", action, "-read", "some.txt"});
    EXPECT_EQ(plain.out, "[" + set + "]\n");
    const ProgramResult cut =
        run_in(dir, kModp, {"-quiet", action, "-cut", "comp%d.txt", "-read", "some.txt"});
    EXPECT_EQ(cut.status, 3);
    EXPECT_EQ(cut.out, refusal);
    EXPECT_FALSE(std::filesystem::exists(dir + "/comp1.txt"));
    std::filesystem::remove(dir + "/g");
    const ProgramResult graph =
        run_in(dir, kModp,
               {"-quiet", action, "-cut", "comp%d.txt", "-graph", "g", "G", "-read", "some.txt"});
    EXPECT_EQ(graph.status, 3);
    EXPECT_EQ(graph.out, refusal);
    EXPECT_EQ(file_text(dir + "/g"), "component G/1 0,12 green\n#C total degree 12\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/comp1.txt"));
    const ProgramResult none =
        run_in(dir, kModp, {"-quiet", action, "-cut", "comp%d.txt", "-read", "none.txt"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "[]\n");
    const ProgramResult piped =
        run_in(dir, kModp, {"-quiet", action, "-cut", "comp%d.txt", "-pipe", "-read", "some.txt"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_NE(file_text(dir + "/comp1.txt")
                  .find("#properties [GB, DRLDRL(2,1), TRIANG]\n\n#list\n\n" + set + "\n"),
              std::string::npos);
    std::filesystem::remove(dir + "/comp1.txt");
  }
  std::filesystem::remove_all(dir);
}

// The -file and sample runs decompose their basis as -lextri does: with -cut and without -pipe,
// which writes no cut file, a system with solutions is refused there too, where they answered
// "Output: []" with status 0, as if it had none; with -pipe the sets go to the files.
TEST(ServeurLextriCut, FileAndSampleRunsWithoutPipeRefuseASystemWithSolutions) {
  const std::string dir = fresh_dir("lextri-cut-runs");
  write_file(dir + "/some.txt", "#vars [x,y] [z]\n#coeffring modulo 101\n#list\n"
                                "[x^2-y-z, y^2-3*z+1, z^3-5*y+2]\n");
  const ProgramResult saved = run_in(dir, kModp, {"-quiet", "-save", "s.bin", "-read", "some.txt"});
  ASSERT_EQ(saved.status, 0) << saved.out;
  const std::string refusal =
      "#error (fatal): The triangular decomposition with -cut shows its sets only in cut files, "
      "which it writes under -pipe alone: this run would write none and answer [], as for a "
      "system without solutions, and this one has some. Add -pipe to write them, or leave out "
      "-cut to see the sets\n";
  const std::vector<std::vector<std::string>> runs = {{"-file", "s.bin"},
                                                      {"-lextri", "-file", "s.bin"},
                                                      {"-block", "2", "3"},
                                                      {"-decomp", "-block", "2", "3"}};
  for (const std::vector<std::string>& run : runs) {
    SCOPED_TRACE(joined(run));
    std::vector<std::string> args{"-quiet", "-cut", "comp%d.txt"};
    args.insert(args.end(), run.begin(), run.end());
    const ProgramResult cut = run_in(dir, kModp, args);
    EXPECT_EQ(cut.status, 3) << cut.out;
    ASSERT_GE(cut.out.size(), refusal.size());
    EXPECT_EQ(cut.out.substr(cut.out.size() - refusal.size()), refusal);
    EXPECT_FALSE(std::filesystem::exists(dir + "/comp1.txt"));
    args.insert(args.begin() + 1, "-pipe");
    const ProgramResult piped = run_in(dir, kModp, args);
    EXPECT_EQ(piped.status, 0) << piped.out;
    EXPECT_NE(file_text(dir + "/comp1.txt").find("#list\n\n["), std::string::npos);
    std::filesystem::remove(dir + "/comp1.txt");
  }
  std::filesystem::remove_all(dir);
}

// A -cut pattern that names no file (no %d) ends every decomposition road with "Invalid cut
// file: cut" (status 3) before the decomposition, whatever the system's sets and with or without
// -pipe, and the -file and sample runs before their basis (a positive-dimensional sample, which
// they do not decompose, too); under -pipe so does a pattern whose first file no folder can take
// ("Fichier NAME non ouvrable !"). Once the -file and sample runs printed their basis first (18 s
// for -kat 10), the positive-dimensional sample was not refused, and a folder that does not
// exist ended a run only at its first cut file, after the decomposition. Once -lextri, -decomp and
// -split-save -avoid-first-split of a system without solutions (1 in its ideal) answered [] with
// status 0, as did the -file run of its save, since they write no cut file for it; other roads
// ended with what they met first (a missing factorisation, a set they cannot start from, -cut
// without -pipe).
TEST(ServeurLextriCut, APatternThatNamesNoFileIsRefusedOnEveryRoad) {
  const std::string dir = fresh_dir("cut-pattern");
  write_file(dir + "/none.txt", "#vars [x,y]\n#coeffring modulo 7\n#list\n[x*y-1, x, y-2]\n");
  write_file(dir + "/some.txt", "#vars [a] [b,c]\n#coeffring modulo 13\n#list\n"
                                "[b-1, c-2, a*b-1, a-1]\n");
  for (const char* system : {"none", "some"})
    ASSERT_EQ(run_in(dir, kModp,
                     {"-quiet", "-save", std::string(system) + ".bin", "-read",
                      std::string(system) + ".txt"})
                  .status,
              0);
  const std::string refusal = "#error (fatal): Invalid cut file: cut";
  const std::vector<std::vector<std::string>> roads = {
      {"-lextri"},         {"-decomp"},
      {"-split"},          {"-split", "-avoid-first-split"},
      {"-split-save"},     {"-split-save", "-avoid-first-split"},
      {"-split", "-mini"}, {"-split-save", "-mini"},
      {"-file", "@.bin"},  {"-lextri", "-file", "@.bin"},
  };
  for (const char* system : {"none", "some"})
    for (const std::vector<std::string>& road : roads)
      for (const bool pipe : {true, false}) {
        SCOPED_TRACE(std::string(system) + " " + joined(road) + (pipe ? " -pipe" : ""));
        std::vector<std::string> args{"-quiet", "-cut", "cut"};
        if (pipe)
          args.push_back("-pipe");
        const bool file_run = has(road, "-file");
        for (const std::string& word : road)
          args.push_back(word == "@.bin" ? std::string(system) + ".bin" : word);
        if (!file_run)
          args.insert(args.end(), {"-read", std::string(system) + ".txt"});
        const ProgramResult r = run_in(dir, kModp, args);
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_EQ(r.out, refusal);
        EXPECT_FALSE(std::filesystem::exists(dir + "/cut")) << r.out;
        if (!pipe)
          continue;
        // A folder that does not exist: the same roads end before any output.
        args[2] = "none/c%d";
        const ProgramResult folder = run_in(dir, kModp, args);
        EXPECT_EQ(folder.status, 3) << folder.out;
        EXPECT_EQ(folder.out, "fopen(none/c1,w) : No such file or directory\n"
                              "#error (fatal): Fichier none/c1 non ouvrable !\n");
      }
  // The sample runs (cyclic-2 in [a] [b], cyclic-4 of dimension 1) decompose their basis too.
  for (const char* sample : {"2", "4"})
    for (const bool pipe : {true, false}) {
      SCOPED_TRACE(std::string("sample ") + sample + (pipe ? " -pipe" : ""));
      std::vector<std::string> args{"-quiet", "-cut", "cut", "-block", "1", sample};
      if (pipe)
        args.insert(args.begin() + 1, "-pipe");
      const ProgramResult r = run_in(dir, kModp, args);
      EXPECT_EQ(r.status, 3) << r.out;
      EXPECT_EQ(r.out, refusal);
    }
  // A folder that can take the cut files keeps no file of the check: the system without
  // solutions writes none, and the one with a point writes its one set.
  for (const char* system : {"none", "some"}) {
    SCOPED_TRACE(std::string(system) + " written");
    const ProgramResult r = run_in(
        dir, kModp,
        {"-quiet", "-pipe", "-cut", "c%d", "-lextri", "-read", std::string(system) + ".txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(std::filesystem::exists(dir + "/c1"), std::string(system) == "some");
    std::filesystem::remove(dir + "/c1");
  }
  std::filesystem::remove_all(dir);
}

// A -graph file that cannot be opened (in a folder that does not exist, or a folder itself)
// ends the run with status 3 and its name before the decomposition, on every road that takes
// -graph, with or without solutions, as a cut file there ends it: once -lextri and -decomp
// without -cut, which draw no line, answered with status 0 and no word. The -file and sample
// runs print their basis first. A graph file that opens is left as it was by a run that draws
// no line, and none is made.
TEST(ServeurGraph, AGraphFileThatCannotBeOpenedEndsTheRunFirst) {
  const std::string dir = fresh_dir("graph-folder");
  std::filesystem::create_directory(dir + "/sub");
  write_file(dir + "/some.txt", "#vars [x,y]\n#coeffring modulo 7\n#list\n[x^2-y, y^2-2]\n");
  write_file(dir + "/none.txt", "#vars [x,y]\n#coeffring modulo 7\n#list\n[x^2-y, y-1, y-2]\n");
  write_file(dir + "/split.txt",
             "#vars [a] [b,c]\n#coeffring modulo 13\n#list\n[b^2, b*c, c^2, a-b]\n");
  const ProgramResult saved = run_in(dir, kModp, {"-quiet", "-save", "s.bin", "-read", "some.txt"});
  ASSERT_EQ(saved.status, 0) << saved.out;
  const std::vector<std::vector<std::string>> roads = {
      {"-lextri", "-read", "some.txt"},
      {"-lextri", "-read", "none.txt"},
      {"-decomp", "-pipe", "-read", "some.txt"},
      {"-lextri", "-cut", "c%d.txt", "-pipe", "-read", "some.txt"},
      {"-decomp", "-cut", "c%d.txt", "-read", "some.txt"},
      {"-split", "-read", "split.txt"},
      {"-split", "-mini", "-cut", "c%d.txt", "-pipe", "-read", "split.txt"},
      {"-split-save", "-avoid-first-split", "-cut", "c%d.txt", "-pipe", "-read", "split.txt"},
      {"-split-save", "-avoid-first-split", "-cut", "c%d.txt", "-pipe", "-read", "none.txt"},
      {"-file", "s.bin"},
      {"-decomp", "-block", "2", "3"},
  };
  const struct {
    const char* name;
    const char* why;
  } graphs[] = {{"nodir/g", "No such file or directory"}, {"sub", "Is a directory"}};
  for (const auto& g : graphs)
    for (const std::vector<std::string>& road : roads) {
      SCOPED_TRACE(std::string(g.name) + " " + joined(road));
      std::vector<std::string> args{"-quiet", "-graph", g.name, "G"};
      args.insert(args.end(), road.begin(), road.end());
      const ProgramResult r = run_in(dir, kModp, args);
      EXPECT_EQ(r.status, 3);
      const std::string refusal = std::string("fopen(") + g.name + ",a) : " + g.why +
                                  "\n#error (fatal): Fichier " + g.name + " non ouvrable !\n";
      // The -file and sample runs print their basis before they decompose it.
      if (road.front() == "-file" || has(road, "-block")) {
        ASSERT_GE(r.out.size(), refusal.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - refusal.size()), refusal);
        EXPECT_NE(r.out.find("#C Dimension 0   Degree"), std::string::npos) << r.out;
      } else {
        EXPECT_EQ(r.out, refusal);
      }
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(cut_files(dir).empty());
      EXPECT_FALSE(std::filesystem::exists(dir + "/nodir"));
    }
  // A graph file that opens: -lextri without -cut draws no line, and leaves no file or the old
  // one as it was.
  const ProgramResult plain = run_in(dir, kModp, {"-quiet", "-lextri", "-read", "some.txt"});
  ASSERT_EQ(plain.status, 0) << plain.out;
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "an old graph" : "no graph");
    if (before)
      write_file(dir + "/g", "component old 0,4 green\n");
    const ProgramResult r =
        run_in(dir, kModp, {"-quiet", "-lextri", "-graph", "g", "G", "-read", "some.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(std::filesystem::exists(dir + "/g"), before);
    EXPECT_EQ(file_text(dir + "/g"), before ? "component old 0,4 green\n" : "");
  }
  std::filesystem::remove_all(dir);
}

/// Whether the set is triangular as plain code finds it: every member monic and led by a power
/// of one variable, no variable leading twice.
bool plain_triangular(const std::vector<ref::Poly<ref::Zp>>& set, std::size_t n) {
  std::vector<bool> seen(n, false);
  for (const ref::Poly<ref::Zp>& f : set) {
    if (f.is_zero() || f.terms.front().second != 1)
      return false;
    const auto& lead = f.terms.front().first;
    std::size_t main = n;
    for (std::size_t i = 0; i < n; ++i)
      if (lead[i] != 0) {
        if (main < n)
          return false;
        main = i;
      }
    if (main == n || seen[main])
      return false;
    seen[main] = true;
  }
  return true;
}

/// A system of the header tests: whether every set of its decomposition is triangular, as the
/// separate check finds.
struct HeaderCase {
  const char* label;
  std::vector<std::string> vars;
  std::size_t block1;
  std::uint64_t p;
  std::string list;
  bool triangular;
};

/// Cyclic-5 with one variable in its last block has a set of degree 50 led by x1*x2^2, noon-4
/// sets that are not triangular either, and katsura-3 in one block comes back as its basis, as
/// does the point of [b+12, a+31, c*d+55*c+79*d+2, c^2+57*c+80, d^2+9*d+96] (c*d and c^2 lead
/// twice in c); katsura-3 with x3 alone in its last block has triangular sets.
std::vector<HeaderCase> header_cases() {
  const std::string katsura3 = "[x0+2*x1+2*x2+2*x3-1, x0^2+2*x1^2+2*x2^2+2*x3^2-x0, "
                               "2*x0*x1+2*x1*x2+2*x2*x3-x1, x1^2+2*x0*x2+2*x1*x3-x2]";
  return {
      {"cyclic-5",
       {"x0", "x1", "x2", "x3", "x4"},
       4,
       32003,
       "[x0+x1+x2+x3+x4, x0*x1+x0*x4+x1*x2+x2*x3+x3*x4, x0*x1*x2+x0*x1*x4+x0*x3*x4+x1*x2*x3+"
       "x2*x3*x4, x0*x1*x2*x3+x0*x1*x2*x4+x0*x1*x3*x4+x0*x2*x3*x4+x1*x2*x3*x4, x0*x1*x2*x3*x4-1]",
       false},
      {"noon-4",
       {"x1", "x2", "x3", "x4"},
       3,
       32003,
       "[10*x1*x2^2+10*x1*x3^2+10*x1*x4^2-11*x1+10, 10*x2*x1^2+10*x2*x3^2+10*x2*x4^2-11*x2+10, "
       "10*x3*x1^2+10*x3*x2^2+10*x3*x4^2-11*x3+10, 10*x4*x1^2+10*x4*x2^2+10*x4*x3^2-11*x4+10]",
       false},
      {"katsura-3 one block", {"x0", "x1", "x2", "x3"}, 0, 32003, katsura3, false},
      {"point in c, d",
       {"a", "b", "c", "d"},
       0,
       101,
       "[b+12, a+31, c*d+55*c+79*d+2, c^2+57*c+80, d^2+9*d+96]",
       false},
      {"katsura-3", {"x0", "x1", "x2", "x3"}, 3, 32003, katsura3, true},
  };
}

/// Writes the case's text input to dir/in.txt; answers its order.
ref::Order write_header_case(const std::string& dir, const HeaderCase& c) {
  std::string names;
  for (std::size_t i = 0; i < c.vars.size(); ++i)
    names += (i == 0 ? "" : i == c.block1 ? "] [" : ",") + c.vars[i];
  write_file(dir + "/in.txt", "#vars [" + names + "]\n#coeffring modulo " + std::to_string(c.p) +
                                  "\n#list\n" + c.list + "\n");
  return {static_cast<int>(c.vars.size()), static_cast<int>(c.block1), false};
}

/// The properties line of a -pipe output or of a cut file ("" when there is none).
std::string properties_line(const std::string& text) {
  const std::size_t at = text.find("#properties [");
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

// The pipe header of -lextri and -decomp says TRIANG only where every set it prints is a
// triangular set, as each set's own test finds it (the cases above). Once each of them said
// TRIANG. -rr prints the shape forms, triangular too.
TEST(ServeurLextriHeader, SaysTriangOnlyOfTriangularSets) {
  const std::string dir = fresh_dir("lextri-header");
  for (const HeaderCase& c : header_cases()) {
    const ref::Order o = write_header_case(dir, c);
    for (const std::vector<std::string>& action :
         {std::vector<std::string>{"-lextri"}, {"-decomp"}, {"-lextri", "-rr"}}) {
      SCOPED_TRACE(std::string(c.label) + " " + joined(action));
      std::vector<std::string> args{"-pipe"};
      args.insert(args.end(), action.begin(), action.end());
      args.insert(args.end(), {"-read", "in.txt"});
      const ProgramResult r = run_in(dir, kModp, args);
      ASSERT_EQ(r.status, 0) << r.out;
      const std::size_t list = r.out.find("\n#list\n");
      ASSERT_NE(list, std::string::npos) << r.out;
      bool every = true;
      for (const std::vector<std::string>& items : list_list_items(r.out, list)) {
        std::vector<ref::Poly<ref::Zp>> set;
        for (const std::string& item : items)
          set.push_back(ref::convert(ref::Zp{c.p}, o, ref::parse_poly(item, c.vars)));
        every = every && plain_triangular(set, c.vars.size());
      }
      EXPECT_EQ(every, c.triangular) << r.out.substr(0, 2000);
      const std::string line = properties_line(r.out);
      ASSERT_TRUE(line.starts_with("#properties [GB, DRLDRL(")) << r.out;
      EXPECT_EQ(line.find(", TRIANG]") != std::string::npos, every) << line;
    }
  }
  std::filesystem::remove_all(dir);
}

// Under -cut with -pipe the sets go to cut files and the header prints []: it still stands for
// them, and says TRIANG only where every set written is a triangular set, as the separate check
// finds it, which is also what each file says of its own set; with or without the graph, under
// -rr and beside -mini (which -lextri does not read). Once the header said TRIANG over every
// one of them.
TEST(ServeurLextriHeader, SaysTriangUnderCutOnlyOfTriangularCutFiles) {
  const std::string dir = fresh_dir("lextri-cut-header");
  for (const HeaderCase& c : header_cases()) {
    const ref::Order o = write_header_case(dir, c);
    for (const std::vector<std::string>& action : {std::vector<std::string>{"-lextri"},
                                                   {"-decomp"},
                                                   {"-lextri", "-rr"},
                                                   {"-lextri", "-mini"},
                                                   {"-decomp", "-graph", "g", "G"},
                                                   {"-lextri", "-graph", "g", "G"}}) {
      SCOPED_TRACE(std::string(c.label) + " " + joined(action));
      for (const std::string& file : cut_files(dir))
        std::filesystem::remove(file);
      std::vector<std::string> args{"-pipe", "-cut", "c%d.txt"};
      args.insert(args.end(), action.begin(), action.end());
      args.insert(args.end(), {"-read", "in.txt"});
      const ProgramResult r = run_in(dir, kModp, args);
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find("\n#list\n[]\n"), std::string::npos) << r.out;
      const std::vector<std::string> files = cut_files(dir);
      ASSERT_FALSE(files.empty());
      bool every = true;
      for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::vector<ref::Poly<ref::Zp>> set = system_of(file, c.vars, c.p, o);
        const bool triangular = plain_triangular(set, c.vars.size());
        EXPECT_EQ(properties_line(file_text(file)).find(", TRIANG") != std::string::npos,
                  triangular)
            << file_text(file);
        every = every && triangular;
      }
      EXPECT_EQ(every, c.triangular);
      const std::string line = properties_line(r.out);
      ASSERT_TRUE(line.starts_with("#properties [GB, DRLDRL(")) << r.out;
      EXPECT_EQ(line.find(", TRIANG]") != std::string::npos, every) << line;
    }
  }
  std::filesystem::remove_all(dir);
}

// A cut file says the dimension of a set that is not zero-dimensional: the curve x^2 = y,
// yz = 1 (degree 4) and the surface x^2 = y (degree 2), where it said 0; a zero-dimensional
// set keeps its 0. Under -split the variables it adds, in no polynomial, do not count, and the
// set -split-save -avoid-first-split writes as it stands, the twisted cubic b = a^2, c = a^3,
// is a curve though its leading monomials a^2, a*b alone leave a plane: its degree is the
// curve's 3, from the reduced basis that gives the dimension, where it once said theirs, 1.
TEST(ServeurLextriCut, CutFilesSayTheDimensionOfTheirSets) {
  const struct {
    const char* vars;
    const char* list;
    std::vector<std::string> options;
    const char* file;
    const char* line;
  } cases[] = {
      {"[x,y,z]", "[x^2-y, y*z-1]", {"-lextri"}, "c1.txt", "#C Dimension: 1, Degree: 4\n"},
      {"[x,y,z]", "[x^2-y, y*z-1]", {"-decomp"}, "c1.txt", "#C Dimension: 1, Degree: 4\n"},
      {"[x,y,z]", "[x^2-y]", {"-lextri"}, "c1.txt", "#C Dimension: 2, Degree: 2\n"},
      {"[x,y] [z]", "[x^2-z, y-z, z^2-1]", {"-lextri"}, "c1.txt", "#C Dimension: 0, Degree: 4\n"},
      {"[a] [b,c]",
       "[b^2, b*c, c^2, a-b]",
       {"-split", "-mini"},
       "c1.1.txt",
       "#C Dimension: 0, Degree: 3\n"},
      {"[a,b,c]",
       "[a^2-b, a*b-c]",
       {"-split-save", "-avoid-first-split"},
       "c1.txt",
       "#C Dimension: 1, Degree: 3\n"},
  };
  const std::string dir = fresh_dir("cut-dimension");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vars) + " " + c.list + " " + joined(c.options));
    write_file(dir + "/in.txt",
               std::string("#vars ") + c.vars + "\n#coeffring modulo 101\n#list\n" + c.list + "\n");
    std::vector<std::string> args{"-quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-cut", "c%d.txt", "-pipe", "-read", "in.txt"});
    const ProgramResult r = run_in(dir, kModp, args);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string text = file_text(dir + "/" + c.file);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    for (const std::string& file : cut_files(dir))
      std::filesystem::remove(file);
  }
  std::filesystem::remove_all(dir);
}

// -mini with cut files writes no file for a system without solutions (its basis is [1]), in one
// block or two, where a file held [1]; every variant of -split answers [] with status 0.
TEST(ServeurSplit, MiniCutFilesOfASystemWithoutSolutions) {
  const struct {
    const char* header;
    const char* list;
  } cases[] = {
      {"#vars [a,b]\n#coeffring modulo 5",
       "[2*a*b+a+b^2+b, 3*a^2+3*a*b+4*a+2*b^2+3*b+4, 3*a^2+4*a*b+4*a+b^2]"},
      {"#vars [a] [b,c]\n#coeffring modulo 13", "[a*b-1, a-2, a-3]"},
      {"#vars [a] [b,c]\n#coeffring modulo 13", "[b^2, b*c, c^2, a, a-1]"},
  };
  const std::string dir = fresh_dir("mini-none");
  for (const auto& c : cases)
    for (const char* variant : {"-split", "-split-one", "-split-simple", "-split-save"}) {
      SCOPED_TRACE(std::string(c.list) + " " + variant);
      write_file(dir + "/in.txt", std::string(c.header) + "\n#list\n" + c.list + "\n");
      const ProgramResult r = run_in(
          dir, kModp, {"-quiet", variant, "-mini", "-cut", "c%d.txt", "-pipe", "-read", "in.txt"});
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out, "[]\n");
      EXPECT_TRUE(cut_files(dir).empty());
      for (const std::string& file : cut_files(dir))
        std::filesystem::remove(file);
    }
  std::filesystem::remove_all(dir);
}

// The refusals name what is missing and the way out; where the first level is empty, the
// variables it keeps (those of the system: not the extra one of -split). -split
// -avoid-first-split keeps its own refusal of the fixture.
TEST(ServeurSplit, RefusalsSayWhatIsMissingAndTheWayOut) {
  const std::string way_out = "Decompose it with -lextri instead. With all but one variable in "
                              "the first block (#vars [x1,...,xk] [xn]) the decomposition of a "
                              "zero-dimensional system always goes through\n";
  const std::string empty = "#error (fatal): The two-level decomposition (-split and its "
                            "variants) has nothing to decompose: its first level is the system's "
                            "polynomials in b, c alone, and the system has none, yet it has "
                            "solutions. " +
                            way_out;
  const std::string no_start =
      "The two-level decomposition (-split and its variants) cannot go on: a list it decomposes "
      "(its first level, the system's polynomials in the last variables alone, or a component of "
      "that with the rest of the system) needs one polynomial in the last block's variables alone "
      "per last-block variable, a triangular set. ";
  const std::string fixture = fault("server-split-empty-answer.txt");
  for (const std::vector<std::string>& variant : kSplitVariants) {
    SCOPED_TRACE(variant.back());
    const ProgramResult r = run_split(variant, fixture);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out, empty);
  }
  const ProgramResult avoid =
      run_program(kModp, {"-quiet", "-split", "-avoid-first-split", "-read", fixture});
  EXPECT_EQ(avoid.status, 3);
  EXPECT_EQ(avoid.out, "#error (fatal): The already computed triangular set is not valid size "
                       "is 0 and should be 3!\n" +
                           no_start + way_out);
  // The lists with no triangular set in their last block: -lvar t -split -block 1 of a one-group
  // #vars (its twin in two groups has an empty first level), and the lexicographic basis of
  // three points in [x] [y,z], whose first level has no member in the extra variable of -split.
  // Each gives the way out on the next line, as -lextri does; once they ended on the first.
  const std::string head = "#error (fatal): The already computed triangular set is not valid ";
  const struct {
    const char* text;
    std::vector<std::string> options;
    const char* size;
  } no_triangular_start[] = {
      {"#vars [x,y,z]\n#coeffring modulo 101\n#list\n[x^2-y*z-1, y^2-z, z^2-2*x+1]\n",
       {"-lvar", "t", "-split", "-block", "1"},
       "size is 1 and should be 4!\n"},
      {"#vars [x] [y,z]\n#coeffring modulo 32003\n#list\n"
       "[x+y+z-6, y^2+y*z-6*y+z^2-6*z+11, z^3-6*z^2+11*z-6]\n",
       {"-split", "-cut", "c%d.txt", "-pipe"},
       "size is 2 and should be 3!\n"},
  };
  const std::string start_dir = fresh_dir("no-start");
  for (const auto& c : no_triangular_start) {
    SCOPED_TRACE(joined(c.options));
    write_file(start_dir + "/in.txt", c.text);
    std::vector<std::string> args{"-quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-read", "in.txt"});
    const ProgramResult r = run_in(start_dir, kModp, args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(without_comments(r.out), head + c.size + no_start + way_out);
    EXPECT_TRUE(cut_files(start_dir).empty());
  }
  std::filesystem::remove_all(start_dir);
  // Runs whose components reach no cut file: -mini with a first-level component, -split-save
  // -avoid-first-split, -mini -cut without -pipe (it writes no file).
  const std::string none = "#error (fatal): The two-level decomposition (-split and its "
                           "variants) shows its components only in cut files (-cut with -pipe), "
                           "and this run wrote none: it would answer [], as for a system without "
                           "solutions, and this one has some. " +
                           way_out;
  const struct {
    const char* list;
    std::vector<std::string> options;
  } lost[] = {
      {"[b^2, b*c, c^2, a-b]", {"-split", "-mini"}},
      {"[a-b, b-1, c-2]", {"-split-save", "-avoid-first-split"}},
      {"[a-b, b-1, c-2]", {"-split-save", "-avoid-first-split", "-cut", "c%d.txt"}},
      {"[a-b-1, b^2, b*c, c^2]", {"-split", "-mini", "-cut", "c%d.txt"}},
  };
  const std::string dir = fresh_dir("lost");
  for (const auto& c : lost) {
    SCOPED_TRACE(std::string(c.list) + " " + joined(c.options));
    write_file(dir + "/in.txt",
               std::string("#vars [a] [b,c]\n#coeffring modulo 13\n#list\n") + c.list + "\n");
    std::vector<std::string> args{"-quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-read", "in.txt"});
    const ProgramResult r = run_in(dir, kModp, args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, none);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(cut_files(dir).empty());
  }
  // With -cut and -pipe they write their components there, as before.
  write_file(dir + "/in.txt", "#vars [a] [b,c]\n#coeffring modulo 13\n#list\n"
                              "[b^2, b*c, c^2, a-b]\n");
  const ProgramResult cut = run_in(
      dir, kModp, {"-quiet", "-split", "-mini", "-pipe", "-cut", "c%d.txt", "-read", "in.txt"});
  EXPECT_EQ(cut.status, 0) << cut.out;
  EXPECT_EQ(cut.out, "[]\n");
  std::ifstream in(dir + "/c1.1.txt");
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("[a+12*b,b^2,b*c,c^2]\n"), std::string::npos) << file;
  // -split-save -avoid-first-split shows its first level, b - 1, c - 2, with the rest, a - b: a
  // basis, not reduced.
  write_file(dir + "/in.txt", "#vars [a,b,c]\n#coeffring modulo 7\n#list\n[a-b, b-1, c-2]\n");
  const ProgramResult save = run_in(dir, kModp,
                                    {"-quiet", "-split-save", "-avoid-first-split", "-cut",
                                     "c%d.txt", "-pipe", "-read", "in.txt"});
  EXPECT_EQ(save.status, 0) << save.out;
  EXPECT_EQ(save.out, "[]\n");
  EXPECT_EQ(qov::test::mask_times(save.err), "#C Time for decomposing T sec\n");
  std::ifstream saved(dir + "/c1.txt");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>()),
            "#C Generated by Vm2 (Oskel)\n#vars [a,b,c]\n\n#coeffring modulo 7\n"
            "#C Dimension: 0, Degree: 1\n#properties [GBNR, DRLDRL(3,0), TRIANG]\n\n#list\n\n"
            "[b+6,c+5,a+6*b]\n");
  std::filesystem::remove_all(dir);
}

// -mini -graph without -cut writes the whole graph, the first level (b^2, b*c, c^2: the
// monomials 1, b, c, degree 3) and its one component, then refuses: once it refused after the
// first line.
TEST(ServeurSplit, MiniWritesTheWholeGraphThenRefuses) {
  const std::string dir = fresh_dir("graph");
  write_file(dir + "/in.txt",
             "#vars [a] [b,c]\n#coeffring modulo 13\n#list\n[a-b-1, b^2, b*c, c^2]\n");
  const ProgramResult r =
      run_in(dir, kModp, {"-quiet", "-split", "-mini", "-graph", "g", "G", "-read", "in.txt"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("and this run wrote none"), std::string::npos) << r.out;
  std::ifstream in(dir + "/g");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "component G 0,3 green\ncomponent G/1 0,3 green\n");
  std::filesystem::remove_all(dir);
}

// The empty system, [] or [0], is the zero ideal: every point is a solution. Every road of the
// decompositions ends as -lextri ends a system that is not zero-dimensional, where they answered
// [] (no solution) with status 0; -split-save -avoid-first-split -cut -pipe wrote a cut file of
// nothing.
TEST(ServeurSplit, TheEmptySystemIsNotZeroDimensional) {
  const std::string dir = fresh_dir("empty");
  write_file(dir + "/line.txt", "#vars [a] [b,c]\n#coeffring modulo 7\n#list\n[a-b]\n");
  const ProgramResult line = run_in(dir, kModp, {"-quiet", "-lextri", "-read", "line.txt"});
  ASSERT_EQ(line.status, 3);
  ASSERT_EQ(line.out, "#error (fatal): The triangular decomposition needs a zero-dimensional "
                      "system: a variable has no power among the leading monomials of this "
                      "system's basis\n");
  const std::vector<std::vector<std::string>> roads = {
      {"-split"},
      {"-split-one"},
      {"-split-simple"},
      {"-split-save"},
      {"-split", "-mini"},
      {"-split", "-avoid-first-split"},
      {"-split", "-mini", "-cut", "c%d.txt", "-pipe"},
      {"-split-save", "-avoid-first-split", "-cut", "c%d.txt", "-pipe"},
      {"-lextri"},
      {"-decomp"},
  };
  for (const char* list : {"[]", "[0]"}) {
    write_file(dir + "/in.txt",
               std::string("#vars [a] [b,c]\n#coeffring modulo 7\n#list\n") + list + "\n");
    for (const std::vector<std::string>& road : roads) {
      SCOPED_TRACE(std::string(list) + " " + joined(road));
      std::vector<std::string> args{"-quiet"};
      args.insert(args.end(), road.begin(), road.end());
      args.insert(args.end(), {"-read", "in.txt"});
      const ProgramResult r = run_in(dir, kModp, args);
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.out, line.out);
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(cut_files(dir).empty());
    }
  }
  // Under -pipe -lextri refuses before its header, as for any system.
  const ProgramResult piped = run_in(dir, kModp, {"-quiet", "-pipe", "-lextri", "-read", "in.txt"});
  const ProgramResult piped_line =
      run_in(dir, kModp, {"-quiet", "-pipe", "-lextri", "-read", "line.txt"});
  EXPECT_EQ(piped.status, 3);
  EXPECT_EQ(piped.out, piped_line.out);
  std::filesystem::remove_all(dir);
}

// Systems without solutions (their basis is [1]) keep their outcome: [] where the variant gave
// it, whether the first level is empty or not, and the refusals the variants made of them, with
// the standard error they had before any run checked for solutions: "Factor: T sec" where the
// first level is factored, and no progress of the basis the check takes (once "x2Factor: ...").
TEST(ServeurSplit, ASystemWithoutSolutionsKeepsItsAnswer) {
  const std::string unit = "[2*a^2-5*a*b+8*b^2-9, b^3+4*b-6*a-1, 9*a-2*b]";
  const struct {
    std::string list;
    std::vector<std::string> variant;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {unit, {"-split"}, 0, "[]\n#C Time for decomposing T sec\n", "Factor: T sec\n"},
      {unit, {"-split", "-mini"}, 0, "[]\n#C Time for decomposing T sec\n", ""},
      {"[a*b-1, a-2, a-3]",
       {"-split"},
       0,
       "[]\n#C Time for decomposing T sec\n",
       "Factor: T sec\n"},
      {"[a*b-1, a-2, a-3]",
       {"-split-save"},
       0,
       "[]\n#C Time for decomposing T sec\n",
       "Factor: T sec\n"},
      {"[a*b-1, a-2, a-3]", {"-split", "-mini"}, 0, "[]\n#C Time for decomposing T sec\n", ""},
      {"[a*b-1, a-2, a-3]",
       {"-split", "-cut", "c%d.txt", "-pipe"},
       0,
       "[]\n",
       "Factor: T sec\n#C Time for decomposing T sec\n"},
      {"[a*b-1, a-2, a-3]",
       {"-split", "-mini", "-pipe"},
       0,
       "[]\n",
       "#C Time for decomposing T sec\n"},
      {"[b-1, b-2, a]",
       {"-split-save", "-avoid-first-split"},
       0,
       "[]\n#C Time for decomposing T sec\n",
       ""},
      {"[b^2, b*c, c^2, a, a-1]",
       {"-split", "-mini"},
       0,
       "[]\n#C Time for decomposing T sec\n",
       ""},
      {"[b^2, b*c, c^2, a, a-1]",
       {"-split", "-mini", "-cut", "c%d.txt"},
       0,
       "[]\n#C Time for decomposing T sec\n",
       ""},
      {"[b^2, b*c, c^2, a, a-1]", {"-split"}, 3, "#error (fatal): NTL not compiled\n", ""},
      {"[b-1, b-2, a]",
       {"-split", "-mini"},
       3,
       "#error (fatal): The already computed triangular set is not valid size is 1 and should be "
       "3!\nThe two-level decomposition (-split and its variants) cannot go on: a list it "
       "decomposes (its first level, the system's polynomials in the last variables alone, or a "
       "component of that with the rest of the system) needs one polynomial in the last block's "
       "variables alone per last-block variable, a triangular set. Decompose it with -lextri "
       "instead. With all but one variable in the first block (#vars [x1,...,xk] [xn]) the "
       "decomposition of a zero-dimensional system always goes through\n",
       ""},
  };
  const std::string dir = fresh_dir("none");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list + " " + joined(c.variant));
    write_file(dir + "/in.txt", "#vars [a] [b,c]\n#coeffring modulo 13\n#list\n" + c.list + "\n");
    std::vector<std::string> args{"-quiet"};
    args.insert(args.end(), c.variant.begin(), c.variant.end());
    args.insert(args.end(), {"-read", "in.txt"});
    const ProgramResult r = run_in(dir, kModp, args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(qov::test::mask_times(r.out), c.out);
    EXPECT_EQ(qov::test::mask_times(r.err), c.err);
  }
  std::filesystem::remove_all(dir);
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

// ---- what the -file and sample runs print and what they go on from

/// The leading term of a printed monic polynomial: its text up to the sign of its second term.
std::string leading_term(const std::string& item) {
  return item.substr(0, item.find_first_of("+-", 1));
}

// -last, -head and -diff shape only what the -file and sample runs print (and save, with output
// on): the count of solutions, the decomposition and the change of ordering start from the whole
// basis, as on -read. Checked against a fresh -read run of the same system (its basis and its
// -lextri sets; katsura-2 has 4 zeros) for the prime-field build, and for the integer build
// against its run without the option. Once -last kept the basis of the last member alone
// ("Dimension 2 Degree 1", nothing decomposed), -head the leading monomials' and -diff
// decomposed the derivatives in front of the basis (answer []).
TEST(ServeurRoads, DisplayOptionsShapeOnlyWhatIsPrinted) {
  const std::string dir = fresh_dir("roads");
  const std::string k2 = "[x+2*y+2*z-1, x^2+2*y^2+2*z^2-x, 2*x*y+2*y*z-y]";
  write_file(dir + "/k2.txt", "#vars [x,y,z]\n#coeffring modulo 32003\n#list\n" + k2 + "\n");
  // The sample -kat 3 under -block 3: the same system in a, b, c modulo 65521.
  write_file(dir + "/k3.txt", "#vars [a,b,c]\n#coeffring modulo 65521\n#list\n"
                              "[a+2*b+2*c-1, a^2+2*b^2+2*c^2-a, 2*a*b+2*b*c-b]\n");
  ASSERT_EQ(run_in(dir, kModp, {"-quiet", "-save", "k2.sav", "-read", "k2.txt"}).status, 0);
  struct Reference {
    std::vector<std::string> basis;
    std::vector<std::vector<std::string>> sets;
  };
  const auto reference = [&](const char* input) {
    const ProgramResult basis = run_in(dir, kModp, {"-quiet", "-read", input});
    const ProgramResult sets = run_in(dir, kModp, {"-quiet", "-lextri", "-read", input});
    EXPECT_EQ(basis.status + sets.status, 0) << basis.out << sets.out;
    return Reference{list_items(basis.out, 0), list_list_items(sets.out, 0)};
  };
  const Reference file_ref = reference("k2.txt");
  const Reference sample_ref = reference("k3.txt");
  ASSERT_EQ(file_ref.sets.size() + sample_ref.sets.size(), 2u);
  enum class Shown : unsigned char { Whole, Last, Head, Diff };
  const std::vector<std::pair<const char*, Shown>> shapes = {{nullptr, Shown::Whole},
                                                             {"-last", Shown::Last},
                                                             {"-head", Shown::Head},
                                                             {"-diff", Shown::Diff}};
  const std::vector<std::pair<std::vector<std::string>, const Reference*>> roads = {
      {{"-block", "3", "-kat", "3"}, &sample_ref},
      {{"-lextri", "-block", "3", "-kat", "3"}, &sample_ref},
      {{"-file", "k2.sav"}, &file_ref},
      {{"-lextri", "-file", "k2.sav"}, &file_ref}};
  for (const auto& [road, ref_of] : roads)
    for (const auto& [option, shown] : shapes)
      for (const bool quiet : {true, false}) {
        std::vector<std::string> args = road;
        if (option)
          args.insert(args.begin(), option);
        if (quiet)
          args.insert(args.begin(), "-quiet");
        args.insert(args.begin(), {"-save", "s.sav"});
        SCOPED_TRACE(joined(args));
        const ProgramResult r = run_in(dir, kModp, args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::size_t output = r.out.find("Output: ");
        ASSERT_NE(output, std::string::npos) << r.out;
        const std::vector<std::string> printed = list_items(r.out, output);
        const std::vector<std::string>& basis = ref_of->basis;
        switch (shown) {
        case Shown::Whole:
          EXPECT_EQ(printed, basis);
          break;
        case Shown::Last:
          EXPECT_EQ(printed, std::vector<std::string>{basis.back()});
          break;
        case Shown::Head: {
          std::vector<std::string> heads;
          for (const std::string& item : basis)
            heads.push_back(leading_term(item));
          EXPECT_EQ(printed, heads);
          break;
        }
        case Shown::Diff:
          ASSERT_EQ(printed.size(), 2 * basis.size());
          EXPECT_EQ(std::vector<std::string>(printed.begin() + basis.size(), printed.end()), basis);
          break;
        }
        // The Input: display does not cut the input, nor the basis its count comes from.
        if (!quiet) {
          EXPECT_NE(r.out.find(" Nb sol: 4 "), std::string::npos) << r.out;
        }
        const std::size_t sets = r.out.find("Output: [[", output);
        ASSERT_NE(sets, std::string::npos) << r.out;
        EXPECT_EQ(list_list_items(r.out, sets), ref_of->sets) << r.out;
        // The save holds the printed list: read back, its first list is the list shown.
        const ProgramResult back = run_in(dir, kModp, {"-quiet", "-display", "-read", "@s.sav"});
        ASSERT_EQ(back.status, 0) << back.out;
        std::vector<std::string> saved = list_items(back.out, back.out.find('['));
        std::vector<std::string> sorted_printed = printed;
        std::sort(saved.begin(), saved.end());
        std::sort(sorted_printed.begin(), sorted_printed.end());
        if (shown != Shown::Diff) { // the zero derivatives are no members of a list read back
          EXPECT_EQ(saved, sorted_printed) << back.out;
        }
      }
  // Under -nooutput nothing is printed and the save holds the whole basis.
  for (const char* option : {"-last", "-head"}) {
    SCOPED_TRACE(option);
    const ProgramResult r =
        run_in(dir, kModp, {"-quiet", "-nooutput", "-save", "s.sav", option, "-file", "k2.sav"});
    ASSERT_EQ(r.status, 0) << r.out;
    const ProgramResult back = run_in(dir, kModp, {"-quiet", "-read", "@s.sav"});
    EXPECT_EQ(list_items(back.out, 0), file_ref.basis) << back.out;
  }
  // The integer build: the count and the change of ordering are those of the run without the
  // option (katsura-2 over the integers, 4 zeros).
  const ProgramResult plain = run_in(dir, kInt, {"-change", "-kat", "3"});
  ASSERT_EQ(plain.status, 0) << plain.out;
  const std::size_t lex_at = plain.out.find("Output: ", plain.out.find("Nb sol"));
  ASSERT_NE(lex_at, std::string::npos) << plain.out;
  for (const char* option : {"-last", "-head", "-diff"}) {
    SCOPED_TRACE(std::string("integer ") + option);
    const ProgramResult r = run_in(dir, kInt, {option, "-change", "-kat", "3"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" Nb sol: 4 "), std::string::npos) << r.out;
    const std::size_t at = r.out.find("Output: ", r.out.find("Nb sol"));
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(list_items(r.out, at), list_items(plain.out, lex_at)) << r.out;
  }
  std::filesystem::remove_all(dir);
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

// An action the build does not have ends the run with status 3 and what it lacks, before any
// output: the change of ordering in the prime-field build, the decompositions in the integer
// build, asked by an option (in the -read, -file and sample runs) or by the input's own action
// command. Once they warned and answered nothing with status 0, under -pipe below a header that
// claimed a result, and -lextri beside -fglm hid -fglm's answer. What each build has answers.
TEST(ServeurMissingAction, EndsTheRunBeforeAnyOutput) {
  const std::string change = "#error (fatal): The change of ordering (-fglm, -change and their "
                             "variants) is in the integer build only (serveur-int): this build "
                             "does not compute it\n";
  const std::string decomposition =
      "#error (fatal): The triangular decomposition (-lextri, -decomp, -split and their variants) "
      "is in the prime-field build only (serveur-modp): this build does not compute it\n";
  const std::string dir = fresh_dir("missing");
  write_file(dir + "/m.txt", "#vars [x,y]\n#coeffring modulo 7\n#list\n[x^2-y, y^2-2]\n");
  write_file(dir + "/i.txt", "#vars [x,y]\n#list\n[x^2-y, y^2-2]\n");
  write_file(dir + "/mc.txt", "#vars [x,y]\n#coeffring modulo 7\n#change\n[x^2-y, y^2-2]\n");
  write_file(dir + "/id.txt", "#vars [x,y]\n#decomp_step1\n[x^2-y, y^2-2]\n");
  // Message files for -file: the save of each build's basis run.
  for (const auto& [program, input, save] :
       {std::tuple{kModp, "m.txt", "m.bin"}, std::tuple{kInt, "i.txt", "i.bin"}}) {
    const ProgramResult saved = run_in(dir, program, {"-quiet", "-save", save, "-read", input});
    ASSERT_EQ(saved.status, 0) << saved.out;
  }
  const struct {
    const std::string* program;
    std::vector<std::string> args;
    const std::string* out;
  } cases[] = {
      {&kModp, {"-fglm", "-read", "m.txt"}, &change},
      {&kModp, {"-pipe", "-fglm", "-read", "m.txt"}, &change},
      {&kModp, {"-quiet", "-change", "-read", "m.txt"}, &change},
      {&kModp, {"-quiet", "-fglm3", "-read", "m.txt"}, &change},
      {&kModp, {"-pipe", "-staircase", "-read", "m.txt"}, &change},
      {&kModp, {"-quiet", "-fglm-minpoly", "-read", "m.txt"}, &change},
      {&kModp, {"-quiet", "-lextri", "-fglm", "-read", "m.txt"}, &change},
      {&kModp, {"-pipe", "-read", "mc.txt"}, &change},
      {&kModp, {"-quiet", "-fglm", "-file", "m.bin"}, &change},
      {&kModp, {"-quiet", "-fglm", "3"}, &change},
      {&kInt, {"-lextri", "-read", "i.txt"}, &decomposition},
      {&kInt, {"-pipe", "-lextri", "-read", "i.txt"}, &decomposition},
      {&kInt, {"-pipe", "-decomp", "-read", "i.txt"}, &decomposition},
      {&kInt, {"-quiet", "-decomp-full", "-read", "i.txt"}, &decomposition},
      {&kInt, {"-quiet", "-split", "-read", "i.txt"}, &decomposition},
      {&kInt, {"-pipe", "-split-save", "-read", "i.txt"}, &decomposition},
      {&kInt, {"-quiet", "-lextri", "-fglm", "-read", "i.txt"}, &decomposition},
      {&kInt, {"-quiet", "-fglm", "-split", "-read", "i.txt"}, &decomposition},
      {&kInt, {"-pipe", "-read", "id.txt"}, &decomposition},
      {&kInt, {"-quiet", "-lextri", "-file", "i.bin"}, &decomposition},
      {&kInt, {"-quiet", "-split", "3"}, &decomposition},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.program == &kModp ? "serveur-modp " : "serveur-int ") + joined(c.args));
    const ProgramResult r = run_in(dir, *c.program, c.args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, *c.out);
    EXPECT_EQ(r.err, "");
  }
  // What each build has: the integer build's lexicographic basis, the prime-field build's sets.
  const ProgramResult fglm = run_in(dir, kInt, {"-quiet", "-fglm", "-read", "i.txt"});
  EXPECT_EQ(fglm.status, 0) << fglm.out;
  EXPECT_EQ(fglm.out, "[x^2+4294967290*y,y^2+4294967289]\n\n");
  const ProgramResult lextri = run_in(dir, kModp, {"-quiet", "-lextri", "-read", "m.txt"});
  EXPECT_EQ(lextri.status, 0) << lextri.out;
  EXPECT_EQ(lextri.out.find("Warning"), std::string::npos) << lextri.out;
  EXPECT_EQ(lextri.out.rfind("[[", 0), 0u) << lextri.out;
  std::filesystem::remove_all(dir);
}

// -fglm takes its input as a degree basis: a system that is not one ends the run with status 3
// and what -fglm needs, before any output (once it was told it was not zero-dimensional, and a
// system with a power of every variable among its leading monomials got the lexicographic basis
// of another ideal; then it warned below a "#properties [GB, Lexp]" header over no list, with
// status 0); a basis that is not zero-dimensional ends the same way with its words, and a basis
// gets its lexicographic basis. The prime-field build refuses the same inputs: it has no change
// of ordering.
TEST(ServeurChangeOrder, FglmNeedsABasis) {
  const std::string dir = fresh_dir("fglm-basis");
  const std::string needs = "#error (fatal): The change of ordering (-fglm, -change and their "
                            "variants) needs a Groebner basis of the degree order: this input is "
                            "not one (compute its basis first)\n";
  const struct {
    const char* label;
    const char* input;
    int status;
    std::string quiet; ///< of the integer build
    std::string pipe;
  } cases[] = {
      // x^2 + y^2 - 5, xy - 2: no power of y leads; its basis has y^3 + 2x - 5y.
      {"no-y-power", "#vars [x,y]\n#list\n[x^2+y^2-5, x*y-2]\n", 3, needs, needs},
      // Powers of both lead, but xy - 1 and x + y give the unit ideal.
      {"powers", "#vars [x,y]\n#list\n[x^2-1, y^2-1, x*y-1, x+y]\n", 3, needs, needs},
      {"positive", "#vars [x,y]\n#list\n[x*y, x^2]\n", 3,
       "#error (fatal):  not a zero dimensinal system\n",
       "#error (fatal):  not a zero dimensinal system\n"},
      {"basis", "#vars [x]\n#list\n[x^2-1]\n", 0, "[x^2+4294967290]\n\n",
       "#vars [x]\n\n\n#modulo <4294967291 >\n#properties [GB, Lexp]\n#list\n[x^2+4294967290]\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string input = dir + "/" + c.label + ".txt";
    write_file(input, c.input);
    for (const char* mode : {"-quiet", "-pipe"}) {
      SCOPED_TRACE(mode);
      const ProgramResult r = run_program(kInt, {mode, "-fglm", "-read", input});
      EXPECT_EQ(r.status, c.status) << r.out;
      EXPECT_EQ(r.out, std::string(mode) == "-pipe" ? c.pipe : c.quiet);
    }
    const ProgramResult modp = run_program(kModp, {"-quiet", "-fglm", "-read", input});
    EXPECT_EQ(modp.status, 3) << modp.out;
    EXPECT_EQ(modp.out.rfind("#error (fatal): The change of ordering (-fglm, -change and their "
                             "variants) is in the integer build only",
                             0),
              0u)
        << modp.out;
  }
}

// -nocheck ("do not check the basis") leaves out that check, which costs about one basis
// computation: each change of ordering of a basis prints what it prints checked, and an input
// that is not a basis goes on to the zero-dimension test unchecked.
TEST(ServeurChangeOrder, NocheckLeavesTheBasisCheckOut) {
  const std::string basis = fault("server-fglm-basis.txt");
  for (const char* option : {"-fglm", "-staircase", "-fglm-minpoly", "-fglm-matrix", "-fglm3"}) {
    SCOPED_TRACE(option);
    const ProgramResult checked = run_program(kInt, {"-quiet", option, "-read", basis});
    ASSERT_EQ(checked.status, 0) << checked.out;
    ASSERT_EQ(checked.out.find("Warning"), std::string::npos) << checked.out;
    const ProgramResult unchecked =
        run_program(kInt, {"-quiet", "-nocheck", option, "-read", basis});
    EXPECT_EQ(unchecked.status, 0) << unchecked.out;
    EXPECT_EQ(unchecked.out, checked.out);
  }
  const std::string dir = fresh_dir("fglm-nocheck");
  const std::string input = dir + "/no-y-power.txt";
  write_file(input, "#vars [x,y]\n#list\n[x^2+y^2-5, x*y-2]\n");
  const ProgramResult r = run_program(kInt, {"-quiet", "-nocheck", "-fglm", "-read", input});
  EXPECT_EQ(r.status, 3) << r.out;
  EXPECT_EQ(r.out, "#error (fatal):  not a zero dimensinal system\n");
}

} // namespace
