// The residue-vector heap: block boundaries, spare blocks, marks, the outside requests and the
// sliding compaction (shuffled, shared and repeated handles, survivors below and exactly at the
// mark, blocks at falling addresses).
#include "domains/vgf.h"
#include "domains/vgf_heap.h"
#include "runtime/log.h"
#include "tests/domains/vgf_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

using namespace qov::vgf;
using qov::test::DomainScope;
using qov::test::FreshHeap;
using qov::test::FreshZone2;

char* block(int slot) {
  return all_garbages[slot];
}

TEST(VgfHeap, RequestReachingTheBlockEndOpensTheNextBlock) {
  FreshHeap heap(4, /*falling=*/false);
  qov::test::RedirectStream log(log_output);
  EXPECT_TRUE(is_reset_state_VGF());
  auto* a = static_cast<char*>(alloc_Implement_VGF(400000));
  EXPECT_FALSE(is_reset_state_VGF());
  auto* b = static_cast<char*>(alloc_Implement_VGF(599996));
  EXPECT_EQ(cur_garbages, 1);
  EXPECT_EQ(a, block(0));
  EXPECT_EQ(b, block(0) + 400000);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
  EXPECT_EQ(log.text(), ""); // the first block is not reported
  // 999,996 + 4 is exactly the block end: the next block serves it.
  auto* c = static_cast<char*>(alloc_Implement_VGF(4));
  EXPECT_EQ(cur_garbages, 2);
  EXPECT_EQ(max_garbages, 2);
  EXPECT_EQ(c, block(1));
  EXPECT_EQ(lost_bignum, 4u);
  EXPECT_EQ(wz_bignum_tas, block(1) + 4);
  EXPECT_EQ(bot_bignum_tas, block(1) + kBlockBytes);
  const std::string text = log.text();
  EXPECT_EQ(text.rfind("\n>>> Extend Memory (VGF) ", 0), 0u) << text;
  EXPECT_NE(text.find(" 2 alloc:1000000\n"), std::string::npos) << text;

  want_quiet = 1;
  (void)alloc_Implement_VGF(999999);
  want_quiet = 0;
  EXPECT_EQ(cur_garbages, 3);
  EXPECT_EQ(text, log.text()); // quiet: no new line
}

TEST(VgfHeap, RestoredBlocksAreReusedInOrderWithoutExtendMemory) {
  FreshHeap heap(5, /*falling=*/true);
  (void)alloc_Implement_VGF(16);
  Garbage_State mark{};
  save_wz_state_VGF(&mark);
  std::vector<void*> first_round;
  for (int i = 0; i < 3; ++i)
    first_round.push_back(alloc_Implement_VGF(999999));
  EXPECT_EQ(cur_garbages, 4);
  restore_wz_state_VGF(&mark);
  EXPECT_EQ(cur_garbages, 1);
  EXPECT_EQ(max_garbages, cur_garbages + 3);
  EXPECT_EQ(wz_bignum_tas, block(0) + 16);

  qov::test::RedirectStream log(log_output);
  EXPECT_EQ(alloc_Implement_VGF(16), block(0) + 16);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(alloc_Implement_VGF(999999), first_round[static_cast<std::size_t>(i)]);
  EXPECT_EQ(heap.arena().taken(), 4u);
  EXPECT_EQ(log.text(), "");
  // A new block only once the spare blocks are used up.
  (void)alloc_Implement_VGF(999999);
  EXPECT_EQ(heap.arena().taken(), 5u);
  EXPECT_NE(log.text().find("Extend Memory (VGF)"), std::string::npos);
}

TEST(VgfHeap, FullMarksSwapsAndLargeRequests) {
  FreshHeap heap(2, false);
  (void)alloc_Implement_VGF(100);
  Garbage_State full{};
  full_save_wz_state_VGF(&full);
  EXPECT_EQ(full.in_use, 1u);
  EXPECT_EQ(full.owned, 1u);
  EXPECT_EQ(full.limit, static_cast<uint32_t>(kBlockSlots));
  EXPECT_EQ(full.table, all_garbages);
  EXPECT_EQ(full.top, block(0) + 100);
  restore_State(full);
  EXPECT_EQ(full.top, nullptr);
  EXPECT_EQ(full.in_use, 0u);
  EXPECT_EQ(full.owned, 1u);

  qov::test::RedirectStream log(log_output);
  char* const top = wz_bignum_tas;
  void* big = alloc_Implement_VGF(1000000);
  EXPECT_EQ(log.text(), "#C Warning: 1000000 >= 1000000 !!\n");
  EXPECT_EQ(wz_bignum_tas, top);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 8, 0u);
  EXPECT_FALSE(big >= block(0) && big < block(0) + kBlockBytes);
}

TEST(VgfHeapDeathTest, OutOfBlocks) {
  EXPECT_EXIT(
      {
        log_output = stderr;
        FreshHeap heap(1, false);
        (void)alloc_Implement_VGF(999999);
        (void)alloc_Implement_VGF(999999);
      },
      testing::ExitedWithCode(3), "Pas assez de memoire pour les entiers \\(999999,1\\)!");
  EXPECT_EXIT(
      {
        log_output = stderr;
        FreshHeap heap(4, false);
        limit_garbages = 3;
        for (int i = 0; i < 3; ++i)
          (void)alloc_Implement_VGF(999999);
      },
      testing::ExitedWithCode(3), "Limit for allocations: 3 in VGF !");
  EXPECT_EXIT(
      {
        log_output = stderr;
        FreshHeap heap(1, false);
        (void)alloc_Implement_VGF(3000000); // the arena has no room outside its block
      },
      testing::ExitedWithCode(3), "Pas assez de memoire pour \\*UN\\* entier \\(3000000\\)!");
}

// A compaction scenario over a fresh heap with vectors of `kResidues` residues.
struct Scenario {
  const char* name;
  bool falling;    // blocks handed out at falling addresses
  bool below_mark; // a survivor allocated just before the mark
  bool at_mark;    // the first vector after the mark survives (it is already at the top)
  bool shared;     // some survivors have two handles
  bool repeated;   // some handles appear twice in the list
};

TEST(VgfCompaction, SurvivorsKeepTheirResiduesAndPackFromTheMark) {
  constexpr uint32_t kResidues = 3000; // 12,000 bytes: 83 vectors a block
  const std::vector<uint32_t> primes(kResidues, 4294967291u);
  const Scenario scenarios[] = {
      {"rising blocks", false, false, false, false, false},
      {"falling blocks", true, false, false, false, false},
      {"falling blocks, survivors below and at the mark", true, true, true, false, false},
      {"rising blocks, below and at the mark, shared", false, true, true, true, false},
      {"falling blocks, everything", true, true, true, true, true},
  };
  const uint64_t seed = 4104;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  DomainScope domain(primes);
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    FreshHeap heap(8, s.falling);
    const int compactions = Nb_glisser_VGF();
    uint32_t stamp = 1;
    auto fresh = [&] {
      VGF a{new_Implement_VGF()};
      for (uint32_t& r : qov::vgf::residues(a))
        r = stamp++;
      return a;
    };
    (void)fresh(); // the mark is in the middle of block 0
    VGF pre = fresh();
    Garbage_State mark{};
    save_wz_state_VGF(&mark);
    char* const mark_top = wz_bignum_tas;

    // 400 vectors over 5 blocks; about one in ten survives, the first one when at_mark.
    std::vector<VGF> survivors;
    for (int i = 0; i < 400; ++i) {
      const VGF a = fresh();
      if ((i == 0 && s.at_mark) || (i > 0 && rng() % 10 == 0))
        survivors.push_back(a);
    }
    ASSERT_GE(cur_garbages, 5);
    const std::size_t distinct = survivors.size();
    if (s.shared)
      for (std::size_t i = 0; i < distinct; i += 3)
        survivors.push_back(survivors[i]); // a second handle to the same vector
    if (s.below_mark)
      survivors.push_back(pre);
    std::map<const VGF*, std::vector<uint32_t>> expected;
    for (const VGF& a : survivors)
      expected[&a] = qov::test::residues_of(a);

    std::vector<VGF*> handles;
    for (VGF& a : survivors)
      handles.push_back(&a);
    if (s.repeated)
      for (std::size_t i = 0; i < survivors.size(); i += 4)
        handles.push_back(&survivors[i]);
    std::shuffle(handles.begin(), handles.end(), rng);
    const uint32_t* const pre_place = pre.v;
    const uint32_t* const at_mark_place = survivors.front().v;

    restore_wz_state_VGF(&mark);
    compacteur_glissant(static_cast<int>(handles.size()), handles.data(), false);

    EXPECT_EQ(Nb_glisser_VGF(), compactions + 1);
    for (const VGF& a : survivors)
      ASSERT_EQ(qov::test::residues_of(a), expected[&a]);
    // Moved vectors now lie back to back from the mark; the top is right behind them.
    EXPECT_EQ(cur_garbages, 1);
    EXPECT_EQ(wz_bignum_tas, mark_top + distinct * kResidues * 4);
    std::set<const uint32_t*> places;
    for (std::size_t i = 0; i < distinct; ++i) {
      const char* at = reinterpret_cast<const char*>(survivors[i].v);
      EXPECT_GE(at, mark_top);
      EXPECT_LT(at, wz_bignum_tas);
      places.insert(survivors[i].v);
    }
    EXPECT_EQ(places.size(), distinct);
    if (s.shared) {
      for (std::size_t i = 0, j = distinct; i < distinct; i += 3, ++j)
        EXPECT_EQ(survivors[j].v, survivors[i].v);
    }
    if (s.below_mark) {
      EXPECT_EQ(survivors.back().v, pre_place); // left where it was
    }
    if (s.at_mark) {
      EXPECT_EQ(survivors.front().v, at_mark_place); // already at the top: copied onto itself
    }
  }
}

TEST(VgfCompaction, NothingToCompactAndOrderKey) {
  DomainScope domain(std::vector<uint32_t>{4294967291u});
  FreshHeap heap(3, /*falling=*/true);
  const int compactions = Nb_glisser_VGF();
  char* const top = wz_bignum_tas;
  compacteur_glissant(0, nullptr, 1);
  EXPECT_EQ(Nb_glisser_VGF(), compactions);
  EXPECT_EQ(wz_bignum_tas, top);

  VGF low{static_cast<uint32_t*>(alloc_Implement_VGF(999996))};
  VGF high{static_cast<uint32_t*>(alloc_Implement_VGF(4))}; // block 1, at a lower address
  ASSERT_LT(reinterpret_cast<char*>(high.v), reinterpret_cast<char*>(low.v));
  EXPECT_EQ(comp_adr(reinterpret_cast<char*>(&high), reinterpret_cast<char*>(&low)), 1);
  EXPECT_EQ(comp_adr(reinterpret_cast<char*>(&low), reinterpret_cast<char*>(&high)), 0);
  EXPECT_EQ(comp_adr(reinterpret_cast<char*>(&low), reinterpret_cast<char*>(&low)), 1);

  high.v[0] = 77;
  VGF copy = high;
  copy_fast_VGF(copy);
  EXPECT_NE(copy.v, high.v);
  EXPECT_EQ(copy.v[0], 77u);
  EXPECT_EQ(reinterpret_cast<char*>(copy.v), wz_bignum_tas - 4);
}

TEST(VgfZone2, CopiesLeaveTheHeapAloneAndShareOneCopyPerVector) {
  DomainScope domain(std::vector<uint32_t>{4294967291u, 2147483659u});
  FreshHeap heap(4, /*falling=*/false);
  FreshZone2 zone;
  VGF a{new_Implement_VGF()};
  VGF b{new_Implement_VGF()};
  a.v[0] = 1, a.v[1] = 2, b.v[0] = 3, b.v[1] = 4;
  VGF shared = a;
  const uint32_t* const old_a = a.v;
  char* const top = wz_bignum_tas;
  // b first, a repeated and shared: two copies, in the order of the vectors.
  VGF* handles[] = {&b, &a, &shared, &a};
  compacteur_glissant_zone2(4, handles);
  EXPECT_EQ(wz_bignum_tas, top);
  EXPECT_EQ(cur_garbages, 1);
  char* const z0 = second_zone.table[0];
  EXPECT_EQ(reinterpret_cast<char*>(a.v), z0);
  EXPECT_EQ(reinterpret_cast<char*>(b.v), z0 + 8);
  EXPECT_EQ(shared.v, a.v);
  EXPECT_EQ(second_zone.top, z0 + 16);
  EXPECT_EQ(qov::test::residues_of(a), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(qov::test::residues_of(b), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(old_a[1], 2u); // the heap's vector is only read
  EXPECT_EQ(heap.arena().taken(), 2u);
  compacteur_glissant_zone2(0, nullptr);
  EXPECT_EQ(second_zone.top, z0 + 16);

  // After a reset the zone's first block serves again; no block is taken.
  reset_zone2();
  EXPECT_EQ(alloc_Implement_VGF_2(8), z0);
  copy2_fast_VGF(b);
  EXPECT_EQ(reinterpret_cast<char*>(b.v), z0 + 8);
  EXPECT_EQ(qov::test::residues_of(b), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(heap.arena().taken(), 2u);
  EXPECT_EQ(wz_bignum_tas, top);
}

} // namespace
