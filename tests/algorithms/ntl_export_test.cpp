// The NTL text export: one golden problem in two variables (vectors, the linear and quadratic
// matrices, c minus the coefficients), the edge cases of the vectors and of an empty Q, several
// primes, and the refusals of what the vectors and the matrix cannot hold.
#include "algorithms/ntl_export.h"
#include "tests/algorithms/front_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qov::test {
namespace {

const std::vector<std::string> kXY{"x", "y"};

/// The export's text on the Fortran printer; Q and G from texts in list order.
std::string export_text(const SugarSession<BigDexpVgf>& s, unsigned c,
                        const std::vector<std::string>& q, const std::vector<std::string>& g) {
  List_DMP__BigDexp__VGF Q = q.empty() ? nullptr : s.list(q, kXY);
  List_DMP__BigDexp__VGF G = s.list(g, kXY);
  RedirectStream out(Fortran.stream);
  to_ntl_chg_order(c, Q, G);
  Fortran.flush();
  kill_all_List_DMP__BigDexp__VGF(Q);
  kill_all_List_DMP__BigDexp__VGF(G);
  return out.text();
}

std::string golden(const std::string& name) {
  std::ifstream in(ref::data_path("ntl/" + name));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::vector<std::string> kQ{"3*x*y + 5*y^2 + x + 2", "x^2 + 7*y + 1"};
const std::vector<std::string> kG{"x + 4*y + 2", "y^2 + 5*y + 7"};

TEST(NtlExport, GoldenProblemInTwoVariables) {
  SugarSession<BigDexpVgf> s(2, 2, {4294967291u});
  EXPECT_EQ(export_text(s, 10, kQ, kG), golden("shape-2.txt"));
}

TEST(NtlExport, EdgeCases) {
  struct Case {
    const char* name;
    Residues primes;
    unsigned c;
    std::vector<std::string> q, g;
    std::string expected;
  };
  const Case cases[] = {
      // c at or above the prime is reduced once: gamma = 4.
      {"c above the prime",
       {4294967291u},
       4294967295u,
       {},
       {"x + 4*y + 2", "y^2 + 1"},
       "4294967295\n4294967295\n2\n[1 0 1]\n[]\n[[0 0] [0 0]\n]\n[2 0]\n[0 1]\n"},
      // A missing position prints 0, a present one c minus the coefficient; terms with x are
      // left out; an empty Q gives an empty vector and the zero matrix.
      {"missing position",
       {4294967291u},
       9,
       {},
       {"x + x*y + 2", "y^2 + 1"},
       "9\n9\n2\n[1 0 1]\n[]\n[[0 0] [0 0]\n]\n[7 0]\n[0 1]\n"},
      // One polynomial of Q: its constant, no blank after the last entry of n.
      {"no constant",
       {4294967291u},
       1,
       {"x*y + y"},
       {"y + 3"},
       "1\n1\n2\n[3 1]\n[0 ]\n[[0 1] [0 0]\n]\n[[0 1] [1 0]\n]\n[0 1]\n"},
      {"two primes",
       {4294967291u, 4294967279u},
       5,
       {"x^2 - 1"},
       {"x - y", "y^2 - 2"},
       "5\n5\n2\n[<4294967289 4294967277> <0 0> <1 1>]\n[<4294967290 4294967278> ]\n"
       "[[<0 0> <0 0>] [<0 0> <0 0>]\n]\n[[<1 1> <0 0>] [<0 0> <0 0>]\n]\n[<0 0> <6 6>]\n"
       "[0 1]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SugarSession<BigDexpVgf> s(2, 2, c.primes);
    EXPECT_EQ(export_text(s, c.c, c.q, c.g), c.expected);
  }
}

TEST(NtlExportDeathTest, RefusesWhatItCannotHold) {
  SugarSession<BigDexpVgf> s(2, 2, {4294967291u});
  QOV_EXPECT_WZ_FATAL((void)export_text(s, 3, {"x^2", "y^2", "x*y"}, kG),
                      "to_ntl_chg_order: 3 quadratic polynomials for 2 variables\n");
  QOV_EXPECT_WZ_FATAL((void)export_text(s, 3, kQ, {"y^3 + x", "y^2 + 1"}),
                      "to_ntl_chg_order: exponent 3 beyond a vector of length 2\n");
  QOV_EXPECT_WZ_FATAL(
      {
        RedirectStream out(Fortran.stream);
        to_ntl_chg_order(3, nullptr, nullptr);
      },
      "to_ntl_chg_order: no univariate polynomial");
}

} // namespace
} // namespace qov::test
