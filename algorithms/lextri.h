// The LEXTRI package of the prime-field build (over DMP__DRLDRL__GFC, written once; no integer
// twin): triangular decomposition of a zero-dimensional two-block basis by dynamic evaluation,
// its state pool, the two-level decompositions, cut files, graph lines and the memo of components
// already shown (package statics, not re-entrant). Absent services are fatal: factor splitting
// ("NTL not compiled") and mainVariable_DRLDRL ("Pas fait mainVariable_DRLDRL !").
#pragma once

#include "families/dmp_drldrl_gfc.h"
#include "families/pool.h"

#include <cstdint>
#include <string>

/// One open branch of a decomposition: the pending polynomial to examine next (null when done),
/// its triangular set and the link of the stack of open branches.
struct sState {
  List_DMP__DRLDRL__GFC cursor;
  List_DMP__DRLDRL__GFC T;
  sState* next;
  /// A record from the state pool; records go back through kill_State, never through delete.
  static void* operator new(std::size_t);
  static void operator delete(void*) {}
};
using State = sState*;

namespace qov::lextri {
/// The state pool's traits: the families' Pool over sState (500 records a block, fixed size).
struct StatePool {
  using Node = sState;
};
using States = qov::fam::Pool<StatePool, sState>;
inline qov::fam::PoolState<sState> state_pool{};

/// Zero (the default) hashes components with the family's list hash; tests set another function
/// to force collisions in the memo of components already shown.
inline std::uint32_t (*component_hash)(List_DMP__DRLDRL__GFC, std::uint32_t) = nullptr;
/// Clears the memo of components already shown and the degree sum (a fresh run, for tests).
void reset_display_memo();

/// The cut-file name for component n from a pattern holding exactly one %d or %u (%% allowed);
/// any other pattern is fatal ("Invalid cut file: %s"). Built by substitution into a std::string,
/// never used as a format; a cut file is written only with both -pipe and a pattern set.
[[nodiscard]] std::string cut_file_name(const char* pattern, int n);
/// The pattern of the second level for first-level component b: prefix, b, ".", %d, suffix.
[[nodiscard]] std::string sub_cut_pattern(const char* pattern, int b);
} // namespace qov::lextri

namespace qov::fam {
template <> struct PoolSpec<qov::lextri::StatePool, sState> {
  using E = sState;
  static constexpr bool kTerm = false;
  static constexpr bool kSized = false;
  static constexpr bool kStableBoolean = true;
  static constexpr std::uint32_t kPerBlock = 500;
  [[nodiscard]] static PoolState<E>& state() { return qov::lextri::state_pool; }
  [[nodiscard]] static const char* name() { return "State"; }
  [[nodiscard]] static const char* owner() { return "LEXTRI__DMP__DRLDRL__GFC"; }
  [[nodiscard]] static Wz_malloc_function hook() { return Wz_Wz_malloc; }
  [[nodiscard]] static std::uint32_t& built_for() {
    static std::uint32_t none = 0;
    return none;
  }
  [[nodiscard]] static std::uint32_t words() { return 0; }
  [[nodiscard]] static std::uint32_t raw_size() { return sizeof(E); }
};
} // namespace qov::fam

// ---- the state pool's fixed names
extern State& root_State;
extern State& z_State;
extern std::uint32_t& stat_wz_State;
void wz_State();
State new_State();
State kill_State(State s);
void init_Objet_State();
std::uint32_t how_much_State();
State creat_zone_State(std::uint32_t bytes, void* memory);
State swap_zone_State(State& chain);
State alloc_State();
State rest_State(State chain, std::uint32_t n);
State rest_State(State chain, std::int32_t n);
State append_State(State a, State b);
State kill_top_State(State s);
void kill_all_State(State chain);
State free_State(State s);
void free_all_State(State chain);
State merge_boolean_State(State e, State chain, Boolean (*before)(State, State));
std::uint32_t size_State(State chain);
State trier_State(State chain, int (*cmp)(State, State));
State trier_boolean_State(State chain, Boolean (*before)(State, State));
State copy_State(State chain);
State copy_one_State(State s);

// ---- display state (option globals live in runtime/options.h)
extern int sum_display_component;
/// Set while the factorisation is called by Ntl_factor.
extern int want_ntl_factor_split;

// ---- the package
/// The triangular decomposition of G, whose second-block members form a triangular set (made
/// monic as they are taken: G need not be): walks the first-block members in increasing order on
/// a stack of sState records; each initial is inverted modulo the triangular set
/// (inverse_decomp_step1_..., a pseudo-remainder Euclid with creduire), and a zero divisor splits
/// the set in two branches. Output: "|" per polynomial added, "/\" per split, "~" when a tail
/// reduces to zero. The method needs a basis that is triangular in its first block (one
/// first-block variable, or shape position); with more first-block variables the components keep
/// the ideal (every input reduces to zero modulo each) but may hold more polynomials than
/// variables. Under -rr every triangular component is replaced by its derivative-scaled shape form
/// (GSL_form; a cut file then shows ", RR" when the form was made, for a univariate member of more
/// than two terms); inner decompositions clear want_rr and restore it. Each component's record
/// for qov::lextri::facts_of is made here, G taken for no more than a list: a component is a
/// basis where its first-block members are led by first-block monomials that share no variable,
/// and so is its last block. Outside a two-level decomposition the records of an earlier
/// decomposition are forgotten first.
List_List_DMP__DRLDRL__GFC decomp_step1(List_DMP__DRLDRL__GFC G);
/// Whether decomp_step1 can start from the basis G: its members free of the first block number
/// one per second-block variable.
bool can_decompose(List_DMP__DRLDRL__GFC G);
namespace qov::lextri {
/// What every refusal of a last block the decomposition cannot use ends with.
inline constexpr const char* kWayOut =
    "With all but one variable in the first block (#vars [x1,...,xk] [xn]) the decomposition of a "
    "zero-dimensional system always goes through\n";
/// A basis that is not zero-dimensional.
inline constexpr const char* kNotZeroDimensional =
    "The triangular decomposition needs a zero-dimensional system: a variable has no power among "
    "the leading monomials of this system's basis\n";
/// decomp_step1's refusal of a list whose members free of the first block are not one per
/// last-block variable (a format: their count, the variable count).
inline constexpr const char* kTriangularSetSize =
    "The already computed triangular set is not valid size is %u and should be %u!\n";
/// What follows kTriangularSetSize, on the next line, when the list is a zero-dimensional
/// system's basis: what the decomposition needs, then kWayOut.
inline constexpr const char* kNoTriangularStart =
    "The triangular decomposition cannot start from this system's basis: it needs one polynomial "
    "in the last block's variables alone per last-block variable, a triangular set. ";
/// The inversion modulo the triangular set is a division in one variable over the later ones.
/// With several last-block variables it can meet a leading coefficient that vanishes on a factor
/// of a later polynomial (a split of that one would be needed: taken as a unit it gives a wrong
/// inverse or runs without end), or a remainder that holds an earlier variable or does not lose
/// degree (the last block's polynomials are not triangular in its variable order: it would run
/// without end). decomp_step1 ends there with these.
inline constexpr const char* kInnerZeroDivisor =
    "inverting a leading coefficient modulo the last block's polynomials meets a zero divisor "
    "modulo their later variables, which it cannot split";
inline constexpr const char* kInversionWithoutEnd =
    "inverting a leading coefficient modulo the last block's polynomials is not a division in one "
    "variable over the later ones (they are not triangular in the block's variable order), and "
    "would not end";
/// The two-level decompositions' refusals of a system that has solutions where they would
/// answer as if it had none: a first level with nothing in it (a format: the names of the
/// variables it keeps), and a run that wrote no cut file, where its components are shown alone.
/// kDecomposeWithLextri follows each, then kWayOut.
inline constexpr const char* kEmptyFirstLevel =
    "The two-level decomposition (-split and its variants) has nothing to decompose: its first "
    "level is the system's polynomials in %s alone, and the system has none, yet it has "
    "solutions. ";
inline constexpr const char* kComponentsOnlyInCutFiles =
    "The two-level decomposition (-split and its variants) shows its components only in cut "
    "files (-cut with -pipe), and this run wrote none: it would answer [], as for a system "
    "without solutions, and this one has some. ";
inline constexpr const char* kDecomposeWithLextri = "Decompose it with -lextri instead. ";
/// What follows kTriangularSetSize, on the next line, in a two-level decomposition; then
/// kDecomposeWithLextri and kWayOut.
inline constexpr const char* kTwoLevelNoTriangularStart =
    "The two-level decomposition (-split and its variants) cannot go on: a list it decomposes "
    "(its first level, the system's polynomials in the last variables alone, or a component of "
    "that with the rest of the system) needs one polynomial in the last block's variables alone "
    "per last-block variable, a triangular set. ";
/// Every decomposition starts from a whole basis: one that an interrupt (SIGUSR1) stopped ends
/// the run with these words, whichever basis it was (the system's, its first level's, or one a
/// check of its own computes silently).
inline constexpr const char* kStoppedDecomposition =
    "The triangular decomposition needs the whole basis of the system, whose computation an "
    "interrupt stopped\n";
/// -lextri or -decomp with -cut and without -pipe, for a system with solutions.
inline constexpr const char* kCutFilesNeedPipe =
    "The triangular decomposition with -cut shows its sets only in cut files, which it writes "
    "under -pipe alone: this run would write none and answer [], as for a system without "
    "solutions, and this one has some. Add -pipe to write them, or leave out -cut to see the "
    "sets\n";

/// Whether C is a triangular set: monic members led by powers of distinct variables (the empty
/// list is one). is_triang asks only for the powers, so a set that repeats a variable (x^2 - 1,
/// x^2 + x - 2) or holds a member it does not make monic passes it; a cut file says TRIANG of
/// neither, and the pipe header of -lextri and -decomp says it only where every set it prints
/// or writes to a cut file is one.
[[nodiscard]] bool triangular_set(List_DMP__DRLDRL__GFC C);

/// What is known of a set a decomposition shows, which its cut file and the pipe header over
/// its sets say: a Groebner basis of the set's own ideal, reduced (GB) or not (GBNR), or not
/// known to be one (NONE); and whether it is a triangular set (TRIANG).
struct SetFacts {
  enum Basis : std::uint8_t { kNone, kNotReduced, kReduced };
  Basis basis = kNone;
  bool triangular = false;
};
/// The facts of the set C. It is a basis where the decomposition that made it recorded so (a
/// component its walk made from a Groebner basis of the system, the reduced basis it computed
/// of a list) or where no variable is in two of its leading monomials (every triangular set);
/// a basis is reduced where its members are monic and their tails free of its leading
/// monomials. A list with a member whose terms are out of order (the shape form of -rr of a set
/// not in shape position) is none. Nothing is computed but these tests on the list.
[[nodiscard]] SetFacts facts_of(List_DMP__DRLDRL__GFC C);
/// The header's word for b: "GB", "GBNR" or "NONE".
[[nodiscard]] const char* basis_word(SetFacts::Basis b);
/// The counts of the cut files written in the process whose set is not a triangular set, not
/// a basis, and not a reduced basis (as each file's header says).
struct CutFileCounts {
  std::uint64_t not_triangular = 0;
  std::uint64_t not_basis = 0;
  std::uint64_t not_reduced = 0;
};
[[nodiscard]] CutFileCounts cut_file_counts();
/// What a header that stands for the sets printed (sets) and those written to cut files since
/// the counts were before says: the weakest claim of any of them (GB over none at all).
[[nodiscard]] SetFacts facts_of_sets(List_List_DMP__DRLDRL__GFC sets, CutFileCounts before);

/// Fatal where the graph file of -graph cannot be opened for appending, as the drawing of a line
/// is (ouvrir's "Fichier NAME non ouvrable !"): checked before a decomposition, which may draw no
/// line (-lextri without -cut, a system without solutions). A file that was not there is not
/// left behind. Nothing without -graph.
void refuse_unopenable_graph();

/// Fatal ("Invalid cut file: %s") where -cut gave a pattern that names no cut file (it needs
/// exactly one %d or %u, and %% for a '%'), and under -pipe, which writes the cut files, where
/// the next cut file cannot be opened for writing (ouvrir's "Fichier NAME non ouvrable !"; a file
/// that was not there is not left behind): checked before a decomposition, whatever its sets (one
/// without solutions writes no file). Nothing without -cut.
void refuse_invalid_cut();

/// Fatal (kNotZeroDimensional) for the empty list: the empty system ([] or [0]) is the zero
/// ideal, every point a solution, and no decomposition of a system given by the user takes it.
void refuse_zero_ideal(List_DMP__DRLDRL__GFC G);

/// The answer of decomp_2steps and decomp_2steps_minimal is always [], the empty list of lists
/// (they return null and show their components in cut files alone). Made before one of them
/// takes a system and checked before that answer is printed, TwoLevelAnswer ends the run where
/// the [] would say that a system with solutions has none.
class TwoLevelAnswer {
public:
  /// Keeps a copy of G, except under -cut with -pipe: there every road to the answer writes a
  /// cut file or has found the system without solution first. G is kept.
  explicit TwoLevelAnswer(List_DMP__DRLDRL__GFC G);
  ~TwoLevelAnswer();
  TwoLevelAnswer(const TwoLevelAnswer&) = delete;
  TwoLevelAnswer& operator=(const TwoLevelAnswer&) = delete;
  /// Fatal (kComponentsOnlyInCutFiles, kDecomposeWithLextri, kWayOut) unless a cut file was
  /// written since the construction or the system has no solution: the two-level decomposition
  /// found that, or the basis of the copy, computed whole and without progress, is [1] (without
  /// a copy that is not known, and the run is refused).
  void check() const;

private:
  List_DMP__DRLDRL__GFC system_; ///< the copy of the system, or null
  std::uint64_t files_;          ///< the cut files written before the decomposition
};
} // namespace qov::lextri
/// decomp_step1 of a system as the server's users give it: its basis is computed whole, without
/// progress, whatever the options that stop or cut a basis say; when G is not a Groebner basis of
/// the block order (the leading monomials of its basis are not all multiples of G's own), or one
/// whose last block holds more members than the reduced basis's (redundant ones), that basis is
/// decomposed instead of G. The unit ideal has no component (null). Fatal when an
/// interrupt stops the basis (kStoppedDecomposition) or the decomposition, and when the basis
/// does not serve (kNotZeroDimensional, kTriangularSetSize then kNoTriangularStart, or the
/// inversion's refusals), and first where the graph file cannot be opened
/// (refuse_unopenable_graph) or the cut pattern names no file (refuse_invalid_cut). G is
/// taken. Its components are recorded as made from a basis (qov::lextri::facts_of). With
/// needs_cut_files (the servers' runs, which print [] for a null
/// answer), -cut without -pipe, which shows the sets in no file, ends a system with
/// solutions with kCutFilesNeedPipe: before the decomposition, or after it under -graph, which
/// draws its sets.
List_List_DMP__DRLDRL__GFC decomp_step1_of_system(List_DMP__DRLDRL__GFC G,
                                                  bool needs_cut_files = false);
DMP__DRLDRL__GFC inverse_decomp_step1_DMP__DRLDRL__GFC(DMP__DRLDRL__GFC c, List_DMP__DRLDRL__GFC T,
                                                       DMP__DRLDRL__GFC& z);
/// The two-level decompositions of G, first level the members of G free of the first n variables,
/// second level each of its components with the other members. They return null: components are
/// shown in cut files only (qov::lextri::TwoLevelAnswer checks a run that wrote none). Fatal
/// where the first level is empty for a system that has solutions (its basis is not [1]):
/// kEmptyFirstLevel, on every road but -avoid-first-split without -mini (there -split refuses it
/// on its own, and -split-save leaves it to TwoLevelAnswer). A system without solutions runs as
/// it is, and -split-save with cut files writes none for it (its graph is drawn as without
/// them). Both check the graph file and then the cut pattern first (refuse_unopenable_graph,
/// refuse_invalid_cut), and every basis they take (the first level's, and those their checks
/// compute silently) must be whole: an interrupt that stops one ends the run
/// (kStoppedDecomposition). -mini without cut files and
/// without -graph refuses a system with solutions once its first level has components
/// (kComponentsOnlyInCutFiles); with cut files, it shows only sets on whose zeros the system's
/// basis vanishes, mending (without the name "TRIANG") or leaving out the others, and no set
/// without zeros. A list either level cannot start from ends with kTriangularSetSize,
/// kTwoLevelNoTriangularStart, kDecomposeWithLextri and kWayOut. A cut file says the dimension of a
/// set that is not zero-dimensional, without -split's extra variables.
List_List_DMP__DRLDRL__GFC decomp_2steps(List_DMP__DRLDRL__GFC G, std::uint32_t n);
List_List_DMP__DRLDRL__GFC decomp_2steps_minimal(List_DMP__DRLDRL__GFC G, std::uint32_t n);
List_List_DMP__DRLDRL__GFC decomp_univ_prime(List_DMP__DRLDRL__GFC C, List_DMP__DRLDRL__GFC R);
List_List_DMP__DRLDRL__GFC decomp_univ_prime_minimal(List_DMP__DRLDRL__GFC C,
                                                     List_DMP__DRLDRL__GFC R);
List_List_DMP__DRLDRL__GFC simple_decomp(List_DMP__DRLDRL__GFC P, int estimate);
List_List_DMP__DRLDRL__GFC split_components(List_List_DMP__DRLDRL__GFC L);
List_List_DMP__DRLDRL__GFC split_component(List_DMP__DRLDRL__GFC C);
List_List_DMP__DRLDRL__GFC split_polynomial(DMP__DRLDRL__GFC f);
/// Factor splitting through the family's ntl_factor: fatal "NTL not compiled".
List_DMP__DRLDRL__GFC Ntl_factor(DMP__DRLDRL__GFC p);
/// extract_useful_part, extract_useless_part, is_shape (and decomp2_univ_prime) ask
/// mainVariable_DRLDRL on non-empty lists: fatal "Pas fait mainVariable_DRLDRL !".
List_DMP__DRLDRL__GFC extract_useful_part(List_DMP__DRLDRL__GFC G);
List_DMP__DRLDRL__GFC extract_useless_part(List_DMP__DRLDRL__GFC G);
Boolean is_shape(List_DMP__DRLDRL__GFC G);
void init_LEXTRI__DMP__DRLDRL__GFC();
void inter_info_LEXTRI__DMP__DRLDRL__GFC();
extern qov::fam::StatusHandler LEXTRI__DMP__DRLDRL__GFC_handler;

// Operations the package uses internally, declared for its tests.
/// The basis of G (taken) with want_block set to n (-1 for 0, and left so), without the
/// derivatives of -diff; fatal (kStoppedDecomposition) where an interrupt stops it.
List_DMP__DRLDRL__GFC Qov(List_DMP__DRLDRL__GFC G, int n);
DMP__DRLDRL__GFC Nf(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC L);
DMP__DRLDRL__GFC creduire1(DMP__DRLDRL__GFC f, List_DMP__DRLDRL__GFC L, unsigned& m,
                           DMP__DRLDRL__GFC& q);
DMP__DRLDRL__GFC creduire(DMP__DRLDRL__GFC f, List_DMP__DRLDRL__GFC L, unsigned& m,
                          DMP__DRLDRL__GFC& q);
/// Rebuilds only the cells in front of the replaced element, so branches share the cells behind
/// it; triangular-set cells are never given back.
List_DMP__DRLDRL__GFC insert(int k, DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC T);
List_DMP__DRLDRL__GFC minimalTriang(List_DMP__DRLDRL__GFC T);
Boolean is_triang(List_DMP__DRLDRL__GFC T);
int compute_degree(List_DMP__DRLDRL__GFC A, List_DMP__DRLDRL__GFC B);
int graph_display(List_DMP__DRLDRL__GFC A, List_DMP__DRLDRL__GFC B, int n, const char* kind);
/// The memo of components shown under -radical keeps a copy of each: a hash match counts only when
/// the components are equal (the hashes are 24-bit).
std::uint32_t deja_affiche(List_DMP__DRLDRL__GFC C, std::uint32_t seed);
void display_component(List_DMP__DRLDRL__GFC C, List_DMP__DRLDRL__GFC extra, const char* name);
List_List_DMP__DRLDRL__GFC display_components(List_List_DMP__DRLDRL__GFC L,
                                              List_DMP__DRLDRL__GFC extra, const char* name);
List_List_DMP__DRLDRL__GFC decomp2_univ_prime(List_DMP__DRLDRL__GFC C, int mode, int a);
