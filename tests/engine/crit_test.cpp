// Critical pairs: the edge cases of the criteria, the tie orders of the sort and the merge, the
// basis and reductor updates with their fatal errors, and whole join sequences (random and from
// small systems) against the plain reference of tests/support/crit_reference.h.
#include "engine/core/crit.h"
#include "engine/core/engine_state.h"

#include "engine/core/dpol.h"
#include "engine/core/expos.h"
#include "engine/core/pending_hooks.h"
#include "olvex/harness.h"
#include "tests/support/crit_reference.h"
#include "tests/support/engine_memory.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using qov::Crit;
using qov::Dpol;
using qov::ExpoWord;
using qov::IntBuild;
using qov::ModpBuild;
namespace ref = qov::ref;
using ref::PairRef;
using ref::Slots;

template <class B> class CritTest : public testing::Test {
public:
  void SetUp() override {
    qov::test::fresh_engine_memory();
    lay_out(3, 0);
  }
  void TearDown() override {
    qov::crit_state<B>.Dlim = 1000000000;
    qov::crit_state<B>.Dlim_min = 0;
    qov::reset_all_memory();
  }

  void lay_out(std::uint32_t n, std::uint32_t b1) {
    qov::hooks::want_quiet<B> = 1;
    qov::expos_layout<B>.var_second_block = b1;
    qov::set_Expos<B>(n);
    (void)qov::make_sentinel_Crit<B>();
    n_ = n;
    b1_ = b1;
  }

  /// Slots of the layout from the variables' exponents and the homogenising exponent h.
  Slots slots(std::vector<std::uint32_t> e, std::uint32_t h = 0) const {
    Slots s(ref::slot_count<B>(), 0);
    std::copy(e.begin(), e.end(), s.begin());
    s[n_] = h;
    return s;
  }

  /// A polynomial with the given id whose only term is the leading monomial lm.
  Dpol<B>* poly_of(std::uint32_t id, const Slots& lm) {
    Dpol<B>* f = qov::new_dpol<B>(1, 1);
    f->id = id;
    qov::Expos<B>* rec = qov::new_heap_Expos<B>();
    rec->hash = 0;
    const std::vector<ExpoWord> w = ref::pack<B>(lm);
    std::memcpy(rec->words(), w.data(), w.size() * sizeof(ExpoWord));
    f->monomials[0] = rec;
    return f;
  }
  Dpol<B>* poly(std::uint32_t id, std::vector<std::uint32_t> e, std::uint32_t h = 0) {
    return poly_of(id, slots(std::move(e), h));
  }

  Slots lm_of(const Dpol<B>* f) const { return ref::unpack<B>(qov::leading_words(f)); }

  PairRef as_ref(const Crit<B>* c) const {
    const Slots none(ref::slot_count<B>(), 0);
    return PairRef{c->p->id,
                   c->q->id,
                   c->degree,
                   ref::unpack<B>(c->lcm),
                   c->cof1 ? ref::unpack<B>(c->cof1) : none,
                   c->cof2 ? ref::unpack<B>(c->cof2) : none};
  }
  std::vector<PairRef> as_ref_list(const Crit<B>* list) const {
    std::vector<PairRef> v;
    for (; list; list = list->next)
      v.push_back(as_ref(list));
    return v;
  }
  /// Ids (p, q) of the pairs of a list, in order.
  static std::vector<std::pair<std::uint32_t, std::uint32_t>> ids(const Crit<B>* list) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> v;
    for (; list; list = list->next)
      v.emplace_back(list->p->id, list->q->id);
    return v;
  }
  /// Chains the pairs in the order given.
  static Crit<B>* chain(std::vector<Crit<B>*> v) {
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
    return v.empty() ? nullptr : v[0];
  }

  std::uint32_t n_ = 0, b1_ = 0;
};
using Builds = testing::Types<IntBuild, ModpBuild>;
TYPED_TEST_SUITE(CritTest, Builds);

template <class B> class CritPropertyTest : public CritTest<B> {};
TYPED_TEST_SUITE(CritPropertyTest, Builds);
template <class B> class CritOracleTest : public CritTest<B> {};
TYPED_TEST_SUITE(CritOracleTest, Builds);

using Ids = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TYPED_TEST(CritTest, PairRecordHoldsLcmDegreeCofactorsAndTheWindow) {
  using B = TypeParam;
  Dpol<B>* p = this->poly(1, {2, 1, 0}, 1);
  Dpol<B>* q = this->poly(2, {0, 3, 1});
  Crit<B>* c = qov::make_Crit1<B>(p, q);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->degree, 7u); // lcm x1^2 x2^3 x3 h, the homogenising slot counted
  EXPECT_EQ(ref::unpack<B>(c->lcm), this->slots({2, 3, 1}, 1));
  EXPECT_EQ(ref::unpack<B>(c->cof1), this->slots({0, 2, 1}));
  EXPECT_EQ(ref::unpack<B>(c->cof2), this->slots({2, 0, 0}, 1));
  EXPECT_EQ(c->p, p);
  EXPECT_EQ(c->q, q);
  EXPECT_EQ(c->next, nullptr);
  qov::kill_all_Crit<B>(c);

  // A leading monomial that is the lcm has no cofactor.
  Dpol<B>* r = this->poly(3, {2, 3, 1}, 1);
  c = qov::make_Crit1<B>(p, r);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->cof1, nullptr);
  EXPECT_EQ(c->cof2, nullptr);
  qov::kill_deep_Crit<B>(c);

  // Degree 0 never makes a pair; the window Dlim_min < d <= Dlim bounds the others.
  EXPECT_EQ(qov::make_Crit1<B>(this->poly(4, {0, 0, 0}), this->poly(5, {0, 0, 0})), nullptr);
  struct Case {
    std::int32_t dlim_min, dlim;
    bool made;
  };
  for (Case k : {Case{0, 7, true}, Case{0, 6, false}, Case{6, 100, true}, Case{7, 100, false}}) {
    SCOPED_TRACE(testing::Message() << k.dlim_min << " < d <= " << k.dlim);
    qov::crit_state<B>.Dlim_min = k.dlim_min;
    qov::crit_state<B>.Dlim = k.dlim;
    Crit<B>* made = qov::make_Crit1<B>(p, q);
    EXPECT_EQ(made != nullptr, k.made);
    if (made)
      qov::kill_deep_Crit<B>(made);
  }
}

TYPED_TEST(CritTest, GeneratedPairsComeInReverseBasisOrderWithTheSmallerIdFirst) {
  using B = TypeParam;
  Dpol<B>* basis[] = {this->poly(5, {1, 0, 0}), this->poly(9, {0, 1, 0}), this->poly(2, {0, 0, 1}),
                      this->poly(7, {0, 0, 0})};
  Dpol<B>* f = this->poly(6, {1, 1, 0});
  qov::crit_state<B>.Dlim_min = 1; // the pair with the constant (degree 2: kept) ...
  Crit<B>* list = qov::generate_Crit<B>(f, basis, 4);
  EXPECT_EQ(this->ids(list), (Ids{{6, 7}, {2, 6}, {6, 9}, {5, 6}}));
  qov::kill_all_Crit<B>(list);
  qov::crit_state<B>.Dlim = 2; // ... and x3 with x1 x2 (degree 3: dropped)
  list = qov::generate_Crit<B>(f, basis, 4);
  EXPECT_EQ(this->ids(list), (Ids{{6, 7}, {6, 9}, {5, 6}}));
  qov::kill_all_Crit<B>(list);
  EXPECT_EQ(qov::generate_Crit<B>(f, basis, 0), nullptr);
}

TYPED_TEST(CritTest, PairOrderAndTheTieOrdersOfSortAndMerge) {
  using B = TypeParam;
  ref::CritReference r;
  r.n = 3;
  // Pairs of f = x1 x2 with several partners: degrees 2 and 3, equal lcms, equal keys.
  std::vector<Dpol<B>*> polys;
  const std::vector<std::vector<std::uint32_t>> lms = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                                       {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}};
  for (std::size_t i = 0; i < lms.size(); ++i)
    polys.push_back(this->poly(static_cast<std::uint32_t>(i + 1), lms[i]));
  Dpol<B>* f = this->poly(100, {1, 1, 0});
  Crit<B>* list = qov::generate_Crit<B>(f, polys.data(), static_cast<std::uint32_t>(polys.size()));
  const std::vector<PairRef> input = this->as_ref_list(list);
  list = qov::trier_Crit<B>(list, qov::comp_Crit<B>);
  const std::vector<PairRef> sorted = this->as_ref_list(list);
  EXPECT_EQ(sorted, r.sorted(input));
  // Degree 2 first; its one lcm x1 x2 by first cofactor: none (the monomial 1), x1, x2.  Pairs
  // that compare equal come out in basis order: the reverse of the generated order.
  EXPECT_EQ(this->ids(list),
            (Ids{{3, 100}, {7, 100}, {2, 100}, {6, 100}, {1, 100}, {4, 100}, {5, 100}, {8, 100}}));
  for (const Crit<B>* c = list; c->next; c = c->next)
    EXPECT_LE(qov::comp_Crit<B>(c, c->next), 0);

  // A list of equal keys alone comes out reversed; an empty list stays empty.
  std::vector<Crit<B>*> same;
  for (std::uint32_t id : {10u, 11u, 12u, 13u, 14u})
    same.push_back(qov::make_Crit1<B>(this->poly(id, {2, 0, 0}), f));
  Crit<B>* equal = qov::trier_Crit<B>(this->chain(same), qov::comp_Crit<B>);
  EXPECT_EQ(this->ids(equal), (Ids{{14, 100}, {13, 100}, {12, 100}, {11, 100}, {10, 100}}));
  EXPECT_EQ(qov::trier_Crit<B>(static_cast<Crit<B>*>(nullptr), qov::comp_Crit<B>), nullptr);

  // Merge: on equality the old pair (second list) first.
  Crit<B>* fresh = qov::make_Crit1<B>(this->poly(20, {2, 0, 0}), f);
  Crit<B>* old = equal; // five pairs of the same key as fresh
  Crit<B>* merged = qov::updatD<B>(fresh, old);
  EXPECT_EQ(this->ids(merged),
            (Ids{{14, 100}, {13, 100}, {12, 100}, {11, 100}, {10, 100}, {20, 100}}));
  // And a strictly smaller new pair goes in front of them.
  Crit<B>* small = qov::make_Crit1<B>(this->poly(21, {1, 0, 0}), this->poly(22, {0, 1, 0}));
  merged = qov::updatD<B>(small, merged);
  EXPECT_EQ(merged->p->id, 21u);
  EXPECT_EQ(qov::updatD<B>(static_cast<Crit<B>*>(nullptr), static_cast<Crit<B>*>(nullptr)),
            nullptr);
  qov::kill_all_Crit<B>(merged);
  qov::kill_all_Crit<B>(list);
}

TYPED_TEST(CritTest, CofactorOrderCountsAMissingCofactorAsOne) {
  using B = TypeParam;
  // Same degree and lcm x1 x2; first cofactors none (the lcm itself), x1 and x2.
  Dpol<B>* p1 = this->poly(1, {1, 1, 0});
  Dpol<B>* p2 = this->poly(2, {0, 1, 0});
  Dpol<B>* p3 = this->poly(3, {1, 0, 0});
  Dpol<B>* q = this->poly(9, {1, 1, 0});
  Crit<B>* none = qov::make_Crit1<B>(p1, q);
  Crit<B>* by_x1 = qov::make_Crit1<B>(p2, q);
  Crit<B>* by_x2 = qov::make_Crit1<B>(p3, q);
  ref::CritReference r;
  r.n = 3;
  for (auto [a, b] : {std::pair{none, by_x1}, std::pair{none, by_x2}, std::pair{by_x1, by_x2}}) {
    const int expected = r.comp(this->as_ref(a), this->as_ref(b));
    EXPECT_EQ(qov::comp_Crit<B>(a, b), expected);
    EXPECT_EQ(qov::comp_Crit<B>(b, a), -expected);
  }
  // With the first block {x1}, the cofactor x1 is larger than 1 and x2 smaller.
  this->lay_out(3, 1);
  r.b1 = 1;
  EXPECT_EQ(r.comp(this->as_ref(none), this->as_ref(by_x1)), 1);
  EXPECT_EQ(qov::comp_Crit<B>(none, by_x1), 1);
  EXPECT_EQ(qov::comp_Crit<B>(by_x2, none), 1);
  EXPECT_EQ(qov::comp_Crit<B>(none, by_x2), -1);
}

TYPED_TEST(CritTest, ProductCriterionIgnoresTheHomogenisingSlot) {
  using B = TypeParam;
  struct Case {
    std::vector<std::uint32_t> a;
    std::uint32_t ha;
    std::vector<std::uint32_t> b;
    std::uint32_t hb;
    int disjoint;
  };
  for (const Case& k : {Case{{1, 0, 0}, 0, {0, 1, 0}, 0, 1}, Case{{1, 0, 0}, 2, {0, 1, 0}, 1, 1},
                        Case{{1, 1, 0}, 0, {0, 1, 1}, 0, 0}, Case{{3, 0, 0}, 0, {0, 0, 0}, 3, 1},
                        Case{{2, 0, 5}, 1, {0, 4, 1}, 0, 0}}) {
    SCOPED_TRACE(testing::Message()
                 << k.a[0] << k.a[1] << k.a[2] << " / " << k.b[0] << k.b[1] << k.b[2]);
    Crit<B>* c = qov::make_Crit1<B>(this->poly(1, k.a, k.ha), this->poly(2, k.b, k.hb));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(qov::Disjoint<B>(c), k.disjoint);
    qov::kill_deep_Crit<B>(c);
  }
}

TYPED_TEST(CritTest, OnePairPerLcmAndTheProductCriterionOnNewPairs) {
  using B = TypeParam;
  Dpol<B>* x2 = this->poly(1, {0, 1, 0});
  Dpol<B>* x1 = this->poly(2, {1, 0, 0});
  Dpol<B>* x1x2 = this->poly(3, {1, 1, 0});
  auto pair = [](Dpol<B>* a, Dpol<B>* b) { return qov::make_Crit1<B>(a, b); };
  auto sorted = [](std::vector<Crit<B>*> v) {
    return qov::trier_Crit<B>(CritTest<B>::chain(std::move(v)), qov::comp_Crit<B>);
  };

  // A disjoint pair alone is removed.
  EXPECT_EQ(qov::critBackEtrangeronLPC<B>(pair(x2, x1)), nullptr);
  // Followed by a pair of the same lcm, the follower goes and the disjoint pair stays.
  Crit<B>* list = sorted({pair(x2, x1), pair(x1, x1x2)});
  ASSERT_EQ(this->ids(list), (Ids{{1, 2}, {2, 3}}));
  list = qov::critBackEtrangeronLPC<B>(list);
  EXPECT_EQ(this->ids(list), (Ids{{1, 2}}));
  qov::kill_all_Crit<B>(list);

  // Three pairs of one lcm, none disjoint: the last one stays.
  Dpol<B>* a = this->poly(4, {2, 0, 0});
  Dpol<B>* b = this->poly(5, {1, 1, 0});
  Dpol<B>* c = this->poly(6, {2, 1, 0});
  list = sorted({pair(a, b), pair(a, c), pair(b, c)});
  const auto before = this->ids(list);
  ASSERT_EQ(before.size(), 3u);
  list = qov::critBackEtrangeronLPC<B>(list);
  EXPECT_EQ(this->ids(list), (Ids{before.back()}));
  qov::kill_all_Crit<B>(list);

  // Later pairs whose lcm is a multiple of an earlier one (x1 x3) go; others stay.
  Dpol<B>* y1 = this->poly(7, {1, 0, 0});
  Dpol<B>* y2 = this->poly(8, {1, 0, 1});
  Dpol<B>* y3 = this->poly(9, {2, 0, 1});
  Dpol<B>* y4 = this->poly(10, {0, 2, 0});
  Dpol<B>* y5 = this->poly(11, {1, 1, 1});
  Dpol<B>* y6 = this->poly(12, {0, 1, 1});
  list = sorted({pair(y1, y3), pair(y3, y5), pair(y4, y6), pair(y1, y2)});
  ASSERT_EQ(this->ids(list).front(), (std::pair<std::uint32_t, std::uint32_t>{7, 8}));
  list = qov::critBackEtrangeronLPC<B>(list);
  EXPECT_EQ(this->ids(list), (Ids{{7, 8}, {10, 12}}));
  // critBackonD1 itself: only degrees of at least d count (x1 x3 has degree 2).
  const ExpoWord* x1x3 = list->lcm;
  list = qov::critBackonD1<B>(3, x1x3, list);
  EXPECT_EQ(this->ids(list), (Ids{{7, 8}, {10, 12}}));
  Crit<B>* again = pair(y1, y2);
  list = qov::critBackonD1<B>(2, again->lcm, list);
  EXPECT_EQ(this->ids(list), (Ids{{10, 12}}));
  qov::kill_all_Crit<B>(list);
  qov::kill_deep_Crit<B>(again);
}

TYPED_TEST(CritTest, ChainCriterionOnTheOldPairs) {
  using B = TypeParam;
  // Old pair (x1 x2, x2 x3) with lcm x1 x2 x3.
  Dpol<B>* p = this->poly(1, {1, 1, 0});
  Dpol<B>* q = this->poly(2, {0, 1, 1});
  Crit<B>* old = qov::make_Crit1<B>(p, q);
  struct Case {
    std::vector<std::uint32_t> m;
    int removed;
  };
  for (const Case& k : {Case{{0, 1, 0}, 1}, Case{{1, 1, 0}, 0}, Case{{0, 1, 1}, 0},
                        Case{{1, 0, 1}, 0}, Case{{0, 0, 2}, 0}, Case{{1, 1, 1}, 0}}) {
    SCOPED_TRACE(testing::Message() << k.m[0] << k.m[1] << k.m[2]);
    const std::vector<ExpoWord> m = ref::pack<B>(this->slots(k.m));
    EXPECT_EQ(qov::crit2<B>(m.data(), old->lcm, qov::leading_words(p), qov::leading_words(q)),
              k.removed);
  }
  // Over a list: the removed pairs go, the others keep their order.
  Dpol<B>* r = this->poly(3, {1, 0, 1});
  Crit<B>* list = qov::trier_Crit<B>(
      this->chain({old, qov::make_Crit1<B>(p, r), qov::make_Crit1<B>(q, r)}), qov::comp_Crit<B>);
  const std::vector<ExpoWord> m = ref::pack<B>(this->slots({0, 1, 0}));
  list = qov::crit2onLPC<B>(m.data(), list);
  EXPECT_EQ(this->ids(list), (Ids{{2, 3}, {1, 3}}));
  qov::kill_all_Crit<B>(list);
}

TYPED_TEST(CritTest, BasisUpdateDropsTheMultiplesAndAppends) {
  using B = TypeParam;
  Dpol<B>* basis[8] = {this->poly(1, {2, 0, 0}), this->poly(2, {0, 2, 0}), this->poly(3, {1, 1, 0}),
                       this->poly(4, {0, 0, 1}), this->poly(5, {1, 0, 1}, 1)};
  Dpol<B>* f = this->poly(6, {1, 0, 0});
  const std::uint32_t n = qov::updatF<B>(qov::leading_words(f), f, basis, 5, 8);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(basis[0]->id, 2u);
  EXPECT_EQ(basis[1]->id, 4u);
  EXPECT_EQ(basis[2], f);
  // An equal leading monomial counts as a multiple.
  Dpol<B>* g = this->poly(7, {0, 2, 0});
  EXPECT_EQ(qov::updatF<B>(qov::leading_words(g), g, basis, n, 8), 3u);
  EXPECT_EQ(basis[2], g);
}

TYPED_TEST(CritTest, FullBasisAndFullReductorTableAreFatal) {
  using B = TypeParam;
  std::vector<Dpol<B>*> basis(qov::kBasisCapacity, this->poly(1, {0, 1, 0}));
  Dpol<B>* f = this->poly(2, {1, 0, 0});
  auto r = olvex::call_direct([&] {
    (void)qov::updatF<B>(qov::leading_words(f), f, basis.data(), qov::kBasisCapacity,
                         qov::kBasisCapacity);
  });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Not enough memory to store the result (base) !\n");
  // One place short of full the addition succeeds; a droppable element makes room too.
  EXPECT_EQ(qov::updatF<B>(qov::leading_words(f), f, basis.data(), qov::kBasisCapacity - 1,
                           qov::kBasisCapacity),
            qov::kBasisCapacity);
  basis[0] = this->poly(3, {1, 1, 0});
  basis[qov::kBasisCapacity - 1] = basis[1];
  EXPECT_EQ(qov::updatF<B>(qov::leading_words(f), f, basis.data(), qov::kBasisCapacity,
                           qov::kBasisCapacity),
            qov::kBasisCapacity);

  std::vector<Dpol<B>*> table(10, nullptr);
  Dpol<B>* fresh[] = {this->poly(4, {1, 0, 0}), this->poly(5, {0, 1, 0})};
  std::uint32_t len = 0;
  qov::reductors<B>(table.data(), len, fresh, 2, 10);
  EXPECT_EQ(len, 2u);
  len = 8;
  r = olvex::call_direct([&] { qov::reductors<B>(table.data(), len, fresh, 2, 10); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Not enough memory for the table of reductors!\n");
  EXPECT_EQ(len, 8u);
}

TYPED_TEST(CritPropertyTest, ReductorTableOrderMatchesThePlainShellSort) {
  using B = TypeParam;
  constexpr std::uint64_t kSeed = 20261218;
  std::mt19937_64 rng(kSeed);
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  const std::uint32_t limit = qov::ExposTraits<B>::kMaxExponent;
  for (std::uint32_t n : {2u, 3u, 7u, 9u}) {
    this->lay_out(n, 0);
    std::vector<Dpol<B>*> table(200, nullptr);
    std::vector<ref::PolyRef> expected;
    std::uint32_t len = 0, id = 1;
    for (std::uint32_t round = 0; round < 6; ++round) {
      std::vector<Dpol<B>*> fresh;
      for (std::uint32_t k = 0; k < 1 + rng() % 20; ++k) {
        Slots s(ref::slot_count<B>(), 0);
        for (std::uint32_t v = 0; v <= n; ++v) // small values make ties, some reach the limit
          s[v] = rng() % 4 == 0 ? static_cast<std::uint32_t>(rng() % (limit + 1))
                                : static_cast<std::uint32_t>(rng() % 2);
        fresh.push_back(this->poly_of(id, s));
        expected.push_back({id++, s});
      }
      qov::reductors<B>(table.data(), len, fresh.data(), static_cast<std::uint32_t>(fresh.size()),
                        200);
      ref::sort_reductors(expected);
      ASSERT_EQ(len, expected.size());
      for (std::uint32_t i = 0; i < len; ++i)
        ASSERT_EQ(table[i]->id, expected[i].id)
            << "n " << n << " round " << round << " entry " << i;
    }
  }
}

TYPED_TEST(CritPropertyTest, CriteriaOnWholeWordsMatchTheSlotBySlotDefinitions) {
  using B = TypeParam;
  constexpr std::uint64_t kSeed = 4242;
  std::mt19937_64 rng(kSeed);
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  const std::uint32_t limit = qov::ExposTraits<B>::kMaxExponent;
  for (std::uint32_t n : {1u, 3u, 4u, 8u, 11u}) {
    this->lay_out(n, 0);
    ref::CritReference r;
    r.n = n;
    // Exponents 0, small, or anywhere up to the limit, so that every lane meets its extremes.
    auto exponent = [&](std::uint32_t v) -> std::uint32_t {
      switch (rng() % 4) {
      case 0:
        return 0;
      case 1:
        return static_cast<std::uint32_t>(rng() % 3);
      case 2:
        return limit - static_cast<std::uint32_t>(rng() % 2);
      default:
        return static_cast<std::uint32_t>(rng() % (v + 1));
      }
    };
    for (int trial = 0; trial < 300; ++trial) {
      Slots a(ref::slot_count<B>(), 0), b(ref::slot_count<B>(), 0), m(ref::slot_count<B>(), 0);
      for (std::uint32_t k = 0; k <= n; ++k) {
        a[k] = exponent(limit);
        b[k] = exponent(limit);
      }
      const Slots L = ref::lcm(a, b);
      for (std::uint32_t k = 0; k <= n; ++k) // mostly divisors of L, some not
        m[k] = rng() % 8 == 0 ? exponent(limit) : exponent(L[k]);
      Crit<B>* c = qov::make_Crit1<B>(this->poly_of(1, a), this->poly_of(2, b));
      if (!c) // degree 0 (or above Dlim): both monomials 1
        continue;
      const std::vector<ExpoWord> mw = ref::pack<B>(m);
      ASSERT_EQ(
          qov::crit2<B>(mw.data(), c->lcm, qov::leading_words(c->p), qov::leading_words(c->q)) != 0,
          r.chain_removes(m, L, a, b))
          << "n " << n << " trial " << trial;
      ASSERT_EQ(qov::Disjoint<B>(c) != 0, r.disjoint(a, b, L)) << "n " << n << " trial " << trial;
      qov::kill_deep_Crit<B>(c);
    }
  }
}

/// Joins the polynomials in order to the engine's pair list and basis and to the reference,
/// and checks after every join that both hold the same pairs in the same order and the same
/// basis.  Every third join the pairs of the smallest degree are taken away, as a degree step
/// would take them.
template <class B>
void join_and_compare(CritTest<B>& t, ref::CritReference& r,
                      const std::vector<ref::PolyRef>& polys) {
  std::vector<Dpol<B>*> basis(polys.size() + 1, nullptr);
  std::uint32_t n = 0;
  Crit<B>* pairs = nullptr;
  for (std::size_t i = 0; i < polys.size(); ++i) {
    Dpol<B>* f = t.poly_of(polys[i].id, polys[i].lm);
    n = qov::join_pairs_and_basis<B>(f, pairs, basis.data(), n);
    r.join(polys[i]);
    ASSERT_EQ(t.as_ref_list(pairs), r.pairs) << "after join " << i;
    ASSERT_EQ(n, r.basis.size());
    for (std::uint32_t k = 0; k < n; ++k)
      ASSERT_EQ(basis[k]->id, r.basis[k].id) << "after join " << i;
    if (i % 3 == 2 && pairs) {
      const std::uint32_t d = pairs->degree;
      while (pairs && pairs->degree == d)
        pairs = qov::kill_deep_Crit<B>(pairs);
      std::erase_if(r.pairs, [d](const PairRef& c) { return c.degree == d; });
    }
  }
  qov::kill_all_Crit<B>(pairs);
}

TYPED_TEST(CritPropertyTest, JoinsKeepExactlyTheReferencePairs) {
  using B = TypeParam;
  constexpr std::uint64_t kSeed = 61106;
  std::mt19937_64 rng(kSeed);
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  struct Case {
    std::uint32_t n, b1, max_exponent, count;
  };
  for (Case k : {Case{2, 0, 3, 30}, Case{3, 0, 2, 40}, Case{3, 1, 3, 40}, Case{4, 2, 2, 40},
                 Case{7, 0, 2, 30}, Case{9, 3, 1, 30}}) {
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(testing::Message() << "n " << k.n << " b1 " << k.b1 << " trial " << trial);
      this->lay_out(k.n, k.b1);
      ref::CritReference r;
      r.n = k.n;
      r.b1 = k.b1;
      std::vector<std::uint32_t> ids(k.count);
      std::iota(ids.begin(), ids.end(), 1u);
      std::shuffle(ids.begin(), ids.end(), rng); // inputs do not join in id order
      std::vector<ref::PolyRef> polys;
      for (std::uint32_t i = 0; i < k.count; ++i) {
        Slots s(ref::slot_count<B>(), 0);
        for (std::uint32_t v = 0; v < k.n; ++v)
          s[v] = static_cast<std::uint32_t>(rng() % (k.max_exponent + 1));
        s[k.n] = static_cast<std::uint32_t>(rng() % 2);
        polys.push_back({ids[i], s});
      }
      join_and_compare(*this, r, polys);
      if (testing::Test::HasFatalFailure())
        return;
    }
  }
}

/// Leading monomials (degree reverse lexicographic, homogenising exponent 0) of a system's
/// inputs followed by those of its reduced basis, numbered in that order.
std::vector<ref::PolyRef> system_leading_monomials(const std::string& name,
                                                   std::size_t slot_count) {
  std::vector<ref::PolyRef> out;
  std::uint32_t id = 1;
  for (const std::string& file :
       {"fixtures/systems/" + name + ".txt", "fixtures/bases/" + name + ".p65521.txt"}) {
    const ref::PolyFile pf = ref::read_poly_file(ref::data_path(file));
    const ref::Order order{static_cast<int>(pf.vars.size()), 0};
    for (const ref::IntPoly& f : pf.polys) {
      if (f.terms.empty())
        continue;
      ref::Exps lm = f.terms[0].first;
      for (const auto& term : f.terms)
        if (order.greater(term.first, lm))
          lm = term.first;
      Slots s(slot_count, 0);
      for (std::size_t v = 0; v < lm.size(); ++v)
        s[v] = static_cast<std::uint32_t>(lm[v]);
      out.push_back({id++, s});
    }
  }
  return out;
}

TYPED_TEST(CritOracleTest, SmallSystemsKeepExactlyTheReferencePairs) {
  using B = TypeParam;
  for (const char* name :
       {"katsura-4", "cyclic-5", "eco-6", "duplicate-leading", "twisted-cubic"}) {
    SCOPED_TRACE(name);
    const ref::PolyFile pf = ref::read_fixture(std::string("systems/") + name + ".txt");
    this->lay_out(static_cast<std::uint32_t>(pf.vars.size()), 0);
    ref::CritReference r;
    r.n = pf.vars.size();
    join_and_compare(*this, r, system_leading_monomials(name, ref::slot_count<B>()));
    if (testing::Test::HasFatalFailure())
      return;
  }
}

TYPED_TEST(CritTest, TheSentinelIsMadeOnceAndForgottenByAMemoryReset) {
  using B = TypeParam;
  Crit<B>* s = qov::make_sentinel_Crit<B>();
  EXPECT_EQ(qov::make_sentinel_Crit<B>(), s);
  EXPECT_EQ(s->next, s);
  qov::test::fresh_engine_memory();
  EXPECT_EQ(qov::crit_memory<B>.sentinel, nullptr);
  EXPECT_NE(qov::make_sentinel_Crit<B>(), nullptr);
  EXPECT_EQ(qov::limit_crit_pairs(), 1);
}

#ifndef QOV_POOL_DEBUG
TYPED_TEST(CritTest, FreedPairsAndTheirMonomialsGoBackToThePools) {
  using B = TypeParam;
  Crit<B>* c = qov::make_Crit1<B>(this->poly(1, {1, 0, 0}), this->poly(2, {0, 1, 0}));
  ExpoWord* lcm = c->lcm;
  ExpoWord* cof2 = c->cof2;
  EXPECT_EQ(qov::kill_deep_Crit<B>(c), nullptr);
  // Last given back, first taken: cof2 after cof1 after the lcm; the pair itself.
  EXPECT_EQ(qov::pool_take<B>(qov::PoolKind::Expos), static_cast<void*>(cof2));
  (void)qov::pool_take<B>(qov::PoolKind::Expos);
  EXPECT_EQ(qov::pool_take<B>(qov::PoolKind::Expos), static_cast<void*>(lcm));
  EXPECT_EQ(qov::pool_take<B>(qov::PoolKind::Crit), static_cast<void*>(c));
}
#endif

} // namespace
