// The derived modes' utilities: Thiele's interpolation modulo a prime checked by evaluating the
// fractions it finds, rational functions of a pass lifted over several primes and printed, their
// failure and fatal paths, and digits of big integers reduced modulo the pass's primes against
// GMP.
#include "engine/intlift/param_lift.h"
#include "engine/intlift/print_int.h"

#include "tests/engine/lift_support.h"

#include "olvex/harness.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace lifttest;
using Poly = std::vector<std::uint32_t>; // residues by degree, degree 0 first
using QPoly = std::vector<mpq_class>;    // rationals by degree, degree 0 first

constexpr std::uint32_t kPrime = 4294967291u; // the largest prime of the table

std::uint32_t eval(const Poly& f, std::uint32_t x, std::uint32_t p) {
  std::uint64_t r = 0;
  for (std::size_t i = f.size(); i-- > 0;)
    r = (r * x + f[i]) % p;
  return static_cast<std::uint32_t>(r);
}

mpq_class eval(const QPoly& f, const mpq_class& x) {
  mpq_class r = 0;
  for (std::size_t i = f.size(); i-- > 0;)
    r = r * x + f[i];
  return r;
}

std::uint32_t mulmod(std::uint32_t a, std::uint32_t b, std::uint32_t p) {
  return static_cast<std::uint32_t>(std::uint64_t{a} * b % p);
}

/// The fraction found by internal_param_lift, or none.
struct Found {
  int answer = 0;
  Poly num, den;
};

Found interpolate(const std::vector<std::uint32_t>& points,
                  const std::vector<std::uint32_t>& values, std::uint32_t p) {
  const auto c = static_cast<std::uint32_t>(points.size());
  Poly num(c, 0), den(c, 0);
  std::uint32_t dn = 0, dd = 0;
  Found f;
  f.answer = qov::internal_param_lift(points.data(), values.data(), c, p, num.data(), den.data(),
                                      &dn, &dd);
  if (f.answer) {
    f.num.assign(num.begin(), num.begin() + dn + 1);
    f.den.assign(den.begin(), den.begin() + dd + 1);
  }
  return f;
}

/// Whether found = N / D modulo p at x: found.num(x) * D(x) = N(x) * found.den(x).
bool agrees(const Found& found, const Poly& n, const Poly& d, std::uint32_t x, std::uint32_t p) {
  return mulmod(eval(found.num, x, p), eval(d, x, p), p) ==
         mulmod(eval(n, x, p), eval(found.den, x, p), p);
}

class ParamLift : public LiftFixture {
protected:
  void SetUp() override {
    LiftFixture::SetUp();
    taille_ = qov::g_print<IntBuild>.Qov_int_taille_maxi;
    // Zone blocks of a megabyte from the start, so that no "INCREASE HEAP" line is printed.
    qov::Mark mark;
    qov::save_gc_state<IntBuild>(mark);
    (void)qov::zone_alloc64<IntBuild>(1 << 20);
    qov::restore_gc_state<IntBuild>(mark);
  }
  void TearDown() override {
    qov::g_print<IntBuild>.Qov_int_taille_maxi = taille_;
    Qov_int_param_variable = "z";
    Qov_int_want_denom_coeff_only = 0;
    LiftFixture::TearDown();
  }

  /// A pass of runs * c slots whose run k repeats the k-th prime of the batch.
  static Primes runs_of(std::uint32_t runs, std::uint32_t c) {
    const Primes batch = use_batch(static_cast<int>(runs * c), 0);
    for (std::uint32_t j = 0; j < runs * c; ++j)
      qov::dom_memory<IntBuild>.Primes_ori[j] = batch[j / c];
    return Primes(batch.begin(), batch.begin() + runs);
  }

  /// Points 10, 11, ... of every run and the values of num / den there modulo the run's prime.
  static void sample(const QPoly& num, const QPoly& den, const Primes& run_primes, std::uint32_t c,
                     std::vector<std::uint32_t>& points, std::vector<std::uint32_t>& values) {
    for (std::uint32_t p : run_primes)
      for (std::uint32_t j = 0; j < c; ++j) {
        const mpq_class x(10 + j);
        points.push_back(10 + j);
        values.push_back(residue(eval(num, x) / eval(den, x), p));
      }
  }

  double taille_ = 0;
};

TEST_F(ParamLift, ThieleRecoversXPlusOneOverXMinusTwo) {
  const std::uint32_t p = kPrime;
  const Poly n = {1, 1}, d = {p - 2, 1}; // x + 1, x - 2
  std::vector<std::uint32_t> points, values;
  for (std::uint32_t x = 3; x < 9; ++x) {
    points.push_back(x);
    values.push_back(mulmod(eval(n, x, p), qov::inv_Dom<IntBuild>(eval(d, x, p), p), p));
  }
  qov::g_print<IntBuild>.Qov_int_taille_maxi = 0;
  Found f;
  // Six points: the convergent of step 2 checked by the fifth; "[0]" for the first step.
  EXPECT_EQ(captured([&] { f = interpolate(points, values, p); }), "[0]");
  ASSERT_EQ(f.answer, 1);
  EXPECT_EQ(f.num.size(), 2u);
  EXPECT_EQ(f.den.size(), 2u);
  std::mt19937 rng(42);
  for (int t = 0; t < 50; ++t) {
    const std::uint32_t x = rng() % p;
    EXPECT_TRUE(agrees(f, n, d, x, p)) << "x = " << x;
  }
  EXPECT_EQ(qov::g_print<IntBuild>.Qov_int_taille_maxi, 3.0);
  // One point fewer leaves no step to check that convergent; three points leave no step at all.
  points.pop_back();
  values.pop_back();
  EXPECT_EQ(captured([&] { f = interpolate(points, values, p); }), "[0]");
  EXPECT_EQ(f.answer, 0);
  points.resize(3);
  values.resize(3);
  EXPECT_EQ(captured([&] { f = interpolate(points, values, p); }), "");
  EXPECT_EQ(f.answer, 0);
}

TEST_F(ParamLift, ThieleRecoversRandomFractions) {
  const unsigned seed = 20261218;
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  for (const std::uint32_t p : {kPrime, 4294075199u}) {
    for (int trial = 0; trial < 40; ++trial) {
      const std::uint32_t a = rng() % 5, b = rng() % 5;
      Poly n(a + 1), d(b + 1);
      for (auto& v : n)
        v = rng() % p;
      for (auto& v : d)
        v = rng() % p;
      n[a] = n[a] ? n[a] : 1;
      d[b] = d[b] ? d[b] : 1;
      SCOPED_TRACE("p " + std::to_string(p) + " trial " + std::to_string(trial) + " degrees " +
                   std::to_string(a) + "/" + std::to_string(b));
      // 2 max(a, b) steps at most, each checked by one more point.
      const std::uint32_t c = 2 * std::max(a, b) + 4;
      std::vector<std::uint32_t> points, values;
      while (points.size() < c) {
        const std::uint32_t x = rng() % p;
        if (eval(d, x, p) == 0 || std::find(points.begin(), points.end(), x) != points.end())
          continue;
        points.push_back(x);
        values.push_back(mulmod(eval(n, x, p), qov::inv_Dom<IntBuild>(eval(d, x, p), p), p));
      }
      Found f;
      (void)captured([&] { f = interpolate(points, values, p); });
      ASSERT_EQ(f.answer, 1);
      EXPECT_EQ(f.num.size(), a + 1);
      EXPECT_EQ(f.den.size(), b + 1);
      for (int t = 0; t < 20; ++t) {
        const std::uint32_t x = rng() % p;
        ASSERT_TRUE(agrees(f, n, d, x, p)) << "x = " << x;
      }
    }
  }
}

TEST_F(ParamLift, FractionsLiftedOverSeveralPrimes) {
  const mpz_class big1("12345678901234567"), big2("98765432109876543");
  struct Case {
    QPoly num, den;
    std::uint32_t runs, c;
    const char* name;
    bool denominator_only;
    std::string text;
  };
  const Case cases[] = {
      {{1, 1}, {-2, 1}, 1, 6, "z", false, "(z+1)/(z-2)"},
      {{1, 1}, {-2, 1}, 3, 6, "t", false, "(t+1)/(t-2)"},
      {{1}, {3, 0, 1}, 2, 8, "z", false, "1/(z^2+3)"},
      {{mpq_class(-1, 2), 0, 3}, {1}, 2, 8, "z", false, "3*z^2+(-1/2)"},
      {{0}, {1}, 2, 4, "z", false, "0"},
      // The denominator is printed monic: both parts scaled by 5.
      {{mpq_class(1, 3), 0, 2},
       {7, 1, mpq_class(1, 5)},
       3,
       9,
       "z",
       false,
       "(10*z^2+(5/3))/(z^2+5*z+35)"},
      {{1, 1}, {-2, 1}, 2, 6, "z", true, "z-2"},
      // Coefficients far above the bound of one prime.
      {{-1, big1},
       {mpq_class(big2, 7), 1},
       5,
       7,
       "z",
       false,
       "(" + big1.get_str() + "*z-1)/(z+(" + big2.get_str() + "/7))"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const Primes run_primes = runs_of(k.runs, k.c);
    std::vector<std::uint32_t> points, values;
    sample(k.num, k.den, run_primes, k.c, points, values);
    Qov_int_param_variable = k.name;
    Qov_int_want_denom_coeff_only = k.denominator_only ? 1 : 0;
    int answer = -1;
    std::string progress;
    for (std::uint32_t r = 0; r < k.runs; ++r)
      progress += "[0]";
    EXPECT_EQ(captured([&] { answer = Qov_int_param_lift(points.data(), values.data(), 0); }),
              progress + k.text);
    EXPECT_EQ(answer, 1);
  }
  // The pass's own lifting set-up is back: 1/2 over the pass's slots.
  const Primes pass(qov::g_lift.valid_Primes,
                    qov::g_lift.valid_Primes + qov::g_lift.valid_number_of_primes);
  EXPECT_EQ(pass, Primes(Qov_int_listOfPrimes(), Qov_int_listOfPrimes() + pass.size()));
  const auto half = residues(mpq_class(1, 2), pass);
  EXPECT_EQ(
      captured([&] { qov::display_tab_dom(half.data(), static_cast<std::uint32_t>(half.size())); }),
      "(1/2)");
}

TEST_F(ParamLift, FailuresAndFatalErrors) {
  const QPoly num = {1, 1}, den = {-2, 1};
  {
    SCOPED_TRACE("too few points");
    const Primes run_primes = runs_of(2, 5);
    std::vector<std::uint32_t> points, values;
    sample(num, den, run_primes, 5, points, values);
    int answer = -1;
    EXPECT_EQ(captured([&] { answer = Qov_int_param_lift(points.data(), values.data(), 0); }),
              "[0]NYA");
    EXPECT_EQ(answer, 0);
  }
  {
    SCOPED_TRACE("the pass's distinct primes: runs of one slot");
    (void)use_batch(4, 0);
    const std::vector<std::uint32_t> points = {10, 11, 12, 13}, values = {1, 2, 3, 4};
    int answer = -1;
    EXPECT_EQ(captured([&] { answer = Qov_int_param_lift(points.data(), values.data(), 0); }),
              "NYA");
    EXPECT_EQ(answer, 0);
  }
  struct Fatal {
    const char* what;
    std::vector<std::uint32_t> run_of_slot; // which batch prime each slot holds
    std::vector<std::uint32_t> points;
    const char* error;
  };
  const Fatal fatals[] = {
      {"runs of 3 and 4",
       {0, 0, 0, 1, 1, 1, 1},
       {1, 2, 3, 1, 2, 3, 4},
       "Cas pas fait dans param_lift\n"},
      {"runs of 2, 4 and 2",
       {0, 0, 1, 1, 1, 1, 2, 2},
       {1, 2, 1, 2, 3, 4, 1, 2},
       "Cas pas fait dans param_lift\n"},
      {"a repeated point",
       {0, 0, 0, 0, 0, 0},
       {10, 11, 12, 13, 12, 15},
       "incoherence dans data: 12 = 12\n"},
  };
  for (const Fatal& k : fatals) {
    SCOPED_TRACE(k.what);
    const auto slots = static_cast<std::uint32_t>(k.run_of_slot.size());
    const Primes batch = use_batch(static_cast<int>(slots), 0);
    for (std::uint32_t j = 0; j < slots; ++j)
      qov::dom_memory<IntBuild>.Primes_ori[j] = batch[k.run_of_slot[j]];
    const std::vector<std::uint32_t> values(slots, 5);
    olvex::CallResult r;
    (void)captured([&] {
      r = olvex::call_direct([&] { (void)Qov_int_param_lift(k.points.data(), values.data(), 0); });
    });
    ASSERT_TRUE(r.raised);
    EXPECT_NE(r.error.find(k.error), std::string::npos) << r.error;
  }
}

/// The digits of |v| in base radix, least significant first, each in the low half of a slot
/// whose high half holds noise (which the conversion ignores).
std::vector<std::uint64_t> digits_of(mpz_class v, std::uint32_t radix, std::mt19937& rng) {
  std::vector<std::uint64_t> out;
  v = abs(v);
  while (v != 0) {
    const std::uint64_t d = mpz_fdiv_q_ui(v.get_mpz_t(), v.get_mpz_t(), radix);
    out.push_back(d | std::uint64_t{rng()} << 32);
  }
  return out;
}

TEST_F(ParamLift, DigitsReducedModuloThePassPrimesAgainstGmp) {
  const unsigned seed = 7;
  std::printf("seed %u\n", seed);
  std::mt19937 rng(seed);
  gmp_randclass gmp(gmp_randinit_default);
  gmp.seed(seed);
  // Radix changes from call to call, and the same radix over another pass's primes.
  const std::uint32_t radices[] = {1u << 30, 1000000000u, 1u << 30, 7u, 2147483647u, 1u << 30};
  const std::uint32_t offsets[] = {0, 0, 0, 9, 9, 123};
  for (std::size_t step = 0; step < std::size(radices); ++step) {
    const Primes primes = use_batch(5, offsets[step]);
    for (int t = 0; t < 20; ++t) {
      const std::uint32_t radix = radices[step];
      mpz_class v = gmp.get_z_bits(rng() % 700);
      if (t % 2)
        v = -v;
      const std::vector<std::uint64_t> digits = digits_of(v, radix, rng);
      const auto count = static_cast<std::int32_t>(digits.size());
      SCOPED_TRACE("radix " + std::to_string(radix) + " value " + v.get_str());
      std::vector<std::uint32_t> got(primes.size(), 1);
      Qov_int_convert_from_ntl_int(digits.data(), v < 0 ? -count : count, got.data(),
                                   static_cast<std::int32_t>(radix), 0, 0);
      for (std::size_t k = 0; k < primes.size(); ++k)
        EXPECT_EQ(got[k], mpz_fdiv_ui(v.get_mpz_t(), primes[k])) << "prime " << primes[k];
    }
  }
  // No digits: zero.
  const Primes primes = use_batch(3, 0);
  std::vector<std::uint32_t> zero(primes.size(), 1);
  Qov_int_convert_from_ntl_int(nullptr, 0, zero.data(), 10, 0, 0);
  EXPECT_EQ(zero, std::vector<std::uint32_t>(primes.size(), 0));
  for (const std::int32_t radix : {0, -5}) {
    SCOPED_TRACE(radix);
    std::vector<std::uint32_t> got(primes.size());
    const std::uint64_t digit = 1;
    const auto r = olvex::call_direct(
        [&] { Qov_int_convert_from_ntl_int(&digit, 1, got.data(), radix, 0, 0); });
    ASSERT_TRUE(r.raised);
    const std::string text = "radix=" + std::to_string(static_cast<std::uint32_t>(radix)) + "\n";
    EXPECT_NE(r.error.find(text), std::string::npos) << r.error;
  }
}

} // namespace
