// The polynomial and list readers of the text input format. A polynomial is the sum of its terms,
// each a product of numbers, inverses and powers of declared names, added into the result by the
// family's sum (terms in any order, like terms merged); a list is the polynomials of one
// bracketed group, in the reverse of the input order. Written once for both builds.
//
// `parser.h`: the polynomial and list readers (`parse_DMP__...`, `parse_List_...`,
// `import_List_...`, fixed names with the family's suffix, `QOV_SERVER_NAME`). A `#read` file
// opens through `runtime/named_file.h`; in the dispatcher's text source (its name came from a
// channel) a bad or missing one is reported and reads the empty list, elsewhere it is fatal.
// Replays nest at most 16 deep (`kMaxLoadDepth`). Terms are added by
// the family's sum, so any order and repeats are fine; a term's exponents go through the domain's
// checked store, and a variable outside the family's domain is fatal. A list ends at its ']' (or
// the end of input): items that are empty or sum to zero are left out, and the list comes back in
// the reverse of the input order. `-pipe2` counts the items read on the error stream.
#pragma once

#include "runtime/options.h"
#include "server/build_traits.h"

namespace qov::server {

template <class B> struct Parser {
  using I = typename B::Family;
  using Poly = typename I::Node*;
  using List = typename I::List*;

  /// One item of a list and whether it was the last: the list ends at its ']' or at the end of
  /// input, never at an item that is empty or sums to zero.
  struct Item {
    Poly poly;
    bool last;
  };
  /// Reads up to the ',' or ']' that ends an item (a ']' after a term is left for the next call,
  /// which then answers an empty last item). A name must be declared, and a variable of the
  /// family's domain.
  static Item read_item(String_or_File& source);
  /// The list from the next '[' up to its ']'; the empty list when the input ends before a '['.
  /// Zero and empty items are left out. Under -pipe2 the items read (the empty last one
  /// included) are counted on the error stream: "<%d>" at each multiple of 128, "<%d>\n" at the
  /// end when there were more than 128.
  static List parse_list(String_or_File& source);
  /// A list given on the command line: "{name}" (the list is read from that file), "[...]", or
  /// the items alone.
  static List import_list(const char* text);
};

} // namespace qov::server
