// The reduction trace: entries written at the first prime only, the replay of "+12*+3" and
// past its end, a trace longer than the first capacity, and the reset of a pass.
#include "engine/core/reduction_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ReductionTrace : public testing::Test {
protected:
  void SetUp() override { start_writing(); }
  void TearDown() override {
    simul_write = 1;
    Qov_int_want_ignore_simulin = 0;
  }
  static void start_writing() {
    simul_write = 1;
    Qov_int_reset_simulation();
  }
  static void start_replay() {
    simul_write = 0;
    Qov_int_reset_simulation();
  }
};

TEST_F(ReductionTrace, WritesEntriesAtTheFirstPrimeOnly) {
  qov::simul_out("+", 12, 0);
  qov::simul_out("+", 99, 1); // a later prime writes nothing
  qov::simul_out("*", 0, 0);
  qov::simul_out("+", 3, 0);
  EXPECT_STREQ(qov::simulation_text(), "+12*+3");
  Qov_int_want_ignore_simulin = 1;
  qov::simul_out("*", 0, 0);
  EXPECT_STREQ(qov::simulation_text(), "+12*+3");
}

TEST_F(ReductionTrace, ReplaysEntriesThenOnesPastTheEnd) {
  qov::simul_out("+", 12, 0);
  qov::simul_out("*", 0, 0);
  qov::simul_out("+", 3, 0);
  start_replay();
  EXPECT_EQ(qov::next_syz_non_zero(0), 12u);
  EXPECT_EQ(qov::next_syz_non_zero(2), 12u); // later primes reuse the first prime's value
  EXPECT_EQ(qov::next_syz_non_zero(0), 0u);
  EXPECT_EQ(qov::next_syz_non_zero(1), 0u);
  EXPECT_EQ(qov::next_syz_non_zero(0), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(qov::next_syz_non_zero(0), 1u);
    EXPECT_EQ(qov::next_syz_non_zero(1), 1u);
  }
}

TEST_F(ReductionTrace, PastTheEndAfterAVanishingRowLaterPrimesReadOne) {
  qov::simul_out("*", 0, 0);
  start_replay();
  EXPECT_EQ(qov::next_syz_non_zero(0), 0u);
  EXPECT_EQ(qov::next_syz_non_zero(0), 1u);
  EXPECT_EQ(qov::next_syz_non_zero(1), 1u); // not the 0 of the entry before
}

TEST_F(ReductionTrace, GrowsPastItsFirstCapacity) {
  // More than 50000 characters: 20000 entries of "+12345".
  for (int i = 0; i < 20000; ++i)
    qov::simul_out(i % 3 == 2 ? "*" : "+", i % 3 == 2 ? 0 : 12345, 0);
  EXPECT_GT(std::string(qov::simulation_text()).size(), 50000u);
  start_replay();
  for (int i = 0; i < 20000; ++i)
    ASSERT_EQ(qov::next_syz_non_zero(0), i % 3 == 2 ? 0u : 12345u) << i;
  EXPECT_EQ(qov::next_syz_non_zero(0), 1u);
}

TEST_F(ReductionTrace, AWritingPassClearsTheTextAndAReplayKeepsIt) {
  qov::simul_out("+", 7, 0);
  start_replay();
  EXPECT_STREQ(qov::simulation_text(), "+7");
  qov::simul_out("+", 8, 0); // replaying passes write nothing
  EXPECT_STREQ(qov::simulation_text(), "+7");
  start_writing();
  EXPECT_STREQ(qov::simulation_text(), "");
}

TEST_F(ReductionTrace, TheReaderSkipsForeignCharactersAndTakesAtForStar) {
  qov::simul_out("x", 0, 0);
  qov::simul_out("+", 5, 0);
  qov::simul_out("@", 0, 0);
  start_replay();
  EXPECT_EQ(qov::next_syz_non_zero(0), 5u);
  EXPECT_EQ(qov::next_syz_non_zero(0), 0u);
  Qov_int_want_ignore_simulin = 1;
  EXPECT_EQ(qov::next_syz_non_zero(0), 1u);
}

} // namespace
