// Shape-lemma forms, divided differences and the linear helpers of both builds: the shape forms
// against univariate arithmetic modulo p (a cubic example and random shape bases, and the way
// back), divided differences against the exchange identity, the linear basis against the dense
// reduced row-echelon form, the multiplication matrix against reference normal forms, the Horner
// scheme and the square-free part against univariate arithmetic, and the fatal cases.
#include "algorithms/shape.h"
#include "algorithms/shape_forms.h"
#include "tests/algorithms/front_test_util.h"
#include "tests/support/dense_echelon.h"
#include "tests/support/univariate_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qov::test {
namespace {

template <class F> class ShapeFormTest : public ::testing::Test {
protected:
  void SetUp() override { want_quiet = 1; }
  void TearDown() override {
    want_quiet = 0;
    want_nf_lazy = 0;
    want_pipe2 = 0;
  }
};
TYPED_TEST_SUITE(ShapeFormTest, Builds, BuildNames);
template <class F> class ShapeFormDeathTest : public ShapeFormTest<F> {};
TYPED_TEST_SUITE(ShapeFormDeathTest, Builds, BuildNames);

using qov_test::UniMod;
using Coeffs = UniMod::Coeffs;

template <class F> using Terms = qov::fam::TermPool<F>;

const std::vector<std::string> kXY = {"x", "y"};

/// The polynomial (one prime) in the variable v alone as dense coefficients; fails the test when
/// another variable occurs.
Coeffs univariate(const ref::Poly<ref::Zp>& f, std::size_t v) {
  Coeffs c;
  for (const auto& [e, a] : f.terms) {
    for (std::size_t i = 0; i < e.size(); ++i)
      if (i != v) {
        EXPECT_EQ(e[i], 0) << "not univariate";
      }
    const auto k = static_cast<std::size_t>(e[v]);
    if (c.size() <= k)
      c.resize(k + 1, 0);
    c[k] = a;
  }
  return c;
}

/// x^lead + Σ_k u_k·x_v^k as a reference polynomial.
ref::Poly<ref::Zp> lead_plus(const ref::Zp& K, const ref::Order& o, const ref::Exps& lead,
                             const Coeffs& u, std::size_t v) {
  std::vector<std::pair<ref::Exps, ref::Zp::Elem>> t{{lead, 1}};
  for (std::size_t k = 0; k < u.size(); ++k) {
    ref::Exps e(lead.size(), 0);
    e[v] = static_cast<int>(k);
    t.emplace_back(e, u[k]);
  }
  return ref::from_terms(K, o, t);
}

/// A random shape basis in n variables: f = y^d + lower terms (y the last variable) and, for every
/// other x_i, c_i·x_i^e + t_i(y) with deg t_i < d (e = 1 in the prime field's two blocks; e = d in
/// the one-block degree order, so that f sorts last).
template <class F>
std::vector<ModelTerm> random_member(std::mt19937_64& rng, const ModelDomain<F>& d, std::uint32_t i,
                                     std::uint32_t deg, bool univariate_f) {
  const std::uint32_t n = d.nvars();
  const std::uint64_t p = d.fields()[0].p;
  std::vector<ModelTerm> t;
  ref::Exps lead(n, 0);
  if (univariate_f)
    lead[n - 1] = static_cast<int>(deg);
  else
    lead[i] = std::is_same_v<F, DrldrlGfc> ? 1 : static_cast<int>(deg);
  t.emplace_back(lead, Residues{univariate_f ? 1 : 1 + rng() % (p - 1)});
  for (std::uint32_t k = 0; k < deg; ++k) {
    ref::Exps e(n, 0);
    e[n - 1] = static_cast<int>(k);
    t.emplace_back(e, Residues{rng() % p});
  }
  return t;
}

/// Every member of the shape form is x^lead + ((t·f'_m) mod f)/c, f first.
template <class F>
void expect_shape_form(const SugarSession<F>& s, const std::vector<ref::Poly<ref::Zp>>& input,
                       const typename F::List* form) {
  const ref::Zp& K = s.domain().fields()[0];
  const ref::Order o = s.domain().order();
  const std::size_t v = s.domain().nvars() - 1;
  const UniMod U{K.p};
  const Coeffs f = univariate(input.back(), v);
  const Coeffs dm = U.monic(U.derivative(f));
  ASSERT_EQ(qov::fam::ListPool<F>::size(form), input.size());
  EXPECT_EQ(ref_of(s, form->element)[0], input.back());
  form = form->next;
  for (std::size_t k = 0; k + 1 < input.size(); ++k, form = form->next) {
    const ref::Poly<ref::Zp>& member = input[k];
    ref::Poly<ref::Zp> tail = member;
    tail.terms.erase(tail.terms.begin());
    const Coeffs u =
        U.scale(U.rem(U.mul(univariate(tail, v), dm), f), K.inv(member.terms[0].second));
    EXPECT_EQ(ref_of(s, form->element)[0], lead_plus(K, o, member.terms[0].first, u, v));
  }
}

/// An inverse modulo the univariate member, by the reference Euclid (the tests' stand-in for the
/// decomposition's inversion).
template <class F> struct ReferenceInverse {
  const SugarSession<F>* s;
  typename F::Node* operator()(typename F::Node* d, typename F::List* T,
                               typename F::Node*& z) const {
    const std::size_t v = s->domain().nvars() - 1;
    const UniMod U{s->domain().fields()[0].p};
    const Coeffs inv =
        U.inverse(univariate(ref_of(*s, d)[0], v), univariate(ref_of(*s, T->element)[0], v));
    std::vector<ModelTerm> t;
    for (std::size_t k = 0; k < inv.size(); ++k) {
      ref::Exps e(s->domain().nvars(), 0);
      e[v] = static_cast<int>(k);
      t.emplace_back(e, Residues{inv[k]});
    }
    z = inv.empty() ? qov::fam::copy<F>(T->element) : qov::fam::one<F>();
    return build<F>(s->domain(), t);
  }
};

TYPED_TEST(ShapeFormTest, PropertyShapeFormsAgainstUnivariateArithmetic) {
  using F = TypeParam;
  const std::uint64_t seed = 40118;
  std::printf("shape forms seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::uint32_t n = 2 + static_cast<std::uint32_t>(round % 3);
    SugarSession<F> s(n, n - 1, FrontCase<F>::one_prime());
    const std::uint32_t deg = 3 + static_cast<std::uint32_t>(rng() % 3);
    typename F::List* L = nullptr;
    std::vector<ref::Poly<ref::Zp>> input;
    for (std::uint32_t i = 0; i < n; ++i) {
      const bool is_f = i + 1 == n;
      typename F::Node* p = build<F>(s.domain(), random_member<F>(rng, s.domain(), i, deg, is_f));
      input.push_back(ref_of(s, p)[0]);
      L = qov::fam::cons<F>(p, L); // the list in an order the routines must sort
    }
    const std::vector<ZpBasis> before = s.bases(L, false);
    for (const int in_place : {0, 1}) {
      typename F::List* form = L;
      if (in_place)
        EXPECT_EQ(GSL_form(&form), 1);
      else
        form = GSL_form(L);
      EXPECT_EQ(s.bases(L, false), before) << "the input list is kept";
      expect_shape_form<F>(s, input, form);
      // And back: the monic input, sorted.
      typename F::List* back = qov::shape::gsl_unform<F>(form, ReferenceInverse<F>{&s});
      std::vector<ref::Poly<ref::Zp>> want;
      for (const auto& p : input)
        want.push_back(ref::monic(s.domain().fields()[0], p));
      EXPECT_EQ(s.bases(back, false)[0], want);
      qov::fam::kill_all_list<F>(back);
      qov::fam::kill_all_list<F>(form);
    }
    qov::fam::kill_all_list<F>(L);
  }
}

TEST(ShapeFormPrimeField, ACubicShapeBasisAndItsWayBack) {
  using F = DrldrlGfc;
  SugarSession<F> s(2, 1, FrontCase<F>::one_prime());
  typename F::List* L = s.list({"x-2*y^2-1", "y^3-y-1"}, kXY);
  typename F::List* form = GSL_form(L);
  // [y^3 - y - 1, x + NF((-2y^2 - 1)·(y^2 - 1/3))], the second member monic in x.
  const ref::Zp K{65521};
  const UniMod U{K.p};
  const Coeffs f = {K.p - 1, K.p - 1, 0, 1};
  const Coeffs tail = U.mul({K.p - 1, 0, K.p - 2}, {K.p - K.inv(3), 0, 1});
  EXPECT_EQ(ref_of(s, form->element)[0], ref_of(s, "y^3-y-1", kXY)[0]);
  EXPECT_EQ(ref_of(s, form->next->element)[0],
            lead_plus(K, s.domain().order(), {1, 0}, U.rem(tail, f), 1));
  // The way back through the decomposition's inversion.
  typename F::List* back = GSL_unform(form);
  EXPECT_EQ(s.bases(back, false), s.bases(s.list({"x-2*y^2-1", "y^3-y-1"}, kXY), false));
  qov::fam::kill_all_list<F>(back);
  qov::fam::kill_all_list<F>(form);
  qov::fam::kill_all_list<F>(L);
}

TYPED_TEST(ShapeFormTest, ShapeFormsLeaveShortInputs) {
  using F = TypeParam;
  SugarSession<F> s(2, 1, FrontCase<F>::one_prime());
  const ReferenceInverse<F> invert{&s};
  // One member: the list itself (the list-handle overload answers 0 and leaves it).
  typename F::List* one = s.list({"y^3-y-1"}, kXY);
  EXPECT_EQ(GSL_form(one), one);
  EXPECT_EQ(qov::shape::gsl_unform<F>(one, invert), one);
  typename F::List* handle = one;
  EXPECT_EQ(GSL_form(&handle), 0);
  EXPECT_EQ(handle, one);
  EXPECT_EQ(GSL_form(static_cast<typename F::List*>(nullptr)), nullptr);
  // A univariate member of two terms: the sorted copy, made monic on the way back.
  typename F::List* two = s.list({"2*y-3", "5*x-y^2-1"}, kXY);
  const std::vector<ZpBasis> sorted = s.bases(s.list({"5*x-y^2-1", "2*y-3"}, kXY), false);
  typename F::List* form = GSL_form(two);
  EXPECT_NE(form, two);
  EXPECT_EQ(s.bases(form, false), sorted);
  typename F::List* back = qov::shape::gsl_unform<F>(two, invert);
  ZpBasis monic_sorted;
  for (const auto& p : sorted[0])
    monic_sorted.push_back(ref::monic(s.domain().fields()[0], p));
  EXPECT_EQ(s.bases(back, false)[0], monic_sorted);
  handle = two;
  EXPECT_EQ(GSL_form(&handle), 0);
  EXPECT_EQ(handle, two);
  EXPECT_EQ(s.bases(two, false), s.bases(s.list({"2*y-3", "5*x-y^2-1"}, kXY), false));
  for (typename F::List* l : {one, two, form, back})
    qov::fam::kill_all_list<F>(l);
}

TYPED_TEST(ShapeFormTest, TimeLineUnderPipe2) {
  using F = TypeParam;
  SugarSession<F> s(2, 1, FrontCase<F>::one_prime());
  typename F::List* L = s.list({"x^3-2*y^2-1", "y^3-y-1"}, kXY);
  const FlagScope pipe(want_pipe2, 1);
  RunText text;
  typename F::List* form = GSL_form(L);
  const std::string err = text.err();
  EXPECT_EQ(err.rfind("Time RR: ", 0), 0u) << err;
  EXPECT_TRUE(err.ends_with(" sec\n")) << err;
  qov::fam::kill_all_list<F>(form);
  qov::fam::kill_all_list<F>(L);
}

// ---- divided differences ----

TYPED_TEST(ShapeFormTest, DividedDifferenceOfOneTerm) {
  using F = TypeParam;
  SugarSession<F> s(3, 3, FrontCase<F>::two_primes());
  const std::vector<std::string> v = {"x0", "x1", "x2"};
  struct Case {
    const char* term;
    std::uint32_t i, j;
    const char* want;
  };
  for (const Case& c : std::vector<Case>{{"x0^3*x1", 0, 1, "x0^2*x1+x0*x1^2"},
                                         {"x0*x1^3", 0, 1, "-x0^2*x1-x0*x1^2"},
                                         {"x0^2*x1^2", 0, 1, "0"},
                                         {"5*x0^4*x2", 0, 2, "5*x0^3*x2+5*x0^2*x2^2+5*x0*x2^3"},
                                         {"7*x1*x2^2", 1, 2, "-7*x1*x2"}}) {
    SCOPED_TRACE(c.term);
    typename F::Node* t = poly(s, c.term, v);
    typename F::Node* last = t;
    typename F::Node* r = diff_divis_mon(t, c.i, c.j, last);
    EXPECT_EQ(ref_of(s, r), ref_of(s, c.want, v));
    EXPECT_TRUE(well_formed<F>(s.domain(), r));
    if (r) {
      typename F::Node* end = r;
      while (end->next)
        end = end->next;
      EXPECT_EQ(last, end);
    } else {
      EXPECT_EQ(last, t) << "untouched";
    }
    Terms<F>::give_chain(r);
    Terms<F>::give_chain(t);
  }
}

TYPED_TEST(ShapeFormTest, PropertyDividedDifferenceTimesTheDifferenceIsTheExchange) {
  using F = TypeParam;
  const std::uint64_t seed = 5118;
  std::printf("divided differences seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  SugarSession<F> s(4, 2, FrontCase<F>::two_primes());
  const ref::Order o = s.domain().order();
  for (int round = 0; round < 40; ++round) {
    const std::uint32_t i = static_cast<std::uint32_t>(rng() % 3);
    const std::uint32_t j = i + 1 + static_cast<std::uint32_t>(rng() % (3 - i));
    ref::Exps e(4);
    for (int& x : e)
      x = static_cast<int>(rng() % 6);
    Residues c;
    for (const ref::Zp& K : s.domain().fields())
      c.push_back(1 + rng() % (K.p - 1));
    typename F::Node* t = build<F>(s.domain(), {{e, c}});
    ref::Exps swapped = e;
    std::swap(swapped[i], swapped[j]);
    typename F::Node* last = nullptr;
    typename F::Node* r = diff_divis_mon(t, i, j, last);
    const ref::ResiduePolys got = ref_of(s, r);
    for (std::size_t k = 0; k < got.size(); ++k) {
      const ref::Zp& K = s.domain().fields()[k];
      ref::Exps ei(4, 0), ej(4, 0);
      ei[i] = 1;
      ej[j] = 1;
      const auto diff = ref::from_terms(K, o, {{ei, 1}, {ej, K.p - 1}});
      const auto want = ref::from_terms(K, o, {{e, c[k]}, {swapped, K.p - c[k]}});
      EXPECT_EQ(ref::mul(K, o, got[k], diff), want);
    }
    Terms<F>::give_chain(r);
    Terms<F>::give_chain(t);
  }
}

TYPED_TEST(ShapeFormTest, SymmetrisedDividedDifferences) {
  using F = TypeParam;
  SugarSession<F> s(3, 3, FrontCase<F>::one_prime());
  const std::vector<std::string> v = {"x0", "x1", "x2"};
  // n = 1: exactly one member in front, p kept to orbit representatives.
  typename F::List* old = s.list({"x1+1"}, v);
  typename F::List* one = diff_divisee(poly(s, "x0^2*x1+x1^2*x0+x2^3+x0", v), 1, old);
  ASSERT_EQ(qov::fam::ListPool<F>::size(one), 2u);
  EXPECT_EQ(one->next, old);
  EXPECT_EQ(ref_of(s, one->element), ref_of(s, "x0^2*x1+x0", v));
  EXPECT_EQ(diff_divisee(poly(s, "x0", v), 0, old), old);
  // n = 3: the "tb= " lines of steps 0 and 1, none at step 2, and three members in front.
  RunText text;
  typename F::List* three = diff_divisee(poly(s, "x0^4+x0^2*x1+x2", v), 3, nullptr);
  const std::string err = text.err();
  EXPECT_EQ(occurrences(err, "tb= "), 6u) << err;
  for (const char* line :
       {"tb= 0 \n", "tb= 1 \n", "tb= 2 \n", "tb= 0 1 \n", "tb= 0 2 \n", "tb= 1 2 \n"})
    EXPECT_NE(err.find(line), std::string::npos) << line;
  EXPECT_EQ(occurrences(err, " degree "), 3u) << err;
  EXPECT_EQ(err.rfind(" degree 4 length=3\n", 0), 0u) << err;
  ASSERT_EQ(qov::fam::ListPool<F>::size(three), 3u);
  // S_0: the orbit representatives of p summed over x0, x1, x2 in place of x0.
  // p itself keeps x0^4 + x0^2*x1, p with x0 and x2 exchanged keeps x0, with x0 and x1 nothing.
  EXPECT_EQ(ref_of(s, three->next->next->element), ref_of(s, "x0^4+x0^2*x1+x0", v));
  // S_2: the second divided difference of x0^4 is the complete symmetric polynomial h_2, whose
  // representatives are x0^2 + x0*x1; x0^2*x1 gives x1 (not a representative) and x2 nothing.
  EXPECT_EQ(ref_of(s, three->element), ref_of(s, "x0^2+x0*x1", v));
  qov::fam::kill_all_list<F>(three);
  Terms<F>::give_chain(one->element);
  (void)qov::fam::ListPool<F>::give(one);
  qov::fam::kill_all_list<F>(old);
}

// ---- linear bases ----

template <class F> typename F::List* linear_basis(typename F::List* L) {
  if constexpr (std::is_same_v<F, BigDexpVgf>)
    return linear_Groebner__BigDexp__VGF_d(L);
  else
    return linear_Groebner__DRLDRL__GFC_d(L);
}

TYPED_TEST(ShapeFormTest, LinearBasisOfThreeFormsInTwoVariables) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::two_primes());
  typename F::List* L = s.list({"x+y", "x-y", "2*x"}, kXY);
  typename F::List* first = L;
  typename F::List* K = linear_basis<F>(L);
  EXPECT_EQ(K, first);
  EXPECT_EQ(s.bases(K, false), s.bases(s.list({"x", "y"}, kXY), false));
  qov::fam::kill_all_list<F>(K);
}

TYPED_TEST(ShapeFormTest, PropertyLinearBasisIsTheReducedRowEchelonForm) {
  using F = TypeParam;
  const std::uint64_t seed = 7;
  std::printf("linear bases seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  constexpr std::uint32_t n = 4;
  for (int round = 0; round < 15; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SugarSession<F> s(n, std::is_same_v<F, DrldrlGfc> ? 2 : n, FrontCase<F>::one_prime());
    const std::uint64_t p = s.domain().fields()[0].p;
    qov_test::DenseMatrix rows;
    std::vector<typename F::Node*> members;
    const int count = 1 + static_cast<int>(rng() % 6);
    for (int r = 0; r < count; ++r) {
      std::vector<std::uint64_t> row(n + 1, 0);
      for (auto& a : row)
        a = rng() % 3 == 0 ? 0 : rng() % p;
      if (!rows.empty() && rng() % 3 == 0) // a combination of the rows before
        for (std::uint32_t k = 0; k <= n; ++k)
          row[k] = (rows[0][k] * 3 + rows.back()[k]) % p;
      std::vector<ModelTerm> t;
      for (std::uint32_t k = 0; k <= n; ++k) {
        ref::Exps e(n, 0);
        if (k < n)
          e[k] = 1;
        t.emplace_back(e, Residues{row[k]});
      }
      typename F::Node* f = build<F>(s.domain(), t);
      if (!f)
        continue;
      rows.push_back(row);
      members.push_back(f);
    }
    typename F::List* L = nullptr;
    for (std::size_t k = members.size(); k-- > 0;)
      L = qov::fam::cons<F>(members[k], L);
    typename F::List* K = linear_basis<F>(L);
    std::set<std::vector<std::uint64_t>> want;
    for (const auto& row : qov_test::reduced_row_echelon(rows, p))
      want.insert(row);
    std::set<std::vector<std::uint64_t>> got;
    for (typename F::List* c = K; c; c = c->next) {
      std::vector<std::uint64_t> row(n + 1, 0);
      const ref::ResiduePolys member = ref_of(s, c->element);
      for (const auto& [e, a] : member[0].terms) {
        std::uint32_t k = n;
        for (std::uint32_t i = 0; i < n; ++i)
          if (e[i] == 1)
            k = i;
        row[k] = a;
      }
      got.insert(row);
    }
    EXPECT_EQ(got, want);
    qov::fam::kill_all_list<F>(K);
  }
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  EXPECT_EQ(linear_basis<F>(nullptr), nullptr);
}

// ---- multiplication matrix ----

/// The matrix of multiplication by the last first-block variable against the reference: row k,
/// column j holds the coefficient of E_j in NF(E_k·x_v) modulo G, reduced modulo H.
template <class F>
void expect_matrix(const SugarSession<F>& s, const typename F::List* G, const typename F::List* H,
                   const typename F::ListList* M, std::uint32_t size) {
  const ref::Zp& K = s.domain().fields()[0];
  const ref::Order o = s.domain().order();
  const std::uint32_t n = s.domain().nvars();
  const std::uint32_t b1 = std::is_same_v<F, DrldrlGfc> ? s.domain().b1() : n;
  const ZpBasis g = s.bases(G, false)[0];
  const ZpBasis h = H ? s.bases(H, false)[0] : ZpBasis{};
  // The staircase: first-block monomials divisible by no leading monomial, from the matrix rows'
  // count and the staircase routine itself.
  typename F::Node* E = qov::fam::escalier_block1<F>(const_cast<typename F::List*>(G));
  std::vector<ref::Exps> stairs;
  for (typename F::Node* e = E; e; e = e->next)
    stairs.push_back(exponents_of<F>(e->exp()));
  Terms<F>::give_chain(E);
  ASSERT_EQ(stairs.size(), size);
  ASSERT_GT(size, 0u);
  for (const ref::Exps& e : stairs)
    for (const auto& lead : g)
      EXPECT_FALSE(ref::divides(lead.terms[0].first, e));
  ASSERT_EQ(qov::fam::ListListPool<F>::size(M), size);
  for (std::uint32_t r = 0; r < size; ++r, M = M->next) {
    ref::Exps u = stairs[r];
    ++u[b1 - 1];
    const auto nf = ref::normal_form(K, o, ref::from_terms(K, o, {{u, 1}}), g);
    std::vector<std::vector<std::pair<ref::Exps, ref::Zp::Elem>>> columns(size);
    for (const auto& [e, a] : nf.terms) {
      ref::Exps first(e.begin(), e.begin() + b1), rest = e;
      first.resize(n, 0);
      std::fill(rest.begin(), rest.begin() + b1, 0);
      std::size_t j = 0;
      while (j < size && stairs[j] != first)
        ++j;
      ASSERT_LT(j, size) << "a normal form outside the staircase";
      columns[j].emplace_back(rest, a);
    }
    ASSERT_EQ(qov::fam::ListPool<F>::size(M->element), size);
    const typename F::List* entry = M->element;
    for (std::uint32_t j = 0; j < size; ++j, entry = entry->next) {
      const auto want = ref::normal_form(K, o, ref::from_terms(K, o, columns[j]), h);
      EXPECT_EQ(entry->element ? ref_of(s, entry->element)[0] : ref::Poly<ref::Zp>{}, want)
          << "row " << r << " column " << j;
    }
  }
}

TYPED_TEST(ShapeFormTest, PropertyMultiplicationMatrixAgainstReferenceNormalForms) {
  using F = TypeParam;
  const std::uint64_t seed = 99;
  std::printf("multiplication matrix seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool two_blocks = std::is_same_v<F, DrldrlGfc>;
    SugarSession<F> s(3, two_blocks ? 2 : 3, FrontCase<F>::one_prime());
    // A zero-dimensional system: y of degree 2 alone, quadrics in x1, x2 over it.
    const std::vector<std::string> v = {"x1", "x2", "y"};
    std::vector<std::string> texts = {"y^2-3*y+1"};
    for (const char* lead : {"x1^2", "x2^2"})
      texts.push_back(std::string(lead) + "+" + std::to_string(1 + rng() % 9) + "*x1*y+" +
                      std::to_string(1 + rng() % 9) + "*x2+" + std::to_string(rng() % 9));
    typename F::List* G = reduced_basis_of(s, [&] {
      std::vector<ref::IntPoly> sys;
      for (const std::string& t : texts)
        sys.push_back(ref::parse_poly(t, v));
      return sys;
    }());
    // In two blocks the matrix is over the members with a first-block leading monomial, its
    // entries reduced by the others.
    typename F::List* H = nullptr;
    if (two_blocks) {
      typename F::List* first = nullptr;
      for (typename F::List* c = G; c; c = c->next) {
        const ref::Exps e = exponents_of<F>(c->element->exp());
        typename F::List*& to = e[0] + e[1] > 0 ? first : H;
        to = qov::fam::cons<F>(c->element, to);
      }
      qov::fam::ListPool<F>::give_chain(G);
      G = first;
      ASSERT_NE(H, nullptr);
    }
    for (const int lazy : {0, 1}) {
      const FlagScope mode(want_nf_lazy, lazy);
      std::uint32_t size = 0;
      RunText text;
      typename F::ListList* M = construct_Matrix(G, H, size);
      EXPECT_EQ(text.log().rfind("#C Escalier ", 0), 0u) << text.log();
      expect_matrix<F>(s, G, H, M, size);
      qov::fam::kill_all_list_list<F>(M);
    }
    qov::fam::kill_all_list<F>(G);
    qov::fam::kill_all_list<F>(H);
  }
}

TYPED_TEST(ShapeFormTest, MultiplicationMatrixZeroRows) {
  using F = TypeParam;
  // x·y and y^2 lie in the ideal: their rows are zero; y is standard: its row is e_y.
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  typename F::List* G = s.list({"x^2", "x*y", "y^2"}, kXY);
  std::uint32_t size = 0;
  RunText text;
  typename F::ListList* M = construct_Matrix(G, nullptr, size);
  ASSERT_EQ(size, 3u);
  expect_matrix<F>(s, G, nullptr, M, size);
  std::uint32_t nonzero = 0;
  for (typename F::ListList* r = M; r; r = r->next)
    for (typename F::List* e = r->element; e; e = e->next)
      nonzero += e->element ? 1 : 0;
  EXPECT_EQ(nonzero, 1u);
  qov::fam::kill_all_list_list<F>(M);
  qov::fam::kill_all_list<F>(G);
}

// ---- Horner scheme, square-free part ----

TYPED_TEST(ShapeFormTest, HornerSchemeModuloAUnivariatePolynomial) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  const std::uint64_t p = s.domain().fields()[0].p;
  const UniMod U{p};
  // Q = x^3 - 2x + 5 (monic), R = -Q; Z = 3x^2 + x + 4 from the Horner list [3, 1, 4].
  const Coeffs Q = {5, p - 2, 0, 1};
  const Coeffs Z = {4, 1, 3};
  typename F::Node* R = poly(s, "-x^3+2*x-5", kXY);
  typename F::List* L = s.list({"3", "1", "4"}, kXY);
  for (const char* text : {"1", "x", "x^2+7", "0"}) {
    SCOPED_TRACE(text);
    typename F::Node* P = poly(s, text, kXY);
    const ref::ResiduePolys before = ref_of(s, P);
    typename F::Coef::Value m = make_coef<F>(7);
    typename F::Node* r = multZ(P, R, nullptr, L, m);
    EXPECT_EQ(residues_of<F>(m), residues_of<F>(make_coef<F>(7))) << "m untouched without N";
    EXPECT_EQ(ref_of(s, P), before);
    const Coeffs want = U.rem(U.mul(univariate(before[0], 0), Z), Q);
    EXPECT_EQ(univariate(ref_of(s, r)[0], 0), want);
    Terms<F>::give_chain(r);
    // With N: the normal form by [N] after the Horner steps, the multiplier 1.
    typename F::Node* N = poly(s, "x^2+1", kXY);
    r = multZ(P, R, N, L, m);
    EXPECT_TRUE(is_unit_one<F>(m));
    EXPECT_EQ(univariate(ref_of(s, r)[0], 0), U.rem(want, {1, 0, 1}));
    for (typename F::Node* t : {r, N, P})
      Terms<F>::give_chain(t);
  }
  // The progress marks under -pipe2: [0], one per Horner step, the member count.
  const FlagScope pipe(want_pipe2, 1);
  RunText text;
  typename F::Coef::Value m{};
  typename F::Node* one = poly(s, "1", kXY);
  Terms<F>::give_chain(multZ(one, R, nullptr, L, m));
  EXPECT_EQ(text.err(), "[0][1][2][3]\n");
  Terms<F>::give_chain(one);
  Terms<F>::give_chain(R);
  qov::fam::kill_all_list<F>(L);
}

TYPED_TEST(ShapeFormTest, SquareFreePart) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  struct Case {
    const char* f;
    const char* want;
  };
  for (const Case& c : std::vector<Case>{{"x^3-4*x^2+5*x-2", "x^2-3*x+2"}, // (x-1)^2 (x-2)
                                         {"x^2-3*x+2", "x^2-3*x+2"},
                                         {"2*x^4", "2*x"}}) {
    SCOPED_TRACE(c.f);
    typename F::List* L = s.list({c.f}, kXY);
    typename F::List* r = squarefree(L);
    ASSERT_EQ(qov::fam::ListPool<F>::size(r), 1u);
    EXPECT_EQ(ref_of(s, r->element), ref_of(s, c.want, kXY));
    EXPECT_EQ(s.bases(L, false), s.bases(s.list({c.f}, kXY), false));
    qov::fam::kill_all_list<F>(r);
    qov::fam::kill_all_list<F>(L);
  }
}

// ---- fatal cases ----

TYPED_TEST(ShapeFormDeathTest, FatalCases) {
  using F = TypeParam;
  SugarSession<F> s(2, 1, FrontCase<F>::one_prime());
  typename F::Node* t = poly(s, "x^2*y", kXY);
  typename F::Node* last = nullptr;
  QOV_EXPECT_WZ_FATAL((void)diff_divis_mon(t, 1, 0, last), "Not implemented i>j in diff_divis_mon");
  QOV_EXPECT_WZ_FATAL((void)squarefree(s.list({"x^2+y"}, kXY)), "Cas pas prevu dans SquareFree !");
  QOV_EXPECT_WZ_FATAL((void)squarefree(static_cast<typename F::List*>(nullptr)),
                      "Cas pas prevu dans SquareFree !");
  typename F::Coef::Value m{};
  for (typename F::List* short_list : {s.list({"3"}, kXY), static_cast<typename F::List*>(nullptr)})
    QOV_EXPECT_WZ_FATAL((void)multZ(t, t, nullptr, short_list, m),
                        "multZ needs at least two Horner coefficients");
  // The derivative by the last user variable is zero when the front end added a variable in
  // front: y is then the added one, and f does not hold x.
  typename F::List* L = s.list({"x^3-2*y^2-1", "y^3-y-1"}, kXY);
  std::uint32_t& extra =
      std::is_same_v<F, BigDexpVgf> ? extra_nb_vars_BigDexp : extra_nb_vars_DRLDRL;
  QOV_EXPECT_WZ_FATAL(
      {
        extra = 1;
        (void)GSL_form(&L);
      },
      "The derivative should not be 0!");
  if constexpr (std::is_same_v<F, BigDexpVgf>) {
    typename F::List* Lint = s.list({"x^3-2*y^2-1", "y^3-y-1"}, kXY);
    QOV_EXPECT_WZ_FATAL((void)GSL_unform(Lint), "inverse_decomp_step1_DMP__BigDexp__VGF not done");
  }
  // A form whose univariate member is not square-free cannot be undone.
  typename F::List* square = s.list({"x^3-y", "y^3-2*y^2+y"}, kXY);
  QOV_EXPECT_WZ_FATAL((void)qov::shape::gsl_unform<F>(square, ReferenceInverse<F>{&s}),
                      "not invertible");
}

// ---- the lazy rows of the multiplication matrix ----

/// G (a Groebner basis) with each member that some other member's leading monomial sorts below
/// replaced by member + c·other for the first such other: the same ideal and leading monomials,
/// so still a Groebner basis, but no longer reduced (lm(other) now lies in a tail).
template <class F> void spoil_tails(typename F::List* G, std::mt19937_64& rng) {
  for (typename F::List* a = G; a; a = a->next)
    for (typename F::List* b = G; b; b = b->next)
      if (a != b && qov::fam::term_order<F>(a->element, b->element) < 0) {
        const typename F::Coef::Value c = make_coef<F>(1 + rng() % 7);
        a->element = qov::fam::add_dd<F>(a->element, qov::fam::copy_scal<F>(c, b->element));
        break;
      }
}

/// The matrix of G (and H) in the plain and the lazy mode, each against the reference.
template <class F>
void expect_both_matrices(const SugarSession<F>& s, typename F::List* G, typename F::List* H) {
  for (const int lazy : {0, 1}) {
    SCOPED_TRACE(lazy ? "lazy" : "plain");
    const FlagScope mode(want_nf_lazy, lazy);
    std::uint32_t size = 0;
    RunText text;
    typename F::ListList* M = construct_Matrix(G, H, size);
    expect_matrix<F>(s, G, H, M, size);
    qov::fam::kill_all_list_list<F>(M);
  }
}

// The lazy mode takes the row of s·x_v from the member led by s·x_v: a monomial member gives a
// zero row, a member whose tail is not reduced is reduced first, so both modes give the
// reference matrix (once the lazy one ended with "exponent ... not found" and "bug").
TYPED_TEST(ShapeFormTest, LazyMatrixOnMonomialMembersAndTailsNotReduced) {
  using F = TypeParam;
  {
    SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
    for (const std::vector<std::string>& basis : {std::vector<std::string>{"x^2", "x*y", "y^2"},
                                                  {"x^2+x*y", "x*y+3*y^2", "y^2"},
                                                  {"x-50*y", "y^2+x-50*y-4"},
                                                  {"x^2-1", "y"}}) {
      SCOPED_TRACE(basis[0]);
      typename F::List* G = s.list(basis, kXY);
      expect_both_matrices<F>(s, G, nullptr);
      qov::fam::kill_all_list<F>(G);
    }
  }
  const std::uint64_t seed = 7;
  std::printf("lazy matrix seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SugarSession<F> s(3, 3, FrontCase<F>::one_prime());
    // A zero-dimensional system with quadrics in every variable.
    const std::vector<std::string> v = {"x1", "x2", "y"};
    std::vector<ref::IntPoly> sys;
    for (const char* lead : {"x1^2", "x2^2", "y^2"})
      sys.push_back(ref::parse_poly(std::string(lead) + "+" + std::to_string(1 + rng() % 9) +
                                        "*x1*x2+" + std::to_string(1 + rng() % 9) + "*x2*y+" +
                                        std::to_string(rng() % 9) + "*x1+" +
                                        std::to_string(rng() % 9),
                                    v));
    typename F::List* G = reduced_basis_of(s, sys);
    spoil_tails<F>(G, rng);
    expect_both_matrices<F>(s, G, nullptr);
    qov::fam::kill_all_list<F>(G);
  }
}

// A basis that is not zero-dimensional in the first block has no finite staircase to build the
// matrix on: fatal, with the staircase's words, where it answered the empty matrix after an
// error line.
TYPED_TEST(ShapeFormDeathTest, MatrixOfABasisThatIsNotZeroDimensional) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  for (const std::vector<std::string>& basis :
       {std::vector<std::string>{"y-3"}, {"x^2-2"}, {"x*y-1"}}) {
    SCOPED_TRACE(basis[0]);
    std::uint32_t size = 0;
    QOV_EXPECT_WZ_FATAL((void)construct_Matrix(s.list(basis, kXY), nullptr, size),
                        std::string("Not a zero-dimensional basis in escalier_block1_") +
                            F::kNames.family);
  }
}

// ---- the matrix of a two-block basis written whole ----

// Point sets in two blocks, x_1..x_b over y, and their ideals worked out here by linear algebra
// on the points' values, apart from the code under test.

using Point = std::vector<std::uint64_t>; ///< x_1..x_b, then y

/// The value of the monomial e at the point.
std::uint64_t value_at(const ref::Zp& K, const ref::Exps& e, const Point& P) {
  std::uint64_t v = 1;
  for (std::size_t i = 0; i < e.size(); ++i)
    for (int k = 0; k < e[i]; ++k)
      v = K.mul(v, P[i]);
  return v;
}

/// The reduced basis of the ideal of the points (distinct) for the order of two blocks, the b
/// first variables before y, and its standard monomials, by the points' values: the monomials go
/// by in increasing order, and each one that no leading monomial found divides is either
/// independent of the standard ones before it at the points (standard) or, with its dependence,
/// a basis member.
struct PointIdeal {
  std::vector<ref::Exps> standard;
  std::vector<ref::Poly<ref::Zp>> basis;
};
PointIdeal point_ideal(const ref::Zp& K, std::uint32_t b, const std::vector<Point>& points) {
  const std::uint32_t n = b + 1;
  const ref::Order order{static_cast<int>(n), static_cast<int>(b)};
  PointIdeal out;
  // Echelon rows of the standard monomials' values, each with its combination of them.
  struct Row {
    std::vector<std::uint64_t> values, combination;
    std::size_t pivot;
  };
  std::vector<Row> rows;
  // a -= c·b, values and combination (b's combination is not longer than a's).
  auto subtract = [&](Row& a, std::uint64_t c, const Row& b) {
    for (std::size_t j = 0; c != 0 && j < a.values.size(); ++j)
      a.values[j] = K.sub(a.values[j], K.mul(c, b.values[j]));
    for (std::size_t j = 0; c != 0 && j < b.combination.size(); ++j)
      a.combination[j] = K.sub(a.combination[j], K.mul(c, b.combination[j]));
  };
  auto led = [&](const ref::Exps& e) {
    for (const auto& g : out.basis)
      if (ref::divides(g.terms[0].first, e))
        return true;
    return false;
  };
  for (int d = 0;; ++d) {
    // The first-block monomials of degree d in increasing order.
    std::vector<ref::Exps> xs;
    ref::Exps e(n, 0);
    std::function<void(std::uint32_t, int)> fill = [&](std::uint32_t i, int left) {
      if (i + 1 == b) {
        e[i] = left;
        xs.push_back(e);
        return;
      }
      for (int k = 0; k <= left; ++k) {
        e[i] = k;
        fill(i + 1, left - k);
      }
    };
    fill(0, d);
    std::sort(xs.begin(), xs.end(),
              [&](const ref::Exps& a, const ref::Exps& c) { return order.greater(c, a); });
    bool all_led = true;
    for (ref::Exps t : xs) {
      all_led = all_led && led(t);
      for (t[b] = 0; !led(t); ++t[b]) {
        Row r{{}, std::vector<std::uint64_t>(out.standard.size() + 1, 0), 0};
        for (const Point& P : points)
          r.values.push_back(value_at(K, t, P));
        r.combination.back() = 1;
        for (const Row& q : rows)
          subtract(r, r.values[q.pivot], q);
        std::size_t pivot = 0;
        while (pivot < r.values.size() && r.values[pivot] == 0)
          ++pivot;
        if (pivot == r.values.size()) {
          // t plus the combination of the standard monomials vanishes at every point.
          std::vector<std::pair<ref::Exps, ref::Zp::Elem>> terms{{t, 1}};
          for (std::size_t j = 0; j < out.standard.size(); ++j)
            terms.emplace_back(out.standard[j], r.combination[j]);
          out.basis.push_back(ref::from_terms(K, order, terms));
          break;
        }
        const std::uint64_t inverse = K.inv(r.values[pivot]);
        for (auto& v : r.values)
          v = K.mul(v, inverse);
        for (auto& v : r.combination)
          v = K.mul(v, inverse);
        r.pivot = pivot;
        for (Row& q : rows) {
          q.combination.resize(r.combination.size(), 0);
          subtract(q, q.values[pivot], r);
        }
        rows.push_back(std::move(r));
        out.standard.push_back(t);
      }
    }
    if (all_led)
      return out;
  }
}

/// The value of a polynomial of the second block alone at y = c.
std::uint64_t value_at_y(const ref::Zp& K, const ref::Poly<ref::Zp>& f, std::uint64_t c) {
  std::uint64_t v = 0;
  for (const auto& [e, a] : f.terms) {
    for (std::size_t i = 0; i + 1 < e.size(); ++i)
      EXPECT_EQ(e[i], 0) << "an entry in the first block's variables";
    std::uint64_t m = a;
    for (int k = 0; k < e.back(); ++k)
      m = K.mul(m, c);
    v = K.add(v, m);
  }
  return v;
}

/// The members of a reference basis as integer polynomials, in decreasing order of their leading
/// monomials, as the server prints a basis.
std::vector<ref::IntPoly> int_polys(const std::vector<ref::Poly<ref::Zp>>& basis,
                                    const ref::Order& order) {
  std::vector<ref::Poly<ref::Zp>> sorted = basis;
  std::sort(sorted.begin(), sorted.end(), [&](const auto& f, const auto& g) {
    return order.greater(f.terms[0].first, g.terms[0].first);
  });
  std::vector<ref::IntPoly> out;
  for (const auto& f : sorted) {
    ref::IntPoly g;
    for (const auto& [e, a] : f.terms)
      g.terms.emplace_back(e, mpz_class(static_cast<unsigned long>(a)));
    out.push_back(g);
  }
  return out;
}

/// The members of a reference basis in the second block alone (y is the last variable).
std::vector<ref::Poly<ref::Zp>> second_block_members(const std::vector<ref::Poly<ref::Zp>>& basis,
                                                     bool in) {
  std::vector<ref::Poly<ref::Zp>> out;
  for (const auto& g : basis) {
    const ref::Exps& e = g.terms[0].first;
    if ((std::count(e.begin(), e.end() - 1, 0) == static_cast<long>(e.size() - 1)) == in)
      out.push_back(g);
  }
  return out;
}

/// A matrix as reference polynomials, row by row.
using RefMatrix = std::vector<std::vector<ref::Poly<ref::Zp>>>;
RefMatrix ref_matrix(const SugarSession<DrldrlGfc>& s, const DrldrlGfc::ListList* M) {
  RefMatrix out;
  for (; M; M = M->next) {
    out.emplace_back();
    for (const DrldrlGfc::List* e = M->element; e; e = e->next)
      out.back().push_back(e->element ? ref_of(s, e->element)[0] : ref::Poly<ref::Zp>{});
  }
  return out;
}

/// The matrix of G and H on both roads (they must agree), and the staircase of its rows.
struct TwoBlockMatrix {
  RefMatrix rows;
  std::vector<ref::Exps> staircase;
};
TwoBlockMatrix two_block_matrix(const SugarSession<DrldrlGfc>& s,
                                const std::vector<ref::IntPoly>& G,
                                const std::vector<ref::IntPoly>& H) {
  using F = DrldrlGfc;
  TwoBlockMatrix out;
  for (const int lazy : {0, 1}) {
    SCOPED_TRACE(lazy ? "lazy" : "plain");
    const FlagScope mode(want_nf_lazy, lazy);
    typename F::List* g = s.list(G);
    typename F::List* h = s.list(H);
    std::uint32_t size = 0;
    RunText text;
    typename F::ListList* M = construct_Matrix(g, h, size);
    const RefMatrix rows = ref_matrix(s, M);
    EXPECT_EQ(rows.size(), size);
    if (lazy) {
      EXPECT_EQ(rows, out.rows) << "the lazy road's matrix";
    }
    out.rows = rows;
    EXPECT_EQ(text.log().rfind("#C Escalier ", 0), 0u) << text.log();
    qov::fam::kill_all_list_list<F>(M);
    qov::fam::kill_all_list<F>(g);
    qov::fam::kill_all_list<F>(h);
  }
  // The staircase in the rows' order, from the members led in the first block.
  std::vector<ref::IntPoly> led_in_first;
  for (const ref::IntPoly& g : G)
    if (std::any_of(g.terms[0].first.begin(), g.terms[0].first.end() - 1,
                    [](int e) { return e != 0; }))
      led_in_first.push_back(g);
  typename F::List* g = s.list(led_in_first);
  typename F::Node* E = qov::fam::escalier_block1<F>(g);
  for (const typename F::Node* e = E; e; e = e->next)
    out.staircase.push_back(exponents_of<F>(e->exp()));
  Terms<F>::give_chain(E);
  qov::fam::kill_all_list<F>(g);
  return out;
}

class TwoBlockMatrixTest : public ShapeFormTest<DrldrlGfc> {};
class TwoBlockMatrixDeathTest : public ShapeFormTest<DrldrlGfc> {};

const char* const kVaryingStaircase =
    "The multiplication matrix needs a first-block staircase that is the same over every point "
    "of the second block";

// Random point sets of one or two first-block variables over y: their reduced basis, written
// whole as the server prints it, gives the matrix of its first-block members alone, on both
// roads; at each y = c of the points that matrix multiplies the values of the staircase at every
// point over c by x_b there. Where the staircase of some y differs (fewer points over it, or
// points in a line), the basis is refused.
TEST_F(TwoBlockMatrixDeathTest, RandomPointSetsAgainstTheirValues) {
  const std::uint64_t seed = 2026;
  std::printf("two-block point sets seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  int answered = 0, refused = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::uint32_t b = 1 + round % 2;
    SugarSession<DrldrlGfc> s(b + 1, b, FrontCase<DrldrlGfc>::one_prime());
    const ref::Zp& K = s.domain().fields()[0];
    const ref::Order order = s.domain().order();
    // 1 to 3 values of y, 1 to 4 points over each; often as many over each; in two variables,
    // sometimes points over one y on a line x_2 = constant.
    const std::uint32_t ys = 1 + static_cast<std::uint32_t>(rng() % 3);
    const bool same_count = rng() % 3 != 0;
    const std::uint32_t count = 1 + static_cast<std::uint32_t>(rng() % 4);
    std::vector<Point> points;
    std::vector<std::vector<Point>> fibres;
    std::set<std::uint64_t> used_y;
    for (std::uint32_t j = 0; j < ys; ++j) {
      std::uint64_t c = rng() % K.p;
      while (!used_y.insert(c).second)
        c = rng() % K.p;
      const std::uint32_t k = same_count ? count : 1 + static_cast<std::uint32_t>(rng() % 4);
      const bool line = b == 2 && k > 1 && rng() % 4 == 0;
      fibres.emplace_back();
      std::set<Point> seen;
      while (fibres.back().size() < k) {
        Point P;
        for (std::uint32_t i = 0; i < b; ++i)
          P.push_back(rng() % K.p);
        if (line)
          P[1] = 7;
        P.push_back(c);
        if (seen.insert(P).second)
          fibres.back().push_back(P);
      }
      points.insert(points.end(), fibres.back().begin(), fibres.back().end());
    }
    const PointIdeal ideal = point_ideal(K, b, points);
    // The staircase over each y, from the fibre's own ideal.
    std::set<std::vector<ref::Exps>> staircases;
    for (const auto& fibre : fibres) {
      std::vector<ref::Exps> st = point_ideal(K, b, fibre).standard;
      std::sort(st.begin(), st.end());
      staircases.insert(st);
    }
    const std::vector<ref::IntPoly> whole = int_polys(ideal.basis, order);
    const std::vector<ref::IntPoly> first =
        int_polys(second_block_members(ideal.basis, false), order);
    const std::vector<ref::IntPoly> second =
        int_polys(second_block_members(ideal.basis, true), order);
    if (staircases.size() > 1) {
      ++refused;
      for (const int lazy : {0, 1}) {
        std::uint32_t size = 0;
        QOV_EXPECT_WZ_FATAL(
            {
              want_nf_lazy = lazy;
              (void)construct_Matrix(s.list(whole), s.list(second), size);
            },
            kVaryingStaircase);
      }
      continue;
    }
    ++answered;
    const TwoBlockMatrix got = two_block_matrix(s, whole, second);
    EXPECT_EQ(got.rows, two_block_matrix(s, first, second).rows) << "first-block members alone";
    std::vector<ref::Exps> st = got.staircase;
    std::sort(st.begin(), st.end());
    ASSERT_EQ(st, *staircases.begin());
    for (const auto& fibre : fibres)
      for (const Point& P : fibre)
        for (std::size_t r = 0; r < got.rows.size(); ++r) {
          std::uint64_t sum = 0;
          for (std::size_t j = 0; j < got.staircase.size(); ++j)
            sum = K.add(
                sum, K.mul(value_at_y(K, got.rows[r][j], P[b]), value_at(K, got.staircase[j], P)));
          EXPECT_EQ(sum, K.mul(value_at(K, got.staircase[r], P), P[b - 1]))
              << "row " << r << " at a point over " << P[b];
        }
  }
  EXPECT_GT(answered, 0);
  EXPECT_GT(refused, 0);
}

std::vector<ref::IntPoly> int_polys(const std::vector<std::string>& texts) {
  std::vector<ref::IntPoly> out;
  for (const std::string& t : texts)
    out.push_back(ref::parse_poly(t, kXY));
  return out;
}

// The basis written whole, its members in y alone anywhere in the list, gives the matrix of its
// members led by x (once the empty staircase of the unit ideal): worked by hand, on both roads.
// A constant member still makes the unit ideal's empty matrix.
TEST_F(TwoBlockMatrixTest, WholeBasisGivesTheMatrixOfItsFirstBlockMembers) {
  SugarSession<DrldrlGfc> s(2, 1, FrontCase<DrldrlGfc>::one_prime());
  auto r = [&](const char* text) { return ref_of(s, text, kXY)[0]; };
  struct Case {
    std::vector<std::string> whole, first, second;
    RefMatrix want;
  };
  const std::vector<Case> cases = {
      // x·x = y.
      {{"x^2-y", "y^2-2"}, {"x^2-y"}, {"y^2-2"}, {{r("0"), r("1")}, {r("y"), r("0")}}},
      {{"y^2-2", "x^2-y"}, {"x^2-y"}, {"y^2-2"}, {{r("0"), r("1")}, {r("y"), r("0")}}},
      // A member in y alone that the second list reduces to zero without holding it.
      {{"x^2-y", "y^3-2*y", "y^2-2"}, {"x^2-y"}, {"y^2-2"}, {{r("0"), r("1")}, {r("y"), r("0")}}},
      // x·x = 3x - y.
      {{"x^2-3*x+y", "y^2-1"}, {"x^2-3*x+y"}, {"y^2-1"}, {{r("0"), r("1")}, {r("-y"), r("3")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whole[0] + ", " + c.whole[1]);
    const TwoBlockMatrix whole = two_block_matrix(s, int_polys(c.whole), int_polys(c.second));
    EXPECT_EQ(whole.rows, c.want);
    EXPECT_EQ(whole.staircase, (std::vector<ref::Exps>{{0, 0}, {1, 0}}));
    EXPECT_EQ(whole.rows, two_block_matrix(s, int_polys(c.first), int_polys(c.second)).rows);
  }
  for (const std::vector<std::string>& unit :
       {std::vector<std::string>{"x^2-y", "1"}, {"y^2-2", "3"}}) {
    typename DrldrlGfc::List* g = s.list(int_polys(unit));
    std::uint32_t size = 7;
    RunText text;
    EXPECT_EQ(construct_Matrix(g, nullptr, size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(text.log(), "#C Escalier 0\n");
    qov::fam::kill_all_list<DrldrlGfc>(g);
  }
}

// A member in y alone that the second list does not reduce to zero is named and refused; so is
// a basis whose staircase over some y differs: x*y + 3x, led by x*y, leaves x standard over
// y = -3 only. Neither writes anything first (once the empty matrix, or "#C Escalier 1" and
// "bug").
TEST_F(TwoBlockMatrixDeathTest, RefusedBeforeAnythingIsWritten) {
  for (const std::vector<std::string>& second : {std::vector<std::string>{}, {"y^2-3"}, {"y-2"}}) {
    SugarSession<DrldrlGfc> s(2, 1, FrontCase<DrldrlGfc>::one_prime());
    std::uint32_t size = 0;
    QOV_EXPECT_WZ_FATAL((void)construct_Matrix(s.list(int_polys({"x^2-y", "y^2-2"})),
                                               s.list(int_polys(second)), size),
                        "^#error \\(fatal\\): The multiplication matrix takes a member of the "
                        "first list free of the first block's variables as part of the second "
                        "block's ideal, and the second list does not reduce [^ ]+ to zero");
  }
  SugarSession<DrldrlGfc> s(2, 1, {32003});
  for (const int lazy : {0, 1}) {
    std::uint32_t size = 0;
    QOV_EXPECT_WZ_FATAL(
        {
          want_nf_lazy = lazy;
          (void)construct_Matrix(s.list(int_polys({"x*y+3*x", "x^2-x+10668*y-1"})),
                                 s.list(int_polys({"y^2-9"})), size);
        },
        std::string("^#error \\(fatal\\): ") + kVaryingStaircase);
  }
}

} // namespace
} // namespace qov::test
