// Memory resets: the resident set after repeated allocate-and-reset cycles, the big-memory mode
// of the table allocator (first call since load, so in a fresh child process), and the
// pool-debug mode.
#include "tests/engine/memory/memory_fixture.h"

#include "engine/core/pooled_alloc.h"
#include "engine/core/pools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

std::int64_t resident_bytes() {
  long pages_total = 0, pages_resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f)
    return -1;
  int got = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
  std::fclose(f);
  return got == 2 ? std::int64_t{pages_resident} * sysconf(_SC_PAGESIZE) : -1;
}

template <class B> class ResetCycles : public memtest::ZoneTest<B> {};
TYPED_TEST_SUITE(ResetCycles, memtest::Builds);

// One cycle touches about 100 MB in the three zones and the tables, then resets.
TYPED_TEST(ResetCycles, ResidentSetReturnsToItsLevel) {
  using B = TypeParam;
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's quarantine keeps freed system blocks resident";
#endif
  constexpr std::int64_t kMB = 1 << 20;
  qov::reset_all_memory();
  const std::int64_t base = resident_bytes();
  ASSERT_GT(base, 0);
  for (int cycle = 0; cycle < 6; ++cycle) {
    SCOPED_TRACE(cycle);
    qov::make_slot_tables<B>();
    (void)qov::zone_alloc64<B>(1400000); // the hash table fixes the block size
    qov::Mark m;
    qov::save_gc_state<B>(m);
    for (int step = 0; step < 4; ++step) { // degree steps: mark, grow, cut
      for (int k = 0; k < 32; ++k)
        std::memset(qov::zone_alloc64<B>(1 << 20), k, 1 << 20);
      qov::restore_gc_state<B>(m);
    }
    for (int k = 0; k < 32; ++k) {
      qov::in_zone2<B>([&] { std::memset(qov::zone_alloc64<B>(1 << 20), 1, 1 << 20); });
      qov::in_zone3<B>([&] { std::memset(qov::zone_alloc64<B>(1 << 20), 2, 1 << 20); });
      std::memset(qov::xmalloc_spec<B>(100000, 0), 3, 100000);
    }
    // Blocks freed by a cut are reused: the degree steps needed one set of blocks only.
    EXPECT_LT(qov::g_zones<B>.zone[0].max_garbages, 40);
    EXPECT_GT(resident_bytes(), base + 80 * kMB);
    qov::reset_all_memory();
    EXPECT_LT(resident_bytes(), base + 16 * kMB);
  }
}

// Runs in a fresh process (first table-allocator call since load) and exits with 0 when every
// check holds; what it reports goes to standard error for the death-test matcher.
template <class B> [[noreturn]] void big_memory_child() {
  setenv("WZBIGMEM", "1", 1);
  auto& t = qov::g_zones<B>.tables;
  int bad = 0;
  auto c = memtest::capture([&] {
    void* a = qov::xmalloc_spec<B>(100, 0);
    void* b = qov::xmalloc_spec<B>(100, 0);
    bad += b != static_cast<std::byte*>(a) + 112;
    (void)qov::xmalloc_spec<B>(102100000, 0); // no area has room: a new one, used up
    bad += t.area_count != 2 || t.areas[1].remaining != 0;
    bad += t.total_allocated != 2 * (102100000 / 1024);
    bad += t.malloc_count != 0;
  });
  std::fprintf(stderr, "%s|%s|", c.log.c_str(), c.result.error.c_str());
  auto r = olvex::call_direct([] { (void)qov::xmalloc_spec<B>(102100001, 0); });
  std::fprintf(stderr, "%s|", r.error.c_str());
  // A reset gives the areas back with the rest; the mode stays and opens a new area.
  qov::reset_all_memory();
  std::memset(qov::xmalloc_spec<B>(64, 0), 0, 64);
  bad += t.area_count != 1 || !t.big_memory;
  // With 1000 areas open and none with room.
  t.area_count = qov::kBigAreaMax;
  for (auto& area : t.areas)
    area.remaining = 0;
  r = olvex::call_direct([] { (void)qov::xmalloc_spec<B>(10, 0); });
  std::fprintf(stderr, "%s|", r.error.c_str());
  std::fflush(stderr);
  std::_Exit(bad);
}

TEST(BigMemoryDeathTest, AreasOf102100000BytesAndTheirLimits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* expected = "^Use Big Memory !\n\\|\\|102100001 is too big \\(limit is 102100000\\)\n"
                         "\\|Maximum of big allocation is 1000\n\\|$";
  EXPECT_EXIT(big_memory_child<qov::IntBuild>(), ::testing::ExitedWithCode(0), expected);
  EXPECT_EXIT(big_memory_child<qov::ModpBuild>(), ::testing::ExitedWithCode(0), expected);
}

#if QOV_POOL_DEBUG
template <class B> class PoolDebug : public ::testing::Test {
protected:
  void SetUp() override {
    memtest::fresh_memory(true);
    qov::make_slot_tables<B>();
  }
  void TearDown() override { memtest::fresh_memory(true); }
};
TYPED_TEST_SUITE(PoolDebug, memtest::Builds);

TYPED_TEST(PoolDebug, ObjectsAreSeparateAndMarksStillWork) {
  using B = TypeParam;
  ASSERT_TRUE(qov::pool_debug_objects());
  auto* a = static_cast<std::byte*>(qov::zone_alloc64<B>(24));
  EXPECT_EQ(a[0], std::byte{0xA5}); // fresh objects carry a pattern, not zeros
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
  qov::Mark m;
  qov::save_gc_state<B>(m);
  auto* b = static_cast<std::byte*>(qov::zone_alloc64<B>(24));
  std::memset(b, 1, 24);
  qov::restore_gc_state<B>(m);
  EXPECT_EQ(b[5], std::byte{1}); // readable for the sliding copy until the next cut
  EXPECT_EQ(qov::g_zones<B>.zone[0].live.count, 1u);
  void* e = qov::pool_take<B>(qov::PoolKind::Expos);
  void* f = qov::pool_take<B>(qov::PoolKind::Expos);
  EXPECT_NE(e, f);
  EXPECT_EQ(qov::g_zones<B>.zone[2].live.count, 2u);
  qov::pool_give<B>(qov::PoolKind::Expos, e);
  EXPECT_NE(qov::pool_take<B>(qov::PoolKind::Expos), e); // never reused
}

#if defined(__SANITIZE_ADDRESS__)
TEST(PoolDebugDeathTest, SanitizerSeesOverflowsAndStaleObjects) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto overflow = [] {
    memtest::fresh_memory(true);
    qov::make_slot_tables<qov::IntBuild>();
    auto* p = static_cast<volatile std::byte*>(qov::zone_alloc64<qov::IntBuild>(24));
    p[24] = std::byte{1};
  };
  EXPECT_DEATH(overflow(), "heap-buffer-overflow");
  auto stale = [] {
    memtest::fresh_memory(true);
    qov::make_slot_tables<qov::ModpBuild>();
    auto* p = static_cast<volatile std::byte*>(qov::pool_take<qov::ModpBuild>(qov::PoolKind::Crit));
    qov::pool_give<qov::ModpBuild>(qov::PoolKind::Crit, const_cast<std::byte*>(p));
    p[0] = std::byte{1};
  };
  EXPECT_DEATH(stale(), "use-after-poison");
}
#endif
#endif

} // namespace
