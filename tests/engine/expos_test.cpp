// Engine monomials of both builds: layout, the two orders, the word-wise operations against the
// per-slot reference, homogenisation, the term sort and the list toolkit.
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"

#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/poly_monomials.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"
#include "tests/support/expos_reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>

namespace {

using qov::ExposTraits;
using qov::ExpoWord;
using qov::IntBuild;
using qov::ModpBuild;
namespace ref = qov::ref;

// Checks monomials stored as exponents packed several to a word, in the integer and the
// prime-field build. Each test first fixes the number of variables and the size of the first block
// with lay_out; that layout is global and the packing, comparison and arithmetic calls all depend
// on it, so it must come before them. Most tests then pack plain slot arrays, run the engine's
// word-wise operation and compare the result with a slot-by-slot reference. The random tests print
// their fixed seed so that a failure can be repeated. The last parts sort terms and linked lists
// and take a small polynomial from input to monic form.
template <class B> void lay_out(std::uint32_t n, std::uint32_t b1) {
  qov::hooks::want_quiet<B> = 1;
  qov::expos_layout<B>.var_second_block = b1;
  qov::set_Expos<B>(n);
}

/// Fresh engine memory with the zones' slot tables made.
template <class B> void fresh_memory() {
  // The reset comes first, so the slot tables made next belong to the fresh memory and are not
  // discarded with the old.
  qov::reset_all_memory();
  qov::make_slot_tables<B>();
}

// Runs each typed test once per build with fresh engine memory. The layout is not set here, and it
// survives from one test to the next, so a test that needs a particular one has to call lay_out
// itself.
template <class B> class ExposTest : public testing::Test {
protected:
  void SetUp() override { fresh_memory<B>(); }
  void TearDown() override { qov::reset_all_memory(); }
};
using Builds = testing::Types<IntBuild, ModpBuild>;
TYPED_TEST_SUITE(ExposTest, Builds);

template <class B> class ExposPropertyTest : public ExposTest<B> {};
TYPED_TEST_SUITE(ExposPropertyTest, Builds);

// The random tests start from this value, from it plus 1 or from it plus 2. The numbers drawn are
// therefore the same on every run.
constexpr std::uint64_t kSeed = 20261218;

/// Random slot values for variables and homogenising slot below `limit`, padding 0.
template <class B> ref::Slots random_slots(std::mt19937_64& rng, std::uint32_t limit) {
  ref::Slots s(ref::slot_count<B>(), 0);
  // Both ends are included, so a slot can equal the limit. Only the n + 1 slots in use are drawn;
  // the padding up to the end of the last word stays 0, as the word-wise comparisons expect.
  std::uniform_int_distribution<std::uint32_t> d(0, limit);
  for (std::uint32_t k = 0; k < qov::expos_layout<B>.nb_of_variables; ++k)
    s[k] = d(rng);
  return s;
}

// One expected layout: the build and variable count going in, then the number of exponent words,
// the index of the last slot including padding, and the size of a whole record in bytes.
struct LayoutCase {
  bool integer;
  std::uint32_t n;
  std::uint32_t words;
  std::uint32_t max_slot;
  std::uint32_t bytes;
};

TEST(ExposLayout, WordsSlotsAndRecordSizes) {
  // The integer build packs 4 slots into a word and the prime-field build 8, and one slot beyond
  // the n variables is used for homogenising. For 4 variables in the integer build, 5 slots need 2
  // words, the last slot is 7, and the record takes 8 bytes of head plus 16, which is 24.
  const LayoutCase cases[] = {
      {true, 2, 1, 3, 16},  {true, 3, 1, 3, 16},  {true, 4, 2, 7, 24},   {true, 7, 2, 7, 24},
      {true, 8, 3, 11, 32}, {false, 7, 1, 7, 16}, {false, 8, 2, 15, 24}, {false, 1, 1, 7, 16},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.integer ? "int" : "modp") << " n=" << c.n);
    // This is a reference to the global layout, so it shows the values that lay_out writes
    // afterwards; a copy taken here would be stale.
    const qov::ExposLayout& l =
        c.integer ? qov::expos_layout<IntBuild> : qov::expos_layout<ModpBuild>;
    if (c.integer)
      lay_out<IntBuild>(c.n, 1);
    else
      lay_out<ModpBuild>(c.n, 1);
    EXPECT_EQ(l.nb_of_affine_variables, c.n);
    EXPECT_EQ(l.real_nb_of_affine_variables, c.n);
    EXPECT_EQ(l.nb_of_variables, c.n + 1);
    EXPECT_EQ(l.nb_of_blocks_of_variables, c.words);
    EXPECT_EQ(l.max_nb_of_variables, c.max_slot);
    EXPECT_EQ(l.sz_Expos, c.bytes);
  }
}

TEST(ExposLayout, AnnouncesTheBlocksUnlessQuiet) {
  const int sink = Qov_verb_info;
  Qov_verb_info = 3; // standard error
  qov::hooks::want_quiet<IntBuild> = 0;
  // With 5 variables and the second block starting at slot 2, the blocks have 2 and 3 variables,
  // which is the text expected.
  qov::expos_layout<IntBuild>.var_second_block = 2;
  testing::internal::CaptureStderr();
  qov::set_Expos<IntBuild>(5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Blocks 2 3\n");
  qov::hooks::want_quiet<IntBuild> = 1;
  testing::internal::CaptureStderr();
  qov::set_Expos<IntBuild>(5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The verbosity is a global that no fixture restores, so it is put back by hand for the tests
  // that follow.
  Qov_verb_info = sink;
}

TYPED_TEST(ExposTest, SlotAccessReachesTheTopLaneOfEveryWord) {
  using B = TypeParam;
  constexpr std::uint32_t kMask = ExposTraits<B>::kLaneMask;
  lay_out<B>(9, 0);
  const std::uint32_t slots = ref::slot_count<B>();
  std::vector<ExpoWord> w(qov::expos_layout<B>.nb_of_blocks_of_variables, 0);
  for (std::uint32_t k = 0; k < slots; ++k)
    qov::ranger_Expos<B>(w.data(), k + 1 + (kMask + 1), k); // truncated to the lane
  for (std::uint32_t k = 0; k < slots; ++k)
    EXPECT_EQ(qov::extraire_Expos<B>(w.data(), k), (k + 1) & kMask) << "slot " << k;
  // Adding wraps inside the lane and leaves the neighbours alone.
  const std::uint32_t top = ExposTraits<B>::kLanesPerWord - 1;
  // The top lane of word 0 holds the mask, and adding 2 leaves 1. The carry must be dropped: the
  // first lane of the next word and the lane below keep the values written earlier, one more than
  // their slot numbers.
  qov::ranger_Expos<B>(w.data(), kMask, top);
  qov::ranger_add_Expos<B>(w.data(), 2, top);
  EXPECT_EQ(qov::extraire_Expos<B>(w.data(), top), 1u);
  EXPECT_EQ(qov::extraire_Expos<B>(w.data(), top + 1), top + 2);
  EXPECT_EQ(qov::extraire_Expos<B>(w.data(), top - 1), top);
}

TEST(ExposOrder, ExamplesOfTheEngineOrder) {
  lay_out<IntBuild>(3, 0);
  // x1*x3 against x2^2 (slots 0, 1, 2 are x1, x2, x3): the last variable decides.
  auto a = ref::pack<IntBuild>({1, 0, 1, 0}), b = ref::pack<IntBuild>({0, 2, 0, 0});
  EXPECT_EQ(qov::comp_Expos<IntBuild>(a.data(), b.data()), -1);
  EXPECT_EQ(qov::comp_Expos<IntBuild>(b.data(), a.data()), 1);
  EXPECT_EQ(qov::comp_Expos<IntBuild>(a.data(), a.data()), 0);
  EXPECT_EQ(qov::comp5_Expos<IntBuild>(a.data(), a.data()), 0);

  lay_out<IntBuild>(2, 1);
  // x1*x2^9 against x2^10: the first-block degrees decide before anything else.
  a = ref::pack<IntBuild>({1, 9, 0, 0});
  b = ref::pack<IntBuild>({0, 10, 0, 0});
  EXPECT_EQ(qov::comp_Expos<IntBuild>(a.data(), b.data()), 1);
  EXPECT_EQ(qov::comp5_Expos<IntBuild>(a.data(), b.data()), 1);

  // Homogenised: a smaller affine degree is a larger homogenising exponent, which wins.
  lay_out<ModpBuild>(2, 0);
  // Both monomials have total degree 2, so only the order of slots can separate them. The
  // homogenising slots are 1 and 0, and the monomial with the larger one comes out smaller.
  a = ref::pack<ModpBuild>({1, 0, 1}); // x1 * h
  b = ref::pack<ModpBuild>({0, 2, 0}); // x2^2
  EXPECT_EQ(qov::comp_Expos<ModpBuild>(a.data(), b.data()), -1);
  // comp5 compares the affine degree first: x2^2 (2) beats x1 (1) as well.
  EXPECT_EQ(qov::comp5_Expos<ModpBuild>(a.data(), b.data()), -1);
}

TYPED_TEST(ExposPropertyTest, Comp5IsTheBlockOrderAndCompAgreesOnEqualDegrees) {
  using B = TypeParam;
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed));
  std::mt19937_64 rng(kSeed);
  const std::uint32_t lanes = ExposTraits<B>::kLanesPerWord;
  // n = lanes - 1 puts the homogenising slot in the top lane of word 0.
  const std::pair<std::uint32_t, std::uint32_t> layouts[] = {
      {2, 0},  {2, 1}, {lanes - 1, 0}, {lanes - 1, 2}, {lanes, lanes - 1}, {2 * lanes - 1, lanes},
      {11, 11}};
  for (auto [n, b1] : layouts) {
    SCOPED_TRACE(testing::Message() << "n=" << n << " b1=" << b1);
    lay_out<B>(n, b1);
    for (int trial = 0; trial < 4000; ++trial) {
      // Small exponents make ties in single slots frequent, while the larger range exercises the
      // width of the lanes. It stops at an eighth of the largest exponent, which leaves room in
      // the homogenising slot for the raise below.
      const std::uint32_t limit = trial % 2 ? 3 : ExposTraits<B>::kMaxExponent / 8;
      ref::Slots a = random_slots<B>(rng, limit), b = random_slots<B>(rng, limit);
      // Random monomials are rarely equal, so every fifth pair is made equal to reach the result
      // 0.
      if (trial % 5 == 0)
        b = a;
      const auto wa = ref::pack<B>(a), wb = ref::pack<B>(b);
      ASSERT_EQ(qov::comp5_Expos<B>(wa.data(), wb.data()), ref::block_order(a, b, b1, n));
      // Raise the homogenising slot of the lighter one: equal total degrees.
      const std::uint32_t da = ref::sum(a, 0, n + 1), db = ref::sum(b, 0, n + 1);
      (da < db ? a : b)[n] += da < db ? db - da : da - db;
      // The first packing predates the raise, so the slots are packed again. With total degrees 3
      // and 5, for example, the first monomial's homogenising slot has just gained 2.
      const auto ha = ref::pack<B>(a), hb = ref::pack<B>(b);
      ASSERT_EQ(qov::comp_Expos<B>(ha.data(), hb.data()),
                qov::comp5_Expos<B>(ha.data(), hb.data()));
      ASSERT_EQ(qov::comp_Expos<B>(ha.data(), hb.data()), ref::block_order(a, b, b1, n));
    }
  }
}

// The column numbering's sort keys order monomials as comp_Expos, on layouts up to the widest
// whose keys fit (with and without a first block), at small and at the largest exponents.
TYPED_TEST(ExposPropertyTest, OrderKeysSortAsTheEngineOrder) {
  using B = TypeParam;
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed));
  std::mt19937_64 rng(kSeed);
  // A key has 128 bits. With 16-bit lanes it holds 8 slots, so 7 variables and the homogenising
  // slot; with 8-bit lanes 16 slots, so 15 variables. A first block costs another 16 bits for its
  // degree, which lowers the limits to 6 and 13.
  const std::uint32_t widest = 128 / ExposTraits<B>::kLaneBits - 1;         // n + 1 slots
  const std::uint32_t widest1 = (128 - 16) / ExposTraits<B>::kLaneBits - 1; // and a degree
  const std::pair<std::uint32_t, std::uint32_t> layouts[] = {
      {1, 0}, {2, 1}, {3, 3}, {widest, 0}, {widest1, widest1}, {widest1, 1}, {widest1, 2}};
  for (auto [n, b1] : layouts) {
    SCOPED_TRACE(testing::Message() << "n=" << n << " b1=" << b1);
    lay_out<B>(n, b1);
    // Whether keys fit depends on the layout in force, so the question can only be asked after
    // lay_out.
    ASSERT_TRUE(qov::OrderKey<B>::fits());
    for (int trial = 0; trial < 4000; ++trial) {
      const std::uint32_t limit = trial % 2 ? 2 : ExposTraits<B>::kMaxExponent;
      ref::Slots a = random_slots<B>(rng, limit), b = random_slots<B>(rng, limit);
      if (trial % 5 == 0)
        b = a;
      // With a single variable there are no middle slots, and this step would only make the two
      // monomials equal.
      if (trial % 7 == 0 && n > 1)
        b[0] = a[0], b[n] = a[n]; // differences in the middle slots only
      const auto wa = ref::pack<B>(a), wb = ref::pack<B>(b);
      qov::u128 ka = 0, kb = 0;
      // A first-block degree past 16 bits (integer build) has no key: the sort falls back.
      const bool fit_a = ref::sum(a, 0, b1) <= 0xFFFF, fit_b = ref::sum(b, 0, b1) <= 0xFFFF;
      ASSERT_EQ(qov::OrderKey<B>::make(wa.data(), ka), fit_a);
      ASSERT_EQ(qov::OrderKey<B>::make(wb.data(), kb), fit_b);
      // When either key could not be made there is nothing meaningful to compare, so the pair only
      // tests that the refusal is reported.
      if (!fit_a || !fit_b)
        continue;
      const int want = qov::comp_Expos<B>(wa.data(), wb.data());
      ASSERT_EQ(ka < kb ? -1 : ka > kb ? 1 : 0, want) << "trial " << trial;
    }
  }
  // One variable more than the widest layout must be refused. With 16-bit lanes, 9 slots need 144
  // bits, and so do 8 slots with a first-block degree.
  lay_out<B>(widest + 1, 0);
  EXPECT_FALSE(qov::OrderKey<B>::fits());
  lay_out<B>(widest1 + 1, 1);
  EXPECT_FALSE(qov::OrderKey<B>::fits()); // the degree field no longer fits beside the slots
}

TYPED_TEST(ExposPropertyTest, WordOperationsAgreeWithPerSlotLoops) {
  using B = TypeParam;
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed + 1));
  std::mt19937_64 rng(kSeed + 1);
  const std::uint32_t lanes = ExposTraits<B>::kLanesPerWord;
  const std::uint32_t limit = ExposTraits<B>::kMaxExponent;
  // The counts lie around word boundaries: with the homogenising slot they use 2 slots, exactly
  // one word, one slot of a second word, and part of a third.
  for (std::uint32_t n : {1u, lanes - 1, lanes, 2 * lanes + 1}) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    lay_out<B>(n, 0);
    const std::uint32_t vars = n + 1;
    for (int trial = 0; trial < 3000; ++trial) {
      ref::Slots a = random_slots<B>(rng, trial % 3 ? limit : 2);
      ref::Slots b(a.size(), 0);
      // b mostly below a, with one slot pushed above it (often the top lane of a word).
      std::uniform_int_distribution<std::uint32_t> pick(0, vars - 1);
      for (std::uint32_t k = 0; k < vars; ++k)
        b[k] = a[k] ? std::uniform_int_distribution<std::uint32_t>(0, a[k])(rng) : 0;
      if (trial % 2) {
        // Half of the pushed cases move the chosen slot to the top lane of its word, or to the
        // last used slot if that comes first. With 4 lanes and 10 slots, slot 5 becomes 7 and slot
        // 9 stays 9. A borrow out of a top lane has no neighbour to land in, so it needs its own
        // cases.
        std::uint32_t k = trial % 4 == 1
                              ? std::min(vars - 1, (pick(rng) / lanes) * lanes + lanes - 1)
                              : pick(rng);
        // No exponent lies above the limit, so a slot already there is lowered by one. Otherwise
        // the range of the next draw would be empty.
        if (a[k] == limit)
          a[k] = limit - 1;
        b[k] = std::uniform_int_distribution<std::uint32_t>(a[k] + 1, limit)(rng);
      }
      const auto wa = ref::pack<B>(a), wb = ref::pack<B>(b);
      const bool divides = ref::divides(a, b);
      ASSERT_EQ(qov::is_sub_Expos1<B>(wa.data(), wb.data()), divides);
      std::vector<ExpoWord> q(wa.size());
      // This variant also writes the quotient. It is compared only when the division succeeds, so
      // nothing is assumed about the output after a failure.
      ASSERT_EQ(qov::is_sub_in_place_Expos<B>(wa.data(), wb.data(), q.data()), divides);
      if (divides) {
        ASSERT_EQ(ref::unpack<B>(q.data()), ref::minus(a, b));
      }
      std::vector<ExpoWord> s(wa.size());
      qov::add_Expos<B>(s.data(), wa.data(), wb.data());
      ASSERT_EQ(ref::unpack<B>(s.data()), ref::plus(a, b));
      ASSERT_TRUE(qov::eq_Expos3<B>(s.data(), wa.data(), wb.data()));
      // The first monomial is compared with the sum of the other two. That holds for s by
      // construction, and here only when doubling b happens to give a.
      ASSERT_EQ(qov::eq_Expos3<B>(wa.data(), wb.data(), wb.data()), ref::plus(b, b) == a);
      ASSERT_EQ(qov::eq_Expos<B>(wa.data(), wb.data()), a == b);
      ASSERT_EQ(qov::TotalDegree<B>(wa.data()), ref::sum(a, 0, a.size()));
      const ExpoWord* l = qov::lcm_Expos<B>(wa.data(), wb.data());
      ASSERT_EQ(ref::unpack<B>(l), ref::lcm(a, b));
      // Lanes past half their range (exported callers may pass them): the per-slot path.
      ref::Slots big = a;
      big[trial % vars] = ExposTraits<B>::kLaneMask - static_cast<std::uint32_t>(trial % 2);
      const auto wbig = ref::pack<B>(big);
      // The oversized lane is tried on each side in turn, since either operand alone must be
      // enough to give the exact result.
      ASSERT_EQ(ref::unpack<B>(qov::lcm_Expos<B>(wbig.data(), wb.data())), ref::lcm(big, b));
      ASSERT_EQ(ref::unpack<B>(qov::lcm_Expos<B>(wb.data(), wbig.data())), ref::lcm(b, big));
    }
  }
}

TYPED_TEST(ExposTest, DivisibilityAtTheLaneLimits) {
  using B = TypeParam;
  const std::uint32_t lanes = ExposTraits<B>::kLanesPerWord;
  const std::uint32_t limit = ExposTraits<B>::kMaxExponent;
  lay_out<B>(2 * lanes - 1, 0); // two full words, the homogenising slot in the top lane
  const std::uint32_t top = 2 * lanes - 1;
  // The layout has no padding, so every lane of both words is filled to the limit. Such a monomial
  // must be divisible by itself and by the constant monomial.
  ref::Slots a(ref::slot_count<B>(), limit), b(ref::slot_count<B>(), 0);
  auto wa = ref::pack<B>(a);
  EXPECT_TRUE(qov::is_sub_Expos1<B>(wa.data(), wa.data()));
  EXPECT_TRUE(qov::is_sub_Expos1<B>(wa.data(), ref::pack<B>(b).data()));
  // These are the lowest and highest lanes of both words; with 4 lanes to a word, slots 0, 3, 4
  // and 7.
  for (std::uint32_t k : {0u, lanes - 1, lanes, top}) {
    SCOPED_TRACE(testing::Message() << "slot " << k);
    ref::Slots x(a.size(), 0), y(a.size(), 0);
    // Slot k falls short by one while every other slot has the largest possible surplus. The
    // surplus elsewhere must not hide the one failure.
    x[k] = limit - 1;
    y[k] = limit; // one more in one slot only
    for (std::uint32_t j = 0; j < a.size(); ++j)
      if (j != k)
        x[j] = limit;
    EXPECT_FALSE(qov::is_sub_Expos1<B>(ref::pack<B>(x).data(), ref::pack<B>(y).data()));
    // The same shortfall at the bottom of the range, 0 against 1. Once the divisor's slot returns
    // to 0, it divides again.
    x[k] = 0;
    y[k] = 1;
    EXPECT_FALSE(qov::is_sub_Expos1<B>(ref::pack<B>(x).data(), ref::pack<B>(y).data()));
    y[k] = 0;
    EXPECT_TRUE(qov::is_sub_Expos1<B>(ref::pack<B>(x).data(), ref::pack<B>(y).data()));
  }
}

// The final reduction's monomials use whole lanes: its divisor test is exact there, where the
// borrow test answers "does not divide" for a difference of half the lane or more.
TYPED_TEST(ExposPropertyTest, FullLaneDivisibilityAgreesWithPerSlotLoops) {
  using B = TypeParam;
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed + 2));
  std::mt19937_64 rng(kSeed + 2);
  const std::uint32_t lanes = ExposTraits<B>::kLanesPerWord;
  const std::uint32_t limit = ExposTraits<B>::kMaxExponent;
  const auto full = static_cast<std::uint32_t>(ExposTraits<B>::kLaneMask);
  // Records whether the borrow test ever disagreed with the exact answer. Without such a
  // disagreement the random cases would not show why the full-lane test is needed.
  bool borrow_test_missed = false;
  for (std::uint32_t n : {1u, lanes - 1, lanes, 2 * lanes + 1}) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    lay_out<B>(n, 0);
    const std::uint32_t vars = n + 1;
    for (int trial = 0; trial < 3000; ++trial) {
      // The dividend may fill whole lanes, but the divisor stays within the usual exponent limit.
      // Every third pair is tiny, which makes equal slots common.
      ref::Slots a = random_slots<B>(rng, trial % 3 ? full : 2);
      ref::Slots b = random_slots<B>(rng, trial % 3 ? limit : 2);
      // Often b below a but for one slot, and the lane edges: a at 0, limit + 1 or full.
      if (trial % 2)
        for (std::uint32_t k = 0; k < vars; ++k)
          b[k] = std::min(b[k], a[k]);
      // The special values go into one slot that moves on with the trial number. They are written
      // after the lowering above, so they can break a divisibility it had just established.
      const std::uint32_t k = static_cast<std::uint32_t>(trial) % vars;
      if (trial % 5 == 0)
        a[k] = std::array<std::uint32_t, 3>{0, limit + 1, full}[trial / 5 % 3];
      // Odd trials set the divisor's slot to the limit. Even ones put it one above the dividend, a
      // failure by the smallest margin, unless the limit cuts it down.
      if (trial % 7 == 0)
        b[k] = trial % 2 ? limit : std::min(limit, a[k] + 1);
      const auto wa = ref::pack<B>(a), wb = ref::pack<B>(b);
      const bool divides = ref::divides(a, b);
      ASSERT_EQ(qov::divides_full_lanes<B>(wa.data(), wb.data()), divides) << "trial " << trial;
      borrow_test_missed =
          borrow_test_missed || divides != qov::is_sub_Expos1<B>(wa.data(), wb.data());
    }
  }
  EXPECT_TRUE(borrow_test_missed); // the cases reach what the borrow test gets wrong
}

TYPED_TEST(ExposTest, QuotientOfEqualMonomialsIsNoneAndTheRecordGoesBack) {
  using B = TypeParam;
  lay_out<B>(3, 1);
  const auto a = ref::pack<B>({1, 2, 3, 0});
  const auto b = ref::pack<B>({1, 0, 1, 0});
  EXPECT_EQ(qov::nil_or_sub_Expos<B>(a.data(), a.data()), nullptr);
  // The address check counts on the pool handing out next the record it was given last, so it runs
  // only when the pool's debug objects are off.
  if (!(qov::kPoolDebugCompiled && qov::pool_debug_objects())) {
    void* given_back = qov::pool_take<B>(qov::PoolKind::Expos);
    qov::pool_give<B>(qov::PoolKind::Expos, given_back);
    // An equal pair has no quotient to return, and a record taken for it has to go back to the
    // pool. If it were kept, the next take would return a different address.
    EXPECT_EQ(qov::nil_or_sub_Expos<B>(a.data(), a.data()), nullptr);
    EXPECT_EQ(qov::pool_take<B>(qov::PoolKind::Expos), given_back);
  }
  const ExpoWord* q = qov::nil_or_sub_Expos<B>(a.data(), b.data());
  ASSERT_NE(q, nullptr);
  // Slot by slot, (1, 2, 3) minus (1, 0, 1) leaves (0, 2, 2), and the homogenising slot and
  // padding stay 0.
  ref::Slots expected(ref::slot_count<B>(), 0);
  expected[1] = 2;
  expected[2] = 2;
  EXPECT_EQ(ref::unpack<B>(q), expected);
}

TYPED_TEST(ExposTest, MonomialsWithStorage) {
  using B = TypeParam;
  lay_out<B>(3, 0);
  const std::int32_t e[] = {3, 0, 5};
  ExpoWord* m = qov::assign_expos<B>(e, 3);
  // The degree 3 + 0 + 5 = 8 also shows that the homogenising slot starts at 0, because the total
  // degree includes it. A null monomial counts as degree 0.
  EXPECT_EQ(qov::TotalDegree<B>(m), 8u);
  EXPECT_EQ(qov::extraire_Expos<B>(m, 2), 5u);
  EXPECT_EQ(qov::TotalDegree<B>(nullptr), 0u);
  EXPECT_TRUE(qov::is_null_Expos<B>(qov::zero_Expos<B>()));

  // A heap copy keeps head and words and replaces the slot's address.
  qov::Expos<B>* rec = qov::expos_of<B>(m);
  rec->hash = 77;
  // The copy is made through the address of a pointer and overwrites that pointer. Keeping rec
  // separately lets the test see that the record moved while the hash and exponents came along.
  qov::Expos<B>* slot = rec;
  qov::in_place_copy_Expos<B>(&slot);
  EXPECT_NE(slot, rec);
  EXPECT_EQ(slot->hash, 77u);
  EXPECT_TRUE(qov::eq_Expos<B>(slot->words(), m));
}

TYPED_TEST(ExposTest, BlockHelpers) {
  using B = TypeParam;
  lay_out<B>(4, 2);
  // A record is one head word followed by its exponent words, hence the extra element. The buffer
  // is viewed as a record and its exponents are replaced between the two halves of the test.
  std::vector<ExpoWord> store(1 + qov::expos_layout<B>.nb_of_blocks_of_variables);
  auto* rec = reinterpret_cast<qov::Expos<B>*>(store.data());
  const auto w = ref::pack<B>(ref::Slots(ref::slot_count<B>(), 0));
  std::copy(w.begin(), w.end(), rec->words());
  EXPECT_TRUE(qov::is_eliminated_Expos<B>(rec, 1, 0));
  EXPECT_TRUE(qov::is_eliminated_Expos<B>(nullptr, 1, 3));
  EXPECT_TRUE(qov::is_a_power_Expos<B>(rec, 4)); // the constant monomial
  EXPECT_TRUE(qov::is_a_power_Expos<B>(nullptr, 4));

  ref::Slots s(ref::slot_count<B>(), 0);
  s[1] = 2;
  s[3] = 4;
  s[4] = 1;
  auto ws = ref::pack<B>(s);
  std::copy(ws.begin(), ws.end(), rec->words());
  // Slot 1 holds 2, so a range that begins there is not free of variables. The second call covers
  // slot 0 alone, which is empty, and takes bare words instead of a record.
  EXPECT_FALSE(qov::is_eliminated_Expos<B>(rec, 1, 2));
  EXPECT_TRUE(qov::is_eliminated_Expos<B>(ws.data(), 0, 1));
  EXPECT_TRUE(qov::is_a_power_Expos<B>(rec, 3));
  EXPECT_FALSE(qov::is_a_power_Expos<B>(rec, 4));
  // The first block is slots 0 and 1, so the restricted degree is 0 + 2; the exponents 4 and 1 in
  // later slots do not count.
  EXPECT_EQ(qov::RestrictTotalDegree<B>(ws.data()), 2u);
  EXPECT_EQ(qov::RestrictTotalDegree<B>(nullptr), 0u);

  // The target starts with every bit set, so the copy has to clear the slots outside the first
  // block as well as write those inside it.
  std::vector<ExpoWord> d(ws.size(), ~ExpoWord{0});
  qov::copy_block1_Expos<B>(d.data(), rec);
  ref::Slots expected(ref::slot_count<B>(), 0);
  expected[1] = 2;
  EXPECT_EQ(ref::unpack<B>(d.data()), expected);
  EXPECT_TRUE(qov::equal_block1_Expos<B>(rec, d.data()));
  d[0] ^= ExpoWord{1}; // slot 0 differs
  EXPECT_FALSE(qov::equal_block1_Expos<B>(rec, d.data()));
  // The block size is changed without laying out again and takes effect at once. An empty first
  // block has degree 0.
  qov::expos_layout<B>.var_second_block = 0;
  EXPECT_EQ(qov::RestrictTotalDegree<B>(ws.data()), 0u);
}

TYPED_TEST(ExposTest, HomogenisationRaisesEveryTermToTheLargestDegree) {
  using B = TypeParam;
  lay_out<B>(2, 0);
  // x1^2 + x2 + 1
  auto t0 = ref::pack<B>({2, 0, 0}), t1 = ref::pack<B>({0, 1, 0}), t2 = ref::pack<B>({0, 0, 0});
  // The terms are passed by address because their homogenising slots are written in place. The
  // return value is the common degree, here 2: x1^2 gains nothing, x2 gains 1 and the constant 2.
  ExpoWord* terms[] = {t0.data(), t1.data(), t2.data()};
  EXPECT_EQ(qov::renormalize_input<B>(terms, 3), 2u);
  const std::uint32_t h = 2;
  EXPECT_EQ(qov::extraire_Expos<B>(t0.data(), h), 0u);
  EXPECT_EQ(qov::extraire_Expos<B>(t1.data(), h), 1u);
  EXPECT_EQ(qov::extraire_Expos<B>(t2.data(), h), 2u);
  for (ExpoWord* t : terms)
    EXPECT_EQ(qov::TotalDegree<B>(t), 2u);
  EXPECT_EQ(qov::renormalize_input<B>(terms, 0), 0u);

  // The same operation on whole records, each a head word and one exponent word. The exponents
  // start at the second element: x1^3 sets the degree to 3 and the constant is raised to it.
  std::vector<ExpoWord> r0(2, 0), r1(2, 0);
  qov::ranger_Expos<B>(r0.data() + 1, 3, 0);
  qov::Expos<B>* recs[] = {reinterpret_cast<qov::Expos<B>*>(r0.data()),
                           reinterpret_cast<qov::Expos<B>*>(r1.data())};
  EXPECT_EQ(qov::renormalize_records<B>(recs, 2), 3u);
  EXPECT_EQ(qov::extraire_Expos<B>(r1.data() + 1, h), 3u);
}

// Gives the address of record i as a typed pointer, so the sorted pointers can be traced back to
// the input terms. The inner vectors must not be resized while such pointers are in use.
template <class B>
qov::Expos<B>* terms_at(std::vector<std::vector<ExpoWord>>& recs, std::size_t i) {
  return reinterpret_cast<qov::Expos<B>*>(recs[i].data());
}

TYPED_TEST(ExposTest, TermSortIsDecreasingAndKeepsEqualMonomials) {
  using B = TypeParam;
  using Dom = typename B::Dom;
  lay_out<B>(2, 0);
  // Terms in increasing order: 1, x2, x1, x1 (twice), x2^2.
  const ref::Slots slots[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 2, 0}};
  std::vector<std::vector<ExpoWord>> recs;
  for (const ref::Slots& s : slots) {
    auto w = ref::pack<B>(s);
    // Puts a zero head word in front of the packed exponents, which turns the bare words into a
    // record.
    w.insert(w.begin(), 0);
    recs.push_back(w);
  }
  std::vector<qov::Expos<B>*> terms;
  for (auto& r : recs)
    terms.push_back(reinterpret_cast<qov::Expos<B>*>(r.data()));
  // The residues label the terms: term i carries 10 + i for the first prime and 20 + i for the
  // second. After sorting, they show whether each residue array was permuted together with the
  // monomials.
  std::vector<Dom> res0 = {10, 11, 12, 13, 14}, res1 = {20, 21, 22, 23, 24};
  Dom* residues[] = {res0.data(), res1.data()};
  qov::sort_terms_comp5<B>(terms.data(), residues, 2, 5);
  EXPECT_EQ(terms[0], terms_at<B>(recs, 4));
  EXPECT_EQ(res0[0], 14);
  EXPECT_EQ(res1[0], 24);
  EXPECT_EQ(terms[3], terms_at<B>(recs, 1));
  EXPECT_EQ(terms[4], terms_at<B>(recs, 0));
  EXPECT_EQ(res1[4], 20);
  // The two x1 terms stay as two terms, each with its own residues.
  EXPECT_TRUE((terms[1] == terms_at<B>(recs, 2) && res0[1] == 12 && res0[2] == 13) ||
              (terms[1] == terms_at<B>(recs, 3) && res0[1] == 13 && res0[2] == 12));
  for (std::size_t i = 0; i + 1 < terms.size(); ++i)
    EXPECT_GE(qov::comp5_Expos<B>(terms[i]->words(), terms[i + 1]->words()), 0);
}

TEST(ExposSort, SlotAddressesAscend) {
  // The sort works through pointers to the places that hold record addresses and orders them by
  // the address held. One cell is held twice, so neighbours may be equal and the check is not
  // strict.
  qov::Expos<IntBuild> cells[6] = {};
  qov::Expos<IntBuild>* holders[6] = {&cells[4], &cells[1], &cells[5],
                                      &cells[0], &cells[1], &cells[3]};
  qov::Expos<IntBuild>** slots[6];
  for (int i = 0; i < 6; ++i)
    slots[i] = &holders[i];
  qov::sort_Expos_Adresses<IntBuild>(slots, 6);
  for (int i = 0; i + 1 < 6; ++i)
    EXPECT_LE(*slots[i], *slots[i + 1]);
}

// Orders cells by the address of their element without reading it. Two cells with the same element
// are not before each other, so the relation is strict.
int before_by_element(qov::ListExpos* a, qov::ListExpos* b) {
  return a->element < b->element;
}

TYPED_TEST(ExposTest, ListToolkit) {
  using B = TypeParam;
  using qov::ListExpos;
  // The made-up next pointer is only a marker and must never be followed. Inserting into an empty
  // list returns the cell itself without ending it with null.
  ListExpos c{nullptr, reinterpret_cast<ListExpos*>(0x1234)};
  EXPECT_EQ(qov::merge_boolean_List_Expos<B>(&c, nullptr, before_by_element), &c);
  EXPECT_EQ(c.next, reinterpret_cast<ListExpos*>(0x1234)); // untouched

  ListExpos* sentinel = qov::init_Objet_List_Expos<B>();
  EXPECT_EQ(sentinel->next, sentinel);

  ExpoWord keys[9]; // keys[0] sorts before every listed cell
  ListExpos cells[8];
  // The positions repeat 3 and leave out 4, so the sort meets a tie and a gap remains for the
  // insertion that follows. Only the addresses in keys matter; the values are never read.
  const int order[8] = {5, 2, 7, 0, 3, 3, 6, 1};
  for (int i = 0; i < 8; ++i)
    cells[i] = {&keys[1 + order[i]], i + 1 < 8 ? &cells[i + 1] : nullptr};
  ListExpos* sorted = qov::trier_boolean_List_Expos(&cells[0], before_by_element);
  int count = 0;
  for (ListExpos* q = sorted; q; q = q->next, ++count)
    if (q->next) {
      EXPECT_LE(q->element, q->next->element);
    }
  // The order check alone would pass if cells were dropped while relinking, so the length is
  // checked too.
  EXPECT_EQ(count, 8);

  // Insertion into a sorted list keeps it sorted; at the end the cell's next is left alone.
  ListExpos mid{&keys[5], nullptr};
  sorted = qov::merge_boolean_List_Expos<B>(&mid, sorted, before_by_element);
  count = 0;
  for (ListExpos* q = sorted; q; q = q->next, ++count)
    if (q->next) {
      EXPECT_LE(q->element, q->next->element);
    }
  EXPECT_EQ(count, 9);
  // A cell that sorts before the whole list becomes its head, so callers must keep the returned
  // pointer instead of the old one.
  ListExpos first{&keys[0], nullptr};
  EXPECT_EQ(qov::merge_boolean_List_Expos<B>(&first, sorted, before_by_element), &first);

  // Going last: linked after the last cell, its own next left as it was.
  ListExpos p{&keys[1], nullptr}, q{&keys[2], nullptr};
  p.next = &q;
  ListExpos last{&keys[8], reinterpret_cast<ListExpos*>(0x5678)};
  EXPECT_EQ(qov::merge_boolean_List_Expos<B>(&last, &p, before_by_element), &p);
  EXPECT_EQ(q.next, &last);
  EXPECT_EQ(last.next, reinterpret_cast<ListExpos*>(0x5678));

  // Appending to an empty list returns the second list as the result. Otherwise the first head is
  // returned and its last cell is linked to the second list.
  ListExpos x{nullptr, nullptr}, y{nullptr, nullptr};
  EXPECT_EQ(qov::append_List_Expos(nullptr, &y), &y);
  EXPECT_EQ(qov::append_List_Expos(&x, &y), &x);
  EXPECT_EQ(x.next, &y);
}

} // namespace

namespace {

TEST(ExposPoly, SetHomogeniseHashSortAndMonic) {
  using B = ModpBuild;
  // No fixture is used here, so the test prepares the engine memory itself and releases it at the
  // end.
  fresh_memory<B>();
  lay_out<B>(2, 0);
  const std::uint32_t pr[] = {65521};
  Qov_reset_coeffs(1, pr);
  qov::Dpol<B>* f = qov::new_dpol<B>(3, 1);
  qov::Expos<B>** monos = f->monomials;
  std::uint16_t* res = f->coefs()[0];
  const std::uint16_t values[3] = {1, 5, 2};
  const std::uint8_t e[3][2] = {{0, 0}, {1, 0}, {0, 2}}; // 1 + 5 x1 + 2 x2^2
  for (std::uint32_t i = 0; i < 3; ++i) {
    Qov_set_expos(f, i, e[i]);
    res[i] = values[i];
  }
  for (std::uint32_t i = 0; i < 3; ++i) // finishing: the terms become records
    monos[i] = qov::expos_of<B>(reinterpret_cast<ExpoWord*>(monos[i]));
  EXPECT_EQ(qov::extraire_Expos<B>(monos[2]->words(), 1), 2u);
  // Homogenising comes before the sort because it changes what the sort compares: 5 x1 becomes 5
  // x1 h and the constant becomes h^2, all of degree 2.
  EXPECT_EQ(qov::homogenous_Dpol<B>(f), 2u);
  // The coefficients have to move with their monomials, so the 2 of x2^2 goes to the front and the
  // 1 of the constant to the end.
  qov::force_sort_Dpol<B>(f);
  EXPECT_EQ(qov::extraire_Expos<B>(monos[0]->words(), 1), 2u); // x2^2 leads
  EXPECT_EQ(res[0], 2);
  EXPECT_EQ(res[2], 1); // the constant, now h^2, comes last
  // The leading 2 is divided out by multiplying with its inverse, 32761, since 2 * 32761 = 65522,
  // which is 1 modulo 65521.
  qov::monic_d<B>(f);
  EXPECT_EQ(res[0], 1);
  EXPECT_EQ(res[2], 32761); // 1 / 2
  // The modulus is set before hashing because set_hash reads it from global state, and the direct
  // call must be given the same value to match the stored hash. Another value is put in place
  // before the test ends, so 617 does not stay behind.
  qov::hash_state<B>.qov_hash_prime = 617;
  qov::set_hash<B>(f);
  EXPECT_EQ(monos[1]->hash, qov::hash_Expos<B>(monos[1]->words(), 617));
  qov::hash_state<B>.qov_hash_prime = 59999;
  qov::reset_all_memory();
}

} // namespace
