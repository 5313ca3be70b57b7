// The polynomial and list readers of the text input format (fixed names with the family's
// suffix, QOV_SERVER_NAME), written once for both builds. A polynomial is the sum of its terms
// (numbers, inverses and powers of declared names), added by the family's sum; a term's exponents
// go through the domain's checked store, and a variable outside the family's domain is fatal. A
// list is the polynomials of one bracketed group, in the reverse of the input order.
#pragma once

#include "runtime/options.h"
#include "server/build_traits.h"
#include "server/dispatcher.h"

namespace qov::server {

/// What a list read from a text input must be beyond a bracketed list (Parser::parse_list).
struct ListRules {
  /// Its absence is fatal, "End of input at line N: <absent>" (else it reads as the empty list).
  const char* absent = nullptr;
  /// A command that only a header holds before its '[' is fatal, "Header command #NAME at line
  /// N: <alone>" (else it is carried out, as in a header).
  const char* alone = nullptr;
  /// With alone: an action command that reads there as "#list" does (the run's own).
  const char* own_command = nullptr;
  /// What a "#read" before it must keep of the run's ring (KeptRing, dispatcher.h).
  RingToKeep ring{};
};

template <class B> struct Parser {
  using I = typename B::Family;
  using Poly = typename I::Node*;
  using List = typename I::List*;

  /// One item of a list and whether it was the last: the list ends at its ']' (or, for an item
  /// read alone, the end of input), never at an item that is empty or sums to zero.
  struct Item {
    Poly poly;
    bool last;
    bool opens_list; ///< a '[' came first: the item begins a list inside the list
  };
  /// Reads up to the ',' or ']' that ends an item, or the end of input (a ']' after a term is
  /// left for the next call, which then answers an empty last item). list_line: the line of the
  /// '[' of the list the item belongs to, 0 for an item read alone; in a list the end of input
  /// is fatal, naming both lines (the input was cut short). A name must be declared, and a
  /// variable of the family's domain. Parentheses are left out of the reading; where that would
  /// change the polynomial (a group of several terms multiplied, raised to a power or after
  /// '-') and where they do not pair within the item, the item is fatal, naming the line; so is
  /// a sign that would be read as another term: one right after '*', '+' or '-' right after
  /// '-' ("+-" reads as meant), and a sign with no term after it before the item's end (x^2-
  /// would read as x^2 - 1). An exponent that does not follow a name is fatal too
  /// (refuse_exponent, lexer.h), and so is what get_item_token refuses.
  static Item read_item(String_or_File& source, unsigned list_line = 0);
  /// The list from the next '[' up to its ']'; the empty list when the input ends before a '['.
  /// A list that must be there (rules.absent: what its absence is) makes that end fatal
  /// instead, "End of input at line N: <absent>": the empty list is then only an explicit "[]".
  /// The end of input after the '[' and before its ']' is fatal (read_item).
  /// A "#read" before it replays a message file opened through runtime/named_file.h, and the
  /// list is the basis the replay leaves behind; the replay keeps what rules.ring names of the
  /// run's ring, or ends the run. In the dispatcher's text source (its name came
  /// from a channel) a bad or missing file is reported and reads the empty list; elsewhere it is
  /// fatal, and so is a file that ends without its QUIT and left no list, as -read @ of it ends
  /// (Dispatcher::require_system). Replays nest at most kMaxLoadDepth deep (dispatcher.h); a
  /// "#read" deeper reads the empty list.
  /// A list of lists ([[...], ...], as the decompositions write their sets) reads as its first
  /// list only where nothing but the outer ']' follows that list; more is fatal, naming the
  /// lines, except in the dispatcher's text source, which reads the first list as it always has.
  /// Zero and empty items are left out. Under -pipe2 the items read (the empty last one
  /// included) are counted on the error stream: "<%d>" at each multiple of 128, "<%d>\n" at the
  /// end when there were more than 128.
  /// The input list, a list that comes after it and a list from a {file} are a bracketed list
  /// alone (rules.alone: the words that say so): a command that only a header holds before its
  /// '[' (Lexer::get_list_token) but rules.own_command is fatal, "Header command #NAME at line
  /// N: <alone>", where it would change the ring under the list or the '[' of its "#vars [...]"
  /// would have been taken for the list's.
  static List parse_list(String_or_File& source, const ListRules& rules = {});
  /// A list given on the command line: "{name}" (the list is read from that file), "[...]", or
  /// the items alone. The file must hold a bracketed list alone: one without a '[' is fatal,
  /// naming it (the items alone are the command line's form, never a file's), and so is a header
  /// command before its '[' (a whole input file given as the list).
  static List import_list(const char* text);
};

} // namespace qov::server
