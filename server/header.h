// The header reader: the '#' commands and variable names in front of a text input's list, read by
// init_file_parse before its package set-up. It declares the variables, installs the coefficient
// ring, applies the variable options of the command line and answers the action letter with the
// (n, b, c) that the Groebner package's set-up (set_SUCRE_...) takes.
#pragma once

#include "runtime/options.h"

namespace qov::server {

/// What the header decided.
struct HeaderShape {
  unsigned action; ///< the letter of the action command
  /// Arguments of the package set-up set_SUCRE_...(n, b, c): the variable count, the length of
  /// the first block (0 in the integer build) and the unused third value.
  unsigned n;
  unsigned b;
  unsigned c;
  const char* command = nullptr;   ///< the action command's name
  unsigned line = 0;               ///< the line of the action command, where the header ends
  bool declares_variables = false; ///< the header names a variable
  bool declares_modulus = false;   ///< the header holds a modulus
  /// Prime-field build: the header declares no variables and -block is longer than the n it
  /// sets up (b = n then); a list read after it must be a "#read" of a save whose first block
  /// -block gives, any other refuses the long block (init_file_parse refuses it at once).
  bool block_deferred = false;
};

/// A -block (want_block) longer than the n variables of what ("the input", "the sample system")
/// is fatal, saying so: the prime-field set-up's first block would hold variables that are not
/// there. A negative -block (no block) and one of n or fewer pass.
void refuse_long_block(unsigned n, const char* what);

template <class B> struct HeaderReader {
  /// Reads the header up to its action command. A name declares a variable inside a bracket
  /// group or on a "#vars" line; a name anywhere else is fatal, naming it and its line. End of
  /// input first is fatal, and so are a name declared twice (in the header, by -var or by
  /// -lvar), a -var name the header declares at another place or in another block than the
  /// option gives it and a -lvar name it declares elsewhere than last (both rings named; the
  /// -lvar names last declare the ring as written), a "#read" (it gives a list only after the
  /// action command), a "#coeffring" that names no ring (Lexer::get_header_token), a bracket group
  /// after the names of a "#vars", on a later line, that holds an exponent, a sign or a number
  /// (the input list with its action command left out), and in the prime-field build a -block
  /// longer than the variables it sets up. Where the input has no header at all (nothing
  /// before its end, or a list with no #vars before it) the end of input and a name declared
  /// twice add a line that says so, naming the input: name is its file ("-" standard input),
  /// null a text source that is no file.
  static HeaderShape read_header(String_or_File& source, const char* name = nullptr);
  /// read_header, then set_SUCRE_...(n, b, c) with its shape; answers the shape.
  static HeaderShape init_header(String_or_File& source, const char* name = nullptr);
  /// init_header (a block deferred is refused); answers the action letter.
  static unsigned init_file_parse(String_or_File& source, const char* name = nullptr);
  /// The coefficient ring of a modulus token (index, and for a list its count and primes).
  static void install_modulus(unsigned index, unsigned count, const unsigned long* primes);
};

} // namespace qov::server
