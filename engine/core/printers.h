// Trace printers of the engine: monomials with the variable names of the public interface
// (slot n, the homogenising variable, is named "?"), polynomials of the prime-field build, the
// integer build's raw residue form used by the F4 loop's verbose output, monomial-table entries
// and the zone search of an address.  Everything goes through the build's output writer except
// the zone search, which writes on the progress channel.
#pragma once

#include "engine/core/dpol.h"
#include "engine/core/expos.h"
#include "engine/core/hash_table.h"
#include "engine/core/trace_print.h" // see_Expos, see_Dom and the printer switches g_print
#include "qov_export.h"

#include <cstdint>

namespace qov {

/// The monomial whose exponent words are words ("1" for null).
template <EngineBuild B> void see_Expos2(const ExpoWord* words);
/// A polynomial: "f<id> = " and its terms (prime field: residues, optionally signed; integer
/// build: the raw residue vectors of the pass).
template <EngineBuild B> void see_Dpol(const Dpol<B>* f);

} // namespace qov

extern "C" {
/// The prime-field polynomial printer (the replay programs' display block calls it).
QOV_EXPORT void Qov_see_Dpol(qov::Dpol<qov::ModpBuild>* f);
/// The monomial of code base + i of the table (Qov_see_Expos_Table is with the trace printers).
void Qov_see_local_Expos(std::uint32_t i, qov::Table_de_Recherche* table, std::uint32_t base);
void Qov_int_see_local_Expos(std::uint32_t i, qov::Table_de_Recherche* table, std::uint32_t base);
}
