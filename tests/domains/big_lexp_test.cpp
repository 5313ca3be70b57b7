// BigLexp: sizes, the worked examples, the unbounded total degree, the limits and the stub.
#include "domains/big_lexp.h"
#include "tests/domains/exponent_test_util.h"

#include <gtest/gtest.h>

namespace {

using qov::test::Factor;
using qov::test::MonoWords;

// The vector has as many words as the current domain asks for, so set_nb_var_BigLexp comes first
// in each test.
MonoWords mono(std::initializer_list<Factor> f) {
  return qov::test::mono<ranger_BigLexp, &internal_nb_dbl_block_BigLexp>(f);
}

// No lane is spent on a degree, so n variables take n / 4 words, rounded up: 4 fill one word, 5
// need two, and 1028 reach the limit of 257.
TEST(BigLexp, WordCountsFollowTheVariableCount) {
  struct Case {
    std::uint32_t n, words;
  };
  for (const Case c : {Case{0, 0}, {1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {1028, 257}}) {
    SCOPED_TRACE(c.n);
    set_nb_var_BigLexp(c.n, 3, 3);
    EXPECT_EQ(internal_nb_block_BigLexp, c.words);
    EXPECT_EQ(internal_nb_dbl_block_BigLexp, c.words);
    EXPECT_EQ(Nombre_variables_BigLexp(), c.n);
    EXPECT_EQ(nb_variables_BigLexp, c.n);
    EXPECT_EQ(size_memory_buf_BigLexp(), 2 * c.n);
  }
}

TEST(BigLexp, LayoutAndTotalDegree) {
  set_nb_var_BigLexp(6, 0, 0);
  // word 0 = [e0, e1, e2, e3], word 1 = [e4, e5, 0, 0]
  EXPECT_EQ(mono({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}),
            (MonoWords{0x0001000200030004ull, 0x0005000600000000ull}));
  MonoWords m(2);
  set_null_BigLexp(m.data());
  ranger_BigLexp(m.data(), 7, 0);
  // x0 sits in the highest lane and later variables follow downwards, so comparing words as
  // integers from the first one gives the lexicographic order.
  EXPECT_EQ(m[0] >> 48, 7u);
  EXPECT_EQ(totalDegree_BigLexp(m.data()), 7u);
  EXPECT_EQ(totalDegree_BigLexp(mono({{0, 2}, {3, 1}}).data()), 3u);
  // Each store is bounded only by its own exponent. The sum 70000 is above 65535, so it must be
  // added up in more than 16 bits.
  EXPECT_EQ(totalDegree_BigLexp(mono({{0, 30000}, {1, 30000}, {5, 10000}}).data()), 70000u);
}

TEST(BigLexp, WorkedExamples) {
  set_nb_var_BigLexp(5, 0, 0);
  const MonoWords x0 = mono({{0, 1}});
  const MonoWords x1_5 = mono({{1, 5}});
  // A result of -1 again means that the first argument is larger: x0 beats x1^5 although its
  // degree is 1 against 5.
  EXPECT_EQ(qov::wz::term_compare_BigLexp(x0.data(), x1_5.data()), -1);
  EXPECT_EQ(qov::wz::term_compare_BigLexp(x0.data(), mono({{1, 1}, {2, 1}}).data()), -1);
  EXPECT_EQ(qov::wz::term_compare_BigLexp(mono({{0, 1}, {1, 1}}).data(), x0.data()), -1);
  EXPECT_EQ(lex_greater_BigLexp(x0.data(), x1_5.data()), 1);
  EXPECT_EQ(greater2_BigLexp(x0.data(), x1_5.data()), -1);

  // The 99 shows whether the exponent is written. x2^3 x4 gives variable 3, counted from 1, with
  // exponent 3, while the constant gives ~0u and leaves e alone.
  std::uint32_t e = 99;
  EXPECT_EQ(mainVariable_BigLexp(mono({{2, 3}, {4, 1}}).data(), e), 3u);
  EXPECT_EQ(e, 3u);
  e = 99;
  EXPECT_EQ(mainVariable_BigLexp(mono({}).data(), e), ~0u);
  EXPECT_EQ(e, 99u);
  EXPECT_EQ(mainVariable_BigLexp(mono({{4, 2}}).data()), 5u);
}

TEST(BigLexp, LcmNeverWarns) {
  set_nb_var_BigLexp(3, 0, 0);
  // The lcm has degree 3 * 32767 = 98301, beyond 16 bits, but no stored degree exists that could
  // overflow.
  const MonoWords a = mono({{0, 32767}, {1, 32767}});
  const MonoWords b = mono({{2, 32767}});
  MonoWords out(1);
  EXPECT_EQ(qov::test::log_of([&] { zsup_verif_BigLexp(a.data(), b.data(), out.data()); }), "");
  EXPECT_EQ(totalDegree_BigLexp(out.data()), 3u * 32767);
}

template <class F> void expect_fatal(F f, const char* message) {
  // The log is redirected inside the child process, so the parent's log_output stays as it was.
  EXPECT_EXIT(
      {
        log_output = stderr;
        f();
      },
      ::testing::ExitedWithCode(3), message);
}

TEST(BigLexpDeathTest, RefusalsAndTheMissingOperation) {
  set_nb_var_BigLexp(4, 0, 0);
  expect_fatal(
      [] {
        mono({{3, 32768}});
      },
      "ranger_BigLexp: exponent 32768 of variable 3 is not below 32768");
  // 1029 variables are one more than 257 full words can hold.
  expect_fatal([] { set_nb_var_BigLexp(1029, 0, 0); },
               "set_nb_var_BigLexp: 1029 variables need 258 words, more than 257");
  qov::wz::ExpWord m[1] = {};
  expect_fatal([&] { mainDegree_BigLexp(m, m, m); }, "Pas fait mainDegree_BigLexp");
}

} // namespace
