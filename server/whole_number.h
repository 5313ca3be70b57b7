// Whole decimal numbers in the words the servers read: option values, the modulus of a header,
// the sample run's size and the client run's port. A word is taken only when it is decimal
// digits alone and its value lies in the caller's range; a sign, a blank, letters after the
// digits or a value out of range are the caller's to refuse, naming what was written (atoi or
// "%u" would take a prefix, a wrapped value or 0 instead).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qov::server {

/// The value of word when it is decimal digits alone from low to high; nothing otherwise.
[[nodiscard]] inline std::optional<std::uint64_t>
whole_number(std::string_view word, std::uint64_t low, std::uint64_t high) {
  if (word.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit > high, without overflow.
    if (value > high / 10 || (value == high / 10 && digit > high % 10))
      return std::nullopt;
    value = value * 10 + digit;
  }
  if (value < low)
    return std::nullopt;
  return value;
}

} // namespace qov::server
