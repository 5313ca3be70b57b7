// Lifting: Chinese remaindering against GMP's CRT, the batch constants and bound, rational
// reconstruction found and not found, primitive parts with signs, the later passes' constants,
// size bound and combination over three passes, the printing-path forms, and the move of result
// monomials.
#include "tests/engine/lift_support.h"

#include "olvex/harness.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

using namespace lifttest;
using qov::LiftRecord;

// Adds nothing to LiftFixture. SetUp turns lifting, want_small and want_quiet on for each test.
// TearDown puts back the interface flags and the dom state but not want_quiet, so a test that
// clears want_quiet sets it to 1 again itself.
class Lift : public LiftFixture {};

/// GMP's CRT: the value in [0, M) with the given residues.
mpz_class gmp_crt(const std::vector<std::uint32_t>& r, const Primes& primes) {
  // Invariant: after step i, x lies in [0, m) and has the residues r[0] to r[i], where m is the
  // product of the primes used so far. Residues 2 mod 3 and 3 mod 5 give x = 2, then t = (3 - 2) *
  // 2 = 2 and x = 2 + 3 * 2 = 8.
  mpz_class x = 0, m = 1;
  for (std::size_t i = 0; i < primes.size(); ++i) {
    const mpz_class p = primes[i];
    mpz_class inv, t = (r[i] - x) % p;
    mpz_invert(inv.get_mpz_t(), mpz_class(m % p).get_mpz_t(), p.get_mpz_t());
    t = (t * inv) % p;
    // GMP's % takes the sign of the dividend, and r[i] - x is often negative. Without this
    // correction x could leave [0, m).
    if (t < 0)
      t += p;
    x += m * t;
    m *= p;
  }
  return x;
}

TEST_F(Lift, ChineseValueAgreesWithGmpCrt) {
  const unsigned seed = 20261218;
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  for (int n : {1, 2, 3, 8, 17, 32, 128}) {
    SCOPED_TRACE(n);
    const Primes primes = use_batch(n, 40);
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<std::uint32_t> r;
      // Trial 0 takes p - 1 for every prime, which is M - 1, the largest value the batch can
      // represent. The other trials draw residues at random.
      for (std::uint32_t p : primes)
        r.push_back(trial == 0 ? p - 1
                               : std::uniform_int_distribution<std::uint32_t>(0, p - 1)(rng));
      const INT x = engine(
          [&] { return qov::chinese(r.data(), primes.data(), qov::g_lift.chinese_cstes, n); });
      // Read the result only after engine() has returned. Engine mode makes GMP allocate in the
      // current zone, while the limbs of an mpz_class must be freed by the allocator that made
      // them.
      const mpz_class v = value_of(x);
      EXPECT_GE(v, 0);
      // The value only has to be non-negative and have the right residues. It is reduced here
      // because the test does not require chinese to return it below the product.
      EXPECT_EQ(mpz_class(v % product(primes)), gmp_crt(r, primes));
    }
  }
}

TEST_F(Lift, BatchSetUpHoldsProductBoundAndTreeConstants) {
  const Primes one = use_batch(1, 0);
  EXPECT_EQ(one[0], 4294967291u);
  EXPECT_EQ(value_of(qov::g_lift.product), one[0]);
  // With a single prime the bound is the root of half the modulus: 4294967291 / 2 = 2147483645,
  // whose integer root is 46340.
  EXPECT_EQ(value_of(qov::g_lift.bound), sqrt(mpz_class(one[0] / 2)));

  const Primes two = use_batch(2, 0);
  const mpz_class p0 = two[0], p1 = two[1];
  // With more primes the expected bound gives up one prime's worth of modulus. For two primes it
  // is about the root of p1 / 2, so it hardly exceeds the bound for one, and in exchange a value
  // that is no small fraction seldom lifts by accident.
  EXPECT_EQ(value_of(qov::g_lift.bound), sqrt(mpz_class(p0 * p1 / 2 / p0)));
  mpz_class inv0, inv1;
  mpz_invert(inv0.get_mpz_t(), p1.get_mpz_t(), p0.get_mpz_t());
  mpz_invert(inv1.get_mpz_t(), p0.get_mpz_t(), p1.get_mpz_t());
  EXPECT_EQ(value_of(qov::g_lift.chinese_cstes[0]), inv0 * p1);
  EXPECT_EQ(value_of(qov::g_lift.chinese_cstes[1]), inv1 * p0);

  // Three primes: ranges [0,1) and [1,3), then [1,2) and [2,3); each constant is the sibling's
  // product (times the inverse at a leaf).
  const Primes three = use_batch(3, 0);
  const mpz_class m = product(three);
  // The inverse is that of the whole cofactor M / p_i, not of the sibling's product alone, since a
  // leaf's term is multiplied by the constants above it too. For 3, 5, 7 the table would be 70, 3,
  // 7, 5. Residues 2, 3, 2 then give 2 * 70 + 3 * (3 * 7 + 2 * 5) = 233, which is 23 modulo 105.
  auto inv = [&](int i) {
    mpz_class r;
    mpz_invert(r.get_mpz_t(), mpz_class(m / three[i]).get_mpz_t(), mpz_class(three[i]).get_mpz_t());
    return r;
  };
  const mpz_class expected[] = {mpz_class(three[1]) * three[2] * inv(0), mpz_class(three[0]),
                                mpz_class(three[2]) * inv(1), mpz_class(three[1]) * inv(2)};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(value_of(qov::g_lift.chinese_cstes[k]), expected[k]) << k;
}

/// Chinese remaindering then reconstruction of q over the current batch.
std::pair<int, mpq_class> lift_rational(const mpq_class& q, const Primes& primes) {
  const std::vector<std::uint32_t> r = residues(q, primes);
  LiftRecord rec;
  const int ok = engine([&] { return qov::try_lift_one(r.data(), &rec); });
  // The denominator has to be positive after a failure as well, because the pair is returned as a
  // fraction either way. The constructor does not reduce it, so a test that compares it with a
  // canonical q also checks that the record is in lowest terms.
  EXPECT_GT(value_of(rec.den), 0);
  return {ok, mpq_class(value_of(rec.num), value_of(rec.den))};
}

TEST_F(Lift, ReconstructionFindsFractionsBelowTheBound) {
  for (int n : {1, 2, 8}) {
    SCOPED_TRACE(n);
    const Primes primes = use_batch(n, 100);
    for (const mpq_class& q :
         {mpq_class(1), mpq_class(-1), mpq_class(1, 2), mpq_class(0), mpq_class(-7, 3)}) {
      const auto [ok, got] = lift_rational(q, primes);
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(got, q);
    }
    // Random numerators and denominators up to the bound, not reduced beforehand.
    const mpz_class bound = value_of(qov::g_lift.bound);
    gmp_randclass rand(gmp_randinit_default);
    rand.seed(7 + n);
    for (int trial = 0; trial < 200; ++trial) {
      // Both parts stay strictly below the bound B, and the denominator is at least 1. Two
      // different fractions n1/d1 and n2/d2 of this kind cannot share residues: |n1 d2 - n2 d1| is
      // below 2 B^2, which is at most M. The expected answer is therefore unique.
      mpz_class num = rand.get_z_range(bound), den = rand.get_z_range(bound - 1) + 1;
      if (trial % 2)
        num = -num;
      if (trial == 0) {
        // The largest numerator that may lift. With one prime the denominator is equal to it and
        // the fraction reduces to 1. With more primes they differ by 2, so reduction removes at
        // most a factor 2 and both parts stay near the limit.
        num = bound - 1;
        den = bound - 1 - (n == 1 ? 0 : 2); // both just below the bound
      }
      mpq_class q(num, den);
      q.canonicalize();
      // A denominator divisible by the prime has no inverse modulo it, so q would have no residue
      // there to lift from.
      if (mpz_class(q.get_den() % primes[0]) == 0)
        continue;
      const auto [ok, got] = lift_rational(q, primes);
      ASSERT_EQ(ok, 1) << q.get_str();
      EXPECT_EQ(got, q);
    }
  }
}

TEST_F(Lift, ReconstructionFailsAtTheBoundAndOnLargeValues) {
  const Primes primes = use_batch(2, 0);
  const mpz_class bound = value_of(qov::g_lift.bound);
  // The limit is strict for numerator and denominator alike, whatever the sign. The preceding test
  // reaches bound - 1, so the two together fix the edge exactly.
  for (const mpq_class& q : {mpq_class(bound), mpq_class(1, bound), mpq_class(-bound, 3)}) {
    SCOPED_TRACE(q.get_str());
    const auto [ok, got] = lift_rational(q, primes);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(got, 0);
  }
  // Residues of random values of M's size lift only with a chance of about 1/p0 each.
  gmp_randclass rand(gmp_randinit_default);
  rand.seed(11);
  int lifted = 0;
  // At about 1/p0 each, 500 draws make an accidental lift a chance of roughly one in eight
  // million. The seed is fixed, so the outcome does not vary between runs.
  for (int trial = 0; trial < 500; ++trial)
    lifted += lift_rational(mpq_class(rand.get_z_range(product(primes))), primes).first;
  EXPECT_EQ(lifted, 0);
}

TEST_F(Lift, ValuesThatVanishModuloSeveralPrimesAreNotFractionsOfThem) {
  // c, a product of primes of the batch: its value shares them with M, Euclid ends on a zero
  // remainder with a small cofactor t = M / c, but 0 / t is no preimage (t is not invertible).
  const Primes primes = use_batch(8, 0);
  // The cofactor t has 8 - k primes, so k = 5 gives about 2^96, below B of about 2^111: the size
  // test alone would accept it. With k = 4, t would be about 2^128 and fail on size, which is why
  // the loop starts at 5.
  for (const std::size_t k : {5u, 6u, 7u}) {
    SCOPED_TRACE(k);
    const mpz_class c = product(Primes(primes.begin(), primes.begin() + static_cast<long>(k)));
    for (const mpq_class& q : {mpq_class(c), mpq_class(-c), mpq_class(c, 3)}) {
      const auto [ok, got] = lift_rational(q, primes);
      EXPECT_EQ(ok, 0) << q.get_str();
      EXPECT_EQ(got, 0);
    }
  }
}

TEST_F(Lift, FailureMessageOnlyWhenNeitherSmallNorQuiet) {
  const Primes primes = use_batch(2, 0);
  // A numerator equal to the bound is a certain failure, so both attempts below reach the point
  // where the message may be written.
  const std::vector<std::uint32_t> r = residues(mpq_class(value_of(qov::g_lift.bound)), primes);
  auto attempt = [&] {
    LiftRecord rec;
    (void)engine([&] { return qov::try_lift_one(r.data(), &rec); });
  };
  EXPECT_EQ(captured(attempt), "");
  // captured() raises the verbosity in both attempts, so the silence of the first comes from these
  // two switches and not from the verbosity.
  qov::g_interface<IntBuild>.want_small = 0;
  qov::hooks::want_quiet<IntBuild> = 0;
  const std::string text = captured(attempt);
  qov::hooks::want_quiet<IntBuild> = 1;
  EXPECT_EQ(text.rfind("Bad convergence v2= ", 0), 0u) << text;
}

TEST_F(Lift, PrimitivePartsWithSigns) {
  struct Case {
    std::vector<mpq_class> monic;
    std::vector<long> expected;
    long lcm;
  };
  // The row is monic, so its first coefficient becomes the common denominator itself. Halves and
  // thirds have lcm 6, and 1, 1/2, -1/3 become 6, 3, -2. The unreduced 4/6 has the same residues
  // as 2/3, so that row's lcm is 3 and not 6.
  const Case cases[] = {
      {{1, mpq_class(1, 2), mpq_class(-1, 3)}, {6, 3, -2}, 6},
      {{1, mpq_class(-1, 2), mpq_class(1, 3)}, {6, -3, 2}, 6},
      {{1, -5, mpq_class(7, 4)}, {4, -20, 7}, 4},
      {{1, mpq_class(4, 6), mpq_class(-2, 3)}, {3, 2, -2}, 3},
      {{1, -1}, {1, -1}, 1},
      {{1}, {1}, 1},
  };
  const Primes primes = use_batch(2, 0);
  for (const Case& c : cases) {
    IntDpol* f = row(c.monic, primes);
    std::vector<INT> coefs(c.monic.size());
    INT lcm;
    ASSERT_EQ(engine([&] { return qov::primpart(&lcm, coefs.data(), f, f->nb); }), 1);
    for (std::size_t j = 0; j < coefs.size(); ++j)
      EXPECT_EQ(value_of(coefs[j]), c.expected[j]) << j;
    EXPECT_EQ(value_of(lcm), c.lcm);
  }
}

TEST_F(Lift, PrimitivePartKeepsChineseValuesWhenOneCoefficientFails) {
  const Primes primes = use_batch(2, 0);
  const mpz_class big = value_of(qov::g_lift.bound) * 5;
  // 1 and 1/2 would lift by themselves, but one failure makes the whole row fall back to Chinese
  // values. A later pass needs them in that form, since it combines stored values with new
  // residues and cannot use a mixture of integers and fractions.
  const std::vector<mpq_class> monic = {1, mpq_class(1, 2), mpq_class(big)};
  IntDpol* f = row(monic, primes);
  std::vector<INT> coefs(3);
  EXPECT_EQ(engine([&] { return qov::primpart(nullptr, coefs.data(), f, 3); }), 0);
  for (std::size_t j = 0; j < 3; ++j)
    EXPECT_EQ(mpz_class(value_of(coefs[j]) % product(primes)),
              gmp_crt(residues(monic[j], primes), primes))
        << j;
}

// Without failure messages, the terms after a row's first failure skip reconstruction. The path
// that writes the messages reconstructs every term: the reference. Both must give the same
// answer and the same values wherever the failure lies.
TEST_F(Lift, PrimitivePartSkipsReconstructionAfterAFailureLikeTheFullPath) {
  const Primes primes = use_batch(4, 0);
  const mpz_class big = value_of(qov::g_lift.bound) * 7;
  // Zero modulo the two smallest primes only: the Euclidean sequence ends at 0, above the bound.
  const mpz_class shared = mpz_class(primes[0]) * primes[1] * 3;
  struct Case {
    const char* name;
    std::vector<mpq_class> monic;
    int answer;
  };
  const Case cases[] = {
      {"lifts", {1, mpq_class(1, 2), mpq_class(-5, 3), 7}, 1},
      {"fails second", {1, mpq_class(big), mpq_class(1, 2), mpq_class(-big, 5)}, 0},
      {"fails last", {1, mpq_class(1, 2), mpq_class(big)}, 0},
      {"zero after failure", {1, mpq_class(big), 0, 3}, 0},
      {"shared factor after failure", {1, mpq_class(big), 2, mpq_class(shared)}, 0},
      {"shared factor first", {1, mpq_class(shared), mpq_class(big)}, 0},
  };
  // Holds what the two paths are compared on. An answer still at -1 means primpart raised before
  // it returned, and values then stays empty.
  struct Outcome {
    bool raised = false;
    std::string error;
    int answer = -1;
    std::vector<mpz_class> values;
  };
  // Runs the row on one path: full clears want_small and want_quiet so that failure messages are
  // written. call_direct turns a raise into a result, so control still reaches the lines that
  // restore the switches. The coefficients are fresh for each run, so neither path can see the
  // other's values.
  auto run = [&](IntDpol* f, bool full) {
    auto& st = qov::g_interface<IntBuild>;
    st.want_small = full ? 0 : 1;
    qov::hooks::want_quiet<IntBuild> = full ? 0 : 1;
    Outcome o;
    (void)captured([&] {
      std::vector<INT> coefs(f->nb);
      const auto r = olvex::call_direct([&] {
        o.answer = engine([&] { return qov::primpart(nullptr, coefs.data(), f, f->nb); });
        for (const INT& c : coefs)
          o.values.push_back(value_of(c));
      });
      o.raised = r.raised;
      o.error = r.error;
    });
    st.want_small = 1;
    qov::hooks::want_quiet<IntBuild> = 1;
    return o;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IntDpol* f = row(c.monic, primes);
    const Outcome skip = run(f, false), full = run(f, true);
    EXPECT_EQ(skip.raised, full.raised);
    EXPECT_EQ(skip.error, full.error);
    EXPECT_EQ(skip.answer, full.answer);
    EXPECT_EQ(skip.values, full.values);
    // Two runs that raised the same error would satisfy the comparisons above, so the reference
    // path must also finish and give the listed answer.
    EXPECT_FALSE(full.raised) << full.error;
    EXPECT_EQ(full.answer, c.answer);
  }
}

TEST_F(Lift, InverseModuloBigValues) {
  const mpz_class m("340282366920938463463374607431768211507"); // a prime above 2^128
  // m + 3 is not reduced modulo m: inv_mod has to accept it and still answer in [0, m), here the
  // inverse of 3.
  for (const mpz_class& a : {mpz_class(1), mpz_class(2), mpz_class(m - 1),
                             mpz_class("98765432109876543210"), mpz_class(m + 3)}) {
    SCOPED_TRACE(a.get_str());
    const INT za = zone_int(a), zm = zone_int(m);
    const INT inv = engine([&] { return qov::inv_mod(za, zm); });
    const mpz_class v = value_of(inv);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, m);
    EXPECT_EQ(mpz_class(v * a % m), 1);
  }
  // Edge cases of the modulus: modulo 1 the only residue is 0, so the inverse is 0, while 6 and 9
  // share the factor 3, so no inverse exists and the call raises.
  const INT five = zone_int(5), one = zone_int(1), six = zone_int(6), nine = zone_int(9);
  EXPECT_EQ(value_of(engine([&] { return qov::inv_mod(five, one); })), 0);
  // (GMP values made in engine mode must not outlive it: an unwinding raise would free them.)
  const auto raised =
      olvex::call_direct([&] { (void)engine([&] { return qov::inv_mod(six, nine); }); });
  EXPECT_TRUE(raised.raised);
}

TEST_F(Lift, SizeBoundOfLaterPasses) {
  struct Case {
    int limbs;
    std::uint32_t b;
  };
  // Below five limbs nothing is small: the bound is 0 instead of the fatal error.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{4, 0}, Case{5, 2}, Case{8, 5}, Case{40, 37}}) {
    SCOPED_TRACE(c.limbs);
    // Sets only the top bit of the last limb, which makes a number of exactly c.limbs limbs of 64
    // bits. From five limbs on, the expected bound is the limb count less 3, as in 8 giving 5.
    const mpz_class macc = c.limbs ? mpz_class(1) << (64 * c.limbs - 1) : mpz_class(0);
    EXPECT_EQ(qov::compute_bound_size(zone_int(macc)), c.b);
  }
}

TEST_F(Lift, LaterPassConstantsAndTheirMessage) {
  const Primes first = use_batch(8, 0);
  const Primes second = use_batch(8, 8);
  INT macc = zone_int(product(first));
  qov::UpgradeConstants k;
  const std::string text =
      captured([&] { k = qov::begin_later_pass(&macc, zone_int(product(second))); });
  // The bound comes from the modulus after the update: 16 primes fill 8 limbs, hence 5. The first
  // batch alone has 4 limbs and would give 0.
  EXPECT_EQ(text, "Compute_upper bound 5\n");
  // begin_later_pass has already multiplied macc in place, so the old modulus is computed afresh.
  // The constants make old * c1 + new * c2 right for both moduli. For 3 and 5 they would be 10 and
  // 6, and residues 2 and 3 give 20 + 18 = 38, which is 8 modulo 15.
  const mpz_class p = product(second), m = product(first);
  EXPECT_EQ(mpz_class(value_of(k.c1) % m), 1);
  EXPECT_EQ(mpz_class(value_of(k.c1) % p), 0);
  EXPECT_EQ(mpz_class(value_of(k.c2) % m), 0);
  EXPECT_EQ(mpz_class(value_of(k.c2) % p), 1);
  EXPECT_EQ(value_of(macc), m * p);

  // Two primes then two more: an accumulated modulus of two limbs only combines.
  INT small = zone_int(product(use_batch(2, 0)));
  const std::string none = captured([&] {
    const auto r = olvex::call_direct(
        [&] { k = qov::begin_later_pass(&small, zone_int(product(use_batch(2, 2)))); });
    EXPECT_FALSE(r.raised) << r.error;
  });
  EXPECT_EQ(none, "Compute_upper bound 0\n");
  EXPECT_EQ(k.b, 0u);
}

TEST_F(Lift, CombineOnlyCombinesWithoutReconstructing) {
  const Primes first = use_batch(8, 0);
  const mpq_class q(-3, 7);
  // This has to precede the second use_batch: g_lift.chinese_cstes belongs to the current batch
  // and is replaced with it.
  INT old = engine([&] {
    const auto r = residues(q, first);
    return qov::chinese(r.data(), first.data(), qov::g_lift.chinese_cstes, 8);
  });
  const Primes second = use_batch(8, 8);
  INT macc = zone_int(product(first));
  const qov::UpgradeConstants k = qov::begin_later_pass(&macc, zone_int(product(second)));
  const auto r = residues(q, second);
  for (bool combine_only : {true, false}) {
    SCOPED_TRACE(combine_only);
    LiftRecord rec;
    const int ok = engine([&] {
      return qov::try_upgrade_lift_one(r.data(), &rec, old, macc, k.b, k.c1, k.c2, combine_only);
    });
    // The combined value is q modulo the product of both batches.
    Primes both = first;
    both.insert(both.end(), second.begin(), second.end());
    // Compared without a reduction first, so the combined value must already lie in [0, M) for the
    // product of both batches.
    EXPECT_EQ(value_of(rec.value), gmp_crt(residues(q, both), both));
    // -3/7 is small enough to lift here, so the answer 0 with combine_only shows that
    // reconstruction was not tried.
    EXPECT_EQ(ok, combine_only ? 0 : 1);
    if (!combine_only) {
      EXPECT_EQ(mpq_class(value_of(rec.num), value_of(rec.den)), q);
    }
  }
}

/// The multi-pass flow over batches: pass 0 by primpart, later passes by primpart_upgrade.
/// Answers the pass (0-based) at which the row lifted, or -1, and the final coefficients.
struct PassResult {
  int lifted_at = -1;
  std::vector<mpz_class> coefs;
  std::vector<std::string> messages;
};
// Two things pass from one batch to the next: coefs, which holds the Chinese values after a failed
// pass and is both input and output of primpart_upgrade, and macc, the product of the primes used
// so far. The offset advances by the batch size so that no prime is used twice, which would leave
// the two moduli with a common factor and no combining constants.
PassResult run_passes(const std::vector<mpq_class>& monic, const std::vector<int>& batches) {
  PassResult out;
  std::vector<INT> coefs(monic.size());
  INT macc{};
  std::uint32_t offset = 0;
  for (std::size_t pass = 0; pass < batches.size(); ++pass) {
    const Primes primes = LiftFixture::use_batch(batches[pass], offset);
    offset += static_cast<std::uint32_t>(batches[pass]);
    IntDpol* f = LiftFixture::row(monic, primes);
    int ok;
    if (pass == 0) {
      ok = engine([&] { return qov::primpart(nullptr, coefs.data(), f, f->nb); });
      macc = zone_int(product(primes));
    } else {
      qov::UpgradeConstants k;
      // Comes before primpart_upgrade, which takes both the constants and the enlarged macc. Pass
      // 0 writes no entry, so messages[0] belongs to pass 1.
      out.messages.push_back(
          captured([&] { k = qov::begin_later_pass(&macc, zone_int(product(primes))); }));
      ok = engine([&] {
        return qov::primpart_upgrade(nullptr, coefs.data(), f, f->nb, macc, k.b, k.c1, k.c2);
      });
    }
    // Stops at once: coefs now holds the scaled integers, no longer Chinese values that a further
    // pass could combine. If no pass lifts the row, lifted_at stays -1 and the result's coefs stay
    // empty.
    if (ok) {
      out.lifted_at = static_cast<int>(pass);
      for (const INT& c : coefs)
        out.coefs.push_back(value_of(c));
      return out;
    }
  }
  return out;
}

TEST_F(Lift, LaterPassesLiftCoefficientsThatNeedThreePasses) {
  // num and den of about 200 bits: too large for pass 0 (8 primes, B about 2^111) and for the
  // size bound after 16 primes (below 2^128), small after 32 primes (below 2^384).
  const mpz_class num = (mpz_class(1) << 200) + 12345, den = (mpz_class(1) << 199) + 977;
  const mpq_class big(num, den);
  const std::vector<mpq_class> monic = {1, mpq_class(3, 7), big, mpq_class(-1, 2)};
  const PassResult r = run_passes(monic, {8, 8, 16});
  ASSERT_EQ(r.lifted_at, 2);
  EXPECT_EQ(r.messages,
            (std::vector<std::string>{"Compute_upper bound 5\n", "Compute_upper bound 13\n"}));
  mpz_class l;
  mpz_lcm(l.get_mpz_t(), mpz_class(14).get_mpz_t(), big.get_den().get_mpz_t());
  ASSERT_EQ(r.coefs.size(), 4u);
  EXPECT_EQ(r.coefs[0], l);
  EXPECT_EQ(r.coefs[1], l / 7 * 3);
  EXPECT_EQ(r.coefs[2], l / big.get_den() * big.get_num());
  EXPECT_EQ(r.coefs[3], -(l / 2));
}

TEST_F(Lift, LaterPassSizeBoundCountsLimbs) {
  // After 8 + 8 primes b = 5: a value is small with at most two limbs, below 2^128; after 32
  // primes with at most six.  Numerators and denominators on either side of 2^128.
  const mpz_class two128 = mpz_class(1) << 128;
  struct Case {
    mpq_class q;
    int lifted_at;
  };
  // 2^128 - 1 fills two limbs and 2^128 + 1 needs a third, so a difference of 2 moves the lift
  // from pass 1 to pass 2. The cases put the large part in the numerator, with either sign, and in
  // the denominator.
  const Case cases[] = {
      {mpq_class(two128 - 1, 11), 1},    {mpq_class(two128 + 1, 11), 2},
      {mpq_class(-(two128 - 1), 13), 1}, {mpq_class(7, two128 - 1), 1},
      {mpq_class(7, two128 + 1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q.get_str());
    const PassResult r = run_passes({1, c.q}, {8, 8, 16});
    EXPECT_EQ(r.lifted_at, c.lifted_at);
    ASSERT_EQ(r.coefs.size(), 2u);
    // The leading 1 has become the common denominator, so dividing by it gives the fraction back,
    // sign included.
    EXPECT_EQ(mpq_class(r.coefs[1], r.coefs[0]), c.q);
  }
}

TEST_F(Lift, LaterPassesDoNotTakeAValueSharingPrimesWithTheModulus) {
  // c = four primes of the first batch times the eight of the second: modulo the 16 primes the
  // cofactor is the other four (below 2^128, "small"), a zero remainder that is no fraction.
  // After 32 primes c itself (below 2^384) is small.
  const Primes first = use_batch(8, 0), second = use_batch(8, 8);
  // Pass 0 cannot take it either: the cofactor within the first batch is its other four primes,
  // about 2^128, against B of about 2^111.
  const mpz_class c = product(Primes(first.begin(), first.begin() + 4)) * product(second);
  const PassResult r = run_passes({1, mpq_class(c)}, {8, 8, 16});
  EXPECT_EQ(r.lifted_at, 2);
  EXPECT_EQ(r.coefs, (std::vector<mpz_class>{1, c}));
}

TEST_F(Lift, SmallAccumulatedModulusOnlyCombinesUntilFiveLimbs) {
  // 2 + 2 + 4 primes: 1, 2 and 4 limbs, so passes 1 and 2 reconstruct nothing, even 3/7.
  const mpq_class big(mpz_class(1) << 100, 3);
  const PassResult r = run_passes({1, mpq_class(3, 7), big}, {2, 2, 4, 8});
  EXPECT_EQ(r.lifted_at, 3);
  EXPECT_EQ(r.messages,
            (std::vector<std::string>{"Compute_upper bound 0\n", "Compute_upper bound 0\n",
                                      "Compute_upper bound 5\n"}));
  // The common denominator of 3/7 and 2^100/3 is 21, so 1, 3/7 and 2^100/3 become 21, 9 and 7 *
  // 2^100.
  EXPECT_EQ(r.coefs, (std::vector<mpz_class>{21, 9, mpz_class(7) << 100}));
  // A row that lifts in pass 0 needs no later pass.
  EXPECT_EQ(run_passes({1, mpq_class(3, 7)}, {2, 2}).lifted_at, 0);
}

TEST_F(Lift, PrintingPathHonoursChineseOnlyAndZero) {
  const Primes primes = use_batch(2, 0);
  LiftRecord rec;
  const auto half = residues(mpq_class(1, 2), primes);
  EXPECT_EQ(engine([&] { return qov::lift_one(half.data(), &rec); }), 1);
  EXPECT_EQ(mpq_class(value_of(rec.num), value_of(rec.den)), mpq_class(1, 2));
  // With this switch the record carries the Chinese value over 1 and still counts as lifted. For
  // 1/2 that value is (M + 1) / 2: with primes 3 and 5 it would be 8, since 2 * 8 = 16 is 1 modulo
  // 15.
  qov::g_interface<IntBuild>.want_chinese_only = 1;
  EXPECT_EQ(engine([&] { return qov::lift_one(half.data(), &rec); }), 1);
  EXPECT_EQ(mpz_class(value_of(rec.num) % product(primes)), gmp_crt(half, primes));
  EXPECT_EQ(value_of(rec.den), 1);
  qov::g_interface<IntBuild>.want_chinese_only = 0;
  const std::vector<std::uint32_t> zero(2, 0);
  EXPECT_EQ(engine([&] { return qov::lift_one(zero.data(), &rec); }), 1);
  EXPECT_EQ(value_of(rec.num), 0);
  IntDpol* f = row({1}, primes);
  EXPECT_EQ(engine([&] { return qov::lift_row(f, 0, &rec, 0); }), 1); // flag 0: nothing done
}

TEST_F(Lift, LiftArrayPutsValuesOverACommonDenominator) {
  const Primes primes = use_batch(2, 0);
  std::vector<std::vector<std::uint32_t>> v = {
      residues(mpq_class(1, 2), primes), residues(mpq_class(-1, 3), primes),
      residues(mpq_class(5), primes), residues(mpq_class(1, 4), primes)};
  const std::uint32_t* vectors[] = {v[0].data(), v[1].data(), v[2].data(), v[3].data()};
  std::vector<INT> out(4);
  ASSERT_EQ(engine([&] { return qov::lift_array(vectors, out.data(), 4); }), 1);
  // Over 12: 6, -4, 60, 3.
  const long expected[] = {6, -4, 60, 3};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(value_of(out[i]), expected[i]) << i;
  v[2] = residues(mpq_class(value_of(qov::g_lift.bound) * 3), primes);
  // The assignment gives v[2] a new buffer, so the raw pointer kept in vectors has to be read
  // again.
  vectors[2] = v[2].data();
  EXPECT_EQ(engine([&] { return qov::lift_array(vectors, out.data(), 4); }), 0);
}

TEST_F(Lift, OutputFormsOfTheLiftedValue) {
  const Primes primes = use_batch(2, 0);
  const mpq_class nya(value_of(qov::g_lift.bound) * 3);
  struct Case {
    mpq_class value;
    int first, with_one;
    const char* text;
    int result;
  };
  // With first = 0 a positive value gets a plus sign. With with_one = 0 a value of 1 or -1 leaves
  // only its sign, or nothing at all. The result is 1 only where with_one is 0 and something other
  // than a bare unit was written. Three times the bound does not lift and prints as NYA.
  const Case cases[] = {
      {1, 1, 1, "1", 0},
      {1, 1, 0, "", 0},
      {1, 0, 1, "+1", 0},
      {1, 0, 0, "+", 0},
      {-1, 1, 1, "-1", 0},
      {-1, 0, 0, "-", 0},
      {5, 0, 0, "+5", 1},
      {5, 1, 1, "5", 0},
      {-5, 0, 1, "-5", 0},
      {mpq_class(1, 2), 0, 0, "+(1/2)", 1},
      {mpq_class(-1, 2), 1, 0, "(-1/2)", 1},
      {nya, 1, 0, "NYA", 1},
      {nya, 0, 1, "+NYA", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.get_str() + " first " + std::to_string(c.first) + " one " +
                 std::to_string(c.with_one));
    const auto r = residues(c.value, primes);
    int result = -1;
    EXPECT_EQ(
        captured([&] { result = Qov_int_lift_output_sgn(stdout, r.data(), c.first, c.with_one); }),
        c.text);
    EXPECT_EQ(result, c.result);
  }
  for (const auto& [value, text] : {std::pair<mpq_class, const char*>{nya, "NYA"},
                                    {mpq_class(-12), "-12"},
                                    {mpq_class(2, 3), "(2/3)"}}) {
    const auto r = residues(value, primes);
    EXPECT_EQ(captured([&] { Qov_int_lift_output(stdout, r.data()); }), text);
  }
  EXPECT_FALSE(qov::in_engine_mode<IntBuild>());
}

TEST_F(Lift, InitIntRebuildsOnlyForANewCountAndStaysBalanced) {
  (void)use_batch(2, 0);
  // The limb pointer serves as the identity of the set-up: a rebuild would store the product anew,
  // so an unchanged pointer shows that the calls kept it.
  const mp_limb_t* before = qov::g_lift.product._mp_d;
  Qov_int_init_INT();
  Qov_int_init_INT(); // same count: kept
  EXPECT_EQ(qov::g_lift.product._mp_d, before);
  EXPECT_FALSE(qov::in_engine_mode<IntBuild>());
  qov::dom_state<IntBuild>.maxi_vectorize = 3;
  qov::dom_state<IntBuild>.vectorize = 3;
  qov::init_Dom<IntBuild>(1); // takes three primes and initialises the layer for them
  EXPECT_EQ(qov::g_lift.valid_number_of_primes, 3u);
  EXPECT_EQ(value_of(qov::g_lift.product),
            product(Primes(Qov_int_listOfPrimes(), Qov_int_listOfPrimes() + 3)));
  EXPECT_FALSE(qov::in_engine_mode<IntBuild>());
}

TEST_F(Lift, LiftingWithoutASetUpIsAnError) {
  qov::reset_all_memory();
  qov::make_slot_tables<IntBuild>();
  const std::uint32_t r[1] = {1};
  LiftRecord rec;
  // lift_one is called without engine(), so the test itself never enters engine mode, and the last
  // check concerns only what lift_one leaves behind when it raises.
  const auto result = olvex::call_direct([&] { (void)qov::lift_one(r, &rec); });
  EXPECT_TRUE(result.raised);
  EXPECT_FALSE(qov::in_engine_mode<IntBuild>());
}

TEST_F(Lift, MovedMonomialsKeepTheirValuesAndShareCopies) {
  // The monomials sit in pool records of Z3 above a mark: after the cut they lie above Z3's top,
  // packed closer than the copies, which take more room.
  const Primes primes = use_batch(1, 0);
  qov::Mark z3;
  qov::save_state_z3<IntBuild>(z3);
  // Forgetting the pool between the mark and the first monomial() keeps older records from being
  // reused, so the six new ones lie above the mark and are released by the cut.
  qov::pool_forget<IntBuild>(qov::PoolKind::Expos);
  std::vector<qov::Expos<IntBuild>*> m;
  for (std::uint32_t k = 0; k < 6; ++k)
    m.push_back(monomial({k, 2 * k + 1, 3, 7}));
  // The words are copied out before the cut, because afterwards the move may write over the old
  // records.
  std::vector<std::vector<qov::ExpoWord>> saved;
  for (auto* e : m)
    saved.emplace_back(e->words(), e->words() + qov::expos_words<IntBuild>());
  IntDpol* f = row({1, 1, 1, 1}, primes);
  IntDpol* g = row({1, 1, 1, 1}, primes);
  // Eight references to six different monomials, hence 6/8 and 75.00 in the message. Numbers 1 and
  // 3 occur in both rows, and each must end up as one copy with both rows pointing to it.
  const int fi[] = {0, 1, 2, 3}, gi[] = {1, 3, 4, 5};
  for (int t = 0; t < 4; ++t) {
    f->monomials[t] = m[fi[t]];
    g->monomials[t] = m[gi[t]];
  }
  qov::restore_state_z3<IntBuild>(z3);
  IntDpol* polys[] = {f, g};
  const std::string text =
      captured([&] { qov::in_zone3<IntBuild>([&] { qov::glisser_expos_dpols(polys, 2); }); });
  EXPECT_EQ(text, "Copy 75.00 for 6/8 exposants\n");
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(std::equal(saved[fi[t]].begin(), saved[fi[t]].end(), f->monomials[t]->words()));
    EXPECT_TRUE(std::equal(saved[gi[t]].begin(), saved[gi[t]].end(), g->monomials[t]->words()));
  }
  EXPECT_EQ(f->monomials[1], g->monomials[0]);
  EXPECT_EQ(f->monomials[3], g->monomials[1]);
  EXPECT_NE(f->monomials[0], f->monomials[1]);
}

} // namespace

namespace {

using namespace lifttest;

// These tests call the fixed names directly, without the engine() wrapper, so the functions
// themselves must enter engine mode and leave it again.
class LiftNames : public LiftFixture {};

TEST_F(LiftNames, FixedNamesWorkOutsideEngineModeAndLeaveItOff) {
  const Primes primes = use_batch(8, 0);
  const auto r = residues(mpq_class(-5, 11), primes);
  ASSERT_FALSE(qov::in_engine_mode<IntBuild>());
  const INT x = Chinese_INT(r.data(), primes.data(), qov::g_lift.chinese_cstes, 8);
  EXPECT_FALSE(qov::in_engine_mode<IntBuild>());
  INT num, den;
  EXPECT_EQ(Qov_int_lift_INT(x, &num, &den), 1);
  EXPECT_FALSE(qov::in_engine_mode<IntBuild>());
  EXPECT_EQ(mpq_class(value_of(num), value_of(den)), mpq_class(-5, 11));
  qov::LiftRecord rec;
  EXPECT_EQ(Qov_int_try_lift_one_INT(r.data(), &rec), 1);
  // A table built on request from the same primes must give the same value as the one use_batch
  // prepared.
  const INT* table = init_Chinese_cstes(primes.data(), 8);
  EXPECT_EQ(value_of(Chinese_INT(r.data(), primes.data(), table, 8)), value_of(x));
  EXPECT_FALSE(qov::in_engine_mode<IntBuild>());
}

} // namespace
