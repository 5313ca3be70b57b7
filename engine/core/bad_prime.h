// A prime of the batch that behaves unlike the first one in the row reduction.  Normally a fatal
// error; while the multi-modular driver catches them it becomes an engine-internal exception, so
// the driver can throw the pass away and try the next batch of primes.
#pragma once

#include "engine/base/build.h"

#include <cstdint>

namespace qov {

/// Thrown by bad_prime while a trap is armed; never leaves the engine.
struct BadPrime {
  char text[192];
  std::uint32_t prime;   ///< the prime found bad (0: the message names none)
  bool no_shape = false; ///< a change of ordering found no shape basis modulo its first prime
};

/// Armed traps of build B (the driver arms one around each pass).
template <EngineBuild B>
inline constexpr std::int32_t& g_bad_prime_traps = g_engine<B>.bad_prime_traps;

/// Arms a trap for its scope.
template <EngineBuild B> struct BadPrimeTrap {
  BadPrimeTrap() { ++g_bad_prime_traps<B>; }
  ~BadPrimeTrap() { --g_bad_prime_traps<B>; }
  BadPrimeTrap(const BadPrimeTrap&) = delete;
  BadPrimeTrap& operator=(const BadPrimeTrap&) = delete;
};

/// The formatted message thrown as BadPrime (naming prime, 0 for none) while a trap is armed,
/// else the fatal error.
template <EngineBuild B>
[[noreturn]] void bad_prime(std::uint32_t prime, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

/// As bad_prime naming no prime, for a change of ordering that found no basis in shape position
/// modulo its first prime (BadPrime::no_shape set).
template <EngineBuild B> [[noreturn]] void no_shape_prime(const char* text);

} // namespace qov
