// Modular arithmetic of the row reduction, per build: the lazy accumulators (96 significant bits
// in the integer build, 64 in the prime-field build) over the division-free remainders of
// arith/modular.h.
#pragma once

#include "arith/modular.h"
#include "arith/u128.h"
#include "engine/base/build.h"

#include <cstdint>

namespace qov {

/// Accumulator and arithmetic of one build's work row.
template <EngineBuild B> struct Arith;

template <> struct Arith<IntBuild> {
  using Dom = std::uint32_t;
  using Accum = u128;
  std::uint32_t p = 0;
  std::uint32_t Prime_inv = 0; ///< prime_reciprocal(p)
  [[nodiscard, gnu::always_inline]] Dom reduce(Accum a) const {
    return reduce_accumulator(a, p, Prime_inv);
  }
  [[nodiscard]] Dom mul(Dom a, Dom b) const { return mul_mod(a, b, p, Prime_inv); }
};

template <> struct Arith<ModpBuild> {
  using Dom = std::uint16_t;
  using Accum = std::uint64_t; ///< products stay below 2^32: 2^32 additions before overflow
  std::uint32_t p = 0;
  std::uint32_t Prime_inv = 0; ///< unused in this build
  [[nodiscard]] Dom reduce(Accum a) const { return static_cast<Dom>(a % p); }
  [[nodiscard]] Dom mul(Dom a, Dom b) const {
    return static_cast<Dom>(static_cast<std::uint32_t>(a) * b % p);
  }
};

template <EngineBuild B> using Accum = typename Arith<B>::Accum;

} // namespace qov
