// The NORMAL package of both builds: normal forms against those computed by another system
// (katsura-3/4 and cyclic-5, modulo 65521 and 4294967291, the integer build's basis also scaled
// by non-unit constants), the plain and Horner forms against the reference normal form on random
// bases, the fraction-free identity m·p = r + q·g, the exact quotient, the residue-heap bracket,
// the rewriting routines, the set-up forwarders and the fatal cases.
#include "tests/algorithms/front_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qov::test {
namespace {

template <class F> class NormalFormTest : public ::testing::Test {
protected:
  void SetUp() override { want_quiet = 1; }
  void TearDown() override {
    want_quiet = 0;
    want_interupt = 0;
  }
};
TYPED_TEST_SUITE(NormalFormTest, Builds, BuildNames);
template <class F> class NormalFormDeathTest : public NormalFormTest<F> {};
TYPED_TEST_SUITE(NormalFormDeathTest, Builds, BuildNames);

template <class F> using N = NormalNames<F>;
template <class F> using Fam = FamilyNames<F>;

const std::vector<std::string> kXY = {"x", "y"};

/// A family list of the texts over vars.
template <class F>
typename F::List* list_of(const SugarSession<F>& s, const std::vector<std::string>& texts,
                          const std::vector<std::string>& vars = kXY) {
  return s.list(texts, vars);
}

// ---- fixtures ----

struct FixtureCase {
  const char* basis;  ///< bases/NAME.txt
  const char* inputs; ///< normal-forms/INPUTS.txt; the forms in normal-forms/NAME.INPUTS.txt
};
template <class F> std::vector<FixtureCase> fixture_cases();
template <> std::vector<FixtureCase> fixture_cases<BigDexpVgf>() {
  return {{"katsura-4.p4294967291", "random-katsura-4"},
          {"cyclic-5.p4294967291", "random-cyclic-5"},
          {"katsura-3.p4294967291", "inputs-4"}};
}
template <> std::vector<FixtureCase> fixture_cases<DrldrlGfc>() {
  return {{"katsura-4.p65521", "random-katsura-4"},
          {"katsura-4.p65521", "inputs-5"},
          {"cyclic-5.p65521", "random-cyclic-5"},
          {"katsura-3.p65521", "inputs-4"}};
}

/// Every plain normal form of the build (with the multiplier 1) and the Horner form give the
/// fixture's normal forms; the integer build also by the basis scaled by non-unit constants.
TYPED_TEST(NormalFormTest, FixtureNormalFormsInEveryForm) {
  using F = TypeParam;
  for (const FixtureCase& c : fixture_cases<F>()) {
    SCOPED_TRACE(std::string(c.basis) + " " + c.inputs);
    const ref::PolyFile basis = ref::read_fixture(std::string("bases/") + c.basis + ".txt");
    const ref::PolyFile inputs =
        ref::read_fixture(std::string("normal-forms/") + c.inputs + ".txt");
    const ref::RatPolyFile forms = ref::read_rational_file(
        ref::data_path(std::string("fixtures/normal-forms/") + c.basis + "." + c.inputs + ".txt"));
    ASSERT_EQ(forms.polys.size(), inputs.polys.size());
    const auto n = static_cast<std::uint32_t>(basis.vars.size());
    SugarSession<F> s(n, n, FrontCase<F>::one_prime());
    typename F::List* G = s.list(basis.polys);
    typename F::List* scaled = s.list(basis.polys);
    std::uint64_t factor = 2;
    for (typename F::List* g = scaled; g; g = g->next, factor = factor * 3 + 1)
      g->element = qov::fam::scal<F>(make_coef<F>(factor), g->element);
    using Form =
        typename F::Node* (*)(typename F::Node*, typename F::List*, typename F::Coef::Value&);
    std::vector<std::pair<const char*, Form>> ways = {{"public", N<F>::normalForm},
                                                      {"plain", N<F>::plain},
                                                      {"GC", N<F>::gc},
                                                      {"memo", N<F>::memo},
                                                      {"Horner", N<F>::univ}};
    for (std::size_t k = 0; k < inputs.polys.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "input " << k + 1);
      const ref::ResiduePolys want =
          to_ref<F>(s.domain(), residue_terms(s.domain(), forms.polys[k]));
      const auto run = [&](Form form, typename F::List* by) {
        typename F::Coef::Value m{};
        RunText text;
        typename F::Node* r =
            form(build<F>(s.domain(), residue_terms(s.domain(), inputs.polys[k])), by, m);
        EXPECT_TRUE(is_unit_one<F>(m));
        EXPECT_TRUE(well_formed<F>(s.domain(), r));
        EXPECT_EQ(to_ref<F>(s.domain(), r), want);
        qov::fam::TermPool<F>::give_chain(r);
      };
      for (const auto& [name, form] : ways) {
        SCOPED_TRACE(name);
        run(form, G);
        if (std::is_same_v<F, BigDexpVgf> && form != N<F>::memo)
          run(form, scaled);
      }
      typename F::Coef::Value m{};
      typename F::Coef::Value m2{};
      typename F::Node* r =
          N<F>::gc_fast(build<F>(s.domain(), residue_terms(s.domain(), inputs.polys[k])), G, m, m2);
      EXPECT_TRUE(is_unit_one<F>(m) && is_unit_one<F>(m2));
      EXPECT_EQ(to_ref<F>(s.domain(), r), want);
      qov::fam::TermPool<F>::give_chain(r);
    }
    // The basis is handed back as it came: no header left on its members.
    EXPECT_EQ(s.bases(G, false), s.bases(s.list(basis.polys), false));
    qov::fam::kill_all_list<F>(G);
    qov::fam::kill_all_list<F>(scaled);
  }
}

// ---- properties against the reference normal form ----

/// A zero-dimensional system in 3 variables: a pure power of each variable plus lower terms,
/// and a random quadric; coefficients in 1..9 with random signs.
std::vector<ref::IntPoly> random_zero_dim(std::mt19937_64& rng) {
  std::vector<ref::IntPoly> polys;
  const auto coefficient = [&] {
    const long c = static_cast<long>(rng() % 9) + 1;
    return mpz_class(rng() % 2 ? c : -c);
  };
  for (int v = 0; v < 3; ++v) {
    ref::IntPoly f;
    ref::Exps lead(3, 0);
    lead[static_cast<std::size_t>(v)] = 2 + static_cast<int>(rng() % 2);
    f.terms.emplace_back(lead, mpz_class(1));
    std::map<ref::Exps, int> seen{{lead, 1}};
    for (int t = 0; t < 3; ++t) {
      ref::Exps e(3, 0);
      for (int budget = static_cast<int>(rng() % 2) + 1; budget > 0; --budget)
        ++e[rng() % 3];
      if (seen.emplace(e, 1).second)
        f.terms.emplace_back(e, coefficient());
    }
    polys.push_back(f);
  }
  return polys;
}

/// Random polynomials, and the two kinds the Horner scheme is sensitive to: exponents of the last
/// variable that rise and fall along the chain, and polynomials in the last variable with the
/// root 0. For these (x3^4 + 3 x3^2, x3) the Horner form must apply the last term's power of x3:
/// without it the result would be the normal form of p / x3^e, not of p.
template <class F>
std::vector<typename F::Node*> probes(const SugarSession<F>& s, std::mt19937_64& rng) {
  std::vector<typename F::Node*> out;
  for (int k = 0; k < 6; ++k)
    out.push_back(build<F>(s.domain(), random_terms<F>(s.domain(), rng, 8, 5)));
  out.push_back(poly(s, "x1^2*x3+x1*x3^3+x2^3+x3^2*x2+x1^4+5", {"x1", "x2", "x3"}));
  out.push_back(poly(s, "x3^5-2*x3^3+x3", {"x1", "x2", "x3"}));
  out.push_back(poly(s, "x3^4+3*x3^2", {"x1", "x2", "x3"}));
  out.push_back(poly(s, "x3", {"x1", "x2", "x3"}));
  return out;
}

TYPED_TEST(NormalFormTest, PropertyPlainAndHornerFormsAreTheReferenceNormalForm) {
  using F = TypeParam;
  const std::uint64_t seed = 20261218;
  std::printf("normal forms seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The prime-field family also in two blocks.
    const std::uint32_t b1 = std::is_same_v<F, DrldrlGfc> && round % 2 ? 1 : 3;
    SugarSession<F> s(3, b1, FrontCase<F>::two_primes());
    const std::vector<ref::IntPoly> system = random_zero_dim(rng);
    typename F::List* G = reduced_basis_of(s, system);
    const std::vector<ZpBasis> basis = s.bases(G, false);
    const ref::Order o = s.domain().order();
    for (std::size_t k = 0; k < basis.size(); ++k)
      ASSERT_TRUE(ref::is_groebner(s.domain().fields()[k], o, basis[k]));
    for (typename F::Node* p : probes(s, rng)) {
      const ref::ResiduePolys before = ref_of(s, p);
      ref::ResiduePolys want;
      for (std::size_t k = 0; k < before.size(); ++k)
        want.push_back(ref::normal_form(s.domain().fields()[k], o, before[k], basis[k]));
      typename F::Coef::Value m{};
      typename F::Node* plain = N<F>::normalForm(qov::fam::copy<F>(p), G, m);
      EXPECT_EQ(ref_of(s, plain), want);
      RunText text;
      typename F::Node* horner = N<F>::univ(p, G, m);
      EXPECT_TRUE(well_formed<F>(s.domain(), horner));
      EXPECT_EQ(ref_of(s, horner), want) << text.err();
      EXPECT_TRUE(is_unit_one<F>(m));
      qov::fam::TermPool<F>::give_chain(plain);
      qov::fam::TermPool<F>::give_chain(horner);
    }
    qov::fam::kill_all_list<F>(G);
  }
}

// ---- edge cases of the plain forms ----

/// A Groebner basis in x > y (coprime leading monomials): x^2 - 3, y^2 - x - 2.
const std::vector<std::string> kBasis = {"x^2-3", "y^2-x-2"};

TYPED_TEST(NormalFormTest, EdgeCasesOfThePlainNormalForm) {
  using F = TypeParam;
  struct Case {
    const char* input;
    std::vector<std::string> basis;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"0", kBasis, "0"},                 // zero gives zero
      {"x^3*y+y^5+7", {}, "x^3*y+y^5+7"}, // an empty list leaves the input
      {"y^2-x-2", kBasis, "0"},           // a basis member
      {"x*y+5*y+1", kBasis, "x*y+5*y+1"}, // every term irreducible
      {"y^3+y", kBasis, "x*y+3*y"},       // y^3 = y·(x + 2)
      {"x^2*y^2", kBasis, "3*x+6"},       // 3·(x + 2)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    SugarSession<F> s(2, 2, FrontCase<F>::two_primes());
    typename F::List* G = list_of(s, c.basis);
    typename F::Coef::Value m{};
    typename F::Node* r = N<F>::normalForm(poly(s, c.input, kXY), G, m);
    EXPECT_EQ(ref_of(s, r), ref_of(s, c.want, kXY));
    EXPECT_TRUE(is_unit_one<F>(m));
    qov::fam::TermPool<F>::give_chain(r);
    qov::fam::kill_all_list<F>(G);
  }
}

TYPED_TEST(NormalFormTest, HornerRotateLines) {
  using F = TypeParam;
  struct Case {
    const char* input;
    const char* rotate; ///< the one "Rotate" line expected, or null for none
  };
  const std::vector<Case> cases = {
      {"y^3+y", "Rotate by X^2\n"},           // a gap of 2 and a factor y left at the end
      {"y^3+1", "Rotate by X^3\n"},           // constant term: no factor left
      {"y^3+y^2+y+1", nullptr},               // exponents falling by one
      {"x*y+y^2", nullptr},                   // exponents that rise along the chain
      {"x^2*y+x*y+y^2+x", "Rotate by X^0\n"}, // equal exponents: a gap of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    SugarSession<F> s(2, 2, FrontCase<F>::two_primes());
    typename F::List* G = list_of(s, kBasis);
    typename F::Coef::Value m{};
    typename F::Node* want = N<F>::normalForm(poly(s, c.input, kXY), G, m);
    RunText text;
    typename F::Node* p = poly(s, c.input, kXY);
    const int degree = static_cast<int>(qov::fam::total_degree<F>(p));
    typename F::Node* r = N<F>::univ(p, G, m);
    const std::string err = text.err();
    EXPECT_EQ(ref_of(s, r), ref_of(s, want));
    EXPECT_EQ(err.rfind("polynome de degree total " + std::to_string(degree) + "\n", 0), 0u) << err;
    EXPECT_EQ(occurrences(err, "Rotate"), c.rotate ? 1u : 0u) << err;
    if (c.rotate) {
      EXPECT_NE(err.find(c.rotate), std::string::npos) << err;
    }
    qov::fam::TermPool<F>::give_chain(r);
    qov::fam::TermPool<F>::give_chain(want);
    qov::fam::kill_all_list<F>(G);
  }
}

TEST(NormalFormIntegerBuild, NonMonicBasisGivesTheMonicBasisForms) {
  SugarSession<BigDexpVgf> s(2, 2, FrontCase<BigDexpVgf>::two_primes());
  typename BigDexpVgf::List* monic = list_of(s, kBasis);
  typename BigDexpVgf::List* scaled = list_of(s, {"5*x^2-15", "-7*y^2+7*x+14"});
  for (const char* input : {"y^3+y", "x^2*y^2+x*y^3", "x^5+y^5"}) {
    SCOPED_TRACE(input);
    VGF m{};
    auto* a = N<BigDexpVgf>::normalForm(poly(s, input, kXY), monic, m);
    auto* b = N<BigDexpVgf>::normalForm(poly(s, input, kXY), scaled, m);
    EXPECT_EQ(ref_of(s, a), ref_of(s, b));
    qov::fam::TermPool<BigDexpVgf>::give_chain(a);
    qov::fam::TermPool<BigDexpVgf>::give_chain(b);
  }
}

TYPED_TEST(NormalFormTest, ReducibleAndListNormalForms) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  typename F::List* G = list_of(s, kBasis);
  struct Case {
    const char* input;
    int member; ///< 1-based index of the expected reducer, 0 for none
  };
  for (const Case& c : std::vector<Case>{{"x^2*y+1", 1}, {"y^3", 2}, {"x*y+y", 0}, {"0", 0}}) {
    SCOPED_TRACE(c.input);
    typename F::Node* p = poly(s, c.input, kXY);
    const ref::ResiduePolys before = ref_of(s, p);
    EXPECT_EQ(N<F>::reducible(p, G), c.member ? qov::fam::elt(G, c.member) : nullptr);
    EXPECT_EQ(N<F>::reducible(p, nullptr), nullptr);
    EXPECT_EQ(ref_of(s, p), before);
    qov::fam::TermPool<F>::give_chain(p);
  }
  // Zero forms left out, the others in the reverse order of the inputs.
  typename F::List* forms = N<F>::list_nf(list_of(s, {"x^2", "y^2-x-2", "x*y"}), G);
  EXPECT_EQ(s.bases(forms, false), s.bases(list_of(s, {"x*y", "3"}), false));
  qov::fam::kill_all_list<F>(forms);
  qov::fam::kill_all_list<F>(G);
}

// ---- fraction-free forms and the exact quotient ----

/// Per prime: m·p = r + q·g, and no term of r divisible by a leading monomial of G.
template <class F>
void expect_fraction_free(const SugarSession<F>& s, const ref::ResiduePolys& p,
                          const typename F::List* G, typename F::Coef::Value m,
                          const typename F::Node* r, const typename F::Node* q) {
  const ref::Order o = s.domain().order();
  const ref::ResiduePolys rr = ref_of(s, r);
  const ref::ResiduePolys qq = ref_of(s, q);
  const ref::ResiduePolys g1 = ref_of(s, G->element);
  const Residues mm = residues_of<F>(m);
  for (std::size_t k = 0; k < p.size(); ++k) {
    const ref::Zp& K = s.domain().fields()[k];
    EXPECT_NE(mm[k], 0u);
    if (!G->next) {
      EXPECT_EQ(ref::scale(K, p[k], mm[k]), ref::add(K, o, rr[k], ref::mul(K, o, qq[k], g1[k])));
    }
    for (const auto& [e, c] : rr[k].terms)
      for (const typename F::List* g = G; g; g = g->next)
        EXPECT_FALSE(ref::divides(exponents_of<F>(g->element->exp()), e));
  }
}

TYPED_TEST(NormalFormTest, PropertyFractionFreeReductionKeepsItsIdentity) {
  using F = TypeParam;
  const std::uint64_t seed = 42;
  std::printf("fraction-free seed %llu\n", static_cast<unsigned long long>(seed));
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SugarSession<F> s(3, 3, FrontCase<F>::two_primes());
    typename F::List* G = nullptr;
    for (int k = 0; k < 1 + round % 3; ++k)
      G = qov::fam::cons<F>(build<F>(s.domain(), random_terms<F>(s.domain(), rng, 3, 3)), G);
    if (!G->element)
      continue;
    typename F::Node* p = build<F>(s.domain(), random_terms<F>(s.domain(), rng, 10, 5));
    const ref::ResiduePolys before = ref_of(s, p);
    for (const bool gc : {false, true}) {
      typename F::Coef::Value m{};
      typename F::Node* q = nullptr;
      typename F::Node* r = (gc ? N<F>::gc_by : N<F>::by)(p, G, m, q);
      EXPECT_EQ(ref_of(s, p), before);
      expect_fraction_free<F>(s, before, G, m, r, q);
      qov::fam::TermPool<F>::give_chain(r);
      qov::fam::TermPool<F>::give_chain(q);
    }
    qov::fam::TermPool<F>::give_chain(p);
    qov::fam::kill_all_list<F>(G);
  }
}

TYPED_TEST(NormalFormTest, ExactQuotients) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::two_primes());
  const std::string h = "x^2*y-3*x*y^2+y^3+x-7";
  struct Case {
    const char* g;
    bool monic;
  };
  for (const Case& c : std::vector<Case>{
           {"x*y+y^2-1", true}, {"x-1", true}, {"3*x*y-2*y^2+5", false}, {"4*y^3+x", false}}) {
    SCOPED_TRACE(c.g);
    typename F::Node* g = poly(s, c.g, kXY);
    typename F::Node* gh = qov::fam::mult<F>(poly(s, h, kXY), g);
    const ref::ResiduePolys before = ref_of(s, gh);
    typename F::Node* q = N<F>::exquo(gh, g);
    EXPECT_EQ(ref_of(s, gh), before);
    const ref::ResiduePolys want = ref_of(s, h, kXY);
    const ref::ResiduePolys got = ref_of(s, q);
    for (std::size_t k = 0; k < got.size(); ++k) {
      const ref::Zp& K = s.domain().fields()[k];
      if (c.monic)
        EXPECT_EQ(got[k], want[k]);
      else
        EXPECT_EQ(ref::monic(K, got[k]), ref::monic(K, want[k]));
    }
    for (typename F::Node* t : {g, gh, q})
      qov::fam::TermPool<F>::give_chain(t);
  }
  // A zero dividend has the quotient zero.
  typename F::Node* g = poly(s, "x-1", kXY);
  EXPECT_EQ(N<F>::exquo(nullptr, g), nullptr);
  qov::fam::TermPool<F>::give_chain(g);
}

TEST(NormalFormIntegerBuild, HeapBracketKeepsOnlyTheSurvivors) {
  SugarSession<BigDexpVgf> s(2, 2, FrontCase<BigDexpVgf>::one_prime());
  using F = BigDexpVgf;
  typename F::List* G = list_of(s, {"3*x^2-1", "5*y^2-x-2"});
  constexpr int kCalls = 1000;
  std::vector<typename F::Node*> inputs;
  std::set<std::uint32_t*> old_vectors;
  for (int k = 0; k < kCalls; ++k) {
    inputs.push_back(poly(s, "x^3*y^3+2*x^2*y+y^4+" + std::to_string(k + 1), kXY));
    for (auto* t = inputs.back(); t; t = t->next)
      old_vectors.insert(t->coef.v);
  }
  const int blocks = qov::vgf::cur_garbages;
  char* const start = qov::vgf::wz_bignum_tas;
  std::size_t survivors = 0;
  for (typename F::Node* p : inputs) {
    VGF m{};
    typename F::Node* r = N<F>::gc(p, G, m);
    EXPECT_EQ(enable_slide_VGF, 0);
    survivors += 1; // the multiplier
    for (auto* t = r; t; t = t->next)
      survivors += old_vectors.count(t->coef.v) ? 0 : 1;
  }
  ASSERT_EQ(qov::vgf::cur_garbages, blocks) << "the test expects one heap block";
  EXPECT_EQ(static_cast<std::size_t>(qov::vgf::wz_bignum_tas - start), survivors * 4);
  // The same calls without the bracket leave far more behind.
  char* const plain_start = qov::vgf::wz_bignum_tas;
  for (int k = 0; k < 10; ++k) {
    VGF m{};
    qov::fam::TermPool<F>::give_chain(
        N<F>::normalForm(poly(s, "x^3*y^3+2*x^2*y+y^4+1", kXY), G, m));
  }
  EXPECT_GT(static_cast<std::size_t>(qov::vgf::wz_bignum_tas - plain_start) / 10,
            survivors * 4 / kCalls);
  qov::fam::kill_all_list<F>(G);
}

// ---- rewriting routines ----

TYPED_TEST(NormalFormTest, RewritingByAModulusInX0) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::two_primes());
  typename F::Node* R = poly(s, "-x^2+3", kXY);
  struct Case {
    const char* input;
    const char* want;
  };
  for (const Case& c :
       std::vector<Case>{{"x^2*y+5*x^2+x*y", "x*y+3*y+15"}, // the leading run x^2·(y + 5)
                         {"x*y^2+x^2", "x*y^2+x^2"},        // leading term of another power of x
                         {"0", "0"}}) {
    SCOPED_TRACE(c.input);
    typename F::Node* r = qov::normal::fast_reduction<F>(poly(s, c.input, kXY), R);
    EXPECT_EQ(ref_of(s, r), ref_of(s, c.want, kXY));
    qov::fam::TermPool<F>::give_chain(r);
  }
  qov::fam::TermPool<F>::give_chain(R);
}

TYPED_TEST(NormalFormTest, ExactDivisionInX1) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::two_primes());
  // Q = -D for D = y^2 + x + 1: its leading term holds the largest power of y.
  typename F::Node* Q = poly(s, "-y^2-x-1", kXY);
  int& except = qov::normal::normal_state<F>.exquo_except;
  const std::string h = "x*y^3+2*y^2+x^2+3";
  for (const bool allow : {false, true}) {
    except = 7;
    typename F::Node* p = qov::fam::mult<F>(poly(s, h, kXY), Q);
    p = qov::fam::neg_d<F>(p);
    typename F::Node* q = qov::normal::fast_exquo<F>(p, Q, make_coef<F>(5), allow);
    const ref::ResiduePolys got = ref_of(s, q);
    const ref::ResiduePolys want = ref_of(s, h, kXY);
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_EQ(ref::scale(s.domain().fields()[k], got[k], 5), want[k]);
    EXPECT_EQ(except, allow ? 0 : 7);
    qov::fam::TermPool<F>::give_chain(q);
  }
  // Lower in y than D: handed back as it stands, the exception raised.
  typename F::Node* p = poly(s, "x*y+1", kXY);
  typename F::Node* r = qov::normal::fast_exquo<F>(p, Q, make_coef<F>(1), true);
  EXPECT_EQ(ref_of(s, r), ref_of(s, "x*y+1", kXY));
  EXPECT_EQ(except, 1);
  qov::fam::TermPool<F>::give_chain(r);
  qov::fam::TermPool<F>::give_chain(Q);
}

TYPED_TEST(NormalFormTest, SubstitutionOfListMembersForPowersOfX0) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::two_primes());
  typename F::List* L = list_of(s, {"y", "y+2", "0"});
  struct Case {
    const char* input;
    const char* want;
  };
  for (const Case& c :
       std::vector<Case>{{"x^2*y+x*y+5*x+7", "y^2+14*y+10"}, // x^2 meets the zero member: dropped
                         {"x*y^2+y^2+x", "2*y^3+2*y^2+y+2"}, // x comes back later: a run of its own
                         {"0", "0"}}) {
    SCOPED_TRACE(c.input);
    typename F::Node* r = qov::normal::toP<F>(poly(s, c.input, kXY), L);
    EXPECT_EQ(ref_of(s, r), ref_of(s, c.want, kXY));
    qov::fam::TermPool<F>::give_chain(r);
  }
  typename F::Node* x = qov::normal::X<F>(1, make_coef<F>(5));
  EXPECT_EQ(ref_of(s, x), ref_of(s, "5*y", kXY));
  qov::fam::TermPool<F>::give_chain(x);
  qov::fam::kill_all_list<F>(L);
}

// ---- set-up and status ----

TYPED_TEST(NormalFormTest, SetUpForwardersAndStatusReport) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  N<F>::wz_init();
  N<F>::wz_set(5, 5, 0);
  EXPECT_EQ(F::Exp::nvars(), 5u);
  N<F>::set(3, 3, 0);
  EXPECT_EQ(F::Exp::nvars(), 3u);
  N<F>::init();
  EXPECT_EQ(N<F>::handler(), N<F>::inter_info);
  RunText text;
  N<F>::handler()();
  const std::string log = text.log();
  EXPECT_EQ(log.rfind("Forme Normale\n", 0), 0u) << log;
  EXPECT_TRUE(log.ends_with("Pas d'infos pour le moment !\n")) << log;
}

// ---- fatal cases ----

TYPED_TEST(NormalFormDeathTest, FatalCases) {
  using F = TypeParam;
  SugarSession<F> s(2, 2, FrontCase<F>::one_prime());
  typename F::List* G = list_of(s, {"x^2-3", "2*y^2-x"});
  typename F::Coef::Value m{};
  // The monic step by a member whose leading coefficient is not 1.
  QOV_EXPECT_WZ_FATAL((void)N<F>::memo(poly(s, "y^3", kXY), G, m),
                      "Reduce by a non monic polynomial");
  if constexpr (std::is_same_v<F, DrldrlGfc>) {
    QOV_EXPECT_WZ_FATAL((void)N<F>::normalForm(poly(s, "y^3", kXY), G, m),
                        "Reduce by a non monic polynomial");
  }
  QOV_EXPECT_WZ_FATAL((void)N<F>::exquo(poly(s, "x^3-3*x+1", kXY), G->element),
                      "Error in exquo: not exact quotient of polynomials");
  QOV_EXPECT_WZ_FATAL((void)qov::normal::fast_exquo<F>(
                          poly(s, "x*y+1", kXY), poly(s, "-y^2-x", kXY), make_coef<F>(1), false),
                      "Not exact quotient in fast_exquo !");
  QOV_EXPECT_WZ_FATAL((void)qov::normal::toP<F>(poly(s, "x^2*y+1", kXY), list_of(s, {"y", "1"})),
                      "Can't find index 3 in list");
  QOV_EXPECT_WZ_FATAL((void)qov::normal::toP<F>(poly(s, "y", kXY), nullptr),
                      "Can't find index 1 in list");
  // A divisor whose later terms are as high in x1: the division would never end.
  QOV_EXPECT_WZ_FATAL((void)qov::normal::fast_exquo<F>(
                          poly(s, "x*y+1", kXY), poly(s, "-x*y-y", kXY), make_coef<F>(1), true),
                      "largest power of x1");
  qov::fam::kill_all_list<F>(G);
}

} // namespace
} // namespace qov::test
