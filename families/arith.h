// Polynomial arithmetic over the family's traits I, written once: scalings and making monic,
// products by a term and by a polynomial, exponent shifts, one-term builders, leading
// coefficients in one variable or a block, differentiation, substituting 1 for a variable and
// homogenisation. Results stay in the family's term order; ownership follows the names
// (family.h). In-place forms write into the coefficients of the nodes they keep.
#pragma once

#include "families/lists.h"
#include "families/merge.h"
#include "families/order.h"
#include "families/package.h"
#include "runtime/log.h"

#include <cstdint>

namespace qov::fam {

template <class I> using NodeOf = typename I::Node;
template <class I> using CoefOf = typename I::Coef::Value;
using ConstExp = const qov::wz::ExpWord*;

/// Fatal unless i is a variable of the domain (0-based): a wrong index would read and write
/// lanes outside the monomial.
template <class I> [[nodiscard]] std::uint32_t checked_variable(const char* operation, int i) {
  if (i < 0 || static_cast<std::uint32_t>(i) >= I::Exp::nvars())
    Fatal("%s: no variable x%d in a domain of %u variables\n", operation, i, I::Exp::nvars());
  return static_cast<std::uint32_t>(i);
}

// ---- scalings ----

/// -p in place.
template <class I> NodeOf<I>* neg_d(NodeOf<I>* p) {
  for (NodeOf<I>* t = p; t; t = t->next)
    I::Coef::negate(t->coef);
  return p;
}

/// c * p in place; p untouched when c is one.
template <class I> NodeOf<I>* scal(CoefOf<I> c, NodeOf<I>* p) {
  if (I::Coef::is_one(c))
    return p;
  for (NodeOf<I>* t = p; t; t = t->next)
    I::Coef::mul_by(t->coef, c);
  return p;
}

/// p / c in place; c is inverted once (fatal when c has a zero residue and p is not zero).
template <class I> NodeOf<I>* inv_scal(CoefOf<I> c, NodeOf<I>* p) {
  if (!p)
    return p;
  const CoefOf<I> inverse = I::Coef::inverse(c);
  for (NodeOf<I>* t = p; t; t = t->next)
    I::Coef::mul_by(t->coef, inverse);
  return p;
}

/// p made monic in place; fatal when the leading coefficient has a zero residue.
template <class I> NodeOf<I>* monic(NodeOf<I>* p) {
  if (!p)
    return p;
  const CoefOf<I> inverse = I::Coef::inverse(p->coef);
  for (NodeOf<I>* t = p; t; t = t->next)
    I::Coef::mul_by(t->coef, inverse);
  return p;
}
template <class I> typename I::List* monic_list(typename I::List* l) {
  for (typename I::List* c = l; c; c = c->next)
    c->element = monic<I>(c->element);
  return l;
}

/// A new coefficient: the inverse of lc(p), or one for the zero polynomial.
template <class I> [[nodiscard]] CoefOf<I> content(const NodeOf<I>* p) {
  return p ? I::Coef::inverse(p->coef) : I::Coef::one();
}

/// For a one-term p: c one keeps p, c zero gives the head node back (answers the rest), else the
/// head coefficient is multiplied by c.
template <class I> NodeOf<I>* scal_monom(CoefOf<I> c, NodeOf<I>* p) {
  if (!p || I::Coef::is_one(c))
    return p;
  if (I::Coef::is_zero(c))
    return TermPool<I>::give(p);
  I::Coef::mul_by(p->coef, c);
  return p;
}

/// c * x^e * p in place (the term order is kept by a product with a monomial).
template <class I> NodeOf<I>* dec(CoefOf<I> c, ConstExp e, NodeOf<I>* p) {
  const bool unit = I::Coef::is_one(c);
  for (NodeOf<I>* t = p; t; t = t->next) {
    if (!unit)
      I::Coef::mul_by(t->coef, c);
    I::Exp::add(t->exp(), e, t->exp());
  }
  return p;
}

/// x^e * p in place.
template <class I> NodeOf<I>* shift(ConstExp e, NodeOf<I>* p) {
  for (NodeOf<I>* t = p; t; t = t->next)
    I::Exp::add(t->exp(), e, t->exp());
  return p;
}

// ---- copies that transform ----

/// A new chain with one node per term of p, in p's order: coefficient make(t), exponent that of
/// t times x^e (e null: unchanged); p is kept.
template <class I, class Make>
[[nodiscard]] NodeOf<I>* map_copy(const NodeOf<I>* p, ConstExp e, Make make) {
  NodeOf<I>* first = nullptr;
  NodeOf<I>** link = &first;
  for (; p; p = p->next) {
    NodeOf<I>* t = TermPool<I>::take();
    t->coef = make(p);
    if (e)
      I::Exp::add(p->exp(), e, t->exp());
    else
      I::Exp::copy(t->exp(), p->exp());
    *link = t;
    link = &t->next;
  }
  *link = nullptr;
  return first;
}

/// A new polynomial c * p (a plain copy when c is one); p is kept.
template <class I> [[nodiscard]] NodeOf<I>* copy_scal(CoefOf<I> c, const NodeOf<I>* p) {
  if (I::Coef::is_one(c))
    return copy<I>(p);
  return map_copy<I>(p, nullptr, [c](const NodeOf<I>* t) { return I::Coef::product(t->coef, c); });
}
/// A new polynomial c * x^e * p; p is kept.
template <class I> [[nodiscard]] NodeOf<I>* copy_dec(CoefOf<I> c, ConstExp e, const NodeOf<I>* p) {
  return map_copy<I>(p, e, [c](const NodeOf<I>* t) { return I::Coef::product(t->coef, c); });
}
/// The monomials of x^e * p (e null: of p), each with a new coefficient one; p is kept.
template <class I> [[nodiscard]] NodeOf<I>* skeleton(ConstExp e, const NodeOf<I>* p) {
  return map_copy<I>(p, e, [](const NodeOf<I>*) { return I::Coef::one(); });
}

// ---- builders ----

/// A new term c * x^e linked in front of q (the caller keeps the order); c is taken over.
template <class I> [[nodiscard]] NodeOf<I>* monom(ConstExp e, CoefOf<I> c, NodeOf<I>* q) {
  NodeOf<I>* t = TermPool<I>::take();
  t->coef = c;
  I::Exp::copy(t->exp(), e);
  t->next = q;
  return t;
}
/// A new one-term c * x^(e1 + e2).
template <class I> [[nodiscard]] NodeOf<I>* monom2(ConstExp e1, ConstExp e2, CoefOf<I> c) {
  NodeOf<I>* t = TermPool<I>::take();
  t->coef = c;
  I::Exp::add(e1, e2, t->exp());
  t->next = nullptr;
  return t;
}
/// The constant c (taken over).
template <class I> [[nodiscard]] NodeOf<I>* constant(CoefOf<I> c) {
  NodeOf<I>* t = TermPool<I>::take();
  t->coef = c;
  I::Exp::set_one(t->exp());
  t->next = nullptr;
  return t;
}
template <class I> [[nodiscard]] NodeOf<I>* one() {
  return constant<I>(I::Coef::one());
}

// ---- products ----

/// p * q, both consumed. The operand with fewer terms drives (q on a tie); each non-zero driver
/// term multiplies a copy of the other operand, the last one the operand itself. Every node not
/// in the result goes back to the pool.
template <class I> [[nodiscard]] NodeOf<I>* mul_dd(NodeOf<I>* p, NodeOf<I>* q) {
  using Terms = TermPool<I>;
  if (!p || !q) {
    Terms::give_chain(p);
    Terms::give_chain(q);
    return nullptr;
  }
  NodeOf<I>* driver = q;
  NodeOf<I>* other = p;
  if (Terms::size(p) < Terms::size(q))
    std::swap(driver, other);
  // Zero driver terms contribute nothing: drop them first, so that the last one left knows it is.
  NodeOf<I>** link = &driver;
  while (NodeOf<I>* t = *link) {
    if (I::Coef::is_zero(t->coef))
      *link = Terms::give(t);
    else
      link = &t->next;
  }
  if (!driver) {
    Terms::give_chain(other);
    return nullptr;
  }
  NodeOf<I>* result = nullptr;
  while (driver) {
    NodeOf<I>* factor = driver->next ? copy<I>(other) : other;
    result = add_dd<I>(result, dec<I>(driver->coef, driver->exp(), factor));
    driver = Terms::give(driver);
  }
  return result;
}

/// p * q; p consumed, q kept. Accumulates term by term over q (the last term rescales p itself):
/// one level of recursion per term of q would overflow the stack on a long q.
template <class I> [[nodiscard]] NodeOf<I>* mult_dd(NodeOf<I>* p, const NodeOf<I>* q) {
  if (!q) {
    TermPool<I>::give_chain(p);
    return nullptr;
  }
  NodeOf<I>* result = nullptr;
  for (; q->next; q = q->next)
    result = add_dd<I>(result, copy_dec<I>(q->coef, q->exp(), p));
  return add_dd<I>(result, dec<I>(q->coef, q->exp(), p));
}

/// p * q, both kept (mult_dd only reads q).
template <class I> [[nodiscard]] NodeOf<I>* mult(const NodeOf<I>* p, const NodeOf<I>* q) {
  return mult_dd<I>(copy<I>(p), q);
}

// ---- coefficients ----

/// The leading coefficient of p with respect to variable i (1-based): a new monic polynomial of
/// the leading run of terms of p with lm's exponent of x(i-1), that exponent set to 0; the
/// constant 1 for a negative i; p is kept.
template <class I> [[nodiscard]] NodeOf<I>* coeff(const NodeOf<I>* p, int i) {
  if (i < 0)
    return one<I>();
  if (i == 0 || static_cast<std::uint32_t>(i) > I::Exp::nvars())
    Fatal("coeff_%s: no variable number %d (1 to %u)\n", I::kNames.family, i, I::Exp::nvars());
  const auto v = static_cast<std::uint32_t>(i - 1);
  const std::uint32_t b = I::Exp::get(p->exp(), v);
  NodeOf<I>* first = nullptr;
  NodeOf<I>** link = &first;
  for (; p && I::Exp::get(p->exp(), v) == b; p = p->next) {
    NodeOf<I>* t = copy_term<I>(p);
    I::Exp::put(t->exp(), 0, v);
    *link = t;
    link = &t->next;
  }
  *link = nullptr;
  return monic<I>(first);
}

/// The leading coefficient with respect to the first block (p non-zero): the coefficient
/// polynomial, in the second block, of the leading first-block monomial, as far as its terms lead
/// p without interruption, made monic. The residue-vector families answer by the leading
/// monomial's first variable, or cannot split a monomial at all (fatal).
template <class I> [[nodiscard]] NodeOf<I>* coeff_block(const NodeOf<I>* p) {
  using E = typename I::Exp;
  if constexpr (E::kBlockCoeff == BlockCoeff::MainVariable) {
    return coeff<I>(p, static_cast<int>(E::main_variable(p->exp())));
  } else if constexpr (E::kBlockCoeff == BlockCoeff::Unsupported) {
    qov::wz::ExpWord scratch[2];
    E::split_blocks(scratch, scratch, p->exp());
  } else {
    qov::wz::ExpWord lead[qov::wz::kMaxWords32DRLDRL / 2];
    qov::wz::ExpWord first[qov::wz::kMaxWords32DRLDRL / 2];
    E::split_blocks(lead, first, p->exp());
    NodeOf<I>* result = nullptr;
    NodeOf<I>** link = &result;
    for (; p; p = p->next) {
      NodeOf<I>* t = TermPool<I>::take();
      E::split_blocks(first, t->exp(), p->exp());
      if (!E::equal(first, lead)) {
        TermPool<I>::give(t);
        break;
      }
      t->coef = I::Coef::copy(p->coef);
      *link = t;
      link = &t->next;
    }
    *link = nullptr;
    return monic<I>(result);
  }
}

// ---- calculus, substitution, homogenisation ----

/// d p / d x(i) (0-based) in place: terms free of x(i), and terms whose new coefficient is zero
/// (a prime dividing the exponent), go back to the pool.
template <class I> NodeOf<I>* differentiate_d(NodeOf<I>* p, int variable) {
  const std::uint32_t i = checked_variable<I>("differentiate_d", variable);
  NodeOf<I>* first = nullptr;
  NodeOf<I>** link = &first;
  while (p) {
    NodeOf<I>* t = p;
    p = p->next;
    const std::uint32_t b = I::Exp::get(t->exp(), i);
    if (b != 0) {
      I::Coef::mul_by_int(t->coef, b);
      if (!I::Coef::is_zero(t->coef)) {
        I::Exp::put(t->exp(), b - 1, i);
        *link = t;
        link = &t->next;
        continue;
      }
    }
    TermPool<I>::give(t);
  }
  *link = nullptr;
  return first;
}

/// p with x(i) := 1, in place: each term detached, its exponent of x(i) cleared and merged into
/// the result (meeting terms add, zero sums vanish).
template <class I> NodeOf<I>* eval_var_one_d(NodeOf<I>* p, int variable) {
  const std::uint32_t i = checked_variable<I>("eval_var_one_d", variable);
  NodeOf<I>* result = nullptr;
  while (p) {
    NodeOf<I>* t = p;
    p = p->next;
    t->next = nullptr;
    I::Exp::put(t->exp(), 0, i);
    result = add_dd<I>(result, t);
  }
  return result;
}
template <class I> NodeOf<I>* eval_last_var_one_d(NodeOf<I>* p) {
  return eval_var_one_d<I>(p, static_cast<int>(I::Exp::nvars()) - 1);
}
template <class I> typename I::List* eval_var_one_list_d(typename I::List* l, int i) {
  for (typename I::List* c = l; c; c = c->next)
    c->element = eval_var_one_d<I>(c->element, i);
  return l;
}
/// x(n-1) := 1 in every polynomial of l: the list form of de_homog_d, whose second argument
/// is not used.
template <class I> typename I::List* eval_last_var_one_list_d(typename I::List* l) {
  return eval_var_one_list_d<I>(l, static_cast<int>(I::Exp::nvars()) - 1);
}

/// p homogenised with x(i) in place: each term's exponent of x(i) is set (not added) to the
/// largest total degree less its own; x(i) is expected not to occur. A homogeneous p is
/// untouched; no re-sorting (the callers pass the last variable, which keeps the order).
template <class I> NodeOf<I>* homog_d(NodeOf<I>* p, int variable) {
  if (!p)
    return p;
  const std::uint32_t i = checked_variable<I>("homog_d", variable);
  std::uint32_t low = 65536;
  std::uint32_t high = 0;
  for (const NodeOf<I>* t = p; t; t = t->next) {
    const std::uint32_t d = I::Exp::degree(t->exp());
    low = std::min(low, d);
    high = std::max(high, d);
  }
  if (low == high)
    return p;
  for (NodeOf<I>* t = p; t; t = t->next)
    I::Exp::put(t->exp(), high - I::Exp::degree(t->exp()), i);
  return p;
}
template <class I> typename I::List* homog_list_d(typename I::List* l, int i) {
  for (typename I::List* c = l; c; c = c->next)
    c->element = homog_d<I>(c->element, i);
  return l;
}

/// The terms t of p with keep(t), in place and in order; the others go back to the pool.
template <class I, class Keep> NodeOf<I>* keep_terms_d(NodeOf<I>* p, Keep keep) {
  NodeOf<I>* first = nullptr;
  NodeOf<I>** link = &first;
  while (p) {
    NodeOf<I>* t = p;
    p = p->next;
    if (keep(t)) {
      *link = t;
      link = &t->next;
    } else {
      TermPool<I>::give(t);
    }
  }
  *link = nullptr;
  return first;
}

/// Keeps the constant term and the terms with a positive exponent of x0; the others go back.
template <class I> NodeOf<I>* keep_first_var_d(NodeOf<I>* p) {
  return keep_terms_d<I>(p, [](const NodeOf<I>* t) {
    return I::Exp::is_one(t->exp()) || I::Exp::get(t->exp(), 0) > 0;
  });
}

} // namespace qov::fam
