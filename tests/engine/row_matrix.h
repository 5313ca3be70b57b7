// Test fixture for the row reduction: matrices given as rows of (column, integer coefficient)
// or of explicit residues per prime, turned into the engine's coded row records, reduced, and
// compared with the dense reduced row-echelon form modulo each prime.
#pragma once

#include "engine/core/engine_state.h"
#include "engine/core/row_reduce.h"
#include "engine/core/zones.h"
#include "tests/support/dense_echelon.h"
#include "tests/support/word_primes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace qov_test {

/// The zone slot tables of both builds (other suites reset all engine memory).
/// A block size of 1 MB keeps the zones' "INCREASE HEAP" notice out of the texts under test.
inline void ensure_engine_memory() {
  for (qov::ZoneState* s : {&qov::g_zones<qov::IntBuild>, &qov::g_zones<qov::ModpBuild>})
    if (s->zone_memory_allocated < (1u << 20))
      s->zone_memory_allocated = 1u << 20;
  qov::make_slot_tables<qov::IntBuild>();
  qov::make_slot_tables<qov::ModpBuild>();
}

/// The current zone's mark, and whether two marks are the same state.
template <class B> qov::Mark zone_mark() {
  qov::Mark m;
  qov::save_gc_state<B>(m);
  return m;
}
inline bool same_mark(const qov::Mark& a, const qov::Mark& b) {
  return a.cur_garbages == b.cur_garbages && a.bignum_tas == b.bignum_tas &&
         a.bot_bignum_tas == b.bot_bignum_tas;
}

/// A row of a test matrix: ascending absolute columns and, per prime, one residue per column.
struct RowSpec {
  bool to_reduce = true;
  std::int32_t key = 0;
  std::vector<std::int32_t> columns;
  std::vector<std::vector<std::uint64_t>> residues; ///< [prime][term]
};

/// A new row handed back by the reduction, copied out of the engine's memory.
struct NewRow {
  std::int32_t first_column = 0;
  std::int32_t key = 0;
  std::int32_t to_reduce = 0;
  std::vector<std::int32_t> columns;                ///< absolute, ascending
  std::vector<std::vector<std::uint64_t>> residues; ///< [prime][term]
};

template <class B> class RowMatrix {
public:
  using Dom = typename B::Dom;
  using Row = qov::Row<B>;

  RowMatrix(std::int32_t columns, std::vector<std::uint32_t> primes)
      : C_(columns), primes_(std::move(primes)) {}

  std::int32_t columns() const { return C_; }
  const std::vector<std::uint32_t>& primes() const { return primes_; }

  /// A row from integer coefficients, reduced modulo each prime.
  void add_integer_row(bool to_reduce, const std::vector<std::int32_t>& columns,
                       const std::vector<std::int64_t>& coefficients) {
    RowSpec r;
    r.to_reduce = to_reduce;
    r.columns = columns;
    for (std::uint32_t p : primes_) {
      std::vector<std::uint64_t> res;
      for (std::int64_t c : coefficients) {
        const std::int64_t m = c % static_cast<std::int64_t>(p);
        res.push_back(static_cast<std::uint64_t>(m < 0 ? m + p : m));
      }
      r.residues.push_back(res);
    }
    add(std::move(r));
  }

  void add(RowSpec r) {
    r.key = r.to_reduce ? 100000 + static_cast<std::int32_t>(specs_.size())
                        : 1 + static_cast<std::int32_t>(specs_.size());
    specs_.push_back(std::move(r));
  }

  const std::vector<RowSpec>& specs() const { return specs_; }

  /// Replaces the residues of row i by values that do not vanish after any reduction.
  void spoil(std::size_t i) {
    for (auto& res : specs_[i].residues)
      for (auto& v : res)
        v = 1 + v % 7;
  }

  /// Fresh row records of the matrix, in the order given, for a caller that runs the reduction.
  std::vector<Row*>& records() {
    make_records();
    return order_;
  }

  /// Makes the row records (fresh each time) and runs the reduction.
  std::int32_t run(std::vector<NewRow>& out) {
    make_records();
    out.clear();
    std::int32_t M = 0;
    for (const RowSpec& s : specs_)
      M += s.to_reduce;
    out_ = &out;
    qov::NewRowSink<B> sink{this, &RowMatrix::take};
    return qov::linear_solve<B>(order_.data(), static_cast<std::int32_t>(order_.size()), C_, M,
                                primes_, sink);
  }

  /// Dense rows of the matrix modulo prime k (column c at index c - 1).
  DenseMatrix dense(std::size_t k) const {
    DenseMatrix m;
    for (const RowSpec& s : specs_) {
      std::vector<std::uint64_t> row(static_cast<std::size_t>(C_), 0);
      for (std::size_t t = 0; t < s.columns.size(); ++t)
        row[static_cast<std::size_t>(s.columns[t] - 1)] = s.residues[k][t];
      m.push_back(row);
    }
    return m;
  }

  /// The rows the reduction must return modulo prime k: the echelon rows whose pivot is not the
  /// first column of a reducer, by pivot column.
  DenseMatrix expected(std::size_t k) const {
    std::set<std::int32_t> reducer_columns;
    for (const RowSpec& s : specs_)
      if (!s.to_reduce)
        reducer_columns.insert(s.columns[0]);
    DenseMatrix kept;
    for (auto& row : reduced_row_echelon(dense(k), primes_[k]))
      if (!reducer_columns.count(leading_index(row) + 1))
        kept.push_back(row);
    return kept;
  }

  /// A new row modulo prime k as a dense row.
  std::vector<std::uint64_t> dense_of(const NewRow& r, std::size_t k) const {
    std::vector<std::uint64_t> row(static_cast<std::size_t>(C_), 0);
    for (std::size_t t = 0; t < r.columns.size(); ++t)
      row[static_cast<std::size_t>(r.columns[t] - 1)] = r.residues[k][t];
    return row;
  }

  /// Checks the new rows against the reference modulo every prime, and that their pattern holds
  /// exactly the columns non-zero modulo at least one prime.
  void expect_matches_reference(const std::vector<NewRow>& got) const {
    for (std::size_t k = 0; k < primes_.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "prime " << primes_[k]);
      const DenseMatrix want = expected(k);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t j = 0; j < got.size(); ++j) {
        EXPECT_EQ(dense_of(got[j], k), want[j]) << "new row " << j;
        EXPECT_EQ(got[j].first_column, leading_index(want[j]) + 1);
      }
    }
    for (const NewRow& r : got) {
      for (std::size_t t = 0; t < r.columns.size(); ++t) {
        bool some = false;
        for (std::size_t k = 0; k < primes_.size(); ++k)
          some = some || r.residues[k][t] != 0;
        EXPECT_TRUE(some) << "column " << r.columns[t] << " is zero modulo every prime";
      }
    }
  }

private:
  static void take(void* context, const Row& row, std::int32_t) {
    auto& self = *static_cast<RowMatrix*>(context);
    NewRow r;
    r.first_column = row.first_column;
    r.key = row.second_key;
    r.to_reduce = row.to_reduce;
    std::vector<qov::ColIndex> pos(static_cast<std::size_t>(row.span) + 1);
    const auto s = qov::decode_columns(row.code, row.code_items, pos.data());
    for (std::uint32_t t = 0; t < s; ++t)
      r.columns.push_back(row.first_column + static_cast<std::int32_t>(pos[t]));
    for (std::size_t k = 0; k < self.primes_.size(); ++k)
      r.residues.emplace_back(row.coefficients[k], row.coefficients[k] + s);
    self.out_->push_back(std::move(r));
  }

  void make_records() {
    const std::size_t n = specs_.size(), N = primes_.size();
    codes_.assign(n, {});
    arrays_.assign(n, {});
    pointers_.assign(n, std::vector<Dom*>(N, nullptr));
    records_.assign(n, Row{});
    order_.clear();
    for (std::size_t i = 0; i < n; ++i) {
      const RowSpec& s = specs_[i];
      std::vector<qov::ColIndex> rel;
      for (std::int32_t c : s.columns)
        rel.push_back(static_cast<qov::ColIndex>(c - s.columns[0]));
      codes_[i].resize(qov::code_bytes_bound(rel.size()) + 1);
      std::int32_t items = 0;
      qov::encode_columns<B>(rel, codes_[i].data(), items);
      arrays_[i].resize(N);
      for (std::size_t k = 0; k < N; ++k) {
        for (std::uint64_t v : s.residues[k])
          arrays_[i][k].push_back(static_cast<Dom>(v));
        pointers_[i][k] = arrays_[i][k].data();
      }
      Row& r = records_[i];
      r.code = codes_[i].data();
      r.origin[0] = 0;
      r.origin[1] = s.to_reduce;
      r.first_column = s.columns[0];
      r.span = C_ - s.columns[0] + 1;
      r.second_key = s.key;
      r.to_reduce = s.to_reduce;
      r.dense = 0;
      r.code_items = items;
      r.code_kind = qov::kCodeLzw;
      r.coefficients = pointers_[i].data();
      order_.push_back(&r);
    }
  }

  std::int32_t C_;
  std::vector<std::uint32_t> primes_;
  std::vector<RowSpec> specs_;
  std::vector<std::vector<std::uint8_t>> codes_;
  std::vector<std::vector<std::vector<Dom>>> arrays_;
  std::vector<std::vector<Dom*>> pointers_;
  std::vector<Row> records_;
  std::vector<Row*> order_;
  std::vector<NewRow>* out_ = nullptr;
};

/// A random sparse integer matrix in the shape of an F4 step: reducers with distinct, monic
/// leading columns and rows to reduce with leading coefficient 1.
template <class B>
void fill_random(RowMatrix<B>& m, std::mt19937& gen, std::int32_t reducers, std::int32_t to_reduce,
                 double density) {
  const std::int32_t C = m.columns();
  std::vector<std::int32_t> cols(static_cast<std::size_t>(C));
  for (std::int32_t c = 0; c < C; ++c)
    cols[static_cast<std::size_t>(c)] = c + 1;
  std::shuffle(cols.begin(), cols.end(), gen);
  std::uniform_real_distribution<double> coin(0, 1);
  std::uniform_int_distribution<std::int64_t> coef(-1000, 1000);
  auto tail = [&](std::int32_t first, std::vector<std::int32_t>& c, std::vector<std::int64_t>& v) {
    c = {first};
    v = {1};
    for (std::int32_t k = first + 1; k <= C; ++k) {
      if (coin(gen) < density) {
        const std::int64_t x = coef(gen);
        if (x != 0) {
          c.push_back(k);
          v.push_back(x);
        }
      }
    }
  };
  std::vector<std::int32_t> c;
  std::vector<std::int64_t> v;
  for (std::int32_t r = 0; r < reducers && r < C; ++r) {
    tail(cols[static_cast<std::size_t>(r)], c, v);
    m.add_integer_row(false, c, v);
  }
  for (std::int32_t r = 0; r < to_reduce; ++r) {
    tail(1 + static_cast<std::int32_t>(gen() % static_cast<unsigned>(C)), c, v);
    m.add_integer_row(true, c, v);
  }
}

} // namespace qov_test
