// Row lifting against coefficient-by-coefficient lifting: the first pass's primitive part (which
// tries the row's common denominator before the remainder sequence) against try_lift_one on each
// coefficient, and the later passes' word combination against the combination by c1 and c2, on
// the largest and the smallest primes of the table.
#include "tests/engine/lift_support.h"

#include "engine/core/default_primes.h"

#include <cstdio>
#include <random>

namespace {

using namespace lifttest;
using qov::LiftRecord;

class LiftRows : public LiftFixture {};

constexpr unsigned long kSeed = 20261218;

/// Offsets of batches at the top (largest primes) and the bottom (smallest) of the table.
std::vector<std::uint32_t> offsets(std::uint32_t n) {
  return {0, qov::kDefaultPrimeCount - 2 * n - 1};
}

/// A monic row of len terms: fractions over a few shared denominators, some with one of their
/// own, numerators and denominators up to about `bits` bits, signs mixed, some zeros.
std::vector<mpq_class> random_row(gmp_randclass& rng, std::mt19937_64& pick, unsigned bits,
                                  std::size_t len) {
  const mpz_class shared[] = {1, 3, 7 * 11, rng.get_z_bits(bits / 2) + 1, rng.get_z_bits(bits) + 1};
  std::vector<mpq_class> row = {1};
  for (std::size_t j = 1; j < len; ++j) {
    const std::uint64_t kind = pick() % 8;
    if (kind == 0) {
      row.emplace_back(0);
      continue;
    }
    mpz_class num = rng.get_z_bits(kind < 4 ? bits / 3 : bits) + 1;
    if (pick() % 2)
      num = -num;
    const mpz_class den = kind == 7 ? mpz_class(rng.get_z_bits(bits) + 1) : shared[pick() % 5];
    mpq_class q(num, den);
    q.canonicalize();
    row.push_back(q);
  }
  return row;
}

/// The first pass by coefficient: try_lift_one on each term, then the lcm scaling; on a failure
/// the Chinese values.
std::pair<int, std::vector<mpz_class>> lift_by_coefficient(const std::vector<mpq_class>& row,
                                                           const Primes& primes) {
  std::vector<mpq_class> fractions;
  std::vector<mpz_class> values;
  bool failed = false;
  for (const mpq_class& q : row) {
    const auto r = residues(q, primes);
    LiftRecord rec;
    failed |= engine([&] { return qov::try_lift_one(r.data(), &rec); }) == 0;
    values.push_back(value_of(rec.value));
    fractions.emplace_back(value_of(rec.num), value_of(rec.den));
  }
  if (failed)
    return {0, values};
  mpz_class l = 1;
  for (const mpq_class& q : fractions)
    mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), q.get_den().get_mpz_t());
  std::vector<mpz_class> out;
  for (const mpq_class& q : fractions)
    out.push_back(q.get_num() * (l / q.get_den()));
  return {1, out};
}

TEST_F(LiftRows, PrimitivePartMatchesLiftingEachCoefficient) {
  std::printf("seed %lu\n", kSeed);
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(kSeed);
  std::mt19937_64 pick(kSeed);
  int lifted = 0, rows = 0;
  for (const std::uint32_t n : {2u, 3u, 8u, 16u}) {
    for (const std::uint32_t offset : offsets(n)) {
      const Primes primes = use_batch(static_cast<int>(n), offset);
      // B is about 2^(31 n - 32): fractions around it lift or fail.
      const unsigned bits = 31 * n / 2 - 16;
      for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(testing::Message()
                     << n << " primes at offset " << offset << ", round " << round);
        const std::vector<mpq_class> monic =
            random_row(rng, pick, round % 3 == 0 ? bits + 8 : bits - 4, 2 + round % 11);
        const auto expected = lift_by_coefficient(monic, primes);
        IntDpol* f = row(monic, primes);
        std::vector<INT> coefs(monic.size());
        const int answer = engine([&] { return qov::primpart(nullptr, coefs.data(), f, f->nb); });
        ASSERT_EQ(answer, expected.first);
        for (std::size_t j = 0; j < coefs.size(); ++j)
          EXPECT_EQ(value_of(coefs[j]), expected.second[j]) << j;
        lifted += answer;
        ++rows;
      }
    }
  }
  // Both outcomes are exercised.
  EXPECT_GT(lifted, rows / 4);
  EXPECT_LT(lifted, rows);
}

TEST_F(LiftRows, LaterPassWordCombinationMatchesTheConstants) {
  std::printf("seed %lu\n", kSeed);
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(kSeed + 1);
  std::mt19937_64 pick(kSeed + 1);
  for (const std::uint32_t top : {0u, 1u}) {
    SCOPED_TRACE(top == 0 ? "largest primes" : "smallest primes");
    // Passes of 8, 8 and 16 primes (then 1 and 3 for odd batches), as the driver takes them.
    const std::vector<std::uint32_t> batches = {8, 8, 16, 1, 3};
    std::uint32_t offset = top == 0 ? 0 : qov::kDefaultPrimeCount - 40;
    std::vector<std::vector<mpq_class>> monic;
    for (int k = 0; k < 12; ++k)
      monic.push_back(random_row(rng, pick, 150 + 40 * (k % 5), 2 + k % 9));
    std::vector<std::vector<INT>> stored(monic.size());
    std::vector<int> done(monic.size(), 0);
    INT macc{};
    for (std::size_t pass = 0; pass < batches.size(); ++pass) {
      SCOPED_TRACE(testing::Message() << "pass " << pass);
      const Primes primes = use_batch(static_cast<int>(batches[pass]), offset);
      offset += batches[pass];
      if (pass == 0) {
        for (std::size_t i = 0; i < monic.size(); ++i) {
          IntDpol* f = row(monic[i], primes);
          stored[i].resize(monic[i].size());
          done[i] = engine([&] { return qov::primpart(nullptr, stored[i].data(), f, f->nb); });
        }
        macc = zone_int(product(primes));
        continue;
      }
      qov::UpgradeConstants k;
      (void)captured([&] { k = qov::begin_later_pass(&macc, zone_int(product(primes))); });
      ASSERT_NE(k.primes, nullptr); // the word form exists
      for (std::size_t i = 0; i < monic.size(); ++i) {
        if (done[i])
          continue;
        IntDpol* f = row(monic[i], primes);
        std::vector<INT> words = stored[i], constants = stored[i];
        const int a =
            engine([&] { return qov::primpart_upgrade(nullptr, words.data(), f, f->nb, macc, k); });
        const int b = engine([&] {
          return qov::primpart_upgrade(nullptr, constants.data(), f, f->nb, macc, k.b, k.c1, k.c2);
        });
        ASSERT_EQ(a, b) << i;
        for (std::size_t j = 0; j < words.size(); ++j)
          ASSERT_EQ(value_of(words[j]), value_of(constants[j])) << i << " " << j;
        // Coefficient by coefficient, without the row's common denominator.
        std::vector<mpq_class> fractions;
        bool failed = false;
        for (std::size_t j = 0; j < monic[i].size(); ++j) {
          const auto r = residues(monic[i][j], primes);
          LiftRecord rec;
          failed |= engine([&] {
                      return qov::try_upgrade_lift_one(r.data(), &rec, stored[i][j], macc, k.b,
                                                       k.c1, k.c2, false);
                    }) == 0;
          fractions.emplace_back(value_of(rec.num), value_of(rec.den));
          if (!a) {
            EXPECT_EQ(value_of(rec.value), value_of(words[j])) << i << " " << j;
          }
        }
        ASSERT_EQ(a, failed ? 0 : 1) << i;
        if (a) {
          mpz_class l = 1;
          for (const mpq_class& q : fractions)
            mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), q.get_den().get_mpz_t());
          for (std::size_t j = 0; j < words.size(); ++j)
            EXPECT_EQ(value_of(words[j]), fractions[j].get_num() * (l / fractions[j].get_den()));
        }
        stored[i] = words;
        done[i] = a;
      }
    }
  }
}

} // namespace
