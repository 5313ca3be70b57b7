// Trace printers of both builds: monomials (names from the interface's Liste_variables, the
// homogenising slot printed as "?"), residues, monomial-table entries and where an address lies
// in the zones.  They write through the build's output writer; the locator through the
// progress channel.  The printer switches of each build live here.
#pragma once

#include "engine/base/build.h"
#include "engine/core/expos.h"
#include "engine/core/hash_table.h"

#include <cstdint>

namespace qov {

/// Printer switches and size statistics of one build.
template <EngineBuild B> struct PrintState {
  std::int32_t Qov_want_raw_output = 0; ///< raw residue vectors (the drivers set and clear it)
  std::int32_t Qov_want_mods = 0;       ///< prime field: residues above p/2 as negatives
  std::int32_t want_output_is_bad = 0;  ///< set when a printed coefficient did not lift
  const char* pending = nullptr;        ///< text the secure printer writes before a polynomial
  double Qov_int_taille_maxi = 0;       ///< largest size estimate of a printed fraction part
  double Qov_int_local_taille_maxi = 0; ///< the same for the current polynomial
};
template <EngineBuild B> inline constexpr PrintState<B>& g_print = g_engine<B>.print;

/// Formats through build B's output writer.
template <EngineBuild B>
void print_out(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// A monomial: the factors name or name^e of its non-zero slots 0..n joined by "*"; "1" when
/// there is none, for a null monomial or before any layout.  headed: monomial is a headed
/// record, else its exponent words.
template <EngineBuild B> void see_Expos2(const void* monomial, bool headed);
template <EngineBuild B> void see_Expos(const Expos<B>* monomial);
/// The monomial of code i of the table.
template <EngineBuild B> void see_Expos_Table(std::uint32_t i, const Table_de_Recherche* table);
/// "%u" with the residue, except for 1 while raw output is off; answers whether it wrote.
template <EngineBuild B> bool see_Dom(std::uint32_t residue);
/// For each zone position and each owned slot (from 1) whose block holds address:
/// "find pointer in zone Z%d at slot %d ", then the zone numbers in positions 1, 2 and 3.
template <EngineBuild B> void rechercher_pointer(const void* address);

} // namespace qov

extern "C" {
void Qov_int_see_Expos_Table(std::uint32_t i, const qov::Table_de_Recherche* table);
void Qov_see_Expos_Table(std::uint32_t i, const qov::Table_de_Recherche* table);
void Qov_int_rechercher_pointer(const void* address);
void Qov_rechercher_pointer(const void* address);
}
