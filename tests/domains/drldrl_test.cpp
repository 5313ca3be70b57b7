// DRLDRL: sizes and the WZBLOCK fallback, the byte layout, the block operations against the
// reference, the worked examples, the first-block warning, the refusals and the fatal stubs.
#include "domains/drldrl.h"
#include "tests/domains/exponent_test_util.h"
#include "tests/support/exponent_reference.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

using qov::test::Exps;
using qov::test::Factor;
using qov::test::MonoWords;

// Each word of the vector is a 64-bit one, that is, two of the 32-bit words in which the domain
// counts its blocks.
MonoWords mono(std::initializer_list<Factor> f) {
  return qov::test::mono<ranger_DRLDRL, &internal_nb_dbl_block_DRLDRL>(f);
}

// A domain set with WZBLOCK out of the way unless the case wants it.
void set_domain(std::uint32_t n, std::uint32_t b1, const char* wzblock = nullptr) {
  // With b1 = 0 the size of the first block comes from WZBLOCK, so a value inherited from the
  // shell would change the results. It is removed again after the call so that it cannot reach a
  // later one.
  if (wzblock == nullptr)
    unsetenv("WZBLOCK");
  else
    setenv("WZBLOCK", wzblock, 1);
  set_nb_var_DRLDRL(n, b1, 0);
  unsetenv("WZBLOCK");
}

TEST(DRLDRL, DomainSizes) {
  struct Case {
    std::uint32_t n, b1;
    const char* wzblock;
    std::uint32_t first, block1_words, words, second;
  };
  // A block of k variables takes k + 1 bytes, its degree included, rounded up to 32-bit words, and
  // the total is rounded up to an even count. For (6, 2) that is 1 + 2 = 3, hence 4; for (3, 5) it
  // is 2 words and 1 for the empty second block's degree, again 4. A single variable is accepted
  // without a first block.
  const Case cases[] = {
      {6, 2, nullptr, 2, 1, 4, 4},
      {4, 1, nullptr, 1, 1, 2, 3},
      {8, 4, nullptr, 4, 2, 4, 4},
      {3, 5, nullptr, 5, 2, 4, 0}, // b1 above n
      {5, 0, "2", 2, 1, 2, 3},
      {5, 0, " 3 ", 3, 1, 2, 2},
      {1, 0, nullptr, 0, 1, 2, 1},
      {1, 0, "abc", 0, 1, 2, 1},
      {5, 2, "7", 2, 1, 2, 3}, // an argument wins over WZBLOCK
      {1028, 1, nullptr, 1, 1, 258, 1027},
      {3, 1027, nullptr, 1027, 257, 258, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + "," + std::to_string(c.b1));
    set_domain(c.n, c.b1, c.wzblock);
    EXPECT_EQ(Nombre_variables_DRLDRL(), c.n);
    EXPECT_EQ(nb_variables_DRLDRL, c.n);
    EXPECT_EQ(export_nb_var_DRLDRL, c.n);
    EXPECT_EQ(nb_first_block_DRLDRL(), c.first);
    EXPECT_EQ(internal_nb_block_block1_DRLDRL, c.block1_words);
    EXPECT_EQ(internal_nb_block_DRLDRL, c.words);
    EXPECT_EQ(internal_nb_dbl_block_DRLDRL, c.words / 2);
    EXPECT_EQ(nb_second_block_DRLDRL(), c.second);
    EXPECT_EQ(size_memory_buf_DRLDRL(), c.n);
  }
  // This call leaves known first-block figures behind: setting zero variables clears the word
  // counts but not the size of the first block.
  set_domain(6, 2);
  set_domain(0, 0);
  EXPECT_EQ(internal_nb_block_DRLDRL, 0u);
  EXPECT_EQ(internal_nb_dbl_block_DRLDRL, 0u);
  EXPECT_EQ(internal_nb_var_block1_DRLDRL, 2u); // kept
  EXPECT_EQ(internal_nb_block_block1_DRLDRL, 1u);
}

TEST(DRLDRL, ByteLayoutInMemory) {
  set_domain(6, 2);
  // The degrees are kept per block: d1 = 1 + 2 = 3, and d2 = 3 + 4 + 5 + 6 = 18, which is 0x12.
  const MonoWords m = mono({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}});
  std::uint32_t w[4];
  // The copy gives the 32-bit words in memory order. The 64-bit words are stored low half first on
  // a little-endian machine, so w[0] is the low half of m[0].
  std::memcpy(w, m.data(), sizeof w);
  // [d1, e1, e0, 0], [d2, e5, e4, e3], [e2, 0, 0, 0], 0
  EXPECT_EQ(w[0], 0x03020100u);
  EXPECT_EQ(w[1], 0x12060504u);
  EXPECT_EQ(w[2], 0x03000000u);
  EXPECT_EQ(w[3], 0u);
  EXPECT_EQ(totalDegree_DRLDRL(m.data()), 21u);

  set_domain(4, 1);
  // One 64-bit word holds this domain, so only 8 bytes are copied. The temporary monomial lives
  // until the end of the statement, long enough for memcpy.
  std::memcpy(w, mono({{0, 1}, {1, 2}, {2, 3}, {3, 4}}).data(), 8);
  EXPECT_EQ(w[0], 0x01010000u); // [d1, e0, 0, 0]
  EXPECT_EQ(w[1], 0x09040302u); // [d2, e3, e2, e1]
}

TEST(DRLDRL, WorkedExamples) {
  set_domain(3, 1);
  auto first = [](const MonoWords& a, const MonoWords& b) {
    return qov::wz::term_compare_DRLDRL(a.data(), b.data());
  };
  // The first block alone decides when it differs, so x0 beats x1^9. Within a block the degree
  // comes first, then less of the last variable: x1^2 beats x1 x2. The third pair ties in the
  // first block and is settled by the second.
  EXPECT_EQ(first(mono({{0, 1}}), mono({{1, 9}})), -1);
  EXPECT_EQ(first(mono({{1, 2}}), mono({{1, 1}, {2, 1}})), -1);
  EXPECT_EQ(first(mono({{0, 1}, {1, 1}}), mono({{0, 1}, {2, 1}})), -1);

  // A monomial counts as eliminated when it has no variable of the first block, here x0.
  EXPECT_EQ(is_eliminated_DRLDRL(mono({{1, 1}, {2, 1}}).data()), 1);
  EXPECT_EQ(is_eliminated_DRLDRL(mono({{0, 1}, {2, 1}}).data()), 0);
  const MonoWords m = mono({{0, 2}, {2, 1}});
  MonoWords p1(1), p2(1);
  extract_block1_DRLDRL(p1.data(), m.data());
  EXPECT_EQ(p1, mono({{0, 2}}));
  extract_block2_DRLDRL(p2.data(), m.data());
  EXPECT_EQ(p2, mono({{2, 1}}));
  // All bits are set beforehand so that a byte left unwritten shows. mainDegree has to produce in
  // one call the same two parts as the two extractions above.
  p1 = p2 = MonoWords{~0ull};
  mainDegree_DRLDRL(p1.data(), p2.data(), m.data());
  EXPECT_EQ(p1, mono({{0, 2}}));
  EXPECT_EQ(p2, mono({{2, 1}}));
  EXPECT_EQ(totalDegree_DRLDRL(m.data()), 3u);

  const MonoWords a = mono({{0, 3}, {2, 1}});
  const MonoWords b = mono({{0, 2}, {1, 5}});
  // The block test looks at x0 only, and x0^2 divides x0^3. The full test also sees x1^5, which a
  // lacks.
  EXPECT_EQ(is_block1_sub_DRLDRL(a.data(), b.data()), 1);
  EXPECT_EQ(is_sub_DRLDRL(a.data(), b.data()), 0);
  // With 127 both the exponent and the degree of the first block hold the largest value a store
  // allows. The divisibility test must still get both answers right, the second one through a
  // variable of the other block.
  const MonoWords top = mono({{0, 127}});
  EXPECT_EQ(is_sub_DRLDRL(top.data(), mono({{0, 100}}).data()), 1);
  EXPECT_EQ(is_sub_DRLDRL(top.data(), mono({{0, 100}, {1, 1}}).data()), 0);
}

TEST(DRLDRL, PurePowersNextToTheDegreeBytes) {
  struct Case {
    std::uint32_t n, b1;
  };
  for (const Case c : {Case{3, 1}, {6, 2}, {8, 4}, {9, 3}}) {
    SCOPED_TRACE(std::to_string(c.n) + "," + std::to_string(c.b1));
    set_domain(c.n, c.b1);
    int e = 0;
    // The last variable of each block lies right beside that block's degree byte, which holds the
    // same value for a pure power. The degree must not be taken for a second variable.
    EXPECT_EQ(is_power_DRLDRL(mono({{c.b1 - 1, 5}}).data(), e), static_cast<int>(c.b1 - 1));
    EXPECT_EQ(e, 5);
    EXPECT_EQ(is_power_DRLDRL(mono({{c.n - 1, 3}}).data(), e), static_cast<int>(c.n - 1));
    EXPECT_EQ(e, 3);
    // Each block by itself holds a pure power here, so the function has to look at both blocks
    // before it answers.
    EXPECT_EQ(is_power_DRLDRL(mono({{0, 1}, {c.n - 1, 1}}).data(), e), -1);
    EXPECT_EQ(is_power_DRLDRL(mono({}).data(), e), -1);
  }
}

// The block operations word by word against the reference parts, for first blocks that end in
// the low and in the high half of a 64-bit word.
TEST(DRLDRLProperty, BlockPartsAgreeWithTheReference) {
  // The seed is fixed, so every run draws from the same generator sequence; printing it puts it in
  // the log of a failure.
  constexpr std::uint64_t kSeed = 0xb10c2026;
  std::printf("seed %llu\n", static_cast<unsigned long long>(kSeed));
  std::mt19937_64 rng(kSeed);
  struct Case {
    std::uint32_t n, b1;
  };
  for (const Case c : {Case{2, 1}, {6, 2}, {8, 4}, {12, 7}, {13, 8}, {16, 11}, {3, 5}, {21, 13}}) {
    SCOPED_TRACE(std::to_string(c.n) + "," + std::to_string(c.b1));
    set_domain(c.n, c.b1);
    // For (3, 5) the first block is longer than the variable list, so the split is capped at n and
    // the second part is empty.
    const std::uint32_t split = std::min(c.b1, c.n);
    // The exponents share a budget of at most 127, so that no block exceeds the degree its stores
    // accept. If 127 is drawn and the first exponent takes 100, the rest can add up to 27 at most.
    auto draw = [&](std::uint32_t from, std::uint32_t to, Exps& a) {
      std::uint32_t left = std::uniform_int_distribution<std::uint32_t>(0, 127)(rng);
      for (std::uint32_t i = from; i < to && left > 0; ++i) {
        a[i] = std::uniform_int_distribution<std::uint32_t>(0, left)(rng);
        left -= a[i];
      }
    };
    for (int t = 0; t < 300; ++t) {
      Exps a(c.n, 0), b(c.n, 0);
      draw(0, split, a);
      draw(split, c.n, a);
      draw(0, split, b);
      draw(split, c.n, b);
      // Random pairs seldom divide each other, so every fifth trial uses equal ones to exercise
      // the positive answer too.
      if (t % 5 == 0)
        b = a;
      MonoWords ma(internal_nb_dbl_block_DRLDRL), mb(ma.size());
      for (std::uint32_t i = 0; i < c.n; ++i) {
        ranger_DRLDRL(ma.data(), a[i], i);
        ranger_DRLDRL(mb.data(), b[i], i);
      }
      Exps part1 = a, part2 = a, b1_only = b;
      // The conditional picks the copy to clear: a variable of the first block is removed from
      // part2, one of the second block from part1.
      for (std::uint32_t i = 0; i < c.n; ++i)
        (i < split ? part2 : part1)[i] = 0;
      for (std::uint32_t i = split; i < c.n; ++i)
        b1_only[i] = 0;
      MonoWords p1(ma.size()), p2(ma.size());
      extract_block1_DRLDRL(p1.data(), ma.data());
      // Whole words are compared, so the degree bytes and the unused bytes must match the
      // reference as well as the exponents.
      EXPECT_EQ(p1, qov::test::ref_pack_drldrl(part1, c.b1));
      extract_block2_DRLDRL(p2.data(), ma.data());
      EXPECT_EQ(p2, qov::test::ref_pack_drldrl(part2, c.b1));
      MonoWords same = ma;
      // The first output is also the input. The source must therefore be read for both parts
      // before it is overwritten.
      mainDegree_DRLDRL(same.data(), p2.data(), same.data());
      EXPECT_EQ(same, p1);
      EXPECT_EQ(is_block1_sub_DRLDRL(ma.data(), mb.data()),
                qov::test::ref_divides(a, b1_only) ? 1 : 0);
      EXPECT_EQ(is_eliminated_DRLDRL(ma.data()), qov::test::ref_sum(a, 0, split) == 0 ? 1 : 0);
      EXPECT_EQ(totalDegree_DRLDRL(ma.data()), qov::test::ref_sum(a, 0, c.n));
    }
  }
}

// Only the first block's degree is watched: a second block of 300 passes silently, the first
// first-block degree of 256 warns, and nothing after it does. The warning comes once per process,
// and another test of the binary may have overflowed first: the lcms are taken in a process of
// their own (re-executed, not forked), which writes each one's log text.
void drldrl_overflow_child() {
  set_domain(4, 2);
  // Stores stop at 127, so a larger power is built by multiplying a monomial by itself; add does
  // not apply that limit.
  auto twice = [](std::uint32_t var, std::uint32_t half) {
    MonoWords h = mono({{var, half}}), m(h.size());
    add_DRLDRL(h.data(), h.data(), m.data());
    return m;
  };
  MonoWords out(internal_nb_dbl_block_DRLDRL);
  // The lcm has a second-block degree of 150 + 150 = 300, beyond a byte, and its log is expected
  // to stay empty.
  const MonoWords x2 = twice(2, 75), x3 = twice(3, 75); // second block, 150 each
  const std::string second_block =
      qov::test::log_of([&] { zsup_verif_DRLDRL(x2.data(), x3.data(), out.data()); });
  // In the first block 128 + 128 = 256 is the smallest degree that no longer fits its byte, which
  // brings the warning.
  const MonoWords x0 = twice(0, 64), x1 = twice(1, 64); // first block, 128 each
  const std::string first =
      qov::test::log_of([&] { zsup_verif_DRLDRL(x0.data(), x1.data(), out.data()); });
  // The exponents are read to show that the overflow touches the degree only: both are still 128
  // in the lcm.
  const std::uint32_t e0 = extraire_DRLDRL(out.data(), 0), e1 = extraire_DRLDRL(out.data(), 1);
  const std::string again =
      qov::test::log_of([&] { zsup_verif_DRLDRL(x0.data(), x1.data(), out.data()); });
  std::fprintf(stderr, "[%s][%s][%u %u][%s]", second_block.c_str(), first.c_str(), e0, e1,
               again.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(DRLDRL, FirstBlockOverflowWarnsOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(drldrl_overflow_child(), ::testing::ExitedWithCode(0),
              "^\\[\\]\\[#C Warning: Depassement du degre 256 !\\]\\[128 128\\]\\[\\]$");
}

// The first init of a process sets the default domain; a run of the whole binary has made it
// already, so the init runs in a process of its own (re-executed, not forked).
void drldrl_first_init_child() {
  // With no extra variables even the name at index 0 is cleared by the first init. The default
  // domain has four variables, one of them in the first block, in two 32-bit words.
  extra_nb_vars_DRLDRL = 0;
  char name[] = "u";
  Liste_variables_DRLDRL[0] = name;
  init_DRLDRL();
  std::fprintf(stderr, "%u %u %u %d|", Nombre_variables_DRLDRL(), nb_first_block_DRLDRL(),
               internal_nb_block_DRLDRL, Liste_variables_DRLDRL[0] == nullptr);
  // The second init must leave this domain alone, so the child prints 6 and not the default 4.
  set_domain(6, 2);
  init_DRLDRL();
  std::fprintf(stderr, "%u|", Nombre_variables_DRLDRL());
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(DRLDRL, InitSetsTheDefaultDomainOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(drldrl_first_init_child(), ::testing::ExitedWithCode(0), "^4 1 2 1\\|6\\|$");
}

template <class F> void expect_fatal(F f, const char* message) {
  // gtest runs the block in a child process, which has to end with exit code 3 and have text
  // matching the message on stderr. Changes made by f, such as a new domain, stay in that child.
  EXPECT_EXIT(
      {
        log_output = stderr;
        f();
      },
      ::testing::ExitedWithCode(3), message);
}

TEST(DRLDRLDeathTest, NoFirstBlock) {
  const char* message =
      "You must specify the length of the first block for an elimination order 5 blk=-1";
  expect_fatal([] { set_domain(5, 0); }, message);
  // Text that is not a positive number as a whole counts as no value, so "12abc" is not read as
  // 12. The message then reports -1, just as without the variable. Blanks around a number are
  // accepted, as the " 3 " in DomainSizes shows.
  for (const char* bad : {"-3", "abc", "12abc", "", "0", " - 2"}) {
    SCOPED_TRACE(bad);
    expect_fatal([bad] { set_domain(5, 0, bad); }, message);
  }
  expect_fatal(
      [] {
        // Here the message reports the 4 put into want_block, and the two-variable domain is still
        // refused. The assignment happens in the child, so it does not carry over.
        want_block = 4;
        set_domain(2, 0);
      },
      "elimination order 2 blk=4");
}

TEST(DRLDRLDeathTest, DomainWiderThanTheFramesIsRefused) {
  // One word for the first block and 258 for the 1032 variables make 259, rounded up to 260. In
  // the next case the wide first block takes 258 words and the second block 1, with the same
  // total.
  expect_fatal([] { set_domain(1032, 1); },
               "set_nb_var_DRLDRL: 1032 variables need 260 words, more than 258");
  expect_fatal([] { set_domain(3, 1028); }, "set_nb_var_DRLDRL: 3 variables need 260 words");
  // This number does not fit 64 bits. It has to end in the size refusal and must not wrap round to
  // a small block length.
  expect_fatal([] { set_domain(5, 0, "99999999999999999999"); }, "more than 258");
}

TEST(DRLDRLDeathTest, StoresBeyondTheLimitsAreRefused) {
  set_domain(5, 2);
  expect_fatal(
      [] {
        mono({{0, 128}});
      },
      "ranger_DRLDRL: exponent 128 of variable 0 is not below 128");
  // 100 and 28 are fine as single exponents, but their sum of 128 is over the first block's bound.
  // The next case does the same in the second block, through x2 and x4.
  expect_fatal(
      [] {
        mono({{0, 100}, {1, 28}});
      },
      "ranger_DRLDRL: exponent 28 of variable 1 takes the degree to 128");
  expect_fatal(
      [] {
        mono({{2, 100}, {4, 28}});
      },
      "ranger_DRLDRL: exponent 28 of variable 4 takes the degree to 128");
  // Each block has its own bound: 127 in both is fine.
  EXPECT_EQ(totalDegree_DRLDRL(mono({{0, 100}, {1, 27}, {2, 100}, {4, 27}}).data()), 254u);
}

TEST(DRLDRLDeathTest, MissingOperationsEndTheProcess) {
  set_domain(4, 1);
  qov::wz::ExpWord m[2] = {};
  // The permutation is the identity, so it is the missing operation that ends the process and not
  // a bad index.
  const std::uint32_t perm[4] = {0, 1, 2, 3};
  std::uint32_t d = 0;
  expect_fatal([&] { permut_fast_DRLDRL(m, m, perm); }, "permut_fast_DRLDRL not implemented");
  expect_fatal([&] { mirror_DRLDRL(m); }, "Cas non traite dans mirror !");
  expect_fatal([&] { mainVariable_DRLDRL(m, d); }, "Pas fait mainVariable_DRLDRL !");
}

} // namespace
