// The lexer of the text input format: get_token over a String_or_File, the header commands it
// handles itself ("#points" into memo_header, comments into record_comment, "#read" channels),
// and the comment recorder. Every read is bounded: numbers, names and file names go into buffers
// capped at kMaxDigits and kMaxWord, memo_header at kHeaderBytes (build_state.h), and exponents
// saturate at 2^32 - 1 (the exponent store then checks the lane limits).
#pragma once

#include "runtime/options.h"
#include "server/build_state.h"

#include <string>

namespace qov::server {

/// Token codes other than the characters '+' ',' '[' ']' '-' (and, from get_item_token only,
/// '(' ')' '*') and the action letters.
inline constexpr int kEndOfInput = -1;
inline constexpr int kExponentToken = 'e';
inline constexpr int kInverseToken = 'i';
inline constexpr int kNumberToken = 'n';
inline constexpr int kVariableToken = 'v';
inline constexpr int kModulusToken = 'm';
inline constexpr int kReadToken = 'r';
/// From get_list_token only: a command that only a header holds.
inline constexpr int kHeaderCommandToken = -2;
/// From get_header_token only: "#vars", whose line may name variables outside brackets.
inline constexpr int kVarsToken = -3;
/// From get_header_token only: a command the lexer carries out itself ("#coeffring integer" or
/// "rational", "#points", "#properties", one it does not know), which ends the names of a "#vars".
inline constexpr int kOtherCommandToken = -4;
/// index of a kModulusToken that carries a list (its length in exponent, the primes in primes).
inline constexpr unsigned kModulusList = ~0u;

/// The polynomial reader's end for an exponent that does not follow a name or a name's exponent
/// mark with no number after it: fatal "Erreur de syntaxe: <var>^<nombre> line N".
[[noreturn]] void refuse_exponent(unsigned line);

/// What get_header_token tells of a token beyond get_token's out-arguments.
struct HeaderWord {
  std::string text;           ///< a name, not declared; or the file name of a "#read"
  bool exponent_mark = false; ///< the name had a '^' or "**" after it
  unsigned line = 0;          ///< the line of a "#read" command
};

template <class B> struct Lexer {
  using Coef = typename B::Coef;
  /// The next token of source, with its out-arguments: index (variable, or the modulus), exponent
  /// (of a variable or an exponent token; saturated at 2^32 - 1, never wrapped), coef (of a
  /// number, or the denominator of an inverse token, not inverted). define and block go to
  /// assoc_map for names; primes (kMaxModulusPrimes entries) receives a "#modulo <...>" list.
  static int get_token(String_or_File& source, unsigned& index, unsigned& exponent, Coef& coef,
                       Boolean define, unsigned block, unsigned long* primes);
  /// get_token for the polynomial reader (define = 0, block 0): '(' and ')', and every single
  /// '*' (after a name too), come back as tokens, so that the reader can tell the groups whose
  /// parentheses cannot be left out and the signs that follow a '*'. What get_token only warns
  /// of would change the polynomial here, and is fatal naming the line: a character the format
  /// does not know ("Unknown char |c| (code) line N"), and a name's '^' or "**" with no number
  /// or a negative one after it (refuse_exponent).
  static int get_item_token(String_or_File& source, unsigned& index, unsigned& exponent, Coef& coef,
                            unsigned long* primes);
  /// get_token for the list reader while it looks for the '[' of a list that comes after the
  /// input (define = 0, block 0). A command that only a header holds ("#vars", "#coeffring",
  /// "#modulo", "#points", "#properties" and the action commands but "#list") is not carried
  /// out: it comes back as kHeaderCommandToken, its name in command, the source left after the
  /// name on the command's line. Comments, "#list", "#read" and "#error" read as get_token
  /// reads them, and so does a command the lexer does not know (a warning).
  static int get_list_token(String_or_File& source, unsigned& index, unsigned& exponent, Coef& coef,
                            unsigned long* primes, std::string& command);
  /// get_token for the header reader, which declares the names itself: a name comes back as
  /// kVariableToken with its spelling in word (index is not set), "#vars" as kVarsToken, the
  /// commands get_token carries out without a token (but comments) as kOtherCommandToken, and
  /// "#read" as kReadToken with its file name and line in word, the file not opened (nothing
  /// replays a "#read" there). A "#coeffring" followed by a word other than integer, rational
  /// and modulo (or by none) is fatal, naming the command's line: get_token only warns of it, and
  /// the ring would be the default one.
  static int get_header_token(String_or_File& source, unsigned& index, unsigned& exponent,
                              Coef& coef, unsigned long* primes, HeaderWord& word);
  /// c = -1: the text recorded so far ("" when none). Otherwise appends c; the first character
  /// takes the buffer from the build's allocator; the kCommentChars + 1st is fatal. Answers the
  /// text.
  static char* record_comment(int c);

private:
  static int next_token(String_or_File& source, unsigned& index, unsigned& exponent, Coef& coef,
                        Boolean define, unsigned block, unsigned long* primes, bool groups,
                        std::string* header_command = nullptr, HeaderWord* header = nullptr);
};

} // namespace qov::server
