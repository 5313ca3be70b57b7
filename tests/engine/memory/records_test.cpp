// Object pools, growable tables and Dpol records.
#include "tests/engine/memory/memory_fixture.h"

#include "engine/core/dpol.h"
#include "engine/core/memory_names.h"
#include "engine/core/pools.h"
#include "engine/core/seg_table.h"

namespace {

using qov::PoolKind;

template <class B> class Pools : public memtest::ZoneTest<B> {};
TYPED_TEST_SUITE(Pools, memtest::Builds);

// The first take on an empty free list allocates a whole batch and links its objects in address
// order, so takes walk upward by the object size until the batch is used up. Freed objects go to
// the front of that same list, ahead of the untouched remainder.
TYPED_TEST(Pools, RefillCarvesLinkedObjectsFromZ3AndReusesFreedOnes) {
  using B = TypeParam;
  struct Case {
    PoolKind kind;
    std::uint32_t size;
    std::uint32_t refill;
  };
  for (Case k : {Case{PoolKind::Expos, 24, 10000}, Case{PoolKind::Crit, 48, 10000},
                 Case{PoolKind::ListExpos, 16, 100000}}) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    // ListExpos is left out because its 16-byte cell size is not set through this call.
    if (k.kind != PoolKind::ListExpos)
      qov::set_pool_object_size<B>(k.kind, k.size);
    std::byte* z1_top = this->pos(0).bignum_tas;
    std::int32_t z3_blocks = this->pos(2).cur_garbages;
    auto* first = static_cast<std::byte*>(qov::pool_take<B>(k.kind));
    // The refill works in Z3 but must leave the current zone as it was: same top, same zone number
    // in position 0.
    EXPECT_EQ(this->pos(0).bignum_tas, z1_top);
    EXPECT_EQ(this->pos(0).cur_id_garbage, 1);
    EXPECT_EQ(this->pos(2).cur_id_garbage, 3);
    // The batches are 240000, 480000 and 1600000 bytes, each larger than the one in the case
    // before.
    EXPECT_EQ(this->pos(2).cur_garbages, z3_blocks + 1); // one allocation in Z3
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 8, 0u);
    for (std::uint32_t i = 1; i < k.refill; ++i)
      ASSERT_EQ(qov::pool_take<B>(k.kind), first + std::uint64_t{i} * k.size) << i;
    // This is take number refill + 1, so it finds the list empty and starts a second batch, which
    // does not continue the first one.
    auto* next_refill = static_cast<std::byte*>(qov::pool_take<B>(k.kind));
    EXPECT_NE(next_refill, first + std::uint64_t{k.refill} * k.size);
    // Freed objects come back first, last freed first.
    qov::pool_give<B>(k.kind, first);
    qov::pool_give<B>(k.kind, first + k.size);
    EXPECT_EQ(qov::pool_take<B>(k.kind), first + k.size);
    EXPECT_EQ(qov::pool_take<B>(k.kind), first);
    qov::pool_give<B>(k.kind, nullptr); // ignored
    // The list goes on with the second object of the second batch, which shows that giving back
    // null did not become the new list head.
    EXPECT_EQ(qov::pool_take<B>(k.kind), next_refill + k.size);
  }
}

TYPED_TEST(Pools, ListCellsAndForgettingTheFreeLists) {
  using B = TypeParam;
  auto* a = static_cast<qov::ListExpos*>(qov::pool_take<B>(PoolKind::ListExpos));
  auto* b = static_cast<qov::ListExpos*>(qov::pool_take<B>(PoolKind::ListExpos));
  a->next = b;
  b->next = nullptr;
  // Killing a cell frees it and answers its successor, so a caller can walk a list while releasing
  // it; null ends the walk.
  EXPECT_EQ(qov::kill_list_expos<B>(a), b);
  EXPECT_EQ(qov::kill_list_expos<B>(nullptr), nullptr);
  EXPECT_EQ(qov::pool_take<B>(PoolKind::ListExpos), a);
  qov::pool_give<B>(PoolKind::ListExpos, a);
  // Cell a is at the front of the list at this point, so without the forgetting the next take
  // would answer it again.
  qov::pools_forget_all<B>();
  EXPECT_EQ(qov::pool_lists<B>.free[2], nullptr);
  EXPECT_NE(qov::pool_take<B>(PoolKind::ListExpos), a); // a new refill
}

template <class B> class Tables : public memtest::ZoneTest<B> {};
TYPED_TEST_SUITE(Tables, memtest::Builds);

TYPED_TEST(Tables, SegmentsDoubleAndLocateIndexes) {
  using B = TypeParam;
  auto& t = qov::g_step_tables<B>.expos;
  t.reset();
  ASSERT_EQ(t.segments, 1u);
  // Only a recognisable pointer value; the table stores it and nothing dereferences it.
  auto* v = reinterpret_cast<std::uint64_t*>(std::uintptr_t{0x1234});
  // Segments hold 1024, 2048 and 4096 entries. The first two end at 3072, so index 5000 needs the
  // third, at offset 1928, and the capacity becomes 7168.
  t.set(5000, v);
  EXPECT_EQ(t.segments, 3u);
  EXPECT_EQ(t.entries[1], 2048u);
  EXPECT_EQ(t.entries[2], 4096u);
  EXPECT_EQ(t.capacity(), 7168u);
  EXPECT_EQ(t.get(5000), v);
  struct Case {
    std::uint64_t i;
    bool found;
    std::uint32_t seg, off;
  };
  for (Case k : {Case{0, true, 0, 0}, Case{1023, true, 0, 1023}, Case{1024, true, 1, 0},
                 Case{3071, true, 1, 2047}, Case{3072, true, 2, 0}, Case{7167, true, 2, 4095},
                 Case{7168, false, 0, 0}}) {
    SCOPED_TRACE(k.i);
    std::uint32_t seg = 99, off = 99;
    ASSERT_EQ(t.locate(k.i, seg, off), k.found);
    if (k.found) {
      EXPECT_EQ(seg, k.seg);
      EXPECT_EQ(off, k.off);
    }
  }
  // Unlike set, get does not grow the table: the first index past the capacity is fatal.
  auto r = olvex::call_direct([&] { (void)t.get(7168); });
  EXPECT_EQ(r.error, "Illegal access get_relative_ Expos\n");
  // The window shifts every index.
  t.advance(1000);
  // Indexes are relative to the window start, so 4000 now means absolute entry 5000.
  EXPECT_EQ(t.get(4000), v);
  t.set(0, nullptr);
  EXPECT_EQ(t.segment[0][1000], nullptr);
  t.exchange(0, 4000);
  EXPECT_EQ(t.get(0), v);
  // 6168 + 1000 is 7168, the first absolute index past the end.
  r = olvex::call_direct([&] { t.exchange(0, 6168); });
  EXPECT_EQ(r.error, "Illegal access in swap_relative_Expos\n");
  // The window start would become 7169, one more than the capacity.
  r = olvex::call_direct([&] { t.advance(6169); });
  EXPECT_EQ(r.error, "Illegal add_relative_ Expos\n");
}

TYPED_TEST(Tables, FatalTextsNameTheTable) {
  using B = TypeParam;
  auto& tables = qov::g_step_tables<B>;
  tables.indexes.reset();
  auto r = olvex::call_direct([&] { (void)tables.indexes.get(1024); });
  EXPECT_EQ(r.error, "Illegal access get_relative_ Indexes\n");
  tables.cboolean.reset();
  r = olvex::call_direct([&] { tables.cboolean.advance(1025); });
  EXPECT_EQ(r.error, "Illegal add_relative_ CBoolean\n");
  // A 32nd segment is refused (31 segments already, as far as the table knows).
  tables.crit.forget();
  // Only the count is faked, with no segments behind it, so the table must be forgotten again
  // before anything else uses it.
  tables.crit.segments = qov::kSegMax;
  r = olvex::call_direct([&] { tables.crit.set(0, nullptr); });
  EXPECT_EQ(r.error, "Cannot extend Crit data type cur=31>=31\n");
  tables.forget_all();
  EXPECT_EQ(tables.crit.segments, 0u);
}

template <class B> class Records : public memtest::ZoneTest<B> {};
TYPED_TEST_SUITE(Records, memtest::Builds);

TYPED_TEST(Records, DpolLayoutAndIds) {
  using B = TypeParam;
  using Dom = typename B::Dom;
  // The integer build keeps one residue array per prime, the prime-field build a single one.
  const std::uint32_t nprimes = B::kInteger ? 5 : 1;
  qov::set_new_symb<B>(41);
  auto* empty = qov::new_dpol<B>(0, nprimes);
  EXPECT_EQ(empty->id, 42u);
  EXPECT_EQ(empty->nb, 0u);
  for (std::uint32_t k = 0; k < nprimes; ++k)
    EXPECT_EQ(empty->coefs()[k], nullptr);

  struct Case {
    std::uint32_t n, b;
  };
  // b is n rounded up to an even number, the length really reserved for the residue arrays and the
  // monomials.
  for (Case c : {Case{1, 2}, Case{3, 4}, Case{4, 4}, Case{7, 8}}) {
    SCOPED_TRACE(c.n);
    std::byte* before = this->z1().bignum_tas;
    auto* f = qov::new_dpol<B>(c.n, nprimes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(f) % 16, 0u);
    EXPECT_EQ(f->new_flag | f->row_flag | f->input_flag, 0);
    EXPECT_EQ(f->nb, c.n);
    EXPECT_EQ(reinterpret_cast<std::byte*>(f->coefs()[0]),
              reinterpret_cast<std::byte*>(f) + 32 + 8 * nprimes);
    for (std::uint32_t k = 1; k < nprimes; ++k)
      EXPECT_EQ(f->coefs()[k], f->coefs()[k - 1] + c.b);
    auto residues_end = reinterpret_cast<std::uintptr_t>(f->coefs()[nprimes - 1] + c.b);
    auto mono = reinterpret_cast<std::uintptr_t>(f->monomials);
    // With 4-byte residues an even length always ends on a multiple of 8. With 2-byte residues it
    // may not: for n = 1 the residues end at 40 + 4 = 44, so the monomials start at 48 and the
    // record takes 64 bytes.
    EXPECT_EQ(mono, B::kInteger ? residues_end : (residues_end + 7) & ~std::uintptr_t{7});
    EXPECT_EQ(mono + 8 * c.b - reinterpret_cast<std::uintptr_t>(f),
              qov::dpol_bytes<B>(c.n, nprimes));
    EXPECT_LE(reinterpret_cast<std::byte*>(mono + 8 * c.b), this->z1().bignum_tas);
    EXPECT_GT(this->z1().bignum_tas, before);
    static_assert(sizeof(Dom) == (B::kInteger ? 4 : 2));
  }
  auto* g = qov::new_dpol<B>(2, nprimes);
  // Ids run on by one per record: empty has 42, the four cases 43 to 46 and g 47. Adding a case
  // changes this difference and the 57 below, which is 47 + 10.
  EXPECT_EQ(qov::delta_index_poly<B>(g, empty), 5);
  EXPECT_EQ(qov::delta_index_poly<B>(empty, g), -5);
  EXPECT_EQ(qov::get_new_symb<B>(10), 57u);
}

} // namespace

namespace {

class FixedNames : public memtest::ZoneTest<qov::IntBuild> {};

TEST_F(FixedNames, ReachTheirOwnBuildsState) {
  // The fixture is tied to the integer build, so the prime-field build needs its slot tables made
  // here before Qov_new_Expos can allocate.
  qov::make_slot_tables<qov::ModpBuild>();
  Qov_int_swap_zone();
  EXPECT_EQ(qov::g_zones<qov::IntBuild>.zone[0].cur_id_garbage, 2);
  EXPECT_EQ(qov::g_zones<qov::ModpBuild>.zone[0].cur_id_garbage, 1);
  Qov_swap_zone3();
  EXPECT_EQ(qov::g_zones<qov::ModpBuild>.zone[0].cur_id_garbage, 3);
  // A swap undoes itself when repeated, so these two calls put both builds' zones back in their
  // first order.
  Qov_swap_zone3();
  Qov_int_swap_zone();
  EXPECT_EQ(Qov_int_kill_Expos(nullptr), 0);
  EXPECT_EQ(Qov_kill_List_Expos(nullptr), nullptr);
  void* e = Qov_new_Expos();
  EXPECT_EQ(Qov_kill_Expos(e), 0);
  EXPECT_EQ(Qov_new_Expos(), e);
  // The give and take above went through the prime-field list only.
  EXPECT_EQ(qov::pool_lists<qov::IntBuild>.free[0], nullptr);
  EXPECT_EQ(Qov_int_GetTick(), 0);
  EXPECT_EQ(Qov_int_reset_memory_internal(0), 3000);
  EXPECT_EQ(Qov_free_memory(), 1);
}

TEST(MemoryHelpers, WidthCheckAndNonZeroCount) {
  // The first argument is a width in bytes, the others are widths in bits: 4 and 8 bytes match 32
  // and 64, while 2 bytes are 16 bits and match neither.
  static_assert(qov::neq(4, 32, 64) == 0 && qov::neq(8, 32, 64) == 0 && qov::neq(2, 32, 64) == 1);
  const std::uint32_t values[] = {0, 3, 0, 7, 1};
  EXPECT_EQ(qov::length_proba(values, 5), 3u);
  EXPECT_EQ(qov::length_proba(values, 0), 0u);
}

} // namespace
