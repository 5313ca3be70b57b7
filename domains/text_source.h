// Character access to the text parser's input (String_or_File) for the coefficient readers,
// and the one scanner of an unsigned decimal they share.
#pragma once

#include "runtime/options.h"

#include <cctype>
#include <cstdio>

namespace qov::domains {

/// The next character, or EOF at the end of the source (or for an unknown kind).
[[nodiscard]] inline int next_char(String_or_File& source) {
  if (source.kind == String_or_File::kStream)
    return source.file != nullptr ? std::fgetc(source.file) : EOF;
  if (source.kind == String_or_File::kString && *source.cursor != '\0')
    return static_cast<unsigned char>(*source.cursor++);
  return EOF;
}

/// Gives back the character just read by next_char.
inline void put_back(String_or_File& source, int c) {
  if (c == EOF)
    return;
  if (source.kind == String_or_File::kStream)
    std::ungetc(c, source.file);
  else
    --source.cursor;
}

/// Skips white space (counting lines) and an optional '+', then feeds each decimal digit to
/// on_digit (which answers false to stop with a failure) and leaves the first other character
/// unread. False when no digit follows or on_digit stopped.
template <class OnDigit> [[nodiscard]] bool scan_decimal(String_or_File& source, OnDigit on_digit) {
  int c = next_char(source);
  while (c != EOF && std::isspace(c) != 0) {
    if (c == '\n')
      ++source.line;
    c = next_char(source);
  }
  if (c == '+')
    c = next_char(source);
  if (c == EOF || std::isdigit(c) == 0) {
    put_back(source, c);
    return false;
  }
  for (; c != EOF && std::isdigit(c) != 0; c = next_char(source))
    if (!on_digit(static_cast<unsigned>(c - '0')))
      return false;
  put_back(source, c);
  return true;
}

} // namespace qov::domains
