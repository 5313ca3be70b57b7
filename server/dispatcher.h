// The server's message dispatcher, written once over the build traits (BUS::Wz_int_parse and
// BUS::Wz_parse are its two instances): one message of the protocol carried out on a channel (its
// arguments read, the computation run on the server state, the reply written back on the same
// channel, its polynomials in the plain form), and the replay of a whole channel (also "#read").
// What arrives is outside input: a peer count out of range is fatal, naming the value and the
// message.
#pragma once

#include "algorithms/sugar_state.h"
#include "domains/vgf_heap.h"
#include "families/family_traits.h"
#include "runtime/bus.h"
#include "server/build_traits.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qov::server {

template <class B> class KeptRing;

/// The results the dispatcher keeps, one bit each in KeptHeap::dirty: the basis, the
/// lexicographic basis, the triangular sets, the reduction list, the normal forms it collected,
/// the text source's polynomial and list, the multiplier of the last normal form, and the working
/// primes of the integer build (two vectors of its residue heap, as the results' coefficients).
enum Kept : unsigned {
  kKeptBasis,
  kKeptLex,
  kKeptSets,
  kKeptReduc,
  kKeptCollected,
  kKeptLastPol,
  kKeptLastList,
  kKeptCoef,
  kKeptPrimes,
  kKeptKinds
};
[[nodiscard]] constexpr unsigned kept_bit(Kept k) {
  return 1u << static_cast<unsigned>(k);
}
/// Every kept result but the primes, which a set-up installs.
inline constexpr unsigned kKeptResults = kept_bit(kKeptPrimes) - 1;

/// The ring the kept results were computed in, taken before something that may change it: its
/// domain (the variable count and blocks, the coefficients, the integer build's block split as
/// sent), the names in order, and the word counts of the terms made in it.
struct RingMark {
  std::vector<std::uint32_t> domain;
  std::vector<std::string> names;
  std::uint32_t words = 0;
  std::uint32_t lex_words = 0;
};

/// The layers of each kept result before any: none.
[[nodiscard]] constexpr std::array<int, kKeptKinds> no_layers() {
  std::array<int, kKeptKinds> a{};
  for (int& x : a)
    x = -1;
  return a;
}

/// Where the kept results lie in the residue heap of the integer build (unused in the prime-field
/// build, which has none). The stretch from the first layer's start up to `to` holds the kept
/// results' vectors and vectors no result holds any more, nothing else. Each message that ends
/// with a kept result changed releases the layers from the lowest one that a changed result lay
/// in and slides what is kept above it down there, the changed results on top (Dispatcher::parse);
/// new forms in front of the collected ones slide alone. Every kept result is written through its
/// owner (Dispatcher::keep_basis, keep_sets, keep_lex, keep_reduc, collect, keep_last_pol,
/// keep_last_list and the takes), which marks it in dirty (the collected forms that only grew in
/// grown), so that a result rewritten in place, its handle the same, slides as a changed one; a
/// handle that changed unmarked is taken as changed too.
struct KeptHeap {
  bool valid = false;
  Garbage_State to{};                ///< the top the last settle left
  std::vector<Garbage_State> layers; ///< their starts, bottom first
  /// Per result, the lowest and the highest layer its vectors lie in; -1 when none is in the
  /// stretch. The highest is never below the truth: what slides is found by it.
  std::array<int, kKeptKinds> low = no_layers();
  std::array<int, kKeptKinds> high = no_layers();
  /// Per result, the handle the last settle saw (a list, a polynomial, a vector).
  std::array<const void*, kKeptKinds> heads{};
  unsigned dirty = 0;       ///< results their owners wrote since the last settle
  unsigned grown = 0;       ///< results that only grew in front since then (the collected forms)
  bool setup_since = false; ///< set-up messages allocated since `to` (their primes only)
  int settles = 0;          ///< settles so far: a message tells that one inside it settled
};

/// What the dispatcher of one build keeps for the life of the process. Lists and polynomials are
/// never shared between two holders: a message that makes a second holder designate a value
/// gives it its own copy.
template <class B> struct DispatchState {
  using I = typename B::Family;
  typename I::List* memo_last_Groebner = nullptr;
  /// The last lexicographic basis of the change of ordering (integer build).
  qov::fam::BigLexpVgf::List* memo_lex_Groebner = nullptr;
  typename I::ListList* memo_last_triang_sets = nullptr;
  typename I::List* memo_last_reduc_Groebner = nullptr;
  typename I::List* memo_list_reduc = nullptr; ///< newest first
  typename I::Node* last_pol = nullptr;
  typename B::Coef last_pol_coef{};
  bool coef_made = false; ///< last_pol_coef holds this domain's zero
  typename I::List* last_lpol = nullptr;
  /// The kept basis's time and solution count (-1: none known; the count itself beside it where
  /// it passes INT32_MAX), which change with the basis alone (keep_basis, forget): a message that
  /// computes no basis to keep, or bases of its own (a decomposition), leaves them as they were.
  float memo_last_time_Groebner = 0;
  int basis_count = -1;
  std::uint64_t basis_solutions = 0;
  int bases_kept = 0; ///< bases kept or forgotten so far: a message tells by it that it kept one
  /// The kept basis is the partial list of a basis request that an interrupt stopped (its count
  /// is -1): what needs a whole basis does not start from it. Set by keep_basis alone.
  bool basis_stopped = false;
  /// The record the computation of the kept basis left (SugarState::facts; empty for a list
  /// taken as the basis): one -dGrob or -fake cut, or -mingbasis made without the loop, is no
  /// basis of the ideal either, and what needs one does not start from it. Set by keep_basis
  /// alone, cleared with the stop mark.
  qov::sugar::ListFacts basis_facts{};
  /// The reduction list is 136's copy of the basis: it carries the basis's mark and record.
  bool reduc_stopped = false;
  qov::sugar::ListFacts reduc_facts{};
  /// The text source of 139 (a file through the opener of runtime/named_file.h), 159 and 160 (a
  /// string), closed (kind 2) until one of them opens it; 140 and 141 read its next polynomial
  /// and list, 142. One at a time: opening one closes the previous one, never while a read of it
  /// is under way (a "#read" in it replays a message file that may hold them: they are refused);
  /// a header of another ring forgets the kept results. A stream is the dispatcher's own; a
  /// string's text is source_text. Read from this object itself,
  /// never a copy: is_channel_source tells the lexer by its address that a "#read" name in it
  /// came from a channel.
  String_or_File file_to_parse{nullptr, nullptr, nullptr, String_or_File::kClosed, 1};
  std::unique_ptr<char[]> source_text;
  /// Reads of the text source under way (a read command in it replays a message file through
  /// the dispatcher), during which the source is neither closed nor replaced.
  int source_reads = 0;
  /// Replays running now (loads of 133 and "#read" channels nest, at most kMaxLoadDepth deep).
  int load_depth = 0;
  /// Replays under way whose result is the run's input (InputReplay).
  int input_replays = 0;
  /// The ring the replay under way must keep (a "#read" after lists already read), or null.
  KeptRing<B>* kept_ring = nullptr;
  /// The last variable count and first block a set-up message (13, 85) sent, before the extra
  /// variables of -var and -lvar are added: a name message that names them at their places
  /// takes them back out.
  std::uint32_t sent_variables = 0;
  std::uint32_t sent_block = 0;
  bool sent_blocks = false; ///< the set-up was MSG_WZ_set_nb_block
  /// The channel whose last message was MSG_WZ_RMT_LIST_VARIABLES (a string item next on it is
  /// a name too many), or null.
  const BUS* names_bus = nullptr;
  std::uint32_t names_count = 0; ///< the names it held
  /// The ring the kept results belong to, while a change of it is under way (a run of set-up
  /// messages, a text source's header): Dispatcher::ring_settled compares the ring with it.
  std::optional<RingMark> ring_before;
  KeptHeap heap;
  /// The kept connection of messages 75, 76 and 86, its socket stream and its address.
  BUS* second = nullptr;
  FILE* second_stream = nullptr;
  std::string second_host;
  int second_port = 0;
};

template <class B> inline DispatchState<B> dispatch_state{};

/// Deepest nesting of replays: a message file loaded from a replayed one is one level deeper,
/// so a file that loads itself ends with a refusal instead of exhausting the stack.
inline constexpr int kMaxLoadDepth = 16;

/// Whether a text source is the dispatcher's: a file it names (a "#read" command) came from a
/// channel, so a bad name is refused and the server goes on.
template <class B> [[nodiscard]] bool is_channel_source(const String_or_File& source) {
  return &source == &dispatch_state<B>.file_to_parse;
}

/// Marks, for its scope, a replay whose result is the run's input (-read @, -file, a "#read" in
/// the run's own text): a message refused there ends the run (Dispatcher::refused).
template <class B> class InputReplay {
public:
  explicit InputReplay(bool is_input = true) : counted_(is_input) {
    if (counted_)
      ++dispatch_state<B>.input_replays;
  }
  ~InputReplay() {
    if (counted_)
      --dispatch_state<B>.input_replays;
  }
  InputReplay(const InputReplay&) = delete;
  InputReplay& operator=(const InputReplay&) = delete;

private:
  bool counted_;
};

/// Which parts of the run's ring the replay of a "#read" must leave as they are: a message file
/// replays its own ring set-up, and the lists already read in the run's ring would then be read
/// in another.
struct RingToKeep {
  bool variables = false;    ///< the variable count, their names and blocks
  bool coefficients = false; ///< the prime (prime-field build), the working primes (integer)
  /// The parts kept are those the input's header declares (else the ring the run computes in).
  bool declared = false;
  /// The first block of -block (prime-field build), which a header that declares no variables
  /// leaves to the save that a "#read" replays as the input list.
  bool block = false;
  [[nodiscard]] bool any() const { return variables || coefficients || block; }
};

/// For its scope, the replay of the "#read" of file (line: the command's) must keep the parts
/// keep names of the ring it starts in. A message file sets its ring through a run of set-up
/// messages (the variable count and blocks, the coefficients, the names); at the first message
/// after them (a list, QUIT) a ring that differs in those parts is fatal, naming the file and
/// both rings, before anything is read in it. The check only reads the ring: where it passes,
/// the replay runs as without it.
template <class B> class KeptRing {
public:
  KeptRing(const RingToKeep& keep, const char* file, unsigned line);
  ~KeptRing();
  KeptRing(const KeptRing&) = delete;
  KeptRing& operator=(const KeptRing&) = delete;
  /// After message m, which may set the ring (its set-up messages, a text source's header):
  /// the ring is compared before the next message that does not.
  void changing(Messages m);
  /// Fatal when the ring now differs from the one kept (compared once after each change).
  void check();
  /// The ring set up now, as the refusals name it ("[x,y] modulo 7").
  [[nodiscard]] static std::string ring_now();

private:
  struct Ring {
    std::vector<std::uint32_t> variables;
    std::vector<std::uint32_t> coefficients;
    std::vector<std::string> names;
  };
  static Ring now();
  static std::string text(const Ring& ring, bool variables, bool coefficients);
  RingToKeep keep_;
  std::string file_;
  unsigned line_;
  Ring run_;
  bool changed_ = true; ///< not compared since the replay began or the last change
  KeptRing* outer_;
};

template <class B> struct Dispatcher {
  /// Carries out message m (read from the channel first when m is MSG_WZ_UNKNOWN); out := the
  /// message carried out. Always answers 0. One handler per message or group of messages
  /// (dispatcher.cpp: set-up, computations that reply, pretend and recall, remote control;
  /// dispatch_files.cpp: the text source and the files), reached through one table from message
  /// number to handler (Table<B>::kRows, a row says in which build the message exists): to add a
  /// message, write its handler in its group and add its row. Replies carry their polynomials in
  /// the families' plain forms, which a peer decodes (saves keep the protocol forms, which the
  /// readers take back). The ring is changed by one road (ring_may_change, ring_settled) and the
  /// kept basis replaced by one (keep_basis), its count and time with it: a message that keeps
  /// no basis ends with the global count as it found it (bases computed inside it, a
  /// decomposition's, leave it); a basis that comes out empty counts -1 (the zero ideal); a load
  /// of a bare saved list (129's save, by 133 or 135) whose terms are of another variable count
  /// is fatal, naming both rings, and so is a load (133, 135, "#read") that holds a residue not
  /// below the ring's prime or, in the integer build, a residue count other than the ring's,
  /// naming the ring's primes and that residue or count; 170 gives the ring its names
  /// (list_variables), and a string item right after it (a name too many) is fatal; 172 installs
  /// the primes it carries and 173 reads its word; 75, 76 and 86 keep one second connection; 127
  /// ends through the servers' one normal end (Signals<B>::finish: the -save channel cut, then the
  /// runtime's process exit), as the mains and SIGTERM do. The integer build's change of ordering
  /// (25, 153, 155) tests the last basis for zero dimension first: a refused one gives a warning
  /// and the empty answer, and the server goes on. In the integer build every message ends by
  /// giving the residue heap back (KeptHeap): what it made and no kept result holds, and what the
  /// results it changed held before. A basis request that an interrupt stopped counts -1 too: its
  /// list is partial, and every request that starts from it (the kept basis, or 136's copy of it
  /// as the reduction list) passes one check (starts_whole, dispatcher.cpp): one whose reply, now
  /// or later, would claim something of the ideal (23, 71, 76, 77, 82, 121, 143, 156) ends the
  /// session; the change of ordering gives the empty answer, as to a basis that is not
  /// zero-dimensional; one that answers nothing (126, 128, 130, 131, 148) is ignored with a log
  /// line. A basis whose computation -dGrob or -fake cut (it left out a pair) or that
  /// -mingbasis made without the loop is checked alike, in words that say so. A change of ordering
  /// that an interrupt stops gives the same empty answer and keeps nothing built from its forms
  /// (155 leaves the lexicographic basis empty).
  static int parse(BUS& bus, Messages& out, Messages m);
  /// Dispatches the channel's messages until one leaves out = MSG_WZ_QUIT (end of input reads
  /// as QUIT), one load level deeper while it runs; the safe point (wz_safe_point) runs before
  /// each message.
  static void replay(BUS& bus);
  /// After the replay of a message file taken as a system (-read @, a "#read" in a text
  /// input): a file that ended without its QUIT and left no list (an empty file, a save cut in
  /// its set-up) holds no system, and is fatal "Unexpected end of message stream", as -file
  /// ends; it is not read as the empty list.
  static void require_system(const BUS& bus);
  /// Whether one more replay may nest; otherwise writes the refusal naming what was to be
  /// loaded (the caller then skips it, before opening anything).
  [[nodiscard]] static bool may_nest(const char* name);
  /// After a refusal written by the dispatcher or the opener (what: the message or command it
  /// refused): a peer's session goes on, but in a replay that is the run's input the system it
  /// leaves would not be the file's, so the run ends there (fatal), before any result.
  static void refused(const char* what);
  static void refused(Messages m);
  /// Before something that may change the ring (a set-up message, a text source's header): the
  /// ring now is the one the kept results belong to, unless a change is already under way.
  static void ring_may_change();
  /// After it (at the first message after a run of set-up messages, at the end of a header): a
  /// ring that differs from the one before in its domain (the variable count and blocks, the
  /// primes, the integer build's block split as sent) or in its names in order forgets every kept
  /// result (forget); the same ring keeps them all, and so does a ring that names variables that
  /// had no names (a first 170 after a set-up without one).
  static void ring_settled();
  /// Forgets every kept result together, giving its lists and polynomials back to the pools of
  /// the word counts they were taken under (terms: words; lexicographic terms: lex_words): the
  /// basis with its solution count (-1) and time (0), the lexicographic basis, the triangular
  /// sets, the reduction list and the forms collected, the text source's polynomial and list.
  static void forget(std::uint32_t words, std::uint32_t lex_words);
  /// How the solution count of a basis being kept is known: as the computation that made it left
  /// the dimension global, counted from the list (a list taken as a basis), or not at all (a list
  /// not known to be a whole basis: -1).
  enum class Count { kAsComputed, kRecount, kNone };
  /// Makes l the kept basis, with its solution count and its time: the basis it replaces goes
  /// back to the pools, and so does what was derived from it (the lexicographic basis, the
  /// triangular sets). l may hold none of the replaced basis's polynomials or cells.
  static void keep_basis(typename B::Family::List* l, Count count, float time);
  /// The kept basis, taken over by a message that makes the next basis from it (keep_basis
  /// follows in the same message): unlike take_basis, the message heap goes on.
  [[nodiscard]] static typename B::Family::List* release_basis();
  /// The owners of the other kept results: each makes its argument the kept result, what it
  /// replaces given back (unless it is the same), or takes the result over (null kept after), and
  /// marks it for the message heap (KeptHeap). keep_sets: the triangular sets; keep_lex: the
  /// lexicographic basis of the change of ordering; keep_reduc: the reduction list; collect: a
  /// normal form in front of the collected ones (which only grow); keep_last_pol: the text
  /// source's polynomial, with the multiplier of its last normal form; keep_last_list: its list.
  static void keep_sets(typename B::Family::ListList* sets);
  static void keep_lex(qov::fam::BigLexpVgf::List* l);
  static void keep_reduc(typename B::Family::List* l);
  [[nodiscard]] static typename B::Family::List* take_reduc();
  static void collect(typename B::Family::Node* form);
  [[nodiscard]] static typename B::Family::List* take_collected();
  static void keep_last_pol(typename B::Family::Node* p);
  static void keep_last_pol(typename B::Family::Node* p, typename B::Coef multiplier);
  [[nodiscard]] static typename B::Family::Node* take_last_pol();
  static void keep_last_list(typename B::Family::List* l);
  [[nodiscard]] static typename B::Family::List* take_last_list();
  /// The integer build computes in one degree order, which is no elimination order: the members
  /// of its basis free of a first block are not the elimination ideal of that block. Fatal where
  /// -elim asks for one with a first block shorter than the ring (-block's; without it the first
  /// group of a header that declares names after it, the -lvar names after a group among them,
  /// or the first block a set-up message (85) sends): a run checks it once its input is read,
  /// before any output, and a peer's basis request before its basis. No first block, or one of
  /// the whole ring, and the prime-field build, pass. In both builds -mingbasis with an
  /// elimination (-elim, -intersect, -quotient) is refused there too: it runs no loop, and its
  /// list keeps members in the variables the elimination leaves out.
  static void refuse_elimination();
  /// The kept basis, which the caller takes over (the dispatcher keeps none after; whether an
  /// interrupt stopped it is basis_stopped, read first).
  [[nodiscard]] static typename B::Family::List* take_basis();
  /// The kept basis taken over as take_basis does, for a step that starts from it (the -file
  /// run's decomposition or change of ordering): its record (the stop mark and basis_facts) put
  /// back in the basis loop's state, where the run's steps read it (Run::stopped, Run::cut), and
  /// the derivatives -diff put in front of it given back, so the step starts from the basis.
  [[nodiscard]] static typename B::Family::List* take_computed_basis();
  /// Closes the text source (a stream is closed, a string's text given back); kind 2 after.
  static void close_text_source();
};

} // namespace qov::server
