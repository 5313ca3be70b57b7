// The printers' exact text for each operator, the TeX layout blocks, and the pretty printer's
// columns: its 60-column break, 1000-column flush, Stack columns and dropped columns.
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/printer.h"
#include "tests/runtime/runtime_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using qov::test::MemoryStream;
using qov::test::RedirectStream;

// A labelled call on a printer of type P and the exact text it must produce. The printer is passed
// by value, so write works on a copy that shares the stream opened by check_cases.
template <class P> struct Case {
  const char* label;
  std::function<void(P)> write;
  std::string expected;
};

/// A case for the printers without a stream of their own (Lisp, pretty).
struct GlobalCase {
  const char* label;
  std::function<void()> write;
  std::string expected;
};

template <class P> void check_cases(const std::vector<Case<P>>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new stream for each case keeps the text of one from showing up in the next.
    MemoryStream out;
    c.write(P{out.get()});
    EXPECT_EQ(out.text(), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Plain-text operators, shared by Fortran_Print, Kelpo_Print and Lib_Print

template <class P> class PlainTextPrinterGoldenTest : public ::testing::Test {};
using PlainTextPrinters = ::testing::Types<Fortran_Print, Kelpo_Print, Lib_Print>;
// Every TYPED_TEST of this suite runs once for each of the three printers, so a case added below
// must hold for all of them.
TYPED_TEST_SUITE(PlainTextPrinterGoldenTest, PlainTextPrinters);

TYPED_TEST(PlainTextPrinterGoldenTest, WritesIntegersCharactersAndStrings) {
  using P = TypeParam;
  // A variable of type const char* is needed to reach the string operator, because a bare nullptr
  // has a type of its own.
  const char* no_string = nullptr;
  // The extreme values show that each integer type keeps its own operator: UINT_MAX sent through
  // int would print -1. The long limits assume a 64-bit long. A char goes out as its byte, even
  // above 127, and not as a number.
  check_cases<P>({
      {"long 0", [](P p) { p << 0L; }, "0"},
      {"long min", [](P p) { p << LONG_MIN; }, "-9223372036854775808"},
      {"long max", [](P p) { p << LONG_MAX; }, "9223372036854775807"},
      {"unsigned long max", [](P p) { p << ULONG_MAX; }, "18446744073709551615"},
      {"unsigned int max", [](P p) { p << UINT_MAX; }, "4294967295"},
      {"int min", [](P p) { p << INT_MIN; }, "-2147483648"},
      {"int", [](P p) { p << 42; }, "42"},
      {"char", [](P p) { p << 'x'; }, "x"},
      {"newline char", [](P p) { p << '\n'; }, "\n"},
      {"byte above 127", [](P p) { p << '\xE9'; }, "\xE9"},
      {"string", [](P p) { p << "a b"; }, "a b"},
      {"empty string", [](P p) { p << ""; }, ""},
      {"null string", [=](P p) { p << no_string; }, ""},
      {"chain", [](P p) { p << "x" << 2 << ',' << 3u << '[' << -4L << ']'; }, "x2,3[-4]"},
  });
  // Later items choose their operator by the printer's static type. If one step answered another
  // printer type, the rest of the chain would print in that type's form.
  static_assert(std::is_same_v<decltype(std::declval<P>() << 1 << "a"), P>,
                "a chain keeps the printer's own type");
}

/// Bytes in the file behind a descriptor.
long file_size(int fd) {
  // The size comes from the kernel, so bytes still held in a stdio buffer do not count.
  // flushes_and_prints relies on this to tell pending text from flushed text.
  struct stat st {};
  EXPECT_EQ(::fstat(fd, &st), 0);
  return static_cast<long>(st.st_size);
}

/// Runs f with text pending in a fully buffered file and standard output sent to a file of its
/// own (gtest's capture would flush every stream): answers whether f flushed the pending file
/// (fflush(nullptr) would) and the bytes it wrote on standard output.
template <class F> std::pair<bool, long> flushes_and_prints(F f) {
  std::FILE* pending = std::tmpfile();
  std::FILE* out = std::tmpfile();
  EXPECT_TRUE(pending && out);
  // stdio goes on using this buffer until pending is closed, so it must live at least that long.
  // At 256 bytes it holds the 7 bytes of "pending" without spilling them into the file.
  static char buffer[256];
  std::setvbuf(pending, buffer, _IOFBF, sizeof buffer);
  std::fputs("pending", pending);
  // Empties standard output before its descriptor is switched, or text buffered earlier would land
  // in out and be counted as printed by f.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(::fileno(out), STDOUT_FILENO);
  f();
  // f knows nothing of this file, so a size other than 0 means that f flushed every open stream.
  // It must be read before fclose, which writes the text out anyway.
  const bool flushed = file_size(::fileno(pending)) != 0;
  // Text that f left in the buffer of standard output has to go out while the descriptor still
  // points at the temporary file, or it would be missed in the count and appear on the real
  // output.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  const long printed = file_size(::fileno(out));
  std::fclose(pending);
  std::fclose(out);
  return {flushed, printed};
}

TYPED_TEST(PlainTextPrinterGoldenTest, NullStreamDropsWritesAndFlushes) {
  const auto [flushed, printed] = flushes_and_prints([] {
    // The cast picks the stream constructor, since Fortran_Print can also be built from a file
    // name and a bare nullptr would fit both.
    TypeParam p{static_cast<std::FILE*>(nullptr)};
    p << 1 << 'c' << "text" << 2UL;
    // fflush(nullptr) flushes every open output stream, so a null printer must not simply pass its
    // pointer on.
    p.flush();
  });
  EXPECT_FALSE(flushed) << "a null printer's flush reached the other streams";
  EXPECT_EQ(printed, 0);
}

// Only the plain-text and Kelpo printers print floating values and layout codes.
template <class P, class T>
concept Printable = requires(P p, T v) {
  // Only asks whether the expression compiles; nothing is printed. The assertions below use it to
  // make sure that a double is refused by Lib_Print instead of being silently cut to an integer,
  // 3.5 to 3.
  p << v;
};
static_assert(!Printable<Lib_Print, double>);
static_assert(!Printable<Lib_Print, Special_Char>);
static_assert(Printable<Kelpo_Print, Special_Char>);

template <class P> class FortranPrinterGoldenTest : public ::testing::Test {};
using FortranPrinters = ::testing::Types<Fortran_Print, Kelpo_Print>;
TYPED_TEST_SUITE(FortranPrinterGoldenTest, FortranPrinters);

TYPED_TEST(FortranPrinterGoldenTest, WritesFloatingValuesLayoutCodesAndRawForms) {
  using P = TypeParam;
  // raw writes the word as it lies in memory, so the expected bytes are copied from the same
  // value. On a little-endian machine they are 04 03 02 01.
  const std::uint32_t word = 0x01020304u;
  std::string word_bytes(4, '\0');
  std::memcpy(word_bytes.data(), &word, 4);
  // A double gets 16 decimals and a long double 10. 16777217 is 2^24 + 1, the first whole number
  // that a float cannot hold, so it would come out as 16777216 if the value passed through single
  // precision. Without a name, var_index prints the index alone.
  check_cases<P>({
      {"double", [](P p) { p << 3.5; }, "3.5000000000000000"},
      {"double keeps double precision", [](P p) { p << 16777217.0; }, "16777217.0000000000000000"},
      {"negative double", [](P p) { p << -0.25; }, "-0.2500000000000000"},
      {"long double", [](P p) { p << 3.5L; }, "3.5000000000"},
      {"math mode", [](P p) { p << Special_Char::math_mode; }, ""},
      {"arrow", [](P p) { p << Special_Char::arrow; }, " <- "},
      {"paragraph", [](P p) { p << Special_Char::paragraph; }, "\n\n "},
      {"product", [](P p) { p << Special_Char::product; }, "*"},
      {"thin space", [](P p) { p << Special_Char::thin_space; }, " "},
      {"var_index", [](P p) { var_index(p, "x", 12) << '!'; }, "x12!"},
      {"var_index without a name", [](P p) { var_index(p, nullptr, 3); }, "3"},
      {"hexa", [](P p) { hexa(p, reinterpret_cast<const void*>(0x1f2eUL)); }, "1f2e"},
      {"hexa of null", [](P p) { hexa(p, nullptr); }, "0"},
      {"raw", [=](P p) { raw(p, word); }, word_bytes},
  });
}

// Printers of some later item in both forms, as the polynomial printers have them.
struct Item {};
// Chosen by the static type of the printer on the left, so the word printed shows which form the
// chain was in when it reached the item.
Fortran_Print operator<<(Fortran_Print p, Item) {
  return p << "fortran";
}
Kelpo_Print operator<<(Kelpo_Print p, Item) {
  return p << "kelpo";
}

TEST(KelpoPrinterGolden, ChainKeepsTheKelpoFormOfLaterItems) {
  MemoryStream kelpo_out, fortran_out;
  // The items stand after an integer, a string and a double, so each of those operators must hand
  // on a Kelpo_Print. One that answered a Fortran_Print would turn the next item into "fortran".
  Kelpo_Print{kelpo_out.get()} << '{' << 3 << Item{} << "," << 2.5 << Item{} << '}';
  Fortran_Print{fortran_out.get()} << '{' << 3 << Item{} << '}';
  EXPECT_EQ(kelpo_out.text(), "{3kelpo,2.5000000000000000kelpo}");
  EXPECT_EQ(fortran_out.text(), "{3fortran}");
}

TEST(FortranPrinter, OpensANamedFileThatStaysOpen) {
  const qov::test::TempDir dir;
  const std::string path = dir.path() + "/out.txt";
  Fortran_Print p{path.c_str()};
  ASSERT_NE(p.stream, nullptr);
  p << "[x" << 1 << "]";
  // The file is read back by its name, so the text must have left the stdio buffer first.
  p.flush();
  EXPECT_EQ(qov::test::read_file(path), "[x1]");
  p << '\n'; // still open after the flush
  // The test closes the stream itself, and fermer answers 0 when the close succeeds. The copies of
  // the printer made along the chain must not have closed it before.
  EXPECT_EQ(fermer(p.stream), 0);
  EXPECT_EQ(qov::test::read_file(path), "[x1]\n");

  // The name "-" stands for standard output, so no file is opened and there is nothing to close.
  EXPECT_EQ(Fortran_Print{"-"}.stream, stdout);
}

TEST(PrinterDeathTest, UnopenableFileIsFatal) {
  // The directory does not exist, so the open fails and the constructor itself ends the child
  // process with the fatal status 3. The pattern has no anchors, so other text may surround the
  // message.
  EXPECT_EXIT(
      {
        human_user = 0;
        log_output = stderr;
        Fortran_Print p{"/nonexistent-dir/qov/out.txt"};
        p << 1;
      },
      ::testing::ExitedWithCode(3), "Fichier /nonexistent-dir/qov/out.txt non ouvrable");
}

TEST(GlobalPrinters, AreBuiltAtLoadOnTheirStreams) {
  // Compares the stream pointers held by the global printers and writes nothing.
  EXPECT_EQ(Fortran.stream, axiom_output);
  EXPECT_EQ(Kelpo.stream, axiom_output);
  EXPECT_EQ(Tex.stream, stdout);
  EXPECT_EQ(Lib.stream, nullptr);
  // Lib is null until a peer connects: what is written to it goes nowhere.
  const auto [flushed, printed] = flushes_and_prints([] {
    Lib << "% nothing" << 1 << '\n';
    Lib.flush();
  });
  EXPECT_FALSE(flushed);
  EXPECT_EQ(printed, 0);
}

// ---------------------------------------------------------------------------------------------
// TeX

TEST(TexPrinterGolden, WritesEachValueAndTheLayoutBlocks) {
  using P = Tex_Print;
  const char* no_string = nullptr;
  // Both floating types pass through single precision, so 16777217 prints as 16777216.000000. The
  // newline character becomes a TeX line break, while a newline inside a string goes out as it is.
  // Each math_mode code writes one dollar sign, so it takes a pair to enclose the formula.
  // var_index brings its own dollar signs and a blank on either side.
  check_cases<P>({
      {"long", [](P p) { p << -7L; }, "-7"},
      {"long double", [](P p) { p << 3.5L; }, "3.500000"},
      {"double", [](P p) { p << 3.5; }, "3.500000"},
      {"double in single precision", [](P p) { p << 16777217.0; }, "16777216.000000"},
      {"long double in single precision", [](P p) { p << 0.1L; }, "0.100000"},
      {"unsigned int", [](P p) { p << UINT_MAX; }, "4294967295"},
      {"int", [](P p) { p << INT_MIN; }, "-2147483648"},
      {"char", [](P p) { p << 'a'; }, "a"},
      {"newline is a TeX line break", [](P p) { p << 'a' << '\n'
                                                  << 'b'; }, "a \\\\\nb"},
      {"newline inside a string stays", [](P p) { p << "a\nb"; }, "a\nb"},
      {"string", [](P p) { p << "x^{2}"; }, "x^{2}"},
      {"null string", [=](P p) { p << no_string; }, ""},
      {"math mode", [](P p) { p << Special_Char::math_mode << "x" << Special_Char::math_mode; },
       "$x$"},
      {"arrow", [](P p) { p << Special_Char::arrow; }, " $\\leftarrow$ "},
      {"paragraph", [](P p) { p << Special_Char::paragraph; },
       "\n\n\\vspace*{5mm}\n\n\\noindent \\,"},
      {"product", [](P p) { p << Special_Char::product; }, "\\,"},
      {"thin space", [](P p) { p << Special_Char::thin_space; }, "\\,"},
      {"var_index", [](P p) { var_index(p, "x", 2) << '.'; }, " $x_{2}$ ."},
  });
}

// ---------------------------------------------------------------------------------------------
// Lisp

TEST(LispPrinterGolden, WritesEachValueToTheLispFile) {
  const char* no_string = nullptr;
  // lisp_Boolean takes an integer flag and prints "true" for 1 alone: both 0 and 2 give "false".
  // The long double goes through single precision, as in the TeX printer.
  const std::vector<GlobalCase> cases = {
      {"float", [] { Lisp << 3.5f; }, "3.500000"},
      {"long double", [] { Lisp << 0.1L; }, "0.100000"},
      {"long double in single precision", [] { Lisp << 16777217.0L; }, "16777216.000000"},
      {"long", [] { Lisp << LONG_MIN; }, "-9223372036854775808"},
      {"unsigned int", [] { Lisp << UINT_MAX; }, "4294967295"},
      {"int", [] { Lisp << -2; }, "-2"},
      {"char", [] { Lisp << '('; }, "("},
      {"string", [] { Lisp << "NIL"; }, "NIL"},
      {"null string", [=] { Lisp << no_string; }, ""},
      {"chain", [] { Lisp << "#(" << 3 << ' ' << 1L << ")"; }, "#(3 1)"},
      {"lisp_long", [] { lisp_long(-9); }, "-9"},
      {"lisp_Boolean 1", [] { lisp_Boolean(1); }, "true"},
      {"lisp_Boolean 2", [] { lisp_Boolean(2); }, "false"},
      {"lisp_Boolean 0", [] { lisp_Boolean(0); }, "false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Lisp is a global printer that follows lisp_file, so the cases redirect that variable. The
    // redirection is made anew for each case, which keeps their texts apart.
    RedirectStream lisp(lisp_file);
    c.write();
    Lisp.flush();
    EXPECT_EQ(lisp.text(), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Pretty printer

/// The three lines of one printed block, top line first.
std::string block(const std::string& top, const std::string& base, const std::string& bottom) {
  return top + "\n" + base + "\n" + bottom + "\n";
}
/// A block of text on the base line alone.
std::string base_block(const std::string& base) {
  // The exponent and index lines are padded with blanks to the full width, so base_block("ab") has
  // two blanks above and two below, not empty lines.
  const std::string blanks(base.size(), ' ');
  return block(blanks, base, blanks);
}

class PrettyPrinterTest : public ::testing::Test {
protected:
  // The pending columns are global state, so they are dropped before each test and again after it.
  // Otherwise text left by one test would open the first block of the next.
  void SetUp() override { init_pretty(); }
  void TearDown() override { init_pretty(); }
  /// Runs write, flushes the pretty printer and answers what reached the log stream.
  std::string printed(const std::function<void()>& write) {
    RedirectStream log(log_output);
    write();
    // Most cases write far fewer columns than a break needs, so their text reaches the log only
    // through this flush. A test that expects several blocks gets its last one here.
    Pretty.flush();
    return log.text();
  }
};

TEST_F(PrettyPrinterTest, WritesEachValueInColumns) {
  const char* no_string = nullptr;
  // + raises its operand and - lowers it. The parentheses are needed because both bind tighter
  // than <<. Each character takes a column of its own: the monomial uses 3 for "3*x", 1 for the
  // raised 2, 2 for "*y", 2 for the raised 10 and 1 for the lowered k, 9 in all on each line. A
  // flag of 2 is true once cast to bool, but pretty_Boolean prints "true" for 1 only.
  const std::vector<GlobalCase> cases = {
      {"char", [] { Pretty << 'x'; }, base_block("x")},
      {"string", [] { Pretty << "ab"; }, base_block("ab")},
      {"null string", [=] { Pretty << no_string; }, ""},
      {"bool", [] { Pretty << true << ' ' << false; }, base_block("true false")},
      {"flag 2 as a bool", [] { Pretty << static_cast<bool>(2); }, base_block("true")},
      {"pretty_Boolean 1", [] { pretty_Boolean(1); }, base_block("true")},
      {"pretty_Boolean 2", [] { pretty_Boolean(2); }, base_block("false")},
      {"unsigned long", [] { Pretty << ULONG_MAX; }, base_block("18446744073709551615")},
      {"unsigned int", [] { Pretty << 7u; }, base_block("7")},
      {"long", [] { Pretty << -5L; }, base_block("-5")},
      {"int", [] { Pretty << INT_MIN; }, base_block("-2147483648")},
      {"long double", [] { Pretty << 3.5L; }, base_block("3.500000")},
      {"long double in single precision", [] { Pretty << 16777217.0L; },
       base_block("16777216.000000")},
      {"pretty_long", [] { pretty_long(-8); }, base_block("-8")},
      {"exponent string", [] { (Pretty << 'x') + "2"; }, block(" 2", "x ", "  ")},
      {"exponent int", [] { (Pretty << 'y') + 12; }, block(" 12", "y  ", "   ")},
      {"subscript string", [] { (Pretty << 'x') - "i"; }, block("  ", "x ", " i")},
      {"subscript int", [] { (Pretty << 'x') - 3; }, block("  ", "x ", " 3")},
      {"null exponent string", [=] { (Pretty << 'x') + no_string - no_string; }, base_block("x")},
      {"pretty_sup_print and pretty_inf_print",
       [] {
         pretty_sup_print("2");
         pretty_inf_print("3");
       },
       block("2 ", "  ", " 3")},
      {"pretty_exp 1 is a blank",
       [] {
         Pretty << 'x';
         pretty_exp(1);
       },
       base_block("x ")},
      {"pretty_exp 3 is raised",
       [] {
         Pretty << 'x';
         pretty_exp(3);
       },
       block(" 3", "x ", "  ")},
      {"monomial",
       [] {
         (((Pretty << "3*x") + "2"
           << "*y") +
          "10") -
             "k";
       },
       block("   2  10 ", "3*x *y   ", "        k")},
      {"stack", [] { Pretty << make_stack('_', '|', '-') << 'a'; }, block("_ ", "|a", "- ")},
      {"newline ends a block", [] { Pretty << "ab\ncd"; }, base_block("ab") + base_block("cd")},
      {"newline with nothing pending", [] { Pretty << '\n'
                                                   << "\n\n"; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(printed(c.write), c.expected);
  }
}

TEST_F(PrettyPrinterTest, BreaksBeforeSignsCommasAndBracketsAfterSixtyColumns) {
  const std::string sixty(60, 'a');
  for (const char c : std::string("+,-[]")) {
    SCOPED_TRACE(std::string("break character ") + c);
    // With 60 columns pending, the break character ends the block and opens the next one. In the
    // second check the pointer is advanced before <<, so 59 columns are pending and all 61 stay in
    // one block. The braces in std::string{c, 'b'} make a string of those two characters;
    // parentheses would take c as a repeat count.
    EXPECT_EQ(printed([&] { Pretty << sixty.c_str() << c << 'b'; }),
              base_block(sixty) + base_block(std::string{c, 'b'}));
    // One column fewer pending: no break.
    EXPECT_EQ(printed([&] { Pretty << sixty.c_str() + 1 << c << 'b'; }),
              base_block(sixty.substr(1) + c + 'b'));
  }
  // Other characters continue the block.
  EXPECT_EQ(printed([&] { Pretty << sixty.c_str() << "xyz" << '+'; }),
            base_block(sixty + "xyz") + base_block("+"));
  // The rule holds on the exponent line too.
  EXPECT_EQ(printed([&] { (Pretty << sixty.c_str()) + "-1"; }),
            base_block(sixty) + block("-1", "  ", "  "));
  // A number's own minus sign breaks like any other.
  EXPECT_EQ(printed([&] { Pretty << sixty.c_str() << -5; }), base_block(sixty) + base_block("-5"));
}

TEST_F(PrettyPrinterTest, FlushesEveryThousandColumns) {
  const std::string a(2500, 'a');
  // The letter a is no break character, so only the width limit acts. The 1001st and 2001st
  // characters each push out a full block, and the remaining 500 columns come from the final
  // flush.
  EXPECT_EQ(printed([&] { Pretty << a.c_str(); }), base_block(a.substr(0, 1000)) +
                                                       base_block(a.substr(0, 1000)) +
                                                       base_block(a.substr(0, 500)));
  // Exactly 1000 columns stay pending until the next character.
  EXPECT_EQ(printed([&] { Pretty << a.substr(0, 1000).c_str(); }), base_block(a.substr(0, 1000)));
}

TEST_F(PrettyPrinterTest, StackColumnsIgnoreBreakCharacters) {
  const std::string sixty(60, 'a');
  const Stack pluses = make_stack('+', '+', '+');
  // The same 60 columns followed by a plain '+' would break. A stack is put in whole as column 61
  // of the same block, with its three characters one above the other.
  EXPECT_EQ(printed([&] { Pretty << sixty.c_str() << pluses; }),
            block(std::string(60, ' ') + "+", sixty + "+", std::string(60, ' ') + "+"));
  // ... but not the 1000-column flush.
  const std::string thousand(1000, 'a');
  // The stack would be column 1001, so the full block goes out first and the stack stands alone in
  // the next one.
  EXPECT_EQ(printed([&] { Pretty << thousand.c_str() << pluses; }),
            base_block(thousand) + block("+", "+", "+"));
  // The characters are packed from the lowest byte up: the top one 0x5F, the base one 0x7C, the
  // bottom one 0x2D.
  static_assert(static_cast<std::uint32_t>(make_stack('_', '|', '-')) == 0x2D7C5Fu);
}

TEST_F(PrettyPrinterTest, EmptyFlushPrintsNothing) {
  EXPECT_EQ(printed([] {}), "");
  // The first flush must leave nothing pending, or the second one would print "ab" again.
  EXPECT_EQ(printed([] {
              Pretty << "ab";
              Pretty.flush();
              Pretty.flush();
            }),
            base_block("ab"));
}

TEST_F(PrettyPrinterTest, InitPrettyDropsPendingColumns) {
  EXPECT_EQ(printed([] {
              (Pretty << "abc") + "2";
              // Four columns are pending here, three letters and the raised 2. They are thrown
              // away without being printed, so only the d written afterwards reaches the log.
              init_pretty();
              Pretty << 'd';
            }),
            base_block("d"));
  // printed has just flushed the d, so no column is pending any more.
  EXPECT_EQ(cur_loc, 0);
}

TEST_F(PrettyPrinterTest, LinesAlwaysHaveEqualLength) {
  // A mixed run across both break rules: every printed block has three lines of one length.
  const std::string out = printed([] {
    // The width of one round grows with the digits of i: 7 columns for i = 7, 11 for i = 123. The
    // breaks therefore fall at varying places, with raised, lowered and stacked columns close to
    // them.
    for (int i = 0; i < 400; ++i) {
      ((Pretty << i << "*x") + i) - "j";
      Pretty << (i % 3 ? "+" : ",") << make_stack('^', 'v', '_');
    }
  });
  std::istringstream lines(out);
  std::string top, base, bottom;
  int blocks = 0;
  // Takes the log three lines at a time, which keeps top, base and bottom in step only if every
  // block prints exactly three lines.
  while (std::getline(lines, top) && std::getline(lines, base) && std::getline(lines, bottom)) {
    ++blocks;
    EXPECT_EQ(top.size(), base.size());
    EXPECT_EQ(base.size(), bottom.size());
    EXPECT_LE(base.size(), 1000u);
  }
  // Without this the test would also pass on empty output, because the loop would never run its
  // checks.
  EXPECT_GT(blocks, 1);
}

} // namespace
