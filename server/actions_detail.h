// The detailed actions of the servers (c, d, f, M, l), each once for both builds; the dispatch
// of actions.cpp calls them with the run's list, text source and start time.
#pragma once

#include "runtime/options.h"
#include "server/build_traits.h"
#include "server/serveur_run.h"

namespace qov::server {

template <class B> struct DetailActions {
  using List = typename B::L;
  /// 'c': change of order to the lexicographic order (integer build). A list that is no degree
  /// basis (unless -nocheck), that the ORDERING package's zero-dimension predicate refuses, or
  /// that has no shape basis where one is asked for ends the run before any output; the header
  /// says GB only over a whole lexicographic basis.
  static void change_order(List& list, String_or_File& source, float t0);
  /// 'd': conversions and exports of the input.
  static void convert(List& list, String_or_File& source, float t0);
  /// 'f': normal forms along a second list read from the source, written to a new file made by
  /// mkstemp ("output.XXXXXX" in TMPDIR, else P_tmpdir, mode 0600), whose name is shown. A
  /// multiple of the previous leading monomial whose previous normal form is zero gets the zero
  /// form.
  static void fglm_map(List& list, String_or_File& source, float t0);
  /// 'M': normal forms modulo a list.
  static void normal_forms(List& list, String_or_File& source, float t0);
  /// 'l': triangular decomposition (prime-field build).
  static void triangular(List& list, String_or_File& source, float t0);
  /// A list that an action reads from the run's source and needs (what names it; after: what it
  /// follows there). An explicit "[]" is the empty list; its absence is fatal, naming the line
  /// where the text input ends, or the file of a message-file run (-read @), whose source is
  /// closed: it holds no text after its system. A header command before it is fatal too,
  /// naming the command and its line (a second input file put after the first), but own (the
  /// action's command) where the input's header ends with it: there it reads as "#list". A
  /// "#read" there must replay a save of the run's ring (KeptRing).
  static List needed_list(String_or_File& source, const char* what,
                          const char* after = "the input list", const char* own = nullptr);
};

extern template struct DetailActions<IntServer>;
extern template struct DetailActions<ModpServer>;

} // namespace qov::server
