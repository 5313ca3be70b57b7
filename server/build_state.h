// The state each server build keeps for itself: the option flags only that server reads
// (BuildFlags, with their defaults), the variable registry, the lexer's kept texts (memo_header,
// the #read channel, the comment buffer) and the pager stream. One BuildState per build
// (state_of<B>), so a reset is one assignment. The flags shared by both builds, and read by the
// families and algorithms, are in runtime/options.h.
#pragma once

#include "runtime/bus.h"
#include "runtime/named_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace qov::server {

inline constexpr unsigned kNamesPerBlock = 500;
inline constexpr unsigned kMaxTrailingNames = 10;
/// Longest run of digits of one number.
inline constexpr unsigned kMaxDigits = 60000;
/// Longest name, command name or file name the lexer reads.
inline constexpr unsigned kMaxWord = 4096;
/// Entries of the primes buffer of a "#modulo <...>" list; later primes are dropped.
inline constexpr unsigned kMaxModulusPrimes = 20000;
/// Size of memo_header, its terminating NUL included.
inline constexpr std::size_t kHeaderBytes = 200000;
/// Characters record_comment keeps (its buffer holds one more for the NUL).
inline constexpr std::size_t kCommentChars = 10000;

/// Flags of the command line that only the server mains of one build read, with their defaults.
/// Text flags point into argv unless said otherwise.
struct BuildFlags {
  int want_read_file = 0;
  char* file_name = nullptr; ///< input of -read or -file
  char* extra_pol = nullptr; ///< polynomial text of -sum
  int want_file_sample = 0;
  int want_test = 0;
  int want_immediate_display = 0;
  int want_hilbert_include = 0;
  int want_hilbert_poly = 0;
  int want_robot_display = 0;
  int want_decomp_step1 = 0;
  int want_compute_change = 0;
  int want_map_compact = 0;
  int want_map_canonic = 0;
  int want_map_orbit = 0;
  int want_pretend_gbasis = 0;
  int want_fglm_matrix = 0;
  int want_fglm_ntl = 0;
  int want_fglm_prepare_ntl = 0;
  int want_staircase = 0;
  int want_stats_coefs = 0;
  int want_symmetric = 0;
  int want_problem = 0;
  int want_ntl_output = 0;
  int want_statistics = 0;
  int want_random_deg = 0;
  int want_random_dim = 0;
  int want_bin_sample = 0;
  int want_kat_sample = 0;
  WBUS* bin_save_file = nullptr;       ///< write channel of -save, owned
  const char* bin_save_name = nullptr; ///< the name -save gave it
  char* tmp_eval_var_one = nullptr;    ///< variable name of -eval-one
  int want_console = 0;
  int want_elim_option = 0; ///< -elim itself (the intersection and the quotients set want_elim)
  int vect_seen = 0;        ///< -vect came: a later -offset warns

  // Values that were file-local to each server.
  const char* message_Qov = "list"; ///< tag after the properties line; -header copies its word
  const char* end_of_math = "";     ///< ":" under -oolvex
  int want_fglm_compute_minpol = -1;
  unsigned stored_prime = 0; ///< -prime of the integer build: kept, read by nothing
};

/// Names declared by the input and the command line. Block 0 holds the leading extra names
/// first; slot i of the build's name table holds the i-th variable over both blocks.
struct VariableRegistry {
  char* internal_id_vars[2][kNamesPerBlock] = {};
  unsigned current_id_vars[2] = {};
  /// Trailing extra names, registered after the header's; their count is the exponent type's
  /// extra_nb_end_vars_ counter.
  char* memo_lvar[kMaxTrailingNames] = {};
  /// Set while block 0's first name is the auxiliary variable that the prime-field intersection
  /// and quotient put in front: no list may name it.
  bool auxiliary_first = false;
  /// The first block that the last header's bracket groups declare where names follow it (a
  /// later group, or the -lvar names after a group): its names, the leading extra names
  /// included; 0 for one block. The integer build reads one block whatever the groups say.
  unsigned declared_first_block = 0;
  /// Every name copy made, ordered by text: each distinct name is copied once and stays
  /// reachable for the rest of the run, though a later header declares others in its place.
  /// Made on first use and never destroyed, so that the copies stay reachable through the
  /// process exit too (a member vector would be destroyed before the leak check runs).
  std::vector<char*>* copies = nullptr;
};

/// Text the lexer keeps for the rest of the run.
struct ParserState {
  /// The "#points" texts, printed verbatim in the output headers; NUL-terminated.
  char memo_header[kHeaderBytes] = {};
  std::size_t header_length = 0;
  /// Channel opened by the last "#read" command, owned (null when none, or when its name was
  /// refused: the opener then holds no channel either).
  qov::rt::NamedReader* read_from_txt = nullptr;
  /// The file name of that "#read" (its first kMaxWord characters), for the messages about it.
  char read_name[kMaxWord + 1] = {};
  /// The action command last read (its name, in static storage), null before the first.
  const char* last_action = nullptr;
  /// The action command of the text input's header (-read), null for the other inputs: an
  /// action that reads lists after the input may find its own command before them.
  const char* input_action = nullptr;
  /// Index of the -eval-one variable, -1 when none.
  int want_eval_var_one = -1;
  /// record_comment's buffer (kCommentChars + 1 bytes from the build's allocator), null until
  /// its first character.
  char* comment = nullptr;
  std::size_t comment_length = 0;
};

struct BuildState {
  BuildFlags options;
  VariableRegistry registry;
  ParserState parser;
  FILE* pager = nullptr; ///< stream of more_pipe until close_pipe
};

/// The state of build B (one instance per build); the per-build namespaces of build_names.h
/// name each build's copy.
template <class B> constinit inline BuildState state_of{};

} // namespace qov::server
