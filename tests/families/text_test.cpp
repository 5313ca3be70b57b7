// The text forms of the three families against golden strings: plain, pseudo-rational, Kelpo,
// pretty and TeX forms of polynomials and lists under each switch, with one and two word primes
// and the prime field at 65521 and at 7; the basis report; the common factor, the univariate and
// minimal-basis tests and the debugging stop.
#include "tests/families/text_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace qov::test {
namespace {

// Checks printed text by pointing a printer's stream at a memory buffer, writing a small
// polynomial or list built term by term, and comparing the buffer with a literal string. A
// TextScope has to be alive before any polynomial is built, since it sets up the family, its
// primes and the variable names that the printers use. The output switches are globals shared by
// all tests, so whatever a test changes must be put back before the next one runs. Later tests use
// the same capture for the basis report and for monomial factors, and the last one matches the
// output of a process that stops.
template <class I> class TextTest : public ::testing::Test {
public:
  using N = FamilyNames<I>;
  using P = typename I::Node*;
  using L = typename I::List*;
  using LL = typename I::ListList*;

  /// -1 as the plain form writes it with one working prime.
  static std::string minus_one() { return std::to_string(working_primes<I>()[0] - 1); }

  // The redirection lasts as long as the local object, so the text has to be taken before the
  // function returns; the other capture helpers work the same way.
  static std::string plain(P p) {
    RedirectStream out(Fortran.stream);
    Fortran << p;
    return out.text();
  }
  static std::string kelpo(P p) {
    RedirectStream out(Kelpo.stream);
    Kelpo << p;
    return out.text();
  }
  template <class T> static std::string pretty(T x) {
    RedirectStream out(log_output);
    Pretty << x;
    // The pretty printer holds back its current block of lines, so without the flush the buffer
    // could still lack the text that base_line looks for.
    Pretty.flush();
    return base_line(out.text());
  }
  static std::string tex(P p) {
    RedirectStream out(Tex.stream);
    Tex << p;
    return out.text();
  }

protected:
  /// Switches restored after each test.
  void TearDown() override {
    // Only these three switches are reset here. The coefficient switch set through print_coef_ is
    // not, so a test that turns it off must turn it on again itself.
    want_Olvex_output = 0;
    want_raw_output = 0;
    want_rational_output = 0;
  }
};
// Each typed test runs once per family, so an expected string must hold for residue vectors and
// for the prime field, or branch on kResidueVectors.
TYPED_TEST_SUITE(TextTest, Families, FamilyTypeNames);

TYPED_TEST(TextTest, ZeroAndEmptyForms) {
  using I = TypeParam;
  TextScope<I> scope(2);
  EXPECT_EQ(this->plain(nullptr), "0");
  EXPECT_EQ(this->kelpo(nullptr), "{}");
  // The null needs a type here: pretty is a template, and the pointer type selects whether the
  // result is "0" for a polynomial or "[]" for a list.
  EXPECT_EQ(this->pretty(typename TestFixture::P{}), "0");
  EXPECT_EQ(this->tex(nullptr), "$0$");
  RedirectStream out(Fortran.stream);
  RedirectStream kelpo(Kelpo.stream);
  Fortran << typename TestFixture::L{} << typename TestFixture::LL{};
  Kelpo << typename TestFixture::L{} << typename TestFixture::LL{};
  EXPECT_EQ(out.text(), "[][]");
  EXPECT_EQ(kelpo.text(), "{}{}");
  EXPECT_EQ(this->pretty(typename TestFixture::L{}), "[]");
  EXPECT_EQ(this->pretty(typename I::Garb{nullptr}), "[]");
}

// 2*x1^2 + x1 - 1 under every switch of the plain and Kelpo forms.
TYPED_TEST(TextTest, PlainAndKelpoSwitches) {
  using I = TypeParam;
  TextScope<I> scope(2);
  auto* p = poly<I>({{2, {0, 2}}, {1, {0, 1}}, {-1, {}}});
  const std::string m = this->minus_one();
  struct Case {
    int coefs, raw, olvex, rational;
    std::string plain, kelpo;
  };
  // Rows differ from the first by their switches. With coefficients on, only olvex changes the
  // plain text, writing the unit as 1*x1. With them off, the constant becomes "?", and raw brings
  // back the factors before variables (2*x1^2+1*x1) but not the constant. The Kelpo text depends
  // on the first switch alone.
  const Case cases[] = {
      {1, 0, 0, 0, "2*x1^2+x1+" + m, "{2b2,1b," + m + "}"},
      {1, 0, 0, 1, "2*x1^2+x1+" + m, "{2b2,1b," + m + "}"},
      {1, 1, 0, 0, "2*x1^2+x1+" + m, "{2b2,1b," + m + "}"},
      {1, 0, 1, 0, "2*x1^2+1*x1+" + m, "{2b2,1b," + m + "}"},
      {0, 0, 0, 0, "x1^2+x1+?", "{b2,b,?}"},
      {0, 1, 0, 0, "2*x1^2+1*x1+?", "{b2,b,?}"},
      {0, 0, 1, 1, "x1^2+x1+?", "{b2,b,?}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    // The call hands back the earlier setting, which goes back in at the end of the pass so that
    // no row inherits the switch of the one before.
    const int before = FamilyNames<I>::print_coef_(c.coefs);
    want_raw_output = c.raw;
    want_Olvex_output = c.olvex;
    want_rational_output = c.rational;
    EXPECT_EQ(this->plain(p), c.plain);
    EXPECT_EQ(this->kelpo(p), c.kelpo);
    FamilyNames<I>::print_coef_(before);
  }
}

TYPED_TEST(TextTest, PseudoRationalWritesEveryCoefficient) {
  using I = TypeParam;
  TextScope<I> scope(2);
  auto* p = poly<I>({{1, {1}}, {-1, {0, 1}}, {3, {}}});
  RedirectStream out(Fortran.stream);
  // The last argument is the denominator; its value 5 leaves no trace in the expected text, and
  // the unit coefficient is written out as 1*x0 where the plain form would drop it.
  pseudo_rational_fortran(Fortran, p, coef_of<I>(mpz_class(5)));
  EXPECT_EQ(out.text(), "1*x0+" + this->minus_one() + "*x1+3");
  FamilyNames<I>::print_coef_(0);
  pseudo_rational_fortran(Fortran, p, coef_of<I>(mpz_class(5)));
  want_raw_output = 1;
  pseudo_rational_fortran(Fortran, p, coef_of<I>(mpz_class(5)));
  FamilyNames<I>::print_coef_(1);
  // The stream stays redirected over all three calls, so the buffer holds their texts end to end:
  // coefficients on, then off, then off with raw output, where only the constant remains "?".
  EXPECT_EQ(out.text(), "1*x0+" + this->minus_one() + "*x1+3" + "x0+x1+?" + "1*x0+" +
                            this->minus_one() + "*x1+?");
}

TYPED_TEST(TextTest, ListsAndTheirSeparators) {
  using I = TypeParam;
  TextScope<I> scope(2);
  auto* p = poly<I>({{1, {2}}, {-1, {0, 1}}});
  auto* q = poly<I>({{3, {1}}, {5, {}}});
  auto* l = list_of<I>({p, q});
  // The second element is a null list, which must still appear, as "[]" or "{}", after its
  // separator.
  auto* ll = FamilyNames<I>::cons_List_List_(l, FamilyNames<I>::cons_List_List_(nullptr, nullptr));
  const std::string m = this->minus_one();
  {
    RedirectStream out(Fortran.stream);
    Fortran << l << ' ' << ll;
    EXPECT_EQ(out.text(), "[x0^2+" + m + "*x1,3*x0+5] [[x0^2+" + m + "*x1,3*x0+5],[]]");
  }
  {
    RedirectStream out(Kelpo.stream);
    Kelpo << l << ' ' << ll;
    // Kelpo names the variables by letter, x0 as a and x1 as b, with the exponent straight after,
    // so x0^2 is 1a2. Terms are split by a bare comma, but list elements by a comma with blanks
    // around it.
    EXPECT_EQ(out.text(), "{{1a2," + m + "b} , {3a,5}} {{{1a2," + m + "b} , {3a,5}} , {}}");
  }
  FamilyNames<I>::print_coef_(0);
  EXPECT_EQ(this->kelpo(q), "{a,?}");
  EXPECT_EQ(this->plain(q), "x0+?");
  FamilyNames<I>::print_coef_(1);
}

// The pretty form's base line: units and minus one by their sign, other coefficients bracketed
// (residue vectors) or bare (prime field), a zero term without its "+ ".
TYPED_TEST(TextTest, PrettyForm) {
  using I = TypeParam;
  TextScope<I> scope(2);
  const bool vgf = kResidueVectors<I>;
  auto br = [vgf](const std::string& r) { return vgf ? "<" + r + ">" : r; };
  // The square of x0 does not show because exponents stand on the line above the base line. The
  // coefficient -1 becomes a "- " after the usual "+ ".
  EXPECT_EQ(this->pretty(poly<I>({{1, {2}}, {-1, {0, 1}}})), "x0 + - x1");
  EXPECT_EQ(this->pretty(poly<I>({{3, {1}}, {0, {0, 1}}, {5, {}}})),
            br("3") + "x0 " + br("0") + "x1 + " + br("5"));
  // A unit is dropped only in front of a variable; a constant 1 has to be written or the term
  // would vanish.
  EXPECT_EQ(this->pretty(poly<I>({{1, {}}})), br("1"));
  auto* l = list_of<I>({poly<I>({{1, {1}}}), poly<I>({{1, {0, 1}}})});
  EXPECT_EQ(this->pretty(l), "[x0 ,x1 ]");
  // The polynomials of a Garb start with a sentinel head, which headed adds. The head must not be
  // printed, and the spacing around the comma differs from that of an ordinary list.
  EXPECT_EQ(this->pretty(typename I::Garb{headed<I>(l)}), "[x0  , x1 ]");
  {
    RedirectStream out(log_output);
    Pretty << poly<I>({{1, {3}}});
    Pretty.flush();
    // The whole block is compared here: exponents above, base line in the middle, and a blank line
    // below. The 3 sits in the third column, just past the two characters of x0.
    EXPECT_EQ(out.text(), "  3\nx0 \n   \n");
  }
}

TYPED_TEST(TextTest, TexSummaryOfTheLeadingTerm) {
  using I = TypeParam;
  TextScope<I> scope(2);
  // Only the leading monomial is shown: the coefficient 2 is dropped, the exponent 1 of x1 is not
  // written, and "+ ..." follows. The next case shows that a lone constant 7 also gives 1 and the
  // dots.
  EXPECT_EQ(this->tex(poly<I>({{2, {2, 1}}, {1, {}}})), "$x0^{2}\\,x1 + ...$");
  EXPECT_EQ(this->tex(poly<I>({{7, {}}})), "$1 + ...$");
}

TYPED_TEST(TextTest, DebuggingEntriesEndTheirLine) {
  using I = TypeParam;
  TextScope<I> scope(2);
  using N = FamilyNames<I>;
  auto* p = poly<I>({{1, {1}}, {1, {}}});
  auto* l = list_of<I>({p});
  {
    RedirectStream out(Fortran.stream);
    N::fsee2(p);
    N::fsee1(l);
    N::fortran_List_(l);
    N::fortran_List_List_(N::cons_List_List_(l, nullptr));
    EXPECT_EQ(out.text(), "x0+1\n[x0+1]\n[x0+1]\n[[x0+1]]\n");
  }
  RedirectStream out(log_output);
  N::see2(p);
  N::see1(l);
  N::pretty_List_(l);
  EXPECT_EQ(cur_loc > 0, true); // the callback form leaves its line pending
  Pretty.flush();
  const std::string one = kResidueVectors<I> ? "<1>" : "1";
  EXPECT_EQ(base_line(out.text()), "[x0 + " + one + "]");
  // base_line sees only the last block, the list. The earlier polynomial is searched for in the
  // full text, and the line end right after the constant tells it from the list, where "]"
  // follows.
  EXPECT_NE(out.text().find("x0 + " + one + "\n"), std::string::npos);
}

// With two word primes a coefficient is a bracketed residue list ("[r0,r1]" in host syntax), a
// unit and minus one are told residue by residue; the pseudo-rational form writes every
// coefficient in the plain residue-vector form, the denominator left unused.
template <class I> void check_two_prime_coefficients() {
  TextScope<I> scope(2, 2);
  const auto p = working_primes<I>();
  // The primes are indexed up to p[1] below, so a wrong count has to leave the function here.
  ASSERT_EQ(p.size(), 2u);
  auto* t = term<I>(coef_of<I>({3, 7}), {1});
  t->next = term<I>(coef_of<I>({p[0] - 1, p[1] - 1}), {0, 1});
  // The residues 1 and 2 agree with a unit in the first prime only, so this coefficient must be
  // written in full; {1,1} below is the true unit.
  t->next->next = term<I>(coef_of<I>({1, 2}), {});
  auto* unit = term<I>(coef_of<I>({1, 1}), {0, 2});
  const std::string m = "<" + std::to_string(p[0] - 1) + " " + std::to_string(p[1] - 1) + ">";
  using T = TextTest<I>;
  EXPECT_EQ(T::plain(t), "<3 7>*x0+" + m + "*x1+<1 2>");
  EXPECT_EQ(T::plain(unit), "x1^2");
  EXPECT_EQ(T::kelpo(t), "{<3 7>a," + m + "b,<1 2>}");
  EXPECT_EQ(T::pretty(t), "<3 7>x0 + - x1 + <1 2>");
  {
    RedirectStream out(Fortran.stream);
    pseudo_rational_fortran(Fortran, unit, coef_of<I>({5, 9}));
    EXPECT_EQ(out.text(), "<1 1>*x1^2");
  }
  want_Olvex_output = 1;
  EXPECT_EQ(T::plain(t), "[3,7]*x0+[" + std::to_string(p[0] - 1) + "," + std::to_string(p[1] - 1) +
                             "]*x1+[1,2]");
  EXPECT_EQ(T::plain(unit), "[1,1]*x1^2");
  // This helper is called from a plain TEST, so the fixture's TearDown does not run and the switch
  // must be cleared by hand.
  want_Olvex_output = 0;
}

TEST(TextTwoPrimes, ResidueVectorCoefficients) {
  check_two_prime_coefficients<qov::fam::BigDexpVgf>();
  check_two_prime_coefficients<qov::fam::BigLexpVgf>();
}

TEST(TextPrimeField, SmallPrime) {
  using I = qov::fam::DrldrlGfc;
  TextScope<I> scope(2, 1, 7);
  auto* p = poly<I>({{2, {0, 2}}, {1, {0, 1}}, {-1, {}}});
  EXPECT_EQ(TextTest<I>::plain(p), "2*x1^2+x1+6");
  EXPECT_EQ(TextTest<I>::kelpo(p), "{2b2,1b,6}");
  // Modulo 7, -1 is 6. Before x1 it is shown as a sign, but as a constant it is written as the
  // residue 6.
  EXPECT_EQ(TextTest<I>::pretty(poly<I>({{1, {1}}, {-1, {0, 1}}, {-1, {}}})), "x0 + - x1 + 6");
}

// ---- the basis report ----

template <class I> std::string report(typename I::List* l) {
  RedirectStream out(Lib.stream);
  Preparation(l);
  return out.text();
}

TYPED_TEST(TextTest, ReportOfTwoVariableBasis) {
  using I = TypeParam;
  TextScope<I> scope(2);
  const std::string m = this->minus_one();
  auto br = [](const std::string& r) { return kResidueVectors<I> ? "<" + r + ">" : r; };
  auto* l = list_of<I>({poly<I>({{1, {1}}, {-1, {0, 1}}}), poly<I>({{1, {0, 2}}, {-1, {}}})});
  // The leading terms x0 and x1^2 leave x1 and 1 as the quotient basis, hence dimension 2 and the
  // rows "0 1" and "0 0". Each polynomial gives its leading coefficient negated (1 becomes m), its
  // leading exponents, and its tail over that basis. For x0-x1 the vector stops after the x1
  // entry, [m]; for x1^2-1 the missing x1 entry is filled with 0, giving [0,m].
  EXPECT_EQ(report<I>(l), "% nombre de variables:\n2\n% dimension:\n2\n"
                          "% base du quotient (a lire a l'envers)\n0 1 \n0 0 \n"
                          "% nombre de polynomes dans la base de groebner:\n2\n"
                          "% format base\n%  coef\n%  exposant\n%  vecteur\n" +
                              br(m) + "\n1 0 \n[" + br(m) + "]\n" + br(m) + "\n0 2 \n[0," + br(m) +
                              "]\n");
  EXPECT_EQ(I::state_.have_sentinelle, 1);
}

TYPED_TEST(TextTest, ReportOfOneVariableBasesAndOfAListOfBases) {
  using I = TypeParam;
  TextScope<I> scope(1);
  auto br = [](const std::string& r) { return kResidueVectors<I> ? "<" + r + ">" : r; };
  auto* l = list_of<I>({poly<I>({{1, {2}}, {3, {1}}, {5, {}}})});
  const std::string body = "% nombre de variables:\n1\n% dimension:\n2\n"
                           "% base du quotient (a lire a l'envers)\n1 \n0 \n"
                           "% nombre de polynomes dans la base de groebner:\n1\n"
                           "% format base\n%  coef\n%  exposant\n%  vecteur\n" +
                           br(this->minus_one()) + "\n2 \n[" + br("3") + "," + br("5") + "]\n";
  EXPECT_EQ(report<I>(l), body);
  // The polynomial x0 has no tail, so its vector is empty, and 1 alone spans the quotient.
  auto* single = list_of<I>({poly<I>({{1, {1}}})});
  const std::string single_body = "% nombre de variables:\n1\n% dimension:\n1\n"
                                  "% base du quotient (a lire a l'envers)\n0 \n"
                                  "% nombre de polynomes dans la base de groebner:\n1\n"
                                  "% format base\n%  coef\n%  exposant\n%  vecteur\n" +
                                  br(this->minus_one()) + "\n1 \n[]\n";
  // The list l was already reported once above; its text must come out the same again, so the
  // report may not alter the polynomials it is given.
  auto* ll = FamilyNames<I>::cons_List_List_(l, FamilyNames<I>::cons_List_List_(single, nullptr));
  RedirectStream out(Lib.stream);
  Preparation(ll);
  EXPECT_EQ(out.text(), "% nombre de bases de Groebner:\n2\n% 1 ieme base:\n" + body +
                            "% 2 ieme base:\n" + single_body + "% fin de la liste\n");
}

// ---- factors, shape tests, the debugging stop ----

TYPED_TEST(TextTest, CommonMonomialFactor) {
  using I = TypeParam;
  TextScope<I> scope(2);
  auto* p = poly<I>({{1, {2, 1}}, {1, {1, 2}}});
  RedirectStream out(Fortran.stream);
  // The result is the total degree of the factor taken out: x0^2*x1 + x0*x1^2 shares x0*x1, degree
  // 2. The division is done in place, leaving x0 + x1, as the exponents below confirm.
  EXPECT_EQ(simpl_factor(p), 2);
  EXPECT_EQ(out.text(), "Divise par x0*x1\n");
  EXPECT_EQ(exponents<I>(p, 2), (Exps{1, 0}));
  EXPECT_EQ(exponents<I>(p->next, 2), (Exps{0, 1}));
  auto* q = poly<I>({{1, {1}}, {1, {}}});
  // A constant term rules out a common factor: the result is 0 and nothing is written, as the
  // buffer compared further down shows.
  EXPECT_EQ(simpl_factor(q), 0);
  EXPECT_EQ(simpl_factor(typename TestFixture::P{}), 0);
  auto* single = poly<I>({{4, {0, 3}}});
  // A single term is its own common factor, so x1^3 is reduced to a constant and the degree 3 is
  // returned.
  EXPECT_EQ(simpl_factor(single), 3);
  EXPECT_EQ(out.text(), "Divise par x0*x1\nDivise par x1^3\n");
  EXPECT_EQ(exponents<I>(single, 2), (Exps{0, 0}));
}

TYPED_TEST(TextTest, UnivariateAndMinimalBasisTests) {
  using I = TypeParam;
  TextScope<I> scope(2);
  using N = FamilyNames<I>;
  // The result is the index of the one variable that occurs, so 0 means x0 and is not a failure;
  // -1 stands for mixed variables, a constant or the zero polynomial. A constant term next to
  // powers of one variable does no harm, as in x0^4+1.
  EXPECT_EQ(N::is_univariate_(poly<I>({{1, {0, 3}}, {2, {0, 1}}})), 1);
  EXPECT_EQ(N::is_univariate_(poly<I>({{1, {1}}, {1, {0, 1}}})), -1);
  EXPECT_EQ(N::is_univariate_(poly<I>({{5, {}}})), -1);
  EXPECT_EQ(N::is_univariate_(nullptr), -1);
  EXPECT_EQ(N::is_univariate_(poly<I>({{1, {4}}, {1, {}}})), 0);
  struct Case {
    std::vector<Exps> leads;
    int expected;
  };
  // Each inner list gives leading exponents from x0 on, so {0,2} is x1^2 and {} is the constant 1.
  // A constant gives 1 even beside x0*x1, while a list without polynomials gives 0.
  const Case cases[] = {
      {{{2}, {3}}, 1}, {{{2}, {1, 1}}, 0},    {{{1, 1}, {}}, 1}, {{{0, 2}, {1}}, 1},
      {{}, 0},         {{{1, 1}, {0, 4}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<typename I::Node*> polys;
    for (const Exps& e : c.leads)
      polys.push_back(poly<I>({{1, e}}));
    EXPECT_EQ(N::dimension0_(list_of<I>(polys)), c.expected);
  }
}

TEST(TextDeathTest, PermutFastStops) {
  // The death tests match their pattern against stderr, which is why each statement points Fortran
  // there before the call. The patterns are regular expressions, so ^, * and + in a polynomial are
  // escaped.
  const std::uint32_t perm[2] = {1, 0};
  QOV_EXPECT_WZ_FATAL(
      {
        TextScope<qov::fam::BigDexpVgf> scope(2);
        Fortran.stream = stderr;
        FamilyNames<qov::fam::BigDexpVgf>::permut_fast_(poly<qov::fam::BigDexpVgf>({{1, {1}}}),
                                                        perm);
      },
      "Avant x0\nApres x0\n.*ici");
  QOV_EXPECT_WZ_FATAL(
      {
        TextScope<qov::fam::BigLexpVgf> scope(2);
        Fortran.stream = stderr;
        FamilyNames<qov::fam::BigLexpVgf>::permut_fast_(
            poly<qov::fam::BigLexpVgf>({{1, {2, 1}}, {1, {}}}), perm);
      },
      "Avant x0\\^2\\*x1\\+1\nApres x0\\^2\\*x1\\+1\n.*ici");
  // For this family a nonzero polynomial stops with its own message after the "Avant" line, before
  // any "Apres"; the null polynomial in the next case gets through to the same final stop as the
  // other families.
  QOV_EXPECT_WZ_FATAL(
      {
        TextScope<qov::fam::DrldrlGfc> scope(2);
        Fortran.stream = stderr;
        FamilyNames<qov::fam::DrldrlGfc>::permut_fast_(poly<qov::fam::DrldrlGfc>({{1, {1}}}), perm);
      },
      "Avant x0\n.*permut_fast_DRLDRL not implemented");
  QOV_EXPECT_WZ_FATAL(
      {
        TextScope<qov::fam::DrldrlGfc> scope(2);
        Fortran.stream = stderr;
        FamilyNames<qov::fam::DrldrlGfc>::permut_fast_(nullptr, perm);
      },
      "Avant 0\nApres 0\n.*ici");
}

} // namespace
} // namespace qov::test
