// FGLM I against the lexicographic bases computed by another system (katsura-3/4 with one and two
// primes, cyclic-5, and four-points and fat-point, which are not in shape position), against
// reference properties on random systems (a reduced lexicographic basis of the same ideal), the
// minimal polynomial alone, the progress marks and timing lines, and the refusals.
#include "algorithms/bloc.h"
#include "algorithms/ordering.h"
#include "tests/algorithms/ordering_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace qov::test {
namespace {

constexpr std::uint32_t kP0 = 4294967291u;
constexpr std::uint32_t kP1 = 4294967279u;

/// The pools cut blocks (the free counts hold only then).
struct BlockMode {
  BlockMode() : saved(qov::fam::pool_debug_on()) { qov::fam::set_pool_debug(false); }
  ~BlockMode() { qov::fam::set_pool_debug(saved); }
  bool saved;
};

/// Decreasing lexicographic order of the leading monomials.
void sort_by_lead(ZpBasis& b, const ref::Order& lex) {
  std::sort(b.begin(), b.end(), [&](const ZpPoly& f, const ZpPoly& g) {
    return lex.greater(f.terms.front().first, g.terms.front().first);
  });
}

/// Whether f involves the last variable alone.
bool univariate_in_last(const ZpPoly& f, int n) {
  for (const auto& [e, c] : f.terms)
    for (int v = 0; v + 1 < n; ++v)
      if (e[static_cast<std::size_t>(v)] != 0)
        return false;
  return true;
}

/// The text of the log stream and of the Wz error stream during body, with the Fortran printer's
/// monomials left out (want_pipe) unless asked for.
struct Marks {
  std::string log, err;
};
template <class Body> Marks marks_of(Body body, int pipe = 1, int pipe2 = 0) {
  const FlagScope quiet(want_quiet, 0), p(want_pipe, pipe), p2(want_pipe2, pipe2);
  Marks m;
  RedirectStream log(log_output);
  RedirectStream err(wz_stderr);
  body();
  m.log = log.text();
  m.err = err.text();
  return m;
}

TEST(DegreeToLex, FixturesWithOneAndTwoPrimes) {
  struct Case {
    const char* name;
    int n;
    std::vector<Residues> prime_sets;
    bool shape;
  };
  const Case cases[] = {
      {"katsura-3", 4, {{kP0}, {kP1}, {kP0, kP1}}, true},
      {"katsura-4", 5, {{kP0}, {kP1}, {kP0, kP1}}, true},
      {"cyclic-5", 5, {{kP0}}, false},
      {"four-points", 2, {{kP0}}, false},
      {"fat-point", 2, {{kP0}}, false},
  };
  for (const Case& c : cases)
    for (const Residues& primes : c.prime_sets) {
      SCOPED_TRACE(::testing::Message()
                   << c.name << " primes " << primes.size() << " " << primes[0]);
      OrderingSession s(static_cast<std::uint32_t>(c.n), primes);
      std::vector<ZpBasis> drl, want;
      for (const std::uint64_t p : primes) {
        drl.push_back(fixture_basis(c.name, static_cast<std::uint32_t>(p), s.drl()));
        want.push_back(
            fixture_basis(std::string(c.name) + ".lex", static_cast<std::uint32_t>(p), s.lex()));
        sort_by_lead(want.back(), s.lex());
      }
      List_DMP__BigLexp__VGF r = nullptr;
      (void)marks_of([&] {
        r = degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.basis(drl));
      });
      std::vector<ZpBasis> got = s.read(r);
      for (std::size_t k = 0; k < got.size(); ++k) {
        // The minimal polynomial, found first, comes last.
        ASSERT_FALSE(got[k].empty());
        EXPECT_TRUE(univariate_in_last(got[k].back(), c.n));
        if (c.shape) {
          EXPECT_EQ(got[k].size(), static_cast<std::size_t>(c.n));
        }
        sort_by_lead(got[k], s.lex());
      }
      EXPECT_EQ(got, want);

      // The minimal polynomial alone, marked once with x0.
      DMP__BigLexp__VGF first = nullptr;
      const Marks m = marks_of([&] {
        first =
            first_pol_degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.basis(drl));
      });
      std::vector<ZpBasis> minimal;
      for (const ZpBasis& w : want)
        minimal.push_back({w.back()});
      EXPECT_EQ(s.read(cons_List_DMP__BigLexp__VGF(first, nullptr)), minimal);
      EXPECT_NE(m.log.find("|x0|"), std::string::npos) << m.log;
      EXPECT_EQ(m.log.find("|x0|"), m.log.rfind("|x"));
    }
}

/// A lexicographic basis modulo one prime re-sorted in the degree order.
ZpBasis in_order(const ref::Zp& k, const ref::Order& o, const ZpBasis& b) {
  ZpBasis out;
  for (const ZpPoly& f : b)
    out.push_back(ref::from_terms(k, o, f.terms));
  return out;
}

// Systems whose bases no fixture holds: the result is a reduced lexicographic Groebner basis of
// the same ideal (each basis reduces the other's members to zero), checked by reference code.
TEST(DegreeToLex, ReducedLexicographicBasisOfTheSameIdeal) {
  const std::vector<std::string> vars{"x", "y", "z"};
  const std::vector<std::vector<std::string>> systems{
      {"x^2 - 1", "y^2 - 1", "z^2 - 1"},
      {"x^2 - y", "y^2 - z", "z^2 - x"},
      {"x^2 + 3*x*y - 5*z + 2", "y^2 - 7*x*z + y - 1", "z^2 + 4*x - 6*y + 3"},
      {"x^2", "y^2", "x*y", "z^3 - x + y"},
      {"x*y - 1", "y^3 - y", "z^2 - x*z"},
  };
  for (const auto& system : systems) {
    SCOPED_TRACE(system.front());
    OrderingSession s(3, {kP0, kP1});
    std::vector<ref::IntPoly> polys;
    for (const std::string& t : system)
      polys.push_back(ref::parse_poly(t, vars));
    List_DMP__BigDexp__VGF G = reduced_basis_of(s.sugar(), polys);
    std::vector<ZpBasis> drl(s.fields().size());
    for (List_DMP__BigDexp__VGF c = G; c; c = c->next) {
      const ref::ResiduePolys r = to_ref<BigDexpVgf>(s.sugar().domain(), c->element);
      for (std::size_t k = 0; k < r.size(); ++k)
        drl[k].push_back(r[k]);
    }
    List_DMP__BigLexp__VGF r = nullptr;
    (void)marks_of([&] { r = degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(G); });
    const std::vector<ZpBasis> lex = s.read(r);
    for (std::size_t k = 0; k < lex.size(); ++k) {
      const ref::Zp& f = s.fields()[k];
      EXPECT_TRUE(ref::is_groebner(f, s.lex(), lex[k]));
      EXPECT_TRUE(ref::is_reduced(f, lex[k]));
      EXPECT_TRUE(ref::reduces_to_zero(f, s.drl(), in_order(f, s.drl(), lex[k]), drl[k]));
      EXPECT_TRUE(ref::reduces_to_zero(f, s.lex(), in_order(f, s.lex(), drl[k]), lex[k]));
    }
  }
}

TEST(DegreeToLex, MarksMonomialsAndTimingLines) {
  OrderingSession s(4, {kP0});
  const ZpBasis drl = fixture_basis("katsura-3", kP0, s.drl());
  // Default: the marks and the end line on the log stream, the candidates on the Fortran printer.
  {
    RedirectStream fortran(Fortran.stream);
    const Marks m = marks_of(
        [&] {
          (void)degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.basis({drl}));
        },
        0);
    Fortran.flush();
    const std::size_t x3 = m.log.find("|x3|"), x2 = m.log.find("|x2|"), x1 = m.log.find("|x1|"),
                      x0 = m.log.find("|x0|");
    EXPECT_TRUE(x3 < x2 && x2 < x1 && x1 < x0 && x0 != std::string::npos) << m.log;
    EXPECT_NE(m.log.find("\nEnd of FGLM I computation ("), std::string::npos);
    EXPECT_EQ(m.err, "");
    // x4 times 1 first: the degree family names its variables x1 ... x4.
    const std::string f = fortran.text();
    EXPECT_EQ(f.back(), '/');
    EXPECT_EQ(std::count(f.begin(), f.end(), '/'), 11) << f;
  }
  // Under want_pipe2 everything goes to the error stream: the size, the degrees, the marks.
  const Marks m = marks_of(
      [&] { (void)degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.basis({drl})); },
      1, 1);
  EXPECT_EQ(m.err.rfind("(8)[1]", 0), 0u) << m.err;
  EXPECT_NE(m.err.find("|x3|"), std::string::npos);
  EXPECT_NE(m.err.find("\nFGLM I  CPU time: "), std::string::npos);
}

// The smallest bases are their own lexicographic bases: a basis holding 1 gives {1} (after the
// timing line of an empty normal set), a basis in one variable gives itself; the empty list null.
TEST(DegreeToLex, UnitIdealAndOneVariable) {
  {
    SCOPED_TRACE("a basis holding 1");
    OrderingSession s(2, {kP0, kP1});
    const ZpBasis one{ref::convert(ref::Zp{kP0}, s.lex(), ref::parse_poly("1", {"x", "y"}))};
    List_DMP__BigLexp__VGF r = nullptr;
    const Marks m = marks_of([&] {
      r = degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(
          s.basis({"1"}, {"x", "y"}));
    });
    EXPECT_EQ(s.read(r), (std::vector<ZpBasis>{one, one}));
    EXPECT_EQ(m.log.rfind("\n#C End of FGLM I computation (", 0), 0u) << m.log;
    const Marks piped = marks_of(
        [&] {
          r = degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(
              s.basis({"1"}, {"x", "y"}));
        },
        1, 1);
    EXPECT_EQ(s.read(r), (std::vector<ZpBasis>{one, one}));
    EXPECT_EQ(piped.err.rfind("\n#FGLM I  CPU time: ", 0), 0u) << piped.err;
  }
  for (const char* f : {"x^2 - 1", "x^3", "x + 5"}) {
    SCOPED_TRACE(f);
    OrderingSession s(1, {kP0});
    const ZpBasis want{ref::convert(ref::Zp{kP0}, s.lex(), ref::parse_poly(f, {"x"}))};
    List_DMP__BigLexp__VGF r = nullptr;
    const Marks m = marks_of([&] {
      r = degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.basis({f}, {"x"}));
    });
    EXPECT_EQ(s.read(r), std::vector<ZpBasis>{want});
    EXPECT_EQ((m.log + m.err).find("Warning"), std::string::npos) << m.log << m.err;
    EXPECT_EQ(degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(nullptr), nullptr);
  }
}

TEST(DegreeToLex, InPlaceFormAndEverythingGivenBack) {
  const BlockMode mode;
  OrderingSession s(5, {kP0, kP1});
  std::vector<ZpBasis> drl, want;
  for (const std::uint32_t p : {kP0, kP1}) {
    drl.push_back(fixture_basis("katsura-4", p, s.drl()));
    want.push_back(fixture_basis("katsura-4.lex", p, s.lex()));
    sort_by_lead(want.back(), s.lex());
  }
  List_DMP__BigDexp__VGF G = s.basis(drl);
  // The unit keeps the normal set of the last change of ordering until the next call gives it
  // back (an earlier test's, say): a first run of FGLM I, which gives its own back, settles it,
  // so that the counts below see the in-place call alone.
  (void)marks_of([&] {
    kill_all_List_DMP__BigLexp__VGF(
        degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(G));
  });
  const auto free_of = [](auto how_much) {
    RedirectStream log(log_output);
    return how_much();
  };
  const std::uint32_t blocks = free_of(how_much_Bloc), cells = free_of(how_much_List_Bloc),
                      terms = free_of(how_much_DMP__BigDexp__VGF);
  std::uint32_t basis_terms = 0;
  for (List_DMP__BigDexp__VGF c = G; c; c = c->next)
    basis_terms += size_DMP__BigDexp__VGF(c->element);
  (void)marks_of([&] { degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF_d(G); });
  std::vector<ZpBasis> got = s.read(reinterpret_cast<List_DMP__BigLexp__VGF>(G));
  for (ZpBasis& b : got)
    sort_by_lead(b, s.lex());
  EXPECT_EQ(got, want);
  // The blocks, their cells, the normal set, the normal forms and the degree basis are back.
  EXPECT_EQ(free_of(how_much_Bloc), blocks);
  EXPECT_EQ(free_of(how_much_List_Bloc), cells);
  EXPECT_EQ(free_of(how_much_DMP__BigDexp__VGF), terms + basis_terms);
}

TEST(DegreeToLexDeathTest, RefusesAPositiveDimensionalBasis) {
  OrderingSession s(2, {kP0});
  QOV_EXPECT_WZ_FATAL((void)degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(
                          s.basis({"x^2 - y", "x*y"}, {"x", "y"})),
                      "The basis is not zero-dimensional: no leading monomial is a power of x1\n");
}

} // namespace
} // namespace qov::test
