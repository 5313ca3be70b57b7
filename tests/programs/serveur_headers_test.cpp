// The -pipe header of every action against what its list is, in both server programs: a header
// says GB and an order only over a reduced basis of that order in the ring its #vars line
// declares (GBNR over a basis that is not reduced), and a "#C Dimension" line only where it is
// that of its list in that ring; any other list is headed "#properties [NONE]", and a run that
// refuses ends with status 3 before any output. Lists are checked by separate polynomial code
// (tests/support/ref_poly.h) and against the fixtures' bases of the ideal each action computes.
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qov::test::bracketed;
using qov::test::fixture_basis;
using qov::test::fixture_lines;
using qov::test::line_of;
using qov::test::list_items;
using qov::test::ProgramResult;
using qov::test::run_program;
using qov::test::write_file;
namespace ref = qov::ref;

const std::string kInt = QOV_SERVEUR_INT;
const std::string kModp = QOV_SERVEUR_MODP;

std::string temp(const std::string& name) {
  return qov::test::per_test_temp("serveur_headers_", name);
}

/// A system fixture (its first line names the variables) as a text input with header lines.
std::string system_input(const std::string& name, const std::string& header = "") {
  const std::vector<std::string> lines = fixture_lines("systems/" + name + ".txt");
  return "#vars [" + lines[0] + "]\n" + header + "#list\n" + bracketed(lines, 1);
}

/// A basis fixture as a text input in its variables.
std::string basis_input(const std::string& name, const std::string& vars) {
  return "#vars [" + vars + "]\n#list\n" + bracketed(fixture_lines("bases/" + name + ".txt"));
}

/// An ideal-ops fixture case: I, then J, modulo 65521.
std::string ideal_ops_input(const std::string& name) {
  const std::vector<std::string> i = fixture_lines("ideal-ops/" + name + ".I.txt");
  const std::vector<std::string> j = fixture_lines("ideal-ops/" + name + ".J.txt");
  return "#vars [" + i[0] + "]\n#coeffring modulo 65521\n#list\n" + bracketed(i, 1) +
         bracketed(j, 1);
}

/// What a case's header must claim.
enum class Claim {
  kBasis,   ///< GB and the order where the list is a reduced basis, GBNR where it is not
  kLex,     ///< "[GB, Lexp]": the reduced lexicographic basis
  kNone,    ///< "[NONE]": the list is no basis the header could name
  kSeries,  ///< the Hilbert series' own header, "[Hilbert]", in the ring of T
  kRefused, ///< status 3, the fatal message alone
};

struct Case {
  const char* label;
  const std::string* program;
  std::vector<std::string> args;
  std::string input;
  Claim claim;
  /// The fixture basis of the ideal the action computes (bases/NAME.txt or ideal-ops/NAME.txt),
  /// if any: a list headed as a basis is it, a list headed NONE is not.
  const char* basis = nullptr;
  /// The list a kSeries case prints, or the start of a kRefused case's message.
  const char* text = nullptr;
};

/// The list's Hilbert series' dimension and degree from its leading monomials, by inclusion and
/// exclusion over the lcms of the generators: N(T) = sum over subsets S of (-1)^|S| T^deg lcm(S).
std::pair<int, long> dimension_and_degree(const std::vector<ref::Exps>& leading, int n) {
  std::map<int, long> numerator;
  const std::size_t m = leading.size();
  for (std::uint64_t s = 0; s < (std::uint64_t{1} << m); ++s) {
    ref::Exps lcm(static_cast<std::size_t>(n), 0);
    int sign = 1;
    for (std::size_t k = 0; k < m; ++k)
      if (s >> k & 1) {
        sign = -sign;
        for (int v = 0; v < n; ++v)
          lcm[v] = std::max(lcm[v], leading[k][v]);
      }
    int degree = 0;
    for (int e : lcm)
      degree += e;
    numerator[degree] += sign;
  }
  std::vector<long> r;
  for (const auto& [d, c] : numerator) {
    if (r.size() <= static_cast<std::size_t>(d))
      r.resize(static_cast<std::size_t>(d) + 1, 0);
    r[static_cast<std::size_t>(d)] += c;
  }
  const auto at_one = [&r] {
    long v = 0;
    for (long c : r)
      v += c;
    return v;
  };
  bool zero = true;
  for (long c : r)
    zero = zero && c == 0;
  if (zero)
    return {0, 0}; // the unit ideal, as the servers write it
  int divisions = 0;
  while (divisions < n && at_one() == 0) {
    // r / (1 - T): the partial sums.
    long sum = 0;
    for (long& c : r) {
      sum += c;
      c = sum;
    }
    r.pop_back();
    ++divisions;
  }
  return {n - divisions, at_one()};
}

/// The names of the #vars line and the length of its first group when it has two.
std::vector<std::string> header_vars(const std::string& out, int& first_group) {
  const std::string line = line_of(out, "#vars [");
  std::vector<std::string> names;
  first_group = 0;
  std::string name;
  int groups = 0;
  for (char c : line.substr(6)) {
    if (c == '[') {
      ++groups;
    } else if (c == ',' || c == ']') {
      if (!name.empty())
        names.push_back(name);
      name.clear();
      if (c == ']' && groups == 1)
        first_group = static_cast<int>(names.size());
    } else if (c != ' ') {
      name += c;
    }
  }
  if (groups < 2)
    first_group = 0;
  return names;
}

std::uint64_t header_prime(const std::string& out) {
  const std::string modp = line_of(out, "#coeffring modulo ");
  if (!modp.empty())
    return std::stoull(modp.substr(18));
  return std::stoull(line_of(out, "#modulo <").substr(9));
}

void check(const Case& c) {
  const std::string input = temp(std::string(c.label) + ".txt");
  write_file(input, c.input);
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"-read", input});
  const ProgramResult r = run_program(*c.program, args);
  if (c.claim == Claim::kRefused) {
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out.rfind(std::string("#error (fatal): ") + c.text, 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("#properties"), std::string::npos) << r.out;
    std::remove(input.c_str());
    return;
  }
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  int first_group = 0;
  const std::vector<std::string> vars = header_vars(r.out, first_group);
  const std::uint64_t p = header_prime(r.out);
  const std::string properties = line_of(r.out, "#properties [");
  const std::string dimension = line_of(r.out, "#C Dimension ");
  const std::size_t tag = r.out.find("\n#list\n");
  ASSERT_NE(tag, std::string::npos) << r.out;
  const bool has_list = r.out.find('[', tag) != std::string::npos;
  if (c.claim == Claim::kSeries) {
    // [N, R, dimension, degree]: polynomials in T, the ring the header declares.
    EXPECT_EQ(properties, "#properties [Hilbert]") << r.out;
    EXPECT_EQ(vars, std::vector<std::string>{"T"}) << r.out;
    EXPECT_NE(r.out.find(std::string("\n") + c.text + "\n", tag), std::string::npos) << r.out;
    const std::string back = temp(std::string(c.label) + ".out.txt");
    write_file(back, r.out);
    EXPECT_EQ(run_program(*c.program, {"-quiet", "-display", "-read", back}).status, 0);
    std::remove(back.c_str());
    std::remove(input.c_str());
    return;
  }
  std::vector<std::string> items;
  if (has_list && r.out.find("#C stair:", tag) == std::string::npos)
    items = list_items(r.out, tag);
  const ref::Zp k{p};
  std::vector<std::string> kept;
  for (const std::string& item : items)
    if (item != "0")
      kept.push_back(item);
  const auto polys_in = [&](const ref::Order& o) {
    std::vector<ref::Poly<ref::Zp>> g;
    for (const std::string& item : kept)
      g.push_back(ref::convert(k, o, ref::parse_poly(item, vars)));
    return g;
  };
  std::string fixture;
  if (c.basis) {
    const ref::PolyFile f = ref::read_fixture(c.basis);
    fixture = ref::canonical(k, f.polys, f.vars);
  }
  const std::string list_text =
      ref::canonical(k, polys_in(ref::Order{static_cast<int>(vars.size()), 0, false}), vars);

  if (c.claim == Claim::kNone) {
    EXPECT_EQ(properties, "#properties [NONE]") << r.out;
    EXPECT_EQ(dimension, "") << r.out;
    if (c.basis) {
      EXPECT_NE(list_text, fixture) << "a list headed NONE is the ideal's basis\n" << r.out;
    }
  } else if (c.claim == Claim::kLex) {
    EXPECT_EQ(properties, "#properties [GB, Lexp]") << r.out;
    const ref::Order lex{static_cast<int>(vars.size()), 0, true};
    const std::vector<ref::Poly<ref::Zp>> g = polys_in(lex);
    EXPECT_TRUE(ref::is_groebner(k, lex, g)) << r.out;
    EXPECT_TRUE(ref::is_reduced(k, g)) << r.out;
    if (c.basis) {
      EXPECT_EQ(list_text, fixture) << r.out;
    }
  } else {
    // The order the properties name, over exactly the ring the #vars line declares.
    const std::size_t open = properties.find('(');
    ASSERT_NE(open, std::string::npos) << r.out;
    int b1 = 0;
    int b2 = 0;
    const int read = std::sscanf(properties.c_str() + open, "(%d,%d)", &b1, &b2);
    const int n = read == 2 ? b1 + b2 : b1;
    EXPECT_EQ(n, static_cast<int>(vars.size())) << r.out;
    const int block1 = read == 2 && b2 > 0 ? b1 : 0;
    EXPECT_EQ(block1, first_group) << r.out;
    const ref::Order o{static_cast<int>(vars.size()), block1, false};
    const std::vector<ref::Poly<ref::Zp>> g = polys_in(o);
    ASSERT_TRUE(ref::is_groebner(k, o, g)) << r.out;
    const bool reduced = ref::is_reduced(k, g) && kept.size() == items.size();
    const std::string word = reduced ? "#properties [GB, " : "#properties [GBNR, ";
    EXPECT_EQ(properties.rfind(word, 0), 0u) << r.out;
    if (c.basis) {
      if (reduced) {
        EXPECT_EQ(list_text, fixture) << r.out;
      } else {
        const ref::PolyFile f = ref::read_fixture(c.basis);
        std::vector<ref::Poly<ref::Zp>> ideal;
        for (const ref::IntPoly& q : f.polys)
          ideal.push_back(ref::convert(k, o, q));
        EXPECT_TRUE(ref::reduces_to_zero(k, o, ideal, g)) << r.out;
      }
    }
    if (!dimension.empty()) {
      std::vector<ref::Exps> leading;
      for (const ref::Poly<ref::Zp>& q : g)
        leading.push_back(q.terms.front().first);
      const auto [dim, deg] = dimension_and_degree(leading, static_cast<int>(vars.size()));
      EXPECT_EQ(dimension,
                "#C Dimension " + std::to_string(dim) + "   Degree " + std::to_string(deg))
          << r.out;
    }
  }
  // The output reads back as a text input of the same program.
  if (!items.empty() || r.out.find("[]", tag) != std::string::npos) {
    const std::string back = temp(std::string(c.label) + ".out.txt");
    write_file(back, r.out);
    const ProgramResult again = run_program(*c.program, {"-quiet", "-display", "-read", back});
    EXPECT_EQ(again.status, 0) << again.out;
    std::remove(back.c_str());
  }
  std::remove(input.c_str());
}

TEST(ServeurHeaders, EveryActionClaimsWhatItsListIs) {
  const std::string k3 = system_input("katsura-3");
  const std::string k3m = system_input("katsura-3", "#coeffring modulo 65521\n");
  const std::string k3b = basis_input("katsura-3.p4294967291", "x1,x2,x3,x4");
  const std::string q3b = basis_input("quad-3.p4294967291", "x1,x2,x3");
  const std::string fpb = basis_input("four-points.p4294967291", "x1,x2");
  const std::string unit = basis_input("unit-ideal.p4294967291", "x1,x2,x3");
  const std::vector<std::string> quad = fixture_lines("systems/quad-3.txt");
  const std::string quad_elim =
      "#vars [x1,x2] [x3]\n#coeffring modulo 65521\n#list\n" + bracketed(quad, 1);
  const std::string kLargeSeries = "#vars [a,b,c,d]\n#list\n[a^255, b^255, c^255, d^255]\n";
  const char* k3_modp = "bases/katsura-3.p65521.txt";
  const char* k3_int = "bases/katsura-3.p4294967291.txt";
  const char* k3_lex = "bases/katsura-3.lex.p4294967291.txt";
  const Case cases[] = {
      // The basis and its dimension line, in both builds.
      {"basis_modp", &kModp, {"-pipe"}, k3m, Claim::kBasis, k3_modp},
      {"basis_int", &kInt, {"-pipe"}, k3, Claim::kBasis, k3_int},
      // -var: the order word counts the groups of the #vars line, the extra name included.
      {"var_modp", &kModp, {"-pipe", "-var", "t"}, k3m, Claim::kBasis},
      {"var_block_modp", &kModp, {"-pipe", "-var", "t", "-block", "2"}, k3m, Claim::kBasis},
      {"var_int", &kInt, {"-pipe", "-var", "t"}, k3, Claim::kBasis},
      // -noreduc: a basis, GBNR where it is not reduced.
      {"noreduc_modp", &kModp, {"-pipe", "-noreduc"}, k3m, Claim::kBasis, k3_modp},
      {"noreduc_int", &kInt, {"-pipe", "-noreduc"}, k3, Claim::kBasis, k3_int},
      // -elim: the basis of the elimination ideal in k[x3], its dimension there.
      {"elim_modp", &kModp, {"-pipe", "-elim"}, quad_elim, Claim::kBasis},
      // The forms (normal form, multiplier) of -gbasis-NF, and the list -eval-one evaluates.
      {"gbasis_nf_modp",
       &kModp,
       {"-pipe", "-gbasis-NF", "[x1^3,x2^2]"},
       k3m,
       Claim::kNone,
       k3_modp},
      {"gbasis_nf_int", &kInt, {"-pipe", "-gbasis-NF", "[x1^3,x2^2]"}, k3, Claim::kNone, k3_int},
      {"eval_one_modp", &kModp, {"-pipe", "-eval-one", "x4"}, k3m, Claim::kNone, k3_modp},
      {"eval_one_int", &kInt, {"-pipe", "-eval-one", "x4"}, k3, Claim::kNone, k3_int},
      // -unrr of an ordinary input is no basis; of a reduced basis it leaves as it is, a basis.
      {"unrr_system", &kModp, {"-pipe", "-unrr"}, k3m, Claim::kNone, k3_modp},
      {"unrr_basis",
       &kModp,
       {"-pipe", "-unrr"},
       "#vars [x1,x2]\n#coeffring modulo 65521\n#list\n[x1+1, x2-2]\n",
       Claim::kBasis},
      // An RR form (x + NF(-z^2 f'/3) for f = z^3 - z - 1) gives its shape form x - z^2, f: a
      // reduced basis of the (x | z) order.
      {"unrr_rr_form",
       &kModp,
       {"-pipe", "-unrr"},
       "#vars [x] [z]\n#coeffring modulo 65521\n#list\n[x+43680*z^2-z, z^3-z-1]\n",
       Claim::kBasis},
      // Intersection and quotients (the fixtures' reduced bases).
      {"intersect",
       &kModp,
       {"-pipe", "-intersect"},
       ideal_ops_input("binomials"),
       Claim::kBasis,
       "ideal-ops/binomials.intersection.p65521.txt"},
      {"quotient",
       &kModp,
       {"-pipe", "-quotient"},
       ideal_ops_input("binomials"),
       Claim::kBasis,
       "ideal-ops/binomials.quotient.p65521.txt"},
      {"quotient_strict",
       &kModp,
       {"-pipe", "-quotient-strict"},
       ideal_ops_input("binomials"),
       Claim::kNone},
      {"quotient_modulo",
       &kModp,
       {"-pipe", "-quotient-modulo"},
       ideal_ops_input("monomial"),
       Claim::kNone},
      {"quotient_display",
       &kModp,
       {"-pipe", "-quotient-display"},
       ideal_ops_input("monomial"),
       Claim::kNone,
       "ideal-ops/monomial.quotient.p65521.txt"},
      {"quotient_display_two",
       &kModp,
       {"-pipe", "-quotient-display"},
       ideal_ops_input("binomials"),
       Claim::kRefused,
       nullptr,
       "Cas pas fait display"},
      // The Hilbert series of (x^2, y): (1 - T^2)(1 - T) / (1 - T)^2 = (1 + T) / (1 - T)^0.
      {"hilbert_include",
       &kModp,
       {"-pipe", "-hilbert-include"},
       "#vars [x,y]\n#coeffring modulo 32003\n#list\n[x^2, y]\n",
       Claim::kSeries,
       nullptr,
       "[1-T-T^2+T^3,1+T,0,2]"},
      {"hilbert_include_int",
       &kInt,
       {"-pipe", "-hilbert-include"},
       "#vars [x,y]\n#list\n[x^2, y]\n",
       Claim::kSeries,
       nullptr,
       "[1-T-T^2+T^3,1+T,0,2]"},
      // The Hilbert series of the zero ideal in two variables: 1/(1 - T)^2.
      {"hilbert_include_empty",
       &kModp,
       {"-pipe", "-hilbert-include"},
       "#vars [x,y]\n#coeffring modulo 32003\n#list\n[]\n",
       Claim::kSeries,
       nullptr,
       "[1,1,2,1]"},
      // A Hilbert series that cannot be handed out is refused before the header.
      {"hilbert_too_large",
       &kInt,
       {"-pipe"},
       kLargeSeries,
       Claim::kRefused,
       nullptr,
       "Hilbert series: a coefficient does not fit in 32 bits"},
      {"hilbert_include_too_large",
       &kInt,
       {"-pipe", "-hilbert-include"},
       kLargeSeries,
       Claim::kRefused,
       nullptr,
       "Hilbert series: a coefficient does not fit in 32 bits"},
      // The change of ordering: a lexicographic basis is GB, anything else is not.
      {"fglm", &kInt, {"-pipe", "-fglm"}, k3b, Claim::kLex, k3_lex},
      {"fglm_four_points",
       &kInt,
       {"-pipe", "-fglm"},
       fpb,
       Claim::kLex,
       "bases/four-points.lex.p4294967291.txt"},
      {"fglm_not_a_basis",
       &kInt,
       {"-pipe", "-fglm"},
       k3,
       Claim::kRefused,
       nullptr,
       "The change of ordering (-fglm, -change and their variants) needs a Groebner basis"},
      {"staircase", &kInt, {"-pipe", "-staircase"}, k3b, Claim::kNone, k3_int},
      {"staircase_unit",
       &kInt,
       {"-pipe", "-staircase"},
       unit,
       Claim::kNone,
       "bases/unit-ideal.p4294967291.txt"},
      {"fglm_matrix", &kInt, {"-pipe", "-fglm-matrix"}, k3b, Claim::kNone},
      {"fglm_minpoly", &kInt, {"-pipe", "-fglm-minpoly"}, k3b, Claim::kNone, k3_lex},
      {"fglm_minpoly_xi", &kInt, {"-pipe", "-fglm-minpoly-xi", "1"}, k3b, Claim::kNone, k3_lex},
      {"fglm_minpoly_unit",
       &kInt,
       {"-pipe", "-fglm-minpoly"},
       unit,
       Claim::kLex,
       "bases/unit-ideal.p4294967291.txt"},
      // -fglm3: katsura-3's x1 is no standard monomial, so its list lacks x1's member.
      {"fglm3_without_x1", &kInt, {"-pipe", "-fglm3"}, k3b, Claim::kNone, k3_lex},
      {"fglm3_shape",
       &kInt,
       {"-pipe", "-fglm3"},
       q3b,
       Claim::kLex,
       "bases/quad-3.lex.p4294967291.txt"},
      {"fglm3_no_shape",
       &kInt,
       {"-pipe", "-fglm3"},
       fpb,
       Claim::kRefused,
       nullptr,
       "Change of ordering failed modulo 4294967291"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    check(c);
  }
}

// ---- The header rule over the options and actions that change the list a run prints ----

/// A system of the rule's table: its fixture stem (systems/, bases/, hilbert/) and its twin in a
/// two-block order, for -elim: the twin's system file, its basis modulo 65521 (null: the unit
/// ideal's, whatever the order) and its first block.
struct RuleSystem {
  const char* label;
  const char* stem;
  const char* twin;
  const char* twin_basis;
  int block1;
};

struct RuleBuild {
  const char* label;
  const std::string* program;
  std::uint64_t p;          ///< the prime the list is printed modulo
  const char* coefficients; ///< the input's coefficient line
  bool prime_field;
};

/// The input a row reads: the system, its reduced basis (the change of ordering takes a basis),
/// its two-block twin, or the system and a second list.
enum class Input { kSystem, kBasis, kTwin, kAndSecond };

/// What a row's header may say: exactly what its list is (GB or GBNR and a dimension line
/// where it is a basis of the system, NONE elsewhere), the user's word under -pretend (GB
/// whatever the list), never a basis (NONE), at most what the list is (-dGrob and -fake, whose
/// record says NONE wherever the loop left out a pair), or exactly what it is, with GB also
/// over the leading terms of the system's reduced basis (-head: the reduced basis of the
/// initial ideal, which has the system's Hilbert function).
enum class Says { kExact, kPretended, kNothing, kAtMost, kLeadingTerms };

/// What the long form of the Hilbert lines ("Dim :", "Deg :") reports: the system's basis,
/// computed whole; the printed list where it is a basis of the system, nothing where it is not;
/// the input's own leading monomials (-pretend); the printed list's own in the input's ring
/// (-elim, whose list is the basis of the elimination ideal); nothing.
enum class Long { kSystem, kIfBasis, kInput, kOwn, kNone };

constexpr int kModpOnly = 1;
constexpr int kIntOnly = 2;
constexpr int kBothBuilds = 3;

struct RuleRow {
  const char* label;
  std::vector<std::string> args;
  Input input = Input::kSystem;
  Says says = Says::kExact;
  Long long_form = Long::kSystem;
  int builds = kBothBuilds;
  bool may_refuse = false; ///< a positive-dimensional system's change of ordering ends, say
  bool lex = false;        ///< its basis is the lexicographic one
  bool basis_run = true;   ///< a basis run: its dimension lines are the rule's (an action: none)
};

/// The value after "key: " on a fixture line.
int fixture_value(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines)
    if (line.rfind(key + ": ", 0) == 0)
      return std::stoi(line.substr(key.size() + 2));
  throw std::runtime_error("no " + key + " line");
}

/// The integer after prefix on the line that begins with it.
int value_after(const std::string& out, const std::string& prefix) {
  return std::stoi(line_of(out, prefix).substr(prefix.size()));
}

/// The leading monomials of printed polynomials in vars and order o.
std::vector<ref::Exps> leading_of(const std::vector<std::string>& items,
                                  const std::vector<std::string>& vars, const ref::Order& o,
                                  const ref::Zp& k) {
  std::vector<ref::Exps> leading;
  for (const std::string& item : items) {
    const ref::Poly<ref::Zp> f = ref::convert(k, o, ref::parse_poly(item, vars));
    if (!f.is_zero())
      leading.push_back(f.terms.front().first);
  }
  return leading;
}

std::string dimension_text(std::pair<int, long> d) {
  return "#C Dimension " + std::to_string(d.first) + "   Degree " + std::to_string(d.second);
}

/// The members of a basis free of the first block variables, in the variables after it.
std::vector<ref::IntPoly> restricted(const ref::PolyFile& f, int block1) {
  std::vector<ref::IntPoly> kept;
  for (const ref::IntPoly& q : f.polys) {
    bool free = true;
    for (const auto& [e, c] : q.terms)
      for (int v = 0; v < block1; ++v)
        free = free && e[static_cast<std::size_t>(v)] == 0;
    if (!free)
      continue;
    ref::IntPoly r;
    for (const auto& [e, c] : q.terms)
      r.terms.emplace_back(ref::Exps(e.begin() + block1, e.end()), c);
    kept.push_back(r);
  }
  return kept;
}

void check_rule(const RuleRow& row, const RuleBuild& build, const RuleSystem& system,
                const std::vector<std::string>& mode) {
  const bool elim = std::find(row.args.begin(), row.args.end(), "-elim") != row.args.end();
  const bool twin = row.input == Input::kTwin;
  const std::string system_file =
      twin ? system.twin : std::string("systems/") + system.stem + ".txt";
  const std::vector<std::string> lines = fixture_lines(system_file);
  std::vector<std::string> vars;
  {
    std::stringstream names(lines[0]);
    for (std::string v; std::getline(names, v, ',');)
      vars.push_back(v);
  }
  const int n = static_cast<int>(vars.size());
  const int block1 = twin ? system.block1 : 0;
  const std::string suffix = build.prime_field ? ".p65521.txt" : ".p4294967291.txt";
  const std::string basis_name = std::string("bases/") + system.stem + suffix;
  // The input.
  std::string vars_line = "#vars [" + lines[0] + "]\n";
  if (twin) {
    vars_line = "#vars [";
    for (int v = 0; v < n; ++v)
      vars_line += (v == 0 ? "" : v == block1 ? "] [" : ",") + vars[static_cast<std::size_t>(v)];
    vars_line += "]\n";
  }
  std::string input = vars_line + build.coefficients + "#list\n";
  if (row.input == Input::kBasis)
    input += bracketed(fixture_lines(basis_name));
  else
    input += bracketed(lines, 1);
  if (row.input == Input::kAndSecond)
    input += "[x2]\n";
  const std::string file = temp(std::string("rule_") + row.label + ".txt");
  write_file(file, input);
  std::vector<std::string> args = mode;
  args.insert(args.end(), row.args.begin(), row.args.end());
  args.insert(args.end(), {"-read", file});
  const ProgramResult r = run_program(*build.program, args);
  std::remove(file.c_str());
  const std::string dimension = line_of(r.out, "#C Dimension ");
  const bool has_long = !line_of(r.out, "Dim : ").empty();
  if (r.status != 0) {
    EXPECT_TRUE(row.may_refuse) << r.out << r.err;
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_EQ(r.out.find("#properties"), std::string::npos) << r.out;
    EXPECT_EQ(dimension, "") << r.out;
    EXPECT_FALSE(has_long) << r.out;
    return;
  }
  const bool pipe = std::find(mode.begin(), mode.end(), "-pipe") != mode.end();
  const bool quiet = pipe || std::find(mode.begin(), mode.end(), "-quiet") != mode.end();
  const std::string properties = line_of(r.out, "#properties [");
  const std::vector<std::string> series =
      fixture_lines(std::string("hilbert/") + system.stem + ".p65521.txt");
  // The servers write the unit ideal's dimension as 0.
  const std::pair<int, long> of_system{std::max(fixture_value(series, "dim"), 0),
                                       fixture_value(series, "degree")};
  // The long form where it reports the system's basis, or nothing.
  const auto check_long = [&](bool wanted, std::pair<int, long> expected) {
    if (quiet)
      return;
    EXPECT_EQ(has_long, wanted) << r.out;
    if (has_long && wanted) {
      EXPECT_EQ(value_after(r.out, "Dim : "), expected.first) << r.out;
      EXPECT_EQ(value_after(r.out, "Deg : "), expected.second) << r.out;
    }
  };
  if (row.says == Says::kNothing || !row.basis_run) {
    if (pipe && row.says == Says::kNothing) {
      EXPECT_EQ(properties, "#properties [NONE]") << r.out;
    }
    EXPECT_EQ(dimension, "") << r.out;
    check_long(row.long_form == Long::kSystem, of_system);
    if (!pipe || row.says == Says::kNothing)
      return;
  }

  // The ring of the printed list: under -elim (prime field) the variables after the first
  // block, in their own degree order.
  const bool restricts = elim && twin;
  const std::vector<std::string> ring(vars.begin() + (restricts ? block1 : 0), vars.end());
  const ref::Order order{static_cast<int>(ring.size()), restricts ? 0 : block1, row.lex};
  const ref::Zp k{build.p};
  // The printed list.
  std::size_t from = 0;
  if (pipe) {
    from = r.out.find("\n#list\n");
    ASSERT_NE(from, std::string::npos) << r.out;
    int first_group = 0;
    EXPECT_EQ(header_vars(r.out, first_group), ring) << r.out;
  } else if (!quiet) {
    from = r.out.find("Output: ");
    ASSERT_NE(from, std::string::npos) << r.out;
  } else {
    from = r.out.rfind("\n[", r.out.find("#C Time")) + 1;
  }
  const std::vector<std::string> items = list_items(r.out, from);
  std::vector<ref::Poly<ref::Zp>> g;
  bool no_zero = true;
  for (const std::string& item : items) {
    if (item == "0" || item.empty()) {
      no_zero = false;
      continue;
    }
    g.push_back(ref::convert(k, order, ref::parse_poly(item, ring)));
  }
  // The basis of the system in that ring and order, by the independent system.
  std::string fixture;
  std::vector<ref::Poly<ref::Zp>> ideal;
  {
    const std::string name = row.lex && std::string(system.stem) != "unit-ideal"
                                 ? std::string("bases/") + system.stem + ".lex" + suffix
                             : twin && system.twin_basis ? system.twin_basis
                                                         : basis_name;
    const ref::PolyFile f = ref::read_fixture(name);
    const std::vector<ref::IntPoly> polys = restricts ? restricted(f, block1) : f.polys;
    fixture = ref::canonical(k, polys, ring);
    for (const ref::IntPoly& q : polys)
      ideal.push_back(ref::convert(k, order, q));
  }
  const bool reduced_basis =
      no_zero && ref::canonical(k, g, ring) == fixture && ref::is_reduced(k, g);
  const bool basis = no_zero && ref::is_groebner(k, order, g) &&
                     ref::reduces_to_zero(k, order, ideal, g) &&
                     ref::reduces_to_zero(k, order, g, ideal);
  const std::pair<int, long> own =
      dimension_and_degree(leading_of(items, ring, order, k), static_cast<int>(ring.size()));
  // The leading terms of the system's reduced basis.
  std::vector<ref::Poly<ref::Zp>> leading;
  for (const ref::Poly<ref::Zp>& q : ideal)
    leading.push_back(ref::Poly<ref::Zp>{{{q.terms.front().first, k.one()}}});
  const bool heads = row.says == Says::kLeadingTerms && no_zero && !ideal.empty() &&
                     ref::canonical(k, g, ring) == ref::canonical(k, leading, ring);
  const bool claims_basis = row.says == Says::kPretended || basis || heads;
  const bool may_claim_less = row.says == Says::kAtMost;

  if (pipe) {
    const std::string basis_word = row.lex ? "#properties [GB, Lexp]" : "#properties [GB, ";
    if (properties.rfind("#properties [GB, ", 0) == 0 && row.says != Says::kPretended) {
      EXPECT_TRUE(reduced_basis || heads) << "a list headed GB is not the system's basis\n"
                                          << r.out;
    }
    if (properties.rfind("#properties [GBNR, ", 0) == 0) {
      EXPECT_TRUE(basis && !reduced_basis) << r.out;
    }
    if (row.says == Says::kPretended) {
      EXPECT_EQ(properties.rfind("#properties [GB, ", 0), 0u) << r.out;
    } else if (may_claim_less && properties == "#properties [NONE]") {
      EXPECT_EQ(dimension, "") << r.out;
    } else if (reduced_basis || heads) {
      EXPECT_EQ(properties.rfind(basis_word, 0), 0u) << r.out;
    } else if (basis) {
      EXPECT_EQ(properties.rfind("#properties [GBNR, ", 0), 0u) << r.out;
    } else {
      EXPECT_EQ(properties, "#properties [NONE]") << r.out;
    }
  }
  // The quiet dimension line: only over a basis of the system (or a list the user says is
  // one), and then that list's own in the header's ring, the system's where it is its basis.
  if (quiet && row.basis_run) {
    if (claims_basis && !items.empty()) {
      if (!may_claim_less || !dimension.empty()) {
        EXPECT_EQ(dimension, dimension_text(own)) << r.out;
      }
    } else {
      EXPECT_EQ(dimension, "") << r.out;
    }
    if (!dimension.empty() && (reduced_basis || heads) && !restricts) {
      EXPECT_EQ(dimension, dimension_text(of_system)) << r.out;
    }
  }
  if (!row.basis_run)
    return;
  // The long form: a report of the list the run computed.
  const auto in_input_ring = [&](const std::vector<std::string>& polys) {
    return dimension_and_degree(leading_of(polys, vars, ref::Order{n, block1, false}, k), n);
  };
  switch (row.long_form) {
  case Long::kSystem:
    check_long(true, of_system);
    break;
  case Long::kIfBasis:
    if (!may_claim_less || has_long)
      check_long(basis, of_system);
    break;
  case Long::kInput:
    check_long(true, in_input_ring(std::vector<std::string>(lines.begin() + 1, lines.end())));
    break;
  case Long::kOwn:
    check_long(true, in_input_ring(items));
    break;
  case Long::kNone:
    check_long(false, {});
    break;
  }
}

// Every option and action that changes the list a run prints, over a zero-dimensional, a
// positive-dimensional and a unit system, in both servers, under -pipe, -quiet and the long
// form: a header says GB (GBNR) and a dimension line goes with it only where the list printed
// is the reduced basis (a basis) of the system in the ring and order the header declares, by
// the independent system's fixtures, and the line is that list's own; the long form reports
// the list the run computed, where it is a basis. -pretend keeps the user's word; the leading
// terms -head shows of the reduced basis are GB; -dGrob and -fake, whose loop may leave pairs
// out, may claim less, never more.
TEST(ServeurHeaders, AListIsHeadedAsABasisOnlyWhereItIsTheSystemsBasis) {
  const RuleSystem systems[] = {
      {"zero_dimensional", "katsura-3", "lextri/katsura-3-block3.txt",
       "lextri/katsura-3-block3.p65521.txt", 3},
      {"positive_dimensional", "twisted-cubic", "systems/twisted-cubic-block1.txt",
       "bases/twisted-cubic-block1.p65521.txt", 1},
      {"unit", "unit-ideal", "systems/unit-ideal.txt", nullptr, 1},
  };
  const RuleBuild builds[] = {
      {"modp", &kModp, 65521, "#coeffring modulo 65521\n", true},
      {"int", &kInt, 4294967291, "", false},
  };
  const RuleRow rows[] = {
      {"basis", {}},
      {"last", {"-last"}},
      {"head", {"-head"}, Input::kSystem, Says::kLeadingTerms},
      {"dgrob", {"-dGrob", "2"}, Input::kSystem, Says::kAtMost, Long::kIfBasis},
      {"dgrob_low", {"-dGrob", "1"}, Input::kSystem, Says::kAtMost, Long::kIfBasis},
      {"fake", {"-fake"}, Input::kSystem, Says::kAtMost, Long::kIfBasis},
      // -mingbasis runs no loop: its list is never claimed a basis.
      {"mingbasis", {"-mingbasis"}, Input::kSystem, Says::kNothing, Long::kNone},
      {"ignore_cste", {"-ignore-cste"}},
      {"noreduc", {"-noreduc"}},
      {"diff", {"-diff"}, Input::kSystem, Says::kExact, Long::kNone},
      {"pretend", {"-pretend"}, Input::kSystem, Says::kPretended, Long::kInput},
      {"pretend_last", {"-pretend", "-last"}, Input::kSystem, Says::kExact, Long::kInput},
      {"elim", {"-elim"}, Input::kTwin, Says::kExact, Long::kOwn, kModpOnly},
      {"elim_one_block", {"-elim"}, Input::kSystem, Says::kExact, Long::kSystem, kIntOnly},
      // Last round's lists that are no basis, and the ones that may be.
      {"eval_one", {"-eval-one", "x1"}, Input::kSystem, Says::kNothing, Long::kSystem},
      {"gbasis_nf", {"-gbasis-NF", "[x1^3,x2^2]"}, Input::kSystem, Says::kNothing, Long::kSystem},
      {"unrr",
       {"-unrr"},
       Input::kSystem,
       Says::kExact,
       Long::kNone,
       kBothBuilds,
       true,
       false,
       false},
      {"staircase", {"-staircase"}, Input::kBasis, Says::kNothing, Long::kNone, kIntOnly, true},
      {"fglm_matrix", {"-fglm-matrix"}, Input::kBasis, Says::kNothing, Long::kNone, kIntOnly, true},
      {"fglm_minpoly",
       {"-fglm-minpoly"},
       Input::kBasis,
       Says::kExact,
       Long::kNone,
       kIntOnly,
       true,
       true,
       false},
      {"fglm3", {"-fglm3"}, Input::kBasis, Says::kExact, Long::kNone, kIntOnly, true, true, false},
      {"quotient_display",
       {"-quotient-display"},
       Input::kAndSecond,
       Says::kNothing,
       Long::kNone,
       kModpOnly},
      {"quotient_strict",
       {"-quotient-strict"},
       Input::kAndSecond,
       Says::kNothing,
       Long::kNone,
       kModpOnly},
      {"quotient_modulo",
       {"-quotient-modulo"},
       Input::kAndSecond,
       Says::kNothing,
       Long::kNone,
       kModpOnly},
  };
  const std::vector<std::string> modes[] = {{"-pipe"}, {"-quiet"}, {}};
  for (const RuleRow& row : rows)
    for (std::size_t b = 0; b < 2; ++b) {
      if ((row.builds & (1 << b)) == 0)
        continue;
      for (const RuleSystem& system : systems)
        for (const std::vector<std::string>& mode : modes) {
          SCOPED_TRACE(std::string(row.label) + " " + builds[b].label + " " + system.label + " " +
                       (mode.empty() ? "long" : mode[0]));
          check_rule(row, builds[b], system, mode);
        }
    }
}

// The sample and message-file runs print the Hilbert lines of their basis after it: the quiet
// dimension line and the long form only where the list printed is the reduced basis of the
// input, checked by separate polynomial code, and of the whole system by the fixtures
// (cyclic-4, katsura-3); -dGrob, -fake and -mingbasis may leave it partial (the first two are
// reported only where their loop left out no pair, the last never). -diff, -head and -last
// shape only what is printed, not the list the run computes from: -diff puts the derivatives in
// front of the whole basis (no quiet line over them), the
// leading terms of the whole basis (-head) have the system's Hilbert function and their quiet
// line, the last member alone (-last) none, and the long form reports the system's basis. Once
// "Input: " cut the input in place and the run reported the basis of the cut input.
TEST(ServeurHeaders, TheSampleAndMessageFileRunsReportTheirListOnlyWhereItIsABasis) {
  const struct {
    const char* label;
    const std::string* program;
    std::uint64_t p;
    const char* coefficients;
    std::vector<std::string> sample; ///< the words of cyclic-4's sample run
  } builds[] = {
      {"modp", &kModp, 65521, "#coeffring modulo 65521\n", {"-block", "4", "4"}},
      {"int", &kInt, 4294967291, "", {"4"}},
  };
  const std::vector<std::vector<std::string>> options = {
      {}, {"-dGrob", "1"}, {"-fake"}, {"-mingbasis"}, {"-diff"}, {"-last"}, {"-head"}};
  for (const auto& b : builds) {
    // The message file: katsura-3 as given, then QUIT, then it again, which -file computes.
    const std::string saved = temp(std::string("road_") + b.label + ".msg");
    const std::string text = temp(std::string("road_") + b.label + ".txt");
    write_file(text, system_input("katsura-3", b.coefficients));
    ASSERT_EQ(run_program(*b.program,
                          {"-quiet", "-pretend", "-no-hilbert", "-save", saved, "-read", text})
                  .status,
              0);
    const struct {
      const char* label;
      std::vector<std::string> words;
      const char* stem;
      std::vector<std::string> vars; ///< the names the run prints
    } roads[] = {
        {"sample", b.sample, "cyclic-4", {"a", "b", "c", "d"}},
        {"file", {"-file", saved}, "katsura-3", {"x1", "x2", "x3", "x4"}},
    };
    const ref::Zp k{b.p};
    const ref::Order order{4, 0, false};
    for (const auto& road : roads)
      for (const std::vector<std::string>& option : options)
        for (const bool quiet : {true, false}) {
          std::string label = std::string(b.label) + " " + road.label + (quiet ? " -quiet" : "");
          for (const std::string& word : option)
            label += " " + word;
          SCOPED_TRACE(label);
          std::vector<std::string> args = option;
          if (quiet)
            args.insert(args.begin(), "-quiet");
          args.insert(args.end(), road.words.begin(), road.words.end());
          const ProgramResult r = run_program(*b.program, args);
          ASSERT_EQ(r.status, 0) << r.out << r.err;
          const std::size_t input_at = r.out.find("Input: ");
          const std::size_t output_at = r.out.find("Output: ");
          ASSERT_NE(input_at, std::string::npos) << r.out;
          ASSERT_NE(output_at, std::string::npos) << r.out;
          const auto polys = [&](std::size_t at, bool& no_zero) {
            std::vector<ref::Poly<ref::Zp>> g;
            for (const std::string& item : list_items(r.out, at)) {
              const ref::Poly<ref::Zp> f = ref::convert(k, order, ref::parse_poly(item, road.vars));
              no_zero = no_zero && !f.is_zero();
              if (!f.is_zero())
                g.push_back(f);
            }
            return g;
          };
          bool input_no_zero = true;
          bool no_zero = true;
          const std::vector<ref::Poly<ref::Zp>> input = polys(input_at, input_no_zero);
          const std::vector<ref::Poly<ref::Zp>> g = polys(output_at, no_zero);
          // The whole system's reduced basis is the fixture's.
          const bool head = std::find(option.begin(), option.end(), "-head") != option.end();
          const bool last = std::find(option.begin(), option.end(), "-last") != option.end();
          const bool diff = std::find(option.begin(), option.end(), "-diff") != option.end();
          const bool whole_system = !head && !last && !diff;
          bool basis = no_zero && ref::is_reduced(k, g) && ref::is_groebner(k, order, g) &&
                       ref::reduces_to_zero(k, order, input, g);
          const std::vector<std::string> fixture_vars = {"x1", "x2", "x3", "x4"};
          const std::string fixture = fixture_basis(road.stem, b.p);
          basis = basis && ref::canonical(k, g, fixture_vars) == fixture;
          std::vector<ref::Exps> leading;
          for (const ref::Poly<ref::Zp>& f : g)
            leading.push_back(f.terms.front().first);
          const std::pair<int, long> own = dimension_and_degree(leading, 4);
          const std::string dimension = line_of(r.out, "#C Dimension ");
          const bool has_long = !line_of(r.out, "Dim : ").empty();
          if (!whole_system) {
            const std::vector<std::string> series =
                fixture_lines(std::string("hilbert/") + road.stem + ".p65521.txt");
            const std::pair<int, long> system_lines{
                fixture_value(series, "dim"), static_cast<long>(fixture_value(series, "degree"))};
            if (head) { // the leading terms of the whole basis: the system's Hilbert function
              EXPECT_EQ(own, system_lines) << r.out;
            }
            if (last) {
              ASSERT_EQ(g.size(), 1u) << r.out;
              EXPECT_NE(fixture.find(ref::canonical(k, g, fixture_vars)), std::string::npos)
                  << r.out;
            }
            EXPECT_EQ(dimension, head && quiet ? dimension_text(system_lines) : "") << r.out;
            EXPECT_EQ(has_long, !quiet) << r.out;
            if (has_long) {
              EXPECT_EQ(value_after(r.out, "Dim : "), system_lines.first) << r.out;
              EXPECT_EQ(value_after(r.out, "Deg : "), system_lines.second) << r.out;
            }
            continue;
          }
          // -mingbasis runs no loop: its list is never reported. -dGrob and -fake report it
          // only where the loop left out no pair: they may report less, never more.
          const auto has = [&option](const char* word) {
            return std::find(option.begin(), option.end(), word) != option.end();
          };
          const bool may_report_less = has("-dGrob") || has("-fake");
          const bool reported = basis && !has("-mingbasis");
          if (quiet) {
            if (!may_report_less || !dimension.empty()) {
              EXPECT_EQ(dimension, reported ? dimension_text(own) : "") << r.out;
            }
          } else if (!may_report_less || has_long) {
            EXPECT_EQ(has_long, reported) << r.out;
            if (has_long && basis) {
              EXPECT_EQ(value_after(r.out, "Dim : "), own.first) << r.out;
              EXPECT_EQ(value_after(r.out, "Deg : "), own.second) << r.out;
            }
          }
          if (basis && whole_system) {
            const std::vector<std::string> series =
                fixture_lines(std::string("hilbert/") + road.stem + ".p65521.txt");
            EXPECT_EQ(own, std::make_pair(fixture_value(series, "dim"),
                                          static_cast<long>(fixture_value(series, "degree"))));
          }
        }
    std::remove(saved.c_str());
    std::remove(text.c_str());
  }
}

} // namespace
