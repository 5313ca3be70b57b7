// Word-size primes for the tests of the integer build's arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qov_test {

/// The n largest primes below 2^32 (from_top) or the n smallest from 4294075199, ascending.
std::vector<std::uint32_t> word_primes(std::size_t n, bool from_top);

} // namespace qov_test
