// The library bridge's plain arrays: one-term polynomials built from 16-bit (or byte, or 64-bit
// word) exponent arrays and residues, and the detaching of a list's leading term into them.
#pragma once

#include "families/io_traits.h"
#include "families/pool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qov::fam {

/// One term with coefficient c and x_i's exponent exponent(i) for every variable; its link is
/// null.
template <class I, class Exponent>
[[nodiscard]] typename I::Node* raw_term_of(Exponent exponent, typename I::Coef::Value c) {
  using X = ExpOf<I>;
  typename I::Node* t = Pool<I, typename I::Node>::take();
  t->next = nullptr;
  t->coef = c;
  X::clear(t->exp());
  for (std::uint32_t i = 0, n = X::vars(); i < n; ++i)
    X::put(t->exp(), exponent(i), i);
  return t;
}

/// Exponents one per array entry (16-bit or byte values).
template <class I, class E>
[[nodiscard]] typename I::Node* raw_term(const E* e, typename I::Coef::Value c) {
  return raw_term_of<I>([e](std::uint32_t i) -> std::uint32_t { return e[i]; }, c);
}

/// Exponents as consecutive 16-bit values in the memory of 64-bit words.
template <class I>
[[nodiscard]] typename I::Node* raw_term_words(const std::uint64_t* e, typename I::Coef::Value c) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(e);
  return raw_term_of<I>(
      [bytes](std::uint32_t i) -> std::uint32_t {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes + std::size_t{2} * i, 2);
        return v;
      },
      c);
}

/// Detaches the leading term of l's first polynomial (the node is not given back): its exponents
/// into e, its coefficient into c when WriteCoef. Nothing happens for an empty list or a zero
/// first polynomial.
template <class I, bool WriteCoef>
void extract_first(typename I::List* l, std::uint16_t* e, typename CoefIoOf<I>::Raw& c) {
  if (!l || !l->element)
    return;
  typename I::Node* t = l->element;
  l->element = t->next;
  if constexpr (WriteCoef)
    c = CoefIoOf<I>::raw(t->coef);
  for (std::uint32_t i = 0, n = ExpOf<I>::vars(); i < n; ++i)
    e[i] = static_cast<std::uint16_t>(ExpOf<I>::get(t->exp(), i));
}

} // namespace qov::fam
