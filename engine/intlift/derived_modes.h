// The integer build's derived modes (compute codes 2 to 9): from a degrevlex basis modulo the
// primes of a pass, the lexicographic shape basis and its RR form, the minimal polynomial of the
// last variable, normal forms of extra polynomials and the two radical strategies.  The change of
// ordering and the normal forms are done by the Wz system (core/wz_bridge.h); the driver lifts
// the per-prime results like a plain basis.
#pragma once

#include "engine/core/dpol.h"

#include <cstdint>

namespace qov {

/// The derived modes' switches (0 at load): the build's own, not the Wz flags of the same names.
/// They outlive memory resets; the driver sets them per compute code before each pass.
struct DerivedSwitches {
  int want_radical_strateg1 = 0; ///< the minimal polynomial's normal form is added, then again
  int want_add_equations = 0;    ///< code 7: the normal forms are added and the basis recomputed
  int want_rr = 0;               ///< carried: the RR form inside the F4 loop (never asked here)
  int want_Lexico = 0;           ///< carried: a lexicographic F4 run (never asked here)
};
inline constinit DerivedSwitches g_derived{};

/// Runs one derived mode modulo the primes of the pass: the basis of the n polynomials of system
/// (compute_basis set) or the system itself, then
/// - with radical strategy 1 on, or with no extra polynomials while the basis is computed and
///   want_add_equations is off, the change of ordering (the minimal polynomial alone with
///   minpoly_only; square-free with sqfr) and, unless minpoly_only, the RR form; strategy 1 adds
///   the normal form of the square-free minimal polynomial, divided by the n_extra extra
///   polynomials, to the basis and changes the ordering of the recomputed basis;
/// - otherwise the normal forms of the extra polynomials: multiplier and normal form of each
///   (want_add_equations off), or the basis recomputed with the normal forms added.
/// It swaps zones 1 and 2 and works in one block of variables, sorting the system's terms into
/// that order (they may come in the caller's block order or, staged by an earlier derived mode,
/// lexicographically).  The change of ordering leaves out a variable that leads a linear element
/// of the degree basis; its polynomial is made from that element.
/// The caller's zones, marks, first block and layout are put back (also when an error unwinds);
/// the results are copied out (into Z3, then, after the cuts, into the current zone) first. Answers
/// their number; the CPU seconds of the basis computations are added to *time.
std::uint32_t gbasis_universal_cmd(Dpol<IntBuild>** system, std::uint32_t n,
                                   Dpol<IntBuild>** results, Dpol<IntBuild>** extra,
                                   std::uint32_t n_extra, double* time, int sqfr, int minpoly_only,
                                   int compute_basis);

/// Rewrites the h results of a lexicographic shape basis in place into its RR form, modulo each
/// prime of the pass: f(x_n) stays; every other c x_k + t(x_n) becomes c x_k + t f'/d mod f (a term
/// present when its coefficient is non-zero modulo some prime).  The unit ideal {1} is left as it
/// is.  No univariate result is the fatal error "Cannot find the univariate polynomial !\n", a tail
/// that f does not reduce "Pas une base reduite\n".
void apply_rr(Dpol<IntBuild>** results, std::uint32_t h);

/// Compute codes 2 to 9 of the driver on the n inputs of a pass (nb the option _nb, within 0..n):
/// sets the modes' switches and calls gbasis_universal_cmd with the code's arguments.  Codes 6
/// and 7 stay in the normal-form branch even with no extra polynomial (nb = 0): code 6 answers no
/// result (the normal forms of nothing) and code 7 the reduced basis of the system, never the
/// square-free minimal polynomial a change of ordering would give.
std::uint32_t derived_mode(std::int32_t code, std::uint32_t nb, Dpol<IntBuild>** inputs,
                           std::uint32_t n, Dpol<IntBuild>** results, double* time);

} // namespace qov
