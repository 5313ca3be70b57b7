// The built-in sample systems of a family, written once over the family's traits I: cyclic-m,
// Katsura and the binary system in m variables from a first one (0 unless leading variables of
// the ring stand in front), each homogenised on request with the next variable, and random
// polynomials over given monomials. Lists are built by putting each new polynomial in front,
// sums with add_dd and products with mul_dd; every coefficient is new (one, minus one or a power
// of two), and a coefficient the prime annuls is left out.
#pragma once

#include "families/arith.h"
#include "families/lists.h"
#include "families/sort.h"
#include "families/staircase.h"
#include "families/text.h"
#include "runtime/log.h"
#include "runtime/options.h"
#include "runtime/printer.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <utility>

namespace qov::fam {

/// A new term c * x^e, e given as (variable, exponent) pairs (c taken over).
template <class I>
[[nodiscard]] NodeOf<I>*
sample_term(CoefOf<I> c, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> e) {
  NodeOf<I>* t = TermPool<I>::take();
  t->coef = c;
  I::Exp::set_one(t->exp());
  for (const auto& [variable, exponent] : e)
    I::Exp::put(t->exp(), exponent, variable);
  t->next = nullptr;
  return t;
}

/// p + t for a one-term t (consumed); t goes back to the pool when its coefficient is zero.
template <class I> [[nodiscard]] NodeOf<I>* add_sample_term(NodeOf<I>* p, NodeOf<I>* t) {
  if (I::Coef::is_zero(t->coef)) {
    TermPool<I>::give(t);
    return p;
  }
  return add_dd<I>(p, t);
}

template <class I> [[nodiscard]] CoefOf<I> minus_one() {
  CoefOf<I> c = I::Coef::one();
  I::Coef::negate(c);
  return c;
}

/// The number m of variables of the system proper (a, or a - 1 with h, the next variable
/// x(m) homogenising), or nothing, with the list to answer in `instead`: the empty list, after an
/// error line naming the builder, when a exceeds the domain's variables from `first` on (a peer
/// can ask for any size); one zero polynomial when m < 0.
template <class I>
[[nodiscard]] std::optional<std::uint32_t> sample_size(const char* builder, int a, bool h,
                                                       typename I::List*& instead,
                                                       std::uint32_t first = 0) {
  instead = nullptr;
  if (static_cast<long long>(a) + first > static_cast<long long>(I::Exp::nvars())) {
    Erreur("%s%s: %d variables asked of a domain of %u\n", builder, I::kNames.family, a,
           I::Exp::nvars());
    return std::nullopt;
  }
  const int m = h ? a - 1 : a;
  if (m < 0) {
    instead = cons<I, typename I::List>(nullptr, nullptr);
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(m);
}

/// The variable x(first + |i|) with coefficient one when |i| <= nmax, else the zero polynomial.
template <class I> [[nodiscard]] NodeOf<I>* var_u(int i, int nmax, std::uint32_t first = 0) {
  const int v = std::abs(i);
  if (v > nmax)
    return nullptr;
  return sample_term<I>(I::Coef::one(), {{first + static_cast<std::uint32_t>(v), 1}});
}

/// The cyclic-m system in x0 ... x(m-1), m = a or, homogenised, a - 1: the sums S_(m-1), ...,
/// S_1 of the products of i cyclically consecutive variables, then x0...x(m-1) - 1 (with h:
/// - x(m)^m), x0 being the variable first. A negative m gives one zero polynomial; too many
/// variables, the empty list.
template <class I>
[[nodiscard]] typename I::List* cyclic_list(int a, bool h, std::uint32_t first = 0) {
  typename I::List* instead = nullptr;
  const std::optional<std::uint32_t> size = sample_size<I>("cyclic_List_", a, h, instead, first);
  if (!size)
    return instead;
  const std::uint32_t um = *size;
  NodeOf<I>* product = sample_term<I>(I::Coef::one(), {});
  for (std::uint32_t k = 0; k < um; ++k)
    I::Exp::put(product->exp(), 1, first + k);
  NodeOf<I>* constant =
      h ? sample_term<I>(minus_one<I>(), {{first + um, um}}) : sample_term<I>(minus_one<I>(), {});
  typename I::List* l = cons<I, typename I::List>(add_dd<I>(product, constant), nullptr);
  for (std::uint32_t i = 1; i < um; ++i) {
    NodeOf<I>* s = nullptr;
    for (std::uint32_t k = 0; k < um; ++k) {
      NodeOf<I>* t = sample_term<I>(I::Coef::one(), {});
      for (std::uint32_t j = 0; j < i; ++j)
        I::Exp::put(t->exp(), 1, first + (k + j) % um);
      s = add_dd<I>(s, t);
    }
    l = cons<I, typename I::List>(s, l);
  }
  return l;
}

/// The Katsura system in u0 ... u(e), e = m - 1: first u0 + 2 u1 + ... + 2 u(e) - 1, then for
/// i = e - 1 down to 0 the sum over j of u_j u_(i-j) (u_j = x(|j|), 0 beyond e) minus u_i; with
/// h the constants become x(m) and u_i becomes u_i x(m); u0 is the variable first.
template <class I>
[[nodiscard]] typename I::List* katsura_list(int a, bool h, std::uint32_t first = 0) {
  typename I::List* instead = nullptr;
  const std::optional<std::uint32_t> size = sample_size<I>("katsura_List_", a, h, instead, first);
  if (!size)
    return instead;
  const std::uint32_t um = *size;
  const std::uint32_t hv = first + um;
  const int e = static_cast<int>(um) - 1;
  typename I::List* l = nullptr;
  for (int i = 0; i < e; ++i) {
    NodeOf<I>* q = nullptr;
    for (int j = -e; j <= e; ++j)
      q = add_dd<I>(q, mul_dd<I>(var_u<I>(j, e, first), var_u<I>(i - j, e, first)));
    const auto ui = first + static_cast<std::uint32_t>(i);
    q = add_dd<I>(q, h ? sample_term<I>(minus_one<I>(), {{ui, 1}, {hv, 1}})
                       : sample_term<I>(minus_one<I>(), {{ui, 1}}));
    l = cons<I, typename I::List>(q, l);
  }
  NodeOf<I>* linear = nullptr;
  for (int j = -e; j <= e; ++j)
    linear = add_dd<I>(linear, var_u<I>(j, e, first));
  linear = add_dd<I>(linear, h ? sample_term<I>(minus_one<I>(), {{hv, 1}})
                               : sample_term<I>(minus_one<I>(), {}));
  return cons<I, typename I::List>(linear, l);
}

/// The binary system: x0 + 2 x1 + ... + 2^(m-1) x(m-1) + 2^m (with h: 2^m x(m)), then
/// x(i)^2 - x(i) (with h: x(i)^2 - x(i) x(m)) for i = m - 1 down to 0, x0 being the variable
/// first. Each term of the linear polynomial gets its own coefficient.
template <class I>
[[nodiscard]] typename I::List* binary_list(int a, bool h, std::uint32_t first = 0) {
  typename I::List* instead = nullptr;
  const std::optional<std::uint32_t> size =
      sample_size<I>("exemple_binaire_List_", a, h, instead, first);
  if (!size)
    return instead;
  const std::uint32_t um = *size;
  const std::uint32_t hv = first + um;
  typename I::List* l = nullptr;
  for (std::uint32_t i = 0; i < um; ++i) {
    NodeOf<I>* square = sample_term<I>(I::Coef::one(), {{first + i, 2}});
    NodeOf<I>* linear = h ? sample_term<I>(minus_one<I>(), {{first + i, 1}, {hv, 1}})
                          : sample_term<I>(minus_one<I>(), {{first + i, 1}});
    l = cons<I, typename I::List>(add_dd<I>(square, linear), l);
  }
  CoefOf<I> power = I::Coef::one();
  NodeOf<I>* sum = nullptr;
  for (std::uint32_t i = 0; i < um; ++i) {
    sum = add_sample_term<I>(sum, sample_term<I>(I::Coef::copy(power), {{first + i, 1}}));
    I::Coef::mul_by_int(power, 2);
  }
  sum = add_sample_term<I>(sum, h ? sample_term<I>(power, {{hv, 1}}) : sample_term<I>(power, {}));
  return cons<I, typename I::List>(sum, l);
}

/// The monomials of p with new coefficients drawn from the process-wide random() state, one draw
/// per term in order; the terms whose draw is zero are left out. p is kept.
template <class I> [[nodiscard]] NodeOf<I>* random_poly(const NodeOf<I>* p) {
  return keep_terms_d<I>(
      map_copy<I>(p, nullptr, [](const NodeOf<I>*) { return I::Coef::random(); }),
      [](const NodeOf<I>* t) { return !I::Coef::is_zero(t->coef); });
}

/// Every monomial of total degree at most d (exactly d under want_homog) with coefficient one,
/// in decreasing term order.
template <class I> [[nodiscard]] NodeOf<I>* monomials_up_to(int d) {
  using E = typename I::Exp;
  if (d < 0)
    return nullptr;
  const auto ud = static_cast<std::uint32_t>(d);
  NodeOf<I>* chain = sample_term<I>(I::Coef::one(), {});
  for (std::uint32_t i = 0, n = E::nvars(); i < n; ++i) {
    NodeOf<I>* first = nullptr;
    NodeOf<I>** link = &first;
    for (const NodeOf<I>* u = chain; u; u = u->next)
      for (std::uint32_t j = 0, base = E::degree(u->exp()); base + j <= ud; ++j) {
        NodeOf<I>* t = TermPool<I>::take();
        t->coef = I::Coef::one();
        E::copy(t->exp(), u->exp());
        E::put(t->exp(), j, i);
        *link = t;
        link = &t->next;
      }
    *link = nullptr;
    TermPool<I>::give_chain(chain);
    chain = first;
  }
  if (want_homog)
    chain = keep_terms_d<I>(chain, [ud](const NodeOf<I>* t) { return E::degree(t->exp()) == ud; });
  return merge_sort<I>(chain, IntOrder<NodeOf<I>>{&term_order<I>});
}

/// Most terms random_list builds (its monomials and its polynomials together).
inline constexpr std::uint64_t kMaxRandomTerms = 2000000;

/// Prints k random polynomials over the monomials of degree at most d (exactly d under
/// want_homog) in the list form on Fortran, then ends the run.
template <class I> [[noreturn]] void random_list(int d, int k) {
  // d and k come from the command line: the C(n + d, n) monomials and the k polynomials over
  // them are counted before anything is built.
  const std::uint32_t n = I::Exp::nvars();
  std::uint64_t monomials = d < 0 ? 0 : 1;
  for (std::uint32_t i = 1; i <= n && d > 0 && monomials <= kMaxRandomTerms; ++i)
    monomials = monomials * (static_cast<std::uint64_t>(d) + i) / i;
  if (monomials > kMaxRandomTerms ||
      (k > 0 && monomials * (static_cast<std::uint64_t>(k) + 1) > kMaxRandomTerms))
    Fatal("random_List: %d polynomials over the monomials of degree at most %d in %u variables "
          "need more than %llu terms\n",
          k, d, n, static_cast<unsigned long long>(kMaxRandomTerms));
  NodeOf<I>* s = monomials_up_to<I>(d);
  typename I::List* l = nullptr;
  for (int r = 0; r < k; ++r)
    l = cons<I, typename I::List>(random_poly<I>(s), l);
  plain_list<I>(Fortran, l) << '\n';
  Fatal("fin temporaire\n");
}

} // namespace qov::fam
