// The residues of a decimal text computed by GMP: the oracle of the coefficient conversions.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qov::test {

/// digits (with the sign given apart) modulo each prime, made non-negative.
inline std::vector<uint32_t> gmp_decimal(const std::string& digits, bool negative,
                                         const std::vector<uint32_t>& primes) {
  mpz_t x;
  mpz_init_set_str(x, digits.c_str(), 10);
  if (negative)
    mpz_neg(x, x);
  std::vector<uint32_t> out;
  for (const uint32_t p : primes)
    out.push_back(static_cast<uint32_t>(mpz_fdiv_ui(x, p)));
  mpz_clear(x);
  return out;
}

} // namespace qov::test
