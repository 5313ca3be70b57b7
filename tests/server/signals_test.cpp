// The servers' normal end under a late signal, in forked children. A SIGINT that comes once the
// result is written and the last safe point has passed kills the process by SIGINT, whenever it
// comes before the process ends: while the normal end runs, from an exit function of the run
// (registered after the handlers, as the -savehist history's close is: it runs before the end's
// own), or from one that runs after it (registered before the handlers: the exit's last steps).
// What was written stays whole, and nothing is added to it. SIGTERM keeps the normal end's
// status 0, a SIGINT ignored from the start stays ignored, and a normal end that lost output
// keeps its status 6. Once a SIGINT at any of these moments ended the run with status 0.
#include "runtime/log.h"
#include "server/build_traits.h"
#include "server/signals.h"
#include "tests/server/server_test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using qov::test::ChildRun;
using qov::test::run_in_child;

template <class B> class ServerLateSignal : public ::testing::Test {};
using Builds = ::testing::Types<qov::server::IntServer, qov::server::ModpServer>;
TYPED_TEST_SUITE(ServerLateSignal, Builds);

/// The signal raise_at_exit raises (an exit function takes no argument).
int raised_at_exit = 0;
extern "C" void raise_at_exit() {
  (void)std::raise(raised_at_exit);
}

/// Where the signal comes in the end of the run.
enum class When : unsigned char {
  WhileTheEndRuns,   ///< after the last safe point, before Signals<B>::finish
  InAnExitFunction,  ///< from an exit function that runs before the end's own
  AfterTheExitsWork, ///< from an exit function that runs after it
};
constexpr struct {
  When when;
  const char* name;
} kMoments[] = {
    {When::WhileTheEndRuns, "while the end runs"},
    {When::InAnExitFunction, "in an exit function of the run"},
    {When::AfterTheExitsWork, "after the exit's work"},
};

/// The normal end of a run whose result is "the result\n" (on standard output, not flushed),
/// with the signal number at the moment when; ignored: SIGINT ignored from the start; lost: an
/// output of the run was lost.
template <class B> ChildRun end_with(int number, When when, bool ignored, bool lost) {
  return run_in_child([=]() -> std::string {
    if (ignored)
      (void)std::signal(SIGINT, SIG_IGN);
    raised_at_exit = number;
    // Exit functions run last registered first.
    if (when == When::AfterTheExitsWork && std::atexit(raise_at_exit) != 0)
      return "atexit";
    qov::server::Signals<B>::install();
    if (when == When::InAnExitFunction && std::atexit(raise_at_exit) != 0)
      return "atexit";
    if (lost)
      qov::rt::note_output_failure();
    std::fputs("the result\n", stdout);
    if (when == When::WhileTheEndRuns)
      (void)std::raise(number);
    qov::server::Signals<B>::finish();
  });
}

TYPED_TEST(ServerLateSignal, CtrlCKillsTheEndWheneverItComes) {
  struct Case {
    const char* how;
    int signal;
    bool ignored;
    bool lost;
    int status; ///< the exit status, or -1 when the signal kills the run
  };
  const Case cases[] = {
      {"SIGINT", SIGINT, false, false, -1},
      {"SIGTERM", SIGTERM, false, false, 0},
      {"SIGINT ignored from the start", SIGINT, true, false, 0},
      {"SIGINT after lost output", SIGINT, false, true, qov::rt::kOutputFailedStatus},
  };
  for (const Case& c : cases) {
    for (const auto& moment : kMoments) {
      SCOPED_TRACE(std::string(c.how) + " " + moment.name);
      const ChildRun r = end_with<TypeParam>(c.signal, moment.when, c.ignored, c.lost);
      if (c.status < 0) {
        EXPECT_EQ(r.signal, c.signal) << "status " << r.status << "\n" << r.out << r.err;
      } else {
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
      }
      EXPECT_EQ(r.out, "the result\n");
      EXPECT_EQ(r.report, "");
    }
  }
}

} // namespace
