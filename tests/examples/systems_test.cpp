// The example programs' systems: the named families equal the fixture systems of the same name
// (polynomials compared as sets of terms), files parse with their errors reported by line, and
// coefficients of any length reduce modulo a prime.
#include "examples/systems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

using qov::systems::System;

// QOV_TEST_DATA replaces only the root directory. When it is unset the path is relative, so the
// tests must then run from the directory that holds tests/data.
std::string fixture(const std::string& name) {
  const char* dir = std::getenv("QOV_TEST_DATA");
  return std::string(dir ? dir : "tests/data") + "/fixtures/systems/" + name + ".txt";
}

/// Each polynomial as a set of (exponents, signed coefficient text).
std::multiset<std::set<std::pair<std::vector<std::int32_t>, std::string>>> shape(const System& s) {
  // The outer multiset still counts a polynomial that occurs twice, while the order of polynomials
  // and of terms drops out of the comparison.
  std::multiset<std::set<std::pair<std::vector<std::int32_t>, std::string>>> out;
  for (const auto& f : s.polys) {
    std::set<std::pair<std::vector<std::int32_t>, std::string>> terms;
    for (const auto& t : f)
      terms.insert({t.exponents, (t.negative ? "-" : "") + t.digits});
    out.insert(terms);
  }
  return out;
}

TEST(ExampleSystems, NamedFamiliesEqualTheFixtures) {
  for (const char* name : {"cyclic-4", "cyclic-5", "cyclic-6", "katsura-3", "katsura-4",
                           "katsura-7", "eco-6", "eco-7", "noon-4", "noon-5"}) {
    SCOPED_TRACE(name);
    System generated, file;
    std::string error;
    ASSERT_TRUE(qov::systems::named_system(name, generated));
    ASSERT_TRUE(qov::systems::read_system(fixture(name), file, error)) << error;
    // Unlike the polynomials, the variables must agree in order too, since exponents are stored by
    // position.
    EXPECT_EQ(generated.vars, file.vars);
    EXPECT_EQ(shape(generated), shape(file));
    EXPECT_EQ(file.block1, 0);
  }
  System s;
  // An index too small or too large, a missing or non-numeric index, an unknown family and a name
  // without a dash.
  for (const char* bad : {"cyclic-1", "cyclic-65", "cyclic-", "cyclic-x", "hexagon-4", "katsura"})
    EXPECT_FALSE(qov::systems::named_system(bad, s)) << bad;
}

TEST(ExampleSystems, FilesGiveBlocksZeroPolynomialsAndLineErrors) {
  System s;
  std::string error;
  ASSERT_TRUE(qov::systems::read_system(fixture("cyclic-5-block1"), s, error)) << error;
  EXPECT_EQ(s.block1, 1);
  ASSERT_TRUE(qov::systems::read_system(fixture("zero-and-const"), s, error)) << error;
  bool has_zero = false;
  // A zero polynomial is kept in the system as an empty term list.
  for (const auto& f : s.polys)
    has_zero = has_zero || f.empty();
  EXPECT_TRUE(has_zero);

  struct Case {
    const char* text;
    const char* error; // suffix of the message
  };
  // Lines and columns count from 1: in "x+z" the z is at column 3, and for "x^" column 3 is just
  // past the end. A file without variables has no line to blame, so its message carries no number.
  const Case cases[] = {
      {"x,y\nx+z\n", ":2: unknown variable at column 3"},
      {"x,y\nx y\n", ":2: '+' or '-' expected at column 3"},
      {"x,x\n", ":1: bad or repeated variable name \"x\""},
      {"x,y\nx^\n", ":2: exponent expected at column 3"},
      {"# nothing\n", ": no variables"},
  };
  const std::string path = ::testing::TempDir() + "qov_example_system.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // read_system opens the file; each case overwrites the previous one.
    std::ofstream(path) << c.text;
    EXPECT_FALSE(qov::systems::read_system(path, s, error));
    EXPECT_EQ(error, path + c.error);
  }
  EXPECT_FALSE(qov::systems::read_system(path + ".missing", s, error));
}

TEST(ExampleSystems, CoefficientsOfAnyLengthReduceModuloThePrime) {
  const std::string path = ::testing::TempDir() + "qov_example_coefficients.txt";
  std::ofstream(path) << "x\n-123456789012345678901234567890*x^2+0*x+65521-1\n";
  System s;
  std::string error;
  ASSERT_TRUE(qov::systems::read_system(path, s, error)) << error;
  ASSERT_EQ(s.polys.size(), 1u);
  ASSERT_EQ(s.polys[0].size(), 3u); // the zero term is dropped
  // 123456789012345678901234567890 mod 65521 = 16977, so the residue is 65521 - 16977.
  EXPECT_EQ(s.polys[0][0].residue(65521), 65521u - 16977u);
  // 65521 vanishes only modulo this prime, so its term stays, unlike the literal 0*x.
  EXPECT_EQ(s.polys[0][1].residue(65521), 0u);
  EXPECT_EQ(s.polys[0][2].residue(65521), 65520u);
  // Modulo 11 the long number is 7, so its negative gives 4; 65521 gives 5 and -1 gives 10. The
  // two constants are not merged.
  EXPECT_EQ(qov::systems::to_text(s.polys[0], s.vars, 11), "4*x^2+5+10");
}

} // namespace
