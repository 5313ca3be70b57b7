// Trace printers of the integer build: residue vectors and polynomials printed raw or lifted to
// rationals (Chinese remaindering and reconstruction over the current batch), big-integer
// polynomials, univariate polynomials, and the size statistics of printed fractions; the printers
// shared with the prime-field build are core/trace_print.h.  Lifting while printing leaves
// nothing in the zones: each printer cuts zone Z1 back to its entry mark.
#pragma once

#include "engine/intlift/lift.h"

#include <cstdint>

namespace qov {

/// Raises the size statistics to the size estimate of value when larger.
void enregistre(const INT& value);
/// Raw: "<", "%lu " per residue, ">".  Otherwise the lifted value: "NYA", the integer or
/// "(num/den)".
void display_tab_dom(const std::uint32_t* residues, std::uint32_t count);
/// "f%d = " and the polynomial: raw residues, the secure form while want_secure is set, or the
/// lifted terms ("NYA" for a coefficient that does not lift, which sets want_output_is_bad).
void see_dpol(const IntDpol* poly);
/// The secure form: every coefficient lifted first; "NYA" and 0 when one does not lift.
int see_dpol_secure(const IntDpol* poly);
/// A polynomial with big-integer coefficients in the lifted form; "0" for no terms.
void see_dpol_int(const DpolInt* poly);
/// The univariate polynomial of the given degree in name, coefficient i being the count residues
/// at positions i, i + stride, ...; each term times monomial when one is given.  Also exported
/// under its C name (include/call_qov.h).
void display_univ(const std::uint32_t* coefficients, std::uint32_t degree, std::uint32_t stride,
                  std::uint32_t count, const char* name, const Expos<IntBuild>* monomial);

} // namespace qov

extern "C" {
struct sQov_Dpol; // Dpol_INT of the public header
/// The big-integer printer of the replay programs' display blocks (exported).
void see_Dpol_INT(sQov_Dpol* poly);
void Qov_int_display_tab_Dom(const std::uint32_t* residues, std::uint32_t count);
void Qov_int_see_Dpol(const qov::IntDpol* poly);
}
