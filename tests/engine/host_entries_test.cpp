// The host entries that both builds share (init, compute, Hilbert, debug level, the small
// entries), one typed suite over the builds through the stand-in host: every argument error with
// its exact text and values, refusals that leave the staged polynomials in place, and the
// answers. What only one build has is in host_int_test.cpp and host_modp_test.cpp. CTest runs
// these suites once per host version text.
#include "qov_host.h"

#include "algorithms/hilbert_cells.h"
#include "call_qov.h"
#include "engine/core/hash_table.h"
#include "engine/core/log.h"
#include "engine/core/recorder.h"
#include "engine/core/reset.h"
#include "engine/host/staging.h"
#include "olvex/harness.h"
#include "tests/engine/host_int_util.h"
#include "tests/engine/host_modp_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using qov::test::Args;
using qov::test::compute_args;
using qov::test::expect_raised;
using qov::test::i;

/// One term of either build: exponents and an integer coefficient.
struct Term {
  std::vector<std::int32_t> exponents;
  std::int64_t coefficient;
  bool operator==(const Term&) const = default;
};
using Poly = std::vector<Term>;

/// The integer build seen through the shared interface of the suite.
class IntHost : public qov::test::HostInt {
protected:
  using Build = qov::IntBuild;
  using Hilbert = qov::hilbert::IntHilbert;
  static constexpr std::int32_t kInitArity = 4;
  static constexpr OlvexEntry kInit = qov_int_gbasis_init;
  static constexpr OlvexEntry kCompute = qov_int_gbasis_compute;
  static constexpr OlvexEntry kHilbert = qov_int_hilbert_compute;
  static constexpr OlvexEntry kDebugLevel = qov_int_debug_level;
  static constexpr OlvexEntry kVersion = qov_int_internal_version;
  static constexpr OlvexEntry kScheduler = qov_int_scheduler;
  /// An exponent whose Hilbert numerator (of x1^e, x2^e) the build's monomials cannot hold.
  static constexpr std::int32_t kHilbertTooLarge = 20000; // degree 39998 > 32767
  static double cpu() { return qov_int_my_cpu(); }
  static Args init_args(std::int32_t b1, std::int32_t b2) { return {i(b1), i(b2), i(0), i(0)}; }
  void reinit(std::int32_t nvars = 2) { init(nvars, 0); }
  bool put(const Poly& f) {
    qov::test::IntTerms t;
    for (const Term& x : f)
      t.push_back({x.exponents, mpz_class(static_cast<long>(x.coefficient))});
    return send(t).returned();
  }
  Poly get(std::int32_t k) {
    Poly out;
    for (const qov::test::IntTerm& x : receive(k))
      out.push_back({x.exponents, x.coefficient.get_si()});
    return out;
  }
  static std::int32_t count() { return qov::staging_memory<Build>.global_nb; }
  static void reset_memory() { qov::reset_all_memory(); }
};

/// The prime-field build (modulo 65521) seen through the shared interface of the suite.
class ModpHost : public qov::test::HostModp {
protected:
  using Build = qov::ModpBuild;
  using Hilbert = qov::hilbert::ModpHilbert;
  static constexpr std::int32_t kInitArity = 5;
  static constexpr OlvexEntry kInit = qov_gbasis_init;
  static constexpr OlvexEntry kCompute = qov_gbasis_compute;
  static constexpr OlvexEntry kHilbert = qov_hilbert_compute;
  static constexpr OlvexEntry kDebugLevel = qov_debug_level;
  static constexpr OlvexEntry kVersion = qov_internal_version;
  static constexpr OlvexEntry kScheduler = qov_scheduler;
  static constexpr std::int32_t kHilbertTooLarge = 100; // degree 198 > 127
  static double cpu() { return qov_my_cpu(); }
  static Args init_args(std::int32_t b1, std::int32_t b2) {
    return {i(b1), i(b2), i(0), i(65521), i(0)};
  }
  void reinit(std::int32_t nvars = 2) { init(nvars, 0, 65521); }
  bool put(const Poly& f) {
    std::vector<std::vector<std::int32_t>> e;
    std::vector<std::int32_t> c;
    for (const Term& x : f) {
      e.push_back(x.exponents);
      c.push_back(static_cast<std::int32_t>(x.coefficient));
    }
    return send(e, c) == 1;
  }
  Poly get(std::int32_t k) {
    Poly out;
    for (const qov::test::Term& x : read(k))
      out.push_back({x.exponents, x.coefficient});
    return out;
  }
  static std::int32_t count() { return qov::staging_memory<Build>.global_nb; }
  static void reset_memory() { Qov_reset_memory(); }
};

template <class H> class HostEntries : public H {};
using Hosts = testing::Types<IntHost, ModpHost>;
struct HostNames {
  template <class H> static std::string GetName(int) {
    return std::is_same_v<H, IntHost> ? "Int" : "Modp";
  }
};
TYPED_TEST_SUITE(HostEntries, Hosts, HostNames);

/// A refused call: the raised text and values (their printed forms).
struct Refused {
  const char* what;
  Args args;
  const char* text;
  std::vector<std::string> values;
};

// ---- init ----

TYPED_TEST(HostEntries, InitRefusesBadArgumentsBeforeResettingAnything) {
  const Poly f = {{{1, 0}, 1}, {{0, 1}, 1}};
  ASSERT_TRUE(this->put(f));
  const std::int32_t before = this->count();
  const std::int32_t n = TypeParam::kInitArity;
  const std::string arity = std::to_string(n);
  const auto with = [](std::size_t k, OlvexValue v) {
    Args a = TypeParam::init_args(2, 0);
    a[k] = v;
    return a;
  };
  Args fewer = TypeParam::init_args(2, 0);
  fewer.pop_back();
  Args more = TypeParam::init_args(2, 0);
  more.push_back(i(0));
  const Refused cases[] = {
      {"one argument too few", fewer, "%-1 arguments expected", {arity}},
      {"one argument too many", more, "%-1 arguments expected", {arity}},
      {"a text first",
       with(0, olvex::string("two")),
       "integer expected for %-1 argument, instead got %2",
       {"1", "\"two\""}},
      {"a text second",
       with(1, olvex::string("b")),
       "integer expected for %-1 argument, instead got %2",
       {"2", "\"b\""}},
      {"a float record flag",
       with(n - 1, olvex::floating(1.5)),
       "integer expected for %-1 argument, instead got %2",
       {arity, "1.5"}},
      {"a big record flag",
       with(n - 1, olvex::integer("4294967296")),
       "integer expected for %-1 argument, instead got %2",
       {arity, "4294967296"}},
      {"a negative first block",
       TypeParam::init_args(-1, 3),
       "non-negative block size expected for %-1 argument, instead got %2",
       {"1", "-1"}},
      {"a negative second block",
       TypeParam::init_args(2, -2),
       "non-negative block size expected for %-1 argument, instead got %2",
       {"2", "-2"}},
      {"ten thousand variables",
       TypeParam::init_args(5000, 5000),
       "at most %1 variables expected, instead got %2",
       {"9999", "10000"}},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    expect_raised(olvex::call(TypeParam::kInit, c.args), c.text, c.values);
    EXPECT_EQ(this->count(), before);
  }
  // Nothing was given back: the staged polynomial is still there.
  EXPECT_EQ(this->get(0), f);
}

// ---- compute and Hilbert ----

TYPED_TEST(HostEntries, ComputeRefusesBadArgumentsAndKeepsTheStagedPolynomials) {
  ASSERT_TRUE(this->put({{{1, 0}, 1}, {{0, 1}, 1}}));
  Args eleven = compute_args();
  eleven.pop_back();
  Args thirteen = compute_args();
  thirteen.push_back(i(0));
  const char* arity_text = "Incorrect number of arguments ! (C code new version with Options "
                           "table/12 args --> receive %-1 arguments)";
  const Refused cases[] = {
      {"eleven arguments", eleven, arity_text, {"11"}},
      {"thirteen arguments", thirteen, arity_text, {"13"}},
      {"options an integer", compute_args("", i(5)), "array is not of type INTEGER32", {}},
      {"options a list", compute_args("", olvex::list({})), "array is not of type INTEGER32", {}},
      {"options of another data type",
       compute_args("", olvex::int32_table({5, 0, 0, 0, 0}, {}, 2)),
       "array is not of type INTEGER32",
       {}},
      {"options with an element type",
       compute_args("", olvex::int32_table({5, 0, 0, 0, 0}, {}, 4, olvex::name("x"))),
       "array is not of type INTEGER32",
       {}},
      {"three options",
       compute_args("", olvex::int32_table({3, 0, 0, 0})),
       "Incorrect number of options for this version of the interface !",
       {}},
      {"an empty option table",
       compute_args("", olvex::int32_table({})),
       "Incorrect number of options for this version of the interface !",
       {}},
      {"five options in four entries",
       compute_args("", olvex::int32_table({5, 0, 0, 0})),
       "rtable of at least %1 entries expected for parameter %2",
       {"5", "12"}},
      {"six options in four entries",
       compute_args("", olvex::int32_table({6, 0, 0, 0})),
       "rtable of at least %1 entries expected for parameter %2",
       {"5", "12"}},
      {"four options in three entries",
       compute_args("", olvex::int32_table({4, 0, 0})),
       "rtable of at least %1 entries expected for parameter %2",
       {"4", "12"}},
      // The driver's own refusals come before the hand-over too.
      {"_index -1",
       compute_args("", olvex::int32_table({4, 0, -1, 0})),
       "The matrix size _index=-1 is out of range: it must lie between 512 and 154350409\n",
       {}},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    expect_raised(olvex::call(TypeParam::kCompute, c.args), c.text, c.values);
    EXPECT_EQ(this->count(), 1);
  }
  const olvex::CallResult r = olvex::call(TypeParam::kCompute, compute_args());
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(this->count(), 1);
  TypeParam::reset_memory();
  expect_raised(olvex::call(TypeParam::kCompute, compute_args()), "Incorrect index");
  expect_raised(olvex::call(TypeParam::kHilbert, compute_args()), "Incorrect index");
}

TYPED_TEST(HostEntries, TheIndexOptionIsCheckedAgainstTheTableOfPrimes) {
  using Build = typename TypeParam::Build;
  const qov::HashState<Build> saved = qov::hash_state<Build>;
  const Poly f = {{{1, 0}, 1}, {{0, 1}, 2}}; // its own basis in both builds
  auto out_of_range = [](const char* index) {
    return std::string("The matrix size _index=") + index +
           " is out of range: it must lie between 512 and 154350409\n";
  };
  struct Case {
    std::int32_t index;
    std::string refused; ///< the raised text; empty: the compute answers
    std::uint32_t limit; ///< the column limit afterwards
  };
  // Below 512 the table of primes has no hash prime for the limit; negative values and tables past
  // 4 GiB are out of range; 0 keeps the current limit.
  const Case cases[] = {
      {512, "", 512},
      {0, "", 512},
      {1, "Cannot find corresponding prime for MAX_INDEX=1\n", 512},
      {511, "Cannot find corresponding prime for MAX_INDEX=511\n", 512},
      {-1, out_of_range("-1"), 512},
      {INT32_MIN, out_of_range("-2147483648"), 512},
      {154350410, out_of_range("154350410"), 512},
      {INT32_MAX, out_of_range("2147483647"), 512},
  };
  // The largest accepted limit is not computed here: its tables take 3.7 GB of address space,
  // which the sanitizer build makes resident.
  qov::Refusal why;
  EXPECT_FALSE(qov::refuse_max_index(154350409, why));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    this->reinit();
    ASSERT_TRUE(this->put(f));
    const olvex::CallResult r =
        olvex::call(TypeParam::kCompute, compute_args("", olvex::int32_table({4, 0, c.index, 0})));
    if (c.refused.empty()) {
      ASSERT_TRUE(r.returned()) << r.error;
      EXPECT_EQ(olvex::to_text(r.value), "2");
      ASSERT_EQ(this->count(), 1);
      EXPECT_EQ(this->get(0), f);
    } else {
      expect_raised(r, c.refused);
      EXPECT_EQ(this->count(), 1); // still staged
    }
    EXPECT_EQ(qov::hash_state<Build>.qov_max_index, c.limit);
  }
  qov::hash_state<Build> = saved;
  this->reinit();
}

/// The monomials of the set that no other monomial of the set divides, sorted.
std::vector<std::vector<std::int32_t>>
minimal_monomials(const std::vector<std::vector<std::int32_t>>& set) {
  auto divides = [](const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    for (std::size_t k = 0; k < a.size(); ++k)
      if (a[k] > b[k])
        return false;
    return true;
  };
  std::vector<std::vector<std::int32_t>> kept;
  for (const auto& m : set) {
    bool minimal = true;
    for (const auto& o : set)
      minimal = minimal && (o == m || !divides(o, m));
    if (minimal)
      kept.push_back(m);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

TYPED_TEST(HostEntries, ABasisLargerThanTheIndexOptionRaisesTheLimitFromTheStart) {
  using Build = typename TypeParam::Build;
  const qov::HashState<Build> saved = qov::hash_state<Build>;
  // The 630 monomials of degree 34 in three variables: none divides another, so the loop starts
  // from 630 basis polynomials, more than the _index 512 holds.
  std::vector<std::vector<std::int32_t>> degree34;
  for (std::int32_t a = 0; a <= 34; ++a)
    for (std::int32_t b = 0; a + b <= 34; ++b)
      degree34.push_back({a, b, 34 - a - b});
  // With multiples of some (dropped when their divisors join) and lower-degree divisors of others
  // (which drop them): 616 minimal monomials.
  std::vector<std::vector<std::int32_t>> mixed = degree34;
  for (std::size_t k = 0; k < 60; ++k)
    mixed.push_back({degree34[k][0] + 1, degree34[k][1], degree34[k][2]});
  mixed.push_back({30, 0, 0});
  const struct Case {
    const char* what;
    std::vector<std::vector<std::int32_t>> monomials;
  } cases[] = {{"degree 34", degree34}, {"multiples and divisors", mixed}};
  auto compute = [](std::int32_t index) {
    return olvex::call(TypeParam::kCompute, compute_args("", olvex::int32_table({4, 0, index, 0})));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::vector<std::int32_t>> expected = minimal_monomials(c.monomials);
    ASSERT_GT(expected.size(), 512u);
    auto check_results = [&] {
      ASSERT_EQ(this->count(), static_cast<std::int32_t>(expected.size()));
      std::vector<std::vector<std::int32_t>> got;
      for (std::int32_t k = 0; k < this->count(); ++k) {
        const Poly f = this->get(k);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].coefficient, 1);
        got.push_back(f[0].exponents);
      }
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected);
    };
    this->reinit(3);
    for (const auto& m : c.monomials)
      ASSERT_TRUE(this->put({{m, 1}}));
    // The staged inputs, then their staged results again and again.  The limit grows as a run
    // given four times 512 lets it grow (its steps may raise it further), and stays raised for
    // the next calls: 512 again raises it to the same, 0 keeps it.
    std::vector<std::uint32_t> limits;
    for (const std::int32_t index : {512, 2048, 512, 0}) {
      SCOPED_TRACE(index);
      const olvex::CallResult r = compute(index);
      ASSERT_TRUE(r.returned()) << r.error;
      EXPECT_EQ(olvex::to_text(r.value), "1");
      check_results();
      limits.push_back(qov::hash_state<Build>.qov_max_index);
    }
    EXPECT_GE(limits[1], 2048u);
    EXPECT_EQ(limits, std::vector<std::uint32_t>(4, limits[1]));
  }
  qov::hash_state<Build> = saved;
  this->reinit();
}

TYPED_TEST(HostEntries, HilbertChecksItsArgumentsThenAnswers) {
  // x1^2, x1*x2, x2^3: numerator 1 + 2 T + T^2 (the degree 4), dimension 0.
  ASSERT_TRUE(this->put({{{2, 0}, 1}}));
  ASSERT_TRUE(this->put({{{1, 1}, 1}}));
  ASSERT_TRUE(this->put({{{0, 3}, 1}}));
  for (const std::size_t n : {9u, 11u}) {
    SCOPED_TRACE(n);
    Args few = compute_args();
    few.resize(n);
    expect_raised(olvex::call(TypeParam::kHilbert, few),
                  "Incorrect number of arguments ! (C code - Hilbert)");
    EXPECT_EQ(this->count(), 3);
  }
  // Arguments 10 to 12 are not read: a bad option table changes nothing.
  const olvex::CallResult r = olvex::call(TypeParam::kHilbert, compute_args("", i(0)));
  ASSERT_TRUE(r.returned()) << r.error;
  ASSERT_EQ(this->count(), 2);
  EXPECT_EQ(this->get(0), (Poly{{{2, 0}, 1}, {{1, 0}, 2}, {{0, 0}, 1}}));
  EXPECT_EQ(this->get(1), (Poly{{{0, 0}, 2}}));
  EXPECT_EQ(Qov_verb_info, 0);
  // A second request on the results works too: x1^2 and the constant 2 give the unit ideal.
  ASSERT_TRUE(olvex::call(TypeParam::kHilbert, compute_args()).returned());
  EXPECT_EQ(this->get(0), Poly{});
  EXPECT_EQ(this->get(1), (Poly{{{0, 0}, 2}}));
}

TYPED_TEST(HostEntries, HilbertNumeratorBeyondTheBuildsExponentsIsAnErrorAndTheNextRequestWorks) {
  const std::int32_t e = TypeParam::kHilbertTooLarge;
  ASSERT_TRUE(this->put({{{e, 0}, 1}}));
  ASSERT_TRUE(this->put({{{0, e}, 1}}));
  expect_raised(olvex::call(TypeParam::kHilbert, compute_args()),
                "Hilbert numerator too large for this build");
  struct Case {
    std::int32_t a, b;
    Poly numerator;
  };
  // x1, x2^2: 1 + T; x1, x2: 1.
  const Case cases[] = {{1, 2, {{{1, 0}, 1}, {{0, 0}, 1}}}, {1, 1, {{{0, 0}, 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    this->reinit();
    ASSERT_TRUE(this->put({{{c.a, 0}, 1}}));
    ASSERT_TRUE(this->put({{{0, c.b}, 1}}));
    ASSERT_TRUE(olvex::call(TypeParam::kHilbert, compute_args()).returned());
    EXPECT_EQ(this->get(0), c.numerator);
  }
}

// An ideal with no generator: nothing staged, or only zero polynomials. No staircase: the zero
// numerator and the constant 2, as for the unit ideal.
TYPED_TEST(HostEntries, HilbertWithNoGeneratorGivesTheZeroNumeratorAndTwo) {
  for (const int zeros : {0, 2}) {
    SCOPED_TRACE(zeros);
    this->reinit();
    for (int k = 0; k < zeros; ++k)
      ASSERT_TRUE(this->put({}));
    const olvex::CallResult r = olvex::call(TypeParam::kHilbert, compute_args());
    ASSERT_TRUE(r.returned()) << r.error;
    ASSERT_EQ(this->count(), 2);
    EXPECT_EQ(this->get(0), Poly{});
    EXPECT_EQ(this->get(1), (Poly{{{0, 0}, 2}}));
  }
}

TYPED_TEST(HostEntries, HilbertOfTheUnitIdealIsZeroOverTwo) {
  ASSERT_TRUE(this->put({{{1, 0}, 1}}));
  ASSERT_TRUE(this->put({{{0, 0}, 5}}));
  ASSERT_TRUE(olvex::call(TypeParam::kHilbert, compute_args()).returned());
  ASSERT_EQ(this->count(), 2);
  EXPECT_EQ(this->get(0), Poly{});
  EXPECT_EQ(this->get(1), (Poly{{{0, 0}, 2}}));
}

// Hilbert requests on three and eight variables in turn: the two exponent word counts differ in
// both builds, and each keeps its own staircase pool, so the blocks the Hilbert pools hold after
// the first round stay as they are in every round after it. The ideal (x1^2, ..., xn^2) has the
// numerator (1 + T)^n, checked against the binomial coefficients.
TYPED_TEST(HostEntries, HilbertRequestsOfAlternatingWordCountsHoldNoMoreAfterTheFirstRound) {
  using B = typename TypeParam::Hilbert;
  const auto request = [this](std::int32_t n) {
    SCOPED_TRACE(testing::Message() << n << " variables");
    this->reinit(n);
    for (std::int32_t v = 0; v < n; ++v) {
      std::vector<std::int32_t> e(static_cast<std::size_t>(n), 0);
      e[static_cast<std::size_t>(v)] = 2;
      ASSERT_TRUE(this->put({{e, 1}}));
    }
    ASSERT_TRUE(olvex::call(TypeParam::kHilbert, compute_args()).returned());
    ASSERT_EQ(this->count(), 2);
    Poly want;
    std::int64_t binomial = 1;
    std::vector<std::int64_t> row{1};
    for (std::int32_t k = 1; k <= n; ++k)
      row.push_back(binomial = binomial * (n - k + 1) / k);
    for (std::int32_t k = n; k >= 0; --k) {
      std::vector<std::int32_t> e(static_cast<std::size_t>(n), 0);
      e[0] = k;
      want.push_back({e, row[static_cast<std::size_t>(k)]});
    }
    EXPECT_EQ(this->get(0), want);
    std::vector<std::int32_t> zero(static_cast<std::size_t>(n), 0);
    EXPECT_EQ(this->get(1), (Poly{{zero, 2}}));
  };
  std::uint32_t held = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    request(3);
    const std::uint32_t small_words = B::words();
    request(8);
    ASSERT_NE(B::words(), small_words);
    if (round == 0)
      held = qov::hilbert::state<B>.block_count;
    else
      EXPECT_EQ(qov::hilbert::state<B>.block_count, held);
  }
  this->reinit();
}

// ---- small entries ----

TYPED_TEST(HostEntries, DebugLevelAnswersThePreviousLevel) {
  for (const std::int64_t level : {2, 3}) {
    SCOPED_TRACE(level);
    const olvex::CallResult first = olvex::call(TypeParam::kDebugLevel, {i(level)});
    ASSERT_TRUE(first.returned()) << first.error;
    EXPECT_EQ(olvex::to_text(first.value), "0");
    EXPECT_EQ(olvex::to_text(olvex::call(TypeParam::kDebugLevel, {i(0)}).value),
              std::to_string(level));
    // The replay program the level opened.
    std::remove(qov::record::last_program_name<typename TypeParam::Build>());
  }
  expect_raised(olvex::call(TypeParam::kDebugLevel, {}), "%-1 arguments expected", {"1"});
  expect_raised(olvex::call(TypeParam::kDebugLevel, {i(1), i(2)}), "%-1 arguments expected", {"1"});
  EXPECT_EQ(olvex::to_text(olvex::call(TypeParam::kDebugLevel, {i(0)}).value), "0");
}

TYPED_TEST(HostEntries, SmallEntries) {
  EXPECT_EQ(olvex::to_text(olvex::call(TypeParam::kVersion, {}).value), "8780");
  EXPECT_EQ(olvex::to_text(olvex::call(TypeParam::kScheduler, {}).value), "0");
  const double a = TypeParam::cpu();
  volatile double sink = 0;
  for (int k = 0; k < 1000000; ++k)
    sink = sink + k;
  EXPECT_GE(TypeParam::cpu(), a);
  EXPECT_GE(a, 0.0);
}

} // namespace
