// The four pools of every family: blocks, the chaining of fresh elements, give-backs, walks,
// caller zones, the statistics lines and the fatal paths.
#include "tests/families/family_test_util.h"
#include "tests/support/memory_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace qov::test {
namespace {

using ::testing::HasSubstr;

template <class I> using FamilyPoolBlocks = FamilyBlockTest<I>;
TYPED_TEST_SUITE(FamilyPoolBlocks, Families, FamilyTypeNames);

template <class I> using FamilyPools = FamilyTest<I>;
TYPED_TEST_SUITE(FamilyPools, Families, FamilyTypeNames);

TYPED_TEST(FamilyPoolBlocks, FreshPoolsHoldOneBlockLessTheirSentinel) {
  for_each_pool<TypeParam>([](auto pool) {
    SCOPED_TRACE(pool.name);
    RedirectStream log(log_output);
    EXPECT_EQ(pool.how_much(), pool.per_block - 1);
    EXPECT_EQ(pool.blocks(), 1u);
    EXPECT_THAT(log.text(), HasSubstr(std::string("Nb block ") + pool.name + " = 1, "));
  });
}

TYPED_TEST(FamilyPoolBlocks, TwoTakesInARowAreChainedAlsoAcrossABlockBoundary) {
  for_each_pool<TypeParam>([](auto pool) {
    SCOPED_TRACE(pool.name);
    auto a = pool.take();
    auto b = pool.take();
    EXPECT_EQ(a->next, b);
    // Takes 3 .. per_block - 2 leave the block's last element; the take of that element takes
    // the next block at once and links the element to the block's first.
    for (std::uint32_t k = 3; k + 2 <= pool.per_block; ++k)
      (void)pool.take();
    EXPECT_EQ(pool.blocks(), 1u);
    RedirectStream quiet(log_output);
    auto last = pool.take();
    EXPECT_EQ(pool.blocks(), 2u);
    auto first_of_next = pool.take();
    auto after = pool.take();
    EXPECT_EQ(last->next, first_of_next);
    EXPECT_EQ(first_of_next->next, after);
  });
}

TYPED_TEST(FamilyPoolBlocks, AGiveBackBetweenTwoTakesBreaksTheChain) {
  for_each_pool<TypeParam>([](auto pool) {
    SCOPED_TRACE(pool.name);
    auto other = pool.take();
    auto a = pool.take();
    EXPECT_EQ(pool.give(other), a); // the successor of the element given back
    auto b = pool.take();
    EXPECT_EQ(b, other);
    EXPECT_NE(a->next, b);
  });
}

TYPED_TEST(FamilyPoolBlocks, BlocksOfAMisalignedStartLoseOneTermNode) {
  using N = FamilyNames<TypeParam>;
  reset_family<TypeParam>();
  HookScope hook(misaligned_block);
  N::init_();
  N::set_(4, 1, 0);
  RedirectStream log(log_output);
  // The term pool realigns to 16 and holds 49,999 nodes; the cell pools do not care.
  EXPECT_EQ(N::how_much_(), 49998u);
  EXPECT_EQ(N::how_much_List_(), 499u);
  const auto* z = N::z_();
  const auto* first = N::new_();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(z) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<const char*>(first) - reinterpret_cast<const char*>(z), 32);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(N::new_List_()) % 16, 8u);
  // Takes 2 .. 49,997 stay in the block; the 49,998th takes the next one.
  for (int k = 2; k <= 49997; ++k)
    (void)N::new_();
  EXPECT_EQ(N::stat_wz_(), 1u);
  (void)N::new_();
  EXPECT_EQ(N::stat_wz_(), 2u);
}

// Node sizes of the term pool: the block is 50,000 rounded nodes, the status line gives the
// unrounded size 16 + 8W.
TYPED_TEST(FamilyPoolBlocks, TermBlocksAreFiftyThousandRoundedNodes) {
  using N = FamilyNames<TypeParam>;
  struct Case {
    std::uint32_t n, b;
    std::uint32_t raw; // per family: BigDexp, BigLexp, DRLDRL
  };
  const std::string family = TypeParam::kNames.family;
  std::vector<Case> cases;
  if (family == "DMP__BigDexp__VGF")
    cases = {{4, 0, 32}, {8, 0, 40}, {3, 0, 24}};
  else if (family == "DMP__BigLexp__VGF")
    cases = {{4, 0, 24}, {8, 0, 32}, {5, 0, 32}};
  else
    cases = {{4, 1, 24}, {8, 1, 32}, {8, 4, 32}, {12, 4, 40}};
  HookScope hook(recording_block);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " b=" << c.b);
    reset_family<TypeParam>();
    N::init_();
    recorded_blocks().clear();
    RedirectStream log(log_output);
    N::set_(c.n, c.b, 0);
    const std::uint32_t node = (c.raw + 15) / 16 * 16;
    EXPECT_EQ(recorded_blocks(), std::vector<std::uint32_t>{50000 * node});
    (void)N::how_much_();
    EXPECT_THAT(log.text(), HasSubstr("taille elt= " + std::to_string(c.raw) + ",\n libre = 0 " +
                                      "block(s) + 49999\n"));
  }
}

TYPED_TEST(FamilyPoolBlocks, StatusLinesOfTheFourPools) {
  using N = FamilyNames<TypeParam>;
  const std::string f = TypeParam::kNames.family;
  const std::string term_size = f == "DMP__BigDexp__VGF" ? "32" : "24";
  RedirectStream log(log_output);
  EXPECT_EQ(N::how_much_(), 49999u);
  EXPECT_EQ(N::how_much_List_(), 499u);
  EXPECT_EQ(N::how_much_List_List_(), 499u);
  EXPECT_EQ(N::how_much_Statistiques_(), 499u);
  EXPECT_EQ(log.text(),
            "Nb block " + f + " = 1, Nb elts par block= 50000, taille elt= " + term_size +
                ",\n libre = 0 block(s) + 49999\n" + "Nb block List_" + f +
                " = 1, Nb elts par block= 500, taille elt= 16,\n libre = 0 block(s) + 499\n" +
                "Nb block List_List_" + f +
                " = 1, Nb elts par block= 500, taille elt= 16,\n libre = 0 block(s) + 499\n" +
                "Nb block Statistiques_" + f +
                " = 1, Nb elts par block= 500, taille elt= 24,\n libre = 0 block(s) + 499\n");
}

TYPED_TEST(FamilyPoolBlocks, ExtendMemoryNoticeUnlessQuiet) {
  using N = FamilyNames<TypeParam>;
  const std::string f = TypeParam::kNames.family;
  const int saved_quiet = want_quiet;
  {
    want_quiet = 0;
    RedirectStream log(log_output);
    N::wz_();
    N::wz_List_(); // the other pools print nothing
    // The date between the two parts, "%a %b %e %H:%M:%S": 19 characters.
    const std::string head = "\n>>> Extend Memory (" + f + ") ";
    const std::string tail = " 2 alloc:1600000 octets\n";
    const std::string text = log.text();
    ASSERT_EQ(text.size(), head.size() + 19 + tail.size()) << text;
    EXPECT_TRUE(text.starts_with(head)) << text;
    EXPECT_TRUE(text.ends_with(tail)) << text;
    EXPECT_EQ(text.substr(head.size() + 13, 1), ":") << text;
  }
  {
    want_quiet = 1;
    RedirectStream log(log_output);
    N::wz_();
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(N::stat_wz_(), 3u);
  }
  want_quiet = saved_quiet;
}

TYPED_TEST(FamilyPoolBlocks, SetWithTheSameWordCountKeepsTheTermPool) {
  using N = FamilyNames<TypeParam>;
  auto* root = N::root_();
  RedirectStream log(log_output);
  N::set_(4, 1, 0);
  EXPECT_EQ(N::root_(), root);
  EXPECT_EQ(N::stat_wz_(), 1u);
  EXPECT_EQ(log.text(), "");
  N::set_(12, 4, 0); // more words: a new pool, the old free list abandoned
  EXPECT_NE(N::root_(), root);
  EXPECT_EQ(N::stat_wz_(), 1u);
  EXPECT_EQ(N::last_Objet_(), TypeParam::Exp::words());
}

// Domains taken in turn: each word count has a term pool of its own, nodes of one size or not,
// taken up again, free list, sentinel and block count, when its count comes back, so nothing
// more is taken from the system.
TYPED_TEST(FamilyPoolBlocks, EachWordCountKeepsItsTermPoolAcrossChanges) {
  using N = FamilyNames<TypeParam>;
  struct Domain {
    std::uint32_t n, b, words;
  };
  const std::string family = TypeParam::kNames.family;
  // Nodes of 32, 32 and 48 bytes.
  std::array<Domain, 3> d{};
  if (family == "DMP__BigDexp__VGF")
    d = {{{3, 0, 1}, {4, 0, 2}, {8, 0, 3}}};
  else if (family == "DMP__BigLexp__VGF")
    d = {{{4, 0, 1}, {5, 0, 2}, {9, 0, 3}}};
  else
    d = {{{4, 1, 1}, {8, 1, 2}, {12, 4, 3}}};
  const auto set = [](const Domain& x) {
    N::set_(x.n, x.b, 0);
    EXPECT_EQ(N::last_Objet_(), x.words);
  };
  reset_family<TypeParam>();
  N::init_();
  RedirectStream quiet(log_output);
  struct Seen {
    std::remove_reference_t<decltype(N::z_())> z, freed;
    std::uint32_t blocks;
  };
  std::array<Seen, 3> seen{};
  for (std::size_t k = 0; k < d.size(); ++k) {
    set(d[k]);
    EXPECT_EQ(N::stat_wz_(), 1u);
    if (k == 0)
      N::wz_(); // a second block
    seen[k] = {N::z_(), N::new_(), N::stat_wz_()};
    (void)N::kill_(seen[k].freed);
    for (std::size_t j = 0; j < k; ++j)
      EXPECT_NE(seen[k].z, seen[j].z);
  }
  const std::uint64_t held = qov::fam::pool_pieces_held();
  RedirectStream log(log_output);
  for (const std::size_t k : {0, 2, 1, 0, 1, 2}) {
    SCOPED_TRACE(k);
    set(d[k]);
    EXPECT_EQ(N::root_(), seen[k].freed);
    EXPECT_EQ(N::z_(), seen[k].z);
    EXPECT_EQ(N::z_()->next, seen[k].z);
    EXPECT_EQ(N::stat_wz_(), seen[k].blocks);
  }
  EXPECT_EQ(qov::fam::pool_pieces_held(), held);
  EXPECT_EQ(log.text(), ""); // no block taken, so no Extend Memory notice
}

TYPED_TEST(FamilyPoolBlocks, CallerZones) {
  using N = FamilyNames<TypeParam>;
  alignas(16) unsigned char memory[176] = {};
  alignas(16) unsigned char cell_memory[160] = {};
  RedirectStream log(log_output);
  // Too small for one node after realignment: the empty chain, nothing written.
  EXPECT_EQ(N::creat_zone_(40, memory + 8), nullptr);
  EXPECT_EQ(N::creat_zone_List_(15, cell_memory), nullptr);
  for (unsigned char c : memory)
    ASSERT_EQ(c, 0);
  // 168 bytes from an odd start: 5 nodes of 32 fit, one is lost to the realignment.
  auto* zone = N::creat_zone_(168, memory + 8);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(zone), memory + 16);
  EXPECT_EQ(N::size_(zone), 4u);
  EXPECT_THAT(log.text(), HasSubstr(" alloc:168 octets\n"));
  auto* cells = N::creat_zone_List_(160, cell_memory);
  EXPECT_EQ(N::size_List_(cells), 10u);

  // Swapped in, the zone serves the takes; when it runs out a block of the pool takes over.
  auto* saved = zone;
  auto* head = N::swap_zone_(saved);
  EXPECT_EQ(head, zone);
  EXPECT_EQ(N::alloc_(), zone);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(reinterpret_cast<unsigned char*>(N::new_()), memory + 16 + 32 * k);
  auto* last = N::new_();
  EXPECT_EQ(reinterpret_cast<unsigned char*>(last), memory + 16 + 96);
  EXPECT_EQ(N::stat_wz_(), 2u);
  EXPECT_EQ(last->next, N::alloc_());
  // Swapping back restores the pool's own free list.
  auto* pool_list = N::swap_zone_(saved);
  EXPECT_EQ(saved, last->next);
  EXPECT_NE(pool_list, nullptr);
}

TYPED_TEST(FamilyPools, GiveBacksOfNullAndOfAListHoldingZero) {
  using N = FamilyNames<TypeParam>;
  EXPECT_EQ(N::kill_(nullptr), nullptr);
  EXPECT_EQ(N::kill_List_(nullptr), nullptr);
  EXPECT_EQ(N::free_Statistiques_(nullptr), nullptr);
  N::kill_all_(nullptr);
  N::kill_all_List_(nullptr);
  N::kill_all_List_List_(nullptr);
  N::free_all_Statistiques_(nullptr);

  auto* p = N::new_();
  p->next = N::new_();
  p->next->next = nullptr;
  auto* l = N::cons_List_(p, N::cons_List_(nullptr, nullptr));
  RedirectStream quiet(log_output);
  const std::uint32_t terms = N::how_much_();
  const std::uint32_t cells = N::how_much_List_();
  N::kill_all_List_(l);
  if (pools_use_blocks()) {
    EXPECT_EQ(N::how_much_(), terms + 2);
    EXPECT_EQ(N::how_much_List_(), cells + 2);
  }
}

TYPED_TEST(FamilyPools, RestAppendSizeAndSingleInsertion) {
  using N = FamilyNames<TypeParam>;
  using P = decltype(N::new_());
  P t[3];
  for (auto& x : t)
    x = N::new_();
  t[0]->next = t[1];
  t[1]->next = t[2];
  t[2]->next = nullptr;
  struct Case {
    int n;
    P expected;
  };
  for (const Case& c : {Case{0, t[0]}, Case{-1, t[0]}, Case{2, t[2]}, Case{3, nullptr},
                        Case{7, nullptr}, Case{INT32_MIN, t[0]}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(N::rest_i(t[0], c.n), c.expected);
    if (c.n >= 0) {
      EXPECT_EQ(N::rest_u(t[0], static_cast<std::uint32_t>(c.n)), c.expected);
    }
  }
  EXPECT_EQ(N::rest_i(nullptr, 2), nullptr);
  EXPECT_EQ(N::rest_1(t[0]), t[1]);
  EXPECT_EQ(N::size_(t[0]), 3u);
  EXPECT_EQ(N::size_(nullptr), 0u);

  P e = N::new_();
  e->next = nullptr;
  EXPECT_EQ(N::append_(nullptr, e), e);
  EXPECT_EQ(N::append_(e, nullptr), e);
  EXPECT_EQ(N::append_(t[0], e), t[0]);
  EXPECT_EQ(t[2]->next, e);
  t[2]->next = nullptr;

  // A predicate that never holds puts the element last, one that always holds first.
  e->next = t[0];
  P chain = N::merge_boolean_(e, t[0], [](P, P) { return 0; });
  EXPECT_EQ(chain, t[0]);
  EXPECT_EQ(t[2]->next, e);
  EXPECT_EQ(e->next, nullptr);
  t[2]->next = nullptr;
  EXPECT_EQ(N::merge_boolean_(e, t[0], [](P, P) { return 1; }), e);
  EXPECT_EQ(e->next, t[0]);
  EXPECT_EQ(N::merge_boolean_(e, nullptr, [](P, P) { return 0; }), e);
  EXPECT_EQ(e->next, nullptr);
  // Before the first element c with before(e, c): here before t[1].
  static P target;
  target = t[1];
  EXPECT_EQ(N::merge_boolean_(e, t[0], [](P, P c) { return c == target ? 1 : 0; }), t[0]);
  EXPECT_EQ(t[0]->next, e);
  EXPECT_EQ(e->next, t[1]);
}

template <class I> using FamilyPoolsDeathTest = FamilyBlockTest<I>;
TYPED_TEST_SUITE(FamilyPoolsDeathTest, Families, FamilyTypeNames);

TYPED_TEST(FamilyPoolsDeathTest, ANullBlockIsFatal) {
  for_each_pool<TypeParam>([](auto pool) {
    SCOPED_TRACE(pool.name);
    const std::string bytes = pool.per_block == 500
                                  ? (std::string(pool.name).starts_with("Stat") ? "12000" : "8000")
                                  : "1600000";
    QOV_EXPECT_WZ_FATAL(
        {
          HookScope hook(no_block);
          pool.wz();
        },
        "\nPas assez de memoire dans wz_" + std::string(pool.name) + " pour " + bytes +
            " octets\n");
  });
}

TYPED_TEST(FamilyPoolsDeathTest, TakingBeforeSetUpIsFatal) {
  using N = FamilyNames<TypeParam>;
  const std::string f = TypeParam::kNames.family;
  QOV_EXPECT_WZ_FATAL(
      {
        reset_family<TypeParam>();
        (void)N::new_List_();
      },
      "Pool List_" + f + " used before it was created");
  QOV_EXPECT_WZ_FATAL(
      {
        reset_family<TypeParam>();
        N::init_();
        N::set_(0, 0, 0); // no variables: no term pool yet
        (void)N::new_();
      },
      "Pool " + f + " used before it was created");
}

TYPED_TEST(FamilyPoolsDeathTest, GivingBackANodeOfAnotherSizeIsFatalInPoolDebugMode) {
  if (!qov::fam::kPoolDebugCompiled)
    GTEST_SKIP() << "pool-debug mode not compiled";
  using N = FamilyNames<TypeParam>;
  const std::string f = TypeParam::kNames.family;
  QOV_EXPECT_WZ_FATAL(
      {
        qov::fam::set_pool_debug(true);
        start_family<TypeParam>(4);
        auto* old = N::new_();
        N::set_(40, 4, 0);
        (void)N::kill_(old);
      },
      "given back to pool " + f + ", whose objects now have");
  QOV_EXPECT_WZ_FATAL(
      {
        qov::fam::set_pool_debug(true);
        start_family<TypeParam>(4);
        auto* cell = N::new_List_();
        (void)N::kill_List_List_(reinterpret_cast<decltype(N::new_List_List_())>(cell));
      },
      "given back to pool List_List_" + f + " is not a live object");
#if defined(__SANITIZE_ADDRESS__)
  // A second give-back reads a freed object: the sanitizer stops there.
  EXPECT_DEATH(
      {
        qov::fam::set_pool_debug(true);
        start_family<TypeParam>(4);
        auto* cell = N::new_List_();
        (void)N::kill_List_(cell);
        (void)N::kill_List_(cell);
      },
      "heap-use-after-free");
#endif
}

} // namespace
} // namespace qov::test
