// The F4 loop and the prime-field driver on the cases around the main road: an ideal containing
// 1, zero inputs, interrupts, a computation on the results of a computation, the verbose output,
// the degree and row limits; and the step pieces (row selection, the common power of the
// homogenising variable, the exported column encoder, the duplicate check) and the printers.
#include "tests/engine/example_systems.h"
#include "tests/engine/modp_session.h"

#include "engine/base/glue.h"
#include "engine/core/crit.h"
#include "engine/core/engine_state.h"
#include "engine/core/f4.h"
#include "engine/core/log.h"
#include "engine/core/printers.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "engine/core/seg_table.h"
#include "engine/core/symbolic.h"
#include "engine/core/wide_reduction.h"
#include "engine/core/zones.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using qov::ModpBuild;
using qov::ref::IntPoly;
using qov_test::ModpSession;
using qov_test::RefPoly;

constexpr std::uint32_t kPrime = 65521;

std::vector<IntPoly> parse_all(const std::vector<std::string>& texts,
                               const std::vector<std::string>& vars) {
  std::vector<IntPoly> out;
  for (const auto& t : texts)
    out.push_back(qov::ref::parse_poly(t, vars));
  return out;
}

/// Engine messages on standard error (sink 3) while f runs; the sink is restored.
template <class F> std::string engine_text(F&& f) {
  const int sink = Qov_verb_info;
  Qov_verb_info = 3;
  testing::internal::CaptureStderr();
  f();
  std::string text = testing::internal::GetCapturedStderr();
  Qov_verb_info = sink;
  return text;
}

std::string canonical_results(const ModpSession& s) {
  return qov::ref::canonical(s.field(), s.results(), s.names());
}

std::string canonical_fixture(const ModpSession& s, const std::string& name) {
  const auto file = qov::ref::read_fixture("bases/" + name);
  return qov::ref::canonical(s.field(), file.polys, s.names());
}

/// The basis of the fixture system systems/NAME.txt modulo prime, its first block1 variables the
/// first block: canonical (or the error the computation raised) and whether it is reduced.
struct FixtureBasis {
  std::string canonical;
  bool reduced = false;
};
FixtureBasis fixture_basis(const std::string& name, std::uint32_t prime, std::uint32_t block1) {
  const auto sys = qov::ref::read_fixture("systems/" + name + ".txt");
  ModpSession s(prime, static_cast<std::uint32_t>(sys.vars.size()), block1);
  s.stage_all(sys.polys);
  const auto r = olvex::call_direct([&] { (void)s.compute(); });
  if (r.raised)
    return {r.error, false};
  return {canonical_results(s), qov::ref::is_reduced(s.field(), s.results())};
}

/// The independent basis bases/NAME.pPRIME.txt in the same canonical form.
std::string stored_basis(const std::string& name, std::uint32_t prime) {
  const auto file = qov::ref::read_fixture("bases/" + name + ".p" + std::to_string(prime) + ".txt");
  return qov::ref::canonical(qov::ref::Zp{prime}, file.polys, file.vars);
}

TEST(GroebnerModpLoop, IdealContainingOneGivesOneAndTheDimensionMessage) {
  ModpSession s(kPrime, 3, 0);
  s.stage_all(qov::ref::read_fixture("systems/unit-ideal.txt").polys);
  int count = 0;
  const std::string text = engine_text([&] { count = s.compute(); });
  ASSERT_EQ(count, 1);
  const auto exported = s.exported();
  ASSERT_EQ(exported[0].terms.size(), 1u);
  EXPECT_EQ(exported[0].terms[0].first, (qov::ref::Exps{0, 0, 0}));
  EXPECT_EQ(exported[0].terms[0].second, 1);
  EXPECT_NE(text.find("\n#C Dimension: -1, Degree: -1\n"), std::string::npos) << text;
}

TEST(GroebnerModpLoop, IgnoringConstantsAppendsOneToTheBasisSoFar) {
  ModpSession s(kPrime, 2, 0);
  s.stage_all(parse_all({"x1^2-1", "x1*x2", "x2^2-x1"}, s.names()));
  Qov_want_ignore_cste = 1;
  int count = 0;
  const std::string text = engine_text([&] { count = s.compute(); });
  Qov_want_ignore_cste = 0;
  ASSERT_GE(count, 2);
  const auto exported = s.exported();
  EXPECT_EQ(exported.back().terms.size(), 1u);
  EXPECT_EQ(exported.back().terms[0].first, (qov::ref::Exps{0, 0}));
  EXPECT_NE(text.find('!'), std::string::npos);
  EXPECT_EQ(text.find("#C Dimension"), std::string::npos);
}

TEST(GroebnerModpLoop, ZeroInputsAreDropped) {
  ModpSession s(kPrime, 2, 0);
  s.stage_all(parse_all({"0", "0"}, s.names()));
  EXPECT_EQ(s.compute(), 0);
  // The engine keeps one computation at a time: each session ends the one before.
  std::string with_zeros, without;
  int count = 0;
  {
    ModpSession t(kPrime, 2, 0);
    t.stage_all(parse_all({"0", "x1^2-x2", "0", "x1*x2-1"}, t.names()));
    count = t.compute();
    with_zeros = canonical_results(t);
  }
  ModpSession u(kPrime, 2, 0);
  u.stage_all(parse_all({"x1^2-x2", "x1*x2-1"}, u.names()));
  EXPECT_EQ(u.compute(), count);
  EXPECT_EQ(canonical_results(u), with_zeros);
}

TEST(GroebnerModpLoop, AnInterruptAnswersZero) {
  ModpSession s(kPrime, 6, 0);
  s.stage_all(qov_test::katsura(5));
  Qov_stop_immediately_semaphore = 1;
  const int count = s.compute();
  Qov_stop_immediately_semaphore = 0;
  EXPECT_EQ(count, 0);
}

TEST(GroebnerModpLoop, AnInterruptDuringTheStepsAnswersZero) {
  // A host below version 11 interrupts by SIGINT, whose handler only sets the flag; here the
  // host raises it at the third progress line ("[d]" per degree step, on plain host printing).
  const int sink = Qov_verb_info;
  Qov_verb_info = 4;
  qov::g_log_streams<ModpBuild>.want_pipe2 = 1;
  {
    // The first compute of a process prints its set-up lines before the steps: count the
    // progress lines of a later one.
    ModpSession warm(kPrime, 6, 0);
    warm.stage_all(qov_test::katsura(5));
    (void)warm.compute();
    olvex::reset();
  }
  ModpSession s(kPrime, 6, 0);
  s.stage_all(qov_test::katsura(5));
  auto* previous = std::signal(SIGINT, [](int) { Qov_stop_immediately_semaphore = 1; });
  olvex::set_sigint_on_print(3);
  int count = -1;
  const auto call = olvex::call_direct([&] { count = s.compute(); });
  const bool flagged = Qov_stop_immediately_semaphore != 0;
  olvex::set_sigint_on_print(-1);
  qov::g_log_streams<ModpBuild>.want_pipe2 = 0;
  Qov_verb_info = sink;
  std::signal(SIGINT, previous);
  Qov_stop_immediately_semaphore = 0;
  const std::string printed = olvex::printed();
  olvex::reset();
  EXPECT_TRUE(call.returned());
  EXPECT_TRUE(flagged);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(printed.find("Mingbasis2"), std::string::npos) << printed;
}

TEST(GroebnerModpLoop, ComputingOnTheResultsGivesTheSameBasis) {
  struct Case {
    const char* system;
    std::uint32_t block1;
    std::int32_t second_index; ///< a new column limit (and hash prime) for the second run
  };
  for (const Case c :
       {Case{"katsura-4", 0, 0}, Case{"cyclic-5-block1", 1, 0}, Case{"twisted-cubic", 0, 20000}}) {
    SCOPED_TRACE(c.system);
    const auto sys = qov::ref::read_fixture(std::string("systems/") + c.system + ".txt");
    ModpSession s(kPrime, static_cast<std::uint32_t>(sys.vars.size()), c.block1);
    s.stage_all(sys.polys);
    const int first = s.compute();
    const std::string once = canonical_results(s);
    EXPECT_EQ(once, canonical_fixture(s, std::string(c.system) + ".p65521.txt"));
    EXPECT_EQ(s.compute(0, c.second_index), first);
    EXPECT_EQ(canonical_results(s), once);
  }
}

TEST(GroebnerModpLoop, TheFinalReductionEndsWithTheTraceSwitchCleared) {
  // The final reduction sets the trace switch for its matrix and clears it at its end, even
  // when the caller had set it before the call.
  const auto sys = qov::ref::read_fixture("systems/katsura-4.txt");
  ModpSession s(kPrime, static_cast<std::uint32_t>(sys.vars.size()), 0);
  s.stage_all(sys.polys);
  Qov_want_ignore_simulin = 1;
  const int count = s.compute();
  const std::int32_t after = Qov_want_ignore_simulin;
  Qov_want_ignore_simulin = 0;
  EXPECT_EQ(after, 0);
  EXPECT_GT(count, 0);
  EXPECT_EQ(canonical_results(s), canonical_fixture(s, "katsura-4.p65521.txt"));
}

TEST(GroebnerModpLoop, GeneratedSystemsGiveTheFixtureBases) {
  ModpSession k(kPrime, 6, 0);
  k.stage_all(qov_test::katsura(5));
  k.compute();
  EXPECT_EQ(canonical_results(k), canonical_fixture(k, "katsura-5.p65521.txt"));
  ModpSession c(kPrime, 5, 0);
  c.stage_all(qov_test::cyclic(5));
  c.compute();
  EXPECT_EQ(canonical_results(c), canonical_fixture(c, "cyclic-5.p65521.txt"));
}

TEST(GroebnerModpLoop, VerboseDegreePrintsThatStepsNewPolynomials) {
  auto run = [](const char* verbose) {
    ModpSession s(kPrime, 4, 0);
    s.stage_all(qov_test::cyclic(4));
    // The percentage is written every 64th row the process reduces: count from zero each run.
    qov::g_reduce<ModpBuild>.progress_rows = 0;
    if (verbose)
      setenv("VERBOSE", verbose, 1);
    const std::string text = engine_text([&] { (void)s.compute(); });
    unsetenv("VERBOSE");
    return text;
  };
  (void)run(nullptr); // the row reduction announces itself once per process
  const std::string plain = run(nullptr);
  EXPECT_EQ(run("99"), plain); // a degree that never occurs
  const std::string verbose = run("3");
  EXPECT_NE(verbose.find("\nBase f"), std::string::npos) << verbose;
  EXPECT_EQ(plain.find("Base f"), std::string::npos);
}

TEST(GroebnerModpLoop, PairDegreeAbove127IsFatal) {
  ModpSession s(kPrime, 2, 0);
  s.stage_all(parse_all({"x1^100*x2+1", "x1*x2^100+1"}, s.names()));
  const auto r = olvex::call_direct([&] { (void)s.compute(); });
  ASSERT_TRUE(r.raised);
  EXPECT_NE(r.error.find("You should recompile with BIGNNI=1 (degree =200)"), std::string::npos)
      << r.error;
}

// Pairs of degree 70 at most, but a reduced basis of degree 130: {x1 - x3^70, x2^2 - x1*x3^60}
// is a basis (coprime heads), and its reduction gives x2^2 - x3^130, a product the 8-bit lane
// holds. Such a basis is refused with its exponent, not given with exponents past the limit.
TEST(GroebnerModpLoop, ReducedBasisPastTheLimitIsFatal) {
  ModpSession s(kPrime, 3, 2);
  s.stage_all(parse_all({"x1-x3^70", "x2^2-x1*x3^60"}, s.names()));
  const auto r = olvex::call_direct([&] { (void)s.compute(); });
  ASSERT_TRUE(r.raised);
  EXPECT_NE(r.error.find("The reduced basis needs the exponent 130, above the 127 that this "
                         "build's monomials hold\n"),
            std::string::npos)
      << r.error;
}

// Two-block systems whose reduced bases fit the build's monomials, but whose final reduction by
// the first divisor of each monomial needs products beyond an 8-bit exponent lane: in
// longjump-3vars-small (bases/longjump-3vars-small.p65521.txt, degree 68) the head x1*x3 of one
// element has tail terms up to x3^67, so reducing x1*x3^k by it gives x3^(k-1+67), again and
// again. Such a product would carry into the next lane and misorder its row. The reduction then
// runs again with the divisor of largest degree (x3^68 before x1*x3), which keeps the products
// low, and gives the basis of the independent system; its properties are checked for the other
// primes (ideal, Groebner, reduced).
TEST(GroebnerModpLoop, FinalReductionWhoseFirstDivisorsOverflowGivesTheBasis) {
  const auto sys = qov::ref::read_fixture("systems/longjump-3vars-small.txt");
  for (const std::uint32_t prime : {65521u, 32003u, 7u}) {
    SCOPED_TRACE(prime);
    ModpSession s(prime, 3, 2);
    s.stage_all(sys.polys);
    const auto r = olvex::call_direct([&] { (void)s.compute(); });
    ASSERT_TRUE(r.returned()) << r.error;
    if (prime == 65521) {
      EXPECT_EQ(canonical_results(s), canonical_fixture(s, "longjump-3vars-small.p65521.txt"));
    }
    const auto g = s.results();
    const auto k = s.field();
    std::vector<RefPoly> inputs;
    for (const auto& f : sys.polys)
      inputs.push_back(qov::ref::convert(k, s.order(), f));
    EXPECT_TRUE(qov::ref::is_reduced(k, g));
    EXPECT_TRUE(qov::ref::reduces_to_zero(k, s.order(), inputs, g));
    EXPECT_TRUE(qov::ref::is_groebner(k, s.order(), g));
  }
}

// Two-block systems whose reduced bases (degree 81 to 123) fit the build's monomials, but whose
// final reduction needs products above the 255 a lane holds even with the divisors of largest
// degree (x3^257 to x7^306). The reduction then runs in wider exponents and gives the basis of
// the independent system.
TEST(GroebnerModpLoop, FinalReductionPastTheLanesGivesTheBasis) {
  struct Case {
    const char* name;
    std::uint32_t prime;
    std::uint32_t block1;
  };
  for (const Case c : {Case{"engine-elim-e435", 3, 2}, Case{"engine-elim-e657", 65521, 6},
                       Case{"engine-elim-e122", 7, 2}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fixture_basis(c.name, c.prime, c.block1).canonical, stored_basis(c.name, c.prime));
  }
}

/// A test hook set to a value while the scope lives, then put back.
template <class T> class HookValue {
public:
  HookValue(T& hook, T value) : hook_(hook), saved_(hook) { hook = value; }
  ~HookValue() { hook_ = saved_; }
  HookValue(const HookValue&) = delete;
  HookValue& operator=(const HookValue&) = delete;

private:
  T& hook_;
  const T saved_;
};

// The reduction in wide exponents, taken for every basis: on systems of one and two blocks it
// gives the independent system's bases, and on random two-block systems the matrix's.
TEST(GroebnerModpLoop, FinalReductionInWideExponentsGivesTheMatrixBasis) {
  struct Case {
    const char* name;
    std::uint32_t prime;
    std::uint32_t block1;
  };
  for (const Case c :
       {Case{"cyclic-5", 65521, 0}, Case{"katsura-5", 7, 0}, Case{"eco-7", 65521, 0},
        Case{"cyclic-5-block1", 65521, 1}, Case{"twisted-cubic-block1", 65521, 1},
        Case{"katsura-5-block2", 65521, 2}, Case{"longjump-3vars-small", 65521, 2}}) {
    SCOPED_TRACE(testing::Message() << c.name << " modulo " << c.prime);
    const HookValue<bool> wide(qov::g_wide_final_reduction, true);
    EXPECT_EQ(fixture_basis(c.name, c.prime, c.block1).canonical, stored_basis(c.name, c.prime));
  }
  const unsigned seed = 20261219;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  for (int trial = 0; trial < 60; ++trial) {
    const std::uint32_t nvars = 3 + gen() % 2, block1 = 1 + gen() % (nvars - 1);
    const std::uint32_t prime = std::array<std::uint32_t, 4>{2, 7, 32003, 65521}[gen() % 4];
    std::vector<std::string> names;
    for (std::uint32_t k = 0; k < nvars; ++k)
      names.push_back("x" + std::to_string(k + 1));
    std::vector<IntPoly> sys;
    for (std::uint32_t i = 0; i < nvars; ++i) {
      std::string text;
      for (std::uint32_t t = 0, terms = 2 + gen() % 5; t < terms; ++t) {
        text += (t ? "+" : "") + std::to_string(1 + gen() % 99);
        for (std::uint32_t k = 0, left = gen() % 7; k < nvars && left > 0; ++k) {
          const std::uint32_t e = k + 1 == nvars ? left : gen() % (left + 1);
          left -= e;
          if (e)
            text += "*x" + std::to_string(k + 1) + "^" + std::to_string(e);
        }
      }
      sys.push_back(qov::ref::parse_poly(text, names));
    }
    SCOPED_TRACE(testing::Message() << "trial " << trial << " modulo " << prime);
    auto basis = [&](bool in_wide) {
      const HookValue<bool> wide(qov::g_wide_final_reduction, in_wide);
      ModpSession s(prime, nvars, block1);
      s.stage_all(sys);
      const auto r = olvex::call_direct([&] { (void)s.compute(); });
      return r.raised ? r.error : canonical_results(s);
    };
    EXPECT_EQ(basis(true), basis(false));
  }
}

// Two-block systems whose final reduction meets monomials with an exponent of 128 or more (its
// products use the whole 8-bit lane), where a divisor test that reads a difference past 127 as a
// borrow misses reductors and leaves tail terms. With the flat scan of the heads forced, each
// basis is the index's and reduced (checked by separate code), and, where there is one, the
// independent system's.
TEST(GroebnerModpLoop, FlatDivisorScanGivesTheBasisOfTheIndex) {
  struct Case {
    const char* name;
    std::uint32_t prime;
    std::uint32_t block1;
    bool independent; ///< an independent basis is stored
  };
  for (const Case c :
       {Case{"flat-scan-a", 32003, 2, false}, Case{"flat-scan-b", 7, 3, false},
        Case{"flat-scan-c", 65521, 2, false}, Case{"longjump-3vars-small", 65521, 2, true},
        Case{"longjump-3vars-small", 7, 2, false}, Case{"engine-elim-e435", 3, 2, true},
        Case{"engine-elim-e657", 65521, 6, true}, Case{"engine-elim-e122", 7, 2, true}}) {
    SCOPED_TRACE(testing::Message() << c.name << " modulo " << c.prime);
    const FixtureBasis by_index = fixture_basis(c.name, c.prime, c.block1);
    // Every divisor search scans the flat heads, as when the index would be too large.
    const HookValue<std::uint64_t> flat(qov::g_max_divisor_index_bytes, 0);
    const FixtureBasis by_scan = fixture_basis(c.name, c.prime, c.block1);
    EXPECT_EQ(by_scan.canonical, by_index.canonical);
    EXPECT_TRUE(by_scan.reduced);
    if (c.independent) {
      EXPECT_EQ(by_scan.canonical, stored_basis(c.name, c.prime));
    }
  }
}

/// Restores build B's column limit and table modulus, which outlive a computation, at scope end.
struct KeepTableSizes {
  qov::HashState<ModpBuild> saved = qov::hash_state<ModpBuild>;
  ~KeepTableSizes() { qov::hash_state<ModpBuild> = saved; }
};

TEST(GroebnerModpLoop, SmallColumnLimitsGrowOnDemand) {
  // katsura-7's largest matrix has 806 rows and 846 columns.  512: the monomial table (617
  // buckets) fills; 800: the rows pass the limit first (1231 buckets).  Either way the limit is
  // raised and the matrix built again, and the basis is the independent system's.
  const auto sys = qov::ref::read_fixture("systems/katsura-7.txt");
  const auto expected = qov::ref::read_fixture("bases/katsura-7.p65521.txt");
  for (const std::int32_t index : {512, 800}) {
    SCOPED_TRACE(index);
    const KeepTableSizes keep;
    ModpSession s(kPrime, 8, 0);
    s.stage_all(sys.polys);
    int count = -1;
    const auto r = olvex::call_direct([&] { count = s.compute(0, index); });
    ASSERT_FALSE(r.raised) << r.error;
    EXPECT_EQ(count, static_cast<int>(expected.polys.size()));
    EXPECT_EQ(qov::ref::canonical(s.field(), s.results(), sys.vars),
              qov::ref::canonical(s.field(), expected.polys, sys.vars));
    EXPECT_GT(qov::hash_state<ModpBuild>.qov_max_index, static_cast<std::uint32_t>(index));
  }
}

TEST(GroebnerModpLoop, InputLeftOutOfTheBasisIsHashedAgainAfterARaise) {
  // katsura-7 in x1..x8 raises a column limit of 512 before its steps of degree 6; x9^2 joins
  // after x9^d + x10^d (the inputs go by decreasing degree) and takes it out of the basis, but
  // not out of its pair with x9^2, of degree d.  That row is what brings x10^d into the basis:
  // entered with the codes of the table before the raise, its terms took columns of their own
  // and x10^d was lost (d = 6 to 9; 3 to 5 are before the raise).  Separate variables: the basis
  // is katsura-7's and {x9^2, x10^d}.
  const auto sys = qov::ref::read_fixture("systems/katsura-7.txt");
  const auto expected = qov::ref::read_fixture("bases/katsura-7.p65521.txt");
  const std::vector<std::string> vars = {"x1", "x2", "x3", "x4", "x5",
                                         "x6", "x7", "x8", "x9", "x10"};
  auto widened = [](std::vector<IntPoly> polys) {
    for (IntPoly& f : polys)
      for (auto& term : f.terms)
        term.first.resize(10, 0);
    return polys;
  };
  for (const int d : {3, 4, 5, 6, 7, 8, 9}) {
    SCOPED_TRACE(d);
    const KeepTableSizes keep;
    ModpSession s(kPrime, 10, 0);
    s.stage_all(widened(sys.polys));
    const std::string power = std::to_string(d);
    s.stage(qov::ref::parse_poly("x9^" + power + "+x10^" + power, vars));
    s.stage(qov::ref::parse_poly("x9^2", vars));
    std::vector<IntPoly> basis = widened(expected.polys);
    basis.push_back(qov::ref::parse_poly("x9^2", vars));
    basis.push_back(qov::ref::parse_poly("x10^" + power, vars));
    const auto r = olvex::call_direct([&] { (void)s.compute(0, 512); });
    ASSERT_FALSE(r.raised) << r.error;
    EXPECT_EQ(qov::ref::canonical(s.field(), s.results(), vars),
              qov::ref::canonical(s.field(), basis, vars));
    EXPECT_GT(qov::hash_state<ModpBuild>.qov_max_index, 512u);
  }
}

TEST(GroebnerModpLoop, FinalReductionRaisesALimitWithoutRoomForTheBasisTwice) {
  // One input: no pairs, so only the final reduction's matrix needs room (its row after the
  // basis): a column limit of 3 leaves room 1, a limit of 2 none, and is raised.
  struct Case {
    std::uint32_t max_index;
    std::uint32_t after;
  };
  auto& sizes = qov::hash_state<ModpBuild>;
  for (const Case c : {Case{3, 3}, Case{2, 512}}) {
    SCOPED_TRACE(c.max_index);
    const KeepTableSizes keep;
    ModpSession s(kPrime, 2, 0);
    s.stage(qov::ref::parse_poly("x1^2+x1*x2+x2", s.names()));
    sizes.qov_max_index = c.max_index;
    int count = -1;
    const auto r = olvex::call_direct([&] { count = s.compute(); });
    ASSERT_FALSE(r.raised) << r.error;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sizes.qov_max_index, c.after);
  }
}

// ---- step pieces ----

TEST(GroebnerModpSteps, ThreePolynomialsOfOneLcmGiveThreeRowsWithTheSmallestIdAsPivot) {
  ModpSession s(kPrime, 3, 0);
  std::vector<qov::Dpol<ModpBuild>*> f;
  // Staged through the interface, then the pairs made by hand.
  const auto polys = parse_all({"x1*x2+x3^2", "x1*x3+x3^2", "x2*x3+x3^2"}, s.names());
  for (const auto& p : polys) {
    const auto t = static_cast<UI32>(p.terms.size());
    Dpol d = Qov_creat_poly(t);
    for (UI32 i = 0; i < t; ++i) {
      std::vector<I32> e(p.terms[i].first.begin(), p.terms[i].first.end());
      Qov_set_expos2(d, i, e.data(), 3);
      Qov_set_coeff_I32(d, i, 1);
    }
    Qov_full_sort_poly2(d);
    f.push_back(reinterpret_cast<qov::Dpol<ModpBuild>*>(d));
  }
  using qov::make_Crit1;
  qov::Crit<ModpBuild>* c12 = make_Crit1<ModpBuild>(f[0], f[1]);
  qov::Crit<ModpBuild>* c13 = make_Crit1<ModpBuild>(f[0], f[2]);
  qov::Crit<ModpBuild>* c23 = make_Crit1<ModpBuild>(f[1], f[2]);
  ASSERT_TRUE(c12 && c13 && c23);
  c12->next = c13;
  c13->next = c23;
  c23->next = nullptr;
  auto& tables = qov::g_step_tables<ModpBuild>;
  tables.forget_all();
  std::vector<qov::Dpol<ModpBuild>*> array(8, nullptr);
  qov::Crit<ModpBuild>* pairs = c12;
  qov::Dpol<ModpBuild>** at = array.data();
  const std::uint32_t rows = qov::select_step_rows<ModpBuild>(pairs, at, 1, false);
  EXPECT_EQ(pairs, nullptr);
  ASSERT_EQ(rows, 3u);
  for (std::uint32_t j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(array[1 + j], f[j]); // increasing id
    EXPECT_EQ(tables.cboolean.get(j), j == 0 ? 0 : 1);
    EXPECT_NE(tables.expos.get(j), nullptr); // each needs a cofactor to reach x1*x2*x3
  }
}

TEST(GroebnerModpSteps, CommonPowerOfTheExtraSlotIsCountedThenDividedOut) {
  ModpSession s(kPrime, 2, 0);
  const IntPoly p = qov::ref::parse_poly("x1^2+x1*x2", s.names());
  Dpol d = Qov_creat_poly(2);
  for (UI32 i = 0; i < 2; ++i) {
    std::vector<I32> e(p.terms[i].first.begin(), p.terms[i].first.end());
    Qov_set_expos2(d, i, e.data(), 2);
    Qov_set_coeff_I32(d, i, 1);
  }
  Qov_full_sort_poly2(d);
  auto* f = reinterpret_cast<qov::Dpol<ModpBuild>*>(d);
  for (std::uint32_t t = 0; t < f->nb; ++t) // h^3 on every term
    qov::ranger_add_Expos<ModpBuild>(f->monomials[t]->words(), 3, 2);
  auto& sw = qov::g_step<ModpBuild>;
  sw.want_automatique = 0;
  sw.nb_of_renormed = 0;
  qov::Expos<ModpBuild>* before = f->monomials[0];
  qov::renorm_poly<ModpBuild>(f);
  EXPECT_EQ(sw.nb_of_renormed, 1u);
  EXPECT_EQ(f->monomials[0], before);
  sw.want_automatique = 1;
  qov::renorm_poly<ModpBuild>(f);
  EXPECT_EQ(sw.nb_of_renormed, 1u);
  for (std::uint32_t t = 0; t < f->nb; ++t)
    EXPECT_EQ(qov::extraire_Expos<ModpBuild>(f->monomials[t]->words(), 2), 0u);
  EXPECT_EQ(qov::extraire_Expos<ModpBuild>(before->words(), 2), 3u); // the old record stays
  sw.want_automatique = 0;
}

TEST(GroebnerModpSteps, ExportedEncoderAndDuplicateCheck) {
  std::uint8_t buffer[16] = {};
  std::int32_t items = 0;
  std::uint32_t written = 0;
  const std::uint32_t positions[] = {0, 1, 2, 5, 200};
  Qov_compactify(buffer, sizeof buffer, positions, 5, &items, &written);
  EXPECT_EQ(items, 3);
  ASSERT_EQ(written, 5u);
  EXPECT_EQ(buffer[0], 0x82);
  EXPECT_EQ(buffer[1], 0x03);
  EXPECT_EQ(buffer[2], 0xFF);
  EXPECT_EQ(buffer[3], 0x00);
  EXPECT_EQ(buffer[4], 195);
  struct Case {
    std::vector<std::uint32_t> positions;
    std::uint32_t length;
    const char* error;
  };
  for (const Case& c : {Case{{0, 1u << 24}, 16, "Very long jump not implemented [MSG4] !\n"},
                        Case{{0, 300, 301}, 3, "bug dans Qov(compact)\n"}}) {
    SCOPED_TRACE(c.error);
    const auto r = olvex::call_direct([&] {
      Qov_int_compactify(buffer, c.length, c.positions.data(),
                         static_cast<std::uint32_t>(c.positions.size()), &items, &written);
    });
    ASSERT_TRUE(r.raised);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
  ModpSession s(kPrime, 1, 0); // zone memory for the sorted copy
  const std::uint32_t distinct[] = {4, 1, 9};
  EXPECT_FALSE(olvex::call_direct([&] { qov::verifier_coherence<ModpBuild>(distinct, 3); }).raised);
  const std::uint32_t repeated[] = {4, 9, 1, 9};
  const auto r = olvex::call_direct([&] { qov::verifier_coherence<ModpBuild>(repeated, 4); });
  ASSERT_TRUE(r.raised);
  EXPECT_NE(r.error.find("incoherence dans data: 9 = 9\n"), std::string::npos) << r.error;
}

// ---- printers ----

TEST(GroebnerModpPrinters, MonomialsAndPolynomials) {
  ModpSession s(kPrime, 3, 0);
  std::vector<qov::ExpoWord> w(4, 0);
  auto printed = [&](const std::vector<int>& slots) {
    std::fill(w.begin(), w.end(), 0);
    for (std::size_t k = 0; k < slots.size(); ++k)
      qov::ranger_Expos<ModpBuild>(w.data(), static_cast<std::uint32_t>(slots[k]),
                                   static_cast<qov::Slot>(k));
    return engine_text([&] { qov::see_Expos2<ModpBuild>(w.data(), false); });
  };
  EXPECT_EQ(printed({1, 0, 2, 0}), "x1*x3^2");
  EXPECT_EQ(printed({0, 0, 0, 0}), "1");
  EXPECT_EQ(printed({0, 1, 0, 4}), "x2*?^4");
  EXPECT_EQ(engine_text([] { qov::see_Expos2<ModpBuild>(nullptr, false); }), "1");

  s.stage(qov::ref::parse_poly("3*x1-x2+1", s.names()));
  s.compute(); // one input: the result is the input made monic
  Dpol f = s.result_handles()[0];
  auto* g = reinterpret_cast<qov::Dpol<ModpBuild>*>(f);
  const std::string head = "f" + std::to_string(g->id) + " = ";
  // 3*x1 - x2 + 1 made monic: x1 + 21840*x2 + 21840 (1/3 = 43681, -1/3 = 21840).
  EXPECT_EQ(engine_text([&] { Qov_see_Dpol(g); }), head + "x1+21840*x2+43681*1");
  qov::g_print<ModpBuild>.Qov_want_mods = 1;
  EXPECT_EQ(engine_text([&] { Qov_see_Dpol(g); }), head + "x1+21840*x2+-21840*1");
  qov::g_print<ModpBuild>.Qov_want_mods = 0;

  // The zone search names the zone and slot of an address in a zone block (with pool debugging
  // zone objects are separate allocations, outside every block).
  void* inside = qov::zone_alloc64<ModpBuild>(16);
  const std::string found = engine_text([&] { Qov_rechercher_pointer(inside); });
  if (!(qov::kPoolDebugCompiled && qov::pool_debug_objects())) {
    EXPECT_EQ(found.rfind("find pointer in zone Z1 at slot ", 0), 0u) << found;
  }
  EXPECT_NE(found.find(" [Z1 Z2 Z3]\n"), std::string::npos) << found;
  int local = 0;
  EXPECT_EQ(engine_text([&] { Qov_rechercher_pointer(&local); }), " [Z1 Z2 Z3]\n");
}

} // namespace
