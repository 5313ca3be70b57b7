// The built-in test problem and the n-body processing of both builds: the three product families
// against their formulas expanded by the reference polynomials, the size and independence of the
// test system, and the n-body output (golden text for degrees 1 and 4 and the -pipe2 tags of
// degree 5), its equations against separate arithmetic and their divisions by D.
#include "algorithms/shape.h"
#include "tests/algorithms/front_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qov::test {
namespace {

template <class F> class TestProblemsTest : public ::testing::Test {
protected:
  void SetUp() override { want_quiet = 1; }
  void TearDown() override {
    want_quiet = 0;
    want_pipe2 = 0;
  }
};
TYPED_TEST_SUITE(TestProblemsTest, Builds, BuildNames);

template <class F> using Terms = qov::fam::TermPool<F>;

/// The build's functions spelt alike in both builds.
template <class F> struct Types;
template <> struct Types<BigDexpVgf> {
  static constexpr auto type1 = &qov::shape::int_build::type1;
  static constexpr auto type2 = &qov::shape::int_build::type2;
  static constexpr auto type3 = &qov::shape::int_build::type3;
};
template <> struct Types<DrldrlGfc> {
  static constexpr auto type1 = &qov::shape::modp_build::type1;
  static constexpr auto type2 = &qov::shape::modp_build::type2;
  static constexpr auto type3 = &qov::shape::modp_build::type3;
};

/// The golden text; with QOV_WRITE_GOLDEN set to a folder, actual is written there instead.
std::string golden(const std::string& name, const std::string& actual) {
  if (const char* out = std::getenv("QOV_WRITE_GOLDEN")) {
    std::ofstream(std::string(out) + "/" + name) << actual;
    return actual;
  }
  std::ifstream in(ref::data_path("shape/" + name));
  EXPECT_TRUE(in.good()) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> variables(std::uint32_t n) {
  std::vector<std::string> v;
  for (std::uint32_t i = 0; i < n; ++i)
    v.push_back("x" + std::to_string(i));
  return v;
}

// ---- the product families ----

using RP = ref::Poly<ref::Zp>;

/// x_i + k as a reference polynomial.
RP shifted(const ref::Zp& K, const ref::Order& o, std::uint32_t n, std::uint32_t i, long k) {
  ref::Exps e(n, 0);
  e[i] = 1;
  return ref::from_terms(K, o, {{e, 1}, {ref::Exps(n, 0), K.from(mpz_class(k))}});
}
RP product(const ref::Zp& K, const ref::Order& o, std::uint32_t n, const std::vector<RP>& factors) {
  RP p = ref::from_terms(K, o, {{ref::Exps(n, 0), 1}});
  for (const RP& f : factors)
    p = ref::mul(K, o, p, f);
  return p;
}
/// The terms whose exponents do not increase from x0 on.
RP representatives(const RP& p) {
  RP r;
  for (const auto& t : p.terms)
    if (std::is_sorted(t.first.rbegin(), t.first.rend()))
      r.terms.push_back(t);
  return r;
}

TYPED_TEST(TestProblemsTest, ProductFamiliesAgainstTheirFormulas) {
  using F = TypeParam;
  for (std::uint32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    SugarSession<F> s(n, n, FrontCase<F>::one_prime());
    const ref::Zp& K = s.domain().fields()[0];
    const ref::Order o = s.domain().order();
    // type1: Σ over the points q of {0, 1, x1, ...} of Π over the other points (x0 - r)^2.
    std::vector<RP> points = {RP{}, ref::from_terms(K, o, {{ref::Exps(n, 0), 1}})};
    for (std::uint32_t j = 1; j < n; ++j) {
      ref::Exps e(n, 0);
      e[j] = 1;
      points.push_back(ref::from_terms(K, o, {{e, 1}}));
    }
    RP want1;
    for (std::size_t q = 0; q < points.size(); ++q) {
      std::vector<RP> factors;
      for (std::size_t r = 0; r < points.size(); ++r)
        if (r != q) {
          const RP d = ref::sub(K, o, shifted(K, o, n, 0, 0), points[r]);
          factors.push_back(ref::mul(K, o, d, d));
        }
      want1 = ref::add(K, o, want1, product(K, o, n, factors));
    }
    typename F::Node* t1 = Types<F>::type1(n);
    EXPECT_TRUE(well_formed<F>(s.domain(), t1));
    EXPECT_EQ(ref_of(s, t1)[0], want1);
    Terms<F>::give_chain(t1);
    // type2 and type3: Π_j (x_j + k)^2 + Σ_i Π_(j != i) (x_j + k)^2, no sum for n = 1.
    for (const long k : {-1L, 0L}) {
      std::vector<RP> squares;
      for (std::uint32_t j = 0; j < n; ++j) {
        const RP f = shifted(K, o, n, j, k);
        squares.push_back(ref::mul(K, o, f, f));
      }
      RP want = product(K, o, n, squares);
      for (std::uint32_t i = 0; n > 1 && i < n; ++i) {
        std::vector<RP> others = squares;
        others.erase(others.begin() + i);
        want = ref::add(K, o, want, product(K, o, n, others));
      }
      for (const Boolean sym : {0, 1}) {
        typename F::Node* t = (k == -1 ? Types<F>::type2 : Types<F>::type3)(n, sym);
        EXPECT_EQ(ref_of(s, t)[0], sym ? representatives(want) : want) << "k " << k;
        Terms<F>::give_chain(t);
      }
    }
  }
}

TYPED_TEST(TestProblemsTest, TestSystemHasThreeNPlusTwoMembersWhateverItsArgument) {
  using F = TypeParam;
  for (std::uint32_t n = 2; n <= 4; ++n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    SugarSession<F> s(n, n, FrontCase<F>::two_primes());
    RunText text;
    typename F::List* a = problem1(static_cast<typename F::List*>(nullptr));
    typename F::List* given = s.list({"x0+1", "x1^2"}, variables(n));
    typename F::List* b = problem1(given);
    EXPECT_EQ(qov::fam::ListPool<F>::size(a), 3 * n + 2);
    EXPECT_EQ(s.bases(a, false), s.bases(b, false));
    // The last two members are the symmetrised type2 and type3.
    typename F::List* tail = a;
    for (std::uint32_t k = 0; k < 3 * n; ++k)
      tail = tail->next;
    typename F::Node* t2 = Types<F>::type2(n, 1);
    typename F::Node* t3 = Types<F>::type3(n, 1);
    EXPECT_EQ(ref_of(s, tail->element), ref_of(s, t2));
    EXPECT_EQ(ref_of(s, tail->next->element), ref_of(s, t3));
    Terms<F>::give_chain(t2);
    Terms<F>::give_chain(t3);
    for (typename F::List* l : {a, b, given})
      qov::fam::kill_all_list<F>(l);
  }
}

// ---- n-body processing ----

/// One run of the n-body processing in 7 variables with Q = x0^b - x0 - 1 (x0 - 3 for b = 1), the
/// given D and
/// Z = 2·x0 + 3: the printed text, the error text and the equations.
template <class F> struct NBodyRun {
  std::string log;
  std::string err;
  std::vector<ref::ResiduePolys> equations;
  ref::ResiduePolys Q_after, D_after;
};
template <class F>
NBodyRun<F> nbody(const SugarSession<F>& s, std::uint32_t b, const std::string& D, int pipe2) {
  const std::vector<std::string> v = variables(7);
  typename F::Node* Q = poly(s, b == 1 ? "x0-3" : "x0^" + std::to_string(b) + "-x0-1", v);
  typename F::Node* d = poly(s, D, v);
  typename F::List* L = s.list({"2", "3"}, v);
  NBodyRun<F> run;
  typename F::List* eqs = nullptr;
  {
    const FlagScope pipe(want_pipe2, pipe2);
    RunText text;
    eqs = traitement_nbody(Q, d, L);
    run.log = text.log();
    run.err = text.err();
  }
  for (typename F::List* c = eqs; c; c = c->next)
    run.equations.push_back(ref_of(s, c->element));
  run.Q_after = ref_of(s, Q);
  run.D_after = ref_of(s, d);
  for (typename F::Node* p : {Q, d})
    Terms<F>::give_chain(p);
  qov::fam::kill_all_list<F>(eqs);
  qov::fam::kill_all_list<F>(L);
  return run;
}

TYPED_TEST(TestProblemsTest, NBodyPrintsItsAssignments) {
  using F = TypeParam;
  SugarSession<F> s(7, 7, FrontCase<F>::one_prime());
  const std::string field = std::is_same_v<F, BigDexpVgf> ? "int" : "modp";
  for (const std::uint32_t b : {1u, 4u}) {
    SCOPED_TRACE("b = " + std::to_string(b));
    const NBodyRun<F> run = nbody(s, b, "1", 0);
    EXPECT_EQ(run.log, golden("nbody-b" + std::to_string(b) + "." + field + ".txt", run.log));
    EXPECT_TRUE(run.equations.empty());
    EXPECT_EQ(run.err, "");
  }
  // Degree 5: the header, Q, -Q, p2 .. p5, dQ, pZ and the first assignment, in that order.
  const NBodyRun<F> run = nbody(s, 5, "1", 1);
  const std::vector<std::string> starts = {"==================== 5 ====================\n",
                                           "bQ:=",
                                           "#C -Q=",
                                           "#C p2:=",
                                           "#C p3:=",
                                           "#C p4:=",
                                           "#C p5:=",
                                           "bdQ:= ",
                                           "bpZ:= ",
                                           "pXZ2:= "};
  std::istringstream lines(run.log);
  std::string line;
  for (const std::string& start : starts) {
    ASSERT_TRUE(std::getline(lines, line)) << run.log;
    EXPECT_EQ((line + "\n").rfind(start, 0), 0u) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << run.log;
  EXPECT_EQ(run.err, golden("nbody-b5.tags." + field + ".txt", run.err));
}

/// The n-body equations of Q = x0^b - x0 - 1, Z = 2·x0 + 3 and a constant D = d over one prime,
/// computed here apart from the code under test: the Horner steps as dense arithmetic modulo Q in
/// x0, the traces through power sums from Newton's identities (e_1 = 0, e_k = x_(b+1-k)). Last
/// computed first, as the processing answers them.
std::vector<ref::Poly<ref::Zp>> nbody_reference(const ref::Zp& K, const ref::Order& o,
                                                std::uint32_t b, std::uint64_t d) {
  using Elem = ref::Zp::Elem;
  using Uni = std::vector<Elem>; // coefficients of x0^0 .. x0^(b-1)
  using RP = ref::Poly<ref::Zp>;
  const auto neg = [&](Elem a) { return K.sub(0, a); };
  const auto scalar = [&](long v) { return v < 0 ? neg(static_cast<Elem>(-v) % K.p) : v % K.p; };
  const auto M = [&](const Uni& v) { // v·Z mod Q
    std::vector<Elem> w(b + 1, 0);
    for (std::uint32_t k = 0; k < b; ++k) {
      w[k] = K.add(w[k], K.mul(v[k], 3));
      w[k + 1] = K.add(w[k + 1], K.mul(v[k], 2));
    }
    Uni r(w.begin(), w.begin() + b); // x0^b = x0 + 1
    r[0] = K.add(r[0], w[b]);
    r[1] = K.add(r[1], w[b]);
    return r;
  };
  const auto times = [&](long c, const Uni& v) {
    Uni r(v);
    for (Elem& x : r)
      x = K.mul(x, scalar(c));
    return r;
  };
  const auto plus = [&](const Uni& u, const Uni& v) {
    Uni r(u);
    for (std::uint32_t k = 0; k < b; ++k)
      r[k] = K.add(r[k], v[k]);
    return r;
  };
  const Elem inv_d = K.inv(d % K.p);
  const auto div = [&](const Uni& v) { return times(static_cast<long>(inv_d), v); };
  const auto constant = [&](Elem c) { return ref::from_terms(K, o, {{ref::Exps(7, 0), c}}); };
  const auto var = [&](std::uint32_t i) {
    ref::Exps e(7, 0);
    e[i] = 1;
    return ref::from_terms(K, o, {{e, K.one()}});
  };
  // Newton: p_k = sum_(i<k) (-1)^(i-1) e_i p_(k-i) + (-1)^(k-1) k e_k.
  std::vector<RP> e(b + 1), p(b + 1);
  for (std::uint32_t k = 2; k <= b; ++k)
    e[k] = var(b + 1 - k);
  p[0] = constant(b);
  for (std::uint32_t k = 2; k < b; ++k) {
    RP sum = ref::scale(K, e[k], scalar((k % 2 == 1 ? 1 : -1) * static_cast<long>(k)));
    for (std::uint32_t i = 2; i < k; ++i) {
      const RP t = ref::mul(K, o, e[i], p[k - i]);
      sum = i % 2 == 1 ? ref::add(K, o, sum, t) : ref::sub(K, o, sum, t);
    }
    p[k] = sum;
  }
  const auto T = [&](const Uni& v) {
    RP r;
    for (std::uint32_t k = 0; k < b; ++k)
      r = ref::add(K, o, r, ref::scale(K, p[k], v[k]));
    return r;
  };
  const auto scaled = [&](const RP& f, Elem c) { return ref::scale(K, f, c); };

  Uni unit(b, 0), x0(b, 0);
  unit[0] = 1;
  x0[1] = 1;
  const Uni pZ = M(unit), pXZ = M(x0);
  const long k3 = 2 * static_cast<long>(b) - 3, k4 = static_cast<long>(b) - 2;
  const long k5 = 2 * static_cast<long>(b) - 5;
  const Uni A = div(M(pXZ));
  const Uni B = div(M(pZ));
  const Uni C = M(A);
  std::vector<RP> out;
  out.push_back(T(A));                                                            // eq2
  out.push_back(T(div(plus(times(2, C), times(-k3 * static_cast<long>(d), B))))); // eq3
  const Uni E = div(M(C));
  const Uni Fz = M(B);
  out.push_back(T(plus(E, times(-k4, Fz)))); // eq4
  if (b >= 6) {
    const Uni G = M(E);
    const Uni H = div(M(Fz));
    const RP tb = T(B);
    RP sum = ref::add(K, o, ref::mul(K, o, tb, tb), T(times(k5, H)));
    sum = scaled(sum, neg(d % K.p));
    sum = ref::add(K, o, sum, T(times(2, G)));
    out.push_back(scaled(sum, inv_d)); // eq5
    if (b == 7) {
      const Uni J = M(H);
      RP eq6 = ref::sub(K, o, T(div(M(G))), T(times(4, J)));
      out.push_back(ref::sub(K, o, eq6, ref::mul(K, o, tb, T(Fz)))); // eq6
    }
  }
  return {out.rbegin(), out.rend()};
}

TYPED_TEST(TestProblemsTest, NBodyEquationsAgainstSeparateArithmetic) {
  using F = TypeParam;
  SugarSession<F> s(7, 7, FrontCase<F>::one_prime());
  const ref::Zp& K = s.domain().fields()[0];
  for (const std::uint32_t b : {5u, 6u, 7u})
    for (const std::uint64_t d : {1u, 3u}) {
      SCOPED_TRACE("b = " + std::to_string(b) + ", D = " + std::to_string(d));
      const NBodyRun<F> run = nbody(s, b, std::to_string(d), 0);
      const std::vector<ref::Poly<ref::Zp>> expected = nbody_reference(K, s.domain().order(), b, d);
      ASSERT_EQ(run.equations.size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE("eq" + std::to_string(expected.size() + 1 - k));
        EXPECT_FALSE(expected[k].is_zero());
        EXPECT_EQ(run.equations[k][0], expected[k]);
      }
    }
}

TYPED_TEST(TestProblemsTest, NBodyEquationsAndTheirDivisionsByD) {
  using F = TypeParam;
  SugarSession<F> s(7, 7, FrontCase<F>::one_prime());
  const ref::Zp& K = s.domain().fields()[0];
  for (const std::uint32_t b : {5u, 6u, 7u}) {
    SCOPED_TRACE("b = " + std::to_string(b));
    const NBodyRun<F> one = nbody(s, b, "1", 0);
    EXPECT_EQ(one.equations.size(), b - 2);
    // Q negated, D made monic and negated, in place.
    const std::vector<std::string> v = variables(7);
    EXPECT_EQ(one.Q_after, ref_of(s, "-x0^" + std::to_string(b) + "+x0+1", v));
    const NBodyRun<F> three = nbody(s, b, "3", 0);
    EXPECT_EQ(three.D_after, ref_of(s, "-1", v));
    ASSERT_EQ(three.equations.size(), b - 2);
    // eq2 = T(pXZ·Z / D), the last member: divided by D itself, so 3·eq2 with D = 3 is eq2 with
    // D = 1 (a division by D/c would leave it unchanged).
    EXPECT_EQ(ref::scale(K, three.equations.back()[0], 3), one.equations.back()[0]);
    EXPECT_FALSE(one.equations.back()[0].is_zero());
  }
  const std::vector<std::string> v = variables(7);
  typename F::Node* Q = poly(s, "x0^5-1", v);
  typename F::List* L = s.list({"1", "2"}, v);
  EXPECT_EQ(traitement_nbody_new(Q, Q, L), nullptr);
  Terms<F>::give_chain(Q);
  qov::fam::kill_all_list<F>(L);
}

} // namespace
} // namespace qov::test
