// BigDexp: sizes, the worked examples, the degree warning, the limits and the fatal stubs.
#include "domains/big_dexp.h"
#include "tests/domains/exponent_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using qov::test::Factor;
using qov::test::MonoWords;

// The width is read from internal_nb_dbl_block_BigDexp, so set_nb_var_BigDexp must run before a
// monomial is built. A monomial made under one variable count must not be used after the count
// changes.
MonoWords mono(std::initializer_list<Factor> f) {
  return qov::test::mono<ranger_BigDexp, &internal_nb_dbl_block_BigDexp>(f);
}

// A word has four 16-bit lanes, and one lane of the monomial holds the degree, so n variables take
// (n + 1) / 4 words, rounded up. Zero variables take no words, not even one for the degree.
TEST(BigDexp, WordCountsFollowTheVariableCount) {
  struct Case {
    std::uint32_t n, words;
  };
  // Three variables and the degree just fill one word, and the fourth variable opens a second.
  // 1027 is the largest count accepted: 1028 lanes make 257 words.
  for (const Case c : {Case{0, 0}, {1, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {1027, 257}}) {
    SCOPED_TRACE(c.n);
    // The two 9s leave no trace in the sizes below: this domain has a single block, so the first
    // block holds all n variables and the second none.
    set_nb_var_BigDexp(c.n, 9, 9);
    EXPECT_EQ(internal_nb_block_BigDexp, c.words);
    EXPECT_EQ(internal_nb_dbl_block_BigDexp, c.words);
    EXPECT_EQ(Nombre_variables_BigDexp(), c.n);
    EXPECT_EQ(export_nb_var_BigDexp, c.n);
    EXPECT_EQ(nb_variables_BigDexp, c.n);
    EXPECT_EQ(nb_first_block_BigDexp(), c.n);
    EXPECT_EQ(nb_second_block_BigDexp(), 0u);
  }
}

TEST(BigDexp, NoVariables) {
  set_nb_var_BigDexp(0, 0, 0);
  // The nonzero fill would make a function that reads even one word see a nontrivial monomial,
  // while every answer below is the one for the constant 1.
  const MonoWords words(4, 0x1234); // not part of a monomial of no words
  const qov::wz::ExpWord* none = words.data();
  EXPECT_EQ(null_BigDexp(none), 1);
  EXPECT_EQ(is_sub_BigDexp(none, none), 1);
  EXPECT_EQ(mainVariable_BigDexp(none), ~0u);
  EXPECT_EQ(qov::wz::term_compare_BigDexp(none, none), 0);
  int e = 0;
  EXPECT_EQ(is_power_BigDexp(none, e), -1);
}

TEST(BigDexp, LayoutOfSixVariables) {
  set_nb_var_BigDexp(6, 0, 0);
  // Six different exponents give each lane a value of its own, so a swapped pair would show. The
  // degree is 1 + 2 + 3 + 4 + 5 + 6 = 21, which is 0x15 in the top lane.
  const MonoWords m = mono({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}});
  // word 0 = [degree, e5, e4, e3], word 1 = [e2, e1, e0, 0]
  EXPECT_EQ(m, (MonoWords{0x0015000600050004ull, 0x0003000200010000ull}));
  EXPECT_EQ(qov::wz::degree_BigDexp(m.data()), 21u);
}

TEST(BigDexp, StoreMovesTheDegree) {
  set_nb_var_BigDexp(3, 0, 0);
  MonoWords m(1);
  set_null_BigDexp(m.data());
  ranger_BigDexp(m.data(), 3, 0);
  EXPECT_EQ(extraire_BigDexp(m.data(), 0), 3u);
  EXPECT_EQ(qov::wz::degree_BigDexp(m.data()), 3u);
  // Overwriting 3 by 1 must take the old exponent out of the degree as well: the result is 1,
  // neither 3 + 1 nor the earlier 3.
  ranger_BigDexp(m.data(), 1, 0);
  EXPECT_EQ(qov::wz::degree_BigDexp(m.data()), 1u);
}

TEST(BigDexp, WorkedExamples) {
  set_nb_var_BigDexp(3, 0, 0);
  const MonoWords a = mono({{0, 3}, {1, 1}});
  // is_sub asks whether the second monomial divides the first: x0^2 divides x0^3 x1, x1^2 does
  // not, and both the constant and the monomial itself do.
  EXPECT_EQ(is_sub_BigDexp(a.data(), mono({{0, 2}}).data()), 1);
  EXPECT_EQ(is_sub_BigDexp(a.data(), mono({{1, 2}}).data()), 0);
  EXPECT_EQ(is_sub_BigDexp(a.data(), mono({}).data()), 1);
  EXPECT_EQ(is_sub_BigDexp(a.data(), a.data()), 1);

  const MonoWords x0 = mono({{0, 1}});
  const MonoWords x1 = mono({{1, 1}});
  // A result of -1 means that the first argument is the larger term. The degree decides first; on
  // a tie the monomial with less of the last differing variable wins, so x1^2 beats x0 x2 because
  // it has no x2.
  EXPECT_EQ(qov::wz::term_compare_BigDexp(x0.data(), x1.data()), -1);
  EXPECT_EQ(qov::wz::term_compare_BigDexp(mono({{1, 2}}).data(), mono({{0, 1}, {2, 1}}).data()),
            -1);
  EXPECT_EQ(qov::wz::term_compare_BigDexp(mono({{2, 3}}).data(), mono({{0, 2}}).data()), -1);
  // The same pair gives 1 here and -1 from greater2: the two functions report "first is larger"
  // with opposite signs, so they cannot be exchanged.
  EXPECT_EQ(lex_greater_BigDexp(x0.data(), x1.data()), 1);
  EXPECT_EQ(greater2_BigDexp(x0.data(), x1.data()), -1);

  MonoWords out(1);
  const MonoWords p = mono({{0, 2}, {1, 1}});
  const MonoWords q = mono({{1, 3}});
  // The lcm takes the larger exponent in each lane, max(2, 0) = 2 and max(1, 3) = 3. Its degree
  // has to be summed anew to 5, since the maximum of the two degrees is only 3.
  zsup_BigDexp(p.data(), q.data(), out.data());
  EXPECT_EQ(out, mono({{0, 2}, {1, 3}}));
  EXPECT_EQ(qov::wz::degree_BigDexp(out.data()), 5u);
  zinf_BigDexp(p.data(), q.data(), out.data());
  EXPECT_EQ(out, x1);

  MonoWords perm = p;
  // The permutation works in place and exchanges the exponents of x0 and x1. The degree lane must
  // stay out of it, so the degree is still 3.
  const std::uint32_t swap[] = {1, 0, 2};
  permut_BigDexp(perm.data(), swap);
  EXPECT_EQ(perm, mono({{0, 1}, {1, 2}}));
  EXPECT_EQ(qov::wz::degree_BigDexp(perm.data()), 3u);

  MonoWords divisor = mono({{0, 1}, {2, 5}});
  const MonoWords kept = divisor;
  // x2^5 does not divide x2, yet the answer is 1: the last variable is left out of this
  // divisibility test. The comparison with the copy then checks that the divisor comes back
  // unchanged.
  EXPECT_EQ(is_homog_sub_BigDexp(mono({{0, 1}, {2, 1}}).data(), divisor.data()), 1);
  EXPECT_EQ(divisor, kept);
}

TEST(BigDexp, PurePowersAndMainVariable) {
  set_nb_var_BigDexp(6, 0, 0);
  struct Case {
    MonoWords m;
    int var, exp;
  };
  // is_power returns the variable's index and passes the exponent out by reference. A product of
  // two variables and the constant both give -1.
  const Case cases[] = {{mono({{2, 5}}), 2, 5},
                        {mono({{5, 4}}), 5, 4}, // next to the degree lane
                        {mono({{0, 7}}), 0, 7}, // in the second word
                        {mono({{0, 1}, {2, 1}}), -1, 0},
                        {mono({}), -1, 0}};
  for (const Case& c : cases) {
    int fast = 0, slow = 0;
    EXPECT_EQ(is_power_BigDexp(c.m.data(), fast), c.var);
    EXPECT_EQ(slow_is_power_BigDexp(c.m.data(), slow), c.var);
    // The exponent is compared only when a variable was found; for -1 the test demands nothing of
    // the output argument.
    if (c.var >= 0) {
      EXPECT_EQ(fast, c.exp);
      EXPECT_EQ(slow, c.exp);
    }
  }
  // The main variable is counted from 1: x1 x3 has x1 as its first variable present, which gives
  // 2. The constant gives ~0u.
  EXPECT_EQ(mainVariable_BigDexp(mono({{1, 1}, {3, 1}}).data()), 2u);
  EXPECT_EQ(mainVariable_BigDexp(mono({}).data()), ~0u);
}

TEST(BigDexp, BlockInterfaceHasOneBlock) {
  set_nb_var_BigDexp(5, 0, 0);
  const MonoWords m = mono({{0, 2}, {4, 1}});
  // The fill of 99 shows any word that extract_block1 fails to write, since the whole vector is
  // compared with m.
  MonoWords out(internal_nb_dbl_block_BigDexp, 99);
  extract_block1_BigDexp(out.data(), m.data());
  EXPECT_EQ(out, m);
  // The second block is empty, so its part is the constant. out still holds m at this point and
  // has to be cleared.
  extract_block2_BigDexp(out.data(), m.data());
  EXPECT_EQ(null_BigDexp(out.data()), 1);
  EXPECT_EQ(is_eliminated_BigDexp(m.data()), 1);
  EXPECT_EQ(is_eliminated_BigDexp(m.data(), 0), 1);
  EXPECT_EQ(is_eliminated_BigDexp(m.data(), 1), 0);
  EXPECT_EQ(is_block1_sub_BigDexp(m.data(), mono({{4, 1}}).data()), 1);
}

TEST(BigDexp, RawPermutationMovesSlots) {
  set_nb_var_BigDexp(3, 0, 0);
  const MonoWords m{0x0004000300020001ull}; // slots 0..3 = 1, 2, 3, 4
  MonoWords out{~0ull};
  const std::uint32_t perm[] = {2, 0, 1};
  // Slots count from the low end of the word, and slot i of the source goes to slot perm[i]. Slot
  // 3, beyond the three entries of perm, ends as 0 although the source had 4 there and out started
  // as all ones.
  permut_fast_BigDexp(out.data(), m.data(), perm);
  EXPECT_EQ(out[0], 0x0000000100030002ull); // slot 2 := 1, slot 0 := 2, slot 1 := 3
}

// The first degree beyond the lane warns, the later ones do not. Exponents this large only
// arise from unchecked products, as in the lcm of two critical-pair monomials. The warning comes
// once per process, and another test of the binary may have overflowed first: the lcms are taken
// in a process of their own (re-executed, not forked), which writes each one's log text.
void big_dexp_overflow_child() {
  set_nb_var_BigDexp(3, 0, 0);
  // A store of 32768 would be refused, so each large power is made as the product of two halves of
  // 16384, which the store accepts.
  const MonoWords half0 = mono({{0, 16384}});
  const MonoWords half1 = mono({{1, 16384}});
  MonoWords a(1), b(1), out(1);
  add_BigDexp(half0.data(), half0.data(), a.data()); // x0^32768
  add_BigDexp(half1.data(), half1.data(), b.data()); // x1^32768
  // This is the last case without a warning: 32768 + 32767 = 65535 still fits the 16-bit degree
  // lane.
  const MonoWords below = mono({{1, 32767}});
  const std::string first =
      qov::test::log_of([&] { zsup_verif_BigDexp(a.data(), below.data(), out.data()); });
  const std::string second =
      qov::test::log_of([&] { zsup_verif_BigDexp(a.data(), b.data(), out.data()); });
  // With both exponents at 32768 the degree is 65536, which wraps to 0 in its lane; the parent
  // expects that 0.
  const std::uint32_t degree = qov::wz::degree_BigDexp(out.data());
  const std::string third =
      qov::test::log_of([&] { zsup_verif_BigDexp(a.data(), b.data(), out.data()); });
  std::fprintf(stderr, "[%s][%s][%u][%s]", first.c_str(), second.c_str(), degree, third.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(BigDexp, DegreeOverflowWarnsOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The brackets hold, in order, the empty log at 65535, the warning at 65536, the wrapped degree
  // and the empty log of the repeated lcm.
  EXPECT_EXIT(big_dexp_overflow_child(), ::testing::ExitedWithCode(0),
              "^\\[\\]\\[#C Warning: Depassement du degre 65536 !\\]\\[0\\]\\[\\]$");
}

// The first init of a process sets the default; a run of the whole binary has made it already,
// so the init runs in a process of its own (re-executed, not forked).
void big_dexp_first_init_child() {
  // With two extra variables, init keeps the names at indices below 2 and clears those from 2 on,
  // so the name at 1 survives while those at 2 and 1999 become null.
  extra_nb_vars_BigDexp = 2;
  char name[] = "t";
  Liste_variables_BigDexp[1] = name;
  Liste_variables_BigDexp[2] = name;
  Liste_variables_BigDexp[1999] = name;
  init_BigDexp();
  std::fprintf(stderr, "%u %u %d %d %d|", Nombre_variables_BigDexp(), internal_nb_dbl_block_BigDexp,
               Liste_variables_BigDexp[1] == name, Liste_variables_BigDexp[2] == nullptr,
               Liste_variables_BigDexp[1999] == nullptr);
  // A second init must change neither a domain set since the first nor a name entered since: the
  // count stays 7 and entry 2 keeps its name.
  set_nb_var_BigDexp(7, 0, 0);
  Liste_variables_BigDexp[2] = name;
  init_BigDexp();
  std::fprintf(stderr, "%u %d|", Nombre_variables_BigDexp(), Liste_variables_BigDexp[2] == name);
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(BigDexp, InitSetsFourVariablesOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(big_dexp_first_init_child(), ::testing::ExitedWithCode(0), "^4 2 1 1 1\\|7 1\\|$");
}

TEST(BigDexp, LargestValuesStillStore) {
  set_nb_var_BigDexp(4, 0, 0);
  // The degree is 32000 + 767 = 32767, the largest a store lets through. Below, a single exponent
  // reaches the same limit, and its lane and the degree lane both read 0x7FFF.
  const MonoWords m = mono({{0, 32000}, {3, 767}});
  EXPECT_EQ(qov::wz::degree_BigDexp(m.data()), 32767u);
  EXPECT_EQ(mono({{1, 32767}}), (MonoWords{0x7FFF000000007FFFull, 0}));
}

// The statement runs in the death test's child process, so neither the redirected log nor a domain
// changed by f reaches later tests. The log must go to stderr because that is the stream gtest
// matches against message, which is a regular expression.
template <class F> void expect_fatal(F f, const char* message) {
  EXPECT_EXIT(
      {
        log_output = stderr;
        f();
      },
      ::testing::ExitedWithCode(3), message);
}

TEST(BigDexpDeathTest, StoresBeyondTheLimitsAreRefused) {
  set_nb_var_BigDexp(4, 0, 0);
  expect_fatal(
      [] {
        mono({{1, 32768}});
      },
      "ranger_BigDexp: exponent 32768 of variable 1 is not below 32768");
  // Read as a signed number this value would be -1 and pass as below the limit, so the comparison
  // has to be unsigned.
  expect_fatal([] { mono({{0, 0xFFFFFFFFu}}); }, "not below 32768");
  // Each exponent is allowed by itself; the second store is refused because 20000 + 12768 = 32768
  // reaches the bound on the degree.
  expect_fatal(
      [] {
        mono({{0, 20000}, {3, 12768}});
      },
      "ranger_BigDexp: exponent 12768 of variable 3 takes the degree to 32768");
}

TEST(BigDexpDeathTest, DomainWiderThanTheFramesIsRefused) {
  expect_fatal([] { set_nb_var_BigDexp(1028, 0, 0); },
               "set_nb_var_BigDexp: 1028 variables need 258 words, more than 257");
  // Here n + 1 wraps to 0 in 32 bits, so a size worked out that way would look like no words at
  // all; the domain must still be refused.
  expect_fatal([] { set_nb_var_BigDexp(0xFFFFFFFFu, 0, 0); }, "more than 257");
}

TEST(BigDexpDeathTest, MissingOperationsEndTheProcess) {
  set_nb_var_BigDexp(4, 0, 0);
  qov::wz::ExpWord m[2] = {};
  std::uint32_t d = 0;
  // Only the overload that also returns an exponent is a stub; the one-argument mainVariable
  // works.
  expect_fatal([&] { mainVariable_BigDexp(m, d); }, "Pas fait mainVariable_BigDexp !");
  expect_fatal([&] { mirror_BigDexp(m); }, "Cas non traite dans mirror !");
  expect_fatal([&] { mainDegree_BigDexp(m, m, m); }, "Pas fait mainDegree_BigDexp");
}

} // namespace
