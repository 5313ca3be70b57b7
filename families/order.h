// Term order and polynomial comparison, written once over the family's traits I: leading-term
// comparison (-1 when the first argument comes first) and its reversed, list-cell and
// sentinel-skipping forms, the lexicographic keys with the opposite sign (1 when the first is
// lexicographically greater), equality, the 32-bit hashes, degrees and constancy.
#pragma once

#include "families/package.h"

#include <algorithm>
#include <cstdint>

namespace qov::fam {

/// The leading terms' order: -1 when p's leading term comes first, 1 when q's, 0 when equal.
/// Both polynomials are non-zero.
template <class I>
[[nodiscard]] inline int comp(const typename I::Node* p, const typename I::Node* q) {
  return I::Exp::compare(p->exp(), q->exp());
}
template <class I>
[[nodiscard]] inline int comp_rev(const typename I::Node* p, const typename I::Node* q) {
  return comp<I>(q, p);
}
/// On the cells' polynomials: sorting with it puts the larger leading terms first.
template <class I>
[[nodiscard]] inline int comp_list(const typename I::List* a, const typename I::List* b) {
  return comp<I>(a->element, b->element);
}
template <class I>
[[nodiscard]] inline int comp_rev_list(const typename I::List* a, const typename I::List* b) {
  return comp<I>(b->element, a->element);
}
/// Cells holding sentinel-headed polynomials: the heads' successors are compared.
template <class I>
[[nodiscard]] inline int comp_garb_list(const typename I::List* a, const typename I::List* b) {
  return comp<I>(a->element->next, b->element->next);
}
/// 1 when lm(p) is lexicographically greater (x0 most significant), -1 when smaller, 0.
template <class I>
[[nodiscard]] inline int comp_lex(const typename I::Node* p, const typename I::Node* q) {
  return I::Exp::lex_greater(p->exp(), q->exp());
}
/// The same value as comp_lex, through the reversed key.
template <class I>
[[nodiscard]] inline int comp2(const typename I::Node* p, const typename I::Node* q) {
  return I::Exp::greater2(q->exp(), p->exp());
}
/// Cells holding sentinel-headed polynomials: -1 when a's first real term is lexicographically
/// greater (sorting with it gives decreasing lexicographic order).
template <class I>
[[nodiscard]] inline int comp2_list(const typename I::List* a, const typename I::List* b) {
  return I::Exp::greater2(a->element->next->exp(), b->element->next->exp());
}

/// Same terms in the same order: equal coefficients in every residue and equal exponents.
template <class I> [[nodiscard]] bool equal(const typename I::Node* p, const typename I::Node* q) {
  for (; p && q; p = p->next, q = q->next)
    if (!I::Coef::equal(p->coef, q->coef) || !I::Exp::equal(p->exp(), q->exp()))
      return false;
  return !p && !q;
}

/// h := (t + 256 h) mod 16777213 in unsigned 32-bit arithmetic that wraps (the hashes' step).
[[nodiscard]] constexpr std::uint32_t hash_step(std::uint32_t h, std::uint32_t t) {
  return (t + h * 256u) % qov::wz::kHashModulus;
}
static_assert(hash_step(0xFFFFFFFFu, 1) == (0xFFFFFF01u % 16777213u), "256 h wraps modulo 2^32");

/// The terms in chain order, each (exponent hash + coefficient hash) mod 16777213; the zero
/// polynomial gives the seed.
template <class I> [[nodiscard]] std::uint32_t hash(const typename I::Node* p, std::uint32_t h) {
  for (; p; p = p->next) {
    const std::uint32_t t =
        (I::Exp::hash(p->exp()) + I::Coef::hash(p->coef)) % qov::wz::kHashModulus;
    h = hash_step(h, t);
  }
  return h;
}
template <class I> [[nodiscard]] std::uint32_t hash(const typename I::List* l, std::uint32_t h) {
  for (; l; l = l->next)
    h = hash_step(h, hash<I>(l->element, 0));
  return h;
}
template <class I>
[[nodiscard]] std::uint32_t hash(const typename I::ListList* ll, std::uint32_t h) {
  for (; ll; ll = ll->next)
    h = hash_step(h, hash<I>(ll->element, 0));
  return h;
}

/// The degree of a polynomial: that of its leading term where the order compares degrees first,
/// else the largest over its terms; 0 for the zero polynomial.
template <class I> [[nodiscard]] std::uint32_t total_degree(const typename I::Node* p) {
  if (!p)
    return 0;
  if constexpr (I::Exp::kLeadHasDegree) {
    return I::Exp::degree(p->exp());
  } else {
    std::uint32_t d = 0;
    for (; p; p = p->next)
      d = std::max(d, I::Exp::degree(p->exp()));
    return d;
  }
}

/// The sum of the leading term's exponents over the variables of the domain (p non-zero).
template <class I> [[nodiscard]] std::uint32_t lead_exponent_sum(const typename I::Node* p) {
  std::uint32_t s = 0;
  for (std::uint32_t i = 0; i < I::Exp::nvars(); ++i)
    s += I::Exp::get(p->exp(), i);
  return s;
}

/// Zero, or a leading monomial 1.
template <class I> [[nodiscard]] bool is_constant(const typename I::Node* p) {
  return !p || I::Exp::is_one(p->exp());
}

} // namespace qov::fam
