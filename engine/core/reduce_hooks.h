// Hooks the row reduction calls: the interrupt poll and the zero-row notice of each build.
#pragma once

#include "engine/base/build.h"
#include "engine/base/glue.h"

extern "C" {
/// Polls the host for an interrupt; non-zero when the computation must stop.
int Qov_int_stop_immediately();
int Qov_stop_immediately();
/// Called with (1, id) for a row that survives and (0, id) for one that vanishes; does nothing.
void Qov_int_mark_useless(int useful, int id);
void Qov_mark_useless(int useful, int id);
}

namespace qov {

/// Qov_int_stop_immediately / Qov_stop_immediately written in line: the loops poll once a
/// column, and the two calls of the exported pair cost more than the poll's counter.  They were 4%
/// of the samples of qov_compare noon-8 (perf); callgrind qov_gbasis noon-7 1681.0 M -> 1647.4 M.
template <EngineBuild B> [[nodiscard]] inline bool stop_requested() {
  check_interrupt<B>();
  return stop_flag<B>() != 0;
}

template <EngineBuild B> inline void mark_useless(int useful, int id) {
  if constexpr (B::kInteger)
    Qov_int_mark_useless(useful, id);
  else
    Qov_mark_useless(useful, id);
}

} // namespace qov
