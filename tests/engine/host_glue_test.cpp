// The host glue of both builds per host version: the version cache, the interrupt poll and its
// SIGINT flag, engine mode and the GMP allocator pushes, raising host errors.  The version is
// read once per process: CTest runs these suites once per version text (OLVEX_STANDIN_VERSION =
// "Olvex 10.0", "Olvex 12.0", "Olvex 13.0", "Olvex unknown"); a plain run uses the stand-in's
// default.
#include "engine/base/glue.h"
#include "engine/base/gmp_alloc.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"
#include "olvex/harness.h"
#include "tests/support/build_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

namespace {

// What the glue must make of the process's version text.
struct KnownVersion {
  const char* text;
  double value;
};
// The values lie on both sides of the two thresholds the tests branch on, 11 and 13: 10.0 is below
// both, 12.0 between them, 13.0 at the upper one. An unknown version counts as 5.0 and so takes
// the paths of the oldest hosts.
constexpr KnownVersion kKnownVersions[] = {
    {"Olvex 10.0", 10.0}, {"Olvex 12.0", 12.0}, {"Olvex 13.0", 13.0}, {"Olvex unknown", 5.0}};

double expected_version() {
  const std::string text = olvex::version_text();
  for (const auto& k : kKnownVersions)
    if (text == k.text)
      return k.value;
  // Negative, so it can't be mistaken for a version; SetUp skips the test on it.
  return -1;
}

struct GmpFunctions {
  void* (*alloc)(size_t);
  void* (*realloc)(void*, size_t, size_t);
  void (*free)(void*, size_t);
};
// Reads the allocators GMP uses at this moment. Tests take one copy before engine mode and compare
// later ones with it to see that the host's functions are back.
GmpFunctions gmp_functions() {
  GmpFunctions f{};
  mp_get_memory_functions(&f.alloc, &f.realloc, &f.free);
  return f;
}

template <class B> using Glue = qov::test::BuildNames<B>;

template <class B> class HostGlue : public ::testing::Test {
protected:
  void SetUp() override {
    version_ = expected_version();
    if (version_ < 0)
      GTEST_SKIP() << "version text not in the table: " << olvex::version_text();
    olvex::reset();
    // The counter is a global of the build: polls left over from an earlier test would move the
    // call on which the host is asked.
    qov::g_host_glue<B>.polls = 0;
  }
  double version_ = 0;
};
TYPED_TEST_SUITE(HostGlue, qov::test::Builds);

TYPED_TEST(HostGlue, EachBuildReadsTheVersionOnceAndKeepsIt) {
  EXPECT_EQ(qov::OlvexVersion<TypeParam>(), this->version_);
  const std::string text = olvex::version_text();
  // No table entry has this value, so a second read of the text would show in the next check. The
  // text must be put back afterwards, or the next SetUp would not find it in the table and would
  // skip.
  olvex::set_version_text("Olvex 99.0");
  EXPECT_EQ(qov::OlvexVersion<TypeParam>(), this->version_);
  olvex::set_version_text(text);
}

TYPED_TEST(HostGlue, PollAsksTheHostOnEvery4096thCallFromVersion11) {
  using G = Glue<TypeParam>;
  const bool polls = this->version_ >= 11;
  const bool asks_pending = this->version_ >= 13;
  struct Case {
    const char* what;
    long interrupt_after_checks; // -1: never
    long calls;
    bool interrupted;
    long checks;
    long queries;
  };
  // With no interrupt, 3 * 4096 + 5 calls hold three full periods, hence three checks, and the
  // last five calls ask nothing. An interrupt pending from the start ends the run at the first
  // check, call 4096; one that lets a check pass ends it at the second, call 8192. Below version
  // 11 the host is not asked, so every expected count is 0.
  const Case cases[] = {
      {"no interrupt", -1, 3 * 4096 + 5, false, polls ? 3 : 0, asks_pending ? 3 : 0},
      {"interrupt pending from the start", 0, 3 * 4096, polls, polls ? 1 : 0, asks_pending ? 1 : 0},
      {"interrupt pending after one host check", 1, 3 * 4096, polls, polls ? 2 : 0,
       asks_pending ? 2 : 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    olvex::reset();
    qov::g_host_glue<TypeParam>.polls = 0;
    olvex::set_interrupt_after_checks(c.interrupt_after_checks);
    // Lives outside the lambda so that the count survives when the host ends the call.
    long made = 0;
    auto r = olvex::call_direct([&] {
      for (; made < c.calls; ++made)
        G::check_interrupt();
    });
    EXPECT_EQ(r.interrupted || r.raised, c.interrupted);
    EXPECT_EQ(olvex::interrupt_checks(), c.checks);
    EXPECT_EQ(olvex::interrupt_queries(), c.queries);
    if (c.interrupted) {
      // The poll that ends the call doesn't reach the increment: after one check made is 4095,
      // after two 8191.
      EXPECT_EQ(made + 1, 4096 * c.checks) << "the call ends inside the poll that saw it";
    }
  }
}

// The row reduction takes a run of zero columns' polls at once: quiet_polls must leave the
// counter where as many single polls would and never take the one that asks the host, whose
// check then comes on the same call as without it.
TYPED_TEST(HostGlue, QuietPollsCountAsSinglePollsAndStopBeforeTheHostsTurn) {
  using G = Glue<TypeParam>;
  (void)qov::OlvexVersion<TypeParam>(); // the version is known once the engine has polled
  const bool polls = this->version_ >= 11;
  struct Case {
    const char* what;
    std::uint32_t start, n;
  };
  // From version 11, start 4000 leaves 95 polls before the host's turn, so only 95 of the 200 are
  // taken. Start 4095 leaves none and the result is 0. Start 12289 is 1 into its period, so 4094
  // of the 100000 are taken.
  const Case cases[] = {
      {"well before the host's turn", 0, 100},
      {"up to the poll before it", 0, 4095},
      {"across it", 4000, 200},
      {"right before it", 4095, 7},
      {"a long run from a later period", 3 * 4096 + 1, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    olvex::reset();
    olvex::set_interrupt_after_checks(-1);
    qov::g_host_glue<TypeParam>.polls = c.start;
    const std::uint32_t m = qov::quiet_polls<TypeParam>(c.n);
    EXPECT_EQ(olvex::interrupt_checks(), 0);
    if (!polls) {
      EXPECT_EQ(m, c.n) << "below version 11 a poll is the flag alone";
      continue;
    }
    const std::uint32_t to_turn = 4096 - 1 - c.start % 4096; // single polls before the host's
    EXPECT_EQ(m, std::min(c.n, to_turn));
    EXPECT_EQ(qov::g_host_glue<TypeParam>.polls, c.start + m);
    // Only a run that was cut short is sure to stand right before the host's turn; after 100 polls
    // from 0 the next one would still be a quiet one.
    if (m < c.n) {
      G::check_interrupt();
      EXPECT_EQ(olvex::interrupt_checks(), 1) << "the next single poll is the host's";
    }
  }
}

TYPED_TEST(HostGlue, PollLeavesEngineModeOnlyWhileTheHostDecides) {
  using G = Glue<TypeParam>;
  const GmpFunctions host = gmp_functions();
  auto r = olvex::call_direct([&] {
    G::enter();
    // The counter starts at 0, so from version 11 the last of these polls is the one that asks the
    // host, and the checks below see the state right after it.
    for (int i = 0; i < 4096; ++i)
      G::check_interrupt();
    // Only the integer build has an engine mode; for the other one enter changes neither the mode
    // nor the allocators.
    EXPECT_EQ(qov::in_engine_mode<TypeParam>(), TypeParam::kInteger);
    EXPECT_EQ(gmp_functions().alloc == &qov::engine_gmp_alloc, TypeParam::kInteger);
    G::exit();
  });
  EXPECT_TRUE(r.returned());

  // Outside engine mode the poll does not enter it.
  for (int i = 0; i < 4096; ++i)
    G::check_interrupt();
  EXPECT_FALSE(qov::in_engine_mode<TypeParam>());

  olvex::set_interrupt_after_checks(0);
  r = olvex::call_direct([] {
    G::enter();
    for (int i = 0; i < 4096; ++i)
      G::check_interrupt();
    G::exit(); // reached only when the host did not end the call
  });
  // Below version 11 the pending interrupt goes unnoticed and the body reaches its own exit. From
  // 11 the host ends the call inside the loop, and engine mode must be off all the same.
  EXPECT_EQ(r.returned(), this->version_ < 11);
  EXPECT_FALSE(qov::in_engine_mode<TypeParam>());
  EXPECT_EQ(gmp_functions().alloc, host.alloc);
}

TYPED_TEST(HostGlue, BelowVersion11TheSigintHandlerSetsTheBuildsFlag) {
  struct sigaction before {
  }, after{};
  // A null new action only reads the current handler, which is put back at the end.
  sigaction(SIGINT, nullptr, &before);
  // Set beforehand so that the clearing done by arm_interrupts is visible.
  qov::stop_flag<TypeParam>() = 1;
  qov::arm_interrupts<TypeParam>();
  EXPECT_EQ(qov::stop_flag<TypeParam>(), 0);
  sigaction(SIGINT, nullptr, &after);
  if (this->version_ >= 11) {
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "hosts from version 11 keep their handler";
    return;
  }
  // A host below 11 interrupts by SIGINT, here on the second print of a log message.
  olvex::set_sigint_on_print(2);
  auto r = olvex::call_direct([] {
    Qov_verb_info = 4;
    Qov_int_Output("pass %d\n", 1);
    EXPECT_EQ(qov::stop_flag<TypeParam>(), 0);
    Qov_Output("pass %d\n", 2);
    Qov_verb_info = 0;
  });
  EXPECT_TRUE(r.returned()) << "the flag only asks the engine's loops to stop";
  EXPECT_EQ(qov::stop_flag<TypeParam>(), 1);
  qov::stop_flag<TypeParam>() = 0;
  sigaction(SIGINT, &before, nullptr);
}

TYPED_TEST(HostGlue, RaisingLeavesEngineModeFirst) {
  using G = Glue<TypeParam>;
  auto r = olvex::call_direct([] {
    G::enter();
    G::error_olvex("Not enough memory [qov]");
  });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Not enough memory [qov]");
  EXPECT_FALSE(qov::in_engine_mode<TypeParam>());
}

TYPED_TEST(HostGlue, TheGuardExitsDuringUnwindingAndNeverPopsTwice) {
  using G = Glue<TypeParam>;
  const GmpFunctions host = gmp_functions();
  struct Case {
    const char* what;
    // A plain function pointer, so the bodies can't capture anything.
    void (*body)();
  };
  const Case cases[] = {
      {"fatal error inside the guard",
       [] {
         qov::EngineMode<TypeParam> mode;
         qov::fatal<TypeParam>("pas fait %d", 1);
       }},
      {"a host operation raising under an explicit enter",
       [] {
         // Enters don't add up: the guard enters a second time, yet its single exit during
         // unwinding must turn the mode off.
         G::enter();
         qov::EngineMode<TypeParam> mode;
         OlvexListSelect(Olvex_kernel, olvex::list({}), 1);
       }},
      {"nested guards and an explicit exit before the raise",
       [] {
         // The end of the inner guard must not switch off the mode that the outer one still needs.
         qov::EngineMode<TypeParam> outer;
         { qov::EngineMode<TypeParam> inner; }
         EXPECT_EQ(qov::in_engine_mode<TypeParam>(), TypeParam::kInteger);
         // With the outer guard's destructor this makes three exits for one push; the depth must
         // still end at exactly 0.
         G::exit();
         G::exit();
         OlvexRaiseError(Olvex_kernel, "Incorrect index");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = olvex::call_direct(c.body);
    EXPECT_TRUE(r.raised);
    EXPECT_FALSE(qov::in_engine_mode<TypeParam>());
    EXPECT_EQ(gmp_functions().alloc, host.alloc);
    EXPECT_EQ(olvex::gmp_push_depth(), 0);
  }
  { qov::EngineMode<TypeParam> mode; }
  EXPECT_FALSE(qov::in_engine_mode<TypeParam>());
}

// GMP's allocators follow the integer build's view of the version: the host's push and pop from
// version 13, GMP's own hooks below.
class HostGlueGmp : public HostGlue<qov::IntBuild> {};

TEST_F(HostGlueGmp, EngineModeHandsGmpTheEngineFunctionsOnce) {
  const GmpFunctions host = gmp_functions();
  const bool pushes = version_ >= 13;
  qov::make_slot_tables<qov::IntBuild>(); // engine mode allocates in the zones
  auto r = olvex::call_direct([&] {
    Qov_int_enter();
    Qov_int_enter();
    EXPECT_EQ(olvex::gmp_push_depth(), pushes ? 1 : 0);
    EXPECT_EQ(gmp_functions().alloc, &qov::engine_gmp_alloc);
    mpz_t big;
    // Thirty digits don't fit one 64-bit limb, so GMP has to allocate. The number is also cleared
    // before the exit, because GMP memory must be freed by the allocator family that provided it.
    mpz_init_set_str(big, "123456789012345678901234567890", 10);
    mpz_mul(big, big, big);
    mpz_clear(big);
    // One exit undoes both enters; the second one below finds the mode off and changes nothing.
    Qov_int_exit();
    EXPECT_EQ(gmp_functions().alloc, host.alloc);
    Qov_int_exit();
    Qov_pop_gmp_alloc_fnct(); // nothing pushed: nothing to pop
    EXPECT_EQ(gmp_functions().alloc, host.alloc);
  });
  EXPECT_TRUE(r.returned());
  EXPECT_FALSE(qov::in_engine_mode<qov::IntBuild>());
  qov::reset_all_memory();
}

TEST_F(HostGlueGmp, ThePrimeFieldBuildHasNoEngineMode) {
  const GmpFunctions host = gmp_functions();
  Qov_enter();
  EXPECT_FALSE(qov::in_engine_mode<qov::ModpBuild>());
  EXPECT_EQ(gmp_functions().alloc, host.alloc);
  Qov_exit();
  Qov_safe_exit();
  // Runs inside a host call because this entry raises a host error, whereas the prime field
  // build's Qov_safe_exit above simply returns.
  auto r = olvex::call_direct([] { Qov_int_safe_exit(); });
  EXPECT_EQ(r.error, "pas fait: safe_exit_INT\n");
}

TEST(HostVersionText, NumberAfterTheSixthCharacter) {
  struct Case {
    const char* text;
    double value;
    bool cached;
  };
  // Reading starts after six characters whatever the sixth one is, as "Olvex?11" shows, and stops
  // at the end of the number, so "12.5 (X86 64)" gives 12.5. Text without a number gives 5.0, but
  // a text with nothing after the sixth character gives 0 and leaves the cache at 0.
  const Case cases[] = {
      {"Olvex 10.0", 10.0, true},   {"Olvex 13", 13.0, true}, {"Olvex 12.5 (X86 64)", 12.5, true},
      {"Olvex unknown", 5.0, true}, {"Olvex ", 0.0, false},   {"", 0.0, false},
      {"Olvex?11", 11.0, true},
  };
  const std::string text = olvex::version_text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    olvex::set_version_text(c.text);
    double cache = 0;
    EXPECT_EQ(qov::read_host_version(cache), c.value);
    EXPECT_EQ(cache, c.cached ? c.value : 0.0);
  }
  olvex::set_version_text(text);
}

TEST(HostGlueDeathTest, PopSafeWritesTheVersionAndEndsWithStatusFour) {
  // The call runs in a child process, so its exit doesn't end the suite. The pattern is matched
  // against stderr and wants the version with six decimals.
  EXPECT_EXIT(Qov_pop_safe_gmp_alloc_fnct(), testing::ExitedWithCode(4),
              "^Qov_pop_safe_gmp_alloc_fnct [0-9]+\\.[0-9]{6}\n$");
}

TEST(HostGlueDeathTest, AFatalErrorWithoutAHostEndsWithStatusOne) {
  // There is no surrounding host call here to raise the error into, so the message goes to stderr
  // and the process ends.
  EXPECT_EXIT(qov::fatal<qov::IntBuild>("bad %d\n", 3), testing::ExitedWithCode(1), "Error, bad 3");
  EXPECT_EXIT(Qov_error_Olvex("modp"), testing::ExitedWithCode(1), "Error, modp");
}

} // namespace
