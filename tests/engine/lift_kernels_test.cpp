// The lifting's limb kernels against plain versions: the remainder sequence against one division
// per step on GMP integers, the flat Chinese sum against products summed in GMP, the remainders
// without divisions against GMP's.
#include "engine/intlift/lift_kernels.h"

#include "engine/core/default_primes.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using qov::lk::Limb;

/// The plain sequence: (r0, r1, t0, t1) := (r1, r0 mod r1, t1, t0 - q t1) until r1 < thr, as
/// the reconstruction first did it (one step even when r1 is small but 1 is not).
struct Plain {
  bool not_coprime = false;
  mpz_class r, t;
};
Plain plain_sequence(const mpz_class& m, const mpz_class& v, const mpz_class& thr) {
  mpz_class r0 = m, r1 = v, t0 = 0, t1 = 1;
  Plain out;
  if (!(r1 < thr && 1 < thr)) {
    do {
      if (r1 == 0) {
        out.not_coprime = true;
        return out;
      }
      mpz_class q, r;
      mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), r0.get_mpz_t(), r1.get_mpz_t());
      mpz_class t = t0 - q * t1;
      r0 = r1;
      r1 = r;
      t0 = t1;
      t1 = t;
    } while (!(r1 < thr));
  }
  out.r = r1;
  out.t = t1;
  return out;
}

std::vector<Limb> limbs(const mpz_class& x) {
  std::vector<Limb> out(mpz_size(x.get_mpz_t()) + 1, 0);
  for (std::size_t k = 0; k < mpz_size(x.get_mpz_t()); ++k)
    out[k] = mpz_getlimbn(x.get_mpz_t(), static_cast<mp_size_t>(k));
  return out;
}

mpz_class value(const Limb* d, mp_size_t n) {
  mpz_class x;
  mpz_import(x.get_mpz_t(), static_cast<std::size_t>(n), -1, sizeof(Limb), 0, 0, d);
  return x;
}

/// The n low limbs of z >= 0, zero padded.
std::vector<Limb> limbs_of(const mpz_class& z, mp_size_t n) {
  std::vector<Limb> d(static_cast<std::size_t>(n), 0);
  mpz_export(d.data(), nullptr, -1, sizeof(Limb), 0, 0, z.get_mpz_t());
  return d;
}

/// A value of n limbs: random below, the given leading limb.
mpz_class random_value(std::mt19937_64& rng, mp_size_t n, Limb top) {
  std::vector<Limb> d(static_cast<std::size_t>(n));
  for (auto& l : d)
    l = rng();
  d.back() = top;
  return value(d.data(), n);
}

void check(const mpz_class& m, const mpz_class& v, const mpz_class& thr) {
  const auto ml = limbs(m), vl = limbs(v), tl = limbs(thr);
  const auto mn = static_cast<mp_size_t>(mpz_size(m.get_mpz_t()));
  // Each buffer exactly as long as the kernel may use, so the address sanitizer sees overruns.
  std::vector<std::vector<Limb>> buffers(7);
  qov::lk::EuclidWork work;
  for (int k = 0; k < 7; ++k) {
    buffers[k].resize(static_cast<std::size_t>(qov::lk::EuclidWork::room(mn)));
    work.buffer[k] = buffers[k].data();
  }
  const qov::lk::EuclidEnd e = qov::lk::remainder_sequence(
      ml.data(), mn, vl.data(), static_cast<mp_size_t>(mpz_size(v.get_mpz_t())), tl.data(),
      static_cast<mp_size_t>(mpz_size(thr.get_mpz_t())), work);
  const Plain p = plain_sequence(m, v, thr);
  ASSERT_EQ(e.not_coprime, p.not_coprime);
  if (p.not_coprime)
    return;
  EXPECT_EQ(value(e.r, e.rn), p.r);
  mpz_class t = value(e.t, e.tn);
  if (e.t_negative)
    t = -t;
  EXPECT_EQ(t, p.t);
}

mpz_class random_below_bits(gmp_randclass& rng, unsigned bits) {
  return rng.get_z_bits(bits);
}

TEST(LiftKernels, RemainderSequenceMatchesOneDivisionPerStep) {
  constexpr unsigned long kSeed = 20261218;
  std::printf("seed %lu\n", kSeed);
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(kSeed);
  // Moduli of 1 to 70 limbs (the largest later pass: 128 primes of 32 bits, and beyond),
  // thresholds from 0 to above the modulus, powers of two (later passes) and arbitrary (B).
  const unsigned sizes[] = {1, 2, 30, 62, 63, 64, 65, 127, 128, 129, 256, 500, 1024, 2048, 4480};
  for (const unsigned bits : sizes) {
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(testing::Message() << bits << " bits, round " << round);
      mpz_class m = random_below_bits(rng, bits);
      mpz_setbit(m.get_mpz_t(), bits - 1);
      const mpz_class v = rng.get_z_range(m);
      mpz_class thr;
      switch (round % 5) {
      case 0:
        mpz_sqrt(thr.get_mpz_t(), mpz_class(m / 2).get_mpz_t());
        break;
      case 1:
        mpz_ui_pow_ui(thr.get_mpz_t(), 2, 64 * (1 + round % 7));
        break;
      case 2:
        thr = rng.get_z_range(m) + 1;
        break;
      case 3:
        thr = round % 2 ? mpz_class(0) : mpz_class(1);
        break;
      default:
        thr = m + rng.get_z_bits(70);
        break;
      }
      check(m, v, thr);
    }
  }
}

TEST(LiftKernels, RemainderSequenceChosenQuotients) {
  // m / v with the given partial quotients: the Lehmer steps take quotients 0 to 3 by
  // subtraction and check the second bound's by one product, which overflows for the large ones.
  struct Case {
    std::vector<unsigned long> quotients;
  };
  const unsigned long big = 1UL << 61, mid = 1UL << 31;
  const Case cases[] = {
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
      {{2, 3, 4, 3, 2, 4, 4, 3, 2, 2, 3, 3, 4, 4, 2, 3, 4, 5, 3, 2, 4, 3, 2, 2, 3, 4, 3, 2, 4, 3,
        2, 3, 4, 3, 2, 4, 4, 3, 2, 2, 3, 3, 4, 4, 2, 3, 4, 5, 3, 2, 4, 3, 2, 2, 3, 4, 3, 2, 4, 3}},
      {{3, mid, 1, 2, big, 3, 1, 4, mid, 1, 1, big, 2, 1, 3, 1, 1, 1, 2, mid, 4, 1, 3, 2, big}},
      {{big, big, 1, big, 2, big, 3, big, 4, big, 1, 1, big, big}},
  };
  for (const Case& c : cases) {
    // The continued fraction [q_1; q_2, ..., q_k] from the last quotient back.
    mpz_class num = c.quotients.back(), den = 1;
    for (std::size_t k = c.quotients.size() - 1; k-- > 0;) {
      const mpz_class next = mpz_class(c.quotients[k]) * num + den;
      den = num;
      num = next;
    }
    for (const unsigned shift : {0U, 64U, 128U}) {
      SCOPED_TRACE(testing::Message() << c.quotients.size() << " quotients, threshold 2^" << shift);
      mpz_class thr;
      mpz_ui_pow_ui(thr.get_mpz_t(), 2, shift);
      check(num, den, thr);
      check(num, den, thr + 12345);
    }
  }
}

TEST(LiftKernels, RemainderSequenceEdgeValues) {
  struct Case {
    const char* m;
    const char* v;
    const char* thr;
  };
  const Case cases[] = {
      {"7", "0", "3"},                                       // 0 is small: nothing to do
      {"7", "0", "1"},                                       // 0 not small enough: not coprime
      {"12", "8", "2"},                                      // gcd 4: reaches 0
      {"4294967291", "1", "65536"},                          // 1 at once
      {"4294967291", "4294967290", "65536"},                 // -1
      {"340282366920938463463374607431768211297", "1", "0"}, // nothing is small
      {"18446744073709551557", "9223372036854775807", "4294967296"},
      {"115792089237316195423570985008687907853269984665640564039457584007913129639747",
       "57896044618658097711785492504343953926634992332820282019728792003956564819968",
       "340282366920938463463374607431768211456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m << " " << c.v << " " << c.thr);
    check(mpz_class(c.m), mpz_class(c.v), mpz_class(c.thr));
  }
}

TEST(LiftKernels, WordRemainderByReciprocalIsTheRemainder) {
  std::mt19937_64 rng(20261218);
  // 2, 3, 65521, the smallest and the largest word primes of the table, the largest 32-bit value.
  const std::uint32_t divisors[] = {
      2,          3, 65521, qov::Qov_Default_Primes32.front(), qov::Qov_Default_Primes32.back(),
      4294967295u};
  for (const std::uint32_t p : divisors) {
    SCOPED_TRACE(p);
    const std::uint64_t m = qov::lk::word_reciprocal(p);
    std::vector<std::uint64_t> xs = {0,
                                     1,
                                     p - 1u,
                                     p,
                                     std::uint64_t{p} * p - 1,
                                     ~std::uint64_t{0},
                                     ~std::uint64_t{0} - p,
                                     std::uint64_t{p - 1u} * (p - 1u)};
    for (int k = 0; k < 1000; ++k)
      xs.push_back(rng());
    for (const std::uint64_t x : xs)
      ASSERT_EQ(qov::lk::mod_word(x, p, m), x % p) << x;
  }
}

TEST(LiftKernels, FlatSumIsTheSumOfProducts) {
  std::mt19937_64 rng(20261218);
  for (const std::uint32_t n : {1u, 2u, 3u, 8u, 128u}) {
    const mp_size_t stride = n; // any width: the kernel only adds
    std::vector<Limb> table(static_cast<std::size_t>(n * stride));
    std::vector<std::uint32_t> r(n);
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(testing::Message() << n << " entries, round " << round);
      mpz_class expect = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        for (mp_size_t k = 0; k < stride; ++k)
          table[i * stride + k] = round == 0 ? ~Limb{0} : rng();
        r[i] = round == 0 ? 0xFFFFFFFFu : (round == 1 ? 0u : static_cast<std::uint32_t>(rng()));
        expect += value(&table[i * stride], stride) * r[i];
      }
      std::vector<Limb> out(static_cast<std::size_t>(stride + 1));
      const mp_size_t got = qov::lk::flat_sum(out.data(), r.data(), table.data(), n, stride);
      EXPECT_EQ(value(out.data(), got), expect);
    }
  }
}

TEST(LiftKernels, LimbRemainderByPowersIsTheRemainder) {
  std::mt19937_64 rng(20261218);
  // The smallest and the largest word primes of the table, and 2, 3, 65521 as extremes.
  const std::uint32_t primes[] = {2, 3, 65521, qov::Qov_Default_Primes32.front(),
                                  qov::Qov_Default_Primes32.back()};
  constexpr mp_size_t room = 70;
  for (const std::uint32_t p : primes) {
    const std::uint64_t m = qov::lk::word_reciprocal(p);
    std::vector<std::uint32_t> powers(room);
    qov::lk::limb_powers(powers.data(), room, p, m);
    for (const mp_size_t n : {mp_size_t{0}, mp_size_t{1}, mp_size_t{2}, mp_size_t{3}, mp_size_t{8},
                              mp_size_t{17}, room}) {
      for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << p << ", " << n << " limbs, round " << round);
        std::vector<Limb> x(static_cast<std::size_t>(n) + 1);
        for (mp_size_t j = 0; j < n; ++j)
          x[j] = round == 0 ? ~Limb{0} : (round == 1 ? Limb{p} * (j + 1) : rng());
        const mpz_class plain = value(x.data(), n) % p;
        EXPECT_EQ(qov::lk::mod_limbs(x.data(), n, p, m, powers.data()), plain.get_ui());
      }
    }
  }
}

TEST(LiftKernels, ShortQuotientRemainderIsTheRemainder) {
  std::mt19937_64 rng(20261218);
  auto random_limbs = [&](mp_size_t n, Limb top) { return random_value(rng, n, top); };
  const mpz_class two48 = mpz_class(1) << 48;
  for (const mp_size_t mn : {mp_size_t{2}, mp_size_t{3}, mp_size_t{9}}) {
    // Moduli with the smallest and the largest leading limb, a random one, and the product of
    // table primes (the moduli of the lifting).
    std::vector<mpz_class> moduli = {random_limbs(mn, 1), random_limbs(mn, ~Limb{0}),
                                     random_limbs(mn, rng() | 1)};
    mpz_class product = 1;
    const auto bits = static_cast<std::size_t>(64 * (mn - 1));
    for (std::size_t i = 0; mpz_sizeinbase(product.get_mpz_t(), 2) <= bits; ++i)
      product *= i % 2 == 0 ? qov::Qov_Default_Primes32.front() : qov::Qov_Default_Primes32.back();
    moduli.push_back(product);
    for (const mpz_class& m : moduli) {
      const mp_size_t m_n = static_cast<mp_size_t>(mpz_size(m.get_mpz_t()));
      const std::vector<Limb> md = limbs_of(m, m_n);
      const mpz_class quotients[] = {
          1,         2,     mpz_class(1) << 32,  two48 - 2,
          two48 - 1, two48, mpz_class(~Limb{0}), mpz_class(Limb{rng() >> 20})};
      for (const mpz_class& q : quotients) {
        for (const mpz_class& r : {mpz_class(0), mpz_class(m - 1), mpz_class(m / 3)}) {
          SCOPED_TRACE(testing::Message()
                       << m_n << " limbs, leading " << md.back() << ", q " << q << ", r " << r);
          const mpz_class x = q * m + r;
          const auto xn = static_cast<mp_size_t>(mpz_size(x.get_mpz_t()));
          ASSERT_LE(xn, m_n + 1);
          std::vector<Limb> xd = limbs_of(x, xn);
          std::vector<Limb> out(static_cast<std::size_t>(m_n));
          const mp_size_t got =
              qov::lk::mod_short_quotient(out.data(), xd.data(), xn, md.data(), m_n);
          if (got < 0) {
            EXPECT_GE(q, two48 - 1); // only an estimate of 2^48 or more gives up
            continue;
          }
          EXPECT_LT(q, two48 + 1);
          EXPECT_EQ(value(out.data(), got), r);
          // In place, as the lifting's reductions use it.
          const mp_size_t again =
              qov::lk::mod_short_quotient(xd.data(), xd.data(), xn, md.data(), m_n);
          EXPECT_EQ(value(xd.data(), again), r);
        }
      }
    }
  }
}

TEST(LiftKernels, PreparedDivisorRemainderIsTheRemainder) {
  // Against GMP's remainder: moduli of 2 to 9 limbs (leading limb 1, all ones, random, products
  // of the smallest and of the largest table primes), quotients of 0 to 5 limbs with runs of
  // all-ones limbs (the estimate's corrections), remainders 0, m - 1 and random.
  std::mt19937_64 rng(20261218);
  std::printf("seed %d\n", 20261218);
  auto random_limbs = [&](mp_size_t n, Limb top) { return random_value(rng, n, top); };
  for (const mp_size_t mn : {mp_size_t{2}, mp_size_t{3}, mp_size_t{4}, mp_size_t{9}}) {
    std::vector<mpz_class> moduli = {random_limbs(mn, 1), random_limbs(mn, ~Limb{0}),
                                     random_limbs(mn, rng() | 1),
                                     (mpz_class(1) << (64 * mn - 1)) + 1};
    for (const std::uint32_t p :
         {qov::Qov_Default_Primes32.front(), qov::Qov_Default_Primes32.back()}) {
      mpz_class product = 1;
      while (static_cast<mp_size_t>(mpz_size(product.get_mpz_t())) < mn)
        product *= p;
      moduli.push_back(product);
    }
    for (const mpz_class& m : moduli) {
      const auto m_n = static_cast<mp_size_t>(mpz_size(m.get_mpz_t()));
      const std::vector<Limb> md = limbs_of(m, m_n);
      std::vector<Limb> d(static_cast<std::size_t>(m_n));
      const unsigned shift = qov::lk::prepare_divisor(d.data(), md.data(), m_n);
      for (int qlimbs = 0; qlimbs <= 5; ++qlimbs) {
        for (const int pattern : {0, 1, 2}) {
          mpz_class q = 0;
          for (int k = 0; k < qlimbs; ++k)
            q = (q << 64) + (pattern == 0   ? mpz_class(rng())
                             : pattern == 1 ? mpz_class(~Limb{0})
                                            : mpz_class(1));
          for (const mpz_class& r : {mpz_class(0), mpz_class(m - 1), mpz_class(m / 3 + rng())}) {
            const mpz_class rr = r % m;
            SCOPED_TRACE(testing::Message() << m_n << " limbs, leading " << md.back() << ", "
                                            << qlimbs << " quotient limbs, pattern " << pattern);
            const mpz_class x = q * m + rr;
            const auto xn = std::max(static_cast<mp_size_t>(mpz_size(x.get_mpz_t())), m_n);
            const std::vector<Limb> xd = limbs_of(x, xn);
            // Exactly as long as the kernel may use, so the address sanitizer sees overruns.
            std::vector<Limb> work(static_cast<std::size_t>(xn + 1)),
                out(static_cast<std::size_t>(m_n));
            const mp_size_t got =
                qov::lk::mod_prepared(out.data(), work.data(), xd.data(), xn, d.data(), m_n, shift);
            EXPECT_EQ(value(out.data(), got), rr);
          }
        }
      }
    }
  }
}

} // namespace
