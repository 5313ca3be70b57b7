// Monomial hash table: hash codes, interning, the collision flag, product lookup without the
// product, emptying, the full-table and absent-monomial errors, and the choice of the prime.
#include "engine/core/engine_state.h"
#include "engine/core/hash_table.h"

#include "engine/core/pending_hooks.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"
#include "olvex/harness.h"
#include "tests/support/expos_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <random>

namespace {

using qov::ExpoWord;
using qov::IntBuild;
using qov::ModpBuild;
using qov::Table_de_Recherche;
namespace ref = qov::ref;

// Fixture shared by the typed tests, run once for each build B. A test takes a table from table(),
// makes monomial records with headed() and passes both to get_code and find_code. Tables store
// pointers to those records, not copies, so the fixture owns the records until the test object
// goes away. Every test starts from two variables; one that needs more calls set_Expos again
// before it packs anything.
template <class B> class HashTableTest : public testing::Test {
protected:
  // The state is copied before anything changes it, because table() overwrites its prime.
  void SetUp() override {
    saved_ = qov::hash_state<B>;
    qov::reset_all_memory();
    qov::make_slot_tables<B>();
    qov::hooks::want_quiet<B> = 1;
    qov::expos_layout<B>.var_second_block = 0;
    qov::set_Expos<B>(2);
  }
  // Puts back the prime and limit that table() replaced. The last test of the suite expects
  // IntBuild's state at limit 50000 and prime 59999, so a 617 left behind by a fixture test run
  // earlier in the process would fail it.
  void TearDown() override {
    qov::hash_state<B> = saved_;
    qov::reset_all_memory();
  }
  /// A table for prime p, cleared.
  Table_de_Recherche* table(std::uint32_t p) {
    // The prime goes into the state first, since the allocation takes no size argument. headed()
    // hashes modulo the same state, so a test calls table() before headed(); a record made under
    // another prime would carry a head that does not fit this table.
    qov::hash_state<B>.qov_hash_prime = p;
    Table_de_Recherche* t = qov::dynamic_Table_de_Recherche<B>();
    qov::init_Table<B>(t);
    return t;
  }
  /// A headed record of the slots, hashed modulo the current P; kept alive by the fixture.
  qov::Expos<B>* headed(const ref::Slots& s) {
    // pack yields the exponent words alone. The zero word put in front is room for the head, which
    // set_hash_records fills with the hash code. The pointer is taken from the copy in the deque,
    // not from w, whose buffer ends with this call; push_back on a deque leaves the earlier
    // elements where they are, so pointers handed out before stay valid.
    auto w = ref::pack<B>(s);
    w.insert(w.begin(), 0);
    records_.push_back(w);
    auto* rec = reinterpret_cast<qov::Expos<B>*>(records_.back().data());
    qov::set_hash_records<B>(&rec, 1);
    return rec;
  }
  // Draws each variable's exponent from 0 to limit, both included. Slots past nb_of_variables stay
  // zero, so the current layout must be set before the call.
  ref::Slots random_slots(std::mt19937_64& rng, std::uint32_t limit) {
    ref::Slots s(ref::slot_count<B>(), 0);
    for (std::uint32_t k = 0; k < qov::expos_layout<B>.nb_of_variables; ++k)
      s[k] = std::uniform_int_distribution<std::uint32_t>(0, limit)(rng);
    return s;
  }

private:
  qov::HashState<B> saved_;
  std::deque<std::vector<ExpoWord>> records_;
};
using Builds = testing::Types<IntBuild, ModpBuild>;
TYPED_TEST_SUITE(HashTableTest, Builds);
// An empty subclass that gives the seeded random tests a suite name of their own with the same
// set-up.
template <class B> class HashTablePropertyTest : public HashTableTest<B> {};
TYPED_TEST_SUITE(HashTablePropertyTest, Builds);

// Runs without the fixture, so it sets the layout itself. The expected value by hand: 65536 mod
// 59999 is 5537, its square leaves 58879 and its cube 38456; 38456 + 2 * 58879 = 156214, and
// taking off 2 * 59999 leaves 36216.
TEST(HashCode, DigitsOfTheSlotsModuloThePrime) {
  qov::hooks::want_quiet<IntBuild> = 1;
  qov::expos_layout<IntBuild>.var_second_block = 0;
  qov::set_Expos<IntBuild>(2);
  // x1 * x2^2, homogenising exponent 0: (1 * 65536^3 + 2 * 65536^2) mod 59999.
  EXPECT_EQ(qov::hash_Expos<IntBuild>(ref::pack<IntBuild>({1, 2, 0, 0}).data(), 59999), 36216u);
  qov::set_Expos<ModpBuild>(2);
  // The reference gets all eight slots and pack only the first three, so the slots left out must
  // count as zero.
  EXPECT_EQ(qov::hash_Expos<ModpBuild>(ref::pack<ModpBuild>({1, 2, 3}).data(), 617),
            ref::hash<ModpBuild>({1, 2, 3, 0, 0, 0, 0, 0}, 617));
}

// This linearity is what lets a product be looked up without forming it: the code of a * b is the
// sum of the two codes modulo p.
TYPED_TEST(HashTablePropertyTest, CodesAreLinearInTheExponents) {
  using B = TypeParam;
  std::printf("seed %u\n", 77u);
  std::mt19937_64 rng(77);
  for (std::uint32_t p : {617u, 59999u, 2469606199u}) {
    for (int k = 0; k < 500; ++k) {
      // Small exponents, and up to the largest a lane takes (full 32-bit digit groups).
      const std::uint32_t limit = k % 2 ? 60 : qov::ExposTraits<B>::kMaxExponent;
      const ref::Slots a = this->random_slots(rng, limit), b = this->random_slots(rng, limit);
      const std::uint32_t ha = qov::hash_Expos<B>(ref::pack<B>(a).data(), p);
      ASSERT_EQ(ha, ref::hash<B>(a, p));
      const std::uint32_t hb = qov::hash_Expos<B>(ref::pack<B>(b).data(), p);
      // The sum is widened to 64 bits because two codes below 2469606199 can add up to more than
      // 2^32 - 1, which would wrap before the reduction.
      ASSERT_EQ(qov::hash_Expos<B>(ref::pack<B>(ref::plus(a, b)).data(), p),
                (std::uint64_t{ha} + hb) % p);
    }
  }
}

// Feeds the same random products to two tables. by_factors gets a cofactor's words and hash along
// with the record m, by_product gets the product already formed, with 0 and nullptr for the absent
// cofactor. Both must give the same codes and the same answer on whether the monomial is new.
TYPED_TEST(HashTablePropertyTest, ProductLookupAgreesWithInterningTheFormedProduct) {
  using B = TypeParam;
  std::printf("seed %u\n", 99u);
  // Two variables (one exponent word) and twelve (two words in both builds).
  for (std::uint32_t n : {2u, 12u}) {
    SCOPED_TRACE(testing::Message() << "n=" << n);
    qov::set_Expos<B>(n);
    std::mt19937_64 rng(99);
    const std::uint32_t p = 59999;
    Table_de_Recherche* by_factors = this->table(p);
    Table_de_Recherche* by_product = this->table(p);
    // Model of the expected codes: they count up from 0 in the order in which distinct products
    // first appear.
    std::map<ref::Slots, std::uint32_t> seen;
    for (int k = 0; k < 20000; ++k) {
      // Exponents 0 to 4 add up to 0 to 8. With two variables there are at most 81 distinct
      // products, so nearly all rounds look up a known one; with twelve, most rounds insert. 20000
      // rounds stay below the 59999 entries the table can hold.
      const ref::Slots cs = this->random_slots(rng, 4), ms = this->random_slots(rng, 4);
      const auto c = ref::pack<B>(cs);
      const std::uint32_t hc = qov::hash_Expos<B>(c.data(), p);
      qov::Expos<B>* m = this->headed(ms);
      std::uint32_t code1 = 0, code2 = 0;
      qov::Expos<B>*mono1 = nullptr, *mono2 = nullptr;
      const bool fresh1 = qov::get_code<B>(hc, c.data(), m, by_factors, code1, mono1);
      qov::Expos<B>* formed = this->headed(ref::plus(cs, ms));
      const bool fresh2 = qov::get_code<B>(0, nullptr, formed, by_product, code2, mono2);
      // The size is read before emplace runs, so a new product gets the next free code, while one
      // already present keeps its old code and inserted is false.
      const auto [it, inserted] =
          seen.emplace(ref::plus(cs, ms), static_cast<std::uint32_t>(seen.size()));
      ASSERT_EQ(fresh1, inserted);
      ASSERT_EQ(fresh2, inserted);
      ASSERT_EQ(code1, it->second);
      ASSERT_EQ(code2, it->second);
      ASSERT_EQ(ref::unpack<B>(mono1->words()), it->first);
      ASSERT_EQ(mono1->hash, formed->hash); // a new product's head is its hash code
      if (fresh2) {
        ASSERT_EQ(mono2, formed); // a single monomial is stored without a copy
      }
    }
    EXPECT_EQ(qov::Max_Code(by_factors), seen.size());
    // Columns written through the code's bucket come back from find, with and without factors.
    for (std::uint32_t k = 0; k < qov::Max_Code(by_factors); ++k)
      qov::bucket_of_code(by_factors, k).column = 3 * k + 1;
    // The same seed replays the first 2000 pairs, so every product looked up here was interned
    // above. That matters because find_code raises an error on an absent monomial.
    std::mt19937_64 again(99);
    for (int k = 0; k < 2000; ++k) {
      const ref::Slots cs = this->random_slots(again, 4), ms = this->random_slots(again, 4);
      const auto c = ref::pack<B>(cs);
      qov::Expos<B>* m = this->headed(ms);
      const std::uint32_t col =
          qov::find_code<B>(qov::hash_Expos<B>(c.data(), p), c.data(), m, by_factors);
      // The column 3 * code + 1 differs from the code itself, so a lookup that returned the code
      // would fail.
      ASSERT_EQ(col, 3 * seen.at(ref::plus(cs, ms)) + 1);
      qov::Expos<B>* formed = this->headed(ref::plus(cs, ms));
      ASSERT_EQ(qov::find_code<B>(0, nullptr, formed, by_factors), col);
    }
  }
}

// find_code may rely on the start bucket alone as long as no second monomial has met it; the
// collision flag tells it to compare. The test builds one such pair and checks the flag, the place
// of the displaced monomial and both lookups.
TYPED_TEST(HashTableTest, CollisionFlagMakesFindCompare) {
  using B = TypeParam;
  const std::uint32_t p = 617;
  Table_de_Recherche* t = this->table(p);
  // Two monomials with the same hash code.
  std::map<std::uint32_t, ref::Slots> by_hash;
  ref::Slots first, second;
  // Each i gives a different pair of exponents and there are only 617 hash codes, so the search
  // ends by the 618th monomial at the latest. first stays empty until then, which is what keeps
  // the loop going.
  for (std::uint32_t i = 0; first.empty(); ++i) {
    ref::Slots s(ref::slot_count<B>(), 0);
    s[0] = i % 40;
    s[1] = i / 40;
    const std::uint32_t h = ref::hash<B>(s, p);
    if (auto it = by_hash.find(h); it != by_hash.end()) {
      first = it->second;
      second = s;
    } else {
      by_hash.emplace(h, s);
    }
  }
  qov::Expos<B>* a = this->headed(first);
  qov::Expos<B>* b = this->headed(second);
  const std::uint32_t start = static_cast<std::uint32_t>(a->hash);
  std::uint32_t code;
  qov::Expos<B>* mono;
  ASSERT_TRUE(qov::get_code<B>(0, nullptr, a, t, code, mono));
  // One monomial alone leaves the flag clear; the second one to arrive at the occupied bucket sets
  // it there, not in the bucket where it ends up.
  EXPECT_EQ(t->buckets()[start].collision, 0u);
  ASSERT_TRUE(qov::get_code<B>(0, nullptr, b, t, code, mono));
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(t->buckets()[start].collision, 1u);
  // Probing goes downwards and wraps from bucket 0 to p - 1.
  const std::uint32_t below = start == 0 ? p - 1 : start - 1;
  EXPECT_EQ(t->buckets()[below].monomial, b->words());
  EXPECT_EQ(qov::bucket_of_code(t, 1).monomial, b->words());
  qov::bucket_of_code(t, 0).column = 10;
  qov::bucket_of_code(t, 1).column = 11;
  // Both monomials start at the same bucket, so without a comparison the lookup of b would return
  // a's column, 10.
  EXPECT_EQ(qov::find_code<B>(0, nullptr, a, t), 10u);
  EXPECT_EQ(qov::find_code<B>(0, nullptr, b, t), 11u);
  // Interning b again returns false with its old code and the stored record, and takes no new
  // code.
  ASSERT_FALSE(qov::get_code<B>(0, nullptr, b, t, code, mono));
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(mono, b);
}

// The sum of two codes has to be reduced when it equals p as well as when it exceeds it: codes h
// and 617 - h must lead to bucket 0, not 617.
TYPED_TEST(HashTableTest, AProductWhoseCodesAddUpToThePrimeStartsAtBucketZero) {
  using B = TypeParam;
  const std::uint32_t p = 617;
  Table_de_Recherche* t = this->table(p);
  ref::Slots ms(ref::slot_count<B>(), 0);
  ms[1] = 1;
  qov::Expos<B>* m = this->headed(ms);
  // A cofactor with hash p - code(m), found by search.
  ref::Slots cs(ref::slot_count<B>(), 0);
  bool found = false;
  for (std::uint32_t i = 0; i < 100000 && !found; ++i) {
    cs[0] = i % 50;
    cs[1] = i / 50 % 50;
    cs[2] = i / 2500;
    // Needs a nonzero code for m, as no hash reaches p itself. The assertion below stops the test
    // if no cofactor turns up.
    found = ref::hash<B>(cs, p) + m->hash == p;
  }
  ASSERT_TRUE(found);
  const auto c = ref::pack<B>(cs);
  std::uint32_t code;
  qov::Expos<B>* mono;
  ASSERT_TRUE(
      qov::get_code<B>(p - static_cast<std::uint32_t>(m->hash), c.data(), m, t, code, mono));
  EXPECT_EQ(t->buckets()[0].monomial, mono->words());
  // The head of the new product holds the reduced sum, 0 rather than 617.
  EXPECT_EQ(mono->hash, 0u);
  EXPECT_EQ(t->buckets()[0].codes_bucket, 0u);
}

TYPED_TEST(HashTableTest, EmptyingClearsOnlyWhatWasUsedAndCodesRestart) {
  using B = TypeParam;
  const std::uint32_t p = 617;
  Table_de_Recherche* t = this->table(p);
  std::mt19937_64 rng(5);
  std::vector<qov::Expos<B>*> monos;
  // 300 draws from 31 * 31 = 961 monomials give some repeats but normally well over 200 distinct
  // ones, enough to cause collisions among 617 buckets.
  for (int k = 0; k < 300; ++k)
    monos.push_back(this->headed(this->random_slots(rng, 30)));
  std::uint32_t code;
  qov::Expos<B>* mono;
  for (qov::Expos<B>* m : monos)
    (void)qov::get_code<B>(0, nullptr, m, t, code, mono);
  const std::uint32_t used = qov::Max_Code(t);
  EXPECT_GT(used, 200u);
  qov::empty_table<B>(t);
  EXPECT_EQ(qov::Max_Code(t), 0u);
  for (std::uint32_t k = 0; k < p; ++k) {
    ASSERT_EQ(t->buckets()[k].monomial, nullptr) << k;
    ASSERT_EQ(t->buckets()[k].collision, 0u) << k;
  }
  // Interning the same list again must number the first occurrences 0, 1, 2 and so on, and reach
  // the same total as before the emptying.
  std::uint32_t expected = 0;
  for (qov::Expos<B>* m : monos) {
    if (qov::get_code<B>(0, nullptr, m, t, code, mono)) {
      EXPECT_EQ(code, expected++);
    }
  }
  EXPECT_EQ(expected, used);
}

// The table holds exactly p monomials. The test makes p + 1 = 618 distinct ones and keeps the last
// as extra, which is never stored, then checks the error of each path: interning and finding, with
// and without a cofactor.
TYPED_TEST(HashTableTest, AFullTableAndAbsentMonomialsAreFatal) {
  using B = TypeParam;
  const std::uint32_t p = 617;
  Table_de_Recherche* t = this->table(p);
  std::vector<qov::Expos<B>*> monos;
  for (std::uint32_t i = 0; monos.size() < p + 1; ++i) {
    ref::Slots s(ref::slot_count<B>(), 0);
    s[0] = i % 100;
    s[1] = i / 100;
    monos.push_back(this->headed(s));
  }
  std::shuffle(monos.begin(), monos.end(), std::mt19937_64(3)); // mixes the start buckets
  qov::Expos<B>* extra = monos.back();
  monos.pop_back();
  std::uint32_t code;
  qov::Expos<B>* mono;

  // Before the table fills: an absent monomial whose start bucket saw a collision.
  for (std::uint32_t k = 0; k < 300; ++k)
    (void)qov::get_code<B>(0, nullptr, monos[k], t, code, mono);
  bool probed = false;
  for (std::uint32_t k = 300; k < p && !probed; ++k) {
    // Only a flagged start bucket makes find_code compare and probe on to an empty bucket, where
    // it reports the monomial as absent. The search therefore skips monomials whose start bucket
    // has no flag.
    if (t->buckets()[monos[k]->hash].collision) {
      probed = true;
      auto r = olvex::call_direct([&] { (void)qov::find_code<B>(0, nullptr, monos[k], t); });
      EXPECT_TRUE(r.raised);
      EXPECT_EQ(r.error, "Erreur impossible dans find_code1\n");
    }
  }
  EXPECT_TRUE(probed);
  // These insertions also cover the monomial just looked up in vain, so each one being new shows
  // that the failed find stored nothing.
  for (std::uint32_t k = 300; k < p; ++k)
    ASSERT_TRUE(qov::get_code<B>(0, nullptr, monos[k], t, code, mono));
  EXPECT_EQ(qov::Max_Code(t), p);

  auto r = olvex::call_direct([&] { (void)qov::get_code<B>(0, nullptr, extra, t, code, mono); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Sorry the size of the matrix is too big ![3]\n");
  // The cofactor is the monomial 1 with hash 0. The product is extra itself, but the call takes
  // the path for products, which has its own error texts.
  const ref::Slots zero(ref::slot_count<B>(), 0);
  const auto c = ref::pack<B>(zero);
  r = olvex::call_direct([&] { (void)qov::get_code<B>(0, c.data(), extra, t, code, mono); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Sorry the size of the matrix is too big ![1]\n");
  // The full table was probed all round: find of the absent monomial loops.
  r = olvex::call_direct([&] { (void)qov::find_code<B>(0, nullptr, extra, t); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Boucle infinie, impossible dans find_code1 !\n");
  r = olvex::call_direct([&] { (void)qov::find_code<B>(0, c.data(), extra, t); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Boucle infinie, erreur impossible dans find_code !\n");
  // Every stored monomial is still found.
  qov::bucket_of_code(t, 5).column = 55;
  // monos[5] was the sixth distinct monomial stored and so has code 5. The errors raised above
  // left the table usable.
  EXPECT_EQ(qov::find_code<B>(0, nullptr, monos[5], t), 55u);
}

// A large table probes a growing prefix of its buckets: codes, returned records, columns and the
// full-table error are those of the plain table, and once it passes the largest power of two
// below P its buckets are exactly the plain table's after the same insertions.
TYPED_TEST(HashTableTest, AStagedTableGrowsInPlaceIntoThePlainTable) {
  using B = TypeParam;
  // Six variables, because the monomials below use the base 8 digits of i as exponents: 8^5 =
  // 32768 is too few for 150744 monomials, 8^6 = 262144 is enough.
  qov::set_Expos<B>(6);
  const std::uint32_t p = 150743; // 150744 buckets: staged
  ASSERT_GT(p + 1, qov::kStagedFrom);
  Table_de_Recherche* plain = this->table(p);
  // Only one table is staged at a time. Creating t takes that role from plain, which from here on
  // probes all its buckets.
  Table_de_Recherche* t = this->table(p); // the newest table is the staged one
  ASSERT_EQ(qov::hash_memory<B>.staged, t);
  ASSERT_NE(qov::hash_memory<B>.staged, plain);
  for (std::uint32_t k = 0; k < p; ++k) { // plain was cleared as a staged table
    plain->buckets()[k].monomial = nullptr;
    plain->buckets()[k].collision = 0;
  }
  std::vector<qov::Expos<B>*> monos;
  for (std::uint32_t i = 0; monos.size() < p + 1; ++i) {
    ref::Slots s(ref::slot_count<B>(), 0);
    // Digit v of i in base 8 becomes the exponent of variable v, so different i give different
    // monomials; i = 150743 gives 7, 2, 3, 6, 4, 4.
    for (std::uint32_t v = 0, x = i; v < 6; ++v, x /= 8)
      s[v] = x % 8;
    monos.push_back(this->headed(s));
  }
  std::shuffle(monos.begin(), monos.end(), std::mt19937_64(11));
  const ref::Slots one_slots = [] {
    ref::Slots s(ref::slot_count<B>(), 0);
    s[0] = 1;
    return s;
  }();
  const auto x1 = ref::pack<B>(one_slots);
  const std::uint32_t hx1 = qov::hash_Expos<B>(x1.data(), p);
  std::uint32_t code, code2;
  qov::Expos<B>*mono, *mono2;
  std::vector<std::uint32_t> live_sizes;
  // Both tables get the same records in the same order, so codes and returned pointers can be
  // compared step by step while t grows.
  for (std::uint32_t k = 0; k < p; ++k) {
    ASSERT_TRUE(qov::get_code<B>(0, nullptr, monos[k], t, code, mono)) << k;
    ASSERT_TRUE(qov::get_code<B>(0, nullptr, monos[k], plain, code2, mono2)) << k;
    ASSERT_EQ(code, k);
    ASSERT_EQ(code2, k);
    ASSERT_EQ(mono, monos[k]);
    // Notes each new size of the live prefix, and stops once t is no longer the staged table.
    if (qov::hash_memory<B>.staged == t &&
        (live_sizes.empty() || live_sizes.back() != qov::hash_memory<B>.staged_size))
      live_sizes.push_back(qov::hash_memory<B>.staged_size);
    if (k + 1 == 20000 || k + 1 == 100000) {
      // Every monomial so far found again, alone and as a product (x1 times a monomial).
      for (std::uint32_t j = 0; j <= k; ++j)
        qov::bucket_of_code(t, j).column = 7 * j + 3;
      // Checks every seventh monomial. The lookups must go on working after the table has grown,
      // when monomials may have to be found from a different start bucket.
      for (std::uint32_t j = 0; j <= k; j += 7) {
        ASSERT_EQ(qov::find_code<B>(0, nullptr, monos[j], t), 7 * j + 3);
        ASSERT_FALSE(qov::get_code<B>(0, nullptr, monos[j], t, code, mono));
        ASSERT_EQ(code, j);
        ASSERT_EQ(mono, monos[j]);
        ref::Slots below = ref::unpack<B>(monos[j]->words());
        if (below[0] == 0)
          continue;
        // Dividing by x1 gives a base whose product with x1 is monos[j] again, so the lookup by
        // factors must find the same entry. Monomials without x1 cannot be divided and were
        // skipped above.
        --below[0];
        qov::Expos<B>* base = this->headed(below);
        ASSERT_EQ(qov::find_code<B>(hx1, x1.data(), base, t), 7 * j + 3);
        ASSERT_FALSE(qov::get_code<B>(hx1, x1.data(), base, t, code, mono));
        ASSERT_EQ(code, j);
      }
      // None of the lookups may have used up a code.
      ASSERT_EQ(qov::Max_Code(t), k + 1);
    }
  }
  // The live prefix doubles from 32768 to 65536 to 131072, the largest power of two below 150743.
  // After that the whole table is in use and staged is null.
  EXPECT_EQ(live_sizes, (std::vector<std::uint32_t>{1u << 15, 1u << 16, 1u << 17}));
  EXPECT_EQ(qov::hash_memory<B>.staged, nullptr);
  for (std::uint32_t k = 0; k < p; ++k) {
    // Pointers can be compared directly because both tables store the caller's records and not
    // copies.
    ASSERT_EQ(t->buckets()[k].monomial, plain->buckets()[k].monomial) << k;
    ASSERT_EQ(t->buckets()[k].code, plain->buckets()[k].code) << k;
    ASSERT_EQ(t->buckets()[k].collision, plain->buckets()[k].collision) << k;
  }
  const auto r =
      olvex::call_direct([&] { (void)qov::get_code<B>(0, nullptr, monos[p], t, code, mono); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Sorry the size of the matrix is too big ![3]\n");
}

TYPED_TEST(HashTableTest, AbsentProductIsFatalInFind) {
  using B = TypeParam;
  Table_de_Recherche* t = this->table(617);
  ref::Slots s(ref::slot_count<B>(), 0);
  s[0] = 1;
  qov::Expos<B>* m = this->headed(s);
  std::uint32_t code;
  qov::Expos<B>* mono;
  (void)qov::get_code<B>(0, nullptr, m, t, code, mono);
  const auto c = ref::pack<B>(s);
  // x1 * x1 starts elsewhere; make that bucket look collided so find has to probe.
  const std::uint32_t h = static_cast<std::uint32_t>(m->hash);
  // x1 is the only monomial stored, in bucket h. For any nonzero h, 2h differs from h modulo 617,
  // so the product's start bucket is empty and the flag set by hand below sends find_code into the
  // probe.
  const std::uint32_t start = (h + h) % 617;
  t->buckets()[start].collision = 1;
  const auto r = olvex::call_direct([&] { (void)qov::find_code<B>(h, c.data(), m, t); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, start == h ? "Boucle infinie, erreur impossible dans find_code !\n"
                                : "Erreur impossible dans find_code !\n");
}

// The prime chosen is the first in the table that is not below the limit: 617 still gets 617, 618
// moves on to 1231. Limits above the largest prime, 2469606199, get that prime although it is
// smaller than they are.
TEST(HashPrime, SelectionFromTheColumnLimit) {
  struct Case {
    std::uint32_t m;
    std::uint32_t p;
  };
  const Case cases[] = {{50000, 75367},
                        {40000, 75367},
                        {32768, 37691},
                        {512, 617},
                        {1024, 1231},
                        {618, 1231},
                        {617, 617},
                        {2147483648u, 2469606199u},
                        {4294967295u, 2469606199u},
                        {2147483647u, 2469606199u},
                        {154350409, 154350409},
                        {154350410, 308700781}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    EXPECT_EQ(qov::select_hash_prime<IntBuild>(c.m), c.p);
    EXPECT_EQ(qov::select_hash_prime<ModpBuild>(c.m), c.p);
  }
  // Every power of two from 2^9 to 2^30 selects its own prime, which covers it.
  std::uint32_t previous = 0;
  // Each round checks both ends of the range from 2^k to 2^(k+1) - 1. For k = 9, 512 selects 617,
  // while 1023 needs the next prime, 1231.
  for (std::uint32_t k = 9; k <= 30; ++k) {
    const std::uint32_t p = qov::select_hash_prime<IntBuild>(1u << k);
    EXPECT_GE(p, 1u << k);
    EXPECT_GT(p, previous);
    EXPECT_GE(qov::select_hash_prime<IntBuild>((2u << k) - 1), (2u << k) - 1);
    previous = p;
  }
  // 511 is one below the smallest limit the selection accepts.
  const auto r = olvex::call_direct([] { (void)qov::select_hash_prime<IntBuild>(511); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Cannot find corresponding prime for MAX_INDEX=511\n");
}

TEST(HashPrime, TheIndexOptionKeepsTablesBelowFourGigabytes) {
  // This test changes the global state without the fixture, so it saves it here and puts it back
  // by hand. The checks in between are all EXPECT, which do not leave the test on failure, so the
  // restoring line is still reached.
  const qov::HashState<ModpBuild> saved = qov::hash_state<ModpBuild>;
  EXPECT_EQ(Qov_max_index(), saved.qov_max_index);
  qov::set_max_index<ModpBuild>(0); // keeps the current values
  EXPECT_EQ(qov::hash_state<ModpBuild>.qov_hash_prime, saved.qov_hash_prime);
  qov::set_max_index<ModpBuild>(40000);
  EXPECT_EQ(Qov_max_index(), 40000u);
  EXPECT_EQ(qov::hash_state<ModpBuild>.qov_hash_prime, 75367u);
  // The largest limit accepted. One more would select 308700781, a table twice as large.
  qov::set_max_index<ModpBuild>(154350409);
  EXPECT_EQ(qov::hash_state<ModpBuild>.qov_hash_prime, 154350409u);
  // The limit is passed as a signed 64-bit value, so -1 and 2^31 must show up in the message as
  // they are, without being wrapped to 32 bits.
  for (std::int64_t bad : {std::int64_t{154350410}, std::int64_t{-1}, std::int64_t{1} << 31}) {
    SCOPED_TRACE(bad);
    const auto r = olvex::call_direct([&] { qov::set_max_index<ModpBuild>(bad); });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.error, "The matrix size _index=" + std::to_string(bad) +
                           " is out of range: it must lie between 512 and 154350409\n");
  }
  // Below 512 the table of primes has no P: the selection's own error.
  for (std::int64_t small : {std::int64_t{1}, std::int64_t{511}}) {
    SCOPED_TRACE(small);
    const auto r = olvex::call_direct([&] { qov::set_max_index<ModpBuild>(small); });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.error,
              "Cannot find corresponding prime for MAX_INDEX=" + std::to_string(small) + "\n");
  }
  EXPECT_EQ(Qov_max_index(), 154350409u); // a refused option changes nothing
  qov::set_max_index<ModpBuild>(512);     // the smallest accepted
  EXPECT_EQ(Qov_max_index(), 512u);
  qov::hash_state<ModpBuild>.qov_max_index = 50000;
  // Derives the prime again from the limit just stored, 50000.
  qov::set_hash_prime<ModpBuild>();
  EXPECT_EQ(qov::hash_state<ModpBuild>.qov_hash_prime, 75367u);
  qov::hash_state<ModpBuild> = saved;
  // The two builds keep separate states, so IntBuild still has its own values. Its prime 59999 is
  // not the 75367 that the selection gives for 50000, so calling set_hash_prime on it would change
  // its table size.
  EXPECT_EQ(qov::hash_state<IntBuild>.qov_max_index, 50000u);
  EXPECT_EQ(qov::hash_state<IntBuild>.qov_hash_prime, 59999u);
}

} // namespace
