// The engine's fatal path ends the engine call with a host error carrying the formatted text.
#include "engine/core/log.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineFatal, RaisesTheFormattedMessageInBothBuilds) {
  auto r = olvex::call_direct([] { qov::fatal<qov::IntBuild>("bad prime %u\n", 7u); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "bad prime 7\n");
  r = olvex::call_direct([] { qov::fatal<qov::ModpBuild>("%s", "modp"); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "modp");
}

} // namespace
