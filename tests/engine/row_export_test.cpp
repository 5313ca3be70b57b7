// Rows handed back as polynomials through the fixed-name entry of each build: ids and flags from
// the rows, residue arrays copied, monomials read from the matrix's monomial table, no id drawn.
#include "engine/core/dom.h"
#include "engine/core/row_export.h"
#include "engine/core/zones.h"
#include "tests/engine/row_matrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qov::ModpBuild;
using qov_test::RowMatrix;

/// A monomial table for C columns whose monomial numbered z is the fake record records[z]; the
/// code's-bucket links go through a permutation so that they are really followed.
struct FakeTable {
  explicit FakeTable(std::uint32_t columns)
      : storage((sizeof(qov::Table_de_Recherche) + (columns + 1) * sizeof(qov::Bucket)) / 8 + 1),
        records(columns, std::vector<qov::ExpoWord>(2, 0)) {
    table = reinterpret_cast<qov::Table_de_Recherche*>(storage.data());
    table->number = columns;
    table->prime = columns;
    qov::Bucket* b = table->buckets();
    for (std::uint32_t z = 0; z < columns; ++z) {
      const std::uint32_t home = (z * 7 + 3) % columns; // a permutation when gcd(7, C) = 1
      b[z].codes_bucket = home;
      b[home].monomial = records[z].data() + 1; // the words after the hash word
      records[z][1] = z;                        // the exponent word names the monomial
    }
  }
  std::vector<std::uint64_t> storage;
  std::vector<std::vector<qov::ExpoWord>> records;
  qov::Table_de_Recherche* table;
};

TEST(RowExport, NewRowsBecomePolynomialsWithTheirRowsIdsAndMonomials) {
  qov_test::ensure_engine_memory();
  Qov_want_state_percent = 0;
  std::uint32_t prime = 65521;
  std::uint32_t* saved = qov::dom_memory<ModpBuild>.Primes;
  qov::dom_memory<ModpBuild>.Primes = &prime;

  const std::int32_t C = 6;
  RowMatrix<ModpBuild> m(C, {prime});
  m.add_integer_row(false, {2, 4}, {1, 3});
  m.add_integer_row(true, {2, 3, 6}, {1, 2, 5}); // minus the reducer: 2x3 - 3x4 + 5x6
  m.add_integer_row(true, {1, 5}, {4, 4});
  FakeTable monomials(C);
  auto& rows = m.records();
  std::vector<qov::Dpol<ModpBuild>*> out(2, nullptr);
  const std::uint32_t counter = qov::g_poly_counter<ModpBuild>;
  ASSERT_EQ(Qov_LINEAR_solve(rows.data(), 3, C, 2, out.data(), monomials.table), 2);
  EXPECT_EQ(qov::g_poly_counter<ModpBuild>, counter);

  struct Want {
    std::uint32_t id;
    std::vector<std::int32_t> columns;
    std::vector<std::uint16_t> residues;
  };
  const std::uint16_t half = static_cast<std::uint16_t>((prime + 1) / 2);
  const std::vector<Want> want = {
      {100002, {1, 5}, {1, 1}},
      {100001,
       {3, 4, 6},
       {1, static_cast<std::uint16_t>(prime - 3 * half % prime),
        static_cast<std::uint16_t>(5u * half % prime)}},
  };
  for (std::size_t j = 0; j < want.size(); ++j) {
    SCOPED_TRACE(j);
    const qov::Dpol<ModpBuild>& f = *out[j];
    EXPECT_EQ(f.id, want[j].id);
    EXPECT_EQ(f.new_flag, 1);
    EXPECT_EQ(f.row_flag, 1);
    EXPECT_EQ(f.input_flag, 0);
    ASSERT_EQ(f.nb, want[j].columns.size());
    for (std::uint32_t t = 0; t < f.nb; ++t) {
      EXPECT_EQ(f.coefs()[0][t], want[j].residues[t]) << t;
      // Column c holds the monomial numbered C - c.
      const auto* record = reinterpret_cast<const qov::ExpoWord*>(f.monomials[t]);
      EXPECT_EQ(record[1], static_cast<qov::ExpoWord>(C - want[j].columns[t])) << t;
    }
  }
  qov::dom_memory<ModpBuild>.Primes = saved;
  Qov_want_state_percent = 1;
}

} // namespace
