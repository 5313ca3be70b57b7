// The source of the default residue-vector primes: the 20,000 largest primes below 2^32.
#pragma once

#include <cstdint>

namespace qov::vgf {
inline constexpr int kDefaultPrimeCount = 20000;
} // namespace qov::vgf

/// Ascending, 4294519813 first and 4294967291 last.
extern const uint32_t Default_Primes32[qov::vgf::kDefaultPrimeCount];
