// The engine's bridges to the Wz system (include/qov_wz.h): its polynomials handed over as
// plain arrays and the answers read back as new engine polynomials. A fatal error of the Wz layer
// ends only its call (the runtime's LibraryError); the bridge raises it as the host error of the
// build, with its message. A numerator the build's monomials cannot hold is refused, never handed
// back wrapped.
#pragma once

#include "engine/core/interface.h"

#include <cstdint>

namespace qov {

/// Starts the build's Wz layer once per process (it stays started across engine resets).
template <EngineBuild B> void lib_init();

/// The Hilbert series of the ideal of the m inputs' leading monomials: results[0] the numerator
/// as a polynomial in the first variable, results[1] the constant dimension + 2. Answers 2. A
/// numerator the build cannot hold is the host error "Hilbert numerator too large for this
/// build".
template <EngineBuild B>
std::uint32_t lib_hilbert_compute(InputPoly<B>* const* inputs, std::uint32_t m,
                                  InputPoly<B>** results);

/// The change of ordering of the reduced basis B of m (integer build, residues modulo the pass's
/// primes): results[0 .. h-1] the lexicographic basis in shape position (with minpoly_only the
/// minimal polynomial of the last variable alone; square-free with sqfr), bound the degree
/// estimate of the minimal polynomial (all ones: none). Answers h. A prime with no shape basis is
/// a bad prime of the pass; a basis that is not zero-dimensional is the host error.
std::uint32_t lib_fast_chg_order(Dpol<IntBuild>* const* B, std::uint32_t m,
                                 Dpol<IntBuild>** results, int sqfr, int minpoly_only,
                                 std::uint32_t bound);
/// lib_fast_chg_order, its CPU seconds into time.
std::uint32_t fast_chg_order(Dpol<IntBuild>* const* B, std::uint32_t m, Dpol<IntBuild>** results,
                             double* time, int sqfr, int minpoly_only, std::uint32_t bound);

/// The normal forms of the k polynomials P modulo the basis B of m (integer build, residues
/// modulo the pass's primes): results[2i] the multiplier and results[2i+1] the normal form of
/// P[i]. In univariate mode each P[i] is first divided exactly by the l polynomials L in turn and
/// reduced by descending degree in the last variable. Answers 2k.
std::uint32_t lib_normalForm(Dpol<IntBuild>* const* P, std::uint32_t k, Dpol<IntBuild>* const* B,
                             std::uint32_t m, Dpol<IntBuild>* const* L, std::uint32_t l,
                             bool univariate, Dpol<IntBuild>** results);
/// lib_normalForm without division.
std::uint32_t normalForm(Dpol<IntBuild>* const* P, std::uint32_t k, Dpol<IntBuild>* const* B,
                         std::uint32_t m, Dpol<IntBuild>** results);

/// Qov_int_hilbert / Qov_hilbert: the pools restored, the step switches of a basis set, the
/// call recorded, the bridge timed into *time.
template <EngineBuild B>
std::uint32_t hilbert(InputPoly<B>* const* inputs, std::uint32_t n, InputPoly<B>** results,
                      std::int32_t a, std::int32_t b, double* time, std::int32_t c);

} // namespace qov
