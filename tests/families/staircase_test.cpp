// The staircase of the three families: random monomial ideals in two to four variables against a
// brute-force count over the box of the pure powers (with and without the homogenising last
// variable), the normal sets of fixture bases computed by another system, the report of a
// fixture basis line by line, and the refusal of bases that are not zero-dimensional. Sentinel
// mode is checked after every call.
#include "tests/families/text_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qov::test {
namespace {

// ---- reference: standard monomials by brute force ----

/// A monomial ideal and the variables it is counted over: the first `counted`; with `homog`
/// the generators' last exponent is ignored by divisibility.
struct MonomialIdeal {
  std::uint32_t n = 0;
  std::uint32_t counted = 0;
  bool homog = false;
  std::vector<Exps> gens;
};

/// The answer of the zero-dimension test: 0, all bits set, or the number of standard monomials;
/// the monomials themselves in `out`.
std::uint32_t reference_staircase(const MonomialIdeal& m, std::set<Exps>* out) {
  std::vector<std::uint32_t> box(m.counted, 0); // 0: no pure power yet
  for (const Exps& g : m.gens) {
    std::uint32_t occurring = 0, var = 0;
    for (std::uint32_t i = 0; i < m.counted; ++i)
      if (g[i] != 0) {
        ++occurring;
        var = i;
      }
    if (occurring == 0)
      return 0;
    if (occurring == 1 && (box[var] == 0 || g[var] < box[var]))
      box[var] = g[var];
  }
  if (std::count(box.begin(), box.end(), 0u) != 0)
    return UINT32_MAX;
  auto divides = [&](const Exps& g, const Exps& e) {
    for (std::uint32_t i = 0; i < m.n; ++i) {
      if (m.homog && i + 1 == m.n)
        continue;
      if (g[i] > e[i])
        return false;
    }
    return true;
  };
  Exps e(m.n, 0);
  std::uint32_t count = 0;
  for (;;) {
    if (std::none_of(m.gens.begin(), m.gens.end(), [&](const Exps& g) { return divides(g, e); })) {
      ++count;
      if (out)
        out->insert(e);
    }
    std::uint32_t i = 0;
    for (; i < m.counted; ++i) {
      if (++e[i] < box[i])
        break;
      e[i] = 0;
    }
    if (i == m.counted)
      return count;
  }
}

/// Random generators with small exponents, a pure power of each counted variable (sometimes one
/// left out) and, under homog, random exponents of the last variable on them.
MonomialIdeal random_ideal(std::mt19937& rng, std::uint32_t n, bool homog) {
  MonomialIdeal m{n, homog ? n - 1 : n, homog, {}};
  std::uniform_int_distribution<std::uint32_t> small(0, 3), power(1, 5), gens(0, 4), pick(0, 5);
  const std::uint32_t left_out = pick(rng) == 0 ? small(rng) % m.counted : m.counted;
  for (std::uint32_t i = 0; i < m.counted; ++i) {
    if (i == left_out)
      continue;
    Exps g(n, 0);
    g[i] = power(rng);
    if (homog)
      g[n - 1] = small(rng);
    m.gens.push_back(g);
  }
  for (std::uint32_t k = gens(rng); k > 0; --k) {
    Exps g(n);
    for (auto& x : g)
      x = small(rng);
    if (std::all_of(g.begin(), g.begin() + m.counted, [](std::uint32_t x) { return x == 0; }))
      g[0] = 1;
    m.gens.push_back(g);
  }
  std::shuffle(m.gens.begin(), m.gens.end(), rng);
  return m;
}

template <class I> typename I::List* basis_of(const std::vector<Exps>& gens) {
  std::vector<typename I::Node*> polys;
  for (const Exps& g : gens)
    polys.push_back(poly<I>({{1, g}}));
  return list_of<I>(polys);
}

/// The exponent vectors of a chain, in order, and whether it is strictly sorted by `cmp`.
template <class I>
std::vector<Exps> chain_exponents(const typename I::Node* s, std::uint32_t n,
                                  int (*cmp)(const qov::wz::ExpWord*, const qov::wz::ExpWord*),
                                  bool& sorted) {
  std::vector<Exps> out;
  sorted = true;
  for (const typename I::Node* t = s; t; t = t->next) {
    out.push_back(exponents<I>(t, n));
    if (t->next && cmp(t->exp(), t->next->exp()) >= 0)
      sorted = false;
  }
  return out;
}

template <class I> class StaircaseTest : public ::testing::Test {
protected:
  using E = qov::fam::ExpText<typename I::Exp>;
  void TearDown() override { want_qhomogene = 0; }
  static int decreasing(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
    return E::compare(a, b);
  }
  static int increasing_lex(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
    return E::lex_greater(a, b);
  }
};
TYPED_TEST_SUITE(StaircaseTest, Families, FamilyTypeNames);

TYPED_TEST(StaircaseTest, RandomMonomialIdealsAgainstBruteForce) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  std::mt19937 rng(20261218);
  int refused = 0, counted = 0;
  for (int round = 0; round < 120; ++round) {
    const std::uint32_t n = 2 + round % 3;
    const bool homog = round % 2 == 1;
    const MonomialIdeal m = random_ideal(rng, n, homog);
    SCOPED_TRACE(::testing::Message() << "round " << round << " n " << n << " homog " << homog);
    TextScope<I> scope(n);
    want_qhomogene = homog ? 1 : 0;
    std::set<Exps> expected;
    const std::uint32_t count = reference_staircase(m, &expected);
    (count == UINT32_MAX ? refused : counted) += 1;
    typename I::List* plain = basis_of<I>(m.gens);
    typename I::List* heads = headed<I>(plain);

    EXPECT_EQ(N::is_dim0_(heads), count);
    EXPECT_EQ(I::state_.have_sentinelle, 1);
    EXPECT_EQ(N::calculer_nb_solutions_(plain), count);
    EXPECT_EQ(I::state_.have_sentinelle, 1);

    RedirectStream log(log_output);
    I::state_.have_sentinelle = 0; // escalier_ turns it on whatever it was
    bool sorted = false;
    const auto s = chain_exponents<I>(N::escalier_(plain), n, &TestFixture::decreasing, sorted);
    EXPECT_EQ(I::state_.have_sentinelle, 1);
    EXPECT_TRUE(sorted);
    EXPECT_EQ(std::set<Exps>(s.begin(), s.end()), expected);
    EXPECT_EQ(N::nb_sol_dim0_(heads), count);
    EXPECT_EQ(I::state_.have_sentinelle, 1);
    const std::string refusals = log.text();
    if (count == UINT32_MAX) {
      EXPECT_TRUE(s.empty());
      EXPECT_EQ(refusals, std::string("Error: Not a zero-dimensional basis in escalier_") +
                              I::kNames.family + "\nError: Not a zero-dimensional basis in " +
                              "nb_sol_dim0_" + I::kNames.family + "\n");
    } else {
      EXPECT_EQ(refusals, "");
      EXPECT_EQ(s.size(), count);
    }
  }
  EXPECT_GT(refused, 5);
  EXPECT_GT(counted, 60);
}

// The first-block staircase against the first-block parts of the leading monomials; the
// residue-vector families' first block is every variable.
TYPED_TEST(StaircaseTest, FirstBlockStaircase) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  constexpr bool kBlocks = std::is_same_v<I, qov::fam::DrldrlGfc>;
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    const std::uint32_t n = 2 + round % 3;
    TextScope<I> scope(n, 1, 65521, kBlocks ? n - 1 : n);
    const std::uint32_t b1 = kBlocks ? n - 1 : n;
    ASSERT_EQ(TestFixture::E::first_block(), b1);
    // The reference sees the first-block parts; the family gets them with random second-block
    // exponents.
    const MonomialIdeal firsts = random_ideal(rng, b1, false);
    std::vector<Exps> gens;
    std::uniform_int_distribution<std::uint32_t> small(0, 3);
    for (Exps g : firsts.gens) {
      while (g.size() < n)
        g.push_back(small(rng));
      gens.push_back(g);
    }
    std::set<Exps> expected;
    const std::uint32_t count = reference_staircase(firsts, &expected);
    RedirectStream log(log_output);
    bool sorted = false;
    typename I::Node* s = N::escalier_block1_(basis_of<I>(gens));
    const auto got = chain_exponents<I>(s, b1, &TestFixture::increasing_lex, sorted);
    EXPECT_EQ(I::state_.have_sentinelle, 1);
    EXPECT_TRUE(sorted);
    EXPECT_EQ(std::set<Exps>(got.begin(), got.end()), expected);
    for (const typename I::Node* t = s; t; t = t->next) {
      EXPECT_TRUE(qov::fam::coef_is_one<typename I::Coef>(t->coef));
      for (std::uint32_t i = b1; i < n; ++i)
        EXPECT_EQ(TestFixture::E::get(t->exp(), i), 0u);
    }
    EXPECT_EQ(log.text().empty(), count != UINT32_MAX);
  }
}

TYPED_TEST(StaircaseTest, EdgeCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  TextScope<I> scope(3);
  struct Case {
    std::vector<Exps> leads;
    bool homog;
    std::uint32_t dim0;
  };
  const Case cases[] = {
      {{{2}, {0, 3}, {0, 0, 1}}, false, 6}, {{{2}, {1, 1}, {0, 0, 1}}, false, UINT32_MAX},
      {{{2}, {}, {1, 1}}, false, 0},        {{}, false, UINT32_MAX},
      {{{2}, {0, 2, 1}}, true, 4},          {{{2}, {0, 2}, {0, 0, 1}}, true, 0},
  };
  for (const Case& c : cases) {
    want_qhomogene = c.homog ? 1 : 0;
    EXPECT_EQ(N::calculer_nb_solutions_(basis_of<I>(c.leads)), c.dim0);
    EXPECT_EQ(N::is_dim0_(headed<I>(basis_of<I>(c.leads))), c.dim0);
    // The 64-bit count: the same, without a value where no count is.
    const std::optional<std::uint64_t> wide =
        c.dim0 == UINT32_MAX ? std::nullopt : std::optional<std::uint64_t>(c.dim0);
    EXPECT_EQ(qov::fam::calculer_nb_solutions_wide<I>(basis_of<I>(c.leads)), wide);
  }
  want_qhomogene = 0;
  // [x^2, x*y, y^2, z]: the staircase x, y, 1 in decreasing order.
  bool sorted = false;
  const auto s = chain_exponents<I>(N::escalier_(basis_of<I>({{2}, {1, 1}, {0, 2}, {0, 0, 1}})), 3,
                                    &TestFixture::decreasing, sorted);
  EXPECT_EQ(s, (std::vector<Exps>{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
  // [x^2, y^2, z]: x y, x, y, 1.
  const auto s2 = chain_exponents<I>(N::escalier_(basis_of<I>({{2}, {0, 2}, {0, 0, 1}})), 3,
                                     &TestFixture::decreasing, sorted);
  EXPECT_EQ(s2, (std::vector<Exps>{{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
  // A basis holding 1 has no standard monomial; a zero polynomial in a basis is skipped.
  EXPECT_EQ(N::escalier_(basis_of<I>({{2}, {}})), nullptr);
  EXPECT_EQ(N::calculer_nb_solutions_(list_of<I>(
                {nullptr, poly<I>({{1, {1}}}), poly<I>({{1, {0, 1}}}), poly<I>({{1, {0, 0, 1}}})})),
            1u);
}

// Staircases far too large to list: [x0^100, ..., x3^100] holds 10^8 standard monomials, and
// with x0*x1*x2 added the box loses the 99^3 monomials that x0*x1*x2 divides in x0..x2 (times
// the 100 exponents of x3); five variables pass UINT32_MAX and are answered one below it, while
// the 64-bit count holds their 10^10, and ten (10^20) pass 64 bits too. The homogenising last
// variable is not counted.
TYPED_TEST(StaircaseTest, LargeStaircasesAreCounted) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  struct Case {
    std::uint32_t n;
    bool homog;
    bool corner;
    std::uint32_t expected;
    std::uint64_t wide;
  };
  const Case cases[] = {
      {4, false, false, 100000000u, 100000000u},
      {4, false, true, 100u * (1000000u - 970299u), 100u * (1000000u - 970299u)},
      {5, false, false, UINT32_MAX - 1, 10000000000u},
      {5, true, false, 100000000u, 100000000u},
      {10, false, false, UINT32_MAX - 1, qov::fam::kCountTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << " homog " << c.homog);
    TextScope<I> scope(c.n);
    want_qhomogene = c.homog ? 1 : 0;
    std::vector<Exps> leads;
    for (std::uint32_t i = 0; i < c.n; ++i) {
      Exps g(c.n, 0);
      if (c.homog && i + 1 == c.n) {
        g[0] = 100; // x0^100 once the last variable is ignored
        g[i] = 20;
      } else {
        g[i] = 100;
      }
      leads.push_back(g);
    }
    if (c.corner)
      leads.push_back({1, 1, 1, 0});
    typename I::List* plain = basis_of<I>(leads);
    EXPECT_EQ(N::calculer_nb_solutions_(plain), c.expected);
    EXPECT_EQ(qov::fam::calculer_nb_solutions_wide<I>(plain), c.wide);
    typename I::List* heads = headed<I>(plain);
    EXPECT_EQ(N::is_dim0_(heads), c.expected);
    EXPECT_EQ(qov::fam::is_dim0_wide<I>(heads), c.wide);
    EXPECT_EQ(N::nb_sol_dim0_(heads), c.expected);
  }
}

// The first block x | y of the two-block family: [x^3 + y] gives 1, x, x^2; with y^2 added no
// monomial is left (its first-block part is 1).
TYPED_TEST(StaircaseTest, FirstBlockEdgeCases) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  if constexpr (!std::is_same_v<I, qov::fam::DrldrlGfc>) {
    GTEST_SKIP() << "the first block holds every variable";
  } else {
    TextScope<I> scope(2, 1, 65521, 1);
    bool sorted = false;
    const auto s =
        chain_exponents<I>(N::escalier_block1_(list_of<I>({poly<I>({{1, {3}}, {1, {0, 1}}})})), 2,
                           &TestFixture::increasing_lex, sorted);
    EXPECT_TRUE(sorted);
    EXPECT_EQ(s, (std::vector<Exps>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(
        N::escalier_block1_(list_of<I>({poly<I>({{1, {3}}, {1, {0, 1}}}), poly<I>({{1, {0, 2}}})})),
        nullptr);
  }
}

// [x^2, x*y] and the twisted cubic: refused by each entry, which answers as ruled and leaves
// sentinel mode as after a staircase.
TYPED_TEST(StaircaseTest, RefusesBasesThatAreNotZeroDimensional) {
  using I = TypeParam;
  using N = FamilyNames<I>;
  const qov::ref::PolyFile cubic = qov::ref::read_fixture("bases/twisted-cubic.p65521.txt");
  for (int which = 0; which < 2; ++which) {
    const std::uint32_t n = which == 0 ? 2 : static_cast<std::uint32_t>(cubic.vars.size());
    TextScope<I> scope(n);
    std::vector<typename I::Node*> polys;
    if (which == 0)
      polys = {poly<I>({{1, {2}}}), poly<I>({{1, {1, 1}}})};
    else
      for (const auto& f : cubic.polys)
        polys.push_back(from_fixture<I>(f));
    typename I::List* l = list_of<I>(polys);
    const std::string family = I::kNames.family;
    RedirectStream log(log_output);
    RedirectStream lib(Lib.stream);
    I::state_.have_sentinelle = 0;
    EXPECT_EQ(N::escalier_(l), nullptr);
    EXPECT_EQ(I::state_.have_sentinelle, 1);
    I::state_.have_sentinelle = 0;
    EXPECT_EQ(N::escalier_block1_(l), nullptr);
    EXPECT_EQ(I::state_.have_sentinelle, 1);
    EXPECT_EQ(N::calculer_nb_solutions_(l), UINT32_MAX);
    typename I::List* heads = headed<I>(l);
    EXPECT_EQ(N::is_dim0_(heads), UINT32_MAX);
    EXPECT_EQ(N::nb_sol_dim0_(heads), UINT32_MAX);
    I::state_.have_sentinelle = 0;
    Preparation(l);
    Preparation(
        FamilyNames<I>::cons_List_List_(list_of<I>({poly<I>({{1, {1}}}), poly<I>({{1, {0, 1}}})}),
                                        FamilyNames<I>::cons_List_List_(l, nullptr)));
    EXPECT_EQ(I::state_.have_sentinelle, 1);
    EXPECT_EQ(lib.text(), "");
    const std::string prefix = "Error: Not a zero-dimensional basis in ";
    EXPECT_EQ(log.text(), prefix + "escalier_" + family + "\n" + prefix + "escalier_block1_" +
                              family + "\n" + prefix + "nb_sol_dim0_" + family + "\n" + prefix +
                              "Preparation\n" + prefix + "Preparation\n");
  }
}

// ---- fixtures computed by another system ----

/// The exponent vectors of a normal-set fixture, in its (increasing) order.
std::vector<Exps> read_normal_set(const std::string& name) {
  std::ifstream in(qov::ref::data_path("fixtures/normal-sets/" + name));
  EXPECT_TRUE(in.good()) << name;
  std::vector<Exps> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream words(line);
    Exps e;
    for (std::uint32_t x; words >> x;)
      e.push_back(x);
    out.push_back(e);
  }
  return out;
}

struct FixtureCase {
  const char* basis;
  const char* normal_set;
  std::uint32_t first_block; ///< 0: every variable
  std::uint32_t primes;      ///< word primes of the residue-vector families
};

template <class I> void check_fixture_staircase(const FixtureCase& c) {
  using N = FamilyNames<I>;
  SCOPED_TRACE(c.basis);
  const qov::ref::PolyFile f = qov::ref::read_fixture(std::string("bases/") + c.basis);
  const auto n = static_cast<std::uint32_t>(f.vars.size());
  TextScope<I> scope(n, c.primes, 65521, c.first_block);
  std::vector<typename I::Node*> polys;
  for (const auto& p : f.polys)
    polys.push_back(from_fixture<I>(p));
  typename I::List* l = list_of<I>(polys);
  std::vector<Exps> expected = read_normal_set(c.normal_set);
  std::reverse(expected.begin(), expected.end());
  std::vector<Exps> got;
  for (const typename I::Node* t = N::escalier_(l); t; t = t->next)
    got.push_back(exponents<I>(t, n));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(N::is_dim0_(headed<I>(l)), expected.size());
}

TEST(StaircaseFixtures, DegreeFamilyOverTwoWordPrimes) {
  for (const FixtureCase& c : {FixtureCase{"katsura-4.q.txt", "katsura-4.p65521.txt", 0, 2},
                               FixtureCase{"cyclic-5.q.txt", "cyclic-5.p65521.txt", 0, 2}})
    check_fixture_staircase<qov::fam::BigDexpVgf>(c);
}

TEST(StaircaseFixtures, LexicographicFamily) {
  check_fixture_staircase<qov::fam::BigLexpVgf>(
      {"katsura-4.lex.q.txt", "katsura-4.lex.q.txt", 0, 2});
}

TEST(StaircaseFixtures, PrimeFieldFamily) {
  for (const FixtureCase& c :
       {FixtureCase{"katsura-4.p65521.txt", "katsura-4.p65521.txt", 0, 1},
        FixtureCase{"cyclic-5.p65521.txt", "cyclic-5.p65521.txt", 0, 1},
        FixtureCase{"cyclic-5-block1.p65521.txt", "cyclic-5-block1.p65521.txt", 1, 1},
        FixtureCase{"katsura-5-block2.p65521.txt", "katsura-5-block2.p65521.txt", 2, 1}})
    check_fixture_staircase<qov::fam::DrldrlGfc>(c);
}

/// A fixture coefficient (negated when asked) as the report writes it: its residue modulo each
/// working prime, bracketed for residue vectors.
template <class I> std::string report_coef(const mpz_class& c, bool negated) {
  std::string s;
  for (const std::uint32_t p : working_primes<I>()) {
    mpz_class m = (negated ? -c : c) % p;
    if (m < 0)
      m += p;
    s += (s.empty() ? "" : " ") + m.get_str();
  }
  return kResidueVectors<I> ? "<" + s + ">" : s;
}

/// The report of a fixture basis, line by line against the fixture's normal set and the basis
/// file's own terms, ordered here by the reference order (word_primes: the residue-vector
/// families' primes; the prime field works modulo 65521).
template <class I>
void check_fixture_report(const char* basis, const char* normal_set, const qov::ref::Order& order,
                          const std::vector<std::uint32_t>& word_primes = {}) {
  SCOPED_TRACE(basis);
  const qov::ref::PolyFile f = qov::ref::read_fixture(std::string("bases/") + basis);
  const auto n = static_cast<std::uint32_t>(f.vars.size());
  std::unique_ptr<TextScope<I>> scope;
  if constexpr (kResidueVectors<I>)
    scope = std::make_unique<TextScope<I>>(n, word_primes);
  else
    scope = std::make_unique<TextScope<I>>(n);
  std::vector<typename I::Node*> polys;
  for (const auto& p : f.polys)
    polys.push_back(from_fixture<I>(p));
  std::vector<Exps> normal = read_normal_set(normal_set);
  std::reverse(normal.begin(), normal.end());
  auto exps_line = [](const auto& e) {
    std::string s;
    for (auto x : e)
      s += std::to_string(x) + " ";
    return s + "\n";
  };
  std::string expected = "% nombre de variables:\n" + std::to_string(n) + "\n% dimension:\n" +
                         std::to_string(normal.size()) +
                         "\n% base du quotient (a lire a l'envers)\n";
  for (const Exps& e : normal)
    expected += exps_line(e);
  expected += "% nombre de polynomes dans la base de groebner:\n" + std::to_string(f.polys.size()) +
              "\n% format base\n%  coef\n%  exposant\n%  vecteur\n";
  for (qov::ref::IntPoly p : f.polys) {
    std::sort(p.terms.begin(), p.terms.end(),
              [&](const auto& a, const auto& b) { return order.greater(a.first, b.first); });
    expected += report_coef<I>(p.terms[0].second, true) + "\n" + exps_line(p.terms[0].first) + "[";
    std::size_t t = 1;
    for (std::size_t s = 0; s < normal.size() && t < p.terms.size();) {
      const Exps tail(p.terms[t].first.begin(), p.terms[t].first.end());
      if (tail == normal[s])
        expected += report_coef<I>(p.terms[t++].second, false);
      else
        expected += "0";
      ++s;
      if (s < normal.size() && t < p.terms.size())
        expected += ",";
    }
    expected += "]\n";
  }
  RedirectStream lib(Lib.stream);
  Preparation(list_of<I>(polys));
  EXPECT_EQ(lib.text(), expected);
}

TEST(StaircaseFixtures, ReportOfKatsura4) {
  const auto n = static_cast<int>(qov::ref::read_fixture("bases/katsura-4.q.txt").vars.size());
  check_fixture_report<qov::fam::DrldrlGfc>("katsura-4.p65521.txt", "katsura-4.p65521.txt",
                                            {n, 0, false});
  // The lexicographic basis over Q reduced modulo the smallest and the largest word prime: not
  // monic there, so every negated leading coefficient is a residue pair.
  check_fixture_report<qov::fam::BigLexpVgf>("katsura-4.lex.q.txt", "katsura-4.lex.q.txt",
                                             {n, 0, true}, {2147483659u, 4294967291u});
}

} // namespace
} // namespace qov::test
