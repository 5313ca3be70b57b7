// The stand-in host's operations as the entries rely on them: values, raises with their texts and
// values, captured output, interrupt scripting and the GMP allocator balance check.
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using olvex::call;
using olvex::call_direct;

// A free function rather than a fixture member, so that lambdas without captures can call it; the
// fault table at the end stores such lambdas as plain function pointers.
OlvexKernel kv() {
  return olvex::kernel();
}
OlvexValue x2() {
  return olvex::name("x2");
}

class StandIn : public ::testing::Test {
protected:
  // Resetting before each test matters because several tests count from zero:
  // PrintAndUserInfoAreCaptured, for one, expects exactly two recorded prints, and leftovers of an
  // earlier test would break that.
  void SetUp() override { olvex::reset(); }
};

TEST_F(StandIn, IntegersFitThirtyTwoBitsOrComeAsGmpIntegers) {
  struct Case {
    OlvexValue v;
    bool int32;
    const char* decimal;
  };
  // The addition is done in 64 bits, since INT32_MAX + 1 would overflow in int. The thirty-digit
  // value has to come as text because no 64-bit integer holds it, and "0" as text shows that the
  // kind follows the value, not the way it was made.
  const Case cases[] = {
      {olvex::integer(INT32_MAX), true, "2147483647"},
      {olvex::integer(INT32_MIN), true, "-2147483648"},
      {olvex::integer(std::int64_t{INT32_MAX} + 1), false, "2147483648"},
      {olvex::integer(INT64_MIN), false, "-9223372036854775808"},
      {olvex::integer("-123456789012345678901234567890"), false, "-123456789012345678901234567890"},
      {olvex::integer("0"), true, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decimal);
    EXPECT_EQ(IsOlvexInteger32(kv(), c.v) != 0, c.int32);
    EXPECT_EQ(olvex::to_text(c.v), c.decimal);
    mpz_t expected;
    mpz_init_set_str(expected, c.decimal, 10);
    // The conversion must work for small integers as well as for large ones. Only expected is
    // cleared afterwards: the converted pointer is read in place and not released here.
    EXPECT_EQ(mpz_cmp(OlvexToGMPInteger(kv(), c.v), expected), 0);
    mpz_clear(expected);
  }
  EXPECT_EQ(OlvexToInteger32(kv(), olvex::integer(-7)), -7);
  // 2^40 does not fit 32 bits, so the conversion must raise. The call goes through call_direct
  // because a raise is caught and recorded only inside a host call.
  auto r = call_direct([] { OlvexToInteger32(kv(), olvex::integer(std::int64_t{1} << 40)); });
  EXPECT_TRUE(r.raised);
}

TEST_F(StandIn, KindsAreTold) {
  OlvexValue x = olvex::name("x_kinds");
  // Two kinds of nothing are kept apart: a C++ null pointer, and the host's own NULL, which is a
  // real value with a non-null pointer. Neither test may accept the other's case.
  EXPECT_TRUE(IsOlvexPointerNULL(kv(), nullptr));
  EXPECT_FALSE(IsOlvexPointerNULL(kv(), olvex::null()));
  EXPECT_TRUE(IsOlvexNULL(kv(), ToOlvexNULL(kv())));
  EXPECT_FALSE(IsOlvexNULL(kv(), nullptr));
  EXPECT_TRUE(IsOlvexUnassignedName(kv(), x));
  EXPECT_EQ(olvex::name("x_kinds"), x) << "names are unique by their text";
  EXPECT_STREQ(OlvexToString(kv(), olvex::string("QOV_COMPUTE_NOP")), "QOV_COMPUTE_NOP");
  EXPECT_EQ(olvex::to_text(ToOlvexFloat(kv(), 2.5)), "2.5");
  EXPECT_FALSE(IsOlvexList(kv(), x));
  EXPECT_FALSE(IsOlvexRTable(kv(), x));
  // The kind counts, not the numeric value: 1.0 is whole but stays a float.
  EXPECT_FALSE(IsOlvexInteger32(kv(), ToOlvexFloat(kv(), 1.0)));
}

TEST_F(StandIn, AssignBindsTheNameAndAnswersTheValue) {
  OlvexValue t = olvex::name("T_assign");
  OlvexValue v = ToOlvexFloat(kv(), 0.25);
  // The comparisons are between pointers, so the assignment must hand back the very value it was
  // given. Assigning that answer again must then change nothing.
  OlvexValue first = OlvexAssign(kv(), t, v);
  EXPECT_EQ(first, v);
  EXPECT_EQ(OlvexAssign(kv(), t, first), v);
  EXPECT_EQ(olvex::bound_value(t), v);
  EXPECT_FALSE(IsOlvexUnassignedName(kv(), t));
  // The target must be a name; an integer on the left raises.
  auto r = call_direct([] { OlvexAssign(kv(), olvex::integer(3), olvex::integer(4)); });
  EXPECT_TRUE(r.raised);
}

// A fuzz run resets before each input: whatever an input made (results assigned to names, tables
// handed back and protected, previews built from names) must be given back there, or long runs
// grow without bound.
TEST_F(StandIn, AResetGivesBackEveryValueMadeSinceTheLast) {
  const OlvexValue t = olvex::name("T_reset");
  const OlvexValue x = olvex::name("x_reset");
  const OlvexValue host_null = olvex::null();
  // One round makes many kinds of value, nested ones included: a list inside a list, a protected
  // table, and a sum built from a product built from a power. A kind that the reset failed to
  // release would show up in the count.
  const auto one_input = [&] {
    (void)olvex::version_text();
    (void)OlvexKernelOptions(kv(), "version", nullptr);
    OlvexAssign(kv(), t, ToOlvexFloat(kv(), 0.5));
    const OlvexValue big = olvex::integer("-123456789012345678901234567890");
    const OlvexValue l = olvex::list({big, olvex::string("s"), ToOlvexInteger(kv(), 7)});
    OlvexListAssign(kv(), OlvexListAlloc(kv(), 2), 1, l);
    RTableSettings settings;
    RTableGetDefaults(kv(), &settings);
    settings.data_type = OLVEX_RTABLE_INTEGER32;
    settings.num_dimensions = 2;
    std::int32_t data[6] = {1, 2, 3, 4, 5, 6};
    OlvexBound bounds[4] = {1, 2, 1, 3};
    // The bounds are pairs of low and high, here 1..2 and 1..3, which matches the six elements of
    // data. The protection is not undone by hand: the reset must release the table all the same.
    OlvexGcProtect(kv(), RTableCreate(kv(), &settings, data, bounds));
    (void)olvex::int32_table({1, 2, 3});
    const OlvexValue power = OlvexNumericPower(kv(), x, ToOlvexInteger(kv(), 10));
    (void)OlvexNumericAdd(kv(), OlvexNumericMultiply(kv(), power, x2()), ToOlvexInteger(kv(), 3));
  };
  // A first round runs before the baseline is taken, so that whatever lasts across resets, such as
  // names seen for the first time, is already included in held.
  one_input();
  olvex::reset();
  const std::size_t held = olvex::value_count();
  for (int k = 0; k < 1000; ++k) {
    one_input();
    // Without this check the equality below could hold merely because the round made nothing.
    ASSERT_GT(olvex::value_count(), held);
    olvex::reset();
    ASSERT_EQ(olvex::value_count(), held) << "after input " << k;
  }
  // What lasts keeps its identity; a name no longer holds the value that died.
  EXPECT_EQ(olvex::name("T_reset"), t);
  EXPECT_EQ(olvex::null(), host_null);
  EXPECT_TRUE(IsOlvexUnassignedName(kv(), t));
  EXPECT_EQ(olvex::bound_value(t), nullptr);
}

TEST_F(StandIn, ListsCountFromOne) {
  OlvexValue l = OlvexListAlloc(kv(), 2);
  EXPECT_TRUE(IsOlvexList(kv(), l));
  OlvexListAssign(kv(), l, 1, olvex::integer(10));
  OlvexListAssign(kv(), l, 2, olvex::name("y"));
  EXPECT_EQ(olvex::to_text(l), "[10, y]");
  EXPECT_EQ(olvex::to_text(OlvexListSelect(kv(), olvex::list({olvex::integer(1), x2()}), 2)), "x2");
  EXPECT_EQ(olvex::to_text(OlvexListSelect(kv(), l, 1)), "10");
  // The list has two elements, so 0 and 3 are the nearest positions outside it on either side.
  // Reading and writing must both refuse them.
  for (long position : {0L, 3L}) {
    SCOPED_TRACE(position);
    auto r = call_direct([&] { OlvexListSelect(kv(), l, position); });
    EXPECT_TRUE(r.raised);
    r = call_direct([&] { OlvexListAssign(kv(), l, position, olvex::null()); });
    EXPECT_TRUE(r.raised);
  }
}

TEST_F(StandIn, TablesKeepSettingsBoundsAndACopyOfTheirData) {
  OlvexValue t = olvex::int32_table({1, 2, 3, 4, 5, 6}, {{1, 2}, {1, 3}});
  ASSERT_TRUE(IsOlvexRTable(kv(), t));
  RTableSettings s;
  RTableGetSettings(kv(), &s, t);
  EXPECT_EQ(s.data_type, OLVEX_RTABLE_INTEGER32);
  EXPECT_EQ(s.num_dimensions, 2);
  EXPECT_TRUE(IsOlvexNULL(kv(), s.element_type));
  // Index 5 is the last of the 2 * 3 elements. The cast to 32-bit integers fits only because the
  // data type checked above is the 32-bit one.
  EXPECT_EQ(static_cast<std::int32_t*>(RTableDataBlock(kv(), t))[5], 6);
  EXPECT_EQ(RTableNumElements(kv(), t), 6u);
  EXPECT_EQ(RTableNumElements(kv(), olvex::int32_table({})), 0u);

  RTableSettings d;
  // The defaults are filled in first and then changed, so the fields not named here are set as
  // well.
  RTableGetDefaults(kv(), &d);
  d.data_type = OLVEX_RTABLE_INTEGER32;
  d.num_dimensions = 2;
  d.order = OLVEX_RTABLE_ROW_MAJOR;
  std::int32_t zone[6] = {7, 8, 9, 10, 11, 12};
  // Low and high for each dimension in turn: 1..3 and 1..2 make the 3x2 table of six elements
  // expected below.
  OlvexBound bounds[4] = {1, 3, 1, 2};
  OlvexValue made = RTableCreate(kv(), &d, zone, bounds);
  zone[0] = -1; // the next export overwrites the engine's zone: the table must not see it
  EXPECT_EQ(olvex::to_text(made), "rtable(3x2)");
  EXPECT_EQ(olvex::table_data(made)[0], 7);
  EXPECT_EQ(olvex::table_data(made).size(), 6u);
  EXPECT_EQ(olvex::table_settings(made).order, OLVEX_RTABLE_ROW_MAJOR);
  EXPECT_EQ(olvex::protect_count(made), 0);
  OlvexGcProtect(kv(), made);
  EXPECT_EQ(olvex::protect_count(made), 1);

  struct Bad {
    const char* what;
    int dims;
    OlvexBound bounds[2];
    int data_type;
  };
  // Each row names its own reason to be refused, and the label appears in the trace when a case
  // fails.
  const Bad bad[] = {{"no dimension", 0, {1, 1}, 4},
                     {"reversed bounds", 1, {5, 2}, 4},
                     {"float data", 1, {1, 2}, 8}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    auto r = call_direct([&] {
      // Working on a copy of d means each row starts from settings that were accepted above, so
      // one bad row does not spoil the next.
      RTableSettings x = d;
      x.num_dimensions = b.dims;
      x.data_type = b.data_type;
      RTableCreate(kv(), &x, nullptr, const_cast<OlvexBound*>(b.bounds));
    });
    EXPECT_TRUE(r.raised);
  }
  auto r = call_direct([] { RTableDataBlock(kv(), olvex::integer(1)); });
  EXPECT_TRUE(r.raised);
}

TEST_F(StandIn, SumsProductsAndPowersOfNames) {
  OlvexValue x1 = olvex::name("x1"), x2 = olvex::name("x2");
  OlvexValue m = OlvexNumericMultiply(kv(), OlvexNumericPower(kv(), x1, olvex::integer(10)), x2);
  EXPECT_EQ(olvex::to_text(m), "x1^10*x2");
  // The sum is built up from 0, which must leave no term of its own. Then 1*x2 joins as x2, the
  // second x2 merges with it into 2*x2, and -3 is shown as a subtraction.
  OlvexValue sum = OlvexNumericAdd(kv(), olvex::integer(0), m);
  sum = OlvexNumericAdd(kv(), sum, OlvexNumericMultiply(kv(), olvex::integer(1), x2));
  sum = OlvexNumericAdd(kv(), sum, x2);
  sum = OlvexNumericAdd(kv(), sum, olvex::integer(-3));
  EXPECT_EQ(olvex::to_text(sum), "x1^10*x2 + 2*x2 - 3");
  // Power 1 must give back the name itself, as the pointers are compared, while power 0 collapses
  // to the number 1.
  EXPECT_EQ(OlvexNumericPower(kv(), x1, olvex::integer(1)), x1);
  EXPECT_EQ(olvex::to_text(OlvexNumericPower(kv(), x1, olvex::integer(0))), "1");
  EXPECT_EQ(
      olvex::to_text(OlvexNumericAdd(kv(), x1, OlvexNumericMultiply(kv(), olvex::integer(-1), x1))),
      "0");
  auto r = call_direct([&] { OlvexNumericPower(kv(), x1, olvex::integer(-1)); });
  EXPECT_TRUE(r.raised);
  // Twice INT64_MAX is beyond 64 bits: the product must raise and not wrap round.
  r = call_direct(
      [&] { OlvexNumericMultiply(kv(), olvex::integer(INT64_MAX), olvex::integer(2)); });
  EXPECT_TRUE(r.raised);
}

// The operations called while the engine holds GMP's allocator must not allocate GMP memory.
long g_gmp_allocations = 0;
void* counting_alloc(size_t n) {
  ++g_gmp_allocations;
  return std::malloc(n);
}
// GMP passes the old size too, which realloc does not need. Growing a block counts as an
// allocation; freeing one does not.
void* counting_realloc(void* p, size_t, size_t n) {
  ++g_gmp_allocations;
  return std::realloc(p, n);
}
void counting_free(void* p, size_t) {
  std::free(p);
}

TEST_F(StandIn, OperationsUsedInEngineModeAllocateNoGmpMemory) {
  // The large integer is made before the push, so that making it is not counted; only reading it
  // is under test.
  OlvexValue big = olvex::integer("98765432109876543210987654321");
  OlvexValue n = olvex::name("N_gmp");
  auto r = call_direct([&] {
    OlvexPushGMPAllocators(kv(), counting_alloc, counting_realloc, counting_free);
    g_gmp_allocations = 0;
    mpz_srcptr z = OlvexToGMPInteger(kv(), big);
    // The value is about 9.88e28, between 2^96 (about 7.92e28) and 2^97, hence 97 bits.
    EXPECT_EQ(mpz_sizeinbase(z, 2), 97u);
    OlvexToGMPInteger(kv(), olvex::integer(-5));
    OlvexAssign(kv(), n, ToOlvexInteger(kv(), 42));
    ToOlvexFloat(kv(), 1.5);
    RTableSettings s;
    RTableGetDefaults(kv(), &s);
    s.data_type = OLVEX_RTABLE_INTEGER32;
    std::int32_t data[3] = {1, 2, 3};
    OlvexBound b[2] = {1, 3};
    RTableCreate(kv(), &s, data, b);
    // The count is read while the counting functions are still installed. The pop after it is
    // required: a call that ends with a push outstanding is reported as a fault.
    EXPECT_EQ(g_gmp_allocations, 0);
    OlvexPopGMPAllocators(kv());
  });
  EXPECT_TRUE(r.returned());
}

OlvexValue raise_with_two(OlvexKernel k, OlvexValue* args) {
  EXPECT_EQ(OlvexNumArgs(k, args), 2);
  // Arguments are counted from 1, so args[1] and args[2] are the two given. The raise must leave
  // this function for good; the failure after it is reached only if it comes back.
  OlvexRaiseError2(k, "integer expected for %-1 argument, instead got %2", args[1], args[2]);
  ADD_FAILURE() << "a raise returned";
  return nullptr;
}
OlvexValue answer_count(OlvexKernel k, OlvexValue* args) {
  return ToOlvexInteger(k, OlvexNumArgs(k, args));
}
OlvexValue check_twice(OlvexKernel k, OlvexValue*) {
  OlvexCheckInterrupt(k);
  OlvexCheckInterrupt(k);
  return ToOlvexNULL(k);
}

TEST_F(StandIn, CallsAnswerAValueARaisedErrorOrInterrupted) {
  auto r = call(answer_count, {olvex::integer(1), olvex::null(), olvex::name("z")});
  ASSERT_TRUE(r.returned());
  EXPECT_EQ(olvex::to_text(r.value), "3");

  OlvexValue bad = olvex::string("no");
  r = call(raise_with_two, {olvex::integer(4), bad});
  ASSERT_TRUE(r.raised);
  // The recorded error keeps its placeholders unfilled, and the values come separately in the
  // order they were passed.
  EXPECT_EQ(r.error, "integer expected for %-1 argument, instead got %2");
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_EQ(olvex::to_text(r.values[0]), "4");
  EXPECT_EQ(r.values[1], bad);

  r = call_direct(
      [] { OlvexRaiseError1(kv(), "cannot export poly: code=%-1", olvex::integer(-2)); });
  EXPECT_EQ(r.error, "cannot export poly: code=%-1");
  EXPECT_EQ(olvex::to_text(r.values.at(0)), "-2");
  r = call_direct([] { OlvexRaiseError(kv(), "Incorrect index"); });
  EXPECT_TRUE(r.raised);
  EXPECT_TRUE(r.values.empty());

  // One check is let through and the second ends the call, so check_twice never reaches its
  // return. The count of 2 includes the check that ended it.
  olvex::set_interrupt_after_checks(1);
  r = call(check_twice, {});
  EXPECT_TRUE(r.interrupted);
  EXPECT_FALSE(r.raised);
  EXPECT_EQ(olvex::interrupt_checks(), 2);
}

TEST_F(StandIn, WithoutAHostCallARaisePrintsAndReturns) {
  ASSERT_FALSE(olvex::host_call_active());
  testing::internal::CaptureStderr();
  OlvexRaiseError2(kv(), "integer expected for %-1 argument, instead got %2", olvex::integer(2),
                   olvex::string("a"));
  // Here the placeholders are filled in: "%-1" turns 2 into the ordinal "2nd", and "%2" shows the
  // string in its quotes.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error, integer expected for 2nd argument, instead got \"a\"\n");
}

TEST_F(StandIn, InterruptBecomesPendingAfterKChecks) {
  struct Case {
    long k;
    long ending_check; // the check that ends the call
  };
  // k checks pass and check k + 1 ends the call: with k = 5, five rounds complete and the sixth is
  // cut short.
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{5, 6}}) {
    SCOPED_TRACE(c.k);
    olvex::reset();
    olvex::set_interrupt_after_checks(c.k);
    long ended_at = 0;
    auto r = call_direct([&] {
      // The limit of 100 only keeps the loop finite should the interrupt fail to come. ended_at
      // lives outside the lambda so that it can be read after the call is cut off.
      for (long i = 1; i <= 100; ++i) {
        ended_at = i;
        // The query comes before the check in the same round, so it must already see the interrupt
        // that this check will act on. Queries must not use up checks, or the call would end
        // early.
        EXPECT_EQ(OlvexGetInterruptValue(kv()) != 0, i == c.ending_check);
        OlvexCheckInterrupt(kv());
      }
    });
    EXPECT_TRUE(r.interrupted);
    EXPECT_EQ(ended_at, c.ending_check);
    EXPECT_EQ(olvex::interrupt_queries(), c.ending_check);
  }
  olvex::set_interrupt_after_checks(2);
  // A negative count withdraws the script set just before; otherwise the third of the ten checks
  // would end the call.
  olvex::set_interrupt_after_checks(-1);
  auto r = call_direct([] {
    for (int i = 0; i < 10; ++i)
      OlvexCheckInterrupt(kv());
  });
  EXPECT_TRUE(r.returned());
}

// The type that the standard lets a signal handler write and the interrupted code read.
volatile sig_atomic_t g_sigints = 0;
void count_sigint(int) {
  g_sigints = g_sigints + 1;
}

TEST_F(StandIn, SigintOnTheKthPrint) {
  struct sigaction action {
  }, old{};
  action.sa_handler = count_sigint;
  sigemptyset(&action.sa_mask);
  // The handler must be in place before the third print, since the default action of SIGINT ends
  // the process. The old one is kept and restored at the end for the tests that follow.
  sigaction(SIGINT, &action, &old);
  g_sigints = 0;
  olvex::set_sigint_on_print(3);
  auto r = call_direct([] {
    OlvexPrintf(kv(), "a");
    OlvexPrintf(kv(), "b");
    EXPECT_EQ(g_sigints, 0);
    OlvexPrintf(kv(), "c");
    EXPECT_EQ(g_sigints, 1);
    OlvexPrintf(kv(), "d");
  });
  EXPECT_EQ(g_sigints, 1);
  EXPECT_EQ(r.printed, "abcd");
  sigaction(SIGINT, &old, nullptr);
}

TEST_F(StandIn, PrintAndUserInfoAreCaptured) {
  auto r = call_direct([] {
    // Printed text is a format, so "%%" comes out as one sign, while print_calls keeps the format
    // as it was passed. The user information below is plain text: its single sign stays untouched.
    OlvexPrintf(kv(), "50%%/");
    OlvexPrintf(kv(), "\n");
    OlvexUserInfo(kv(), 1, "qov", "5% done");
  });
  EXPECT_EQ(r.printed, "50%/\n");
  EXPECT_EQ(olvex::printed(), "50%/\n");
  ASSERT_EQ(olvex::print_calls().size(), 2u);
  EXPECT_EQ(olvex::print_calls()[0], "50%%/");
  ASSERT_EQ(olvex::user_infos().size(), 1u);
  EXPECT_EQ(olvex::user_infos()[0].level, 1);
  EXPECT_EQ(olvex::user_infos()[0].tag, "qov");
  EXPECT_EQ(olvex::user_infos()[0].text, "5% done");
  olvex::clear_output();
  EXPECT_TRUE(olvex::printed().empty());
}

TEST_F(StandIn, VersionOptionAnswersTheScriptedText) {
  olvex::set_version_text("Olvex 12.5");
  OlvexValue v = OlvexKernelOptions(kv(), "version", nullptr);
  EXPECT_STREQ(OlvexToString(kv(), v), "Olvex 12.5");
  // An option name the host does not know raises.
  auto r = call_direct([] { OlvexKernelOptions(kv(), "mode", nullptr); });
  EXPECT_TRUE(r.raised);
}

std::string g_fault;
void record_fault(const char* f) {
  g_fault = f;
}

TEST_F(StandIn, AnUnbalancedCallIsAFaultAndIsMended) {
  void* (*alloc0)(size_t);
  void* (*realloc0)(void*, size_t, size_t);
  void (*free0)(void*, size_t);
  // GMP's functions are noted before any case runs, to compare against after each mended fault.
  mp_get_memory_functions(&alloc0, &realloc0, &free0);
  auto previous = olvex::set_fault_handler(record_fault);
  struct Case {
    const char* what;
    // A plain function pointer, which is why the bodies below capture nothing.
    void (*body)();
    const char* fault;
  };
  const Case cases[] = {
      {"push without pop",
       [] { OlvexPushGMPAllocators(kv(), counting_alloc, counting_realloc, counting_free); },
       "GMP allocators unbalanced after a host call: 1 pushes not popped"},
      {"hooks left set",
       [] { mp_set_memory_functions(counting_alloc, counting_realloc, counting_free); },
       "GMP memory functions changed by a host call"},
      {"pop without push", [] { OlvexPopGMPAllocators(kv()); },
       "OlvexPopGMPAllocators without a push"},
      {"unescaped per-cent sign", [] { OlvexPrintf(kv(), "100%"); },
       "OlvexPrintf was given an unescaped per-cent sign: \"100%\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_fault.clear();
    call_direct(c.body);
    EXPECT_EQ(g_fault, c.fault);
    // Reporting is not enough: the depth must be back to 0 and GMP's own allocator back in place,
    // or the next case would start unbalanced and report the wrong fault.
    EXPECT_EQ(olvex::gmp_push_depth(), 0);
    void* (*alloc1)(size_t);
    mp_get_memory_functions(&alloc1, nullptr, nullptr);
    EXPECT_EQ(alloc1, alloc0);
  }
  g_fault.clear();
  // The counterpart: a matched push and pop must report nothing.
  call_direct([] {
    OlvexPushGMPAllocators(kv(), counting_alloc, counting_realloc, counting_free);
    OlvexPopGMPAllocators(kv());
  });
  EXPECT_EQ(g_fault, "");
  olvex::set_fault_handler(previous);
}

} // namespace
