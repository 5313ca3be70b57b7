// The checked per-variable store shared by the ranger_ functions of the three exponent types:
// the one place where exponents from readers, parsers and callers enter a monomial, so the one
// place where the lane limits are enforced (the word kernels rely on them and check nothing).
#pragma once

#include "domains/exponent_core.h"
#include "runtime/log.h"

namespace qov::wz {

/// Variable i's exponent := e, its block degree (if the type has one) following. Fatal when e,
/// or the block degree it leads to, is not below limit; `type` names the type in the message.
template <class T>
void store_checked(ExpWord* m, Exponent e, VarIndex i, Exponent limit, const char* type) {
  using L = typename T::L;
  if (e >= limit)
    Fatal("ranger_%s: exponent %u of variable %u is not below %u\n", type, e, i, limit);
  if constexpr (T::kHasDegree) {
    const LanePos d = T::degree_pos_of(i);
    const Exponent next = (L::get(m, d) + e - var_get<T>(m, i)) & L::kLaneMask;
    if (next >= limit)
      Fatal("ranger_%s: exponent %u of variable %u takes the degree to %u, not below %u\n", type, e,
            i, next, limit);
  }
  var_put<T>(m, e, i);
}

/// Fatal when a domain needs more words than the family's frame buffers hold.
inline void refuse_wide_domain(const char* type, std::uint32_t n, std::uint64_t words,
                               std::uint64_t max_words) {
  if (words > max_words)
    Fatal("set_nb_var_%s: %u variables need %llu words, more than %llu\n", type, n,
          static_cast<unsigned long long>(words), static_cast<unsigned long long>(max_words));
}

/// Clears the name slots from `from` to the end of a 2000-slot table.
inline void clear_names(char** table, std::uint32_t from) {
  for (std::uint32_t i = from; i < 2000; ++i)
    table[i] = nullptr;
}

} // namespace qov::wz
