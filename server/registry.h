// The variable registry of the text front end: names declared by the input's header and by the
// command line (-var, -lvar, -split), mirrored into the exponent type's name table
// (Liste_variables_BigDexp / Liste_variables_DRLDRL, which global_List_variables then points at)
// so that the printers use them. Names are copied into blocks of the build's allocator and never
// freed.
#pragma once

#include "runtime/options.h"
#include "server/build_state.h"

namespace qov::server {

using qov::rt::kSplitTrailingName;

template <class B> struct Registry {
  /// A copy of name into the build's allocator (fatal when it gives nothing).
  [[nodiscard]] static char* copy_name(const char* name);
  /// Declares name at the next place of block (0 or 1) and answers that place. Fatal when the
  /// block holds kNamesPerBlock names, or for a block past the second.
  static unsigned add_variable(const char* name, unsigned block);
  /// With define, add_variable. Otherwise the index of name over both blocks (block 0 first, the
  /// first equal name wins); an unknown name, and the auxiliary variable of the prime-field
  /// intersection, are fatal "%s n'est pas une variable !\n".
  static int assoc_map(const char* name, unsigned block, Boolean define);
  /// The index of name over both blocks as assoc_map answers it, or -1 when none holds it.
  [[nodiscard]] static int find(const char* name);
  /// A leading extra variable: the next place of the extra names at the front of block 0.
  static void add_bvariable(const char* name);
  /// A trailing extra variable, registered by the header reader after the input's names.
  static void add_lvariable(const char* name);
  /// Writes both blocks into the name table (block 0 from slot 0, block 1 after it).
  static void mirror_names();
  /// The first variable of a sample system of n variables. Where a -var name leads the ring
  /// (-split's own leading name alone does not), the system's variables come behind the leading
  /// names, declared with the names a ring of n variables is printed with (a, b, ... or x1, x2,
  /// ...), as a -read of a header of those names declares them; a -var name among them is
  /// fatal. Otherwise 0: the system starts at the first variable.
  [[nodiscard]] static std::uint32_t sample_variables(unsigned n);
};

} // namespace qov::server
