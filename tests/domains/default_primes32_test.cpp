// The default prime table against a segmented sieve by the primes below 2^16 (deterministic and
// independent of how the table was made): every entry prime, nothing prime skipped between
// entries or above the last.
#include "domains/default_primes32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(DefaultPrimes32, TableIsTheLargestPrimesBelowTwoToThe32) {
  constexpr uint64_t kEnd = uint64_t{1} << 32;
  const uint64_t first = Default_Primes32[0];
  ASSERT_EQ(first, 4294519813u);
  ASSERT_EQ(Default_Primes32[qov::vgf::kDefaultPrimeCount - 1], 4294967291u);

  // Every factor of a composite below 2^32 has a prime factor below 2^16.
  std::vector<bool> small(1 << 16, true);
  std::vector<uint64_t> sieving;
  for (uint64_t i = 2; i < small.size(); ++i) {
    if (!small[i])
      continue;
    sieving.push_back(i);
    for (uint64_t j = i * i; j < small.size(); j += i)
      small[j] = false;
  }
  std::vector<bool> prime(kEnd - first, true);
  for (const uint64_t p : sieving)
    for (uint64_t m = (first + p - 1) / p * p; m < kEnd; m += p)
      prime[m - first] = false;

  std::vector<uint32_t> expected;
  for (uint64_t n = first; n < kEnd; ++n)
    if (prime[n - first])
      expected.push_back(static_cast<uint32_t>(n));
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(qov::vgf::kDefaultPrimeCount));
  for (int i = 0; i < qov::vgf::kDefaultPrimeCount; ++i)
    ASSERT_EQ(Default_Primes32[i], expected[static_cast<std::size_t>(i)]) << "entry " << i;
}

} // namespace
