// The integer layer: the host transfer format against GMP, sizes and signs, residues of decimal
// text, the size estimate, engine mode allocating in the zones, and the sliding copies.
#include "engine/core/engine_state.h"
#include "engine/core/int_layer.h"

#include "engine/base/glue.h"
#include "engine/base/gmp_alloc.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"
#include "olvex/harness.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using qov::INT;
using qov::IntBuild;
using Words = std::vector<std::int32_t>;

/// GMP's value of INT x.
mpz_class value_of(const INT& x) {
  mpz_class v;
  mpz_set(v.get_mpz_t(), &x);
  return v;
}

/// An INT with the value text, in whatever memory GMP uses now.
INT make(const char* text) {
  INT x;
  mpz_init_set_str(&x, text, 10);
  return x;
}

/// Every test runs with zone tables, in engine mode, and gives the memory back afterwards.
class IntLayer : public testing::Test {
protected:
  void SetUp() override {
    qov::make_slot_tables<IntBuild>();
    qov::engine_enter<IntBuild>();
  }
  void TearDown() override {
    qov::engine_exit<IntBuild>();
    qov::reset_all_memory();
  }
};

TEST_F(IntLayer, ExportWritesSignMagnitudeAndPadding) {
  struct Case {
    const char* value;
    std::uint32_t width;
    Words words;
  };
  const Case cases[] = {
      {"0", 3, {1, 0, 0}},
      {"-4294967301", 3, {-1, 5, 1}},                 // -(2^32 + 5)
      {"18446744073709551615", 5, {1, -1, -1, 0, 0}}, // 2^64 - 1
      {"18446744073709551616", 5, {1, 0, 0, 1, 0}},   // 2^64: two limbs
      {"7", 4, {1, 7, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Words out(c.width, 12345);
    qov::export_int(out.data(), make(c.value), c.width);
    EXPECT_EQ(out, c.words);
  }
}

TEST_F(IntLayer, ImportReadsTheWordsTheSignAndIgnoresPadding) {
  struct Case {
    Words words;
    const char* value;
  };
  const Case cases[] = {
      {{-1, 7, 0}, "-7"},  {{0, 7}, "7"}, // any sign word that is not negative reads as positive
      {{1, 0, 0, 0}, "0"}, {{-1, 0, 0}, "0"}, {{1, 0, 1}, "4294967296"}, {{5}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const INT x = qov::import_int(c.words.data(), static_cast<std::uint32_t>(c.words.size()));
    EXPECT_EQ(value_of(x), mpz_class(c.value));
  }
}

TEST_F(IntLayer, PropertyTransferRoundTripsAgainstGmp) {
  constexpr std::uint64_t kSeed = 1218;
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed));
  gmp_randclass rng(gmp_randinit_default);
  rng.seed(kSeed);
  std::mt19937_64 pick(kSeed);
  for (int round = 0; round < 300; ++round) {
    const unsigned bits = static_cast<unsigned>(pick() % 700); // zero, one limb, many limbs
    mpz_class v = rng.get_z_bits(bits);
    if (pick() & 1)
      v = -v;
    INT x;
    mpz_init_set(&x, v.get_mpz_t());
    const std::uint32_t width = qov::int_words(x) + 1 + static_cast<std::uint32_t>(pick() % 3);
    Words words(width);
    qov::export_int(words.data(), x, width);
    // The words are the magnitude in base 2^32, least significant first.
    mpz_class magnitude;
    mpz_import(magnitude.get_mpz_t(), width - 1, -1, 4, 0, 0, words.data() + 1);
    ASSERT_EQ(magnitude, abs(v)) << "round " << round;
    ASSERT_EQ(words[0], v < 0 ? -1 : 1);
    ASSERT_EQ(value_of(qov::import_int(words.data(), width)), v) << "round " << round;
  }
}

TEST_F(IntLayer, SizesSignsAndSetSign) {
  EXPECT_EQ(Qov_int_Relative_GetLSize_Int(make("1")), 2u);
  EXPECT_EQ(Qov_int_Relative_GetLSize_Int(make("0")), 0u);
  EXPECT_EQ(Qov_int_GetLSize_Int(make("-18446744073709551616")), 2u);
  EXPECT_EQ(size_cond(make("1"), 3), 1);
  EXPECT_EQ(size_cond(make("1"), 2), 0);
  for (const char* v : {"-5", "0", "9"}) {
    SCOPED_TRACE(v);
    INT x = make(v);
    Qov_int_SetSign_Int(&x, 0);
    EXPECT_EQ(value_of(x), 0);
  }
  INT y = make("-12");
  EXPECT_EQ(Qov_int_SetSign_Int(&y, 1), -1);
  EXPECT_EQ(value_of(y), 12);
  EXPECT_EQ(Qov_int_SetSign_Int(&y, -1), 1);
  EXPECT_EQ(value_of(y), -12);
  EXPECT_EQ(Qov_int_compare_INT(make("-3"), make("2")), -1);
  EXPECT_EQ(Qov_int_ucompare_INT(make("-3"), make("2")), 1);
  EXPECT_TRUE(Qov_int_is_neg_one_INT(make("-1")));
  EXPECT_EQ(value_of(Qov_int_mod_INT(make("-7"), make("-3"))), 2);  // in [0, |y|)
  EXPECT_EQ(value_of(Qov_int_quot_INT(make("-7"), make("2"))), -3); // toward zero
  INT r;
  EXPECT_EQ(value_of(Qov_int_divide_INT(make("-7"), make("2"), &r)), -3);
  EXPECT_EQ(value_of(r), -1);
}

TEST_F(IntLayer, SizeEstimateInUnitsOfLn2To32) {
  EXPECT_EQ(qov::estime_log_int(make("0")), 0);
  EXPECT_EQ(qov::estime_log_int(make("1")), 0);
  const double one_limb = qov::estime_log_int(make("4294967296"));
  EXPECT_NEAR(one_limb, std::log(4294967296.0) / 22.18071, 1e-12);
  EXPECT_LT(one_limb, 1);
  // Two limbs 2^64 + 2^63: t = 1, u = 2^63, delta 0.
  const double two = qov::estime_log_int(make("27670116110564327424"));
  EXPECT_NEAR(two, std::log1p(0x1p63 * 0x1p-32) / 22.18071 + 1, 1e-9);
}

TEST_F(IntLayer, ResiduesOfDecimalText) {
  const std::uint32_t primes[] = {4294967291u, 4294967279u, 65521u};
  std::uint32_t out[3];
  qov::convert_modulos("-1", out, primes, 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(out[k], primes[k] - 1);
  qov::convert_modulos("-8589934582", out, primes, 3); // -2p: residue 0
  EXPECT_EQ(out[0], 0u);
  const mpz_class big("123456789012345678901234567890");
  qov::convert_modulos(big.get_str().c_str(), out, primes, 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(out[k], mpz_class(big % primes[k]).get_ui());
  EXPECT_EQ(qov::int_to_dom(make("-1"), 7), 6u);
}

TEST_F(IntLayer, TextThatIsNotAnIntegerIsAFatalError) {
  const std::uint32_t p = 65521;
  std::uint32_t out = 99;
  qov::engine_exit<IntBuild>(); // a raise leaves engine mode: start the call outside it
  auto r = olvex::call_direct([&] { qov::convert_modulos("12x", &out, &p, 1); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Qov interface error: \"12x\" is not a decimal integer\n");
}

TEST_F(IntLayer, EngineModeAllocatesInTheCurrentZoneAndReallocCopies) {
  qov::Mark mark;
  qov::save_gc_state<IntBuild>(mark);
  INT x = make("340282366920938463463374607431768211457"); // 2^128 + 1
  // The limbs lie in the zone's current block, at or above the mark.
  if (!qov::pool_debug_objects()) {
    const qov::Zone& z1 = qov::g_zones<IntBuild>.zone[0];
    EXPECT_GE(reinterpret_cast<std::byte*>(x._mp_d), mark.bignum_tas);
    EXPECT_LT(reinterpret_cast<std::byte*>(x._mp_d), z1.bignum_tas);
  }
  void* grown = qov::engine_gmp_realloc(x._mp_d, 24, 64);
  EXPECT_NE(grown, x._mp_d);
  EXPECT_EQ(std::memcmp(grown, x._mp_d, 24), 0);
  qov::engine_gmp_free(grown, 64); // nothing to free: the zone keeps it
  qov::restore_gc_state<IntBuild>(mark);
}

TEST_F(IntLayer, SlidingKeepsEveryValueAfterAZoneCut) {
  const char* values[] = {"0",
                          "-1",
                          "18446744073709551616",
                          "-99999999999999999999999999999",
                          "42",
                          "340282366920938463463374607431768211457"};
  constexpr std::uint32_t n = std::size(values);
  // The coefficient array survives below the mark; the values are computed above it, with
  // garbage in between, as the lifting leaves them.
  auto* array = qov::zone_new_array<IntBuild, INT>(n);
  qov::Mark mark;
  qov::save_gc_state<IntBuild>(mark);
  for (std::uint32_t k = n; k-- > 0;) {
    INT garbage = make("123456789012345678901234567890123456789");
    mpz_mul(&garbage, &garbage, &garbage);
    array[k] = make(values[k]);
  }
  qov::restore_gc_state<IntBuild>(mark);
  glisser_INTs(array, n);
  // Reuse the zone above the copies: the values must not be touched.
  for (int k = 0; k < 50; ++k) {
    INT scratch = make("98765432109876543210987654321098765432109876543210");
    mpz_mul(&scratch, &scratch, &scratch);
  }
  for (std::uint32_t k = 0; k < n; ++k)
    EXPECT_EQ(value_of(array[k]), mpz_class(values[k])) << k;
}

TEST_F(IntLayer, GuardsAreFatal) {
  qov::engine_exit<IntBuild>();
  auto r = olvex::call_direct([] { Qov_int_safe_exit_INT(); });
  EXPECT_EQ(r.error, "pas fait: safe_exit_INT\n");
  r = olvex::call_direct([] { Qov_int_invalid(17u); });
  EXPECT_EQ(r.error, "invalid function does not work (prime 17) !\n");
}

} // namespace
