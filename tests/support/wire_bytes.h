// Expected channel bytes spelled out in tests: big-endian words and 16-bit values, string items,
// and their concatenation.
#pragma once

#include "runtime/messages.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qov::test {

using Bytes = std::vector<unsigned char>;

/// A 32-bit value as it goes on the wire, most significant byte first.
inline Bytes word(std::uint32_t v) {
  return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

/// A 16-bit value as it goes on the wire.
inline Bytes half(std::uint32_t v) {
  return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

/// A string item: [56], its length, its bytes (no padding).
inline Bytes atom(const std::string& text) {
  Bytes b = cat({word(MSG_WZ_Atome), word(static_cast<std::uint32_t>(text.size()))});
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

} // namespace qov::test
