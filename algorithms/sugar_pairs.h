// Critical pairs of the sugar strategy, written once over the family traits F (BigDexpVgf for the
// integer build, DrldrlGfc for the prime-field build): the pair record with its lcm in the
// family's exponent layout, its pool, the pair order, the criteria and the updates of the pair
// list and the basis list. Polynomials here are header-led: a sentinel head whose record holds
// the sugar, then the terms; lm(h) is h->next's exponent.
#pragma once

#include "domains/big_dexp.h"
#include "domains/drldrl.h"
#include "families/family.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qov::sugar {

using ExpWord = qov::wz::ExpWord;
/// A pair's or a polynomial's sugar (an unsigned degree bound; arithmetic wraps at 2^32).
using Sugar = std::uint32_t;

/// Pair record of family F: {sugar, i, j, next}, then the lcm's exponent words (the family's W).
template <class F> struct Pair {
  Sugar sugar;
  typename F::Node* i; ///< header of the first polynomial
  typename F::Node* j; ///< header of the second (the newer one in the loop's pairs)
  Pair* next;

  [[nodiscard]] ExpWord* lcm() { return reinterpret_cast<ExpWord*>(this + 1); }
  [[nodiscard]] const ExpWord* lcm() const { return reinterpret_cast<const ExpWord*>(this + 1); }
};

/// What the pairs need of an exponent layout; words() is the 64-bit word count of a monomial.
template <class F> struct PairExp;

template <> struct PairExp<qov::fam::BigDexpVgf> {
  static constexpr const char* kPool = "SCrit__BigDexp__VGF";
  static constexpr const char* kPackage = "SUGAR__DMP__BigDexp__VGF";
  /// Top bit of every lane: set in a lane at or above 2^15, the limit of the word-wise tests.
  static constexpr ExpWord kHigh = qov::wz::Lanes16::kHigh;
  static constexpr std::uint32_t kMaxWords = qov::wz::kMaxWordsBigDexp;
  /// updatF warns once about a sugar above this.
  static constexpr Sugar kSugarLimit = 65536;
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_BigDexp; }
  [[nodiscard]] static std::uint32_t degree(const ExpWord* m) {
    return words() == 0 ? 0 : qov::wz::degree_BigDexp(m);
  }
  static void lcm_checked(const ExpWord* a, const ExpWord* b, ExpWord* out) {
    (void)zsup_verif_BigDexp(a, b, out);
  }
  static void lcm(const ExpWord* a, const ExpWord* b, ExpWord* out) {
    (void)zsup_BigDexp(a, b, out);
  }
  /// 1 when b divides a.
  [[nodiscard]] static bool divides(const ExpWord* a, const ExpWord* b) {
    return is_sub_BigDexp(a, b) != 0;
  }
  /// The pair order on lcms: the reverse of the term order (the smaller lcm first).
  [[nodiscard]] static int compare(const ExpWord* a, const ExpWord* b) {
    return qov::wz::term_compare_BigDexp(b, a);
  }
};

template <> struct PairExp<qov::fam::DrldrlGfc> {
  static constexpr const char* kPool = "SCrit__DRLDRL__GFC";
  static constexpr const char* kPackage = "SUGAR__DMP__DRLDRL__GFC";
  /// Top bit of every byte: set in an exponent or a block degree at or above 2^7.
  static constexpr ExpWord kHigh = qov::wz::Lanes8::kHigh;
  static constexpr std::uint32_t kMaxWords = qov::wz::kMaxWords32DRLDRL / 2;
  static constexpr Sugar kSugarLimit = 256;
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_DRLDRL; }
  [[nodiscard]] static std::uint32_t degree(const ExpWord* m) {
    return words() == 0 ? 0 : totalDegree_DRLDRL(m);
  }
  static void lcm_checked(const ExpWord* a, const ExpWord* b, ExpWord* out) {
    (void)zsup_verif_DRLDRL(a, b, out);
  }
  static void lcm(const ExpWord* a, const ExpWord* b, ExpWord* out) {
    (void)zsup_DRLDRL(a, b, out);
  }
  [[nodiscard]] static bool divides(const ExpWord* a, const ExpWord* b) {
    return is_sub_DRLDRL(a, b) != 0;
  }
  [[nodiscard]] static int compare(const ExpWord* a, const ExpWord* b) {
    return qov::wz::term_compare_DRLDRL(b, a);
  }
};

/// Everything the pairs of one build keep between calls; a reset is one assignment.
template <class F> struct PairsState {
  qov::fam::PoolState<Pair<F>> pool;
  qov::fam::ParkedPools<Pair<F>> parked; ///< pools of the other word counts
  std::uint32_t last_Objet = 0;          ///< word count the pool was last built for
  bool deja_depasse_capacite = false;    ///< the sugar warning was given (never cleared)
};
template <class F> inline constinit PairsState<F> pairs_state{};

/// The pool's "family" for the generic Pool (through a PoolSpec): its one element kind is the
/// pair record. The fixed names of the pool and of make_SCrit come from families/pool_names.def
/// and scrit_names.def, expanded per build in scrit_bigdexp_vgf.* and scrit_drldrl_gfc.*.
template <class F> struct PairPool {
  using Family = F;
  using Node = Pair<F>;
};
template <class F> using Pairs = qov::fam::Pool<PairPool<F>, Pair<F>>;

} // namespace qov::sugar

namespace qov::fam {

/// The pair pool: 500 records a block, sized by the family's word count, one pool per count.
template <class F> struct PoolSpec<sugar::PairPool<F>, sugar::Pair<F>> {
  using E = sugar::Pair<F>;
  static constexpr bool kTerm = false;
  static constexpr bool kSized = true;
  static constexpr bool kStableBoolean = false; // a holding predicate stands for a negative one
  static constexpr std::uint32_t kPerBlock = 500;
  [[nodiscard]] static PoolState<E>& state() { return sugar::pairs_state<F>.pool; }
  [[nodiscard]] static const char* name() { return sugar::PairExp<F>::kPool; }
  [[nodiscard]] static const char* owner() { return sugar::PairExp<F>::kPackage; }
  [[nodiscard]] static Wz_malloc_function hook() { return F::hook(); }
  [[nodiscard]] static std::uint32_t& built_for() { return sugar::pairs_state<F>.last_Objet; }
  [[nodiscard]] static ParkedPools<E>& parked() { return sugar::pairs_state<F>.parked; }
  [[nodiscard]] static std::uint32_t words() { return sugar::PairExp<F>::words(); }
  [[nodiscard]] static std::uint32_t raw_size_for(std::uint32_t w) {
    return static_cast<std::uint32_t>(sizeof(E)) + 8 * w;
  }
  [[nodiscard]] static std::uint32_t raw_size() {
    return raw_size_for(sugar::pairs_state<F>.last_Objet);
  }
};

} // namespace qov::fam

namespace qov::sugar {

template <class F> using Poly = typename F::Node*;
template <class F> using PolyList = typename F::List*;

static_assert(sizeof(Pair<qov::fam::BigDexpVgf>) == 32 &&
              offsetof(Pair<qov::fam::BigDexpVgf>, i) == 8 &&
              offsetof(Pair<qov::fam::BigDexpVgf>, next) == 24);
static_assert(sizeof(Pair<qov::fam::DrldrlGfc>) == 32);

/// The leading monomial of a header-led polynomial (which must not be zero).
template <class F> [[nodiscard]] inline const ExpWord* lm(const typename F::Node* h) {
  return h->next->exp();
}
/// The sugar stored in the header's record.
template <class F> [[nodiscard]] inline Sugar sugar_of(const typename F::Node* h) {
  return h->stats->sugar;
}

/// A monomial buffer for any word count of the layout.
template <class F> struct Monomial { ExpWord w[PairExp<F>::kMaxWords]; };

/// The record of the pair (p_i, p_j), p_j's sugar s_j (not yet in its record); the record's link
/// is left as the pool set it. The pair's sugar is max(s_i + deg(L/m_i), s_j + deg(L/m_j)) for
/// the lcm L of the leading monomials m_i, m_j, in 32-bit arithmetic, or deg L under "-no-sugar".
/// The lcm must stay within the exponents' limit: beyond it the word-wise tests of the pairs and
/// kernels are wrong, so the run ends.
template <class F> [[nodiscard]] Pair<F>* make_SCrit(Poly<F> p_i, Poly<F> p_j, Sugar s_j) {
  using X = PairExp<F>;
  Pair<F>* c = Pairs<F>::take();
  const ExpWord* m_i = lm<F>(p_i);
  const ExpWord* m_j = lm<F>(p_j);
  ExpWord* l = c->lcm();
  X::lcm_checked(m_i, m_j, l);
  ExpWord high = 0;
  for (std::uint32_t k = 0; k < X::words(); ++k)
    high |= l[k] & X::kHigh;
  const std::uint32_t d = X::degree(l);
  if (high != 0)
    Fatal("Critical pair of degree %u beyond the exponents of this family\n", d);
  if (want_sugar_strag) {
    // deg(lcm / m) is the difference of the degrees: the degree lanes are exact below the limit.
    const Sugar a = sugar_of<F>(p_i) + (d - X::degree(m_i));
    const Sugar b = s_j + (d - X::degree(m_j));
    c->sugar = a > b ? a : b;
  } else {
    c->sugar = d;
  }
  c->i = p_i;
  c->j = p_j;
  return c;
}

/// Pair order: the smaller sugar first, then the smaller lcm in the family's term order.
template <class F> [[nodiscard]] int comp_SCrit(Pair<F>* a, Pair<F>* b) {
  if (a->sugar != b->sugar)
    return a->sugar < b->sugar ? -1 : 1;
  return PairExp<F>::compare(a->lcm(), b->lcm());
}

/// The bottom-up merge sort of the pools (equal pairs come out reversed).
template <class F> [[nodiscard]] Pair<F>* sort_pairs(Pair<F>* list) {
  return qov::fam::merge_sort<PairPool<F>>(list, qov::fam::IntOrder<Pair<F>>{&comp_SCrit<F>});
}

/// Merges the sorted new pairs N into the sorted old pairs D (both consumed); at equal keys the
/// old pair comes first.
template <class F> [[nodiscard]] Pair<F>* updatD(Pair<F>* N, Pair<F>* D) {
  Pair<F>* head = nullptr;
  Pair<F>** tail = &head;
  while (N && D) {
    Pair<F>*& from = comp_SCrit<F>(N, D) < 0 ? N : D;
    *tail = from;
    tail = &from->next;
    from = from->next;
  }
  *tail = N ? N : D;
  return head;
}

/// Criterion B: t (the new leading monomial) removes the pair of lcm L and leading monomials m_i,
/// m_j when t divides L and L is neither lcm(t, m_i) nor lcm(t, m_j).
template <class F>
[[nodiscard]] bool critB(const ExpWord* t, const ExpWord* L, const ExpWord* m_i,
                         const ExpWord* m_j) {
  using X = PairExp<F>;
  if (!X::divides(L, t))
    return false;
  const std::uint32_t w = X::words();
  Monomial<F> u;
  X::lcm(t, m_i, u.w);
  if (qov::wz::words_equal(u.w, L, w))
    return false;
  X::lcm(t, m_j, u.w);
  return !qov::wz::words_equal(u.w, L, w);
}

/// Removes from the chain *link every pair for which drop(pair) holds (records back to the
/// pool); the others keep their order.
template <class F, class Drop> void remove_pairs(Pair<F>** link, Drop drop) {
  while (Pair<F>* c = *link) {
    if (drop(c))
      *link = Pairs<F>::give(c);
    else
      link = &c->next;
  }
}

/// D without the pairs that criterion B removes for t.
template <class F> [[nodiscard]] Pair<F>* critBonD(const ExpWord* t, Pair<F>* D) {
  remove_pairs<F>(&D, [t](Pair<F>* c) { return critB<F>(t, c->lcm(), lm<F>(c->i), lm<F>(c->j)); });
  return D;
}

/// Product criterion: the two leading monomials have no variable in common (lcm = product).
template <class F> [[nodiscard]] bool critT(const Pair<F>* c) {
  const ExpWord* a = lm<F>(c->i);
  const ExpWord* b = lm<F>(c->j);
  const ExpWord* l = c->lcm();
  for (std::uint32_t k = 0; k < PairExp<F>::words(); ++k)
    if (a[k] + b[k] != l[k])
      return false;
  return true;
}

/// L without every pair whose lcm is a multiple of m (equal included).
template <class F> [[nodiscard]] Pair<F>* critMonD1(const ExpWord* m, Pair<F>* L) {
  remove_pairs<F>(&L, [m](Pair<F>* c) { return PairExp<F>::divides(c->lcm(), m); });
  return L;
}

/// Filters the sorted new pairs N: of a run of equal lcms at most one survives, none when one of
/// them is coprime, and a pair whose lcm is a multiple of an earlier lcm goes.
template <class F> [[nodiscard]] Pair<F>* critMTonD1(Pair<F>* N) {
  const std::uint32_t w = PairExp<F>::words();
  Pair<F>** link = &N; // the link that holds the cursor c
  while (Pair<F>* c = *link) {
    Pair<F>* f = c->next;
    if (!f) {
      if (critT<F>(c))
        *link = Pairs<F>::give(c);
      break;
    }
    if (qov::wz::words_equal(c->lcm(), f->lcm(), w)) {
      if (critT<F>(c))
        c->next = Pairs<F>::give(f); // c is examined again with its new follower
      else
        *link = Pairs<F>::give(c); // f becomes the cursor
      continue;
    }
    c->next = critMonD1<F>(c->lcm(), f);
    if (critT<F>(c))
      *link = Pairs<F>::give(c);
    else
      link = &c->next;
  }
  return N;
}

/// Stores s in p's record and makes p the last element of G, after removing the elements whose
/// leading monomial lm(p) divides (their cells go back, the polynomials stay with the caller).
template <class F> [[nodiscard]] PolyList<F> updatF(Poly<F> p, Sugar s, PolyList<F> G) {
  using Lists = qov::fam::Pool<F, typename F::List>;
  p->stats->sugar = s;
  if (s > PairExp<F>::kSugarLimit && !pairs_state<F>.deja_depasse_capacite) {
    pairs_state<F>.deja_depasse_capacite = true;
    Warning("Depassement du sucre %d !", static_cast<int>(s));
  }
  const ExpWord* t = lm<F>(p);
  typename F::List** link = &G;
  while (typename F::List* g = *link) {
    if (PairExp<F>::divides(lm<F>(g->element), t))
      *link = Lists::give(g);
    else
      link = &g->next;
  }
  typename F::List* cell = Lists::take();
  cell->element = p;
  cell->next = nullptr;
  *link = cell;
  return G;
}

/// The pairs (g, h) for every g of G, linked in G's order (null for an empty G).
template <class F> [[nodiscard]] Pair<F>* new_pairs(Poly<F> h, Sugar s, PolyList<F> G) {
  Pair<F>* head = nullptr;
  Pair<F>** tail = &head;
  for (; G; G = G->next) {
    Pair<F>* c = make_SCrit<F>(G->element, h, s);
    *tail = c;
    tail = &c->next;
  }
  *tail = nullptr;
  return head;
}

/// The update for a new polynomial h of sugar s: its pairs with every element of G (also those
/// it then removes), criterion B on D, the new pairs sorted, filtered and merged into D, and h
/// into G.
template <class F> void update(Poly<F> h, Sugar s, PolyList<F>& G, Pair<F>*& D) {
  Pair<F>* N = new_pairs<F>(h, s, G);
  D = critBonD<F>(lm<F>(h), D);
  D = updatD<F>(critMTonD1<F>(sort_pairs<F>(N)), D);
  G = updatF<F>(h, s, G);
}

/// A record-by-record copy of list (links renewed, the last null).
template <class F> [[nodiscard]] Pair<F>* copy_pairs(const Pair<F>* list) {
  Pair<F>* head = nullptr;
  Pair<F>** tail = &head;
  const std::uint32_t bytes = Pairs<F>::raw_size();
  for (; list; list = list->next) {
    Pair<F>* c = Pairs<F>::take();
    std::memcpy(static_cast<void*>(c), list, bytes);
    *tail = c;
    tail = &c->next;
  }
  *tail = nullptr;
  return head;
}

/// A copy of the whole record, its link included.
template <class F> [[nodiscard]] Pair<F>* copy_one_pair(const Pair<F>* c) {
  Pair<F>* r = Pairs<F>::take();
  std::memcpy(static_cast<void*>(r), c, Pairs<F>::raw_size());
  return r;
}

} // namespace qov::sugar
