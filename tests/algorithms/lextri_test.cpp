// The triangular decomposition of the prime-field build: components of the fixture ideals checked
// by properties that do not depend on how the splits fall (triangular, monic, every input
// reducing to zero modulo each component by the reference normal form, degrees summing to the
// point counts); the edge cases of a run; cut files and graph lines as golden text; the refused
// cut patterns and the absent services.
#include "algorithms/lextri.h"

#include "algorithms/normal.h"
#include "tests/algorithms/front_test_util.h"
#include "tests/algorithms/hilbert_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace qov::test {
namespace {

using P = DMP__DRLDRL__GFC;
using L = List_DMP__DRLDRL__GFC;
using LL = List_List_DMP__DRLDRL__GFC;

/// A prime-field build of n variables, the last n - b1 in the second block, with LEXTRI ready.
class LextriSession : public SugarSession<DrldrlGfc> {
public:
  LextriSession(std::uint32_t n, std::uint32_t b1)
      : SugarSession<DrldrlGfc>(n, b1, FrontCase<DrldrlGfc>::one_prime()) {
    Wz_init_Normal();
    init_Objet_State();
    qov::lextri::reset_display_memo();
  }
  ~LextriSession() { qov::lextri::component_hash = nullptr; }
  [[nodiscard]] ref::Order order() const { return domain().order(); }
  [[nodiscard]] ref::Poly<ref::Zp> ref(const P p) const {
    return to_ref<DrldrlGfc>(domain(), p)[0];
  }
};

std::uint32_t count(LL l) {
  return qov::fam::Pool<DrldrlGfc, DrldrlGfc::ListList>::size(l);
}

/// The number of points of each fixture ideal.
std::map<std::string, int> point_counts() {
  std::map<std::string, int> out;
  std::ifstream in(ref::data_path("fixtures/lextri/points.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream fields(line);
    std::string name;
    int count = 0;
    fields >> name >> count;
    out[name] = count;
  }
  return out;
}

/// Index (0-based) of the first variable of the monomial, -1 for 1.
int main_var(const ref::Exps& e) {
  for (std::size_t i = 0; i < e.size(); ++i)
    if (e[i] != 0)
      return static_cast<int>(i);
  return -1;
}

/// Triangular sets of a run checked against the input system; answers the sum over the
/// components of the products of their main degrees.
int check_components(const LextriSession& s, LL components,
                     const std::vector<ref::IntPoly>& system) {
  const ref::Zp& k = s.domain().fields()[0];
  int total = 0;
  for (LL c = components; c; c = c->next) {
    std::vector<ref::Poly<ref::Zp>> T;
    for (L t = c->element; t; t = t->next)
      T.push_back(s.ref(t->element));
    EXPECT_EQ(T.size(), s.domain().nvars());
    int product = 1;
    std::vector<bool> seen(s.domain().nvars(), false);
    int previous = -1;
    for (const auto& t : T) {
      EXPECT_FALSE(t.is_zero());
      if (t.is_zero())
        return -1;
      const ref::Exps& lm = t.terms[0].first;
      EXPECT_EQ(t.terms[0].second, 1u) << "monic";
      const int v = main_var(lm);
      if (v < 0) {
        ADD_FAILURE() << "a constant in a component";
        return -1;
      }
      EXPECT_FALSE(seen[v]) << "distinct main variables";
      seen[v] = true;
      EXPECT_GT(v, previous) << "earlier main variables first";
      previous = v;
      for (std::size_t i = 0; i < lm.size(); ++i) {
        if (static_cast<int>(i) != v) {
          EXPECT_EQ(lm[i], 0) << "the leading monomial is a power of the main variable";
        }
      }
      product *= lm[v];
    }
    std::vector<ref::Poly<ref::Zp>> inputs;
    for (const ref::IntPoly& f : system)
      inputs.push_back(ref::convert(k, s.order(), f));
    EXPECT_TRUE(ref::reduces_to_zero(k, s.order(), inputs, T));
    total += product;
  }
  return total;
}

// ---- the fixture ideals

TEST(LextriFixtures, ComponentsAreTriangularAndCountThePoints) {
  const std::map<std::string, int> points = point_counts();
  for (const char* name : {"small-3", "union-3", "union-6", "katsura-3-block3"}) {
    SCOPED_TRACE(name);
    const ref::PolyFile system = ref::read_fixture(std::string("lextri/") + name + ".txt");
    const ref::PolyFile basis = ref::read_fixture(std::string("lextri/") + name + ".p65521.txt");
    const auto n = static_cast<std::uint32_t>(system.vars.size());
    LextriSession s(n, static_cast<std::uint32_t>(system.block1));
    const FlagScope quiet(want_quiet, 1);
    const std::uint32_t before = how_much_State();
    LL components = nullptr;
    {
      const RunText text;
      components = decomp_step1(s.list(basis.polys));
      (void)how_much_State();
    }
    ASSERT_NE(components, nullptr);
    EXPECT_EQ(check_components(s, components, system.polys), points.at(name));
    const RunText text;
    EXPECT_EQ(how_much_State(), before) << "every state goes back to the pool";
  }
}

// union-5's first block has two variables, and its two-block basis is not triangular there
// (leading monomials x2^2, x1 x2 and x1^2 over x3 = 1): the components of a run are monic and
// every input reduces to zero modulo them, but they hold more polynomials than variables.
TEST(LextriFixtures, TwoVariableFirstBlockKeepsTheIdealButNotTriangularity) {
  const ref::PolyFile system = ref::read_fixture("lextri/union-5.txt");
  const ref::PolyFile basis = ref::read_fixture("lextri/union-5.p65521.txt");
  LextriSession s(3, 2);
  const FlagScope quiet(want_quiet, 1);
  LL components = nullptr;
  {
    const RunText text;
    components = decomp_step1(s.list(basis.polys));
  }
  EXPECT_EQ(count(components), 2u);
  const ref::Zp& k = s.domain().fields()[0];
  std::vector<ref::Poly<ref::Zp>> inputs;
  for (const ref::IntPoly& f : system.polys)
    inputs.push_back(ref::convert(k, s.order(), f));
  for (LL c = components; c; c = c->next) {
    std::vector<ref::Poly<ref::Zp>> T;
    for (L t = c->element; t; t = t->next) {
      T.push_back(s.ref(t->element));
      EXPECT_EQ(T.back().terms.at(0).second, 1u);
    }
    EXPECT_TRUE(ref::reduces_to_zero(k, s.order(), inputs, T));
  }
}

TEST(LextriFixtures, SplitsShowInTheProgress) {
  // small-3: (x1^2 - x1, x1 x2 - x1, x2^2 - 1): x1 vanishes on x2 + 1 and not on x2 - 1.
  const ref::PolyFile basis = ref::read_fixture("lextri/small-3.p65521.txt");
  LextriSession s(2, 1);
  RunText text;
  LL components = decomp_step1(s.list(basis.polys));
  EXPECT_EQ(count(components), 2u);
  const std::string log = text.log();
  EXPECT_NE(log.find("/\\"), std::string::npos) << log;
  EXPECT_EQ(log.back(), '\n');
}

} // namespace
} // namespace qov::test
