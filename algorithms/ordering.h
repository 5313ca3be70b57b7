// The ORDERING package of the integer build: the change of ordering of a zero-dimensional
// degree-reverse-lexicographic basis over residue vectors to a lexicographic basis in shape
// position (the matrix of multiplication by the main variable on the normal set, the sparse FGLM
// once per working prime, the assembly across the primes), the staircase listing, the text export
// of the matrix, the zero-dimension tests and the package set-up. The normal set, its basis and
// the lexicographic builders are the unit's own state (ordering.cpp).
//
// The ORDERING package of the integer build. `compute_C_Mult_by_xi__BigDexp__VGF(G, main,
// all_coordinates, store, bound)` makes G monic, enumerates its normal set (increasing
// lexicographic order, 1 first), builds the matrix of multiplication by the main variable in the
// sparse FGLM's layout (a product that stays standard is a copy pair, one that is a leading
// monomial is read from that element's tail, the others are reduced by
// `GC_normalForm__BigDexp__VGF_d`, once for all primes), runs `w_fglm` once per working prime (K =
// `want_set_vectorize`, 1 when negative, at most `size_of_vectors`) and assembles the lexicographic
// polynomials: the minimal polynomial first, then x_k + g_k(x_(n-1)) for every standard variable
// x_k, k decreasing (a variable that is not standard, such as one that leads a linear element, has
// no polynomial in the list).
//
// One translation unit: the unit state `old_base`, `base_irred`, the normal set `irreductibles`
// and the builders `X`, `Y`, `transform` have internal linkage, so the degree-to-lex FGLM that
// shares them (`degree_to_lex.inc`, below) is included at the end of `ordering.cpp`. The normal set
// is the families' enumeration
// (`standard_monomials`, reading the leading term as the first node: these lists carry no heads).
// The previous call's normal set goes back to the pool at the next call.
//
// Zero dimension: every entry (`compute_C_Mult_by_xi`, `staircase`, `generate_Mult_by_xn`) first
// checks that each variable has a pure power among the leading monomials (or that one is 1), else
// `Fatal("The basis is not zero-dimensional: no leading monomial is a power of x%d\n", i)` with i
// counted from 0. `zero_dim_ORDERING__...` is that test as a predicate, for callers that must not
// end. `dimension0_` and `is_dim0_` count pure powers of distinct variables (two powers of one
// variable count once; `is_dim0_` would otherwise enumerate without end).
//
// Primes: each prime's slots are kept and the polynomials assembled after the last prime; a term
// is present when its residue is non-zero modulo some prime, with 0 at the others. A prime at
// which the sparse FGLM gives up (the degree table is reset to -1 before each prime) or whose
// result degrees differ from the first prime's is a bad prime: "Change of ordering failed modulo
// %u (a bad prime, or no shape position)" on the error stream, the empty list, and
// `qov::ordering::last_outcome()` says which prime. `qov::ordering::set_rows_hook` lets a test
// change a prime's rows before its run.
//
// A basis holding a constant gives the list {1} without a sparse FGLM run. A product whose normal
// form is zero (the main variable a zero divisor) is a dense row of zeros. A main variable other
// than the last is for the minimal polynomial alone (the table handed to `w_fglm` has 0 at its
// last entry, -1 elsewhere; the polynomial is in x_main); with the coordinates it is fatal, and so
// is a main variable beyond the last. store 0 (or any value other than 1) prints the first
// prime's results on standard output, with the variables' names, and answers null.
//
// The dense rows keep the (column, coefficient) pairs of their normal forms, not D references a
// row; each prime scatters its residue into the 16-byte aligned rows of S residues.
//
// Text forms: `staircase__` (increasing term order), `generate_Mult_by_xn__` (D^2 lines
// "  A[j,i]:=c:" / "  SET_ZERO(T[j][i]);", or under `want_Olvex_output` the host list read by the
// script `tontl.txt` of the Wz home directory).
//
// Tests: `tests/algorithms/ordering_test.cpp` (katsura-3/4/5 lexicographic fixtures with one and
// two primes, the minimal polynomial of another variable against
// `tests/support/minpoly_reference.h`, the rulings, the death test on twisted-cubic). Benchmark:
// `bench/algorithms/ordering_bench.cpp` (katsura-7 with 1 and 8 primes).
//
// `init_ORDERING__...` creates the lexicographic family, then the two pools of the normal-set
// blocks.
//
// `degre_to_lexico_ORDERING__...(G)` turns a zero-dimensional reduced degree basis into the reduced
// lexicographic basis, no shape position needed, all working primes at once. Set-up: G monic, the
// normal set in decreasing term order (D monomials; `lambda[D - 1 - j]` is the coordinate of the
// j-th), `x_proj[i]` the normal form of x_i, M the D x D identity (`SM__QFVGF`), the first block
// {1, 1, count 1}. For v = n - 1 down to 0, sweeps over the block list (each sweep the blocks the
// previous one appended): a candidate t = monomial(B) x_v bounded by the counts of the later blocks
// dividing it (0: skipped), its powers by x_(n-1) accepted while mu = M lambda has a non-zero
// position above `cur_dim` (`mise_a_jour`), a dependency giving t x_(n-1)^b - sum mu_j m_j; the
// variable ends when the first tried candidate of a sweep is dependent at once, or when a sweep
// tries nothing. After the last variable the list is cut back to its first block. The result lists
// the elements in the reverse order of discovery (the minimal polynomial last); `first_pol_` stops
// after it. A basis holding a constant gives {1}; a basis in one variable gives its own minimal
// polynomial, that is itself (the staircase of `staircase__` is then the powers below its degree).
// The shared zero-dimension check refuses a positive-dimensional basis (fatal; callers that must
// not end ask `zero_dim_ORDERING__...` first). A pivot that vanishes modulo one prime only is the
// fatal error of `inv`. The normal set, the blocks, x_proj and every intermediate normal form are
// given back at the end; the residue heap keeps the matrix's values (callers release it with
// marks).
//
// Tests: `tests/algorithms/degree_to_lex_test.cpp` (katsura-3/4 with one and two primes,
// cyclic-5, four-points and fat-point against the lexicographic fixtures; random systems against
// the reference Groebner tests; marks, timing lines, null results, the give-backs, the refusal).
// Benchmark: `ordering_bench.cpp` (katsura-6 and cyclic-5, one prime).
#pragma once

#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_biglexp_vgf.h"

/// The change of ordering of G (made monic in place): main < 0 is the last variable;
/// all_coordinates 0 gives the minimal polynomial of the main variable alone, else the last
/// variable's minimal polynomial first, then x_k + g_k(x_(n-1)) for every standard variable x_k,
/// k from n - 2 down to 0; store 0 prints the first prime's results and answers null; bound is
/// the degree bound of the minimal-polynomial-only mode. A basis holding a constant answers the
/// list {1}; a prime at which no shape basis comes out answers null (see qov::ordering).
List_DMP__BigLexp__VGF compute_C_Mult_by_xi__BigDexp__VGF(List_DMP__BigDexp__VGF G, int main,
                                                          Boolean all_coordinates, Boolean store,
                                                          int bound);
/// The minimal polynomial of the last variable alone.
List_DMP__BigLexp__VGF compute_C_Mult_by_xn__BigDexp__VGF(List_DMP__BigDexp__VGF G);
/// The normal set of G, in increasing term order, one monomial a polynomial with coefficient 1.
List_DMP__BigDexp__VGF staircase__BigDexp__VGF(List_DMP__BigDexp__VGF G);
/// The normal set and the matrix of multiplication by the last variable on the Fortran printer
/// (one line per entry, or the host-script list under want_Olvex_output).
void generate_Mult_by_xn__BigDexp__VGF(List_DMP__BigDexp__VGF G);

/// The reduced lexicographic basis of the zero-dimensional degree basis G (made monic in place) by
/// FGLM I, no shape position needed, every working prime at once: the basis elements in the
/// reverse order of their discovery (the minimal polynomial of the last variable last); null for
/// an empty G, one variable (a warning) or a basis holding a constant. A basis that is not
/// zero-dimensional is fatal (zero_dim_ORDERING__... tells first).
List_DMP__BigLexp__VGF
degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(List_DMP__BigDexp__VGF G);
/// The minimal polynomial of the last variable alone (the first element FGLM I finds), or null.
DMP__BigLexp__VGF
first_pol_degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(List_DMP__BigDexp__VGF G);
/// G := its lexicographic basis, the degree basis given back; the handle then holds a list of
/// DMP__BigLexp__VGF.
void degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF_d(List_DMP__BigDexp__VGF& G);

/// The lexicographic family's variables (every caller passes (n, 0, 0)).
void set_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(unsigned n, unsigned b1, unsigned x);
/// Once per process, before any change of ordering: the lexicographic family, then the pools of
/// the normal-set blocks.
void init_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF();

/// 1 when a leading monomial is 1 or every variable has a pure power among the leading monomials.
int dimension0_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(List_DMP__BigDexp__VGF G);
/// The same test, its findings and the number of solutions written on the log stream.
int is_dim0_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(List_DMP__BigDexp__VGF G);
/// True when every entry of the package accepts G: a leading monomial is 1 or every variable has
/// a pure power (the entries end the process with an error otherwise). Callers that must not end
/// ask this first.
bool zero_dim_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(List_DMP__BigDexp__VGF G);

namespace qov::ordering {

/// What the last change of ordering found about its primes.
struct Outcome {
  bool bad_prime = false; ///< a prime gave no shape basis, or not the first prime's degrees
  int prime_index = -1;   ///< that prime's index in VGF::_prime
};
/// The outcome of the last compute_C_Mult_by_xi__BigDexp__VGF (reset at its start).
[[nodiscard]] Outcome last_outcome();

/// Called with each prime's matrix just before its sparse FGLM run (tests force failures with
/// it): the prime's index, D, the copy pairs, the dense rows and their residues (rows of S).
using RowsHook = void (*)(int prime_index, int d, int* sparse, int* nosp, unsigned* cfs);
void set_rows_hook(RowsHook hook);

/// Forgets the basis and normal set the unit keeps between calls, without giving them back (for
/// a caller that starts the pools over, such as a fuzz target whose run was cut mid-way).
void forget_unit_state();

} // namespace qov::ordering
