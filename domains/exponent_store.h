// The checked per-variable store shared by the ranger_ functions of the three exponent types:
// the one place where exponents from readers, parsers and callers enter a monomial, so the one
// place where the lane limits are enforced (the word kernels rely on them and check nothing).
// Crossing a limit is fatal, never a silent wrap.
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

/// The state globals of a one-block type (BigDexp, BigLexp), written together.
struct SingleBlockDomain {
  std::uint32_t& nb_var;
  std::uint32_t& export_nb_var;
  std::uint32_t& nb_variables;
  std::uint32_t& nb_block;
  std::uint32_t& nb_dbl_block;
  std::int32_t& last_lane; // 4W - 1, -1 without words
};

/// Sets n and its copies and the word counts of a one-block type to `words`, after refusing a
/// domain wider than max_words.
inline void set_single_block_domain(const SingleBlockDomain& d, const char* type, std::uint32_t n,
                                    std::uint64_t words, std::uint64_t max_words) {
  refuse_wide_domain(type, n, words, max_words);
  d.nb_var = d.export_nb_var = d.nb_variables = n;
  d.nb_block = d.nb_dbl_block = static_cast<std::uint32_t>(words);
  d.last_lane = static_cast<std::int32_t>(4 * words) - 1;
}

/// Clears the name slots from `from` to the end of a 2000-slot table.
inline void clear_names(char** table, std::uint32_t from) {
  for (std::uint32_t i = from; i < 2000; ++i)
    table[i] = nullptr;
}

} // namespace qov::wz
