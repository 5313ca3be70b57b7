// Row reduction against a dense reduced row-echelon form modulo each prime: random sparse
// matrices in both builds, constructed matrices where a coefficient vanishes modulo some primes
// only, the bad-prime errors, the trace written then replayed, interrupts and the options; and
// every width of the prime groups against the one-prime kernel.
#include "engine/base/glue.h"
#include "engine/core/dom.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "olvex/harness.h"
#include "tests/engine/row_matrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using qov::IntBuild;
using qov::ModpBuild;
using qov_test::NewRow;
using qov_test::RowMatrix;
using qov_test::RowSpec;

/// Quiet progress, no replay, a clean trace; restores the defaults afterwards.
class RowReduce : public testing::Test {
protected:
  void SetUp() override {
    qov_test::ensure_engine_memory();
    Qov_int_want_state_percent = Qov_want_state_percent = 0;
    simul_write = 1;
    Qov_int_reset_simulation();
  }
  void TearDown() override {
    Qov_int_want_state_percent = Qov_want_state_percent = 1;
    Qov_int_want_aggressive = Qov_int_want_aggressive2 = 0;
    Qov_want_aggressive = Qov_want_aggressive2 = 0;
    Qov_int_want_no_renorm_cste = Qov_want_no_renorm_cste = 0;
    Qov_int_want_ignore_simulin = 0;
    Qov_int_stop_immediately_semaphore = 0;
    simul_write = 1;
  }
};

struct RandomCase {
  const char* name;
  std::int32_t columns, reducers, to_reduce;
  double density;
};

const RandomCase kRandomCases[] = {
    {"tiny", 4, 1, 3, 0.5},
    {"square", 40, 20, 30, 0.2},
    {"more rows than columns", 30, 10, 45, 0.3},
    {"sparse and wide", 600, 300, 120, 0.01},
    {"long runs", 300, 100, 80, 0.9},
    {"no reducers", 50, 0, 20, 0.2},
};

template <class B>
void check_random(const std::vector<std::uint32_t>& primes, unsigned seed, int repeats) {
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  for (const RandomCase& c : kRandomCases) {
    for (int rep = 0; rep < repeats; ++rep) {
      SCOPED_TRACE(testing::Message() << c.name << " #" << rep);
      RowMatrix<B> m(c.columns, primes);
      qov_test::fill_random(m, gen, c.reducers, c.to_reduce, c.density);
      std::vector<NewRow> got;
      const qov::Mark before = qov_test::zone_mark<B>();
      const std::int32_t n = m.run(got);
      const qov::Mark after = qov_test::zone_mark<B>();
      EXPECT_EQ(n, static_cast<std::int32_t>(got.size()));
      EXPECT_TRUE(qov_test::same_mark(before, after)) << "work memory not given back";
      m.expect_matches_reference(got);
      for (const NewRow& r : got)
        EXPECT_EQ(r.to_reduce, 1);
    }
  }
}

// The row order of the reduction against the plain Shell sort it replaces: first column
// descending, then second key ascending; with equal pairs the Shell sort's own order.
TEST_F(RowReduce, RowOrderIsThePlainShellSortsOrder) {
  using Row = qov::Row<ModpBuild>;
  const unsigned seed = 20261218;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  auto plain = [](std::vector<Row*>& v) {
    const auto n = static_cast<std::int32_t>(v.size());
    auto after = [](const Row* x, const Row* y) {
      return x->first_column < y->first_column ||
             (x->first_column == y->first_column && x->second_key > y->second_key);
    };
    for (std::int32_t g = n / 2; g > 0; g /= 2)
      for (std::int32_t i = g; i < n; ++i)
        for (std::int32_t j = i - g; j >= 0 && after(v[j], v[j + g]); j -= g)
          std::swap(v[j], v[j + g]);
  };
  for (const std::int32_t n : {0, 1, 2, 3, 64, 1000}) {
    for (const bool ties : {false, true}) {
      SCOPED_TRACE(testing::Message() << n << (ties ? " with equal pairs" : ""));
      std::vector<Row> rows(static_cast<std::size_t>(n));
      for (std::int32_t i = 0; i < n; ++i) {
        rows[static_cast<std::size_t>(i)].first_column = static_cast<std::int32_t>(gen() % 50);
        rows[static_cast<std::size_t>(i)].second_key =
            ties ? static_cast<std::int32_t>(gen() % 3) : i;
      }
      std::vector<Row*> want, got;
      for (Row& r : rows)
        want.push_back(&r);
      got = want;
      plain(want);
      const qov::Mark before = qov_test::zone_mark<ModpBuild>();
      qov::sort_rows<ModpBuild>(got.data(), n);
      qov::restore_gc_state<ModpBuild>(before);
      EXPECT_EQ(got, want);
    }
  }
}

TEST_F(RowReduce, RandomSparseMatricesModulo65521) {
  check_random<ModpBuild>({65521}, 1001, 4);
}

TEST_F(RowReduce, RandomSparseMatricesModuloTwoAndThree) {
  check_random<ModpBuild>({2}, 1002, 2);
  check_random<ModpBuild>({3}, 1003, 2);
}

TEST_F(RowReduce, RandomSparseMatricesModuloBatchesOfWordPrimes) {
  struct Batch {
    std::size_t n;
    bool top;
  };
  for (const Batch b : {Batch{1, true}, Batch{3, true}, Batch{8, false}, Batch{8, true}}) {
    SCOPED_TRACE(testing::Message() << b.n << (b.top ? " largest" : " smallest"));
    check_random<IntBuild>(qov_test::word_primes(b.n, b.top), 2000 + static_cast<unsigned>(b.n), 2);
  }
}

// The pivots' columns are decoded to 16 bits below 2^16 columns and to 32 bits from there:
// pivots on the first columns whose terms reach the last column (gaps of every code length and
// runs), and rows to reduce that need them, either side of the switch.
template <class B> void fill_wide(RowMatrix<B>& m, std::mt19937& gen) {
  const std::int32_t C = m.columns();
  std::uniform_int_distribution<std::int64_t> coef(1, 1000);
  for (std::int32_t r = 0; r < 14; ++r) {
    const bool reduce = r >= 8;
    const std::int32_t first = reduce ? 1 + r % 3 : 1 + r;
    std::vector<std::int32_t> c = {first};
    std::vector<std::int64_t> v = {1};
    for (std::int32_t k = first + 1; k <= C; ++k) {
      const bool run = k > C - 300 && k <= C - 150;
      if (run || k == first + 2 + r || k == C || gen() % 2000 == 0) {
        c.push_back(k);
        v.push_back(coef(gen));
      }
    }
    m.add_integer_row(reduce, c, v);
  }
}

TEST_F(RowReduce, WideMatricesEitherSideOfSixteenBitColumns) {
  std::printf("seed %u\n", 1010u);
  std::mt19937 gen(1010);
  for (const std::int32_t columns : {65535, 65536, 70001}) {
    SCOPED_TRACE(columns);
    {
      RowMatrix<ModpBuild> m(columns, {65521});
      fill_wide(m, gen);
      std::vector<NewRow> got;
      EXPECT_GT(m.run(got), 0);
      m.expect_matches_reference(got);
    }
    {
      RowMatrix<IntBuild> m(columns, qov_test::word_primes(2, true));
      fill_wide(m, gen);
      std::vector<NewRow> got;
      EXPECT_GT(m.run(got), 0);
      m.expect_matches_reference(got);
    }
  }
}

TEST_F(RowReduce, EmptyAndVanishingMatricesGiveNothing) {
  const auto primes = qov_test::word_primes(2, true);
  RowMatrix<IntBuild> none(5, primes);
  none.add_integer_row(false, {1, 3}, {1, 4});
  std::vector<NewRow> got;
  EXPECT_EQ(none.run(got), 0);
  // Two rows to reduce that are multiples of the reducer.
  RowMatrix<IntBuild> zero(5, primes);
  zero.add_integer_row(false, {1, 3}, {1, 4});
  zero.add_integer_row(true, {1, 3}, {1, 4});
  zero.add_integer_row(true, {1, 3}, {1, 4});
  const qov::Mark before = qov_test::zone_mark<IntBuild>();
  EXPECT_EQ(zero.run(got), 0);
  EXPECT_TRUE(qov_test::same_mark(qov_test::zone_mark<IntBuild>(), before));
}

TEST_F(RowReduce, OfTwoReducersOfOneColumnTheEarlierIsThePivot) {
  RowMatrix<ModpBuild> m(3, {65521});
  m.add_integer_row(false, {1, 2}, {1, 5}); // key 1: the pivot
  m.add_integer_row(false, {1, 3}, {1, 7}); // key 2: never used
  m.add_integer_row(true, {1, 2, 3}, {1, 1, 1});
  std::vector<NewRow> got;
  ASSERT_EQ(m.run(got), 1);
  // (1,1,1) - (1,5,0) = (0,-4,1), made monic: column 2 leads.
  EXPECT_EQ(got[0].columns, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(got[0].residues[0][1], qov::inv_Dom<ModpBuild>(65521 - 4, 65521));
}

TEST_F(RowReduce, BackSubstitutionClearsTheLeadingColumnsOfLaterRows) {
  // B is handled after A (smaller first column) and only then becomes the pivot of column 3,
  // where A has a coefficient.
  RowMatrix<ModpBuild> m(4, {65521});
  m.add_integer_row(false, {1, 2}, {1, 1});
  m.add_integer_row(true, {2, 3, 4}, {1, 1, 2});       // A
  m.add_integer_row(true, {1, 2, 3, 4}, {1, 1, 1, 5}); // B: minus the reducer, (0, 0, 1, 5)
  std::vector<NewRow> got;
  ASSERT_EQ(m.run(got), 2);
  m.expect_matches_reference(got);
  EXPECT_EQ(got[0].columns, (std::vector<std::int32_t>{2, 4}));
  EXPECT_EQ(got[0].residues[0][1], 65521u - 3);
}

TEST_F(RowReduce, AConstantIsMadeMonicUnlessAskedNotTo) {
  RowMatrix<ModpBuild> m(2, {65521});
  m.add(RowSpec{true, 0, {2}, {{7}}});
  std::vector<NewRow> got;
  ASSERT_EQ(m.run(got), 1);
  EXPECT_EQ(got[0].residues[0], (std::vector<std::uint64_t>{1}));
  Qov_want_no_renorm_cste = 1;
  ASSERT_EQ(m.run(got), 1);
  EXPECT_EQ(got[0].residues[0], (std::vector<std::uint64_t>{7}));
}

TEST_F(RowReduce, AnAggressiveCutStopsAtTheFirstZeroRow) {
  RowMatrix<ModpBuild> m(3, {65521});
  m.add_integer_row(false, {3}, {1});
  m.add_integer_row(true, {3}, {1}); // vanishes (handled first: largest first column)
  m.add_integer_row(true, {1, 2}, {1, 1});
  Qov_want_aggressive = 1;
  Qov_want_aggressive2 = 0;
  std::vector<NewRow> got;
  EXPECT_EQ(m.run(got), 0);
  Qov_want_aggressive = 0;
  EXPECT_EQ(m.run(got), 1);
}

TEST_F(RowReduce, AnInterruptReturnsNothingAndGivesMemoryBack) {
  std::mt19937 gen(3);
  RowMatrix<IntBuild> m(40, qov_test::word_primes(3, true));
  qov_test::fill_random(m, gen, 10, 20, 0.3);
  Qov_int_stop_immediately_semaphore = 1;
  const qov::Mark before = qov_test::zone_mark<IntBuild>();
  std::vector<NewRow> got;
  EXPECT_EQ(m.run(got), 0);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(qov_test::same_mark(qov_test::zone_mark<IntBuild>(), before));
}

// Constructed matrices over three word primes p0 < p1 < p2 with residues chosen per prime.
class ZeroResidues : public RowReduce {
protected:
  std::vector<std::uint32_t> primes = qov_test::word_primes(3, true);

  /// Reducer (col 2: 1, col 3: 1) and row (col 1: 1, col 2: 1, col 3: d_k): after the
  /// reduction column 3 holds d_k - 1 modulo prime k.
  RowMatrix<IntBuild> forward(std::vector<std::uint64_t> d) {
    RowMatrix<IntBuild> m(4, primes);
    m.add(RowSpec{false, 0, {2, 3}, {{1, 1}, {1, 1}, {1, 1}}});
    m.add(RowSpec{true, 0, {1, 2, 3, 4}, {{1, 1, d[0], 5}, {1, 1, d[1], 5}, {1, 1, d[2], 5}}});
    return m;
  }

  /// Reducer (col 1: 1, col 2: 1), A (col 2: 1, col 3: 1, col 4: 2) and B (col 1: 1, col 2: 1,
  /// col 3: 1, col 4: e_k). B becomes the pivot of column 3 after A, and the back substitution
  /// leaves 2 - e_k in column 4 of A.
  RowMatrix<IntBuild> backward(std::vector<std::uint64_t> e) {
    RowMatrix<IntBuild> m(4, primes);
    m.add(RowSpec{false, 0, {1, 2}, {{1, 1}, {1, 1}, {1, 1}}});
    m.add(RowSpec{true, 0, {2, 3, 4}, {{1, 1, 2}, {1, 1, 2}, {1, 1, 2}}});
    m.add(RowSpec{true, 0, {1, 2, 3, 4}, {{1, 1, 1, e[0]}, {1, 1, 1, e[1]}, {1, 1, 1, e[2]}}});
    return m;
  }

  std::uint64_t residue(std::int64_t v, std::size_t k) const {
    const auto p = static_cast<std::int64_t>(primes[k]);
    return static_cast<std::uint64_t>(((v % p) + p) % p);
  }
};

TEST_F(ZeroResidues, AreKeptWhereSomePrimeIsNonZero) {
  struct Case {
    const char* name;
    bool back;
    std::vector<std::uint64_t> values;
    std::vector<std::int32_t> columns; // of the first new row
    std::vector<std::int64_t> second;  // its second coefficient modulo each prime
  };
  const std::vector<Case> cases = {
      {"forward, first prime only", false, {1, 4, 6}, {1, 3, 4}, {0, 3, 5}},
      {"forward, a later prime only", false, {9, 1, 6}, {1, 3, 4}, {8, 0, 5}},
      {"forward, last prime only", false, {9, 4, 1}, {1, 3, 4}, {8, 3, 0}},
      {"back substitution, last prime only", true, {3, 4, 2}, {2, 4}, {-1, -2, 0}},
      {"back substitution, first prime only", true, {2, 3, 4}, {2, 4}, {0, -1, -2}},
      {"back substitution, a middle prime only", true, {3, 2, 4}, {2, 4}, {-1, 0, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowMatrix<IntBuild> m = c.back ? backward(c.values) : forward(c.values);
    std::vector<NewRow> got;
    const std::int32_t n = m.run(got);
    m.expect_matches_reference(got);
    ASSERT_GE(n, 1);
    ASSERT_EQ(got[0].columns, c.columns);
    for (std::size_t k = 0; k < primes.size(); ++k)
      EXPECT_EQ(got[0].residues[k][1], residue(c.second[k], k)) << "prime " << k;
  }
}

TEST_F(ZeroResidues, APositionZeroModuloEveryPrimeIsDropped) {
  for (bool back : {false, true}) {
    SCOPED_TRACE(back ? "back substitution" : "forward");
    RowMatrix<IntBuild> m = back ? backward({2, 2, 2}) : forward({1, 1, 1});
    std::vector<NewRow> got;
    (void)m.run(got);
    m.expect_matches_reference(got);
    ASSERT_FALSE(got.empty());
    const std::vector<std::int32_t> want =
        back ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{1, 4};
    EXPECT_EQ(got[0].columns, want);
  }
}

TEST_F(ZeroResidues, ALeadingDisagreementIsABadPrime) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint64_t>> row; // col 1: 1, col 2, col 3 per prime
    std::string error;
  };
  // Reducer (col 1: 1, col 2: 1, col 3: 1); the row loses column 1 to it and keeps
  // (c2 - 1, c3 - 1).
  const std::vector<Case> cases = {
      {"leading column moves modulo p1",
       {{1, 3, 2}, {1, 1, 2}, {1, 3, 2}},
       "Cas complique line 1 for p[1]=" + std::to_string(primes[1]) + "\n"},
      {"leading column moves modulo the last prime",
       {{1, 3, 2}, {1, 3, 2}, {1, 1, 2}},
       "Cas complique line 1 for p[2]=" + std::to_string(primes[2]) + "\n"},
      {"row vanishes modulo p1",
       {{1, 3, 2}, {1, 1, 1}, {1, 3, 2}},
       "Bad prime number bp=" + std::to_string(primes[1]) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowMatrix<IntBuild> m(3, primes);
    m.add(RowSpec{false, 0, {1, 2, 3}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}});
    m.add(RowSpec{true, 0, {1, 2, 3}, c.row});
    std::vector<NewRow> got;
    const auto r = olvex::call_direct([&] { (void)m.run(got); });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST_F(RowReduce, AReplayedTraceSkipsTheRowsThatVanished) {
  std::mt19937 gen(77);
  const auto primes = qov_test::word_primes(3, false);
  RowMatrix<IntBuild> m(60, primes);
  qov_test::fill_random(m, gen, 20, 70, 0.1); // more rows than free columns: zero rows
  std::vector<NewRow> first, again;
  simul_write = 1;
  Qov_int_reset_simulation();
  const std::int32_t n = m.run(first);
  const std::string trace = qov::simulation_text();
  ASSERT_NE(trace.find('*'), std::string::npos);
  ASSERT_NE(trace.find('+'), std::string::npos);

  // Replay on a matrix whose vanishing rows were spoilt: they must not be reduced at all. The
  // trace lists the rows to reduce in the order of handling (first column descending, then id).
  std::vector<std::size_t> handled;
  for (std::size_t i = 0; i < m.specs().size(); ++i)
    if (m.specs()[i].to_reduce)
      handled.push_back(i);
  std::stable_sort(handled.begin(), handled.end(), [&](std::size_t a, std::size_t b) {
    return m.specs()[a].columns[0] > m.specs()[b].columns[0];
  });
  std::size_t entry = 0;
  for (char c : trace) {
    if (c == '*')
      m.spoil(handled[entry]);
    entry += c == '*' || c == '+';
  }
  ASSERT_EQ(entry, handled.size());
  simul_write = 0;
  Qov_int_reset_simulation();
  EXPECT_EQ(m.run(again), n);
  EXPECT_EQ(qov::simulation_text(), trace) << "a replay writes nothing";
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t j = 0; j < first.size(); ++j) {
    EXPECT_EQ(again[j].columns, first[j].columns);
    EXPECT_EQ(again[j].residues, first[j].residues);
  }
}

TEST_F(RowReduce, AReplayedRowThatVanishesModuloTheFirstPrimeMakesItTheBadPrime) {
  // The trace keeps the row (it survives the reducer); replayed with the row equal to the
  // reducer modulo the first prime only, the first prime is the bad one: the others keep it.
  const auto primes = qov_test::word_primes(3, false);
  auto matrix = [&](std::uint64_t c2) {
    RowMatrix<IntBuild> m(3, primes);
    m.add(RowSpec{false, 0, {1, 2, 3}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}});
    m.add(RowSpec{true, 0, {1, 2, 3}, {{1, c2, 2}, {1, 3, 2}, {1, 3, 2}}});
    return m;
  };
  std::vector<NewRow> first, again;
  ASSERT_EQ(matrix(3).run(first), 1);
  simul_write = 0;
  Qov_int_reset_simulation();
  RowMatrix<IntBuild> spoilt = matrix(1);
  spoilt.add(RowSpec{false, 0, {3}, {{1}, {1}, {1}}}); // col 3 too: the row vanishes there
  const auto r = olvex::call_direct([&] { (void)spoilt.run(again); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Bad prime number bp=" + std::to_string(primes[0]) + "\n");
}

TEST_F(RowReduce, ARowThatVanishesModuloTheFirstPrimeAloneMakesItTheBadPrimeWhileConfirmed) {
  // Reducers at columns 1 (1, 1, 1) and 3 (1): a row (1, 1, c) vanishes, (1, 3, 2) keeps
  // column 2 (2 there), (1, p - 1, 2) too (-2 there).  With the confirming prime set, the rows
  // that vanish modulo the first prime must lie in the span of the matrix's pivots modulo that
  // prime too, else the first prime is named: their sum is taken with random weights, so two
  // remainders that cancel in a plain sum are caught as well.  A row that vanishes everywhere, a
  // row whose pivot comes later in the matrix, a replayed "*" and a call without the scope give
  // no error.
  const auto primes = qov_test::word_primes(3, false);
  using Residues = std::vector<std::vector<std::uint64_t>>;
  auto matrix = [&](const std::vector<Residues>& to_reduce) {
    RowMatrix<IntBuild> m(3, primes);
    m.add(RowSpec{false, 0, {1, 2, 3}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}});
    m.add(RowSpec{false, 0, {3}, {{1}, {1}, {1}}});
    for (const Residues& row : to_reduce)
      m.add(RowSpec{true, 0, {1, 2, 3}, row});
    return m;
  };
  const Residues first_only = {{1, 1, 2}, {1, 3, 2}, {1, 3, 2}};
  const Residues opposite = {{1, 1, 2}, {1, primes[1] - 1, 2}, {1, primes[2] - 1, 2}};
  const Residues everywhere = {{1, 1, 2}, {1, 1, 5}, {1, 1, 7}};
  const Residues first_and_last = {{1, 1, 2}, {1, 3, 2}, {1, 1, 2}};
  const Residues pivot_at_2 = {{1, 2, 1}, {1, 2, 1}, {1, 2, 1}}; // handled after the rows above
  const std::string bad = "Bad prime number bp=" + std::to_string(primes[0]) + "\n";
  struct Case {
    const char* name;
    std::vector<Residues> rows;
    std::uint32_t confirm; // batch index of the confirming prime, 0 for none
    bool replay;           // replays a trace that records the rows as vanishing
    std::string error;     // empty: no error
    std::size_t made;      // new rows without an error
  };
  const std::vector<Case> cases = {
      {"first prime only, confirmed by the last", {first_only}, 2, false, bad, 0},
      {"first prime only, confirmed by the second", {first_only}, 1, false, bad, 0},
      {"first prime only, no confirming prime", {first_only}, 0, false, "", 0},
      {"two whose remainders cancel in a plain sum", {first_only, opposite}, 2, false, bad, 0},
      {"every prime", {everywhere}, 2, false, "", 0},
      {"the first and the confirming prime", {first_and_last}, 2, false, "", 0},
      {"a later row is the pivot it needs", {first_only, pivot_at_2}, 2, false, "", 1},
      {"a replayed row recorded as vanishing", {first_only}, 2, true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    simul_write = 1;
    Qov_int_reset_simulation();
    if (c.replay) {
      std::vector<NewRow> none;
      ASSERT_EQ(matrix({everywhere}).run(none), 0);
      ASSERT_STREQ(qov::simulation_text(), "*");
      simul_write = 0;
      Qov_int_reset_simulation();
    }
    RowMatrix<IntBuild> m = matrix(c.rows);
    std::vector<NewRow> got;
    olvex::CallResult r;
    {
      const qov::ConfirmVanishedRows<IntBuild> confirm(c.confirm, 0x9E3779B97F4A7C15ull);
      r = olvex::call_direct([&] { (void)m.run(got); });
    }
    EXPECT_EQ(qov::g_reduce<IntBuild>.confirm_vanished, 0u) << "the scope puts it back";
    EXPECT_EQ(r.raised, !c.error.empty());
    EXPECT_EQ(r.error, c.error);
    if (!r.raised) {
      EXPECT_EQ(got.size(), c.made);
      if (c.made != 0)
        m.expect_matches_reference(got);
    }
  }
}

TEST_F(RowReduce, NoTraceIsWrittenWhileReplayIsIgnored) {
  RowMatrix<IntBuild> m(3, qov_test::word_primes(2, true));
  m.add_integer_row(true, {1, 2}, {1, 1});
  m.add_integer_row(true, {1, 2}, {1, 1});
  Qov_int_want_ignore_simulin = 1;
  std::vector<NewRow> got;
  EXPECT_EQ(m.run(got), 1);
  EXPECT_STREQ(qov::simulation_text(), "");
  Qov_int_want_ignore_simulin = 0;
  EXPECT_EQ(m.run(got), 1);
  EXPECT_STREQ(qov::simulation_text(), "+3*");
}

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

// The further primes reduced several at a time (qov::g_prime_group) against the one-prime kernel
// (width 1): the same new rows, the same errors in the same order, over batches of 1, 2, 3, 8 and
// 32 word primes from both ends of the prime table.
class RowReduceGroups : public RowReduce {
protected:
  void TearDown() override {
    qov::g_prime_group<IntBuild> = qov::kDefaultPrimeGroup;
    RowReduce::TearDown();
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
  const unsigned seed = 5150;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  for (const Batch b : kBatches) {
    for (const RandomCase& c : kRandomCases) {
      SCOPED_TRACE(testing::Message() << b.n << (b.top ? " largest " : " smallest ") << c.name);
      RowMatrix<IntBuild> m(c.columns, qov_test::word_primes(b.n, b.top));
      qov_test::fill_random(m, gen, c.reducers, c.to_reduce, c.density);
      // The default width meets the dense reference in the tests above.
      const Outcome want = expect_widths_agree(m);
      ASSERT_FALSE(want.raised) << want.error;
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
      {"the last prime only",
       {{7, {1, 1, 2}}},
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
