// The integer build's derived modes (compute codes 2 to 9) over the rationals, through
// Qov_int_groebner and the host entries, against lexicographic bases and normal forms computed by
// an independent system (tests/data/fixtures): the RR form and the minimal polynomial are made
// from the lexicographic basis by the plain reference code below.  Then apply_rr on hand-made
// shape bases modulo two primes against the dense univariate reference.
#include "algorithms/ordering.h"
#include "algorithms/sparse_fglm.h"
#include "engine/core/dom.h"
#include "engine/core/dpol.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/intlift/derived_modes.h"
#include "engine/intlift/int_driver.h"
#include "families/pool_memory.h"
#include "tests/engine/example_systems.h"
#include "tests/engine/host_int_util.h"
#include "tests/engine/int_session.h"
#include "tests/support/ref_poly.h"
#include "tests/support/univariate_reference.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using qov::IntBuild;
using qov::ref::Exps;
using qov::ref::IntPoly;
using qov::ref::PolyFile;
using qov::ref::Qq;
using qov::ref::read_fixture;
using qov_test::IntCall;
using qov_test::IntSession;
using QPoly = qov::ref::Poly<Qq>;

// ---- reference forms from a lexicographic basis over Q ----

bool free_of_all_but_last(const Exps& e) {
  for (std::size_t k = 0; k + 1 < e.size(); ++k)
    if (e[k] != 0)
      return false;
  return true;
}

struct Shape {
  QPoly f;                   ///< the univariate member, monic
  std::vector<QPoly> others; ///< c_k x_k + t_k(x_n)
};

Shape shape_of(const PolyFile& lex) {
  const auto n = static_cast<int>(lex.vars.size());
  const qov::ref::Order o{n, 0, true};
  Shape s;
  for (const IntPoly& g : lex.polys) {
    QPoly q = qov::ref::convert(Qq{}, o, g);
    bool univariate = true;
    for (const auto& [e, c] : q.terms)
      univariate = univariate && free_of_all_but_last(e);
    if (univariate)
      s.f = qov::ref::monic(Qq{}, q);
    else
      s.others.push_back(q);
  }
  return s;
}

/// f and, for each c x_k + t(x_n), c x_k + t f'/d mod f.
std::vector<QPoly> rr_form(const PolyFile& lex) {
  const auto n = static_cast<int>(lex.vars.size());
  const qov::ref::Order o{n, 0, true};
  const Shape s = shape_of(lex);
  const int d = s.f.terms.front().first.back();
  std::vector<std::pair<Exps, mpq_class>> derivative;
  for (const auto& [e, c] : s.f.terms)
    if (e.back() > 0) {
      Exps lower = e;
      --lower.back();
      derivative.emplace_back(lower, c * e.back() / d);
    }
  const QPoly fd = qov::ref::from_terms(Qq{}, o, derivative);
  std::vector<QPoly> out{s.f};
  for (const QPoly& g : s.others) {
    QPoly lead, tail;
    for (const auto& term : g.terms)
      (free_of_all_but_last(term.first) ? tail : lead).terms.push_back(term);
    const QPoly n_k = qov::ref::normal_form(Qq{}, o, qov::ref::mul(Qq{}, o, tail, fd), {s.f});
    out.push_back(qov::ref::add(Qq{}, o, lead, n_k));
  }
  return out;
}

std::string canonical(const std::vector<QPoly>& g, const std::vector<std::string>& vars) {
  return qov::ref::canonical(Qq{}, g, vars);
}
std::string canonical(const std::vector<IntPoly>& g, const std::vector<std::string>& vars) {
  return qov::ref::canonical(Qq{}, g, vars);
}

// ---- calls ----

/// The engine's progress goes to standard error for the scope (sink 3).
struct ProgressOnStderr {
  ProgressOnStderr() : saved(Qov_verb_info) { Qov_verb_info = 3; }
  ~ProgressOnStderr() { Qov_verb_info = saved; }
  int saved;
};

sQOV_Comp_Desc options(std::int32_t code, std::int32_t nb = 0) {
  return sQOV_Comp_Desc{code, nb, 0, 0, 0, 0, 0};
}

/// Kept passes of the last call.
std::uint32_t g_kept = 0;
void count_passes(const qov::PassReport& r) {
  if (r.kept)
    ++g_kept;
}

struct Outcome {
  olvex::CallResult call;
  std::vector<IntPoly> results;
  std::uint32_t passes = 0;
};

/// The system (after the extra polynomials before, and before the ones after) staged and run with
/// the code; the block length for the session and the call's step and restriction.
Outcome run(const PolyFile& sys, std::int32_t code, const std::vector<IntPoly>& before = {},
            const std::vector<IntPoly>& after = {}, std::int32_t step = -1, int block1 = 0,
            std::int32_t restriction = 0) {
  IntSession s(static_cast<std::uint32_t>(sys.vars.size()), static_cast<std::uint32_t>(block1));
  s.stage_all(before);
  s.stage_all(sys.polys);
  s.stage_all(after);
  IntCall call;
  call.options = options(code, static_cast<std::int32_t>(before.size() + after.size()));
  call.step = step;
  call.final_restriction = restriction;
  g_kept = 0;
  qov::g_pass_report_hook = &count_passes;
  Outcome o;
  o.call = s.compute(call);
  qov::g_pass_report_hook = nullptr;
  o.passes = g_kept;
  if (o.call.returned())
    o.results = s.results();
  return o;
}

/// run() with the engine's progress captured from standard error into err.
Outcome run_shown(std::string& err, const PolyFile& sys, std::int32_t code,
                  const std::vector<IntPoly>& before = {}, const std::vector<IntPoly>& after = {},
                  std::int32_t step = -1) {
  const ProgressOnStderr progress;
  ::testing::internal::CaptureStderr();
  Outcome o = run(sys, code, before, after, step);
  err = ::testing::internal::GetCapturedStderr();
  return o;
}

IntPoly variable(std::size_t n, std::size_t k) {
  IntPoly x;
  Exps e(n, 0);
  e[k] = 1;
  x.terms.emplace_back(e, mpz_class(1));
  return x;
}

// ---- the change of ordering: codes 2 to 5 and 8 ----

struct CodeCase {
  const char* stem;
  std::int32_t code;
  std::int32_t step;
};

class DerivedCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(DerivedCodes, MatchTheLexicographicFixture) {
  const CodeCase c = GetParam();
  const PolyFile sys = read_fixture(std::string("systems/") + c.stem + ".txt");
  const PolyFile lex = read_fixture(std::string("bases/") + c.stem + ".lex.q.txt");
  std::string err;
  const Outcome o = run_shown(err, sys, c.code, {}, {}, c.step);
  ASSERT_TRUE(o.call.returned()) << o.call.error;
  std::vector<QPoly> want;
  switch (c.code) {
  case QOV_COMPUTE_RRFORM:
  case QOV_COMPUTE_RRFORM_SQFR:
    want = rr_form(lex);
    EXPECT_LT(err.find("#C avant rr\n"), err.find("#C apres rr\n"));
    EXPECT_NE(err.find("#C apres rr\n"), std::string::npos);
    break;
  case QOV_COMPUTE_MINPOLY:
  case QOV_COMPUTE_MINPOLY_SQFR:
    want = {shape_of(lex).f}; // katsura-n has simple roots, 0 among them
    EXPECT_EQ(err.find("#C avant rr"), std::string::npos);
    break;
  default: // radical strategy 1: the lexicographic basis itself, no RR form
    for (const IntPoly& g : lex.polys)
      want.push_back(qov::ref::convert(Qq{}, {static_cast<int>(lex.vars.size()), 0, true}, g));
    EXPECT_LT(err.find("Compute NF minpoly\n"), err.find("ne rajoute pas de polynome\n"));
    EXPECT_NE(err.find("Recompute RR with "), std::string::npos);
    EXPECT_EQ(err.find("#C avant rr"), std::string::npos);
  }
  EXPECT_NE(err.find("Compute RR with "), std::string::npos);
  EXPECT_EQ(canonical(o.results, sys.vars), canonical(want, sys.vars));
  if (c.step == 2) {
    EXPECT_GT(o.passes, 1u);
  } else if (c.step == 128) {
    EXPECT_EQ(o.passes, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DerivedCodes,
                         ::testing::Values(CodeCase{"katsura-3", QOV_COMPUTE_RRFORM, -1},
                                           CodeCase{"katsura-4", QOV_COMPUTE_RRFORM, 2},
                                           CodeCase{"katsura-4", QOV_COMPUTE_RRFORM, 128},
                                           CodeCase{"katsura-5", QOV_COMPUTE_RRFORM, -1},
                                           CodeCase{"katsura-4", QOV_COMPUTE_RRFORM_SQFR, -1},
                                           CodeCase{"katsura-3", QOV_COMPUTE_MINPOLY, 2},
                                           CodeCase{"katsura-5", QOV_COMPUTE_MINPOLY, -1},
                                           CodeCase{"katsura-4", QOV_COMPUTE_MINPOLY_SQFR, -1},
                                           CodeCase{"katsura-3", QOV_COMPUTE_RADICAL_STRATEG1, -1},
                                           CodeCase{"katsura-4", QOV_COMPUTE_RADICAL_STRATEG1, 2}));

// A change of ordering builds its lexicographic results in a family sized by the variable count:
// calls whose count alternates (katsura-3 has four variables, katsura-4 five) reuse what the
// first call of each count took, so the pools hold after every further round what they held
// after the first, and every answer is still the fixture's.
TEST(DerivedModes, CallsOfAlternatingVariableCountsHoldNoMoreAfterTheFirstRound) {
  struct Want {
    PolyFile sys;
    std::string rr_form, minimal, lex;
  };
  std::vector<Want> systems;
  for (const char* stem : {"katsura-3", "katsura-4"}) {
    const PolyFile lex = read_fixture(std::string("bases/") + stem + ".lex.q.txt");
    Want w{read_fixture(std::string("systems/") + stem + ".txt"), "", "", ""};
    w.rr_form = canonical(rr_form(lex), w.sys.vars);
    w.minimal = canonical({shape_of(lex).f}, w.sys.vars);
    std::vector<QPoly> lex_q;
    for (const IntPoly& g : lex.polys)
      lex_q.push_back(qov::ref::convert(Qq{}, {static_cast<int>(lex.vars.size()), 0, true}, g));
    w.lex = canonical(lex_q, w.sys.vars);
    systems.push_back(w);
  }
  std::uint64_t held = 0;
  for (int round = 0; round < 4; ++round) {
    for (const std::int32_t code :
         {QOV_COMPUTE_MINPOLY, QOV_COMPUTE_RRFORM, QOV_COMPUTE_RADICAL_STRATEG1}) {
      for (const Want& w : systems) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", code " << code << ", "
                                        << w.sys.vars.size() << " variables");
        std::string err;
        const Outcome o = run_shown(err, w.sys, code);
        ASSERT_TRUE(o.call.returned()) << o.call.error;
        const std::string& want = code == QOV_COMPUTE_MINPOLY  ? w.minimal
                                  : code == QOV_COMPUTE_RRFORM ? w.rr_form
                                                               : w.lex;
        EXPECT_EQ(canonical(o.results, w.sys.vars), want);
      }
    }
    if (round == 0)
      held = qov::fam::pool_pieces_held();
    else
      EXPECT_EQ(qov::fam::pool_pieces_held(), held) << "round " << round;
  }
}

// Three variables take term nodes of 32 bytes, eight take 48: the normal set a change of
// ordering keeps from its last call goes back to the pool of its own word count, so the next
// call, with eight variables, builds its normal set from nodes of the right size. Each minimal
// polynomial of katsura-7 is univariate in the last variable, of degree 128 (its solutions, all
// simple), and the same in every round.
TEST(DerivedModes, AMinimalPolynomialAfterACallOfSmallerTermNodesIsTheSame) {
  const PolyFile small{{"x1", "x2", "x3"}, qov_test::katsura(2), 0};
  const PolyFile sys = read_fixture("systems/katsura-7.txt");
  const auto minimal = [&sys] {
    const Outcome o = run(sys, QOV_COMPUTE_MINPOLY);
    EXPECT_TRUE(o.call.returned()) << o.call.error;
    EXPECT_EQ(o.results.size(), 1u);
    int degree = -1;
    for (const IntPoly& f : o.results)
      for (const auto& [e, c] : f.terms) {
        for (std::size_t v = 0; v + 1 < e.size(); ++v)
          EXPECT_EQ(e[v], 0);
        degree = std::max(degree, e.back());
      }
    EXPECT_EQ(degree, 128);
    return canonical(o.results, sys.vars);
  };
  std::string first;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const Outcome before = run(small, QOV_COMPUTE_MINPOLY);
    ASSERT_TRUE(before.call.returned()) << before.call.error;
    if (round == 0)
      first = minimal();
    else
      EXPECT_EQ(minimal(), first);
  }
}

TEST(DerivedModes, StrategyTwoOnKatsura3ByX4GivesTheRRFormOfTheSaturation) {
  const PolyFile sys = read_fixture("systems/katsura-3.txt");
  const PolyFile sat = read_fixture("bases/katsura-3-sat.lex.q.txt");
  for (const std::int32_t step : {-1, 2}) {
    SCOPED_TRACE(step);
    std::string err;
    const Outcome o = run_shown(err, sys, QOV_COMPUTE_RADICAL_STRATEG2, {}, {variable(4, 3)}, step);
    ASSERT_TRUE(o.call.returned()) << o.call.error;
    EXPECT_EQ(canonical(o.results, sys.vars), canonical(rr_form(sat), sys.vars));
    EXPECT_NE(err.find("call gbasis_universal_cmd\n"), std::string::npos);
    EXPECT_NE(err.find("Localilisation by 1 polynomes\nTake NF of deg "), std::string::npos) << err;
    EXPECT_NE(err.find("Reduction a done <>0\n"), std::string::npos);
  }
}

TEST(DerivedModes, AnExtraPolynomialThatDoesNotDivideTheMinimalPolynomialIsTheWzError) {
  const PolyFile sys = read_fixture("systems/katsura-3.txt");
  IntPoly x1_plus_3 = variable(4, 0);
  x1_plus_3.terms.emplace_back(Exps(4, 0), mpz_class(3));
  const Outcome o = run(sys, QOV_COMPUTE_RADICAL_STRATEG2, {}, {x1_plus_3});
  ASSERT_TRUE(o.call.raised);
  EXPECT_EQ(o.call.error, "Error in exquo: not exact quotient of polynomials\n");
}

// ---- normal forms: codes 6 and 7 ----

using Fraction = std::map<Exps, mpq_class>;

Fraction divided(const IntPoly& f, const mpz_class& d) {
  Fraction out;
  for (const auto& [e, c] : f.terms)
    out[e] = mpq_class(c, d);
  for (auto& [e, q] : out)
    q.canonicalize();
  return out;
}

TEST(DerivedModes, NormalFormsAreTheFixturesOverTheirMultipliers) {
  const PolyFile basis = read_fixture("bases/katsura-4.q.txt");
  const PolyFile inputs = read_fixture("normal-forms/inputs-5.txt");
  const qov::ref::RatPolyFile want = qov::ref::read_rational_file(
      qov::ref::data_path("fixtures/normal-forms/katsura-4.q.inputs-5.txt"));
  for (const std::int32_t step : {-1, 2}) {
    SCOPED_TRACE(step);
    const Outcome o = run(basis, QOV_COMPUTE_GBASIS_NF, inputs.polys, {}, step);
    ASSERT_TRUE(o.call.returned()) << o.call.error;
    ASSERT_EQ(o.results.size(), 2 * inputs.polys.size());
    for (std::size_t k = 0; k < inputs.polys.size(); ++k) {
      SCOPED_TRACE(k);
      const IntPoly& multiplier = o.results[2 * k];
      ASSERT_EQ(multiplier.terms.size(), 1u);
      EXPECT_EQ(multiplier.terms[0].first, Exps(5, 0));
      Fraction expected;
      for (const auto& [e, c] : want.polys[k].terms)
        expected[e] = c;
      EXPECT_EQ(divided(o.results[2 * k + 1], multiplier.terms[0].second), expected);
    }
  }
}

// nb = 0 keeps codes 6 and 7 in the normal-form branch: a request for normal forms never comes
// back as a minimal polynomial from the change of ordering.
TEST(DerivedModes, NormalFormsWithoutExtraPolynomialsAnswerNothingAndRecomputingTheBasis) {
  const PolyFile basis = read_fixture("bases/katsura-4.q.txt");
  Outcome o = run(basis, QOV_COMPUTE_GBASIS_NF);
  ASSERT_TRUE(o.call.returned()) << o.call.error;
  EXPECT_TRUE(o.results.empty());
  o = run(read_fixture("systems/katsura-4.txt"), QOV_COMPUTE_GBASIS_NF_RECOMPUTE);
  ASSERT_TRUE(o.call.returned()) << o.call.error;
  EXPECT_EQ(canonical(o.results, basis.vars), canonical(basis.polys, basis.vars));
}

TEST(DerivedModes, RecomputingWithTheNormalFormOfX5GivesTheBasisOfKatsura4PlusX5) {
  const PolyFile sys = read_fixture("systems/katsura-4.txt");
  const PolyFile want = read_fixture("bases/katsura-4-plus-x5.q.txt");
  for (const std::int32_t step : {-1, 2}) {
    SCOPED_TRACE(step);
    std::string err;
    const Outcome o =
        run_shown(err, sys, QOV_COMPUTE_GBASIS_NF_RECOMPUTE, {variable(5, 4)}, {}, step);
    ASSERT_TRUE(o.call.returned()) << o.call.error;
    EXPECT_EQ(canonical(o.results, sys.vars), canonical(want.polys, sys.vars));
    EXPECT_NE(err.find("Add: 1\n"), std::string::npos) << err;
  }
}

// ---- failures, the unit ideal, blocks ----

TEST(DerivedModes, UnitIdealGivesOne) {
  const PolyFile sys = read_fixture("systems/unit-ideal.txt");
  for (const std::int32_t code :
       {QOV_COMPUTE_RRFORM, QOV_COMPUTE_MINPOLY, QOV_COMPUTE_RADICAL_STRATEG1}) {
    SCOPED_TRACE(code);
    const Outcome o = run(sys, code);
    ASSERT_TRUE(o.call.returned()) << o.call.error;
    ASSERT_EQ(o.results.size(), 1u);
    ASSERT_EQ(o.results[0].terms.size(), 1u);
    EXPECT_EQ(o.results[0].terms[0].first, Exps(sys.vars.size(), 0));
  }
}

TEST(DerivedModes, PositiveDimensionIsAHostError) {
  const Outcome o = run(read_fixture("systems/twisted-cubic.txt"), QOV_COMPUTE_RRFORM);
  ASSERT_TRUE(o.call.raised);
  EXPECT_EQ(o.call.error.rfind("The basis is not zero-dimensional: ", 0), 0u) << o.call.error;
}

/// The lines "Change of ordering failed modulo P ..." on standard error, one per line.
std::vector<std::string> failure_lines(const std::string& err) {
  std::vector<std::string> out;
  for (std::size_t at = err.find("Change of ordering failed modulo "); at != std::string::npos;
       at = err.find("Change of ordering failed modulo ", at + 1))
    out.push_back(err.substr(at, err.find('\n', at) - at));
  return out;
}

/// Rows of prime 1 set to zero in every change of ordering: prime 0 finds a shape basis, and
/// prime 1 disagrees with it.
void spoil_prime_one_always(int k, int d, int*, int* nosp, unsigned* cfs) {
  if (k != 1)
    return;
  for (int r = 0; nosp[2 * r] >= 0; ++r)
    std::fill_n(cfs + static_cast<std::ptrdiff_t>(r) * qov::fglm::row_length(d),
                qov::fglm::row_length(d), 0u);
}

// Passes thrown away because a later prime disagrees with the first are bad primes, not a
// system out of shape position: the refusal names the prime as before.
// Four points with two x-coordinates alike, and cyclic-5, are not in shape position: modulo
// every prime drawn the change of ordering finds no shape basis on its first prime, and the
// refusal says so, naming the mode, where it named the last prime drawn. Each discarded pass
// still logs its prime. Passes thrown away because a later prime disagrees with the first are
// bad primes, not a system out of shape position: that refusal names the prime as before.
TEST(DerivedModes, NoShapePositionIsAHostErrorNamingTheMode) {
  const std::string no_shape =
      ": the system is not in shape position (its lexicographic basis is not one univariate "
      "polynomial and linear ones); the change of ordering failed alike modulo the first prime "
      "of each of 3 passes\n";
  struct Case {
    const char* fixture;
    std::int32_t code;
    const char* mode;
  };
  const Case cases[] = {
      {"systems/four-points.txt", QOV_COMPUTE_RRFORM, "QOV_COMPUTE_RRFORM"},
      {"systems/four-points.txt", QOV_COMPUTE_RRFORM_SQFR, "QOV_COMPUTE_RRFORM_SQFR"},
      {"systems/four-points.txt", QOV_COMPUTE_RADICAL_STRATEG1, "QOV_COMPUTE_RADICAL_STRATEG1"},
      {"systems/cyclic-5.txt", QOV_COMPUTE_RRFORM, "QOV_COMPUTE_RRFORM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fixture << " " << c.mode);
    std::string err;
    const Outcome o = run_shown(err, read_fixture(c.fixture), c.code);
    ASSERT_TRUE(o.call.raised);
    EXPECT_EQ(o.call.error, c.mode + no_shape);
    const std::vector<std::string> lines = failure_lines(err);
    ASSERT_EQ(lines.size(), 6u) << err; // the Wz layer's line and the pass's, three times
    for (std::size_t k = 0; k < 6; k += 2) {
      EXPECT_EQ(lines[k].find(" (a bad prime, or no shape position)"), lines[k + 1].size())
          << lines[k];
      EXPECT_EQ(lines[k].rfind(lines[k + 1], 0), 0u) << lines[k];
    }
  }
  qov::ordering::set_rows_hook(&spoil_prime_one_always);
  std::string err;
  const Outcome o = run_shown(err, read_fixture("systems/katsura-4.txt"), QOV_COMPUTE_RRFORM);
  qov::ordering::set_rows_hook(nullptr);
  ASSERT_TRUE(o.call.raised);
  EXPECT_EQ(o.call.error.rfind("Change of ordering failed modulo ", 0), 0u) << o.call.error;
  EXPECT_EQ(o.call.error.find("shape"), std::string::npos) << o.call.error;
}

TEST(DerivedModes, AFatalErrorInsideTheCommandPutsBackTheCallersBlocksAndSwitches) {
  const PolyFile sys = read_fixture("systems/twisted-cubic-block1.txt");
  ASSERT_EQ(sys.block1, 1);
  IntSession s(4, 1);
  s.stage_all(sys.polys);
  const qov::ExposLayout before = qov::expos_layout<IntBuild>;
  const int raw = qov::g_print<IntBuild>.Qov_want_raw_output;
  IntCall call;
  call.options = options(QOV_COMPUTE_RRFORM);
  const olvex::CallResult r = s.compute(call);
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.error.rfind("The basis is not zero-dimensional: ", 0), 0u) << r.error;
  const qov::ExposLayout& after = qov::expos_layout<IntBuild>;
  EXPECT_EQ(after.var_second_block, before.var_second_block);
  EXPECT_EQ(after.sz_Expos, before.sz_Expos);
  EXPECT_EQ(qov::g_print<IntBuild>.Qov_want_raw_output, raw);
  EXPECT_EQ(qov::g_interface<IntBuild>.want_lift, 1);
}

/// Rows of prime 1 set to zero in the first change of ordering: its sparse FGLM gives up.
int g_spoiled = 0;
void spoil_prime_one(int k, int d, int*, int* nosp, unsigned* cfs) {
  if (k != 1 || g_spoiled > 0)
    return;
  ++g_spoiled;
  for (int r = 0; nosp[2 * r] >= 0; ++r)
    std::fill_n(cfs + static_cast<std::ptrdiff_t>(r) * qov::fglm::row_length(d),
                qov::fglm::row_length(d), 0u);
}

TEST(DerivedModes, ABadPrimeInTheChangeOfOrderingDiscardsThePass) {
  const PolyFile sys = read_fixture("systems/katsura-4.txt");
  const PolyFile lex = read_fixture("bases/katsura-4.lex.q.txt");
  g_spoiled = 0;
  qov::ordering::set_rows_hook(&spoil_prime_one);
  ::testing::internal::CaptureStderr();
  const Outcome o = run(sys, QOV_COMPUTE_RRFORM);
  const std::string err = ::testing::internal::GetCapturedStderr();
  qov::ordering::set_rows_hook(nullptr);
  ASSERT_TRUE(o.call.returned()) << o.call.error;
  EXPECT_EQ(g_spoiled, 1);
  EXPECT_NE(err.find("Change of ordering failed modulo "), std::string::npos) << err;
  EXPECT_EQ(canonical(o.results, sys.vars), canonical(rr_form(lex), sys.vars));
}

TEST(DerivedModes, TwoBlocksWithTheRestrictionKeepTheRRFormFreeOfTheFirstBlock) {
  const PolyFile sys = read_fixture("systems/katsura-5-block2.txt");
  const PolyFile lex = read_fixture("bases/katsura-5.lex.q.txt");
  ASSERT_EQ(sys.block1, 2);
  std::vector<QPoly> want;
  for (const QPoly& g : rr_form(lex)) {
    bool free = true;
    for (const auto& [e, c] : g.terms)
      free = free && e[0] == 0 && e[1] == 0;
    if (free)
      want.push_back(g);
  }
  ASSERT_EQ(want.size(), 4u);
  IntSession s(6, 2);
  s.stage_all(sys.polys);
  IntCall call;
  call.options = options(QOV_COMPUTE_RRFORM);
  call.final_restriction = 1;
  ASSERT_TRUE(s.compute(call).returned());
  EXPECT_EQ(canonical(s.results(), sys.vars), canonical(want, sys.vars));
  EXPECT_EQ(qov::expos_layout<IntBuild>.var_second_block, 2u);
  // A later compute in the same session keeps the two-block order.
  s.clear_staged();
  s.stage_all(sys.polys);
  call.options = options(QOV_COMPUTE_GBASIS);
  ASSERT_TRUE(s.compute(call).returned());
  EXPECT_EQ(canonical(s.results(), sys.vars),
            canonical(read_fixture("bases/katsura-5-block2.q.restricted.txt").polys, sys.vars));
}

TEST(DerivedModes, ALaterCallRunsWithoutStrategyOneAndNopGivesTheInputsBack) {
  const PolyFile sys = read_fixture("systems/katsura-3.txt");
  const PolyFile lex = read_fixture("bases/katsura-3.lex.q.txt");
  IntSession s(4, 0);
  s.stage_all(sys.polys);
  IntCall call;
  call.options = options(QOV_COMPUTE_RADICAL_STRATEG1);
  ASSERT_TRUE(s.compute(call).returned());
  // The lexicographic basis staged again: code 2 gives its RR form without strategy 1.
  call.options = options(QOV_COMPUTE_RRFORM);
  const ProgressOnStderr progress;
  ::testing::internal::CaptureStderr();
  const olvex::CallResult r = s.compute(call);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(err.find("Compute NF minpoly"), std::string::npos);
  EXPECT_EQ(canonical(s.results(), sys.vars), canonical(rr_form(lex), sys.vars));
  const std::vector<IntPoly> rr = s.results();
  call.options = options(QOV_COMPUTE_NOP);
  ASSERT_TRUE(s.compute(call).returned());
  EXPECT_EQ(canonical(s.results(), sys.vars), canonical(rr, sys.vars));
}

TEST(DerivedModes, APlainBasisOfStagedRRFormResultsIsTheBasisOfThePolynomialsSentAgain) {
  // The results of a lexicographic mode keep their terms in that order when staged.
  const PolyFile sys = read_fixture("systems/katsura-3.txt");
  IntSession s(4, 0);
  s.stage_all(sys.polys);
  IntCall call;
  call.options = options(QOV_COMPUTE_RRFORM);
  ASSERT_TRUE(s.compute(call).returned());
  const std::vector<IntPoly> rr = s.results();
  const olvex::CallResult r = s.compute();
  ASSERT_TRUE(r.returned()) << r.error;
  const std::vector<IntPoly> basis = s.results();
  IntSession sent(4, 0);
  sent.stage_all(rr);
  ASSERT_TRUE(sent.compute().returned());
  EXPECT_EQ(canonical(basis, sys.vars), canonical(sent.results(), sys.vars));
}

TEST(DerivedModes, ExtraCountsOutsideTheInputsAreRefusedBeforeAnyPass) {
  const PolyFile sys = read_fixture("systems/katsura-3.txt");
  IntSession s(4, 0);
  s.stage_all(sys.polys);
  for (const std::int32_t code :
       {QOV_COMPUTE_GBASIS_NF, QOV_COMPUTE_GBASIS_NF_RECOMPUTE, QOV_COMPUTE_RADICAL_STRATEG2}) {
    for (const std::int32_t nb : {-1, 5}) {
      SCOPED_TRACE(code * 100 + nb);
      IntCall call;
      call.options = options(code, nb);
      const olvex::CallResult r = s.compute(call);
      ASSERT_TRUE(r.raised);
      EXPECT_EQ(r.error,
                "Qov_int_groebner: " + std::to_string(nb) + " extra polynomials for 4 inputs\n");
    }
  }
  ASSERT_TRUE(s.compute().returned()); // the staged inputs are untouched
}

// ---- through the host entries ----

class DerivedHost : public qov::test::HostInt {
protected:
  void stage(const std::vector<IntPoly>& polys, std::int32_t nvars) {
    init(nvars, 0);
    for (const IntPoly& f : polys) {
      qov::test::IntTerms t;
      for (const auto& [e, c] : f.terms)
        t.push_back({{e.begin(), e.end()}, c});
      ASSERT_TRUE(send(t).returned());
    }
  }
  std::vector<IntPoly> receive_all() {
    std::vector<IntPoly> out;
    for (std::int32_t k = 0; k < qov::test::staged(); ++k) {
      IntPoly f;
      for (const auto& term : receive(k))
        f.terms.push_back({{term.exponents.begin(), term.exponents.end()}, term.coefficient});
      out.push_back(f);
    }
    return out;
  }
  static qov::test::Args args(const char* mode, std::int32_t nb, std::int32_t step) {
    using qov::test::i;
    return {olvex::name("T"),
            olvex::name("N1"),
            olvex::name("NB"),
            i(0),
            i(0),
            i(step),
            i(0),
            i(0),
            olvex::string(mode),
            i(nb),
            i(0),
            olvex::int32_table({5, 0, 0, 0, 0})};
  }
};

TEST_F(DerivedHost, EveryModeAnswersThroughTheHostEntry) {
  const PolyFile sys = read_fixture("systems/katsura-3.txt");
  const PolyFile lex = read_fixture("bases/katsura-3.lex.q.txt");
  const PolyFile sat = read_fixture("bases/katsura-3-sat.lex.q.txt");
  const PolyFile basis = read_fixture("bases/katsura-3.q.txt");
  std::vector<QPoly> lex_q;
  for (const IntPoly& g : lex.polys)
    lex_q.push_back(qov::ref::convert(Qq{}, {4, 0, true}, g));
  struct Case {
    const char* mode;
    std::vector<IntPoly> inputs;
    std::int32_t nb;
    std::string want;
  };
  std::vector<IntPoly> with_x4 = sys.polys;
  with_x4.push_back(variable(4, 3));
  std::vector<IntPoly> x4_then_sys{variable(4, 3)};
  x4_then_sys.insert(x4_then_sys.end(), sys.polys.begin(), sys.polys.end());
  const std::vector<Case> cases = {
      {"QOV_COMPUTE_RRFORM", sys.polys, 0, canonical(rr_form(lex), sys.vars)},
      {"QOV_COMPUTE_RRFORM_SQFR", sys.polys, 0, canonical(rr_form(lex), sys.vars)},
      {"QOV_COMPUTE_MINPOLY", sys.polys, 0, canonical({shape_of(lex).f}, sys.vars)},
      {"QOV_COMPUTE_MINPOLY_SQFR", sys.polys, 0, canonical({shape_of(lex).f}, sys.vars)},
      {"QOV_COMPUTE_GBASIS_NF_RECOMPUTE", x4_then_sys, 1, ""},
      {"QOV_COMPUTE_RADICAL_STRATEG1", sys.polys, 0, canonical(lex_q, sys.vars)},
      {"QOV_COMPUTE_RADICAL_STRATEG2", with_x4, 1, canonical(rr_form(sat), sys.vars)},
      {"QOV_COMPUTE_NOP", sys.polys, 0, canonical(sys.polys, sys.vars)},
  };
  // katsura-3 with x4: x4 = 0 leaves its other solution (1, 0, 0, 0).
  std::string plus_x4;
  {
    std::vector<IntPoly> gens = basis.polys;
    gens.push_back(variable(4, 3));
    IntSession s(4, 0);
    s.stage_all(gens);
    ASSERT_TRUE(s.compute().returned());
    plus_x4 = canonical(s.results(), sys.vars);
  }
  for (const Case& c : cases) {
    for (const std::int32_t step : {-1, 2}) {
      SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(step));
      stage(c.inputs, 4);
      const olvex::CallResult r = olvex::call(qov_int_gbasis_compute, args(c.mode, c.nb, step));
      ASSERT_TRUE(r.returned()) << r.error;
      const std::vector<IntPoly> got = receive_all();
      EXPECT_EQ(canonical(got, sys.vars), c.want.empty() ? plus_x4 : c.want);
    }
  }
}

TEST_F(DerivedHost, NormalFormsThroughTheHostEntry) {
  const PolyFile basis = read_fixture("bases/katsura-3.q.txt");
  const PolyFile inputs = read_fixture("normal-forms/inputs-4.txt");
  std::vector<IntPoly> all = inputs.polys;
  all.insert(all.end(), basis.polys.begin(), basis.polys.end());
  // Independent normal forms: the reference reduction by the fixture basis over Q.
  const qov::ref::Order drl{4, 0, false};
  std::vector<QPoly> g;
  for (const IntPoly& b : basis.polys)
    g.push_back(qov::ref::convert(Qq{}, drl, b));
  for (const std::int32_t step : {-1, 2}) {
    SCOPED_TRACE(step);
    stage(all, 4);
    const auto nb = static_cast<std::int32_t>(inputs.polys.size());
    const olvex::CallResult r =
        olvex::call(qov_int_gbasis_compute, args("QOV_COMPUTE_GBASIS_NF", nb, step));
    ASSERT_TRUE(r.returned()) << r.error;
    const std::vector<IntPoly> got = receive_all();
    ASSERT_EQ(got.size(), 2 * inputs.polys.size());
    for (std::size_t k = 0; k < inputs.polys.size(); ++k) {
      SCOPED_TRACE(k);
      const QPoly nf =
          qov::ref::normal_form(Qq{}, drl, qov::ref::convert(Qq{}, drl, inputs.polys[k]), g);
      Fraction expected;
      for (const auto& [e, c] : nf.terms)
        expected[e] = c;
      ASSERT_EQ(got[2 * k].terms.size(), 1u);
      EXPECT_EQ(divided(got[2 * k + 1], got[2 * k].terms[0].second), expected);
    }
    EXPECT_TRUE(got.back().terms.empty()); // the last input lies in the ideal
  }
}

TEST_F(DerivedHost, APositiveDimensionalSystemIsTheHostError) {
  const PolyFile sys = read_fixture("systems/twisted-cubic.txt");
  stage(sys.polys, 3);
  const olvex::CallResult r =
      olvex::call(qov_int_gbasis_compute, args("QOV_COMPUTE_RRFORM", 0, -1));
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.error.rfind("The basis is not zero-dimensional: ", 0), 0u) << r.error;
}

// ---- apply_rr modulo two primes ----

using Residues = std::vector<std::uint32_t>;
struct Term {
  Exps e;
  Residues r; ///< one residue per prime
};

/// A polynomial of the given terms, leading term first, in the current zone.
qov::Dpol<IntBuild>* poly(const std::vector<Term>& terms) {
  const auto K = static_cast<std::uint32_t>(qov::dom_state<IntBuild>.vectorize);
  auto* f = qov::new_dpol<IntBuild>(static_cast<std::uint32_t>(terms.size()), K);
  for (std::size_t t = 0; t < terms.size(); ++t) {
    qov::ExpoWord* w = qov::zero_Expos<IntBuild>();
    for (std::size_t k = 0; k < terms[t].e.size(); ++k)
      qov::ranger_Expos<IntBuild>(w, static_cast<std::uint32_t>(terms[t].e[k]),
                                  static_cast<qov::Slot>(k));
    f->monomials[t] = qov::expos_of<IntBuild>(w);
    for (std::uint32_t k = 0; k < K; ++k)
      f->coefs()[k][t] = terms[t].r[k];
  }
  return f;
}

/// The terms of f as (x2 exponent -> residues); the first term apart.
std::map<int, Residues> tail_of(const qov::Dpol<IntBuild>* f) {
  std::map<int, Residues> out;
  for (std::uint32_t t = 1; t < f->nb; ++t) {
    Residues r;
    for (std::uint32_t k = 0; k < 2; ++k)
      r.push_back(f->coefs()[k][t]);
    out[static_cast<int>(qov::extraire_Expos<IntBuild>(f->monomials[t]->words(), 1))] = r;
  }
  return out;
}

class ApplyRR : public ::testing::Test {
protected:
  ApplyRR() : session_(2, 0) { Qov_int_reset_coeffs(2); }
  std::uint32_t prime(int k) const { return qov::dom_memory<IntBuild>.Primes[k]; }
  IntSession session_;
};

TEST_F(ApplyRR, TailsTimesTheMonicDerivativeModuloF) {
  // f = (x2 - 1)(x2 - 2)(x2 - 5), g = x1 + 3 x2^2 + 4 x2 + 7 (and x1 + x2 at the second prime).
  const std::uint32_t p0 = prime(0), p1 = prime(1);
  std::vector<qov::Dpol<IntBuild>*> r(2);
  const olvex::CallResult c = olvex::call_direct([&] {
    r[0] = poly({{{0, 3}, {1, 1}},
                 {{0, 2}, {p0 - 8, p1 - 8}},
                 {{0, 1}, {17, 17}},
                 {{0, 0}, {p0 - 10, p1 - 10}}});
    r[1] = poly({{{1, 0}, {1, 1}}, {{0, 2}, {3, 0}}, {{0, 1}, {4, 1}}, {{0, 0}, {7, 0}}});
    qov::apply_rr(r.data(), 2);
  });
  ASSERT_TRUE(c.returned()) << c.error;
  EXPECT_EQ(r[0]->nb, 4u); // f stays
  // The reference per prime; a term is present where some prime has a non-zero coefficient.
  std::vector<qov_test::UniMod::Coeffs> n(2);
  for (std::uint32_t k = 0; k < 2; ++k) {
    const qov_test::UniMod u{k == 0 ? p0 : p1};
    const qov_test::UniMod::Coeffs f{u.p - 10, 17, u.p - 8, 1};
    const qov_test::UniMod::Coeffs t =
        k == 0 ? qov_test::UniMod::Coeffs{7, 4, 3} : qov_test::UniMod::Coeffs{0, 1};
    n[k] = u.rem(u.mul(t, u.scale(u.derivative(f), u.inv(3))), f);
    n[k].resize(3, 0);
  }
  std::map<int, Residues> want;
  for (int e = 0; e < 3; ++e)
    if (n[0][e] != 0 || n[1][e] != 0)
      want[e] = {static_cast<std::uint32_t>(n[0][e]), static_cast<std::uint32_t>(n[1][e])};
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(tail_of(r[1]), want);
  EXPECT_EQ(qov::extraire_Expos<IntBuild>(r[1]->monomials[0]->words(), 0), 1u);
}

TEST_F(ApplyRR, DegreeOneGivesConstantsPresentWhereSomePrimeIsNonZero) {
  // f = x2 - 4; g = x1 + c with c = 0 at the first prime and 5 at the second.
  const std::uint32_t p0 = prime(0), p1 = prime(1);
  std::vector<qov::Dpol<IntBuild>*> r(3);
  const olvex::CallResult c = olvex::call_direct([&] {
    r[0] = poly({{{1, 0}, {1, 1}}, {{0, 0}, {0, 5}}});
    r[1] = poly({{{0, 1}, {1, 1}}, {{0, 0}, {p0 - 4, p1 - 4}}});
    r[2] = poly({{{1, 0}, {2, 2}}, {{0, 0}, {9, 9}}});
    qov::apply_rr(r.data(), 3);
  });
  ASSERT_TRUE(c.returned()) << c.error;
  EXPECT_EQ(tail_of(r[0]), (std::map<int, Residues>{{0, {0, 5}}}));
  EXPECT_EQ(tail_of(r[2]), (std::map<int, Residues>{{0, {9, 9}}}));
  EXPECT_EQ(r[1]->nb, 2u);
}

TEST_F(ApplyRR, NoUnivariatePolynomialOrAnUnreducedTailIsFatal) {
  struct Case {
    std::vector<std::vector<Term>> polys;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{}, "Cannot find the univariate polynomial !\n"},
      {{{{{1, 0}, {1, 1}}, {{0, 1}, {1, 1}}}}, "Cannot find the univariate polynomial !\n"},
      {{{{{0, 2}, {1, 1}}, {{0, 0}, {3, 3}}}, {{{1, 0}, {1, 1}}, {{0, 2}, {1, 1}}}},
       "Pas une base reduite\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const olvex::CallResult c = olvex::call_direct([&] {
      std::vector<qov::Dpol<IntBuild>*> r;
      for (const auto& terms : k.polys)
        r.push_back(poly(terms));
      qov::apply_rr(r.data(), static_cast<std::uint32_t>(r.size()));
    });
    ASSERT_TRUE(c.raised);
    EXPECT_EQ(c.error, k.text);
  }
}

TEST_F(ApplyRR, TheUnitIdealIsLeftAlone) {
  std::vector<qov::Dpol<IntBuild>*> r(1);
  qov::Dpol<IntBuild>* one = nullptr;
  const olvex::CallResult c = olvex::call_direct([&] {
    one = r[0] = poly({{{0, 0}, {1, 1}}});
    qov::apply_rr(r.data(), 1);
  });
  ASSERT_TRUE(c.returned()) << c.error;
  EXPECT_EQ(r[0], one);
}

} // namespace
