// The engine polynomial Dpol of one build: one zone allocation holding the head, N coefficient
// pointers, N residue arrays of b = n rounded up to even entries, then b monomial pointers
// (8-byte aligned in the prime-field build).  Also the polynomial id counter.
#pragma once

#include "engine/core/records.h"
#include "engine/core/zones.h"

#include <cstdint>

namespace qov {

template <EngineBuild B> struct Dpol {
  using Dom = typename B::Dom;

  std::uint32_t id;         ///< from the polynomial counter; grows with creation order
  std::int32_t new_flag;    ///< row to reduce / polynomial to add to the basis
  std::int32_t row_flag;    ///< set on matrix row heads
  std::int32_t input_flag;  ///< 1 on input polynomials once the F4 loop starts
  std::uint32_t nb;         ///< term count n
  std::int32_t input_state; ///< kBuildingInput from creat_poly until its one sort, else 0
  Expos<B>** monomials;     ///< the n monomials, leading term first

  /// The N coefficient pointers that follow the head; all null when n = 0.
  [[nodiscard]] Dom** coefs() { return reinterpret_cast<Dom**>(this + 1); }
  [[nodiscard]] Dom* const* coefs() const { return reinterpret_cast<Dom* const*>(this + 1); }
};
static_assert(sizeof(Dpol<IntBuild>) == 32 && sizeof(Dpol<ModpBuild>) == 32);

/// The input state of a polynomial the public interface is still building: its terms hold
/// exponent words, not monomial records, until its one sort (the integer build's record keeps
/// the state in its lifted flag, at the same place).
inline constexpr std::int32_t kBuildingInput = -1;

/// Bytes of a Dpol of n terms with nprimes residue arrays (64-bit: may exceed 4 GiB).
template <EngineBuild B>
[[nodiscard]] constexpr std::uint64_t dpol_bytes(std::uint64_t n, std::uint64_t nprimes) {
  if (n > 0xFFFFFFFFu || nprimes > 0xFFFFu)
    return ~std::uint64_t{0}; // refused by the zone as too large
  std::uint64_t b = (n + 1) & ~std::uint64_t{1};
  std::uint64_t residues = sizeof(Dpol<B>) + 8 * nprimes + nprimes * b * sizeof(typename B::Dom);
  if constexpr (!B::kInteger)
    residues = (residues + 7) & ~std::uint64_t{7};
  return residues + 8 * b;
}

/// A Dpol of n terms and nprimes coefficient arrays in the current zone: flags 0, a fresh id,
/// the array pointers set, the arrays themselves unset.  The prime-field build has nprimes = 1.
/// A record of 4 GiB or more is the fatal "Not enough memory in alloc (%d,%d)!\n".
template <EngineBuild B> [[nodiscard]] Dpol<B>* new_dpol(std::uint32_t n, std::uint32_t nprimes);

template <EngineBuild B> inline constexpr std::uint32_t& g_poly_counter = g_engine<B>.poly_counter;

/// Adds a to the polynomial counter and returns the new value.
template <EngineBuild B> inline std::uint32_t get_new_symb(std::uint32_t a) {
  return g_poly_counter<B> += a;
}
template <EngineBuild B> inline void set_new_symb(std::uint32_t v) {
  g_poly_counter<B> = v;
}
template <EngineBuild B>
[[nodiscard]] inline std::int32_t delta_index_poly(const Dpol<B>* f, const Dpol<B>* g) {
  return static_cast<std::int32_t>(f->id - g->id);
}

} // namespace qov
