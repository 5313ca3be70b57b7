// The header reader and the variable registry of both builds: the (n, b, c) handed to the
// package set-up for one-block and two-block headers with the variable options, the names the
// printers see, the coefficient rings the headers install, the registry's limits, and a
// fork-per-input run of random and mutated inputs (header, lists, the rest as tokens) that must
// end normally or with status 3.
#include "algorithms/sucre.h"
#include "domains/default_primes32.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "runtime/log.h"
#include "server/lexer.h"
#include "tests/server/server_test_util.h"
#include "tests/support/families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using qov::test::ChildRun;
using qov::test::run_in_child;

template <class Names> void set_up_domain() {
  if constexpr (Names::Traits::kPrimeField)
    init_GFC();
  else
    set_VGF(1);
}

/// "action n b c | names of the table" after reading the header of text.
template <class Names> std::string header_of(const std::string& text) {
  set_up_domain<Names>();
  String_or_File src = String_or_File::from_string(text.c_str());
  const qov::server::HeaderShape h = Names::read_header(src);
  std::string r = std::string(1, static_cast<char>(h.action)) + " " + std::to_string(h.n) + " " +
                  std::to_string(h.b) + " " + std::to_string(h.c) + " |";
  char** table = Names::Traits::names();
  for (unsigned i = 0; i < 12 && table[i] != nullptr; ++i)
    r += std::string(" ") + table[i];
  if (global_List_variables != table)
    r += " (printers not pointed at the table)";
  return r;
}

struct HeaderCase {
  const char* what;
  std::function<void()> options; ///< set before the header is read, as the command line would
  const char* text;
  const char* int_result;
  const char* modp_result;
};

template <class Names> void add_b(const char* n) {
  Names::add_bvariable(n);
}

template <class Names> std::vector<HeaderCase> header_cases() {
  return {
      {"one block", [] {}, "#vars [x, y, z]\n#list\n[x]", "b 3 0 0 | x y z", "b 3 3 0 | x y z"},
      {"two blocks", [] {}, "#vars [x, y] [t]\n#list", "b 3 0 0 | x y t", "b 3 2 0 | x y t"},
      {"-block of the first group's length", [] { want_block = 2; }, "#vars [x, y] [t]\n#list",
       "b 3 0 0 | x y t", "b 3 2 0 | x y t"},
      {"-block as long as the names", [] { want_block = 3; }, "#vars [x, y, z]\n#list",
       "b 3 0 0 | x y z", "b 3 3 0 | x y z"},
      {"a negative -block is no block", [] { want_block = -5; }, "#vars [x, y] [t]\n#list",
       "b 3 0 0 | x y t", "b 3 2 0 | x y t"},
      {"comments, ring and points around the names", [] {},
       "#C system\n#vars [a,\n b]\n#coeffring integer\n#points <p>\n#decomp_step1\n",
       "l 2 0 0 | a b", "l 2 2 0 | a b"},
      {"-var", [] { add_b<Names>("u"); }, "#vars [x] [t]\n#change", "c 3 0 0 | u x t",
       "c 3 2 0 | u x t"},
      {"-var -lvar, one group",
       [] {
         add_b<Names>("u");
         Names::add_lvariable("w");
       },
       "#vars [x, y]\n#Map", "M 4 0 0 | u x y w", "M 4 3 0 | u x y w"},
      {"-lvar after two groups goes to the second block", [] { Names::add_lvariable("w"); },
       "#vars [x] [t]\n#list", "b 3 0 0 | x t w", "b 3 1 0 | x t w"},
      {"-split",
       [] {
         add_b<Names>("@");
         Names::add_lvariable("?");
       },
       "#vars [x, y]\n#list", "b 4 0 0 | @ x y ?", "b 4 3 0 | @ x y ?"},
      {"-swap-variables", [] { want_swap_variables = 1; }, "#vars [x, y, z]\n#list",
       "b 3 0 0 | z x y", "b 3 3 0 | z x y"},
      {"-intersect (prime field: h and the last name in front)", [] { want_intersect = 1; },
       "#vars [x, y]\n#list", "b 2 0 0 | x y", "b 3 1 0 | hy x y"},
      {"-intersect -lvar (prime field: the -lvar names in the one block, behind h)",
       [] {
         want_intersect = 1;
         Names::add_lvariable("w");
       },
       "#vars [x, y]\n#list", "b 3 0 0 | x y w", "b 4 1 0 | hy x y w"},
      {"-intersect -split (prime field: @ and ? in the one block, behind h)",
       [] {
         want_intersect = 1;
         add_b<Names>("@");
         Names::add_lvariable("?");
       },
       "#vars [x, y]\n#list", "b 4 0 0 | @ x y ?", "b 5 1 0 | hy @ x y ?"},
  };
}

template <class Names> class ServerHeader : public ::testing::Test {};
using Builds = ::testing::Types<qov::test::IntNames, qov::test::ModpNames>;
TYPED_TEST_SUITE(ServerHeader, Builds);

TYPED_TEST(ServerHeader, HandsTheVariableCountsToThePackageSetUp) {
  for (const HeaderCase& c : header_cases<TypeParam>()) {
    SCOPED_TRACE(c.what);
    const ChildRun run = run_in_child([&] {
      c.options();
      return header_of<TypeParam>(c.text);
    });
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.report, TypeParam::Traits::kPrimeField ? c.modp_result : c.int_result);
  }
}

// Where the header ends (its action command, by name, and that command's line) and whether it
// declares variables and a modulus: what the input list after it is checked against. A name in a
// "#points" text, a "#coeffring integer" and comments declare nothing.
TYPED_TEST(ServerHeader, TellsItsActionCommandItsLineAndWhatItDeclares) {
  struct Case {
    const char* text;
    const char* shape;
  };
  const Case cases[] = {
      {"#list\n[x]", "list 1"},
      {"#vars [x]\n#list\n", "list 2 variables"},
      {"#C a note\n#coeffring modulo 7\n\n#Map\n", "Map 4 modulus"},
      {"#properties [GB]\n#points <x y>\n#coeffring integer\n#decomp_step1", "decomp_step1 4"},
      {"#vars\n[a,\nb]\n#modulo\n 7\n-- a note\n#fglm #list", "fglm 7 variables modulus"},
      {"#begin\n#vars [x]\n#list\n", "begin 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ChildRun run = run_in_child([&c] {
      want_quiet = 1;
      set_up_domain<TypeParam>();
      String_or_File src = String_or_File::from_string(c.text);
      const qov::server::HeaderShape h = TypeParam::read_header(src);
      return std::string(h.command) + " " + std::to_string(h.line) +
             (h.declares_variables ? " variables" : "") + (h.declares_modulus ? " modulus" : "");
    });
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.report, c.shape);
  }
}

TYPED_TEST(ServerHeader, InitFileParseSetsUpThePackageForTheHeader) {
  const ChildRun run = run_in_child([] {
    want_quiet = 1;
    set_up_domain<TypeParam>();
    if constexpr (TypeParam::Traits::kPrimeField)
      init_SUCRE__DMP__DRLDRL__GFC();
    else
      init_SUCRE__DMP__BigDexp__VGF();
    String_or_File src = String_or_File::from_string("#vars [x, y] [t, u, v]\n#decomp_step1\n");
    const unsigned action =
        qov::server::HeaderReader<typename TypeParam::Traits>::init_file_parse(src);
    std::string r = std::string(1, static_cast<char>(action)) + " ";
    if constexpr (TypeParam::Traits::kPrimeField)
      r +=
          std::to_string(Nombre_variables_DRLDRL()) + " " + std::to_string(nb_first_block_DRLDRL());
    else
      r += std::to_string(Nombre_variables_BigDexp());
    return r;
  });
  EXPECT_EQ(run.report, TypeParam::Traits::kPrimeField ? "l 5 2" : "l 5") << run.out;
}

TYPED_TEST(ServerHeader, ExtraNamesSurviveADomainSetUpAfterTheCommandLine) {
  const ChildRun run = run_in_child([] {
    TypeParam::add_bvariable("u");
    // The package start-up runs after the options; the prime-field type clears every name.
    if constexpr (TypeParam::Traits::kPrimeField)
      init_DRLDRL();
    else
      init_BigDexp();
    return header_of<TypeParam>("#vars [x] [t]\n#list");
  });
  EXPECT_EQ(run.report, TypeParam::Traits::kPrimeField ? "b 3 2 0 | u x t" : "b 3 0 0 | u x t");
}

TYPED_TEST(ServerHeader, EvalOneLooksUpItsVariable) {
  const ChildRun run = run_in_child([] {
    char name[] = "y";
    TypeParam::state().options.tmp_eval_var_one = name;
    (void)header_of<TypeParam>("#vars [x, y]\n#list");
    return std::to_string(TypeParam::state().parser.want_eval_var_one);
  });
  EXPECT_EQ(run.report, "1");
  const ChildRun unknown = run_in_child([] {
    char name[] = "w";
    TypeParam::state().options.tmp_eval_var_one = name;
    return header_of<TypeParam>("#vars [x, y]\n#list");
  });
  EXPECT_EQ(unknown.status, 3);
  EXPECT_EQ(unknown.out, "#error (fatal): w n'est pas une variable !\n");
}

TYPED_TEST(ServerHeader, NamesOutsideTheHeaderAreLookedUp) {
  const ChildRun run = run_in_child([] {
    (void)header_of<TypeParam>("#vars [x, y] [t]\n#list");
    std::string r;
    for (const char* n : {"x", "y", "t"}) {
      String_or_File src = String_or_File::from_string(n);
      unsigned index = 0;
      unsigned exponent = 0;
      typename TypeParam::Coef coef{};
      (void)TypeParam::get_token(src, index, exponent, coef, 0, 0, nullptr);
      r += std::to_string(index) + " ";
    }
    return r;
  });
  EXPECT_EQ(run.report, "0 1 2 ");
  const ChildRun unknown = run_in_child([] {
    (void)header_of<TypeParam>("#vars [x]\n#list");
    String_or_File src = String_or_File::from_string("x + q");
    unsigned index = 0;
    unsigned exponent = 0;
    typename TypeParam::Coef coef{};
    while (TypeParam::get_token(src, index, exponent, coef, 0, 0, nullptr) != -1) {
    }
    return std::string("read");
  });
  EXPECT_EQ(unknown.status, 3);
  EXPECT_EQ(unknown.out, "#error (fatal): q n'est pas une variable !\n");
}

template <class Names> class ServerHeaderDeathTest : public ::testing::Test {};
TYPED_TEST_SUITE(ServerHeaderDeathTest, Builds);

TYPED_TEST(ServerHeaderDeathTest, EndsOfTheHeaderAreFatal) {
  struct Case {
    const char* text;
    const char* int_log;
    const char* modp_log;
  };
  const Case cases[] = {
      {"#vars [x, y]", "#error (fatal): EOF premature dans l'init d'un fichier en lecture !\n",
       "#error (fatal): EOF premature dans l'init d'un fichier en lecture !\n"},
      {"#vars [x] [y] [z]\n#list", nullptr, "#error (fatal): At most two blocks of variables\n"},
      {"#modulo <5 7>\n#list",
       "#error (fatal): Prime 5 is below 2^31: residue vectors need primes from 2^31 on\n",
       "#error (fatal): set_module_GFC not implemented\n"},
      {"#modulo <4294967296>\n#list",
       "#error (fatal): Prime 4294967296 of the #modulo list is not below 2^32\n",
       "#error (fatal): set_module_GFC not implemented\n"},
  };
  for (const Case& c : cases) {
    const char* log = TypeParam::Traits::kPrimeField ? c.modp_log : c.int_log;
    if (log == nullptr)
      continue;
    SCOPED_TRACE(c.text);
    const ChildRun run = run_in_child([&] { return header_of<TypeParam>(c.text); });
    EXPECT_EQ(run.status, 3) << run.report;
    EXPECT_EQ(run.out, log);
  }
}

TYPED_TEST(ServerHeaderDeathTest, ANameDeclaredTwiceIsFatalNamingItsLine) {
  struct Case {
    const char* what;
    std::function<void()> options; ///< set before the header is read, as the command line would
    const char* text;
    const char* log;
  };
  const std::vector<Case> cases = {
      {"in one bracket", [] {}, "#vars [x,y,x]\n#list",
       "The variable x is declared twice, line 1\n"},
      {"in both blocks", [] {}, "#vars [x, y] [x]\n#list",
       "The variable x is declared twice, line 1\n"},
      {"on a later line", [] {}, "#vars [a,\nb,\n a]\n#list",
       "The variable a is declared twice, line 3\n"},
      {"by -var and -lvar",
       [] {
         add_b<TypeParam>("t");
         TypeParam::add_lvariable("t");
       },
       "#vars [x]\n#list", "The variable t of -lvar is declared twice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildRun run = run_in_child([&] {
      c.options();
      return header_of<TypeParam>(c.text);
    });
    EXPECT_EQ(run.status, 3) << run.report;
    EXPECT_EQ(run.out, std::string("#error (fatal): ") + c.log);
  }
  // A second header may declare the names of the first again: each header declares its own.
  const ChildRun twice = run_in_child([] {
    const std::string first = header_of<TypeParam>("#vars [x, y]\n#list");
    return first + " / " + header_of<TypeParam>("#vars [y, x]\n#list");
  });
  EXPECT_EQ(twice.status, 0) << twice.out;
  EXPECT_EQ(twice.report, TypeParam::Traits::kPrimeField ? "b 2 2 0 | x y / b 2 2 0 | y x"
                                                         : "b 2 0 0 | x y / b 2 0 0 | y x");
}

// A name declares a variable only inside a bracket group or on a "#vars" line: a word anywhere
// else (a comment line without "#C", a misspelt command and its words) once became a variable
// of the ring unseen. A "#coeffring" must name its ring, a "#read" has no place in the header
// (nothing replays it there), and a bracket group holding a polynomial after the names of a
// "#vars" is the input list whose "#list" was left out (it was read as a further group of names).
TYPED_TEST(ServerHeaderDeathTest, NamesDeclareOnlyInBracketsOrOnTheVarsLine) {
  struct Case {
    const char* text;
    const char* int_result; ///< header_of's answer, or the fatal message (both builds)
    const char* modp_result;
    const char* warning = "";
  };
  const std::string word = "declares no variable: variables are named in brackets or on the "
                           "#vars line, and a comment line begins with #C\n";
  const std::string ring = " names no coefficient ring: write integer, rational, or modulo and "
                           "its prime (#coeffring modulo 7)\n";
  const std::string read = " stands in the header, before the action command: a #read gives "
                           "the list where it stands, after the action command (#list)\n";
  const std::string missing = "The action command (#list) is missing before the list at line ";
  const std::string polynomial =
      ": a bracket group after #vars that holds an exponent, a sign or a number declares no "
      "variables\n";
  const std::vector<std::pair<Case, std::string>> cases = {
      // What declares, as before: the #vars line without brackets, names after its groups, a
      // group on a later line (one of names), a group before #vars, and the #vars group itself.
      {{"#vars x,y\n#list", "b 2 0 0 | x y", "b 2 2 0 | x y"}, ""},
      {{"#vars [x] z\n#list", "b 2 0 0 | x z", "b 2 1 0 | x z"}, ""},
      {{"#vars [x]\n[y,\nz]\n#list", "b 3 0 0 | x y z", "b 3 1 0 | x y z"}, ""},
      {{"[a, b]\n#vars [c]\n#list", "b 3 0 0 | a b c", "b 3 2 0 | a b c"}, ""},
      {{"#vars [x^2, y]\n#list", "b 2 0 0 | x y", "b 2 2 0 | x y"}, ""},
      {{"#vars\n[a,\nb]\n#coeffring integer\n#list", "b 2 0 0 | a b", "b 2 2 0 | a b"}, ""},
      {{"#vars x,\ny\n#list", "b 2 0 0 | x y", "b 2 2 0 | x y"}, ""},
      // A group of names on a later line declared twice: named as before, at the group's end.
      {{"#vars [x, y]\n[z,\n x]\n#list", nullptr, nullptr},
       "The variable x is declared twice, line 3\n"},
      {{"#vars [x, y]\n[z, x", nullptr, nullptr}, "The variable x is declared twice, line 2\n"},
      // Words outside the declarations.
      {{"#vars [x,y]\ncoeffring modulo 7\n#list", nullptr, nullptr},
       "The word coeffring at line 2 of the header " + word},
      {{"#vars [x,y]\n#coefring modulo 7\n#list", nullptr, nullptr,
        "#C Warning: Unknown fn #coefring (ignored)\n"},
       "The word modulo at line 2 of the header " + word},
      {{"C my system\n#vars [x,y]\n#list", nullptr, nullptr},
       "The word C at line 1 of the header " + word},
      {{"# cyclic system\n#vars [x,y]\n#list", nullptr, nullptr,
        "#C Warning: Unknown fn # (ignored)\n"},
       "The word cyclic at line 1 of the header " + word},
      {{"#vars [x]\n#coeffring integer y\n#list", nullptr, nullptr},
       "The word y at line 2 of the header " + word},
      // #coeffring words.
      {{"#vars [x]\n#coeffring mod 7\n#list", nullptr, nullptr}, "#coeffring mod at line 2" + ring},
      {{"#vars [x]\n#coeffring modulo7\n#list", nullptr, nullptr},
       "#coeffring modulo7 at line 2" + ring},
      {{"#vars [x]\n#coeffring 7\n#list", nullptr, nullptr}, "#coeffring 7 at line 2" + ring},
      {{"#vars [x]\n#coeffring Modulo 7\n#list", nullptr, nullptr},
       "#coeffring Modulo at line 2" + ring},
      {{"#vars [x]\n#coeffring\n#list", nullptr, nullptr}, "#coeffring at line 2" + ring},
      // #read.
      {{"#vars [x]\n#read k.sav\n#list\n[x]", nullptr, nullptr}, "#read k.sav at line 2" + read},
      {{"#read\n k.sav", nullptr, nullptr}, "#read k.sav at line 1" + read},
      // The list without its #list.
      {{"#vars [x,y]\n#coeffring integer\n[x^2-1, y-1]\n", nullptr, nullptr},
       missing + "3" + polynomial},
      {{"#vars x,y\n\n[2*x, y]", nullptr, nullptr}, missing + "3" + polynomial},
      {{"#vars [x,y]\n[\n-x]", nullptr, nullptr}, missing + "2" + polynomial},
      {{"#vars [x,y]\n[x, y**2]", nullptr, nullptr}, missing + "2" + polynomial},
      {{"#vars [x,y]\n[x*y + 1]", nullptr, nullptr}, missing + "2" + polynomial},
      {{"#vars [a]\n[x/2]\n#list", nullptr, nullptr}, missing + "2" + polynomial},
  };
  for (const auto& [c, fatal] : cases) {
    SCOPED_TRACE(c.text);
    const ChildRun run = run_in_child([&c] { return header_of<TypeParam>(c.text); });
    if (fatal.empty()) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.report, TypeParam::Traits::kPrimeField ? c.modp_result : c.int_result);
      continue;
    }
    EXPECT_EQ(run.status, 3) << run.report;
    EXPECT_EQ(run.out, c.warning + std::string("#error (fatal): ") + fatal);
  }
}

// A "#vars" line that ends with a comma, or holds no name, goes on on the next line that holds a
// name, and so does each such line that ends with a comma (once refused: "The word z at line 2 of
// the header declares no variable"). The cases the header-word refusal was made for stay refused;
// a word right after names written without brackets, or after a comma that opens the next line
// (once refused without those words), says how to go on, one after a bracket group or another
// command does not.
TYPED_TEST(ServerHeaderDeathTest, AVarsLineGoesOnAfterACommaOrWithoutAName) {
  struct Case {
    const char* text;
    const char* int_result; ///< header_of's answer, or null for the fatal message
    const char* modp_result;
    const char* fatal = "";
  };
  const std::string word = "declares no variable: variables are named in brackets or on the "
                           "#vars line, and a comment line begins with #C";
  const std::string advice =
      "; to go on on the next line, end the #vars line with a comma or put the names in brackets";
  const std::vector<std::pair<Case, std::string>> cases = {
      {{"#vars x,y,\n      z\n#list", "b 3 0 0 | x y z", "b 3 3 0 | x y z"}, ""},
      {{"#vars\nx,y,z\n#list", "b 3 0 0 | x y z", "b 3 3 0 | x y z"}, ""},
      {{"#vars x,\ny,\nz\n#list", "b 3 0 0 | x y z", "b 3 3 0 | x y z"}, ""},
      {{"#vars\n\n#C the names\nx, -- first\ny\n#list", "b 2 0 0 | x y", "b 2 2 0 | x y"}, ""},
      {{"#vars [x],\nz\n#list", "b 2 0 0 | x z", "b 2 1 0 | x z"}, ""},
      {{"#vars a,\nb c\n#coeffring modulo 7\n#list", "b 3 0 0 | a b c", "b 3 3 0 | a b c"}, ""},
      {{"#vars x,\n[x^2-1]", nullptr, nullptr},
       "The action command (#list) is missing before the list at line 2: a bracket group after "
       "#vars that holds an exponent, a sign or a number declares no variables\n"},
      // What stays refused: a line that ends without a comma ends the names, and so does a
      // bracket group, another command, or a line of a word after the continued line.
      {{"#vars x y\n z\n#list", nullptr, nullptr},
       "The word z at line 2 of the header " + word + advice + "\n"},
      {{"#vars x,y\n\nz\n#list", nullptr, nullptr},
       "The word z at line 3 of the header " + word + advice + "\n"},
      {{"#vars x,\ny\nz\n#list", nullptr, nullptr},
       "The word z at line 3 of the header " + word + advice + "\n"},
      {{"#vars x,y\n,z\n#list", nullptr, nullptr},
       "The word z at line 2 of the header " + word + advice + "\n"},
      {{"#vars [x,y]\ncoeffring modulo 7\n#list", nullptr, nullptr},
       "The word coeffring at line 2 of the header " + word + "\n"},
      {{"#vars [x,y] z\nw\n#list", nullptr, nullptr},
       "The word w at line 2 of the header " + word + "\n"},
      {{"#vars x,y,\n#points <p>\nz\n#list", nullptr, nullptr},
       "The word z at line 3 of the header " + word + "\n"},
      {{"#vars x,y,\n#properties [GB]\nz\n#list", nullptr, nullptr},
       "The word z at line 3 of the header " + word + "\n"},
      {{"#vars x,\n#coeffring integer z\n#list", nullptr, nullptr},
       "The word z at line 2 of the header " + word + "\n"},
      {{"w,\n#vars x,y\n#list", nullptr, nullptr},
       "The word w at line 1 of the header " + word + "\n"},
      {{"#vars x,\n[y]\nz\n#list", nullptr, nullptr},
       "The word z at line 3 of the header " + word + "\n"},
  };
  for (const auto& [c, fatal] : cases) {
    SCOPED_TRACE(c.text);
    const ChildRun run = run_in_child([&c] { return header_of<TypeParam>(c.text); });
    if (fatal.empty()) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.report, TypeParam::Traits::kPrimeField ? c.modp_result : c.int_result);
      continue;
    }
    EXPECT_EQ(run.status, 3) << run.report;
    EXPECT_EQ(run.out, "#error (fatal): " + fatal);
  }
}

// A header that names the run's -var names first, its -lvar names last (in their orders) or,
// under -block, a first group of that length declares that ring: it is the header of what a run
// under those options writes, which read back under them ended with "The variable t is declared
// twice", "The variable h of -lvar is declared twice" or, in the prime-field build, "no variable
// x2 in a domain of 2 variables". The -lvar names last declare the ring as written, in one group
// or two (#vars [x,y,h] is the one-block ring a run over #vars x,y writes). A name an option adds
// that the header does not name is added as before. Elsewhere the option's variable, or a first
// group of another length, ends naming the header's ring and the option's.
TYPED_TEST(ServerHeaderDeathTest, TheOptionsVariablesAtTheirPlacesAreTheHeaders) {
  struct Case {
    const char* what;
    std::function<void()> options;
    const char* text;
    const char* int_result; ///< header_of's answer, or the fatal message when status is 3
    const char* modp_result;
  };
  const auto lvar = [](const char* name) { return [name] { TypeParam::add_lvariable(name); }; };
  const std::vector<Case> cases = {
      {"-var first", [] { add_b<TypeParam>("t"); }, "#vars [t,x,y]\n#list", "b 3 0 0 | t x y",
       "b 3 3 0 | t x y"},
      {"-var names first, one not named",
       [] {
         add_b<TypeParam>("s");
         add_b<TypeParam>("t");
       },
       "#vars [s,x]\n#list", "b 3 0 0 | s t x", "b 3 3 0 | s t x"},
      {"-lvar last, in the second group", lvar("h"), "#vars [x,y] [h]\n#list", "b 3 0 0 | x y h",
       "b 3 2 0 | x y h"},
      {"-lvar last, in the one group", lvar("h"), "#vars [x,y,h]\n#list", "b 3 0 0 | x y h",
       "b 3 3 0 | x y h"},
      {"-lvar last, the one group's only name", lvar("h"), "#vars [h]\n#list", "b 1 0 0 | h",
       "b 1 1 0 | h"},
      {"-lvar names last, across the groups",
       [] {
         TypeParam::add_lvariable("h1");
         TypeParam::add_lvariable("h2");
       },
       "#vars [x,h1] [h2]\n#list", "b 3 0 0 | x h1 h2", "b 3 2 0 | x h1 h2"},
      {"-lvar names last, in the one group",
       [] {
         TypeParam::add_lvariable("h1");
         TypeParam::add_lvariable("h2");
       },
       "#vars [x,h1,h2]\n#list", "b 3 0 0 | x h1 h2", "b 3 3 0 | x h1 h2"},
      {"-lvar names in another order",
       [] {
         TypeParam::add_lvariable("h1");
         TypeParam::add_lvariable("h2");
       },
       "#vars [x,h2,h1]\n#list",
       "The header declares the ring [x,h2,h1], and -lvar h1 -lvar h2 the ring [x,h1,h2]: "
       "declare h1,h2 last in the header, or read the list without -lvar h1 -lvar h2\n",
       "The header declares the ring [x,h2,h1], and -lvar h1 -lvar h2 the ring [x] [h1,h2]: "
       "declare h1,h2 last in the header, or read the list without -lvar h1 -lvar h2\n"},
      {"-lvar last, the one block of names without brackets", lvar("h"), "#vars x,y,h\n#list",
       "b 3 0 0 | x y h", "b 3 3 0 | x y h"},
      {"-lvar last, after an empty first group", lvar("h"), "#vars [] [h]\n#list", "b 1 0 0 | h",
       "b 1 0 0 | h"},
      {"-lvar last, in the one group, under -block",
       [] {
         want_block = 2;
         TypeParam::add_lvariable("h");
       },
       "#vars [x,y,h]\n#list", "b 3 0 0 | x y h", "b 3 2 0 | x y h"},
      {"-var and -lvar",
       [] {
         add_b<TypeParam>("t");
         TypeParam::add_lvariable("h");
       },
       "#vars [t,x] [h]\n#list", "b 3 0 0 | t x h", "b 3 2 0 | t x h"},
      {"-block and -lvar",
       [] {
         want_block = 2;
         TypeParam::add_lvariable("h");
       },
       "#vars [x,y] [z,h]\n#list", "b 4 0 0 | x y z h", "b 4 2 0 | x y z h"},
      {"-var and -block",
       [] {
         want_block = 2;
         add_b<TypeParam>("t");
       },
       "#vars [t,x] [y,z]\n#list", "b 4 0 0 | t x y z", "b 4 2 0 | t x y z"},
      {"-var elsewhere", [] { add_b<TypeParam>("t"); }, "#vars [x,t,y]\n#list",
       "The header declares the ring [x,t,y], and -var t the ring [t,x,y]: declare t first in "
       "the header, or read the list without -var t\n",
       "The header declares the ring [x,t,y], and -var t the ring [t,x,y]: declare t first in "
       "the header, or read the list without -var t\n"},
      {"-var names in another order",
       [] {
         add_b<TypeParam>("s");
         add_b<TypeParam>("t");
       },
       "#vars [t,s,x]\n#list",
       "The header declares the ring [t,s,x], and -var s -var t the ring [s,t,x]: declare s,t "
       "first in the header, or read the list without -var s -var t\n",
       "The header declares the ring [t,s,x], and -var s -var t the ring [s,t,x]: declare s,t "
       "first in the header, or read the list without -var s -var t\n"},
      {"-lvar elsewhere", lvar("h"), "#vars [h,x] [y]\n#list",
       "The header declares the ring [h,x,y], and -lvar h the ring [x,y,h]: declare h last in the "
       "header, or read the list without -lvar h\n",
       "The header declares the ring [h,x] [y], and -lvar h the ring [x] [y,h]: declare h last in "
       "the header, or read the list without -lvar h\n"},
      {"-block of another length than the first group's", [] { want_block = 1; },
       "#vars [x,y] [z]\n#list", "b 3 0 0 | x y z",
       "The header declares the ring [x,y] [z], and -block 1 the ring [x] [y,z]: read the list "
       "under -block 2, the length of its first block, or declare the variables in one group\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildRun run = run_in_child([&] {
      c.options();
      return header_of<TypeParam>(c.text);
    });
    const std::string expected = TypeParam::Traits::kPrimeField ? c.modp_result : c.int_result;
    if (expected.rfind("The header", 0) != 0) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.report, expected);
      continue;
    }
    EXPECT_EQ(run.status, 3) << run.report;
    EXPECT_EQ(run.out, "#error (fatal): " + expected);
  }
}

// The prime-field intersection puts its auxiliary variable in front of the one block it
// eliminates from: a second block is refused before it is moved. The integer build reads the
// groups as one block.
TYPED_TEST(ServerHeaderDeathTest, TheIntersectionTakesOneBlockOfVariables) {
  struct Case {
    const char* text;
    const char* int_result;
    const char* modp_log;
  };
  const Case cases[] = {
      {"#vars [x, y] [t]\n#list", "b 3 0 0 | x y t",
       "Intersection and quotient take one block of variables, and the input declares a second "
       "one (from t): declare all the variables in one group\n"},
      {"#vars [x]\n[y, z]\n#decomp_step1", "l 3 0 0 | x y z",
       "Intersection and quotient take one block of variables, and the input declares a second "
       "one (from y): declare all the variables in one group\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ChildRun run = run_in_child([&] {
      want_intersect = 1;
      return header_of<TypeParam>(c.text);
    });
    if (!TypeParam::Traits::kPrimeField) {
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.report, c.int_result);
      continue;
    }
    EXPECT_EQ(run.status, 3) << run.report;
    EXPECT_EQ(run.out, std::string("#error (fatal): ") + c.modp_log);
  }
}

// A -block longer than the variables it would set up: the prime-field set-up's first block would
// hold variables that are not there; after two groups it must be the first group's length. The
// integer build reads -block only for -elim's restriction, and reads these headers.
TYPED_TEST(ServerHeaderDeathTest, ABlockLongerThanTheVariablesIsFatal) {
  struct Case {
    int block;
    std::function<void()> options;
    const char* text;
    const char* modp_log;
  };
  const std::vector<Case> cases = {
      {4, [] {}, "#vars [x, y, z]\n#list",
       "-block 4 is longer than the 3 variables of the input\n"},
      {3, [] {}, "#vars [x, y] [t]\n#list",
       "The header declares the ring [x,y] [t], and -block 3 the ring [x,y,t]: read the list "
       "under -block 2, the length of its first block, or declare the variables in one group\n"},
      {4, [] { add_b<TypeParam>("u"); }, "#vars [x, y]\n#list",
       "-block 4 is longer than the 3 variables of the input\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ChildRun run = run_in_child([&] {
      want_block = c.block;
      c.options();
      return header_of<TypeParam>(c.text);
    });
    if (!TypeParam::Traits::kPrimeField) {
      EXPECT_EQ(run.status, 0) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 3) << run.report;
    EXPECT_EQ(run.out, std::string("#error (fatal): ") + c.modp_log);
  }
}

TEST(ServerHeaderInt, AListOfPrimesInstallsThemAsTheWorkingPrimes) {
  const ChildRun run = run_in_child([] {
    const uint32_t* top = Default_Primes32 + qov::vgf::kDefaultPrimeCount;
    const std::string text = "#vars [x]\n#modulo <" + std::to_string(top[-5]) + " " +
                             std::to_string(top[-9]) + "\n " + std::to_string(top[-2]) +
                             " >\n#list";
    (void)header_of<qov::test::IntNames>(text);
    std::string r = std::to_string(size_of_vectors) + ":";
    for (const uint32_t p : qov::vgf::primes())
      r += " " + std::to_string(p);
    return r + (VGF::_prime[0] == top[-5] && VGF::_prime[2] == top[-2] ? " ok" : " wrong");
  });
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.report.substr(0, 2), "3:");
  EXPECT_EQ(run.report.substr(run.report.size() - 3), " ok");
  EXPECT_EQ(run.out, "");
}

TEST(ServerHeaderInt, ASinglePrimeKeepsTheWorkingPrimesAndWarnsWhenItDiffers) {
  const ChildRun run = run_in_child([] {
    (void)header_of<qov::test::IntNames>("#vars [x]\n#coeffring modulo 65521\n#list");
    return std::to_string(size_of_vectors) + " " + std::to_string(VGF::_prime[0]);
  });
  EXPECT_EQ(run.report, "1 4294967291");
  EXPECT_EQ(run.out, "#C Warning: modulo 65521 ignored: coefficients are taken modulo the "
                     "working primes\n");
  const ChildRun same = run_in_child([] {
    (void)header_of<qov::test::IntNames>("#vars [x]\n#modulo 4294967291\n#list");
    return std::string();
  });
  EXPECT_EQ(same.out, "");
}

TEST(ServerHeaderModp, APrimeInstallsTheField) {
  const ChildRun run = run_in_child([] {
    const std::string r = header_of<qov::test::ModpNames>("#vars [x] [y]\n#modulo 101\n#list");
    return r + " " + std::to_string(MAGIC);
  });
  EXPECT_EQ(run.report, "b 2 1 0 | x y 101");
}

template <class Names> class ServerRegistryDeathTest : public ::testing::Test {};
TYPED_TEST_SUITE(ServerRegistryDeathTest, Builds);

TYPED_TEST(ServerRegistryDeathTest, LimitsOfTheRegistry) {
  struct Case {
    const char* what;
    std::function<void()> fill; ///< succeeds up to the limit, then one too many
    std::string log;
  };
  const std::vector<Case> cases = {
      {"500 names per block",
       [] {
         for (unsigned i = 0; i < 500; ++i)
           (void)TypeParam::add_variable(std::to_string(i).data(), 0);
         Output("500 ok\n");
         (void)TypeParam::add_variable(std::string("one more").data(), 0);
       },
       "500 ok\n#error (fatal): Too much variables in the 0 block!\n"},
      {"499 leading extra names",
       [] {
         for (unsigned i = 0; i < 499; ++i)
           TypeParam::add_bvariable(std::to_string(i).c_str());
         Output("%u ok\n", TypeParam::Traits::extra_vars());
         TypeParam::add_bvariable("one more");
       },
       "499 ok\n#error (fatal): Too much extra variables\n"},
      {"10 trailing extra names",
       [] {
         for (unsigned i = 0; i < 10; ++i)
           TypeParam::add_lvariable(std::to_string(i).c_str());
         Output("%u ok\n", TypeParam::Traits::extra_end_vars());
         TypeParam::add_lvariable("one more");
       },
       "10 ok\n#error (fatal): Too much extra variables\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildRun run = run_in_child([&] {
      c.fill();
      return std::string("returned");
    });
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, c.log);
  }
}

TYPED_TEST(ServerHeader, RegistryPlacesAndLookUps) {
  const ChildRun run = run_in_child([] {
    std::string r;
    char x[] = "x";
    char y[] = "y";
    char t[] = "t";
    r += std::to_string(TypeParam::add_variable(x, 0));
    r += std::to_string(TypeParam::add_variable(y, 0));
    r += std::to_string(TypeParam::add_variable(t, 1));
    r += std::to_string(TypeParam::add_variable(x, 1)); // a repeated name: block 0 wins
    r += " " + std::to_string(TypeParam::assoc_map(t, 0, 0));
    r += std::to_string(TypeParam::assoc_map(x, 1, 0));
    // define: a new place in block 0, whose table slot is the one block 1 began at.
    r += std::to_string(TypeParam::assoc_map(y, 0, 1));
    r += std::string(" ") + TypeParam::Traits::names()[2] + TypeParam::Traits::names()[3];
    return r;
  });
  EXPECT_EQ(run.report, "0101 202 yx");
}

// ---- random and mutated inputs, one child each ---------------------------------------------

template <class Names> int status_of(const std::string& input) {
  const ChildRun run = run_in_child([&] {
    log_output = std::fopen("/dev/null", "w");
    set_up_domain<Names>();
    using N = qov::test::FamilyNames<typename Names::Family>;
    N::init_();
    String_or_File src = String_or_File::from_string(input.c_str());
    const qov::server::HeaderShape h = Names::read_header(src);
    // The family's domain as the package set-up makes it (capped: a name past it is fatal).
    const unsigned n = std::min(std::max(h.n, 1u), 12u);
    N::set_(n, std::min(std::max(h.b, 1u), n), 0);
    for (int k = 0; k < 3; ++k)
      (void)Names::parse_list(src);
    std::vector<unsigned long> primes(qov::server::kMaxModulusPrimes);
    unsigned index = 0;
    unsigned exponent = 0;
    typename Names::Coef coef{};
    while (Names::get_token(src, index, exponent, coef, 0, 0, primes.data()) != -1) {
    }
    return std::string();
  });
  return run.signal != 0 ? -run.signal : run.status;
}

TYPED_TEST(ServerHeader, PropertyRandomAndMutatedInputsEndNormallyOrFatally) {
  const unsigned seed = 20261218;
  std::mt19937 rng(seed);
  const std::string valid = "#C sys\n#vars [x, y] [t]\n#coeffring modulo 65521\n#points <q>\n"
                            "#list\n[x^2 + 2*y - 1/3, t**2 - x*y, <5> x + 7 y]\n";
  const std::string alphabet = "#[]<>{}()^*/+-,xyt012 \n%_abcdefglmorsuv";
  int normal = 0;
  for (int i = 0; i < 150; ++i) {
    std::string input;
    if (i % 3 == 0) {
      const std::size_t n = rng() % 64;
      for (std::size_t k = 0; k < n; ++k)
        input.push_back(static_cast<char>(1 + rng() % 255));
    } else {
      input = valid;
      for (int m = 0; m < 1 + static_cast<int>(rng() % 4); ++m) {
        const std::size_t at = rng() % (input.size() + 1);
        switch (rng() % 3) {
        case 0:
          input.insert(at, 1, alphabet[rng() % alphabet.size()]);
          break;
        case 1:
          if (at < input.size())
            input.erase(at, 1);
          break;
        default:
          if (at < input.size())
            input[at] = alphabet[rng() % alphabet.size()];
        }
      }
    }
    const int status = status_of<TypeParam>(input);
    EXPECT_TRUE(status == 0 || status == 3)
        << "seed " << seed << " input " << i << " [" << input << "] ended with " << status;
    normal += status == 0;
  }
  EXPECT_GT(normal, 0) << "some inputs read to their end";
}

} // namespace
