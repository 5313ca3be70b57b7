// Hooks the row reduction calls: the interrupt poll and the zero-row notice of each build.
#pragma once

#include "engine/core/build.h"

extern "C" {
/// Polls the host for an interrupt; non-zero when the computation must stop.
int Qov_int_stop_immediately();
int Qov_stop_immediately();
/// Called with (1, id) for a row that survives and (0, id) for one that vanishes; does nothing.
void Qov_int_mark_useless(int useful, int id);
void Qov_mark_useless(int useful, int id);
}

namespace qov {

template <EngineBuild B> [[nodiscard]] inline bool stop_requested() {
  if constexpr (B::kInteger)
    return Qov_int_stop_immediately() != 0;
  else
    return Qov_stop_immediately() != 0;
}

template <EngineBuild B> inline void mark_useless(int useful, int id) {
  if constexpr (B::kInteger)
    Qov_int_mark_useless(useful, id);
  else
    Qov_mark_useless(useful, id);
}

} // namespace qov
