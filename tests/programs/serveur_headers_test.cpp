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
using qov::test::fixture_lines;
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

/// The text of the line that begins with prefix, or "" when none does.
std::string line_of(const std::string& out, const std::string& prefix) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0)
      return line;
  return "";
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

} // namespace
