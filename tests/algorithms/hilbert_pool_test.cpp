// Pools and chain operations of the staircase and Hilbert-polynomial cells, in both builds.
#include "tests/algorithms/hilbert_test_util.h"
#include "tests/support/memory_stream.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

namespace qov::test {
namespace {

template <class B> class HilbertPoolTest : public HilbertTest<B> {};
TYPED_TEST_SUITE(HilbertPoolTest, HilbertBuilds, HilbertBuildName);
// A suite of its own because GoogleTest runs suites whose names end in DeathTest before the
// others.
template <class B> class HilbertPoolDeathTest : public HilbertTest<B> {};
TYPED_TEST_SUITE(HilbertPoolDeathTest, HilbertBuilds, HilbertBuildName);

// Returns the statistics line that the pool writes to the log. The number of free cells, the
// function's return value, is stored through free if the caller passes a pointer.
template <class H> std::string how_much_text(bool stairs, std::int32_t* free = nullptr) {
  RedirectStream log(log_output);
  const std::int32_t f = stairs ? H::how_much_stairs() : H::how_much_hilb();
  if (free != nullptr)
    *free = f;
  return log.text();
}

/// Forgets the staircase pools of every word count (their blocks stay on the block list), so that
/// the next init makes one anew.
template <class B> void forget_staircase_pools() {
  auto& st = qov::hilbert::state<B>;
  st.staircase = {};
  st.parked_staircase = {};
}

/// A staircase pool made anew for n variables.
template <class H, class B> void fresh_staircase_pool(std::uint32_t n) {
  forget_staircase_pools<B>();
  // The word count must be set before init_stairs, which sizes the cells by it.
  H::set_vars(n);
  H::init_stairs();
}

TYPED_TEST(HilbertPoolTest, NewPoolBlockCounterRefillAndStatistics) {
  using H = typename TestFixture::H;
  fresh_staircase_pool<H, TypeParam>(9);
  // A cell is a header of 16 bytes followed by the exponent words of 8 bytes each.
  const std::uint32_t size = 16 + 8 * H::words();
  char expected[256];
  std::snprintf(expected, sizeof expected,
                "Nb block staircase = 1, Nb elts par block= 500, taille elt= %u,\n libre = 0 "
                "block(s) + 499\n",
                size);
  EXPECT_EQ(how_much_text<H>(true), expected); // one cell of the block is the sentinel

  std::vector<typename H::cogen*> taken;
  // 498 of the 499 free cells, so that exactly one is left for the step that triggers the refill.
  for (int k = 0; k < 498; ++k)
    taken.push_back(H::new_staircase());
  ASSERT_EQ(H::alloc_stairs()->next, nullptr) << "one free cell left, the last of the block";
  // Taking the last free cell fetches the next block at once, not at the following take. The free
  // list therefore does not run empty between calls.
  typename H::cogen* last = H::new_staircase();
  EXPECT_EQ(last->next, H::alloc_stairs()) << "the last cell links to the new block's first";
  std::snprintf(expected, sizeof expected,
                "Nb block staircase = 2, Nb elts par block= 500, taille elt= %u,\n libre = 1 "
                "block(s) + 0\n",
                size);
  // The second block brings 500 usable cells, one more than the first, which lost one to the
  // sentinel.
  EXPECT_EQ(how_much_text<H>(true), expected);

  for (auto* c : taken)
    H::kill_stairs(c);
  H::kill_stairs(last);
  std::int32_t free = 0;
  (void)how_much_text<H>(true, &free);
  // 499 of the first block and 500 of the second.
  EXPECT_EQ(free, 999);
}

TYPED_TEST(HilbertPoolTest, TermPoolStatisticsAndChaining) {
  using H = typename TestFixture::H;
  // This pool is not made anew, and earlier tests may have enlarged it, so the checks are relative
  // to what is free now: 1250 free cells, for example, read as 2 blocks + 250.
  std::int32_t before = 0;
  const std::string line = how_much_text<H>(false, &before);
  char expected[256];
  std::snprintf(expected, sizeof expected,
                "Nb block Hilb_Poly = %d, Nb elts par block= 500, taille elt= 24,\n libre = %d "
                "block(s) + %d\n",
                qov::hilbert::state<TypeParam>.hilb.stat_wz, before / 500, before % 500);
  EXPECT_EQ(line, expected);

  // Take down to the last free cell, then one more: a new block, linked from the cell taken.
  std::vector<typename H::univarpoly*> taken;
  // Stops with one cell left; the take after the loop must then add a block.
  while (H::alloc_hilb()->next != nullptr)
    taken.push_back(H::new_hilb());
  const std::int32_t blocks = qov::hilbert::state<TypeParam>.hilb.stat_wz;
  typename H::univarpoly* last = H::new_hilb();
  EXPECT_EQ(qov::hilbert::state<TypeParam>.hilb.stat_wz, blocks + 1);
  EXPECT_EQ(last->next, H::alloc_hilb());
  for (auto* c : taken)
    H::kill_hilb(c);
  H::kill_hilb(last);
  std::int32_t after = 0;
  (void)how_much_text<H>(false, &after);
  // Everything taken is back, so the difference is the one new block of 500 cells.
  EXPECT_EQ(after, before + 500);
}

TYPED_TEST(HilbertPoolTest, TakeAfterAChangeOfWordCountGetsCellsOfTheNewSize) {
  using H = typename TestFixture::H;
  // Without this a pool kept from an earlier test with the same word count could be taken up
  // again, and the block counter below would not have to be 1.
  forget_staircase_pools<TypeParam>();
  H::set_vars(3);
  H::init_stairs();
  // The take itself has to notice that the pool's cells are sized for another word count. Handing
  // out one of the old cells would let 17 exponents run past its end.
  H::set_vars(17); // no init_Objet_staircase
  auto* c = H::new_owk();
  EXPECT_EQ(qov::hilbert::state<TypeParam>.last_Objet_staircase, H::words());
  EXPECT_EQ(qov::hilbert::state<TypeParam>.staircase.stat_wz, 1);
  H::kill_stairs(c);
}

// Each word count keeps its own staircase pool: going back to a count takes up the pool it had,
// free list and block counter, and takes no block; cells given back under a count are the ones
// that count hands out again.
TYPED_TEST(HilbertPoolTest, EachWordCountKeepsItsOwnStaircasePool) {
  using H = typename TestFixture::H;
  forget_staircase_pools<TypeParam>();
  H::set_vars(3);
  const std::uint32_t small = H::words();
  H::set_vars(8);
  // With equal word counts both variable counts would share one pool, and the test would show
  // nothing.
  ASSERT_NE(H::words(), small);
  const auto& st = qov::hilbert::state<TypeParam>;
  // Takes all the cells before giving any back, so they are distinct addresses and the pool has to
  // grow to that number. The addresses are returned for comparison only; the cells are free by
  // then.
  const auto take_and_give = [](std::uint32_t n, int cells) {
    H::set_vars(n);
    H::init_stairs();
    std::vector<typename H::cogen*> taken;
    for (int k = 0; k < cells; ++k)
      taken.push_back(H::new_owk());
    for (auto* c : taken)
      H::kill_stairs(c);
    return taken;
  };
  // 600 cells each: a second block for each count.
  const auto small_cells = take_and_give(3, 600);
  const auto large_cells = take_and_give(8, 600);
  // Read after both pools have reached their two blocks; from here on switching between them must
  // not allocate.
  const std::uint32_t blocks = st.block_count;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto again = take_and_give(3, 600);
    // The counter belongs to the pool taken up again: a pool made anew would need a second block
    // again, and block_count would grow.
    EXPECT_EQ(st.staircase.stat_wz, 2);
    // Cells come off the free list in a different order after they were given back, so the two
    // sets of addresses are compared sorted.
    std::sort(again.begin(), again.end());
    auto before = small_cells;
    std::sort(before.begin(), before.end());
    EXPECT_EQ(again, before) << "the cells of three variables come back";
    again = take_and_give(8, 600);
    EXPECT_EQ(st.staircase.stat_wz, 2);
    std::sort(again.begin(), again.end());
    before = large_cells;
    std::sort(before.begin(), before.end());
    EXPECT_EQ(again, before) << "the cells of eight variables come back";
    EXPECT_EQ(st.block_count, blocks);
  }
}

// Stands in for the allocator and returns an address that is 4 modulo 8, because malloc's own is a
// multiple of 8. The 8 extra bytes leave room for n bytes behind the shift.
void* misaligned_block(std::uint32_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + 8));
  return p + 4; // never given back, as every pool block
}

TYPED_TEST(HilbertPoolTest, MisalignedBlockGivesOneCellLess) {
  using H = typename TestFixture::H;
  const Wz_malloc_function saved = H::hook();
  // The pool is made anew while the hook is in place, since a pool that already has cells would
  // not ask for a block. The old hook returns right after, so later blocks are normal again.
  H::set_hook(misaligned_block);
  fresh_staircase_pool<H, TypeParam>(6);
  H::set_hook(saved);
  std::int32_t free = 0;
  (void)how_much_text<H>(true, &free);
  // 500 cells less the sentinel and less the one lost when the start is moved up to a multiple of
  // 8.
  EXPECT_EQ(free, 498);
  auto* c = H::new_owk();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % 8, 0u);
  H::kill_stairs(c);
}

// Plays an allocator that has run out of memory.
void* no_block(std::uint32_t) {
  return nullptr;
}

TYPED_TEST(HilbertPoolDeathTest, NullBlockIsFatal) {
  using H = typename TestFixture::H;
  H::set_vars(4);
  // Computed under four variables, the count that the child process uses, because the message
  // quotes the block size for that cell size.
  const unsigned bytes = 500 * (16 + 8 * H::words());
  H::set_vars(3);
  const std::string stairs =
      "Pas assez de memoire dans wz_staircase pour " + std::to_string(bytes) + " octets\n";
  // The statement runs in a child process, so neither the hook nor the forgotten pools affect the
  // other tests. The log goes to stderr because that is the stream the expected text is matched
  // against.
  EXPECT_EXIT(
      {
        log_to_stderr();
        forget_staircase_pools<TypeParam>();
        H::set_hook(no_block);
        H::set_vars(4);
        H::init_stairs();
      },
      ::testing::ExitedWithCode(3), stairs);
  // The pool may still have free cells, so the loop takes cells until a refill is due and fails.
  // 12000 is 500 cells of 24 bytes.
  EXPECT_EXIT(
      {
        log_to_stderr();
        H::set_hook(no_block);
        for (;;)
          (void)H::new_hilb();
      },
      ::testing::ExitedWithCode(3), "Pas assez de memoire dans wz_Hilb_Poly pour 12000 octets\n");
}

TYPED_TEST(HilbertPoolTest, ChainOperations) {
  using H = typename TestFixture::H;
  auto* s = this->stairs({{1}, {2}, {3}});
  EXPECT_EQ(H::size_stairs(s), 3);
  EXPECT_EQ(H::size_stairs(nullptr), 0);
  // Follows the given number of links, so 0 gives the chain itself.
  EXPECT_EQ(H::rest_u(s, 0u), s);
  EXPECT_EQ(H::rest_u(s, 2u), s->next->next);
  // Signed counts: as the unsigned form, null past the end, negative gives the chain.
  EXPECT_EQ(H::rest_s(s, 2), s->next->next);
  EXPECT_EQ(H::rest_s(s, 3), nullptr);
  EXPECT_EQ(H::rest_s(s, 7), nullptr);
  EXPECT_EQ(H::rest_s(s, -1), s);
  EXPECT_EQ(H::rest_s(nullptr, 2), nullptr);
  auto* p = this->poly({{0, 1}, {1, 1}});
  // The head is a cell like the others here: three steps pass the head and both terms.
  EXPECT_EQ(H::rest_hilb_s(p, 3), nullptr);
  EXPECT_EQ(H::rest_hilb_s(p, 2), p->next->next);
  EXPECT_EQ(H::size_hilb(p), 3) << "the head counts";

  EXPECT_EQ(H::append_stairs(nullptr, s), s);
  EXPECT_EQ(H::append_stairs(s, nullptr), s);
  auto* t = this->stairs({{4}});
  // Links t behind the last cell without copying, so t now goes back together with s.
  EXPECT_EQ(H::append_stairs(s, t), s);
  EXPECT_EQ(H::rest_u(s, 3u), t);

  // A copy of one cell shares the rest; a chain copy copies every byte, the last link null.
  s->spare = 0xABCDEF;
  // The copy shares the cells behind it with s.
  auto* one = H::copy_one_stairs(s);
  EXPECT_EQ(one->next, s->next);
  EXPECT_EQ(one->spare, 0xABCDEFu);
  auto* all = H::copy_stairs(s);
  EXPECT_EQ(this->monomials(all, 1), this->monomials(s, 1));
  EXPECT_EQ(all->spare, 0xABCDEFu);
  EXPECT_EQ(H::copy_stairs(nullptr), nullptr);
  auto* q = H::copy_hilb(p);
  EXPECT_EQ(this->terms(q), this->terms(p));
  EXPECT_NE(q, p);

  // Given back singly: killing the chain from here would also return the cells that still belong
  // to s.
  H::kill_stairs(one);
  H::kill_all_stairs(all);
  H::kill_all_stairs(s);
  H::kill_all_hilb(p);
  H::kill_all_hilb(q);
  // Null is accepted by both forms, so callers need no test of their own.
  H::kill_all_stairs(nullptr);
  EXPECT_EQ(H::kill_stairs(nullptr), nullptr);
}

// The two builds have separate cell types. One overload for each lets the typed tests pass the
// same name, and the parameter type of the callee picks the right one.
Boolean smaller_first_lane(qov::wz_int::cogen* a, qov::wz_int::cogen* b) {
  return HilbertTest<qov::hilbert::IntHilbert>::lane(a, 0) <
         HilbertTest<qov::hilbert::IntHilbert>::lane(b, 0);
}
Boolean smaller_first_lane(qov::wz_modp::cogen* a, qov::wz_modp::cogen* b) {
  return HilbertTest<qov::hilbert::ModpHilbert>::lane(a, 0) <
         HilbertTest<qov::hilbert::ModpHilbert>::lane(b, 0);
}
// Built from the Boolean comparison in both directions, so the two forms cannot disagree on the
// order; 0 means that neither cell is smaller.
template <class Cell> int compare_first_lane(Cell* a, Cell* b) {
  const bool ab = smaller_first_lane(a, b) != 0;
  const bool ba = smaller_first_lane(b, a) != 0;
  return ab ? -1 : ba ? 1 : 0;
}
template <class Cell> Boolean smaller_coef(Cell* a, Cell* b) {
  return a->coef < b->coef;
}
// Compares instead of subtracting, because a difference of 64-bit coefficients can overflow and
// would be cut down to int.
template <class Cell> int compare_coef(Cell* a, Cell* b) {
  return a->coef < b->coef ? -1 : a->coef > b->coef ? 1 : 0;
}

TYPED_TEST(HilbertPoolTest, MergeBooleanInsertsBeforeTheFirstLarger) {
  using H = typename TestFixture::H;
  using cogen = typename H::cogen;
  auto* s = this->stairs({{1}, {3}, {5}});
  EXPECT_EQ(this->monomials(H::merge_boolean(this->cell({4}), s, smaller_first_lane), 1),
            (std::vector<Monomial>{{1}, {3}, {4}, {5}}));
  // Smaller than every key in the chain, so it becomes the new head, and the chain has to be
  // reached through first from here on.
  cogen* first = this->cell({0});
  EXPECT_EQ(H::merge_boolean(first, s, smaller_first_lane), first);
  // No larger cell: x goes last and keeps its own link.
  cogen* tail = this->cell({9});
  cogen* marker = this->cell({7});
  // Gives the cell a link before it is merged, to see whether merging at the end overwrites it.
  tail->next = marker;
  EXPECT_EQ(H::merge_boolean(tail, first, smaller_first_lane), first);
  EXPECT_EQ(tail->next, marker);
  // Cuts marker off before the chain is given back, since marker is still used below.
  tail->next = nullptr;
  H::kill_all_stairs(first);
  EXPECT_EQ(H::merge_boolean(marker, static_cast<cogen*>(nullptr), smaller_first_lane), marker);
  H::kill_stairs(marker);
}

TYPED_TEST(HilbertPoolTest, SortsAgainstStableSort) {
  using H = typename TestFixture::H;
  using cogen = typename H::cogen;
  using univarpoly = typename H::univarpoly;
  const unsigned seed = 20261218;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Covers the empty chain, short ones and an odd length of 1201, which is more cells than two
  // blocks hold.
  for (std::uint32_t length : {0u, 1u, 2u, 3u, 7u, 1201u}) {
    SCOPED_TRACE("length " + std::to_string(length));
    // Keys with many ties; the second lane tells equal keys apart.
    std::vector<Monomial> in;
    for (std::uint32_t k = 0; k < length; ++k)
      in.push_back({static_cast<std::uint32_t>(rng() % 5), k % 100});
    auto key = [](const Monomial& a, const Monomial& b) { return a[0] < b[0]; };
    // Expected order of the Boolean sort: equal keys stay as they came in.
    std::vector<Monomial> kept = in;
    std::stable_sort(kept.begin(), kept.end(), key);
    // Expected order of the three-way sort: sorting the reversed input stably puts equal keys in
    // reverse order.
    std::vector<Monomial> reversed(in.rbegin(), in.rend());
    std::stable_sort(reversed.begin(), reversed.end(), key);

    cogen* a = H::trier(this->stairs(in), compare_first_lane<cogen>);
    EXPECT_EQ(this->monomials(a, 2), reversed) << "three-way: equal cells reversed";
    cogen* b = H::trier_boolean(this->stairs(in), smaller_first_lane);
    EXPECT_EQ(this->monomials(b, 2), kept) << "Boolean: equal cells kept in order";
    H::kill_all_stairs(a);
    H::kill_all_stairs(b);

    univarpoly* chain = nullptr;
    // Built from the back, so the chain starts with element 0. The exponent holds the position in
    // the input and identifies the cell after sorting; the coefficient is the key.
    for (std::uint32_t k = length; k-- > 0;) {
      univarpoly* c = H::new_hilb();
      c->expo = k;
      c->coef = in[k][0];
      c->next = chain;
      chain = c;
    }
    univarpoly* sorted = H::trier_hilb(chain, compare_coef<univarpoly>);
    std::vector<std::uint32_t> order;
    for (univarpoly* c = sorted; c != nullptr; c = c->next)
      order.push_back(c->expo);
    std::vector<std::uint32_t> want(length);
    for (std::uint32_t k = 0; k < length; ++k)
      want[k] = k;
    // The same tie rule on positions: keys 2, 0, 2 start as 2, 1, 0 and are sorted to 1, 2, 0.
    std::reverse(want.begin(), want.end());
    std::stable_sort(want.begin(), want.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return in[x][0] < in[y][0]; });
    EXPECT_EQ(order, want);
    H::kill_all_hilb(sorted);
  }
}

TYPED_TEST(HilbertPoolTest, ZonesOfCallerMemory) {
  using H = typename TestFixture::H;
  using cogen = typename H::cogen;
  const std::uint32_t size = 16 + 8 * H::words();
  // 64-bit elements make the memory aligned for cells, and the one extra word covers the three
  // surplus bytes asked for below.
  std::vector<std::uint64_t> memory(4 * size / 8 + 1);
  EXPECT_EQ(H::creat_zone(size - 1, memory.data()), nullptr) << "less than one cell";
  cogen* one = H::creat_zone(size, memory.data());
  ASSERT_EQ(one, reinterpret_cast<cogen*>(memory.data()));
  EXPECT_EQ(one->next, nullptr);
  // Carves out as many whole cells as fit and ignores the 3 bytes left over; the cells lie next to
  // each other and are linked in address order.
  cogen* zone = H::creat_zone(4 * size + 3, memory.data());
  EXPECT_EQ(H::size_stairs(zone), 4);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(zone->next) - reinterpret_cast<unsigned char*>(zone),
            static_cast<std::ptrdiff_t>(size));
  std::vector<std::uint64_t> terms(3 * 3);
  EXPECT_EQ(H::size_hilb(H::creat_zone_hilb(3 * 24, terms.data())), 3);

  // Takes come from the swapped-in zone; swapping back restores the pool.
  cogen* chain = zone;
  // Exchanges the free list with the caller's variable: the zone is now the pool, and chain holds
  // the former free list. The return value is the list just installed.
  cogen* pool = H::swap_zone(chain);
  EXPECT_EQ(pool, zone);
  EXPECT_EQ(H::alloc_stairs(), zone);
  EXPECT_EQ(H::new_staircase(), zone);
  cogen* back = chain;
  // Has to happen before the vector goes out of scope; the pool would otherwise keep handing out
  // memory that no longer exists.
  EXPECT_EQ(H::swap_zone(back), chain);
  EXPECT_EQ(H::alloc_stairs(), chain);
  EXPECT_EQ(back, zone->next) << "the caller receives what is left of its zone";
}

} // namespace
} // namespace qov::test
