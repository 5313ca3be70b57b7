// The lexicographic family over residue vectors where it differs from the other families: the
// builders that keep the handle they are given against those that give every term a vector of
// its own, its construction and degree cases, and the paths the change of ordering and the
// library bridge take through it, in their order, against the reference polynomials per prime.
#include "tests/families/poly_model.h"
#include "tests/families/text_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qov::test {
namespace {

using I = qov::fam::BigLexpVgf;
using N = FamilyNames<I>;
using P = I::Node*;

/// The residue vectors of a polynomial's terms, in order.
std::vector<const std::uint32_t*> vectors_of(const I::Node* p) {
  std::vector<const std::uint32_t*> v;
  for (; p; p = p->next)
    v.push_back(p->coef.v);
  return v;
}

// A handle given to a builder is stored as given: the polynomials built from one handle share
// its residues, so a scaling of one is seen by the others.
TEST(LexHandles, BuildersStoreTheHandleTheyAreGiven) {
  ModelDomain<I> d(3, 1, {kLargestWordPrime, kSmallestWordPrime});
  const VGF c = make_coef<I>(Residues{5, 6});
  const auto x = monomial<I>({1, 0, 0});
  const auto z = monomial<I>({0, 0, 2});
  std::uint64_t words[1] = {};
  const std::uint16_t e16[3] = {0, 1, 0};
  std::memcpy(words, e16, sizeof e16);
  struct Case {
    const char* what;
    std::function<P()> build;
  };
  const Case cases[] = {
      {"Coerce_from_VGF_d", [&] { return N::Coerce_d(c); }},
      {"monom_(e, c)", [&] { return N::monom_(x.data(), c); }},
      {"monom_(e, c, p)", [&] { return N::monom_front(x.data(), c, nullptr); }},
      {"monom_(e1, e2, c)", [&] { return N::monom_product(x.data(), z.data(), c); }},
      {"monom_raw_(words, c)", [&] { return N::monom_raw_handle(words, c); }},
  };
  std::vector<P> built;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    P p = k.build();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->coef.v, c.v);
    EXPECT_EQ(p->next, nullptr);
    built.push_back(p);
  }
  EXPECT_EQ(exponents_of<I>(built[3]->exp()), (ref::Exps{1, 0, 2}));
  EXPECT_EQ(exponents_of<I>(built[4]->exp()), (ref::Exps{0, 1, 0}));
  (void)N::scal_(make_coef<I>(Residues{3, 3}), built[0]);
  for (const P p : built)
    EXPECT_EQ(residues_of<I>(p->coef), (Residues{15, 18}));
}

// Every copy, product by a term and constant builder gives each term a new vector: none is the
// source's, no two are alike, and the values are the operation's.
TEST(LexHandles, CopiesAndConstantsGiveEveryTermAVectorOfItsOwn) {
  ModelDomain<I> d(3, 1, {kLargestWordPrime, kSmallestWordPrime});
  const auto src_terms = terms(d, {{{2, 1, 0}, 3}, {{1, 0, 2}, 5}, {{0, 1, 0}, 7}, {{0, 0, 0}, 2}});
  P src = chain<I>(src_terms);
  const auto src_vectors = vectors_of(src);
  const VGF ones = make_coef<I>(Residues{1, 1});
  const VGF c = make_coef<I>(Residues{4, 9});
  const auto e = monomial<I>({0, 1, 1});
  auto all_ones = [&](P p) {
    for (; p; p = p->next)
      if (residues_of<I>(p->coef) != Residues{1, 1})
        return false;
    return true;
  };
  struct Case {
    const char* what;
    std::function<P()> build;
    std::function<bool(P)> values;
  };
  const Case cases[] = {
      {"copy_", [&] { return N::copy_(src); }, [&](P p) { return terms_of<I>(p) == src_terms; }},
      {"copy_scal_ by one", [&] { return N::copy_scal_(ones, src); },
       [&](P p) { return terms_of<I>(p) == src_terms; }},
      {"copy_scal_", [&] { return N::copy_scal_(c, src); },
       [&](P p) {
         return residues_of<I>(p->coef) == Residues{12, 27};
       }},
      {"copy_dec_", [&] { return N::copy_dec_(c, e.data(), src); },
       [&](P p) {
         return exponents_of<I>(p->exp()) == ref::Exps{2, 2, 1};
       }},
      {"coeff_(p, 1)", [&] { return N::coeff_i(src, 1); },
       [&](P p) { return length<I>(p) == 1 && I::Coef::is_one(p->coef); }},
      {"coeff_(p): by the leading monomial's first variable", [&] { return N::coeff_(src); },
       [&](P p) {
         return exponents_of<I>(p->exp()) == ref::Exps{0, 1, 0};
       }},
      {"skel_", [&] { return N::skel_(src); }, all_ones},
      {"rotate_", [&] { return N::rotate_(e.data(), src); }, all_ones},
      {"one_", [&] { return N::one_(); }, all_ones},
      {"escalier_block1_",
       [&] {
         return N::escalier_block1_(
             N::cons_List_(poly(d, {{{1, 0, 0}, 1}}),
                           N::cons_List_(poly(d, {{{0, 2, 0}, 1}}),
                                         N::cons_List_(poly(d, {{{0, 0, 2}, 1}}), nullptr))));
       },
       [&](P p) { return length<I>(p) == 4 && all_ones(p); }},
      {"content", [&] { return N::Coerce_d(N::content_p(src)); },
       [&](P p) {
         return residues_of<I>(p->coef) == Residues{d.fields()[0].inv(3), d.fields()[1].inv(3)};
       }},
      {"content of zero", [&] { return N::Coerce_d(N::content_p(nullptr)); }, all_ones},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    P p = k.build();
    ASSERT_NE(p, nullptr);
    const auto v = vectors_of(p);
    const std::set<const std::uint32_t*> distinct(v.begin(), v.end());
    EXPECT_EQ(distinct.size(), v.size());
    for (const std::uint32_t* a : v)
      EXPECT_EQ(std::count(src_vectors.begin(), src_vectors.end(), a), 0);
    EXPECT_TRUE(k.values(p));
    // What the copy owns it may rewrite: the source does not change.
    (void)N::scal_(make_coef<I>(Residues{2, 2}), p);
    EXPECT_EQ(terms_of<I>(src), src_terms);
  }
  // The sample systems and the random copy: every term of every polynomial owns its vector.
  std::vector<const std::uint32_t*> all;
  for (I::List* l : {N::cyclic_List_(3, 0), N::katsura_List_(3, 0), N::exemple_binaire_List_(2, 0),
                     N::cons_List_(N::random_(0, src), nullptr)})
    for (; l; l = l->next) {
      ASSERT_NE(l->element, nullptr);
      const auto v = vectors_of(l->element);
      all.insert(all.end(), v.begin(), v.end());
    }
  EXPECT_EQ(std::set<const std::uint32_t*>(all.begin(), all.end()).size(), all.size());
  for (const std::uint32_t* a : src_vectors)
    EXPECT_EQ(std::count(all.begin(), all.end(), a), 0);
  // copy_one_: a new head holding the leading term's values, the tail shared.
  P head = N::copy_one_(src);
  EXPECT_NE(head->coef.v, src->coef.v);
  EXPECT_EQ(residues_of<I>(head->coef), residues_of<I>(src->coef));
  EXPECT_EQ(head->next, src->next);
}

// The construction and degree cases of the family.
TEST(LexConstruction, RawBuildersDegreesEliminationAndStaircase) {
  {
    // One residue of three: the others are 0.
    ModelDomain<I> d(3, 1, prime_sets<I>()[2]);
    const std::uint16_t e[3] = {1, 0, 2};
    const std::uint32_t cs[1] = {123456};
    P t = N::monom_raw_residues(e, cs, 1);
    EXPECT_EQ(residues_of<I>(t->coef), (Residues{123456, 0, 0}));
    EXPECT_EQ(exponents_of<I>(t->exp()), (ref::Exps{1, 0, 2}));
  }
  ModelDomain<I> d(3, 1, {kLargestWordPrime, kSmallestWordPrime});
  // x^3 y^2 + z^7: the leading term's exponent sum, and the largest degree over the terms.
  P p = poly(d, {{{3, 2, 0}, 1}, {{0, 0, 7}, 1}});
  EXPECT_EQ(N::totalDegree_(p), 5u);
  EXPECT_EQ(N::totalDegree_p(p), 7u);
  EXPECT_EQ(N::Degree_(p), p->exp());
  // No block: every polynomial is eliminated, x0 + 1 included.
  EXPECT_TRUE(N::is_eliminated_(poly(d, {{{1, 0, 0}, 1}, {{0, 0, 0}, 1}})));
  EXPECT_TRUE(N::is_eliminated_(p));
  EXPECT_TRUE(N::is_eliminated_(nullptr));
  // The staircase of [x^2, y^2] in decreasing lexicographic order, x greater than y.
  P s = N::escalier_(N::cons_List_(
      poly(d, {{{2, 0, 0}, 1}}),
      N::cons_List_(poly(d, {{{0, 2, 0}, 1}}), N::cons_List_(poly(d, {{{0, 0, 1}, 1}}), nullptr))));
  std::vector<ref::Exps> got;
  for (; s; s = s->next)
    got.push_back(exponents_of<I>(s->exp()));
  EXPECT_EQ(got, (std::vector<ref::Exps>{{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
}

// The dense text by total degree: terms of one degree need not be neighbours in this order (the
// last one of a degree wins), and the length is the largest degree over the terms, not the
// leading term's.
TEST(LexConstruction, DenseTextByTotalDegree) {
  ModelDomain<I> d(2, 1, {kLargestWordPrime, kSmallestWordPrime});
  RedirectStream out(Fortran.stream);
  N::NTL_(poly(d, {{{1, 0}, 2}, {{0, 2}, 3}, {{0, 1}, 5}, {{0, 0}, 7}}));
  N::NTL_(poly(d, {{{1, 0}, 1}, {{0, 3}, 4}}));
  EXPECT_EQ(out.text(), "[ <7 7> <5 5> <3 3>]\n[ <0 0> <1 1> <0 0> <4 4>]\n");
}

// ---- the paths the system takes through the family ----

/// The plain (host) text of reference terms: "<r0 r1>" coefficients, units left out before a
/// monomial, factors joined by "*".
std::string plain_text(const std::vector<ModelTerm>& terms) {
  if (terms.empty())
    return "0";
  std::string s;
  for (const auto& [e, r] : terms) {
    if (!s.empty())
      s += "+";
    std::string coef = "<";
    for (std::size_t j = 0; j < r.size(); ++j)
      coef += (j ? " " : "") + std::to_string(r[j]);
    coef += ">";
    std::string monomial;
    for (std::size_t i = 0; i < e.size(); ++i)
      if (e[i] != 0)
        monomial += (monomial.empty() ? "" : "*") + ("x" + std::to_string(i)) +
                    (e[i] == 1 ? "" : "^" + std::to_string(e[i]));
    const bool unit = std::all_of(r.begin(), r.end(), [](std::uint64_t x) { return x == 1; });
    s += monomial.empty() ? coef : (unit ? "" : coef + "*") + monomial;
  }
  return s;
}

/// The terms of per-prime reference polynomials merged back into residue-vector terms (a
/// monomial absent modulo a prime has residue 0 there), in decreasing order.
std::vector<ModelTerm> merged(const ref::Order& o, const ref::ResiduePolys& r) {
  std::vector<ModelTerm> out;
  for (std::size_t j = 0; j < r.size(); ++j)
    for (const auto& [e, c] : r[j].terms) {
      auto it =
          std::find_if(out.begin(), out.end(), [&](const ModelTerm& t) { return t.first == e; });
      if (it == out.end()) {
        out.emplace_back(e, Residues(r.size(), 0));
        it = out.end() - 1;
      }
      it->second[j] = c;
    }
  std::sort(out.begin(), out.end(),
            [&](const ModelTerm& a, const ModelTerm& b) { return o.greater(a.first, b.first); });
  return out;
}

// The order of the change of ordering and the bridge: the family set up for the change of
// ordering, a shape basis built from residue arrays one residue at a time as the change of
// ordering assembles it (constants taken over, exponents set in the leading exponent vector,
// sums, the degree of each tail term checked while the later residues are written in place),
// products and sums of its polynomials, their printed forms, then the results emptied term by
// term into exponent and residue arrays.
TEST(LexReachedPaths, ChangeOfOrderingThenTheBridge) {
  const std::vector<std::uint32_t> primes{kSmallestWordPrime, kLargestWordPrime};
  TextScope<I> scope(3, primes);
  const std::vector<ref::Zp> ks{{primes[0]}, {primes[1]}};
  const ref::Order lex{3, 0, true};
  const std::uint32_t n = 3, main = n - 1, degree = 3;

  // The change of ordering sets the family's variables with (n, 0, 0); the term pool follows the
  // word count.
  N::set_(5, 0, 0);
  EXPECT_EQ(N::last_Objet_(), 2u);
  N::set_(n, 0, 0);
  EXPECT_EQ(N::last_Objet_(), 1u);

  std::mt19937_64 rng(20261218);
  // slots[v][i][k]: the coefficient of x_main^i in P_v modulo prime k (never 0).
  std::vector<std::vector<Residues>> slots(n, std::vector<Residues>(degree + 1));
  for (auto& v : slots)
    for (auto& s : v)
      for (const std::uint32_t p : primes)
        s.push_back(1 + rng() % (p - 1));

  auto Y = [](std::uint32_t e, std::uint32_t v, VGF c) {
    P p = N::Coerce_d(c);
    ranger_BigLexp(N::Degree_(p), e, v);
    return p;
  };
  // Residue 0 first: P_v = x_v (x_main^(degree+1) for the last variable) + sum c_i x_main^i.
  I::List* basis = nullptr;
  for (std::uint32_t v = 0; v < n; ++v) {
    P pv = Y(v == main ? degree + 1 : 1, v, make_coef<I>(Residues{1, 1}));
    for (std::uint32_t i = 0; i <= degree; ++i)
      pv = N::add_dd(Y(i, main, make_coef<I>(Residues{slots[v][i][0], 0})), pv);
    basis = N::cons_List_(pv, basis);
  }
  // The other residues, into the tail terms in place, each term's degree checked.
  for (std::size_t k = 1; k < primes.size(); ++k) {
    I::List* cell = basis;
    for (std::uint32_t v = n; v-- > 0; cell = N::rest_List_1(cell)) {
      P t = N::rest_1(N::first_List_(cell));
      for (std::uint32_t i = degree + 1; i-- > 0; t = t->next) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(N::totalDegree_(t), i);
        t->coef.v[k] = static_cast<std::uint32_t>(slots[v][i][k]);
      }
      EXPECT_EQ(t, nullptr);
    }
  }
  std::vector<ref::ResiduePolys> want(n);
  for (std::uint32_t v = 0; v < n; ++v) {
    std::vector<ModelTerm> t;
    ref::Exps lead(n, 0);
    lead[v] = v == main ? static_cast<int>(degree) + 1 : 1;
    t.emplace_back(lead, Residues{1, 1});
    for (std::uint32_t i = 0; i <= degree; ++i) {
      ref::Exps e(n, 0);
      e[main] = static_cast<int>(i);
      t.emplace_back(e, slots[v][i]);
    }
    want[v] = ref::split_residues(ks, lex, t);
  }
  auto polys = [&] {
    std::vector<P> out;
    for (I::List* c = basis; c; c = c->next)
      out.push_back(c->element);
    std::reverse(out.begin(), out.end()); // P_0, P_1, P_2
    return out;
  };
  for (std::uint32_t v = 0; v < n; ++v)
    EXPECT_EQ(ref::split_residues(ks, lex, terms_of<I>(polys()[v])), want[v]) << "P_" << v;

  // P_0 * P_1 + P_2; the copies leave the basis as it was.
  P product = N::mul_dd(N::copy_(polys()[0]), N::copy_(polys()[1]));
  P sum = N::add_dd(product, N::copy_(polys()[2]));
  ref::ResiduePolys expected;
  for (std::size_t k = 0; k < ks.size(); ++k)
    expected.push_back(
        ref::add(ks[k], lex, ref::mul(ks[k], lex, want[0][k], want[1][k]), want[2][k]));
  EXPECT_EQ(ref::split_residues(ks, lex, terms_of<I>(sum)), expected);
  for (std::uint32_t v = 0; v < n; ++v)
    EXPECT_EQ(ref::split_residues(ks, lex, terms_of<I>(polys()[v])), want[v]);

  // The printed forms: the host text against the reference's, the pretty list as the pretty form
  // of the same list built term by term from the reference.
  I::List* results = N::cons_List_(sum, N::reverse_List_(basis));
  std::vector<std::vector<ModelTerm>> want_terms{merged(lex, expected)};
  for (std::uint32_t v = 0; v < n; ++v)
    want_terms.push_back(merged(lex, want[v]));
  std::string text = "[";
  for (std::size_t r = 0; r < want_terms.size(); ++r)
    text += (r ? "," : "") + plain_text(want_terms[r]);
  {
    RedirectStream out(Fortran.stream);
    N::fortran_List_(results);
    EXPECT_EQ(out.text(), text + "]\n");
  }
  auto pretty = [](I::List* l) {
    RedirectStream out(log_output);
    N::pretty_List_(l);
    Pretty.flush();
    return out.text();
  };
  I::List* reference = nullptr;
  for (auto it = want_terms.rbegin(); it != want_terms.rend(); ++it)
    reference = N::cons_List_(chain<I>(*it), reference);
  const std::string printed = pretty(results);
  EXPECT_EQ(printed, pretty(reference));
  EXPECT_NE(printed.find('<'), std::string::npos);

  // The bridge: per polynomial its term count, then one extraction per term into the arrays.
  I::List* l = results;
  for (const auto& want_poly : want_terms) {
    ASSERT_NE(l, nullptr);
    const std::uint32_t count = N::size_first_List_(l);
    ASSERT_EQ(count, want_poly.size());
    std::vector<std::uint16_t> exps(std::size_t{count} * n);
    std::vector<std::vector<std::uint32_t>> residues(primes.size(),
                                                     std::vector<std::uint32_t>(count));
    for (std::uint32_t t = 0; t < count; ++t) {
      std::uint32_t* c = nullptr;
      N::extract_raw_first_List_multi(l, &exps[std::size_t{t} * n], c);
      ASSERT_NE(c, nullptr);
      for (std::size_t j = 0; j < primes.size(); ++j)
        residues[j][t] = c[j];
    }
    EXPECT_EQ(N::first_List_(l), nullptr);
    std::vector<ModelTerm> got;
    for (std::uint32_t t = 0; t < count; ++t) {
      ref::Exps e(exps.begin() + t * n, exps.begin() + (t + 1) * n);
      got.emplace_back(e, Residues{residues[0][t], residues[1][t]});
    }
    EXPECT_EQ(got, want_poly);
    l = N::rest_List_1(l);
  }
  EXPECT_EQ(l, nullptr);
}

} // namespace
} // namespace qov::test
