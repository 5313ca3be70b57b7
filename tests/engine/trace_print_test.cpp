// Trace printers against golden strings: monomials, raw and lifted residue vectors, engine
// polynomials (raw, lifted, secure, with a coefficient that does not lift), big-integer
// polynomials, univariate polynomials and the zone locator.
#include "call_qov.h"
#include "engine/core/trace_print.h"
#include "engine/intlift/print_int.h"

#include "tests/engine/lift_support.h"

#include <cstdio>

namespace {

using namespace lifttest;
using qov::ModpBuild;

// The printers read process-wide switches in g_print, so each test starts with the bad-output flag
// cleared and ends with the raw switch as it was found. RawForm and ResidueVectors rely on this:
// they turn raw output on and do not turn it off themselves.
class TracePrint : public LiftFixture {
protected:
  void SetUp() override {
    LiftFixture::SetUp();
    raw_ = qov::g_print<IntBuild>.Qov_want_raw_output;
    qov::g_print<IntBuild>.want_output_is_bad = 0;
  }
  void TearDown() override {
    qov::g_print<IntBuild>.Qov_want_raw_output = raw_;
    qov::g_print<IntBuild>.want_output_is_bad = 0;
    LiftFixture::TearDown();
  }
  // The id belongs to the polynomial object, so the expected prefix is built from the object and
  // not written as a fixed number.
  static std::string header(const IntDpol* f) { return "f" + std::to_string(f->id) + " = "; }
  std::int32_t raw_ = 0;
};

TEST_F(TracePrint, Monomials) {
  struct Case {
    std::vector<std::uint32_t> slots; // x1, x2, x3, homogenising slot
    const char* text;
  };
  // Slots with exponent 0 are skipped and exponent 1 is not written, so {3, 1, 1, 1} gives
  // x1^3*x2*x3*?. The fourth slot has no name and shows as "?", and a monomial with all slots 0
  // prints "1".
  const Case cases[] = {
      {{1, 0, 2, 0}, "x1*x3^2"},      {{0, 0, 0, 0}, "1"},
      {{0, 0, 0, 2}, "?^2"},          {{0, 1, 0, 0}, "x2"},
      {{3, 1, 1, 1}, "x1^3*x2*x3*?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    qov::Expos<IntBuild>* m = monomial(c.slots);
    EXPECT_EQ(captured([&] { qov::see_Expos<IntBuild>(m); }), c.text);
    EXPECT_EQ(captured([&] { qov::see_Expos2<IntBuild>(m->words(), false); }), c.text);
  }
  EXPECT_EQ(captured([] { qov::see_Expos<IntBuild>(nullptr); }), "1");
  // A missing name prints as "?".
  const char* kept = qov::g_interface<IntBuild>.Liste_variables[1];
  // Entry 1 names the second slot, so {0, 2, 1, 0} turns from x2^2*x3 into ?^2*x3. The table is
  // shared, hence the restore below; EXPECT_EQ does not leave the test on failure, so that line is
  // still reached.
  qov::g_interface<IntBuild>.Liste_variables[1] = nullptr;
  qov::Expos<IntBuild>* m = monomial({0, 2, 1, 0});
  EXPECT_EQ(captured([&] { qov::see_Expos<IntBuild>(m); }), "?^2*x3");
  qov::g_interface<IntBuild>.Liste_variables[1] = kept;
}

TEST_F(TracePrint, MonomialsOfThePrimeFieldBuild) {
  // The tables, quiet switch and variable names are selected by the build argument, so they are
  // set up here for ModpBuild before any exponent is stored.
  qov::make_slot_tables<ModpBuild>();
  qov::hooks::want_quiet<ModpBuild> = 1;
  static char a[] = "a", b[] = "b";
  static char* names[] = {a, b};
  qov::reset_expos<ModpBuild>(0, 2, names);
  qov::ExpoWord w[1] = {};
  // The arguments are the exponent, then the slot: exponent 2 in slot 0 and 1 in slot 1 give
  // a^2*b.
  qov::ranger_Expos<ModpBuild>(w, 2, 0);
  qov::ranger_Expos<ModpBuild>(w, 1, 1);
  EXPECT_EQ(captured([&] { qov::see_Expos2<ModpBuild>(w, false); }), "a^2*b");
  // The result tells whether anything was written: a coefficient 1 is left out and gives false,
  // while 7 is printed and gives true.
  EXPECT_TRUE(captured([] { EXPECT_FALSE(qov::see_Dom<ModpBuild>(1)); }).empty());
  EXPECT_EQ(captured([] { EXPECT_TRUE(qov::see_Dom<ModpBuild>(7)); }), "7");
}

/// 3*x1 - x2 + 1/2 with the constant's homogenising slot 0.
IntDpol* example(const Primes& primes, const mpq_class& middle = -1) {
  // Only the coefficient of x2 varies, so a caller can pass a value that does not lift while both
  // neighbours still do.
  return LiftFixture::row({3, middle, mpq_class(1, 2)}, primes,
                          {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}});
}

TEST_F(TracePrint, LiftedPolynomial) {
  const Primes primes = use_batch(2, 0);
  IntDpol* f = example(primes);
  // A coefficient -1 becomes " -" with a leading space, while -7 below is written "-7" without
  // one. Fractions stand in parentheses after a plus, and a constant term keeps its "*1".
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(f); }), header(f) + "3*x1 -x2+(1/2)*1");
  EXPECT_EQ(qov::g_print<IntBuild>.want_output_is_bad, 0);
  IntDpol* g = row({1, mpq_class(-2, 3), 5, -7}, primes,
                   {{2, 0, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}});
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(g); }), header(g) + "x1^2+(-2/3)*x1*x2+5*x3-7*1");
  IntDpol* empty = row({}, primes);
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(empty); }), header(empty) + "0");
  // Lifting left nothing in zone Z1 and engine mode is off again.
  EXPECT_FALSE(qov::in_engine_mode<IntBuild>());
}

TEST_F(TracePrint, CoefficientThatDoesNotLift) {
  const Primes primes = use_batch(2, 0);
  // Seven times the lift bound is out of reach for the two primes. Only this term becomes NYA; the
  // others print as usual, and the flag records that the text is incomplete.
  IntDpol* f = example(primes, mpq_class(value_of(qov::g_lift.bound) * 7));
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(f); }), header(f) + "3*x1+NYA*x2+(1/2)*1");
  EXPECT_EQ(qov::g_print<IntBuild>.want_output_is_bad, 1);
}

TEST_F(TracePrint, SecureForm) {
  const Primes primes = use_batch(2, 0);
  qov::g_interface<IntBuild>.want_secure = 1;
  IntDpol* f = example(primes);
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(f); }), header(f) + "3*x1 -x2+(1/2)*1");
  IntDpol* g = row({mpq_class(2, 3), 1}, primes, {{1, 0, 0, 0}, {0, 1, 0, 0}});
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(g); }), header(g) + "(2/3)*x1+x2");
  // Checked before the polynomial that does not lift is printed, since that one raises the flag.
  EXPECT_EQ(qov::g_print<IntBuild>.want_output_is_bad, 0);
  IntDpol* bad = example(primes, mpq_class(value_of(qov::g_lift.bound) * 7));
  // In secure form one failing coefficient replaces the whole polynomial by NYA, where the plain
  // form would still show 3*x1 and (1/2)*1.
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(bad); }), header(bad) + "NYA");
  EXPECT_EQ(qov::g_print<IntBuild>.want_output_is_bad, 1);
}

TEST_F(TracePrint, RawForm) {
  qov::g_print<IntBuild>.Qov_want_raw_output = 1;
  const Primes two = use_batch(2, 0);
  IntDpol* f = example(two);
  const auto r = [&](const mpq_class& q, int k) { return std::to_string(residue(q, two[k])); };
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(f); }),
            header(f) + "<3 3>*x1+<" + r(-1, 0) + " " + r(-1, 1) + ">*x2+<" +
                r(mpq_class(1, 2), 0) + " " + r(mpq_class(1, 2), 1) + ">*1");
  const Primes one = use_batch(1, 0);
  IntDpol* g = row({1, -1}, one, {{1, 0, 0, 0}, {0, 0, 0, 0}});
  // With a single prime the residue is written without angle brackets. Nothing is lifted, so 1
  // stays visible as "1*x1" and -1 appears as p - 1 = 4294967290.
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(g); }), header(g) + "1*x1+4294967290*1");
}

TEST_F(TracePrint, ResidueVectors) {
  const Primes primes = use_batch(2, 0);
  struct Case {
    mpq_class value;
    const char* text;
  };
  const mpq_class nya(value_of(qov::g_lift.bound) * 7);
  for (const Case& c :
       {Case{mpq_class(1, 2), "(1/2)"}, Case{-3, "-3"}, Case{nya, "NYA"}, Case{0, "0"}}) {
    const auto v = residues(c.value, primes);
    EXPECT_EQ(captured([&] { Qov_int_display_tab_Dom(v.data(), 2); }), c.text);
  }
  qov::g_print<IntBuild>.Qov_want_raw_output = 1;
  const std::uint32_t raw[] = {5, 7};
  // This printer puts a blank after the last residue too, unlike the "<3 3>" form inside a
  // polynomial.
  EXPECT_EQ(captured([&] { Qov_int_display_tab_Dom(raw, 2); }), "<5 7 >");
  // Unlike the prime-field build, this one writes a coefficient 1 and returns true, here with raw
  // output on.
  EXPECT_EQ(captured([&] { EXPECT_TRUE(qov::see_Dom<IntBuild>(1)); }), "1");
}

TEST_F(TracePrint, BigIntegerPolynomials) {
  const std::vector<mpz_class> coefs = {2, -1, 1, -5, mpz_class("123456789012345678901234567890")};
  const std::vector<std::vector<std::uint32_t>> exps = {
      {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
  qov::DpolInt* f = engine([] { return qov::new_dpol_int(5); });
  for (std::uint32_t t = 0; t < 5; ++t) {
    f->coefs()[t] = zone_int(coefs[t]);
    f->monomials[t] = monomial(exps[t]);
  }
  // These coefficients are already integers, so the 30-digit one prints in full without any
  // lifting; the signs follow the same spacing as the lifted printer.
  EXPECT_EQ(captured([&] { see_Dpol_INT(reinterpret_cast<sQov_Dpol*>(f)); }),
            "2*x1 -x2+x3-5*1+123456789012345678901234567890*?");
  qov::DpolInt* empty = engine([] { return qov::new_dpol_int(0); });
  EXPECT_EQ(captured([&] { see_Dpol_INT(reinterpret_cast<sQov_Dpol*>(empty)); }), "0");
}

/// Coefficients by degree (degree 0 first) as residue vectors at stride degree + 1.
std::vector<std::uint32_t> univariate(const std::vector<mpq_class>& by_degree,
                                      const Primes& primes) {
  // For {3, -1/2, 1} and two primes the stride is 3: the residues of -1/2 lie at index 1 for the
  // first prime and at 1 + 3 = 4 for the second.
  const std::size_t stride = by_degree.size();
  std::vector<std::uint32_t> out(stride * primes.size());
  for (std::size_t i = 0; i < stride; ++i)
    for (std::size_t k = 0; k < primes.size(); ++k)
      out[i + k * stride] = residue(by_degree[i], primes[k]);
  return out;
}

TEST_F(TracePrint, UnivariatePolynomials) {
  const Primes primes = use_batch(2, 0);
  const mpq_class nya(value_of(qov::g_lift.bound) * 7);
  struct Case {
    std::vector<mpq_class> by_degree;
    bool with_monomial;
    const char* text;
  };
  // Terms run from the highest degree down and zero coefficients are skipped. Without a monomial
  // the constant stands bare, as in "+3"; with one, every term is multiplied by it, giving
  // "+3*x1".
  const Case cases[] = {
      {{3, mpq_class(-1, 2), 1}, false, "T^2+(-1/2)*T+3"},
      {{-1, 2, 0, -1}, false, "-T^3+2*T-1"},
      {{1, 1}, false, "T+1"},
      {{3, 0, 1}, true, "T^2*x1+3*x1"},
      {{0, nya, 5}, false, "5*T^2+NYA*T"},
      {{mpq_class(2, 5)}, true, "(2/5)*x1"},
  };
  qov::Expos<IntBuild>* x1 = monomial({1, 0, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = univariate(c.by_degree, primes);
    const auto degree = static_cast<std::uint32_t>(c.by_degree.size() - 1);
    EXPECT_EQ(captured([&] {
                qov::display_univ(v.data(), degree, degree + 1, 2, "T",
                                  c.with_monomial ? x1 : nullptr);
              }),
              c.text);
    // The exported C entry of the same name prints the same.
    EXPECT_EQ(captured([&] {
                ::display_univ(v.data(), degree, degree + 1, 2, "T",
                               c.with_monomial ? reinterpret_cast<Expos>(x1) : nullptr);
              }),
              c.text);
  }
}

TEST_F(TracePrint, UnivariateCoefficientDivisibleByTheFirstPrime) {
  const Primes primes = use_batch(8, 0);
  // This coefficient is 0 modulo the first prime but not zero itself, so v[1] is 0 while v[4] is
  // not. A printer that judged a term by its first residue alone would drop it.
  const mpq_class first_prime(primes[0]);
  const auto v = univariate({0, first_prime, 1}, primes);
  EXPECT_EQ(captured([&] { qov::display_univ(v.data(), 2, 3, 8, "T", nullptr); }),
            "T^2+" + first_prime.get_str() + "*T");
}

TEST_F(TracePrint, SizeStatisticsOfPrintedFractions) {
  const Primes primes = use_batch(8, 0);
  // Cleared so that the maximum checked below comes from this print alone.
  qov::g_print<IntBuild>.Qov_int_taille_maxi = 0;
  // 2^70 is not divisible by 3, so the fraction is already in lowest terms and its numerator is
  // the largest integer printed.
  const mpq_class q(mpz_class(1) << 70, 3);
  IntDpol* f = row({1, q}, primes, {{1, 0, 0, 0}, {0, 0, 0, 0}});
  EXPECT_EQ(captured([&] { Qov_int_see_Dpol(f); }),
            header(f) + "x1+(" + q.get_num().get_str() + "/3)*1");
  EXPECT_DOUBLE_EQ(qov::g_print<IntBuild>.Qov_int_taille_maxi,
                   qov::estime_log_int(zone_int(q.get_num())));
  EXPECT_EQ(qov::g_print<IntBuild>.Qov_int_local_taille_maxi,
            qov::g_print<IntBuild>.Qov_int_taille_maxi);
}

TEST_F(TracePrint, ZoneLocator) {
  void* p = qov::zone_alloc64<IntBuild>(64);
  const std::string found = qov::kPoolDebugCompiled && qov::pool_debug_objects()
                                ? "" // separately allocated objects lie in no block
                                : "find pointer in zone Z1 at slot 1 ";
  EXPECT_EQ(captured([&] { Qov_int_rechercher_pointer(p); }), found + " [Z1 Z2 Z3]\n");
  std::string swapped;
  // The capture runs inside the callback because the exchange of Z1 and Z3 holds only there. A
  // null pointer lies in no block, so the zone list is the whole output.
  qov::in_zone3<IntBuild>([&] { swapped = captured([] { Qov_int_rechercher_pointer(nullptr); }); });
  EXPECT_EQ(swapped, " [Z3 Z2 Z1]\n");
}

} // namespace
