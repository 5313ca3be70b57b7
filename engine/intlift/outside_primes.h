// Word primes outside the default table, drawn at random for each computation over Q: the first
// pass learns its reduction trace modulo one of them, another one (the check prime) confirms the
// rows that vanish there and checks the lifted results, and after a batch the input spoiled every
// batch is drawn, so that an input built against the fixed table cannot make a row vanish, a wrong
// lift agree or a call end there.
#pragma once

#include "engine/core/int_layer.h"

#include <cstdint>
#include <span>

namespace qov {

/// Whether n is prime (deterministic Miller-Rabin for 32-bit n).
[[nodiscard]] bool is_word_prime(std::uint32_t n);

/// A prime p with 2^31 < p < the table's smallest prime, not in avoid and not dividing combined
/// (when given), uniform among them, from the system's random source (g_outside_prime_hook when
/// it is set).
[[nodiscard]] std::uint32_t draw_outside_prime(std::span<const std::uint32_t> avoid,
                                               const INT* combined = nullptr);

/// 64 bits from the system's random source (the weights that confirm the rows vanishing modulo
/// the first pass's prime 0).
[[nodiscard]] std::uint64_t random_seed();

/// Test hook: answers the next prime to draw (it must be prime and above 2^31; a prime refused
/// is drawn again, so the hook must come to other ones).  Null in normal use.
using OutsidePrimeHook = std::uint32_t (*)();
inline constinit OutsidePrimeHook g_outside_prime_hook = nullptr;

} // namespace qov
