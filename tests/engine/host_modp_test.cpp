// The prime-field build's host entries through the stand-in host: every argument error with its
// exact text and values, the plain C send and receive entries (reduction modulo the prime, the
// refused inputs, the staging limits), refusals that leave the staged polynomials in place, and
// the small entries.
#include "qov_host.h"

#include "call_qov.h"
#include "engine/core/log.h"
#include "engine/core/recorder.h"
#include "engine/host/staging.h"
#include "olvex/harness.h"
#include "tests/engine/host_modp_util.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

using qov::ModpBuild;
using qov::test::Args;
using qov::test::compute_args;
using qov::test::expect_raised;
using qov::test::HostModp;
using qov::test::i;
using qov::test::Terms;
using Words = std::vector<std::int32_t>;

// Number of polynomials staged so far, which is also the index the next accepted send will fill;
// it is 0 after a successful init and -1 after a memory reset.
std::int32_t staged() {
  return qov::staging_memory<ModpBuild>.global_nb;
}

TEST_F(HostModp, InitRefusesBadArgumentsBeforeResettingAnything) {
  // One polynomial is staged first, so an init that cleared the staging before checking its
  // arguments would show up as a count falling from 1 to 0.
  ASSERT_EQ(send({{1, 0}, {0, 1}}, {1, 1}), 1);
  const std::int32_t before = staged();
  struct Case {
    const char* what;
    Args args;
    const char* text;
    std::vector<std::string> values;
  };
  const OlvexValue s = olvex::string("two");
  // The expected values are printed forms, so a text keeps its quotes. A wrong argument count
  // reports the 5 expected, whether 4 or 6 were given. The two block sizes are added: 5000 + 5000
  // = 10000 is just over the 9999 limit. 4294967311 is 2^32 + 15, and is refused as not being an
  // integer argument before any primality message.
  const Case cases[] = {
      {"four arguments", {i(2), i(0), i(0), i(65521)}, "%-1 arguments expected", {"5"}},
      {"six arguments", {i(2), i(0), i(0), i(65521), i(0), i(0)}, "%-1 arguments expected", {"5"}},
      {"a text first",
       {s, i(0), i(0), i(65521), i(0)},
       "integer expected for %-1 argument, instead got %2",
       {"1", "\"two\""}},
      {"a float fifth",
       {i(2), i(0), i(0), i(65521), olvex::floating(1.5)},
       "integer expected for %-1 argument, instead got %2",
       {"5", "1.5"}},
      {"a negative block",
       {i(-1), i(3), i(0), i(65521), i(0)},
       "non-negative block size expected for %-1 argument, instead got %2",
       {"1", "-1"}},
      {"ten thousand variables",
       {i(5000), i(5000), i(0), i(65521), i(0)},
       "at most %1 variables expected, instead got %2",
       {"9999", "10000"}},
      {"a prime beyond 32 bits",
       {i(2), i(0), i(0), olvex::integer("4294967311"), i(0)},
       "integer expected for %-1 argument, instead got %2",
       {"4", "4294967311"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_raised(olvex::call(qov_gbasis_init, c.args), c.text, c.values);
    EXPECT_EQ(staged(), before);
  }
  struct Prime {
    std::int64_t p;
    bool accepted;
  };
  // 65521 is the largest prime below 2^16. 65537 is prime as well but lies above that range, so
  // the refusal covers size as well as divisibility. 32003 * 2 = 64006 is in range and composite.
  const Prime primes[] = {{2, true},      {3, true},      {65521, true},     {0, false},
                          {1, false},     {-7, false},    {4, false},        {65535, false},
                          {65536, false}, {65537, false}, {32003 * 2, false}};
  // The refused values go first: an accepted init empties the staging, and the checks in this loop
  // need the polynomial staged at the top of the test.
  for (const Prime& c : primes) {
    SCOPED_TRACE(c.p);
    if (c.accepted)
      continue;
    expect_raised(olvex::call(qov_gbasis_init, {i(2), i(0), i(0), i(c.p), i(0)}),
                  "prime expected for the 4th argument, instead got %2",
                  {"4", std::to_string(c.p)});
    EXPECT_EQ(staged(), before);
    // The staged polynomial is still readable: nothing was given back.
    Words e(4), co(2);
    // Two terms in two variables fill 4 exponents and 2 coefficients; a null next pointer is
    // accepted.
    EXPECT_EQ(qov_receive_poly(0, 2, 2, e.data(), co.data(), nullptr), 1);
  }
  // Second pass, for the accepted primes only. Each successful init answers 1 and drops whatever
  // was staged.
  for (const Prime& c : primes) {
    SCOPED_TRACE(c.p);
    if (!c.accepted)
      continue;
    const olvex::CallResult r = olvex::call(qov_gbasis_init, {i(2), i(0), i(0), i(c.p), i(0)});
    ASSERT_TRUE(r.returned()) << r.error;
    EXPECT_EQ(olvex::to_text(r.value), "1");
    EXPECT_EQ(staged(), 0);
  }
}

TEST_F(HostModp, SendReducesModuloThePrimeAndSkipsZeroTerms) {
  // {3, 0, 5}: two terms, and the middle term's exponents (out of range here) are never read.
  ASSERT_EQ(send({{2, 0}, {-4, 300}, {0, 1}}, {3, 0, 5}), 1);
  // Only the terms with a nonzero coefficient come back, so the entry has two terms although three
  // were sent.
  EXPECT_EQ(read(0), (Terms{{{2, 0}, 3}, {{0, 1}, 5}}));
  struct Case {
    std::int32_t given;
    std::int32_t residue; // 0: the term is skipped
  };
  // Residues lie in [0, 65521), negative inputs included. 2147483647 = 32775 * 65521 + 32872. For
  // -2147483648 the magnitude leaves 32873, and 65521 - 32873 = 32648.
  const Case cases[] = {{-1, 65520},
                        {65521, 0},
                        {65522, 1},
                        {-65521, 0},
                        {-65522, 65520},
                        {2147483647, 32872},
                        {-2147483647 - 1, 32648}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // The count before the send is the index the new polynomial gets, since the entries of earlier
    // rounds stay staged. The constant term 7 keeps the polynomial nonzero when the first term
    // vanishes.
    const std::int32_t n = staged();
    ASSERT_EQ(send({{1, 1}, {0, 0}}, {c.given, 7}), 1);
    const Terms want =
        c.residue == 0 ? Terms{{{0, 0}, 7}} : Terms{{{1, 1}, c.residue}, {{0, 0}, 7}};
    EXPECT_EQ(read(n), want);
  }
}

TEST_F(HostModp, SendRefusesBadInputsWithoutStagingOrRaising) {
  const std::int32_t before = staged();
  struct Case {
    const char* what;
    std::int32_t v, t;
    Words exponents, coefficients;
  };
  // In the negative exponent case the first term is valid, so a refusal in the middle of the input
  // must leave nothing staged either. In the last case each exponent fits, but 64 + 64 = 128 is
  // one above the largest total degree.
  const Case cases[] = {
      {"three variables for two", 3, 1, {1, 0, 0}, {1}},
      {"one variable for two", 1, 1, {1}, {1}},
      {"negative term count", 2, -1, {}, {}},
      {"negative exponent", 2, 2, {1, 0, 0, -1}, {1, 1}},
      {"exponent 128", 2, 1, {128, 0}, {1}},
      {"total degree 128", 2, 1, {64, 64}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Running the send inside call_direct lets a raised error be seen in r: a refusal must answer
    // -1 and return normally.
    const olvex::CallResult r = olvex::call_direct(
        [&] { EXPECT_EQ(qov_send_poly(c.v, c.t, c.exponents.data(), c.coefficients.data()), -1); });
    EXPECT_TRUE(r.returned()) << r.error;
    EXPECT_EQ(staged(), before);
  }
  // With one term announced, either null array is refused; null is accepted further down, where
  // the term count is 0.
  EXPECT_EQ(qov_send_poly(2, 1, nullptr, Words{1}.data()), -1);
  EXPECT_EQ(qov_send_poly(2, 1, Words{1, 0}.data(), nullptr), -1);
  // The largest exponents and degree a lane holds are accepted.
  ASSERT_EQ(send({{127, 0}, {0, 127}, {63, 64}}, {1, 1, 1}), 1);
  // The refusals above did not move the count, so this polynomial sits at index before. Its three
  // terms have degree 127 each, the last as 63 + 64.
  EXPECT_EQ(read(before).size(), 3u);
  // t = 0 stages the zero polynomial.
  ASSERT_EQ(qov_send_poly(2, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(read(before + 1).empty());
}

TEST_F(HostModp, SendBeforeInitAndAfterAMemoryResetAnswersMinusOne) {
  Qov_reset_memory(); // what load looks like: global_nb is -1
  ASSERT_EQ(staged(), -1);
  // The same arguments would be accepted after an init; here the count of -1 alone causes the
  // refusal, and it must not be advanced.
  EXPECT_EQ(qov_send_poly(2, 1, Words{1, 0}.data(), Words{1}.data()), -1);
  EXPECT_EQ(staged(), -1);
  Words e(2), c(1);
  EXPECT_EQ(qov_receive_poly(0, 2, 1, e.data(), c.data(), nullptr), -1);
  // The other build's memory reset forgets this build's staging too.
  init(2, 0, 65521);
  // With one entry staged, index 0 is valid until the reset, so the failing receive below can only
  // come from the staging being forgotten.
  ASSERT_EQ(send({{1, 0}}, {1}), 1);
  Qov_int_reset_memory();
  EXPECT_EQ(staged(), -1);
  EXPECT_EQ(qov_receive_poly(0, 2, 1, e.data(), c.data(), nullptr), -1);
}

TEST_F(HostModp, TheStagingArrayHoldsOneHundredThousand) {
  const Words e = {1, 0}, c = {1};
  // Starting at the current count makes the loop fill exactly the remaining places. The assertion
  // stops at the first failure instead of reporting up to 100000 of them.
  for (std::int32_t k = staged(); k < 100000; ++k)
    ASSERT_EQ(qov_send_poly(2, 1, e.data(), c.data()), 1) << k;
  // One send past the limit answers -1 and leaves the count at 100000.
  EXPECT_EQ(qov_send_poly(2, 1, e.data(), c.data()), -1);
  EXPECT_EQ(staged(), 100000);
}

TEST_F(HostModp, ReceiveChecksIndexAndTermCountAndLeavesNextForTheLast) {
  ASSERT_EQ(send({{1, 2}, {0, 1}}, {4, 9}), 1);
  ASSERT_EQ(send({{3, 0}, {0, 0}, {1, 0}}, {1, 2, 3}), 1);
  // The value -9 marks places not written. The arrays are sized for the larger polynomial, 3 terms
  // in 2 variables; the first receive uses only 4 exponents and 2 coefficients of them.
  Words e(6, -9), c(3, -9);
  std::int32_t next = -9;
  EXPECT_EQ(qov_receive_poly(0, 2, 2, e.data(), c.data(), &next), 1);
  // next receives the term count of the following polynomial, which lets a caller size its arrays
  // before fetching entry 1.
  EXPECT_EQ(next, 3);
  EXPECT_EQ(Words(e.begin(), e.begin() + 4), (Words{1, 2, 0, 1}));
  EXPECT_EQ(Words(c.begin(), c.begin() + 2), (Words{4, 9}));
  next = -9;
  EXPECT_EQ(qov_receive_poly(1, 2, 3, e.data(), c.data(), &next), 1);
  EXPECT_EQ(next, -9); // the last one: next untouched
  // Terms come back in the engine's order, not the order sent: the constant, sent second, is now
  // last, and its coefficient 2 moved with it.
  EXPECT_EQ(e, (Words{3, 0, 1, 0, 0, 0}));
  EXPECT_EQ(c, (Words{1, 3, 2}));
  struct Case {
    const char* what;
    std::int32_t i, v, t;
  };
  // Valid indices are 0 and 1 here. The term count must match the stored one exactly: entry 0 has
  // 2 terms, so asking for 3 is refused even though the arrays have room.
  const Case cases[] = {{"index at the count", 2, 2, 1},
                        {"negative index", -1, 2, 1},
                        {"wrong term count", 0, 2, 3},
                        {"negative term count", 0, 2, -2},
                        {"negative variable count", 0, -1, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    next = -9;
    EXPECT_EQ(qov_receive_poly(k.i, k.v, k.t, e.data(), c.data(), &next), -1);
  }
}

TEST_F(HostModp, ComputeRefusesBadArgumentsAndKeepsTheStagedPolynomials) {
  ASSERT_EQ(send({{1, 0}, {0, 1}}, {1, 1}), 1);
  struct Case {
    const char* what;
    Args args;
    const char* text;
    std::vector<std::string> values;
  };
  const OlvexValue wrong_type = olvex::int32_table({5, 0, 0, 0, 0}, {}, 2);
  const OlvexValue wrong_element = olvex::int32_table({5, 0, 0, 0, 0}, {}, 4, olvex::name("x"));
  // Unlike init, the count error reports the number received, 11. The three-option table has as
  // many entries as the default one and differs only in its first, 3 instead of 4, so that entry
  // is what is checked.
  const Case cases[] = {
      {"eleven arguments",
       [] {
         Args a = compute_args();
         a.pop_back();
         return a;
       }(),
       "Incorrect number of arguments ! (C code new version with Options table/12 args --> "
       "receive %-1 arguments)",
       {"11"}},
      {"options not a table", compute_args("", i(5)), "array is not of type INTEGER32", {}},
      {"options of another data type",
       compute_args("", wrong_type),
       "array is not of type INTEGER32",
       {}},
      {"options with an element type",
       compute_args("", wrong_element),
       "array is not of type INTEGER32",
       {}},
      {"three options",
       compute_args("", olvex::int32_table({3, 0, 0, 0})),
       "Incorrect number of options for this version of the interface !",
       {}},
      // The driver's own refusals come before the hand-over too.
      {"_index -1",
       compute_args("", olvex::int32_table({4, 0, -1, 0})),
       "The matrix size _index=-1 is out of range: it must lie between 512 and 154350409\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_raised(olvex::call(qov_gbasis_compute, c.args), c.text, c.values);
    // The count stays at 1 after each refusal, so one staged polynomial serves all the cases and
    // the successful call that follows.
    EXPECT_EQ(staged(), 1);
  }
  const olvex::CallResult r = olvex::call(qov_gbasis_compute, compute_args());
  ASSERT_TRUE(r.returned()) << r.error;
  // The ideal has a single generator, and its basis has one element too, so the count is 1 after
  // success as well.
  EXPECT_EQ(staged(), 1);
  // The arguments below are the ones just accepted; after the reset, both compute entries refuse
  // because nothing is open.
  Qov_reset_memory();
  expect_raised(olvex::call(qov_gbasis_compute, compute_args()), "Incorrect index");
  expect_raised(olvex::call(qov_hilbert_compute, compute_args()), "Incorrect index");
}

TEST_F(HostModp, HilbertChecksItsArgumentsThenAnswers) {
  // x1^2, x1*x2, x2^3: numerator 1 + 2 T + T^2 (the degree 4), dimension 0.
  ASSERT_EQ(send({{2, 0}}, {1}), 1);
  ASSERT_EQ(send({{1, 1}}, {1}), 1);
  ASSERT_EQ(send({{0, 3}}, {1}), 1);
  Args few = compute_args();
  // Nine arguments are too few even though the last three are never read: the count is checked on
  // its own, before the staged input is touched.
  few.resize(9);
  expect_raised(olvex::call(qov_hilbert_compute, few),
                "Incorrect number of arguments ! (C code - Hilbert)");
  EXPECT_EQ(staged(), 3);
  // Arguments 10 to 12 are not read: a bad option table changes nothing.
  const olvex::CallResult r = olvex::call(qov_hilbert_compute, compute_args("", i(0)));
  ASSERT_TRUE(r.returned()) << r.error;
  // The three generators are replaced by two results: the numerator at index 0 and a constant at
  // index 1. The monomials outside the ideal are 1, x1, x2 and x2^2, hence 1 + 2 T + T^2. T is
  // stored as the first variable, so 2 T reads as exponents {1, 0} with coefficient 2.
  ASSERT_EQ(staged(), 2);
  EXPECT_EQ(read(0), (Terms{{{2, 0}, 1}, {{1, 0}, 2}, {{0, 0}, 1}}));
  EXPECT_EQ(read(1), (Terms{{{0, 0}, 2}}));
  EXPECT_EQ(Qov_verb_info, 0);
}

TEST_F(HostModp, HilbertNumeratorBeyondTheBuildsExponentsIsAnError) {
  // x1^100, x2^100: numerator of degree 198, above the 127 of the build's monomials.
  ASSERT_EQ(send({{100, 0}}, {1}), 1);
  ASSERT_EQ(send({{0, 100}}, {1}), 1);
  // The numerator is (1 + T + ... + T^99)^2, whose degree is 99 + 99 = 198.
  expect_raised(olvex::call(qov_hilbert_compute, compute_args()),
                "Hilbert numerator too large for this build");
  // A new init after the error must give a working computation. For x1 and x2 only the monomial 1
  // lies outside the ideal, so the numerator is 1.
  init(2, 0, 65521);
  ASSERT_EQ(send({{1, 0}}, {1}), 1);
  ASSERT_EQ(send({{0, 1}}, {1}), 1);
  ASSERT_TRUE(olvex::call(qov_hilbert_compute, compute_args()).returned());
  EXPECT_EQ(read(0), (Terms{{{0, 0}, 1}}));
}

// An ideal with no generator: nothing staged, or only zero polynomials. No staircase: the zero
// numerator and the constant 2, as for the unit ideal.
TEST_F(HostModp, HilbertWithNoGeneratorGivesTheZeroNumeratorAndTwo) {
  for (const int zeros : {0, 2}) {
    SCOPED_TRACE(zeros);
    // Each round needs an empty staging, because the previous one leaves its two results there.
    init(2, 0, 65521);
    for (int k = 0; k < zeros; ++k)
      ASSERT_EQ(send({}, {}), 1);
    const olvex::CallResult r = olvex::call(qov_hilbert_compute, compute_args());
    ASSERT_TRUE(r.returned()) << r.error;
    // With two zero polynomials the count is 2 before and after, so only the reads below show that
    // results replaced the input.
    ASSERT_EQ(staged(), 2);
    // An empty list means the zero polynomial was really read: on failure read answers a marker
    // term with exponent -1 instead.
    EXPECT_EQ(read(0), Terms{});
    EXPECT_EQ(read(1), (Terms{{{0, 0}, 2}}));
  }
}

TEST_F(HostModp, HilbertOfTheUnitIdealIsZeroOverTwo) {
  ASSERT_EQ(send({{1, 0}}, {1}), 1);
  // The nonzero constant 5 is invertible modulo 65521, so it generates the whole ring and x1 adds
  // nothing.
  ASSERT_EQ(send({{0, 0}}, {5}), 1);
  ASSERT_TRUE(olvex::call(qov_hilbert_compute, compute_args()).returned());
  ASSERT_EQ(staged(), 2);
  EXPECT_EQ(read(0), Terms{});
  EXPECT_EQ(read(1), (Terms{{{0, 0}, 2}}));
}

TEST_F(HostModp, DebugLevelAnswersThePreviousLevel) {
  // The call sets level 3 and answers the old level 0; the next call shows that 3 was stored and
  // puts 0 back, so later tests do not run at level 3.
  const olvex::CallResult first = olvex::call(qov_debug_level, {i(3)});
  ASSERT_TRUE(first.returned()) << first.error;
  EXPECT_EQ(olvex::to_text(first.value), "0");
  EXPECT_EQ(olvex::to_text(olvex::call(qov_debug_level, {i(0)}).value), "3");
  std::remove(
      qov::record::last_program_name<qov::ModpBuild>()); // the replay program level 3 opened
  expect_raised(olvex::call(qov_debug_level, {i(1), i(2)}), "%-1 arguments expected", {"1"});
  // Still 0: the refused call with two arguments did not apply its first one.
  EXPECT_EQ(olvex::to_text(olvex::call(qov_debug_level, {i(0)}).value), "0");
}

TEST_F(HostModp, SmallEntries) {
  EXPECT_EQ(olvex::to_text(olvex::call(qov_internal_version, {}).value), "8780");
  EXPECT_EQ(olvex::to_text(olvex::call(qov_scheduler, {}).value), "0");
  const double a = qov_my_cpu();
  // volatile keeps the loop from being optimised away, so some processor time passes between the
  // readings. The comparison allows equality because the clock may be too coarse to advance.
  volatile double sink = 0;
  for (int k = 0; k < 1000000; ++k)
    sink = sink + k;
  EXPECT_GE(qov_my_cpu(), a);
  EXPECT_GE(a, 0.0);
}

} // namespace
