// Arithmetic of Hilbert polynomials (polynomials in T): a head cell (0, 0), then the terms in
// strictly increasing order of exponent. Coefficients are computed modulo 2^64 in unsigned
// arithmetic, so a result that fits is exact and nothing overflows undefinedly; exponents of T
// are 32-bit. Null stands for no polynomial (the numerator of the unit ideal, which is 0).
#pragma once

#include "algorithms/hilbert_pool.h"

namespace qov::hilbert {

[[nodiscard]] inline std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
[[nodiscard]] inline std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

template <class B> Univar<B>* new_term(std::uint32_t e, std::int64_t c) {
  Univar<B>* t = take<Univar<B>>();
  t->expo = e;
  t->spare = 0;
  t->coef = c;
  t->next = nullptr;
  return t;
}

/// A head cell followed by c·T^e.
template <class B> Univar<B>* monomial(std::uint32_t e, std::int64_t c) {
  Univar<B>* h = new_term<B>(0, 0);
  h->next = new_term<B>(e, c);
  return h;
}

/// A new head, then a copy of each term of P in order.
template <class B> Univar<B>* duplicate(const Univar<B>* P) {
  Univar<B>* h = new_term<B>(0, 0);
  Univar<B>* tail = h;
  for (const Univar<B>* t = P->next; t != nullptr; t = t->next) {
    tail->next = new_term<B>(t->expo, t->coef);
    tail = tail->next;
  }
  return h;
}

/// In place: every term's exponent + e, coefficient · c.
template <class B> Univar<B>* simple_mul(Univar<B>* P, std::uint32_t e, std::int64_t c) {
  for (Univar<B>* t = P->next; t != nullptr; t = t->next) {
    t->expo += e;
    t->coef = wrap_mul(t->coef, c);
  }
  return P;
}

/// Adds the terms of Q into P by one merge pass; a term whose sum is 0 is unlinked and, when
/// give_back, returned to the pool. P's cells never move.
template <class B> void merge_into(Univar<B>* P, const Univar<B>* Q, bool give_back) {
  Univar<B>* c = P;
  for (const Univar<B>* q = Q->next; q != nullptr; q = q->next) {
    while (c->next != nullptr && c->next->expo < q->expo)
      c = c->next;
    if (c->next != nullptr && c->next->expo == q->expo) {
      Univar<B>* t = c->next;
      t->coef = wrap_add(t->coef, q->coef);
      if (t->coef == 0) {
        c->next = t->next;
        if (give_back)
          give(t);
      }
    } else {
      Univar<B>* t = new_term<B>(q->expo, q->coef);
      t->next = c->next;
      c->next = t;
      c = t;
    }
  }
}

/// P := P + Q; Q is given back whole. Null is the zero polynomial here.
template <class B> Univar<B>* add_dd(Univar<B>* P, Univar<B>* Q) {
  if (P == nullptr)
    return Q;
  if (Q == nullptr)
    return P;
  merge_into(P, Q, true);
  give_all(Q);
  return P;
}

/// Adds the terms of Q into P; Q stays with the caller, and a term of P whose sum is 0 is
/// unlinked without being given back.
template <class B> Univar<B>* inserer(Univar<B>* P, const Univar<B>* Q) {
  merge_into(P, Q, false);
  return P;
}

template <class B> Univar<B>* old_add_dd(Univar<B>* P, Univar<B>* Q) {
  inserer(P, Q);
  give_all(Q);
  return P;
}

/// P·Q as a new chain (head, then the term 0·T^0 unless a partial product fills it); P and Q
/// are given back whole. A null factor gives null.
template <class B> Univar<B>* mul_dd(Univar<B>* P, Univar<B>* Q) {
  if (P == nullptr || Q == nullptr) {
    give_all(P);
    give_all(Q);
    return nullptr;
  }
  Univar<B>* R = monomial<B>(0, 0);
  for (const Univar<B>* q = Q->next; q != nullptr; q = q->next)
    add_dd(R, simple_mul(duplicate(P), q->expo, q->coef));
  give_all(P);
  give_all(Q);
  return R;
}

/// Gives back every term with coefficient 0.
template <class B> Univar<B>* eliminate_zeros(Univar<B>* P) {
  for (Univar<B>* c = P; c->next != nullptr;) {
    if (c->next->coef == 0)
      c->next = give(c->next);
    else
      c = c->next;
  }
  return P;
}

/// The exact quotient P/(1 - T) as a new chain: the partial sums of P's coefficients, or null
/// when P has no term or P(1) is not 0.
template <class B> Univar<B>* div_one_minus_t(const Univar<B>* P) {
  const Univar<B>* p = P->next;
  if (p == nullptr)
    return nullptr;
  Univar<B>* h = new_term<B>(0, 0);
  Univar<B>* tail = new_term<B>(p->expo, p->coef);
  h->next = tail;
  std::uint32_t e = p->expo;
  std::int64_t sum = p->coef;
  for (p = p->next; p != nullptr;) {
    ++e;
    if (p->expo == e) {
      sum = wrap_add(sum, p->coef);
      p = p->next;
    }
    tail->next = new_term<B>(e, sum);
    tail = tail->next;
  }
  if (sum != 0) {
    give_all(h);
    return nullptr;
  }
  return eliminate_zeros(h);
}

/// The largest exponent over all cells, head included; -1 for null.
template <class B> std::int64_t degree(const Univar<B>* P) {
  if (P == nullptr)
    return -1;
  std::uint32_t d = 0;
  for (; P != nullptr; P = P->next)
    d = P->expo > d ? P->expo : d;
  return d;
}

} // namespace qov::hilbert
