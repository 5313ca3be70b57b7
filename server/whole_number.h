// Whole decimal numbers in the words the servers read: option values, WZPRIME, the modulus of a
// header, the sample run's size and the client run's port. A word is taken only when it is
// decimal digits alone (after one sign, for the values that may be negative) and its value lies
// in the caller's range; a blank, letters after the digits or a value out of range are the
// caller's to refuse, naming what was written (atoi or "%u" would take a prefix, a wrapped value
// or 0 instead).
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

/// The value of word when it is one optional sign ('-' or '+') and decimal digits alone, from
/// low to high; nothing otherwise.
[[nodiscard]] inline std::optional<std::int64_t>
signed_whole_number(std::string_view word, std::int64_t low, std::int64_t high) {
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+'))
    word.remove_prefix(1);
  // The largest magnitude the range allows on the word's side of zero.
  const std::uint64_t most = negative ? (low < 0 ? 0 - static_cast<std::uint64_t>(low) : 0)
                                      : (high > 0 ? static_cast<std::uint64_t>(high) : 0);
  const std::optional<std::uint64_t> magnitude = whole_number(word, 0, most);
  if (!magnitude)
    return std::nullopt;
  const auto value = static_cast<std::int64_t>(negative ? 0 - *magnitude : *magnitude);
  if (value < low || value > high)
    return std::nullopt;
  return value;
}

} // namespace qov::server
