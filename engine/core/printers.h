// Polynomial trace printers used by the F4 loop's verbose output: "f<id> = " and the terms of a
// polynomial (prime field: residues, optionally signed; integer build: the lifting layer's
// printer), and the local form of a monomial-table entry.  Monomials, residues, table entries and
// the printer switches are in trace_print.h.
#pragma once

#include "engine/core/dpol.h"
#include "engine/core/hash_table.h"
#include "engine/core/trace_print.h"
#include "qov_export.h"

#include <cstdint>

namespace qov {

/// Build B's polynomial printer (the integer build's is defined by the lifting layer).
template <EngineBuild B> void see_Dpol(const Dpol<B>* f);

} // namespace qov

extern "C" {
/// The prime-field polynomial printer (the replay programs' display block calls it).
QOV_EXPORT void Qov_see_Dpol(qov::Dpol<qov::ModpBuild>* f);
/// The monomial of code base + i of the table.
void Qov_see_local_Expos(std::uint32_t i, const qov::Table_de_Recherche* table, std::uint32_t base);
void Qov_int_see_local_Expos(std::uint32_t i, const qov::Table_de_Recherche* table,
                             std::uint32_t base);
}
