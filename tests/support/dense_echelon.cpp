// Dense reduced row-echelon form by textbook elimination (128-bit products, Fermat inverses).
#include "tests/support/dense_echelon.h"

#include "arith/u128.h"

#include <utility>

namespace qov_test {
namespace {

using qov::u128;

std::uint64_t mul(std::uint64_t a, std::uint64_t b, std::uint64_t p) {
  return static_cast<std::uint64_t>(u128{a} * b % p);
}

// Raises a to the power p - 2 by repeated squaring, which needs p prime and a not zero modulo p:
// for a = 3, p = 7 the exponent 5 gives 3 * 4 = 5 mod 7, and 3 * 5 = 1 mod 7.
std::uint64_t inverse(std::uint64_t a, std::uint64_t p) {
  std::uint64_t r = 1, e = p - 2;
  for (; e; e >>= 1, a = mul(a, a, p))
    if (e & 1)
      r = mul(r, a, p);
  return r;
}

} // namespace

DenseMatrix reduced_row_echelon(DenseMatrix m, std::uint64_t p) {
  const std::size_t rows = m.size();
  const std::size_t cols = rows ? m[0].size() : 0;
  std::size_t rank = 0;
  for (std::size_t c = 0; c < cols && rank < rows; ++c) {
    std::size_t r = rank;
    while (r < rows && m[r][c] == 0)
      ++r;
    // No pivot here: rank stays, so the next column searches from the same row.
    if (r == rows)
      continue;
    std::swap(m[r], m[rank]);
    const std::uint64_t inv = inverse(m[rank][c], p);
    for (auto& x : m[rank])
      x = mul(x, inv, p);
    for (std::size_t o = 0; o < rows; ++o) {
      if (o == rank || m[o][c] == 0)
        continue;
      // Copied first, because the loop zeroes m[o][c] at t = c while later columns still need the
      // factor.
      const std::uint64_t f = m[o][c];
      // Adding p before subtracting keeps the unsigned difference from wrapping: 2 + 7 - 5 = 4 mod
      // 7.
      for (std::size_t t = 0; t < cols; ++t)
        m[o][t] = (m[o][t] + p - mul(f, m[rank][t], p)) % p;
    }
    ++rank;
  }
  // Rows from rank on are all zero by now.
  m.resize(rank);
  return m;
}

int leading_index(const std::vector<std::uint64_t>& row) {
  for (std::size_t t = 0; t < row.size(); ++t)
    if (row[t] != 0)
      return static_cast<int>(t);
  return -1;
}

} // namespace qov_test
