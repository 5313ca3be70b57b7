// Shared fixture of the engine memory tests: each test starts from a memory reset with the
// pool-debug mode off (block mechanics need real zone blocks), block size 0 and the default
// slot-table capacity, and leaves memory reset with the build's default debug mode.
#pragma once

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <string>

namespace memtest {

using Builds = ::testing::Types<qov::IntBuild, qov::ModpBuild>;

inline void fresh_memory(bool debug_objects) {
  qov::set_pool_debug_objects(debug_objects);
  for (qov::ZoneState* s : {&qov::g_zones<qov::IntBuild>, &qov::g_zones<qov::ModpBuild>}) {
    s->zone_memory_allocated = 0;
    s->dynamic_max_garbages = qov::kDefaultMaxGarbages;
  }
  qov::reset_all_memory();
}

template <class B> class ZoneTest : public ::testing::Test {
protected:
  void SetUp() override {
    fresh_memory(false);
    qov::make_slot_tables<B>();
  }
  void TearDown() override {
    Qov_verb_info = 0;
    qov::set_zone_range_size(0);
    fresh_memory(qov::kPoolDebugCompiled);
  }
  qov::Zone& z1() { return qov::g_zones<B>.zone[0]; }
  qov::Zone& pos(int k) { return qov::g_zones<B>.zone[k]; }
  std::uint32_t block_size() { return qov::g_zones<B>.zone_memory_allocated; }
};

/// Runs f in a host-call scope with the log going to standard error, and returns what the log
/// received and the raised text.
struct Captured {
  std::string log;
  olvex::DirectResult result;
};

template <class F> Captured capture(F&& f) {
  Qov_verb_info = 3;
  ::testing::internal::CaptureStderr();
  olvex::DirectResult r = olvex::call_direct(std::forward<F>(f));
  Captured c{::testing::internal::GetCapturedStderr(), r};
  Qov_verb_info = 0;
  return c;
}

} // namespace memtest
