// The reduction kernel, written once over the family's traits I: the one-pass merge behind every
// reduction step, a·rest(p) + b·x^e·rest(q) with the product exponents compared word by word on
// the fly (I::Exp::compare_product) and written only for terms that enter the result; the
// one-step reductions on it, the top-reductions by a list, the exact quotient, the gcd by
// remainders and the proportional tail check.
#pragma once

#include "families/arith.h"
#include "families/package.h"
#include "families/text_traits.h"
#include "runtime/log.h"
#include "runtime/printer.h"

namespace qov::fam {

/// A quotient monomial x^e of a reduction step, held in the caller's frame: I::Exp::kFrameWords
/// words, enough for every monomial the domains accept.
template <class I> struct StepMonomial {
  ExpWord words[I::Exp::kFrameWords];
  /// x^e := lm(f) / lm(g), lm(g) dividing lm(f).
  StepMonomial(const NodeOf<I>* f, const NodeOf<I>* g) {
    I::Exp::quotient(f->exp(), g->exp(), words);
  }
};

/// Sets the family's activity label for the scope: every return of a kernel clears it.
template <class I> class ActivityLabel {
public:
  explicit ActivityLabel(const char* label) { I::state_.info_string = label; }
  ~ActivityLabel() { I::state_.info_string = nullptr; }
  ActivityLabel(const ActivityLabel&) = delete;
  ActivityLabel& operator=(const ActivityLabel&) = delete;
};

inline constexpr const char* kMonicLabel = "Fast reduction monic case";
inline constexpr const char* kFusedLabel = "Reduction rapide";

/// a·rest(p) + b·x^e·rest(q): p consumed (its head node goes back to the pool; its nodes reused in
/// place, new nodes only for terms that come from q), q kept. Scaled
/// false takes a as one: p's terms enter as they are and its tail is linked whole. Terms whose
/// coefficient vanishes in every residue go back to the pool (with residue vectors a product of
/// two non-zero coefficients can vanish), so the result has no zero term. The caller makes the
/// leading terms cancel; they are never formed.
template <class I, bool Scaled>
[[nodiscard]] NodeOf<I>* step_merge(CoefOf<I> a, NodeOf<I>* p, CoefOf<I> b, ConstExp e,
                                    const NodeOf<I>* q) {
  using C = typename I::Coef;
  using E = typename I::Exp;
  using Terms = TermPool<I>;
  NodeOf<I>* s = Terms::give(p);
  const NodeOf<I>* t = q->next;
  NodeOf<I>* head = nullptr;
  NodeOf<I>** link = &head;
  // The term b·x^e·t, linked unless it vanishes.
  const auto link_product = [&](const NodeOf<I>* u) {
    CoefOf<I> v;
    if (C::product_is_zero(v, b, u->coef))
      return;
    NodeOf<I>* n = Terms::take();
    n->coef = v;
    E::add(e, u->exp(), n->exp());
    *link = n;
    link = &n->next;
  };
  while (s && t) {
    const int order = E::compare_product(s->exp(), e, t->exp());
    if (order < 0) { // s comes first: it enters the result
      NodeOf<I>* next = s->next;
      if (Scaled && C::mul_by_is_zero(s->coef, a)) {
        Terms::give(s);
      } else {
        *link = s;
        link = &s->next;
      }
      s = next;
    } else if (order > 0) {
      link_product(t);
      t = t->next;
    } else { // equal monomials: the sum goes into s's coefficient
      NodeOf<I>* next = s->next;
      const bool zero = Scaled ? C::combine_is_zero(s->coef, a, b, t->coef)
                               : C::add_product_is_zero(s->coef, b, t->coef);
      if (zero) {
        Terms::give(s);
      } else {
        *link = s;
        link = &s->next;
      }
      s = next;
      t = t->next;
    }
  }
  if (s) {
    if constexpr (Scaled) {
      while (s) {
        NodeOf<I>* next = s->next;
        if (C::mul_by_is_zero(s->coef, a)) {
          Terms::give(s);
        } else {
          *link = s;
          link = &s->next;
        }
        s = next;
      }
    } else {
      *link = s;
      return head;
    }
  } else {
    for (; t; t = t->next)
      link_product(t);
  }
  *link = nullptr;
  return head;
}

/// rest(f) + c·x^e·rest(g): f consumed, g kept; lm(f) = x^e·lm(g) and c·lc(g) = -lc(f).
template <class I>
[[nodiscard]] NodeOf<I>* reduce_monic(NodeOf<I>* f, CoefOf<I> c, ConstExp e, const NodeOf<I>* g) {
  const ActivityLabel<I> label(kMonicLabel);
  return step_merge<I, false>(c, f, c, e, g);
}

/// a·rest(p) + b·x^e·rest(q) in one merge: p consumed, q kept; a·lc(p) + b·lc(q) = 0. A one a
/// leaves p's terms as they are.
template <class I>
[[nodiscard]] NodeOf<I>* reduce_fused(CoefOf<I> a, NodeOf<I>* p, CoefOf<I> b, ConstExp e,
                                      const NodeOf<I>* q) {
  const ActivityLabel<I> label(kFusedLabel);
  if (I::Coef::is_one(a))
    return step_merge<I, false>(a, p, b, e, q);
  return step_merge<I, true>(a, p, b, e, q);
}

/// f - lc(f)·x^(lm f / lm g)·g for a monic g (fatal otherwise): f consumed, g kept; f and g
/// non-zero, lm(g) dividing lm(f).
template <class I> [[nodiscard]] NodeOf<I>* reduce(NodeOf<I>* f, const NodeOf<I>* g) {
  const StepMonomial<I> e(f, g);
  if (!I::Coef::is_one(g->coef))
    Fatal("Reduce by a non monic polynomial !\n");
  CoefOf<I> c = I::Coef::copy(f->coef);
  I::Coef::negate(c);
  return reduce_monic<I>(f, c, e.words, g);
}

/// A new coefficient -lc(f)/lc(g); a zero residue of lc(g) is the inverse's fatal error.
template <class I> [[nodiscard]] CoefOf<I> cancelling(const NodeOf<I>* f, const NodeOf<I>* g) {
  CoefOf<I> c = I::Coef::inverse(g->coef);
  I::Coef::mul_by(c, f->coef);
  I::Coef::negate(c);
  return c;
}

/// f - (lc(f)/lc(g))·x^(lm f / lm g)·g: f consumed, g kept.
template <class I> [[nodiscard]] NodeOf<I>* reduce_nonmonic(NodeOf<I>* f, const NodeOf<I>* g) {
  const StepMonomial<I> e(f, g);
  return reduce_monic<I>(f, cancelling<I>(f, g), e.words, g);
}

/// The first non-zero polynomial of l whose leading monomial divides lm(p), or null.
template <class I>
[[nodiscard]] const NodeOf<I>* first_divisor(const NodeOf<I>* p, const typename I::List* l,
                                             const typename I::List** cell = nullptr) {
  for (; l; l = l->next)
    if (const NodeOf<I>* m = l->element; m && I::Exp::divides(p->exp(), m->exp())) {
      if (cell)
        *cell = l;
      return m;
    }
  return nullptr;
}

/// p top-reduced by l without division: while some member's leading monomial divides lm(p)
/// (the first in list order), p := lc(m)·p - lc(p)·x^e·m. p consumed; the result is zero or has
/// a leading term that no member's leading monomial divides.
template <class I> [[nodiscard]] NodeOf<I>* red_po(NodeOf<I>* p, const typename I::List* l) {
  while (p) {
    const NodeOf<I>* m = first_divisor<I>(p, l);
    if (!m)
      break;
    const StepMonomial<I> e(p, m);
    CoefOf<I> b = I::Coef::copy(p->coef);
    I::Coef::negate(b);
    p = reduce_fused<I>(m->coef, p, b, e.words, m);
  }
  return p;
}

/// p top-reduced by l with the normalised step p - (lc(p)/lc(m))·x^e·m; out receives one.
template <class I>
[[nodiscard]] NodeOf<I>* pseudo_red_po(NodeOf<I>* p, const typename I::List* l, CoefOf<I>& out) {
  const CoefOf<I> unit = I::Coef::one();
  while (p) {
    const NodeOf<I>* m = first_divisor<I>(p, l);
    if (!m)
      break;
    const StepMonomial<I> e(p, m);
    p = reduce_fused<I>(unit, p, cancelling<I>(p, m), e.words, m);
  }
  out = unit;
  return p;
}

/// The quotient of p by the first polynomial d0 of l, any member clearing leading terms: p
/// consumed. Every step is the normalised one, p - (lc(p)/lc(m))·x^e·m, so that p is never
/// rescaled and the quotient is exact for any invertible lc(d0). Fatal "Not an exact quotient
/// !\n" when no member's leading monomial divides the current leading monomial.
template <class I> [[nodiscard]] NodeOf<I>* exquo(NodeOf<I>* p, const typename I::List* l) {
  const CoefOf<I> unit = I::Coef::one();
  NodeOf<I>* quotient = nullptr;
  NodeOf<I>** tail = &quotient;
  while (p) {
    const typename I::List* cell = nullptr;
    const NodeOf<I>* m = first_divisor<I>(p, l, &cell);
    if (!m)
      Fatal("Not an exact quotient !\n");
    const StepMonomial<I> e(p, m);
    const CoefOf<I> c = cancelling<I>(p, m);
    if (cell == l) {
      // Leading monomials decrease step by step, so the quotient's terms come in order.
      CoefOf<I> q = I::Coef::copy(c);
      I::Coef::negate(q);
      NodeOf<I>* t = monom<I>(e.words, q, nullptr);
      *tail = t;
      tail = &t->next;
    }
    p = reduce_fused<I>(unit, p, c, e.words, m);
  }
  return quotient;
}

/// The monic gcd of f and g by alternating top-reductions (Euclid's algorithm for univariate
/// polynomials): both consumed. A zero operand answers the other made monic.
template <class I> [[nodiscard]] NodeOf<I>* gcd_dd(NodeOf<I>* f, NodeOf<I>* g) {
  if (!g)
    return monic<I>(f);
  typename I::List* l = ListPool<I>::take();
  l->element = monic<I>(g);
  l->next = nullptr;
  for (;;) {
    NodeOf<I>* r = red_po<I>(f, l);
    if (!r)
      break;
    f = l->element;
    l->element = monic<I>(r);
  }
  NodeOf<I>* result = l->element;
  ListPool<I>::give(l);
  return result;
}

/// Checks that the tail of p is proportional to the tail of q (p with at least as many terms):
/// p's leading term becomes the constant-in-x(v) term r = lc(p)/lc(q); the tails are compared
/// term by term; a ratio other than r is written "Bad case(2) " ... on Fortran and p is answered
/// with only its head rewritten. When every ratio is r, the compared terms of p leave the chain
/// (back to the pool) and the head is linked to what follows them.
template <class I> NodeOf<I>* gsl_form(NodeOf<I>* p, const NodeOf<I>* q, int v) {
  using C = typename I::Coef;
  const std::uint32_t var = checked_variable<I>("GSL_form", v);
  CoefOf<I> r = C::inverse(q->coef);
  C::mul_by(r, p->coef);
  I::Exp::put(p->exp(), 0, var);
  p->coef = r;
  NodeOf<I>* s = p->next;
  for (const NodeOf<I>* t = q->next; t && s; t = t->next) {
    CoefOf<I> r2 = C::inverse(t->coef);
    C::mul_by(r2, s->coef);
    if (!C::equal(r2, r)) {
      Fortran << "Bad case(2) ";
      CoefText<C>::fortran(Fortran, s->coef);
      Fortran << " ";
      CoefText<C>::fortran(Fortran, t->coef);
      Fortran << " and ";
      CoefText<C>::fortran(Fortran, r2);
      Fortran << "\n";
      return p;
    }
    s = s->next;
  }
  for (NodeOf<I>* u = p->next; u != s;)
    u = TermPool<I>::give(u);
  p->next = s;
  return p;
}

} // namespace qov::fam
