// The reductions the SUGAR package shares with the normal forms, through their fixed names, in
// both builds: full reductions of random polynomials by a fixture basis (monic, and scaled for
// the non-monic kernels) against the reference normal form, and the first-reducer rule.
#include "tests/algorithms/sugar_test_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qov::test {
namespace {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;

template <class F> std::vector<Residues> primes_of() {
  if constexpr (std::is_same_v<F, BigDexpVgf>)
    return {{4294967291u}, {4294967279u}};
  else
    return {{65521}};
}

struct BuildNames {
  template <class F> static std::string GetName(int) { return F::kNames.family; }
};

template <class F> class SugarReduceTest : public ::testing::Test {
protected:
  void SetUp() override { want_quiet = 1; }
  void TearDown() override { want_quiet = 0; }
};
using Builds = ::testing::Types<BigDexpVgf, DrldrlGfc>;
TYPED_TEST_SUITE(SugarReduceTest, Builds, BuildNames);

/// Which fixed names reduce a headed polynomial fully.
enum class Way { Monic, NonMonic, Pseudo, TopThenTail };

template <class F>
typename F::Node* reduce_fully(Way way, typename F::Node* h, typename F::List* l) {
  switch (way) {
  case Way::Monic:
    return credPol(redPo_sugar(h, l), l);
  case Way::NonMonic:
    return credPol_nonmonic(redPo_sugar_nomonic(h, l), l);
  case Way::Pseudo:
    return pseudo_credPol(redPo_sugar(h, l), l);
  case Way::TopThenTail:
    // The top reductions on the bare terms, then the tail.
    h->next = redPo3(redPo2(redPo1(h->next, l), l), l);
    return credPol(h, l);
  }
  return h;
}

TYPED_TEST(SugarReduceTest, FullReductionsGiveTheNormalForm) {
  using F = TypeParam;
  const std::uint64_t seed = 20261218;
  std::printf("random polynomials seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  const ref::PolyFile system = ref::read_fixture("systems/katsura-3.txt");
  for (const Residues& primes : primes_of<F>()) {
    const ref::PolyFile basis =
        ref::read_fixture("bases/katsura-3.p" + std::to_string(primes[0]) + ".txt");
    for (const Way way : {Way::Monic, Way::NonMonic, Way::Pseudo, Way::TopThenTail}) {
      SCOPED_TRACE("prime " + std::to_string(primes[0]) + ", way " +
                   std::to_string(static_cast<int>(way)));
      SugarSession<F> s(4, 4, primes);
      const ref::Zp& field = s.domain().fields()[0];
      const ref::Order o = s.domain().order();
      // The basis as a reducer list of headed polynomials; the non-monic kernels get each
      // element times 2, 3, ...
      typename F::List* l = s.list(basis.polys);
      std::vector<ref::Poly<ref::Zp>> reference;
      std::uint64_t k = 2;
      for (typename F::List* c = l; c; c = c->next, ++k) {
        ref::Poly<ref::Zp> g =
            ref::monic(field, ref::convert(field, o, basis.polys[reference.size()]));
        if (way == Way::NonMonic) {
          (void)qov::fam::scal<F>(make_coef<F>(k), c->element);
          g = ref::scale(field, g, k);
        } else {
          (void)qov::fam::monic<F>(c->element);
        }
        c->element = qov::fam::link_one<F>(c->element);
        reference.push_back(g);
      }
      for (int round = 0; round < 6; ++round) {
        const std::vector<ModelTerm> terms = random_terms<F>(s.domain(), rng, 12, 4);
        typename F::Node* h = qov::fam::link_one<F>(build<F>(s.domain(), terms));
        h = reduce_fully<F>(way, h, l);
        const ref::Poly<ref::Zp> want =
            ref::normal_form(field, o, to_ref<F>(s.domain(), terms)[0], reference);
        EXPECT_EQ(to_ref<F>(s.domain(), h->next)[0], want);
        EXPECT_TRUE(well_formed<F>(s.domain(), h->next));
      }
    }
  }
}

TYPED_TEST(SugarReduceTest, TheFirstReducerInListOrderIsTaken) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, primes_of<F>()[0]);
  typename F::List* l = s.list({"x^2+1", "x-1"}, {"x", "y"});
  for (typename F::List* c = l; c; c = c->next)
    c->element = qov::fam::link_one<F>(c->element);
  typename F::List* p = s.list({"x^3*y", "y^2"}, {"x", "y"});
  EXPECT_EQ(find_appropriate(p->element, l), l->element->next);
  EXPECT_EQ(find_appropriate(p->element->exp(), l->next), l->next->element->next);
  EXPECT_EQ(find_appropriate(p->next->element, l), nullptr);
  EXPECT_EQ(find_appropriate(static_cast<typename F::Node*>(nullptr), l), nullptr);
  // Top reduction by x^2 + 1 first: x^3*y -> -x*y, which x - 1 then takes to -y.
  typename F::Node* r = redPo1(p->element, l);
  const auto terms = terms_of<F>(r);
  ASSERT_EQ(terms.size(), 1u);
  EXPECT_EQ(terms[0].first, (ref::Exps{0, 1}));
}

} // namespace
} // namespace qov::test
