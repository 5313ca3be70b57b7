// Prime-field coefficients: the inverse table, the refused moduli, decimal conversion against
// GMP, the parser reader, the text forms and the channel words.
#include "domains/gfc.h"
#include "runtime/bus.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "tests/support/gmp_decimal.h"
#include "tests/support/memory_stream.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The field is process-wide state, and set_module_GFC tells by its result what it did: 2 when the
// prime asked for is already installed, 1 when it had to switch. Going back to the default prime
// at the end therefore gives 1.
TEST(GfcDomain, DefaultPrimeAndTheTableOfSeven) {
  init_GFC();
  EXPECT_EQ(MAGIC, 65521);
  EXPECT_EQ(set_module_GFC(65521), 2);
  EXPECT_EQ(Modulo6, 1000000u % 65521u);
  EXPECT_EQ(set_module_GFC(7), 1);
  EXPECT_EQ(MAGIC, 7);
  // Entry a holds the inverse of a, so 3 maps to 5 because 15 = 2 * 7 + 1. Entry 0 has no inverse
  // and holds 0.
  EXPECT_EQ(std::vector<int32_t>(inv_tab_GFC, inv_tab_GFC + 7),
            (std::vector<int32_t>{0, 1, 4, 5, 2, 3, 6}));
  EXPECT_EQ(Modulo6, 1000000u % 7u);
  EXPECT_EQ(set_module_GFC(7), 2);
  EXPECT_EQ(set_module_GFC(DEFAULT_MODULE_GFC), 1);
}

TEST(GfcDomain, EveryResidueTimesItsInverseIsOne) {
  // The primes rise, drop back to 2 and return to 65521, so entries left from an earlier, longer
  // table would be noticed.
  for (const int64_t p : {2, 3, 7, 257, 65519, 65521, 2, 65521}) {
    SCOPED_TRACE(p);
    set_module_GFC(p);
    ASSERT_EQ(inv_tab_GFC[0], 0);
    // a is 64 bits wide because the product can reach 65520 * 65520 = 4292870400, too large for a
    // signed 32-bit integer.
    for (int64_t a = 1; a < p; ++a)
      ASSERT_EQ(a * inv_tab_GFC[a] % p, 1) << "a = " << a;
  }
}

TEST(GfcDomain, ArithmeticAndSmallFunctions) {
  set_module_GFC(65521);
  using namespace qov::gfc;
  // 65520 stands for -1: the sum 131040 loses one 65521 and gives 65519, and the product below is
  // (-1) * (-1) = 1.
  EXPECT_EQ(add(65520, 65520), 65519u);
  EXPECT_EQ(add(65520, 1), 0u);
  EXPECT_EQ(mul(65520, 65520), 1u);
  EXPECT_EQ(neg(0), 0u);
  EXPECT_EQ(neg(1), 65520u);
  EXPECT_EQ(mul(12345, inverse(12345)), 1u);
  EXPECT_EQ(qov::gfc::exp(2, 10), 1024u);
  EXPECT_EQ(qov::gfc::exp(3, 0), 1u);
  EXPECT_EQ(qov::gfc::exp(2, 16), 15u); // 65536 - 65521
  EXPECT_EQ(binomial_GFC(5, 2), 10u);
  EXPECT_EQ(binomial_GFC(40, 20), static_cast<GFC>(137846528820ull % 65521));
  // Arguments outside 0 <= k <= n give 0 instead of an error, while C(0, 0) is 1.
  EXPECT_EQ(binomial_GFC(-1, 0), 0u);
  EXPECT_EQ(binomial_GFC(3, 4), 0u);
  EXPECT_EQ(binomial_GFC(3, -1), 0u);
  EXPECT_EQ(binomial_GFC(0, 0), 1u);
  for (const uint32_t h : {0u, 1u, 16777212u, 0xFFFFFFFFu})
    EXPECT_EQ(Hash_GFC(4242, h), 4242u);
  EXPECT_EQ(estime_log(77u), 0.0);
  // The text's buffer comes from the pools' allocator, which never gives memory back: serve it
  // from here.
  const Wz_malloc_function saved = Wz_Wz_malloc;
  // A lambda without captures converts to the plain function pointer, so its buffer has to be
  // static. Requests above 64 bytes get null.
  Wz_Wz_malloc = [](uint32_t n) -> void* {
    static char buffer[64];
    return n <= sizeof buffer ? buffer : nullptr;
  };
  EXPECT_STREQ(coerce_Cste_String(65520), "65520");
  // The check above is a non-fatal EXPECT, so the allocator is put back even when the text
  // differs.
  Wz_Wz_malloc = saved;
  const qov::gfc::PrimeScope seven(7);
  EXPECT_EQ(binomial_GFC(10, 3), 120u % 7);
}

TEST(GfcValues, RandomResiduesAreReproducible) {
  init_GFC();
  std::vector<GFC> first;
  for (int i = 0; i < 20; ++i)
    first.push_back(rdm_GFC(0));
  // A second init_GFC restarts the sequence. The second pass also hands rdm_GFC a different
  // argument each time, which must not alter the values.
  init_GFC();
  for (int i = 0; i < 20; ++i) {
    const GFC again = rdm_GFC(i);
    EXPECT_EQ(again, first[static_cast<std::size_t>(i)]);
    EXPECT_LT(again, 65521u);
  }
}

// The residue of a decimal text modulo p by GMP (leading blanks and '-' as String_to_GFC reads).
uint32_t gmp_residue(const std::string& text, uint32_t p) {
  std::size_t k = 0;
  bool negative = false;
  while (k < text.size() && (text[k] == ' ' || text[k] == '-'))
    negative = negative || text[k++] == '-';
  // A single modulus is passed, so element 0 is the residue, in 0..p-1 for negative numbers too:
  // -15 modulo 7 is 6.
  return qov::test::gmp_decimal(text.substr(k), negative, {p})[0];
}

TEST(GfcOracle, StringToGfcAgreesWithGmp) {
  const uint64_t seed = 18121104;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  for (const int64_t p : {2, 7, 65519, 65521}) {
    const qov::gfc::PrimeScope field(p);
    SCOPED_TRACE(p);
    for (int trial = 0; trial < 300; ++trial) {
      std::string text(rng() % 3, ' ');
      if (rng() % 2 == 0)
        text += '-';
      // Lengths run from 6 to 60 digits, leading zeros included, so most values are far beyond 64
      // bits. Shorter texts are left to the worked cases.
      const std::size_t digits = 6 + rng() % 55;
      for (std::size_t i = 0; i < digits; ++i)
        text += static_cast<char>('0' + rng() % 10);
      ASSERT_EQ(String_to_GFC(text.c_str()), gmp_residue(text, static_cast<uint32_t>(p))) << text;
    }
  }
}

TEST(GfcString, WorkedCases) {
  struct Case {
    int64_t p;
    const char* text;
    GFC expected;
  };
  // Negative multiples of the prime and "-0" must give 0, never p itself. 1000000 is 15 * 65521 +
  // 17185, hence the residue 17185.
  const Case cases[] = {
      {65521, "65522", 1},
      {65521, "-1", 65520},
      {65521, "1000000", 17185},
      {65521, "0", 0},
      {65521, "-0", 0},
      {65521, "-65521", 0},
      {65521, "000001000000", 17185},
      {65521, "   -1000000", 65521 - 17185},
      {7, "-14", 0},
      {7, "-15", 6},
      {7, "99999", 99999 % 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const qov::gfc::PrimeScope field(c.p);
    EXPECT_EQ(String_to_GFC(c.text), c.expected);
  }
}

TEST(GfcParse, ReadsOneDecimalReducedModuloThePrime) {
  set_module_GFC(65521);
  // The newline among the leading blanks moves the line count to 2, and reading stops on the first
  // character that is not a digit, leaving it unread.
  auto source = String_or_File::from_string(" \n 70000>rest");
  GFC a = 1;
  parse_raw_GFC(source, a, '<');
  EXPECT_EQ(a, 70000u - 65521u);
  EXPECT_STREQ(source.cursor, ">rest");
  EXPECT_EQ(source.line, 2u);

  auto long_text = String_or_File::from_string("123456789012345678901234567890;");
  parse_raw_GFC(long_text, a, '<');
  EXPECT_EQ(a, gmp_residue("123456789012345678901234567890", 65521));
  EXPECT_STREQ(long_text.cursor, ";");

  auto garbage = String_or_File::from_string("x12");
  // The value 5 shows that a is really overwritten: without a digit the reader stores 0 and
  // consumes nothing.
  a = 5;
  parse_raw_GFC(garbage, a, '<');
  EXPECT_EQ(a, 0u);
  EXPECT_STREQ(garbage.cursor, "x12");

  FILE* f = std::tmpfile();
  std::fputs("  65521 12", f);
  std::rewind(f);
  // The second read goes on where the first stopped and ends at the end of the file, with no
  // closing character.
  auto from_file = String_or_File::from_file(f);
  parse_raw_GFC(from_file, a, '(');
  EXPECT_EQ(a, 0u);
  parse_raw_GFC(from_file, a, '(');
  EXPECT_EQ(a, 12u);
  std::fclose(f);
}

TEST(GfcGolden, TextForms) {
  set_module_GFC(65521);
  qov::test::MemoryStream plain;
  fortran_pseudo_rational(Fortran_Print(plain.get()), 65520, 3) << ';';
  EXPECT_EQ(plain.text(), "65520;");
  qov::test::RedirectStream lisp_out(lisp_file);
  lisp(42);
  EXPECT_EQ(lisp_out.text(), "42");
  qov::test::RedirectStream log(log_output);
  GFC_handler();
  Wz_info_count_mult();
  EXPECT_EQ(log.text(), "Entier Z/65521Z codage classique \n");
}

TEST(GfcChannel, WordsByteForByte) {
  set_module_GFC(65521);
  // The bus writes into one end and the test reads raw bytes from the other, within a single
  // thread.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  BUS bus(fds[0]);
  out_domain_protocol_GFC(bus);
  out_domain_protocol_GFC(bus, 13);
  out_protocol_GFC(bus, 65520);
  out_GFC(bus, 258);
  // Flushing has to come before the read: words still held in the bus would leave this thread
  // blocked, waiting for itself.
  bus.flush();
  using qov::test::word;
  // Without an argument the domain message carries the current prime, otherwise the number given.
  // out_protocol_GFC puts the word 10 before its value, whereas out_GFC sends the bare value.
  const qov::test::Bytes expected =
      qov::test::cat({word(9), word(65521), word(9), word(13), word(10), word(65520), word(258)});
  qov::test::Bytes got(expected.size());
  std::size_t have = 0;
  // A stream socket may deliver fewer bytes than asked for, so reading goes on until the expected
  // length is there; a closed or failing socket ends the test.
  while (have < got.size()) {
    const ssize_t n = ::read(fds[1], got.data() + have, got.size() - have);
    ASSERT_GT(n, 0);
    have += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(got, expected);
  bus.kill();
  ::close(fds[1]);
}

TEST(GfcDeathTest, RefusedModuli) {
  struct Case {
    int64_t p;
    const char* message;
  };
  // The size check comes first, so 65535 and above get the bound's message even when composite.
  // 65534 is the largest value to reach the primality check, which also refuses 0, 1 and negative
  // numbers.
  const Case cases[] = {
      {65535, "Prime must be < 65535 !"},          {1 << 20, "Prime must be < 65535 !"},
      {65534, "The modulus 65534 is not a prime"}, {0, "The modulus 0 is not a prime"},
      {1, "The modulus 1 is not a prime"},         {-7, "The modulus -7 is not a prime"},
      {65517, "The modulus 65517 is not a prime"}, // 3 * 21839
      {4, "The modulus 4 is not a prime"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    // A refused modulus ends the process with code 3, so each case runs in a child. The log goes
    // to stderr there because that is the stream the message is matched against; the parent's
    // log_output stays as it was.
    EXPECT_EXIT(
        {
          log_output = stderr;
          set_module_GFC(c.p);
        },
        testing::ExitedWithCode(3), c.message);
  }
}

} // namespace
