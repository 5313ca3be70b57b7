// Plain reference for Hilbert series of monomial ideals: the Hilbert function by counting the
// standard monomials of each degree, and the expansion of a rational series P(T)/(1 - T)^k.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace qov::test {

/// counts[d] = the number of monomials of degree d in n variables divisible by no generator,
/// for d = 0 .. bound.
inline std::vector<std::int64_t>
standard_monomial_counts(const std::vector<std::vector<std::uint32_t>>& gens, std::uint32_t n,
                         std::uint32_t bound) {
  std::vector<std::int64_t> counts(bound + 1, 0);
  std::vector<std::uint32_t> e(n, 0);
  // Walks every exponent vector of total degree at most bound, odometer style.
  for (;;) {
    std::uint32_t d = 0;
    for (std::uint32_t x : e)
      d += x;
    bool standard = true;
    for (const auto& g : gens) {
      bool divides = true;
      for (std::uint32_t i = 0; i < n && divides; ++i)
        divides = g[i] <= e[i];
      if (divides) {
        standard = false;
        break;
      }
    }
    if (standard)
      counts[d] += 1;
    std::uint32_t i = 0;
    for (; i < n; ++i) {
      if (d < bound) {
        e[i] += 1;
        break;
      }
      d -= e[i];
      e[i] = 0;
    }
    if (i == n)
      return counts;
  }
}

/// The coefficients of T^0 .. T^bound in P(T)/(1 - T)^k.
inline std::vector<std::int64_t> expand_series(const std::map<std::uint32_t, std::int64_t>& p,
                                               std::uint32_t k, std::uint32_t bound) {
  std::vector<std::int64_t> s(bound + 1, 0);
  for (const auto& [e, c] : p)
    if (e <= bound)
      s[e] += c;
  for (std::uint32_t j = 0; j < k; ++j)
    for (std::uint32_t d = 1; d <= bound; ++d)
      s[d] += s[d - 1];
  return s;
}

} // namespace qov::test
