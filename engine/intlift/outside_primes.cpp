// Random word primes below the default table.
#include "engine/intlift/outside_primes.h"

#include "engine/core/default_primes.h"

#include <algorithm>
#include <random>

namespace qov {
namespace {

[[nodiscard]] std::uint32_t pow_mod(std::uint64_t a, std::uint32_t e, std::uint32_t n) {
  std::uint64_t r = 1;
  a %= n;
  for (; e != 0; e >>= 1) {
    if (e & 1u)
      r = r * a % n;
    a = a * a % n;
  }
  return static_cast<std::uint32_t>(r);
}

} // namespace

bool is_word_prime(std::uint32_t n) {
  if (n < 2)
    return false;
  for (const std::uint32_t p : {2u, 3u, 5u, 7u, 61u})
    if (n % p == 0)
      return n == p;
  std::uint32_t d = n - 1, s = 0;
  while ((d & 1u) == 0) {
    d >>= 1;
    ++s;
  }
  // Bases 2, 7 and 61 decide every n below 2^32.
  for (const std::uint32_t a : {2u, 7u, 61u}) {
    std::uint64_t x = pow_mod(a, d, n);
    if (x == 1 || x == n - 1)
      continue;
    bool composite = true;
    for (std::uint32_t r = 1; r < s && composite; ++r) {
      x = x * x % n;
      composite = x != n - 1;
    }
    if (composite)
      return false;
  }
  return true;
}

std::uint32_t draw_outside_prime(std::span<const std::uint32_t> avoid, const INT* combined) {
  constexpr std::uint32_t low = 0x80000001u;
  const std::uint32_t high = Qov_Default_Primes32[0]; // exclusive
  std::random_device device;
  std::uniform_int_distribution<std::uint32_t> pick(low, high - 1);
  for (;;) {
    std::uint32_t p;
    if (g_outside_prime_hook) {
      p = g_outside_prime_hook();
    } else {
      // An odd number drawn again until it is prime: every prime of the range equally likely (the
      // next prime after a draw would favour the primes after long gaps, which an input can aim
      // at).
      p = pick(device) | 1u;
      if (p >= high || !is_word_prime(p))
        continue;
    }
    if (std::find(avoid.begin(), avoid.end(), p) != avoid.end())
      continue;
    if (combined != nullptr && mpz_divisible_ui_p(combined, p) != 0)
      continue;
    return p;
  }
}

std::uint64_t random_seed() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

} // namespace qov
