// The ORDERING package of the integer build: the change of ordering of a zero-dimensional
// degrevlex basis over residue vectors to a lexicographic basis (in shape position through the
// sparse FGLM per working prime; without it by FGLM I, degree_to_lex.inc), the staircase, the
// matrix export, the zero-dimension tests and the set-up. Not re-entrant: the basis, the normal
// set and the builders are the unit's own state (ordering.cpp, with degree_to_lex.inc).
#pragma once

#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_biglexp_vgf.h"

/// The change of ordering of G (made monic in place) in shape position: the sparse FGLM for each
/// of the first K working primes (K = want_set_vectorize, 1 when negative, at most
/// size_of_vectors), the polynomials assembled after the last; a term is present when its residue
/// is non-zero modulo some prime, 0 at the others. A product whose normal form is zero (the main
/// variable a zero divisor) is a row of zeros. A prime at which the sparse FGLM gives up, or
/// whose result degrees differ from the first prime's, is a bad prime: "Change of ordering failed
/// modulo %u (a bad prime, or no shape position)" on the error stream, a null answer, and
/// qov::ordering::last_outcome() says which prime. main < 0 is the last variable; a main variable
/// other than the last gives the minimal polynomial alone (in x_main): with the coordinates it is
/// fatal, and so is a main variable beyond the last;
/// all_coordinates 0 gives the minimal polynomial of the main variable alone, else the last
/// variable's minimal polynomial first, then x_k + g_k(x_(n-1)) for every standard variable x_k,
/// k from n - 2 down to 0; store 0 prints the first prime's results and answers null; bound is
/// the degree bound of the minimal-polynomial-only mode. A basis holding a constant answers the
/// list {1}. Like every computing entry of the package, it first checks that each variable has a
/// pure power among the leading monomials (or that one is 1), else it is fatal ("The basis is
/// not zero-dimensional: no leading monomial is a power of x%u", the variable counted from 0);
/// callers that must not end ask zero_dim_ORDERING__... first. The normal set is the families'
/// enumeration over lists without heads; the previous call's goes back to the pool at the next.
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
/// an empty G, the list {1} for a basis holding a constant; a basis in one variable is its own
/// minimal polynomial. A basis that is not zero-dimensional is fatal (zero_dim_ORDERING__...
/// tells first). A pivot that vanishes modulo one prime only is the inverse's fatal error. It
/// gives back the normal set, its blocks and every intermediate normal form; the residue heap
/// keeps the matrix's values, which callers release with marks.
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

/// After a change of ordering: fatal ("The change of ordering was stopped by an interrupt: its
/// basis is not whole") where an interrupt (SIGUSR1) stopped it. The normal forms it is built
/// from stop where they are at a set want_interupt, and the lexicographic list it would answer
/// is another ideal's.
void refuse_interrupted_change();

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
