// The SUGAR loop of both builds: reduced bases against the fixtures computed by another system
// (modulo 65521 in the prime-field build with its restricted block cases, modulo one and two word
// primes in the integer build), the reference properties of tests/support/ref_poly.h on random
// systems, the edge cases of the loop, and the text it prints.
#include "tests/algorithms/sugar_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qov::test {
namespace {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;
using ZpBasis = std::vector<ref::Poly<ref::Zp>>;

/// What the tests need of a build: its prime sets and their fixture fields.
template <class F> struct Build;
template <> struct Build<BigDexpVgf> {
  static std::vector<Residues> prime_sets() {
    return {{4294967291u}, {4294967279u}, {4294967291u, 4294967279u}};
  }
  static Residues one_prime() { return {4294967291u}; }
};
template <> struct Build<DrldrlGfc> {
  static std::vector<Residues> prime_sets() { return {{65521}}; }
  static Residues one_prime() { return {65521}; }
};

struct BuildNames {
  template <class F> static std::string GetName(int) { return F::kNames.family; }
};

template <class F> class SugarLoopTest : public ::testing::Test {
protected:
  void SetUp() override { want_quiet = 1; }
  void TearDown() override {
    want_quiet = 0;
    want_interupt = 0;
    wz_safe_point = nullptr;
  }
};
using Builds = ::testing::Types<BigDexpVgf, DrldrlGfc>;
TYPED_TEST_SUITE(SugarLoopTest, Builds, BuildNames);

/// The reduced basis of the list as SUCRE makes it (loop, inter-reduction, headers stripped), one
/// reference basis per prime; the captured text is left in text.
template <class F> std::vector<ZpBasis> reduced_basis(SugarSession<F>& s, typename F::List* input) {
  RunText text;
  typename F::List* G = qov::sugar::min_gbasis<F>(qov::sugar::gbasis<F>(input, 0, 0));
  std::vector<ZpBasis> out = s.bases(G, false);
  qov::fam::kill_all_list<F>(G);
  return out;
}

std::string field_name(std::uint64_t p) {
  return "p" + std::to_string(p);
}

/// The system's basis per prime set against the fixture of each prime.
template <class F> void check_fixture(const std::string& name, bool restricted) {
  const ref::PolyFile system = ref::read_fixture("systems/" + name + ".txt");
  const std::uint32_t n = static_cast<std::uint32_t>(system.vars.size());
  const std::uint32_t b1 = system.block1 > 0 ? static_cast<std::uint32_t>(system.block1) : n;
  for (const Residues& primes : Build<F>::prime_sets()) {
    SCOPED_TRACE(name + " over " + std::to_string(primes.size()) + " prime(s)");
    SugarSession<F> s(n, b1, primes);
    FlagScope elim(want_elim, restricted ? 1 : 0);
    const std::vector<ZpBasis> got = reduced_basis<F>(s, s.list(system.polys));
    for (std::size_t k = 0; k < primes.size(); ++k) {
      const ref::Zp field{primes[k]};
      const std::string file = "bases/" + name + "." + field_name(primes[k]) +
                               (restricted ? ".restricted" : "") + ".txt";
      const ref::PolyFile want = ref::read_fixture(file);
      EXPECT_EQ(ref::canonical(field, got[k], system.vars),
                ref::canonical(field, want.polys, system.vars))
          << file;
    }
  }
}

TYPED_TEST(SugarLoopTest, BasesMatchTheFixtures) {
  for (const char* name :
       {"cyclic-4", "cyclic-5", "katsura-3", "katsura-4", "katsura-5", "eco-6", "noon-4",
        "twisted-cubic", "unit-ideal", "univariate", "duplicate-leading", "zero-and-const",
        "four-points", "fat-point", "quad-3"})
    check_fixture<TypeParam>(name, false);
}

TEST(SugarLoopLarger, Katsura6AndCyclic6ModuloTheSmallPrime) {
  want_quiet = 1;
  for (const char* name : {"katsura-6", "cyclic-6"})
    check_fixture<DrldrlGfc>(name, false);
  want_quiet = 0;
}

TEST(SugarLoopBlocks, TwoBlockBasesAndTheirRestrictions) {
  want_quiet = 1;
  for (const char* name : {"cyclic-5-block1", "katsura-5-block2", "twisted-cubic-block1"}) {
    check_fixture<DrldrlGfc>(name, false);
    check_fixture<DrldrlGfc>(name, true);
  }
  {
    // Free of the first want_block variables: here the first block again.
    FlagScope block(want_block, 2);
    check_fixture<DrldrlGfc>("katsura-5-block2", true);
  }
  want_quiet = 0;
}

// ---- properties against the reference arithmetic ----

/// A random system of count polynomials in n variables: a few terms of degree at most 3,
/// coefficients in -9..9 without 0.
std::vector<ref::IntPoly> random_system(std::mt19937_64& rng, int n, int count) {
  std::vector<ref::IntPoly> polys(static_cast<std::size_t>(count));
  for (ref::IntPoly& f : polys) {
    std::map<ref::Exps, long> terms;
    for (int t = 2 + static_cast<int>(rng() % 3); t > 0; --t) {
      ref::Exps e(static_cast<std::size_t>(n), 0);
      for (int budget = 1 + static_cast<int>(rng() % 3); budget > 0; --budget)
        ++e[rng() % static_cast<std::uint64_t>(n)];
      const long c = static_cast<long>(rng() % 9) + 1;
      terms[e] += rng() % 2 ? c : -c;
    }
    for (const auto& [e, c] : terms)
      if (c != 0)
        f.terms.emplace_back(e, mpz_class(c));
  }
  return polys;
}

TYPED_TEST(SugarLoopTest, RandomSystemsGiveReducedBasesOfTheirIdeals) {
  const std::uint64_t seed = 20261218;
  std::printf("random systems seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  const Residues primes = Build<TypeParam>::prime_sets().back();
  for (int round = 0; round < 24; ++round) {
    const int n = 2 + round % 3;
    // The prime-field family also runs in two blocks.
    const std::uint32_t b1 = std::is_same_v<TypeParam, DrldrlGfc> && round % 2 ? 1 : n;
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<ref::IntPoly> input = random_system(rng, n, 2 + round % 2);
    SugarSession<TypeParam> s(static_cast<std::uint32_t>(n), b1, primes);
    const std::vector<ZpBasis> got = reduced_basis<TypeParam>(s, s.list(input));
    const ref::Order o = s.domain().order();
    for (std::size_t k = 0; k < primes.size(); ++k) {
      const ref::Zp& field = s.domain().fields()[k];
      ZpBasis inputs;
      for (const ref::IntPoly& f : input)
        inputs.push_back(ref::convert(field, o, f));
      EXPECT_TRUE(ref::reduces_to_zero(field, o, inputs, got[k]));
      EXPECT_TRUE(ref::is_groebner(field, o, got[k]));
      EXPECT_TRUE(ref::is_reduced(field, got[k]));
    }
  }
}

// ---- edge cases ----

/// One run of the loop (without the inter-reduction) on small texts in the variables x, y.
template <class F> struct SmallRun {
  std::string log, err;
  std::vector<ZpBasis> basis;
  int dim = 0;
};
template <class F>
SmallRun<F> small_run(const std::vector<std::string>& texts, std::vector<std::string> vars = {"x"},
                      int trace_reduced = 0, int trace_info = 0) {
  SugarSession<F> s(static_cast<std::uint32_t>(vars.size()),
                    static_cast<std::uint32_t>(vars.size()), Build<F>::one_prime());
  SmallRun<F> r;
  {
    RunText text;
    typename F::List* G = qov::sugar::gbasis<F>(s.list(texts, vars), trace_reduced, trace_info);
    r.dim = qov::sugar::sugar_state<F>.dim_of_basis;
    G = qov::sugar::strip_headers<F>(G);
    r.basis = s.bases(G, false);
    qov::fam::kill_all_list<F>(G);
    r.log = masked(text.log());
    r.err = text.err();
  }
  return r;
}

std::string canonical_of(const ZpBasis& b, std::uint64_t p, const std::vector<std::string>& vars) {
  return ref::canonical(ref::Zp{p}, b, vars);
}
template <class F>
std::string canonical_texts(const std::vector<std::string>& texts,
                            const std::vector<std::string>& vars) {
  std::vector<ref::IntPoly> polys;
  for (const std::string& t : texts)
    polys.push_back(ref::parse_poly(t, vars));
  return ref::canonical(ref::Zp{Build<F>::one_prime()[0]}, polys, vars);
}

TYPED_TEST(SugarLoopTest, EdgeCasesOfTheLoop) {
  using F = TypeParam;
  want_quiet = 0;
  const std::uint64_t p = Build<F>::one_prime()[0];
  const std::vector<std::string> x = {"x"};
  const std::vector<std::string> xy = {"x", "y"};
  struct Case {
    const char* what;
    std::vector<std::string> input;
    std::vector<std::string> vars;
    std::vector<std::string> basis; ///< the result, up to scaling
    int dim;
    const char* log; ///< the whole log, times masked (null: not checked)
  };
  const Case cases[] = {
      // x^2 - 1 goes first and leaves G for x - 1; its one pair (sugar 2) reduces to zero.
      {"x^2-1 with x-1",
       {"x^2-1", "x-1"},
       x,
       {"x-1"},
       1,
       "[2]*\nEnd of gbasis computation (T sec)!\n"},
      {"one input", {"2*x^2+3*y"}, xy, {"2*x^2+3*y"}, -1, "\nEnd of gbasis computation (T sec)!\n"},
      {"one univariate input", {"x^2-1"}, x, {"x^2-1"}, 2, nullptr},
      // The S-polynomial of x*y - 1 and x is the constant -1: the run ends at once.
      {"inconsistent", {"x*y-1", "x"}, xy, {"1"}, 0, "[2]+"},
      // A constant input removes the rest of G; its pairs are coprime.
      {"constant input", {"x^2+1", "3"}, x, {"1"}, 0, nullptr},
      // A new pure power closes the staircase: the count follows its mark.
      {"closing staircase",
       {"x^2-y", "x*y-1"},
       xy,
       {"x^2-y", "x*y-1", "y^2-x"},
       3,
       "[3]+|x1^2||3|[4]*\nEnd of gbasis computation (T sec)!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SmallRun<F> r = small_run<F>(c.input, c.vars);
    EXPECT_EQ(canonical_of(r.basis[0], p, c.vars), canonical_texts<F>(c.basis, c.vars));
    EXPECT_EQ(r.dim, c.dim);
    if (c.log) {
      EXPECT_EQ(r.log, c.log);
    }
  }
}

TYPED_TEST(SugarLoopTest, DegreeWindowDropsEveryPairAbove) {
  using F = TypeParam;
  const std::vector<std::string> xy = {"x", "y"};
  FlagScope window(want_dGroebner, 2);
  // The one pair has lcm x^2*y^2 (degree 4): dropped, G stays as the preparation left it.
  const SmallRun<F> r = small_run<F>({"2*x^2*y-1", "x*y^2-1"}, xy);
  EXPECT_EQ(canonical_of(r.basis[0], Build<F>::one_prime()[0], xy),
            canonical_texts<F>({"2*x^2*y-1", "x*y^2-1"}, xy));
}

TYPED_TEST(SugarLoopTest, IgnoreConstantsMarksEveryZeroReduction) {
  using F = TypeParam;
  want_quiet = 0;
  FlagScope cste(want_cste, 1);
  const SmallRun<F> r = small_run<F>({"x^2-1", "x-1"});
  EXPECT_EQ(r.err, "!");
  EXPECT_EQ(r.log, "[2]*\nEnd of gbasis computation (T sec)!\n");
}

TYPED_TEST(SugarLoopTest, PipeOptionSendsProgressToTheErrorStream) {
  using F = TypeParam;
  want_quiet = 0;
  FlagScope pipe(want_pipe2, 1);
  const SmallRun<F> r = small_run<F>({"x^2-y", "x*y-1"}, {"x", "y"});
  EXPECT_EQ(r.log, "[3]+|x1^2||3|[4]*");
  const std::string err = masked(r.err);
  const std::string end = " sec\n\nEnd of gbasis computation (T sec)!\n";
  EXPECT_EQ(err.substr(0, 18), "[3]+|3|[4]*\nTime: ") << err;
  ASSERT_GE(err.size(), end.size());
  EXPECT_EQ(err.substr(err.size() - end.size()), end) << err;
}

TYPED_TEST(SugarLoopTest, VerboseTracesFromTheFirstPairOn) {
  using F = TypeParam;
  want_quiet = 0;
  setenv("VERBOSE", "1", 1);
  const SmallRun<F> r = small_run<F>({"x^2-y", "x*y-1"}, {"x", "y"});
  unsetenv("VERBOSE");
  // The first degree mark is the short one; no legend, since the information trace was off at
  // the start of the run.
  const std::string first = "[3] reduced Critpair - Polynom : b^2+" +
                            std::to_string(Build<F>::one_prime()[0] - 1) + "*a\n[ci: a^2,";
  EXPECT_EQ(r.log.substr(0, first.size()), first) << r.log;
  EXPECT_NE(r.log.find("\n--------------------- degree 4 ------------------\n"), std::string::npos);
  EXPECT_EQ(r.log.find("You choose option"), std::string::npos);
  EXPECT_NE(r.log.find("  There are 3 Groebner Basis Polynomials.\n"), std::string::npos);
}

TYPED_TEST(SugarLoopTest, CountLineOfTheInformationTrace) {
  using F = TypeParam;
  want_quiet = 0;
  const SmallRun<F> one = small_run<F>({"x^2-1", "x-1"}, {"x"}, 0, 1);
  EXPECT_NE(one.log.find("  There is one Groebner Basis Polynomial \n"), std::string::npos);
  EXPECT_EQ(one.log.find("There are"), std::string::npos);
  const SmallRun<F> three = small_run<F>({"x^2-y", "x*y-1"}, {"x", "y"}, 0, 1);
  EXPECT_NE(three.log.find("  There are 3 Groebner Basis Polynomials.\n"), std::string::npos);
  EXPECT_NE(three.log.find("   THE GROEBNER BASIS POLYNOMIALS\n"), std::string::npos);
}

TYPED_TEST(SugarLoopTest, ExitAtDimensionZeroStopsAtTheFirstCount) {
  using F = TypeParam;
  want_quiet = 0;
  const ref::PolyFile system = ref::read_fixture("systems/cyclic-5.txt");
  const auto run = [&] {
    SugarSession<F> s(5, 5, Build<F>::one_prime());
    RunText text;
    typename F::List* G = qov::sugar::gbasis<F>(s.list(system.polys), 0, 0);
    qov::fam::kill_all_list<F>(qov::sugar::strip_headers<F>(G));
    return masked(text.log());
  };
  const std::string full = run();
  setenv("EXITDIM0", "true", 1);
  const std::string cut = run();
  unsetenv("EXITDIM0");
  // The same run up to its first count, then its end.
  std::size_t end = std::string::npos;
  for (std::size_t at = full.find('|'); at != std::string::npos && end == std::string::npos;
       at = full.find('|', at + 1)) {
    std::size_t d = at + 1;
    while (d < full.size() && std::isdigit(static_cast<unsigned char>(full[d])))
      ++d;
    if (d > at + 1 && d < full.size() && full[d] == '|')
      end = d + 1;
  }
  ASSERT_NE(end, std::string::npos) << full;
  const std::string until = full.substr(0, end);
  EXPECT_EQ(cut, until + "\nEnd of gbasis computation (T sec)!\n");
  EXPECT_NE(cut, full);
}

// Inputs that a later input's leading monomial removes from the basis before the first pair are
// no reducers, yet pairs name them until the end of the run: they go back then, on the road of a
// whole run and on that of a constant found. Bases of one system in turn leave the term nodes,
// list cells and records handed out where the first basis left them.
TYPED_TEST(SugarLoopTest, BasesInTurnGiveBackTheInputsThePreparationSetsAside) {
  using F = TypeParam;
  std::vector<std::string> v;
  for (int i = 0; i < 9; ++i)
    v.push_back("v" + std::to_string(i));
  struct Case {
    const char* what;
    std::vector<std::string> input;
    std::vector<std::string> vars;
    std::vector<std::string> basis; ///< the reduced basis (empty: checked by its properties)
  };
  const Case cases[] = {
      {"x - y removes x^2 + y + 1", {"x^2+y+1", "x-y"}, {"x", "y"}, {"x-y", "y^2+y+1"}},
      {"x removes x^2 + 1, whose pair gives 1", {"x^2+1", "x"}, {"x", "y"}, {"1"}},
      {"two quadratics and seven linear polynomials in nine variables",
       {"v0^2+6*v6*v8+6*v4*v8+7*v0*v3-5", "v1^2+8*v4^2-5*v2+v1*v6+6", "-2*v2+4*v8+v1+8",
        "v3+7*v7-v8-8*v6+8", "v4+3*v0-9*v1+6*v5+1", "-2*v5-7*v3+9*v7-2", "-6*v6+8*v3+5*v2-7",
        "9*v7-6", "9*v8-3*v5+8*v6+9"},
       v,
       {}},
  };
  const std::uint64_t p = Build<F>::one_prime()[0];
  const ref::Zp k{p};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto n = static_cast<std::uint32_t>(c.vars.size());
    SugarSession<F> s(n, n, Build<F>::one_prime());
    const ref::Order o = s.domain().order();
    std::vector<ref::Poly<ref::Zp>> inputs;
    for (const std::string& t : c.input)
      inputs.push_back(ref::convert(k, o, ref::parse_poly(t, c.vars)));
    const auto held = [] {
      return std::vector<std::int64_t>{out_of_pool<F, typename F::Node>(),
                                       out_of_pool<F, typename F::List>(),
                                       out_of_pool<F, typename F::Stats>()};
    };
    std::vector<std::int64_t> first;
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE("basis " + std::to_string(round + 1));
      const ZpBasis got = reduced_basis<F>(s, s.list(c.input, c.vars)).at(0);
      if (c.basis.empty()) {
        EXPECT_TRUE(ref::is_groebner(k, o, got));
        EXPECT_TRUE(ref::is_reduced(k, got));
        EXPECT_TRUE(ref::reduces_to_zero(k, o, inputs, got));
      } else {
        EXPECT_EQ(canonical_of(got, p, c.vars), canonical_texts<F>(c.basis, c.vars));
      }
      if (round == 0)
        first = held();
      else
        EXPECT_EQ(held(), first) << "term nodes, list cells, records";
    }
  }
}

TYPED_TEST(SugarLoopTest, EmptyInputGivesTheEmptyBasisSilently) {
  using F = TypeParam;
  want_quiet = 0;
  SugarSession<F> s(2, 2, Build<F>::one_prime());
  RunText text;
  EXPECT_EQ(qov::sugar::gbasis<F>(nullptr, 1, 1), nullptr);
  // Zero polynomials only: the same.
  typename F::List* zeros = s.list({"0", "0"}, {"x", "y"});
  EXPECT_EQ(qov::sugar::gbasis<F>(zeros, 0, 0), nullptr);
  EXPECT_EQ(text.log(), "");
  EXPECT_EQ(text.err(), "");
  EXPECT_EQ(qov::sugar::sugar_state<F>.dim_of_basis, -1);
}

TYPED_TEST(SugarLoopTest, LcmBeyondTheExponentsIsRefused) {
  using F = TypeParam;
  // Exponents in range whose lcm's degree reaches the layout's limit (2^15, or 2^7 per block).
  const int e = std::is_same_v<F, BigDexpVgf> ? 20000 : 100;
  SugarSession<F> s(2, 2, Build<F>::one_prime());
  const std::string a = "x^" + std::to_string(e);
  const std::string b = "y^" + std::to_string(e);
  typename F::List* l = s.list({a, b}, {"x", "y"});
  typename F::Node* i = qov::fam::link_one<F>(l->element);
  typename F::Node* j = qov::fam::link_one<F>(l->next->element);
  i->stats->sugar = j->stats->sugar = static_cast<qov::sugar::Sugar>(e);
  QOV_EXPECT_WZ_FATAL((void)qov::sugar::make_SCrit<F>(i, j, static_cast<qov::sugar::Sugar>(e)),
                      "Critical pair of degree " + std::to_string(2 * e) +
                          " beyond the exponents of this family");
}

} // namespace
} // namespace qov::test

namespace qov::test {
namespace {

// ---- printed text ----

std::string golden(const std::string& name) {
  std::ifstream in(ref::data_path("sugar/" + name));
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The log of katsura-3's run with the given traces (times masked).
template <class F> std::string katsura3_text(int trace_reduced, int trace_info) {
  const ref::PolyFile system = ref::read_fixture("systems/katsura-3.txt");
  SugarSession<F> s(4, 4, Build<F>::one_prime());
  FlagScope loud(want_quiet, 0);
  RunText text;
  typename F::List* G = qov::sugar::gbasis<F>(s.list(system.polys), trace_reduced, trace_info);
  qov::fam::kill_all_list<F>(qov::sugar::strip_headers<F>(G));
  return masked(text.log()) + "--- error stream\n" + text.err();
}

TYPED_TEST(SugarLoopTest, ProgressAndTraceTextOfASmallSystem) {
  using F = TypeParam;
  const std::string field = "p" + std::to_string(Build<F>::one_prime()[0]);
  EXPECT_EQ(katsura3_text<F>(0, 0), golden("katsura-3.progress." + field + ".txt"));
  EXPECT_EQ(katsura3_text<F>(1, 1), golden("katsura-3.trace." + field + ".txt"));
}

TYPED_TEST(SugarLoopTest, PairPrinters) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, Build<F>::one_prime());
  typename F::List* l = s.list({"x^2+y", "x*y-1"}, {"x", "y"});
  typename F::Node* i = qov::fam::link_one<F>(l->element);
  typename F::Node* j = qov::fam::link_one<F>(l->next->element);
  i->stats->sugar = j->stats->sugar = 2;
  qov::sugar::Pair<F>* c = qov::sugar::make_SCrit<F>(i, j, 2);
  c->next = nullptr;
  MemoryStream out;
  RunText text; // the lcm's debug form goes to the pretty printer, which prints on the log
  Fortran_Print f(out.get());
  f = pseudo_list(f, static_cast<qov::sugar::Pair<F>*>(nullptr)) << "\n";
  f = f << c << "\n";
  c->next = qov::sugar::make_SCrit<F>(j, i, 2);
  c->next->next = nullptr;
  f = pseudo_list(f, c) << "\n";
  f = f << static_cast<qov::sugar::Pair<F>*>(nullptr) << "\n";
  // Variables without names print as a, b, ...
  const std::string pair = "[lcmfij= ,totdeg= 3,poli= a^2+b,polj= a*b+" +
                           std::to_string(Build<F>::one_prime()[0] - 1) + "]";
  const std::string swapped = "[lcmfij= ,totdeg= 3,poli= a*b+" +
                              std::to_string(Build<F>::one_prime()[0] - 1) + ",polj= a^2+b]";
  EXPECT_EQ(out.text(), "[]\n" + pair + "\n[" + pair + " , " + swapped + "]\n[]\n");
  qov::sugar::Pairs<F>::give_chain(c);
}

/// The safe point runs the status report once, as the server's SIGUSR2 does.
int g_report_at = 0;
void (*g_report)() = nullptr;
void report_at_safe_point() {
  if (--g_report_at == 0)
    g_report();
}

TYPED_TEST(SugarLoopTest, StatusReportNamesTheStepAndAsksForOneProgressLine) {
  using F = TypeParam;
  void (*report)() = std::is_same_v<F, BigDexpVgf> ? &inter_info_SUGAR__DMP__BigDexp__VGF
                                                   : &inter_info_SUGAR__DMP__DRLDRL__GFC;
  const ref::PolyFile system = ref::read_fixture("systems/cyclic-5.txt");
  SugarSession<F> s(5, 5, Build<F>::one_prime());
  FlagScope loud(want_quiet, 0);
  {
    RunText idle;
    report();
    EXPECT_NE(idle.log().find(std::string("package ") + qov::sugar::PairExp<F>::kPackage +
                              " non actif !\n"),
              std::string::npos);
  }
  RunText text;
  g_report = report;
  g_report_at = 30;
  wz_safe_point = &report_at_safe_point;
  typename F::List* G = qov::sugar::gbasis<F>(s.list(system.polys), 0, 0);
  wz_safe_point = nullptr;
  qov::fam::kill_all_list<F>(qov::sugar::strip_headers<F>(G));
  const std::string log = text.log();
  EXPECT_NE(log.find("Algorithme du Sucre\n"), std::string::npos) << log;
  EXPECT_NE(log.find("gbasis: Reduction totale du sPol\n"), std::string::npos) << log;
  // The request is seen once, by the next reduction step that can print its line.
  std::size_t lines = 0;
  for (const char* line : {"Dans reduction totale", "Reduction totale d'un",
                           "Reduction du terme de tete", "Nombre de paires"})
    lines += occurrences(log, line);
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_EQ(qov::sugar::sugar_state<F>.want_show_info, 0);
}

} // namespace
} // namespace qov::test
