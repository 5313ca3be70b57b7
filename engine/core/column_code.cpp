// Encoder and decoder of the column byte code.
#include "engine/core/column_code.h"

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/zones.h"

namespace qov {

// Walks the terms after the first and emits one item per gap or per run of consecutive columns;
// items counts these, not bytes or columns. Positions 0, 1, 2, 3, 10, 310 become 0x83 (run of 3),
// 0x07, then 0xFF 0x01 0x2C (gap 300): 3 items in 5 bytes. Zero or one position yields no items
// and no bytes.
template <EngineBuild B>
std::uint32_t encode_columns(std::span<const ColIndex> positions, std::uint8_t* out,
                             std::int32_t& items) {
  std::uint8_t* w = out;
  std::int32_t n = 0;
  const std::size_t s = positions.size();
  for (std::size_t t = 1; t < s; ++t, ++n) {
    const ColIndex g = positions[t] - positions[t - 1];
    if (g == 1) {
      unsigned c = 1;
      // The cap keeps a run byte at 0xFE or below, so it cannot be read as kLongGapByte; a longer
      // run continues as a new item.
      while (t + 1 < s && positions[t + 1] == positions[t] + 1 && c < kMaxRun) {
        ++t;
        ++c;
      }
      *w++ = c == 1 ? std::uint8_t{0x01} : static_cast<std::uint8_t>(kRunByte + c);
    } else if (g <= kMaxByteGap) {
      *w++ = static_cast<std::uint8_t>(g);
    } else if (g <= kMaxTwoByteGap) {
      *w++ = kLongGapByte;
      *w++ = static_cast<std::uint8_t>(g >> 8);
      *w++ = static_cast<std::uint8_t>(g);
    } else if (g <= kMaxGap) {
      *w++ = kLongGapByte;
      *w++ = kLongGapByte;
      *w++ = static_cast<std::uint8_t>(g >> 16);
      *w++ = static_cast<std::uint8_t>(g >> 8);
      *w++ = static_cast<std::uint8_t>(g);
    } else {
      fatal<B>("Very long jump not implemented [MSG2] !\n");
    }
  }
  items = n;
  return static_cast<std::uint32_t>(w - out);
}

// Encodes into a worst-case allocation because the final size is known only afterwards, then cuts
// it to the bytes written.
template <EngineBuild B>
std::uint8_t* compress_lzw(std::span<const ColIndex> positions, std::int32_t& items,
                           std::uint32_t& bytes) {
  const std::size_t bound = code_bytes_bound(positions.size());
  auto* code = static_cast<std::uint8_t*>(zone_alloc64<B>(bound));
  bytes = encode_columns<B>(positions, code, items);
  zone_realloca<B>(code, bytes, bound);
  return code;
}

// The code has no terminator, so items must be the encoder's count. Column 0 is implicit and
// written first, hence zero items still give one position.
std::uint32_t decode_columns(const std::uint8_t* code, std::int32_t items, ColIndex* out) {
  std::uint32_t n = 0;
  out[n++] = 0;
  for_each_coded_column(code, items, [&](ColIndex c) { out[n++] = c; });
  return n;
}

// The template bodies live in this source, so other sources link against these instantiations.
template std::uint32_t encode_columns<IntBuild>(std::span<const ColIndex>, std::uint8_t*,
                                                std::int32_t&);
template std::uint32_t encode_columns<ModpBuild>(std::span<const ColIndex>, std::uint8_t*,
                                                 std::int32_t&);
template std::uint8_t* compress_lzw<IntBuild>(std::span<const ColIndex>, std::int32_t&,
                                              std::uint32_t&);
template std::uint8_t* compress_lzw<ModpBuild>(std::span<const ColIndex>, std::int32_t&,
                                               std::uint32_t&);

} // namespace qov
