// The NORMAL package over the family traits F, written once for both builds: plain normal forms
// (the SUGAR package's head and tail reductions behind bare header nodes), the Horner form in the
// last variable, the fraction-free reductions with multiplier and quotient, the exact quotient,
// the integer build's residue-heap bracket and the shape-lemma code's rewriting routines. Outside
// a call polynomials carry no header; the reducer lists are kept as they came.
#pragma once

#include "algorithms/sugar_reduce.h"
#include "families/family.h"
#include "families/gather.h"
#include "runtime/log.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace qov::normal {

template <class F> using Poly = typename F::Node*;
template <class F> using List = typename F::List;
template <class F> using Coef = typename F::Coef::Value;
template <class F> using Terms = qov::fam::TermPool<F>;

/// What tells the builds apart above the family: the builds differ only through it.
template <class F> struct FrontBuild;
template <> struct FrontBuild<qov::fam::BigDexpVgf> {
  /// The plain normal form divides by each reducer's leading coefficient, residue by residue.
  static constexpr bool kPlainMonic = false;
  /// Residue vectors live in the compacting heap: the GC_ forms bracket it.
  static constexpr bool kHeap = true;
  /// The degree family has no elimination order (intersection and quotient refuse to run).
  static constexpr bool kElimination = false;
  [[nodiscard]] static std::uint32_t first_block() { return 0; }
};
template <> struct FrontBuild<qov::fam::DrldrlGfc> {
  /// Reducers must be monic ("Reduce by a non monic polynomial !").
  static constexpr bool kPlainMonic = true;
  static constexpr bool kHeap = false;
  static constexpr bool kElimination = true;
  [[nodiscard]] static std::uint32_t first_block() { return nb_first_block_DRLDRL(); }
};

/// The end of a run whose normal forms an interrupt (SIGUSR1) cut short: the reductions stop
/// where they are at a set want_interupt, and what they leave is no normal form.
inline constexpr const char* kStoppedForms =
    "The normal forms were stopped by an interrupt: they are not whole\n";

/// The package's only state per build.
struct NormalState {
  int exquo_except = 0; ///< set by fast_exquo when it stopped on a division that is not exact
};
template <class F> inline constinit NormalState normal_state{};

/// Puts a bare header node in front of p. Its slot is cleared so that whoever strips headers
/// together with their records (the SUGAR package does) finds no record; exponents stay unset.
template <class F> void fake_sugar(Poly<F>& p) {
  Poly<F> h = Terms<F>::take();
  h->slot = 0;
  h->next = p;
  p = h;
}

/// Header nodes on every member of a list for the scope (each cell's handle redirected to its
/// header, restored at the end).
template <class F> class HeadedList {
public:
  explicit HeadedList(List<F>* l) : l_(l) {
    for (List<F>* c = l_; c; c = c->next)
      fake_sugar<F>(c->element);
  }
  ~HeadedList() {
    for (List<F>* c = l_; c; c = c->next)
      c->element = Terms<F>::give(c->element);
  }
  HeadedList(const HeadedList&) = delete;
  HeadedList& operator=(const HeadedList&) = delete;

private:
  List<F>* l_;
};

/// Head then tail reduction of p (consumed, no header) by the headed list G; the monic step or
/// the dividing one.
template <class F, bool Monic> [[nodiscard]] Poly<F> reduce_by_headed(Poly<F> p, const List<F>* G) {
  fake_sugar<F>(p);
  p = qov::sugar::tail_reduce<F, Monic>(qov::sugar::head_reduce<F, Monic>(p, G), G);
  return Terms<F>::give(p);
}

/// The normal form of p (consumed) by G (kept); m := 1.
template <class F, bool Monic>
[[nodiscard]] Poly<F> normal_form(Poly<F> p, List<F>* G, Coef<F>& m) {
  Poly<F> r = nullptr;
  {
    const HeadedList<F> headed(G);
    r = reduce_by_headed<F, Monic>(p, G);
  }
  m = F::Coef::one();
  return r;
}

/// The build's plain normal form (normalForm_).
template <class F> [[nodiscard]] Poly<F> normalForm(Poly<F> p, List<F>* G, Coef<F>& m) {
  return normal_form<F, FrontBuild<F>::kPlainMonic>(p, G, m);
}

/// Runs compute() after a mark of the residue heap, restores the mark and slides the survivors
/// back: the multiplier, the result compute() answers and the chain q when given. Everything
/// else allocated meanwhile is released. Without a heap compute() runs alone.
template <class F, class Compute>
[[nodiscard]] Poly<F> in_heap_bracket(Coef<F>& m, Poly<F>* q, Compute compute) {
  if constexpr (FrontBuild<F>::kHeap) {
    Garbage_State mark{};
    save_wz_state_VGF(&mark);
    Poly<F> r = compute();
    restore_wz_state_VGF(&mark);
    enable_slide_VGF = 0;
    qov::fam::glisser_abc<F>(&m, nullptr, nullptr, r, q ? *q : nullptr);
    return r;
  } else {
    (void)m;
    (void)q;
    return compute();
  }
}

template <class F> [[nodiscard]] Poly<F> gc_normal_form(Poly<F> p, List<F>* G, Coef<F>& m) {
  return in_heap_bracket<F>(m, nullptr, [&] { return normalForm<F>(p, G, m); });
}

/// The plain normal form and a second multiplier 1.
template <class F>
[[nodiscard]] Poly<F> fast_normal_form(Poly<F> p, List<F>* G, Coef<F>& m, Coef<F>& m2) {
  Poly<F> r = normalForm<F>(p, G, m);
  m2 = F::Coef::one();
  return r;
}

/// The monic normal forms of the members of L (taken over) by G, zero results left out, in the
/// reverse order of L.
template <class F> [[nodiscard]] List<F>* list_normal_form(List<F>* L, List<F>* G) {
  const HeadedList<F> headed(G);
  List<F>* result = nullptr;
  for (List<F>* c = L; c; c = c->next)
    if (Poly<F> r = reduce_by_headed<F, true>(c->element, G))
      result = qov::fam::cons<F>(r, result);
  return result;
}

/// The first member of G whose leading monomial divides lm(p), or null (p zero included).
template <class F> [[nodiscard]] Poly<F> reducible(Poly<F> p, List<F>* G) {
  if (!p)
    return nullptr;
  const HeadedList<F> headed(G);
  return qov::sugar::find_appropriate<F>(p->exp(), G);
}

/// x^e := x_v^d in a term node's exponent words.
template <class F> void power_of(Poly<F> node, std::uint32_t v, std::uint32_t d) {
  F::Exp::set_one(node->exp());
  F::Exp::put(node->exp(), d, v);
}

/// The normal form of p (consumed) by G in the Horner scheme of the last variable v: the terms
/// in decreasing exponent of v (equal exponents in chain order), each added with that exponent
/// cleared to the accumulated form after multiplying it by x_v across the gap and reducing, and
/// at the end the form multiplied by x_v^(e_r) of the last term and reduced once more. That last
/// product is what makes it the normal form of p: without it the result would be that of
/// p / x_v^(e_r), a different polynomial whenever e_r > 0 (x3^4 + 3 x3^2 in the tests).
template <class F> [[nodiscard]] Poly<F> univ_normal_form(Poly<F> p, List<F>* G, Coef<F>& m) {
  using E = typename F::Exp;
  Stderr("polynome de degree total %d\n", static_cast<int>(qov::fam::total_degree<F>(p)));
  m = F::Coef::one();
  if (!p)
    return nullptr;
  const std::uint32_t v = E::nvars() - 1;
  struct Cut {
    Poly<F> term;
    std::uint32_t e;
  };
  std::vector<Cut> terms;
  for (Poly<F> t = p; t;) {
    Poly<F> next = t->next;
    t->next = nullptr;
    const std::uint32_t e = E::get(t->exp(), v);
    E::put(t->exp(), 0, v);
    terms.push_back({t, e});
    t = next;
  }
  std::stable_sort(terms.begin(), terms.end(),
                   [](const Cut& a, const Cut& b) { return a.e > b.e; });
  Poly<F> x = Terms<F>::take(); // the monomial of the shifts
  Poly<F> acc = normalForm<F>(terms[0].term, G, m);
  for (std::size_t k = 1; k < terms.size(); ++k) {
    const std::uint32_t d = terms[k - 1].e - terms[k].e;
    if (d != 1)
      Stderr("Rotate by X^%d\n", static_cast<int>(d));
    if (d >= 1) {
      power_of<F>(x, v, d);
      acc = qov::fam::shift<F>(x->exp(), acc);
    }
    acc = normalForm<F>(qov::fam::add_dd<F>(acc, terms[k].term), G, m);
  }
  if (const std::uint32_t last = terms.back().e; last > 0) {
    power_of<F>(x, v, last);
    acc = normalForm<F>(qov::fam::shift<F>(x->exp(), acc), G, m);
  }
  (void)Terms<F>::give(x);
  m = F::Coef::one();
  return acc;
}

/// Fraction-free head reduction of f (consumed) by G (kept): while some member's leading
/// monomial divides lm(f) (the first member before any other; zero members never do),
/// f := lc(g)·rest(f) - lc(f)·u·rest(g) with u = lm(f)/lm(g), m := m·lc(g), and on a step by the
/// first member q := lc(g)·q + lc(f)·u. Keeps m·f_in = f + q·g_1 for a one-member G. m := 1
/// first; answers f with an irreducible leading term, or zero.
template <class F>
[[nodiscard]] Poly<F> creduire1_poly(Poly<F> f, const List<F>* G, Coef<F>& m, Poly<F>& q) {
  m = F::Coef::one();
  if (!f || !G)
    return f;
  while (f) {
    const List<F>* cell = nullptr;
    const typename F::Node* g = qov::fam::first_divisor<F>(f, G, &cell);
    if (!g)
      return f;
    Coef<F> a = F::Coef::copy(f->coef);
    const Coef<F> b = F::Coef::copy(g->coef);
    const qov::fam::StepMonomial<F> u(f, g);
    Coef<F> minus_a = F::Coef::copy(a);
    F::Coef::negate(minus_a);
    f = qov::fam::reduce_fused<F>(b, f, minus_a, u.words, g);
    if (cell == G)
      q = qov::fam::add_dd<F>(qov::fam::scal<F>(b, q), qov::fam::monom<F>(u.words, a, nullptr));
    F::Coef::mul_by(m, b);
  }
  return f;
}

/// Fraction-free full reduction of a copy of p (p kept) by G: the remainder r with m·p = r + q·g_1
/// for a one-member G, no term of r reducible by G.
template <class F>
[[nodiscard]] Poly<F> by_normal_form(Poly<F> p, const List<F>* G, Coef<F>& m, Poly<F>& q) {
  q = nullptr;
  Poly<F> f = creduire1_poly<F>(qov::fam::copy<F>(p), G, m, q);
  if (!f)
    return nullptr;
  // The remainder's terms come out in decreasing order: each is appended at its end.
  Poly<F> result = f;
  Poly<F> last = f;
  Poly<F> t = f->next;
  f->next = nullptr;
  while (t) {
    Coef<F> step;
    f = creduire1_poly<F>(t, G, step, q);
    F::Coef::mul_by(m, step);
    result = qov::fam::scal<F>(step, result);
    if (!f)
      break;
    t = f->next;
    f->next = nullptr;
    last->next = f;
    last = f;
  }
  return result;
}

template <class F>
[[nodiscard]] Poly<F> gc_by_normal_form(Poly<F> p, const List<F>* G, Coef<F>& m, Poly<F>& q) {
  return in_heap_bracket<F>(m, &q, [&] { return by_normal_form<F>(p, G, m, q); });
}

/// The exact quotient of p by g (both kept), up to the factor lc(g)^s of the s reduction steps;
/// fatal when g does not divide p.
template <class F> [[nodiscard]] Poly<F> exquo(Poly<F> p, Poly<F> g) {
  List<F>* one = qov::fam::cons<F, List<F>>(g, nullptr);
  Coef<F> m;
  Poly<F> q = nullptr;
  const Poly<F> r = gc_by_normal_form<F>(p, one, m, q);
  (void)qov::fam::ListPool<F>::give(one);
  if (r)
    Fatal("Error in exquo: not exact quotient of polynomials\n");
  return q;
}

/// Cuts the leading run of p (its first terms whose exponent of variable i is e), clearing that
/// exponent in them; answers the run, p keeps the rest.
template <class F>
[[nodiscard]] Poly<F> cut_leading_run(Poly<F>& p, std::uint32_t i, std::uint32_t e) {
  using E = typename F::Exp;
  Poly<F> run = p;
  Poly<F>* link = &run;
  while (*link && E::get((*link)->exp(), i) == e) {
    E::put((*link)->exp(), 0, i);
    link = &(*link)->next;
  }
  p = *link;
  *link = nullptr;
  return run;
}

/// p (consumed) with its leading run in x0^a, a the exponent of x0 in lm(R), replaced by the run
/// without x0^a times the tail of R (kept); p unchanged when it has no such run.  This,
/// fast_exquo, toP and X are rewriting routines of the shape-lemma code.
template <class F> [[nodiscard]] Poly<F> fast_reduction(Poly<F> p, Poly<F> R) {
  if (!p || !R)
    return p;
  const std::uint32_t a = F::Exp::get(R->exp(), 0);
  if (F::Exp::get(p->exp(), 0) != a)
    return p;
  Poly<F> run = cut_leading_run<F>(p, 0, a);
  return qov::fam::add_dd<F>(p, qov::fam::mul_dd<F>(run, qov::fam::copy<F>(R->next)));
}

/// Exact division of p (consumed) in x1 by Q = -D (kept), D = x1^d + terms of lower degree in x1:
/// answers (p/D)/c. A division that is not exact is fatal, or with allow sets exquo_except and
/// answers the partial remainder. A later term of Q as high in x1 as its leading one is fatal
/// (the division would never end).
template <class F> [[nodiscard]] Poly<F> fast_exquo(Poly<F> p, Poly<F> Q, Coef<F> c, bool allow) {
  using E = typename F::Exp;
  NormalState& st = normal_state<F>;
  if (allow)
    st.exquo_except = 0;
  const std::uint32_t x1 = qov::fam::checked_variable<F>("fast_exquo", 1);
  const std::uint32_t d = Q ? E::get(Q->exp(), x1) : 0;
  // A later term of Q as high in x1 as its leading one would keep the degree from falling.
  for (Poly<F> t = Q ? Q->next : nullptr; t; t = t->next)
    if (E::get(t->exp(), x1) >= d)
      Fatal("fast_exquo: the divisor's leading term must hold its largest power of x1\n");
  Poly<F> q = nullptr;
  while (p) {
    std::uint32_t a = 0;
    for (Poly<F> t = p; t; t = t->next)
      a = std::max(a, E::get(t->exp(), x1));
    if (!Q || a < d) {
      if (!allow)
        Fatal("Not exact quotient in fast_exquo !\n");
      st.exquo_except = 1;
      Terms<F>::give_chain(q);
      return p;
    }
    Poly<F> top = nullptr;
    Poly<F>* top_end = &top;
    Poly<F> low = nullptr;
    Poly<F>* low_end = &low;
    for (Poly<F> t = p; t;) {
      Poly<F> next = t->next;
      if (E::get(t->exp(), x1) == a) {
        E::put(t->exp(), 0, x1);
        *top_end = t;
        top_end = &t->next;
      } else {
        *low_end = t;
        low_end = &t->next;
      }
      t = next;
    }
    *top_end = nullptr;
    *low_end = nullptr;
    if (!top)
      Fatal("Impossible dans fast_exquo1\n");
    Poly<F> x = Terms<F>::take();
    power_of<F>(x, x1, a - d);
    top = qov::fam::shift<F>(x->exp(), top);
    (void)Terms<F>::give(x);
    q = qov::fam::add_dd<F>(q, qov::fam::copy<F>(top));
    p = qov::fam::add_dd<F>(low, qov::fam::mul_dd<F>(top, qov::fam::copy<F>(Q->next)));
  }
  return qov::fam::inv_scal<F>(c, q);
}

/// p (consumed) with each leading run in x0^k replaced by the run without x0^k times L[k]
/// (counted from 0; kept); fatal when L has no member k.
template <class F> [[nodiscard]] Poly<F> toP(Poly<F> p, const List<F>* L) {
  const std::uint32_t length = qov::fam::ListPool<F>::size(L);
  Poly<F> result = nullptr;
  while (p) {
    const std::uint32_t k = F::Exp::get(p->exp(), 0);
    if (k >= length)
      Fatal("Can't find index %u in list\n", length + 1);
    const List<F>* c = L;
    for (std::uint32_t j = 0; j < k; ++j)
      c = c->next;
    Poly<F> run = cut_leading_run<F>(p, 0, k);
    if (c->element)
      result = qov::fam::add_dd<F>(result, qov::fam::mul_dd<F>(run, qov::fam::copy<F>(c->element)));
    else
      Terms<F>::give_chain(run);
  }
  return result;
}

/// A new term c·x_i (c used as given).
template <class F> [[nodiscard]] Poly<F> X(int i, Coef<F> c) {
  const std::uint32_t v = qov::fam::checked_variable<F>("X", i);
  Poly<F> t = Terms<F>::take();
  t->coef = c;
  power_of<F>(t, v, 1);
  t->next = nullptr;
  return t;
}

/// The status report of a package without information of its own: its line, the family's
/// report, the closing line.
template <class F> void package_report(const char* title) {
  Output("%s", title);
  if (void (*h)() = F::state_.handler)
    h();
  Output("Pas d'infos pour le moment !\n");
}

/// The NORMAL package's status report.
template <class F> void inter_info() {
  package_report<F>("Forme Normale\n");
}

} // namespace qov::normal
