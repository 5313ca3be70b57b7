// Texts of the row reduction. The once-per-process texts and the process-wide progress counter
// are checked in a fresh child process each (death-test suite), with standard error as the sink.
#include "engine/core/log.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "tests/engine/row_matrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using qov::IntBuild;
using qov::ModpBuild;
using qov_test::NewRow;
using qov_test::RowMatrix;

/// Runs body in the child with the standard-error sink and ends it with status 0; the parent
/// compares everything the child wrote.
template <class F> void child(F body) {
  Qov_verb_info = 3;
  qov_test::ensure_engine_memory();
  body();
  std::exit(0);
}

/// Each child is a process of its own, re-executed rather than forked: the once-per-process texts
/// and the progress counter start from nothing there even after the parent has run row
/// reductions (an earlier test, a repeated run of the binary) or left a switch set.
class RowReduceTextsDeathTest : public testing::Test {
protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RowReduceTextsDeathTest, FirstCallAnnouncesAndProgressCountsAcrossMatrices) {
  const auto run = [] {
    std::mt19937 gen(8);
    RowMatrix<IntBuild> big(200, qov_test::word_primes(2, true));
    qov_test::fill_random(big, gen, 0, 130, 0.05);
    std::vector<NewRow> got;
    (void)big.run(got);
    RowMatrix<IntBuild> small(4, qov_test::word_primes(2, true));
    qov_test::fill_random(small, gen, 1, 3, 0.5);
    (void)small.run(got);
  };
  // Rows 64 and 128 of the process: 63 and 127 of 130 rows handled before them.
  EXPECT_EXIT(child(run), testing::ExitedWithCode(0),
              testing::StrEq("COMPACT_NEW_LINES=1 BACKWARD=1\n48.5%/97.7%/100%/100%/"));
}

TEST_F(RowReduceTextsDeathTest, ASpanUnlikeTheTraceIsReportedOnce) {
  const auto run = [] {
    Qov_int_want_state_percent = 0;
    RowMatrix<IntBuild> m(3, {4294967291u});
    m.add_integer_row(true, {2, 3}, {1, 1}); // span 2
    m.add_integer_row(true, {1}, {1});       // span 3
    simul_write = 1;
    Qov_int_reset_simulation();
    qov::simul_out("+", 7, 0);
    qov::simul_out("+", 7, 0);
    simul_write = 0;
    Qov_int_reset_simulation();
    std::vector<NewRow> got;
    if (m.run(got) != 2)
      std::exit(2);
  };
  EXPECT_EXIT(child(run), testing::ExitedWithCode(0),
              testing::StrEq("COMPACT_NEW_LINES=1 BACKWARD=1\nBad prime p=4294967291 (Mesg 2)\n"));
}

TEST_F(RowReduceTextsDeathTest, ACutMatrixMarksItsSkippedRows) {
  // Three rows to reduce, the first vanishes and cuts the matrix: the integer build writes "*"
  // for each skipped row, the prime-field build "/index/" once.
  const auto matrix = [](auto& m) {
    m.add_integer_row(false, {3}, {1});
    m.add_integer_row(true, {3}, {1});
    m.add_integer_row(true, {1, 2}, {1, 1});
    m.add_integer_row(true, {1}, {1});
  };
  const auto run = [&] {
    Qov_int_want_state_percent = Qov_want_state_percent = 0;
    Qov_int_want_aggressive = Qov_want_aggressive = 1;
    RowMatrix<IntBuild> mi(3, {4294967291u});
    matrix(mi);
    RowMatrix<ModpBuild> mp(3, {65521});
    matrix(mp);
    std::vector<NewRow> got;
    if (mi.run(got) != 0 || mp.run(got) != 0)
      std::exit(2);
  };
  EXPECT_EXIT(
      child(run), testing::ExitedWithCode(0),
      testing::StrEq("COMPACT_NEW_LINES=1 BACKWARD=1\n**COMPACT_NEW_LINES=1 BACKWARD=1\n/1/"));
}

TEST_F(RowReduceTextsDeathTest, WideMatricesNarrowThePrimeGroupsInsteadOfGrowingTheZone) {
  // Eight primes' accumulators for every column would not fit in the zone's block: the groups
  // narrow, the zone writes no "INCREASE HEAP", and the rows are the one-prime kernel's.
  const auto run = [] {
    Qov_int_want_state_percent = 0;
    const auto C = static_cast<std::int32_t>(qov::g_zones<IntBuild>.zone_memory_allocated / 64);
    std::mt19937 gen(9);
    RowMatrix<IntBuild> m(C, qov_test::word_primes(8, true));
    qov_test::fill_random(m, gen, 12, 12, 4.0 / C);
    std::vector<NewRow> wide, plain;
    const std::int32_t n = m.run(wide);
    qov::g_prime_group<IntBuild> = 1;
    if (n == 0 || m.run(plain) != n)
      std::exit(2);
    for (std::size_t j = 0; j < wide.size(); ++j)
      if (wide[j].columns != plain[j].columns || wide[j].residues != plain[j].residues)
        std::exit(3);
  };
  EXPECT_EXIT(child(run), testing::ExitedWithCode(0),
              testing::Not(testing::HasSubstr("INCREASE HEAP")));
}

} // namespace
