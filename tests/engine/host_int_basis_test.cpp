// Bases over the rationals computed end to end through the integer build's host entries (init,
// both send entries, compute, the chain of receives that each tell the next term count, the
// preview) and compared with bases from an independent system (tests/data/fixtures); then what a
// fatal error or an interrupt inside the compute leaves, per host version (CTest runs these
// suites once per version text).
#include "engine/base/glue.h"
#include "engine/core/log.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "runtime/options.h"
#include "tests/engine/host_int_util.h"
#include "tests/support/hilbert_fixture.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using qov::IntBuild;
using qov::ref::IntPoly;
using qov::ref::PolyFile;
using qov::test::Args;
using qov::test::expect_raised;
using qov::test::HostInt;
using qov::test::i;
using qov::test::IntTerms;
using qov::test::staged;
using qov::test::Words;

using qov::ref::read_fixture;

IntTerms to_terms(const IntPoly& f) {
  IntTerms t;
  for (const auto& [e, c] : f.terms)
    t.push_back({{e.begin(), e.end()}, c});
  return t;
}

IntPoly to_poly(const IntTerms& t) {
  IntPoly f;
  for (const auto& term : t)
    f.terms.push_back({{term.exponents.begin(), term.exponents.end()}, term.coefficient});
  return f;
}

/// The twelve compute arguments with the given mode, sink, step, restriction flag and options.
Args compute_args(const char* mode, std::int32_t sink, std::int32_t step, std::int32_t restriction,
                  Words options = {5, 0, 0, 0, 0}) {
  return {olvex::name("T"),
          olvex::name("N1"),
          olvex::name("NB"),
          i(0),
          i(sink),
          i(step),
          i(0),
          i(restriction),
          olvex::string(mode),
          i(0),
          i(0),
          olvex::int32_table(options)};
}

class HostIntBasis : public HostInt {
protected:
  /// Opens a computation over the system's variables and sends its polynomials, alternating
  /// the two send entries.
  void stage(const PolyFile& sys, bool two_blocks) {
    const auto n = static_cast<std::int32_t>(sys.vars.size());
    const std::int32_t b1 = two_blocks ? sys.block1 : 0;
    init(two_blocks ? b1 : n, two_blocks ? n - b1 : 0);
    for (std::size_t k = 0; k < sys.polys.size(); ++k) {
      const IntTerms f = to_terms(sys.polys[k]);
      const olvex::CallResult r =
          k % 2 == 0 ? send(f) : olvex::call(qov_int_send_poly_gmp, send_gmp_args(f));
      ASSERT_TRUE(r.returned()) << k << ": " << r.error;
    }
    ASSERT_EQ(staged(), static_cast<std::int32_t>(sys.polys.size()));
  }
  /// Stages sys afresh and computes its basis, printing to the host (sink 4); the host ends the
  /// call at its k-th interrupt check when the compute polls that often.
  olvex::CallResult compute_ended_at_check(const PolyFile& sys, long k) {
    stage(sys, false);
    olvex::reset();
    olvex::set_interrupt_after_checks(k);
    olvex::CallResult r =
        olvex::call(qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 4, -1, 0));
    olvex::set_interrupt_after_checks(-1);
    return r;
  }
  /// Reads every result the host's way: the first term count from N1, each further one from the
  /// name the previous receive assigned.
  std::vector<IntPoly> receive_all() {
    const long count = value_of("NB"), first = value_of("N1");
    std::vector<IntPoly> out;
    long terms = first;
    for (long k = 0; k < count; ++k) {
      SCOPED_TRACE(k);
      const OlvexValue next = qov::test::fresh_name("next");
      EXPECT_EQ(terms, terms_of(static_cast<std::int32_t>(k)));
      out.push_back(to_poly(receive(static_cast<std::int32_t>(k), next)));
      const OlvexValue bound = olvex::bound_value(next);
      EXPECT_EQ(bound != nullptr, k + 1 < count);
      terms = bound ? std::stol(olvex::to_text(bound)) : -1;
    }
    return out;
  }
  static long value_of(const char* name) {
    const OlvexValue v = olvex::bound_value(olvex::name(name));
    return v ? std::stol(olvex::to_text(v)) : -1;
  }
};

struct Fixture {
  const char* system;
  bool restricted = false; ///< the two-block order with the restriction flag
  std::int32_t step = -1;
};

class HostIntBasisFixture : public HostIntBasis, public ::testing::WithParamInterface<Fixture> {};

TEST_P(HostIntBasisFixture, MatchesTheIndependentBasis) {
  const Fixture c = GetParam();
  const PolyFile sys = read_fixture(std::string("systems/") + c.system + ".txt");
  const PolyFile expected = read_fixture(std::string("bases/") + c.system + ".q" +
                                         (c.restricted ? ".restricted.txt" : ".txt"));
  stage(sys, sys.block1 > 0);
  const olvex::CallResult r = olvex::call(
      qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 0, c.step, c.restricted));
  ASSERT_TRUE(r.returned()) << r.error;
  ASSERT_EQ(value_of("NB"), static_cast<long>(expected.polys.size()));
  EXPECT_EQ(staged(), value_of("NB"));
  EXPECT_NE(olvex::bound_value(olvex::name("T")), nullptr); // the CPU time
  const std::vector<IntPoly> basis = receive_all();
  long largest = 0;
  for (const IntPoly& f : basis)
    largest = std::max(largest, static_cast<long>(f.terms.size()));
  EXPECT_EQ(olvex::to_text(r.value), std::to_string(largest));
  EXPECT_EQ(qov::ref::canonical(qov::ref::Qq{}, basis, sys.vars),
            qov::ref::canonical(qov::ref::Qq{}, expected.polys, sys.vars));
}

INSTANTIATE_TEST_SUITE_P(HostIntFixtures, HostIntBasisFixture,
                         ::testing::Values(Fixture{"cyclic-4"}, Fixture{"katsura-4"},
                                           Fixture{"bigcoef-quadrics-4"},
                                           Fixture{"bigcoef-quadrics-4", false, 2},
                                           Fixture{"twisted-cubic-block1", true},
                                           Fixture{"unit-ideal"}));

TEST_F(HostIntBasis, HilbertAfterAComputeMatchesTheFixtures) {
  for (const char* stem :
       {"katsura-3", "cyclic-4", "twisted-cubic", "unit-ideal", "twisted-cubic-block1"}) {
    SCOPED_TRACE(stem);
    const PolyFile sys = read_fixture(std::string("systems/") + stem + ".txt");
    const qov::ref::HilbertFixture h =
        qov::ref::read_hilbert_fixture(std::string(stem) + ".p65521.txt");
    stage(sys, sys.block1 > 0);
    ASSERT_TRUE(olvex::call(qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 0, -1, 0))
                    .returned());
    const olvex::CallResult r =
        olvex::call(qov_int_hilbert_compute, compute_args("QOV_COMPUTE_GBASIS", 0, -1, 0));
    ASSERT_TRUE(r.returned()) << r.error;
    ASSERT_EQ(value_of("NB"), 2);
    const std::vector<IntPoly> got = receive_all();
    const std::vector<IntPoly> want = qov::ref::hilbert_results(h);
    for (std::size_t j = 0; j < 2; ++j)
      EXPECT_EQ(qov::ref::residue_terms(got[j], 0), qov::ref::residue_terms(want[j], 0))
          << "result " << j;
  }
}

TEST_F(HostIntBasis, AComputeMayFollowOnTheResultsAndThePreviewReadsThem) {
  const PolyFile sys = read_fixture("systems/cyclic-4.txt");
  stage(sys, false);
  ASSERT_TRUE(
      olvex::call(qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 0, -1, 0)).returned());
  const std::vector<IntPoly> first = receive_all();
  // The results are the staged polynomials now: computing again gives them back.
  ASSERT_TRUE(
      olvex::call(qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 0, -1, 0)).returned());
  EXPECT_EQ(qov::ref::canonical(qov::ref::Qq{}, receive_all(), sys.vars),
            qov::ref::canonical(qov::ref::Qq{}, first, sys.vars));
  const OlvexValue vars =
      olvex::list({olvex::name("x1"), olvex::name("x2"), olvex::name("x3"), olvex::name("x4")});
  const olvex::CallResult r = olvex::call(qov_int_receive_poly_new, {i(0), vars, i(4)});
  ASSERT_TRUE(r.returned()) << r.error;
  // Element 1 is the leading monomial of result 0, without its coefficient.
  std::string leading;
  const auto& e = first.at(0).terms.at(0).first;
  for (std::size_t k = 0; k < e.size(); ++k)
    if (e[k] > 0)
      leading += (leading.empty() ? "x" : "*x") + std::to_string(k + 1) +
                 (e[k] > 1 ? "^" + std::to_string(e[k]) : "");
  EXPECT_EQ(olvex::to_text(OlvexListSelect(olvex::kernel(), r.value, 1)), leading);
}

TEST_F(HostIntBasis, AFatalErrorInsideTheComputeLeavesTheStagingClosed) {
  init(2, 0);
  // Their one pair has degree 40000, past the exponent lanes: the engine's fatal error.
  ASSERT_TRUE(send({{{20000, 1}, 1}, {{0, 0}, -1}}).returned());
  ASSERT_TRUE(send({{{1, 20000}, 1}, {{0, 0}, -1}}).returned());
  // Six options: the warning, then entries 1 to 4 only.
  ::testing::internal::CaptureStderr();
  const olvex::CallResult r = olvex::call(
      qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 0, -1, 0, {6, 0, 0, 0, 0, 0}));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Warning some optional parameters (number 6) are not correctly parsed by "
                     "this version of the interface !\n"),
            std::string::npos)
      << err;
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.error, "You should recompile with BIGNNI=1 (degree =40000)\n");
  EXPECT_EQ(staged(), -1);
  expect_raised(send({{{1, 0, 0, 0}, 1}}), "Incorrect index");
  expect_raised(olvex::call(qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 0, -1, 0)),
                "Incorrect index");
  init(2, 0);
  EXPECT_TRUE(send({{{1, 0}, 1}}).returned());
}

// ---- interrupts, per host version ----

/// A system whose compute polls the interrupt check many times over.
PolyFile long_system() {
  return read_fixture("systems/cyclic-5.txt");
}

TEST_F(HostIntBasis, AnInterruptEndsTheComputeAsTheHostVersionSays) {
  const double version = qov::OlvexVersion<IntBuild>();
  stage(long_system(), false);
  if (version < qov::kPollingHostVersion) {
    // The SIGINT flag: the compute stops at the engine's next look at it and answers -2.
    olvex::set_sigint_on_print(3);
    const olvex::CallResult r =
        olvex::call(qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 4, -1, 0));
    olvex::set_sigint_on_print(-1);
    ASSERT_TRUE(r.returned()) << r.error;
    EXPECT_EQ(olvex::to_text(r.value), "-2");
    EXPECT_EQ(Qov_int_stop_immediately_semaphore, 0);
    EXPECT_GE(staged(), 0);
    EXPECT_EQ(olvex::interrupt_checks(), 0); // the host is never asked
  } else {
    // Polling: the host is asked on every 4096th check and ends the call there.
    olvex::set_interrupt_after_checks(0);
    const olvex::CallResult r =
        olvex::call(qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 0, -1, 0));
    olvex::set_interrupt_after_checks(-1);
    EXPECT_TRUE(r.interrupted) << r.error;
    EXPECT_EQ(olvex::interrupt_checks(), 1);
    EXPECT_EQ(olvex::interrupt_queries(), version >= qov::kPushingHostVersion ? 1 : 0);
    EXPECT_EQ(staged(), -1);
    if (version >= qov::kPushingHostVersion) {
      EXPECT_EQ(qov::staging_memory<qov::ModpBuild>.global_nb, -1); // all memory given back
    }
  }
  // The switches the F4 step sets for its row reduction are as before the call, however it ended.
  EXPECT_EQ(Qov_int_want_aggressive, 0);
  EXPECT_EQ(Qov_int_want_aggressive2, 0);
  // Either way the next computation starts afresh.
  const PolyFile sys = read_fixture("systems/cyclic-4.txt");
  stage(sys, false);
  ASSERT_TRUE(
      olvex::call(qov_int_gbasis_compute, compute_args("QOV_COMPUTE_GBASIS", 0, -1, 0)).returned());
  EXPECT_EQ(
      qov::ref::canonical(qov::ref::Qq{}, receive_all(), sys.vars),
      qov::ref::canonical(qov::ref::Qq{}, read_fixture("bases/cyclic-4.q.txt").polys, sys.vars));
}

// The host can end a compute at any of its interrupt checks. Wherever it does, the switches that
// the F4 loop sets for one matrix (the aggressive run length of a step, the trace switch, column
// order and divisor choice of the final reduction, the growth of the tables) are as they were
// before the call, and the next compute writes its reduction trace and gives the basis.
TEST_F(HostIntBasis, AnInterruptAtAnyCheckLeavesTheLoopSwitchesAsFound) {
  if (qov::OlvexVersion<IntBuild>() < qov::kPollingHostVersion)
    GTEST_SKIP() << "the SIGINT flag ends no call";
  const qov::rt::FlagScope sink(Qov_verb_info, Qov_verb_info); // the computes print to the host
  const PolyFile sys = read_fixture("systems/katsura-6.txt");
  bool in_final_reduction = false;
  for (long k = 1;; ++k) {
    SCOPED_TRACE(k);
    ASSERT_LT(k, 1000) << "never ran to its end";
    const olvex::CallResult r = compute_ended_at_check(sys, k);
    EXPECT_EQ(Qov_int_want_aggressive, 0);
    EXPECT_EQ(Qov_int_want_aggressive2, 0);
    EXPECT_EQ(Qov_int_want_ignore_simulin, 0);
    EXPECT_EQ(qov::g_step<IntBuild>.use_strong_order, 0);
    EXPECT_EQ(qov::g_step<IntBuild>.largest_divisor, 0);
    EXPECT_EQ(qov::g_step<IntBuild>.overflow, 0u);
    EXPECT_EQ(qov::g_column_growth<IntBuild>, 0);
    if (!r.interrupted) {
      ASSERT_TRUE(r.returned()) << r.error;
      break;
    }
    in_final_reduction = in_final_reduction || r.printed.find("Mingbasis2") != std::string::npos;
  }
  EXPECT_TRUE(in_final_reduction) << "no interrupt fell in the final reduction";
  EXPECT_NE(std::string(qov::simulation_text()), "");
  EXPECT_EQ(
      qov::ref::canonical(qov::ref::Qq{}, receive_all(), sys.vars),
      qov::ref::canonical(qov::ref::Qq{}, read_fixture("bases/katsura-6.q.txt").polys, sys.vars));
}

/// The driver's progress in a compute's printed text: the running total of primes at the start
/// of each pass ("/S:k -> total/"), and the prime offset it starts from.
struct DriverProgress {
  std::vector<std::uint32_t> totals;
  std::uint32_t offset = 0;
};

DriverProgress read_progress(const std::string& printed) {
  DriverProgress p;
  const std::size_t at = printed.find("Set offset primes to ");
  EXPECT_NE(at, std::string::npos) << printed;
  if (at != std::string::npos) {
    EXPECT_EQ(std::sscanf(printed.c_str() + at, "Set offset primes to %u/", &p.offset), 1);
  }
  for (std::size_t k = printed.find("/S:"); k != std::string::npos;
       k = printed.find("/S:", k + 1)) {
    int pass = -1;
    unsigned total = 0;
    if (std::sscanf(printed.c_str() + k, "/S:%d -> %u/", &pass, &total) != 2)
      continue;
    EXPECT_EQ(pass, static_cast<int>(p.totals.size()));
    p.totals.push_back(total);
  }
  return p;
}

// The host can end a compute at any of its interrupt checks, in any pass. Wherever it does, the
// driver's switches are those a compute that ended with that pass leaves: the trace written in
// the first pass and replayed in later ones, the progress and quiet switches of that pass, raw
// output and the restriction as they were, the offset past that pass's batch, and that batch's
// primes as the engine's current ones (without the pass's check prime).
TEST_F(HostIntBasis, AComputeEndedInsideAPassLeavesTheDriverSwitchesAsThatPassEnds) {
  if (qov::OlvexVersion<IntBuild>() < qov::kPollingHostVersion)
    GTEST_SKIP() << "the SIGINT flag ends no call";
  const qov::rt::FlagScope sink(Qov_verb_info, Qov_verb_info); // the computes print to the host
  const PolyFile sys = read_fixture("systems/katsura-6.txt");
  const std::int32_t raw_output = qov::g_print<IntBuild>.Qov_want_raw_output;
  std::size_t passes_ended = 0;
  for (long k = 1;; ++k) {
    SCOPED_TRACE(k);
    ASSERT_LT(k, 1000) << "never ran to its end";
    const olvex::CallResult r = compute_ended_at_check(sys, k);
    const DriverProgress p = read_progress(r.printed);
    ASSERT_FALSE(p.totals.empty()) << r.printed;
    const std::size_t last = p.totals.size() - 1;
    SCOPED_TRACE("pass " + std::to_string(last));
    const bool first = last == 0;
    EXPECT_EQ(simul_write, first ? 1 : 0);
    EXPECT_EQ(qov::g_log_streams<IntBuild>.want_pipe2, first ? 1 : 0);
    EXPECT_EQ(Qov_int_want_very_quiet, first ? 0 : 1);
    EXPECT_EQ(Qov_int_want_state_percent, first ? 1 : 0);
    EXPECT_EQ(qov::g_print<IntBuild>.Qov_want_raw_output, raw_output);
    EXPECT_EQ(qov::g_step<IntBuild>.want_eliminated, 0);
    const std::uint32_t step = p.totals[last] - (first ? 0 : p.totals[last - 1]);
    EXPECT_EQ(static_cast<std::uint32_t>(Qov_int_numberOfPrimes()), step);
    EXPECT_EQ(qov::dom_state<IntBuild>.vectorize, static_cast<std::int32_t>(step));
    EXPECT_EQ(qov::dom_state<IntBuild>.offset_primes, p.offset + p.totals[last]);
    passes_ended = std::max(passes_ended, last + 1);
    if (!r.interrupted) {
      ASSERT_TRUE(r.returned()) << r.error;
      break;
    }
  }
  EXPECT_GE(passes_ended, 2u) << "no interrupt fell in a later pass";
  EXPECT_EQ(
      qov::ref::canonical(qov::ref::Qq{}, receive_all(), sys.vars),
      qov::ref::canonical(qov::ref::Qq{}, read_fixture("bases/katsura-6.q.txt").polys, sys.vars));
}

} // namespace
