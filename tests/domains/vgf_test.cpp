// Residue-vector coefficients: arithmetic and decimal conversion against GMP, the default
// primes, the text forms, the channel forms and the readers, and the refusals.
#include "domains/default_primes32.h"
#include "domains/vgf.h"
#include "runtime/bus.h"
#include "runtime/log.h"
#include "tests/domains/vgf_test_util.h"
#include "tests/support/gmp_decimal.h"
#include "tests/support/memory_stream.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using qov::test::DomainScope;
using qov::test::make_vgf;
using qov::test::prime_batches;
using qov::test::residues_of;

constexpr uint32_t kTop = 4294967291u;

// a op b modulo p by GMP.
uint32_t gmp_mod(const mpz_t x, uint32_t p) {
  // The floor remainder is never negative, so a negated value lands in 0..p-1: for a = 5 the
  // product of mpz_neg is -5 and the result is p - 5, while a = 0 stays 0.
  return static_cast<uint32_t>(mpz_fdiv_ui(x, p));
}

// For '-' and '/' the argument b is not used; callers pass 0. For '/' a must be nonzero modulo the
// prime p, since mpz_invert gives no defined result when there is no inverse.
uint32_t gmp_binary(char op, uint32_t a, uint32_t b, uint32_t p) {
  mpz_t x, y;
  mpz_init_set_ui(x, a);
  mpz_init_set_ui(y, b);
  if (op == '+')
    mpz_add(x, x, y);
  else if (op == '*')
    mpz_mul(x, x, y);
  else if (op == '-')
    mpz_neg(x, x);
  else if (op == '/') {
    // y held b until now and is reused as the modulus of the inversion.
    mpz_set_ui(y, p);
    mpz_invert(x, x, y);
  }
  const uint32_t r = gmp_mod(x, p);
  mpz_clear(x);
  mpz_clear(y);
  return r;
}

// A residue below p: mostly uniform, sometimes one of the edges 0, 1, p - 2, p - 1.
uint32_t draw_residue(std::mt19937_64& rng, uint32_t p) {
  // One draw in eight goes to {0, 1} and one in eight to {p - 2, p - 1}. Zero therefore turns up
  // in about one residue of sixteen, rare enough that even with five primes roughly 72% of the
  // vectors have no zero and reach the inverse check.
  switch (rng() % 8) {
  case 0:
    return static_cast<uint32_t>(rng() % 2);
  case 1:
    return p - 1 - static_cast<uint32_t>(rng() % 2);
  default:
    return static_cast<uint32_t>(rng() % p);
  }
}

TEST(VgfOracle, SumProductNegationInverseAgreeWithGmp) {
  const uint64_t seed = 20261218;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  for (const auto& batch : prime_batches()) {
    // The scope sits inside the batch loop because it sets both the primes and size_of_vectors,
    // which every VGF operation below relies on. All the values made in the 400 trials are
    // released together when it ends.
    DomainScope domain(batch);
    SCOPED_TRACE("batch of " + std::to_string(batch.size()) + " primes");
    for (int trial = 0; trial < 400; ++trial) {
      // The expected results are computed from these plain copies, so they do not depend on the
      // storage of a and b, which the in-place call further down changes.
      std::vector<uint32_t> ra, rb;
      for (const uint32_t p : batch) {
        ra.push_back(draw_residue(rng, p));
        rb.push_back(draw_residue(rng, p));
      }
      const VGF a = make_vgf(ra);
      const VGF b = make_vgf(rb);
      const VGF sum = a + b;
      const VGF product = a * b;
      const VGF negated = -a;
      for (std::size_t i = 0; i < batch.size(); ++i) {
        const uint32_t p = batch[i];
        ASSERT_EQ(sum.v[i], gmp_binary('+', ra[i], rb[i], p)) << ra[i] << " + " << rb[i];
        ASSERT_EQ(product.v[i], gmp_binary('*', ra[i], rb[i], p)) << ra[i] << " * " << rb[i];
        ASSERT_EQ(negated.v[i], gmp_binary('-', ra[i], 0, p)) << "-" << ra[i];
      }
      // A vector is invertible only when every one of its residues is; a single zero makes inv end
      // the process, as the death tests check, so such draws skip this part.
      if (std::find(ra.begin(), ra.end(), 0u) == ra.end()) {
        const VGF inverse = inv(a);
        for (std::size_t i = 0; i < batch.size(); ++i)
          ASSERT_EQ(inverse.v[i], gmp_binary('/', ra[i], 0, batch[i])) << "1/" << ra[i];
      }
      // The in-place forms may write over an operand; the operands stay untouched otherwise.
      qov::vgf::add(a, a, b);
      // a is const, but that protects only its pointer, not the residues behind it. sum has its
      // own storage and still holds the earlier a + b, so it serves as the reference after a has
      // been overwritten.
      EXPECT_EQ(residues_of(a), residues_of(sum));
      EXPECT_EQ(residues_of(b), rb);
    }
  }
}

TEST(VgfArithmetic, EdgeResidues) {
  // The primes sit at the two ends of the accepted range: 2^32 - 5, where sums overflow 32 bits,
  // and 2^31 + 11, just above the lower limit of 2^31.
  DomainScope domain(std::vector<uint32_t>{kTop, 2147483659u});
  const VGF top = make_vgf({kTop - 1, 2147483658u});
  // (p - 1) + (p - 1) wraps past 2^32 and still gives p - 2.
  EXPECT_EQ(residues_of(top + top), (std::vector<uint32_t>{kTop - 2, 2147483657u}));
  // top is -1 modulo each prime, and -1 is its own inverse.
  EXPECT_EQ(residues_of(inv(top)), residues_of(top));
  EXPECT_EQ(residues_of(inv(qov::vgf::make_one())), (std::vector<uint32_t>{1, 1}));
  // Negation computed as p - 0 would leave the unreduced residue p, which is not recognised as
  // zero; the result must be 0.
  EXPECT_TRUE(qov::vgf::is_zero(-qov::vgf::make_zero()));
  // One zero residue does not make a vector zero: every residue has to be 0.
  EXPECT_FALSE(qov::vgf::is_zero(make_vgf({0, 1})));
  struct Case {
    int32_t value;
    std::vector<uint32_t> residues;
  };
  // Negative integers map to p - |value|. INT32_MIN is the delicate one, as its absolute value
  // does not fit an int32_t: modulo 2147483659 it gives 2147483659 - 2147483648 = 11. INT32_MAX is
  // below both primes and stays as it is.
  const Case cases[] = {
      {0, {0, 0}},
      {-1, {kTop - 1, 2147483658u}},
      {INT32_MAX, {2147483647u, 2147483647u}},
      {INT32_MIN, {kTop - 2147483648u, 2147483659u - 2147483648u}},
      {-5, {kTop - 5, 2147483654u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(residues_of(qov::vgf::make_int(c.value)), c.residues);
  }
}

using qov::test::gmp_decimal;

TEST(VgfOracle, StringToVgfAgreesWithGmp) {
  const uint64_t seed = 77;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  // Blanks come before the sign, never between the sign and the digits.
  const char* const prefixes[] = {"", "-", " ", "   -", "      "};
  for (const auto& batch : prime_batches()) {
    DomainScope domain(batch);
    for (int trial = 0; trial < 300; ++trial) {
      // Up to 60 digits goes far beyond 64 bits, so the conversion has to reduce as it reads.
      // Digits are drawn freely, which also produces leading zeros.
      const std::size_t length = 1 + rng() % 60;
      std::string digits;
      for (std::size_t i = 0; i < length; ++i)
        digits += static_cast<char>('0' + rng() % 10);
      const std::string prefix = prefixes[rng() % 5];
      const std::string text = prefix + digits;
      SCOPED_TRACE("text '" + text + "'");
      // GMP gets the bare digits and the sign separately, so the reference does not depend on how
      // the blanks and the minus are parsed.
      const bool negative = prefix.find('-') != std::string::npos;
      ASSERT_EQ(residues_of(String_to_VGF(text.c_str())), gmp_decimal(digits, negative, batch));
    }
  }
}

TEST(VgfString, WorkedCases) {
  DomainScope domain(std::vector<uint32_t>{kTop});
  // 10^12 = 232 * 4294967291 + 3567588488, so the residue is 3567588488. The product is formed in
  // 64 bits because it does not fit 32.
  const uint32_t million_squared = static_cast<uint32_t>(1000000ull * 1000000ull % kTop);
  struct Case {
    const char* text;
    uint32_t residue;
  };
  // The lengths sit around multiples of six digits: "123456789012" is 123456 * 10^6 + 789012.
  // "4294967291" is the prime itself and gives 0, "-0" must give 0 and not p, and "-4294967292" is
  // -(p + 1), hence p - 1.
  const Case cases[] = {
      {"1000000", 1000000},
      {"000001000000", 1000000},
      {"-5", kTop - 5},
      {"-0", 0},
      {"      -123456", kTop - 123456},
      {"123456789012", static_cast<uint32_t>((789012 + 123456ull * 1000000) % kTop)},
      {"1000000000000", million_squared},
      {"4294967291", 0},
      {"-4294967292", kTop - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(String_to_VGF(c.text).v[0], c.residue);
  }
}

TEST(VgfDomain, DefaultPrimesAndTheirOffset) {
  struct Case {
    uint32_t count;
    int offset;
    std::vector<uint32_t> primes;
  };
  // The offset counts back from the end of the table and the chosen primes stay in ascending
  // order: the first index is 20000 - offset - count. Two primes with offset 1 start at 19997;
  // three with offset 19997 start at 0, the lowest entry.
  const Case cases[] = {
      {1, 0, {4294967291u}},
      {2, 0, {4294967279u, 4294967291u}},
      {2, 1, {Default_Primes32[19997], Default_Primes32[19998]}},
      {3, 19997, {4294519813u, Default_Primes32[1], Default_Primes32[2]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " primes, offset " + std::to_string(c.offset));
    // The offset is a global consulted when the default primes are installed, so it has to be set
    // before the scope is built. It goes back to 0 afterwards, or later tests would get shifted
    // primes.
    want_offset_primes = c.offset;
    {
      DomainScope domain(c.count);
      EXPECT_EQ(size_of_vectors, c.count);
      EXPECT_EQ(std::vector<uint32_t>(VGF::_prime, VGF::_prime + c.count), c.primes);
      // Modulo6 holds 10^6 for each prime; being below 2^31, it is the same number in every
      // residue.
      EXPECT_EQ(residues_of(VGF{qov::vgf::Modulo6}), std::vector<uint32_t>(c.count, 1000000));
    }
    want_offset_primes = 0;
  }
  // A given list is used as it is, in its order.
  DomainScope given(std::vector<uint32_t>{4294967291u, 2147483659u});
  // The larger prime comes first here, so a list that got sorted on the way would fail.
  EXPECT_EQ(VGF::_prime[0], 4294967291u);
  EXPECT_EQ(VGF::_prime[1], 2147483659u);
}

TEST(VgfValues, HashAndRandomValues) {
  DomainScope domain(std::vector<uint32_t>{kTop, 4294967279u, 2147483659u});
  const VGF a = make_vgf({4000000000u, 7, 16777213u});
  // The start value must equal the second argument of Hash_VGF. After each step h is below
  // 16777213, so h * 256 still fits 32 bits, but adding a residue can pass 2^32; the 64-bit sum
  // with an explicit reduction spells out that wrap.
  uint32_t h = 99;
  for (const uint32_t r : residues_of(a))
    h = static_cast<uint32_t>((static_cast<uint64_t>(h) * 256 + r) % (1ull << 32)) % 16777213u;
  EXPECT_EQ(Hash_VGF(a, 99), h);
  // From here size_of_vectors is 1, so a, made for three primes, is not used again. With start
  // value 0 and one residue the hash is just that residue modulo 16777213.
  DomainScope one(std::vector<uint32_t>{kTop});
  EXPECT_EQ(Hash_VGF(make_vgf({4000000000u}), 0), 4000000000u % 16777213u);

  DomainScope three(std::vector<uint32_t>{kTop, 4294967279u, 2147483659u});
  // Reseeding before each call makes both draw the same random number; equal results then show
  // that the argument of rdm_VGF does not influence the value.
  srandom(5);
  const VGF first = rdm_VGF(0);
  srandom(5);
  const VGF again = rdm_VGF(123);
  EXPECT_EQ(residues_of(first), residues_of(again));
  // A draw below 2^31 is smaller than any accepted prime, so one number can stand in all residues
  // without reduction.
  EXPECT_LT(first.v[0], 1u << 31);
  EXPECT_EQ(first.v[1], first.v[0]);
  EXPECT_EQ(first.v[2], first.v[0]);
  EXPECT_EQ(estime_log(first), 0.0);
}

std::string printed(VGF a) {
  qov::test::MemoryStream out;
  // The ';' marks where the value's text ends, which makes stray trailing characters visible in
  // the comparison.
  Fortran_Print(out.get()) << a << ';';
  return out.text();
}

TEST(VgfGolden, TextForms) {
  {
    // With a single prime the residue prints bare, without brackets, and want_Olvex_output makes
    // no difference.
    DomainScope domain(std::vector<uint32_t>{kTop});
    const VGF a = make_vgf({5});
    EXPECT_EQ(printed(a), "5;");
    want_Olvex_output = 1;
    EXPECT_EQ(printed(a), "5;");
    want_Olvex_output = 0;
  }
  DomainScope domain(std::vector<uint32_t>{kTop, 4294967279u, 2147483659u});
  const VGF a = make_vgf({5, 6, 7});
  EXPECT_EQ(printed(a), "<5 6 7>;");
  want_Olvex_output = 1;
  EXPECT_EQ(printed(a), "[5,6,7];");
  want_Olvex_output = 0;
  // The output flags are globals; each is cleared before the next is set, so that one form is
  // tested at a time and nothing leaks into later tests.
  want_raw_binary_output = 1;
  const uint32_t words[] = {5, 6, 7};
  // The length 12 is given explicitly because the raw words contain zero bytes, at which a plain C
  // string would stop.
  EXPECT_EQ(printed(a), "{" + std::string(reinterpret_cast<const char*>(words), 12) + ";");
  want_raw_binary_output = 0;

  qov::test::MemoryStream tex;
  Tex_Print(tex.get()) << a;
  EXPECT_EQ(tex.text(), "<5 6 7>");
  qov::test::MemoryStream rational;
  // The expected text is that of a alone: the vector {1, 2, 3} leaves no trace in it.
  fortran_pseudo_rational(Fortran_Print(rational.get()), a, make_vgf({1, 2, 3}));
  EXPECT_EQ(rational.text(), "<5 6 7>");

  // The four calls below write to one captured stream and are compared as a single string, so
  // their order and exact spacing matter.
  qov::test::RedirectStream log(log_output);
  afficherHeader_VGF();
  afficher_NTL_VGF();
  defOlvex_VGF("mods");
  VGF_handler();
  EXPECT_EQ(log.text(), "\n#modulo <4294967291 4294967279 2147483659 >\n"
                        " 4294967291  4294967279  2147483659 \n"
                        "mods:=[4294967291,4294967279 ,2147483659 ]:\n"
                        "Entier INT (Compatible with Qov 3) codage classique \n");
  EXPECT_STREQ(factorizer_VGF(), "VGF 3");
}

using qov::test::ChannelPair;
using qov::test::read_word;

TEST(VgfChannel, CoefficientRoundTripAndDomainMessage) {
  DomainScope domain(std::vector<uint32_t>{kTop, 4294967279u, 2147483659u});
  // Set after the primes are installed, the offset does not change them; it only travels as the
  // last word of the domain message.
  want_offset_primes = 7;
  ChannelPair channel;
  const VGF a = make_vgf({kTop - 1, 0, 123456789});
  out_protocol_VGF(channel.writer, a);
  out_domain_protocol_VGF(channel.writer);
  // Writer and reader share this thread, so anything still held back by the writer would leave the
  // reads below waiting for ever.
  channel.writer.flush();
  want_offset_primes = 0;

  // LIRE_VGF reads residues only. The message tag and the count come first on the channel and have
  // to be consumed here, in that order.
  Messages m{};
  channel.reader >> m;
  EXPECT_EQ(m, MSG_WZ_RAW);
  const auto count = static_cast<int>(read_word(channel.reader));
  VGF b{};
  LIRE_VGF(channel.reader, b, count);
  // b starts with a null pointer and must get storage of its own, not the sender's.
  EXPECT_NE(b.v, a.v);
  EXPECT_EQ(residues_of(b), residues_of(a));

  // Two messages follow each other: 172 with the count and the primes, then 173 with the offset.
  // The 7 comes from the channel, since the global is already back to 0.
  const std::vector<uint32_t> expected = {172, 3, kTop, 4294967279u, 2147483659u, 173, 7};
  std::vector<uint32_t> words;
  for (std::size_t i = 0; i < expected.size(); ++i)
    words.push_back(read_word(channel.reader));
  EXPECT_EQ(words, expected);
}

TEST(VgfChannel, WordsAtOrAboveTheirPrimeAreReduced) {
  DomainScope domain(std::vector<uint32_t>{kTop, 2147483659u});
  ChannelPair channel;
  // Both primes exceed 2^31, so a 32-bit word is always below 2p and one subtraction reduces it:
  // 4294967295 - 4294967291 = 4, and p + 3 gives 3.
  const uint32_t words[] = {0xFFFFFFFFu, 2147483659u + 3};
  channel.writer.ecrirei(words, sizeof words);
  channel.writer.flush();
  VGF b{};
  LIRE_VGF(channel.reader, b, 2);
  EXPECT_EQ(residues_of(b), (std::vector<uint32_t>{4, 3}));
}

TEST(VgfParse, ResiduesFromStringsAndFiles) {
  DomainScope domain(std::vector<uint32_t>{kTop, 2147483659u});
  // The opening bracket is not in the text; the caller has consumed it and passes it as an
  // argument. The second number fits 32 bits but exceeds its prime, so it is reduced to
  // 2147483636.
  auto from_string = String_or_File::from_string("  5\n 4294967295>rest");
  VGF a{};
  parse_raw_VGF(from_string, a, '<');
  EXPECT_EQ(residues_of(a), (std::vector<uint32_t>{5, 4294967295u - 2147483659u}));
  // The closing bracket is left for the caller, and the one newline skipped has raised the line
  // count to 2.
  EXPECT_STREQ(from_string.cursor, ">rest");
  EXPECT_EQ(from_string.line, 2u);

  FILE* f = std::tmpfile();
  // The first word equals its prime and must read as 0.
  const uint32_t words[] = {kTop + 0u, 17};
  std::fputs("12 13>", f);
  std::fwrite(words, 4, 2, f);
  std::rewind(f);
  auto from_file = String_or_File::from_file(f);
  parse_raw_VGF(from_file, a, '<');
  EXPECT_EQ(residues_of(a), (std::vector<uint32_t>{12, 13}));
  // This read also moves the file past the '>'. Without it the binary read below would start one
  // byte early and mix the bracket into the first word.
  EXPECT_EQ(std::fgetc(f), '>');
  parse_raw_VGF(from_file, a, '{');
  EXPECT_EQ(residues_of(a), (std::vector<uint32_t>{0, 17}));
  std::fclose(f);
}

// Fatal errors print on log_output; the death tests point it at standard error.
void fatal_on_stderr() {
  // EXPECT_EXIT runs its statement in a child process, so the parent's log_output is left alone.
  log_output = stderr;
}

TEST(VgfDeathTest, RefusedPrimeSets) {
  // FatalCase holds plain function pointers, so its lambdas cannot capture; a static array can be
  // used without a capture.
  static constexpr uint32_t low[] = {kTop, 2147483647u};
  qov::test::expect_fatal({
      {"no prime", [] { set_VGF(0); }, "at least one prime"},
      {"past the table", [] { set_VGF(20001); }, "20001 primes with the offset 0"},
      {"offset past the table",
       [] {
         // 19999 + 2 passes the 20000 entries by one. The global changes only in the child
         // process, so no reset is needed.
         want_offset_primes = 19999;
         set_VGF(2);
       },
       "2 primes with the offset 19999"},
      {"negative offset",
       [] {
         want_offset_primes = -1;
         set_VGF(1);
       },
       "Negative offset of primes \\(-1\\)"},
      {"prime below 2^31", [] { set_VGF(2, low); }, "Prime 2147483647 is below 2\\^31"},
      {"64-bit moduli", [] { set_modules_VGF(nullptr, 0); },
       "Size of the list of primes is 0 and should be >= 1"},
      {"64-bit moduli, long list", [] { set_modules_VGF(nullptr, 5); },
       "VGF is not compiled for 64bits !"},
  });
}

TEST(VgfDeathTest, BadValuesAndBadInput) {
  DomainScope domain(std::vector<uint32_t>{kTop, 2147483659u});
  EXPECT_EXIT(
      {
        fatal_on_stderr();
        (void)inv(make_vgf({3, 0}));
      },
      testing::ExitedWithCode(3), "not inversible for p=2147483659");
  // Nothing is ever sent on this channel: the size has to be refused before the first read, or the
  // child would hang.
  EXPECT_EXIT(
      {
        fatal_on_stderr();
        ChannelPair channel;
        VGF b{};
        LIRE_VGF(channel.reader, b, 3);
      },
      testing::ExitedWithCode(3), "Can't read a 3-vector \\(should be 2\\)");
  struct Case {
    const char* text;
    char opening;
    const char* message;
  };
  // 4294967296 is 2^32, the first number too large for a residue word, whereas 4294967295 is
  // accepted and reduced. Unlike String_to_VGF, this reader takes no minus sign.
  const Case cases[] = {
      {"5 x>", '<', "Residue 1 of a 2-vector is missing"},
      {"5 4294967296>", '<', "Residue 1 of a 2-vector is missing or above"},
      {"-5 6>", '<', "Residue 0 of a 2-vector is missing"},
      {"5 6>", '(', "opens with '<' or '\\{', not '\\('"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EXIT(
        {
          fatal_on_stderr();
          auto source = String_or_File::from_string(c.text);
          VGF a{};
          parse_raw_VGF(source, a, c.opening);
        },
        testing::ExitedWithCode(3), c.message);
  }
  // Eight bytes would be enough for two raw words, so the refusal concerns the string source and
  // not its length. The message is expected on standard error without a call to fatal_on_stderr.
  EXPECT_EXIT(
      {
        auto source = String_or_File::from_string("abcdefgh");
        VGF a{};
        parse_raw_VGF(source, a, '{');
      },
      testing::ExitedWithCode(3), "NYA read in String_or_File for String");
}

} // namespace
