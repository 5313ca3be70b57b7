// The default prime table, generated at build time by engine/tools/gen_default_primes.cpp.
#include "engine/core/default_primes.h"

namespace qov {

constexpr std::array<std::uint32_t, kDefaultPrimeCount> Qov_Default_Primes32 = {
#include "default_primes.inc"
};

static_assert(Qov_Default_Primes32.front() == 4294075199u);
static_assert(Qov_Default_Primes32.back() == 4294967291u);

} // namespace qov
