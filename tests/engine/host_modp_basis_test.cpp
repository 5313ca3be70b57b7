// Bases computed end to end through the prime-field host entries (init, send, compute, receive)
// and compared with the fixtures' bases from an independent system; the compute entry's answers
// and assigned names; the mode text and extra options ignored; interrupts per host version
// (HostVersion* suites run once per version text, see tests/CMakeLists.txt).
#include "qov_host.h"

#include "engine/base/glue.h"
#include "engine/core/log.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "engine/host/staging.h"
#include "olvex/harness.h"
#include "runtime/options.h"
#include "tests/engine/host_modp_util.h"
#include "tests/support/hilbert_fixture.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qov::ModpBuild;
using qov::ref::IntPoly;
using qov::ref::PolyFile;
using qov::ref::read_fixture;
using qov::test::Args;
using qov::test::compute_args;
using qov::test::HostModp;
using qov::test::i;

long as_long(OlvexValue v) {
  return v ? std::stol(olvex::to_text(v)) : -1;
}

class HostModpBasis : public HostModp {
protected:
  /// Opens the system's computation and sends its polynomials with their coefficients as
  /// given (negative ones too: the send entry reduces them).
  void open_and_send(const PolyFile& sys, std::int32_t p) {
    const auto n = static_cast<std::int32_t>(sys.vars.size());
    const std::int32_t b1 = sys.block1 ? sys.block1 : n;
    init(b1, n - b1, p);
    for (const IntPoly& f : sys.polys) {
      std::vector<std::vector<std::int32_t>> e;
      std::vector<std::int32_t> c;
      for (const auto& [exps, coef] : f.terms) {
        e.emplace_back(exps.begin(), exps.end());
        ASSERT_TRUE(coef.fits_sint_p());
        c.push_back(static_cast<std::int32_t>(coef.get_si()));
      }
      ASSERT_EQ(send(e, c), 1);
    }
  }
  /// Receives every result, following the term counts the entries hand out.
  std::vector<IntPoly> receive_all(long count, long first_terms) {
    std::vector<IntPoly> out;
    long terms = first_terms;
    for (long k = 0; k < count; ++k) {
      std::vector<std::int32_t> e(static_cast<std::size_t>(terms * nvars_) + 1), c(terms + 1);
      std::int32_t next = -1;
      EXPECT_EQ(qov_receive_poly(static_cast<std::int32_t>(k), nvars_,
                                 static_cast<std::int32_t>(terms), e.data(), c.data(), &next),
                1);
      IntPoly f;
      for (long j = 0; j < terms; ++j)
        f.terms.emplace_back(qov::ref::Exps(e.begin() + j * nvars_, e.begin() + (j + 1) * nvars_),
                             mpz_class(c[j]));
      out.push_back(std::move(f));
      terms = next;
    }
    return out;
  }
};

TEST_F(HostModpBasis, BasesThroughTheEntriesMatchTheFixtures) {
  struct Case {
    const char* system;
    std::int32_t prime;
    const char* mode;
    bool restricted;
  };
  const Case cases[] = {
      {"cyclic-5", 65521, "QOV_COMPUTE_GBASIS", false},
      {"cyclic-6", 65521, "QOV_COMPUTE_RRFORM", false}, // the mode text is ignored
      {"katsura-5", 7, "QOV_COMPUTE_MINPOLY", false},
      {"katsura-5", 32003, "anything", false},
      {"cyclic-5", 2, "QOV_COMPUTE_GBASIS", false},
      {"noon-4", 65521, "QOV_COMPUTE_GBASIS", false},
      {"cyclic-5-block1", 65521, "QOV_COMPUTE_GBASIS", true},
      {"katsura-5-block2", 65521, "QOV_COMPUTE_GBASIS", false},
      {"unit-ideal", 65521, "QOV_COMPUTE_GBASIS", false},
      {"zero-and-const", 65521, "QOV_COMPUTE_GBASIS", false},
      {"duplicate-leading", 65521, "QOV_COMPUTE_GBASIS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " mod " + std::to_string(c.prime) + " " + c.mode);
    const PolyFile sys = read_fixture(std::string("systems/") + c.system + ".txt");
    const PolyFile expected =
        read_fixture(std::string("bases/") + c.system + ".p" + std::to_string(c.prime) +
                     (c.restricted ? ".restricted.txt" : ".txt"));
    open_and_send(sys, c.prime);
    Args args = compute_args(c.mode);
    args[7] = i(c.restricted ? 1 : 0); // argument 8: the restriction flag
    const olvex::CallResult r = olvex::call(qov_gbasis_compute, args);
    ASSERT_TRUE(r.returned()) << r.error;
    const long count = as_long(olvex::bound_value(olvex::name("NB")));
    const long first = as_long(olvex::bound_value(olvex::name("N1")));
    EXPECT_EQ(count, qov::staging_memory<ModpBuild>.global_nb);
    const std::vector<IntPoly> got = receive_all(count, first);
    long largest = 0;
    for (const IntPoly& f : got)
      largest = std::max<long>(largest, static_cast<long>(f.terms.size()));
    EXPECT_EQ(as_long(r.value), largest);
    EXPECT_GE(std::stod(olvex::to_text(olvex::bound_value(olvex::name("T")))), 0.0);
    const qov::ref::Zp k{static_cast<std::uint64_t>(c.prime)};
    EXPECT_EQ(qov::ref::canonical(k, got, sys.vars),
              qov::ref::canonical(k, expected.polys, sys.vars));
  }
}

TEST_F(HostModpBasis, HilbertAfterAComputeMatchesTheFixtures) {
  for (const char* stem :
       {"katsura-3", "katsura-4", "cyclic-4", "noon-4", "quad-3", "twisted-cubic", "unit-ideal",
        "cyclic-5-block1", "katsura-5-block2", "twisted-cubic-block1"}) {
    SCOPED_TRACE(stem);
    const PolyFile sys = read_fixture(std::string("systems/") + stem + ".txt");
    const qov::ref::HilbertFixture h =
        qov::ref::read_hilbert_fixture(std::string(stem) + ".p65521.txt");
    open_and_send(sys, 65521);
    ASSERT_TRUE(olvex::call(qov_gbasis_compute, compute_args()).returned());
    const olvex::CallResult r = olvex::call(qov_hilbert_compute, compute_args());
    ASSERT_TRUE(r.returned()) << r.error;
    ASSERT_EQ(as_long(olvex::bound_value(olvex::name("NB"))), 2);
    const std::vector<IntPoly> got = receive_all(2, as_long(olvex::bound_value(olvex::name("N1"))));
    const std::vector<IntPoly> want = qov::ref::hilbert_results(h);
    for (std::size_t j = 0; j < 2; ++j)
      EXPECT_EQ(qov::ref::residue_terms(got[j], 65521), qov::ref::residue_terms(want[j], 65521))
          << "result " << j;
  }
}

TEST_F(HostModpBasis, AComputeOnTheResultsGivesThemBack) {
  const PolyFile sys = read_fixture("systems/katsura-4.txt");
  open_and_send(sys, 65521);
  ASSERT_TRUE(olvex::call(qov_gbasis_compute, compute_args()).returned());
  const long count = as_long(olvex::bound_value(olvex::name("NB")));
  const std::vector<IntPoly> once =
      receive_all(count, as_long(olvex::bound_value(olvex::name("N1"))));
  ASSERT_TRUE(olvex::call(qov_gbasis_compute, compute_args()).returned());
  EXPECT_EQ(as_long(olvex::bound_value(olvex::name("NB"))), count);
  const std::vector<IntPoly> twice =
      receive_all(count, as_long(olvex::bound_value(olvex::name("N1"))));
  const qov::ref::Zp k{65521};
  EXPECT_EQ(qov::ref::canonical(k, twice, sys.vars), qov::ref::canonical(k, once, sys.vars));
  // Nothing staged: no results, and the entry answers 0.
  init(2, 0, 65521);
  const olvex::CallResult r = olvex::call(qov_gbasis_compute, compute_args());
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(olvex::to_text(r.value), "0");
  EXPECT_EQ(olvex::to_text(olvex::bound_value(olvex::name("NB"))), "0");
  EXPECT_EQ(olvex::to_text(olvex::bound_value(olvex::name("N1"))), "0");
}

TEST_F(HostModpBasis, OptionCountsAboveFiveWarnAndTheRestIsRead) {
  const PolyFile sys = read_fixture("systems/cyclic-4.txt");
  const auto basis_size = static_cast<long>(read_fixture("bases/cyclic-4.p65521.txt").polys.size());
  struct Case {
    std::vector<std::int32_t> table;
    bool warns;
  };
  const Case cases[] = {
      {{4, 0, 0, 0}, false}, {{5, 0, 0, 0, 0}, false}, {{6, 3, 0, 0, 0, 99}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table[0]);
    open_and_send(sys, 65521);
    testing::internal::CaptureStderr();
    const olvex::CallResult r =
        olvex::call(qov_gbasis_compute, compute_args("", olvex::int32_table(c.table)));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.returned()) << r.error;
    const std::string warning = "Warning some optional parameters (number 6) are not correctly "
                                "parsed by this version of the interface !\n";
    EXPECT_EQ(err.find(warning) != std::string::npos, c.warns) << err;
    EXPECT_EQ(as_long(olvex::bound_value(olvex::name("NB"))), basis_size);
  }
}

// Interrupts depend on the host version, read once per process.
class HostVersionModpEntries : public HostModpBasis {
protected:
  double version() const {
    const std::string t = olvex::version_text();
    if (t == "Olvex 10.0")
      return 10;
    if (t == "Olvex 12.0")
      return 12;
    if (t == "Olvex 13.0")
      return 13;
    return 5; // unreadable: below 11
  }
};

TEST_F(HostVersionModpEntries, AnInterruptEndsTheComputeAsTheHostVersionSays) {
  const PolyFile sys = read_fixture("systems/cyclic-6.txt");
  open_and_send(sys, 65521);
  Args args = compute_args();
  args[4] = i(4); // plain host printing: the SIGINT script counts the prints
  if (version() < 11) {
    olvex::set_sigint_on_print(3);
    const olvex::CallResult r = olvex::call(qov_gbasis_compute, args);
    ASSERT_TRUE(r.returned()) << r.error;
    EXPECT_EQ(olvex::to_text(r.value), "-2");
    EXPECT_EQ(Qov_stop_immediately_semaphore, 0);
    EXPECT_EQ(olvex::to_text(olvex::bound_value(olvex::name("NB"))), "0");
  } else {
    olvex::set_interrupt_after_checks(0);
    const olvex::CallResult r = olvex::call(qov_gbasis_compute, args);
    EXPECT_TRUE(r.interrupted);
    // An interrupted compute leaves nothing staged (from version 13 on the engine's memory was
    // given back too): the next call must be an init.
    EXPECT_EQ(qov::staging_memory<ModpBuild>.global_nb, -1);
    EXPECT_EQ(send({{1, 0, 0, 0, 0, 0}}, {1}), -1);
  }
  // The switches the F4 step sets for its row reduction are as before the call, however it ended.
  EXPECT_EQ(Qov_want_aggressive, 0);
  EXPECT_EQ(Qov_want_aggressive2, 0);
  Qov_verb_info = 0;
  olvex::reset();
  // A new computation starts afresh.
  open_and_send(sys, 65521);
  const olvex::CallResult r = olvex::call(qov_gbasis_compute, compute_args());
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(as_long(olvex::bound_value(olvex::name("NB"))),
            static_cast<long>(read_fixture("bases/cyclic-6.p65521.txt").polys.size()));
}

// The host can end a compute at any of its interrupt checks. Wherever it does, the switches that
// the F4 loop sets for one matrix (the aggressive run length of a step, the trace switch, column
// order and divisor choice of the final reduction, the growth of the tables) are as they were
// before the call, and the next compute gives the basis.
TEST_F(HostVersionModpEntries, AnInterruptAtAnyCheckLeavesTheLoopSwitchesAsFound) {
  if (version() < 11)
    GTEST_SKIP() << "the SIGINT flag ends no call";
  const qov::rt::FlagScope sink(Qov_verb_info, Qov_verb_info);
  const PolyFile sys = read_fixture("systems/cyclic-6.txt");
  bool in_final_reduction = false;
  for (long k = 1;; ++k) {
    SCOPED_TRACE(k);
    ASSERT_LT(k, 1000) << "never ran to its end";
    open_and_send(sys, 65521);
    olvex::reset();
    // A reset gives back the values made before it: the arguments are made after it.
    Args args = compute_args();
    args[4] = i(4); // the computes print to the host
    olvex::set_interrupt_after_checks(k);
    const olvex::CallResult r = olvex::call(qov_gbasis_compute, args);
    olvex::set_interrupt_after_checks(-1);
    EXPECT_EQ(Qov_want_aggressive, 0);
    EXPECT_EQ(Qov_want_aggressive2, 0);
    EXPECT_EQ(Qov_want_ignore_simulin, 0);
    EXPECT_EQ(qov::g_step<ModpBuild>.use_strong_order, 0);
    EXPECT_EQ(qov::g_step<ModpBuild>.largest_divisor, 0);
    EXPECT_EQ(qov::g_step<ModpBuild>.overflow, 0u);
    EXPECT_EQ(qov::g_column_growth<ModpBuild>, 0);
    if (!r.interrupted) {
      ASSERT_TRUE(r.returned()) << r.error;
      break;
    }
    in_final_reduction = in_final_reduction || r.printed.find("Mingbasis2") != std::string::npos;
  }
  EXPECT_TRUE(in_final_reduction) << "no interrupt fell in the final reduction";
  EXPECT_EQ(as_long(olvex::bound_value(olvex::name("NB"))),
            static_cast<long>(read_fixture("bases/cyclic-6.p65521.txt").polys.size()));
  const std::vector<IntPoly> got = receive_all(as_long(olvex::bound_value(olvex::name("NB"))),
                                               as_long(olvex::bound_value(olvex::name("N1"))));
  const qov::ref::Zp k{65521};
  EXPECT_EQ(qov::ref::canonical(k, got, sys.vars),
            qov::ref::canonical(k, read_fixture("bases/cyclic-6.p65521.txt").polys, sys.vars));
}

} // namespace
