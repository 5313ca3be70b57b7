// Export of reduced rows as Dpol records, and the row reduction's fixed-name entries.
#include "engine/core/row_export.h"

#include "engine/core/column_code.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/row_reduce.h"

#include <cstring>
#include <span>

namespace qov {

// Turns reduced matrix rows into polynomial records. The fixed-name solve entries go through
// solve_into_polynomials, which runs linear_solve with a sink; the sink's callback passes each row
// it is handed to clone_lzw_ALGO_Dpol and stores the result in the caller's output array. The
// clone copies the residues of every prime and turns column positions back into monomials through
// the table's buckets. The table must therefore still hold the column numbering the matrix was
// built with, and the row's code and coefficients must list their terms in the same order.
template <EngineBuild B>
Dpol<B>* clone_lzw_ALGO_Dpol(const MatrixRowRecord<B>& row, Table_de_Recherche* table,
                             std::int32_t i, std::uint32_t nprimes) {
  using Dom = typename B::Dom;
  // The record's size needs the term count: one walk of the code counts, a second places.
  std::uint32_t s = 1;
  for_each_coded_column(row.code, row.code_items, [&](ColIndex) { ++s; });
  // Saved so that whatever new_dpol does to the counter is undone below: exporting a row uses up
  // no id, as the record takes the row's second_key.
  const std::uint32_t counter = g_poly_counter<B>;
  Dpol<B>* f = new_dpol<B>(s, nprimes);
  g_poly_counter<B> = counter; // the polynomial keeps its row's id
  f->id = static_cast<std::uint32_t>(row.second_key);
  f->new_flag = row.origin[1];
  f->row_flag = row.to_reduce;
  f->input_flag = row.origin[0];
  // One residue array per prime, each of s entries: the leading term first, then one for each
  // coded column.
  for (std::uint32_t k = 0; k < nprimes; ++k)
    std::memcpy(f->coefs()[k], row.coefficients[k], sizeof(Dom) * s);
  Bucket* buckets = table->buckets();
  auto monomial = [&](ColIndex position) {
    // Buckets count columns from the right. With 10 columns and a first column of 3, i is 7:
    // position 0 gives bucket 7 and position 2, matrix column 5, gives bucket 5. A position must
    // stay below the row's span, or the index would fall to 0 or wrap.
    const auto z = static_cast<std::uint32_t>(i - static_cast<std::int32_t>(position));
    ExpoWord* words = buckets[buckets[z].codes_bucket].monomial;
    return expos_of<B>(words);
  };
  std::uint32_t t = 0;
  // The leading column is not in the code, so it is placed by hand; this is also why the count s
  // starts at 1.
  f->monomials[t++] = monomial(0);
  for_each_coded_column(row.code, row.code_items,
                        [&](ColIndex position) { f->monomials[t++] = monomial(position); });
  return f;
}

namespace {

// State handed through linear_solve's untyped context pointer. The array behind out belongs to the
// caller and needs room for every row delivered, since take does not check a bound.
template <EngineBuild B> struct PolynomialOut {
  Dpol<B>** out;
  Table_de_Recherche* table;
  std::uint32_t nprimes;
  std::int32_t made;

  static void take(void* context, const MatrixRowRecord<B>& row, std::int32_t columns) {
    auto& self = *static_cast<PolynomialOut*>(context);
    // Columns minus the row's first column is the bucket number of its leading term, from which
    // the clone counts down.
    self.out[self.made++] =
        clone_lzw_ALGO_Dpol<B>(row, self.table, columns - row.first_column, self.nprimes);
  }
};

template <EngineBuild B>
std::int32_t solve_into_polynomials(MatrixRowRecord<B>** rows, std::int32_t R, std::int32_t C,
                                    std::int32_t M, Dpol<B>** out, Table_de_Recherche* table) {
  const DomState<B>& dom = dom_state<B>;
  // The integer build exports as many residues per term as its current batch has primes; the other
  // build has a single prime.
  const auto nprimes = static_cast<std::uint32_t>(B::kInteger ? dom.vectorize : 1);
  PolynomialOut<B> sink{out, table, nprimes, 0};
  // The sink lives on this stack frame, so the callback may use it only while linear_solve runs.
  // The result is linear_solve's own return value, not the sink's made count.
  return linear_solve<B>(rows, R, C, M,
                         std::span<const std::uint32_t>(dom_memory<B>.Primes, nprimes),
                         NewRowSink<B>{&sink, &PolynomialOut<B>::take});
}

} // namespace

template Dpol<IntBuild>* clone_lzw_ALGO_Dpol<IntBuild>(const MatrixRowRecord<IntBuild>&,
                                                       Table_de_Recherche*, std::int32_t,
                                                       std::uint32_t);
template Dpol<ModpBuild>* clone_lzw_ALGO_Dpol<ModpBuild>(const MatrixRowRecord<ModpBuild>&,
                                                         Table_de_Recherche*, std::int32_t,
                                                         std::uint32_t);

} // namespace qov

extern "C" {
std::int32_t Qov_int_LINEAR_solve(qov::MatrixRowRecord<qov::IntBuild>** rows, std::int32_t R,
                                  std::int32_t C, std::int32_t M, qov::Dpol<qov::IntBuild>** out,
                                  qov::Table_de_Recherche* table) {
  return qov::solve_into_polynomials<qov::IntBuild>(rows, R, C, M, out, table);
}

std::int32_t Qov_LINEAR_solve(qov::MatrixRowRecord<qov::ModpBuild>** rows, std::int32_t R,
                              std::int32_t C, std::int32_t M, qov::Dpol<qov::ModpBuild>** out,
                              qov::Table_de_Recherche* table) {
  return qov::solve_into_polynomials<qov::ModpBuild>(rows, R, C, M, out, table);
}

// Clones a single row outside a solve. The caller passes i ready computed, as the bucket number of
// the row's leading column.
qov::Dpol<qov::IntBuild>*
Qov_int_clone_lzw_ALGO_Dpol(const qov::MatrixRowRecord<qov::IntBuild>* row,
                            qov::Table_de_Recherche* table, std::int32_t i) {
  return qov::clone_lzw_ALGO_Dpol<qov::IntBuild>(
      *row, table, i, static_cast<std::uint32_t>(qov::dom_state<qov::IntBuild>.vectorize));
}

qov::Dpol<qov::ModpBuild>* Qov_clone_lzw_ALGO_Dpol(const qov::MatrixRowRecord<qov::ModpBuild>* row,
                                                   qov::Table_de_Recherche* table, std::int32_t i) {
  return qov::clone_lzw_ALGO_Dpol<qov::ModpBuild>(*row, table, i, 1);
}

void Qov_int_info_count_lzw() {}
void Qov_info_count_lzw() {}
}
