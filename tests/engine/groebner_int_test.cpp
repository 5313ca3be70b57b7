// Reduced Groebner bases over the rationals through the multi-modular driver (the fixture bases
// of both builds are in groebner_fixtures_test.cpp): one and several passes, every first batch
// size; the driver's policies (offsets, batch sizes, progress texts, compute codes, refused
// calls) and passes thrown away after a prime of a batch behaved unlike the first pass's.
#include "tests/engine/groebner_int_util.h"
#include "tests/engine/int_session.h"

#include "engine/base/glue.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/hash_table.h"
#include "engine/core/log.h"
#include "engine/core/reduction_trace.h"
#include "engine/intlift/int_driver.h"
#include "engine/intlift/outside_primes.h"
#include "olvex/harness.h"
#include "tests/support/word_primes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qov::ref::IntPoly;
using qov::ref::PolyFile;
using qov::ref::read_fixture;
using qov_test::canonical;
using qov_test::compute;
using qov_test::expect_primitive;
using qov_test::HostPrinting;
using qov_test::IntCall;
using qov_test::IntSession;
using qov_test::Outcome;

// ---- first batch, offsets, passes ----

/// Stages polynomials with the given decimal coefficients on the monomials 1, x1, x1^2, ...
std::vector<IntPoly> univariate_polys(const std::vector<std::vector<const char*>>& coefs) {
  std::vector<IntPoly> out;
  for (const auto& c : coefs) {
    IntPoly f;
    for (std::size_t j = 0; j < c.size(); ++j)
      f.terms.emplace_back(qov::ref::Exps{static_cast<int>(c.size() - 1 - j), 0}, mpz_class(c[j]));
    out.push_back(f);
  }
  return out;
}

/// The compute of sys with the column limit started at 512; raised is the limit it left, and the
/// process's table sizes are put back.
Outcome compute_from_index_512(const PolyFile& sys, std::uint32_t& raised) {
  auto& sizes = qov::hash_state<qov::IntBuild>;
  const auto saved = sizes;
  IntCall call;
  call.options._index = 512;
  Outcome r = compute(sys, call);
  raised = sizes.qov_max_index;
  sizes = saved;
  return r;
}

TEST(GroebnerIntPasses, SmallColumnLimitGrowsOnDemandAcrossPasses) {
  // katsura-7's largest matrix has 846 columns: with _index 512 (617 buckets) the first pass
  // raises the limit and the later passes (several primes' batches) keep the larger table.
  const PolyFile sys = read_fixture("systems/katsura-7.txt");
  const PolyFile expected = read_fixture("bases/katsura-7.q.txt");
  std::uint32_t raised = 0;
  const Outcome r = compute_from_index_512(sys, raised);
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  EXPECT_EQ(canonical(r.basis, sys), canonical(expected.polys, sys));
  EXPECT_GT(raised, 512u);
}

TEST(GroebnerIntPasses, InputLeftOutOfTheBasisIsHashedAgainAfterARaise) {
  // As the prime-field case: katsura-7 raises _index 512 before the degree-7 pair of x9^2 and
  // x9^7 + x10^7, an input that x9^2 takes out of the basis; its row brings x10^7 in.
  const PolyFile katsura = read_fixture("systems/katsura-7.txt");
  const PolyFile expected = read_fixture("bases/katsura-7.q.txt");
  PolyFile sys;
  sys.vars = katsura.vars;
  sys.vars.insert(sys.vars.end(), {"x9", "x10"});
  auto widened = [](std::vector<IntPoly> polys) {
    for (IntPoly& f : polys)
      for (auto& term : f.terms)
        term.first.resize(10, 0);
    return polys;
  };
  sys.polys = widened(katsura.polys);
  sys.polys.push_back(qov::ref::parse_poly("x9^7+x10^7", sys.vars));
  sys.polys.push_back(qov::ref::parse_poly("x9^2", sys.vars));
  std::vector<IntPoly> basis = widened(expected.polys);
  basis.push_back(qov::ref::parse_poly("x9^2", sys.vars));
  basis.push_back(qov::ref::parse_poly("x10^7", sys.vars));
  std::uint32_t raised = 0;
  const Outcome r = compute_from_index_512(sys, raised);
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  EXPECT_EQ(canonical(r.basis, sys), canonical(basis, sys));
  EXPECT_GT(raised, 512u);
}

TEST(GroebnerIntPasses, TheFinalReductionEndsWithTheTraceSwitchCleared) {
  // The final reduction sets the trace switch for its matrix and clears it at its end, even
  // when the caller had set it before the call (a one-pass run, which replays no trace).
  const PolyFile sys = read_fixture("systems/katsura-4.txt");
  Qov_int_want_ignore_simulin = 1;
  const Outcome r = compute(sys, {});
  const std::int32_t after = Qov_int_want_ignore_simulin;
  Qov_int_want_ignore_simulin = 0;
  EXPECT_EQ(after, 0);
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  EXPECT_EQ(canonical(r.basis, sys), canonical(read_fixture("bases/katsura-4.q.txt").polys, sys));
}

TEST(GroebnerIntSteps, FirstStepFromCallerOrCoefficientSizes) {
  struct Case {
    const char* what;
    std::vector<std::vector<const char*>> coefs;
    std::int32_t step;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"below 2^64: w = 2 gives 5, raised to 8", {{"18446744073709551615", "-3"}}, -1, 8},
      {"no inputs", {}, -1, 8},
      {"five limbs: w = 10 gives 21", {{"1", "-2"}, {"1", "1"}}, -1, 21},
      {"one prime is raised to two", {{"1", "5"}}, 1, 2},
      {"small steps as given", {{"1", "5"}}, 3, 3},
      {"large steps as given", {{"1", "5"}}, 17, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IntSession s(2, 0);
    std::vector<IntPoly> polys = univariate_polys(c.coefs);
    if (std::strstr(c.what, "five limbs"))
      polys[0].terms[0].second = mpz_class(1) << 300; // 5 limbs
    s.stage_all(polys);
    std::vector<const qov::DpolInt*> handles;
    for (Dpol_INT d : s.staged())
      handles.push_back(reinterpret_cast<const qov::DpolInt*>(d));
    EXPECT_EQ(qov::first_step(handles.data(), static_cast<std::uint32_t>(handles.size()), c.step),
              c.expected);
  }
}

TEST(GroebnerIntPasses, OffsetRuleAndOnePass) {
  const PolyFile sys = read_fixture("systems/katsura-3.txt");
  struct Case {
    std::int32_t off;
    const char* offset_text;
  };
  // _off = 3: 24 entries below the table's top; a negative _off draws from the re-seeded
  // random state, which gives the same offset every time.
  const Case cases[] = {{3, "Set offset primes to 24/20000\n"},
                        {2501, "Set offset primes to 8/20000\n"},
                        {-1, "Set offset primes to 634/20000\n"},
                        {-1, "Set offset primes to 634/20000\n"}};
  std::string first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.off);
    IntCall call;
    call.options = qov_test::gbasis_options(c.off);
    const Outcome r = compute(sys, call);
    ASSERT_TRUE(r.call.returned()) << r.call.error;
    const std::string& p = r.call.printed;
    EXPECT_NE(p.find(c.offset_text), std::string::npos) << p;
    // Small coefficients lift in the first pass: one pass of 8 primes, no later bound.
    EXPECT_NE(p.find("/S:0 -> 8/"), std::string::npos) << p;
    EXPECT_NE(p.find(" {done}\n"), std::string::npos);
    EXPECT_EQ(p.find("/S:1"), std::string::npos);
    EXPECT_EQ(p.find("Compute_upper bound"), std::string::npos);
    EXPECT_NE(p.find("Lin Bk ignored [NEW lib]"), std::string::npos);
    if (first.empty())
      first = canonical(r.basis, sys);
    EXPECT_EQ(canonical(r.basis, sys), first);
  }
}

/// Whether p holds a line "{x.yz per completed}\n" (the share of results lifted after a pass).
bool has_share_line(const std::string& p) {
  const std::string tail = " per completed}\n";
  for (auto at = p.find(tail); at != std::string::npos; at = p.find(tail, at + 1)) {
    const auto open = p.rfind('{', at);
    if (open == std::string::npos)
      continue;
    const std::string number = p.substr(open + 1, at - open - 1);
    const auto dot = number.find('.');
    const bool digits = !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
      return (c >= '0' && c <= '9') || c == '.';
    });
    if (digits && dot != std::string::npos && dot > 0 && number.size() - dot == 3)
      return true;
  }
  return false;
}

TEST(GroebnerIntPasses, SameBasisWhateverTheFirstBatch) {
  const PolyFile sys = read_fixture("systems/bigcoef-quadrics-5.txt");
  const PolyFile expected = read_fixture("bases/bigcoef-quadrics-5.q.txt");
  const std::string want = canonical(expected.polys, sys);
  for (const std::int32_t step : {1, 2, 3, 8, 17}) {
    SCOPED_TRACE(step);
    IntCall call;
    call.step = step;
    const Outcome r = compute(sys, call);
    ASSERT_TRUE(r.call.returned()) << r.call.error;
    expect_primitive(r.basis);
    EXPECT_EQ(canonical(r.basis, sys), want);
    const std::string& p = r.call.printed;
    EXPECT_NE(p.find("Compute_upper bound"), std::string::npos);
    // Every pass but the last tells the share of results lifted; the last one is done.
    EXPECT_TRUE(has_share_line(p)) << p;
    EXPECT_NE(p.find(" {done}\n"), std::string::npos) << p;
    if (step == 8) { // batches 8, 8, 16, ...
      EXPECT_NE(p.find("/S:1 -> 16/"), std::string::npos) << p;
    }
  }
}

TEST(GroebnerIntPasses, NopGivesBackTheInputs) {
  std::vector<IntPoly> polys = univariate_polys({{"3", "-7", "11"}, {"1", "-4"}});
  polys[0].terms[0].second = (mpz_class(1) << 200) + 7;
  polys[0].terms[1].second = -(mpz_class(1) << 150) + 3;
  IntSession s(2, 0);
  s.stage_all(polys);
  IntCall call;
  call.options._compute = QOV_COMPUTE_NOP;
  call.step = 2; // several passes for the 200-bit coefficient
  HostPrinting printing;
  const olvex::CallResult r = s.compute(call);
  ASSERT_TRUE(r.returned()) << r.error;
  ASSERT_EQ(s.count(), 2) << r.printed;
  const std::vector<IntPoly> back = s.results();
  for (std::size_t i = 0; i < polys.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(back[i].terms.size(), polys[i].terms.size());
    for (std::size_t t = 0; t < polys[i].terms.size(); ++t)
      EXPECT_EQ(back[i].terms[t].second, polys[i].terms[t].second);
  }
  EXPECT_NE(r.printed.find("/S:1"), std::string::npos);
}

TEST(GroebnerIntPasses, RestrictionToNothing) {
  PolyFile sys;
  sys.vars = {"x1", "x2"};
  sys.block1 = 1;
  sys.polys = {qov::ref::parse_poly("x1*x2-1", sys.vars)};
  IntCall call;
  call.final_restriction = 1;
  const Outcome r = compute(sys, call);
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  EXPECT_EQ(r.count, 0);
}

TEST(GroebnerIntPasses, ResultsOfAComputeComputeAgain) {
  const PolyFile sys = read_fixture("systems/cyclic-5-block1.txt");
  const PolyFile expected = read_fixture("bases/cyclic-5-block1.q.txt");
  IntSession s(static_cast<std::uint32_t>(sys.vars.size()), 1);
  s.stage_all(sys.polys);
  ASSERT_TRUE(s.compute().returned());
  // The staged results are homogenised again by the second compute.
  const olvex::CallResult again = s.compute();
  ASSERT_TRUE(again.returned()) << again.error;
  EXPECT_EQ(canonical(s.results(), sys), canonical(expected.polys, sys));
}

TEST(GroebnerIntLifting, CoefficientsThatSeveralBatchPrimesDivide) {
  // Basis coefficients that are products of the largest table primes vanish modulo several
  // primes of a batch and not the others: none may lift as 0 (or as a fraction of those primes).
  for (const char* name : {"engine-tiny3", "engine-chain7"}) {
    SCOPED_TRACE(name);
    const PolyFile sys = read_fixture(std::string("systems/") + name + ".txt");
    const PolyFile expected = read_fixture(std::string("bases/") + name + ".q.txt");
    const Outcome r = compute(sys, {});
    ASSERT_TRUE(r.call.returned()) << r.call.error;
    expect_primitive(r.basis);
    EXPECT_EQ(canonical(r.basis, sys), canonical(expected.polys, sys));
  }
}

// ---- batches whose every prime is unlucky ----

/// The linear system a_i x_i + x_(i+1) - x_(i-1), the last one minus 1, whose determinant is N:
/// the a_i are the partial quotients of N / M, so the tridiagonal determinant is the continuant
/// K(a_1, ..., a_n) = N. Answers the system and, in x, its rational solution.
std::vector<IntPoly> continuant_system(const mpz_class& n_det, const mpz_class& m,
                                       std::vector<mpq_class>& x) {
  std::vector<mpz_class> a;
  for (mpz_class u = n_det, v = m; v != 0;) {
    const mpz_class q = u / v;
    a.push_back(q);
    const mpz_class r = u - q * v;
    u = v;
    v = r;
  }
  const std::size_t n = a.size();
  std::vector<IntPoly> polys(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto term = [n](std::size_t var) {
      qov::ref::Exps e(n, 0);
      e[var] = 1;
      return e;
    };
    // Terms in decreasing order (x1 > x2 > ... in degrevlex for linear forms).
    if (i > 0)
      polys[i].terms.emplace_back(term(i - 1), -1);
    polys[i].terms.emplace_back(term(i), a[i]);
    if (i + 1 < n)
      polys[i].terms.emplace_back(term(i + 1), 1);
    if (i + 1 == n)
      polys[i].terms.emplace_back(qov::ref::Exps(n, 0), -1);
  }
  // Forward elimination of the tridiagonal system (sub -1, diagonal a_i, super 1), then back
  // substitution, in rationals.
  std::vector<mpq_class> d(n), rhs(n);
  for (std::size_t i = 0; i < n; ++i) {
    d[i] = a[i];
    rhs[i] = i + 1 == n ? 1 : 0;
    if (i > 0) {
      const mpq_class f = mpq_class(-1) / d[i - 1];
      d[i] -= f; // f times the super-diagonal 1
      rhs[i] -= f * rhs[i - 1];
    }
  }
  x.assign(n, 0);
  for (std::size_t i = n; i-- > 0;)
    x[i] = (rhs[i] - (i + 1 < n ? x[i + 1] : mpq_class(0))) / d[i];
  return polys;
}

/// Whether err tells of a batch prime that behaved unlike the first pass's prime 0.
bool tells_bad_prime(const std::string& err) {
  return err.find("Bad prime number bp=") != std::string::npos ||
         err.find("Cas complique line") != std::string::npos;
}

TEST(GroebnerIntCheckPrimes, BatchThatSeesAnInconsistentSystemIsNotTheAnswer) {
  // Every table prime of the first batch (offset 0: the 8 largest) divides the determinant, so
  // each sees an inconsistent system, where {1} would lift at once; the one solution is
  // rational.  The batch's prime 0, drawn outside the table, sees the solution: the others are
  // bad primes, and the next batch computes.
  mpz_class n_det = 1;
  for (const std::uint32_t p : qov_test::word_primes(8, true))
    n_det *= p;
  mpz_class m;
  mpz_powm_ui(m.get_mpz_t(), mpz_class(3).get_mpz_t(), 155, n_det.get_mpz_t());
  std::vector<mpq_class> x;
  const std::vector<IntPoly> polys = continuant_system(n_det, m, x);
  const auto n = static_cast<std::uint32_t>(polys.size());
  ASSERT_GT(n, 100u);
  IntSession s(n, 0);
  s.stage_all(polys);
  testing::internal::CaptureStderr();
  olvex::CallResult r;
  {
    HostPrinting printing;
    r = s.compute();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_TRUE(tells_bad_prime(err)) << err;
  // The basis is x_i - x(i) for every i: d x_i - c with c / d the solution.
  const std::vector<IntPoly> g = s.results();
  ASSERT_EQ(g.size(), n);
  for (const IntPoly& f : g) {
    ASSERT_EQ(f.terms.size(), 2u);
    const qov::ref::Exps& e = f.terms[0].first;
    const auto var = static_cast<std::size_t>(std::find(e.begin(), e.end(), 1) - e.begin());
    ASSERT_LT(var, n);
    EXPECT_EQ(mpq_class(-f.terms[1].second, f.terms[0].second), x[var]) << "x" << var + 1;
  }
}

TEST(GroebnerIntCheckPrimes, BatchThatLosesARowIsNotTheAnswer) {
  // w2 x - w1 y and b1 x + b2 y with b . w = P, the product of the 8 largest table primes: the
  // determinant is P, so modulo each of them the second input's row vanishes, and
  // x - (w1 / w2) y would lift, after one pass or (large w) several, while over Q the basis is
  // {x, y}.  The trace is learned modulo a prime outside the table, where the row stays: the
  // table primes are bad primes of the batch, and the next batch computes.
  mpz_class product = 1;
  for (const std::uint32_t p : qov_test::word_primes(8, true))
    product *= p;
  struct Case {
    unsigned w1_power_of_3, w2_power_of_2;
  };
  for (const Case c : {Case{25, 40}, Case{130, 200}}) {
    SCOPED_TRACE(c.w1_power_of_3);
    mpz_class w1, w2, g, s, t;
    mpz_ui_pow_ui(w1.get_mpz_t(), 3, c.w1_power_of_3);
    mpz_ui_pow_ui(w2.get_mpz_t(), 2, c.w2_power_of_2);
    mpz_gcdext(g.get_mpz_t(), s.get_mpz_t(), t.get_mpz_t(), w1.get_mpz_t(), w2.get_mpz_t());
    ASSERT_EQ(g, 1);
    // No input coefficient vanishes modulo a batch prime (that would be a bad prime of the input).
    const mpz_class b1 = product * s + w2, b2 = product * t - w1;
    ASSERT_EQ(b1 * w1 + b2 * w2, product);
    PolyFile sys;
    sys.vars = {"x", "y"};
    auto signed_term = [](const mpz_class& k, const char* var) {
      return (k < 0 ? "" : "+") + k.get_str() + "*" + var;
    };
    sys.polys = {qov::ref::parse_poly(w2.get_str() + "*x" + signed_term(-w1, "y"), sys.vars),
                 qov::ref::parse_poly(b1.get_str() + "*x" + signed_term(b2, "y"), sys.vars)};
    testing::internal::CaptureStderr();
    IntCall call;
    call.step = 8; // the batch whose primes divide the determinant
    const Outcome r = compute(sys, call, false);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.call.returned()) << r.call.error;
    EXPECT_TRUE(tells_bad_prime(err)) << err;
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(
        canonical(r.basis, sys),
        canonical({qov::ref::parse_poly("x", sys.vars), qov::ref::parse_poly("y", sys.vars)}, sys));
  }
}

/// The primes drawn outside the table by a call, and what its passes reported.
struct Drawn {
  std::vector<qov::PassReport> reports;
};
Drawn* g_drawn = nullptr;
void keep_report(const qov::PassReport& r) {
  g_drawn->reports.push_back(r);
}

TEST(GroebnerIntCheckPrimes, EveryPassHasARandomCheckPrimeAndTheFirstARandomPrimeZero) {
  const PolyFile sys = read_fixture("systems/bigcoef-quadrics-4.txt");
  const PolyFile expected = read_fixture("bases/bigcoef-quadrics-4.q.txt");
  std::vector<std::uint32_t> seen;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Drawn drawn;
    g_drawn = &drawn;
    qov::g_pass_report_hook = keep_report;
    IntCall call;
    call.step = 8;
    const Outcome r = compute(sys, call);
    qov::g_pass_report_hook = nullptr;
    ASSERT_TRUE(r.call.returned()) << r.call.error;
    EXPECT_EQ(canonical(r.basis, sys), canonical(expected.polys, sys));
    ASSERT_GE(drawn.reports.size(), 2u); // several passes
    for (const qov::PassReport& p : drawn.reports) {
      SCOPED_TRACE(p.pass);
      EXPECT_GT(p.check_prime, 0x80000000u);
      EXPECT_LT(p.check_prime, 4294075199u); // below the table
      EXPECT_GT(mpz_probab_prime_p(mpz_class(p.check_prime).get_mpz_t(), 30), 0);
      EXPECT_EQ(p.rejected, 0u);
      seen.push_back(p.check_prime);
      if (p.pass == 0) {
        EXPECT_GT(p.low_prime, 0x80000000u);
        EXPECT_LT(p.low_prime, 4294075199u);
        EXPECT_NE(p.low_prime, p.check_prime);
        seen.push_back(p.low_prime);
      } else {
        EXPECT_GE(p.low_prime, 4294075199u); // later batches: table primes only
      }
    }
    // The _off = 0 batches as before: the first ends with the table's largest prime.
    EXPECT_EQ(drawn.reports.front().high_prime, 4294967291u);
  }
  // Drawn afresh: two calls do not draw the same primes.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

/// Draws the given primes in turn, the last one for ever after.
std::vector<std::uint32_t> g_fixed_primes;
std::size_t g_fixed_next = 0;
std::uint32_t fixed_prime() {
  const std::uint32_t p = g_fixed_primes[std::min(g_fixed_next, g_fixed_primes.size() - 1)];
  ++g_fixed_next;
  return p;
}

TEST(GroebnerIntCheckPrimes, ALaterPassLiftThatOnlyAgreesWithItsPrimesIsNotTheAnswer) {
  // x - C with C = a + M1, M1 the product of the 16 primes of the first two batches (step 8)
  // and 2^112 < a < 2^127: too large for the first pass's bound (about 2^111), below the size
  // bound after 16 primes (2^128), so pass 1 lifts a, which agrees with every prime combined.
  // The pass's check prime refuses it, and the run goes on until C lifts.  The primes outside
  // the table are fixed here, to build C against them as an input cannot.
  mpz_class r0, q;
  mpz_nextprime(r0.get_mpz_t(), mpz_class(0x80000000u + 12345u).get_mpz_t());
  mpz_nextprime(q.get_mpz_t(), r0.get_mpz_t());
  g_fixed_primes = {static_cast<std::uint32_t>(r0.get_ui()),
                    static_cast<std::uint32_t>(q.get_ui())};
  g_fixed_next = 0;
  const std::vector<std::uint32_t> top = qov_test::word_primes(16, true); // ascending
  mpz_class m1 = r0;
  for (std::size_t i = 0; i < top.size(); ++i)
    if (i != 8) // the first batch's smallest table prime gives way to r0
      m1 *= top[i];
  const mpz_class a = (mpz_class(1) << 120) + 12345;
  const mpz_class c = a + m1;
  PolyFile sys;
  sys.vars = {"x1", "x2"};
  sys.polys = {qov::ref::parse_poly("x1-" + c.get_str(), sys.vars),
               qov::ref::parse_poly("x2-1", sys.vars)};
  qov::g_outside_prime_hook = fixed_prime;
  Drawn drawn;
  g_drawn = &drawn;
  qov::g_pass_report_hook = keep_report;
  testing::internal::CaptureStderr();
  IntCall call;
  call.step = 8;
  const Outcome r = compute(sys, call, false);
  const std::string err = testing::internal::GetCapturedStderr();
  qov::g_pass_report_hook = nullptr;
  qov::g_outside_prime_hook = nullptr;
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  EXPECT_EQ(canonical(r.basis, sys), canonical(sys.polys, sys));
  EXPECT_NE(err.find("The basis modulo p=" + q.get_str() + " differs from the lifted results"),
            std::string::npos)
      << err;
  ASSERT_GE(drawn.reports.size(), 3u);
  EXPECT_EQ(drawn.reports[0].low_prime, r0.get_ui());
  EXPECT_EQ(drawn.reports[1].rejected, 1u);
  EXPECT_EQ(drawn.reports.back().rejected, 0u);
}

/// Draws the primes of g_offers in turn, then the primes from 3 * 10^9 up in turn (a fresh one at
/// every draw).
std::vector<std::uint32_t> g_offers;
std::size_t g_offers_next = 0;
mpz_class g_next_drawn;
std::uint32_t offers_then_in_turn() {
  if (g_offers_next < g_offers.size())
    return g_offers[g_offers_next++];
  mpz_nextprime(g_next_drawn.get_mpz_t(), g_next_drawn.get_mpz_t());
  return static_cast<std::uint32_t>(g_next_drawn.get_ui());
}

/// The basis of sys with the primes drawn outside the table fixed: offers first, then fresh
/// ones; what the call wrote on standard error into err, its passes into reports when given.
Outcome compute_with_offers(const PolyFile& sys, std::vector<std::uint32_t> offers, IntCall call,
                            std::string& err, Drawn* reports = nullptr) {
  g_offers = std::move(offers);
  g_offers_next = 0;
  g_next_drawn = 3000000000u;
  qov::g_outside_prime_hook = offers_then_in_turn;
  g_drawn = reports;
  qov::g_pass_report_hook = reports ? keep_report : nullptr;
  testing::internal::CaptureStderr();
  Outcome r = compute(sys, call, false);
  err = testing::internal::GetCapturedStderr();
  qov::g_pass_report_hook = nullptr;
  qov::g_outside_prime_hook = nullptr;
  return r;
}

/// The basis of sys with the first prime drawn outside the table fixed to p (the first pass's
/// prime 0).
Outcome compute_with_prime_zero(const PolyFile& sys, std::uint32_t p, IntCall call,
                                std::string& err) {
  return compute_with_offers(sys, {p}, call, err);
}

TEST(GroebnerIntCheckPrimes, ARowThatVanishesModuloPrimeZeroAloneIsNotLost) {
  // Two rows whose determinant is q = 2147483659, the first prime above 2^31: modulo q the row
  // of y vanishes.  With q as the first pass's prime 0 the check prime reduces that row again,
  // keeps it, and the pass runs again with another prime 0; the chain makes the run take three
  // passes, which all replay the trace learned in the first.
  const std::uint32_t q = 2147483659u;
  ASSERT_TRUE(qov::is_word_prime(q));
  for (const char* name : {"engine-badp0_lin", "engine-badp0_chain"}) {
    SCOPED_TRACE(name);
    const PolyFile sys = read_fixture(std::string("systems/") + name + ".txt");
    const PolyFile expected = read_fixture(std::string("bases/") + name + ".q.txt");
    std::string err;
    const Outcome r = compute_with_prime_zero(sys, q, {}, err);
    ASSERT_TRUE(r.call.returned()) << r.call.error;
    EXPECT_NE(err.find("Bad prime number bp=" + std::to_string(q) + "\n"), std::string::npos)
        << err;
    EXPECT_EQ(r.count, static_cast<int>(expected.polys.size()));
    EXPECT_EQ(canonical(r.basis, sys), canonical(expected.polys, sys));
  }
}

TEST(GroebnerIntCheckPrimes, EveryPrimeZeroGivesTheSameBasis) {
  // The bad prime 2147483659 among good ones, from both ends of the range below the table.
  std::vector<std::uint32_t> zeros;
  for (const std::uint32_t from : {0x80000000u, 2147483659u, 3000000000u, 4294070000u}) {
    mpz_class p;
    mpz_nextprime(p.get_mpz_t(), mpz_class(from).get_mpz_t());
    ASSERT_LT(p, 4294075199u); // below the table's smallest prime
    zeros.push_back(static_cast<std::uint32_t>(p.get_ui()));
  }
  ASSERT_EQ(zeros[0], 2147483659u);
  for (const char* name : {"engine-badp0_lin", "engine-badp0_chain"}) {
    const PolyFile sys = read_fixture(std::string("systems/") + name + ".txt");
    const std::string want =
        canonical(read_fixture(std::string("bases/") + name + ".q.txt").polys, sys);
    for (const std::uint32_t p : zeros) {
      SCOPED_TRACE(testing::Message() << name << " prime 0 = " << p);
      std::string err;
      const Outcome r = compute_with_prime_zero(sys, p, {}, err);
      ASSERT_TRUE(r.call.returned()) << r.call.error;
      EXPECT_EQ(canonical(r.basis, sys), want);
    }
  }
}

TEST(GroebnerIntCheckPrimes, DrawnPrimesAvoidTheGivenOnesAndThoseCombined) {
  // From the hook: the first offer is in avoid, the second divides the combined modulus, the
  // third is taken.
  std::vector<std::uint32_t> offers;
  for (mpz_class p = 3000000000u; offers.size() < 3;) {
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    offers.push_back(static_cast<std::uint32_t>(p.get_ui()));
  }
  g_fixed_primes = offers;
  g_fixed_next = 0;
  qov::g_outside_prime_hook = fixed_prime;
  mpz_class combined = mpz_class(offers[1]) * 4294967291u;
  const std::uint32_t avoid[] = {offers[0]};
  EXPECT_EQ(qov::draw_outside_prime(avoid, combined.get_mpz_t()), offers[2]);
  qov::g_outside_prime_hook = nullptr;
  // From the system's source: primes between 2^31 and the table, never one to avoid.
  std::vector<std::uint32_t> drawn;
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t p = qov::draw_outside_prime(drawn);
    EXPECT_GT(p, 0x80000000u);
    EXPECT_LT(p, 4294075199u);
    EXPECT_GT(mpz_probab_prime_p(mpz_class(p).get_mpz_t(), 30), 0) << p;
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), p), drawn.end()) << p;
    drawn.push_back(p);
  }
}

TEST(GroebnerIntCheckPrimes, OnePassRunsWriteWhatTheyWroteBefore) {
  // The check prime is silent and leaves the offset and the batch's primes as the single pass
  // left them.
  const PolyFile sys = read_fixture("systems/katsura-4.txt");
  IntSession s(static_cast<std::uint32_t>(sys.vars.size()), 0);
  s.stage_all(sys.polys);
  HostPrinting printing;
  const olvex::CallResult r = s.compute();
  ASSERT_TRUE(r.returned()) << r.error;
  const std::string& p = r.printed;
  const auto pass = p.find("/S:0 -> 8/");
  ASSERT_NE(pass, std::string::npos) << p;
  EXPECT_EQ(p.find("/S:", pass + 1), std::string::npos) << p;
  EXPECT_EQ(p.find("Bad prime"), std::string::npos) << p;
  EXPECT_EQ(qov::dom_state<qov::IntBuild>.offset_primes, 8u);
  ASSERT_EQ(Qov_int_numberOfPrimes(), 8);
  EXPECT_EQ(Qov_int_listOfPrimes()[7], 4294967291u);
}

TEST(GroebnerIntBadPrime, LeadingCoefficientDivisibleByABatchPrime) {
  // 4294967291, the largest table prime, is in the first batch (offset 0) and divides the
  // leading coefficient of the first input: that batch is thrown away, the next one computes.
  PolyFile sys;
  sys.vars = {"x1", "x2"};
  sys.polys = {qov::ref::parse_poly("4294967291*x1-1", sys.vars),
               qov::ref::parse_poly("x2-x1", sys.vars)};
  testing::internal::CaptureStderr();
  const Outcome r = compute(sys, {}, false);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  EXPECT_NE(err.find("non inversible pour p=4294967291!"), std::string::npos) << err;
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(canonical(r.basis, sys), canonical({qov::ref::parse_poly("4294967291*x1-1", sys.vars),
                                                qov::ref::parse_poly("4294967291*x2-1", sys.vars)},
                                               sys));
}

TEST(GroebnerIntBadPrime, InputsBuiltAgainstTheTableCompute) {
  // Each input spoils the table's batches one after another (a leading coefficient or a
  // determinant divisible by primes 9, 18 and 27 of the table from the top; a determinant
  // divisible by the top seven, with a first batch of two): after the first spoiled batch the
  // primes are drawn outside the table, where the input cannot have aimed.
  const std::vector<std::uint32_t> top = qov_test::word_primes(10, true); // ascending
  const std::string p9 = std::to_string(top[0]);
  struct Case {
    const char* name;
    std::int32_t step;
    std::string spoiled; // what the first spoiled batch writes
  };
  const Case cases[] = {
      {"engine-spoil3_lc", -1, "non inversible pour p=" + p9 + "!"},
      {"engine-spoil3_det", -1, "Bad prime number bp=" + p9 + "\n"},
      {"engine-det_b0_step2", 2, "Bad prime number bp="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PolyFile sys = read_fixture(std::string("systems/") + c.name + ".txt");
    const PolyFile expected = read_fixture(std::string("bases/") + c.name + ".q.txt");
    Drawn drawn;
    g_drawn = &drawn;
    qov::g_pass_report_hook = keep_report;
    testing::internal::CaptureStderr();
    IntCall call;
    call.step = c.step;
    const Outcome r = compute(sys, call, false);
    const std::string err = testing::internal::GetCapturedStderr();
    qov::g_pass_report_hook = nullptr;
    ASSERT_TRUE(r.call.returned()) << r.call.error;
    EXPECT_NE(err.find(c.spoiled), std::string::npos) << err;
    EXPECT_EQ(canonical(r.basis, sys), canonical(expected.polys, sys));
    // One batch spoiled, then every batch drawn below the table.
    std::size_t spoiled = drawn.reports.size();
    for (std::size_t i = 0; i < drawn.reports.size(); ++i)
      if (!drawn.reports[i].kept && spoiled == drawn.reports.size())
        spoiled = i;
    ASSERT_LT(spoiled, drawn.reports.size());
    for (std::size_t i = spoiled + 1; i < drawn.reports.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(drawn.reports[i].kept);
      EXPECT_LT(drawn.reports[i].high_prime, 4294075199u);
    }
  }
}

/// n primes from `from` up.
std::vector<std::uint32_t> primes_from(std::uint32_t from, std::size_t n) {
  std::vector<std::uint32_t> out;
  for (mpz_class p = from; out.size() < n;) {
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    out.push_back(static_cast<std::uint32_t>(p.get_ui()));
  }
  return out;
}

/// x + y - 12345, x + (d + 1) y - (12345 + 678 d), with the chain of engine-badp0_chain (three
/// passes at step 8) when chain is set; the row of y vanishes modulo every prime dividing d.
/// The basis is that of engine-badp0_lin (or of engine-badp0_chain) whatever d.
PolyFile det_system(const mpz_class& d, bool chain) {
  const std::string name = chain ? "engine-badp0_chain" : "engine-badp0_lin";
  PolyFile sys = read_fixture("systems/" + name + ".txt");
  const mpz_class d1 = d + 1, rhs = 12345 + 678 * d;
  sys.polys[1] = qov::ref::parse_poly("x+" + d1.get_str() + "*y-" + rhs.get_str(), sys.vars);
  return sys;
}

TEST(GroebnerIntBadPrime, DrawnPrimesFoundBadGiveWayToFreshDraws) {
  // The primes drawn outside the table come from a list that holds primes dividing the
  // determinant d (above 2.5 * 10^9; the fresh ones after the list start at 3 * 10^9).  A drawn
  // prime that the row reduction finds bad gives way to a fresh draw and the batch runs again:
  // no pass is thrown away for it, and the table's batches stay where _off puts them.
  const std::vector<std::uint32_t> bad = primes_from(2500000000u, 6);
  const std::vector<std::uint32_t> good = primes_from(2200000000u, 12); // below the bad ones
  mpz_class all_bad = 1;
  for (const std::uint32_t b : bad)
    all_bad *= b;
  struct Case {
    const char* what;
    mpz_class d;
    bool chain;
    std::vector<std::uint32_t> offers;
    std::size_t thrown_away; ///< passes thrown away (a table batch spoiled by d)
  };
  const std::uint32_t g = good[0];
  const Case cases[] = {
      // The table's top prime spoils the first batch; every batch drawn after it holds bad
      // primes (one in four draws): three such batches in a row ended the call.
      {"a drawn batch's primes",
       all_bad * 4294967291u,
       false,
       {g, good[1], bad[0], good[2], good[3], good[4], bad[1], good[5], good[6], good[7], bad[2],
        good[8], good[9], good[10], bad[3], good[11], bad[4], bad[5]},
       1},
      {"the first pass's prime 0", mpz_class(bad[0]), true, {bad[0]}, 0},
      {"the first pass's check prime", mpz_class(bad[0]), true, {g, bad[0]}, 0},
      {"a later pass's check prime", mpz_class(bad[0]), true, {g, good[1], bad[0]}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PolyFile sys = det_system(c.d, c.chain);
    const std::string name = c.chain ? "engine-badp0_chain" : "engine-badp0_lin";
    const PolyFile expected = read_fixture("bases/" + name + ".q.txt");
    IntCall call;
    call.step = 8;
    Drawn drawn;
    std::string err;
    const Outcome r = compute_with_offers(sys, c.offers, call, err, &drawn);
    ASSERT_TRUE(r.call.returned()) << r.call.error << err;
    EXPECT_EQ(canonical(r.basis, sys), canonical(expected.polys, sys));
    std::size_t thrown_away = 0, dropped = 0;
    for (const qov::PassReport& p : drawn.reports) {
      SCOPED_TRACE(p.pass);
      if (p.kept)
        continue;
      if (p.dropped == 0) {
        ++thrown_away;
        continue;
      }
      ++dropped;
      EXPECT_NE(std::find(bad.begin(), bad.end(), p.dropped), bad.end()) << p.dropped;
      EXPECT_NE(err.find("Bad prime number bp=" + std::to_string(p.dropped) + "\n"),
                std::string::npos)
          << err;
    }
    EXPECT_EQ(thrown_away, c.thrown_away);
    EXPECT_GE(dropped, 1u);
    if (c.thrown_away == 0) {
      // The table's batches of _off = 0, one after the other: the last ends 8 primes a pass
      // below the top.
      for (const qov::PassReport& p : drawn.reports)
        EXPECT_GE(p.high_prime, 4294075199u) << p.pass;
      EXPECT_EQ(drawn.reports.front().high_prime, 4294967291u);
      std::uint32_t used = 0;
      for (const qov::PassReport& p : drawn.reports)
        used += p.kept ? p.primes : 0;
      EXPECT_EQ(qov::dom_state<qov::IntBuild>.offset_primes, used);
    }
  }
}

TEST(GroebnerIntBadPrime, DrawnPrimesDividingALeadingCoefficientAreNotUsed) {
  // L x - 1 with L divisible by the table's top prime (which spoils the first batch) and by the
  // first six primes offered outside the table: none of those is drawn, and no batch holds one.
  const std::vector<std::uint32_t> bad = primes_from(2500000000u, 6);
  mpz_class l = 4294967291u;
  for (const std::uint32_t b : bad)
    l *= b;
  PolyFile sys;
  sys.vars = {"x"};
  sys.polys = {qov::ref::parse_poly(l.get_str() + "*x-1", sys.vars)};
  IntCall call;
  call.step = 8;
  Drawn drawn;
  std::string err;
  const Outcome r = compute_with_offers(sys, bad, call, err, &drawn);
  ASSERT_TRUE(r.call.returned()) << r.call.error << err;
  EXPECT_EQ(canonical(r.basis, sys), canonical(sys.polys, sys));
  EXPECT_NE(err.find("non inversible pour p=4294967291!"), std::string::npos) << err;
  EXPECT_EQ(g_offers_next, bad.size()); // each offered, each refused
  for (const std::uint32_t b : bad)
    EXPECT_EQ(err.find("=" + std::to_string(b)), std::string::npos) << err;
  for (const qov::PassReport& p : drawn.reports) {
    SCOPED_TRACE(p.pass);
    EXPECT_EQ(p.dropped, 0u);
    EXPECT_EQ(std::find(bad.begin(), bad.end(), p.check_prime), bad.end());
    EXPECT_EQ(std::find(bad.begin(), bad.end(), p.low_prime), bad.end());
  }
}

TEST(GroebnerIntBadPrime, ABatchWhoseDrawsAreAllBadIsThrownAwayInTheEnd) {
  // Every batch drawn after the spoiled table batch holds a good prime 0 and a good check prime,
  // the rest and every fresh draw for a bad prime dividing the determinant: each batch is
  // thrown away after kMaxReplacedInPass fresh draws, and the third thrown-away pass in a row
  // ends the call as before, rather than drawing for ever.
  const std::uint32_t per_batch = 7 + qov::kMaxReplacedInPass;
  const std::vector<std::uint32_t> bad = primes_from(2500000000u, 2 * per_batch);
  const std::vector<std::uint32_t> good = primes_from(2200000000u, 6); // below the bad ones
  mpz_class d = 4294967291u;
  for (const std::uint32_t b : bad)
    d *= b;
  std::vector<std::uint32_t> offers = {good[0], good[1]}; // the table batch's prime 0 and check
  for (std::uint32_t batch = 0; batch < 2; ++batch) {
    offers.push_back(good[2 + 2 * batch]);
    offers.insert(offers.end(), bad.begin() + batch * per_batch,
                  bad.begin() + batch * per_batch + 7);
    offers.push_back(good[3 + 2 * batch]); // the check prime
    offers.insert(offers.end(), bad.begin() + batch * per_batch + 7,
                  bad.begin() + (batch + 1) * per_batch);
  }
  const PolyFile sys = det_system(d, false);
  IntCall call;
  call.step = 8;
  Drawn drawn;
  std::string err;
  const Outcome r = compute_with_offers(sys, offers, call, err, &drawn);
  ASSERT_TRUE(r.call.raised);
  EXPECT_NE(r.call.error.find("Bad prime number bp="), std::string::npos) << r.call.error;
  std::size_t thrown_away = 0;
  for (const qov::PassReport& p : drawn.reports)
    thrown_away += !p.kept && p.dropped == 0 ? 1 : 0;
  EXPECT_EQ(thrown_away, qov::kMaxDiscardedInRow);
  EXPECT_EQ(drawn.reports.size(), qov::kMaxDiscardedInRow + 2 * qov::kMaxReplacedInPass);
}

// ---- refused calls ----

TEST(GroebnerIntRefused, ClearErrorsBeforeTheFirstPass) {
  struct Case {
    std::int32_t compute;
    std::int32_t step;
    const char* message;
  };
  const Case cases[] = {
      {QOV_COMPUTE_GBASIS, 0, "a pass of 0 primes is refused"},
      {0, -1, "unknown compute code 0"},
      {11, -1, "unknown compute code 11"},
      {QOV_COMPUTE_RRFORM, 0, "a pass of 0 primes is refused"},
  };
  const PolyFile sys = read_fixture("systems/cyclic-4.txt");
  const PolyFile expected = read_fixture("bases/cyclic-4.q.txt");
  IntSession s(static_cast<std::uint32_t>(sys.vars.size()), 0);
  s.stage_all(sys.polys);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    IntCall call;
    call.options._compute = c.compute;
    call.step = c.step;
    const olvex::CallResult r = s.compute(call);
    ASSERT_TRUE(r.raised);
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
  }
  // The staged inputs are untouched and the engine computes on.
  ASSERT_TRUE(s.compute().returned());
  EXPECT_EQ(canonical(s.results(), sys), canonical(expected.polys, sys));
}

// ---- unlucky primes ----

/// Makes one coefficient of one input vanish modulo some primes of one pass, as if those primes
/// divided it.
struct Corruption {
  std::uint32_t pass;
  std::uint32_t input;
  std::uint32_t term;
  std::uint32_t first_prime; ///< primes first_prime .. last of the batch
  std::uint32_t times;       ///< passes to corrupt (a redone pass counts again)
};
Corruption g_corruption{};

void corrupt_inputs(std::uint32_t pass, qov::Dpol<qov::IntBuild>** inputs, std::uint32_t n) {
  Corruption& c = g_corruption;
  if (c.times == 0 || pass != c.pass || c.input >= n)
    return;
  --c.times;
  qov::Dpol<qov::IntBuild>* f = inputs[c.input];
  for (int k = static_cast<int>(c.first_prime); k < Qov_int_numberOfPrimes(); ++k)
    for (std::uint32_t t = c.term; t < f->nb; ++t)
      f->coefs()[k][t] = 0;
}

struct CorruptedRun {
  Outcome outcome;
  std::string err; ///< what the discarded passes wrote on standard error
};

CorruptedRun compute_corrupted(const PolyFile& sys, Corruption c, IntCall call) {
  g_corruption = c;
  testing::internal::CaptureStderr();
  CorruptedRun r{compute(sys, call), {}};
  r.err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_corruption.times, 0u);
  return r;
}

class GroebnerIntUnlucky : public testing::Test {
protected:
  void SetUp() override { qov::g_pass_inputs_hook = corrupt_inputs; }
  void TearDown() override {
    qov::g_pass_inputs_hook = nullptr;
    g_corruption = {};
  }
};

TEST_F(GroebnerIntUnlucky, LaterPassThatDisagreesIsDiscarded) {
  const PolyFile sys = read_fixture("systems/bigcoef-quadrics-4.txt");
  const PolyFile expected = read_fixture("bases/bigcoef-quadrics-4.q.txt");
  IntCall call;
  call.step = 8;
  // Pass 1: the tail of input 0 vanishes modulo every prime of the batch.
  const auto [r, err] = compute_corrupted(sys, {1, 0, 1, 0, 1}, call);
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  EXPECT_TRUE(err.find("pas le meme nombre de polynomes") != std::string::npos ||
              err.find("Tailles incompatibles") != std::string::npos ||
              err.find("Monomes incompatibles") != std::string::npos)
      << err;
  EXPECT_EQ(canonical(r.basis, sys), canonical(expected.polys, sys));
  // The pass was run again with the next batch: two passes of index 1.
  const std::string& p = r.call.printed;
  const auto once = p.find("/S:1 -> 16/");
  ASSERT_NE(once, std::string::npos) << p;
  EXPECT_NE(p.find("/S:1 -> 16/", once + 1), std::string::npos) << p;
}

TEST_F(GroebnerIntUnlucky, BadPrimeInTheFirstPassStartsOver) {
  const PolyFile sys = read_fixture("systems/katsura-4.txt");
  const PolyFile expected = read_fixture("bases/katsura-4.q.txt");
  // Pass 0: input 0 becomes its leading term modulo the second prime only.
  const auto [r, err] = compute_corrupted(sys, {0, 0, 1, 1, 1}, {});
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  EXPECT_TRUE(err.find("Bad prime number bp=") != std::string::npos ||
              err.find("Cas complique line") != std::string::npos)
      << err;
  EXPECT_EQ(canonical(r.basis, sys), canonical(expected.polys, sys));
}

TEST_F(GroebnerIntUnlucky, ThreeDiscardedPassesInARowEndTheCall) {
  const PolyFile sys = read_fixture("systems/bigcoef-quadrics-4.txt");
  IntCall call;
  call.step = 8;
  const auto [r, err] = compute_corrupted(sys, {1, 0, 1, 0, 3}, call);
  ASSERT_TRUE(r.call.raised);
  // The call ends with the third pass's message, written on standard error as well.
  EXPECT_FALSE(r.call.error.empty());
  EXPECT_NE(err.find(r.call.error), std::string::npos) << err;
  // The engine is ready for the next computation.
  g_corruption = {};
  const Outcome again = compute(sys, call);
  EXPECT_TRUE(again.call.returned()) << again.call.error;
}

void interrupt_at_pass_1(std::uint32_t pass, qov::Dpol<qov::IntBuild>**, std::uint32_t) {
  if (pass == 1)
    Qov_int_stop_immediately_semaphore = 1;
}

TEST(GroebnerIntInterrupt, InterruptInALaterPassAnswersZero) {
  const PolyFile sys = read_fixture("systems/bigcoef-quadrics-4.txt");
  qov::g_pass_inputs_hook = interrupt_at_pass_1;
  IntCall call;
  call.step = 8;
  const Outcome r = compute(sys, call);
  qov::g_pass_inputs_hook = nullptr;
  Qov_int_stop_immediately_semaphore = 0;
  ASSERT_TRUE(r.call.returned()) << r.call.error;
  // Pass 0 lifted part of the basis; the interrupted call gives none of it back.
  EXPECT_EQ(r.count, 0);
  EXPECT_NE(r.call.printed.find("/S:1 -> 16/ {done}\n"), std::string::npos) << r.call.printed;
  EXPECT_EQ(r.call.printed.find("/S:2"), std::string::npos);
}

} // namespace
