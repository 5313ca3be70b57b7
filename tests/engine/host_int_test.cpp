// The integer build's own host entries through the stand-in host (what both builds share is in
// host_entries_test.cpp): every argument error of the send and receive entries with its exact
// text and values (refused calls stage nothing and keep what was staged), the transfer format
// both ways, the staging limits, the receive entries (the next term count, the zone, the
// preview's exponent cap), the driver's refusals, the option table and the small entries.
// CTest runs these suites once per host version text; the harness checks GMP's allocators after
// every call.
#include "qov_host.h"

#include "call_qov.h"
#include "engine/core/recorder.h"
#include "engine/core/reset.h"
#include "engine/host/host_args.h"
#include "engine/host/staging.h"
#include "olvex/harness.h"
#include "tests/engine/host_int_util.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cctype>
#include <string>
#include <vector>

namespace {

using qov::IntBuild;
using qov::test::Args;
using qov::test::compute_args;
using qov::test::expect_raised;
using qov::test::expect_refused;
using qov::test::HostInt;
using qov::test::i;
using qov::test::IntTerms;
using qov::test::RefusedCall;
using qov::test::show;
using qov::test::staged;
using qov::test::Words;

// ---- init (the shared refusals are in host_entries_test.cpp) ----

TEST_F(HostInt, InitOfEitherBuildEmptiesTheOtherBuildsStaging) {
  ASSERT_TRUE(send({{{1, 0}, 1}}).returned());
  ASSERT_TRUE(olvex::call(qov_gbasis_init, {i(2), i(0), i(0), i(65521), i(0)}).returned());
  // The count is -1 while no computation is open and 0 right after an init, so -1 here shows that
  // the integer build has been closed, not merely emptied. That is why the next send raises
  // instead of staging its polynomial.
  EXPECT_EQ(staged(), -1);
  expect_raised(send({{{1, 0}, 1}}), "Incorrect index");
}

// ---- send ----

TEST_F(HostInt, SendRefusesBadArgumentsAndStagesNothing) {
  // One polynomial is staged beforehand so that the count of 1 expected after each refusal tells
  // "kept" apart from "emptied" and from "one more added".
  ASSERT_TRUE(send({{{1, 1}, 3}}).returned());
  // Two terms at width 2, a sign word and one magnitude word, in two variables: both the exponent
  // table and the coefficient table have 4 entries. The size cases below are measured against
  // these.
  const Args good = send_args({{{2, 0}, 5}, {{0, 1}, -7}}, 2);
  // k is the argument's position counted from 1. The change is made in a copy, so good stays valid
  // for the accepted send at the end of the test.
  auto with = [&](std::size_t k, OlvexValue v) {
    Args a = good;
    a[k - 1] = v;
    return a;
  };
  // Four entries are enough for the size checks, so the element type is all that can be refused.
  const OlvexValue floats = olvex::int32_table({0, 0, 0, 0}, {}, 2);
  // The size cases ask for terms times variables and terms times words. Three terms of two
  // variables need 6 exponents where argument 4 has 4; two terms of three words need 6 words where
  // argument 5 has 4. With three terms both tables are too short, and the error names argument 4,
  // so the exponents are checked first.
  const RefusedCall cases[] = {
      {"four arguments", Args(good.begin(), good.end() - 1), "%-1 arguments expected", {"5"}},
      {"exponents not a table", with(4, i(3)), "rtable expected for parameter 1", {}},
      {"exponents of another type",
       with(4, floats),
       "integer[4] rtable expected for parameter 1",
       {}},
      {"coefficients not a table",
       with(5, olvex::list({i(1)})),
       "rtable expected for parameter 1",
       {}},
      {"coefficients of another type",
       with(5, floats),
       "integer[4] rtable expected for parameter 1",
       {}},
      {"three variables", with(2, i(3)), "%1 variables expected, instead got %2", {"2", "3"}},
      {"negative term count",
       with(3, i(-1)),
       "a number of terms >= 0 expected, instead got %1",
       {"-1"}},
      {"no words per coefficient",
       with(1, i(0)),
       "a number of words per coefficient >= 1 expected, instead got %1",
       {"0"}},
      {"three terms, exponents for two",
       with(3, i(3)),
       "rtable of at least %1 entries expected for parameter %2",
       {"6", "4"}},
      {"three words a coefficient, two given",
       with(1, i(3)),
       "rtable of at least %1 entries expected for parameter %2",
       {"6", "5"}},
  };
  expect_refused(qov_int_send_poly, cases, 1);
  // An exponent the lanes cannot hold is the engine's error; the staging is unchanged.
  const olvex::CallResult r = send({{{40000, 0}, 1}});
  ASSERT_TRUE(r.raised);
  EXPECT_NE(r.error.find("power products"), std::string::npos) << r.error;
  EXPECT_EQ(staged(), 1);
  // The unchanged arguments are accepted, which shows that each refusal above came from the one
  // argument replaced, and that refused calls do not block later ones.
  EXPECT_TRUE(olvex::call(qov_int_send_poly, good).returned());
  EXPECT_EQ(staged(), 2);
}

TEST_F(HostInt, SendGmpRefusesBadArgumentsAndStagesNothing) {
  // This entry takes no word count, so positions shift by one against qov_int_send_poly: 1
  // variables, 2 terms, 3 exponents, 4 the list of host integers.
  const Args good = send_gmp_args({{{2, 0}, 5}, {{0, 1}, -7}});
  auto with = [&](std::size_t k, OlvexValue v) {
    Args a = good;
    a[k - 1] = v;
    return a;
  };
  // Texts are compared literally, and the numbers in them do not follow one scheme: the exponents
  // at position 3 are reported as 3, and so is the list at position 4. A null reference and an
  // unassigned name give one text, a value that is not a table another. In the last case two terms
  // of two variables need 4 exponents and the table has 2.
  const RefusedCall cases[] = {
      {"five arguments",
       [&] {
         Args a = good;
         a.push_back(i(0));
         return a;
       }(),
       "%-1 arguments expected",
       {"4"}},
      {"exponents an unassigned name",
       with(3, olvex::name("E")),
       "Incorrect paramaters 3 not an array",
       {}},
      {"exponents a null reference", with(3, nullptr), "Incorrect paramaters 3 not an array", {}},
      {"exponents not a table", with(3, i(1)), "array is not of type INTEGER32", {}},
      {"exponents of another type",
       with(3, olvex::int32_table({2, 0, 0, 1}, {}, 2)),
       "array is not of type INTEGER32",
       {}},
      {"coefficients not a list", with(4, i(5)), "Args 3 is not a list !\n", {}},
      {"one variable", with(1, i(1)), "%1 variables expected, instead got %2", {"2", "1"}},
      {"negative term count",
       with(2, i(-3)),
       "a number of terms >= 0 expected, instead got %1",
       {"-3"}},
      {"exponents for one term",
       with(3, olvex::int32_table({2, 0})),
       "rtable of at least %1 entries expected for parameter %2",
       {"4", "3"}},
  };
  expect_refused(qov_int_send_poly_gmp, cases, 0);
  // The host's own refusals (a short list, an element that is not an integer) come before the
  // engine is entered.
  for (OlvexValue list : {olvex::list({i(5)}), olvex::list({i(5), olvex::string("7")})}) {
    // Two terms are announced. The first list has one element; the second has the right length but
    // a string in second place. The texts belong to the host, so the test checks just that the
    // call raised and staged nothing.
    const olvex::CallResult r = olvex::call(qov_int_send_poly_gmp, with(4, list));
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(staged(), 0);
  }
  EXPECT_TRUE(olvex::call(qov_int_send_poly_gmp, good).returned());
  EXPECT_EQ(staged(), 1);
}

TEST_F(HostInt, BothSendsAndTheReceiveKeepCoefficientsExactly) {
  const mpz_class two64 = mpz_class(1) << 64;
  const mpz_class big("-123456789012345678901234567890123456789");
  // The terms are out of order on purpose, with a zero among them. 2^64 has only zeros in its low
  // 64 bits, so a transfer that lost zero words would change it, and the negative coefficients
  // exercise the sign word.
  const IntTerms f = {{{0, 1}, -7}, {{2, 0}, two64}, {{1, 1}, big}, {{0, 0}, 0}};
  // Leading term first; the term of coefficient zero is dropped.
  const IntTerms sorted = {{{2, 0}, two64}, {{1, 1}, big}, {{0, 1}, -7}};
  ASSERT_TRUE(send(f).returned());
  ASSERT_TRUE(olvex::call(qov_int_send_poly_gmp, send_gmp_args(f)).returned());
  ASSERT_TRUE(olvex::call(qov_int_send_poly, send_args({{{3, 1}, 1}}, 9)).returned());
  // Both send entries append to the same staging, so the three calls give entries 0, 1 and 2
  // whichever entry was used.
  ASSERT_EQ(staged(), 3);
  for (std::int32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    // receive() decodes the rows with the fixture's own code and records the second dimension of
    // the returned table in width_. One width serves all rows, so the largest coefficient sets it.
    const IntTerms got = receive(k);
    EXPECT_EQ(got, sorted) << show(got);
    // 2^127 < |big| < 2^128: two limbs, four words and the sign word.
    EXPECT_EQ(width_, 5u);
  }
  // A width of 9 words on the way in comes back as what the value needs.
  EXPECT_EQ(receive(2), (IntTerms{{{3, 1}, 1}}));
  // Widths grow by whole 64-bit limbs: the coefficient 1 takes one limb, which is two words, and
  // the sign word makes 3.
  EXPECT_EQ(width_, 3u);
}

TEST_F(HostInt, SendBeforeInitAndTheHundredThousandAndFirstRaiseIncorrectIndex) {
  // The fixture has already run an init in SetUp, so its effect must be undone to reach this
  // state.
  qov::reset_all_memory(); // the state before any init
  expect_raised(send({{{1, 0}, 1}}), "Incorrect index");
  expect_raised(olvex::call(qov_int_send_poly_gmp, send_gmp_args({{{1, 0}, 1}})),
                "Incorrect index");
  init(2, 0);
  const Args one = send_args({{{1, 0}, 1}});
  for (std::uint32_t k = 0; k < qov::kMaxiBase; ++k) {
    const olvex::CallResult r = olvex::call(qov_int_send_poly, one);
    // The fatal form stops at the first failure; a non-fatal check could report up to a hundred
    // thousand of them.
    ASSERT_TRUE(r.returned()) << k << ": " << r.error;
  }
  EXPECT_EQ(staged(), 100000);
  // The limit is on the staging that both entries share, so either one is refused once it is full,
  // and the count stays at the limit.
  expect_raised(olvex::call(qov_int_send_poly, one), "Incorrect index");
  expect_raised(olvex::call(qov_int_send_poly_gmp, send_gmp_args({{{1, 0}, 1}})),
                "Incorrect index");
  EXPECT_EQ(staged(), 100000);
}

// ---- receive ----

TEST_F(HostInt, ReceiveAssignsTheNextTermCountExceptForTheLast) {
  ASSERT_TRUE(send({{{1, 0}, 1}, {{0, 1}, 2}}).returned());
  ASSERT_TRUE(send({{{1, 1}, 1}, {{0, 1}, 2}, {{0, 0}, 3}}).returned());
  // The last check needs a name with no value. Host names outlive a test, so a fixed name could
  // still carry a value from an earlier one.
  const OlvexValue first = qov::test::fresh_name("next"), last = qov::test::fresh_name("next");
  // Receiving entry 0 assigns the term count of entry 1, which is 3; a caller can then size the
  // exponent table for the next call.
  EXPECT_EQ(receive(0, first).size(), 2u);
  ASSERT_NE(olvex::bound_value(first), nullptr);
  EXPECT_EQ(olvex::to_text(olvex::bound_value(first)), "3");
  // After the last entry the name is left unassigned rather than set to 0, so a caller cannot use
  // its value to detect the end.
  EXPECT_EQ(receive(1, last).size(), 3u);
  EXPECT_EQ(olvex::bound_value(last), nullptr);
}

TEST_F(HostInt, ReceiveRefusesBadArguments) {
  ASSERT_TRUE(send({{{1, 0}, 1}, {{0, 1}, 2}}).returned());
  // Two terms of two variables: exactly the 4 entries a correct call needs. The table is shared by
  // most cases, so those fail for another reason than its size.
  const OlvexValue exps = olvex::int32_table(Words(4));
  const OlvexValue n = olvex::name("N");
  // Code 3 means that no entry has this index, code -1 that the term count differs from the stored
  // one. In the last case the table is more than large enough for one term, so the size check
  // passes and the count is what gets refused. With three variables the table would be too small
  // as well, yet the variable count is reported, so that is checked first.
  const RefusedCall cases[] = {
      {"four arguments", {i(0), i(2), i(2), exps}, "%-1 arguments expected", {"5"}},
      {"exponents not a table", {i(0), i(2), i(2), i(0), n}, "rtable expected for parameter 1", {}},
      {"exponents of another type",
       {i(0), i(2), i(2), olvex::int32_table(Words(4), {}, 2), n},
       "integer[4] rtable expected for parameter 1",
       {}},
      {"index -1", {i(-1), i(2), i(2), exps, n}, "cannot export poly: code=%-1", {"3"}},
      {"index past the results",
       {i(1), i(2), i(2), exps, n},
       "cannot export poly: code=%-1",
       {"3"}},
      {"three variables",
       {i(0), i(3), i(2), exps, n},
       "%1 variables expected, instead got %2",
       {"2", "3"}},
      {"negative term count",
       {i(0), i(2), i(-2), exps, n},
       "a number of terms >= 0 expected, instead got %1",
       {"-2"}},
      {"a table too small",
       {i(0), i(2), i(2), olvex::int32_table(Words(3)), n},
       "rtable of at least %1 entries expected for parameter %2",
       {"4", "4"}},
      {"a wrong term count", {i(0), i(2), i(1), exps, n}, "cannot export poly: code=%-1", {"-1"}},
  };
  expect_refused(qov_int_receive_poly, cases);
  // Index 0 was valid a moment ago; with no computation open it gets the same code 3 as an index
  // out of range.
  qov::reset_all_memory();
  expect_raised(olvex::call(qov_int_receive_poly, {i(0), i(2), i(2), exps, n}),
                "cannot export poly: code=%-1", {"3"});
}

TEST_F(HostInt, ReceiveOfMoreThanTheZoneHoldsRaisesMinusTwo) {
  // Five coefficients of 200000 words: 1,000,005 words do not fit in the 1,000,000 of the zone.
  constexpr std::size_t kWords = 200000;
  // This value fills 199,999 words. Rounded up to whole 64-bit limbs that is 200,000, and the sign
  // word makes a row of 200,001 on the way out, one more than the 200,000 sent. Five rows take
  // 1,000,005 words, four take 800,004.
  const mpz_class c = (mpz_class(1) << (32 * (kWords - 2))) + 1;
  IntTerms f;
  for (std::int32_t k = 0; k < 5; ++k)
    f.push_back({{k, 0}, c});
  // Staging accepts the polynomial; the limit applies when it is received.
  ASSERT_TRUE(olvex::call(qov_int_send_poly, send_args(f, kWords)).returned());
  const olvex::CallResult r = olvex::call(
      qov_int_receive_poly, {i(0), i(2), i(5), olvex::int32_table(Words(10)), olvex::name("N")});
  expect_raised(r, "cannot export poly: code=%-1", {"-2"});
  // Four of them fit.
  f.pop_back();
  // The failed receive did not remove entry 0, so the shorter polynomial becomes entry 1.
  ASSERT_TRUE(olvex::call(qov_int_send_poly, send_args(f, kWords)).returned());
  EXPECT_EQ(receive(1).size(), 4u);
}

TEST_F(HostInt, PreviewCapsExponentsAtTenAndSumsTheMonomials) {
  ASSERT_TRUE(send({{{12, 1}, 5}, {{0, 2}, -3}, {{0, 0}, 7}}).returned());
  // A polynomial without terms still takes an entry of its own, so index 1 below is valid.
  ASSERT_TRUE(send({}).returned());
  ASSERT_EQ(staged(), 2);
  ASSERT_EQ(terms_of(1), 0);
  const OlvexValue vars = olvex::list({olvex::name("x1"), olvex::name("x2")});
  const olvex::CallResult r = olvex::call(qov_int_receive_poly_new, {i(0), vars, i(2)});
  ASSERT_TRUE(r.returned()) << r.error;
  // The answer is a pair: the leading monomial, then the sum of all monomials. The coefficients 5,
  // -3 and 7 do not appear, and x1^12 is shown as x1^10.
  EXPECT_EQ(olvex::to_text(r.value), "[x1^10*x2, x1^10*x2 + x2^2 + 1]");
  const olvex::CallResult zero = olvex::call(qov_int_receive_poly_new, {i(1), vars, i(2)});
  ASSERT_TRUE(zero.returned()) << zero.error;
  EXPECT_EQ(olvex::to_text(zero.value), "[0, 0]");

  const RefusedCall cases[] = {
      {"two arguments", {i(0), vars}, "%-1 arguments expected", {"3"}},
      {"index 2", {i(2), vars, i(2)}, "cannot export poly: code=%-1", {"3"}},
      {"index -1", {i(-1), vars, i(2)}, "cannot export poly: code=%-1", {"3"}},
      {"one variable", {i(0), vars, i(1)}, "%1 variables expected, instead got %2", {"2", "1"}},
  };
  expect_refused(qov_int_receive_poly_new, cases);
  // Fewer variables in the list than v: the host refuses the selection.
  EXPECT_TRUE(
      olvex::call(qov_int_receive_poly_new, {i(0), olvex::list({olvex::name("x1")}), i(2)}).raised);
}

// ---- compute and Hilbert ----

TEST_F(HostInt, RefusedComputeKeepsTheStagedPolynomials) {
  // Refusals of the driver itself: raised before the staged polynomials are handed over, so
  // the next compute still finds them.
  ASSERT_TRUE(send({{{1, 0}, 1}, {{0, 0}, -3}}).returned());
  ASSERT_TRUE(send({{{0, 1}, 2}, {{0, 0}, -1}}).returned());
  auto with_step = [](std::int32_t step) {
    Args a = compute_args();
    // Index 5 is argument 6, the step.
    a[5] = i(step);
    return a;
  };
  struct Case {
    const char* what;
    Args args;
    const char* text;
  };
  // The last number in the offset text is what is left of 40000 after step and offset: 40000 -
  // 39993 - 8 = -1. Without the offset 7 would be left, so it is the 1 in the option table that
  // tips this case over. In the option tables the first entry is the count, and entries 1, 2 and 4
  // are the offset, _index and _memory.
  const Case cases[] = {
      {"step 0", with_step(0), "Qov_int_groebner: a pass of 0 primes is refused\n"},
      {"step 100000", with_step(100000), "Offset is not valid [2] ! 40000 100000 0 -60000\n"},
      {"step 39993 at offset 8",
       [&] {
         Args a = with_step(39993);
         a[11] = olvex::int32_table({4, 1, 0, 0});
         return a;
       }(),
       "Offset is not valid [2] ! 40000 39993 8 -1\n"},
      {"_index -1", compute_args("", olvex::int32_table({4, 0, -1, 0})),
       "The matrix size _index=-1 is out of range: it must lie between 512 and 154350409\n"},
      {"_index 100", compute_args("", olvex::int32_table({4, 0, 100, 0})),
       "Cannot find corresponding prime for MAX_INDEX=100\n"},
      {"_memory 1000000", compute_args("", olvex::int32_table({5, 0, 0, 0, 1000000})), nullptr},
      {"more extra polynomials than inputs",
       [&] {
         Args a = compute_args("QOV_COMPUTE_GBASIS_NF");
         a[9] = i(3);
         return a;
       }(),
       "Qov_int_groebner: 3 extra polynomials for 2 inputs\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const olvex::CallResult r = olvex::call(qov_int_gbasis_compute, c.args);
    ASSERT_TRUE(r.raised);
    // A null text stands for a message compared by its beginning only; rfind with position 0
    // returns 0 exactly when the error starts with that prefix.
    if (c.text)
      EXPECT_EQ(r.error, c.text);
    else
      EXPECT_EQ(r.error.rfind("Not enough memory in alloc (", 0), 0u) << r.error;
    // Checked after every refusal, because each following case and the final compute rely on the
    // same two polynomials without sending them again.
    EXPECT_EQ(staged(), 2);
  }
  const olvex::CallResult r = olvex::call(qov_int_gbasis_compute, compute_args());
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(staged(), 2); // x1 - 3, 2 x2 - 1
}

TEST(HostIntOptions, OptionTableFillsTheOptionsRecordAndWarnsAboveFive) {
  struct Case {
    const char* what;
    Words table;
    bool warns;
    std::int32_t memory;
  };
  // Entry 0 says how many entries count. In the second row the 2 is present but the count is 4, so
  // _memory stays 0. In the last row the count of 6 brings the warning, the first five entries are
  // still used and the 99 is ignored.
  const Case cases[] = {{"four: no memory factor", {4, 3, 7, 9}, false, 0},
                        {"four, a fifth entry not read", {4, 3, 7, 9, 2}, false, 0},
                        {"five", {5, 3, 7, 9, 2}, false, 2},
                        {"six: entries 1 to 4 only", {6, 3, 7, 9, 2, 99}, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qov::host::ComputeArgs a;
    a.nb = 2;
    a.force_elim = 1;
    // The record holds a pointer into the case's table, which must stay alive until read_options
    // has returned.
    a.options = c.table.data();
    a.options_size = c.table.size();
    sQOV_Comp_Desc d{};
    bool ok = false;
    ::testing::internal::CaptureStderr();
    const olvex::CallResult r = olvex::call_direct([&] { ok = qov::host::read_options(a, 6, d); });
    // The capture is ended before the first assertion, because a fatal failure would otherwise
    // leave the test with stderr still redirected.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.returned() && ok) << r.error;
    EXPECT_EQ(err, c.warns ? "Warning some optional parameters (number 6) are not correctly parsed "
                             "by this version of the interface !\n"
                           : "");
    // The compute code is the 6 passed to read_options, and _nb and _force_elim come from the
    // argument record; the remaining fields come from the table.
    EXPECT_EQ(d._compute, 6);
    EXPECT_EQ(d._nb, 2);
    EXPECT_EQ(d._force_elim, 1);
    EXPECT_EQ(d._off, 3);
    EXPECT_EQ(d._index, 7);
    EXPECT_EQ(d._zone, 9);
    EXPECT_EQ(d._memory, c.memory);
  }
}

// ---- small entries ----

TEST_F(HostInt, DebugLevelOfOneBuildLeavesTheOthersAndTheKernel) {
  // The entry returns the level it replaces. This first call makes the level 0 whatever it was, so
  // the next one must answer "0", and the call after that "2".
  ASSERT_TRUE(olvex::call(qov_int_debug_level, {i(0)}).returned());
  EXPECT_EQ(olvex::to_text(olvex::call(qov_int_debug_level, {i(2)}).value), "0");
  // The other build keeps its own level.
  EXPECT_EQ(olvex::to_text(olvex::call(qov_debug_level, {i(0)}).value), "0");
  EXPECT_EQ(olvex::to_text(olvex::call(qov_int_debug_level, {i(0)}).value), "2");
  std::remove(qov::record::last_program_name<qov::IntBuild>()); // the replay program level 2 opened
  // The entry uses the kernel it is given without keeping it, a refused call included.
  int other_kernel = 0;
  // The address of a local variable serves as a recognisable kernel value that is compared but not
  // used as a kernel.
  Olvex_kernel = reinterpret_cast<OlvexKernel>(&other_kernel);
  EXPECT_TRUE(olvex::call(qov_int_debug_level, {i(0)}).returned());
  EXPECT_EQ(Olvex_kernel, reinterpret_cast<OlvexKernel>(&other_kernel));
  EXPECT_TRUE(olvex::call(qov_debug_level, {}).raised);
  EXPECT_EQ(Olvex_kernel, reinterpret_cast<OlvexKernel>(&other_kernel));
  // The local variable goes out of scope here, so the global must not keep pointing to it for
  // later tests.
  Olvex_kernel = nullptr;
}

TEST_F(HostInt, UnloadGivesEverythingBackAndTheNextCallMustBeAnInit) {
  ASSERT_TRUE(send({{{1, 0}, 1}}).returned());
  const olvex::CallResult r = olvex::call(qov_int_unload, {});
  ASSERT_TRUE(r.returned());
  EXPECT_EQ(olvex::to_text(r.value), "1");
  EXPECT_EQ(staged(), -1);
  // Unloading through the integer entry closes the prime-field build's staging as well.
  EXPECT_EQ(qov::staging_memory<qov::ModpBuild>.global_nb, -1);
  expect_raised(send({{{1, 0}, 1}}), "Incorrect index");
  expect_raised(olvex::call(qov_int_receive_poly,
                            {i(0), i(2), i(1), olvex::int32_table(Words(2)), olvex::name("N")}),
                "cannot export poly: code=%-1", {"3"});
  // One variable in each block still makes two in total, so the same polynomial fits.
  init(1, 1);
  EXPECT_TRUE(send({{{1, 0}, 1}}).returned());
}

TEST_F(HostInt, ReceiveMonomAndTheTimeText) {
  EXPECT_EQ(olvex::to_text(olvex::call(qov_int_receive_monom, {}).value), "NULL");
  // The ctime form: "Www Mmm dd hh:mm:ss yyyy\n" (A upper, a lower, 9 digit, _ blank or digit).
  const std::string now = qov_int_my_time();
  const std::string form = "Aaa Aaa _9 99:99:99 9999\n";
  // This must be fatal: the loop below indexes the text by the positions of the form.
  ASSERT_EQ(now.size(), form.size()) << now;
  for (std::size_t k = 0; k < form.size(); ++k) {
    // The character tests of <cctype> are undefined for negative values, which a plain char can
    // have.
    const auto c = static_cast<unsigned char>(now[k]);
    const bool fits = form[k] == 'A'   ? std::isupper(c)
                      : form[k] == 'a' ? std::islower(c)
                      : form[k] == '9' ? std::isdigit(c)
                      : form[k] == '_' ? (c == ' ' || std::isdigit(c))
                                       : c == static_cast<unsigned char>(form[k]);
    EXPECT_TRUE(fits) << now << " at " << k;
  }
}

TEST(HostIntModes, ModeTextsMapToComputeCodes) {
  struct Case {
    const char* text;
    std::int32_t code;
  };
  // The last three rows show that the match is exact: another letter case, a trailing blank or an
  // empty text is not refused but gives code 1, the same as QOV_COMPUTE_GBASIS.
  const Case cases[] = {{"QOV_COMPUTE_GBASIS", 1},
                        {"QOV_COMPUTE_RRFORM", 2},
                        {"QOV_COMPUTE_RRFORM_SQFR", 3},
                        {"QOV_COMPUTE_MINPOLY", 4},
                        {"QOV_COMPUTE_MINPOLY_SQFR", 5},
                        {"QOV_COMPUTE_GBASIS_NF", 6},
                        {"QOV_COMPUTE_GBASIS_NF_RECOMPUTE", 7},
                        {"QOV_COMPUTE_RADICAL_STRATEG1", 8},
                        {"QOV_COMPUTE_RADICAL_STRATEG2", 9},
                        {"QOV_COMPUTE_NOP", 10},
                        {"QOV_COMPUTE_nop", 1},
                        {"QOV_COMPUTE_RRFORM ", 1},
                        {"", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qov::host::compute_code(c.text), c.code);
  }
}

} // namespace
