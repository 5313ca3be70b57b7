// The prime-field reduction's scattered product add against a term-at-a-time sum: lengths
// around its eight-term steps, columns up to the 16-bit limit, multipliers and residues at the
// ends of their range for the primes 2, 3 and 65521, and accumulators far above 32 bits.
#include "engine/core/scatter_add.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct Case {
  std::uint32_t p;
  std::uint32_t m;
  std::uint32_t n;
  std::uint32_t width; ///< columns 0 .. width - 1 of the work row
};

/// n distinct increasing columns below width, the last one width - 1 when n > 0.
std::vector<std::uint16_t> columns(std::mt19937& rng, std::uint32_t n, std::uint32_t width) {
  std::vector<std::uint32_t> all(width - 1);
  std::iota(all.begin(), all.end(), 0u);
  std::shuffle(all.begin(), all.end(), rng);
  std::vector<std::uint16_t> cols;
  for (std::uint32_t j = 0; j + 1 < n; ++j)
    cols.push_back(static_cast<std::uint16_t>(all[j]));
  if (n > 0)
    cols.push_back(static_cast<std::uint16_t>(width - 1));
  std::sort(cols.begin(), cols.end());
  return cols;
}

TEST(ScatterAdd, EqualsTheTermByTermSums) {
  const std::vector<Case> cases = {
      {65521, 65520, 0, 16},
      {65521, 65520, 1, 16},
      {65521, 65520, 7, 16},
      {65521, 65520, 8, 16},
      {65521, 65520, 9, 16},
      {65521, 1, 15, 40},
      {65521, 32768, 16, 40},
      {65521, 65520, 17, 40},
      {65521, 12345, 63, 200},
      {65521, 65520, 64, 65536},
      {65521, 65520, 65, 65536},
      {65521, 54321, 363, 65536},
      {65521, 65520, 4000, 65536},
      {3, 2, 33, 100},
      {3, 1, 8, 8},
      {2, 1, 24, 30},
      {2, 1, 1000, 1001},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    const std::vector<std::uint16_t> cols = columns(rng, c.n, c.width);
    std::vector<std::uint16_t> coef(c.n);
    for (std::uint32_t j = 0; j < c.n; ++j) // both ends of the residues, zeros included
      coef[j] = static_cast<std::uint16_t>(j % 5 == 0 ? c.p - 1 : j % 7 == 0 ? 0 : rng() % c.p);
    std::vector<std::uint64_t> start(c.width);
    for (std::uint64_t& x : start)
      x = (std::uint64_t{rng()} << 31) | rng(); // beyond 32 bits: the adds are 64-bit
    std::vector<std::uint64_t> expected = start;
    for (std::uint32_t j = 0; j < c.n; ++j)
      expected[cols[j]] += std::uint64_t{c.m} * coef[j];
    std::vector<std::uint64_t> fast = start;
    qov::scatter_add(fast.data(), c.m, cols.data(), coef.data(), c.n);
    EXPECT_EQ(fast, expected) << "p " << c.p << " m " << c.m << " n " << c.n;
    std::vector<std::uint64_t> plain = start;
    qov::scatter_add_plain(plain.data(), c.m, cols.data(), coef.data(), c.n);
    EXPECT_EQ(plain, expected) << "p " << c.p << " m " << c.m << " n " << c.n;
  }
}

} // namespace
