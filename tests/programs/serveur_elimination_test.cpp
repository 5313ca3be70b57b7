// The first block of a run's ring, where -lvar and -elim meet it, in both server programs.
// Under -lvar x4 a prime-field header that names x4 last in its one group (#vars [x1,x2,x3,x4],
// what a run over #vars x1,x2,x3 writes) declares that one-block ring, which -elim eliminates
// whole, where -lvar x4 after a bracket group gives [x1,x2,x3] [x4]. The integer build computes in
// one degree order, which eliminates nothing: its -elim with a first block shorter than the ring
// (-block's, a header's first of two groups, the names before -lvar's) kept the members of a degree
// basis free of that block, which is no elimination ideal, under GB with status 0; it ends with
// status 3 before any output on every road. Its -elim over the whole ring, and the prime-field
// -elim, answer as before. Lists are checked against the fixtures' bases (degree order, two-block
// order, and the members of a two-block basis free of its first block).
#include "tests/programs/serveur_faults.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using qov::test::bracketed;
using qov::test::canonical_items;
using qov::test::fixture_lines;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::run_read;
using qov::test::write_file;
using Build = qov::test::FaultBuild;
namespace ref = qov::ref;

const std::vector<std::string> kVars = {"x1", "x2", "x3", "x4"};

/// The prime the build computes modulo: the header's, or the integer build's first working prime.
std::uint64_t prime_of(const Build& b) {
  return b.prime_field ? 65521 : 4294967291u;
}

/// The coefficient ring of an input for the build: 65521, or the integer build's own primes.
std::string ring_line(const Build& b) {
  return b.prime_field ? "#coeffring modulo 65521\n" : "#coeffring integer\n";
}

/// katsura-3 (fixtures/systems) under the #vars line vars.
std::string katsura_3(const Build& b, const std::string& vars) {
  return vars + "\n" + ring_line(b) + "#list\n" +
         bracketed(fixture_lines("systems/katsura-3.txt"), 1);
}

/// The canonical text modulo p of the members of a fixture basis free of its first `free_of`
/// variables (every member for 0).
std::string fixture(const std::string& name, std::uint64_t p, std::size_t free_of = 0) {
  ref::PolyFile f = ref::read_fixture(name);
  std::erase_if(f.polys, [free_of](const ref::IntPoly& g) {
    for (const auto& [e, c] : g.terms)
      for (std::size_t i = 0; i < free_of; ++i)
        if (e[i] != 0)
          return true;
    return false;
  });
  return ref::canonical(ref::Zp{p}, f.polys, f.vars);
}

/// The canonical text of the list a quiet run printed (its first line that begins with '['),
/// in the variables vars.
std::string printed(const ProgramResult& r, std::uint64_t p,
                    const std::vector<std::string>& vars = kVars) {
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = std::min(r.out.find('\n', at), r.out.size());
    if (r.out[at] == '[')
      return canonical_items(r.out.compare(at, 2, "[]") == 0 ? std::vector<std::string>{}
                                                             : qov::test::list_items(r.out, at),
                             vars, p);
    at = end + 1;
  }
  return "no list in:\n" + r.out;
}

/// The integer build's refusal of -elim over the first block first of the ring first second.
std::string elim_refusal(const std::string& first, const std::string& second) {
  return "#error (fatal): -elim with the first block " + first + " of the ring " + first + " " +
         second +
         ": the integer build (serveur-int) has no elimination order (it computes in one degree "
         "order, whose basis members free of a block are no elimination ideal); eliminate with "
         "serveur-modp -elim, or over Q with the module's two-block order\n";
}

/// The output without the pools' dated growth notices (a run that is not quiet writes them).
std::string without_notices(const std::string& out) {
  std::string kept;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    if (out.compare(at, 17, ">>> Extend Memory") != 0 && end > at)
      kept.append(out, at, end - at).push_back('\n');
    at = end + 1;
  }
  return kept;
}

/// A fresh folder of the running test's own.
std::string folder(const Build& b) {
  const std::string dir = qov::test::per_test_temp("serveur_elim_", b.label);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  return dir;
}

class ServeurElimination : public testing::TestWithParam<Build> {};

// katsura-3 in x1..x4 modulo 65521 (the integer build: modulo its working prime), read under
// -lvar x4 and its neighbours. The prime-field readings give the degree basis (one block), the
// two-block basis of [x1,x2,x3] [x4] (lextri/katsura-3-block3) or, under -elim, its members in
// x4 alone (none where -elim eliminates the one block whole); the integer build reads one block,
// and refuses -elim where -lvar's name stands in a block of its own.
TEST_P(ServeurElimination, TheLvarRingIsTheOneItsHeaderAndOptionsBothGive) {
  const Build& b = GetParam();
  const std::string dir = folder(b);
  const std::uint64_t p = prime_of(b);
  const std::string degree = fixture("bases/katsura-3.p" + std::to_string(p) + ".txt", p);
  // The two-block fixtures are the prime field's.
  const std::string blocks = fixture("lextri/katsura-3-block3.p65521.txt", 65521);
  const std::string eliminated = fixture("lextri/katsura-3-block3.p65521.txt", 65521, 3);
  const std::string nothing = fixture("lextri/katsura-3-block3.p65521.txt", 65521, 4);
  const std::string int_elim = elim_refusal("[x1,x2,x3]", "[x4]");
  struct Case {
    const char* vars;
    std::vector<std::string> options;
    std::string modp; ///< the canonical basis, or the refusal
    std::string integer;
  };
  const Case cases[] = {
      // -lvar after a bracket group: a block of its own in the prime field.
      {"#vars [x1,x2,x3]", {"-lvar", "x4"}, blocks, degree},
      {"#vars [x1,x2,x3]", {"-lvar", "x4", "-elim"}, eliminated, int_elim},
      // The -lvar name last in the one group: that one block, as without -lvar.
      {"#vars [x1,x2,x3,x4]", {"-lvar", "x4"}, degree, degree},
      {"#vars [x1,x2,x3,x4]", {"-lvar", "x4", "-elim"}, nothing, degree},
      {"#vars [x1,x2,x3,x4]", {}, degree, degree},
      {"#vars [x1,x2,x3,x4]", {"-elim"}, nothing, degree},
      // -lvar's ring declared.
      {"#vars [x1,x2,x3] [x4]", {"-lvar", "x4"}, blocks, degree},
      // Under -block the names alone make the ring; without brackets -lvar joins their block.
      {"#vars [x1,x2,x3,x4]", {"-lvar", "x4", "-block", "3"}, blocks, degree},
      {"#vars x1,x2,x3", {"-lvar", "x4"}, degree, degree},
  };
  const std::string input = dir + "/k3.txt";
  for (const Case& c : cases) {
    std::string trace = c.vars;
    for (const std::string& word : c.options)
      trace += " " + word;
    SCOPED_TRACE(trace);
    write_file(input, katsura_3(b, c.vars));
    const ProgramResult r = run_read(b.program, c.options, input);
    const std::string& expected = b.prime_field ? c.modp : c.integer;
    if (expected.rfind("#error", 0) == 0) {
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.out, expected);
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(printed(r, p), expected);
  }
  std::filesystem::remove_all(dir);
}

// Integer build: -elim with a first block shorter than the ring, from -block, from a header of
// two groups and from the names before -lvar's, ends with status 3 before any output (the one
// line of the refusal, after the pools' notices of a run that is not quiet) and leaves no -save
// file: from a file, standard input, gzip, CRLF lines, a "#read" of the run's save, a "-read @"
// of it, the -file run and the sample run, quiet, under -pipe -save and neither.
TEST(ServeurIntegerElimination, IsRefusedOnEveryRoad) {
  const Build& b = qov::test::kFaultBuilds[0];
  ASSERT_FALSE(b.prime_field);
  const std::string dir = folder(b);
  const std::string halves = elim_refusal("[x1,x2]", "[x3,x4]");
  struct Source {
    const char* what;
    const char* vars;
    std::vector<std::string> options; ///< beside -elim
    std::string refusal;
  };
  const Source sources[] = {
      {"-block", "#vars [x1,x2,x3,x4]", {"-block", "2"}, halves},
      {"two groups", "#vars [x1,x2] [x3,x4]", {}, halves},
      {"-lvar", "#vars [x1,x2,x3]", {"-lvar", "x4"}, elim_refusal("[x1,x2,x3]", "[x4]")},
  };
  const std::vector<std::vector<std::string>> modes = {
      {"-quiet"}, {"-pipe", "-save", dir + "/out.sav"}, {}};
  const std::string input = dir + "/in.txt";
  const std::string save = dir + "/in.sav";
  for (const Source& s : sources) {
    SCOPED_TRACE(s.what);
    const std::string text = katsura_3(b, s.vars);
    write_file(input, text);
    // The run's own save, written without -elim, for the roads that read one.
    std::vector<std::string> saving = s.options;
    saving.insert(saving.end(), {"-quiet", "-save", save, "-read", input});
    ASSERT_EQ(run_program(b.program, saving).status, 0);
    struct Road {
      const char* what;
      std::vector<std::string> words; ///< the input's words on the command line
      std::string file;               ///< written at input first ("" keeps it)
      std::string stdin_text;
    };
    std::vector<Road> roads = {
        {"file", {"-read", input}, text, ""},
        {"standard input", {"-read", "-"}, "", text},
        {"gzip", {"-read", input + ".gz"}, text, ""},
        {"CRLF", {"-read", input}, qov::test::crlf(text), ""},
        {"#read", {"-read", input}, std::string(s.vars) + "\n#list\n#read " + save + "\n", ""},
    };
    if (s.options.size() == 2 && s.options[0] == "-block") {
      roads.push_back({"-read @", {"-read", "@" + save}, "", ""});
      roads.push_back({"-file", {"-file", save}, "", ""});
      roads.push_back({"sample", {"-kat", "4"}, "", ""});
    }
    for (const Road& road : roads) {
      SCOPED_TRACE(road.what);
      if (!road.file.empty()) {
        write_file(input, road.file);
        if (road.words[1] == input + ".gz") {
          ASSERT_EQ(run_program("/bin/gzip", {"-kf", input}).status, 0);
        }
      }
      for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode.empty() ? "not quiet" : mode[0]);
        std::vector<std::string> args = mode;
        args.push_back("-elim");
        args.insert(args.end(), s.options.begin(), s.options.end());
        args.insert(args.end(), road.words.begin(), road.words.end());
        const ProgramResult r = run_program(b.program, args, {}, road.stdin_text);
        EXPECT_EQ(r.status, 3);
        // The sample's variables are named as the lists print them, a to d.
        EXPECT_EQ(without_notices(r.out),
                  road.words[0] == "-kat" ? elim_refusal("[a,b]", "[c,d]") : s.refusal);
        EXPECT_FALSE(std::filesystem::exists(dir + "/out.sav"));
      }
      std::remove((input + ".gz").c_str());
    }
  }
  std::filesystem::remove_all(dir);
}

// The same inputs in both builds: the prime-field -elim gives the members of the two-block basis
// free of the first block (the fixtures' .restricted bases), from a header of two groups and
// under -block, where the integer build refuses; over one block of the whole ring both give the
// elimination ideal of every variable (none for katsura-3, the unit ideal for the unit ideal);
// without -block the integer build's one group keeps the whole basis, as before.
TEST_P(ServeurElimination, EachBuildEliminatesWhatItsOrderCan) {
  const Build& b = GetParam();
  const std::string dir = folder(b);
  const std::string input = dir + "/in.txt";
  const auto system = [&b](const std::string& name, std::size_t first_group) {
    std::vector<std::string> lines = fixture_lines("systems/" + name + ".txt");
    std::string vars = lines[0];
    if (first_group > 0) {
      std::size_t at = 0;
      for (std::size_t k = 0; k < first_group; ++k)
        at = vars.find(',', at) + 1;
      vars.replace(at - 1, 1, "] [");
    }
    return "#vars [" + vars + "]\n" + ring_line(b) + "#list\n" + bracketed(lines, 1);
  };
  const auto names = [](std::size_t n) {
    std::vector<std::string> vars;
    for (std::size_t i = 1; i <= n; ++i)
      vars.push_back("x" + std::to_string(i));
    return vars;
  };
  const std::string k5 = "bases/katsura-5-block2.p65521.restricted.txt";
  const std::string k5_refused = elim_refusal("[x1,x2]", "[x3,x4,x5,x6]");
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> options;
    std::size_t vars;
    std::string modp; ///< a fixture basis (P its field), "" for none, or the refusal
    std::string integer;
  };
  const Case cases[] = {
      {"katsura-5, two groups", system("katsura-5-block2", 2), {"-elim"}, 6, k5, k5_refused},
      {"katsura-5, -block 2",
       system("katsura-5-block2", 0),
       {"-elim", "-block", "2"},
       6,
       k5,
       k5_refused},
      {"twisted cubic, -block 1",
       system("twisted-cubic-block1", 0),
       {"-elim", "-block", "1"},
       4,
       "bases/twisted-cubic-block1.p65521.restricted.txt",
       elim_refusal("[x1]", "[x2,x3,x4]")},
      {"katsura-3, -block 4", system("katsura-3", 0), {"-elim", "-block", "4"}, 4, "", ""},
      {"unit ideal, -block 3",
       system("unit-ideal", 0),
       {"-elim", "-block", "3"},
       3,
       "bases/unit-ideal.pP.txt",
       "bases/unit-ideal.pP.txt"},
      {"katsura-3, one group", system("katsura-3", 0), {"-elim"}, 4, "", "bases/katsura-3.pP.txt"},
  };
  const std::uint64_t p = prime_of(b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(input, c.text);
    const ProgramResult r = run_read(b.program, c.options, input);
    std::string expected = b.prime_field ? c.modp : c.integer;
    if (expected.rfind("#error", 0) == 0) {
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.out, expected);
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.out;
    if (const std::size_t at = expected.find(".pP."); at != std::string::npos)
      expected.replace(at + 2, 1, std::to_string(p));
    const std::vector<std::string> vars = names(c.vars);
    EXPECT_EQ(printed(r, p, vars),
              expected.empty() ? ref::canonical(ref::Zp{p}, std::vector<ref::IntPoly>{}, vars)
                               : fixture(expected, p))
        << r.out;
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Builds, ServeurElimination, testing::ValuesIn(qov::test::kFaultBuilds),
                         [](const testing::TestParamInfo<Build>& info) {
                           return std::string(info.param.label);
                         });

} // namespace
