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

std::uint32_t list_size(L l) {
  return qov::fam::Pool<DrldrlGfc, DrldrlGfc::List>::size(l);
}
/// A list of the components given, in their order.
LL components_of(const std::vector<L>& lists) {
  LL out = nullptr;
  for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
    auto* cell = qov::fam::Pool<DrldrlGfc, DrldrlGfc::ListList>::take();
    cell->element = *it;
    cell->next = out;
    out = cell;
  }
  return out;
}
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
    const RunText text;
    const std::uint32_t before = how_much_State();
    LL components = decomp_step1(s.list(basis.polys));
    ASSERT_NE(components, nullptr);
    EXPECT_EQ(check_components(s, components, system.polys), points.at(name));
    EXPECT_EQ(how_much_State(), before) << "every state goes back to the pool";
  }
}

// Two second-block variables: the initial x2 - x3 of x1 (x2 - x3) vanishes at (1, 1) only of the
// four points of (x2^2 - x3, x3^2 - 1), and its inversion recurses into the lower part, where
// x3 - 1 is a zero divisor in turn. Five points; the basis comes from the SUCRE package.
TEST(LextriFixtures, InversionThatRecursesIntoTheLowerPart) {
  LextriSession s(3, 1);
  const std::vector<std::string> vars{"x1", "x2", "x3"};
  const std::vector<std::string> texts{"x3^2-1", "x2^2-x3", "x1*x2-x1*x3", "x1^2-x1"};
  std::vector<ref::IntPoly> system;
  for (const std::string& t : texts)
    system.push_back(ref::parse_poly(t, vars));
  const FlagScope quiet(want_quiet, 1);
  // Qov leaves want_block at the block it was given: put back for the tests after this one.
  const FlagScope block(want_block, want_block);
  RunText text;
  L basis = Qov(s.list(system), 1);
  LL components = decomp_step1(basis);
  EXPECT_EQ(check_components(s, components, system), 5);
  EXPECT_EQ(count(components), 3u) << text.log();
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

// ---- edge cases of a run

TEST(LextriRun, NullInputGivesNullWithoutOutput) {
  LextriSession s(2, 1);
  RunText text;
  EXPECT_EQ(decomp_step1(nullptr), nullptr);
  EXPECT_EQ(text.log(), "");
}

// The progress of a run: "|" per polynomial added, "/\" per split. katsura-3 is in shape
// position (every initial is 1): one component. small-3 (x2^2 - 1, x1 x2 - x1, x1^2 - x1):
// the initial x2 - 1 splits, x1^2 - x1 joins the branch x2 = 1, x1 the branch x2 = -1.
TEST(LextriRun, Progress) {
  const struct {
    const char* fixture;
    std::uint32_t n, b1, components;
    const char* log;
  } cases[] = {
      {"katsura-3-block3", 4, 3, 1, "|||\n"},
      {"small-3", 2, 1, 2, "/\\||\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const ref::PolyFile basis =
        ref::read_fixture(std::string("lextri/") + c.fixture + ".p65521.txt");
    LextriSession s(c.n, c.b1);
    RunText text;
    LL components = decomp_step1(s.list(basis.polys));
    EXPECT_EQ(count(components), c.components);
    EXPECT_EQ(text.log(), c.log);
  }
}

TEST(LextriRun, PendingPolynomialsPassedOver) {
  // In increasing order: x1 x2^2 - x1 x2 has the initial x2^2 - x2, zero modulo T; x1^2 - x2
  // joins T; the first-block part x1^3 of x1^3 - x1 x2 is divisible by its leading monomial.
  LextriSession s(2, 1);
  const std::vector<std::string> vars{"x1", "x2"};
  RunText text;
  LL components = decomp_step1(s.list({"x2^2-x2", "x1^3-x1*x2", "x1*x2^2-x1*x2", "x1^2-x2"}, vars));
  ASSERT_EQ(count(components), 1u);
  EXPECT_EQ(text.log(), "|\n");
  L T = components->element;
  ASSERT_EQ(list_size(T), 2u);
  EXPECT_EQ(s.ref(T->element), ref_of(s, "x1^2-x2", vars)[0]);
  EXPECT_EQ(s.ref(T->next->element), ref_of(s, "x2^2-x2", vars)[0]);
}

TEST(LextriRun, InsertRebuildsOnlyTheElementsInFront) {
  LextriSession s(3, 2);
  const std::vector<std::string> vars{"x1", "x2", "x3"};
  L T = s.list({"x1+x2+x3", "x2^2+x3^2", "x3^3-x3"}, vars);
  const std::vector<P> before{T->element, T->next->element, T->next->next->element};
  // Position 1: only the first element changes; the cells after it are T's own.
  L one = insert(1, poly(s, "x1+x2", vars), T);
  EXPECT_EQ(s.ref(one->element), ref_of(s, "x1+x2", vars)[0]);
  EXPECT_EQ(one->next, T->next);
  // Position 3: x3^3 - x3 becomes x3 - 1; the elements in front are reduced modulo it, in order.
  L three = insert(3, poly(s, "x3-1", vars), T);
  ASSERT_EQ(list_size(three), 3u);
  EXPECT_EQ(s.ref(three->element), ref_of(s, "x1+x2+1", vars)[0]);
  EXPECT_EQ(s.ref(three->next->element), ref_of(s, "x2^2+1", vars)[0]);
  EXPECT_EQ(s.ref(three->next->next->element), ref_of(s, "x3-1", vars)[0]);
  // T itself is unchanged.
  EXPECT_EQ(T->element, before[0]);
  EXPECT_EQ(T->next->element, before[1]);
  EXPECT_EQ(s.ref(T->next->next->element), ref_of(s, "x3^3-x3", vars)[0]);
}

TEST(LextriRun, InversionModuloATriangularSet) {
  LextriSession s(2, 1);
  const std::vector<std::string> vars{"x1", "x2"};
  L T = s.list({"x2^3-2"}, vars);
  // x2 + 1 is invertible modulo x2^3 - 2: i (x2 + 1) reduces to a constant.
  P z = nullptr;
  P i = inverse_decomp_step1_DMP__DRLDRL__GFC(poly(s, "x2+1", vars), T, z);
  EXPECT_TRUE(qov::fam::is_constant<DrldrlGfc>(z));
  const ref::Zp& k = s.domain().fields()[0];
  const auto product = ref::mul(k, s.order(), s.ref(i), ref_of(s, "x2+1", vars)[0]);
  const auto r = ref::normal_form(k, s.order(), product, {ref_of(s, "x2^3-2", vars)[0]});
  ASSERT_EQ(r.terms.size(), 1u);
  EXPECT_EQ(r.terms[0].first, (ref::Exps{0, 0}));
  // x2 - 1 divides x2^2 - 1: z is that factor.
  L U = s.list({"x2^2-1"}, vars);
  (void)inverse_decomp_step1_DMP__DRLDRL__GFC(poly(s, "x2-1", vars), U, z);
  EXPECT_EQ(s.ref(z), ref_of(s, "x2-1", vars)[0]);
}

// ---- fatal paths and absent services

TEST(LextriDeathTest, FatalPaths) {
  const std::vector<std::string> vars{"x1", "x2"};
  EXPECT_EXIT(
      {
        LextriSession s(2, 1);
        log_to_stderr();
        (void)decomp_step1(s.list({"x1^2-1", "x1*x2"}, vars));
      },
      ::testing::ExitedWithCode(3),
      "The already computed triangular set is not valid size is 0 and should be 1!");
  EXPECT_EXIT(
      {
        LextriSession s(2, 1);
        log_to_stderr();
        want_factor_decomp_step1 = 1;
        (void)decomp_step1(s.list({"x2^2-1", "x1-x2"}, vars));
      },
      ::testing::ExitedWithCode(3), "NTL not compiled\n");
  for (int which = 0; which < 3; ++which) {
    EXPECT_EXIT(
        {
          LextriSession s(2, 1);
          log_to_stderr();
          L G = s.list({"x2^2-1", "x1-x2"}, vars);
          if (which == 0)
            (void)is_shape(G);
          else if (which == 1)
            (void)extract_useless_part(G);
          else
            (void)extract_useful_part(G);
        },
        ::testing::ExitedWithCode(3), "Pas fait mainVariable_DRLDRL !\n");
  }
  // The two-level decomposition reaches the factor splitting at its first level, or with that
  // level taken as it is, the univariate prime decomposition.
  for (const int avoid_split : {0, 1}) {
    EXPECT_EXIT(
        {
          LextriSession s(2, 1);
          log_to_stderr();
          want_avoid_first_split = avoid_split;
          (void)decomp_2steps(s.list({"x2^2-1", "x1-x2"}, vars), 1);
        },
        ::testing::ExitedWithCode(3),
        avoid_split ? "Pas fait mainVariable_DRLDRL !\n" : "NTL not compiled\n");
  }
  EXPECT_EXIT(
      {
        LextriSession s(2, 1);
        log_to_stderr();
        want_radical = 1;
        want_hilbert = 0;
        static std::uint32_t next = 0;
        qov::lextri::component_hash = [](L, std::uint32_t) { return ++next; };
        L c = s.list({"x1", "x2"}, vars);
        for (int k = 0; k <= 10000; ++k)
          (void)display_components(components_of({c}), nullptr, nullptr);
      },
      ::testing::ExitedWithCode(3), "Not enough room in memo_display_component\n");
  EXPECT_EXIT(
      {
        LextriSession s(2, 1);
        log_to_stderr();
        P z = nullptr;
        (void)inverse_decomp_step1_DMP__DRLDRL__GFC(poly(s, "x1+1", vars), s.list({"x2^2-1"}, vars),
                                                    z);
      },
      ::testing::ExitedWithCode(3), "Cannot find an inverse !\n");
}

// What the decomposition can start from: one polynomial per last-block variable among the
// members free of the first block, whatever the other members' initials (an inversion that
// cannot go on is refused where it happens).
TEST(LextriSystem, BasesTheDecompositionCanStartFrom) {
  struct Case {
    std::uint32_t n, b1;
    std::vector<std::string> basis;
    bool can;
  };
  const Case cases[] = {
      {2, 1, {"x2^2-1", "x1*x2-x1", "x1^2-x1"}, true},
      {2, 1, {"x1^2-1", "x1*x2"}, false},          // nothing in x2 alone
      {3, 1, {"x2^2-1", "x3^3-x3", "x1-1"}, true}, // constant initials only
      {3, 1, {"x2^2-1", "x3^3-x3", "x1*x2+x1*x3-x2-x3", "x1^2-x1"}, true},
      {3, 1, {"x2^2-1", "x2*x3", "x3^2", "x1-1"}, false}, // three for two variables
      {3, 3, {"x3^2-2", "x1-x3", "x2+x3"}, true},         // one block, nothing to invert
  };
  const std::vector<std::string> vars{"x1", "x2", "x3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.basis.front() + " ... " + c.basis.back());
    LextriSession s(c.n, c.b1);
    EXPECT_EQ(can_decompose(s.list(c.basis, {vars.begin(), vars.begin() + c.n})), c.can);
  }
}

// The whole basis is needed: an interrupt that stops its computation, or the decomposition, is
// refused rather than decomposing what it left.
TEST(LextriSystemDeathTest, InterruptedBasisRefused) {
  const std::vector<std::string> vars{"x1", "x2"};
  EXPECT_EXIT(
      {
        LextriSession s(2, 1);
        log_to_stderr();
        want_interupt = 1;
        (void)decomp_step1_of_system(s.list({"x2^2-1", "x1*x2-x1", "x1^2-x1"}, vars));
      },
      ::testing::ExitedWithCode(3),
      "The triangular decomposition needs the whole basis of the system, whose computation an "
      "interrupt stopped\n");
}

/// text with the characters of an extended regular expression escaped.
std::string literal(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
      out += '\\';
    out += c;
  }
  return out;
}

// Each refusal of a basis the decomposition cannot use, at the moment it meets it, with the way
// out: a zero divisor met inside the inversion (x3 modulo x3^2 - x3, the leading coefficient of
// x2 x3 - x3 in x2), a remainder that leaves the later variables (x3^2 - x2 is not triangular
// in x2, x3), no polynomial with the main variable to invert in (x2 + x3 modulo x2^2 - 1 and
// x3^3 - x3, whose order puts x3 first), and, before it starts, other than one polynomial per
// last-block variable in them alone (decomp_step1's own words on the count, then what it needs
// and the way out on the next line). A system that is not zero-dimensional is told it needs one.
TEST(LextriSystemDeathTest, RefusalsSayWhatTheyMetAndTheWayOut) {
  using qov::lextri::kWayOut;
  const std::string go_on = "The triangular decomposition cannot go on: ";
  const struct {
    std::uint32_t n;
    std::vector<std::string> system;
    std::string message;
  } cases[] = {
      {3,
       {"x2^2-1", "x3^2-x3", "x1*x2*x3-x1*x3", "x1^2-x1"},
       go_on + qov::lextri::kInnerZeroDivisor + ". " + kWayOut},
      {3,
       {"x2^2-1", "x3^2-x2", "x1*x3-x1", "x1^2-x1"},
       go_on + qov::lextri::kInversionWithoutEnd + ". " + kWayOut},
      {3,
       {"x2^2-1", "x3^3-x3", "x1^2-x1", "x1*x2+x1*x3-x2-x3"},
       std::string("Cannot find an inverse !\n") + kWayOut},
      {3,
       {"x1-x2", "x2^2-x2", "x3^2-x3", "x2*x3"},
       "The already computed triangular set is not valid size is 3 and should be 2!\n"
       "The triangular decomposition cannot start from this system's basis: it needs one "
       "polynomial in the last block's variables alone per last-block variable, a triangular "
       "set. " +
           std::string(kWayOut)},
      {2, {"x1*x2"}, qov::lextri::kNotZeroDimensional},
  };
  const std::vector<std::string> vars{"x1", "x2", "x3"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system.back());
    EXPECT_EXIT(
        {
          LextriSession s(c.n, 1);
          log_to_stderr();
          const FlagScope quiet(want_quiet, 1);
          (void)decomp_step1_of_system(s.list(c.system, {vars.begin(), vars.begin() + c.n}));
        },
        ::testing::ExitedWithCode(3), literal(c.message));
  }
}

TEST(LextriRun, AbsentServicesOnEmptyLists) {
  LextriSession s(2, 1);
  RunText text;
  EXPECT_EQ(is_shape(nullptr), 1);
  EXPECT_EQ(extract_useless_part(nullptr), nullptr);
  EXPECT_EQ(extract_useful_part(nullptr), nullptr);
  EXPECT_EQ(text.log(), "[]\n#coeffring modulo 65521\n#listlist\n[]\n");
  LL one = decomp2_univ_prime(nullptr, 0, -1);
  ASSERT_EQ(count(one), 1u);
  EXPECT_EQ(one->element, nullptr);
}

// ---- cut patterns

TEST(LextriCut, PatternsSubstituteOneNumber) {
  const struct {
    const char* pattern;
    int n;
    const char* name;
  } cases[] = {
      {"comp%d.txt", 3, "comp3.txt"},
      {"%u", 12, "12"},
      {"a%%b%d", 7, "a%b7"},
      {"x%d%%", 1, "x1%"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qov::lextri::cut_file_name(c.pattern, c.n), c.name) << c.pattern;
  EXPECT_EQ(qov::lextri::sub_cut_pattern("out/c%d.txt", 2), "out/c2.%d.txt");
  EXPECT_EQ(qov::lextri::cut_file_name(qov::lextri::sub_cut_pattern("c%d", 2).c_str(), 5), "c2.5");
}

TEST(LextriCutDeathTest, OtherPatternsRefused) {
  for (const char* pattern : {"c%s", "c%n", "c%d%d", "c%", "plain", "c%5d", "c%x"}) {
    EXPECT_EXIT(
        {
          log_to_stderr();
          (void)qov::lextri::cut_file_name(pattern, 1);
        },
        ::testing::ExitedWithCode(3), std::string("Invalid cut file: ") + pattern);
    EXPECT_EXIT(
        {
          log_to_stderr();
          (void)qov::lextri::sub_cut_pattern(pattern, 1);
        },
        ::testing::ExitedWithCode(3), "Invalid cut file: ");
  }
}

// ---- showing components: cut files, graph lines, the memo

/// A scratch directory, removed at the end.
class TempDir {
public:
  TempDir() {
    char name[] = "/tmp/lextri-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Sets a text option for the scope.
class TextScope {
public:
  TextScope(char*& option, const std::string& value) : option_(option), saved_(option) {
    value_.assign(value.begin(), value.end());
    value_.push_back('\0');
    option_ = value_.data();
  }
  ~TextScope() { option_ = saved_; }
  TextScope(const TextScope&) = delete;
  TextScope& operator=(const TextScope&) = delete;

private:
  char*& option_;
  char* saved_;
  std::vector<char> value_;
};

/// The display options of a run showing components into a scratch directory: the graph file
/// "graph" with the label given, a cut pattern there (none when cut is empty), -pipe and the
/// Hilbert degrees as given, quiet, the component counter at 1, the log captured.
struct ShowScope {
  ShowScope(const char* label_text, const std::string& cut_pattern, int pipe_on, int hilbert_on)
      : graph(want_graph, dir / "graph"), label(graph_cmd, label_text),
        cut(want_cut, cut_pattern.empty() ? "" : dir / cut_pattern), pipe(want_pipe, pipe_on),
        quiet(want_quiet, 1), hilbert(want_hilbert, hilbert_on) {
    if (cut_pattern.empty())
      want_cut = nullptr;
    global_index_cut = 1;
  }
  TempDir dir;
  TextScope graph, label, cut;
  FlagScope pipe, quiet, hilbert;
  RunText text;
};

// With -cut, the components are counted and drawn; their files are written only under -pipe.
TEST(LextriShow, CutFilesAndGraphLines) {
  for (const int pipe_on : {1, 0}) {
    SCOPED_TRACE(pipe_on);
    LextriSession s(2, 1);
    const ShowScope show("g", "c%d.txt", pipe_on, 1);
    const TempDir& dir = show.dir;
    // small-3 splits into x2 = -1 (x1 = 0) and x2 = 1 (x1 over {0, 1}).
    const ref::PolyFile basis = ref::read_fixture("lextri/small-3.p65521.txt");
    EXPECT_EQ(decomp_step1(s.list(basis.polys)), nullptr);
    EXPECT_EQ(global_index_cut, 3);
    EXPECT_EQ(read_file(dir / "graph"), read_file(ref::data_path("lextri/small-3.graph")));
    for (const char* name : {"c1.txt", "c2.txt"}) {
      if (pipe_on)
        EXPECT_EQ(read_file(dir / name),
                  read_file(ref::data_path(std::string("lextri/small-3.") + name)));
      else
        EXPECT_FALSE(std::filesystem::exists(dir / name));
    }
  }
}

std::uint32_t same_hash(L, std::uint32_t) {
  return 77;
}

TEST(LextriShow, RadicalShowsEachDistinctComponentOnce) {
  LextriSession s(2, 1);
  const std::vector<std::string> vars{"x1", "x2"};
  const ShowScope show("g", "", 0, 0);
  const TempDir& dir = show.dir;
  const FlagScope radical(want_radical, 1);
  L a = s.list({"x1-1", "x2-1"}, vars);
  L b = s.list({"x1-2", "x2-1"}, vars);
  // a shown, its copy not, b shown: the index still counts all three.
  LL L3 = components_of({a, copy_List_DMP__DRLDRL__GFC(a), b});
  qov::lextri::component_hash = &same_hash; // every component collides
  EXPECT_EQ(display_components(L3, nullptr, nullptr), nullptr);
  EXPECT_EQ(global_index_cut, 4);
  EXPECT_EQ(read_file(dir / "graph"),
            "component g/1 0,0 green\ncomponent g/3 0,0 green\n#C total degree 0\n");
  // Without the forced collision the copy is still recognised, now by its own hash.
  qov::lextri::component_hash = nullptr;
  qov::lextri::reset_display_memo();
  EXPECT_NE(deja_affiche(a, 5), 0u);
  EXPECT_EQ(deja_affiche(copy_List_DMP__DRLDRL__GFC(a), 5), 0u);
  EXPECT_NE(deja_affiche(b, 5), 0u);
}

TEST(LextriShow, TwoLevelGraphLabels) {
  // The first level works on the polynomials free of x1: x3^4 - 1 splits on x3^2 - 1 into
  // (x2, x3^2 + 1) and (x2^2 - x2, x3^2 - 1); with x1 x3 - x1 joined, the second of them splits
  // again on x3 - 1, the first does not.
  LextriSession s(3, 2);
  const std::vector<std::string> vars{"x1", "x2", "x3"};
  const ShowScope show("g", "c%d.txt", 0, 1);
  const TempDir& dir = show.dir;
  const std::vector<std::string> system{"x3^4-1", "x2*x3^2-x2", "x2^2-x2", "x1*x3-x1", "x1^2-x1"};
  EXPECT_EQ(decomp_2steps_minimal(s.list(system, vars), 1), nullptr);
  EXPECT_EQ(read_file(dir / "graph"), read_file(ref::data_path("lextri/two-level.graph")));
  EXPECT_STREQ(graph_cmd, "g/2");
  EXPECT_EQ(std::string(want_cut), dir / "c2.%d.txt");
}

TEST(LextriShow, SecondLevelWithNothingLeftShowsTheComponent) {
  LextriSession s(2, 1);
  const std::vector<std::string> vars{"x1", "x2"};
  const ShowScope show("g/1", "c1.%d.txt", 1, 0);
  const TempDir& dir = show.dir;
  EXPECT_EQ(decomp_univ_prime_minimal(s.list({"x1-x2", "x2^2-2"}, vars), nullptr), nullptr);
  EXPECT_EQ(read_file(dir / "graph"), "component g/1/1 0,0 green\n#C total degree 0\n");
  const std::string file = read_file(dir / "c1.1.txt");
  EXPECT_NE(file.find("#properties [GB, DRLDRL(1,1), TRIANG, TRIANG]\n"), std::string::npos)
      << file;
  EXPECT_NE(file.find("[a+65520*b,b^2+65519]\n"), std::string::npos) << file;
}

TEST(LextriPackage, InitOnceAndStatusReport) {
  LextriSession s(2, 1);
  init_LEXTRI__DMP__DRLDRL__GFC();
  init_LEXTRI__DMP__DRLDRL__GFC();
  ASSERT_NE(LEXTRI__DMP__DRLDRL__GFC_handler, nullptr);
  RunText text;
  auto saved = GFC_handler;
  GFC_handler = nullptr;
  LEXTRI__DMP__DRLDRL__GFC_handler();
  GFC_handler = saved;
  EXPECT_EQ(text.log(), "Package Decomposition OskelGFC\npackage LEXTRI__DMP__DRLDRL__GFC non "
                        "actif ou pas d'infos !\n");
}

} // namespace
} // namespace qov::test
