// Plain per-slot reference versions of the engine's word-wise monomial operations, written from
// the definitions (one exponent per slot, no packing tricks), for comparison on random data.
#pragma once

#include "engine/core/expos.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qov::ref {

using Slots = std::vector<std::uint32_t>;

/// Slot count of the current layout (every lane, padding included).
template <EngineBuild B> std::uint32_t slot_count() {
  return expos_layout<B>.max_nb_of_variables + 1;
}

/// Packs slot values into exponent words, slot k at bit (k % L) * lane width of word k / L.
template <EngineBuild B> std::vector<ExpoWord> pack(const Slots& s) {
  constexpr unsigned kL = ExposTraits<B>::kLanesPerWord, kBits = ExposTraits<B>::kLaneBits;
  std::vector<ExpoWord> w(expos_layout<B>.nb_of_blocks_of_variables, 0);
  for (std::size_t k = 0; k < s.size(); ++k)
    w[k / kL] |= (ExpoWord{s[k]} & ExposTraits<B>::kLaneMask) << (k % kL * kBits);
  return w;
}

template <EngineBuild B> Slots unpack(const ExpoWord* w) {
  constexpr unsigned kL = ExposTraits<B>::kLanesPerWord, kBits = ExposTraits<B>::kLaneBits;
  Slots s(slot_count<B>());
  for (std::size_t k = 0; k < s.size(); ++k)
    s[k] = static_cast<std::uint32_t>((w[k / kL] >> (k % kL * kBits)) & ExposTraits<B>::kLaneMask);
  return s;
}

inline std::uint32_t sum(const Slots& s, std::size_t lo, std::size_t hi) {
  std::uint32_t t = 0;
  for (std::size_t k = lo; k < hi; ++k)
    t += s[k];
  return t;
}

/// Degree reverse lexicographic comparison of the variables s[lo..hi) (the last one, s[hi-1],
/// being the last variable): 1 when a is greater, -1 when b is, 0 when equal.
inline int drl(const Slots& a, const Slots& b, std::size_t lo, std::size_t hi) {
  const std::uint32_t da = sum(a, lo, hi), db = sum(b, lo, hi);
  if (da != db)
    return da > db ? 1 : -1;
  for (std::size_t k = hi; k-- > lo;)
    if (a[k] != b[k])
      return a[k] < b[k] ? 1 : -1;
  return 0;
}

/// The block order: degree reverse lexicographic on the first block, then on slots b1..n with
/// the homogenising slot n as the last variable.
inline int block_order(const Slots& a, const Slots& b, std::size_t b1, std::size_t n) {
  if (b1 > 0)
    if (const int r = drl(a, b, 0, b1))
      return r;
  return drl(a, b, b1, n + 1);
}

inline bool divides(const Slots& a, const Slots& b) { // b divides a
  for (std::size_t k = 0; k < a.size(); ++k)
    if (b[k] > a[k])
      return false;
  return true;
}

inline Slots plus(const Slots& a, const Slots& b) {
  Slots s(a.size());
  for (std::size_t k = 0; k < a.size(); ++k)
    s[k] = a[k] + b[k];
  return s;
}

inline Slots minus(const Slots& a, const Slots& b) {
  Slots s(a.size());
  for (std::size_t k = 0; k < a.size(); ++k)
    s[k] = a[k] - b[k];
  return s;
}

inline Slots lcm(const Slots& a, const Slots& b) {
  Slots s(a.size());
  for (std::size_t k = 0; k < a.size(); ++k)
    s[k] = std::max(a[k], b[k]);
  return s;
}

/// Hash code: slots as digits of base 2^lane width, slot 0 most significant, modulo p.
template <EngineBuild B> std::uint32_t hash(const Slots& s, std::uint32_t p) {
  std::uint64_t h = 0;
  for (std::uint32_t v : s)
    h = (h * (std::uint64_t{1} << ExposTraits<B>::kLaneBits) + v) % p;
  return static_cast<std::uint32_t>(h);
}

} // namespace qov::ref
