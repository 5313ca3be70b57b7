// The reduction kernel of every family through its fixed names, against a model of residue-vector
// polynomials written here (sorted terms, one residue per prime): one-step reductions, the fused
// two-sided step, the top-reductions, the exact quotient and the gcd on random polynomials whose
// shifted reducer terms meet and cancel terms of f; node conservation; the activity label; the
// edge cases and fatal messages of the kernel as tables.
#include "runtime/printer.h"
#include "tests/families/poly_model.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qov::test {
namespace {

template <class I> class FamilyReduce : public ::testing::Test {};
TYPED_TEST_SUITE(FamilyReduce, Families, FamilyTypeNames);

using VPoly = std::vector<ModelTerm>; ///< the model: canonical terms (decreasing, no zero term)

// ---- the model ----

ref::Exps exp_diff(const ref::Exps& a, const ref::Exps& b) {
  ref::Exps c(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    c[i] = a[i] - b[i];
  return c;
}

/// a + b.
template <class I> VPoly v_add(const ModelDomain<I>& d, const VPoly& a, const VPoly& b) {
  VPoly all = a;
  all.insert(all.end(), b.begin(), b.end());
  return canonical_terms(d, all);
}
/// c * x^e * f.
template <class I>
VPoly v_mul(const ModelDomain<I>& d, const Residues& c, const ref::Exps& e, const VPoly& f) {
  VPoly out;
  for (const auto& [x, r] : f) {
    Residues s;
    for (std::size_t i = 0; i < r.size(); ++i)
      s.push_back(d.fields()[i].mul(c[i], r[i]));
    out.emplace_back(exp_sum(x, e), s);
  }
  return canonical_terms(d, out);
}
template <class I> Residues v_neg(const ModelDomain<I>& d, const Residues& c) {
  Residues out;
  for (std::size_t i = 0; i < c.size(); ++i)
    out.push_back(d.fields()[i].sub(0, c[i]));
  return out;
}
template <class I> Residues v_times(const ModelDomain<I>& d, const Residues& a, const Residues& b) {
  Residues out;
  for (std::size_t i = 0; i < a.size(); ++i)
    out.push_back(d.fields()[i].mul(a[i], b[i]));
  return out;
}
template <class I> Residues v_inv(const ModelDomain<I>& d, const Residues& a) {
  Residues out;
  for (std::size_t i = 0; i < a.size(); ++i)
    out.push_back(d.fields()[i].inv(a[i]));
  return out;
}
template <class I> VPoly v_rest(const VPoly& f) {
  return VPoly(f.begin() + 1, f.end());
}
/// The first member of l whose leading monomial divides lm(f), or -1.
int v_divisor(const VPoly& f, const std::vector<VPoly>& l) {
  for (std::size_t k = 0; k < l.size(); ++k)
    if (!l[k].empty() && ref::divides(l[k][0].first, f[0].first))
      return static_cast<int>(k);
  return -1;
}

// ---- random operands ----

/// Non-zero residues, or ones.
template <class I> Residues units(const ModelDomain<I>& d, std::mt19937_64& rng, bool one) {
  Residues r;
  for (const auto& f : d.fields())
    r.push_back(one ? 1 : 1 + rng() % (f.p - 1));
  return r;
}

/// A reducer g (at least two terms unless the draw is short) and f with lm(f) = x^e lm(g): f's
/// lead, then terms of x^e rest(g) with coefficients that cancel or not, then random terms below.
template <class I> struct Operands {
  VPoly f, g;
  ref::Exps e;
};
template <class I>
Operands<I> random_operands(const ModelDomain<I>& d, std::mt19937_64& rng, bool monic_g) {
  const ref::Order o = d.order();
  Operands<I> x;
  for (;;) {
    x.g = canonical_terms(d, random_terms(d, rng, 1 + rng() % 9, 4));
    if (!x.g.empty())
      break;
  }
  x.g[0].second = units(d, rng, monic_g);
  x.e = random_terms(d, rng, 1, 3)[0].first;
  const ref::Exps lead = exp_sum(x.g[0].first, x.e);
  const Residues c = units(d, rng, false); // lc(f)
  VPoly f{{lead, c}};
  // The cancelling multiplier: f's terms at x^e t get -c' coef(t) for some, random for others.
  const Residues minus = v_times(d, v_neg(d, c), v_inv(d, x.g[0].second));
  for (std::size_t k = 1; k < x.g.size(); ++k) {
    const std::uint64_t draw = rng() % 3;
    if (draw == 0)
      continue;
    Residues r = draw == 1 ? v_neg(d, v_times(d, minus, x.g[k].second)) : units(d, rng, false);
    f.emplace_back(exp_sum(x.g[k].first, x.e), r);
  }
  for (const auto& t : random_terms(d, rng, rng() % 10, 6))
    if (o.greater(lead, t.first))
      f.push_back(t);
  x.f = canonical_terms(d, f);
  return x;
}

/// f - (lc f / lc g) x^e g, the model of every one-step reduction.
template <class I> VPoly v_step(const ModelDomain<I>& d, const Operands<I>& x) {
  const Residues c = v_times(d, v_neg(d, x.f[0].second), v_inv(d, x.g[0].second));
  return v_add(d, x.f, v_mul(d, c, x.e, x.g));
}

/// Node conservation: the nodes taken since `before` are exactly those of the result.
template <class I> void expect_conserved(std::int64_t before, const typename I::Node* r) {
  EXPECT_EQ(before - free_terms<I>(), length<I>(r));
}

// ---- one-step reductions ----

TYPED_TEST(FamilyReduce, PropertyOneStepReductions) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(4, 2, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    int cancelled = 0;
    for (int round = 0; round < 80; ++round) {
      for (const bool monic : {true, false}) {
        const Operands<I> x = random_operands(d, rng, monic);
        const VPoly want = v_step(d, x);
        auto* g = chain<I>(x.g);
        const std::int64_t before = free_terms<I>();
        auto* f = chain<I>(x.f);
        auto* r = monic ? N::reduire_(f, g) : N::reduire_nonmonic(f, g);
        EXPECT_EQ(I::state_.info_string, nullptr);
        ASSERT_EQ(terms_of<I>(r), want);
        EXPECT_EQ(terms_of<I>(g), x.g) << "the reducer is kept";
        expect_conserved<I>(before, r);
        cancelled += static_cast<int>(x.f.size() + x.g.size() - 2 - want.size());
        N::kill_all_(r);
        N::kill_all_(g);
      }
    }
    EXPECT_GT(cancelled, 100) << "the draws make terms meet and cancel";
  });
}

TYPED_TEST(FamilyReduce, PropertyFusedStep) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(4, 2, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    for (int round = 0; round < 80; ++round) {
      const Operands<I> x = random_operands(d, rng, false);
      // a lc(p) + b lc(q) = 0, a one now and then (p's terms then enter unscaled).
      const Residues a = units(d, rng, round % 5 == 0);
      const Residues b =
          v_times(d, v_neg(d, v_times(d, a, x.f[0].second)), v_inv(d, x.g[0].second));
      const VPoly want = v_add(d, v_mul(d, a, ref::Exps(d.nvars(), 0), v_rest<I>(x.f)),
                               v_mul(d, b, x.e, v_rest<I>(x.g)));
      auto* q = chain<I>(x.g);
      const auto e = monomial<I>(x.e);
      const std::int64_t before = free_terms<I>();
      auto* r = N::reduire_fused(make_coef<I>(a), chain<I>(x.f), make_coef<I>(b), e.data(), q);
      EXPECT_EQ(I::state_.info_string, nullptr);
      ASSERT_EQ(terms_of<I>(r), want);
      EXPECT_EQ(terms_of<I>(q), x.g);
      expect_conserved<I>(before, r);
      N::kill_all_(r);
      N::kill_all_(q);
    }
  });
}

TYPED_TEST(FamilyReduce, ExactMultipleReducesToZeroWithEveryNodeBack) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(4, 2, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    for (int round = 0; round < 20; ++round) {
      const Operands<I> x = random_operands(d, rng, round % 2 == 0);
      const VPoly f = v_mul(d, units(d, rng, false), x.e, x.g);
      auto* g = chain<I>(x.g);
      const std::int64_t before = free_terms<I>();
      auto* r = round % 2 == 0 ? N::reduire_(chain<I>(f), g) : N::reduire_nonmonic(chain<I>(f), g);
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(free_terms<I>(), before);
      EXPECT_EQ(terms_of<I>(g), x.g);
      N::kill_all_(g);
    }
  });
}

// ---- top-reductions, exact quotient, gcd ----

/// The top-reduction model: while the first member m whose leading monomial divides lm(p) exists,
/// p := lc(m) p - lc(p) x^e m (fraction-free) or p - (lc(p)/lc(m)) x^e m (normalised).
template <class I>
VPoly v_top_reduce(const ModelDomain<I>& d, VPoly p, const std::vector<VPoly>& l, bool normalised) {
  const ref::Exps one(d.nvars(), 0);
  while (!p.empty()) {
    const int k = v_divisor(p, l);
    if (k < 0)
      break;
    const VPoly& m = l[static_cast<std::size_t>(k)];
    const ref::Exps e = exp_diff(p[0].first, m[0].first);
    if (normalised)
      p = v_add(d, p, v_mul(d, v_times(d, v_neg(d, p[0].second), v_inv(d, m[0].second)), e, m));
    else
      p = v_add(d, v_mul(d, m[0].second, one, p), v_mul(d, v_neg(d, p[0].second), e, m));
  }
  return p;
}

template <class I> typename I::List* list_of(const std::vector<VPoly>& l) {
  typename I::List* out = nullptr;
  for (auto it = l.rbegin(); it != l.rend(); ++it)
    out = FamilyNames<I>::cons_List_(chain<I>(*it), out);
  return out;
}

/// A polynomial with a leading coefficient of non-zero residues (at least one term).
template <class I>
VPoly random_poly(const ModelDomain<I>& d, std::mt19937_64& rng, std::size_t terms, int bound,
                  bool monic) {
  for (;;) {
    VPoly p = canonical_terms(d, random_terms(d, rng, terms, bound));
    if (p.empty())
      continue;
    p[0].second = units(d, rng, monic);
    return p;
  }
}

TYPED_TEST(FamilyReduce, PropertyTopReductions) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(3, 1, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    int steps = 0;
    for (int round = 0; round < 40; ++round) {
      std::vector<VPoly> l;
      for (int k = 0; k < 3; ++k)
        l.push_back(random_poly(d, rng, 1 + rng() % 4, 3, false));
      const VPoly p = canonical_terms(d, random_terms(d, rng, 1 + rng() % 10, 5));
      auto* cells = list_of<I>(l);
      for (const bool normalised : {false, true}) {
        const VPoly want = v_top_reduce(d, p, l, normalised);
        steps += want != p;
        const std::int64_t before = free_terms<I>();
        typename I::Coef::Value m{};
        auto* r = normalised ? N::pseudo_redPo_l(chain<I>(p), cells, m) : redPo(chain<I>(p), cells);
        ASSERT_EQ(terms_of<I>(r), want) << (normalised ? "pseudo_redPo" : "redPo");
        if (normalised) {
          EXPECT_TRUE(I::Coef::is_one(m));
        }
        EXPECT_EQ(I::state_.info_string, nullptr);
        expect_conserved<I>(before, r);
        N::kill_all_(r);
      }
      std::size_t k = 0;
      for (auto* c = cells; c; c = c->next)
        EXPECT_EQ(terms_of<I>(c->element), l[k++]) << "the members are kept";
      N::kill_all_List_(cells);
    }
    EXPECT_GT(steps, 20);
  });
}

TYPED_TEST(FamilyReduce, PropertyExactQuotient) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(3, 1, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    for (int round = 0; round < 30; ++round) {
      // Monic and non-monic divisors: every step is the normalised one, so both are exact.
      const VPoly d0 = random_poly(d, rng, 1 + rng() % 5, 3, round % 2 == 0);
      const VPoly h = random_poly(d, rng, 1 + rng() % 6, 3, false);
      VPoly p;
      for (const auto& [e, c] : h)
        p = v_add(d, p, v_mul(d, c, e, d0));
      auto* l = list_of<I>({d0});
      const std::int64_t before = free_terms<I>();
      auto* q = N::exquo_l(chain<I>(p), l);
      ASSERT_EQ(terms_of<I>(q), h);
      EXPECT_EQ(I::state_.info_string, nullptr);
      expect_conserved<I>(before, q);
      N::kill_all_(q);
      N::kill_all_List_(l);
    }
  });
}

/// The monic gcd of univariate polynomials (dense, lowest degree first) by Euclid's algorithm.
std::vector<std::uint64_t> euclid(const ref::Zp& k, std::vector<std::uint64_t> a,
                                  std::vector<std::uint64_t> b) {
  auto trim = [](std::vector<std::uint64_t>& v) {
    while (!v.empty() && v.back() == 0)
      v.pop_back();
  };
  trim(a);
  trim(b);
  while (!b.empty()) {
    while (a.size() >= b.size()) { // a := a mod b
      const std::uint64_t c = k.mul(a.back(), k.inv(b.back()));
      const std::size_t shift = a.size() - b.size();
      for (std::size_t i = 0; i < b.size(); ++i)
        a[shift + i] = k.sub(a[shift + i], k.mul(c, b[i]));
      trim(a);
    }
    std::swap(a, b);
  }
  if (!a.empty()) {
    const std::uint64_t inv = k.inv(a.back());
    for (auto& x : a)
      x = k.mul(x, inv);
  }
  return a;
}

TYPED_TEST(FamilyReduce, PropertyGcdIsEuclid) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(1, 1, [](ModelDomain<I>& d, std::mt19937_64& rng) {
    int nontrivial = 0;
    for (int round = 0; round < 30; ++round) {
      // f = a h and g = b h with a random common factor h.
      auto draw = [&](std::size_t n) { return random_poly(d, rng, n, 5, false); };
      const VPoly h = draw(1 + rng() % 3);
      VPoly f, g;
      for (const auto& [e, c] : draw(1 + rng() % 4))
        f = v_add(d, f, v_mul(d, c, e, h));
      for (const auto& [e, c] : draw(1 + rng() % 4))
        g = v_add(d, g, v_mul(d, c, e, h));
      if (f.empty() || g.empty())
        continue;
      const std::int64_t before = free_terms<I>();
      auto* r = N::gcd_dd(chain<I>(f), chain<I>(g));
      EXPECT_EQ(I::state_.info_string, nullptr);
      expect_conserved<I>(before, r);
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(I::Coef::is_one(r->coef));
      nontrivial += length<I>(r) > 1 ? 1 : 0;
      const auto got = to_ref(d, r);
      for (std::size_t i = 0; i < d.fields().size(); ++i) {
        const auto& k = d.fields()[i];
        auto dense = [&](const VPoly& v) {
          std::vector<std::uint64_t> out;
          for (const auto& [e, c] : v) {
            if (out.size() <= static_cast<std::size_t>(e[0]))
              out.resize(static_cast<std::size_t>(e[0]) + 1);
            out[static_cast<std::size_t>(e[0])] = c[i] % k.p;
          }
          return out;
        };
        const auto want = euclid(k, dense(f), dense(g));
        std::vector<std::pair<ref::Exps, std::uint64_t>> wt;
        for (std::size_t j = want.size(); j-- > 0;)
          if (want[j] != 0)
            wt.emplace_back(ref::Exps{static_cast<int>(j)}, want[j]);
        EXPECT_EQ(got[i].terms, wt) << "prime " << k.p;
      }
      N::kill_all_(r);
    }
    EXPECT_GT(nontrivial, 5);
  });
}

// ---- edge cases ----

using T = SmallTerm;
const ref::Exps kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1}, kOne{0, 0, 0};
ref::Exps power(int i, int k) {
  ref::Exps e(3, 0);
  e[static_cast<std::size_t>(i)] = k;
  return e;
}

TYPED_TEST(FamilyReduce, OneStepEdgeCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 1, prime_sets<I>().back());
  // A single-term f: the result is -lc(f) x^e rest(g), new nodes (f's one went back first).
  {
    auto* g = poly(d, {{kX, 1}, {kY, 2}, {kOne, 3}});
    const std::int64_t before = free_terms<I>();
    auto* r = N::reduire_(poly(d, {{{1, 0, 1}, 5}}), g);
    EXPECT_EQ(terms_of<I>(r), terms(d, {{{0, 1, 1}, -10}, {kZ, -15}}));
    expect_conserved<I>(before, r);
  }
  // A single-term g: the result is rest(f) itself.
  {
    auto* f = poly(d, {{power(0, 2), 4}, {kY, 1}, {kOne, 6}});
    auto* rest = f->next;
    EXPECT_EQ(N::reduire_(f, poly(d, {{kX, 1}})), rest);
    EXPECT_EQ(terms_of<I>(rest), terms(d, {{kY, 1}, {kOne, 6}}));
    auto* f2 = poly(d, {{power(0, 2), 4}, {kY, 1}});
    auto* rest2 = f2->next;
    EXPECT_EQ(N::reduire_nonmonic(f2, poly(d, {{kX, 3}})), rest2);
  }
  // Cancelled terms leave, the others keep their order: (x^2 + xy + 2y + 1) - x (x + y) by
  // a monic x + y, and the head cancelling twice in a row.
  {
    auto* g = poly(d, {{kX, 1}, {kY, 1}, {kOne, 1}});
    auto* r = N::reduire_(poly(d, {{power(0, 2), 1}, {{1, 1, 0}, 1}, {kX, 1}, {kY, 2}}), g);
    EXPECT_EQ(terms_of<I>(r), terms(d, {{kY, 2}}));
  }
  // The fused step: a one leaves p's nodes unscaled; an empty rest of q scales rest(p) alone.
  {
    auto* p = poly(d, {{kX, 2}, {kY, 3}});
    auto* q = poly(d, {{kOne, 1}});
    const auto e = monomial<I>(kX);
    auto* r = N::reduire_fused(make_coef<I>(5), p, make_coef<I>(-10 + 7 * 65521), e.data(), q);
    EXPECT_EQ(terms_of<I>(r), terms(d, {{kY, 15}}));
  }
  EXPECT_EQ(I::state_.info_string, nullptr);
}

TYPED_TEST(FamilyReduce, PrimeSevenCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  if constexpr (!Model<I>::kVector) {
    ModelDomain<I> d(3, 1, {7});
    // (x0^2 + 3 x0) by x0 + 4 gives 6 x0, g unchanged; by 2 x0 + 1 (non-monic) 6 x0 too.
    auto* g = poly(d, {{kX, 1}, {kOne, 4}});
    EXPECT_EQ(terms_of<I>(N::reduire_(poly(d, {{power(0, 2), 1}, {kX, 3}}), g)),
              terms(d, {{kX, 6}}));
    EXPECT_EQ(terms_of<I>(g), terms(d, {{kX, 1}, {kOne, 4}}));
    EXPECT_EQ(terms_of<I>(N::reduire_nonmonic(poly(d, {{power(0, 2), 1}, {kX, 3}}),
                                              poly(d, {{kX, 2}, {kOne, 1}}))),
              terms(d, {{kX, 6}}));
    // The exact quotient by the non-monic 2x + 2: (2x + 2)(x + 1) / (2x + 2) = x + 1.
    auto* l = N::cons_List_(poly(d, {{kX, 2}, {kOne, 2}}), nullptr);
    EXPECT_EQ(terms_of<I>(N::exquo_l(poly(d, {{power(0, 2), 2}, {kX, 4}, {kOne, 2}}), l)),
              terms(d, {{kX, 1}, {kOne, 1}}));
  }
}

TYPED_TEST(FamilyReduce, TopReductionQuotientAndGcdCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 1, prime_sets<I>().back());
  // redPo by the empty list, and by members dividing no leading term, gives p itself.
  auto* p = poly(d, {{kX, 2}, {kOne, 1}});
  EXPECT_EQ(redPo(p, nullptr), p);
  auto* l = N::cons_List_(poly(d, {{kY, 1}}), N::cons_List_(poly(d, {{power(0, 2), 1}}), nullptr));
  EXPECT_EQ(redPo(p, l), p);
  typename I::Coef::Value m{};
  EXPECT_EQ(N::pseudo_redPo_l(p, l, m), p);
  EXPECT_EQ(terms_of<I>(p), terms(d, {{kX, 2}, {kOne, 1}}));
  // redPo stops at the first leading term no member divides: 2x + 1 by [x - 1] is 3 (times lc).
  auto* xm1 = N::cons_List_(poly(d, {{kX, 1}, {kOne, -1}}), nullptr);
  EXPECT_EQ(terms_of<I>(redPo(poly(d, {{kX, 2}, {kY, 1}, {kOne, 1}}), xm1)),
            terms(d, {{kY, 1}, {kOne, 3}}));
  // exquo of d0 h by [d0] with a monic d0 is h; of zero, zero.
  auto* d0 = N::cons_List_(poly(d, {{kX, 1}, {kY, 1}}), nullptr);
  EXPECT_EQ(
      terms_of<I>(N::exquo_l(poly(d, {{power(0, 2), 1}, {{1, 1, 0}, 1}, {kX, -3}, {kY, -3}}), d0)),
      terms(d, {{kX, 1}, {kOne, -3}}));
  EXPECT_EQ(N::exquo_l(nullptr, d0), nullptr);
  // gcd((x - 1)(x - 2), (x - 1)(x - 3)) = x - 1; gcd(x^2 - 1, x - 1) = x - 1; gcd(f, 0) = f monic.
  const std::vector<SmallTerm> want{{kX, 1}, {kOne, -1}};
  EXPECT_EQ(terms_of<I>(N::gcd_dd(poly(d, {{power(0, 2), 1}, {kX, -3}, {kOne, 2}}),
                                  poly(d, {{power(0, 2), 1}, {kX, -4}, {kOne, 3}}))),
            terms(d, want));
  EXPECT_EQ(terms_of<I>(
                N::gcd_dd(poly(d, {{power(0, 2), 1}, {kOne, -1}}), poly(d, {{kX, 1}, {kOne, -1}}))),
            terms(d, want));
  EXPECT_EQ(terms_of<I>(N::gcd_dd(poly(d, {{kX, 3}, {kOne, -3}}), nullptr)), terms(d, want));
  EXPECT_EQ(I::state_.info_string, nullptr);
}

TYPED_TEST(FamilyReduce, ProportionalTail) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ModelDomain<I> d(3, 1, {prime_sets<I>().back()[0]});
  const ref::Zp& k = d.fields()[0];
  // 2x^2 + 4x + 6 against x^2 + 2x + 3 in x: the constant 2, every other term matched away.
  {
    MemoryStream out;
    const std::int64_t before = free_terms<I>();
    auto* p = poly(d, {{power(0, 2), 2}, {kX, 4}, {kOne, 6}});
    auto* q = poly(d, {{power(0, 2), 1}, {kX, 2}, {kOne, 3}});
    std::FILE* saved = Fortran.stream;
    Fortran.stream = out.get();
    auto* r = GSL_form(p, q, 0);
    Fortran.stream = saved;
    EXPECT_EQ(r, p);
    EXPECT_EQ(terms_of<I>(r), terms(d, {{kOne, 2}}));
    EXPECT_EQ(out.text(), "");
    N::kill_all_(q);
    expect_conserved<I>(before, r);
  }
  // With 7 for 6: one "Bad case(2) " line (7, 3 and 7/3), the head rewritten, the rest kept.
  {
    MemoryStream out;
    auto* p = poly(d, {{power(0, 2), 2}, {kX, 4}, {kOne, 7}});
    auto* q = poly(d, {{power(0, 2), 1}, {kX, 2}, {kOne, 3}});
    std::FILE* saved = Fortran.stream;
    Fortran.stream = out.get();
    auto* r = GSL_form(p, q, 0);
    Fortran.stream = saved;
    EXPECT_EQ(out.text(), "Bad case(2) 7 3 and " + std::to_string(k.mul(7, k.inv(3))) + "\n");
    EXPECT_EQ(terms_of<I>(r), terms(d, {{kOne, 2}, {kX, 4}, {kOne, 7}}));
  }
}

// ---- fatal paths ----

template <class I> class FamilyReduceDeath : public ::testing::Test {};
TYPED_TEST_SUITE(FamilyReduceDeath, Families, FamilyTypeNames);

TYPED_TEST(FamilyReduceDeath, NonMonicReducerAndInexactQuotient) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // A leading coefficient one in every residue but the last (2 x0 + 1 modulo 7 for the field).
  const Residues primes = Model<I>::kVector ? prime_sets<I>()[1] : Residues{7};
  ModelDomain<I> d(3, 1, primes);
  Residues lead(primes.size(), 1);
  lead.back() = 2;
  auto* g = build(d, {{kX, lead}, {kOne, Residues(primes.size(), 1)}});
  QOV_EXPECT_WZ_FATAL((void)N::reduire_(poly(d, {{power(0, 2), 1}, {kX, 3}}), g),
                      "Reduce by a non monic polynomial !\n");
  // No member divides x0 + 1's leading term.
  auto* l = N::cons_List_(poly(d, {{kY, 1}}), nullptr);
  QOV_EXPECT_WZ_FATAL((void)N::exquo_l(poly(d, {{kX, 1}, {kOne, 1}}), l),
                      "Not an exact quotient !\n");
  QOV_EXPECT_WZ_FATAL((void)N::exquo_l(poly(d, {{kX, 1}}), nullptr), "Not an exact quotient !\n");
  // A non-monic reducer with a zero residue in its leading coefficient has no inverse.
  Residues zero_lead(primes.size(), 3);
  zero_lead.back() = 0;
  auto* z = chain<I>({{kX, zero_lead}, {kOne, Residues(primes.size(), 1)}});
  QOV_EXPECT_WZ_FATAL((void)N::reduire_nonmonic(poly(d, {{power(0, 2), 1}, {kX, 3}}), z),
                      "not inversible");
}

} // namespace
} // namespace qov::test
