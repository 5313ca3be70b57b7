// Expected channel bytes spelled out in tests: big-endian words and 16-bit values, and their
// concatenation.
#pragma once

#include <cstdint>
#include <initializer_list>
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

} // namespace qov::test
