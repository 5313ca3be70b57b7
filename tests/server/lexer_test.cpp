// The token reader of both builds over both kinds of source: a table of inputs and the tokens,
// line counts and warnings they give; the header texts it keeps (memo_header, record_comment);
// the bounded reads and the other fatal ends, each in a child process with its exact message.
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "runtime/log.h"
#include "server/lexer.h"
#include "tests/server/server_test_util.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

using qov::test::ChildRun;
using qov::test::run_in_child;

/// Working primes of the integer build in these tests: two, so that a coefficient is a vector.
constexpr uint32_t kPrimes = 2;

template <class Names> void set_up_domain() {
  if constexpr (Names::Traits::kPrimeField)
    init_GFC();
  else
    set_VGF(kPrimes);
}

/// A coefficient as the tables write it: the common value of its residues, else "<r0,r1,...>".
template <class Names> std::string coef_text(const typename Names::Coef& c) {
  if constexpr (Names::Traits::kPrimeField) {
    return std::to_string(c);
  } else {
    const auto r = qov::vgf::residues(c);
    bool same = true;
    for (auto x : r)
      same = same && x == r[0];
    if (same)
      return std::to_string(r[0]);
    std::string s = "<";
    for (std::size_t i = 0; i < r.size(); ++i)
      s += (i ? "," : "") + std::to_string(r[i]);
    return s + ">";
  }
}

/// The tokens of a source up to its end, one word each, then "| line N"; item: those of the
/// polynomial reader (get_item_token); list: those of the list reader looking for a list after
/// the input (get_list_token), a header command as "H:name@line".
template <class Names>
std::string tokens(String_or_File& src, Boolean define, bool item = false, bool list = false) {
  using Lexer = qov::server::Lexer<typename Names::Traits>;
  std::vector<unsigned long> primes(qov::server::kMaxModulusPrimes);
  std::string out;
  for (;;) {
    unsigned index = 0;
    unsigned exponent = 0;
    typename Names::Coef coef{};
    std::string command;
    const int t = item   ? Lexer::get_item_token(src, index, exponent, coef, primes.data())
                  : list ? Lexer::get_list_token(src, index, exponent, coef, primes.data(), command)
                         : Names::get_token(src, index, exponent, coef, define, 0, primes.data());
    if (t == -1)
      break;
    switch (t) {
    case qov::server::kHeaderCommandToken:
      out += "H:" + command + "@" + std::to_string(src.line);
      break;
    case 'v':
      out += "v" + std::to_string(index) + "^" + std::to_string(exponent);
      break;
    case 'e':
      out += "e" + std::to_string(exponent);
      break;
    case 'n':
    case 'i':
      out += static_cast<char>(t) + coef_text<Names>(coef);
      break;
    case 'm':
      if (index == qov::server::kModulusList) {
        out += "m<";
        for (unsigned i = 0; i < exponent; ++i)
          out += (i ? "," : "") + std::to_string(primes[i]);
        out += ">";
      } else {
        out += "m" + std::to_string(index);
      }
      break;
    case '+':
    case '-':
    case ',':
    case '[':
    case ']':
    case '(':
    case ')':
    case '*':
      out += static_cast<char>(t);
      break;
    default:
      out += std::string("A:") + static_cast<char>(t);
    }
    out += " ";
  }
  return out + "| line " + std::to_string(src.line);
}

/// A source of the text: an in-memory string, or a stream over a temporary file.
struct Source {
  Source(const std::string& text, bool stream) : text_(text) {
    if (stream) {
      file_ = std::tmpfile();
      std::fwrite(text.data(), 1, text.size(), file_);
      std::rewind(file_);
      src = String_or_File::from_file(file_);
    } else {
      src = String_or_File::from_string(text_.c_str());
    }
  }
  ~Source() {
    if (file_ != nullptr)
      std::fclose(file_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  String_or_File src;

private:
  std::string text_;
  std::FILE* file_ = nullptr;
};

template <class Names> void reset_state() {
  auto& s = Names::state();
  s.registry = {};
  s.parser = {};
  Names::Traits::extra_vars() = 0;
  Names::Traits::extra_end_vars() = 0;
}

struct TokenCase {
  const char* input;
  const char* tokens;
  const char* log = "";
  bool int_only = false; ///< a modulus that only the integer build's bound admits
};

const TokenCase kTokenCases[] = {
    {"[x^2-1, x+y]", "[ v0^2 - n1 , v1^1 + v2^1 ] | line 1"},
    // A number right before a name, or with a '*' between, gives the same tokens.
    {"2x 2*x", "n2 v0^1 n2 v1^1 | line 1"},
    {"x^3 x**3 x ^ 3", "v0^3 v1^3 v2^1 e3 | line 1"},
    {"x*y", "v0^1 v1^1 | line 1"},
    // A minus sign, a blank and a minus sign are two signs; two in a row start a comment.
    {"- -x", "- - v0^1 | line 1"},
    {"x --comment - x\ny", "v0^1 v1^1 | line 2"},
    // Parentheses are skipped: an exponent after ')' is an exponent token of its own.
    {"(x+1)^2", "v0^1 + n1 e2 | line 1"},
    {"/2 / 3", "i2 i0 n3 | line 1"},
    // Exponents saturate at 2^32 - 1 (a negative one too); '^' without digits keeps 1.
    {"x^99999999999 y^-3 z^ +", "v0^4294967295 v1^4294967295 v2^1 + | line 1"},
    {"x** -y ^+2", "v0^1 - v1^1 e2 | line 1"},
    {"e**", "v0^1 | line 1"},
    {"**7 *", "e7 | line 1"},
    // Only newlines count lines; blanks, tabs, carriage returns, vertical tabs and form feeds do
    // not, and the last two are blanks like the others.
    {" \t\r\n\n  x ", "v0^1 | line 3"},
    {"x\v\fy\f\n\vz \f\v", "v0^1 v1^1 v2^1 | line 2"},
    {"%a_1b x9", "v0^1 v1^1 | line 1"},
    {"007", "n7 | line 1"},
    {"#list #begin #change #pretend #homog #display #save #fglm #decomp_step1 #Map",
     "A:b A:b A:c A:p A:h A:d A:s A:f A:l A:M | line 1"},
    {"#foo x", "v0^1 | line 1", "#C Warning: Unknown fn #foo (ignored)\n"},
    {"# x", "v0^1 | line 1", "#C Warning: Unknown fn # (ignored)\n"},
    {"x @ y", "v0^1 v1^1 | line 1", "#C Warning: Unknown char |@| (64)\n"},
    {"#properties [GB, Dexp]\nx", "v0^1 | line 2"},
    {"#properties [GB]", "| line 1"},
    {"#vars [x, y]", "[ v0^1 , v1^1 ] | line 1"},
    {"#modulo 65521", "m65521 | line 1"},
    {"#modulo 4294967294", "m4294967294 | line 1", "", true},
    {"#modulo 65534", "m65534 | line 1"},
    // Digits that a name does not run into are the modulus.
    {"#coeffring modulo 7]", "m7 ] | line 1"},
    {"#modulo 7 x^2", "m7 v0^2 | line 1"},
    {"#coeffring modulo\n 7 x", "m7 v0^1 | line 2"},
    {"#coeffring\nmodulo 7", "m7 | line 2"},
    {"#coeffring\f\vmodulo\v\f7 #modulo\f7 #modulo\v<5\f7>", "m7 m7 m<5,7> | line 1"},
    {"#modulo <5 7\n 11> x", "m<5,7,11> v0^1 | line 2"},
    {"#modulo <>", "m<> | line 1"},
    {"#coeffring integer x #coeffring rational", "v0^1 | line 1"},
    {"#coeffring foo", "| line 1", "#C Warning: Unknow sub command foo of coeffring\n"},
    {"#modulo x", "v0^1 | line 1",
     "Syntax #modulo number or #modulo <p1 p2 ...>\n#C Warning: Unknown fn #modulo (ignored)\n"},
    // Without -pipe a comment is not echoed; it counts its line.
    {"#C a comment\nx", "v0^1 | line 2"},
    {"#comment\n#C\nx", "v0^1 | line 3"},
    {"#points <a\nb> x", "v0^1 | line 1"},
};

template <class Names> class ServerLexer : public ::testing::Test {};
using Builds = ::testing::Types<qov::test::IntNames, qov::test::ModpNames>;
TYPED_TEST_SUITE(ServerLexer, Builds);

/// The text with every newline written as a CRLF line end.
std::string crlf(const std::string& text) {
  std::string out;
  for (const char c : text)
    out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

/// How expect_tokens reads its cases: as the header does, the same in the CRLF form of each
/// input too, or as the list reader looks for a list after the input (which keeps no header
/// text).
enum class Reading { header, both_line_ends, list };

/// Reads each case's input from a stream or a string source, in a child, and expects its tokens
/// and its log; a case the build does not admit is left out.
template <class Names>
void expect_tokens(std::span<const TokenCase> cases, Reading reading = Reading::header) {
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "stream source" : "string source");
    const ChildRun run = run_in_child([&] {
      set_up_domain<Names>();
      std::string report;
      for (const TokenCase& c : cases) {
        if (c.int_only && Names::Traits::kPrimeField)
          continue;
        std::vector<std::string> texts = {c.input};
        if (reading == Reading::both_line_ends)
          texts.push_back(crlf(c.input));
        for (const std::string& text : texts) {
          reset_state<Names>();
          qov::test::RedirectStream log(log_output);
          Source source(text, stream);
          const std::string got = tokens<Names>(source.src, 1, false, reading == Reading::list);
          const std::string written = log.text();
          const std::size_t kept = Names::state().parser.header_length;
          if (got != c.tokens || written != c.log || (reading == Reading::list && kept != 0))
            report += "[" + text + "] gave [" + got + "] and log [" + written + "]\n";
        }
      }
      return report;
    });
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.report, "");
  }
}

TYPED_TEST(ServerLexer, TokenTableOverBothSourceKinds) {
  expect_tokens<TypeParam>(kTokenCases);
}

// The polynomial reader's tokens: '(' and ')' and every single '*' come back, the one after a
// name too, so that the reader sees what follows it; "**" after a name is still its exponent.
TYPED_TEST(ServerLexer, ItemTokensGiveBackParenthesesAndStars) {
  struct Case {
    const char* input;
    const char* tokens;
  };
  const Case cases[] = {
      {"x*y", "v0^1 * v1^1 | line 1"},
      {"x*-y", "v0^1 * - v1^1 | line 1"},
      {"x**2*y x^2*y", "v0^2 * v1^1 v0^2 * v1^1 | line 1"},
      {"2*(x)*", "n2 * ( v0^1 ) * | line 1"},
      {"x*", "v0^1 * | line 1"},
      {"x *\n-y", "v0^1 * - v1^1 | line 2"},
      {"x* *y", "v0^1 * * v1^1 | line 1"},
      // A name's exponent may follow its mark after blanks or a newline, or a '+'.
      {"x^ 2 y**\n3*x x^+2", "v0^2 v1^3 * v0^1 v0^2 | line 2"},
      // Vertical tabs and form feeds are blanks here too.
      {"x\v*\fy\f\n\v-\fx^\v2\f,\v", "v0^1 * v1^1 - v0^2 , | line 2"},
  };
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "stream source" : "string source");
    const ChildRun run = run_in_child([&] {
      set_up_domain<TypeParam>();
      reset_state<TypeParam>();
      Source names("x y", false);
      (void)tokens<TypeParam>(names.src, 1);
      std::string report;
      for (const Case& c : cases) {
        Source source(c.input, stream);
        const std::string got = tokens<TypeParam>(source.src, 0, true);
        if (got != c.tokens)
          report += std::string("[") + c.input + "] gave [" + got + "]\n";
      }
      return report;
    });
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.report, "");
  }
}

TYPED_TEST(ServerLexer, AnUnknownKindReadsAsEndOfInput) {
  const ChildRun run = run_in_child([] {
    String_or_File src = String_or_File::from_string("x + 1");
    src.kind = 2;
    return tokens<TypeParam>(src, 1);
  });
  EXPECT_EQ(run.report, "| line 1");
}

TYPED_TEST(ServerLexer, PointsTextsGoToTheHeaderVerbatim) {
  const ChildRun run = run_in_child([] {
    Source s("#points <a\nb> x #points<c>", false);
    const std::string t = tokens<TypeParam>(s.src, 1);
    return t + " " + TypeParam::state().parser.memo_header;
  });
  // The blank after the command name is part of the text.
  EXPECT_EQ(run.report, "v0^1 | line 1 \n#points  <a\nb>\n\n#points <c>\n");
}

TYPED_TEST(ServerLexer, CommentsAreEchoedOrRecordedAsTheOutputOptionsSay) {
  struct Case {
    int pipe, vennel, kronecker, check1;
    const char* log;
    const char* recorded;
  };
  const Case cases[] = {
      {0, 0, 0, 0, "", ""},
      {1, 0, 0, 0, "#C hi\n#comment yes\n", ""},
      {1, 0, 1, 0, "//  hi\n//  yes\n", ""},
      {1, 0, 0, 1, "// // ", ""},
      {1, 0, 1, 1, "// // ", ""},
      {1, 1, 0, 0, "", " hi\n yes\n"},
  };
  for (const Case& c : cases) {
    const ChildRun run = run_in_child([&] {
      want_pipe = c.pipe;
      want_vennel_output = c.vennel;
      want_kronecker_output = c.kronecker;
      want_magma1_output = c.check1;
      Source s("#C hi\n#comment yes\nx", false);
      const std::string t = tokens<TypeParam>(s.src, 1);
      return t + "|" + TypeParam::record_comment(-1);
    });
    SCOPED_TRACE(c.log);
    EXPECT_EQ(run.out, c.log);
    EXPECT_EQ(run.report, std::string("v0^1 | line 3|") + c.recorded);
  }
}

TYPED_TEST(ServerLexer, ReadCommandOpensItsChannel) {
  const ChildRun run = run_in_child([] {
    Source s("#read /dev/null x", false);
    const std::string t = tokens<TypeParam>(s.src, 1);
    qov::rt::NamedReader* reader = TypeParam::state().parser.read_from_txt;
    const BUS* bus = reader != nullptr ? reader->bus() : nullptr;
    return t + (bus != nullptr && bus->valid != 0 ? " open" : " not open");
  });
  EXPECT_EQ(run.report, "A:r v0^1 | line 1 open");
}

TYPED_TEST(ServerLexer, DenominatorsInvertAndZeroIsNotInversible) {
  const ChildRun run = run_in_child([] {
    set_up_domain<TypeParam>();
    Source s("/2 2", false);
    std::vector<unsigned long> primes(qov::server::kMaxModulusPrimes);
    unsigned index = 0;
    unsigned exponent = 0;
    typename TypeParam::Coef half{};
    typename TypeParam::Coef two{};
    (void)TypeParam::get_token(s.src, index, exponent, half, 1, 0, primes.data());
    (void)TypeParam::get_token(s.src, index, exponent, two, 1, 0, primes.data());
    half = TypeParam::Traits::inverse(half);
    std::string r;
    if constexpr (TypeParam::Traits::kPrimeField) {
      r = std::to_string(qov::gfc::mul(half, two));
    } else {
      const auto h = qov::vgf::residues(half);
      const auto t = qov::vgf::residues(two);
      const auto p = qov::vgf::primes();
      for (std::size_t i = 0; i < p.size(); ++i)
        r += std::to_string(qov::vgf::mul_mod(h[i], t[i], p[i])) + " ";
    }
    return r;
  });
  EXPECT_EQ(run.report, TypeParam::Traits::kPrimeField ? "1" : "1 1 ");
  for (const char* text : {"/0", "/", "/ 5"}) {
    SCOPED_TRACE(text);
    const ChildRun zero = run_in_child([&] {
      set_up_domain<TypeParam>();
      Source s(text, false);
      std::vector<unsigned long> primes(qov::server::kMaxModulusPrimes);
      unsigned index = 0;
      unsigned exponent = 0;
      typename TypeParam::Coef d{};
      (void)TypeParam::get_token(s.src, index, exponent, d, 1, 0, primes.data());
      (void)TypeParam::Traits::inverse(d);
      return std::string("inverted");
    });
    EXPECT_EQ(zero.status, 3);
    // The first prime whose residue is zero: the first working prime.
    EXPECT_EQ(zero.out, TypeParam::Traits::kPrimeField
                            ? "#error (fatal): not inversible for p=65521\n"
                            : "#error (fatal): not inversible for p=4294967279\n");
  }
}

TEST(ServerLexerInt, RawCoefficientsReadOneResiduePerPrime) {
  const ChildRun run = run_in_child([] {
    set_up_domain<qov::test::IntNames>();
    Source s("<3 4> x", false);
    return tokens<qov::test::IntNames>(s.src, 1);
  });
  EXPECT_EQ(run.report, "n<3,4> v0^1 | line 1");
}

TEST(ServerLexerModp, RawCoefficientsReadOneResidue) {
  const ChildRun run = run_in_child([] {
    set_up_domain<qov::test::ModpNames>();
    Source s("<65523> x", false);
    return tokens<qov::test::ModpNames>(s.src, 1);
  });
  EXPECT_EQ(run.report, "n2 v0^1 | line 1");
}

TYPED_TEST(ServerLexer, NumbersReduceModuloTheirPrimes) {
  const ChildRun run = run_in_child([] {
    set_up_domain<TypeParam>();
    Source s("65523 4294967293", false);
    return tokens<TypeParam>(s.src, 1);
  });
  // The two working primes are 4294967279 and 4294967291, the prime field's 65521.
  EXPECT_EQ(run.report,
            TypeParam::Traits::kPrimeField ? "n2 n222 | line 1" : "n65523 n<14,2> | line 1");
}

template <class Names> class ServerLexerDeathTest : public ::testing::Test {};
TYPED_TEST_SUITE(ServerLexerDeathTest, Builds);

TYPED_TEST(ServerLexerDeathTest, BoundedReadsAndDefinedEndsAreFatal) {
  const std::string letters(4097, 'a');
  // Each build's modulus bound, as its message names it.
  const std::string bound = TypeParam::Traits::kPrimeField ? "65535" : "2^32 - 1";
  struct Case {
    std::string input;
    std::string log;
  };
  const std::vector<Case> cases = {
      {std::string(60001, '7'), "#error (fatal): Limit for ASCII size of digits is 60000\n"},
      {"\n" + letters, "#error (fatal): Word too long (more than 4096 characters) line 2\n"},
      {"#" + letters, "#error (fatal): Word too long (more than 4096 characters) line 1\n"},
      {"#read " + letters, "#error (fatal): Word too long (more than 4096 characters) line 1\n"},
      {"#points <abc", "#error (fatal): End of file while reading a #points text\n"},
      {"#modulo <5 7", "#error (fatal): End of file while reading a list of primes\n"},
      {"#modulo <5 x>",
       "#error (fatal): Syntax #modulo number or #modulo <p1 p2 ...>: unexpected |x| line 1\n"},
      // A single modulus that "%u" would wrap into another number.
      {"#coeffring modulo\n -7", "#error (fatal): The modulus -7 of #coeffring modulo cannot be "
                                 "read: it must be a number below " +
                                     bound + ", line 2\n"},
      {"#modulo 4294967295", "#error (fatal): The modulus 4294967295 of #modulo cannot be read: "
                             "it must be a number below " +
                                 bound + ", line 1\n"},
      {"#modulo " + std::string(50, '9'), "#error (fatal): The modulus " + std::string(40, '9') +
                                              "... of #modulo cannot be read: it must be a "
                                              "number below " +
                                              bound + ", line 1\n"},
      {"#modulo 65535", TypeParam::Traits::kPrimeField
                            ? "#error (fatal): The modulus 65535 of #modulo cannot be read: it "
                              "must be a number below 65535, line 1\n"
                            : ""},
      // Letters that run into the digits would declare a variable of the ring.
      {"#vars [x,y]\n#coeffring modulo 65521x", "#error (fatal): The modulus 65521x of #coeffring "
                                                "modulo cannot be read: it is not a whole number, "
                                                "line 2\n"},
      {"#modulo 7_a", "#error (fatal): The modulus 7_a of #modulo cannot be read: it is not a "
                      "whole number, line 1\n"},
      {"#modulo 3%", "#error (fatal): The modulus 3% of #modulo cannot be read: it is not a whole "
                     "number, line 1\n"},
      {"#coeffring modulo x", "#error (fatal): The modulus of #coeffring modulo cannot be read: "
                              "no number follows, line 1\n"},
      {"#error bad input\nx", "#error bad input\n#error (fatal): #error in input !\n"},
      {"#error at the end", "#error at the end\n#error (fatal): #error in input !\n"},
      {"#points <" + std::string(199990, 'a') + ">",
       "#error (fatal): Header text longer than 200000 bytes\n"},
  };
  for (const Case& c : cases) {
    if (c.log.empty())
      continue; // fatal in the other build only
    SCOPED_TRACE(c.input.substr(0, 20));
    const ChildRun run = run_in_child([&] {
      set_up_domain<TypeParam>();
      Source s(c.input, false);
      return tokens<TypeParam>(s.src, 1);
    });
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, c.log);
  }
}

// What the header's tokens only warn of or read as something else is fatal in the polynomial
// reader's tokens, naming the line: a character the format does not know, and a name's exponent
// mark with no number after it (the header reads the name with exponent 1, the token table) or a
// negative one (saturated in the header).
TYPED_TEST(ServerLexerDeathTest, ItemTokensRefuseUnknownCharactersAndMarksWithoutANumber) {
  const std::string exponent = "#error (fatal): Erreur de syntaxe: <var>^<nombre> line ";
  struct Case {
    const char* input;
    std::string log;
  };
  const Case cases[] = {
      {"x @ y", "#error (fatal): Unknown char |@| (64) line 1\n"},
      {"x\n0.5", "#error (fatal): Unknown char |.| (46) line 2\n"},
      {"x\xC2\xA0y", "#error (fatal): Unknown char |\xC2| (194) line 1\n"},
      {"x;y", "#error (fatal): Unknown char |;| (59) line 1\n"},
      {"x\\y", "#error (fatal): Unknown char |\\| (92) line 1\n"},
      {"\v\n\f1.", "#error (fatal): Unknown char |.| (46) line 2\n"},
      {"x^(2)", exponent + "1\n"},
      {"x^y", exponent + "1\n"},
      {"x^-y", exponent + "1\n"},
      {"x** -y", exponent + "1\n"},
      {"y^ +", exponent + "1\n"},
      {"x^", exponent + "1\n"},
      {"x**", exponent + "1\n"},
      {"x^\n\n,", exponent + "3\n"},
      {"x^-2", exponent + "1\n"},
      {"x**-2", exponent + "1\n"},
      {"x^ -2", exponent + "1\n"},
      {"y^\f\n\v-3", exponent + "2\n"},
  };
  for (const bool stream : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.input) + (stream ? " (stream source)" : " (string source)"));
      const ChildRun run = run_in_child([&] {
        set_up_domain<TypeParam>();
        Source names("x y", false);
        (void)tokens<TypeParam>(names.src, 1);
        Source source(c.input, stream);
        return tokens<TypeParam>(source.src, 0, true);
      });
      EXPECT_EQ(run.status, 3) << run.report;
      EXPECT_EQ(run.out, c.log);
    }
  }
}

TYPED_TEST(ServerLexer, LimitsThatAreNotReachedReadNormally) {
  const ChildRun run = run_in_child([] {
    set_up_domain<TypeParam>();
    std::string report;
    {
      Source s(std::string(60000, '0') + " " + std::string(4096, 'a'), false);
      report += tokens<TypeParam>(s.src, 1) + ";";
    }
    {
      // The header holds 199999 bytes and its NUL.
      Source s("#points <" + std::string(199986, 'a') + ">", false);
      report += tokens<TypeParam>(s.src, 1) + ";";
      report += std::to_string(TypeParam::state().parser.header_length);
    }
    return report;
  });
  EXPECT_EQ(run.status, 0) << run.out.substr(0, 200);
  EXPECT_EQ(run.report, "n0 v0^1 | line 1;| line 1;199999");
}

TYPED_TEST(ServerLexer, ListsOfPrimesKeepTheirFirst20000) {
  const ChildRun run = run_in_child([] {
    std::string text = "#modulo <";
    for (int i = 0; i < 20002; ++i)
      text += "3 ";
    text += "5>";
    Source s(text, false);
    std::vector<unsigned long> primes(qov::server::kMaxModulusPrimes);
    unsigned index = 0;
    unsigned count = 0;
    typename TypeParam::Coef coef{};
    const int t = TypeParam::get_token(s.src, index, count, coef, 1, 0, primes.data());
    return std::to_string(t) + " " + std::to_string(count) + " " + std::to_string(primes[19999]);
  });
  EXPECT_EQ(run.report, "109 20000 3");
  const std::string dropped = "#C Warning: List of primes is too long (ignored)\n";
  EXPECT_EQ(run.out, dropped + dropped + dropped);
}

TYPED_TEST(ServerLexer, RecordCommentKeepsItsTextUpToItsLimit) {
  const ChildRun run = run_in_child([] {
    std::string r = std::string("[") + TypeParam::record_comment(-1) + "]";
    for (int i = 0; i < 10000; ++i)
      (void)TypeParam::record_comment('a' + i % 26);
    const std::string text = TypeParam::record_comment(-1);
    r += std::to_string(text.size()) + text.substr(0, 3);
    (void)TypeParam::record_comment('!');
    return r;
  });
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "#error (fatal): Cas pas fait dans record_comment\n");
}

TYPED_TEST(ServerLexer, RecordCommentAnswersWhatItRecorded) {
  const ChildRun run = run_in_child([] {
    std::string r = std::string("[") + TypeParam::record_comment(-1) + "]";
    for (const char c : std::string("ab\n"))
      r += TypeParam::record_comment(c);
    return r + "|" + TypeParam::record_comment(-1);
  });
  EXPECT_EQ(run.report, "[]aabab\n|ab\n");
}

// A carriage return is a blank wherever the header reads blanks: a "#coeffring" or a "#modulo"
// at the end of its line reads its word and its number from the next lines. Each text below
// gives the same tokens, lines and warnings in its LF and its CRLF form, from both kinds of
// source.
TYPED_TEST(ServerLexer, CrlfLineEndsReadAsTheirNewlines) {
  const TokenCase cases[] = {
      {"#coeffring\nmodulo 7", "m7 | line 2"},
      {"#coeffring\n\n  modulo\n 7\nx\n", "m7 v0^1 | line 6"},
      {"#coeffring modulo\n7", "m7 | line 2"},
      {"#coeffring\ninteger\nx", "v0^1 | line 3"},
      {"#coeffring\nfoo\n", "| line 3", "#C Warning: Unknow sub command foo of coeffring\n"},
      {"#modulo\n7\n", "m7 | line 3"},
      {"#modulo\n\n<5\n7\n>\n", "m<5,7> | line 6"},
      {"#modulo\n#list\n", "A:b | line 3",
       "Syntax #modulo number or #modulo <p1 p2 ...>\n#C Warning: Unknown fn #modulo (ignored)\n"},
      {"#vars [x,\ny]\n#properties [GB]\n#C note\n-- note\n#list\n",
       "[ v0^1 , v1^1 ] A:b | line 7"},
      // The file name ends before the carriage return: /dev/null opens, without a message.
      {"#read /dev/null\nx", "A:r v0^1 | line 2"},
      {"#foo\nx", "v0^1 | line 2", "#C Warning: Unknown fn #foo (ignored)\n"},
  };
  expect_tokens<TypeParam>(cases, Reading::both_line_ends);
}

// While the '[' of a list after the input is looked for, a command that only a header holds
// comes back as one token naming it, on its line, and nothing of it is carried out: the rest
// of its line is read as tokens after it, a "#points" text is not kept, a modulus is not read.
// Comments, "#list", "#read" and a command the lexer does not know read as get_token reads them.
TYPED_TEST(ServerLexer, ListTokensStopAtHeaderCommands) {
  std::vector<std::string> texts;
  std::vector<std::string> want;
  for (const char* name : {"vars", "coeffring", "modulo", "points", "properties", "begin", "change",
                           "pretend", "homog", "display", "save", "decomp_step1", "fglm", "Map"}) {
    texts.push_back(std::string("#C one\n-- two\n#") + name + " [7]\n");
    want.push_back(std::string("H:") + name + "@3 [ n7 ] | line 4");
  }
  std::vector<TokenCase> cases;
  for (std::size_t i = 0; i < texts.size(); ++i)
    cases.push_back({texts[i].c_str(), want[i].c_str()});
  const TokenCase kept[] = {
      {"#C a\n#comment b\n-- c\n#list\n[", "A:b [ | line 5"},
      {"#read /dev/null\n[", "A:r [ | line 2"},
      {"#foo\n[", "[ | line 2", "#C Warning: Unknown fn #foo (ignored)\n"},
      {"#list\r\n[", "A:b [ | line 2"},
  };
  cases.insert(cases.end(), std::begin(kept), std::end(kept));
  expect_tokens<TypeParam>(cases, Reading::list);
}

} // namespace
