// The engine's default prime table: the 40,000 largest primes below 2^32, ascending.  The
// integer build takes the primes of every pass from it (all of them above 2^31).
#pragma once

#include <array>
#include <cstdint>

namespace qov {

inline constexpr std::uint32_t kDefaultPrimeCount = 40000;

/// Qov_Default_Primes32[0] = 4294075199, Qov_Default_Primes32[39999] = 4294967291.
extern const std::array<std::uint32_t, kDefaultPrimeCount> Qov_Default_Primes32;

} // namespace qov
