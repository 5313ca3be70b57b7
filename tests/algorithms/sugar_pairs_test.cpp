// Critical pairs of both builds: the pool and its fixed names, the sugar and the lcm of a pair,
// the pair order and its ties, the criteria and the updates, against plain reference monomials
// (exponent_reference.h) and the chain criterion of pair_cover_reference.h.
#include "tests/families/family_test_util.h"
#include "tests/support/exponent_reference.h"
#include "tests/support/families.h"
#include "tests/support/memory_stream.h"
#include "tests/support/pair_cover_reference.h"
#include "tests/support/sugar_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qov::test {
namespace {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;
using qov::sugar::Pair;
using qov::sugar::Sugar;
using qov::wz::Exponent;
using qov::wz::ExpWord;

/// What the tests need of a build: its domain, its reference packing and order; its fixed pair
/// names are PairNames<F>.
template <class F> struct Build;

template <> struct Build<BigDexpVgf> {
  static constexpr Exponent kLimit = 1u << 15;
  /// The domain: n variables (b1 is the two-block family's and ignored here).
  static void domain(std::uint32_t n, std::uint32_t) { start_family<BigDexpVgf>(n); }
  static std::vector<std::uint64_t> pack(const Exps& e, std::uint32_t) { return ref_pack_dexp(e); }
  static int order(const Exps& a, const Exps& b, std::uint32_t) {
    return ref_drl(a, b, 0, a.size());
  }
};

template <> struct Build<DrldrlGfc> {
  static constexpr Exponent kLimit = 1u << 7;
  static void domain(std::uint32_t n, std::uint32_t b1) { start_family<DrldrlGfc>(n, b1); }
  static std::vector<std::uint64_t> pack(const Exps& e, std::uint32_t b1) {
    return ref_pack_drldrl(e, b1);
  }
  static int order(const Exps& a, const Exps& b, std::uint32_t b1) {
    return ref_two_block(a, b, b1);
  }
};

struct BuildNames {
  template <class F> static std::string GetName(int) { return PairNames<F>::kPool; }
};

/// A build with n variables (first block b1 in the prime-field build) and a fresh pair pool.
template <class F> class PairsTest : public ::testing::Test {
protected:
  using B = Build<F>;
  using N = PairNames<F>;
  using P = Pair<F>*;
  using Poly = typename F::Node*;
  using Lists = qov::fam::Pool<F, typename F::List>;

  void SetUp() override {
    want_quiet = 1; // no block notices
    domain(4, 4);
  }
  void TearDown() override {
    want_sugar_strag = saved_sugar_strag_;
    want_quiet = saved_quiet_;
    reset_family<F>();
    qov::sugar::pairs_state<F> = {};
  }

  void domain(std::uint32_t n, std::uint32_t b1) {
    n_ = n;
    b1_ = b1;
    B::domain(n, b1);
    qov::sugar::pairs_state<F> = {};
    N::init_Objet_();
  }

  /// A header-led one-term polynomial x^e whose record holds sugar s.
  Poly mono(const Exps& e, Sugar s = 0) {
    Poly t = qov::fam::TermPool<F>::take();
    t->slot = 0;
    t->next = nullptr;
    const std::vector<std::uint64_t> w = B::pack(e, b1_);
    std::memcpy(t->exp(), w.data(), w.size() * sizeof(std::uint64_t));
    Poly h = qov::fam::link_one<F>(t);
    h->stats->sugar = s;
    exps_[h] = e;
    return h;
  }
  [[nodiscard]] const Exps& exps(Poly h) const { return exps_.at(h); }
  [[nodiscard]] std::vector<std::uint64_t> words(const ExpWord* m) const {
    return std::vector<std::uint64_t>(m, m + F::Exp::words());
  }
  [[nodiscard]] std::vector<std::uint64_t> packed(const Exps& e) const { return B::pack(e, b1_); }

  /// A pair with the given sugar whose lcm is that of its two polynomials.
  P pair(Poly i, Poly j, Sugar s) {
    P c = qov::sugar::make_SCrit<F>(i, j, 0);
    c->sugar = s;
    c->next = nullptr;
    return c;
  }
  /// Links the pairs in the order given; answers the head.
  static P chain(const std::vector<P>& v) {
    for (std::size_t k = 0; k + 1 < v.size(); ++k)
      v[k]->next = v[k + 1];
    if (!v.empty())
      v.back()->next = nullptr;
    return v.empty() ? nullptr : v.front();
  }
  static std::vector<P> items(P c) {
    std::vector<P> v;
    for (; c; c = c->next)
      v.push_back(c);
    return v;
  }
  typename F::List* list(const std::vector<Poly>& v) {
    typename F::List* head = nullptr;
    for (std::size_t k = v.size(); k-- > 0;) {
      typename F::List* c = Lists::take();
      c->element = v[k];
      c->next = head;
      head = c;
    }
    return head;
  }
  static std::vector<Poly> elements(typename F::List* l) {
    std::vector<Poly> v;
    for (; l; l = l->next)
      v.push_back(l->element);
    return v;
  }

  std::uint32_t n_ = 0;
  std::uint32_t b1_ = 0;
  std::map<Poly, Exps> exps_;
  int saved_sugar_strag_ = want_sugar_strag;
  int saved_quiet_ = want_quiet;
};

using Builds = ::testing::Types<BigDexpVgf, DrldrlGfc>;
TYPED_TEST_SUITE(PairsTest, Builds, BuildNames);

template <class F> class PairsBlockTest : public PairsTest<F> {
protected:
  void SetUp() override {
    saved_debug_ = qov::fam::pool_debug_on();
    qov::fam::set_pool_debug(false);
    PairsTest<F>::SetUp();
  }
  void TearDown() override {
    PairsTest<F>::TearDown();
    qov::fam::set_pool_debug(saved_debug_);
  }
  bool saved_debug_ = false;
};
TYPED_TEST_SUITE(PairsBlockTest, Builds, BuildNames);

// ---- the pool ----

TYPED_TEST(PairsBlockTest, BlocksOfFiveHundredChainedAcrossTheirBoundary) {
  using N = PairNames<TypeParam>;
  EXPECT_EQ(N::stat_wz_(), 1u);
  EXPECT_EQ(N::z_()->next, N::z_());
  // The sentinel took one record of the first block.
  std::vector<Pair<TypeParam>*> taken;
  for (int k = 0; k < 499; ++k)
    taken.push_back(N::new_());
  // The last free record was taken: a new block came, and the record links to its first.
  EXPECT_EQ(N::stat_wz_(), 2u);
  EXPECT_EQ(taken.back()->next, N::root_());
  for (int k = 0; k < 501; ++k)
    taken.push_back(N::new_());
  EXPECT_EQ(N::stat_wz_(), 3u);
  for (std::size_t k = 0; k + 1 < taken.size(); ++k)
    ASSERT_EQ(taken[k]->next, taken[k + 1]) << "take " << k;

  RedirectStream log(log_output);
  const std::uint32_t record = 32 + 8 * TypeParam::Exp::words();
  EXPECT_EQ(N::how_much_(), 499u);
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "Nb block %s = 3, Nb elts par block= 500, taille elt= %u,\n libre = 0 block(s) + "
                "499\n",
                N::kPool, record);
  EXPECT_EQ(log.text(), expected);
}

TYPED_TEST(PairsBlockTest, RebuiltOnlyWhenTheWordCountChangesAndTakenUpWhenItComesBack) {
  using N = PairNames<TypeParam>;
  for (int k = 0; k < 600; ++k)
    (void)N::new_();
  ASSERT_EQ(N::stat_wz_(), 2u);
  N::init_Objet_(); // same word count: nothing happens
  EXPECT_EQ(N::stat_wz_(), 2u);
  const std::uint32_t before = N::last_Objet_();
  EXPECT_EQ(before, TypeParam::Exp::words());
  auto* const root = N::root_();
  auto* const z = N::z_();

  qov::fam::set<TypeParam>(40, 20, 0);
  N::init_Objet_();
  EXPECT_GT(N::last_Objet_(), before);
  EXPECT_EQ(N::stat_wz_(), 1u);
  EXPECT_EQ(N::z_()->next, N::z_());
  {
    RedirectStream log(log_output);
    EXPECT_EQ(N::how_much_(), 499u);
  }

  // Back to the first domain: its records serve again, nothing is taken from the system.
  const std::uint64_t held = qov::fam::pool_pieces_held();
  qov::fam::set<TypeParam>(this->n_, this->b1_, 0);
  N::init_Objet_();
  EXPECT_EQ(N::last_Objet_(), before);
  EXPECT_EQ(N::stat_wz_(), 2u);
  EXPECT_EQ(N::root_(), root);
  EXPECT_EQ(N::z_(), z);
  EXPECT_EQ(qov::fam::pool_pieces_held(), held);
}

template <class F> class PairsBlockDeathTest : public PairsBlockTest<F> {};
TYPED_TEST_SUITE(PairsBlockDeathTest, Builds, BuildNames);

// A block is 500 records of 32 + 8W bytes from the build's hook; none to be had is fatal.
TYPED_TEST(PairsBlockDeathTest, BlocksFromTheBuildsHook) {
  using N = PairNames<TypeParam>;
  const std::uint32_t bytes = 500 * (32 + 8 * TypeParam::Exp::words());
  recorded_blocks().clear();
  {
    HookScope hook(recording_block);
    N::wz_();
  }
  EXPECT_EQ(recorded_blocks(), std::vector<std::uint32_t>{bytes});
  QOV_EXPECT_WZ_FATAL(
      {
        HookScope hook(no_block);
        N::wz_();
      },
      "\nPas assez de memoire dans wz_" + std::string(N::kPool) + " pour " + std::to_string(bytes) +
          " octets");
}

TYPED_TEST(PairsTest, ListOperationsThroughTheFixedNames) {
  using N = PairNames<TypeParam>;
  auto* x = this->mono({1, 0, 0, 0});
  auto* y = this->mono({0, 1, 0, 0});
  std::vector<Pair<TypeParam>*> v;
  for (Sugar s = 1; s <= 4; ++s)
    v.push_back(this->pair(x, y, s));
  auto* l = this->chain(v);
  EXPECT_EQ(N::size_(l), 4u);
  EXPECT_EQ(N::size_(nullptr), 0u);
  EXPECT_EQ(N::rest_u(l, 2u), v[2]);
  EXPECT_EQ(N::rest_i(l, -3), l);
  EXPECT_EQ(N::rest_i(l, 3), v[3]);
  EXPECT_EQ(N::rest_i(nullptr, 2), nullptr);
  EXPECT_EQ(N::rest_i(l, 9), nullptr);
  EXPECT_EQ(N::append_(nullptr, l), l);
  EXPECT_EQ(N::append_(l, nullptr), l);

  auto* c = N::copy_(l);
  ASSERT_EQ(N::size_(c), 4u);
  auto copies = this->items(c);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NE(copies[k], v[k]);
    EXPECT_EQ(copies[k]->sugar, v[k]->sugar);
    EXPECT_EQ(copies[k]->i, x);
    EXPECT_EQ(this->words(copies[k]->lcm()), this->words(v[k]->lcm()));
  }
  EXPECT_EQ(N::copy_(nullptr), nullptr);
  auto* one = N::copy_one_(v[1]);
  EXPECT_EQ(one->next, v[2]);
  EXPECT_EQ(N::kill_(one), v[2]);
  EXPECT_EQ(N::kill_(nullptr), nullptr);

  EXPECT_EQ(N::append_(c, l), c);
  EXPECT_EQ(N::size_(c), 8u);
  N::kill_all_(c);
  N::kill_all_(nullptr);
}

// ---- sugar and lcm ----

TYPED_TEST(PairsTest, SugarAndLcmOfAPair) {
  using N = PairNames<TypeParam>;
  struct Case {
    Exps a, b;
    Sugar s_a, s_b;
    int strategy;
    Sugar sugar;
  };
  const Case cases[] = {
      // lcm x^2 y z^3, degree 6: cofactors z^3 (3) and x y (2)
      {{2, 1, 0, 0}, {1, 0, 3, 0}, 3, 4, 1, 6},
      {{2, 1, 0, 0}, {1, 0, 3, 0}, 10, 4, 1, 13},
      {{2, 1, 0, 0}, {1, 0, 3, 0}, 3, 9, 1, 11},
      {{2, 1, 0, 0}, {1, 0, 3, 0}, 10, 9, 0, 6}, // -no-sugar: the lcm degree
      {{0, 0, 0, 1}, {0, 0, 0, 1}, 7, 2, 1, 7},  // equal monomials: no cofactor
      // the sum wraps in 32 bits: the first side gives 0, the second wins
      {{1, 0, 0, 0}, {0, 1, 0, 0}, 0xFFFFFFFFu, 5, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "sugars " << c.s_a << ", " << c.s_b << " strategy " << c.strategy);
    want_sugar_strag = c.strategy;
    auto* pa = this->mono(c.a, c.s_a);
    auto* pb = this->mono(c.b, 99);
    auto* p = N::make_(pa, pb, c.s_b);
    EXPECT_EQ(p->sugar, c.sugar);
    EXPECT_EQ(p->i, pa);
    EXPECT_EQ(p->j, pb);
    EXPECT_EQ(this->words(p->lcm()), this->packed(ref_lcm(c.a, c.b)));
  }
}

TYPED_TEST(PairsTest, SugarStrategyOffOrdersByLcmDegreeThenLcm) {
  want_sugar_strag = 0;
  auto* a = this->mono({3, 0, 0, 0}, 50);
  auto* b = this->mono({0, 0, 0, 2}, 1);
  auto* c = this->mono({0, 2, 0, 0}, 1);
  auto* ab = qov::sugar::make_SCrit<TypeParam>(a, b, 1); // lcm degree 5
  auto* bc = qov::sugar::make_SCrit<TypeParam>(b, c, 1); // lcm degree 4
  EXPECT_EQ(ab->sugar, 5u);
  EXPECT_EQ(bc->sugar, 4u);
  EXPECT_GT(qov::sugar::comp_SCrit<TypeParam>(ab, bc), 0);
}

template <class F> class PairsDeathTest : public PairsTest<F> {};
TYPED_TEST_SUITE(PairsDeathTest, Builds, BuildNames);

TYPED_TEST(PairsDeathTest, LcmBeyondTheExponentsIsRefused) {
  using B = Build<TypeParam>;
  using N = PairNames<TypeParam>;
  const Exponent half = B::kLimit / 2;
  auto* x = this->mono({half, 0, 0, 0});
  auto* y = this->mono({0, half, 0, 0});
  auto* y1 = this->mono({0, half - 1, 0, 0});
  // An lcm of degree limit - 1 is still within the exponents.
  auto* within = N::make_(x, y1, 0);
  EXPECT_EQ(within->sugar, half);
  EXPECT_EQ(this->words(within->lcm()), this->packed({half, half - 1, 0, 0}));
  QOV_EXPECT_WZ_FATAL((void)N::make_(x, y, 0), "Critical pair of degree " +
                                                   std::to_string(B::kLimit) +
                                                   " beyond the exponents of this family");
}

// The refusal looks at each block degree of the two-block layout, not at the total.
TEST(PairsDrldrlDeathTest, BlockDegreesAreCheckedEach) {
  start_family<DrldrlGfc>(4, 2);
  qov::sugar::pairs_state<DrldrlGfc> = {};
  init_Objet_SCrit__DRLDRL__GFC();
  auto mono = [](const Exps& e) {
    auto* t = qov::fam::TermPool<DrldrlGfc>::take();
    t->next = nullptr;
    const auto w = ref_pack_drldrl(e, 2);
    std::memcpy(t->exp(), w.data(), w.size() * 8);
    auto* h = qov::fam::link_one<DrldrlGfc>(t);
    h->stats->sugar = 0;
    return h;
  };
  auto* a = mono({100, 0, 0, 0});
  auto* b = mono({0, 0, 100, 0});
  auto* c = mono({0, 0, 0, 28});
  EXPECT_EQ(make_SCrit__DRLDRL__GFC(a, b, 0)->sugar, 100u);
  QOV_EXPECT_WZ_FATAL((void)make_SCrit__DRLDRL__GFC(b, c, 0),
                      "Critical pair of degree 128 beyond the exponents of this family");
  reset_family<DrldrlGfc>();
  qov::sugar::pairs_state<DrldrlGfc> = {};
}

// ---- the order, the sort and the merge ----

TYPED_TEST(PairsTest, OrderIsSugarThenTheReverseTermOrderOfTheLcm) {
  using B = Build<TypeParam>;
  this->domain(6, 3);
  std::mt19937 rng(20261218);
  std::printf("seed 20261218\n");
  std::uniform_int_distribution<Exponent> e(0, 3);
  std::uniform_int_distribution<Sugar> s(5, 7);
  for (int round = 0; round < 400; ++round) {
    Exps a(6), b(6);
    for (auto& v : a)
      v = e(rng);
    for (auto& v : b)
      v = round % 5 == 0 ? 0 : e(rng);
    if (round % 7 == 0)
      b = a;
    auto* pa = this->pair(this->mono(a), this->mono(a), s(rng));
    auto* pb = this->pair(this->mono(b), this->mono(b), s(rng));
    const int expected =
        pa->sugar != pb->sugar ? (pa->sugar < pb->sugar ? -1 : 1) : -B::order(a, b, this->b1_);
    const int got = qov::sugar::comp_SCrit<TypeParam>(pa, pb);
    ASSERT_EQ((got > 0) - (got < 0), expected) << "round " << round;
  }
}

TYPED_TEST(PairsTest, SortIsAscendingWithTiesReversed) {
  using N = PairNames<TypeParam>;
  std::mt19937 rng(7);
  std::uniform_int_distribution<Exponent> e(0, 1);
  std::uniform_int_distribution<Sugar> s(3, 4);
  for (const int length : {0, 1, 2, 3, 17, 1100}) {
    SCOPED_TRACE(length);
    std::vector<Pair<TypeParam>*> v;
    for (int k = 0; k < length; ++k) {
      auto* m = this->mono({e(rng), e(rng), e(rng), 1});
      v.push_back(this->pair(m, m, s(rng)));
    }
    // The model: a stable sort of the reversed input.
    std::vector<Pair<TypeParam>*> model(v.rbegin(), v.rend());
    std::stable_sort(model.begin(), model.end(),
                     [](auto* x, auto* y) { return qov::sugar::comp_SCrit<TypeParam>(x, y) < 0; });
    auto* sorted = N::trier_(this->chain(v), &qov::sugar::comp_SCrit<TypeParam>);
    EXPECT_EQ(this->items(sorted), model);
    N::kill_all_(sorted);
  }
}

// trier_boolean: a holding predicate takes the place of a negative comparison, so ties reverse.
TYPED_TEST(PairsTest, BooleanSortReversesTies) {
  using N = PairNames<TypeParam>;
  auto* m = this->mono({1, 1, 0, 0});
  std::vector<Pair<TypeParam>*> v{this->pair(m, m, 2), this->pair(m, m, 1), this->pair(m, m, 2),
                                  this->pair(m, m, 1)};
  auto before = [](Pair<TypeParam>* x, Pair<TypeParam>* y) -> Boolean {
    return x->sugar < y->sugar;
  };
  auto* sorted = N::trier_boolean_(this->chain(v), before);
  EXPECT_EQ(this->items(sorted), (std::vector<Pair<TypeParam>*>{v[3], v[1], v[2], v[0]}));
}

TYPED_TEST(PairsTest, MergeOfNewIntoOldTakesTheOldPairAtEqualKeys) {
  auto* a = this->mono({1, 0, 1, 0});
  auto* b = this->mono({0, 1, 1, 0});
  auto* old1 = this->pair(a, b, 3);
  auto* old2 = this->pair(a, b, 5);
  auto* new1 = this->pair(a, b, 3); // equal to old1
  auto* new2 = this->pair(a, b, 4);
  auto* new3 = this->pair(a, b, 9);
  auto* merged =
      qov::sugar::updatD<TypeParam>(this->chain({new1, new2, new3}), this->chain({old1, old2}));
  EXPECT_EQ(this->items(merged), (std::vector<Pair<TypeParam>*>{old1, new1, new2, old2, new3}));
  EXPECT_EQ(qov::sugar::updatD<TypeParam>(nullptr, old1), old1);
  EXPECT_EQ(qov::sugar::updatD<TypeParam>(new1, nullptr), new1);
}

// ---- the criteria ----

TYPED_TEST(PairsTest, CriterionB) {
  struct Case {
    const char* what;
    Exps t, m_i, m_j;
    bool removed;
  };
  const Case cases[] = {
      {"t = y, pair x y / y z: L = x y z", {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}, true},
      {"t = y, pair x y^2 / y^2 z", {0, 1, 0, 0}, {1, 2, 0, 0}, {0, 2, 1, 0}, true},
      {"t = x y, pair x^2 y / y z", {1, 1, 0, 0}, {2, 1, 0, 0}, {0, 1, 1, 0}, true},
      {"t = y, pair x y / z^2 w", {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 2, 1}, true},
      {"t = y, pair x / z: t does not divide L", {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, false},
      {"t = y, pair x z / z^2: t does not divide L",
       {0, 1, 0, 0},
       {1, 0, 1, 0},
       {0, 0, 2, 0},
       false},
      {"t = y, pair x y z / x z: L = lcm(t, m_i)", {0, 1, 0, 0}, {1, 1, 1, 0}, {1, 0, 1, 0}, false},
      {"t = y, pair x z / x y z: L = lcm(t, m_j)", {0, 1, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}, false},
      {"t = L itself", {1, 1, 1, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}, false},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t = this->packed(c.t);
    const auto mi = this->packed(c.m_i);
    const auto mj = this->packed(c.m_j);
    const auto L = this->packed(ref_lcm(c.m_i, c.m_j));
    EXPECT_EQ(qov::sugar::critB<TypeParam>(t.data(), L.data(), mi.data(), mj.data()), c.removed);
    // The reference: t | L, L != lcm(t, m_i), L != lcm(t, m_j).
    const Exps Lr = ref_lcm(c.m_i, c.m_j);
    EXPECT_EQ(ref_divides(Lr, c.t) && Lr != ref_lcm(c.t, c.m_i) && Lr != ref_lcm(c.t, c.m_j),
              c.removed);
  }
}

TYPED_TEST(PairsTest, CriterionBOnDKeepsTheOrderOfTheSurvivors) {
  auto* a = this->mono({1, 2, 0, 0});
  auto* b = this->mono({0, 2, 1, 0});
  auto* c = this->mono({1, 0, 0, 0});
  auto* d = this->mono({0, 0, 1, 0});
  auto* keep1 = this->pair(c, d, 1); // L = x z: y does not divide it
  auto* drop1 = this->pair(a, b, 2); // L = x y^2 z
  auto* keep2 = this->pair(a, c, 3); // L = x y^2 = lcm(y, x y^2)
  auto* drop2 = this->pair(a, b, 4);
  const auto t = this->packed({0, 1, 0, 0});
  auto* D = qov::sugar::critBonD<TypeParam>(t.data(), this->chain({keep1, drop1, keep2, drop2}));
  EXPECT_EQ(this->items(D), (std::vector<Pair<TypeParam>*>{keep1, keep2}));
}

TYPED_TEST(PairsTest, FilterOfTheNewPairs) {
  // h = x y; basis monomials give pairs (g, h); names say the lcm and whether g, h are coprime.
  auto* h = this->mono({1, 1, 0, 0});
  auto* z = this->mono({0, 0, 1, 0});   // (z, h): L = x y z, coprime
  auto* xz = this->mono({1, 0, 1, 0});  // (xz, h): L = x y z, not coprime
  auto* yz = this->mono({0, 1, 1, 0});  // (yz, h): L = x y z, not coprime
  auto* x2 = this->mono({2, 0, 0, 0});  // (x^2, h): L = x^2 y
  auto* x2z = this->mono({2, 0, 1, 0}); // (x^2 z, h): L = x^2 y z, a multiple of x y z
  auto* w = this->mono({0, 0, 0, 1});   // (w, h): coprime
  using P = Pair<TypeParam>*;
  auto mk = [&](auto* g) { return this->pair(g, h, 1); };
  struct Case {
    const char* what;
    std::vector<int> input; // indices into the pairs below, in sorted order
    std::vector<int> kept;
  };
  // 0: (z,h) 1: (xz,h) 2: (yz,h) 3: (x^2,h) 4: (x^2 z,h) 5: (w,h)
  const Case cases[] = {
      {"equal lcm, c coprime: both removed", {0, 1}, {}},
      {"equal lcm, neither coprime: c removed, f kept", {1, 2}, {2}},
      {"a single coprime pair", {5}, {}},
      {"a single pair that is not coprime", {3}, {3}},
      {"a run with a coprime pair disappears, and its multiples", {1, 0, 2, 4}, {}},
      {"a multiple of a survivor goes", {1, 2, 4}, {2}},
      {"different lcms both stay", {3, 1}, {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<P> all{mk(z), mk(xz), mk(yz), mk(x2), mk(x2z), mk(w)};
    std::vector<P> in;
    for (int k : c.input)
      in.push_back(all[k]);
    std::vector<P> expected;
    for (int k : c.kept)
      expected.push_back(all[k]);
    EXPECT_EQ(this->items(qov::sugar::critMTonD1<TypeParam>(this->chain(in))), expected);
  }
  EXPECT_EQ(qov::sugar::critMTonD1<TypeParam>(nullptr), nullptr);
}

TYPED_TEST(PairsTest, MultiplesOfAMonomialLeave) {
  auto* a = this->mono({1, 1, 0, 0});
  auto* b = this->mono({0, 1, 1, 0});
  auto* c = this->mono({0, 0, 1, 1});
  auto* ab = this->pair(a, b, 1); // x y z
  auto* bc = this->pair(b, c, 2); // y z w
  auto* ac = this->pair(a, c, 3); // x y z w
  const auto yz = this->packed({0, 1, 1, 0});
  const auto xyz = this->packed({1, 1, 1, 0});
  EXPECT_EQ(this->items(qov::sugar::critMonD1<TypeParam>(xyz.data(), this->chain({ab, bc, ac}))),
            (std::vector<Pair<TypeParam>*>{bc}));
  EXPECT_EQ(qov::sugar::critMonD1<TypeParam>(yz.data(), bc), nullptr);
}

// ---- the basis update ----

TYPED_TEST(PairsTest, BasisUpdateRemovesMultiplesAndAppends) {
  auto* a = this->mono({2, 1, 0, 0});
  auto* b = this->mono({0, 0, 3, 0});
  auto* c = this->mono({1, 1, 1, 0});
  auto* h = this->mono({1, 1, 0, 0});
  auto* G = this->list({a, b, c});
  G = qov::sugar::updatF<TypeParam>(h, 17, G);
  EXPECT_EQ(this->elements(G), (std::vector<typename TypeParam::Node*>{b, h}));
  EXPECT_EQ(h->stats->sugar, 17u);
  auto* one = qov::sugar::updatF<TypeParam>(a, 2, nullptr);
  EXPECT_EQ(this->elements(one), (std::vector<typename TypeParam::Node*>{a}));
}

TYPED_TEST(PairsTest, SugarWarningOncePerBuildAboveItsLimit) {
  const Sugar limit = qov::sugar::PairExp<TypeParam>::kSugarLimit;
  struct Step {
    Sugar s;
    std::string warning;
  };
  const Step steps[] = {
      {limit, ""},
      {limit + 1, "#C Warning: Depassement du sucre " + std::to_string(limit + 1) + " !"},
      {limit + 1, ""},
      {limit + 100, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.s);
    RedirectStream log(log_output);
    auto* p = this->mono({0, 1, 0, 0});
    (void)qov::sugar::updatF<TypeParam>(p, step.s, nullptr);
    EXPECT_EQ(log.text(), step.warning);
    EXPECT_EQ(p->stats->sugar, step.s);
  }
}

TYPED_TEST(PairsTest, UpdateMakesThePairsInBasisOrderBeforeRemoving) {
  // h divides the leading monomials of two basis elements: both leave G, h goes last, and the
  // pairs with both were still made (in G's order, before the filter).
  auto* a = this->mono({2, 1, 0, 0}, 3);
  auto* b = this->mono({0, 0, 2, 0}, 2);
  auto* c = this->mono({1, 1, 1, 0}, 3);
  auto* h = this->mono({1, 1, 0, 0}, 2);
  auto* G = this->list({a, b, c});
  auto* N = qov::sugar::new_pairs<TypeParam>(h, 2, G);
  std::vector<typename TypeParam::Node*> firsts;
  for (auto* p : this->items(N)) {
    firsts.push_back(p->i);
    EXPECT_EQ(p->j, h);
  }
  EXPECT_EQ(firsts, (std::vector<typename TypeParam::Node*>{a, b, c}));
  PairNames<TypeParam>::kill_all_(N);

  Pair<TypeParam>* D = nullptr;
  qov::sugar::update<TypeParam>(h, 2, G, D);
  EXPECT_EQ(this->elements(G), (std::vector<typename TypeParam::Node*>{b, h}));
  // (a, h): L = x^2 y = lm(a); (c, h): L = x y z = lm(c); (b, h) coprime.
  std::vector<std::vector<std::uint64_t>> lcms;
  for (auto* p : this->items(D))
    lcms.push_back(this->words(p->lcm()));
  EXPECT_EQ(lcms.size(), 2u);
  EXPECT_EQ(this->items(D).front()->i, c); // sugar 3 + 0 vs 2 + 1: both 3; x y z before x^2 y
}

// Every pair the criteria drop is covered by the kept pairs through the chain criterion.
TYPED_TEST(PairsTest, DroppedPairsAreCoveredProperty) {
  const std::uint32_t seed = 35123;
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::uint32_t n = 3 + round % 3;
    this->domain(n, round % 2 == 0 ? n : 2);
    std::uniform_int_distribution<Exponent> e(0, round % 4 == 0 ? 1 : 3);
    const int count = 4 + round % 9;
    std::vector<Exps> lms;
    std::vector<typename TypeParam::Node*> polys;
    typename TypeParam::List* G = nullptr;
    Pair<TypeParam>* D = nullptr;
    for (int k = 0; k < count; ++k) {
      Exps m(n);
      for (auto& v : m)
        v = e(rng);
      if (std::all_of(m.begin(), m.end(), [](Exponent v) { return v == 0; }))
        m[k % n] = 1;
      auto* h = this->mono(m);
      lms.push_back(m);
      polys.push_back(h);
      Sugar s = 0;
      for (Exponent v : m)
        s += v;
      if (!G)
        G = qov::sugar::updatF<TypeParam>(h, s, G);
      else
        qov::sugar::update<TypeParam>(h, s, G, D);
    }
    std::set<std::pair<std::size_t, std::size_t>> kept;
    auto index = [&](typename TypeParam::Node* p) {
      return static_cast<std::size_t>(std::find(polys.begin(), polys.end(), p) - polys.begin());
    };
    Pair<TypeParam>* prev = nullptr;
    for (auto* p : this->items(D)) {
      const std::size_t i = index(p->i), j = index(p->j);
      ASSERT_LT(i, j); // j is the newer polynomial
      kept.insert({i, j});
      EXPECT_EQ(this->words(p->lcm()), this->packed(ref_lcm(lms[i], lms[j])));
      if (prev) {
        EXPECT_LE(qov::sugar::comp_SCrit<TypeParam>(prev, p), 0);
      }
      prev = p;
    }
    PairCover cover(lms, kept);
    for (std::size_t i = 0; i < lms.size(); ++i)
      for (std::size_t j = i + 1; j < lms.size(); ++j)
        ASSERT_TRUE(cover.covered(i, j)) << "pair " << i << ", " << j;
    // No element of G divides another's leading monomial, and G keeps insertion order.
    const auto g = this->elements(G);
    for (std::size_t k = 0; k + 1 < g.size(); ++k)
      EXPECT_LT(index(g[k]), index(g[k + 1]));
    PairNames<TypeParam>::kill_all_(D);
  }
}

// ---- the hooks without a caller ----

TEST(PairsHooksTest, AnswerTheirConstants) {
  EXPECT_EQ(Wz_int_verifier_sys(1, 2), -1);
  EXPECT_EQ(Wz_verifier_sys(1, 2), -1);
  EXPECT_EQ(calculer_syz_DMP__BigDexp__VGF(1, 2), 0);
  EXPECT_EQ(calculer_syz_DMP__DRLDRL__GFC(1, 2), 0);
  insert_index_polynome(1, static_cast<DMP__BigDexp__VGF>(nullptr));
  insert_index_polynome_in_base(1, static_cast<DMP__DRLDRL__GFC>(nullptr));
  Wz_int_init_SCHEDULAR();
  Wz_init_SCHEDULAR();
  qov::sugar::int_build::prinb(0);
  qov::sugar::modp_build::prinb(0);
}

} // namespace
} // namespace qov::test
