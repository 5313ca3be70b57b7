// Cyclic symmetry of a family's polynomials and permutations of its variables, written once over
// the family's traits I: the orbit sum of every term under the cyclic shift x(i) -> x(i+1),
// x(n-1) -> x0, the orbit leaders of a shift-invariant polynomial, the restriction to orbit
// representatives (exponents not increasing from x0 on) and the in-place permutation.
#pragma once

#include "families/arith.h"
#include "families/sort.h"
#include "families/staircase.h"
#include "runtime/log.h"

#include <cstdint>
#include <vector>

namespace qov::fam {

/// The cyclic shift of the variables as a permutation: perm[i] = i + 1, perm[n-1] = 0.
[[nodiscard]] inline std::vector<std::uint32_t> cyclic_shift(std::uint32_t n) {
  std::vector<std::uint32_t> perm(n);
  for (std::uint32_t i = 0; i < n; ++i)
    perm[i] = i + 1 < n ? i + 1 : 0;
  return perm;
}

/// The orbit sum of the term t: its monomial and its n - 1 further images under the shift, each
/// with a new coefficient one (a monomial of a shorter orbit so gets its multiplicity), scaled so
/// that every monomial of the orbit has t's coefficient. A multiplicity that the prime divides
/// has no inverse: the inverse's fatal error, also when the sum vanished altogether.
template <class I>
[[nodiscard]] NodeOf<I>* orbit_of_term(const NodeOf<I>* t,
                                       const std::vector<std::uint32_t>& shift) {
  using E = typename I::Exp;
  qov::wz::ExpWord m[kMaxExpWords];
  E::copy(m, t->exp());
  NodeOf<I>* sum = nullptr;
  const std::size_t images = shift.empty() ? 1 : shift.size();
  for (std::size_t k = 0; k < images; ++k) {
    if (k != 0)
      E::permute(m, shift.data());
    NodeOf<I>* image = TermPool<I>::take();
    image->coef = I::Coef::one();
    E::copy(image->exp(), m);
    image->next = nullptr;
    sum = add_dd<I>(sum, image);
  }
  const CoefOf<I> lead = sum ? sum->coef : I::Coef::zero();
  return scal<I>(I::Coef::product(t->coef, I::Coef::inverse(lead)), sum);
}

/// The sum of the orbit sums of every term of p; p is kept.
template <class I> [[nodiscard]] NodeOf<I>* orbit(const NodeOf<I>* p) {
  const std::vector<std::uint32_t> shift = cyclic_shift(I::Exp::nvars());
  NodeOf<I>* result = nullptr;
  for (; p; p = p->next)
    result = add_dd<I>(result, orbit_of_term<I>(p, shift));
  return result;
}

/// Whether the shift maps p onto itself (p is kept).
template <class I> [[nodiscard]] bool is_shift_invariant(const NodeOf<I>* p) {
  const std::vector<std::uint32_t> shift = cyclic_shift(I::Exp::nvars());
  NodeOf<I>* image = copy<I>(p);
  for (NodeOf<I>* t = image; t; t = t->next)
    I::Exp::permute(t->exp(), shift.data());
  image = merge_sort<I>(image, IntOrder<NodeOf<I>>{&term_order<I>});
  const bool same = equal<I>(p, image);
  TermPool<I>::give_chain(image);
  return same;
}

/// The orbit leaders of a shift-invariant p (consumed): each pass keeps a copy of the leading
/// term and subtracts its orbit, which removes the whole orbit.
template <class I> [[nodiscard]] NodeOf<I>* compact_invariant_d(NodeOf<I>* p) {
  NodeOf<I>* result = nullptr;
  while (p) {
    NodeOf<I>* leader = copy_term<I>(p);
    leader->next = nullptr;
    result = add_dd<I>(result, leader);
    NodeOf<I>* rest = p->next;
    p->next = nullptr;
    NodeOf<I>* o = orbit<I>(p);
    p->next = rest;
    p = add_dd<I>(p, neg_d<I>(o));
  }
  return result;
}

/// compact_invariant_d for a p that may come from outside: on a polynomial the shift changes the
/// passes would never end (an orbit brings back larger terms), so such a p is refused with an
/// error line and handed back unchanged, or with Refusal::Fatal ends the run.
template <class I> [[nodiscard]] NodeOf<I>* compact_d(NodeOf<I>* p, Refusal how = Refusal::Error) {
  if (!is_shift_invariant<I>(p)) {
    refuse(how,
           "compact_%s_d: the polynomial is not invariant under the cyclic shift of the "
           "variables\n",
           I::kNames.family);
    return p;
  }
  return compact_invariant_d<I>(p);
}

/// One term per orbit of the orbit sum of p; p is kept.
template <class I> [[nodiscard]] NodeOf<I>* canonic(const NodeOf<I>* p) {
  return compact_invariant_d<I>(orbit<I>(p));
}

/// New nodes for the terms of p whose monomial represents its orbit, in p's order; each takes
/// over the coefficient of the term it comes from (residue vectors are shared with p).
template <class I> [[nodiscard]] NodeOf<I>* tosym(const NodeOf<I>* p) {
  NodeOf<I>* first = nullptr;
  NodeOf<I>** link = &first;
  for (; p; p = p->next)
    if (I::Exp::sym_orbit(p->exp())) {
      NodeOf<I>* t = TermPool<I>::take();
      t->coef = p->coef;
      I::Exp::copy(t->exp(), p->exp());
      *link = t;
      link = &t->next;
    }
  *link = nullptr;
  return first;
}

/// The same in place: the other terms go back to the pool.
template <class I> NodeOf<I>* tosym_d(NodeOf<I>* p) {
  return keep_terms_d<I>(p, [](const NodeOf<I>* t) { return I::Exp::sym_orbit(t->exp()); });
}

/// Every exponent permuted in place (variable perm[i] receives the old exponent of variable i;
/// perm holds n distinct indices below n), then the terms sorted again.
template <class I> NodeOf<I>* permut_d(NodeOf<I>* p, const std::uint32_t* perm) {
  for (NodeOf<I>* t = p; t; t = t->next)
    I::Exp::permute(t->exp(), perm);
  return merge_sort<I>(p, IntOrder<NodeOf<I>>{&term_order<I>});
}

} // namespace qov::fam
