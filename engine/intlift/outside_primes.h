// Word primes outside the default table, drawn at random for each computation over Q: the first
// pass learns its reduction trace modulo one of them, and another one checks the lifted results,
// so an input built against the fixed table cannot make a row vanish or a wrong lift agree there.
#pragma once

#include <cstdint>

namespace qov {

/// Whether n is prime (deterministic Miller-Rabin for 32-bit n).
[[nodiscard]] bool is_word_prime(std::uint32_t n);

/// A prime p with 2^31 < p < the table's smallest prime, p != avoid, from the system's random
/// source (g_outside_prime_hook when it is set).
[[nodiscard]] std::uint32_t draw_outside_prime(std::uint32_t avoid);

/// Test hook: answers the next prime to draw (it must be prime and above 2^31).  Null in normal
/// use.
using OutsidePrimeHook = std::uint32_t (*)();
inline constinit OutsidePrimeHook g_outside_prime_hook = nullptr;

} // namespace qov
