// Cyclic symmetry and permutations of the three families on random polynomials against orbits
// and permutations computed on the reference terms: orbit sums are invariant and hold every
// monomial of an orbit with the term's coefficient, orbit leaders give an invariant polynomial
// back, canonic forms keep one term per orbit; the restriction to orbit representatives and the
// permutation of the variables; and the edge cases (short orbits, a prime dividing an orbit's
// multiplicity, a polynomial that is not invariant).
#include "tests/families/poly_model.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qov::test {
namespace {

template <class I> class FamilySymmetry : public ::testing::Test {};
TYPED_TEST_SUITE(FamilySymmetry, Families, FamilyTypeNames);
template <class I> class FamilySymmetryDeathTest : public ::testing::Test {};
TYPED_TEST_SUITE(FamilySymmetryDeathTest, Families, FamilyTypeNames);

/// Variable perm[i] of the result holds exponent i of e.
ref::Exps permuted(const ref::Exps& e, const std::vector<std::uint32_t>& perm) {
  ref::Exps out(e.size());
  for (std::size_t i = 0; i < e.size(); ++i)
    out[perm[i]] = e[i];
  return out;
}
std::vector<std::uint32_t> shift_of(std::size_t n) {
  std::vector<std::uint32_t> perm(n);
  for (std::size_t i = 0; i < n; ++i)
    perm[i] = static_cast<std::uint32_t>((i + 1) % n);
  return perm;
}
/// The distinct monomials of e's cyclic orbit.
std::set<ref::Exps> orbit_monomials(const ref::Exps& e) {
  std::set<ref::Exps> out;
  ref::Exps m = e;
  for (std::size_t k = 0; k < std::max<std::size_t>(e.size(), 1); ++k) {
    out.insert(m);
    m = permuted(m, shift_of(e.size()));
  }
  return out;
}
/// The orbit sum on the reference side: every distinct monomial of each term's orbit with the
/// term's coefficient, summed.
template <class I>
std::vector<ModelTerm> reference_orbit(const ModelDomain<I>& d, const std::vector<ModelTerm>& p) {
  std::vector<ModelTerm> out;
  for (const auto& [e, r] : p)
    for (const ref::Exps& m : orbit_monomials(e))
      out.emplace_back(m, r);
  return canonical_terms(d, out);
}
/// The largest monomial of e's orbit in the family's order.
template <class I> ref::Exps orbit_leader(const ModelDomain<I>& d, const ref::Exps& e) {
  ref::Exps best = e;
  for (const ref::Exps& m : orbit_monomials(e))
    if (d.order().greater(m, best))
      best = m;
  return best;
}

/// Whether a prime up to n can divide an orbit's multiplicity (a death test below).
template <class I> bool small_prime_field(const ModelDomain<I>& d, std::uint32_t n) {
  return !Model<I>::kVector && d.fields()[0].p <= n;
}

TYPED_TEST(FamilySymmetry, PropertyOrbitSumsOrbitLeadersAndCanonicForms) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for (std::uint32_t n : {1u, 3u, 4u})
    for_each_prime_set<I>(n, 2, [&](ModelDomain<I>& d, std::mt19937_64& rng) {
      if (small_prime_field(d, n))
        return;
      for (int round = 0; round < 30; ++round) {
        const auto source = canonical_terms(d, random_terms(d, rng, rng() % 6, 3));
        typename I::Node* p = chain<I>(source);
        typename I::Node* o = N::orbit_(p);
        EXPECT_EQ(terms_of<I>(p), source); // kept
        ASSERT_TRUE(well_formed(d, o));
        const auto orbit_terms = reference_orbit(d, source);
        EXPECT_EQ(to_ref(d, o), to_ref(d, orbit_terms));
        // The orbit sum is invariant: the shift of its terms gives it back.
        std::vector<ModelTerm> shifted;
        for (const auto& [e, r] : orbit_terms)
          shifted.emplace_back(permuted(e, shift_of(n)), r);
        EXPECT_EQ(to_ref(d, o), to_ref(d, canonical_terms(d, shifted)));
        // The leaders of an invariant polynomial: one term per orbit, its largest monomial, and
        // their orbit sums give the polynomial back.
        typename I::Node* leaders = N::compact_d(N::copy_(o));
        ASSERT_TRUE(well_formed(d, leaders));
        std::set<ref::Exps> seen;
        for (const auto& [e, r] : terms_of<I>(leaders)) {
          EXPECT_EQ(e, orbit_leader(d, e));
          EXPECT_TRUE(seen.insert(e).second);
        }
        EXPECT_EQ(to_ref(d, N::orbit_(leaders)), to_ref(d, o));
        // canonic: the same leaders directly from p.
        EXPECT_EQ(to_ref(d, N::canonic_(p)), to_ref(d, leaders));
      }
    });
}

TYPED_TEST(FamilySymmetry, PropertyRepresentativesAndPermutations) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  for_each_prime_set<I>(4, 2, [&](ModelDomain<I>& d, std::mt19937_64& rng) {
    if (small_prime_field(d, 4))
      return;
    for (int round = 0; round < 30; ++round) {
      const auto source = canonical_terms(d, random_terms(d, rng, rng() % 10, 3));
      std::vector<ModelTerm> representatives;
      for (const ModelTerm& t : source)
        if (std::is_sorted(t.first.rbegin(), t.first.rend()))
          representatives.push_back(t);
      typename I::Node* p = chain<I>(source);
      EXPECT_EQ(terms_of<I>(N::tosym_(p)), representatives);
      EXPECT_EQ(terms_of<I>(p), source);
      const std::int64_t before = free_terms<I>();
      typename I::Node* kept = N::tosym_d(p);
      EXPECT_EQ(terms_of<I>(kept), representatives);
      EXPECT_EQ(free_terms<I>() - before,
                static_cast<std::int64_t>(source.size() - representatives.size()));
      // A random permutation: variable perm[i] receives exponent i, the terms sorted again.
      std::vector<std::uint32_t> perm(4);
      std::iota(perm.begin(), perm.end(), 0u);
      std::shuffle(perm.begin(), perm.end(), rng);
      std::vector<ModelTerm> image;
      for (const auto& [e, r] : source)
        image.emplace_back(permuted(e, perm), r);
      typename I::Node* q = N::permut_d(chain<I>(source), perm.data());
      ASSERT_TRUE(well_formed(d, q));
      EXPECT_EQ(terms_of<I>(q), canonical_terms(d, image));
    }
  });
}

TYPED_TEST(FamilySymmetry, EdgeCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  // A shorter orbit in four variables: x0 x2 has two monomials.
  {
    ModelDomain<I> d4(4, 4, prime_sets<I>().back());
    EXPECT_EQ(terms_of<I>(N::orbit_(poly(d4, {{{1, 0, 1, 0}, 3}}))),
              terms(d4, {{{1, 0, 1, 0}, 3}, {{0, 1, 0, 1}, 3}}));
  }
  ModelDomain<I> d(3, 3, prime_sets<I>().back());
  // orbit(5 x0) = 5 x0 + 5 x1 + 5 x2; the orbit of x0 x1 x2 is itself, its multiplicity 3 scaled
  // back to the coefficient; canonic(x1) = x0 = canonic(x0).
  EXPECT_EQ(terms_of<I>(N::orbit_(poly(d, {{{1, 0, 0}, 5}}))),
            terms(d, {{{1, 0, 0}, 5}, {{0, 1, 0}, 5}, {{0, 0, 1}, 5}}));
  EXPECT_EQ(terms_of<I>(N::orbit_(poly(d, {{{1, 1, 1}, 7}}))), terms(d, {{{1, 1, 1}, 7}}));
  EXPECT_EQ(terms_of<I>(N::canonic_(poly(d, {{{0, 1, 0}, 1}}))), terms(d, {{{1, 0, 0}, 1}}));
  EXPECT_EQ(terms_of<I>(N::canonic_(poly(d, {{{1, 0, 0}, 1}}))), terms(d, {{{1, 0, 0}, 1}}));
  // Terms whose orbit sums cancel.
  EXPECT_EQ(N::orbit_(poly(d, {{{1, 0, 0}, 2}, {{0, 1, 0}, -2}})), nullptr);
  // Zero.
  EXPECT_EQ(N::orbit_(nullptr), nullptr);
  EXPECT_EQ(N::compact_d(nullptr), nullptr);
  EXPECT_EQ(N::canonic_(nullptr), nullptr);
  EXPECT_EQ(N::tosym_(nullptr), nullptr);
  EXPECT_EQ(N::tosym_d(poly(d, {{{0, 1, 0}, 1}})), nullptr);
  // A polynomial the shift changes is handed back as it was, with an error line: its passes
  // would never end.
  {
    typename I::Node* p = poly(d, {{{0, 1, 0}, 1}, {{0, 0, 0}, 4}});
    const auto before = terms_of<I>(p);
    RedirectStream log(log_output);
    EXPECT_EQ(N::compact_d(p), p);
    EXPECT_EQ(terms_of<I>(p), before);
    EXPECT_NE(log.text().find("not invariant under the cyclic shift"), std::string::npos);
  }
  // permut_d with a permutation of order 3: x0^2 x1 -> x1^2 x2 (variable perm[i] gets
  // exponent i).
  const std::uint32_t perm[] = {1, 2, 0};
  EXPECT_EQ(terms_of<I>(N::permut_d(poly(d, {{{2, 1, 0}, 1}, {{0, 0, 1}, 3}}), perm)),
            canonical_terms(d, terms(d, {{{0, 2, 1}, 1}, {{1, 0, 0}, 3}})));
  // tosym_ shares the coefficient of each term it copies: scaling p in place shows through.
  if constexpr (Model<I>::kVector) {
    typename I::Node* p = poly(d, {{{1, 0, 0}, 2}, {{0, 1, 0}, 3}});
    typename I::Node* s = N::tosym_(p);
    (void)N::scal_(make_coef<I>(5), p);
    EXPECT_EQ(terms_of<I>(s), terms(d, {{{1, 0, 0}, 10}}));
  }
}

TYPED_TEST(FamilySymmetryDeathTest, APrimeDividingAnOrbitsMultiplicityHasNoInverse) {
  using I = TypeParam;
  if constexpr (Model<I>::kVector) {
    GTEST_SKIP() << "no word prime divides a multiplicity up to the number of variables";
  } else {
    auto run = [](std::uint64_t prime, std::vector<SmallTerm> t) {
      ModelDomain<I> d(3, 3, {prime});
      (void)FamilyNames<I>::orbit_(poly(d, t));
    };
    // Modulo 3 the three images of x0 x1 x2 (and of x0^2 x1^2 x2^2) sum to zero: fatal, not a
    // silently zero orbit.
    QOV_EXPECT_WZ_FATAL(run(3, {{{1, 1, 1}, 1}}), "not inversible for p=3");
    QOV_EXPECT_WZ_FATAL(run(3, {{{2, 2, 2}, 5}, {{1, 0, 0}, 1}}), "not inversible for p=3");
  }
}

} // namespace
} // namespace qov::test
