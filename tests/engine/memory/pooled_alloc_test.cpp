// The pooled allocator shared by both builds, the table allocator, and the operators.
#include "tests/engine/memory/memory_fixture.h"

#include "engine/core/pooled_alloc.h"

#include <cstdlib>
#include <vector>

namespace {

class PooledAlloc : public ::testing::Test {
protected:
  void SetUp() override { memtest::fresh_memory(false); }
  void TearDown() override { memtest::fresh_memory(qov::kPoolDebugCompiled); }
};

TEST_F(PooledAlloc, BufferOrDirectSplit) {
  struct Step {
    std::uint32_t size;
    std::uint32_t remember; ///< 0 carved, 1,000,000 new buffer, else direct
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A carve must end below offset 1,000,000 of its buffer: 16 + 999984 reaches it exactly and
  // opens a new buffer, while 16 + 999983 is carved. In the last case 600000 + 500000 does not fit
  // and opens a second buffer, where 400000 then fits behind the 500000.
  const Case cases[] = {
      {"largest carved request", {{999999, 1000000}}},
      {"direct request keeps the buffer", {{100, 1000000}, {1000000, 1000000}, {50, 0}}},
      {"carve ending exactly at the limit", {{16, 1000000}, {999984, 1000000}}},
      {"carve ending just below the limit", {{16, 1000000}, {999983, 0}}},
      {"rest of a buffer is abandoned", {{600000, 1000000}, {500000, 1000000}, {400000, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qov::pool_malloc_reset();
    for (const Step& s : c.steps) {
      std::uint32_t remember = 7;
      std::uint64_t before = qov::pool_system_counters().mallocs;
      void* p = Qov_buf_malloc(s.size, &remember);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(remember, s.remember) << s.size;
      EXPECT_EQ(qov::pool_system_counters().mallocs - before, s.remember ? 1u : 0u);
      // A buffer is freed as soon as its first piece is checked, so pieces carved from it later
      // are only compared with null and must not be read or written.
      if (s.remember) // only the pooled reset frees; keep the test's own blocks from leaking
        std::free(p);
    }
  }
  // The pool may still point into a buffer that the loop has freed, so it has to forget it before
  // anything else is carved.
  qov::pool_drop_current_buffer();
}

TEST_F(PooledAlloc, CarvedPiecesFollowEachOtherSixteenAligned) {
  auto* a = static_cast<std::byte*>(Qov_malloc(100));
  auto* b = static_cast<std::byte*>(Qov_malloc(200));
  auto* c = static_cast<std::byte*>(Qov_malloc(8));
  // Sizes round up to multiples of 16: 100 takes 112 and 200 takes 208. All three pieces share one
  // buffer, so one block is remembered.
  EXPECT_EQ(b, a + 112);
  EXPECT_EQ(c, b + 208);
  EXPECT_EQ(qov::pool_remembered_count(), 1u);
}

TEST_F(PooledAlloc, ResetFreesEverythingRememberedButNotThe1001stBlock) {
  const auto& n = qov::pool_system_counters();
  std::uint64_t mallocs = n.mallocs, frees = n.frees;
  std::vector<void*> blocks;
  // Each request is large enough to get a system block of its own, so 1001 blocks meet a list that
  // holds 1000.
  for (int k = 0; k < 1001; ++k)
    blocks.push_back(Qov_malloc(1000000));
  EXPECT_EQ(qov::pool_remembered_count(), 1000u);
  Qov_malloc_reset();
  EXPECT_EQ(qov::pool_remembered_count(), 0u);
  EXPECT_EQ(n.mallocs - mallocs, 1001u);
  EXPECT_EQ(n.frees - frees, 1000u);
  std::free(blocks.back()); // never remembered: the reset could not give it back
  // Small pieces go with their buffers.
  mallocs = n.mallocs;
  frees = n.frees;
  // A 1000-byte piece takes 1008 bytes, so 992 fit in one buffer and 5000 need six. The check
  // below asks only that mallocs and frees balance.
  for (int k = 0; k < 5000; ++k)
    (void)Qov_malloc(1000);
  (void)Wz_new_operator(5000);
  (void)Wz_new_tab_operator(2000000);
  EXPECT_EQ(qov::free_memory(), 1);
  EXPECT_EQ(n.mallocs - mallocs, n.frees - frees);
}

template <class B> class TableAllocator : public memtest::ZoneTest<B> {};
TYPED_TEST_SUITE(TableAllocator, memtest::Builds);

TYPED_TEST(TableAllocator, CountsKilobytesAndCalls) {
  using B = TypeParam;
  auto& t = qov::g_zones<B>.tables;
  if (t.big_memory)
    GTEST_SKIP() << "WZBIGMEM is set in this environment";
  std::uint32_t kb = t.total_allocated, calls = t.malloc_count;
  (void)qov::xmalloc_spec<B>(5000, 0);
  (void)qov::xmalloc_spec<B>(1023, 4);
  (void)qov::xmalloc_spec<B>(3u << 20, 3);
  // Each call is rounded down to whole kilobytes before it is added: 5000 gives 4, 1023 gives 0
  // and 3 << 20 gives 3072. Rounding the sum of the bytes instead would give 3077.
  EXPECT_EQ(t.total_allocated - kb, 4u + 0u + 3072u);
  EXPECT_EQ(t.malloc_count - calls, 3u);
  qov::reset_all_memory(); // total_allocated is never reset
  EXPECT_EQ(t.total_allocated - kb, 3076u);
  // The request is 2^32 bytes, but the message shows 2147483647, the largest signed 32-bit value,
  // in place of the real size.
  auto r = olvex::call_direct([] { (void)qov::xmalloc_spec<B>(std::uint64_t{1} << 32, 0); });
  EXPECT_EQ(r.error, "Not enough memory in alloc (2147483647,0)!\n");
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer ends the process on an impossible malloc
  r = olvex::call_direct([] { (void)qov::malloc_checked<B>(std::uint64_t{1} << 50); });
  EXPECT_EQ(r.error, "Cannot allocate memory !");
#endif
}

TEST(PooledAllocDeathTest, DeleteOperatorEndsTheProcessWithStatus4) {
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program, and
  // the pattern is matched against the child's standard error.
  EXPECT_EXIT(Wz_delete_operator(), ::testing::ExitedWithCode(4), "^NYA Wz_delete_operator\n$");
}

} // namespace
