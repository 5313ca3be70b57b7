// The row reduction with its further primes reduced several at a time (qov::g_prime_group)
// against the one-prime kernel (width 1): the same new rows, the same errors and warnings in the
// same order, on random matrices over batches of 1, 2, 3, 8 and 32 word primes from both ends of
// the prime table, with residues that vanish modulo some primes only.
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "engine/host/glue.h"
#include "olvex/harness.h"
#include "tests/engine/row_matrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using qov::IntBuild;
using qov_test::NewRow;
using qov_test::RowMatrix;
using qov_test::RowSpec;

/// The outcome of one reduction: the new rows, or the error raised.
struct Outcome {
  std::int32_t count = 0;
  std::vector<NewRow> rows;
  bool raised = false;
  std::string error;
};

bool same_rows(const std::vector<NewRow>& a, const std::vector<NewRow>& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t j = 0; j < a.size(); ++j)
    if (a[j].first_column != b[j].first_column || a[j].key != b[j].key ||
        a[j].columns != b[j].columns || a[j].residues != b[j].residues)
      return false;
  return true;
}

class RowReduceGroups : public testing::Test {
protected:
  void SetUp() override {
    qov_test::ensure_engine_memory();
    Qov_int_want_state_percent = 0;
    simul_write = 1;
    Qov_int_reset_simulation();
  }
  void TearDown() override {
    qov::g_prime_group<IntBuild> = qov::kDefaultPrimeGroup;
    Qov_int_want_state_percent = 1;
    Qov_int_stop_immediately_semaphore = 0;
    simul_write = 1;
  }

  static Outcome run(RowMatrix<IntBuild>& m, std::uint32_t width) {
    qov::g_prime_group<IntBuild> = width;
    Outcome o;
    const qov::Mark before = qov_test::zone_mark<IntBuild>();
    const auto r = olvex::call_direct([&] { o.count = m.run(o.rows); });
    o.raised = r.raised;
    o.error = r.error;
    if (!o.raised) {
      EXPECT_TRUE(qov_test::same_mark(before, qov_test::zone_mark<IntBuild>()))
          << "work memory not given back at width " << width;
    }
    return o;
  }

  /// Every width against width 1 on m; answers the reference outcome.
  static Outcome expect_widths_agree(RowMatrix<IntBuild>& m) {
    const Outcome want = run(m, 1);
    for (std::uint32_t width : {2u, 3u, 4u, 8u}) {
      SCOPED_TRACE(testing::Message() << "width " << width);
      const Outcome got = run(m, width);
      EXPECT_EQ(got.raised, want.raised);
      EXPECT_EQ(got.error, want.error);
      EXPECT_EQ(got.count, want.count);
      EXPECT_TRUE(same_rows(got.rows, want.rows));
    }
    return want;
  }
};

struct Batch {
  std::size_t n;
  bool top;
};
const Batch kBatches[] = {{1, true}, {2, false}, {3, true},  {8, false},
                          {8, true}, {32, true}, {32, false}};

TEST_F(RowReduceGroups, RandomMatricesGiveTheRowsOfTheOnePrimeKernel) {
  struct Case {
    const char* name;
    std::int32_t columns, reducers, to_reduce;
    double density;
  };
  const Case cases[] = {
      {"tiny", 4, 1, 3, 0.5},
      {"square", 40, 20, 30, 0.2},
      {"more rows than columns", 30, 10, 45, 0.3},
      {"sparse and wide", 400, 200, 60, 0.02},
      {"long runs", 120, 40, 40, 0.9},
  };
  const unsigned seed = 5150;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  for (const Batch b : kBatches) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << b.n << (b.top ? " largest " : " smallest ") << c.name);
      RowMatrix<IntBuild> m(c.columns, qov_test::word_primes(b.n, b.top));
      qov_test::fill_random(m, gen, c.reducers, c.to_reduce, c.density);
      const Outcome want = expect_widths_agree(m);
      ASSERT_FALSE(want.raised) << want.error;
      m.expect_matches_reference(want.rows);
    }
  }
}

// Residues drawn per prime from {0, 1, 2}: rows vanish, lose their leading column or gain terms
// modulo some primes only, so most matrices end in a bad-prime error, which must be the one-prime
// kernel's (same text, same prime), and the others must give its rows, zero residues included.
TEST_F(RowReduceGroups, ResiduesVanishingModuloSomePrimesGiveTheSameOutcome) {
  const unsigned seed = 5151;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  int raised = 0, returned = 0;
  for (const Batch b : kBatches) {
    const auto primes = qov_test::word_primes(b.n, b.top);
    for (int rep = 0; rep < 40; ++rep) {
      SCOPED_TRACE(testing::Message() << b.n << (b.top ? " largest #" : " smallest #") << rep);
      const std::int32_t C = 6 + static_cast<std::int32_t>(gen() % 10);
      RowMatrix<IntBuild> m(C, primes);
      for (int r = 0; r < 4 + static_cast<int>(gen() % 8); ++r) {
        RowSpec s;
        s.to_reduce = gen() % 3 != 0;
        for (std::int32_t c = 1 + static_cast<std::int32_t>(gen() % C); c <= C; ++c)
          if (s.columns.empty() || gen() % 2)
            s.columns.push_back(c);
        for (std::size_t k = 0; k < primes.size(); ++k) {
          std::vector<std::uint64_t> res{1};
          for (std::size_t t = 1; t < s.columns.size(); ++t)
            res.push_back(gen() % (k == 0 ? 3 : 4) == 0 ? 0 : 1 + gen() % 2);
          s.residues.push_back(res);
        }
        if (!s.to_reduce) // a shared pattern keeps more matrices free of errors
          s.residues.assign(primes.size(), s.residues[0]);
        m.add(std::move(s));
      }
      const Outcome want = expect_widths_agree(m);
      if (want.raised)
        ++raised;
      else
        ++returned;
    }
  }
  EXPECT_GT(raised, 20);
  EXPECT_GT(returned, 20);
}

TEST_F(RowReduceGroups, TheFirstBadPrimeInBatchOrderIsReported) {
  // Reducer (col 1: 1, col 2: 1, col 3: 1); the row (1, 3, 2) keeps (2, 1) after it; (1, 1, 2)
  // loses its leading column, (1, 1, 1) vanishes. The first bad prime of the batch names the
  // error even when a later prime of its group (or an earlier group) differs otherwise.
  const auto primes = qov_test::word_primes(8, false);
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::vector<std::uint64_t>>> bad; // prime index, row
    std::string error;
  };
  const std::vector<Case> cases = {
      {"second prime of the second group vanishes",
       {{6, {1, 1, 1}}},
       "Bad prime number bp=" + std::to_string(primes[6]) + "\n"},
      {"a moved lead before a vanishing row in one group",
       {{2, {1, 1, 2}}, {3, {1, 1, 1}}},
       "Cas complique line 1 for p[2]=" + std::to_string(primes[2]) + "\n"},
      {"a vanishing row before a moved lead",
       {{1, {1, 1, 1}}, {7, {1, 1, 2}}},
       "Bad prime number bp=" + std::to_string(primes[1]) + "\n"},
      {"the last prime only", {{7, {1, 1, 2}}},
       "Cas complique line 1 for p[7]=" + std::to_string(primes[7]) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowMatrix<IntBuild> m(3, primes);
    m.add(RowSpec{false, 0, {1, 2, 3}, std::vector<std::vector<std::uint64_t>>(8, {1, 1, 1})});
    std::vector<std::vector<std::uint64_t>> row(8, {1, 3, 2});
    for (const auto& [k, r] : c.bad)
      row[k] = r;
    m.add(RowSpec{true, 0, {1, 2, 3}, row});
    const Outcome want = expect_widths_agree(m);
    EXPECT_TRUE(want.raised);
    EXPECT_EQ(want.error, c.error);
  }
}

TEST_F(RowReduceGroups, AReplayGivesTheSameRowsAtEveryWidth) {
  // The further primes of a replayed row read the first prime's trace entry.
  std::mt19937 gen(78);
  const auto primes = qov_test::word_primes(8, true);
  RowMatrix<IntBuild> m(50, primes);
  qov_test::fill_random(m, gen, 20, 50, 0.1);
  std::vector<NewRow> first;
  simul_write = 1;
  Qov_int_reset_simulation();
  qov::g_prime_group<IntBuild> = 1;
  const std::int32_t n = m.run(first);
  ASSERT_GT(n, 0);
  simul_write = 0;
  for (std::uint32_t width : {1u, 4u, 8u}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    Qov_int_reset_simulation();
    const Outcome got = run(m, width);
    EXPECT_FALSE(got.raised) << got.error;
    EXPECT_TRUE(same_rows(got.rows, first));
  }
}

TEST_F(RowReduceGroups, AnInterruptStopsEveryWidth) {
  std::mt19937 gen(3);
  RowMatrix<IntBuild> m(40, qov_test::word_primes(8, true));
  qov_test::fill_random(m, gen, 10, 20, 0.3);
  for (std::uint32_t width : {1u, 3u, 4u, 8u}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    Qov_int_stop_immediately_semaphore = 1;
    const Outcome got = run(m, width);
    EXPECT_FALSE(got.raised);
    EXPECT_EQ(got.count, 0);
    EXPECT_TRUE(got.rows.empty());
  }
}

} // namespace
