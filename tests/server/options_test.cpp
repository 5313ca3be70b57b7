// The server's option flags at load, the command line (a table of argv vectors run in child
// processes, both builds), the bad-option and exit paths, and the help pager through fake pagers.
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/options.h"
#include "tests/runtime/runtime_test_util.h"
#include "tests/server/server_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using qov::server::BuildFlags;
using qov::test::ChildRun;
using qov::test::run_in_child;

// ---- flags at load -------------------------------------------------------------------------

struct IntDefault {
  const char* name;
  // A pointer, so the loop reads the flag itself when it runs; a stored value would only repeat
  // what the table saw while it was built.
  const int* flag;
  int value;
};

// The flags are read in the test process itself, not in a child. This holds only as long as the
// other tests parse options inside run_in_child, where a changed flag dies with the child; a test
// that parsed here would disturb these values for tests run after it.
TEST(ServerFlags, SharedFlagsHaveTheirValuesAtLoad) {
  const IntDefault ints[] = {
      {"want_sugar_strag", &want_sugar_strag, 1},
      {"global_index_cut", &global_index_cut, 1},
      {"want_set_vectorize", &want_set_vectorize, -1},
      {"want_block", &want_block, -1},
      {"want_expand", &want_expand, 1},
      {"want_output", &want_output, 1},
      {"want_fortran", &want_fortran, 1},
      {"want_hilbert", &want_hilbert, 1},
      {"want_check_basis", &want_check_basis, 1},
      {"want_compute_nb_sol", &want_compute_nb_sol, 1},
      {"want_dGroebner", &want_dGroebner, -1},
      {"want_dGroebner_min", &want_dGroebner_min, -1},
      {"want_reduct", &want_reduct, 1},
      {"DEFAULT_MODULE_GFC", &DEFAULT_MODULE_GFC, 65521},
      {"want_quiet", &want_quiet, 0},
      {"want_pipe", &want_pipe, 0},
      {"want_pipe2", &want_pipe2, 0},
      {"want_fake", &want_fake, 0},
      {"want_mingbasis_only", &want_mingbasis_only, 0},
      {"want_homog", &want_homog, 0},
      {"want_qhomogene", &want_qhomogene, 0},
      {"want_elim", &want_elim, 0},
      {"want_cste", &want_cste, 0},
      {"use_share_memory", &use_share_memory, 0},
      {"want_map_normalForm", &want_map_normalForm, 0},
      {"want_pseudonormalf", &want_pseudonormalf, 0},
      {"want_by_product", &want_by_product, 0},
      {"want_exquo", &want_exquo, 0},
      {"want_map_fglm", &want_map_fglm, 0},
      {"want_nf_lazy", &want_nf_lazy, 0},
      {"want_multZ", &want_multZ, 0},
      {"want_nbody", &want_nbody, 0},
      {"want_unrr", &want_unrr, 0},
      {"want_log_display", &want_log_display, 0},
      {"want_uspensky", &want_uspensky, 0},
      {"want_ntl_factor", &want_ntl_factor, 0},
      {"want_ntl_squarefree", &want_ntl_squarefree, 0},
      {"want_squarefreeform", &want_squarefreeform, 0},
      {"want_squarefreedecompform", &want_squarefreedecompform, 0},
      {"want_factor_decomp_step1", &want_factor_decomp_step1, 0},
      {"want_ntl_factor_uspensky", &want_ntl_factor_uspensky, 0},
      {"want_decomposition", &want_decomposition, 0},
      {"want_decomp_immediate_save", &want_decomp_immediate_save, 0},
      {"want_decomposition_first_level", &want_decomposition_first_level, 0},
      {"want_split_one", &want_split_one, 0},
      {"want_minimal", &want_minimal, 0},
      {"want_avoid_first_gbasis", &want_avoid_first_gbasis, 0},
      {"want_avoid_first_split", &want_avoid_first_split, 0},
      {"want_radical", &want_radical, 0},
      {"want_rr", &want_rr, 0},
      {"want_prepare_useless", &want_prepare_useless, 0},
      {"want_prepare_shape", &want_prepare_shape, 0},
      {"want_intersect", &want_intersect, 0},
      {"want_quotient", &want_quotient, 0},
      {"want_quotient_display", &want_quotient_display, 0},
      {"want_quotient_strict", &want_quotient_strict, 0},
      {"want_raw_output", &want_raw_output, 0},
      {"want_raw_binary_output", &want_raw_binary_output, 0},
      {"want_rational_output", &want_rational_output, 0},
      {"want_float_output", &want_float_output, 0},
      {"want_approx_rat", &want_approx_rat, 0},
      {"want_approx_rat_modp", &want_approx_rat_modp, 0},
      {"want_last_equation", &want_last_equation, 0},
      {"want_head", &want_head, 0},
      {"want_kelpo_output", &want_kelpo_output, 0},
      {"want_kronecker_output", &want_kronecker_output, 0},
      {"want_magma1_output", &want_magma1_output, 0},
      {"want_vennel_output", &want_vennel_output, 0},
      {"want_differentiate_output", &want_differentiate_output, 0},
      {"want_details", &want_details, 0},
      {"want_verbose_level", &want_verbose_level, 0},
      {"want_Olvex_output", &want_Olvex_output, 0},
      {"want_assist", &want_assist, 0},
      {"want_master", &want_master, 0},
      {"want_wait_master", &want_wait_master, 0},
      {"want_wait_FGLM_master", &want_wait_FGLM_master, 0},
      {"want_wait_Distrib_master", &want_wait_Distrib_master, 0},
      {"want_olvex_input", &want_olvex_input, 0},
      {"want_random_input", &want_random_input, 0},
      {"want_offset_primes", &want_offset_primes, 0},
      {"want_pseudo_prime", &want_pseudo_prime, 0},
      {"want_use_hist", &want_use_hist, 0},
      {"want_save_hist", &want_save_hist, 0},
      {"want_swap_variables", &want_swap_variables, 0},
  };
  // EXPECT rather than ASSERT lets one run show all the flags that differ, with the table's name
  // to tell them apart, since the failed expression is the same for each row.
  for (const IntDefault& d : ints)
    EXPECT_EQ(*d.flag, d.value) << d.name;
  EXPECT_EQ(want_interupt, 0); // volatile sig_atomic_t: it has no place in the int table
  // Null stands for an option that was not given. Later tests expect these pointers, graph_cmd and
  // want_cut among them, to point into argv once their option is parsed.
  for (char* text :
       {want_cut, want_graph, graph_cmd, want_prepare_generic, poly_are_on_command_line})
    EXPECT_EQ(text, nullptr);
  EXPECT_STREQ(name_of_appli, "serveur");
}

// Names is one build's set of entry points: the tests below use its state(), flags() and Traits.
// The fixture holds nothing, because the state under test belongs to the build and not to the test
// object.
template <class Names> class ServerBuildFlags : public ::testing::Test {};
using Builds = ::testing::Types<qov::test::IntNames, qov::test::ModpNames>;
// Each typed test is run once with IntNames and once with ModpNames, so an expectation that
// differs between the two has to be chosen inside the test, through Traits::kPrimeField.
TYPED_TEST_SUITE(ServerBuildFlags, Builds);

TYPED_TEST(ServerBuildFlags, EachBuildsCopyHasItsValuesAtLoad) {
  // Like the shared flags, this is read in the test process, before any option has touched it. A
  // reference avoids copying the struct.
  const BuildFlags& f = TypeParam::state().options;
  // Every integer flag of a build starts at 0 except the minimal-polynomial choice.
  const int BuildFlags::*const zero[] = {
      &BuildFlags::want_read_file,
      &BuildFlags::want_file_sample,
      &BuildFlags::want_test,
      &BuildFlags::want_immediate_display,
      &BuildFlags::want_hilbert_include,
      &BuildFlags::want_hilbert_poly,
      &BuildFlags::want_robot_display,
      &BuildFlags::want_decomp_step1,
      &BuildFlags::want_compute_change,
      &BuildFlags::want_map_compact,
      &BuildFlags::want_map_canonic,
      &BuildFlags::want_map_orbit,
      &BuildFlags::want_pretend_gbasis,
      &BuildFlags::want_fglm_matrix,
      &BuildFlags::want_fglm_ntl,
      &BuildFlags::want_fglm_prepare_ntl,
      &BuildFlags::want_staircase,
      &BuildFlags::want_stats_coefs,
      &BuildFlags::want_symmetric,
      &BuildFlags::want_problem,
      &BuildFlags::want_ntl_output,
      &BuildFlags::want_statistics,
      &BuildFlags::want_random_deg,
      &BuildFlags::want_random_dim,
      &BuildFlags::want_bin_sample,
      &BuildFlags::want_kat_sample,
      &BuildFlags::want_console,
      &BuildFlags::vect_seen,
  };
  // Pointers to members let one loop check the whole list; a failure here does not name the
  // member, so it has to be found from the list.
  for (const auto member : zero)
    EXPECT_EQ(f.*member, 0);
  // 0 cannot mean "not chosen" here: -fglm-minpoly-xi stores its variable number less one, so
  // variable 1 gives 0. The table below also expects -1 to survive -fglm-matrix and -fglm-ntl.
  EXPECT_EQ(f.want_fglm_compute_minpol, -1);
  EXPECT_EQ(f.file_name, nullptr);
  EXPECT_EQ(f.extra_pol, nullptr);
  EXPECT_EQ(f.tmp_eval_var_one, nullptr);
  EXPECT_EQ(f.bin_save_file, nullptr);
  // The tag has a default text rather than null; -header replaces it with a copy of its word.
  EXPECT_STREQ(f.message_Qov, "list");
  // Starts as an empty string, and -oolvex turns it into \":\", as the stream test below shows.
  EXPECT_STREQ(f.end_of_math, "");
  EXPECT_EQ(TypeParam::state().parser.want_eval_var_one, -1);
  EXPECT_EQ(TypeParam::state().parser.memo_header[0], '\0');
  EXPECT_EQ(TypeParam::state().parser.read_from_txt, nullptr);
}

// ---- the argv table ------------------------------------------------------------------------

/// The words of a command line after the program name; argv[0] is "serveur".
struct Argv {
  // The order matters: the program name is inserted before any pointer is taken. Inserting shifts
  // or reallocates the strings, and a short string keeps its characters inside the string object,
  // so pointers taken earlier would be left dangling. For the same reason an Argv is passed by
  // reference: a copy's pointers would still lead into the first object's words.
  explicit Argv(std::vector<std::string> words) : words_(std::move(words)) {
    words_.insert(words_.begin(), "serveur");
    for (auto& w : words_)
      pointers_.push_back(w.data());
    // A real argv ends with a null pointer after its last word, so a parser that looks at
    // argv[argc] finds null here too.
    pointers_.push_back(nullptr);
  }
  // Counts the program name but not the closing null: the words \"-read\", \"sys.txt\" give 3.
  int argc() const { return static_cast<int>(words_.size()); }
  // Gives the start of the pointer array. Parsing moves a caller's own copy of this pointer, so a
  // second call still returns the start, which parse_all uses to measure how far it went.
  char** argv() { return pointers_.data(); }
  // Indexes as argv does, with 0 for the program name: for \"-read\", \"sys.txt\" the file name is
  // word(2). Tests compare this address with a flag to see whether an option kept argv's pointer
  // or made a copy.
  char* word(std::size_t i) { return pointers_[i]; }

private:
  // Owns the characters that pointers_ leads to. Neither vector may change after the constructor,
  // since options may keep these addresses in flags.
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

/// One expected value after the options: a description when it does not hold.
using Expect = std::function<std::string(Argv&)>;

// The flag is held by reference, so it is read when the check is called, after the parse, and not
// when the table is built. It must therefore outlive the table, as a global does. A mismatch gives
// text such as \"want_quiet=0 \", whose closing blank separates it from the next.
Expect shared(const char* name, const int& flag, int value) {
  return [name, &flag, value](Argv&) {
    return flag == value ? "" : std::string(name) + "=" + std::to_string(flag) + " ";
  };
}
// Compares addresses, not characters: the option must have stored argv's own pointer. The
// parameter is a reference to the pointer, because a pointer passed by value would keep the null
// it had when the table was built.
Expect shared_text(const char* name, char* const& flag, std::size_t word) {
  return [name, &flag, word](Argv& a) {
    return flag == a.word(word) ? ""
                                : std::string(name) + " not argv[" + std::to_string(word) + "] ";
  };
}
// The same check as shared for a flag kept per build. The state is looked up when the check runs,
// and Names decides which build's copy is read, so a flag set in the wrong build's copy shows up
// as a mismatch.
template <class Names> Expect own(const char* name, int BuildFlags::*member, int value) {
  return [name, member, value](Argv&) {
    const int v = Names::state().options.*member;
    return v == value ? "" : std::string(name) + "=" + std::to_string(v) + " ";
  };
}
template <class Names>
Expect own_text(const char* name, char* BuildFlags::*member, std::size_t word) {
  // The address comparison of shared_text, applied to a member of the build's own flags.
  return [name, member, word](Argv& a) {
    return Names::state().options.*member == a.word(word)
               ? ""
               : std::string(name) + " not argv[" + std::to_string(word) + "] ";
  };
}

struct OptionCase {
  std::vector<std::string> words;
  // Counts option names and their arguments, but not the program name: \"-random\", \"3\", \"4\"
  // is 3.
  int consumed; ///< words taken by the whole command line's options
  std::vector<Expect> expect;
  // The default is a real expectation: a row that gives no log text requires that its options
  // write nothing.
  std::string log = ""; ///< the log text the options write
};

/// Parses as the main does: while more than one word remains and the next begins with '-'.
template <class Names> int parse_all(Argv& a) {
  // Works on copies of argc and argv, which flags moves forward past the words it has taken. For
  // \"-quiet\", \"host\", \"4000\" argc starts at 4 and becomes 3; argv[1] is then \"host\", so
  // the loop ends and the result is 1.
  int argc = a.argc();
  char** argv = a.argv();
  // The count is tested first: when only the program name is left, argv[1] is the closing null and
  // must not be read through.
  while (argc > 1 && argv[1][0] == '-')
    Names::flags(argc, argv);
  // argc and argv have to move by the same number of words. If they disagree the result is -1,
  // which no row expects, so the fault is reported as a wrong count.
  if (argv != a.argv() + (a.argc() - argc))
    return -1;
  return a.argc() - argc;
}

// Each row gets a child of its own, so it starts from the flags' load values and cannot be helped
// or spoilt by the row before it.
template <class Names> void run_cases(const std::vector<OptionCase>& cases) {
  for (const OptionCase& c : cases) {
    std::string shown;
    for (const auto& w : c.words)
      shown += w + " ";
    // The rows share the same assertions, so the joined words are what tells a failing row from
    // the others.
    SCOPED_TRACE(shown);
    const ChildRun run = run_in_child([&] {
      // Has to stay alive until the checks are done: some flags point straight at its words.
      Argv a(c.words);
      const int consumed = parse_all<Names>(a);
      std::string report;
      // Mismatches are gathered as text and sent back as the report. A gtest assertion made in the
      // child would be counted in the child's process only, and the test here would still pass.
      if (consumed != c.consumed)
        report += "consumed " + std::to_string(consumed) + " ";
      for (const Expect& e : c.expect)
        report += e(a);
      return report;
    });
    // Checked with the output as its message: a child that ended early, for example on a bad
    // option, has its reason there.
    EXPECT_EQ(run.status, 0) << run.out;
    // An empty report means that the count and all the listed values held.
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(run.out, c.log);
  }
}

// A second empty fixture, so that the parsing tests form a suite separate from the load-time ones.
template <class Names> class ServerOptions : public ::testing::Test {};
TYPED_TEST_SUITE(ServerOptions, Builds);

// The rows pin the side effects of an option as well as its own flag, such as -pipe2 setting
// want_quiet and want_pipe. Some rows put options together to fix which one wins: -out-float-modp
// after -out-approx-modp leaves 5 in want_approx_rat but overwrites the modulus value 6 with 8.
TYPED_TEST(ServerOptions, ArgvVectorsSetTheirFlagsAndConsumeTheirWords) {
  using N = TypeParam;
  using F = BuildFlags;
  // Word numbers in own_text and shared_text count from the program name, so \"-test\", \"-sum\",
  // \"x+1\" has its polynomial at 3. Values that are derived rather than copied are written as the
  // result: -fglm-minpoly-xi 3 leaves 2, since variables are counted from 1 on the command line
  // and from 0 in the flag.
  const std::vector<OptionCase> cases = {
      {{"-read", "sys.txt"},
       2,
       {own<N>("want_read_file", &F::want_read_file, 1),
        own_text<N>("file_name", &F::file_name, 2)}},
      {{"-file", "m.bin", "host"},
       2,
       {own<N>("want_file_sample", &F::want_file_sample, 1),
        own_text<N>("file_name", &F::file_name, 2)}},
      {{"-random", "3", "4"},
       3,
       {shared("want_random_input", want_random_input, 1),
        own<N>("want_random_deg", &F::want_random_deg, 3),
        own<N>("want_random_dim", &F::want_random_dim, 4)}},
      {{"-test", "-sum", "x+1", "-eval-one", "y"},
       5,
       {own<N>("want_test", &F::want_test, 1), own_text<N>("extra_pol", &F::extra_pol, 3),
        own_text<N>("tmp_eval_var_one", &F::tmp_eval_var_one, 5)}},
      {{"-fake", "-mingbasis", "-noreduc", "-no-sugar"},
       4,
       {shared("want_dGroebner", want_dGroebner, 1000000),
        shared("want_dGroebner_min", want_dGroebner_min, 99999), shared("want_fake", want_fake, 1),
        shared("want_mingbasis_only", want_mingbasis_only, 1),
        shared("want_reduct", want_reduct, 0), shared("want_sugar_strag", want_sugar_strag, 0)}},
      {{"-dGrob", "7", "-dGrob_min", "3", "-dlim", "0"},
       6,
       // -dlim sets the value of -dGrob: the last one holds.
       {shared("want_dGroebner", want_dGroebner, 0),
        shared("want_dGroebner_min", want_dGroebner_min, 3)}},
      {{"-no-hilbert"},
       1,
       {shared("want_hilbert", want_hilbert, 0),
        shared("want_compute_nb_sol", want_compute_nb_sol, 0)}},
      {{"-hilbert", "-hilbert-include"},
       2,
       {shared("want_hilbert", want_hilbert, 1),
        own<N>("want_hilbert_poly", &F::want_hilbert_poly, 1),
        own<N>("want_hilbert_include", &F::want_hilbert_include, 1)}},
      {{"-NF", "[x]"},
       2,
       {shared("want_map_normalForm", want_map_normalForm, 1),
        shared("want_pseudonormalf", want_pseudonormalf, 1),
        shared_text("poly_are_on_command_line", poly_are_on_command_line, 2)}},
      {{"-EXQUO", "[x]"},
       2,
       {shared("want_map_normalForm", want_map_normalForm, 1),
        shared("want_by_product", want_by_product, 1), shared("want_exquo", want_exquo, 1),
        shared_text("poly_are_on_command_line", poly_are_on_command_line, 2)}},
      {{"-fglm-minpoly-xi", "3"},
       2,
       {own<N>("want_compute_change", &F::want_compute_change, 1),
        own<N>("want_fglm_compute_minpol", &F::want_fglm_compute_minpol, 2)}},
      {{"-fglm3-ntl", "-nochange"},
       2,
       {own<N>("want_compute_change", &F::want_compute_change, 0),
        own<N>("want_fglm_compute_minpol", &F::want_fglm_compute_minpol, -3),
        own<N>("want_fglm_prepare_ntl", &F::want_fglm_prepare_ntl, 1)}},
      {{"-staircase", "-fglm-matrix", "-fglm-ntl"},
       3,
       {own<N>("want_staircase", &F::want_staircase, 1),
        own<N>("want_fglm_matrix", &F::want_fglm_matrix, 1),
        own<N>("want_fglm_ntl", &F::want_fglm_ntl, 1),
        own<N>("want_fglm_compute_minpol", &F::want_fglm_compute_minpol, -1)}},
      {{"-decomp-full-real", "-nodecomp_step1"},
       2,
       {own<N>("want_decomp_step1", &F::want_decomp_step1, 0),
        shared("want_factor_decomp_step1", want_factor_decomp_step1, 1),
        shared("want_ntl_factor_uspensky", want_ntl_factor_uspensky, 1)}},
      {{"-quotient-modulo"},
       1,
       {shared("want_intersect", want_intersect, 1), shared("want_quotient", want_quotient, 1),
        shared("want_elim", want_elim, 1), shared("want_quotient_strict", want_quotient_strict, 1),
        shared("want_quotient_display", want_quotient_display, 0)}},
      {{"-quotient-display"},
       1,
       {shared("want_quotient_display", want_quotient_display, 1),
        shared("want_quotient_strict", want_quotient_strict, 0)}},
      {{"-Vennel"},
       1,
       {own<N>("want_immediate_display", &F::want_immediate_display, 1),
        shared("want_vennel_output", want_vennel_output, 1), shared("want_quiet", want_quiet, 1),
        shared("want_pipe", want_pipe, 1), shared("want_fortran", want_fortran, 1)}},
      {{"-pipe2"},
       1,
       {shared("want_quiet", want_quiet, 1), shared("want_pipe", want_pipe, 1),
        shared("want_pipe2", want_pipe2, 1)}},
      {{"-out-approx-modp", "5", "6", "-out-float-modp", "7", "8"},
       6,
       {shared("want_rational_output", want_rational_output, 1),
        shared("want_approx_rat", want_approx_rat, 5),
        shared("want_float_output", want_float_output, 7),
        shared("want_approx_rat_modp", want_approx_rat_modp, 8)}},
      {{"-graph", "g.txt", "L", "-cut", "c%d"},
       5,
       {shared_text("want_graph", want_graph, 2), shared_text("graph_cmd", graph_cmd, 3),
        shared_text("want_cut", want_cut, 5), shared("global_index_cut", global_index_cut, 1)}},
      {{"-diffs", "2", "-binary", "-block", "3"},
       5,
       {shared("want_differentiate_output", want_differentiate_output, 2),
        shared("want_raw_output", want_raw_output, 1),
        shared("want_raw_binary_output", want_raw_binary_output, 1),
        shared("want_block", want_block, 3)}},
      {{"-robot-lazy", "-tosym", "-stats-coefs"},
       3,
       {own<N>("want_robot_display", &F::want_robot_display, 1),
        shared("want_nf_lazy", want_nf_lazy, 1), own<N>("want_symmetric", &F::want_symmetric, 1),
        own<N>("want_stats_coefs", &F::want_stats_coefs, 1),
        own<N>("want_immediate_display", &F::want_immediate_display, 1)}},
      {{"-offset", "5", "-vect", "2"},
       4,
       {shared("want_offset_primes", want_offset_primes, 5),
        shared("want_set_vectorize", want_set_vectorize, 2),
        own<N>("vect_seen", &F::vect_seen, 1)}},
      // -trace consumes its word, warns, and the options go on.
      {{"-trace", "-read", "f", "-notrace"},
       4,
       {own<N>("want_read_file", &F::want_read_file, 1)},
       "#C Warning: Must compile with -Dtrace !\n#C Warning: Must compile with -Dtrace !\n"},
      // The main stops at the first word that is not an option: the client run's two words.
      {{"-quiet", "host", "4000"}, 1, {shared("want_quiet", want_quiet, 1)}},
  };
  run_cases<N>(cases);
}

// Either order is accepted and takes its four words; only the warning depends on the order. The
// expectation lists are empty because the log text and the count are the whole point.
TYPED_TEST(ServerOptions, VectBeforeOffsetWarnsAndTheReverseDoesNot) {
  run_cases<TypeParam>({
      {{"-vect", "2", "-offset", "3"},
       4,
       {},
       "#C Warning: -offset <n> should be befor -vect <m> !\n"},
      {{"-offset", "3", "-vect", "2"}, 4, {}, ""},
  });
}

TYPED_TEST(ServerOptions, PipeWithQuietActsAsPipeAlone) {
  // Packs four flags into one string of digits, in the order quiet, pipe, pipe2, fortran, so that
  // two command lines can be compared at once. The words are captured by value, and each call
  // starts a fresh child.
  const auto flags_after = [](std::vector<std::string> words) {
    return run_in_child([words] {
      Argv a(words);
      (void)parse_all<TypeParam>(a);
      return std::to_string(want_quiet) + std::to_string(want_pipe) + std::to_string(want_pipe2) +
             std::to_string(want_fortran);
    });
  };
  // Compares two runs instead of a fixed string: what matters is that adding -quiet after -pipe
  // changes none of the four flags.
  EXPECT_EQ(flags_after({"-pipe", "-quiet"}).report, flags_after({"-pipe"}).report);
  // Reads as want_quiet 1, want_pipe 1, want_pipe2 0 and want_fortran 1.
  EXPECT_EQ(flags_after({"-quiet", "-pipe"}).report, "1101");
}

// The same words land in different places. The prime-field build puts 101 in DEFAULT_MODULE_GFC
// and leaves size_of_vectors at 1 despite -vect 3. The integer build keeps 101 in stored_prime,
// takes 3 as the vector size and leaves DEFAULT_MODULE_GFC at 65521.
TYPED_TEST(ServerOptions, BuildsDifferOnPrimeAndVect) {
  const ChildRun run = run_in_child([] {
    init_GFC();
    Argv a({"-prime", "101", "-vect", "3"});
    (void)parse_all<TypeParam>(a);
    if constexpr (TypeParam::Traits::kPrimeField)
      return std::to_string(DEFAULT_MODULE_GFC) + " " + std::to_string(size_of_vectors);
    else
      return std::to_string(TypeParam::state().options.stored_prime) + " " +
             std::to_string(size_of_vectors) + " " + std::to_string(DEFAULT_MODULE_GFC);
  });
  // ASSERT, because a child that failed has no useful report; its output is shown instead of a
  // confusing comparison.
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.report, TypeParam::Traits::kPrimeField ? "101 1" : "101 3 65521");
}

// The options checked with own_text keep argv's pointer; -header must not, so both the text and
// the address of the tag are looked at.
TYPED_TEST(ServerOptions, HeaderCopiesItsWordAsTheTag) {
  const ChildRun run = run_in_child([] {
    Argv a({"-header", "result"});
    (void)parse_all<TypeParam>(a);
    const char* tag = TypeParam::state().options.message_Qov;
    std::string r = std::string("#") + tag;
    // Equal addresses would mean that the tag is still argv's word. The added text then makes the
    // comparison below fail with the reason in it.
    if (tag == a.word(2))
      r += " (not a copy)";
    return r;
  });
  EXPECT_EQ(run.report, "#result");
}

// One option has effects in three places: the shared flags, the variable names and the counts in
// the build's registry and traits. They are joined into a single report so that one comparison
// covers them.
TYPED_TEST(ServerOptions, SplitAddsTheExtraVariablesAroundTheInputs) {
  const ChildRun run = run_in_child([] {
    Argv a({"-split-one"});
    (void)parse_all<TypeParam>(a);
    using T = typename TypeParam::Traits;
    const auto& r = TypeParam::state().registry;
    return std::to_string(want_factor_decomp_step1) + std::to_string(want_decomposition) +
           std::to_string(want_split_one) + " " + r.internal_id_vars[0][0] + " " + T::names()[0] +
           " " + std::to_string(T::extra_vars()) + " " + r.memo_lvar[0] + " " +
           std::to_string(T::extra_end_vars()) + " " + std::to_string(r.current_id_vars[0]);
  });
  // In order: three flags at 1, then \"@\" as the first name both in the registry and in names(),
  // one extra variable, \"?\" as the first entry of memo_lvar, one extra end variable, and 1 in
  // current_id_vars[0].
  EXPECT_EQ(run.report, "111 @ @ 1 ? 1 1");
}

TYPED_TEST(ServerOptions, StreamOptionsRedirectTheStreams) {
  qov::test::TempDir dir;
  // The path is made in the test process and the child writes to it, so the file can be read here
  // once the child has ended.
  const std::string log = dir.path() + "/log.txt";
  const ChildRun run = run_in_child([&] {
    std::string r;
    // The lone \"-\" is the value of -stderr and stands for standard output. It begins with '-'
    // but is not taken for an option, because -stderr consumes it first.
    Argv a({"-stderr", "-", "-oolvex", log});
    (void)parse_all<TypeParam>(a);
    r += wz_stderr == stdout ? "stderr=stdout " : "stderr? ";
    // Must come before the second parse: -oolvex has sent the log to the file, and -console moves
    // it to standard output.
    Output("on the log\n");
    r += TypeParam::state().options.end_of_math;
    r += std::to_string(want_Olvex_output);
    // A second command line in the same child, so it starts from the streams and flags the first
    // one left. That is how -console is seen to undo the redirection.
    Argv b({"-console", "-assist"});
    (void)parse_all<TypeParam>(b);
    r += log_output == stdout ? " console" : " ?";
    return r;
  });
  // The \":\" is end_of_math and the 1 is want_Olvex_output, both set by -oolvex.
  EXPECT_EQ(run.report, "stderr=stdout :1 console");
  EXPECT_EQ(qov::test::read_file(log), "on the log\n");
}

// -save opens its channel on a new file beside the name, which takes the name when the channel
// is killed: until then no file is at the name.
TYPED_TEST(ServerOptions, SaveWritesANewFileThatTakesTheNameAtKill) {
  // Made outside the child, so the directory and the saved file are still there for the check
  // after the child has ended.
  qov::test::TempDir dir;
  const std::string file = dir.path() + "/save.bin";
  const ChildRun run = run_in_child([&] {
    Argv a({"-save", file});
    (void)parse_all<TypeParam>(a);
    WBUS* bus = TypeParam::state().options.bin_save_file;
    // Checked before bus->fd is used. Each early return names the step that failed, and an empty
    // string at the end means success.
    if (bus == nullptr || bus->valid == 0)
      return std::string("no channel");
    struct stat opened {};
    struct stat named {};
    // The open descriptor is examined while the file does not yet have its final name; its inode
    // number is kept in opened to recognise the file later.
    if (fstat(bus->fd, &opened) != 0 || !S_ISREG(opened.st_mode))
      return std::string("no file");
    // stat succeeding here would mean that a reader could see a file at the name before it is
    // complete.
    if (stat(file.c_str(), &named) == 0)
      return std::string("a file at the name before kill");
    *bus << 7;
    // The value has to be written before this call, which ends the channel and gives the file its
    // name.
    bus->kill();
    // The same inode number shows that the file at the name is the very one the channel wrote,
    // moved there and not copied.
    if (stat(file.c_str(), &named) != 0 || named.st_ino != opened.st_ino)
      return std::string("not the channel's file at the name");
    return std::string();
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report, "");
  // The length 8 must be given: the literal starts with a zero byte, so without it the string
  // would be empty. The last four bytes are the 7 written above, highest byte first.
  EXPECT_EQ(qov::test::read_file(file), std::string("\0\0\0\x10\0\0\0\x07", 8));
}

// A second -save replaces the first: the first one's new file is dropped, not left behind.
TYPED_TEST(ServerOptions, SecondSaveDropsTheFirstChannel) {
  qov::test::TempDir dir;
  const ChildRun run = run_in_child([&] {
    // Both options are on one command line, so the second is parsed while the first one's channel
    // is still open.
    Argv a({"-save", dir.path() + "/first.bin", "-save", dir.path() + "/second.bin"});
    (void)parse_all<TypeParam>(a);
    WBUS* bus = TypeParam::state().options.bin_save_file;
    if (bus == nullptr)
      return std::string("no channel");
    // Only the channel now in bin_save_file is ended by the test; the first must already have been
    // dealt with by the second -save.
    bus->kill();
    std::string names;
    // Listing the directory catches leftovers under whatever name, which asking for first.bin
    // alone would miss.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names += entry.path().filename().string() + " ";
    return names;
  });
  EXPECT_EQ(run.status, 0);
  // One entry exactly. The listing has no fixed order, which does not matter while a single name
  // is expected.
  EXPECT_EQ(run.report, "second.bin ");
}

// One page per zone and three zones make 3 * 4096 = 12288 bytes, and 12288 / 1048576 is about
// 0.0117, printed as 0.01. The -quiet at the end shows that parsing goes on after the two numbers.
TYPED_TEST(ServerOptions, TestMemoryTakesItsZonesAndGoesOn) {
  run_cases<TypeParam>({
      {{"-test-memory", "1", "3", "-quiet"},
       4,
       {shared("want_quiet", want_quiet, 1)},
       "\n**********************\nZONE=4096 Total memory 3 --> 0.01Meg\n"},
  });
}

// The server's options, with their argument counts, written out by hand independently of the
// option table: each must be recognised with its arguments.
struct Listed {
  const char* name;
  // The number of words that follow the name and belong to it, so an option takes arguments + 1
  // words in all.
  int arguments;
};
constexpr Listed kListed[] = {
    {"-help", 0},
    {"-sol", 0},
    {"-version", 0},
    {"-help-protocol", 0},
    {"-help-output", 0},
    {"-nosol", 0},
    {"-details", 0},
    {"-bin", 0},
    {"-pretend", 0},
    {"-map", 0},
    {"-mapnf", 0},
    {"-NF", 1},
    {"-map-fglm", 0},
    {"-gbasis-NF", 1},
    {"-map-compact", 0},
    {"-map-canonic", 0},
    {"-map-orbit", 0},
    {"-byproduct", 0},
    {"-exquo", 0},
    {"-EXQUO", 1},
    {"-no-sugar", 0},
    {"-prime", 1},
    {"-NTL", 0},
    {"-uspensky", 0},
    {"-radical", 0},
    {"-out-rational", 0},
    {"-out-approx-modp", 2},
    {"-out-float", 1},
    {"-out-float-modp", 2},
    {"-fake", 0},
    {"-out-approx", 1},
    {"-mingbasis", 0},
    {"-kat", 0},
    {"-save", 1},
    {"-fortran", 0},
    {"-dGrob", 1},
    {"-raw", 0},
    {"-dlim", 1},
    {"-binary", 0},
    {"-random", 2},
    {"-rr", 0},
    {"-dGrob_min", 1},
    {"-unrr", 0},
    {"-header", 1},
    {"-multZ", 0},
    {"-verb", 1},
    {"-nbody", 0},
    {"-vect", 1},
    {"-swap-variables", 0},
    {"-prepare-useless", 0},
    {"-prepare-generic", 1},
    {"-prepare-shape", 0},
    {"-quiet", 0},
    {"-pipe", 0},
    {"-pipe2", 0},
    {"-kelpo", 0},
    {"-kronecker", 0},
    {"-check1", 0},
    {"-Vennel", 0},
    {"-last", 0},
    {"-lextri", 0},
    {"-avoid-first-gbasis", 0},
    {"-avoid-first-split", 0},
    {"-split", 0},
    {"-split-save", 0},
    {"-mini", 0},
    {"-no-hilbert", 0},
    {"-split-simple", 0},
    {"-split-one", 0},
    {"-decomp", 0},
    {"-decomp-full-real", 0},
    {"-decomp-full", 0},
    {"-head", 0},
    {"-nocheck", 0},
    {"-noreduc", 0},
    {"-test", 0},
    {"-nochange", 0},
    {"-change", 0},
    {"-fglm", 0},
    {"-fglm-matrix", 0},
    {"-fglm-ntl", 0},
    {"-fglm-minpoly", 0},
    {"-fglm3", 0},
    {"-fglm3-ntl", 0},
    {"-fglm-minpoly-xi", 1},
    {"-staircase", 0},
    {"-olvex-input", 0},
    {"-nooutput", 0},
    {"-ignore-cste", 0},
    {"-diff", 0},
    {"-diffs", 1},
    {"-sqfr", 0},
    {"-sqfr-decomp", 0},
    {"-stats-coefs", 0},
    {"-intersect", 0},
    {"-quotient", 0},
    {"-quotient-display", 0},
    {"-quotient-modulo", 0},
    {"-quotient-strict", 0},
    {"-display", 0},
    {"-tosym", 0},
    {"-problem", 0},
    {"-robot", 0},
    {"-robot-lazy", 0},
    {"-log", 0},
    {"-noexpand", 0},
    {"-expand", 0},
    {"-hilbert", 0},
    {"-hilbert-include", 0},
    {"-nodecomp_step1", 0},
    {"-usehist", 0},
    {"-homog", 0},
    {"-qhomog", 0},
    {"-useshare", 0},
    {"-elim", 0},
    {"-savehist", 0},
    {"-stderr", 1},
    {"-file", 1},
    {"-wzpath", 1},
    {"-cut", 1},
    {"-test-memory", 2},
    {"-eval-one", 1},
    {"-block", 1},
    {"-assist", 0},
    {"-read", 1},
    {"-pseudo", 1},
    {"-stats", 0},
    {"-offset", 1},
    {"-sum", 1},
    {"-console", 0},
    {"-o", 1},
    {"-master", 0},
    {"-oolvex", 1},
    {"-slave", 0},
    {"-var", 1},
    {"-FGLM_slave", 0},
    {"-lvar", 1},
    {"-graph", 2},
    {"-Distrib_slave", 0},
    {"-trace", 0},
    {"-notrace", 0},
};
// Catches a row lost or doubled while editing. Adding an option to the list means changing this
// number as well.
static_assert(std::size(kListed) == 141);

/// A directory holding an executable "less" that runs the given shell text.
struct FakePager {
  // Writes the script as a file named less, so that a search of PATH for the pager finds it first
  // once use() has been called. The object must outlive the children that run it.
  explicit FakePager(const std::string& script) {
    const std::string less = dir.path() + "/less";
    qov::test::write_file(less, "#!/bin/sh\n" + script + "\n");
    // Without the execute permission the search of PATH would not run this file.
    chmod(less.c_str(), 0755);
  }
  /// Puts the pager first in PATH (call in the child).
  void use() const {
    // PATH may be unset, in which case getenv gives null and must not be joined to a string. The
    // old value is kept behind the new directory so that the script can still find commands such
    // as cat. The joined text is built before setenv changes the variable that old points into.
    const char* old = std::getenv("PATH");
    setenv("PATH", (dir.path() + ":" + (old != nullptr ? old : "")).c_str(), 1);
  }
  // A path in the pager's own directory, for files that the script writes and the test reads
  // afterwards.
  std::string file(const char* name) const { return dir.path() + "/" + name; }
  qov::test::TempDir dir;
};

TYPED_TEST(ServerOptions, EveryListedOptionIsRecognisedWithItsArguments) {
  // The help options start a pager. This one reads its whole input and throws it away, so they
  // finish without a terminal.
  FakePager pager("cat >/dev/null");
  const ChildRun run = run_in_child([&] {
    pager.use();
    std::string report;
    // One child serves the whole list, so flags add up from row to row. That does no harm here,
    // because only the words taken are checked and each row has an argv of its own.
    for (const Listed& l : kListed) {
      if (std::strcmp(l.name, "-version") == 0)
        continue; // ends the process: below
      std::vector<std::string> words{l.name};
      // Options that take numbers get one that each of them accepts; the others a file name.
      static const std::set<std::string> kNumbers = {"-prime",      "-out-approx-modp",
                                                     "-out-float",  "-out-float-modp",
                                                     "-out-approx", "-dGrob",
                                                     "-dlim",       "-random",
                                                     "-dGrob_min",  "-verb",
                                                     "-vect",       "-fglm-minpoly-xi",
                                                     "-diffs",      "-test-memory",
                                                     "-block",      "-pseudo",
                                                     "-offset"};
      // -prime gets 2 because the prime-field build takes nothing lower; the other numeric options
      // all accept 1. /dev/null serves as the file name because it exists and can be opened for
      // reading and for writing.
      for (int i = 0; i < l.arguments; ++i)
        words.emplace_back(kNumbers.count(l.name) != 0
                               ? (std::strcmp(l.name, "-prime") == 0 ? "2" : "1")
                               : "/dev/null");
      Argv a(words);
      int argc = a.argc();
      char** argv = a.argv();
      // Called once instead of through parse_all: a single call has to take the option together
      // with its arguments. A loop could hide an argument that was left behind and then read as
      // something else.
      TypeParam::flags(argc, argv);
      // Only the program name may remain, and argv must have moved by the same amount. For -graph
      // with its two arguments argc goes from 4 to 1 and argv moves by 3.
      if (argc != 1 || argv != a.argv() + l.arguments + 1)
        report += std::string(l.name) + " ";
    }
    return report;
  });
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.report, "");
}

// The name ends in DeathTest, which makes googletest run the suite before the ordinary ones.
class ServerOptionsDeathTest : public ::testing::Test {};

TEST_F(ServerOptionsDeathTest, BadOptionsEndWithStatusThreeNamingTheProgram) {
  // Two kinds of failure with the same result: an unknown name, and a known option with too few
  // words after it, including -random, -graph and -out-float-modp with one of their two.
  const std::vector<std::vector<std::string>> bad = {
      {"-read"},       {"-random", "3"}, {"-nonsense"},
      {"-graph", "g"}, {"-header"},      {"-out-float-modp", "1"},
  };
  for (const auto& words : bad) {
    SCOPED_TRACE(words[0]);
    // This suite is not typed, so the two builds are gone through by hand, each in a child of its
    // own since the first call is expected to end the process.
    for (int build = 0; build < 2; ++build) {
      const ChildRun run = run_in_child([&] {
        Argv a(words);
        int argc = a.argc();
        char** argv = a.argv();
        if (build == 0)
          qov::test::IntNames::flags(argc, argv);
        else
          qov::test::ModpNames::flags(argc, argv);
        // Reached only if flags comes back; the status would then not be 3 and the check below
        // fails.
        return std::string("returned");
      });
      EXPECT_EQ(run.status, 3);
      // Only the option's name is quoted, not the arguments that were present: \"-random\", \"3\"
      // is reported as \"-random\". Comparing the whole output also shows that nothing else was
      // written.
      EXPECT_EQ(run.out, "#error (fatal): Bad option " + words[0] +
                             " !\nTry `serveur -help' for more information.\n");
    }
  }
}

/// Each command line of bad (its words, and why) ends the child with status 3 and the bad-option
/// text that has why between its lines.
template <class Names>
void expect_bad_values(const std::vector<std::pair<std::vector<std::string>, std::string>>& bad) {
  // words[0] is the option being refused, so the bad option has to come first in a row. why is the
  // complete middle line, since the output is compared as a whole and not searched.
  for (const auto& [words, why] : bad) {
    SCOPED_TRACE(why);
    const ChildRun run = run_in_child([&] {
      Argv a(words);
      int argc = a.argc();
      char** argv = a.argv();
      Names::flags(argc, argv);
      return std::string("returned");
    });
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "#error (fatal): Bad option " + words[0] + " !\n" + why +
                           "\nTry `serveur -help' for more information.\n");
  }
}

// A bad value of -test-memory: the bad-option text with, between its lines, the words and what
// is wrong with the value.
TEST_F(ServerOptionsDeathTest, TestMemoryNamesItsBadValue) {
  // The bound follows from 32-bit sizes: 1048575 pages are 4294963200 bytes, while 1048576 pages
  // would be exactly 2^32 and no longer fit.
  const std::string zone = "is not a number of 4096-byte pages from 1 to 1048575";
  const std::string count = "is not a number from 1 on";
  // The rows go through zero, one above the upper bound, letters after a digit, a plus sign and a
  // number too long for any integer type. The sign is refused here, although -dGrob_min takes
  // \"+5\".
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"-test-memory", "0", "1"}, "-test-memory 0 1: the zone size 0 " + zone},
      {{"-test-memory", "1048576", "1"}, "-test-memory 1048576 1: the zone size 1048576 " + zone},
      {{"-test-memory", "2x", "1"}, "-test-memory 2x 1: the zone size 2x " + zone},
      {{"-test-memory", "+2", "1"}, "-test-memory +2 1: the zone size +2 " + zone},
      {{"-test-memory", "1", "0"}, "-test-memory 1 0: the zone count 0 " + count},
      {{"-test-memory", "1", "99999999999999999999"},
       "-test-memory 1 99999999999999999999: the zone count 99999999999999999999 " + count},
  };
  // Run for the integer build only.
  expect_bad_values<qov::test::IntNames>(bad);
}

// A typed suite of its own, because the accepted values of -prime depend on the build.
template <class Names> class ServerOptionsBuildDeathTest : public ::testing::Test {};
TYPED_TEST_SUITE(ServerOptionsBuildDeathTest, Builds);

// Every option whose value is read takes a whole decimal number in its range (with a sign where
// the flag's negative values mean something); any other word (letters after the digits, a sign
// where none may be, a blank, nothing, a value out of range) is a bad option that shows the words
// and says what the value must be. Neither reads a prefix or wraps.
TYPED_TEST(ServerOptionsBuildDeathTest, NumberValuesAreWholeNumbersOrABadOption) {
  const bool modp = TypeParam::Traits::kPrimeField;
  const std::string signed_range = "from -2147483648 to 2147483647";
  // Both this text and no_block start with a blank, so they can follow \"is not a whole number\"
  // directly in the rows.
  const std::string no_bound = " " + signed_range + " (a negative one: no bound)";
  const std::string no_block = " " + signed_range + " (a negative one: no block)";
  // The value is quoted as it was given, so a blank or empty word leaves two blanks in the
  // expected text, as in \"the degree  3\" and \"the count  is\". The rows at 2147483648 and
  // -2147483649 lie one step outside the int range and would wrap if they were simply converted.
  std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"-vect", "2x"}, "-vect 2x: the number of primes 2x is not a whole number from 1 to 20000"},
      {{"-vect", "0"}, "-vect 0: the number of primes 0 is not a whole number from 1 to 20000"},
      {{"-offset", "abc"}, "-offset abc: the offset abc is not a whole number from 0 to 19999"},
      {{"-offset", "20000"},
       "-offset 20000: the offset 20000 is not a whole number from 0 to 19999"},
      {{"-block", "abc"}, "-block abc: the block length abc is not a whole number" + no_block},
      {{"-block", "--1"}, "-block --1: the block length --1 is not a whole number" + no_block},
      {{"-block", "-"}, "-block -: the block length - is not a whole number" + no_block},
      {{"-block", "2147483648"},
       "-block 2147483648: the block length 2147483648 is not a whole number" + no_block},
      {{"-dGrob", "abc"}, "-dGrob abc: the degree abc is not a whole number" + no_bound},
      {{"-dGrob", "-1x"}, "-dGrob -1x: the degree -1x is not a whole number" + no_bound},
      {{"-dlim", " 3"}, "-dlim  3: the degree  3 is not a whole number" + no_bound},
      {{"-dGrob_min", "2147483648"},
       "-dGrob_min 2147483648: the degree 2147483648 is not a whole number" + no_bound},
      {{"-dGrob_min", "-2147483649"},
       "-dGrob_min -2147483649: the degree -2147483649 is not a whole number" + no_bound},
      {{"-random", "3", "x"}, "-random 3 x: the count x is not a whole number from 0 on"},
      {{"-random", "-1", "3"}, "-random -1 3: the degree -1 is not a whole number from 0 on"},
      {{"-fglm-minpoly-xi", "0"},
       "-fglm-minpoly-xi 0: the variable 0 is not a whole number from 1 on"},
      {{"-out-float-modp", "2.5", "1"},
       "-out-float-modp 2.5 1: the number of digits 2.5 is not a whole number from 0 on"},
      {{"-diffs", ""}, "-diffs : the count  is not a whole number from 0 on"},
  };
  // The prime of the prime-field build is its field; the integer build's is read by nothing.
  if (modp) {
    // The rows again try letters after the digits, one above the upper bound, and a sign. They are
    // added for the prime-field build alone; the integer build accepts such words, as a later test
    // shows.
    const std::string range = " is not a whole number from 2 to 65534";
    bad.push_back({{"-prime", "32003x"}, "-prime 32003x: the prime 32003x" + range});
    bad.push_back({{"-prime", "65535"}, "-prime 65535: the prime 65535" + range});
    bad.push_back({{"-prime", "-7"}, "-prime -7: the prime -7" + range});
  }
  expect_bad_values<TypeParam>(bad);
}

// The counterpart of the refusals above: the end values themselves must be taken. Leading zeros
// and signs are covered too, with \"007\" giving 7, \"+5\" giving 5 and \"-0\" giving 0, and
// variable 1 of -fglm-minpoly-xi giving 0.
TYPED_TEST(ServerOptions, NumberValuesAtTheEndsOfTheirRangesAreTaken) {
  using N = TypeParam;
  const bool modp = N::Traits::kPrimeField;
  run_cases<N>({
      {{"-dGrob", "0", "-dGrob_min", "2147483647", "-block", "0", "-diffs", "007"},
       8,
       {shared("want_dGroebner", want_dGroebner, 0),
        shared("want_dGroebner_min", want_dGroebner_min, 2147483647),
        shared("want_block", want_block, 0),
        shared("want_differentiate_output", want_differentiate_output, 7)}},
      {{"-offset", "19999", "-vect", "1", "-fglm-minpoly-xi", "1"},
       6,
       {shared("want_offset_primes", want_offset_primes, 19999),
        shared("want_set_vectorize", want_set_vectorize, 1),
        own<N>("want_fglm_compute_minpol", &BuildFlags::want_fglm_compute_minpol, 0)}},
      {{"-prime", modp ? "65521" : "4294967295"}, 2, {[modp](Argv&) {
         // The two builds keep the number in different places. 4294967295 is 2^32 - 1, the largest
         // 32-bit unsigned value, so it shows that the integer build does not pass the number
         // through a signed int.
         const bool kept =
             modp ? DEFAULT_MODULE_GFC == 65521 : N::state().options.stored_prime == 4294967295u;
         return kept ? std::string() : std::string("-prime not kept ");
       }}},
      {{"-dGrob", "-2147483648", "-dGrob_min", "+5", "-block", "-0"},
       6,
       {shared("want_dGroebner", want_dGroebner, INT_MIN),
        shared("want_dGroebner_min", want_dGroebner_min, 5), shared("want_block", want_block, 0)}},
  });
}

// The flags' own defaults, -1 for -dGrob, -dGrob_min, -dlim and -block, are values these options
// take (any negative one means no bound, or no block, to their readers).
TYPED_TEST(ServerOptions, NegativeValuesOfTheSignedFlagsAreTaken) {
  // -dGrob is set to 7 first, so the -1 found afterwards must have been written by the second
  // -dGrob and is not just the default. The negative words start with '-' but are not read as
  // options, because the option before them has already taken them.
  run_cases<TypeParam>({
      {{"-dGrob", "7", "-dGrob", "-1", "-dGrob_min", "-1", "-block", "-1"},
       8,
       {shared("want_dGroebner", want_dGroebner, -1),
        shared("want_dGroebner_min", want_dGroebner_min, -1),
        shared("want_block", want_block, -1)}},
      {{"-dlim", "-1"}, 2, {shared("want_dGroebner", want_dGroebner, -1)}},
      {{"-block", "-3", "-dlim", "-40"},
       4,
       {shared("want_block", want_block, -3), shared("want_dGroebner", want_dGroebner, -40)}},
  });
}

// The values that nothing reads take any word as atoi takes it (the leading number, 0 for none),
// and the integer build's -prime as "%u" does: none of them is a bad option.
TYPED_TEST(ServerOptions, ValuesThatNothingReadsTakeAnyWord) {
  using N = TypeParam;
  // In \" +7\" the blank and the sign are skipped, \"12x\" and \"-9y\" stop at the letter, and
  // \"abc\" gives 0. Even \"-x\" is accepted as the second value of -out-approx-modp; it is an
  // argument there and not an unknown option.
  std::vector<OptionCase> cases = {
      {{"-verb", "-3", "-pseudo", "abc", "-out-approx", "12x"},
       6,
       {shared("want_verbose_level", want_verbose_level, -3),
        shared("want_pseudo_prime", want_pseudo_prime, 0),
        shared("want_approx_rat", want_approx_rat, 12),
        shared("want_rational_output", want_rational_output, 1)}},
      {{"-out-approx-modp", " +7", "-x", "-out-float-modp", "3", "-9y"},
       6,
       {shared("want_approx_rat", want_approx_rat, 7),
        shared("want_float_output", want_float_output, 3),
        shared("want_approx_rat_modp", want_approx_rat_modp, -9)}},
      // atoi's value past the long range: LONG_MAX, whose low 32 bits are all ones.
      {{"-verb", "99999999999999999999"},
       2,
       {shared("want_verbose_level", want_verbose_level, -1)}},
  };
  // These rows hold for the integer build only: the prime-field build refuses the same words as
  // bad options.
  if constexpr (!N::Traits::kPrimeField) {
    // Builds a check for stored_prime, which is unsigned and so does not fit own, whose member
    // pointer is to an int.
    const auto stored = [](unsigned value) {
      return [value](Argv&) {
        return N::state().options.stored_prime == value ? std::string() : "stored_prime ";
      };
    };
    cases.push_back({{"-prime", "32003x"}, 2, {stored(32003)}});
    // A negative number is taken modulo 2^32, so -7 is kept as 4294967289.
    cases.push_back({{"-prime", "-7"}, 2, {stored(static_cast<unsigned>(-7))}});
    cases.push_back({{"-prime", "abc"}, 2, {stored(0)}});
  }
  run_cases<N>(cases);
}

TYPED_TEST(ServerOptions, VersionWritesTheVersionAndEndsWithStatusZero) {
  const ChildRun run = run_in_child([] {
    // The words after -version must never be parsed: the process ends inside parse_all.
    Argv a({"-version", "-read", "f"});
    (void)parse_all<TypeParam>(a);
    return std::string("returned");
  });
  EXPECT_EQ(run.status, 0);
  // Empty, because the child ended before it could return \"returned\". With status 0 alone an
  // ordinary return would look the same.
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(run.out, std::string("Wz Ver 4.0.1642 by Oskel\n") +
                         (TypeParam::Traits::kPrimeField
                              ? " Computing with DRLDRL and GFC coefficients\n"
                              : " Computing with BigDexp and VGF coefficients\n"));
}

// A hook that always succeeds, from one static zone: -test-memory reaches its zone limit.
void* endless_memory(uint32_t) {
  // The same block is handed out on each call, so asking for 200000 zones, about 781 Meg, uses no
  // more than this one. It is one page long, which matches the zone size of 1 that the test asks
  // for.
  static char zone[4096];
  return zone;
}

// Exactly 100000 zones asked for reach the limit too; one fewer is counted and parsing goes on.
TYPED_TEST(ServerOptions, TestMemoryStopsAtItsZoneLimitWithStatusOne) {
  // Values on both sides of the limit of 100000, and the limit itself, which already counts as
  // reached.
  for (const char* wanted : {"200000", "100000", "99999"}) {
    const ChildRun run = run_in_child([wanted] {
      // Both hooks are replaced before the parse, and only in the child, so the test process keeps
      // its real allocator.
      Wz_int_Wz_malloc = endless_memory;
      Wz_Wz_malloc = endless_memory;
      Argv a({"-test-memory", "1", wanted});
      (void)parse_all<TypeParam>(a);
      return std::string("returned");
    });
    if (std::strcmp(wanted, "99999") == 0) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.report, "returned");
      // 99999 * 4096 bytes divided by 1048576 is about 390.62. The line is searched for instead of
      // compared with the whole output, because a row of stars is written before it.
      EXPECT_NE(run.out.find("ZONE=4096 Total memory 99999 --> 390.62Meg\n"), std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(run.status, 1) << wanted;
      // This message goes to standard error, unlike the bad-option text, which the tests above
      // find in the ordinary output.
      EXPECT_EQ(run.err, "Pas assez de place pour stocker\n");
    }
  }
}

// ---- the help pager ------------------------------------------------------------------------

TYPED_TEST(ServerOptions, HelpWritesItsTextsThroughThePager) {
  // The script appends, because three help options are given and a pager that overwrote the file
  // could leave just the last text. The variable is expanded by the shell when the pager runs, not
  // here.
  FakePager pager("cat >>\"$QOV_PAGER_OUT\"");
  const std::string out = pager.file("paged.txt");
  const ChildRun run = run_in_child([&] {
    pager.use();
    // Set in the child before parsing, so that the pager started from it inherits the path.
    setenv("QOV_PAGER_OUT", out.c_str(), 1);
    Argv a({"-help", "-help-protocol", "-help-output", "-quiet"});
    const int consumed = parse_all<TypeParam>(a);
    return std::to_string(consumed) + " " + std::to_string(want_quiet);
  });
  EXPECT_EQ(run.status, 0);
  // All four words were taken and want_quiet is set, so the help options return to the parser and
  // do not end the process as -version does.
  EXPECT_EQ(run.report, "4 1");
  // This warning goes to the log and not through the pager.
  EXPECT_EQ(run.out, "#C Warning: Help file not correctly installed\n");
  const std::string paged = qov::test::read_file(out);
  const std::string version =
      std::string("Wz Ver 4.0.1642 by Oskel\n") +
      (TypeParam::Traits::kPrimeField ? " Computing with DRLDRL and GFC coefficients\n"
                                      : " Computing with BigDexp and VGF coefficients\n");
  // The version lines must come first in what the pager received. If the file is shorter, substr
  // returns what there is and the comparison fails without an exception.
  EXPECT_EQ(paged.substr(0, version.size()), version);
  // Short samples from the texts, enough to show that they arrived without pinning their full
  // wording. The escaped one is a slash followed by a single backslash.
  for (const char* part :
       {"Usage: serveur [-flags] -read <input-file>", "-help-protocol", "#coeffring modulo <p>",
        "NBREAL", "#union", "a reduction to zero", "/\\", "-homog", "-lvar h"})
    EXPECT_NE(paged.find(part), std::string::npos) << part;
  EXPECT_EQ(paged.find("@"), std::string::npos) << "no address in the texts";
}

TYPED_TEST(ServerOptions, APagerThatQuitsAtOnceDoesNotEndTheServer) {
  FakePager pager("exit 0");
  const ChildRun run = run_in_child([&] {
    pager.use();
    // Opens the pager directly, without an option, so that the test controls the moment of
    // writing.
    FILE* p = TypeParam::more_pipe();
    usleep(200000); // the pager has gone: the writes below meet a closed pipe
    // One mebibyte is more than the stream's buffer and a default pipe can hold, so fwrite really
    // has to write to the closed pipe and cannot just keep the data in memory.
    const std::string big(1 << 20, 'x');
    std::fwrite(big.data(), 1, big.size(), p);
    TypeParam::close_pipe();
    // The same pager is then met through -help. Both words being taken shows that the parser still
    // works after a pager that left early.
    Argv a({"-help", "-quiet"});
    return std::to_string(parse_all<TypeParam>(a));
  });
  // A write to a pipe without a reader raises SIGPIPE, which ends a process by default; 0 here
  // means that no signal ended the child.
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.report, "2");
}

} // namespace
