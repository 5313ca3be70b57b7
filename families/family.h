// The generic polynomial package, everything it holds: include this to call the generic code
// behind the fixed names (family_traits.h for the traits alone). Polynomials, lists and lists of
// lists written once over an instance-traits struct I and instantiated three times (dmp_*.h);
// per-family differences go into the traits. Each family's state is one FamilyState<I>, so a
// reset is one assignment. Every header keeps the rules below its includes.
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

// Rules every header of the package keeps:
// - Ownership shows in the names: _dd consumes both polynomials (the mult_ products keep the
//   second), _d rewrites its argument and answers the result, copy_ and the plain forms keep
//   their arguments. A term owns its coefficient: residue-vector copies take a new vector per
//   term.
// - Zero has no inverse in either coefficient kind: making monic, inv_scal_, content, the
//   non-monic reduction and the orbit sums are fatal on a zero residue ("not inversible for
//   p=%u\n"), never a silently zeroed polynomial. A coefficient that the prime annuls (a power of
//   two, an exponent difference) is left out, never stored as a zero term.
// - Only names with a family suffix, and the overloads told apart by their types, are external.
//   The globals every family names alike (have_sentinelle, info_string, old_base, ...) and the
//   family-local routines live in the family state or namespace, so no name collides.
