// The detailed actions of the servers (c, d, f, M, l), each once for both builds; the dispatch
// of actions.cpp calls them with the run's list, text source and start time.
#pragma once

#include "runtime/options.h"
#include "server/build_traits.h"
#include "server/serveur_run.h"

namespace qov::server {

template <class B> struct DetailActions {
  using List = typename B::L;
  /// Change of order to the lexicographic order (integer build).
  static void change_order(List& list, String_or_File& source, float t0);
  /// Conversions and exports of the input.
  static void convert(List& list, String_or_File& source, float t0);
  /// Normal forms along a second list read from the source.
  static void fglm_map(List& list, String_or_File& source, float t0);
  /// Normal forms modulo a list.
  static void normal_forms(List& list, String_or_File& source, float t0);
  /// Triangular decomposition (prime-field build).
  static void triangular(List& list, String_or_File& source, float t0);
};

extern template struct DetailActions<IntServer>;
extern template struct DetailActions<ModpServer>;

} // namespace qov::server
