// The F4 loop of both builds: the inputs sorted, made monic and joined to the pair list and the
// basis; degree step after degree step the pairs of the smallest degree become one matrix whose
// new rows join the basis; then the minimal leading monomials and the final full reduction (in
// the affine column order).  The basis (the caller's array, capacity 100000) and the new
// polynomials survive; the work memory of each step is cut back to its mark in zone Z1.
#pragma once

#include "engine/core/dpol.h"

#include <cstdint>

namespace qov {

/// The reduced basis of the n inputs (reordered, marked as inputs; zero inputs are dropped and
/// every input is first made homogeneous in the extra slot, sharing no record it changes) into
/// result; the CPU seconds go to *time.  Answers the count, 0 for no inputs or an interrupt.
template <EngineBuild B>
[[nodiscard]] std::uint32_t gbasis(Dpol<B>** inputs, std::uint32_t n, Dpol<B>** result,
                                   double* time);

/// Makes f homogeneous in the extra slot and answers its largest total degree.  Terms below it
/// get new records, so that a record shared with another polynomial (as in the results of an
/// earlier computation) is never changed.
template <EngineBuild B> std::uint32_t homogenise_input(Dpol<B>* f);

/// Keeps, in order and packed to the front, the polynomials free of the first var_second_block
/// variables; prints "\nRestriction a %u pols\n" unless quiet.  Answers the new count.
template <EngineBuild B>
[[nodiscard]] std::uint32_t restriction(Dpol<B>** array, std::uint32_t count);

/// 1 when the leading monomial of one of the count polynomials, read with its extra slot 0,
/// divides the leading monomial of f.
template <EngineBuild B>
[[nodiscard]] int is_reducible(const Dpol<B>* f, Dpol<B>* const* array, std::uint32_t count);

/// Cuts f down to its leading terms that agree with its leading monomial on the first block;
/// answers f (nothing calls it).
template <EngineBuild B> Dpol<B>* coeff_Dpol(Dpol<B>* f);

} // namespace qov
