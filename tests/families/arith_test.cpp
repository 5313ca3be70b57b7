// The families' arithmetic through the fixed names, on random polynomials against the reference
// polynomials (one per prime), over every prime set of each family: sums, unions, scalings,
// products, shifts, derivatives, substitution and homogenisation; node conservation through the
// pool counts; and the edge cases of the merges and products as tables.
#include "tests/families/poly_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace qov::test {
namespace {

template <class I> class FamilyArith : public ::testing::Test {};
TYPED_TEST_SUITE(FamilyArith, Families, FamilyTypeNames);

/// Every residue of the reference value c (a scalar per prime).
template <class I> Residues per_prime(const ModelDomain<I>& d, std::mt19937_64& rng, bool unit) {
  Residues r;
  for (const auto& f : d.fields())
    r.push_back(unit ? 1 : 1 + rng() % (f.p - 1));
  return r;
}

template <class Op> ref::ResiduePolys each(const ref::ResiduePolys& a, Op op) {
  ref::ResiduePolys out;
  for (std::size_t i = 0; i < a.size(); ++i)
    out.push_back(op(i, a[i]));
  return out;
}

TYPED_TEST(FamilyArith, PropertySumsAndUnions) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(4, 2, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    const auto& ks = d.fields();
    for (int round = 0; round < 60; ++round) {
      const auto ta = canonical_terms(d, random_terms(d, rng, rng() % 12, 4));
      auto tb = canonical_terms(d, random_terms(d, rng, rng() % 12, 4));
      if (round % 3 == 0) // shared monomials, some of them cancelling
        for (std::size_t k = 0; k < ta.size() && k < tb.size(); k += 2) {
          tb[k].first = ta[k].first;
          for (std::size_t i = 0; i < ks.size(); ++i)
            tb[k].second[i] = k % 4 ? tb[k].second[i] : (ks[i].p - ta[k].second[i]) % ks[i].p;
        }
      tb = canonical_terms(d, tb);
      const auto ra = to_ref(d, ta);
      const auto rb = to_ref(d, tb);
      const std::int64_t before = free_terms<I>();
      auto* sum = N::add_dd(chain<I>(ta), chain<I>(tb));
      ASSERT_TRUE(well_formed(d, sum));
      const auto want = each(
          ra, [&](std::size_t i, const auto& f) { return ref::add(ks[i], d.order(), f, rb[i]); });
      ASSERT_EQ(to_ref(d, sum), want);
      // Every node not in the sum is back (allocation-free merge).
      EXPECT_EQ(before - free_terms<I>(), length<I>(sum));
      N::kill_all_(sum);

      // Union: the monomials of both, each with the coefficient of one of its operands' terms
      // (the one already in the result, which depends on the walk; the head's is p's).
      auto* u = N::or_dd(chain<I>(ta), chain<I>(tb));
      ASSERT_TRUE(well_formed(d, u));
      std::vector<ModelTerm> all = ta;
      all.insert(all.end(), tb.begin(), tb.end());
      const auto got = terms_of<I>(u);
      std::vector<ref::Exps> monomials;
      for (const auto& t : all)
        if (std::find(monomials.begin(), monomials.end(), t.first) == monomials.end())
          monomials.push_back(t.first);
      ASSERT_EQ(got.size(), monomials.size());
      for (const auto& t : got)
        EXPECT_NE(std::find(all.begin(), all.end(), t), all.end());
      N::kill_all_(u);
      EXPECT_EQ(free_terms<I>(), before);
    }
  });
}

TYPED_TEST(FamilyArith, PropertyScalingsAndProductsByATerm) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(3, 1, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    const auto& ks = d.fields();
    for (int round = 0; round < 40; ++round) {
      const auto t = canonical_terms(d, random_terms(d, rng, 1 + rng() % 10, 5));
      if (t.empty()) // every residue 0 modulo 2
        continue;
      const auto r = to_ref(d, t);
      const Residues c = per_prime(d, rng, round % 7 == 0);
      const auto ec = random_terms(d, rng, 1, 4)[0].first;
      const auto e = monomial<I>(ec);
      auto times = [&](const ref::ResiduePolys& f, bool with_e) {
        return each(f, [&](std::size_t i, const auto& g) {
          return ref::mul_term(ks[i], g, c[i], with_e ? ec : ref::Exps(d.nvars(), 0));
        });
      };
      auto* p = chain<I>(t);
      // Copies keep their argument; in-place forms rewrite it.
      EXPECT_EQ(to_ref(d, N::copy_scal_(make_coef<I>(c), p)), times(r, false));
      EXPECT_EQ(to_ref(d, N::copy_dec_(make_coef<I>(c), e.data(), p)), times(r, true));
      EXPECT_EQ(to_ref(d, p), r);
      EXPECT_EQ(to_ref(d, N::neg_d(chain<I>(t))),
                each(r, [&](std::size_t i, const auto& g) { return ref::neg(ks[i], g); }));
      EXPECT_EQ(to_ref(d, N::scal_(make_coef<I>(c), chain<I>(t))), times(r, false));
      EXPECT_EQ(to_ref(d, N::dec_(make_coef<I>(c), e.data(), chain<I>(t))), times(r, true));
      Residues inverse;
      for (std::size_t i = 0; i < ks.size(); ++i)
        inverse.push_back(ks[i].inv(c[i]));
      auto* q = N::inv_scal_(make_coef<I>(c), chain<I>(t));
      EXPECT_EQ(to_ref(d, q), each(r, [&](std::size_t i, const auto& g) {
                  return ref::scale(ks[i], g, inverse[i]);
                }));
      // Monic: the leading coefficient becomes one, the rest follows.
      auto* m = N::hMonic_(chain<I>(t));
      EXPECT_TRUE(I::Coef::is_one(m->coef));
      EXPECT_EQ(to_ref(d, m), each(r, [&](std::size_t i, const auto& g) {
                  return ref::scale(ks[i], g, ks[i].inv(t[0].second[i]));
                }));
      Residues lead_inverse;
      for (std::size_t i = 0; i < ks.size(); ++i)
        lead_inverse.push_back(ks[i].inv(t[0].second[i]));
      EXPECT_EQ(residues_of<I>(content(p)), lead_inverse);
      // Shifts by x^e keep the coefficients.
      auto shifted =
          each(r, [&](std::size_t i, const auto& g) { return ref::mul_term(ks[i], g, 1, ec); });
      EXPECT_EQ(to_ref(d, N::shift_(e.data(), chain<I>(t))), shifted);
      auto* rot = chain<I>(t);
      N::rotate_d(e.data(), rot);
      EXPECT_EQ(to_ref(d, rot), shifted);
      // Skeletons: the monomials with coefficient one.
      std::vector<ModelTerm> ones;
      for (const auto& [x, res] : t)
        ones.emplace_back(x, Residues(ks.size(), 1));
      EXPECT_EQ(terms_of<I>(N::skel_(p)), ones);
      std::vector<ModelTerm> rotated;
      for (const auto& [x, res] : ones)
        rotated.emplace_back(exp_sum(x, ec), res);
      EXPECT_EQ(terms_of<I>(N::rotate_(e.data(), p)), rotated);
    }
  });
}

TYPED_TEST(FamilyArith, PropertyProducts) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(4, 2, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    const auto& ks = d.fields();
    for (int round = 0; round < 30; ++round) {
      const auto ta = canonical_terms(d, random_terms(d, rng, rng() % 9, 4));
      const auto tb = canonical_terms(d, random_terms(d, rng, rng() % 9, 4));
      const auto want = each(to_ref(d, ta), [&](std::size_t i, const auto& f) {
        return ref::mul(ks[i], d.order(), f, to_ref(d, tb)[i]);
      });
      const std::int64_t before = free_terms<I>();
      auto* pq = N::mul_dd(chain<I>(ta), chain<I>(tb));
      ASSERT_TRUE(well_formed(d, pq));
      ASSERT_EQ(to_ref(d, pq), want);
      EXPECT_EQ(before - free_terms<I>(), length<I>(pq));
      N::kill_all_(pq);

      auto* q = chain<I>(tb);
      auto* kept = N::mult_dd(chain<I>(ta), q);
      EXPECT_EQ(to_ref(d, kept), want);
      EXPECT_EQ(terms_of<I>(q), tb); // q is only read
      auto* p = chain<I>(ta);
      auto* both_kept = N::mult_(p, q);
      EXPECT_EQ(to_ref(d, both_kept), want);
      EXPECT_EQ(terms_of<I>(p), ta);
      N::kill_all_(both_kept);
      N::kill_all_(kept);
      N::kill_all_(p);
      N::kill_all_(q);
      EXPECT_EQ(free_terms<I>() - before, 0) << "mult_ leaves nothing behind";
    }
  });
}

TYPED_TEST(FamilyArith, PropertyCalculusAndSubstitution) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(4, 2, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    const auto& ks = d.fields();
    for (int round = 0; round < 30; ++round) {
      const auto t = canonical_terms(d, random_terms(d, rng, rng() % 12, 5));
      const int v = static_cast<int>(rng() % d.nvars());
      // Derivative: exponent times coefficient, terms free of x(v) or with a vanishing factor go.
      std::vector<ModelTerm> dt;
      for (auto [e, r] : t)
        if (e[v] > 0) {
          for (std::size_t i = 0; i < ks.size(); ++i)
            r[i] = ks[i].mul(r[i], static_cast<std::uint64_t>(e[v]) % ks[i].p);
          --e[v];
          dt.emplace_back(e, r);
        }
      const std::int64_t before = free_terms<I>();
      auto* dp = differentiate_d(chain<I>(t), v);
      ASSERT_TRUE(well_formed(d, dp));
      EXPECT_EQ(terms_of<I>(dp), canonical_terms(d, dt));
      EXPECT_EQ(before - free_terms<I>(), length<I>(dp));
      N::kill_all_(dp);
      // x(v) := 1: terms that meet add up.
      std::vector<ModelTerm> et = t;
      for (auto& [e, r] : et)
        e[v] = 0;
      auto* ev = N::eval_var_one_d(chain<I>(t), v);
      ASSERT_TRUE(well_formed(d, ev));
      EXPECT_EQ(terms_of<I>(ev), canonical_terms(d, et));
      EXPECT_EQ(terms_of<I>(de_homog_d(chain<I>(t), v)), canonical_terms(d, et));
      EXPECT_EQ(before - free_terms<I>(), length<I>(ev) * 2);
      // Keep the constant and the terms with x0.
      std::vector<ModelTerm> kt;
      for (const auto& term : t)
        if (term.first[0] > 0 ||
            std::all_of(term.first.begin(), term.first.end(), [](int x) { return x == 0; }))
          kt.push_back(term);
      EXPECT_EQ(terms_of<I>(N::keep_first_var_d(chain<I>(t))), kt);
    }
  });
}

TYPED_TEST(FamilyArith, PropertyHomogenisationWithTheLastVariable) {
  using I = TypeParam;
  for_each_prime_set<I>(4, 2, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    for (int round = 0; round < 30; ++round) {
      auto t = random_terms(d, rng, 1 + rng() % 10, 5);
      for (auto& [e, r] : t)
        e[3] = 0;
      t = canonical_terms(d, t);
      int high = 0;
      for (const auto& [e, r] : t)
        high = std::max(high, e[0] + e[1] + e[2]);
      std::vector<ModelTerm> ht = t;
      for (auto& [e, r] : ht)
        e[3] = high - (e[0] + e[1] + e[2]);
      auto* h = homog_d(chain<I>(t), 3);
      ASSERT_TRUE(well_formed(d, h)) << "the last variable keeps the order";
      EXPECT_EQ(terms_of<I>(h), ht);
    }
  });
}

// ---- edge cases ----

using T = SmallTerm;

TYPED_TEST(FamilyArith, MergeEdgeCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 1, prime_sets<I>().back());
  const ref::Exps x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, one{0, 0, 0};
  // Zero operands give the other chain itself.
  auto* q = poly(d, {{x, 1}, {y, 2}});
  EXPECT_EQ(N::add_dd(nullptr, q), q);
  EXPECT_EQ(N::add_dd(q, nullptr), q);
  EXPECT_EQ(N::or_dd(nullptr, q), q);
  // p + (-p): zero, and every node of both back in the pool.
  {
    const std::int64_t before = free_terms<I>();
    auto* p = poly(d, {{x, 3}, {y, 5}, {z, 1}, {one, 7}});
    EXPECT_EQ(N::add_dd(p, N::neg_d(N::copy_(p))), nullptr);
    EXPECT_EQ(free_terms<I>(), before);
  }
  // Leading terms cancel, second terms do not: the larger second term leads.
  {
    auto* s = N::add_dd(poly(d, {{x, 1}, {one, 1}}), poly(d, {{x, -1}, {y, 1}}));
    EXPECT_EQ(terms_of<I>(s), terms(d, {{y, 1}, {one, 1}}));
  }
  // The cancellation at the head repeats: (x + y) + (-x - y + z) = z, held by q's node.
  {
    auto* b = poly(d, {{x, -1}, {y, -1}, {z, 1}});
    auto* zn = b->next->next;
    auto* s = N::add_dd(poly(d, {{x, 1}, {y, 1}}), b);
    EXPECT_EQ(s, zn);
    EXPECT_EQ(terms_of<I>(s), terms(d, {{z, 1}}));
  }
  // Equal monomials keep the node already in the result, holding the sum.
  {
    auto* a = poly(d, {{x, 3}, {one, 1}});
    auto* s = N::add_dd(a, poly(d, {{x, -1}, {y, 2}}));
    EXPECT_EQ(s, a);
    EXPECT_EQ(terms_of<I>(s), terms(d, {{x, 2}, {y, 2}, {one, 1}}));
  }
  // One operand ends inside the other: its rest is appended unchanged.
  {
    auto* b = poly(d, {{y, 4}, {z, 5}, {one, 6}});
    auto* tail = b->next;
    auto* s = N::add_dd(poly(d, {{x, 1}, {y, 1}}), b);
    EXPECT_EQ(s->next->next, tail);
    EXPECT_EQ(terms_of<I>(s), terms(d, {{x, 1}, {y, 5}, {z, 5}, {one, 6}}));
  }
  // Union: x + 2y and 5x + z give x + 2y + z.
  EXPECT_EQ(terms_of<I>(N::or_dd(poly(d, {{x, 1}, {y, 2}}), poly(d, {{x, 5}, {z, 1}}))),
            terms(d, {{x, 1}, {y, 2}, {z, 1}}));
}

TYPED_TEST(FamilyArith, ResidueWiseCancellationKeepsAPartlyZeroTerm) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  if constexpr (!Model<I>::kVector) {
    // 3 x0 + 65518 x0 cancels; 3 x0 + 65520 x0 gives 2 x0 in p's node.
    ModelDomain<I> d(3, 1, {65521});
    const std::int64_t before = free_terms<I>();
    EXPECT_EQ(N::add_dd(poly(d, {{{1, 0, 0}, 3}}), poly(d, {{{1, 0, 0}, 65518}})), nullptr);
    EXPECT_EQ(free_terms<I>(), before);
    auto* p = poly(d, {{{1, 0, 0}, 3}});
    EXPECT_EQ(N::add_dd(p, poly(d, {{{1, 0, 0}, 65520}})), p);
    EXPECT_EQ(p->coef, 2u);
  } else {
    // With two primes, 3 x0 + (p1 - 3, p2 - 2) x0 keeps x0 with residues (0, 1).
    // (p1 - 3, p2 - 3) x0 frees both nodes.
    ModelDomain<I> d(3, 1, {kLargestWordPrime, kSmallestWordPrime});
    const ref::Exps x{1, 0, 0};
    const std::int64_t before = free_terms<I>();
    auto* p = build(d, {{x, {3, 3}}});
    auto* s = N::add_dd(p, build(d, {{x, {kLargestWordPrime - 3, kSmallestWordPrime - 2}}}));
    ASSERT_EQ(s, p);
    EXPECT_EQ(residues_of<I>(s->coef), (Residues{0, 1}));
    N::kill_all_(s);
    EXPECT_EQ(N::add_dd(build(d, {{x, {3, 3}}}),
                        build(d, {{x, {kLargestWordPrime - 3, kSmallestWordPrime - 3}}})),
              nullptr);
    EXPECT_EQ(free_terms<I>(), before);
  }
}

TYPED_TEST(FamilyArith, ProductEdgeCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 1, prime_sets<I>().back());
  const ref::Exps x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, one{0, 0, 0};
  // A product by zero is zero and gives the other operand back.
  const std::int64_t before = free_terms<I>();
  EXPECT_EQ(N::mul_dd(poly(d, {{x, 1}, {one, 1}}), nullptr), nullptr);
  EXPECT_EQ(N::mul_dd(nullptr, poly(d, {{x, 1}, {one, 1}})), nullptr);
  EXPECT_EQ(N::mult_dd(poly(d, {{x, 1}}), nullptr), nullptr);
  EXPECT_EQ(free_terms<I>(), before);
  // A driver whose terms are all zero (stored zeros) gives zero and its nodes back.
  {
    auto* zeros = chain<I>(terms(d, {{x, 0}, {y, 0}}));
    EXPECT_EQ(N::mul_dd(poly(d, {{x, 1}, {y, 1}, {z, 1}}), zeros), nullptr);
    EXPECT_EQ(free_terms<I>(), before);
  }
  // (x + 1)(x - 1) = x^2 - 1, the cross terms cancelled by the merge.
  EXPECT_EQ(terms_of<I>(N::mul_dd(poly(d, {{x, 1}, {one, 1}}), poly(d, {{x, 1}, {one, -1}}))),
            terms(d, {{{2, 0, 0}, 1}, {one, -1}}));
  // The shorter operand drives (the second on a tie): a stored zero coefficient is skipped in
  // the driver, but multiplied along, and kept, in the multiplicand.
  auto zero_terms = [](const typename I::Node* p) {
    int n = 0;
    for (; p; p = p->next)
      n += I::Coef::is_zero(p->coef) ? 1 : 0;
    return n;
  };
  auto* two = chain<I>(terms(d, {{x, 1}, {y, 0}}));
  auto* r23 = N::mul_dd(two, poly(d, {{y, 1}, {z, 1}, {one, 1}}));
  EXPECT_EQ(zero_terms(r23), 0) << "two terms against three: the first drives";
  EXPECT_EQ(to_ref(d, r23), to_ref(d, terms(d, {{{1, 1, 0}, 1}, {{1, 0, 1}, 1}, {x, 1}})));
  auto* three = chain<I>(terms(d, {{x, 1}, {y, 0}, {one, 1}}));
  auto* r33 = N::mul_dd(three, poly(d, {{x, 2}, {z, 1}, {one, 3}}));
  EXPECT_GT(zero_terms(r33), 0) << "three against three: the second drives";
  EXPECT_EQ(to_ref(d, r33),
            to_ref(d, terms(d, {{{2, 0, 0}, 2}, {{1, 0, 1}, 1}, {x, 5}, {z, 1}, {one, 3}})));
}

TYPED_TEST(FamilyArith, BuildersAndSmallCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 1, prime_sets<I>().back());
  const ref::Exps x{1, 0, 0}, y{0, 1, 0}, one{0, 0, 0};
  const auto mx = monomial<I>(x);
  const auto my = monomial<I>(y);
  const auto c = make_coef<I>(5);
  auto* m = N::monom_(mx.data(), c);
  EXPECT_EQ(terms_of<I>(m), terms(d, {{x, 5}}));
  if constexpr (Model<I>::kVector) {
    EXPECT_EQ(m->coef.v, c.v); // the handle is taken over
  }
  auto* front = N::monom_front(my.data(), make_coef<I>(2), nullptr);
  auto* two = N::monom_front(mx.data(), make_coef<I>(3), front);
  EXPECT_EQ(two->next, front);
  EXPECT_EQ(terms_of<I>(N::monom_product(mx.data(), my.data(), make_coef<I>(4))),
            terms(d, {{{1, 1, 0}, 4}}));
  EXPECT_EQ(terms_of<I>(N::Coerce_d(make_coef<I>(9))), terms(d, {{one, 9}}));
  EXPECT_EQ(terms_of<I>(N::one_()), terms(d, {{one, 1}}));
  // scal_Monom_: one keeps the monomial, zero gives it back, another factor scales it.
  auto* u = N::monom_(mx.data(), make_coef<I>(3));
  EXPECT_EQ(N::scal_Monom_(make_coef<I>(1), u), u);
  EXPECT_EQ(terms_of<I>(N::scal_Monom_(make_coef<I>(2), u)), terms(d, {{x, 6}}));
  EXPECT_EQ(N::scal_Monom_(make_coef<I>(0), u), nullptr);
  // scal_ by one returns p untouched; by zero keeps every term with a zero coefficient.
  auto* p = poly(d, {{x, 3}, {one, 1}});
  EXPECT_EQ(N::scal_(make_coef<I>(1), p), p);
  EXPECT_EQ(terms_of<I>(p), terms(d, {{x, 3}, {one, 1}}));
  EXPECT_EQ(terms_of<I>(N::scal_(make_coef<I>(0), p)), terms(d, {{x, 0}, {one, 0}}));
  // neg_ keeps a stored zero and negates the rest.
  auto* z0 = chain<I>(terms(d, {{x, 0}, {one, 1}}));
  EXPECT_EQ(terms_of<I>(N::neg_d(z0)), terms(d, {{x, 0}, {one, -1}}));
  // hMonic_ on a list: every element made monic in its cell.
  auto* l = N::cons_List_(poly(d, {{x, 3}, {one, 6}}), N::cons_List_(poly(d, {{y, 2}}), nullptr));
  EXPECT_EQ(N::hMonic_List_(l), l);
  EXPECT_TRUE(I::Coef::is_one(l->element->coef) && I::Coef::is_one(l->next->element->coef));
  EXPECT_EQ(to_ref(d, l->element), to_ref(d, N::hMonic_(poly(d, {{x, 3}, {one, 6}}))));
  // Substituting on a list: every element in its cell (x + 2 at x0 = 1 is 3).
  EXPECT_EQ(N::eval_var_one_List_d(l, 0), l);
  EXPECT_EQ(to_ref(d, l->element), to_ref(d, terms(d, {{one, 3}})));
  EXPECT_EQ(to_ref(d, l->next->element), to_ref(d, terms(d, {{y, 1}})));
  // Zero polynomials.
  EXPECT_EQ(N::hMonic_(nullptr), nullptr);
  EXPECT_TRUE(I::Coef::is_one(content(static_cast<typename I::Node*>(nullptr))));
  EXPECT_EQ(N::copy_dec_(make_coef<I>(2), mx.data(), nullptr), nullptr);
  EXPECT_EQ(N::differentiate_p(nullptr, 0), nullptr);
  // coeff_(p, -1) is the constant 1; the leading coefficient in x1 of 3 x1^2 x2 + 6 x1^2 + x1.
  EXPECT_EQ(terms_of<I>(N::coeff_i(p, -1)), terms(d, {{one, 1}}));
  auto* c2 = poly(d, {{{0, 2, 1}, 3}, {{0, 2, 0}, 6}, {{0, 1, 0}, 1}});
  auto* lc = N::coeff_i(c2, 2);
  ASSERT_TRUE(well_formed(d, lc));
  EXPECT_EQ(to_ref(d, lc), to_ref(d, terms(d, {{{0, 0, 1}, 1}, {one, 2}})));
  // differentiate_d(5 x0^3 + x1, 0) = 15 x0^2; of a constant, zero.
  EXPECT_EQ(to_ref(d, differentiate_d(poly(d, {{{3, 0, 0}, 5}, {y, 1}}), 0)),
            to_ref(d, terms(d, {{{2, 0, 0}, 15}})));
  EXPECT_EQ(differentiate_d(poly(d, {{one, 4}}), 1), nullptr);
  // eval_var_one_(x0 x1 + x0, 1) = 2 x0; (x1 - 1, 1) = 0.
  EXPECT_EQ(terms_of<I>(N::eval_var_one_d(poly(d, {{{1, 1, 0}, 1}, {x, 1}}), 1)),
            terms(d, {{x, 2}}));
  EXPECT_EQ(N::eval_var_one_d(poly(d, {{y, 1}, {one, -1}}), 1), nullptr);
  // The last variable by default.
  EXPECT_EQ(terms_of<I>(N::eval_var_one_last_d(poly(d, {{{1, 0, 2}, 1}, {x, 1}}))),
            terms(d, {{x, 2}}));
}

TYPED_TEST(FamilyArith, PrimeFieldCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  if constexpr (!Model<I>::kVector) {
    // hMonic_ of 3 x + 6 modulo 7 is x + 2; neg_ of 0 x + 1 keeps the stored 0 and gives 6.
    ModelDomain<I> d(1, 1, {7});
    EXPECT_EQ(terms_of<I>(N::hMonic_(poly(d, {{{1}, 3}, {{0}, 6}}))),
              terms(d, {{{1}, 1}, {{0}, 2}}));
    EXPECT_EQ(terms_of<I>(N::neg_d(chain<I>(terms(d, {{{1}, 0}, {{0}, 1}})))),
              (std::vector<ModelTerm>{{{1}, {0}}, {{0}, {6}}}));
  } else {
    GTEST_SKIP() << "prime field only";
  }
}

TYPED_TEST(FamilyArith, HomogenisationCases) {
  using I = TypeParam;
  ModelDomain<I> d(3, 1, prime_sets<I>().back());
  // x0^2 + x1 + 1 with x2: x0^2 + x1 x2 + x2^2; an already homogeneous one is untouched.
  auto* h = homog_d(poly(d, {{{2, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, 0, 0}, 1}}), 2);
  EXPECT_EQ(to_ref(d, h), to_ref(d, terms(d, {{{2, 0, 0}, 1}, {{0, 1, 1}, 1}, {{0, 0, 2}, 1}})));
  auto* same = poly(d, {{{1, 0, 0}, 1}, {{0, 1, 0}, 1}});
  EXPECT_EQ(homog_d(same, 2), same);
  EXPECT_EQ(terms_of<I>(same), terms(d, {{{1, 0, 0}, 1}, {{0, 1, 0}, 1}}));
  EXPECT_EQ(homog_d(static_cast<typename I::Node*>(nullptr), 2), nullptr);
  // x0^3 + x1 + 1 with h = x2: x0^3 + x1 x2^2 + x2^3; lists element by element.
  auto* l = FamilyNames<I>::cons_List_(poly(d, {{{3, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, 0, 0}, 1}}),
                                       nullptr);
  EXPECT_EQ(homog_d(l, 2), l);
  EXPECT_EQ(to_ref(d, l->element),
            to_ref(d, terms(d, {{{3, 0, 0}, 1}, {{0, 1, 2}, 1}, {{0, 0, 3}, 1}})));
  // And back: de_homog_d on a list sets the last variable to 1 whatever its second argument.
  EXPECT_EQ(de_homog_d(l, 0), l);
  EXPECT_EQ(to_ref(d, l->element),
            to_ref(d, terms(d, {{{3, 0, 0}, 1}, {{0, 1, 0}, 1}, {{0, 0, 0}, 1}})));
}

TYPED_TEST(FamilyArith, LeadingCoefficientOfTheFirstBlock) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  if constexpr (std::is_same_v<I, qov::fam::BigLexpVgf>) {
    // By the leading monomial's first variable: x0's coefficient 2 x1 + 4, made monic.
    ModelDomain<I> d(3, 1, prime_sets<I>().back());
    auto* p = poly(d, {{{1, 1, 0}, 2}, {{1, 0, 0}, 4}, {{0, 0, 3}, 1}});
    EXPECT_EQ(to_ref(d, N::coeff_(p)), to_ref(d, terms(d, {{{0, 1, 0}, 1}, {{0, 0, 0}, 2}})));
    // A constant leading monomial has no first variable: the constant 1.
    EXPECT_EQ(terms_of<I>(N::coeff_(poly(d, {{{0, 0, 0}, 3}}))), terms(d, {{{0, 0, 0}, 1}}));
  } else if constexpr (std::is_same_v<I, qov::fam::DrldrlGfc>) {
    {
      // By blocks, b1 = 1 (x | y): 2 x y + 4 x + y^3 modulo 7 gives y + 2; p is kept.
      ModelDomain<I> d(2, 1, {7});
      auto* p = poly(d, {{{1, 1}, 2}, {{1, 0}, 4}, {{0, 3}, 1}});
      const auto before = terms_of<I>(p);
      EXPECT_EQ(terms_of<I>(N::coeff_(p)), terms(d, {{{0, 1}, 1}, {{0, 0}, 2}}));
      EXPECT_EQ(terms_of<I>(p), before);
    }
    // Blocks of two: the coefficient of x0 x1 in 3 x0 x1 x2 + 6 x0 x1 x3 + x0 x2^2 is x2 + 2 x3.
    ModelDomain<I> d(4, 2, {65521});
    auto* q = poly(d, {{{1, 1, 1, 0}, 3}, {{1, 1, 0, 1}, 6}, {{1, 0, 2, 0}, 1}});
    EXPECT_EQ(terms_of<I>(N::coeff_(q)), terms(d, {{{0, 0, 1, 0}, 1}, {{0, 0, 0, 1}, 2}}));
  } else {
    GTEST_SKIP() << "the degree family cannot split a monomial (a death test)";
  }
}

template <class I> class FamilyArithDeathTest : public ::testing::Test {};
TYPED_TEST_SUITE(FamilyArithDeathTest, Families, FamilyTypeNames);

TYPED_TEST(FamilyArithDeathTest, ZeroHasNoInverse) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(2, 1, prime_sets<I>().back());
  auto* p = chain<I>(terms(d, {{{1, 0}, 0}, {{0, 1}, 1}}));
  QOV_EXPECT_WZ_FATAL((void)N::hMonic_(p), "not inversible for p=");
  QOV_EXPECT_WZ_FATAL((void)N::inv_scal_(make_coef<I>(0), p), "not inversible for p=");
  QOV_EXPECT_WZ_FATAL((void)content(p), "not inversible for p=");
}

TYPED_TEST(FamilyArithDeathTest, BlockCoefficientAndBadVariables) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 1, prime_sets<I>().back());
  auto* p = poly(d, {{{1, 1, 0}, 2}, {{1, 0, 0}, 4}, {{0, 0, 3}, 1}});
  if constexpr (std::is_same_v<I, qov::fam::BigDexpVgf>) {
    QOV_EXPECT_WZ_FATAL((void)N::coeff_(p), "Pas fait mainDegree_BigDexp\n");
  }
  QOV_EXPECT_WZ_FATAL((void)N::coeff_i(p, 0), "no variable number 0");
  QOV_EXPECT_WZ_FATAL((void)N::coeff_i(p, 4), "no variable number 4");
  QOV_EXPECT_WZ_FATAL((void)differentiate_d(p, 3), "no variable x3");
  QOV_EXPECT_WZ_FATAL((void)N::eval_var_one_d(p, -1), "no variable x-1");
}

} // namespace
} // namespace qov::test
