// Byte code of a row's column pattern: the gaps and runs between the relative positions of its
// terms after the first. One byte holds a gap of 1..125 or a run of 2..126 consecutive columns;
// 0xFF h l holds a gap up to 65279 and 0xFF 0xFF b2 b1 b0 one up to 2^24 - 1 (big-endian).
#pragma once

#include "engine/base/build.h"

#include <cstdint>
#include <span>

namespace qov {

using ColIndex = std::uint32_t; ///< a column position relative to a row's first column

inline constexpr std::int32_t kCodeLzw = 3; ///< code kind of a row stored in this code
inline constexpr std::uint32_t kMaxGap = (std::uint32_t{1} << 24) - 1;
inline constexpr std::uint32_t kMaxByteGap = 125;         ///< largest gap of a one-byte item
inline constexpr std::uint32_t kMaxRun = kMaxByteGap + 1; ///< longest run of a one-byte item
inline constexpr std::uint8_t kRunByte = 0x80;            ///< a run of r columns is kRunByte + r
inline constexpr std::uint8_t kLongGapByte = 0xFF;        ///< leads a two- or three-byte gap
inline constexpr std::uint32_t kMaxTwoByteGap = 65279;    ///< largest gap after one kLongGapByte

/// Bytes the code of s positions can need at most (five for each gap).
[[nodiscard]] constexpr std::size_t code_bytes_bound(std::size_t s) {
  return s > 1 ? 5 * (s - 1) : 0;
}

/// Codes positions (positions[0] == 0, strictly increasing) into out, which has room for
/// code_bytes_bound(positions.size()) bytes. Sets items; returns the bytes written. A gap of
/// 2^24 or more is fatal.
template <EngineBuild B>
std::uint32_t encode_columns(std::span<const ColIndex> positions, std::uint8_t* out,
                             std::int32_t& items);

/// The code of positions in the current zone, shrunk to its bytes; item and byte counts out.
template <EngineBuild B>
[[nodiscard]] std::uint8_t* compress_lzw(std::span<const ColIndex> positions, std::int32_t& items,
                                         std::uint32_t& bytes);

/// Calls f(position) for the terms after the first of a code of items items, in order. Runs
/// call f for each of their columns. Always inlined: the row reduction's kernels are this loop,
/// and the compiler's own choice moved with unrelated changes (out of line in the prime-field
/// reduction it cost callgrind compare_q cyclic-6 mod 65521 5.3 M -> 7.2 M instructions; forced,
/// qov_gbasis katsura-8 stays at 765.2 M against 764.2 M before the grouped kernels).
template <class F>
[[gnu::always_inline]] inline void for_each_coded_column(const std::uint8_t* code,
                                                         std::int32_t items, F&& f) {
  ColIndex cursor = 0;
  for (std::int32_t it = 0; it < items; ++it) {
    const std::uint8_t b = *code++;
    if (b < kRunByte) {
      cursor += b;
      f(cursor);
    } else if (b != kLongGapByte) {
      // A run has at least two columns: two at a time, the odd one last. Callgrind, qov_gbasis
      // katsura-8 modulo 65521: 782.5 M -> 764.2 M instructions (-2.3%); noon-7
      // 1680.1 M -> 1681.0 M (+0.06%, its time is in the hash table).
      const unsigned run = b - unsigned{kRunByte};
      unsigned t = 0;
      for (; t + 2 <= run; t += 2) {
        f(cursor + 1);
        f(cursor + 2);
        cursor += 2;
      }
      if (t < run)
        f(++cursor);
    } else if (code[0] != kLongGapByte) {
      cursor += (ColIndex{code[0]} << 8) | code[1];
      code += 2;
      f(cursor);
    } else {
      cursor += (ColIndex{code[1]} << 16) | (ColIndex{code[2]} << 8) | code[3];
      code += 4;
      f(cursor);
    }
  }
}

/// Decodes the relative positions of a row of s terms (code of items items) into out[0..s-1];
/// returns the number of positions written.
std::uint32_t decode_columns(const std::uint8_t* code, std::int32_t items, ColIndex* out);

} // namespace qov
