// The polynomial and list readers of both builds: a table of parse cases against polynomials
// computed by the separate reference reader (tests/support/ref_poly.h), the fatal cases with
// their messages (a list that must be there and is not, a {file} without its list among them),
// the -pipe2 counts, the three forms of import_List, lists printed by the family's Fortran
// printer and read back, and the fixture systems read through the parser.
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "runtime/log.h"
#include "runtime/named_file.h"
#include "runtime/printer.h"
#include "server/dispatcher.h"
#include "server/parser.h"
#include "tests/server/server_test_util.h"
#include "tests/support/families.h"
#include "tests/support/memory_stream.h"
#include "tests/support/ref_poly.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using qov::test::ChildRun;
using qov::test::run_in_child;
namespace ref = qov::ref;

using Builds = ::testing::Types<qov::test::IntNames, qov::test::ModpNames>;

/// The working primes of the integer build in these tests (three, so that a residue vector
/// prints as "<r0 r1 r2>"), and the prime field's default prime.
const std::vector<std::uint32_t> kIntPrimes = {4294967291u, 4294967279u, 4294967231u};
constexpr std::uint32_t kModp = 65521;

template <class Names> std::vector<std::uint32_t> primes_of() {
  if constexpr (Names::Traits::kPrimeField)
    return {kModp};
  else
    return kIntPrimes;
}

/// As a server starts: the family initialised, then the header read from src, then the family
/// set up for the (n, b) the header gives, as the package set-up does.
template <class Names> qov::server::HeaderShape start(String_or_File& src) {
  using N = qov::test::FamilyNames<typename Names::Family>;
  want_quiet = 1; // no pool notices in the logs compared
  if constexpr (Names::Traits::kPrimeField)
    init_GFC();
  else
    set_VGF(static_cast<std::uint32_t>(kIntPrimes.size()), kIntPrimes.data());
  qov::test::reset_family<typename Names::Family>();
  N::init_();
  const qov::server::HeaderShape h = Names::read_header(src);
  N::set_(h.n, h.b == 0 ? 1 : h.b, 0);
  return h;
}
template <class Names> qov::server::HeaderShape start(const std::string& header) {
  String_or_File src = String_or_File::from_string(header.c_str());
  return start<Names>(src);
}

template <class Names> std::uint32_t residue(const typename Names::Family::Node* t, std::size_t j) {
  if constexpr (Names::Traits::kPrimeField)
    return t->coef;
  else
    return t->coef.v[j];
}

/// Per polynomial a line, per working prime "r*[e0 e1 ...] + ..." of the terms whose residue is
/// not zero there, in chain order ("0" for none), the primes separated by " | ".
template <class Names> std::string describe(const typename Names::Family::List* l) {
  using I = typename Names::Family;
  std::string s;
  for (; l; l = l->next) {
    for (std::size_t j = 0; j < primes_of<Names>().size(); ++j) {
      s += j ? " | " : "";
      std::string terms;
      for (const typename I::Node* t = l->element; t; t = t->next) {
        if (residue<Names>(t, j) == 0)
          continue;
        terms += (terms.empty() ? "" : " + ") + std::to_string(residue<Names>(t, j)) + "*[";
        for (std::uint32_t i = 0; i < I::Exp::nvars(); ++i)
          terms += (i ? " " : "") + std::to_string(I::Exp::get(t->exp(), i));
        terms += "]";
      }
      s += terms.empty() ? "0" : terms;
    }
    s += "\n";
  }
  return s;
}

/// The same text for integer polynomials read by the reference reader, in the reference's
/// order of the family (degrevlex; the prime field's two blocks when block1 > 0).
std::string expected(const std::vector<ref::IntPoly>& polys,
                     const std::vector<std::uint32_t>& primes, int nvars, int block1) {
  const ref::Order order{nvars, block1, false};
  std::string s;
  for (const ref::IntPoly& f : polys) {
    for (std::size_t j = 0; j < primes.size(); ++j) {
      s += j ? " | " : "";
      const ref::Zp k{primes[j]};
      const ref::Poly<ref::Zp> g = ref::convert(k, order, f);
      std::string terms;
      for (const auto& [e, c] : g.terms) {
        terms += (terms.empty() ? "" : " + ") + std::to_string(c) + "*[";
        for (std::size_t i = 0; i < e.size(); ++i)
          terms += (i ? " " : "") + std::to_string(e[i]);
        terms += "]";
      }
      s += terms.empty() ? "0" : terms;
    }
    s += "\n";
  }
  return s;
}

std::vector<ref::IntPoly> reference(const std::vector<std::string>& texts,
                                    const std::vector<std::string>& vars) {
  std::vector<ref::IntPoly> polys;
  for (const std::string& t : texts)
    polys.push_back(ref::parse_poly(t, vars));
  return polys;
}

template <class Names> class ServerParser : public ::testing::Test {};
TYPED_TEST_SUITE(ServerParser, Builds);

const char kXyz[] = "#vars [x, y, z]\n#list\n";

TYPED_TEST(ServerParser, ParseTableAgainstTheReferenceReader) {
  struct Case {
    const char* what;
    const char* list;
    std::vector<std::string> result; ///< in the order of the list read (the input's reversed)
  };
  const Case cases[] = {
      {"reversed order", "[x^2 - 1, x + y + z, x*y*z - 1]", {"x*y*z-1", "x+y+z", "x^2-1"}},
      {"the empty list", "[]", {}},
      {"empty items are dropped, the list goes on", "[x, , y,]", {"y", "x"}},
      {"zero items are dropped, the list goes on",
       "[x - x, y, 0, 0*z + 0, 2/6*x - 1/3*x, z]",
       {"z", "y"}},
      {"a number before a name is a factor", "[2x + 3*x, 2 3 x]", {"6*x", "5*x"}},
      {"^ and ** give the same power", "[x^3 - x**3 + y**2]", {"y^2"}},
      // The number may come after blanks (and lines) or a '+', as "%u" reads it.
      {"blanks after the exponent mark", "[x^ 2 + y** 3, z^\n2 + x^+2]", {"x^2+z^2", "x^2+y^3"}},
      {"repeated factors add their exponents", "[y*x*y^2]", {"x*y^3"}},
      {"terms in any order, like terms merged", "[z + 1 + y + x + z - 1]", {"x+y+2*z"}},
      {"-- starts a comment", "[x --y\n + z]", {"x+z"}},
      {"-- at an item's end, after a sign's term", "[x - 1 -- one\n, y -- two\n]", {"y", "x-1"}},
      // A '+' before a sign reads as meant: "+-" is '-', "++" is '+'.
      {"+- and ++ read as one sign", "[x +- y, x ++ y, x + -\n y]", {"x-y", "x+y", "x-y"}},
      {"a sign at the start of an item", "[-x, +y, - 2*z + 1]", {"-2*z+1", "y", "-x"}},
      {"'*' between factors, with blanks", "[x * y, 2 * x * 3, x*y *z]", {"x*y*z", "6*x", "x*y"}},
      {"blanks and tabs between terms and factors", "[ 2 x\t y  +\t3 ,\n - z ]", {"-z", "2*x*y+3"}},
      {"carriage returns before the newlines", "[x^2 - 1,\r\n y\r\n - 2]\r\n", {"y-2", "x^2-1"}},
      {"vertical tabs and form feeds as blanks",
       "\f[\vx^2\f-\v1,\f\n\vy\f-\v2\f]\v",
       {"y-2", "x^2-1"}},
      {"a sign after a number, an exponent or a name",
       "[2-x, x^2-y, x**2+y, x-1]",
       {"x-1", "x^2+y", "x^2-y", "2-x"}},
      {"big numbers reduce modulo each prime",
       "[123456789012345678901234567890*x - 98765432109876543210*y*z]",
       {"123456789012345678901234567890*x-98765432109876543210*y*z"}},
      {"text before the list", "  \n-- nothing here\n [x]", {"x"}},
      // Parentheses that change nothing when left out: a group around one term, around a whole
      // item, or a sum among the item's terms.
      {"a number or a name in parentheses", "[(2)*x, x*(y), (3/4)*4*z]", {"3*z", "x*y", "2*x"}},
      {"a group around a whole item", "[(x + y + z)]", {"x+y+z"}},
      {"sums among the item's terms", "[(x + 1) + (y - 2), (x + y) - (z)]", {"x+y-z", "x+y-1"}},
      {"one term after '-'", "[x - (2*y), -(z)]", {"-z", "x-2*y"}},
      {"a signed number at the start of a term", "[y + (-2)*x, (-3)*z + 1]", {"-3*z+1", "y-2*x"}},
      {"nested groups around sums", "[((x - 1)) + (y + (z + 1))]", {"x+y+z"}},
      {"empty groups", "[x() + ()y]", {"x+y"}},
  };
  const std::vector<std::string> vars = {"x", "y", "z"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildRun run = run_in_child([&] {
      (void)start<TypeParam>(kXyz);
      String_or_File src = String_or_File::from_string(c.list);
      return describe<TypeParam>(TypeParam::parse_list(src));
    });
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, ""); // no warning: what was written is read
    EXPECT_EQ(run.report, expected(reference(c.result, vars), primes_of<TypeParam>(), 3, 0));
  }
}

TYPED_TEST(ServerParser, DenominatorsAreInversesModuloEachPrime) {
  const ChildRun run = run_in_child([] {
    (void)start<TypeParam>(kXyz);
    String_or_File src = String_or_File::from_string("[1/2*x + 3/4]");
    const auto* p = TypeParam::parse_list(src)->element;
    std::string r;
    for (std::size_t j = 0; j < primes_of<TypeParam>().size(); ++j) {
      const std::uint64_t q = primes_of<TypeParam>()[j];
      const std::uint64_t half = residue<TypeParam>(p, j);
      const std::uint64_t three_quarters = residue<TypeParam>(p->next, j);
      r += half * 2 % q == 1 && three_quarters * 4 % q == 3 ? "ok " : "wrong ";
    }
    return r;
  });
  EXPECT_EQ(run.report, TypeParam::Traits::kPrimeField ? "ok " : "ok ok ok ");
}

TYPED_TEST(ServerParser, ParseReadsOneItemAndLeavesTheClosingBracket) {
  const ChildRun run = run_in_child([] {
    (void)start<TypeParam>(kXyz);
    String_or_File src = String_or_File::from_string("x + 1, y] z");
    using I = typename TypeParam::Family;
    typename I::List* l = nullptr;
    for (int k = 0; k < 4; ++k) // x + 1, y, then the ']' (empty), then z
      l = qov::test::FamilyNames<I>::cons_List_(TypeParam::parse(src), l);
    return describe<TypeParam>(l);
  });
  EXPECT_EQ(run.report, expected(reference({"z", "0", "y", "x+1"}, {"x", "y", "z"}),
                                 primes_of<TypeParam>(), 3, 0));
}

/// A list of 300 items: the counts at 128 and 256, and the total (the empty last call counted).
TYPED_TEST(ServerParser, PipeTwoCountsTheItemsOnTheErrorStream) {
  const ChildRun run = run_in_child([] {
    wz_stderr = stderr;
    (void)start<TypeParam>(kXyz);
    std::string text = "[x";
    for (int k = 1; k < 300; ++k)
      text += ", x";
    text += "]";
    want_pipe2 = 1;
    String_or_File src = String_or_File::from_string(text.c_str());
    int n = 0;
    for (const auto* l = TypeParam::parse_list(src); l; l = l->next)
      ++n;
    String_or_File small = String_or_File::from_string("[x, y]");
    (void)TypeParam::parse_list(small);
    return std::to_string(n);
  });
  EXPECT_EQ(run.report, "300");
  EXPECT_EQ(run.err, "<128><256><301>\n");
}

TYPED_TEST(ServerParser, ImportListReadsItsThreeForms) {
  char name[] = "/tmp/qov_import_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string body = "-- a list in a file\n[x*y,\n z^2 - 1]\n";
  ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
  close(fd);
  const std::string braced = std::string("{") + name + "} ignored";
  for (const std::string& text : {braced, std::string("[x*y, z^2-1]"), std::string("x*y, z^2-1")}) {
    SCOPED_TRACE(text);
    const ChildRun run = run_in_child([&] {
      (void)start<TypeParam>(kXyz);
      std::string copy = text;
      return describe<TypeParam>(TypeParam::import_list(copy.data()));
    });
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.report,
              expected(reference({"z^2-1", "x*y"}, {"x", "y", "z"}), primes_of<TypeParam>(), 3, 0));
  }
  std::remove(name);
}

/// Lists of random polynomials printed by the family's Fortran list printer read back equal, in
/// reverse order: residue vectors of three primes as "<r0 r1 r2>", the prime field over a
/// two-block header.
TYPED_TEST(ServerParser, PropertyFortranListsReadBackInReverseOrder) {
  const unsigned seed = 4103;
  const ChildRun run = run_in_child([seed] {
    using I = typename TypeParam::Family;
    using N = qov::test::FamilyNames<I>;
    const qov::server::HeaderShape h = start<TypeParam>("#vars [a, b2, c_3] [d]\n#list\n");
    std::mt19937 rng(seed);
    std::string report;
    for (int round = 0; round < 20; ++round) {
      typename I::List* l = nullptr;
      const int items = static_cast<int>(rng() % 5);
      for (int k = 0; k < items; ++k) {
        typename I::Node* p = nullptr;
        for (int t = static_cast<int>(rng() % 6) + 1; t > 0; --t) {
          typename I::Node* term = qov::fam::one<I>();
          for (std::size_t j = 0; j < primes_of<TypeParam>().size(); ++j) {
            const std::uint32_t r = 1 + rng() % (primes_of<TypeParam>()[j] - 1);
            if constexpr (TypeParam::Traits::kPrimeField)
              term->coef = r;
            else
              term->coef.v[j] = rng() % 4 == 0 ? 1 : r; // units print without a coefficient
          }
          for (std::uint32_t i = 0; i < h.n; ++i)
            I::Exp::put(term->exp(), rng() % 4, i);
          p = qov::fam::add_dd<I>(term, p);
        }
        l = N::cons_List_(p, l);
      }
      qov::test::MemoryStream text;
      Fortran_Print(text.get()) << l;
      const std::string printed = text.text();
      String_or_File src = String_or_File::from_string(printed.c_str());
      typename I::List* back = TypeParam::parse_list(src);
      if (describe<TypeParam>(back) != describe<TypeParam>(N::reverse_List_(l)))
        report += "round " + std::to_string(round) + ": " + printed + "\n";
    }
    return report;
  });
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.report, "") << "seed " << seed;
}

/// The lines of a system file after its variable line (comments and blank lines left out).
std::vector<std::string> system_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  bool vars = false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    if (vars)
      lines.push_back(line);
    vars = true;
  }
  return lines;
}

TYPED_TEST(ServerParser, FixtureSystemsReadIntoTheirPolynomials) {
  for (const char* name : {"katsura-3", "katsura-5", "katsura-7", "cyclic-4", "cyclic-6", "eco-7",
                           "noon-5", "bigcoef-quadrics-5", "zero-and-const", "cyclic-5-block1",
                           "katsura-5-block2", "twisted-cubic-block1"}) {
    SCOPED_TRACE(name);
    const std::string path = ref::data_path(std::string("fixtures/systems/") + name + ".txt");
    const ref::PolyFile file = ref::read_poly_file(path);
    // The prime field keeps the system's two blocks; the integer build has one.
    const int block1 = TypeParam::Traits::kPrimeField ? file.block1 : 0;
    std::string text = "#C " + std::string(name) + "\n#vars [";
    for (std::size_t i = 0; i < file.vars.size(); ++i)
      text += (i == 0 ? "" : static_cast<int>(i) == block1 ? "] [" : ", ") + file.vars[i];
    text += "]\n#list\n[";
    const std::vector<std::string> lines = system_lines(path);
    for (std::size_t k = 0; k < lines.size(); ++k)
      text += (k ? ",\n" : "") + lines[k];
    text += "]\n";
    const ChildRun run = run_in_child([&] {
      String_or_File src = String_or_File::from_string(text.c_str());
      (void)start<TypeParam>(src);
      return describe<TypeParam>(TypeParam::parse_list(src));
    });
    std::vector<ref::IntPoly> polys;
    for (auto it = file.polys.rbegin(); it != file.polys.rend(); ++it)
      if (!it->terms.empty())
        polys.push_back(*it);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.report,
              expected(polys, primes_of<TypeParam>(), static_cast<int>(file.vars.size()), block1));
  }
}

TYPED_TEST(ServerParser, ExponentsBelowTheLimitRead) {
  const ChildRun run = run_in_child([] {
    (void)start<TypeParam>(kXyz);
    String_or_File src = String_or_File::from_string(
        TypeParam::Traits::kPrimeField ? "[x^127, x^63*y^64]" : "[x^32767, x^16383*y^16384]");
    return describe<TypeParam>(TypeParam::parse_list(src));
  });
  const bool modp = TypeParam::Traits::kPrimeField;
  EXPECT_EQ(run.report,
            expected(reference(modp ? std::vector<std::string>{"x^63*y^64", "x^127"}
                                    : std::vector<std::string>{"x^16383*y^16384", "x^32767"},
                               {"x", "y", "z"}),
                     primes_of<TypeParam>(), 3, 0));
}

template <class Names> class ServerParserDeathTest : public ::testing::Test {};
TYPED_TEST_SUITE(ServerParserDeathTest, Builds);

TYPED_TEST(ServerParserDeathTest, RefusedItemsEndTheRunWithTheirMessage) {
  const bool modp = TypeParam::Traits::kPrimeField;
  const std::string store = modp ? "#error (fatal): ranger_DRLDRL: exponent "
                                 : "#error (fatal): ranger_BigDexp: exponent ";
  const std::string limit = modp ? "128" : "32768";
  // An exponent at the limit names its variable and line; the degree is the store's to refuse.
  const auto too_large = [&limit](const std::string& e, const std::string& name, unsigned line) {
    return "#error (fatal): The exponent " + e + " of the variable " + name +
           " is too large: this build takes exponents below " + limit + ", line " +
           std::to_string(line) + "\n";
  };
  struct Case {
    std::string what;
    std::string header;
    std::string list;
    std::string log;
  };
  std::vector<Case> cases = {
      {"an undefined name", kXyz, "[x + q]", "#error (fatal): q n'est pas une variable !\n"},
      {"a zero denominator", kXyz, "[x/0]",
       std::string("#error (fatal): not inversible for p=") + (modp ? "65521" : "4294967291") +
           "\n"},
      {"a denominator divisible by the first prime", kXyz, modp ? "[x/131042]" : "[x/4294967291]",
       std::string("#error (fatal): not inversible for p=") + (modp ? "65521" : "4294967291") +
           "\n"},
      {"an exponent at the lane limit", kXyz, "[x^" + limit + "]", too_large(limit, "x", 1)},
      {"repeated factors reaching the limit", kXyz, modp ? "[y^64*\ny^64]" : "[y^16384*\ny^16384]",
       too_large(limit, "y", 2)},
      {"an exponent past 32 bits saturates, never wraps", kXyz, "[z^4294967296]",
       too_large("4294967295", "z", 1)},
      {"a degree at the lane limit", kXyz, modp ? "[x^127*y]" : "[x^32767*y]",
       store + "1 of variable 1 takes the degree to " + limit + ", not below " + limit + "\n"},
      {"a 60001-digit number", kXyz, "[" + std::string(60001, '7') + "*x]",
       "#error (fatal): Limit for ASCII size of digits is 60000\n"},
  };
  // Tables of lists under kXyz and their messages, each case named by label and its list.
  const auto add = [&cases](const std::string& label,
                            const std::vector<std::pair<std::string, std::string>>& table) {
    for (const auto& [list, log] : table)
      cases.push_back({label + list, kXyz, list, log});
  };
  // Parenthesised groups that would read as another polynomial with their parentheses left
  // out: what joins the group to its term, and the line where the reader finds it.
  const std::string parens = "#error (fatal): Parentheses are not expanded: write the ";
  const std::string product = parens + "product with the parenthesised terms expanded, line ";
  const std::string power = parens + "power of the parenthesised terms expanded, line ";
  const std::string negation =
      parens + "parenthesised terms after '-' with their signs changed, line ";
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"[(x-1)*(x-2), y-1]", product + "1\n"},
      {"[(x - 1)(x - 2)]", product + "1\n"},
      {"[(x - 1) (y)]", product + "1\n"},
      {"[2*(x + 1)]", product + "1\n"},
      {"[z + 3(x - y)]", product + "1\n"},
      {"[(x + 1)*2]", product + "1\n"},
      {"[(x + 1)y]", product + "1\n"},
      {"[(x + 1)/2]", product + "1\n"},
      {"[(x + 1)*-y]", product + "1\n"},
      {"[(x + 1)*]", product + "1\n"},
      {"[x*(-y)]", product + "1\n"},
      {"[x*(+y)]", product + "1\n"},
      {"[((x + 1))*y]", product + "1\n"},
      {"[x + 2*((y + 1))]", product + "1\n"},
      {"[(x + 1)^2]", power + "1\n"},
      {"[(x - y)**3]", power + "1\n"},
      {"[x - (y + 1)]", negation + "1\n"},
      {"[-(x - 1)]", negation + "1\n"},
      {"[(x - (y + 1))]", negation + "1\n"},
      {"[y - (-2)*x]", negation + "1\n"},
      {"[x,\n y,\n (x + 1)\n * (y + 1)]", product + "4\n"},
  };
  add("parentheses in ", refused);
  // Parentheses that do not pair within their item.
  const std::string unbalanced = "#error (fatal): Unbalanced parentheses: a ";
  const std::string unclosed = unbalanced + "'(' is not closed before the end of its item, line ";
  const std::string unopened = unbalanced + "')' closes no '(', line ";
  const std::vector<std::pair<std::string, std::string>> unpaired = {
      {"[x)]", unopened + "1\n"},         {"[x + 1), y]", unopened + "1\n"},
      {"[(x]", unclosed + "1\n"},         {"[((x)]", unclosed + "1\n"},
      {"[(x + 1, y)]", unclosed + "1\n"}, {"[x,\n (y\n]", unclosed + "3\n"},
  };
  add("unpaired parentheses in ", unpaired);
  // Signs that would read as another polynomial: one right after '*' starts a new term, and one
  // right after '-' leaves a term -1 behind.
  const std::string star = "#error (fatal): A sign right after '*' starts a new term (x*-y reads "
                           "as x - y): write the sign in front of the term, line ";
  const auto pair = [](const char* signs, const char* line) {
    return std::string("#error (fatal): The signs ") + signs +
           " in a row leave a term -1 behind (x-+y reads as x + y - 1): write one sign, line " +
           line + "\n";
  };
  const std::vector<std::pair<std::string, std::string>> signs = {
      {"[x*-y + 1]", star + "1\n"},
      {"[2*-3*x]", star + "1\n"},
      {"[x*+y]", star + "1\n"},
      {"[x * - y]", star + "1\n"},
      {"[x*y*-1]", star + "1\n"},
      {"[x + y*+ -z]", star + "1\n"},
      {"[x,\n y*\n-z]", star + "3\n"},
      {"[x-+y]", pair("-+", "1")},
      {"[x - + y]", pair("-+", "1")},
      {"[x - -y]", pair("- -", "1")},
      {"[- -x]", pair("- -", "1")},
      {"[x -\n- y]", pair("- -", "2")},
      {"[x, y -\n\n + z]", pair("-+", "3")},
  };
  add("signs in ", signs);
  // Exponents the reader cannot place: one that does not follow a name, and a name's exponent
  // mark with no number after it (what follows would be read as another factor or term).
  const std::string exponent = "#error (fatal): Erreur de syntaxe: <var>^<nombre> line ";
  const std::vector<std::pair<std::string, std::string>> exponents = {
      {"[x ^2 - 1]", exponent + "1\n"},
      {"[(x)^2 + 1]", exponent + "1\n"},
      {"[x +\n\n  \t  (y)^2]", exponent + "3\n"},
      {"[2^3*x]", exponent + "1\n"},
      {"[x + 2**3]", exponent + "1\n"},
      {"[x^(2) - 1]", exponent + "1\n"},
      {"[x^y - 1]", exponent + "1\n"},
      {"[x^-y]", exponent + "1\n"},
      {"[x**-y]", exponent + "1\n"},
      {"[x^ + y]", exponent + "1\n"},
      {"[y, x^]", exponent + "1\n"},
      {"[x**, y]", exponent + "1\n"},
      {"[x,\n y***2]", exponent + "2\n"},
      // A negative exponent has no monomial.
      {"[x^-2 + y]", exponent + "1\n"},
      {"[x**-2]", exponent + "1\n"},
      {"[x^ -2, y]", exponent + "1\n"},
      {"[y,\n x^\n -2]", exponent + "3\n"},
      // A power of a parenthesised sum is refused for its parentheses first.
      {"[(x + 1)^(2)]", power + "1\n"},
  };
  add("exponents in ", exponents);
  // A character the format does not know would be left out of its term.
  const std::vector<std::pair<std::string, std::string>> unknown = {
      {"[0.5*x - 1]", "#error (fatal): Unknown char |.| (46) line 1\n"},
      {"[x,\n y = 1]", "#error (fatal): Unknown char |=| (61) line 2\n"},
      {"[x; y]", "#error (fatal): Unknown char |;| (59) line 1\n"},
      {"[x\xC2\xA0+ y]", "#error (fatal): Unknown char |\xC2| (194) line 1\n"},
      {"[x\\y]", "#error (fatal): Unknown char |\\| (92) line 1\n"},
      {"[1., x]", "#error (fatal): Unknown char |.| (46) line 1\n"},
      // Vertical tabs and form feeds are blanks, not lines.
      {"\f[x,\v\f\n\f y\v= 1]", "#error (fatal): Unknown char |=| (61) line 2\n"},
  };
  add("unknown characters in ", unknown);
  // A sign with no term after it would be read as a term 1 (-1 after '-'): the message names the
  // sign's line, not the one of the item's end.
  const std::string lone = "#error (fatal): A sign with no term after it would read as a term 1 "
                           "(x^2- as x^2 - 1): write the term, line ";
  const std::vector<std::pair<std::string, std::string>> lone_signs = {
      {"[x^2-, y]", lone + "1\n"},
      {"[x^2-1, y^2-]", lone + "1\n"},
      {"[x^2-1, -]", lone + "1\n"},
      {"[-]", lone + "1\n"},
      {"[x+]", lone + "1\n"},
      {"[+]", lone + "1\n"},
      {"[x +-]", lone + "1\n"},
      {"[x - ()]", lone + "1\n"},
      {"[x -\n]", lone + "1\n"},
      {"[x - -- y\n]", lone + "1\n"},
      {"\n\n\n[x^2 - 1 -\n, y-2]", lone + "4\n"},
      {"[x,\n y +\n -\n\n]", lone + "3\n"},
      {"[x^2 -\f\v\n\n]", lone + "1\n"},
  };
  add("a sign alone in ", lone_signs);
  // The end of input before the list's ']': the input was cut short, at an item or between two.
  const auto cut = [](const char* end, const char* opened) {
    return std::string("#error (fatal): End of input at line ") + end +
           " inside the list opened line " + opened + ", before its ']': the input is cut short\n";
  };
  const std::vector<std::pair<std::string, std::string>> cuts = {
      {"[x, y", cut("1", "1")},    {"[x^2 - 1, y^2 -", cut("1", "1")},
      {"[x*y*z -", cut("1", "1")}, {"[x,", cut("1", "1")},
      {"[", cut("1", "1")},        {"\n[x,\n y\n", cut("4", "2")},
      {"[(x - 1", cut("1", "1")},
  };
  add("a list cut short: ", cuts);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildRun run = run_in_child([&] {
      (void)start<TypeParam>(c.header);
      String_or_File src = String_or_File::from_string(c.list.c_str());
      (void)TypeParam::parse_list(src);
      return std::string("read");
    });
    EXPECT_EQ(run.status, 3) << run.report;
    EXPECT_EQ(run.out, c.log);
  }
}

// An item read alone (the dispatcher's text source) ends at the end of input: a sign there has
// no term after it either.
TYPED_TEST(ServerParserDeathTest, AnItemReadAloneRefusesASignAtTheEndOfInput) {
  const ChildRun run = run_in_child([] {
    (void)start<TypeParam>(kXyz);
    String_or_File src = String_or_File::from_string("x^2 -\n");
    (void)TypeParam::parse(src);
    return std::string("read");
  });
  EXPECT_EQ(run.status, 3) << run.report;
  EXPECT_EQ(run.out, "#error (fatal): A sign with no term after it would read as a term 1 (x^2- "
                     "as x^2 - 1): write the term, line 1\n");
}

// A list that must be there (a list read after the input, one that follows a header): the end
// of input before its '[' ends the run with the caller's words and the line where the input
// ends. An explicit [] is still the empty list, and a list that is there reads as it does
// without the words.
TYPED_TEST(ServerParserDeathTest, AListThatMustBeThereIsRefusedAtTheEndOfInput) {
  using Parser = qov::server::Parser<typename TypeParam::Traits>;
  const std::string absent = "no list to reduce by follows the input list";
  struct Case {
    const char* text;
    int status;
    std::string log;
    std::string report;
  };
  const std::string refused = "#error (fatal): End of input at line ";
  const Case cases[] = {
      {"", 3, refused + "1: " + absent + "\n", ""},
      {"\n-- a comment, no list\n\n", 3, refused + "4: " + absent + "\n", ""},
      {"  \r\n", 3, refused + "2: " + absent + "\n", ""},
      {"[]", 0, "", ""},
      {"\n [ ]\n", 0, "", ""},
      {"[x*y,\n z^2 - 1]", 0, "",
       expected(reference({"z^2-1", "x*y"}, {"x", "y", "z"}), primes_of<TypeParam>(), 3, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ChildRun run = run_in_child([&] {
      (void)start<TypeParam>(kXyz);
      String_or_File src = String_or_File::from_string(c.text);
      return describe<TypeParam>(Parser::parse_list(src, {absent.c_str()}));
    });
    EXPECT_EQ(run.status, c.status) << run.report;
    EXPECT_EQ(run.out, c.log);
    if (c.status == 0) {
      EXPECT_EQ(run.report, c.report);
    }
  }
}

// A list given as {file} is read from the file as written there: a file without a '[' (the
// items alone, as a command line may give them, a comment, nothing) ends the run naming the
// file and the line where it ends; "[]" there is the empty list.
TYPED_TEST(ServerParserDeathTest, ImportListRefusesAFileWithoutItsList) {
  char name[] = "/tmp/qov_import_absent_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string refused = std::string(" holds no '[' (a list given as {file} must be a "
                                          "bracketed list)\n");
  struct Case {
    const char* body;
    int status;
    std::string log;
  };
  const Case cases[] = {
      {"x*y, z^2 - 1\n", 3,
       std::string("#error (fatal): End of input at line 2: the file ") + name + refused},
      {"-- no list\n", 3,
       std::string("#error (fatal): End of input at line 2: the file ") + name + refused},
      {"", 3, std::string("#error (fatal): End of input at line 1: the file ") + name + refused},
      {"[]\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::ofstream(name, std::ios::binary) << c.body;
    const ChildRun run = run_in_child([&] {
      (void)start<TypeParam>(kXyz);
      std::string text = std::string("{") + name + "}";
      return describe<TypeParam>(TypeParam::import_list(text.data()));
    });
    EXPECT_EQ(run.status, c.status) << run.report;
    EXPECT_EQ(run.out, c.log);
    if (c.status == 0) {
      EXPECT_EQ(run.report, "");
    }
  }
  std::remove(name);
}

TEST(ServerParserModpDeathTest, ANameOutsideTheFamilysDomainIsRefused) {
  // A set-up after the header (a peer's MSG_WZ_set_nb_var after its header message) can leave
  // a declared name outside the domain.
  const ChildRun run = run_in_child([] {
    (void)start<qov::test::ModpNames>("#vars [x, y, t]\n#list\n");
    qov::test::FamilyNames<qov::test::ModpNames::Family>::set_(2, 2, 0);
    String_or_File src = String_or_File::from_string("[x + t]");
    (void)qov::test::ModpNames::parse_list(src);
    return std::string("read");
  });
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out,
            "#error (fatal): parse_DMP__DRLDRL__GFC: no variable x2 in a domain of 2 variables\n");
}

TYPED_TEST(ServerParser, AReadCommandBeforeTheListReplaysItsMessageFile) {
  // The message file: a list [x + 2*y] (message 6) and QUIT, as a controller would write them.
  using qov::test::cat;
  using qov::test::half;
  using qov::test::word;
  const auto coef = [](std::uint32_t r) {
    if constexpr (TypeParam::Traits::kPrimeField)
      return cat({word(MSG_WZ_GF), word(r)});
    else
      return cat({word(MSG_WZ_RAW), word(3), word(r), word(r), word(r)});
  };
  const qov::test::Bytes bytes =
      cat({word(MSG_WZ_Begin), word(MSG_WZ_GDMP), coef(1), word(MSG_WZ_DIRPCAT), half(1), half(0),
           half(0), word(MSG_WZ_LAST_GDMP), coef(2), word(MSG_WZ_DIRPCAT), half(0), half(1),
           half(0), word(MSG_WZ_End), word(MSG_WZ_QUIT)});
  char name[] = "/tmp/qov_read_XXXXXX";
  const int fd = mkstemp(name);
  (void)!write(fd, bytes.data(), bytes.size());
  close(fd);
  const ChildRun run = run_in_child([&] {
    (void)start<TypeParam>(kXyz);
    const std::string text = std::string("#read ") + name + "\n[z]";
    String_or_File src = String_or_File::from_string(text.c_str());
    const typename TypeParam::Family::List* l = TypeParam::parse_list(src);
    const std::string expected = TypeParam::Traits::kPrimeField
                                     ? "1*[1 0 0] + 2*[0 1 0]"
                                     : "1*[1 0 0] + 2*[0 1 0] | 1*[1 0 0] + 2*[0 1 0] | "
                                       "1*[1 0 0] + 2*[0 1 0]";
    return describe<TypeParam>(l) == expected + "\n" ? std::string() : describe<TypeParam>(l);
  });
  std::remove(name);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.report, "") << run.out;
}

TYPED_TEST(ServerParser, AReadCommandFromTheDispatchersSourceRefusesBadNamesAndGoesOn) {
  // In the dispatcher's text source the name came from a channel: an empty, over-long or
  // missing one is reported and the read gives the empty list, as does an empty message file.
  // Elsewhere a file that does not open ends the run, and so does an empty one, which holds no
  // system.
  struct Case {
    std::string text;
    bool channel;
    std::string report;
  };
  const std::string longest(qov::rt::kMaxNamedFile + 1, 'a');
  char empty[] = "/tmp/qov_read_empty_XXXXXX";
  const int fd = mkstemp(empty);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::vector<Case> cases = {
      {"#read", true, "Error: Can't open  !\n"},
      {"#read " + longest + "bcd\n[z]", true, "Error: Can't open " + longest + " !\n"},
      {"#read /nonexistent/qov\n[z]", true, "Error: Can't open /nonexistent/qov !\n"},
      {"#read /nonexistent/qov\n[z]", false, "#read: no message file to replay"},
      {std::string("#read ") + empty + "\n[z]", true, ""},
      {std::string("#read ") + empty + "\n[z]", false,
       "#error (fatal): Unexpected end of message stream\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const ChildRun run = run_in_child([&] {
      (void)start<TypeParam>(kXyz);
      String_or_File own = String_or_File::from_string(c.text.c_str());
      String_or_File& src =
          c.channel ? qov::server::dispatch_state<typename TypeParam::Traits>.file_to_parse : own;
      src = String_or_File::from_string(c.text.c_str());
      const typename TypeParam::Family::List* l = TypeParam::parse_list(src);
      return l == nullptr ? std::string() : describe<TypeParam>(l);
    });
    EXPECT_EQ(run.status, c.channel ? 0 : 3) << run.out;
    EXPECT_EQ(run.report, "") << run.out;
    EXPECT_NE(run.out.find(c.report), std::string::npos) << run.out.substr(0, 300);
  }
  std::remove(empty);
}

} // namespace
