// Option flags, administration globals and the parser's input source shared by both builds of
// the Wz system. One set for the whole process: the option parser, the message dispatcher and
// the library initialisers write them; the runtime, domains, families and algorithms read them.
// The flags that only one server build reads live in that build's namespace in server/.
#pragma once

#include <csignal>
#include <cstdio>

/// Flag type of the Wz system's interfaces (0 false, anything else true).
using Boolean = int;

/// Input source of the text parser: a stdio stream (kind 0) or a cursor into a NUL-terminated
/// string (kind 1); any other kind reads as end of input. The coefficient readers advance
/// `cursor` past what they read.
struct String_or_File {
  static constexpr int kStream = 0;
  static constexpr int kString = 1;
  /// Closed: every read is the end of input.
  static constexpr int kClosed = 2;

  FILE* file = nullptr;         ///< kind 0: the stream read with fgetc/fscanf
  const char* cursor = nullptr; ///< kind 1: next byte to read
  const char* start = nullptr;  ///< kind 1: start of the string
  int kind = kStream;
  unsigned line = 1;

  [[nodiscard]] static String_or_File from_file(FILE* f) {
    return {f, nullptr, nullptr, kStream, 1};
  }
  [[nodiscard]] static String_or_File from_string(const char* s) {
    return {nullptr, s, s, kString, 1};
  }
};

// Streams and administration (values at load in the comments).
extern FILE* wz_stderr;             // null; target of Stderr
extern FILE* axiom_output;          // null; plain-text printers' stream
extern FILE* tolva_output;          // null; extra output file, closed by the fatal path
extern int human_user;              // 1; non-zero: ouvrir prompts for another name after a failure
extern int interactive;             // 1; copied into memo_interactive at load
extern const char* host_name;       // "?"; set by init_admin
extern const char* default_job;     // "input"
extern const char* job_name;        // "wz.input"; init_admin copies default_job into it
extern long double epsilon;         // 1e-20; set by init_admin from WZEPSILON, read nowhere
extern int Wz_int_read_from_string; // 0; parser flag read and cleared by read_job
/// Table of variable names the exponent types print from (null until a variable is declared).
extern char** global_List_variables;

// Option flags (int, 0 at load unless stated).
extern int want_quiet;
extern int want_pipe;
extern int want_pipe2;
extern int want_Olvex_output;
extern int want_raw_binary_output;
extern int want_offset_primes;
extern int want_Olvex_syntax;
extern int want_time;
extern int want_storage; // 1
extern int want_log;
extern int want_Olvex_show;
extern int want_elim;
extern int want_block; // -1
/// Flags of the server's message dispatcher: French trace lines of the remote-control messages,
/// homogenising lists before the remote computations, and the slave mode message 22 sets.
extern int want_verbose_remote;
extern int want_homog_before_compute;
extern int want_slave;
extern int want_intersect;
extern int want_quotient_display;
extern int want_qhomogene;
extern int want_rational_output;
extern int want_raw_output;
extern int want_homog;

// Shared flags read by the families and the algorithms.
/// Set by the server's interrupt signal handler while a basis runs (cleared after each basis):
/// volatile, so that the loops that poll it see the store of the handler.
extern volatile std::sig_atomic_t want_interupt;
extern int want_sugar_strag;   // 1
extern int want_dGroebner;     // -1
extern int want_dGroebner_min; // -1
extern int want_cste;
extern int want_use_hist;
extern int want_save_hist;
extern int want_compute_nb_sol; // 1
extern int want_fake;
extern int want_mingbasis_only;
extern int want_reduct; // 1
extern int want_differentiate_output;
extern int want_quotient_strict;
extern int want_nf_lazy;
extern int want_set_vectorize; // -1
extern int want_squarefreeform;
extern int want_float_output;
extern int want_fortran; // 1
extern int want_factor_decomp_step1;
extern int want_split_one;
extern int want_radical;
extern int want_rr;
extern char* want_cut;       // cut-file name pattern, null when no cut files are wanted
extern int global_index_cut; // 1
extern char* want_graph;     // graph file name, null when no graph is wanted
extern char* graph_cmd;      // label prefix of the graph lines
extern int want_avoid_first_gbasis;
extern int want_avoid_first_split;
extern int want_decomp_immediate_save;
extern char* want_prepare_generic; // text written by the preparation actions, or null
extern int want_hilbert;           // 1

// Shared flags the server's options set for the server mains, actions and algorithms.
extern const char* name_of_appli; // "serveur": the program's name in its messages
extern int want_check_basis;      // 1; 0: the change of ordering takes its input unchecked
extern int use_share_memory;      // not read
extern int want_map_normalForm;
extern int want_pseudonormalf;
extern char* poly_are_on_command_line; // polynomial text of -NF, -EXQUO, -gbasis-NF, or null
extern int want_by_product;
extern int want_exquo;
extern int want_map_fglm;
extern int want_multZ;
extern int want_nbody;
extern int want_unrr;
extern int want_log_display;
extern int want_uspensky;
extern int want_ntl_factor;     // no option sets it
extern int want_ntl_squarefree; // no option sets it
extern int want_squarefreedecompform;
extern int want_ntl_factor_uspensky; // not read
extern int want_decomposition;
extern int want_decomposition_first_level; // not read
extern int want_minimal;
extern int want_prepare_useless;
extern int want_prepare_shape;
extern int want_quotient;
extern int want_output;          // 1
extern int want_approx_rat;      // not read
extern int want_approx_rat_modp; // not read
extern int want_last_equation;
extern int want_head;
extern int want_kelpo_output;
extern int want_kronecker_output;
extern int want_magma1_output;
extern int want_vennel_output;
extern int want_expand;              // 1; not read
extern int want_details;             // not read
extern int want_verbose_level;       // not read
extern int want_assist;              // not read
extern int want_master;              // not read
extern int want_wait_master;         // not read
extern int want_wait_FGLM_master;    // not read
extern int want_wait_Distrib_master; // not read
extern int want_olvex_input;
extern int want_random_input;
extern int want_pseudo_prime; // not read
extern int want_swap_variables;

namespace qov::rt {
/// The trailing extra variable that -split declares, which no polynomial of the input holds (no
/// identifier of the text format can spell it): the decomposition's free variable.
inline constexpr const char* kSplitTrailingName = "?";
/// The leading extra variable that -split declares, which no polynomial holds either.
inline constexpr const char* kSplitLeadingName = "@";

/// An option flag set to a value for the scope and put back at its end.
class FlagScope {
public:
  FlagScope(int& flag, int value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

private:
  int& flag_;
  int saved_;
};

/// For the scope, a basis is computed whole and without progress whatever the options that
/// stop, cut or extend one say (-dGrob, -dGrob_min, -fake, -mingbasis, -noreduc, -elim, -diff).
class WholeBasisOptions {
public:
  WholeBasisOptions() = default;
  WholeBasisOptions(const WholeBasisOptions&) = delete;
  WholeBasisOptions& operator=(const WholeBasisOptions&) = delete;
  /// Whether the options are as the scope sets them (the progress aside), and -ignore-cste
  /// leaves no constant as it is: a whole basis computed under them is the reduced basis.
  [[nodiscard]] static bool in_force() {
    return want_dGroebner == -1 && want_dGroebner_min == -1 && want_fake == 0 &&
           want_mingbasis_only == 0 && want_reduct == 1 && want_elim == 0 &&
           want_differentiate_output == 0 && want_cste == 0;
  }

private:
  FlagScope quiet_{want_quiet, 1};
  FlagScope pipe2_{want_pipe2, 0};
  FlagScope degree_{want_dGroebner, -1};
  FlagScope degree_min_{want_dGroebner_min, -1};
  FlagScope fake_{want_fake, 0};
  FlagScope minimal_only_{want_mingbasis_only, 0};
  FlagScope reduce_{want_reduct, 1};
  FlagScope elim_{want_elim, 0};
  FlagScope derivatives_{want_differentiate_output, 0};
};
} // namespace qov::rt
