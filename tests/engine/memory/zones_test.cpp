// Zone heaps: block ends, growth, reuse after a cut, swaps, the sliding copy and the fatal texts.
#include "tests/engine/memory/memory_fixture.h"

#include "engine/core/dpol.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

using memtest::capture;
using qov::Mark;

template <class B> class Zones : public memtest::ZoneTest<B> {};
TYPED_TEST_SUITE(Zones, memtest::Builds);

TYPED_TEST(Zones, FirstRequestFixesTheBlockSizeAndEachFitIsStrict) {
  using B = TypeParam;
  auto c = capture([&] { (void)qov::zone_alloc_internal<B>(1000); });
  EXPECT_FALSE(c.result.raised) << c.result.error;
  EXPECT_EQ(c.log, "INCREASE HEAP 1064\n");
  ASSERT_EQ(this->block_size(), 1064u);
  std::byte* start = this->z1().all_garbages[0];
  EXPECT_EQ(this->z1().bignum_tas, start + 1000);
  EXPECT_EQ(this->z1().bot_bignum_tas, start + 1064);

  struct Case {
    std::uint64_t size;
    bool same_block;
  };
  // 64 bytes remain: a request of 63 fits, one of exactly the rest does not.
  for (Case k : {Case{63, true}, Case{1, false}}) {
    SCOPED_TRACE(k.size);
    std::int32_t before = this->z1().cur_garbages;
    std::byte* p = qov::zone_alloc_internal<B>(k.size);
    EXPECT_EQ(this->z1().cur_garbages, before + (k.same_block ? 0 : 1));
    if (k.same_block) {
      EXPECT_EQ(p, start + 1000);
    }
  }
  std::byte* second = this->z1().all_garbages[1];
  EXPECT_GT(second, start);
  std::byte* p = qov::zone_alloc_internal<B>(1062);
  EXPECT_EQ(p, second + 1);
  EXPECT_EQ(this->z1().cur_garbages, 2);
  (void)qov::zone_alloc_internal<B>(1); // exactly the rest of the block: a fresh block
  EXPECT_EQ(this->z1().cur_garbages, 3);
}

TYPED_TEST(Zones, RequestOfTheBlockSizeRaisesItAndOpensAFreshBlock) {
  using B = TypeParam;
  (void)qov::zone_alloc_internal<B>(1000);
  auto c = capture([&] { (void)qov::zone_alloc_internal<B>(1064); });
  EXPECT_EQ(c.log, "INCREASE HEAP 1128\n");
  EXPECT_EQ(this->block_size(), 1128u);
  EXPECT_EQ(this->z1().cur_garbages, 2);
  EXPECT_EQ(this->z1().zone_memory_size[1], 1128u);
}

TYPED_TEST(Zones, Alloc64IsSixteenAlignedAndRealloca) {
  using B = TypeParam;
  (void)qov::zone_alloc_internal<B>(4000);
  (void)qov::zone_alloc_internal<B>(100); // a new block with room for the cases
  for (std::uint64_t size : {1u, 7u, 8u, 13u, 100u}) {
    (void)qov::zone_alloc_internal<B>(3); // misalign the top
    std::byte* top = this->z1().bignum_tas;
    void* p = qov::zone_alloc64<B>(size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
    EXPECT_EQ(this->z1().bignum_tas, top + size + 16 + (size % 8 ? 4 : 0));
  }
  std::byte* p = qov::zone_alloc_internal<B>(40);
  qov::zone_realloca<B>(p, 13, 40);
  EXPECT_EQ(this->z1().bignum_tas, p + 16);
  auto r = olvex::call_direct([&] { qov::zone_realloca<B>(p, 41, 40); });
  EXPECT_EQ(r.error, "Aie dans realloc ou erreur impossible !\n");
}

TYPED_TEST(Zones, RestoringAMarkReusesTheZonesOwnBlocksInSlotOrder) {
  using B = TypeParam;
  (void)qov::zone_alloc_internal<B>(1000);
  Mark m;
  qov::save_gc_state<B>(m);
  std::vector<std::byte*> first;
  for (int k = 0; k < 40; ++k)
    first.push_back(qov::zone_alloc_internal<B>(700));
  std::int32_t owned = this->z1().max_garbages;
  qov::restore_gc_state<B>(m);
  EXPECT_EQ(this->z1().cur_garbages, m.cur_garbages);
  EXPECT_EQ(this->z1().max_garbages, owned);
  for (int k = 0; k < 40; ++k)
    EXPECT_EQ(qov::zone_alloc_internal<B>(700), first[k]) << k;
  EXPECT_EQ(this->z1().max_garbages, owned); // no fresh block
}

TYPED_TEST(Zones, SwapsCarryZoneNumbersAndOtherZonesLendTheirLastFreeBlock) {
  using B = TypeParam;
  qov::swap_zone<B>();
  EXPECT_EQ(this->pos(0).cur_id_garbage, 2);
  EXPECT_EQ(this->pos(1).cur_id_garbage, 1);
  qov::swap_zone3<B>();
  EXPECT_EQ(this->pos(0).cur_id_garbage, 3);
  EXPECT_EQ(this->pos(2).cur_id_garbage, 2);
  qov::swap_zone3<B>();
  qov::swap_zone<B>();
  EXPECT_EQ(this->pos(0).cur_id_garbage, 1);

  (void)qov::zone_alloc_internal<B>(1000); // Z1's first block
  std::byte* top1 = this->z1().bignum_tas;
  Mark empty2;
  qov::in_zone2<B>([&] {
    qov::save_gc_state<B>(empty2);
    for (int k = 0; k < 3; ++k)
      (void)qov::zone_alloc_internal<B>(900);
  });
  EXPECT_EQ(this->z1().bignum_tas, top1);
  EXPECT_EQ(this->pos(1).cur_garbages, 3);
  qov::restore_state_z2<B>(empty2); // Z2 keeps 3 free blocks
  std::byte* last2 = this->pos(1).all_garbages[2];
  (void)qov::zone_alloc_internal<B>(900); // Z1 needs a block: takes Z2's last free one
  EXPECT_EQ(this->z1().all_garbages[1], last2);
  EXPECT_EQ(this->pos(1).max_garbages, 2);
  EXPECT_EQ(this->z1().max_garbages, 2);
}

TYPED_TEST(Zones, TwoZoneAndZ3MarksRestoreTheirPositions) {
  using B = TypeParam;
  (void)qov::zone_alloc_internal<B>(1000);
  Mark m1, m2, m3;
  qov::save_state2<B>(m1, m2);
  qov::save_state_z3<B>(m3);
  (void)qov::zone_alloc_internal<B>(500);
  qov::in_zone2<B>([] { (void)qov::zone_alloc_internal<B>(500); });
  qov::in_zone3<B>([] { (void)qov::zone_alloc_internal<B>(500); });
  qov::restore_state2<B>(m1, m2);
  qov::restore_state_z3<B>(m3);
  EXPECT_EQ(this->pos(0).bignum_tas, m1.bignum_tas);
  EXPECT_EQ(this->pos(1).bignum_tas, m2.bignum_tas);
  EXPECT_EQ(this->pos(2).bignum_tas, m3.bignum_tas);

  std::byte* p = qov::zone_alloc_internal<B>(300);
  std::memset(p, 7, 300);
  Mark m;
  qov::save_gc_state<B>(m);
  std::memset(qov::zone_alloc_internal<B>(200), 9, 200);
  qov::restore_destroy_state<B>(m);
  for (std::byte* q = m.bignum_tas; q < m.bot_bignum_tas; ++q)
    ASSERT_EQ(*q, std::byte{0});
  EXPECT_EQ(p[299], std::byte{7});
}

// Survivors above a mark are copied, in increasing address order, into new allocations after the
// cut; with other zones' blocks interleaved in the address range, every copy must land at or
// below its source and every survivor must arrive intact.
TYPED_TEST(Zones, SlidingCopyKeepsEverySurvivorOverManyBlocks) {
  using B = TypeParam;
  const unsigned seed = 20261218;
  SCOPED_TRACE(seed);
  std::mt19937 rng(seed);
  (void)qov::zone_alloc_internal<B>(4000); // block size 4064
  Mark m;
  qov::save_gc_state<B>(m);
  struct Obj {
    std::byte* at;
    std::uint32_t size;
    std::uint32_t tag;
  };
  std::vector<Obj> survivors;
  for (std::uint32_t k = 0; k < 3000; ++k) {
    if (k % 97 == 0) // Z2 blocks land between Z1's blocks in the address range
      qov::in_zone2<B>([&] { (void)qov::zone_alloc_internal<B>(3000); });
    std::uint32_t size = 8 * (1 + rng() % 60);
    auto* p = static_cast<std::byte*>(qov::zone_alloc64<B>(size));
    if (rng() % 3 == 0) {
      for (std::uint32_t i = 0; i < size; ++i)
        p[i] = static_cast<std::byte>(k * 31 + i);
      survivors.push_back({p, size, k});
    } else {
      std::memset(p, 0xEE, size);
    }
  }
  ASSERT_GT(this->z1().cur_garbages, 100);
  qov::restore_gc_state<B>(m);
  std::vector<Obj> copies;
  for (const Obj& s : survivors) { // already in increasing address order
    auto* q = static_cast<std::byte*>(qov::zone_alloc64<B>(s.size));
    ASSERT_LE(q, s.at);
    for (std::uint32_t i = 0; i < s.size; ++i) // from the first word upward
      q[i] = s.at[i];
    copies.push_back({q, s.size, s.tag});
  }
  for (const Obj& c : copies)
    for (std::uint32_t i = 0; i < c.size; ++i)
      ASSERT_EQ(c.at[i], static_cast<std::byte>(c.tag * 31 + i)) << c.tag;
}

TYPED_TEST(Zones, FatalErrorsOfGrowthAndSize) {
  using B = TypeParam;
  (void)qov::zone_alloc_internal<B>(1000);
  // Slot limit on the in-use count: capacity 4 holds three blocks.
  this->z1().limit_garbages = 4;
  (void)qov::zone_alloc_internal<B>(1000);
  (void)qov::zone_alloc_internal<B>(1000);
  auto r = olvex::call_direct([] { (void)qov::zone_alloc_internal<B>(1000); });
  EXPECT_EQ(r.error, "Limit for allocations (1-->4): in update_all_garbages [NEW_MSG] !\n");
  // ... and on the owned count: one block in use, three owned, a fresh block must be refused.
  Mark start{1, this->z1().all_garbages[0] + 1000, this->z1().all_garbages[0] + 1064};
  qov::restore_gc_state<B>(start);
  r = olvex::call_direct([&] { (void)qov::zone_alloc_internal<B>(this->block_size()); });
  EXPECT_EQ(r.error, "Limit for allocations (1-->4): in update_all_garbages [NEW_MSG] !\n");
  EXPECT_EQ(this->z1().max_garbages, 3);

  struct Case {
    std::uint64_t size;
    const char* text;
  };
  for (Case k : {Case{std::uint64_t{1} << 32, "Not enough memory in alloc (2147483647,3)!\n"},
                 Case{~std::uint64_t{0} - 20, "Not enough memory in alloc (2147483647,3)!\n"}}) {
    this->z1().cur_garbages = 3;
    r = olvex::call_direct([&] { (void)qov::zone_alloc64<B>(k.size); });
    EXPECT_EQ(r.error, k.text);
  }
  // More than 4 GiB: 128 primes and 10^7 terms, or one prime and 5*10^8 terms.
  this->z1().cur_garbages = 3;
  r = olvex::call_direct(
      [] { (void)qov::new_dpol<B>(B::kInteger ? 10000000 : 500000000, B::kInteger ? 128 : 1); });
  EXPECT_EQ(r.error, "Not enough memory in alloc (2147483647,3)!\n");
}

TYPED_TEST(Zones, ZoneWithoutSlotTableCannotAllocate) {
  using B = TypeParam;
  qov::reset_all_memory();
  auto r = olvex::call_direct([] { (void)qov::zone_alloc_internal<B>(10); });
  EXPECT_EQ(r.error, "var all_garbages not set !\n");
}

TYPED_TEST(Zones, RunningOutOfTheAddressRangeIsNotEnoughMemory) {
  using B = TypeParam;
  struct Case {
    std::uint64_t last;
    const char* log;
    const char* text;
  };
  // Blocks of 300,072 bytes take 74 pages each: three fit in 1 MiB.
  const std::string count = std::to_string(qov::g_zones<B>.tables.malloc_count + 6);
  const Case cases[] = {
      {300000, "INCREASE HEAP 300064\n Total number of malloc: COUNT\n",
       "Not enough memory in alloc (300000,3)!\n"},
      {400000, "INCREASE HEAP 300064\nINCREASE HEAP 400064\n",
       "Not enough memory in alloc (400064,3) NEW!\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.last);
    memtest::fresh_memory(false);
    qov::set_zone_range_size(1 << 20);
    qov::make_slot_tables<B>();
    auto c = capture([&] {
      for (int i = 0; i < 3; ++i)
        (void)qov::zone_alloc_internal<B>(300000);
      (void)qov::zone_alloc_internal<B>(k.last);
    });
    EXPECT_EQ(c.result.error, k.text);
    std::string log = k.log;
    if (auto at = log.find("COUNT"); at != std::string::npos)
      log.replace(at, 5, count);
    EXPECT_EQ(c.log, log);
    EXPECT_EQ(this->z1().bot_bignum_tas, nullptr);
  }
}

TYPED_TEST(Zones, MemoryFactorEnlargesSlotTablesOnly) {
  using B = TypeParam;
  auto& s = qov::g_zones<B>;
  (void)qov::zone_alloc_internal<B>(1000);
  std::byte* first = this->z1().all_garbages[0];
  std::byte** old_table = this->z1().all_garbages;
  for (std::int32_t m : {0, -3, 1}) { // 3000*m at or below 3000: nothing changes
    qov::apply_memory_factor<B>(m);
    EXPECT_EQ(s.dynamic_max_garbages, 3000);
    EXPECT_EQ(this->z1().all_garbages, old_table);
  }
  qov::apply_memory_factor<B>(3);
  EXPECT_EQ(s.dynamic_max_garbages, 9000);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(this->pos(k).limit_garbages, 9000u);
  EXPECT_NE(this->z1().all_garbages, old_table);
  EXPECT_EQ(this->z1().all_garbages[0], first);
  qov::apply_memory_factor<B>(2);
  EXPECT_EQ(s.dynamic_max_garbages, 9000);
  // The capacity survives a reset: the next slot tables are made at the larger size.
  qov::reset_all_memory();
  EXPECT_EQ(this->z1().limit_garbages, 9000u);
  auto r = olvex::call_direct([] { qov::apply_memory_factor<B>(200000); });
  EXPECT_EQ(r.error, "Not enough memory in alloc (2147483647,0)!\n");
}

TYPED_TEST(Zones, FreshBlocksAreNotedInTheSharedRegisterUpToThirtyTwo) {
  using B = TypeParam;
  for (int k = 0; k < 40; ++k)
    (void)qov::zone_alloc_internal<B>(1000);
  EXPECT_EQ(qov::block_register_count(), 32u);
  for (int k = 1; k < this->z1().cur_garbages; ++k)
    EXPECT_GT(this->z1().all_garbages[k], this->z1().all_garbages[k - 1]);
  qov::reset_memory_internal<B>(1);
  if (B::kInteger) {
    EXPECT_EQ(qov::block_register_count(), 0u);
  }
}

} // namespace

namespace {

// A build that needs a fresh block first takes one of exactly that size noted by the other
// build, but only when it lies above every block it took itself.
TEST(BlockRegister, HandsBlocksOfTheOtherBuildAboveItsOwn) {
  using Int = qov::IntBuild;
  using Modp = qov::ModpBuild;
  memtest::fresh_memory(false);
  qov::make_slot_tables<Int>();
  qov::make_slot_tables<Modp>();
  for (int k = 0; k < 3; ++k)
    (void)qov::zone_alloc_internal<Int>(1000); // three int blocks of 1064 bytes
  std::byte* int_blocks[3];
  for (int k = 0; k < 3; ++k)
    int_blocks[k] = qov::g_zones<Int>.zone[0].all_garbages[k];
  EXPECT_EQ(qov::block_register_count(), 3u);
  (void)qov::zone_alloc_internal<Modp>(1000); // same block size: the first int block
  EXPECT_EQ(qov::g_zones<Modp>.zone[0].all_garbages[0], int_blocks[0]);
  EXPECT_EQ(qov::block_register_count(), 2u);
  // A modp block of another size is fresh (above everything); afterwards the remaining int
  // blocks lie below it and are no longer offered.
  (void)qov::zone_alloc_internal<Modp>(2000);
  std::byte* fresh = qov::g_zones<Modp>.zone[0].all_garbages[1];
  EXPECT_GT(fresh, int_blocks[2]);
  qov::g_zones<Modp>.zone_memory_allocated = 1064;
  (void)qov::zone_alloc_internal<Modp>(1000);
  EXPECT_GT(qov::g_zones<Modp>.zone[0].all_garbages[2], fresh);
  memtest::fresh_memory(qov::kPoolDebugCompiled);
}

} // namespace
