// Word-size primes at the two ends of the engine's prime range, by trial division.
#include "tests/support/word_primes.h"

#include <algorithm>

namespace qov_test {
namespace {
bool is_prime(std::uint64_t n) {
  if (n < 2)
    return false;
  for (std::uint64_t d = 2; d * d <= n; ++d)
    if (n % d == 0)
      return false;
  return true;
}
} // namespace

std::vector<std::uint32_t> word_primes(std::size_t n, bool from_top) {
  std::vector<std::uint32_t> out;
  for (std::uint64_t c = from_top ? 4294967295u : 4294075199u; out.size() < n;
       c += from_top ? -1 : 1)
    if (is_prime(c))
      out.push_back(static_cast<std::uint32_t>(c));
  if (from_top)
    std::reverse(out.begin(), out.end()); // a batch is ascending
  return out;
}

} // namespace qov_test
