// The divisor search of the matrix construction: the flat scan over the reductors' heads finds
// the same first divisor (and the same quotient) as the plain scan through the polynomials.
#include "engine/core/engine_state.h"
#include "engine/core/symbolic.h"

#include "engine/core/pending_hooks.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using qov::ExpoWord;

/// The plain scan: the first reductor whose head divides m, its quotient left in q; n when none.
template <class B>
std::uint32_t first_divisor_reference(const ExpoWord* m, qov::Dpol<B>* const* reductors,
                                      std::uint32_t n, ExpoWord* q) {
  for (std::uint32_t i = 0; i < n; ++i)
    if (qov::is_sub_in_place_Expos<B>(m, qov::leading_words(reductors[i]), q))
      return i;
  return n;
}

/// Heads of one-term stand-in polynomials (only the head is read).
template <class B> struct Heads {
  std::vector<std::vector<ExpoWord>> records; // hash word, then the exponent words
  std::vector<qov::Expos<B>*> heads;
  std::vector<qov::Dpol<B>> polys;
  std::vector<qov::Dpol<B>*> pointers;

  ExpoWord* add(const std::vector<std::uint32_t>& slots) {
    records.emplace_back(1 + qov::expos_words<B>(), 0);
    for (qov::Slot k = 0; k < slots.size(); ++k)
      qov::ranger_Expos<B>(records.back().data() + 1, slots[k], k);
    return records.back().data() + 1;
  }
  void finish() {
    heads.clear();
    for (auto& r : records)
      heads.push_back(qov::expos_of<B>(r.data() + 1));
    polys.assign(records.size(), qov::Dpol<B>{});
    pointers.clear();
    for (std::size_t i = 0; i < polys.size(); ++i) {
      polys[i].nb = 1;
      polys[i].monomials = &heads[i];
      pointers.push_back(&polys[i]);
    }
  }
};

template <class B> class DivisorSearchTest : public testing::Test {
protected:
  void SetUp() override {
    qov::reset_all_memory();
    qov::make_slot_tables<B>();
    qov::hooks::want_quiet<B> = 1;
    qov::expos_layout<B>.var_second_block = 0;
  }
  void TearDown() override { qov::reset_all_memory(); }
};
using Builds = testing::Types<qov::IntBuild, qov::ModpBuild>;
TYPED_TEST_SUITE(DivisorSearchTest, Builds);

TYPED_TEST(DivisorSearchTest, FindsTheFirstDivisorOfThePlainScan) {
  using B = TypeParam;
  const unsigned seed = 20261218;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  const std::uint32_t top = qov::ExposTraits<B>::kMaxExponent;
  // Widths around a word boundary of each build (8 and 4 lanes a word).
  for (const std::uint32_t n : {1u, 3u, 7u, 8u, 15u}) {
    SCOPED_TRACE(n);
    qov::set_Expos<B>(n);
    const std::uint32_t slots = qov::expos_layout<B>.max_nb_of_variables + 1;
    for (const auto& [count, small] : {std::pair{0u, false},
                                       {1u, false},
                                       {2u, false},
                                       {300u, false},
                                       {1u, true},
                                       {63u, true},
                                       {64u, true},
                                       {65u, true},
                                       {300u, true}}) {
      SCOPED_TRACE(testing::Message() << count << (small ? " small" : " large"));
      qov::Mark mark;
      qov::save_gc_state<B>(mark);
      Heads<B> h;
      // Small exponents, and (large) the largest the lanes hold, so borrows reach the guard bit
      // and the integer build's index is too big (the flat scan answers).
      auto draw = [&] {
        std::vector<std::uint32_t> e(slots);
        for (auto& x : e)
          x = !small && gen() % 8 == 0 ? top : gen() % 3;
        return e;
      };
      for (std::uint32_t i = 0; i < count; ++i)
        (void)h.add(draw());
      h.finish();
      const ExpoWord* flat = qov::flat_leading_words<B>(h.pointers.data(), count);
      const qov::DivisorIndex<B> index = qov::make_divisor_index<B>(h.pointers.data(), count);
      if (small && count > 0) {
        ASSERT_NE(index.sets, nullptr);
      }
      for (int trial = 0; trial < 200; ++trial) {
        std::vector<ExpoWord> m(qov::expos_words<B>());
        const auto e = trial % 4 == 0 && count > 0
                           ? std::vector<std::uint32_t>(slots, top) // divisible by every head
                           : draw();
        for (qov::Slot k = 0; k < slots; ++k)
          qov::ranger_Expos<B>(m.data(), e[k], k);
        std::vector<ExpoWord> q(m.size());
        const std::uint32_t want =
            first_divisor_reference<B>(m.data(), h.pointers.data(), count, q.data());
        ASSERT_EQ(qov::first_divisor<B>(m.data(), flat, count), want) << "trial " << trial;
        ASSERT_EQ(qov::first_divisor<B>(m.data(), index), want) << "trial " << trial;
      }
      qov::restore_gc_state<B>(mark);
    }
  }
}

// Only head k divides m (every other head has a 1 where m has 0): the answer is k on both sides
// of a 64-reductor word, and n when k is past the end.
TYPED_TEST(DivisorSearchTest, IndexFindsALoneDivisorAtWordEdges) {
  using B = TypeParam;
  qov::set_Expos<B>(3);
  for (const std::uint32_t n : {1u, 63u, 64u, 65u, 128u, 129u}) {
    for (const std::uint32_t k : {0u, 62u, 63u, 64u, 65u, 127u, 128u, n - 1, n}) {
      if (k > n)
        continue;
      SCOPED_TRACE(testing::Message() << "n " << n << " k " << k);
      qov::Mark mark;
      qov::save_gc_state<B>(mark);
      Heads<B> h;
      for (std::uint32_t i = 0; i < n; ++i)
        (void)h.add(i == k ? std::vector<std::uint32_t>{2, 0, 1}
                           : std::vector<std::uint32_t>{1, 1, 0});
      h.finish();
      const qov::DivisorIndex<B> index = qov::make_divisor_index<B>(h.pointers.data(), n);
      ASSERT_NE(index.sets, nullptr);
      std::vector<ExpoWord> m(qov::expos_words<B>());
      for (const auto& [s, e] : {std::pair{0u, 3u}, {1u, 0u}, {2u, 1u}, {3u, 4u}})
        qov::ranger_Expos<B>(m.data(), e, s);
      EXPECT_EQ(qov::first_divisor<B>(m.data(), index), std::min(k, n));
      qov::restore_gc_state<B>(mark);
    }
  }
}

} // namespace
