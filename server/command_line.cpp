// The option table of the server, written once for both builds; the differences between the
// builds (-prime, -vect, the allocator of -header and -test-memory, the version line) come from
// the build traits.
#include "server/command_line.h"

#include "domains/default_primes32.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "server/build_state.h"
#include "server/build_traits.h"
#include "server/registry.h"
#include "server/whole_number.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace qov::server {
namespace {

/// -test-memory: k from 1 to this (k * 4096 must fit a 32-bit byte count).
constexpr long kMaxTestZonePages = 1048575;
/// -test-memory stops the process at this many zones.
constexpr unsigned kMaxTestZones = 100000;
/// Primes of the integer build's table: -vect and -offset choose among them.
constexpr long kPrimeTable = qov::vgf::kDefaultPrimeCount;

using Apply = void (*)(char** words);

// One row of kOptions. parse_option finds a row by exact name, checks that enough words follow,
// then calls apply, which reads its arguments through the pointer and returns nothing: a bad value
// ends the run from inside apply.
struct Option {
  const char* name;
  int arguments; ///< words after the option
  Apply apply;   ///< words[0] is the option, words[1 ...] its arguments
};

// The flags of build B inside state_of<B>, so the two servers never write each other's. Flags
// named without own are the shared ones of runtime/options.h.
template <class B> BuildFlags& own() {
  return state_of<B>.options;
}

// Common part of the -split family. The extra flag comes by reference so that each option can
// raise its own on top; -split has none and passes a scratch int. The two names are registered as
// soon as the option is read, so their place relative to -var and -lvar follows the command line.
template <class B> void split(int& extra) {
  want_factor_decomp_step1 = 1;
  want_decomposition = 1;
  extra = 1;
  Registry<B>::add_bvariable(qov::rt::kSplitLeadingName);
  Registry<B>::add_lvariable(kSplitTrailingName);
}

// Common part of the -quotient family: a quotient also turns on the intersection and elimination
// flags. It leaves want_elim_option alone, which keeps an explicit -elim distinguishable. The
// extra flag works as in split.
void quotient(int& extra) {
  want_intersect = 1;
  want_quotient = 1;
  want_elim = 1;
  extra = 1;
}

// Shared by -exquo and -EXQUO, which differ only in where the polynomials come from.
void exquo() {
  want_map_normalForm = 1;
  want_by_product = 1;
  want_exquo = 1;
}

// Shared by -pipe, -pipe2 and -Vennel, so that a change here reaches all three.
void pipe() {
  want_quiet = 1;
  want_pipe = 1;
  want_fortran = 1;
}

// Asks for the change of order with a minimal polynomial mode: -2 for -fglm-minpoly, -3 for the
// -fglm3 options, or a variable index counted from 0. -fglm-minpoly-xi counts from 1 and subtracts
// one, so 1 gives index 0 and a user's value cannot collide with the negative modes or with the
// default -1.
template <class B> void change(int minpol) {
  own<B>().want_compute_change = 1;
  own<B>().want_fglm_compute_minpol = minpol;
}

// A log stream that discards what it gets, for -assist and the slave options, so that code writing
// to log_output needs no test for a silent run.
FILE* null_output() {
  return ouvrir("/dev/null", "w");
}

// Replaces the tag word message_Qov by a copy from the build's allocator. The former value is not
// released, since it may be the literal "list" that the flag starts with.
template <class B> void header(const char* word) {
  // One more than the length for the NUL, which the memcpy below then carries over: "abc" takes 4
  // bytes.
  const std::size_t bytes = std::strlen(word) + 1;
  auto* copy = static_cast<char*>(B::allocate(static_cast<std::uint32_t>(bytes)));
  if (copy == nullptr)
    Fatal("Not enough memory for the header %s\n", word);
  std::memcpy(copy, word, bytes);
  own<B>().message_Qov = copy;
}

/// -test-memory k n: zones of k * 4096 bytes from the build's allocator, first and last byte
/// written, until it gives nothing or n zones were taken; the 100000th zone ends the process,
/// also when exactly that many were asked for.
template <class B> void test_memory(long pages, long wanted) {
  // The bound on pages keeps this within 32 bits: 1048575 * 4096 is 4294963200, just under 2^32.
  const auto zone = static_cast<std::uint32_t>(pages * 4096);
  unsigned count = 0;
  // wanted is at least 1 here, so the cast to unsigned keeps its value, and count cannot wrap
  // because the loop ends the process at kMaxTestZones.
  while (count < static_cast<unsigned long>(wanted)) {
    auto* z = static_cast<char*>(B::allocate(zone));
    if (z == nullptr)
      break;
    // Writing both ends makes the test use the zone and not just reserve its addresses. The zones
    // are not given back, so the count adds up to what the allocator can hand out in total.
    z[0] = 'a';
    z[zone - 1] = 'z';
    // Reaching the cap exits before the report below, so such a run prints no total on stdout.
    if (++count == kMaxTestZones) {
      std::fputs("Pas assez de place pour stocker\n", stderr);
      qov::rt::exit_process(1);
    }
  }
  // The product is taken in double because count * zone can pass 32 bits. With 256 pages a zone is
  // 1048576 bytes, so 3 zones print as 3.00Meg.
  std::printf("\n**********************\nZONE=%d Total memory %u --> %.2fMeg\n",
              static_cast<int>(zone), count, static_cast<double>(count) * zone / 1024.0 / 1024.0);
  // The run goes on with the next option after this report; the flush puts it out before whatever
  // later options or the computation print.
  std::fflush(stdout);
}

// Writes a help text into the pager, after the version lines if asked. more_pipe ends the run when
// no pager starts, so the stream is never null here. The function returns, and the options that
// follow are still read.
template <class B> void help(void (*text)(FILE*), bool version) {
  FILE* pager = CommandLine<B>::more_pipe();
  if (version)
    CommandLine<B>::write_version(pager);
  text(pager);
  CommandLine<B>::close_pipe();
}

// Used when no row of the table fits the word, or when a known option has too few words after it.
[[noreturn]] void bad_option(const char* word) {
  Fatal("Bad option %s !\nTry `%s -help' for more information.\n", word, name_of_appli);
}

/// A bad option with the line that says what is wrong with its words, between the two lines.
[[noreturn]] void bad_option(const char* word, const std::string& why) {
  Fatal("Bad option %s !\n%s\nTry `%s -help' for more information.\n", word, why.c_str(),
        name_of_appli);
}

/// Numeric option values that no narrower bound limits: whatever the int flags hold.
constexpr long kAnyCount = INT_MAX;

/// Argument k of the option w[0] (which takes `arguments` words), a whole decimal number from
/// low to high, with a sign when low is negative; any other word is a bad option that shows the
/// option's words and says what the value must be ("from low on" when low is not negative and
/// high is kAnyCount or LONG_MAX: no bound worth naming), then note.
long number_argument(char** w, int arguments, int k, long low, long high, const char* what,
                     const char* kind = "whole number", const char* note = "") {
  // The sign of low picks the reader: a signed number is accepted only where negative values have
  // a meaning. Both readers get the bounds, so an out-of-range number takes the same path to the
  // message as a word that is no number.
  if (low < 0) {
    if (const auto v = signed_whole_number(w[k], low, high))
      return static_cast<long>(*v);
  } else if (const auto v = whole_number(w[k], static_cast<std::uint64_t>(low),
                                         static_cast<std::uint64_t>(high))) {
    // The value is at most high, itself a long, so the cast back loses nothing.
    return static_cast<long>(*v);
  }
  // Builds the reason from the option and its words as typed. For -out-float x it reads
  // "-out-float x: the number of digits x is not a whole number from 0 on".
  std::string why = w[0];
  for (int i = 1; i <= arguments; ++i)
    why += std::string(" ") + w[i];
  // A negative low always shows both ends, as in "from -2147483648 to 2147483647" for -dGrob, and
  // note then follows directly.
  why += std::string(": the ") + what + " " + w[k] + " is not a " + kind + " from " +
         std::to_string(low) +
         (low >= 0 && (high == kAnyCount || high == LONG_MAX) ? " on"
                                                              : " to " + std::to_string(high)) +
         note;
  bad_option(w[0], why);
}

/// Argument k of an option of `arguments` words as an int flag's value from low on.
int count_argument(char** w, int arguments, int k, const char* what, long low = 0) {
  // kAnyCount is INT_MAX and low is not negative in the calls here, so the narrowing to int is
  // exact.
  return static_cast<int>(number_argument(w, arguments, k, low, kAnyCount, what));
}

/// Argument k as the value of an int flag whose negative values mean what note says (the
/// flag's default among them).
int signed_argument(char** w, int arguments, int k, const char* what, const char* note) {
  // The bounds are those of int itself, so the cast is exact and only words that are no int are
  // refused.
  return static_cast<int>(
      number_argument(w, arguments, k, INT_MIN, INT_MAX, what, "whole number", note));
}
// Appended to the message without a separator, hence the leading blank.
constexpr const char* kNoBound = " (a negative one: no bound)";

/// Argument k of an option whose value nothing reads: any word, taken as atoi takes it (a prefix
/// of digits, 0 for none), as these options always took it. glibc's atoi is this strtol, whose
/// value out of range is defined where atoi's is not.
int unread_argument(char** w, int k) {
  return static_cast<int>(std::strtol(w[k], nullptr, 10));
}

// The options in their comparison order (141 names).
template <class B>
constexpr Option kOptions[] = {
    {"-help", 0,
     [](char**) {
       // The text itself is compiled in (write_usage), so help is still shown after this warning.
       // Unlike -version, this option does not end the process.
       Warning("Help file not correctly installed\n");
       help<B>(write_usage, true);
     }},
    {"-sol", 0, [](char**) { want_compute_nb_sol = 1; }},
    {"-version", 0,
     [](char**) {
       // Goes straight to stdout and not through a pager, so the output can be captured by a
       // script. The flush comes before exit_process so that the text does not depend on how that
       // call ends the process.
       CommandLine<B>::write_version(stdout);
       std::fflush(stdout);
       qov::rt::exit_process(0);
     }},
    {"-help-protocol", 0, [](char**) { help<B>(write_protocol, false); }},
    {"-help-output", 0, [](char**) { help<B>(write_progress_legend, false); }},
    {"-nosol", 0, [](char**) { want_compute_nb_sol = 0; }},
    {"-details", 0, [](char**) { want_details = 1; }},
    {"-bin", 0, [](char**) { own<B>().want_bin_sample = 1; }},
    {"-pretend", 0, [](char**) { own<B>().want_pretend_gbasis = 1; }},
    {"-map", 0, [](char**) { want_map_normalForm = 1; }},
    {"-mapnf", 0,
     [](char**) {
       want_map_normalForm = 1;
       want_pseudonormalf = 1;
     }},
    {"-NF", 1,
     [](char** w) {
       // The same flags as -mapnf, with the polynomials taken from the argument. Only the pointer
       // into argv is kept, so argv must outlive the run's use of it.
       want_map_normalForm = 1;
       want_pseudonormalf = 1;
       poly_are_on_command_line = w[1];
     }},
    {"-map-fglm", 0, [](char**) { want_map_fglm = 1; }},
    {"-gbasis-NF", 1, [](char** w) { poly_are_on_command_line = w[1]; }},
    {"-map-compact", 0, [](char**) { own<B>().want_map_compact = 1; }},
    {"-map-canonic", 0, [](char**) { own<B>().want_map_canonic = 1; }},
    {"-map-orbit", 0, [](char**) { own<B>().want_map_orbit = 1; }},
    {"-byproduct", 0,
     [](char**) {
       want_map_normalForm = 1;
       want_by_product = 1;
     }},
    {"-exquo", 0, [](char**) { exquo(); }},
    {"-EXQUO", 1,
     [](char** w) {
       exquo();
       poly_are_on_command_line = w[1];
     }},
    {"-no-sugar", 0, [](char**) { want_sugar_strag = 0; }},
    {"-prime", 1,
     [](char** w) {
       // The prime field's prime is checked; the integer build keeps the value and reads it
       // nowhere, so it takes any word, as "%u" does.
       if constexpr (B::kPrimeField)
         DEFAULT_MODULE_GFC =
             static_cast<int>(number_argument(w, 1, 1, 2, B::kLargestPrime, "prime"));
       else
         own<B>().stored_prime = static_cast<unsigned>(std::strtoul(w[1], nullptr, 10));
     }},
    {"-NTL", 0,
     [](char**) {
       // The output formats that show the input, such as this one, -kelpo, -kronecker and -check1,
       // raise want_immediate_display together with their own flag.
       own<B>().want_immediate_display = 1;
       own<B>().want_ntl_output = 1;
     }},
    {"-uspensky", 0, [](char**) { want_uspensky = 1; }},
    {"-radical", 0, [](char**) { want_radical = 1; }},
    {"-out-rational", 0, [](char**) { want_rational_output = 1; }},
    {"-out-approx-modp", 2,
     [](char** w) {
       want_rational_output = 1;
       want_approx_rat = unread_argument(w, 1);
       want_approx_rat_modp = unread_argument(w, 2);
     }},
    {"-out-float", 1,
     [](char** w) {
       want_rational_output = 1;
       want_float_output = count_argument(w, 1, 1, "number of digits");
     }},
    {"-out-float-modp", 2,
     [](char** w) {
       // The 2 is the option's word count and not an index: a refusal of the first argument then
       // shows both words.
       want_rational_output = 1;
       want_float_output = count_argument(w, 2, 1, "number of digits");
       want_approx_rat_modp = unread_argument(w, 2);
     }},
    {"-fake", 0,
     [](char**) {
       // Sets both degree bounds. Options act in the order they are given, so a -dGrob, -dlim or
       // -dGrob_min placed after -fake replaces its bound, and one placed before is overwritten.
       want_dGroebner = 1000000;
       want_dGroebner_min = 99999;
       want_fake = 1;
     }},
    {"-out-approx", 1,
     [](char** w) {
       want_rational_output = 1;
       want_approx_rat = unread_argument(w, 1);
     }},
    {"-mingbasis", 0, [](char**) { want_mingbasis_only = 1; }},
    {"-kat", 0, [](char**) { own<B>().want_kat_sample = 1; }},
    {"-save", 1,
     [](char** w) {
       // On the first -save the pointer is null and the delete does nothing. On a later one the
       // old channel goes before the new one is opened, so the same name given twice is never held
       // by two channels at once.
       delete own<B>().bin_save_file; // a second -save: the first one's new file is dropped
       own<B>().bin_save_file = new WBUS(w[1]);
       own<B>().bin_save_name = w[1];
     }},
    {"-fortran", 0, [](char**) { want_fortran = 1; }},
    {"-dGrob", 1, [](char** w) { want_dGroebner = signed_argument(w, 1, 1, "degree", kNoBound); }},
    {"-raw", 0, [](char**) { want_raw_output = 1; }},
    {"-dlim", 1, [](char** w) { want_dGroebner = signed_argument(w, 1, 1, "degree", kNoBound); }},
    {"-binary", 0,
     [](char**) {
       want_raw_output = 1;
       want_raw_binary_output = 1;
     }},
    {"-random", 2,
     [](char** w) {
       want_random_input = 1;
       own<B>().want_random_deg = count_argument(w, 2, 1, "degree");
       own<B>().want_random_dim = count_argument(w, 2, 2, "count");
     }},
    {"-rr", 0, [](char**) { want_rr = 1; }},
    {"-dGrob_min", 1,
     [](char** w) { want_dGroebner_min = signed_argument(w, 1, 1, "degree", kNoBound); }},
    {"-unrr", 0, [](char**) { want_unrr = 1; }},
    {"-header", 1, [](char** w) { header<B>(w[1]); }},
    {"-multZ", 0, [](char**) { want_multZ = 1; }},
    {"-verb", 1, [](char** w) { want_verbose_level = unread_argument(w, 1); }},
    {"-nbody", 0, [](char**) { want_nbody = 1; }},
    {"-vect", 1,
     [](char** w) {
       // At least one prime and at most the whole table; the range is checked in both builds.
       want_set_vectorize =
           static_cast<int>(number_argument(w, 1, 1, 1, kPrimeTable, "number of primes"));
       // The integer build applies the count at once, while options are still being read. That is
       // why -offset has to come earlier on the command line. The prime-field build only keeps the
       // number.
       if constexpr (!B::kPrimeField)
         set_VGF(static_cast<std::uint32_t>(want_set_vectorize));
       own<B>().vect_seen = 1;
     }},
    {"-swap-variables", 0, [](char**) { want_swap_variables = 1; }},
    {"-prepare-useless", 0, [](char**) { want_prepare_useless = 1; }},
    {"-prepare-generic", 1, [](char** w) { want_prepare_generic = w[1]; }},
    {"-prepare-shape", 0, [](char**) { want_prepare_shape = 1; }},
    {"-quiet", 0, [](char**) { want_quiet = 1; }},
    {"-pipe", 0, [](char**) { pipe(); }},
    {"-pipe2", 0,
     [](char**) {
       // Everything -pipe does, plus its own flag.
       pipe();
       want_pipe2 = 1;
     }},
    {"-kelpo", 0,
     [](char**) {
       own<B>().want_immediate_display = 1;
       want_kelpo_output = 1;
     }},
    {"-kronecker", 0,
     [](char**) {
       own<B>().want_immediate_display = 1;
       want_kronecker_output = 1;
     }},
    {"-check1", 0,
     [](char**) {
       own<B>().want_immediate_display = 1;
       want_magma1_output = 1;
     }},
    {"-Vennel", 0,
     [](char**) {
       own<B>().want_immediate_display = 1;
       want_vennel_output = 1;
       pipe();
     }},
    {"-last", 0, [](char**) { want_last_equation = 1; }},
    {"-lextri", 0, [](char**) { own<B>().want_decomp_step1 = 1; }},
    {"-avoid-first-gbasis", 0, [](char**) { want_avoid_first_gbasis = 1; }},
    {"-avoid-first-split", 0, [](char**) { want_avoid_first_split = 1; }},
    {"-split", 0,
     [](char**) {
       // split needs an int to raise; this option has no flag of its own, so the result is
       // dropped.
       int unused = 0;
       split<B>(unused);
     }},
    {"-split-save", 0, [](char**) { split<B>(want_decomp_immediate_save); }},
    {"-mini", 0, [](char**) { want_minimal = 1; }},
    {"-no-hilbert", 0,
     [](char**) {
       // Also turns off the solution count. A later -hilbert brings back want_hilbert only, and
       // -sol is needed for the count.
       want_compute_nb_sol = 0;
       want_hilbert = 0;
     }},
    {"-split-simple", 0, [](char**) { split<B>(want_decomposition_first_level); }},
    {"-split-one", 0, [](char**) { split<B>(want_split_one); }},
    {"-decomp", 0, [](char**) { own<B>().want_decomp_step1 = 1; }},
    {"-decomp-full-real", 0,
     [](char**) {
       // Sets the decomposition flags directly and does not go through split, so no extra variable
       // names are registered.
       own<B>().want_decomp_step1 = 1;
       want_factor_decomp_step1 = 1;
       want_ntl_factor_uspensky = 1;
     }},
    {"-decomp-full", 0,
     [](char**) {
       own<B>().want_decomp_step1 = 1;
       want_factor_decomp_step1 = 1;
     }},
    {"-head", 0, [](char**) { want_head = 1; }},
    {"-nocheck", 0, [](char**) { want_check_basis = 0; }},
    {"-noreduc", 0, [](char**) { want_reduct = 0; }},
    {"-test", 0, [](char**) { own<B>().want_test = 1; }},
    {"-nochange", 0, [](char**) { own<B>().want_compute_change = 0; }},
    {"-change", 0, [](char**) { own<B>().want_compute_change = 1; }},
    {"-fglm", 0, [](char**) { own<B>().want_compute_change = 1; }},
    {"-fglm-matrix", 0,
     [](char**) {
       own<B>().want_compute_change = 1;
       own<B>().want_fglm_matrix = 1;
     }},
    {"-fglm-ntl", 0,
     [](char**) {
       own<B>().want_compute_change = 1;
       own<B>().want_fglm_ntl = 1;
     }},
    {"-fglm-minpoly", 0, [](char**) { change<B>(-2); }},
    {"-fglm3", 0, [](char**) { change<B>(-3); }},
    {"-fglm3-ntl", 0,
     [](char**) {
       // -fglm3 with one more flag; the mode -3 is kept the same for both.
       change<B>(-3);
       own<B>().want_fglm_prepare_ntl = 1;
     }},
    {"-fglm-minpoly-xi", 1,
     [](char** w) { change<B>(count_argument(w, 1, 1, "variable", 1) - 1); }},
    {"-staircase", 0,
     [](char**) {
       own<B>().want_compute_change = 1;
       own<B>().want_staircase = 1;
     }},
    {"-olvex-input", 0, [](char**) { want_olvex_input = 1; }},
    {"-nooutput", 0, [](char**) { want_output = 0; }},
    {"-ignore-cste", 0, [](char**) { want_cste = 1; }},
    {"-diff", 0, [](char**) { want_differentiate_output = 1; }},
    {"-diffs", 1, [](char** w) { want_differentiate_output = count_argument(w, 1, 1, "count"); }},
    {"-sqfr", 0, [](char**) { want_squarefreeform = 1; }},
    {"-sqfr-decomp", 0,
     [](char**) {
       want_squarefreeform = 1;
       want_squarefreedecompform = 1;
     }},
    {"-stats-coefs", 0,
     [](char**) {
       own<B>().want_stats_coefs = 1;
       own<B>().want_immediate_display = 1;
     }},
    {"-intersect", 0,
     [](char**) {
       // The pair of flags that quotient also raises, without the quotient itself and without
       // want_elim_option.
       want_intersect = 1;
       want_elim = 1;
     }},
    {"-quotient", 0,
     [](char**) {
       int unused = 0;
       quotient(unused);
     }},
    {"-quotient-display", 0, [](char**) { quotient(want_quotient_display); }},
    {"-quotient-modulo", 0, [](char**) { quotient(want_quotient_strict); }},
    {"-quotient-strict", 0, [](char**) { quotient(want_quotient_strict); }},
    {"-display", 0, [](char**) { own<B>().want_immediate_display = 1; }},
    {"-tosym", 0,
     [](char**) {
       own<B>().want_immediate_display = 1;
       own<B>().want_symmetric = 1;
     }},
    {"-problem", 0,
     [](char**) {
       own<B>().want_immediate_display = 1;
       own<B>().want_problem = 1;
     }},
    {"-robot", 0, [](char**) { own<B>().want_robot_display = 1; }},
    {"-robot-lazy", 0,
     [](char**) {
       own<B>().want_robot_display = 1;
       want_nf_lazy = 1;
     }},
    {"-log", 0, [](char**) { want_log_display = 1; }},
    {"-noexpand", 0, [](char**) { want_expand = 0; }},
    {"-expand", 0, [](char**) { want_expand = 1; }},
    {"-hilbert", 0,
     [](char**) {
       want_hilbert = 1;
       own<B>().want_hilbert_poly = 1;
     }},
    {"-hilbert-include", 0,
     [](char**) {
       want_hilbert = 1;
       own<B>().want_hilbert_include = 1;
     }},
    {"-nodecomp_step1", 0, [](char**) { own<B>().want_decomp_step1 = 0; }},
    {"-usehist", 0, [](char**) { want_use_hist = 1; }},
    {"-homog", 0, [](char**) { want_homog = 1; }},
    {"-qhomog", 0, [](char**) { want_qhomogene = 1; }},
    {"-useshare", 0, [](char**) { use_share_memory = 1; }},
    {"-elim", 0,
     [](char**) {
       // The shared flag is also raised by the intersection and quotient options; the second one
       // records that the user asked for elimination.
       want_elim = 1;
       own<B>().want_elim_option = 1;
     }},
    {"-savehist", 0, [](char**) { want_save_hist = 1; }},
    {"-stderr", 1,
     [](char** w) { wz_stderr = std::strcmp(w[1], "-") == 0 ? stdout : ouvrir(w[1], "w"); }},
    {"-file", 1,
     [](char** w) {
       // -file and -read share file_name, so the last of them on the command line gives the name,
       // while the want flag of each one given stays set.
       own<B>().want_file_sample = 1;
       own<B>().file_name = w[1];
     }},
    {"-wzpath", 1, [](char** w) { set_path_WZHOME(w[1]); }},
    {"-cut", 1,
     [](char** w) {
       want_cut = w[1];
       global_index_cut = 1;
     }},
    {"-test-memory", 2,
     [](char** w) {
       // Both numbers are checked before the test starts, so a bad count is refused before any
       // zone is taken.
       const long pages =
           number_argument(w, 2, 1, 1, kMaxTestZonePages, "zone size", "number of 4096-byte pages");
       const long wanted = number_argument(w, 2, 2, 1, LONG_MAX, "zone count", "number");
       test_memory<B>(pages, wanted);
     }},
    {"-eval-one", 1, [](char** w) { own<B>().tmp_eval_var_one = w[1]; }},
    {"-block", 1,
     [](char** w) {
       // A negative length is kept as given; the traits' run_block turns it into 0 for the
       // prime-field build.
       want_block = signed_argument(w, 1, 1, "block length", " (a negative one: no block)");
     }},
    {"-assist", 0,
     [](char**) {
       want_assist = 1;
       // The stream is chosen when -assist is read, so -console has an effect here only if it
       // comes before it.
       log_output = own<B>().want_console != 0 ? stdout : null_output();
     }},
    {"-read", 1,
     [](char** w) {
       own<B>().want_read_file = 1;
       own<B>().file_name = w[1];
     }},
    {"-pseudo", 1, [](char** w) { want_pseudo_prime = unread_argument(w, 1); }},
    {"-stats", 0, [](char**) { own<B>().want_statistics = 1; }},
    {"-offset", 1,
     [](char** w) {
       // The largest offset is one below the table size, which leaves at least one prime after it.
       want_offset_primes =
           static_cast<int>(number_argument(w, 1, 1, 0, kPrimeTable - 1, "offset"));
       // Only a warning: the offset is stored all the same, but set_VGF has already run for the
       // earlier -vect in the integer build.
       if (own<B>().vect_seen != 0)
         Warning("-offset <n> should be befor -vect <m> !\n");
     }},
    {"-sum", 1, [](char** w) { own<B>().extra_pol = w[1]; }},
    {"-console", 0, [](char**) { own<B>().want_console = 1; }},
    {"-o", 1, [](char** w) { log_output = ouvrir(w[1], "w"); }},
    {"-master", 0, [](char**) { want_master = 1; }},
    {"-oolvex", 1,
     [](char** w) {
       // Like -o, and it also makes ":" the end-of-math text, which is empty otherwise.
       log_output = ouvrir(w[1], "w");
       own<B>().end_of_math = ":";
       want_Olvex_output = 1;
     }},
    {"-slave", 0,
     [](char**) {
       want_wait_master = 1;
       log_output = null_output();
     }},
    {"-var", 1, [](char** w) { Registry<B>::add_bvariable(w[1]); }},
    {"-FGLM_slave", 0,
     [](char**) {
       want_wait_FGLM_master = 1;
       log_output = null_output();
     }},
    {"-lvar", 1, [](char** w) { Registry<B>::add_lvariable(w[1]); }},
    {"-graph", 2,
     [](char** w) {
       want_graph = w[1];
       graph_cmd = w[2];
     }},
    {"-Distrib_slave", 0,
     [](char**) {
       want_wait_Distrib_master = 1;
       log_output = null_output();
     }},
    {"-trace", 0, [](char**) { Warning("Must compile with -Dtrace !\n"); }},
    {"-notrace", 0, [](char**) { Warning("Must compile with -Dtrace !\n"); }},
};
// Adding or removing a row must change this number and the one in the comment above the table.
// Checking one build is enough, since the builds differ only inside the lambdas and not in the
// rows.
static_assert(std::size(kOptions<IntServer>) == 141);

/// Starts the first pager that runs; null when none does.
FILE* start_pager() {
  // Tried in this order: first the bare names, then the fixed paths.
  static const char* const kPagers[] = {"less", "more", "/usr/bin/less", "/usr/bin/more"};
  for (const char* pager : kPagers) {
    // args holds pointers to writable characters, which the literals are not, hence the copy. The
    // longest name has 13 characters and fits with its NUL.
    char name[32];
    std::snprintf(name, sizeof name, "%s", pager);
    char* args[] = {name, nullptr};
    if (FILE* stream = qov::rt::program_input_stream(args); stream != nullptr)
      return stream;
  }
  return nullptr;
}

// Exact comparison with each name of the table. Words that merely begin with a dash, such as -5 or
// a lone "-", are not option names and stay usable as arguments.
template <class B> bool is_option_name(const char* word) {
  for (const Option& o : kOptions<B>)
    if (std::strcmp(word, o.name) == 0)
      return true;
  return false;
}

/// An option of `arguments` words whose argument k is another option's name (-save -pipe s.sav:
/// the words out of order): a bad option naming both, before the option does anything.
[[noreturn]] void option_as_argument(char** w, int arguments, int k) {
  // For -save -pipe s.sav the reason reads "-save -pipe: the argument of -save would be the option
  // -pipe; give -save its argument right after it"; s.sav is left out because -save takes one
  // word.
  std::string why = w[0];
  for (int i = 1; i <= arguments; ++i)
    why += std::string(" ") + w[i];
  why += std::string(": the argument of ") + w[0] + " would be the option " + w[k] + "; give " +
         w[0] + (arguments == 1 ? " its argument" : " its arguments") + " right after it";
  bad_option(w[0], why);
}

} // namespace

// Takes one option with its arguments off the front of the command line. The caller must make sure
// that argv[1] exists, and calls again for the next option. argc and argv are changed only after
// the option has been applied; each refusal ends the run.
template <class B> void CommandLine<B>::parse_option(int& argc, char**& argv) {
  const char* word = argv[1];
  for (const Option& o : kOptions<B>) {
    // argc counts argv[0] and the option too, so an option of n arguments needs argc of at least n
    // + 2: -save needs 3. With fewer words the row is passed over and the loop ends in bad_option.
    if (argc <= o.arguments + 1 || std::strcmp(word, o.name) != 0)
      continue;
    // Done before apply, because some options act at once: -save would otherwise already have
    // created a file under an option's name. It also means that no argument can be spelled exactly
    // like an option.
    for (int k = 1; k <= o.arguments; ++k)
      if (is_option_name<B>(argv[1 + k]))
        option_as_argument(argv + 1, o.arguments, k);
    // Shifted by one so that words[0] is the option, as the table's functions expect.
    o.apply(argv + 1);
    // For "prog -block 3 -raw", argc goes from 4 to 2 and argv moves by two words. argv[0] is then
    // the consumed "3", and argv[1] is "-raw", the next word to read.
    argc -= o.arguments + 1;
    argv += o.arguments + 1;
    return;
  }
  bad_option(word);
}

namespace {
/// argv[1 .. argc-1] joined by blanks.
std::string joined(int argc, char** argv) {
  // Starts at 1 to leave out argv[0], which after parsing may be the last consumed argument and
  // not the program's name.
  std::string words;
  for (int k = 1; k < argc; ++k)
    words += std::string(k == 1 ? "" : " ") + argv[k];
  return words;
}
} // namespace

// For words that remain when no option has named an input. One word and several words get
// different advice, because a single one could have been a variable count and a pair a host and
// socket.
template <class B> void CommandLine<B>::refuse_leftover(int argc, char** argv) {
  const std::string words = joined(argc, argv);
  if (argc == 2)
    Fatal("The word %s is left over on the command line: a file is read with -read %s (a word "
          "alone is the number of variables of a sample system)\n",
          words.c_str(), words.c_str());
  Fatal("The words %s are left over on the command line: a file is read with -read FILE (two "
        "words are <hostname> <socket number>)\n",
        words.c_str());
}

// The same refusal when the input is already named: it quotes the option and file in use, since
// advising -read would mislead.
template <class B>
void CommandLine<B>::refuse_leftover(int argc, char** argv, const char* option, const char* file) {
  const std::string words = joined(argc, argv);
  if (argc == 2)
    Fatal("The word %s is left over on the command line: the input is read with %s %s, and no "
          "option takes that word\n",
          words.c_str(), option, file);
  Fatal("The words %s are left over on the command line: the input is read with %s %s, and no "
        "option takes them\n",
        words.c_str(), option, file);
}

// Returns the open pager, starting one on the first call. The reference into state_of<B> keeps the
// stream for later calls, so several texts written before close_pipe share one pager.
template <class B> FILE* CommandLine<B>::more_pipe() {
  FILE*& pager = state_of<B>.pager;
  if (pager == nullptr)
    pager = start_pager();
  if (pager == nullptr)
    Fatal("Help file not correctly installed: cannot find more or less\n");
  return pager;
}

// Does nothing when no pager is open. Resetting the pointer keeps a second call from closing the
// stream twice and lets a later more_pipe start a new pager.
template <class B> void CommandLine<B>::close_pipe() {
  FILE*& pager = state_of<B>.pager;
  if (pager != nullptr)
    (void)std::fclose(pager);
  pager = nullptr;
}

// The second line is the build's own and brings its newline with it. Nothing is flushed here:
// -version does that itself, and help closes the stream.
template <class B> void CommandLine<B>::write_version(FILE* stream) {
  std::fprintf(stream, "Wz Ver 4.0.%u by Oskel\n%s", kBuildNumber, B::kComputingWith);
}

// The member templates are defined in this source file, so these two lines produce the code that
// callers elsewhere link to; another build would need its own line.
template struct CommandLine<IntServer>;
template struct CommandLine<ModpServer>;

} // namespace qov::server
