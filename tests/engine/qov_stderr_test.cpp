// The engine lends its prime-field error stream to the Wz system at init_urgent.
#include "call_qov.h"
#include "runtime/engine_streams.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineStreams, PrimeFieldInitUrgentSetsQovStderr) {
  Qov_stderr = nullptr;
  ASSERT_EQ(Qov_int_init_urgent(4, 2, "DRLDRL", 100000, 0), 0);
  EXPECT_EQ(Qov_stderr, nullptr) << "the integer engine keeps its stream to itself";
  ASSERT_EQ(Qov_init_urgent(2, 1, "DRLDRL", 100000, 0), 0);
  EXPECT_EQ(Qov_stderr, stderr);
  Qov_int_reset_memory();
  Qov_reset_memory();
}

} // namespace
