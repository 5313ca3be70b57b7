// Reduced matrix rows turned back into engine polynomials, and the fixed-name entry of the row
// reduction (Qov_int_LINEAR_solve) that hands its new rows over as polynomials.  A bad prime of
// the reduction (a different leading column, or a row vanishing modulo a later prime) is fatal,
// unless the multi-modular driver traps it for the pass (bad_prime.h).
#pragma once

#include "engine/core/dpol.h"
#include "engine/core/hash_table.h"
#include "engine/core/matrix_row.h"

#include <cstdint>

namespace qov {

/// A new Dpol in the current zone holding a reduced coded row: id, flags and term count from the
/// row, a copy of each of its nprimes arrays, and for term t the monomial numbered
/// i - position t in the matrix's monomial table (i = C - the row's first column). No id is
/// drawn from the polynomial counter.
template <EngineBuild B>
[[nodiscard]] Dpol<B>* clone_lzw_ALGO_Dpol(const MatrixRowRecord<B>& row, Table_de_Recherche* table,
                                           std::int32_t i, std::uint32_t nprimes);

} // namespace qov

extern "C" {
/// Row-reduces the matrix modulo the primes of the current batch and writes the new rows as
/// polynomials to out (room for M); returns their number, 0 after an interrupt.
std::int32_t Qov_int_LINEAR_solve(qov::MatrixRowRecord<qov::IntBuild>** rows, std::int32_t R,
                                  std::int32_t C, std::int32_t M, qov::Dpol<qov::IntBuild>** out,
                                  qov::Table_de_Recherche* table);
std::int32_t Qov_LINEAR_solve(qov::MatrixRowRecord<qov::ModpBuild>** rows, std::int32_t R,
                              std::int32_t C, std::int32_t M, qov::Dpol<qov::ModpBuild>** out,
                              qov::Table_de_Recherche* table);
qov::Dpol<qov::IntBuild>*
Qov_int_clone_lzw_ALGO_Dpol(const qov::MatrixRowRecord<qov::IntBuild>* row,
                            qov::Table_de_Recherche* table, std::int32_t i);
qov::Dpol<qov::ModpBuild>* Qov_clone_lzw_ALGO_Dpol(const qov::MatrixRowRecord<qov::ModpBuild>* row,
                                                   qov::Table_de_Recherche* table, std::int32_t i);
/// Do nothing in this system.
void Qov_int_info_count_lzw();
void Qov_info_count_lzw();
}
