// The change of ordering against lexicographic bases computed by another system (katsura-3/4/5,
// one prime and both primes at once, the full list and the minimal polynomial alone), against
// dense reference algebra (the minimal polynomial of another variable), and its rulings: bad
// primes forced through the rows hook, a coefficient vanishing modulo one prime, the constant
// basis, zero normal forms, the refusal of a positive-dimensional basis, the edge cases of the
// list, the staircase and the matrix export in both text forms.
#include "algorithms/ordering.h"
#include "algorithms/sparse_fglm.h"
#include "runtime/engine_streams.h"
#include "runtime/files.h"
#include "tests/algorithms/ordering_test_util.h"
#include "tests/support/minpoly_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace qov::test {
namespace {

using ref::Exps;
const std::vector<std::string> kXY{"x", "y"};
constexpr std::uint32_t kP0 = 4294967291u;
constexpr std::uint32_t kP1 = 4294967279u;

/// Whether x_v is a standard monomial of the degree basis (no leading monomial is x_v).
bool standard_variable(const ZpBasis& drl, int v, int n) {
  Exps e(static_cast<std::size_t>(n), 0);
  e[static_cast<std::size_t>(v)] = 1;
  return std::none_of(drl.begin(), drl.end(),
                      [&](const ZpPoly& g) { return g.terms.front().first == e; });
}

/// What the change of ordering answers from the lexicographic basis: the univariate member, then
/// the member led by x_v for every standard variable, v decreasing (the others are left out).
ZpBasis expected_list(const ZpBasis& lex, const ZpBasis& drl, int n, bool all) {
  ZpBasis out;
  for (int v = n - 1; v >= 0; --v) {
    if (v < n - 1 && (!all || !standard_variable(drl, v, n)))
      continue;
    for (const ZpPoly& g : lex) {
      const Exps& lead = g.terms.front().first;
      const bool led_by_v = v == n - 1 ? std::count(lead.begin(), lead.end(), 0) == n - 1 &&
                                             lead[static_cast<std::size_t>(n - 1)] > 0
                                       : lead[static_cast<std::size_t>(v)] == 1 &&
                                             std::count(lead.begin(), lead.end(), 0) == n - 1;
      if (led_by_v)
        out.push_back(g);
    }
  }
  return out;
}

/// The stream text of a run: wz_stderr, the process's standard error and standard output.
struct Streams {
  std::string wz, err, out;
};
template <class Body> Streams captured(Body body) {
  Streams s;
  RedirectStream wz(wz_stderr);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  body();
  s.out = testing::internal::GetCapturedStdout();
  s.err = testing::internal::GetCapturedStderr();
  s.wz = wz.text();
  return s;
}

// ---- the fixtures ----

TEST(ChangeOfOrdering, KatsuraFixturesWithOneAndTwoPrimes) {
  struct Case {
    const char* name;
    int n;
  };
  const Case cases[] = {{"katsura-3", 4}, {"katsura-4", 5}, {"katsura-5", 6}};
  const std::vector<Residues> prime_sets{{kP0}, {kP1}, {kP0, kP1}};
  for (const Case& c : cases)
    for (const Residues& primes : prime_sets)
      for (const bool all : {true, false}) {
        SCOPED_TRACE(::testing::Message() << c.name << " primes " << primes.size() << " "
                                          << primes[0] << (all ? " all coordinates" : " minpoly"));
        OrderingSession s(static_cast<std::uint32_t>(c.n), primes);
        std::vector<ZpBasis> drl, want;
        for (const std::uint64_t p : primes) {
          drl.push_back(fixture_basis(c.name, static_cast<std::uint32_t>(p), s.drl()));
          const ZpBasis lex =
              fixture_basis(std::string(c.name) + ".lex", static_cast<std::uint32_t>(p), s.lex());
          want.push_back(expected_list(lex, drl.back(), c.n, all));
        }
        List_DMP__BigLexp__VGF r;
        // The minimal polynomial alone through its own entry (the -fglm-minpoly path).
        const Streams text = captured([&] {
          r = all ? compute_C_Mult_by_xi__BigDexp__VGF(s.basis(drl), -1, 1, 1, -1)
                  : compute_C_Mult_by_xn__BigDexp__VGF(s.basis(drl));
        });
        EXPECT_EQ(s.read(r), want);
        EXPECT_FALSE(qov::ordering::last_outcome().bad_prime);
        EXPECT_NE(text.wz.find("[chg][stair]"), std::string::npos) << text.wz;
        EXPECT_NE(text.wz.find("Total chg time: "), std::string::npos);
      }
}

// The minimal polynomial of a variable other than the last one, against the minimal polynomial
// of its multiplication matrix built from reference normal forms.
TEST(ChangeOfOrdering, MinimalPolynomialOfAnotherMainVariable) {
  const int n = 4;
  OrderingSession s(n, {kP0});
  const ref::Zp k{kP0};
  const ZpBasis drl = fixture_basis("katsura-3", kP0, s.drl());
  // The normal set by brute force: exponents below 8 divisible by no leading monomial.
  std::vector<Exps> normal;
  for (int code = 0; code < 8 * 8 * 8 * 8; ++code) {
    const Exps e{code % 8, code / 8 % 8, code / 64 % 8, code / 512};
    if (std::none_of(drl.begin(), drl.end(),
                     [&](const ZpPoly& g) { return ref::divides(g.terms.front().first, e); }))
      normal.push_back(e);
  }
  for (const int m : {0, 1, 2}) {
    SCOPED_TRACE(m);
    Matrix mat(normal.size(), std::vector<std::uint32_t>(normal.size(), 0));
    for (std::size_t j = 0; j < normal.size(); ++j) {
      Exps e = normal[j];
      ++e[static_cast<std::size_t>(m)];
      const ZpPoly nf = ref::normal_form(k, s.drl(), ZpPoly{{{e, 1}}}, drl);
      for (const auto& [t, c] : nf.terms)
        mat[j]
           [static_cast<std::size_t>(std::find(normal.begin(), normal.end(), t) - normal.begin())] =
               static_cast<std::uint32_t>(c);
    }
    const Poly mu = minimal_polynomial(mat, kP0);
    std::vector<std::pair<Exps, std::uint64_t>> terms;
    for (std::size_t i = 0; i < mu.size(); ++i) {
      Exps e(n, 0);
      e[static_cast<std::size_t>(m)] = static_cast<int>(i);
      terms.emplace_back(e, mu[i]);
    }
    List_DMP__BigLexp__VGF r;
    (void)captured([&] { r = compute_C_Mult_by_xi__BigDexp__VGF(s.basis({drl}), m, 0, 1, -1); });
    EXPECT_EQ(s.read(r), std::vector<ZpBasis>{{ref::from_terms(k, s.lex(), terms)}});
  }
}

// ---- the primes agree or the prime is bad ----

/// Rows of the hooked prime set to zero: the Krylov sequence vanishes, the Hankel system is
/// singular and the sparse FGLM gives up there.
int g_hooked_prime = -1;
void zero_rows(int prime_index, int d, int*, int* nosp, unsigned* cfs) {
  if (prime_index != g_hooked_prime)
    return;
  for (int r = 0; nosp[2 * r] >= 0; ++r)
    std::fill_n(cfs + static_cast<std::ptrdiff_t>(r) * qov::fglm::row_length(d),
                qov::fglm::row_length(d), 0u);
}

TEST(ChangeOfOrdering, APrimeWhereTheSparseFglmGivesUpIsABadPrime) {
  for (const int bad : {0, 1}) {
    SCOPED_TRACE(bad);
    OrderingSession s(4, {kP0, kP1});
    g_hooked_prime = bad;
    qov::ordering::set_rows_hook(&zero_rows);
    List_DMP__BigLexp__VGF r = nullptr;
    const Streams text = captured([&] {
      r = compute_C_Mult_by_xi__BigDexp__VGF(s.basis({fixture_basis("katsura-3", kP0, s.drl()),
                                                      fixture_basis("katsura-3", kP1, s.drl())}),
                                             -1, 1, 1, -1);
    });
    qov::ordering::set_rows_hook(nullptr);
    EXPECT_EQ(r, nullptr);
    EXPECT_TRUE(qov::ordering::last_outcome().bad_prime);
    EXPECT_EQ(qov::ordering::last_outcome().prime_index, bad);
    const std::string message = "Change of ordering failed modulo " +
                                std::to_string(bad == 0 ? kP0 : kP1) +
                                " (a bad prime, or no shape position)\n";
    EXPECT_NE(text.wz.find(message), std::string::npos) << text.wz;
    EXPECT_NE(text.err.find("Cas pas encore fait ! [msg 2]"), std::string::npos);
    EXPECT_EQ(text.wz.find("Total chg time"), std::string::npos);
  }
  // The next call starts with a clean outcome.
  OrderingSession s(2, {kP0});
  (void)captured([&] {
    (void)compute_C_Mult_by_xi__BigDexp__VGF(s.basis({"x-3", "y-2"}, kXY), -1, 1, 1, -1);
  });
  EXPECT_FALSE(qov::ordering::last_outcome().bad_prime);
}

/// The reduced degree basis (x > y) of the three points (g(y), y), y in {0, 1, -1}, for
/// g = a + b y + c y^2, c not 0: standard monomials 1, y, x.
ZpBasis three_points(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint32_t p) {
  const ref::Zp k{p};
  const ref::Order o{2, 0, false};
  const auto neg = [&](std::uint64_t v) { return k.sub(0, v); };
  const std::uint64_t ci = k.inv(c);
  // y^2 = ci (x - a - b y); x y = (a + c) y + b y^2; x^2 = a^2 + 2b(a + c) y + (b^2 + 2ac + c^2)
  // y^2.
  const auto with_y2 = [&](Exps lead, std::uint64_t c0, std::uint64_t c1, std::uint64_t c2) {
    // lead - (c0 + c1 y + c2 ci (x - a - b y))
    return ref::from_terms(k, o,
                           {{lead, 1},
                            {{0, 0}, neg(k.sub(c0, k.mul(k.mul(c2, ci), a)))},
                            {{0, 1}, neg(k.sub(c1, k.mul(k.mul(c2, ci), b)))},
                            {{1, 0}, neg(k.mul(c2, ci))}});
  };
  const std::uint64_t two = 2;
  return {with_y2({0, 2}, 0, 0, 1), with_y2({1, 1}, 0, k.add(a, c), b),
          with_y2({2, 0}, k.mul(a, a), k.mul(k.mul(two, b), k.add(a, c)),
                  k.add(k.add(k.mul(b, b), k.mul(k.mul(two, a), c)), k.mul(c, c)))};
}

TEST(ChangeOfOrdering, ACoefficientVanishingModuloOnePrimeKeepsItsTerm) {
  OrderingSession s(2, {kP0, kP1});
  // Modulo the second prime g has no term in y.
  List_DMP__BigLexp__VGF r;
  (void)captured([&] {
    r = compute_C_Mult_by_xi__BigDexp__VGF(
        s.basis({three_points(7, 5, 3, kP0), three_points(7, 0, 3, kP1)}), -1, 1, 1, -1);
  });
  ASSERT_FALSE(qov::ordering::last_outcome().bad_prime);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->next, nullptr);
  // x - 3 y^2 - b y - 7: the term in y holds p0 - 5 and 0.
  const std::vector<ModelTerm> want{{{1, 0}, {1, 1}},
                                    {{0, 2}, {kP0 - 3, kP1 - 3}},
                                    {{0, 1}, {kP0 - 5, 0}},
                                    {{0, 0}, {kP0 - 7, kP1 - 7}}};
  EXPECT_EQ(terms_of<qov::fam::BigLexpVgf>(r->next->element), want);
  // y^3 - y at both primes.
  const std::vector<ModelTerm> minpoly{{{0, 3}, {1, 1}}, {{0, 1}, {kP0 - 1, kP1 - 1}}};
  EXPECT_EQ(terms_of<qov::fam::BigLexpVgf>(r->element), minpoly);
}

// ---- rulings and edge cases ----

TEST(ChangeOfOrdering, EdgeCasesOfTheList) {
  struct Case {
    const char* what;
    std::vector<std::string> basis;
    Boolean all;
    std::vector<std::vector<ModelTerm>> want;
  };
  const Residues one{1};
  const Case cases[] = {
      // D = 1: the minimal polynomial y - 2 alone (x is not standard).
      {"D = 1", {"x-3", "y-2"}, 1, {{{{0, 1}, one}, {{0, 0}, {kP0 - 2}}}}},
      // The constant basis: the constant 1, without a sparse FGLM run.
      {"constant", {"1"}, 1, {{{{0, 0}, one}}}},
      // x - y, y^2: the product y y reduces to zero (a zero row), the minimal polynomial has the
      // root 0 twice.
      {"zero row", {"x-y", "y^2"}, 1, {{{{0, 2}, one}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrderingSession s(2, {kP0});
    List_DMP__BigLexp__VGF r;
    const Streams text = captured(
        [&] { r = compute_C_Mult_by_xi__BigDexp__VGF(s.basis(c.basis, kXY), -1, c.all, 1, -1); });
    std::vector<std::vector<ModelTerm>> got;
    for (List_DMP__BigLexp__VGF l = r; l; l = l->next)
      got.push_back(terms_of<qov::fam::BigLexpVgf>(l->element));
    EXPECT_EQ(got, c.want);
    if (std::string(c.what) == "constant") {
      EXPECT_EQ(text.err.find("Before w_fglm"), std::string::npos);
    }
  }
  // The unit ideal of the fixtures, in three variables.
  OrderingSession s(3, {kP0, kP1});
  const ref::PolyFile unit = ref::read_fixture("bases/unit-ideal.p4294967291.txt");
  List_DMP__BigLexp__VGF r;
  (void)captured(
      [&] { r = compute_C_Mult_by_xi__BigDexp__VGF(s.basis(unit.polys), -1, 1, 1, -1); });
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->next, nullptr);
  EXPECT_EQ(terms_of<qov::fam::BigLexpVgf>(r->element),
            (std::vector<ModelTerm>{{{0, 0, 0}, {1, 1}}}));
}

TEST(ChangeOfOrdering, ListOrderWithAndWithoutTheCoordinates) {
  // Three variables, x0 and x1 standard: {1, x2, x1, x0} for the points x2 in {0, 1, 2, 3}.
  OrderingSession s(3, {kP0});
  const std::vector<std::string> vars{"a", "b", "c"};
  // a = c^2, b = c + 1 on c^4 - 6c^3 + 11c^2 - 6c = c(c-1)(c-2)(c-3); a basis from the reference:
  // the degree basis of the points is reduced from the shape basis by the SUGAR loop.
  const std::vector<ref::IntPoly> shape{ref::parse_poly("a-c^2", vars),
                                        ref::parse_poly("b-c-1", vars),
                                        ref::parse_poly("c^4-6*c^3+11*c^2-6*c", vars)};
  List_DMP__BigDexp__VGF G = reduced_basis_of(s.sugar(), shape);
  for (const Boolean all : {1, 0}) {
    SCOPED_TRACE(all);
    List_DMP__BigDexp__VGF copy = copy_all_List_DMP__BigDexp__VGF(G);
    List_DMP__BigLexp__VGF r;
    (void)captured([&] { r = compute_C_Mult_by_xi__BigDexp__VGF(copy, -1, all, 1, -1); });
    std::vector<Exps> leads;
    for (List_DMP__BigLexp__VGF l = r; l; l = l->next)
      leads.push_back(exponents_of<qov::fam::BigLexpVgf>(l->element->exp()));
    // b - c - 1 has the degree lead b: b is not standard; a is, through c^2 = a.
    const std::vector<Exps> want =
        all != 0 ? std::vector<Exps>{{0, 0, 4}, {1, 0, 0}} : std::vector<Exps>{{0, 0, 4}};
    EXPECT_EQ(leads, want);
  }
}

TEST(ChangeOfOrdering, StoreZeroPrintsAndNoPrimeRunsWithKZero) {
  OrderingSession s(2, {kP0});
  List_DMP__BigLexp__VGF r = reinterpret_cast<List_DMP__BigLexp__VGF>(1);
  Streams text = captured([&] {
    r = compute_C_Mult_by_xi__BigDexp__VGF(s.basis({three_points(7, 5, 3, kP0)}), -1, 1, 0, -1);
  });
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(text.wz.find("Total chg time"), std::string::npos);
  // x - 3 y^2 - 5 y - 7 and y^3 - y, printed with the variables' names.
  EXPECT_EQ(
      text.out,
      "[a+4294967288 *b^2+4294967286 *b^1+4294967284 \n,\nb^3+0 *b^2+4294967290 *b^1+0 \n]\n");

  const FlagScope no_prime(want_set_vectorize, 0);
  text = captured([&] {
    r = compute_C_Mult_by_xi__BigDexp__VGF(s.basis({"x-3", "y-2"}, kXY), -1, 1, 1, -1);
  });
  EXPECT_EQ(r, nullptr);
  EXPECT_FALSE(qov::ordering::last_outcome().bad_prime);
  EXPECT_EQ(text.err.find("Before w_fglm"), std::string::npos);
  EXPECT_NE(text.wz.find("Total chg time: "), std::string::npos);
}

TEST(ChangeOfOrdering, SparsityLineWithAndWithoutTheEngineStream) {
  OrderingSession s(2, {kP0});
  FILE* const saved = Qov_stderr;
  {
    MemoryStream engine;
    Qov_stderr = engine.get();
    const Streams text = captured([&] {
      (void)compute_C_Mult_by_xi__BigDexp__VGF(s.basis({"x-y", "y^2-3"}, kXY), -1, 1, 1, -1);
    });
    EXPECT_EQ(text.wz.find("Sparsity"), std::string::npos);
    EXPECT_EQ(engine.text(), "Sparsity: 25.00%\n");
  }
  Qov_stderr = nullptr;
  const Streams text = captured([&] {
    (void)compute_C_Mult_by_xi__BigDexp__VGF(s.basis({"x-y", "y^2-3"}, kXY), -1, 1, 1, -1);
  });
  EXPECT_NE(text.wz.find("Sparsity: 25.00%\n"), std::string::npos);
  Qov_stderr = saved;
}

TEST(ChangeOfOrdering, ZeroDimensionTests) {
  struct Case {
    const char* what;
    std::vector<std::string> basis;
    bool zero_dim;
    const char* log;
  };
  const Case cases[] = {
      {"pure powers",
       {"x^2-1", "y^3"},
       true,
       "Calcul de la dimension du systeme a 2 element(s)\nLe systeme est de dimension 0, il y a 6 "
       "solution(s)\n"},
      {"two powers of x",
       {"x^2", "x^3", "x*y"},
       false,
       "Calcul de la dimension du systeme a 3 element(s)\nLe systeme n'est pas de dimension 0\n"
       "codim systeme = 1\n"},
      {"a constant",
       {"x*y", "1"},
       true,
       "Calcul de la dimension du systeme a 2 element(s)\nLe systeme n'a pas de solution\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrderingSession s(2, {kP0});
    List_DMP__BigDexp__VGF G = s.basis(c.basis, kXY);
    EXPECT_EQ(zero_dim_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(G), c.zero_dim);
    EXPECT_EQ(dimension0_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(G), c.zero_dim ? 1 : 0);
    RedirectStream log(log_output);
    EXPECT_EQ(is_dim0_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(G), c.zero_dim ? 1 : 0);
    EXPECT_EQ(log.text(), c.log);
  }
}

using ChangeOfOrderingDeathTest = ::testing::Test;

TEST(ChangeOfOrderingDeathTest, RefusalsEndTheCall) {
  OrderingSession s(4, {kP0});
  const ref::PolyFile cubic = ref::read_fixture("bases/twisted-cubic.p4294967291.txt");
  ASSERT_EQ(cubic.vars.size(), 4u);
  EXPECT_FALSE(zero_dim_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.basis(cubic.polys)));
  const char* refusal = "The basis is not zero-dimensional: no leading monomial is a power of x";
  QOV_EXPECT_WZ_FATAL((void)compute_C_Mult_by_xi__BigDexp__VGF(s.basis(cubic.polys), -1, 1, 1, -1),
                      refusal);
  QOV_EXPECT_WZ_FATAL((void)staircase__BigDexp__VGF(s.basis(cubic.polys)), refusal);
  QOV_EXPECT_WZ_FATAL(generate_Mult_by_xn__BigDexp__VGF(s.basis(cubic.polys)), refusal);
  const std::vector<std::string> abcd{"a", "b", "c", "d"};
  QOV_EXPECT_WZ_FATAL((void)compute_C_Mult_by_xi__BigDexp__VGF(
                          s.basis({"a-1", "b-2", "c-3", "d-4"}, abcd), 0, 1, 1, -1),
                      "Change of ordering: the coordinates need the last variable as main "
                      "variable");
}

// ---- the text forms ----

TEST(ChangeOfOrdering, StaircaseInIncreasingTermOrder) {
  OrderingSession s(2, {kP0});
  List_DMP__BigDexp__VGF st = staircase__BigDexp__VGF(s.basis({"x^2", "y^2"}, kXY));
  std::vector<ModelTerm> got;
  for (List_DMP__BigDexp__VGF l = st; l; l = l->next) {
    ASSERT_EQ(l->element->next, nullptr);
    got.push_back(terms_of<qov::fam::BigDexpVgf>(l->element).front());
  }
  const std::vector<ModelTerm> want{{{0, 0}, {1}}, {{0, 1}, {1}}, {{1, 0}, {1}}, {{1, 1}, {1}}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(staircase__BigDexp__VGF(nullptr), nullptr);
}

TEST(ChangeOfOrdering, MatrixExportInBothForms) {
  OrderingSession s(2, {kP0});
  // Normal set 1, b, a, ab (lexicographic order, the variables' generated names); b times each:
  // b, 1, ab, a.
  const auto exported = [&] {
    RedirectStream log(log_output);
    FILE* const saved = Fortran.stream;
    Fortran.stream = log_output;
    generate_Mult_by_xn__BigDexp__VGF(s.basis({"x^2-1", "y^2-1"}, kXY));
    Fortran.stream = saved;
    return log.text();
  };
  EXPECT_EQ(exported(),
            "#C stair: 1+b+a+a*b\n"
            "  SET_ZERO(T[1][1]);\n  A[1,2]:=1:\n  SET_ZERO(T[1][3]);\n  SET_ZERO(T[1][4]);\n"
            "  A[2,1]:=1:\n  SET_ZERO(T[2][2]);\n  SET_ZERO(T[2][3]);\n  SET_ZERO(T[2][4]);\n"
            "  SET_ZERO(T[3][1]);\n  SET_ZERO(T[3][2]);\n  SET_ZERO(T[3][3]);\n  A[3,4]:=1:\n"
            "  SET_ZERO(T[4][1]);\n  SET_ZERO(T[4][2]);\n  A[4,3]:=1:\n  SET_ZERO(T[4][4]);\n");

  const FlagScope host(want_Olvex_output, 1);
  char* const saved_home = internal_WZHOME;
  set_path_WZHOME("/opt/wz");
  EXPECT_EQ(
      exported(),
      "#C stair: 1+1*b+1*a+1*a*b\n\nread(\"/opt/wz/tontl.txt\"):\npr:=[4294967291]:\n\nA:=["
      "[0,1,0,0]\n,[1,0,0,0]\n,[0,0,0,1]\n,[0,0,1,0]\n]:\ntontl_matrix(A,pr,\"/tmp/a.mat\"):\n");
  delete[] std::exchange(internal_WZHOME, saved_home); // set_path_WZHOME's copy
}

} // namespace
} // namespace qov::test
