// Growable tables addressed by a relative index: up to 31 segments, segment 0 of 1024 entries
// and each further one twice the one before, allocated in the current zone, so entries never
// move.  A window offset is added to every index.
#pragma once

#include "engine/core/log.h"
#include "engine/core/zones.h"

#include <cstdint>

namespace qov {

inline constexpr std::uint32_t kSegMax = 31;
inline constexpr std::uint32_t kSegFirst = 1024;

/// One growable table of T of build B.  The segments live in the zone that was current when
/// they were made; they last only while that zone is not cut below them.
template <EngineBuild B, class T> struct SegTable {
  const char* name;
  std::uint32_t segments = 0;
  std::uint32_t entries[kSegMax] = {};
  T* segment[kSegMax] = {};
  std::uint32_t window = 0; ///< added to every index (relative_ptr_<name>)

  /// Segment and offset of absolute index i; false beyond the last segment.
  [[nodiscard]] bool locate(std::uint64_t i, std::uint32_t& seg, std::uint32_t& off) const {
    std::uint64_t start = 0;
    for (std::uint32_t k = 0; k < segments; ++k) {
      if (i < start + entries[k]) {
        seg = k;
        off = static_cast<std::uint32_t>(i - start);
        return true;
      }
      start += entries[k];
    }
    return false;
  }

  /// Total entries of all segments.
  [[nodiscard]] std::uint64_t capacity() const {
    std::uint64_t total = 0;
    for (std::uint32_t k = 0; k < segments; ++k)
      total += entries[k];
    return total;
  }

  /// Adds one segment (1024 entries, else twice the last) in the current zone.
  void grow() {
    if (segments >= kSegMax)
      fatal<B>("Cannot extend %s data type cur=%d>=%d\n", name, static_cast<int>(segments),
               static_cast<int>(kSegMax));
    std::uint32_t n = segments == 0 ? kSegFirst : entries[segments - 1] * 2;
    segment[segments] = zone_new_array<B, T>(n);
    entries[segments] = n;
    ++segments;
  }

  /// Reference to the entry at i + window; fatal "Illegal access get_relative_ %s\n" beyond.
  [[nodiscard]] T& at(std::uint64_t i) {
    std::uint32_t seg = 0, off = 0;
    if (!locate(i + window, seg, off))
      fatal<B>("Illegal access get_relative_ %s\n", name);
    return segment[seg][off];
  }

  [[nodiscard]] T get(std::uint64_t i) { return at(i); }

  /// Stores v at i + window, growing the table as often as needed.
  void set(std::uint64_t i, T v) {
    std::uint32_t seg = 0, off = 0;
    while (!locate(i + window, seg, off))
      grow();
    segment[seg][off] = v;
  }

  /// Makes segment 0 in the current zone when there is none, and sets the window to 0.
  void reset() {
    if (segments == 0)
      grow();
    window = 0;
  }

  /// Forgets every segment (start of a computation, or a table that restarts in a new zone).
  void forget() {
    segments = 0;
    window = 0;
  }

  /// Moves the window by k; fatal "Illegal add_relative_ %s\n" when it passes the end.
  void advance(std::uint32_t k) {
    window += k;
    if (window > capacity())
      fatal<B>("Illegal add_relative_ %s\n", name);
  }

  /// Exchanges the entries at i and j (relative); fatal "Illegal access in swap_relative_%s\n".
  void exchange(std::uint64_t i, std::uint64_t j) {
    std::uint32_t si = 0, oi = 0, sj = 0, oj = 0;
    if (!locate(i + window, si, oi) || !locate(j + window, sj, oj))
      fatal<B>("Illegal access in swap_relative_%s\n", name);
    T t = segment[si][oi];
    segment[si][oi] = segment[sj][oj];
    segment[sj][oj] = t;
  }
};

} // namespace qov

#include "engine/core/records.h"

namespace qov {

/// The five growable tables of build B (in engine memory: a memory reset forgets them).
template <EngineBuild B> struct StepTables {
  SegTable<B, std::uint32_t> indexes{"Indexes"};     ///< polynomial ids of a step's rows
  SegTable<B, Crit<B>*> crit{"Crit"};                ///< the pairs of a step
  SegTable<B, std::uint8_t> cboolean{"CBoolean"};    ///< one flag per row of a step
  SegTable<B, std::uint64_t*> expos{"Expos"};        ///< the raw cofactor of each row of a step
  SegTable<B, MatrixRow<B>> matrix_row{"MatrixRow"}; ///< the rows of one matrix

  void forget_all() {
    indexes.forget();
    crit.forget();
    cboolean.forget();
    expos.forget();
    matrix_row.forget();
  }
};

template <EngineBuild B>
inline constexpr StepTables<B>& g_step_tables = g_engine<B>.memory.step_tables;

} // namespace qov
