// The two server programs run whole: sample runs against the fixtures, exit statuses, signals.
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qov::test::Program;
using qov::test::ProgramResult;
using qov::test::run_program;

const std::string kInt = QOV_SERVEUR_INT;
const std::string kModp = QOV_SERVEUR_MODP;

std::vector<std::string> x_names(std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= n; ++i)
    names.push_back("x" + std::to_string(i));
  return names;
}

struct SampleCase {
  const char* label;
  bool modp;
  std::vector<std::string> args;
  std::vector<std::string> env;
  const char* fixture; ///< the system of the fixture basis
  std::size_t nvars;
  std::uint64_t prime;
  friend void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.label; }
};

class SampleRun : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleRun, BasisEqualsTheFixture) {
  const SampleCase& c = GetParam();
  const ProgramResult r = run_program(c.modp ? kModp : kInt, c.args, c.env);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The samples name their variables a, b, c, ...
  std::vector<std::string> names;
  for (std::size_t i = 0; i < c.nvars; ++i)
    names.emplace_back(1, static_cast<char>('a' + i));
  const std::size_t output = r.out.find("Output: [");
  ASSERT_NE(output, std::string::npos) << r.out;
  EXPECT_EQ(qov::test::canonical_items(qov::test::list_items(r.out, output), names, c.prime,
                                       x_names(c.nvars)),
            qov::test::fixture_basis(c.fixture, c.prime));
}

INSTANTIATE_TEST_SUITE_P(
    Serveur, SampleRun,
    testing::Values(
        SampleCase{"int_cyclic4", false, {"4"}, {}, "cyclic-4", 4, 4294967291u},
        SampleCase{"int_katsura3", false, {"-kat", "4"}, {}, "katsura-3", 4, 4294967291u},
        SampleCase{"modp_cyclic4_block", true, {"-block", "4", "4"}, {}, "cyclic-4", 4, 65521},
        SampleCase{"modp_katsura3", true, {"-kat", "4"}, {"WZBLOCK=4"}, "katsura-3", 4, 65521},
        SampleCase{"modp_cyclic5_p2", true, {"-block", "5", "5"}, {"WZPRIME=2"}, "cyclic-5", 5, 2},
        SampleCase{"modp_katsura5_p7",
                   true,
                   {"-block", "6", "-kat", "6"},
                   {"WZPRIME=7"},
                   "katsura-5",
                   6,
                   7},
        SampleCase{"modp_katsura5_p32003",
                   true,
                   {"-block", "6", "-kat", "6"},
                   {"WZPRIME=32003"},
                   "katsura-5",
                   6,
                   32003}),
    [](const testing::TestParamInfo<SampleCase>& i) { return std::string(i.param.label); });

// The long Hilbert lines of a sample run: numerator, reduced numerator, dimension and degree of
// the fixture; the quiet form with -quiet -hilbert.
TEST(ServeurHilbert, LinesEqualTheFixture) {
  const ProgramResult r = run_program(kModp, {"-block", "4", "4"});
  ASSERT_EQ(r.status, 0) << r.out;
  // The fixture's numerator 1 -1 -1 0 1 0 1 0 -2 1 and reduced numerator 1 2 2 1 0 -1 -1.
  EXPECT_NE(
      r.out.find("\n1-T-T^2+T^4+T^6-2*T^8+T^9\n1+2*T+2*T^2+T^3-T^5-T^6\nDim : 1\n\nDeg : 4\n"),
      std::string::npos)
      << r.out;
  const ProgramResult q = run_program(kInt, {"-quiet", "-hilbert", "4"});
  ASSERT_EQ(q.status, 0) << q.out;
  EXPECT_NE(q.out.find("#C Hilbert 1+2*T+2*T^2+T^3-T^5-T^6\n#C Dimension 1   Degree 4\n"),
            std::string::npos)
      << q.out;
}

struct StatusCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  const char* text; ///< expected on standard output, or null
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.label; }
};

class ServeurStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(ServeurStatus, EndsWithItsStatus) {
  for (const std::string& program : {kInt, kModp}) {
    const ProgramResult r = run_program(program, GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << program << r.out << r.err;
    if (GetParam().text) {
      EXPECT_NE(r.out.find(GetParam().text), std::string::npos) << program << r.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Serveur, ServeurStatus,
    testing::Values(
        StatusCase{"version", {"-version"}, 0, "Wz Ver 4.0.1642 by Oskel"},
        StatusCase{"help_alone", {"-help"}, 0, nullptr},
        StatusCase{"no_word", {}, 3, "Usage: serveur <hostname> <socket number>\n"},
        StatusCase{"three_words",
                   {"a", "b", "c"},
                   3,
                   "The words a b c are left over on the command line: a file is read with -read "
                   "FILE (two words are <hostname> <socket number>)"},
        StatusCase{"bad_option", {"-no-such-option", "4"}, 3, "Bad option -no-such-option !"},
        StatusCase{"sample_word_not_a_number",
                   {"4x"},
                   3,
                   "The word 4x is left over on the command line: a file is read with -read 4x"},
        StatusCase{"sample_word_zero", {"0"}, 3, "Usage: serveur"},
        StatusCase{"port_not_a_number", {"localhost", "99999"}, 3, "Usage: serveur"},
        StatusCase{"trace_twice", {"-trace", "-trace", "-block", "3", "3"}, 0, "Output: "}),
    [](const testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.label); });

// The signals, each sent once the first progress symbol of a cyclic-7 run modulo 65521 has
// appeared (never on timing).
Program cyclic7(std::vector<std::string> extra = {}) {
  std::vector<std::string> args{"-pipe2", "-block", "7"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("7");
  return Program(kModp, args);
}

// The sample run of the prime-field build decomposes the basis it computed: once the basis a
// stop left partial was printed with status 0 and no decomposition, as if the system had
// infinitely many solutions; the decomposition now ends the run, as it does on every road.
TEST(ServeurSignals, Usr1EndsTheBasisEarly) {
  Program p = cyclic7();
  ASSERT_TRUE(p.wait_for("["));
  p.signal(SIGUSR1);
  const ProgramResult r = p.finish();
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("Interupt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#error (fatal): The triangular decomposition needs the whole basis of the "
                       "system, whose computation an interrupt stopped\n"),
            std::string::npos)
      << r.out;
}

// Under -pipe the list that SIGUSR1 stopped early is not called a basis: its properties leave
// GB out, where they said [GB, ...]; the whole run keeps it.
TEST(ServeurSignals, Usr1ListUnderPipeIsNotCalledABasis) {
  const std::string input = qov::ref::data_path("faults/server-katsura-8.txt");
  Program p(kModp, {"-pipe2", "-read", input});
  ASSERT_TRUE(p.wait_for("["));
  p.signal(SIGUSR1);
  const ProgramResult stopped = p.finish();
  EXPECT_EQ(stopped.status, 0);
  EXPECT_NE(stopped.out.find("\n#properties [DRLDRL(9,0)]\n"), std::string::npos)
      << stopped.out.substr(0, 500);
  EXPECT_EQ(stopped.out.find("#properties [GB, "), std::string::npos);
  const ProgramResult whole = run_program(kModp, {"-pipe", "-read", input});
  EXPECT_EQ(whole.status, 0);
  EXPECT_NE(whole.out.find("\n#properties [GB, DRLDRL(9,0)]\n"), std::string::npos);
}

std::string file_bytes(const std::string& path);

// The moment is made certain: the input comes through a named pipe, and SIGUSR1 reaches the run
// while it waits for the rest of it, so its first basis stops at once (run_stopped_at_once).
ProgramResult stopped_at_once(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input, const std::string& how = "-read") {
  // One pipe per test: the tests of a run may go side by side.
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  return qov::test::run_stopped_at_once(program, args, input,
                                        testing::TempDir() + "serveur_" + name + ".fifo", how);
}

/// The items of the first list of a text that begins a line, sorted: the reader sorts the list
/// it reads.
std::vector<std::string> first_list(const std::string& out) {
  const std::size_t begin = out.find("\n[");
  if (begin == std::string::npos)
    return {"no list in " + out};
  std::vector<std::string> items = qov::test::list_items(out, begin);
  std::sort(items.begin(), items.end());
  return items;
}

// A basis that SIGUSR1 stopped, in both builds: under -pipe its interrupt
// line is a comment, its header leaves GB out and it has no Hilbert lines (katsura-8 has
// dimension 0 and degree 256; the partial list others), so the output reads back as the list it
// holds. Once the interrupt line stood in the text ("The word Interupt at line 2 of the header
// declares no variable"), under "#C Dimension 5   Degree 3".
TEST(ServeurSignals, StoppedBasisReadsBackAsItsList) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the run is blocked";
  const std::string system = file_bytes(qov::ref::data_path("faults/server-katsura-8.txt"));
  struct Case {
    const char* label;
    std::string program;
    std::vector<std::string> extra;
    const char* properties;
  };
  // The forms of -gbasis-NF by a stopped basis end the run (StoppedNormalFormsEndTheRun).
  const Case cases[] = {
      {"prime field", kModp, {}, "\n#properties [DRLDRL(9,0)]\n"},
      {"integer", kInt, {}, "\n#properties [BigDexp(9)]\n"},
  };
  const std::string file = testing::TempDir() + "serveur_stopped_output_read_back.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args{"-quiet", "-pipe"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramResult r = stopped_at_once(c.program, args, system);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("\n#C Interupt: end of gbasis computation (", 0), 0u)
        << r.out.substr(0, 300);
    EXPECT_EQ(r.out.find("\nInterupt"), std::string::npos);
    EXPECT_NE(r.out.find(c.properties), std::string::npos) << r.out.substr(0, 300);
    EXPECT_EQ(r.out.find("#properties [GB"), std::string::npos);
    EXPECT_EQ(r.out.find("#C Dimension"), std::string::npos) << r.out.substr(0, 300);
    qov::test::write_file(file, r.out);
    const ProgramResult back =
        run_program(c.program, {"-quiet", "-pipe", "-display", "-read", file});
    ASSERT_EQ(back.status, 0) << back.out;
    EXPECT_EQ(first_list(back.out), first_list(r.out));
  }
  std::remove(file.c_str());
}

// A change of ordering never answers from a basis that an interrupt stopped or cut short, nor
// from normal forms it cut short: the run ends with status 3 before the header. The system of
// the check has no solution (its basis is [1]), and once the stopped check let it through as a
// degree basis: "#properties [GB, Lexp]" over a lex basis of another ideal, status 0. With
// -nocheck the pending interrupt cut the normal forms of a true basis short: [x^2,x*y,y^3].
TEST(ServeurSignals, StoppedChangeOfOrderingEndsTheRun) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the run is blocked";
  struct Case {
    const char* label;
    std::vector<std::string> args;
    const char* input;
    const char* refusal;
  };
  const char* check = "The change of ordering (-fglm, -change and their variants) needs the whole "
                      "basis of the system, whose computation an interrupt stopped\n";
  const Case cases[] = {
      {"the check",
       {"-quiet", "-pipe", "-fglm"},
       "#vars [x,y]\n#list\n[x^2+y^2-5, x*y-2, y^3+x-1]\n",
       check},
      {"the check, without -pipe",
       {"-quiet", "-fglm"},
       "#vars [x,y]\n#list\n[x^2+y^2-5, x*y-2, y^3+x-1]\n",
       check},
      {"-nocheck",
       {"-quiet", "-pipe", "-fglm", "-nocheck"},
       "#vars [x,y]\n#list\n[y^3+2*x-5*y, x^2+y^2-5, x*y-2]\n",
       "The change of ordering was stopped by an interrupt: its basis is not whole\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ProgramResult r = stopped_at_once(kInt, c.args, c.input);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE((r.out + r.err).find(std::string("#error (fatal): ") + c.refusal), std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(r.out.find("\n["), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("#properties"), std::string::npos) << r.out;
  }
}

// An intersection or a quotient whose basis an interrupt stopped ends the run (status 3) as a
// decomposition does: once the intersection answered [] under GB with status 0, and the quotient
// ended with "Erreur impossible dans quotient!".
TEST(ServeurSignals, StoppedIntersectionEndsTheRun) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the run is blocked";
  const std::string input =
      "#vars [t,x,y,z]\n#list\n[x^2-y*z+1, y^2-x-z, z^2-x*y+2]\n[x-y+z, y*z-3]\n";
  for (const char* action : {"-intersect", "-quotient", "-quotient-strict"}) {
    SCOPED_TRACE(action);
    const ProgramResult r = stopped_at_once(kModp, {"-quiet", "-pipe", action}, input);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("#error (fatal): The intersection and the quotient need whole bases, and "
                         "an interrupt stopped the computation of one\n"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(r.out.find("\n["), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Erreur impossible"), std::string::npos) << r.out;
  }
}

// A pending interrupt stops every reduction of the normal forms at its first step: once -map
// answered its input unreduced, -mapnf each form with multiplier 1, -map-fglm a file of
// unreduced forms, -unrr and -multZ unreduced members and -gbasis-NF forms by a stopped basis,
// all with status 0; -robot ended with "bug", or blamed its second list for a form of a member
// of the first that the interrupt cut short. The run ends with status 3 before the list (after
// the header of -map, -mapnf and -NF, which comes first), and -map-fglm makes no file. The
// input [x^2-y, y^2-x] is a basis: x^3+y^3+x*y reduces to 3*x*y, x^2*y^2+1 to x*y+1. The
// fraction-free reductions of -byproduct, -exquo and -EXQUO check no interrupt: a pending one
// leaves their answers whole, as before.
TEST(ServeurSignals, StoppedNormalFormsEndTheRun) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the run is blocked";
  const std::string reduced = "#vars [x,y]\n#list\n[x^3+y^3+x*y, x^2*y^2+1]\n[x^2-y, y^2-x]\n";
  const std::string basis = "#vars [x,y]\n#list\n[x^2-y, y^2-x]\n";
  const std::string two_blocks = "#vars [x][y]\n#list\n[x^2-y]\n[y^2-2]\n";
  const std::string second_block_member = "#vars [x][y]\n#list\n[x^2-y, y^2-2]\n[y^2-2]\n";
  // The integer build's staircase takes every variable: its matrix needs no second block.
  const std::string one_block = "#vars [x,y]\n#list\n[x^2-y, y^2-2]\n[]\n";
  const char* forms = "The normal forms were stopped by an interrupt: they are not whole\n";
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string input;
    std::string int_input; ///< the integer build's, where it differs; "-": not in that build
    const char* refusal;
    bool header; ///< the header comes before the computation
  };
  const Case cases[] = {
      {"-map", {"-map"}, reduced, "", forms, true},
      {"-mapnf", {"-mapnf"}, reduced, "", forms, true},
      {"-NF", {"-NF", "[x^3+y^3+x*y]"}, basis, "", forms, true},
      {"-map-fglm", {"-map-fglm"}, reduced, "", forms, false},
      {"-gbasis-NF over a stopped basis",
       {"-gbasis-NF", "[x^3+y^3]"},
       "#vars [x,y]\n#list\n[x^2-y, x*y-1]\n",
       "",
       "The normal forms (-gbasis-NF) need the whole basis of the system, whose computation an "
       "interrupt stopped\n",
       false},
      {"-robot", {"-robot"}, two_blocks, one_block, forms, false},
      {"-robot-lazy", {"-robot-lazy"}, two_blocks, one_block, forms, false},
      // y^2 - 2 in y alone is taken as the second list's: its form by that list, which the
      // interrupt cuts short, once blamed the second list for not reducing it to zero.
      {"-robot, a first-list member in y alone",
       {"-robot"},
       second_block_member,
       "-",
       forms,
       false},
      {"-robot-lazy, a first-list member in y alone",
       {"-robot-lazy"},
       second_block_member,
       "-",
       forms,
       false},
      // x^3 + y with f = y^2 + y + 1 becomes x^3 + 21841*y + 43682 (the integer build has no
      // inversion for it).
      {"-unrr", {"-unrr"}, "#vars [x,y]\n#list\n[y^2+y+1, x^3+y]\n", "-", forms, false},
      // y*(x^2 + 1) modulo x^2 - 2 is 3*y, whose normal form by y - 1 is 3.
      {"-multZ", {"-multZ"}, "#vars [x,y]\n#list\n[1, x, y-1, x^2-2, y]\n", "", forms, false},
  };
  for (const bool modp : {true, false}) {
    for (const Case& c : cases) {
      if (!modp && c.int_input == "-")
        continue;
      const std::string& input = modp || c.int_input.empty() ? c.input : c.int_input;
      for (const bool pipe : {true, false}) {
        SCOPED_TRACE(std::string(c.label) + (modp ? ", prime field" : ", integer") +
                     (pipe ? ", -pipe" : ""));
        std::vector<std::string> args{"-quiet"};
        if (pipe)
          args.push_back("-pipe");
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult r = stopped_at_once(modp ? kModp : kInt, args, input);
        EXPECT_EQ(r.status, 3) << r.out << r.err;
        EXPECT_NE(r.out.find(std::string("#error (fatal): ") + c.refusal), std::string::npos)
            << r.out << r.err;
        EXPECT_EQ(r.out.find("\n["), std::string::npos) << r.out;
        EXPECT_EQ(r.out.rfind("[", 0), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("#properties") != std::string::npos, pipe && c.header) << r.out;
        // -map-fglm makes its file between these two lines.
        EXPECT_EQ(r.out.find("Time "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Affichage fortran"), std::string::npos) << r.out;
      }
    }
  }
}

// The -file run of a message file: a basis that an interrupt stopped has no Hilbert lines, and
// neither the decomposition of the prime-field build nor the integer build's change of order
// starts from it (once both answered with status 0 for the partial list's ideal).
TEST(ServeurSignals, StoppedBasisOfAMessageFileEndsBeforeWhatFollows) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the run is blocked";
  const std::string text = testing::TempDir() + "serveur_stopped_k3.txt";
  qov::test::write_file(text, "#vars [x1,x2,x3,x4]\n#list\n[x1+2*x2+2*x3+2*x4-1, "
                              "x1^2+2*x2^2+2*x3^2+2*x4^2-x1, 2*x1*x2+2*x2*x3+2*x3*x4-x2, "
                              "x2^2+2*x1*x3+2*x2*x4-x3]\n");
  struct Case {
    const char* label;
    std::string program;
    std::vector<std::string> args;
    const char* refusal;
  };
  const Case cases[] = {
      {"prime field",
       kModp,
       {"-quiet"},
       "The triangular decomposition needs the whole basis of the system, whose computation an "
       "interrupt stopped\n"},
      {"integer, -fglm",
       kInt,
       {"-quiet", "-fglm"},
       "The change of ordering (-fglm, -change and their variants) needs the whole basis of the "
       "system, whose computation an interrupt stopped\n"},
  };
  const std::string save = testing::TempDir() + "serveur_stopped_k3.save";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(run_program(c.program, {"-quiet", "-save", save, "-read", text}).status, 0);
    const ProgramResult whole = run_program(c.program, {"-quiet", "-file", save});
    ASSERT_EQ(whole.status, 0) << whole.out;
    ASSERT_NE(whole.out.find("#C Dimension 0   Degree 8\n"), std::string::npos) << whole.out;
    const ProgramResult r = stopped_at_once(c.program, c.args, file_bytes(save), "-file");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find(std::string("#error (fatal): ") + c.refusal), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Interupt: end of gbasis computation"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("#C Dimension"), std::string::npos) << r.out;
  }
  std::remove(save.c_str());
  std::remove(text.c_str());
}

// Katsura-4 modulo 32003 in [u0,...,u4] (the text of a ring declared by vars), and with one more
// member, whose basis is [1].
std::string katsura4(const std::string& vars, bool modp, bool extra = false) {
  return "#vars " + vars + "\n" + (modp ? "#coeffring modulo 32003\n" : "") +
         "#list\n[u0+2*u1+2*u2+2*u3+2*u4-1, u0^2+2*u1^2+2*u2^2+2*u3^2+2*u4^2-u0, "
         "2*u0*u1+2*u1*u2+2*u2*u3+2*u3*u4-u1, u1^2+2*u0*u2+2*u1*u3+2*u2*u4-u2, "
         "2*u1*u2+2*u0*u3+2*u1*u4-u3" +
         (extra ? ", u0*u1*u2-u3*u4+7*u4^3-5" : "") + "]\n";
}

// A basis that SIGUSR1 stopped is handed to no step that starts from it as if whole, on every
// road (a text file, standard input, a message file): the step ends the run with status 3 in its
// words, before its own output, and leaves no -save file and no cut file; the stopped basis
// with nothing after it is printed as it is, and saved. Once -eval-one printed the partial list
// evaluated and -elim its restriction with status 0 (the -save beside them held it as if
// whole), -split-save -avoid-first-split answered [] and wrote a cut file of the system under GB
// (the basis it takes to see whether the system has solutions did not look at the interrupt),
// -split-save wrote the cut file of a first level whose basis the interrupt had cut short, and
// -split ended with the words of a system whose first level is empty though it has solutions.
TEST(ServeurSignals, AStoppedBasisIsHandedToNoStep) {
  if (!qov::test::sees_blocked_reads())
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the run is blocked";
  const std::string one = "[u0,u1,u2,u3,u4]";
  const std::string two = "[u0,u1,u2,u3] [u4]";
  // The first level of -split (the members in y, z alone) is not empty: its own basis stops.
  const std::string levels = "#vars [a,b,c] [y,z]\n#coeffring modulo 32003\n#list\n"
                             "[y^2+2*z^2-3*y+1, z^3-y*z-2, a-y*z-1, b-z^2-2, c^2-a-b]\n";
  const std::string evaluation = "The evaluation (-eval-one) needs the whole basis of the system, "
                                 "whose computation an interrupt stopped\n";
  const std::string elimination = "The elimination (-elim) needs the whole basis of the system, "
                                  "whose computation an interrupt stopped\n";
  const std::string decomposition = "The triangular decomposition needs the whole basis of the "
                                    "system, whose computation an interrupt stopped\n";
  const std::string cut = testing::TempDir() + "serveur_stopped_cut%d.txt";
  const std::string cut_file = testing::TempDir() + "serveur_stopped_cut1.txt";
  const std::string save = testing::TempDir() + "serveur_stopped_handed.save";
  // The -file road reads the save of a whole run.
  const std::string saved = testing::TempDir() + "serveur_stopped_k4b.save";
  const std::string text = testing::TempDir() + "serveur_stopped_k4b.txt";
  qov::test::write_file(text, katsura4(two, true));
  ASSERT_EQ(run_program(kModp, {"-quiet", "-save", saved, "-read", text}).status, 0);
  struct Case {
    const char* label;
    std::string program;
    std::vector<std::string> args;
    std::string input;
    const char* how;
    std::string refusal; ///< empty: the stopped basis alone, status 0
  };
  const Case cases[] = {
      {"-eval-one", kModp, {"-pipe", "-eval-one", "u4"}, katsura4(one, true), "-read", evaluation},
      {"-eval-one, integer", kInt, {"-eval-one", "u4"}, katsura4(one, false), "-read", evaluation},
      {"-eval-one, standard input",
       kModp,
       {"-eval-one", "u4"},
       katsura4(one, true),
       "-",
       evaluation},
      {"-elim", kModp, {"-pipe", "-elim"}, katsura4(two, true), "-read", elimination},
      {"-elim, integer", kInt, {"-pipe", "-elim"}, katsura4(one, false), "-read", elimination},
      {"-elim, message file", kModp, {"-elim"}, file_bytes(saved), "-file", elimination},
      {"-split-save -avoid-first-split",
       kModp,
       {"-split-save", "-avoid-first-split", "-cut", cut, "-pipe"},
       katsura4(two, true, true),
       "-read",
       decomposition},
      {"-split-save, its first level",
       kModp,
       {"-split-save", "-avoid-first-split", "-cut", cut, "-pipe"},
       levels,
       "-read",
       decomposition},
      {"-split",
       kModp,
       {"-split", "-cut", cut, "-pipe"},
       katsura4(two, true),
       "-read",
       decomposition},
      {"the basis alone", kModp, {"-pipe"}, katsura4(one, true), "-read", ""},
      {"the basis alone, integer", kInt, {}, katsura4(one, false), "-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::remove(save.c_str());
    std::vector<std::string> args{"-quiet", "-save", save};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = stopped_at_once(c.program, args, c.input, c.how);
    EXPECT_NE(r.out.find("Interupt: end of gbasis computation ("), std::string::npos) << r.out;
    EXPECT_FALSE(std::ifstream(cut_file).is_open()) << "a cut file was written";
    std::remove(cut_file.c_str());
    if (c.refusal.empty()) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find("\n["), std::string::npos) << r.out;
      EXPECT_TRUE(std::ifstream(save).is_open()) << "the stopped basis is saved";
      continue;
    }
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_NE(r.out.find("#error (fatal): " + c.refusal), std::string::npos) << r.out << r.err;
    // Nothing of the step: no header, no list (a message file's input is shown first).
    EXPECT_EQ(r.out.find("#properties"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Output: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\n["), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("Input: [", 0) == 0, std::string(c.how) == "-file") << r.out;
    EXPECT_FALSE(std::ifstream(save).is_open()) << "a file left at the -save name";
  }
  std::remove(save.c_str());
  std::remove(saved.c_str());
  std::remove(text.c_str());
}

// The sample runs go on from their basis as the -file runs do: the prime-field build decomposes
// it (see Usr1EndsTheBasisEarly), the integer build changes its ordering under -fglm. Once a
// basis SIGUSR1 stopped skipped the dimension that decides it and the run ended with status 0,
// after the warning " not a zero dimensinal system" over katsura-8, which is zero-dimensional.
// Without -fglm the stopped basis is the answer, printed as it is.
TEST(ServeurSignals, StoppedSampleBasisEndsBeforeTheChangeOfOrdering) {
  const std::string refusal = "#error (fatal): The change of ordering (-fglm, -change and their "
                              "variants) needs the whole basis of the system, whose computation "
                              "an interrupt stopped\n";
  for (const bool fglm : {true, false}) {
    SCOPED_TRACE(fglm ? "-fglm" : "the basis alone");
    std::vector<std::string> args{"-pipe2"};
    if (fglm)
      args.push_back("-fglm");
    args.insert(args.end(), {"-kat", "9"});
    Program p(kInt, args);
    ASSERT_TRUE(p.wait_for("["));
    p.signal(SIGUSR1);
    const ProgramResult r = p.finish();
    EXPECT_EQ(r.status, fglm ? 3 : 0) << r.out;
    EXPECT_NE(r.out.find("Interupt: end of gbasis computation"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("zero dimensinal"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(refusal) != std::string::npos, fglm) << r.out;
  }
}

// A time of day "hh:mm:ss" somewhere in text (the date of the status report).
bool has_clock_time(const std::string& text) {
  const auto digit = [&](std::size_t i) {
    return std::isdigit(static_cast<unsigned char>(text[i])) != 0;
  };
  for (std::size_t i = 0; i + 8 <= text.size(); ++i)
    if (digit(i) && digit(i + 1) && text[i + 2] == ':' && digit(i + 3) && digit(i + 4) &&
        text[i + 5] == ':' && digit(i + 6) && digit(i + 7))
      return true;
  return false;
}

TEST(ServeurSignals, Usr2AndHupLetTheRunGoOn) {
  for (int sig : {SIGUSR2, SIGHUP}) {
    Program p = cyclic7();
    ASSERT_TRUE(p.wait_for("["));
    p.signal(sig);
    const ProgramResult r = p.finish();
    EXPECT_EQ(r.status, 0) << sig;
    // The whole basis: cyclic-7 has 924 solutions.
    EXPECT_NE(r.out.find("#C Dimension 0   Degree 924"), std::string::npos) << r.out;
    if (sig == SIGHUP) {
      EXPECT_NE(r.out.find("#C Warning: server received signal SIGHUP !\n"), std::string::npos);
    } else { // under -quiet the report is the date alone
      EXPECT_EQ(r.out.find("Info sur le serveur"), std::string::npos);
      EXPECT_TRUE(has_clock_time(r.out)) << r.out.substr(0, 2000);
    }
  }
}

// Not quiet, the report has its fixed lines (keyed on the progress symbols on standard output).
TEST(ServeurSignals, Usr2ReportWithItsLines) {
  Program p(kModp, {"-block", "7", "7"});
  ASSERT_TRUE(p.wait_for("[2]", true));
  p.signal(SIGUSR2);
  const ProgramResult r = p.finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Info sur le serveur: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  coef=GFC, ordre=DRLDRL, methode=SUCRE\n"), std::string::npos);
  EXPECT_NE(r.out.find("Nb sol: 924"), std::string::npos) << "the run goes on";
}

// SIGTERM during the basis: the clean end, and no -save file (the older, longer one at the name
// is gone too: it is not this run's result).
TEST(ServeurSignals, TermEndsCleanlyAndLeavesNoSaveFile) {
  const std::string save = testing::TempDir() + "serveur_term.save";
  {
    std::ofstream old(save);
    old << std::string(100000, 'x');
  }
  Program p = cyclic7({"-save", save});
  ASSERT_TRUE(p.wait_for("["));
  p.signal(SIGTERM);
  const ProgramResult r = p.finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Exit serveur"), std::string::npos) << "quiet run";
  EXPECT_EQ(r.out.find("Output: "), std::string::npos) << "no partial result";
  std::ifstream in(save, std::ios::binary);
  EXPECT_FALSE(in.is_open()) << "a file left at the -save name";
  std::remove(save.c_str());

  // Not quiet: the text, keyed on the progress symbols on standard output.
  Program loud(kModp, {"-block", "7", "7"});
  ASSERT_TRUE(loud.wait_for("[2]", true));
  loud.signal(SIGTERM);
  const ProgramResult l = loud.finish();
  EXPECT_EQ(l.status, 0);
  EXPECT_NE(l.out.find("Exit serveur \n"), std::string::npos) << l.out;
}

// Two SIGTERMs in a row: whichever ends the run, the text comes once and the status is 0.
TEST(ServeurSignals, SecondTermEndsOnceToo) {
  Program p(kModp, {"-block", "7", "7"});
  ASSERT_TRUE(p.wait_for("[2]", true));
  p.signal(SIGTERM);
  p.signal(SIGTERM);
  const ProgramResult r = p.finish();
  EXPECT_EQ(r.status, 0);
  const std::size_t exit = r.out.find("Exit serveur \n");
  ASSERT_NE(exit, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Exit serveur", exit + 1), std::string::npos) << r.out;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fatal signals end with status 3 and their message, and leave no -save file of their own
// (the older, longer file stays as it was, before any result): a signal from outside (SIGQUIT,
// SIGXCPU, SIGALRM) at the next safe point, where the log written through -o is flushed too
// ("Input: " and the list, which stdio held back); a fault of the program itself (SIGSEGV,
// SIGBUS) at once from its handler. Once both ended with _exit, which left the stale bytes cut
// and the held-back text behind.
TEST(ServeurSignals, FatalSignalsCloseTheOutputs) {
  for (const int sig : {SIGQUIT, SIGXCPU, SIGALRM, SIGSEGV, SIGBUS}) {
    const std::string name = sig == SIGQUIT   ? "SIGQUIT"
                             : sig == SIGXCPU ? "SIGXCPU"
                             : sig == SIGALRM ? "SIGALRM"
                             : sig == SIGSEGV ? "SIGSEGV"
                                              : "SIGBUS";
    SCOPED_TRACE(name);
    const std::string save = testing::TempDir() + "serveur_fatal_" + name + ".save";
    const std::string log = testing::TempDir() + "serveur_fatal_" + name + ".log";
    qov::test::write_file(save, std::string(100000, 'x'));
    Program p = cyclic7({"-save", save, "-o", log});
    ASSERT_TRUE(p.wait_for("["));
    p.signal(sig);
    const ProgramResult r = p.finish();
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 3);
    const std::string text = file_bytes(log);
    EXPECT_NE(text.find("#error (fatal): server received signal " + name + " !\n"),
              std::string::npos)
        << text;
    if (sig != SIGSEGV && sig != SIGBUS) {
      EXPECT_EQ(text.rfind("Input: [", 0), 0u) << text.substr(0, 200);
    }
    EXPECT_EQ(file_bytes(save), std::string(100000, 'x'));
    std::remove(save.c_str());
    std::remove(log.c_str());
  }
}

/// The names in the folder of path that begin with its file name and then suffix.
std::vector<std::string> beside(const std::string& path, const std::string& suffix) {
  const std::filesystem::path p(path);
  const std::string prefix = p.filename().string() + suffix;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      names.push_back(entry.path().filename().string());
  return names;
}

// A run that ends with status 3 leaves no file of its own at the -save name and keeps the older
// one there, whatever it saved before the end; a basis that SIGUSR1 stopped and that nothing
// follows (status 0) keeps its save of the stopped list. Katsura-8 (a text input, a message file,
// the sample -kat 9) is stopped at once, or at its first pair for the sample, and the step after
// the basis refuses it; the sample's decomposition under -cut without -pipe refuses a system
// with solutions after the basis was printed and saved. Once the sample and -file runs left the
// stopped basis in place of the older save, and the -read road left no file at all.
TEST(ServeurSignals, ARunThatEndsWithStatus3KeepsTheOlderSave) {
  const std::string dir = qov::test::per_test_temp("serveur_", "dir");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string save = dir + "/s.save";
  const std::string older = "an older save";
  const std::string system = file_bytes(qov::ref::data_path("faults/server-katsura-8.txt"));
  // The message file goes through a pipe, half of it before the run starts: a small system.
  const std::string small = dir + "/k3.txt";
  qov::test::write_file(small, "#vars [x1,x2,x3,x4]\n#list\n[x1+2*x2+2*x3+2*x4-1, "
                               "x1^2+2*x2^2+2*x3^2+2*x4^2-x1, 2*x1*x2+2*x2*x3+2*x3*x4-x2, "
                               "x2^2+2*x1*x3+2*x2*x4-x3]\n");
  const std::string message = dir + "/k3.msg";
  ASSERT_EQ(run_program(kModp, {"-quiet", "-save", message, "-read", small}).status, 0);
  const std::string message_bytes = file_bytes(message);
  const auto expect_left = [&](const ProgramResult& r, int status, bool older_kept) {
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, status) << r.out << r.err;
    if (older_kept) {
      EXPECT_EQ(file_bytes(save), older);
    } else {
      EXPECT_NE(file_bytes(save), older);
    }
    EXPECT_TRUE(beside(save, ".partial-").empty());
    EXPECT_TRUE(beside(save, ".older-").empty());
  };
  struct Case {
    const char* label;
    std::string program;
    std::vector<std::string> args;
    std::string input;
    const char* how;
    int status;
  };
  const Case stopped[] = {
      {"-read -lextri", kModp, {"-lextri"}, system, "-read", 3},
      {"-read -fglm", kInt, {"-fglm"}, system, "-read", 3},
      {"-file", kModp, {}, message_bytes, "-file", 3},
      {"-read, the basis alone", kModp, {}, system, "-read", 0},
      {"-read, the basis alone, integer", kInt, {}, system, "-read", 0},
  };
  if (qov::test::sees_blocked_reads())
    for (const Case& c : stopped) {
      SCOPED_TRACE(c.label);
      qov::test::write_file(save, older);
      std::vector<std::string> args{"-quiet", "-save", save};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const ProgramResult r = stopped_at_once(c.program, args, c.input, c.how);
      expect_left(r, c.status, c.status == 3);
      if (c.status == 0) {
        // The save reads back as the stopped list the run printed.
        const ProgramResult back =
            run_program(c.program, {"-quiet", "-display", "-read", "@" + save});
        std::vector<std::string> saved = qov::test::list_items(back.out, 0);
        std::sort(saved.begin(), saved.end());
        EXPECT_EQ(saved, first_list(r.out)) << back.out;
      }
    }
  {
    SCOPED_TRACE("sample, SIGUSR1");
    qov::test::write_file(save, older);
    Program p(kModp, {"-pipe2", "-save", save, "-block", "9", "-kat", "9"});
    ASSERT_TRUE(p.wait_for("[2]"));
    p.signal(SIGUSR1);
    expect_left(p.finish(), 3, true);
  }
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "sample, -cut without -pipe" : "sample");
    qov::test::write_file(save, older);
    std::vector<std::string> args{"-quiet", "-save", save, "-block", "3", "-kat", "3"};
    if (refused)
      args.insert(args.begin() + 1, {"-cut", dir + "/c%d.txt"});
    const ProgramResult r = run_program(kModp, args);
    EXPECT_NE(r.out.find("Output: ["), std::string::npos) << r.out;
    expect_left(r, refused ? 3 : 0, refused);
  }
  std::filesystem::remove_all(dir);
}

} // namespace

namespace {

/// The runs of a -file and sample test: the sample run with args and extra, and the -file run
/// of its save with file_args and extra, for extra none, -no-hilbert and -nosol (which leave the
/// basis loop's solution count out).
std::vector<std::pair<std::string, std::vector<std::string>>>
sample_and_file_runs(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& file_args, const std::string& save) {
  std::vector<std::string> saving{"-quiet", "-save", save};
  saving.insert(saving.end(), args.begin(), args.end());
  EXPECT_EQ(run_program(program, saving).status, 0);
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  for (const std::vector<std::string>& extra :
       std::vector<std::vector<std::string>>{{}, {"-no-hilbert"}, {"-nosol"}})
    for (const bool file : {false, true}) {
      std::vector<std::string> run = extra;
      const std::vector<std::string>& own = file ? file_args : args;
      run.insert(run.end(), own.begin(), own.end());
      if (file)
        run.insert(run.end(), {"-file", save});
      std::string label = file ? "-file" : "sample";
      for (const std::string& word : extra)
        label += " " + word;
      runs.emplace_back(label, run);
    }
  return runs;
}

// -change after the sample run and the -file run of its save: the lexicographic basis of
// katsura-3 after the degree one, one member led by each of a, b, c and the minimal polynomial
// of d last, whose coefficients (printed in two-line form, exponents above) are those of the
// fixture's. The basis's dimension decides whether the ordering changes: where the basis loop
// does not count the solutions (-no-hilbert, -nosol), the basis itself; once those runs warned
// " not a zero dimensinal system" and changed nothing.
TEST(ServeurChange, SampleRunGivesTheLexicographicBasis) {
  const std::string save = testing::TempDir() + "serveur_change_katsura3.save";
  for (const auto& [label, args] :
       sample_and_file_runs(kInt, {"-change", "-kat", "4"}, {"-change"}, save)) {
    SCOPED_TRACE(label);
    const ProgramResult r = run_program(kInt, args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("zero dimensinal"), std::string::npos) << r.out;
    const std::size_t degree = r.out.find("Output: [");
    ASSERT_NE(degree, std::string::npos) << r.out;
    const std::size_t lex = r.out.find("Output: ", degree + 1);
    ASSERT_NE(lex, std::string::npos) << r.out;
    const std::size_t serveur = r.out.find("Serveur: ", lex);
    ASSERT_NE(serveur, std::string::npos) << r.out;
    const std::string text = r.out.substr(lex, serveur - lex);
    for (const char* lead : {"[a + ", ",b + ", ",c + ", ",d + "})
      EXPECT_NE(text.find(lead), std::string::npos) << lead << text;
    std::vector<std::uint64_t> minpoly;
    for (std::size_t at = text.find(",d + "); (at = text.find('<', at)) != std::string::npos; ++at)
      minpoly.push_back(std::stoull(text.substr(at + 1)));
    const qov::ref::PolyFile f = qov::ref::read_fixture("bases/katsura-3.lex.p4294967291.txt");
    ASSERT_FALSE(f.polys.empty());
    std::vector<std::uint64_t> expected;
    for (const auto& term : f.polys.back().terms)
      if (term.second != 1)
        expected.push_back(term.second.get_ui());
    EXPECT_EQ(minpoly, expected) << text;
  }
  std::remove(save.c_str());
}

// The prime-field sample run in two blocks, and the -file run of its save: the basis in the
// block order of the fixture, then the triangular sets of that basis, checked by their
// properties and the point count. The basis's dimension decides whether it is decomposed: where
// the basis loop does not count the solutions (-no-hilbert, -nosol), the basis itself; once
// those runs printed the basis alone.
TEST(ServeurLextri, SampleRunDecomposesTheBasis) {
  const std::string save = testing::TempDir() + "serveur_lextri_katsura3.save";
  for (const auto& [label, args] :
       sample_and_file_runs(kModp, {"-block", "3", "-kat", "4"}, {}, save)) {
    SCOPED_TRACE(label);
    std::vector<std::string> quiet{"-quiet"};
    quiet.insert(quiet.end(), args.begin(), args.end());
    const ProgramResult r = run_program(kModp, quiet);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> names{"a", "b", "c", "d"};
    // The -file run shows its input first: the saved basis.
    const std::size_t output = r.out.find("Output: [");
    ASSERT_NE(output, std::string::npos) << r.out;
    const qov::ref::PolyFile basis = qov::ref::read_fixture("lextri/katsura-3-block3.p65521.txt");
    EXPECT_EQ(
        qov::test::canonical_items(qov::test::list_items(r.out, output), names, 65521, basis.vars),
        qov::ref::canonical(qov::ref::Zp{65521}, basis.polys, basis.vars));
    const std::size_t sets = r.out.find("Output: [[", output);
    ASSERT_NE(sets, std::string::npos) << r.out;
    EXPECT_EQ(qov::test::lextri_report(qov::test::list_list_items(r.out, sets), "katsura-3-block3",
                                       names),
              "")
        << r.out;
  }
  std::remove(save.c_str());
}

// -head shows the leading terms of the sample's input and of its basis, and the run computes
// the basis of the sample itself: the leading terms of the basis the run without -head prints.
// Once "Input: " cut the input in place, and abcd, abc, ab and a gave the basis [a].
TEST(ServeurSample, HeadShowsTheLeadingTermsOfTheWholeBasis) {
  const ProgramResult plain = run_program(kInt, {"-quiet", "4"});
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  std::string heads;
  for (const std::string& item : qov::test::list_items(plain.out, plain.out.find("Output: ")))
    heads += (heads.empty() ? "" : ",") + item.substr(0, item.find_first_of("+-", 1));
  const ProgramResult r = run_program(kInt, {"-quiet", "-head", "4"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Input: [a*b*c*d,a*b*c,a*b,a]\nOutput: [" + heads + "]\n"),
            std::string::npos)
      << r.out;
}

// -stats after the sample run: the count and the largest length of the fixture basis, and the
// coefficient size 1 of a non-empty list.
TEST(ServeurSample, StatsOfTheBasis) {
  const qov::ref::PolyFile basis = qov::ref::read_fixture("bases/cyclic-4.p4294967291.txt");
  std::size_t longest = 0;
  for (const auto& f : basis.polys)
    longest = std::max(longest, f.terms.size());
  for (const std::string& program : {kInt, kModp}) {
    const ProgramResult r = run_program(program, {"-quiet", "-stats", "-block", "4", "4"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Statistiques:\n  Nombre de polynomes " +
                         std::to_string(basis.polys.size()) +
                         "\n  Longueur du plus grand polynome " + std::to_string(longest) +
                         "\n  Taille du plus grand entier 1\n  log du plus grand entier "),
              std::string::npos)
        << program << r.out;
  }
}

// A change of order on a basis that is not zero-dimensional only warns.
TEST(ServeurChange, PositiveDimensionWarns) {
  const ProgramResult r = run_program(kInt, {"-quiet", "-change", "4"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("#C Warning:  not a zero dimensinal system\n"), std::string::npos) << r.out;
}

} // namespace

namespace {

#ifndef __SANITIZE_ADDRESS__
// -test-memory reaches its 100000 zones (about 400 MB) and ends with status 1.
TEST(ServeurStatusMemory, TestMemoryEndsWithStatus1) {
  const ProgramResult r = run_program(kModp, {"-test-memory", "1", "100000"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err, "Pas assez de place pour stocker\n");
}
#endif

} // namespace
