// Shape-lemma forms, divided differences and the linear helpers of the NORMAL package, written
// once over the family traits F for both builds: the derivative-scaled shape form and its inverse,
// the Horner scheme reduced by a univariate modulus, divided differences and their symmetrised
// lists, the square-free part, the reduced basis of linear polynomials and the multiplication
// matrix of a two-block basis. Every routine works on copies unless its fixed name says otherwise.
#pragma once

#include "algorithms/normal_form.h"
#include "algorithms/sucre_front.h"
#include "algorithms/sugar_loop.h"
#include "families/family.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qov::shape {

using qov::normal::Coef;
using qov::normal::List;
using qov::normal::Poly;
using qov::normal::Terms;
template <class F> using Lists = qov::fam::ListPool<F>;
template <class F> using ListLists = qov::fam::ListListPool<F>;

/// What tells the builds apart here: the variables the front end put in front, and the blocks.
template <class F> struct ShapeBuild;
template <> struct ShapeBuild<qov::fam::BigDexpVgf> {
  [[nodiscard]] static std::uint32_t extra_vars() { return extra_nb_vars_BigDexp; }
  [[nodiscard]] static std::uint32_t first_block() { return nb_first_block_BigDexp(); }
  static void block1(qov::wz::ExpWord* m) { extract_block1_BigDexp(m, m); }
  static void block2(qov::wz::ExpWord* m) { extract_block2_BigDexp(m, m); }
};
template <> struct ShapeBuild<qov::fam::DrldrlGfc> {
  [[nodiscard]] static std::uint32_t extra_vars() { return extra_nb_vars_DRLDRL; }
  [[nodiscard]] static std::uint32_t first_block() { return nb_first_block_DRLDRL(); }
  static void block1(qov::wz::ExpWord* m) { extract_block1_DRLDRL(m, m); }
  static void block2(qov::wz::ExpWord* m) { extract_block2_DRLDRL(m, m); }
};

// ---- small builders ----

/// The constant k (taken modulo each prime); zero for k = 0.
template <class F> [[nodiscard]] Poly<F> small_constant(int k) {
  if (k == 0)
    return nullptr;
  Poly<F> t = qov::fam::one<F>();
  F::Coef::mul_by_int(t->coef, static_cast<std::uint32_t>(k < 0 ? -k : k));
  if (k < 0)
    F::Coef::negate(t->coef);
  if (F::Coef::is_zero(t->coef)) {
    (void)Terms<F>::give(t);
    return nullptr;
  }
  return t;
}

/// k·p in place (k taken modulo each prime); p itself for k = 1.
template <class F> [[nodiscard]] Poly<F> times(int k, Poly<F> p) {
  if (k == 1 || !p)
    return p;
  return qov::fam::mul_dd<F>(small_constant<F>(k), p);
}

/// A new one-term x_v.
template <class F> [[nodiscard]] Poly<F> variable(std::uint32_t v) {
  return qov::normal::X<F>(static_cast<int>(v), F::Coef::one());
}

/// p·x_v in place (exponents raised).
template <class F> [[nodiscard]] Poly<F> times_variable(Poly<F> p, std::uint32_t v) {
  Poly<F> x = qov::fam::one<F>();
  qov::normal::power_of<F>(x, v, 1);
  p = qov::fam::shift<F>(x->exp(), p);
  (void)Terms<F>::give(x);
  return p;
}

/// The list sorted with the larger leading monomial first.
template <class F> [[nodiscard]] List<F>* sorted(List<F>* l) {
  return qov::sucre::sort_by_leading<F>(l);
}

/// The last cell of a non-empty list.
template <class F> [[nodiscard]] List<F>* last_cell(List<F>* l) {
  while (l->next)
    l = l->next;
  return l;
}

/// A one-cell list holding p.
template <class F> [[nodiscard]] List<F>* single(Poly<F> p) {
  return qov::fam::cons<F, List<F>>(p, nullptr);
}

/// Gives the cells of l back (their polynomials are kept).
template <class F> void drop_cells(List<F>* l) {
  Lists<F>::give_chain(l);
}

// ---- derivative-scaled shape form ----

/// The derivative of a copy of f by x_v, made monic.
template <class F> [[nodiscard]] Poly<F> monic_derivative(const Poly<F> f, std::uint32_t v) {
  return qov::fam::monic<F>(
      qov::fam::differentiate_d<F>(qov::fam::copy<F>(f), static_cast<int>(v)));
}

/// The derivative-scaled shape form of the sorted copy S (taken over), its last member f the
/// univariate one with more than two terms: [F, x_i + NF(t_i·f'_m)/(c_i·m) ...], f'_m := dmonic
/// (taken over). The cells of S and f go back to the pools.
template <class F> [[nodiscard]] List<F>* scaled_members(List<F>* S, Poly<F> dmonic, float start) {
  List<F>* const last = last_cell<F>(S);
  Poly<F> Fp = qov::fam::copy<F>(last->element);
  List<F>* reducer = single<F>(Fp);
  List<F>* result = single<F>(Fp);
  List<F>* tail = result;
  for (List<F>* c = S; c != last; c = c->next) {
    Poly<F> p = c->element;
    Coef<F> m{};
    Poly<F> r = qov::normal::normalForm<F>(qov::fam::mul_dd<F>(p->next, qov::fam::copy<F>(dmonic)),
                                           reducer, m);
    F::Coef::mul_by(p->coef, m);
    p->next = r;
    tail->next = single<F>(qov::fam::monic<F>(p));
    tail = tail->next;
  }
  Terms<F>::give_chain(dmonic);
  Terms<F>::give_chain(last->element);
  drop_cells<F>(reducer);
  drop_cells<F>(S);
  if (want_pipe2)
    Stderr("Time RR: %.2f sec\n", static_cast<double>(delay() - start));
  return result;
}

/// The overload on a list handle: l (kept) replaced by its derivative-scaled shape form and 1,
/// or left as it is and 0 (fewer than two members, a univariate member of at most two terms).
/// A zero derivative is fatal.
template <class F> int gsl_form_in_place(List<F>*& l) {
  List<F>* S = sorted<F>(qov::fam::copy_list<F>(l));
  if (!S || !S->next || Terms<F>::size(last_cell<F>(S)->element) <= 2) {
    qov::fam::kill_all_list<F>(S);
    return 0;
  }
  const float start = delay();
  const std::uint32_t v = F::Exp::nvars() - ShapeBuild<F>::extra_vars() - 1;
  Poly<F> d = monic_derivative<F>(last_cell<F>(S)->element, v);
  if (!d) {
    qov::fam::plain_list<F>(Fortran << "Orig polys ", S) << "\n";
    Fatal("The derivative should not be 0!\n");
  }
  l = scaled_members<F>(S, d, start);
  return 1;
}

/// The overload on a list: the derivative-scaled shape form as a new list; l itself for fewer
/// than two members, its sorted copy when the univariate member has at most two terms. The
/// derivative is taken by the last variable and not checked.
template <class F> [[nodiscard]] List<F>* gsl_form(List<F>* l) {
  if (!l || !l->next)
    return l;
  List<F>* S = sorted<F>(qov::fam::copy_list<F>(l));
  if (Terms<F>::size(last_cell<F>(S)->element) <= 2)
    return S;
  const float start = delay();
  return scaled_members<F>(S, monic_derivative<F>(last_cell<F>(S)->element, F::Exp::nvars() - 1),
                           start);
}

/// The plain shape form of a derivative-scaled one (l kept) as a new list: each member
/// x_i + t becomes x_i + NF(t·d^-1), d the monic derivative of the univariate member f, its
/// inverse modulo [f] from invert(d, [f], z) up to a constant. A zero d (f free of the last
/// variable) and an inverse that does not exist (z not constant: f is not square-free) are fatal:
/// the form cannot be undone.
template <class F, class Invert> [[nodiscard]] List<F>* gsl_unform(List<F>* l, Invert invert) {
  if (!l || !l->next)
    return l;
  List<F>* S = sorted<F>(qov::fam::copy_list<F>(l));
  for (List<F>* c = S; c; c = c->next)
    c->element = qov::fam::monic<F>(c->element);
  List<F>* const last = last_cell<F>(S);
  if (Terms<F>::size(last->element) <= 2)
    return S;
  Poly<F> Fp = qov::fam::copy<F>(last->element);
  Poly<F> d = monic_derivative<F>(Fp, F::Exp::nvars() - 1);
  if (!d)
    Fatal("GSL_unform: the last member has no derivative in the last variable of the ring (it "
          "does not hold that variable, as with a variable -lvar adds, or only in powers of the "
          "characteristic): the list is no shape form in that variable\n");
  Poly<F> D = qov::fam::copy<F>(d);
  const Coef<F> c = F::Coef::copy(D->coef);
  List<F>* reducer = single<F>(Fp);
  Poly<F> z = nullptr;
  Poly<F> inv = invert(d, reducer, z);
  if (!qov::fam::is_constant<F>(z))
    Fatal("GSL_unform: the derivative is not invertible modulo the univariate polynomial\n");
  Terms<F>::give_chain(z);
  for (List<F>* cell = S; cell != last; cell = cell->next) {
    Poly<F> lead = cell->element;
    Poly<F> t = lead->next;
    lead->next = nullptr;
    Poly<F> q = qov::fam::add_dd<F>(qov::fam::mul_dd<F>(lead, qov::fam::copy<F>(D)),
                                    qov::fam::scal<F>(c, t));
    Coef<F> m{};
    cell->element = qov::fam::monic<F>(
        qov::normal::normalForm<F>(qov::fam::mul_dd<F>(q, qov::fam::copy<F>(inv)), reducer, m));
  }
  for (Poly<F> p : {Fp, d, D, inv})
    Terms<F>::give_chain(p);
  drop_cells<F>(reducer);
  return S;
}

// ---- Horner scheme modulo a univariate polynomial ----

/// Σ_k L[k]·P·x0^(K-k) with every step rewritten by fast_reduction with R (the negated monic
/// modulus), then the normal form by [N] when N is given (m := its multiplier; untouched
/// otherwise). P, R, N and L are kept; L needs two members at least.
template <class F>
[[nodiscard]] Poly<F> multZ(Poly<F> P, Poly<F> R, Poly<F> N, List<F>* L, Coef<F>& m) {
  if (!L || !L->next)
    Fatal("multZ needs at least two Horner coefficients\n");
  const std::uint32_t members = Lists<F>::size(L);
  if (want_pipe2)
    Stderr("[%u]", 0u);
  Poly<F> acc = times_variable<F>(
      qov::fam::mul_dd<F>(qov::fam::copy<F>(L->element), qov::fam::copy<F>(P)), 0);
  std::uint32_t k = 1;
  for (const List<F>* c = L->next; c; c = c->next, ++k) {
    acc = qov::fam::add_dd<F>(
        acc, qov::fam::mul_dd<F>(qov::fam::copy<F>(c->element), qov::fam::copy<F>(P)));
    if (want_pipe2)
      Stderr("[%u]", k);
    acc = qov::normal::fast_reduction<F>(acc, R);
    if (c->next)
      acc = times_variable<F>(acc, 0);
  }
  if (want_pipe2)
    Stderr("[%u]", members);
  if (N) {
    List<F>* by = single<F>(N);
    acc = qov::normal::gc_normal_form<F>(acc, by, m);
    drop_cells<F>(by);
  }
  if (want_pipe2)
    Stderr("\n");
  return acc;
}

// ---- divided differences ----

/// (t - t with x_i and x_j exchanged)/(x_i - x_j) for the one term t (kept), i < j: new terms
/// in decreasing exponent of x_i; last := the last one. Null when the two exponents are equal.
template <class F>
[[nodiscard]] Poly<F> diff_divis_mon(const Poly<F> t, std::uint32_t i, std::uint32_t j,
                                     Poly<F>& last) {
  const std::uint32_t a = F::Exp::get(t->exp(), i);
  const std::uint32_t b = F::Exp::get(t->exp(), j);
  if (a == b)
    return nullptr;
  if (i >= j)
    Fatal("Not implemented i>j in diff_divis_mon\n");
  Coef<F> c = F::Coef::copy(t->coef);
  std::uint32_t e = b;
  std::uint32_t d = a - b;
  if (a < b) {
    F::Coef::negate(c);
    e = a;
    d = b - a;
  }
  Poly<F> first = nullptr;
  Poly<F>* link = &first;
  Poly<F> node = nullptr;
  for (std::uint32_t k = 0; k < d; ++k) {
    node = qov::fam::monom<F>(t->exp(), F::Coef::copy(c), nullptr);
    F::Exp::put(node->exp(), e + d - 1 - k, i);
    F::Exp::put(node->exp(), e + k, j);
    *link = node;
    link = &node->next;
  }
  last = node;
  return first;
}

/// A chain of terms in any order (taken over) sorted, equal monomials added, zero sums dropped.
template <class F> [[nodiscard]] Poly<F> collect_terms(Poly<F> chain) {
  chain = qov::fam::merge_sort<F>(chain,
                                  qov::fam::IntOrder<typename F::Node>{&qov::fam::term_order<F>});
  Poly<F> head = nullptr;
  Poly<F>* link = &head;
  while (chain) {
    Poly<F> t = chain;
    chain = chain->next;
    while (chain && F::Exp::equal(chain->exp(), t->exp())) {
      (void)F::Coef::add_is_zero(t->coef, chain->coef);
      chain = Terms<F>::give(chain);
    }
    if (F::Coef::is_zero(t->coef)) {
      (void)Terms<F>::give(t);
      continue;
    }
    *link = t;
    link = &t->next;
  }
  *link = nullptr;
  return head;
}

/// The divided difference of p (taken over) by x0 against x_s.
template <class F> [[nodiscard]] Poly<F> divided_difference(Poly<F> p, std::uint32_t s) {
  Poly<F> pieces = nullptr;
  Poly<F>* link = &pieces;
  while (p) {
    Poly<F> last = nullptr;
    if (Poly<F> piece = diff_divis_mon<F>(p, 0, s, last)) {
      *link = piece;
      link = &last->next;
    }
    p = Terms<F>::give(p);
  }
  *link = nullptr;
  return collect_terms<F>(pieces);
}

/// L with n symmetrised iterated divided differences of p (taken over) in front:
/// [S_(n-1), ..., S_0, L...], S_s summed over every (s+1)-subset of the variables.
template <class F> [[nodiscard]] List<F>* diff_divisee(Poly<F> p, std::uint32_t n, List<F>* L) {
  constexpr std::uint32_t kMaxCombination = 499;
  if (n == 0) {
    Terms<F>::give_chain(p);
    return L;
  }
  std::vector<std::uint32_t> a;
  std::vector<std::uint32_t> perm(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    if (s > 0 && p)
      p = divided_difference<F>(p, s);
    Stderr(" degree %d length=%d\n", static_cast<int>(qov::fam::total_degree<F>(p)),
           static_cast<int>(Terms<F>::size(p)));
    Poly<F> S = nullptr;
    if (s == n - 1) {
      S = qov::fam::tosym_d<F>(p);
      p = nullptr;
    } else {
      const std::uint32_t c = s + 1;
      if (c > kMaxCombination)
        Fatal("Enumerta too small\n");
      a.resize(c);
      for (std::uint32_t k = 0; k < c; ++k)
        a[k] = k;
      for (;;) {
        for (std::uint32_t k = 0; k < n; ++k)
          perm[k] = k;
        for (std::uint32_t j = s + 1; j-- > 0;)
          for (std::uint32_t& x : perm)
            x = x == j ? a[j] : x == a[j] ? j : x;
        Stderr("tb= ");
        for (const std::uint32_t x : a)
          Stderr("%u ", x);
        Stderr("\n");
        S = qov::fam::add_dd<F>(
            qov::fam::tosym_d<F>(qov::fam::permut_d<F>(qov::fam::copy<F>(p), perm.data())), S);
        // The next subset: raise the rightmost entry that can still rise.
        std::uint32_t k = c;
        while (k > 0 && a[k - 1] == n - c + (k - 1))
          --k;
        if (k == 0)
          break;
        ++a[k - 1];
        for (std::uint32_t q = k; q < c; ++q)
          a[q] = a[q - 1] + 1;
      }
    }
    L = qov::fam::cons<F, List<F>>(S, L);
  }
  return L;
}

// ---- square-free part, linear bases ----

/// [L[0] / gcd(L[0], d L[0] / d x0)] through a Groebner basis of the two; fatal unless that
/// basis has exactly one member (L[0] not univariate in x0, or zero).
template <class F> [[nodiscard]] List<F>* squarefree(List<F>* L) {
  Poly<F> f = L ? L->element : nullptr;
  List<F>* in = qov::fam::cons<F, List<F>>(qov::fam::differentiate_d<F>(qov::fam::copy<F>(f), 0),
                                           single<F>(qov::fam::copy<F>(f)));
  List<F>* B = qov::sucre::groebner<F>(in, 0, 0);
  if (!B || B->next)
    Fatal("Cas pas prevu dans SquareFree !\n");
  Poly<F> q = qov::normal::exquo<F>(f, B->element);
  qov::fam::kill_all_list<F>(B);
  return single<F>(q);
}

/// The reduced basis of the linear polynomials of L (cells reused; the others given back): each
/// member reduced by the ones kept before it and kept when not zero, then the SUGAR
/// inter-reduction. Null for an empty list.
template <class F> [[nodiscard]] List<F>* linear_groebner(List<F>* L) {
  if (!L)
    return nullptr;
  List<F>* rest = L->next;
  List<F>* K = L;
  K->next = nullptr;
  K->element = qov::fam::monic<F>(K->element);
  List<F>* tail = K;
  while (rest) {
    List<F>* c = rest;
    rest = rest->next;
    Coef<F> m{};
    if (Poly<F> r = qov::normal::gc_normal_form<F>(c->element, K, m)) {
      c->element = qov::fam::monic<F>(r);
      c->next = nullptr;
      tail->next = c;
      tail = c;
    } else {
      (void)Lists<F>::give(c);
    }
  }
  for (List<F>* c = K; c; c = c->next)
    c->element = qov::fam::link_one<F>(c->element);
  return qov::sugar::min_gbasis<F>(K);
}

// ---- multiplication matrix of a two-block basis ----

/// The polynomial s·x_v (s kept) with coefficient 1.
template <class F>
[[nodiscard]] Poly<F> shifted_monomial(const typename F::Node* s, std::uint32_t v) {
  Poly<F> u = qov::fam::monom<F>(s->exp(), F::Coef::one(), nullptr);
  return times_variable<F>(u, v);
}

/// What the normal form of u (kept) starts from: a copy of u; in lazy mode, when the member of
/// the monic G that reduces u first is led by u itself, the negated tail of that member, which
/// is u minus the member, the normal form's own first step. A member that is not reduced, or a
/// monomial member (no tail: zero), so gives the normal form of u as the plain road does.
template <class F> [[nodiscard]] Poly<F> normal_form_start(const Poly<F> u, List<F>* G) {
  if (want_nf_lazy)
    if (const Poly<F> g = qov::normal::reducible<F>(u, G); g && F::Exp::equal(g->exp(), u->exp()))
      return qov::fam::neg_d<F>(qov::fam::copy<F>(g->next));
  return qov::fam::copy<F>(u);
}

/// The row source of u = s·x_v (taken over): u when it is standard, u - NF(u) otherwise, null
/// when NF(u) is zero (a zero row).
template <class F> [[nodiscard]] Poly<F> row_source(Poly<F> u, List<F>* G) {
  Coef<F> m{};
  Poly<F> r = qov::normal::gc_normal_form<F>(normal_form_start<F>(u, G), G, m);
  if (r && F::Exp::equal(r->exp(), u->exp())) {
    Terms<F>::give_chain(r);
    return u;
  }
  if (!r) {
    Terms<F>::give_chain(u);
    return nullptr;
  }
  F::Coef::negate(m);
  u->coef = m;
  return qov::fam::monic<F>(qov::fam::add_dd<F>(u, r));
}

/// One row of the matrix from its source f (taken over): the coefficient, reduced modulo H, of
/// every standard monomial of E (length size) in the row polynomial.
template <class F>
[[nodiscard]] List<F>* matrix_row(Poly<F> f, const Poly<F> E, std::uint32_t size, List<F>* H) {
  std::vector<Poly<F>> column(size, nullptr);
  Poly<F> t = nullptr;
  if (f && f->next) {
    t = qov::fam::neg_d<F>(f->next);
    (void)Terms<F>::give(f);
  } else {
    t = f;
  }
  while (t) {
    Poly<F> term = t;
    t = t->next;
    term->next = nullptr;
    Poly<F> key = qov::fam::copy<F>(term);
    ShapeBuild<F>::block1(key->exp());
    std::uint32_t i = 0;
    const typename F::Node* e = E;
    for (; e && !F::Exp::equal(e->exp(), key->exp()); e = e->next)
      ++i;
    (void)Terms<F>::give(key);
    if (!e) {
      // A row source an interrupt left unreduced lies outside the staircase.
      if (want_interupt)
        Fatal("%s", qov::normal::kStoppedForms);
      qov::fam::plain_op<F>(Fortran << "exponent ",
                            qov::fam::monom<F>(term->exp(), F::Coef::one(), nullptr))
          << " not found\n";
      Fatal("bug\n");
    }
    ShapeBuild<F>::block2(term->exp());
    column[i] = qov::fam::add_dd<F>(column[i], term);
  }
  List<F>* row = nullptr;
  for (std::uint32_t k = size; k-- > 0;) {
    Poly<F> entry = column[k];
    if (entry) {
      Coef<F> m{};
      entry = qov::normal::gc_normal_form<F>(entry, H, m);
      if (!F::Coef::is_one(m))
        Fatal("Cas pas encore faire dans construct_Matrix\n");
    }
    row = qov::fam::cons<F, List<F>>(entry, row);
  }
  return row;
}

/// The plain text of p, for a message.
template <class F> [[nodiscard]] std::string plain_text(const typename F::Node* p) {
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* stream = open_memstream(&text, &length);
  if (!stream)
    return "?";
  (void)qov::fam::plain_op<F>(Fortran_Print(stream), p);
  std::fclose(stream);
  std::string result(text, length);
  std::free(text);
  return result;
}

/// Whether the exponents of the variables [from, to) of m are all 0.
template <class F>
[[nodiscard]] bool free_of(const qov::wz::ExpWord* m, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t i = from; i < to; ++i)
    if (qov::fam::ExpTextOf<F>::get(m, i) != 0)
      return false;
  return true;
}

/// The members of G that the matrix is built on: G itself, unless some member is free of the
/// first block's variables without being a constant (which makes the unit ideal, whose answer is
/// the empty matrix). Such a member's first-block part 1 would empty the staircase, so it is taken
/// as part of the second block's ideal instead: H (monic) must reduce it to zero, else fatal,
/// naming it (or, where an interrupt cut that normal form short, qov::normal::kStoppedForms). The
/// answer is then a new list of the other members' cells, in G's order.
template <class F> [[nodiscard]] List<F>* first_block_members(List<F>* G, List<F>* H) {
  const std::uint32_t b1 = ShapeBuild<F>::first_block();
  const std::uint32_t n = qov::fam::ExpTextOf<F>::nvars();
  auto second_block_only = [&](const Poly<F> p) { return p && free_of<F>(p->exp(), 0, b1); };
  bool any = false;
  for (const List<F>* c = G; c; c = c->next)
    if (second_block_only(c->element)) {
      if (free_of<F>(c->element->exp(), b1, n))
        return G;
      any = true;
    }
  if (!any)
    return G;
  (void)qov::fam::monic_list<F>(H);
  List<F>* kept = nullptr;
  List<F>** end = &kept;
  for (const List<F>* c = G; c; c = c->next) {
    if (!second_block_only(c->element)) {
      *end = qov::fam::cons<F, List<F>>(c->element, nullptr);
      end = &(*end)->next;
      continue;
    }
    Coef<F> m{};
    if (Poly<F> r = qov::normal::gc_normal_form<F>(qov::fam::copy<F>(c->element), H, m)) {
      Terms<F>::give_chain(r);
      // A form an interrupt cut short says nothing of the second list.
      if (want_interupt)
        Fatal("%s", qov::normal::kStoppedForms);
      Fatal("The multiplication matrix takes a member of the first list free of the first "
            "block's variables as part of the second block's ideal, and the second list does not "
            "reduce %s to zero: put the members of the basis in the second block's variables "
            "alone in the second list too\n",
            plain_text<F>(c->element).c_str());
    }
  }
  return kept;
}

/// Fatal unless the first-block part of every leading monomial of G is divided by the leading
/// monomial of a member that lies in the first block alone. Else some member g is led by x^a
/// times a coefficient of the second block that is not a constant, and no other member makes x^a
/// reducible where that coefficient vanishes: the staircase differs from one point of the second
/// block to another, and a normal form can leave the staircase of the first-block parts. The
/// check compares monomials only. On a minimal basis it passes exactly where every first-block
/// member's leading coefficient in the second block is a constant, which there is the same as a
/// unit modulo the second block's ideal; the quotient is then free over that ideal's quotient on
/// the staircase.
template <class F> void refuse_staircase_that_varies(const List<F>* G) {
  const std::uint32_t b1 = ShapeBuild<F>::first_block();
  const std::uint32_t n = qov::fam::ExpTextOf<F>::nvars();
  if (b1 == n)
    return;
  for (const List<F>* c = G; c; c = c->next) {
    const Poly<F> g = c->element;
    if (!g || free_of<F>(g->exp(), b1, n))
      continue;
    bool divided = false;
    for (const List<F>* d = G; d && !divided; d = d->next)
      divided = d->element && free_of<F>(d->element->exp(), b1, n) &&
                qov::fam::ExpTextOf<F>::block1_divides(g->exp(), d->element->exp());
    if (divided)
      continue;
    Poly<F> lc = qov::fam::coeff_block<F>(g);
    const std::string coefficient = plain_text<F>(lc);
    Terms<F>::give_chain(lc);
    Poly<F> x = qov::fam::monom<F>(g->exp(), F::Coef::one(), nullptr);
    ShapeBuild<F>::block1(x->exp());
    const std::string part = plain_text<F>(x);
    Terms<F>::give_chain(x);
    Fatal("The multiplication matrix needs a first-block staircase that is the same over every "
          "point of the second block, and this basis lacks one: the coefficient %s of %s in %s "
          "is not a constant, and no member led by a monomial of the first block alone divides "
          "%s\n",
          coefficient.c_str(), part.c_str(), plain_text<F>(g).c_str(), part.c_str());
  }
}

/// The staircase E of G's first block (size := its length) and the matrix of multiplication by
/// the last first-block variable on it, entries polynomials of the second block reduced modulo H.
/// G and H are made monic in place; the members of G in the second block alone are left out
/// (first_block_members). A G whose first block is not zero-dimensional has no finite staircase,
/// nor one whose staircase varies over the second block: fatal, before anything is written.
template <class F>
[[nodiscard]] typename F::ListList* construct_matrix(List<F>* G, List<F>* H, std::uint32_t& size) {
  const std::uint32_t v = ShapeBuild<F>::first_block() - 1;
  List<F>* const all = G;
  G = first_block_members<F>(G, H);
  Poly<F> E = qov::fam::escalier_block1<F>(G, qov::fam::Refusal::Fatal);
  refuse_staircase_that_varies<F>(G);
  size = Terms<F>::size(E);
  qov::fam::plain_op<F>(Fortran << "#C Escalier ", E) << "\n";
  (void)qov::fam::monic_list<F>(G);
  (void)qov::fam::monic_list<F>(H);
  List<F>* R = nullptr;
  for (const typename F::Node* s = E; s; s = s->next) {
    R = qov::fam::cons<F, List<F>>(row_source<F>(shifted_monomial<F>(s, v), G), R);
    if (want_pipe2)
      Stderr("+");
  }
  if (want_pipe2)
    Stderr("\n");
  typename F::ListList* matrix = nullptr;
  for (List<F>* c = R; c; c = c->next) {
    matrix = qov::fam::cons<F, typename F::ListList>(matrix_row<F>(c->element, E, size, H), matrix);
    if (want_pipe2)
      Stderr("*");
  }
  drop_cells<F>(R);
  if (G != all)
    drop_cells<F>(G);
  Terms<F>::give_chain(E);
  if (want_pipe2)
    Stderr("\n");
  return matrix;
}

} // namespace qov::shape
