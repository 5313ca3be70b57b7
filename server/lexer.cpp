// The lexer, written once for both builds. Characters come through domains/text_source.h; a
// string source pushes back by moving its cursor, a stream by ungetc (glibc keeps any number of
// pushed-back characters; the lexer needs two at most).
#include "server/lexer.h"

#include "domains/text_source.h"
#include "runtime/log.h"
#include "server/build_traits.h"
#include "server/dispatcher.h"
#include "server/registry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace qov::server {
namespace {

using qov::domains::next_char;
using qov::domains::put_back;

// The default POSIX locale's classes, whatever locale the process runs in.
bool is_letter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
bool is_command_char(int c) {
  return is_letter(c) || is_digit(c) || c == '_';
}
bool is_name_char(int c) {
  return is_command_char(c) || c == '%';
}
bool is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// Appends the run of characters accepted by keep to word (which may hold a first character).
template <class Keep> void read_word(String_or_File& source, std::string& word, Keep keep) {
  int c = next_char(source);
  for (; c != EOF && keep(c); c = next_char(source)) {
    if (word.size() >= kMaxWord)
      Fatal("Word too long (more than %u characters) line %u\n", kMaxWord, source.line);
    word.push_back(static_cast<char>(c));
  }
  put_back(source, c);
}

/// A file name in a text source that came from a channel: up to the next white space, at most
/// one character more than the opener accepts kept (the rest is skipped), so that an over-long
/// name is refused there and the server goes on.
void read_channel_name(String_or_File& source, std::string& name) {
  int c = next_char(source);
  for (; c != EOF && !is_space(c); c = next_char(source))
    if (name.size() <= qov::rt::kMaxNamedFile)
      name.push_back(static_cast<char>(c));
  put_back(source, c);
}

/// The digits that follow at once, the limit detected while they are read.
std::string read_digits(String_or_File& source) {
  std::string digits;
  int c = next_char(source);
  for (; is_digit(c); c = next_char(source)) {
    if (digits.size() >= kMaxDigits)
      Fatal("Limit for ASCII size of digits is %u\n", kMaxDigits);
    digits.push_back(static_cast<char>(c));
  }
  put_back(source, c);
  return digits;
}

/// An unsigned decimal as "%u" reads it: white space skipped (newlines counted), an optional
/// sign, digits. A value above cap, or a negative non-zero one, saturates at cap. Nothing when
/// no digit follows; a sign without digits is left unread too, so that "x^ + y" keeps its '+'
/// (one of the two places that push back two characters; the other is a single '*' after a
/// name, given back to the polynomial reader). negative_value, when given, tells a negative
/// non-zero value from one that reached cap.
std::optional<std::uint64_t> read_unsigned(String_or_File& source, std::uint64_t cap,
                                           bool* negative_value = nullptr) {
  int c = next_char(source);
  for (; is_space(c); c = next_char(source))
    if (c == '\n')
      ++source.line;
  bool negative = false;
  if (c == '+' || c == '-') {
    const int sign = c;
    c = next_char(source);
    if (!is_digit(c)) {
      put_back(source, c);
      put_back(source, sign);
      return std::nullopt;
    }
    negative = sign == '-';
  }
  if (!is_digit(c)) {
    put_back(source, c);
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (; is_digit(c); c = next_char(source)) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    value = value > (cap - d) / 10 ? cap : value * 10 + d;
  }
  put_back(source, c);
  if (negative_value != nullptr)
    *negative_value = negative && value != 0;
  return negative && value != 0 ? cap : value;
}

unsigned read_exponent(String_or_File& source, unsigned otherwise) {
  const auto e = read_unsigned(source, UINT32_MAX);
  return e ? static_cast<unsigned>(*e) : otherwise;
}

/// The exponent after a name's '^' or "**", 1 when no number follows. In the polynomial reader
/// (item) a mark with no number after it is fatal: what follows would be read as another factor
/// or term (x^(2) as 2*x, x^y as x*y, x^-y as x - y); so is a negative exponent, which has no
/// monomial (saturated, the exponent store would refuse it without the line).
unsigned name_exponent(String_or_File& source, bool item) {
  bool negative = false;
  const auto e = read_unsigned(source, UINT32_MAX, &negative);
  if (item && (!e || negative))
    refuse_exponent(source.line);
  return e ? static_cast<unsigned>(*e) : 1;
}

/// Characters of an unreadable modulus that its message shows.
constexpr std::size_t kShownModulus = 40;

/// The single modulus of "#coeffring modulo p" and "#modulo p": a whole decimal number below
/// the build's bound (B::kModulusBound; in the integer build all bits set marks a list). "%u"
/// would wrap a negative or too long number into another one, and letters right after the
/// digits would be read as a variable of the ring; so anything else (no digits, a sign, digits
/// that run into a name, a number at the bound or above) is fatal, naming what was written, the
/// command and the line.
template <class B> unsigned read_modulus(String_or_File& source, const char* command) {
  int c = next_char(source);
  for (; is_space(c); c = next_char(source))
    if (c == '\n')
      ++source.line;
  std::string shown;
  const auto show = [&shown](int ch) {
    if (shown.size() < kShownModulus)
      shown.push_back(static_cast<char>(ch));
    else if (shown.size() == kShownModulus)
      shown += "...";
  };
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    show(c);
    c = next_char(source);
  }
  if (!is_digit(c)) {
    put_back(source, c);
    Fatal("The modulus of %s cannot be read: no number follows, line %u\n", command, source.line);
  }
  bool letters = false;
  std::uint64_t value = 0;
  for (; is_name_char(c); c = next_char(source)) {
    show(c);
    if (!is_digit(c))
      letters = true;
    else if (!letters)
      value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'),
                                      B::kModulusBound);
  }
  put_back(source, c);
  if (letters)
    Fatal("The modulus %s of %s cannot be read: it is not a whole number, line %u\n", shown.c_str(),
          command, source.line);
  if (negative || value >= B::kModulusBound)
    Fatal("The modulus %s of %s cannot be read: it must be a number below %s, line %u\n",
          shown.c_str(), command, B::kModulusBoundText, source.line);
  return static_cast<unsigned>(value);
}

/// Skips blanks (tabs, vertical tabs, form feeds and carriage returns too, so that a CRLF line
/// end reads as its newline), and newlines (counted) when asked; answers the next other
/// character, unread.
int skip_blanks(String_or_File& source, bool newlines) {
  int c = next_char(source);
  for (; c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || (newlines && c == '\n');
       c = next_char(source))
    if (c == '\n')
      ++source.line;
  put_back(source, c);
  return c;
}

/// Skips to the end of the line (counted); false when the input ended first.
bool skip_line(String_or_File& source) {
  for (int c = next_char(source); c != EOF; c = next_char(source))
    if (c == '\n') {
      ++source.line;
      return true;
    }
  return false;
}

struct Action {
  const char* command;
  int letter;
};
constexpr Action kActions[] = {
    {"begin", 'b'}, {"change", 'c'}, {"pretend", 'p'},      {"homog", 'h'}, {"display", 'd'},
    {"save", 's'},  {"fglm", 'f'},   {"decomp_step1", 'l'}, {"Map", 'M'},   {"list", 'b'}};

/// The commands that only a header holds: the declarations and the action commands, but
/// "#list", which may stand before any list.
bool header_only(const std::string& name) {
  if (name == "vars" || name == "coeffring" || name == "modulo" || name == "points" ||
      name == "properties")
    return true;
  for (const Action& a : kActions)
    if (name == a.command)
      return name != "list";
  return false;
}

template <class B> void append_header(const char* text) {
  ParserState& p = state_of<B>.parser;
  const std::size_t n = std::strlen(text);
  if (p.header_length + n >= kHeaderBytes)
    Fatal("Header text longer than %u bytes\n", static_cast<unsigned>(kHeaderBytes));
  std::memcpy(p.memo_header + p.header_length, text, n + 1);
  p.header_length += n;
}

/// "#points": its text up to and including the next '>' goes to memo_header.
template <class B> void record_points(String_or_File& source) {
  append_header<B>("\n#points ");
  for (;;) {
    const int c = next_char(source);
    if (c == EOF)
      Fatal("End of file while reading a #points text\n");
    const char one[2] = {static_cast<char>(c), '\0'};
    append_header<B>(one);
    if (c == '>')
      break;
  }
  append_header<B>("\n");
}

/// "#C" and "#comment": the rest of the line, echoed or recorded as the output options want.
template <class B> void comment_line(String_or_File& source, const std::string& name) {
  const bool foreign = want_kronecker_output != 0 || want_magma1_output != 0;
  if (want_pipe != 0 && want_vennel_output == 0) {
    if (foreign)
      Output("/%c ", '/');
    else
      Output("#%s", name.c_str());
  }
  for (int c = next_char(source); c != EOF; c = next_char(source)) {
    if (want_vennel_output != 0)
      (void)Lexer<B>::record_comment(c);
    else if (want_pipe != 0 && want_magma1_output == 0)
      Output("%c", c);
    if (c == '\n') {
      ++source.line;
      return;
    }
  }
}

/// "#error": the line goes to the log and the run ends.
[[noreturn]] void error_line(String_or_File& source, const std::string& name) {
  Output("#%s", name.c_str());
  for (int c = next_char(source); c != EOF; c = next_char(source)) {
    Output("%c", c);
    if (c == '\n')
      Fatal("#error in input !\n");
  }
  Output("\n");
  Fatal("#error in input !\n");
}

/// The primes of "#modulo <p1 p2 ...>" up to '>'; answers their count (at most
/// kMaxModulusPrimes kept). A prime of 2^32 or more is kept as 2^32, for the caller to refuse.
unsigned read_prime_list(String_or_File& source, unsigned long* primes) {
  unsigned count = 0;
  for (;;) {
    int c = next_char(source);
    for (; is_space(c); c = next_char(source))
      if (c == '\n')
        ++source.line;
    if (c == EOF)
      Fatal("End of file while reading a list of primes\n");
    if (c == '>')
      return count;
    put_back(source, c);
    const auto p = read_unsigned(source, std::uint64_t{1} << 32);
    if (!p)
      Fatal("Syntax #modulo number or #modulo <p1 p2 ...>: unexpected |%c| line %u\n", c,
            source.line);
    if (count < kMaxModulusPrimes)
      primes[count++] = static_cast<unsigned long>(*p);
    else
      Warning("List of primes is too long (ignored)\n");
  }
}

} // namespace

void refuse_exponent(unsigned line) {
  Fatal("Erreur de syntaxe: <var>^<nombre> line %u\n", line);
}

template <class B>
int Lexer<B>::get_token(String_or_File& source, unsigned& index, unsigned& exponent, Coef& coef,
                        Boolean define, unsigned block, unsigned long* primes) {
  return next_token(source, index, exponent, coef, define, block, primes, false);
}

template <class B>
int Lexer<B>::get_item_token(String_or_File& source, unsigned& index, unsigned& exponent,
                             Coef& coef, unsigned long* primes) {
  return next_token(source, index, exponent, coef, 0, 0, primes, true);
}

template <class B>
int Lexer<B>::get_list_token(String_or_File& source, unsigned& index, unsigned& exponent,
                             Coef& coef, unsigned long* primes, std::string& command) {
  return next_token(source, index, exponent, coef, 0, 0, primes, false, &command);
}

template <class B>
int Lexer<B>::get_header_token(String_or_File& source, unsigned& index, unsigned& exponent,
                               Coef& coef, unsigned long* primes, HeaderWord& word) {
  return next_token(source, index, exponent, coef, 1, 0, primes, false, nullptr, &word);
}

template <class B>
int Lexer<B>::next_token(String_or_File& source, unsigned& index, unsigned& exponent, Coef& coef,
                         Boolean define, unsigned block, unsigned long* primes, bool groups,
                         std::string* header_command, HeaderWord* header) {
  for (;;) {
    const int c = next_char(source);
    switch (c) {
    case EOF:
      return kEndOfInput;
    case '+':
    case ',':
    case '[':
    case ']':
      return c;
    case '-': {
      const int d = next_char(source);
      if (d == '-') {
        (void)skip_line(source);
        continue;
      }
      put_back(source, d);
      return '-';
    }
    case '(':
    case ')':
      if (groups)
        return c;
      continue;
    case ' ':
    case '\t':
    case '\v':
    case '\f':
    case '>':
    case '\r':
      continue;
    case '\n':
      ++source.line;
      continue;
    case '*': {
      const int d = next_char(source);
      if (d == '*') {
        exponent = read_exponent(source, 0);
        return kExponentToken;
      }
      put_back(source, d);
      if (groups)
        return '*';
      continue;
    }
    case '^':
      exponent = read_exponent(source, 0);
      return kExponentToken;
    case '/':
      coef = B::number(read_digits(source).c_str());
      return kInverseToken;
    case '<':
    case '{':
      B::raw(source, coef, static_cast<char>(c));
      return kNumberToken;
    case '#':
      break;
    default:
      if (is_digit(c)) {
        put_back(source, c);
        coef = B::number(read_digits(source).c_str());
        return kNumberToken;
      }
      if (is_letter(c) || c == '%') {
        std::string name(1, static_cast<char>(c));
        read_word(source, name, is_name_char);
        if (header != nullptr) {
          header->text = name;
          header->exponent_mark = false;
        } else {
          index = static_cast<unsigned>(Registry<B>::assoc_map(name.c_str(), block, define));
        }
        exponent = 1;
        const int d = next_char(source);
        if (d == '^') {
          exponent = name_exponent(source, groups);
          if (header != nullptr)
            header->exponent_mark = true;
        } else if (d == '*') {
          const int e = next_char(source);
          if (e == '*') {
            exponent = name_exponent(source, groups);
            if (header != nullptr)
              header->exponent_mark = true;
          } else {
            put_back(source, e);
            // The polynomial reader sees this '*' too: a sign after it is refused there.
            if (groups)
              put_back(source, '*');
          }
        } else {
          put_back(source, d);
        }
        return kVariableToken;
      }
      // Inside a list the character would be left out of its term (0.5*x read as 0*5*x).
      if (groups)
        Fatal("Unknown char |%c| (%u) line %u\n", c, static_cast<unsigned>(c), source.line);
      Warning("Unknown char |%c| (%u)\n", c, static_cast<unsigned>(c));
      continue;
    }

    // A command: '#' and the run of letters, digits and underscores (possibly empty).
    std::string name;
    read_word(source, name, is_command_char);
    if (name == "error")
      error_line(source, name);
    if (name == "C" || name == "comment") {
      comment_line<B>(source, name);
      continue;
    }
    if (header_command != nullptr && header_only(name)) {
      *header_command = name;
      return kHeaderCommandToken;
    }
    if (name == "properties") {
      if (!skip_line(source))
        return kEndOfInput;
      if (header != nullptr)
        return kOtherCommandToken;
      continue;
    }
    if (name == "points") {
      record_points<B>(source);
      if (header != nullptr)
        return kOtherCommandToken;
      continue;
    }
    if (name == "vars") {
      if (header != nullptr)
        return kVarsToken;
      continue;
    }
    if (name == "coeffring") {
      const unsigned line = source.line;
      (void)skip_blanks(source, true);
      std::string word;
      read_word(source, word, [](int ch) { return is_letter(ch) || is_digit(ch); });
      if (word == "integer" || word == "rational") {
        if (header != nullptr)
          return kOtherCommandToken;
        continue;
      }
      if (word == "modulo") {
        index = read_modulus<B>(source, "#coeffring modulo");
        return kModulusToken;
      }
      if (header != nullptr)
        Fatal("#coeffring%s%s at line %u names no coefficient ring: write integer, rational, or "
              "modulo and its prime (#coeffring modulo 7)\n",
              word.empty() ? "" : " ", word.c_str(), line);
      Warning("Unknow sub command %s of coeffring\n", word.c_str());
      continue;
    }
    if (name == "modulo") {
      const int d = skip_blanks(source, true);
      if (is_digit(d)) {
        index = read_modulus<B>(source, "#modulo");
        return kModulusToken;
      }
      if (d == '<') {
        (void)next_char(source);
        exponent = read_prime_list(source, primes);
        index = kModulusList;
        return kModulusToken;
      }
      Output("Syntax #modulo number or #modulo <p1 p2 ...>\n");
      Warning("Unknown fn #%s (ignored)\n", name.c_str());
      if (header != nullptr)
        return kOtherCommandToken;
      continue;
    }
    if (name == "read") {
      const unsigned line = source.line;
      int d = next_char(source);
      for (; is_space(d); d = next_char(source))
        if (d == '\n')
          ++source.line;
      put_back(source, d);
      std::string file;
      if (is_channel_source<B>(source))
        read_channel_name(source, file);
      else
        read_word(source, file, [](int ch) { return !is_space(ch); });
      if (header != nullptr) {
        header->text = file;
        header->line = line;
        return kReadToken;
      }
      ParserState& p = state_of<B>.parser;
      delete p.read_from_txt;
      p.read_from_txt = new qov::rt::NamedReader(file.c_str());
      (void)std::snprintf(p.read_name, sizeof p.read_name, "%s", file.c_str());
      return kReadToken;
    }
    for (const Action& a : kActions)
      if (name == a.command) {
        state_of<B>.parser.last_action = a.command;
        return a.letter;
      }
    Warning("Unknown fn #%s (ignored)\n", name.c_str());
    if (header != nullptr)
      return kOtherCommandToken;
  }
}

template <class B> char* Lexer<B>::record_comment(int c) {
  ParserState& p = state_of<B>.parser;
  static char empty[] = "";
  if (c == -1)
    return p.comment != nullptr ? p.comment : empty;
  if (p.comment == nullptr) {
    p.comment = static_cast<char*>(B::allocate(static_cast<std::uint32_t>(kCommentChars + 1)));
    if (p.comment == nullptr)
      Fatal("Not enough memory for record_comment\n");
    p.comment[0] = '\0';
  }
  if (p.comment_length >= kCommentChars)
    Fatal("Cas pas fait dans record_comment\n");
  p.comment[p.comment_length++] = static_cast<char>(c);
  p.comment[p.comment_length] = '\0';
  return p.comment;
}

template struct Lexer<IntServer>;
template struct Lexer<ModpServer>;

} // namespace qov::server
