// The generic polynomial package, everything it holds: include this to call the generic code
// behind the fixed names (family_traits.h for the traits alone).
//
// One package of distributed polynomials, lists and lists of lists, written once as templates over
// an instance-traits struct `I` and instantiated three times:
//
// To add operations: write the generic template (a new header, included from `family.h`), add
// one entry per fixed name to `family_names.def`, and a line per name to
// `tests/families/names_test.cpp`. Per-family differences go into the traits, never into a copy.
//
// Ownership suffixes: `_dd` consumes both polynomials (the `mult_` products keep the second),
// `_d` rewrites its argument and answers the result, `copy_` and plain forms keep their arguments.
// A term owns its coefficient: residue-vector copies take a new vector per term.
//
// Pools take blocks of 50,000 term nodes (49,999 when the block start is realigned to 16) or of
// 500 cells or records through `Wz_int_Wz_malloc`/`Wz_Wz_malloc`; nothing is given back to the
// system. A fresh element links to the next take's element (the chaining guarantee), but every
// builder here writes its links. Taking from a pool that does not exist yet is fatal.
//
// `set_` with a new word count abandons the term free list; nodes of the old size must never be
// given back (callers that keep polynomials across it forget them).
//
// Pool-debug mode (`QOV_POOL_DEBUG`, on in the sanitizer build; switch `set_pool_debug` for
// tests): separately allocated, poisoned, tagged objects, freed when given back (the sanitizer
// then reports a stale use); a give-back to another pool or of another size is fatal; blocks,
// zones and chaining are then ignored. Blocks and live debug objects stay reachable for good.
//
// The staircase enumerates only bases with a pure power of every counted variable (the last
// one left out under `want_qhomogene`) or a leading monomial whose counted part is 1; `escalier_`,
// `escalier_block1_`, `nb_sol_dim0_` and `Preparation` refuse any other with "Error: Not a
// zero-dimensional basis in ..." and answer zero (all bits set for the count; nothing on `Lib`).
// `escalier_`, `escalier_block1_`, `calculer_nb_solutions_` and `Preparation` leave sentinel
// mode on; `is_dim0_` and `nb_sol_dim0_` read the list in the current mode. Zero polynomials
// in a basis have no leading term and are skipped. The enumeration `standard_monomials` reads the
// leading terms in the current mode unless told whether the list carries heads (the change of
// ordering's lists never do).
//
// Readers take what arrives as outside input: the coefficient and exponent lead words are
// checked (fatal otherwise), exponents are stored whole through the domain's checked store,
// residues are reduced, a zero term is left out, and a term that does not come after the last
// one read is merged rather than linked, so a read chain is always in term order. End of input
// is the channel's: every loop reads a word, and a read past the end is fatal.
//
// Only names with a family suffix (and the overloads told apart by their types) are external.
//
// No name collides: the globals every family names alike (`have_sentinelle`, `info_string`,
// `old_base`, ...) and the family-local routines live in the family state or namespace.
//
// The status handler `DMP__..._handler` is a pointer to `inter_info_...` that callers test for
// null; `WZ_MAX_COEF` outside 1 to 2^26 is refused with a warning and 600000 used.
//
// Taking from a pool that does not exist yet is fatal; in pool-debug mode so is a give-back of a
// node of another size. `creat_zone_` with less than one node answers the empty chain.
//
// The signed `rest_` follows a count of 0 or more as the unsigned one does; Boolean sorts keep
// equal elements in input order, integer sorts reverse them.
//
// Zero has no inverse in either coefficient kind ("not inversible for p=%u\n"), so `hMonic_`,
// `inv_scal_`, `content`, the non-monic reduction and the orbit sums never silently zero a
// polynomial. `inv_scal_` inverts its factor once.
//
// `coeff_(p)` of the lexicographic family is the coefficient in lm(p)'s first variable; the
// degree family's stays fatal, the prime-field one works by blocks. `escalier_block1_` of the
// residue-vector families takes all the variables as the first block.
//
// `mult_dd` loops over the terms of q (no recursion per term); `mul_dd` and `differentiate_d`
// give back every node they drop.
//
// The staircase entries refuse a basis without a pure power of every counted variable with
// "Error: Not a zero-dimensional basis in ..." instead of enumerating for ever; `is_dim0_` and
// `nb_sol_dim0_` read leading terms in the current sentinel mode. The report separates the
// residues of one coefficient by one blank.
//
// Readers check the lead words and store exponents whole, leave out zero terms one by one (not
// the whole polynomial) and merge terms that arrive out of order; `monom_raw_` refuses more
// residues than primes.
//
// `exquo_` steps with the normalised reduction, so the quotient by a non-monic first member is
// exact; `reduire_..._nonmonic` by a leading coefficient with a zero residue is the zero-inverse
// error.
//
// `de_homog_d` of a list sets the last variable to 1 whatever its second argument.
//
// `permut_..._d` gives variable perm[i] the old exponent of variable i, as the domains'
// permutations do, then sorts the terms again.
//
// `compact_..._d` hands a polynomial that the cyclic shift changes back unchanged with an error
// line (its passes would never end); an orbit whose multiplicity the prime divides is the
// zero-inverse error. The sample builders refuse a size beyond the domain's variables (error
// line, empty list: the dispatcher's cyclic request comes from a peer). A coefficient a small
// prime annuls (a power of two, a log's exponent difference) is left out, not stored;
// `sparse_dim_` gathers monomials by union, so a monomial met p times still counts once.
//
// The binomial analysis recurses as a loop (one round per rescaling), with the same trace.
//
// `random_List_` counts the monomials of degree at most d and the k polynomials over them before
// building anything: more than 2,000,000 terms in all is fatal, naming d, k and the variables.
//
// Tests: `tests/families/` (typed over the three families, `FamilyNames<I>`; the lexicographic
// family's own cases and the path of the change of ordering and the bridge in
// `lex_family_test.cpp`; the names callers use, with their types, in `names_test.cpp`).
#pragma once

#include "families/analysis.h"
#include "families/arith.h"
#include "families/elimination.h"
#include "families/family_traits.h"
#include "families/gather.h"
#include "families/host_arrays.h"
#include "families/lisp.h"
#include "families/lists.h"
#include "families/package.h"
#include "families/pool.h"
#include "families/reduce.h"
#include "families/report.h"
#include "families/samples.h"
#include "families/sort.h"
#include "families/staircase.h"
#include "families/symmetry.h"
#include "families/text.h"
#include "families/wire.h"
