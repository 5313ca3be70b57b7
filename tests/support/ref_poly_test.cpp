// The reference polynomials agree with the fixtures' independent bases: each basis is a reduced
// Groebner basis that contains its system's ideal, and canonical forms are stable.
#include "tests/support/ref_poly.h"

#include <gtest/gtest.h>

namespace qov::ref {
namespace {

// Tests the reference arithmetic first on small polynomials with results worked out by hand, then
// on stored systems and bases. The fixture cases choose a field and an order, load both files from
// the data folder and check the basis through reduction, so they depend on the parsing, ordering
// and arithmetic that the small tests cover. When both kinds fail, the small ones point closer to
// the cause.
const std::vector<std::string> kVars = {"x1", "x2", "x3"};

TEST(RefPoly, ParsesSignsPowersAndCoefficients) {
  IntPoly f = parse_poly("-3*x1^2*x3 + x2 - 12345678901234567890 + 0*x1", kVars);
  // Four terms are written but 0*x1 leaves none; the others stay in the order of the text.
  ASSERT_EQ(f.terms.size(), 3u);
  EXPECT_EQ(f.terms[0].first, (Exps{2, 0, 1}));
  EXPECT_EQ(f.terms[0].second, -3);
  // This value is below the signed 64-bit range, so it is built from a string and shows that
  // parsing keeps full precision.
  EXPECT_EQ(f.terms[2].second, mpz_class("-12345678901234567890"));
  EXPECT_TRUE(parse_poly("0", kVars).terms.empty());
  EXPECT_THROW(parse_poly("x1*y", kVars), std::runtime_error);
  EXPECT_THROW(parse_poly("x1^", kVars), std::runtime_error);
  EXPECT_THROW(parse_poly("1/2*x1", kVars), std::runtime_error);
}

TEST(RefPoly, ParsesFractions) {
  RatPoly f = parse_rational_poly("-376/11*x2*x3^2+4/2+x1", kVars);
  ASSERT_EQ(f.terms.size(), 3u);
  EXPECT_EQ(f.terms[0].second, mpq_class(-376, 11));
  // 4/2 is brought to lowest terms while parsing.
  EXPECT_EQ(f.terms[1].second, 2);
  EXPECT_EQ(f.terms[2].first, (Exps{1, 0, 0}));
  EXPECT_THROW(parse_rational_poly("1/0*x1", kVars), std::runtime_error);
  // No digits follow the slash, which is a different failure from the zero denominator above.
  EXPECT_THROW(parse_rational_poly("1/*x1", kVars), std::runtime_error);
  // -376 reduces to 2 and 11 to 4; the inverse of 4 is 2, and 2 * 2 = 4.
  EXPECT_EQ((Zp{7}.from_rational(mpq_class(-376, 11))), 4u); // 2 / 4 modulo 7
}

TEST(RefPoly, DegrevlexAndBlockOrders) {
  Order drl{3, 0}, blk{3, 1};
  // degrevlex: x1*x3 < x2^2 (smaller power of the last variable wins)
  EXPECT_TRUE(drl.greater({0, 2, 0}, {1, 0, 1}));
  // Both have degree 2, and the larger last exponent, 2 against 0, makes x3^2 the smaller.
  EXPECT_FALSE(drl.greater({0, 0, 2}, {1, 1, 0}));
  EXPECT_TRUE(drl.greater({0, 0, 3}, {1, 1, 0})); // degree first
  // first block decides: x1 > x2^5
  EXPECT_TRUE(blk.greater({1, 0, 0}, {0, 5, 0}));
  // The same pair without blocks: degree 1 loses to degree 5.
  EXPECT_FALSE(drl.greater({1, 0, 0}, {0, 5, 0}));
}

TEST(RefPoly, CanonicalFormIgnoresScalingAndOrder) {
  Zp k{65521};
  Qq q;
  std::vector<IntPoly> a = {parse_poly("2*x1+4*x2", kVars), parse_poly("x3^2-x2", kVars)};
  // The same two polynomials as a, with elements and terms swapped and the linear one multiplied
  // by -3/2.
  std::vector<IntPoly> b = {parse_poly("-x2+x3^2", kVars), parse_poly("-3*x1-6*x2", kVars)};
  EXPECT_EQ(canonical(k, a, kVars), canonical(k, b, kVars));
  EXPECT_EQ(canonical(q, a, kVars), canonical(q, b, kVars));
  // The linear polynomial is divided by its content 2, and the lines come in text order.
  EXPECT_EQ(canonical(q, a, kVars), "x1+2*x2\nx3^2-x2\n");
}

TEST(RefPoly, LexOrderAndArithmetic) {
  Order lex{3, 0, true};
  Zp k{7};
  EXPECT_TRUE(lex.greater({1, 0, 0}, {0, 5, 0})); // x1 is most significant, no degree
  EXPECT_TRUE(lex.greater({1, 1, 0}, {1, 0, 0}));
  EXPECT_TRUE(lex.greater({0, 2, 0}, {0, 1, 1}));
  EXPECT_FALSE(lex.greater({0, 1, 1}, {0, 1, 1}));
  auto f = convert(k, lex, parse_poly("x1+1", kVars));
  auto g = convert(k, lex, parse_poly("x1-1", kVars));
  // Modulo 7 the x1 terms have coefficients 1 and 6, whose sum vanishes, so the product must have
  // two terms only.
  EXPECT_EQ(mul(k, lex, f, g).terms, convert(k, lex, parse_poly("x1^2-1", kVars)).terms);
  EXPECT_TRUE(add(k, lex, f, neg(k, f)).is_zero());
  EXPECT_EQ(scale(k, f, 3).terms, convert(k, lex, parse_poly("3*x1+3", kVars)).terms);
  // Residue vectors: (3, 5) x1 + (0, 2) as one polynomial per prime.
  auto r = split_residues({Zp{7}, Zp{11}}, lex, {{{1, 0, 0}, {3, 5}}, {{0, 0, 0}, {0, 2}}});
  ASSERT_EQ(r.size(), 2u);
  // The constant has residue 0 modulo 7, so it must be absent here while the polynomial modulo 11
  // keeps its 2.
  EXPECT_EQ(r[0].terms, convert(Zp{7}, lex, parse_poly("3*x1", kVars)).terms);
  EXPECT_EQ(r[1].terms, convert(Zp{11}, lex, parse_poly("5*x1+2", kVars)).terms);
}

struct FixtureCase {
  const char* name;
  // Serves twice: as part of the basis file name and to choose the field. A prime is written with
  // a leading p, as in p65521.
  const char* field; // "q" or a prime
  bool lex = false;  // a lexicographic basis (bases/NAME.lex.FIELD.txt)
  friend void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name << "." << c.field; }
};

class RefPolyOracle : public ::testing::TestWithParam<FixtureCase> {};

template <class K> void check_fixture(const K& k, const FixtureCase& c) {
  PolyFile sys = read_poly_file(data_path(std::string("fixtures/systems/") + c.name + ".txt"));
  PolyFile basis = read_poly_file(data_path(std::string("fixtures/bases/") + c.name +
                                            (c.lex ? ".lex." : ".") + c.field + ".txt"));
  // The block length comes from the system file, so that file has to state it for a two-block
  // case.
  Order o{static_cast<int>(sys.vars.size()), sys.block1, c.lex};
  std::vector<Poly<K>> f, g;
  for (auto& p : sys.polys)
    f.push_back(convert(k, o, p));
  // is_reduced demands leading coefficient 1, which stored integer polynomials need not have.
  for (auto& p : basis.polys)
    g.push_back(monic(k, convert(k, o, p)));
  EXPECT_TRUE(is_reduced(k, g));
  EXPECT_TRUE(is_groebner(k, o, g));
  // This shows that the ideal of the system lies within that of the basis; it does not show the
  // converse.
  EXPECT_TRUE(reduces_to_zero(k, o, f, g));
  // Making a polynomial monic over the rationals can bring in fractions; the canonical text must
  // undo that and match the stored integers.
  EXPECT_EQ(canonical(k, g, sys.vars), canonical(k, basis.polys, sys.vars));
}

TEST_P(RefPolyOracle, FixtureBasisIsReducedGroebnerOfItsSystem) {
  const FixtureCase& c = GetParam();
  // For a prime, substr(1) drops the p before the number is read.
  if (std::string(c.field) == "q")
    check_fixture(Qq{}, c);
  else
    check_fixture(Zp{std::stoull(std::string(c.field).substr(1))}, c);
}

// The prime 4294967291 lies just below 2^32, so products of two residues come close to the 64-bit
// limit.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, RefPolyOracle,
    ::testing::Values(FixtureCase{"cyclic-4", "q"}, FixtureCase{"cyclic-5", "p65521"},
                      FixtureCase{"cyclic-5", "p2"}, FixtureCase{"katsura-4", "q"},
                      FixtureCase{"katsura-5", "p7"}, FixtureCase{"twisted-cubic-block1", "q"},
                      FixtureCase{"katsura-5-block2", "p65521"}, FixtureCase{"zero-and-const", "q"},
                      FixtureCase{"unit-ideal", "p65521"}, FixtureCase{"bigcoef-quadrics-4", "q"},
                      FixtureCase{"katsura-3", "q", true},
                      FixtureCase{"katsura-3", "p4294967291", true}),
    [](const auto& info) {
      std::string n =
          std::string(info.param.name) + (info.param.lex ? "_lex_" : "_") + info.param.field;
      // Googletest accepts only letters, digits and underscores in parameter names, so cyclic-4
      // over q becomes cyclic_4_q.
      for (char& ch : n)
        if (ch == '-')
          ch = '_';
      return n;
    });

} // namespace
} // namespace qov::ref
