// The reductions of the SUGAR package, shared with the normal forms: the first reducer of a
// monomial in a list of headed polynomials (insertion order, so older reducers win), the top
// reduction, the head and tail reductions of a headed polynomial, the monic scaling and the
// inter-reduction of a finished basis. Each stops at a set want_interupt, leaving the polynomial
// as reduced so far; the one-shot report request prints one progress line where it is seen.
#pragma once

#include "algorithms/sugar_state.h"
#include "runtime/log.h"

#include <cstdint>
#include <vector>

namespace qov::sugar {

/// The number of nodes of p (a header counts).
template <class F> [[nodiscard]] std::uint32_t lepol(const typename F::Node* p) {
  return qov::fam::TermPool<F>::size(p);
}

/// The terms (header excluded) of the first polynomial of list whose leading monomial divides m;
/// null when none does.
template <class F>
[[nodiscard]] Poly<F> find_appropriate(const ExpWord* m, const typename F::List* list) {
  for (; list; list = list->next)
    if (Poly<F> t = list->element->next; t && PairExp<F>::divides(m, t->exp()))
      return t;
  return nullptr;
}

/// The progress lines of the reductions (one per one-shot request).
enum class Progress : std::uint8_t { Total, General, Head };

inline void show_progress(Progress kind, std::uint32_t length) {
  const int n = static_cast<int>(length);
  switch (kind) {
  case Progress::Total:
    Output("Dans reduction totale , reduction d'un polynome de longueur %d\n", n);
    break;
  case Progress::General:
    Output("Dans reduction totale (generale), reduction d'un polynome de longueur %d\n", n);
    break;
  case Progress::Head:
    Output("Reduction du terme de tete d'un polynome de longueur %d\n", n);
    break;
  }
}

/// Top reduction of p (no header) by list: while a leading monomial of list divides lm(p), one
/// kernel step (monic or not); answers the new polynomial.
template <class F, bool Monic>
[[nodiscard]] Poly<F> top_reduce(Poly<F> p, const typename F::List* list, Progress kind) {
  while (p) {
    Poly<F> g = find_appropriate<F>(p->exp(), list);
    if (!g || interrupted())
      break;
    if (take_show_info<F>())
      show_progress(kind, lepol<F>(p));
    p = Monic ? Kernel<F>::monic(p, g) : Kernel<F>::nonmonic(p, g);
  }
  return p;
}

/// Top reduction of the headed h in place; answers h.
template <class F, bool Monic> Poly<F> head_reduce(Poly<F> h, const typename F::List* list) {
  h->next = top_reduce<F, Monic>(h->next, list, Progress::Head);
  return h;
}

/// Reduces every term after the leading one of the headed h in place; answers h. An empty list
/// leaves h as it is.
template <class F, bool Monic> Poly<F> tail_reduce(Poly<F> h, const typename F::List* list) {
  if (!list)
    return h;
  for (Poly<F> t = h->next; t; t = t->next) {
    if (take_show_info<F>()) {
      const int whole = static_cast<int>(lepol<F>(h));
      const int rest = static_cast<int>(lepol<F>(t));
      if (Monic)
        Output("Reduction totale d'un polynome de longueur %d en cours %d\n", whole, rest);
      else
        Output("Reduction non monic totale d'un polynome de longueur %d en cours %d\n", whole,
               rest);
    }
    t->next = top_reduce<F, Monic>(t->next, list, Progress::Total);
    if (interrupted())
      break;
  }
  return h;
}

/// The headed h divided by its leading coefficient in place (zero left as it is); answers h.
template <class F> Poly<F> hMonic(Poly<F> h) {
  if (Poly<F> t = h->next; t && !F::Coef::is_one(t->coef))
    (void)qov::fam::monic<F>(t);
  return h;
}

/// Inter-reduction of a basis of headed, monic polynomials whose leading terms are minimal:
/// each element is tail-reduced by every element after it, from the next-to-last back to the
/// first, then made monic.
template <class F> void minGbasis(typename F::List* G) {
  std::vector<typename F::List*> cells;
  for (typename F::List* c = G; c; c = c->next)
    cells.push_back(c);
  if (want_pipe2)
    Stderr("\n");
  for (std::size_t k = cells.size() >= 2 ? cells.size() - 1 : 0; k-- > 0;) {
    if (want_pipe2 && !want_quiet)
      Stderr("<");
    Poly<F> h = tail_reduce<F, true>(cells[k]->element, cells[k]->next);
    (void)hMonic<F>(h);
  }
}

} // namespace qov::sugar
