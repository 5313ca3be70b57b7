// The final reduction of a two-block basis with 32-bit exponents, for a basis whose matrix
// products pass the build's lanes (in an elimination order a reductor's tail may lie far above
// its head, while the reduced basis itself stays within 127).  The result is the matrix's: the
// reduced basis is unique.  Prime-field build only (one prime).
#pragma once

#include "engine/core/dpol.h"

#include <cstdint>

namespace qov {

/// Reduces each element's tail, in increasing order of the heads, by the elements reduced
/// before it, one monomial at a time from a heap of products, each product formed only when its
/// turn comes.  Reduces the minimal basis basis[0..count-1] (distinct heads, none dividing another;
/// the homogenising slot 0) and writes the reduced basis, monic, to out[0..count-1], heads
/// decreasing as the matrix gives them: new polynomials in zone Z2 with new ids, monomials from
/// the pool; out may be basis (every element is read before any is written).  Work memory in
/// Z1, not given back.  Answers count, or 0 after an interrupt.  An element that needs an
/// exponent above the build's limit is fatal_reduced_exponent.
template <EngineBuild B>
[[nodiscard]] std::uint32_t wide_full_reduction(Dpol<B>* const* basis, std::uint32_t count,
                                                Dpol<B>** out);

/// Test hook: every prime-field final reduction is wide_full_reduction, not the matrix (the two
/// are compared).  Off in normal use.
inline constinit bool g_wide_final_reduction = false;

/// The fatal "The reduced basis needs the exponent %u, above the %u that this build's monomials
/// hold\n" for a reduced basis with the exponent e.
template <EngineBuild B> [[noreturn]] void fatal_reduced_exponent(std::uint32_t e);

} // namespace qov
