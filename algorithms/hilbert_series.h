// The Hilbert series of a monomial ideal from its staircase (one cell per generator), written
// once over the build: the numerator N of HS = N/(1 - T)^n by a recursion (pure powers, a product
// formula for one monomial, parts in disjoint variables, or a pivot p through N(I) = N(I + (p)) +
// T^deg p · N(I : p)); then R = N/(1 - T)^c, the dimension n - c and the degree R(1). The
// recursion consumes its staircase: every cell ends in a deeper call or back in the pool.
#pragma once

#include "algorithms/hilbert_poly.h"
#include "runtime/bus.h"

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace qov::hilbert {

// ---- Lanes of a staircase cell (x_i at lane i in variable order).

template <class B> inline constexpr std::uint32_t kPerWord = B::L::kPerWord;

template <class B> [[nodiscard]] std::uint32_t get(const Cogen<B>* c, std::uint32_t i) {
  return static_cast<std::uint32_t>(
      (c->words()[i / kPerWord<B>] >> (B::L::kBits * (i % kPerWord<B>))) & B::L::kLaneMask);
}

template <class B> void put(Cogen<B>* c, std::uint32_t i, std::uint32_t v) {
  const unsigned s = B::L::kBits * (i % kPerWord<B>);
  ExpWord& w = c->words()[i / kPerWord<B>];
  w = (w & ~(B::L::kLaneMask << s)) | ((ExpWord{v} & B::L::kLaneMask) << s);
}

/// The top bit of every non-zero lane of x.
template <class B> [[nodiscard]] constexpr ExpWord nonzero_lanes(ExpWord x) {
  constexpr ExpWord kHigh = B::L::kHigh;
  return (((x & ~kHigh) + ~kHigh) | x) & kHigh;
}

template <class B> [[nodiscard]] bool share_variable(const Cogen<B>* a, const Cogen<B>* b) {
  for (std::uint32_t k = 0; k < B::words(); ++k)
    if ((nonzero_lanes<B>(a->words()[k]) & nonzero_lanes<B>(b->words()[k])) != 0)
      return true;
  return false;
}

template <class B> [[nodiscard]] std::uint64_t cell_degree(const Cogen<B>* c) {
  std::uint64_t d = 0;
  for (std::uint32_t i = 0; i < B::nvars(); ++i)
    d += get(c, i);
  return d;
}

template <class B> Cogen<B>* new_cell_owk() {
  Cogen<B>* c = take<Cogen<B>>();
  c->spare = 0;
  B::clear(c->words());
  return c;
}

/// The variable of a pure power x_i^e (e := its exponent), else -1 (the monomial 1 included).
template <class B> std::int32_t is_pure_power(const Cogen<B>* t, std::int32_t& e) {
  std::int32_t found = -1;
  for (std::uint32_t k = 0; k < B::words(); ++k) {
    const ExpWord x = t->words()[k];
    if (x == 0)
      continue;
    const ExpWord lanes = nonzero_lanes<B>(x);
    if (found >= 0 || (lanes & (lanes - 1)) != 0)
      return -1;
    const unsigned lane = static_cast<unsigned>(std::countr_zero(lanes)) / B::L::kBits;
    found = static_cast<std::int32_t>(k * kPerWord<B> + lane);
  }
  if (found >= 0)
    e = static_cast<std::int32_t>(get(t, static_cast<std::uint32_t>(found)));
  return found;
}

/// c := the lane-wise minimum (Max false) or maximum of a and b; c may be a or b.
template <class B, bool Max> Cogen<B>* extreme(const Cogen<B>* a, const Cogen<B>* b, Cogen<B>* c) {
  for (std::uint32_t k = 0; k < B::words(); ++k)
    c->words()[k] = Max ? B::L::lane_max(a->words()[k], b->words()[k])
                        : B::L::lane_min(a->words()[k], b->words()[k]);
  return c;
}

template <class B> [[nodiscard]] bool all_variables_here(const ExpWord* e) {
  for (std::uint32_t i = 0; i < B::nvars(); ++i)
    if (((e[i / kPerWord<B>] >> (B::L::kBits * (i % kPerWord<B>))) & B::L::kLaneMask) == 0)
      return false;
  return true;
}

/// counts[i] := the number of cells that are not pure powers with x_i non-zero.
template <class B> Var exam_var(const Cogen<B>* S, std::uint32_t* counts) {
  const std::uint32_t n = B::nvars();
  for (std::uint32_t i = 0; i < n; ++i)
    counts[i] = 0;
  for (; S != nullptr; S = S->next) {
    std::int32_t e = 0;
    if (is_pure_power(S, e) >= 0)
      continue;
    for (std::uint32_t i = 0; i < n; ++i)
      counts[i] += get(S, i) != 0 ? 1 : 0;
  }
  Var v{-1, 0, 0};
  for (std::uint32_t i = 0; i < n; ++i) {
    if (counts[i] > v.max) {
      v = {static_cast<std::int32_t>(i), counts[i], 1};
    } else if (counts[i] == v.max) {
      v.ties += 1;
    }
  }
  return v;
}

/// The pivot variable: the first with the largest count, or with more than two ties the
/// ((ties >> 1) + 1)-th of the tied ones counted from it; stored in var.index.
template <class B>
std::int32_t choose_monomials(const Cogen<B>*, const std::uint32_t* counts, Var& var) {
  if (var.ties > 2 && var.index >= 0) {
    std::int32_t wanted = (var.ties >> 1) + 1;
    for (std::uint32_t i = static_cast<std::uint32_t>(var.index); i < B::nvars(); ++i)
      if (counts[i] == var.max && --wanted == 0) {
        var.index = static_cast<std::int32_t>(i);
        break;
      }
  }
  return var.index;
}

/// A new cell: the lane-wise minimum of the chain M (link null).
template <class B> Cogen<B>* gcd_esc(const Cogen<B>* M) {
  Cogen<B>* p = new_cell_owk<B>();
  B::copy(p->words(), M->words());
  for (M = M->next; M != nullptr; M = M->next)
    extreme<B, false>(p, M, p);
  p->next = nullptr;
  return p;
}

/// A new cell max(t_i - p_i, 0), or t itself when t and p share no variable.
template <class B> Cogen<B>* soustract(Cogen<B>* t, const Cogen<B>* p) {
  if (!share_variable(t, p))
    return t;
  Cogen<B>* q = new_cell_owk<B>();
  for (std::uint32_t i = 0; i < B::nvars(); ++i) {
    const std::uint32_t a = get(t, i);
    const std::uint32_t b = get(p, i);
    put(q, i, a > b ? a - b : 0);
  }
  return q;
}

template <class B> void chain_to_array(Cogen<B>* S, Cogen<B>** a) {
  for (std::uint32_t k = 0; S != nullptr; S = S->next)
    a[k++] = S;
}

template <class B> void array_to_chain(Cogen<B>** a, std::uint32_t k, Cogen<B>*& S) {
  for (std::uint32_t j = 0; j + 1 < k; ++j)
    a[j]->next = a[j + 1];
  a[k - 1]->next = nullptr;
  S = a[0];
}

/// Merges a[lo .. mid] and a[mid + 1 .. hi] by degree: the left run in order and the right run
/// reversed in a buffer, then the left cell taken only when its degree is strictly smaller.
template <class B>
void interclasser(Cogen<B>** a, std::uint32_t lo, std::uint32_t mid, std::uint32_t hi) {
  Cogen<B>** buf = scratch(state<B>.merge_buffer, hi + 1);
  for (std::uint32_t i = lo; i <= mid; ++i)
    buf[i] = a[i];
  for (std::uint32_t j = mid + 1; j <= hi; ++j)
    buf[mid + 1 + hi - j] = a[j];
  std::uint32_t i = lo;
  std::uint32_t j = hi;
  for (std::uint32_t k = lo; k <= hi; ++k) {
    if (cell_degree(buf[i]) < cell_degree(buf[j]))
      a[k] = buf[i++];
    else
      a[k] = buf[j--];
  }
}

template <class B> void tri_fusion(Cogen<B>** a, std::uint32_t lo, std::uint32_t hi) {
  if (lo >= hi)
    return;
  const std::uint32_t mid = lo + (hi - lo + 1) / 2;
  tri_fusion(a, lo, mid - 1);
  tri_fusion(a, mid, hi);
  interclasser(a, lo, mid - 1, hi);
}

/// Sorts the staircase by increasing degree (equal degrees right run first: not stable).
template <class B> Cogen<B>* trier_escalier(Cogen<B>* S) {
  const auto k = static_cast<std::uint32_t>(chain_size(S));
  if (k == 0)
    return nullptr;
  Cogen<B>** a = scratch(state<B>.sort_cells, k);
  chain_to_array(S, a);
  tri_fusion(a, 0, k - 1);
  array_to_chain(a, k, S);
  return S;
}

/// Drops leading monomials 1, then every cell that is a multiple of an earlier one.
template <class B> Cogen<B>* minimiser(Cogen<B>* S) {
  while (S != nullptr && B::is_one(S->words()))
    S = give(S);
  for (Cogen<B>* c = S; c != nullptr; c = c->next) {
    for (Cogen<B>* prev = c; prev->next != nullptr;) {
      if (B::divides(prev->next->words(), c->words()))
        prev->next = give(prev->next);
      else
        prev = prev->next;
    }
  }
  return S;
}

/// Pushes c on the front of chain g.
template <class B> void push_front(Cogen<B>*& g, Cogen<B>* c) {
  c->next = g;
  g = c;
}

/// The product of the numerators of two groups in disjoint variables (g2 computed first).
template <class B> Univar<B>* numerator(Cogen<B>* S);

template <class B> Univar<B>* vertical_split(Cogen<B>* g1, Cogen<B>* g2) {
  state<B>.pourf_v += 1;
  Univar<B>* n2 = numerator(g2);
  Univar<B>* n1 = numerator(g1);
  return mul_dd(n1, n2);
}

/// Step 3: N := N - T^deg(m) · prod over i with m_i < a_i of (1 - T^(a_i - m_i)).
template <class B>
Univar<B>* close_single(Univar<B>* N, const Cogen<B>* m, const std::uint32_t* pp) {
  Univar<B>* A = monomial<B>(0, 1);
  Univar<B>* Bp = monomial<B>(0, 1);
  std::uint32_t s = 0;
  for (std::uint32_t i = 0; i < B::nvars(); ++i) {
    const std::uint32_t u = get(m, i);
    const std::uint32_t v = pp[i];
    if (u >= v) {
      s += u;
    } else {
      simple_mul(Bp, v, -1);
      simple_mul(A, u, 1);
      add_dd(A, Bp);
      Bp = duplicate(A);
    }
  }
  add_dd(N, simple_mul(A, s, -1));
  give_all(Bp);
  return N;
}

/// Step 4c: splits off the component of the last cell when the supports fall in at least two
/// parts; null (S untouched) when they do not, or when one support covers every variable.
template <class B> Univar<B>* component_split(Cogen<B>* S, bool& done) {
  done = false;
  Cogen<B>* L = nullptr;
  for (const Cogen<B>* t = S; t != nullptr; t = t->next) {
    Cogen<B>* U = copy_one(t);
    U->next = nullptr;
    for (Cogen<B>** link = &L; *link != nullptr;) {
      Cogen<B>* sup = *link;
      if (!share_variable(U, sup)) {
        link = &sup->next;
        continue;
      }
      extreme<B, true>(U, sup, U);
      if (all_variables_here<B>(U->words())) {
        give_all(L);
        give(U);
        return nullptr;
      }
      *link = give(sup);
    }
    push_front(L, U);
  }
  if (L == nullptr || L->next == nullptr) {
    give_all(L);
    return nullptr;
  }
  Cogen<B>* g1 = nullptr;
  Cogen<B>* g2 = nullptr;
  for (Cogen<B>* t = S; t != nullptr;) {
    Cogen<B>* next = t->next;
    push_front(share_variable(t, L) ? g1 : g2, t);
    t = next;
  }
  give_all(L);
  done = true;
  return vertical_split(g1, g2);
}

/// Step 4d: the pivot split N(I) = T^d · N(I : P) + N(I + (P)).
template <class B> Univar<B>* pivot_split(Cogen<B>* S, const std::uint32_t* counts, Var var) {
  const auto k = static_cast<std::uint32_t>(choose_monomials(S, counts, var));
  Cogen<B>* M = nullptr;
  Cogen<B>** mlink = &M;
  for (const Cogen<B>* t = S; t != nullptr; t = t->next) {
    std::int32_t e = 0;
    if (is_pure_power(t, e) < 0 && get(t, k) != 0) {
      *mlink = copy_one(t);
      mlink = &(*mlink)->next;
    }
  }
  *mlink = nullptr;
  Cogen<B>* P = gcd_esc(M);
  give_all(M);
  const auto d = static_cast<std::uint32_t>(cell_degree(P));
  Cogen<B>* A = nullptr;
  Cogen<B>* Bc = nullptr;
  if (d == 1) {
    for (Cogen<B>* t = S; t != nullptr;) {
      Cogen<B>* next = t->next;
      const std::uint32_t e = get(t, k);
      if (e != 0) {
        put(t, k, e - 1);
        push_front(A, t);
      } else {
        push_front(Bc, t);
      }
      t = next;
    }
    if (Bc != nullptr) {
      Cogen<B>* Bp = copy_chain(Bc);
      for (const Cogen<B>* a = A; a != nullptr && Bp != nullptr; a = a->next) {
        if (get(a, k) != 0)
          continue;
        for (Cogen<B>** link = &Bp; *link != nullptr;) {
          if (B::divides((*link)->words(), a->words()))
            *link = give(*link);
          else
            link = &(*link)->next;
        }
      }
      A = append(Bp, A);
    }
  } else {
    Cogen<B>** alink = &A;
    Cogen<B>** blink = &Bc;
    for (Cogen<B>* t = S; t != nullptr;) {
      Cogen<B>* next = t->next;
      Cogen<B>* q = soustract(t, P);
      if (q == t) {
        *blink = t;
        blink = &t->next;
        *alink = copy_one(t);
        alink = &(*alink)->next;
      } else if (!B::divides(t->words(), P->words())) {
        *blink = t;
        blink = &t->next;
        *alink = q;
        alink = &q->next;
      } else {
        *alink = q;
        alink = &q->next;
        give(t);
      }
      t = next;
    }
    *alink = nullptr;
    *blink = nullptr;
    A = minimiser(trier_escalier(A));
  }
  P->next = Bc;
  state<B>.pourf_h += 1;
  Univar<B>* colon = numerator(A);
  if (colon != nullptr)
    simple_mul(colon, d, 1);
  return add_dd(colon, numerator(P));
}

/// The numerator N of the ideal generated by S (consumed); null for a null S or one whose first
/// cell is 1.
template <class B> Univar<B>* numerator(Cogen<B>* S) {
  if (S == nullptr || B::is_one(S->words())) {
    give_all(S);
    return nullptr;
  }
  const std::uint32_t n = B::nvars();
  std::uint32_t* pp = scratch(state<B>.powers, n);
  for (std::uint32_t i = 0; i < n; ++i)
    pp[i] = 0;
  Univar<B>* N = monomial<B>(0, 1);
  const Cogen<B>* m = nullptr;
  bool several = false;
  for (const Cogen<B>* t = S; t != nullptr; t = t->next) {
    std::int32_t e = 0;
    const std::int32_t i = is_pure_power(t, e);
    if (i >= 0) {
      add_dd(N, simple_mul(duplicate(N), static_cast<std::uint32_t>(e), -1));
      pp[i] = static_cast<std::uint32_t>(e);
    } else if (m == nullptr) {
      m = t;
    } else {
      several = true;
      break;
    }
  }
  if (!several) {
    if (m != nullptr)
      N = close_single(N, m, pp);
    give_all(S);
    return N;
  }
  give_all(N);
  std::uint32_t* counts = scratch(state<B>.counts, n);
  Var var = exam_var(S, counts);
  if (var.max <= 1) {
    Cogen<B>* first = nullptr;
    for (Cogen<B>* t = S; t != nullptr; t = t->next) {
      std::int32_t e = 0;
      if (is_pure_power(t, e) < 0) {
        first = t;
        break;
      }
    }
    Cogen<B>* g1 = nullptr;
    Cogen<B>* g2 = nullptr;
    for (Cogen<B>* t = S; t != nullptr;) {
      Cogen<B>* next = t->next;
      std::int32_t e = 0;
      const std::int32_t i = is_pure_power(t, e);
      const bool with_m = t == first || (i >= 0 && get(first, static_cast<std::uint32_t>(i)) != 0);
      push_front(with_m ? g1 : g2, t);
      t = next;
    }
    return vertical_split(g1, g2);
  }
  {
    Cogen<B>* I = nullptr;
    Cogen<B>* J = nullptr;
    for (Cogen<B>* t = copy_chain(S); t != nullptr;) {
      Cogen<B>* next = t->next;
      std::int32_t e = 0;
      const std::int32_t i = is_pure_power(t, e);
      push_front(i >= 0 && counts[i] == 0 ? I : J, t);
      t = next;
    }
    if (I != nullptr) {
      give_all(S);
      return vertical_split(I, J);
    }
    give_all(J);
  }
  bool split = false;
  Univar<B>* r = component_split(S, split);
  if (split)
    return r;
  return pivot_split(S, counts, var);
}

/// R: N divided by 1 - T while the division is exact, at most n times; counts the divisions.
template <class B> Univar<B>* reduce(Univar<B>* N) {
  if (N == nullptr)
    return nullptr;
  Univar<B>* Q = N;
  for (std::uint32_t k = 0; k < B::nvars(); ++k) {
    Univar<B>* D = div_one_minus_t(Q);
    if (D == nullptr)
      break;
    state<B>.count += 1;
    if (Q != N)
      give_all(Q);
    Q = D;
  }
  return Q;
}

/// A value handed out: it must fit a signed 32-bit integer.
[[nodiscard]] inline std::int32_t handed_out(std::int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX)
    Fatal("Hilbert series: a coefficient does not fit in 32 bits\n");
  return static_cast<std::int32_t>(v);
}

/// True when the staircase holds the monomial 1; sets divisible when a cell divides another.
template <class B> bool inspect(const Cogen<B>* S, bool& divisible) {
  divisible = false;
  for (const Cogen<B>* a = S; a != nullptr; a = a->next) {
    if (B::is_one(a->words()))
      return true;
    for (const Cogen<B>* b = a->next; b != nullptr && !divisible; b = b->next)
      divisible = B::divides(a->words(), b->words()) || B::divides(b->words(), a->words());
  }
  return false;
}

/// `start_Hilbert` on a staircase (consumed): N, and R, dim, deg as the caller's results. A
/// staircase holding 1 is the unit ideal (null, 0, 0); one in which a cell divides another is
/// sorted by degree and minimised first; a minimal one is used in its own order.
template <class B>
Univar<B>* start_on_staircase(Cogen<B>* S, Univar<B>*& R, std::int32_t& dim, std::int32_t& deg) {
  init_hilb_pool<B>();
  State<B>& st = state<B>;
  st.count = st.pourf_v = st.pourf_h = 0;
  bool divisible = false;
  if (inspect(S, divisible)) {
    give_all(S);
    S = nullptr;
  } else if (divisible) {
    S = minimiser(trier_escalier(S));
  }
  const bool talk = st.verboselevel != 0 && want_quiet == 0;
  const float t0 = st.verboselevel != 0 ? delay() : 0.0f;
  Univar<B>* N = numerator(S);
  float t1 = 0.0f;
  if (talk) {
    std::printf("\nComputation of the numerator took %.2f seconds\n", delay() - t0);
    t1 = delay();
  }
  R = reduce(N);
  if (talk)
    std::printf("\nDivision of the numerator took %.2f seconds\n", delay() - t1);
  if (R == nullptr) {
    dim = 0;
    deg = 0;
  } else {
    dim = static_cast<std::int32_t>(B::nvars()) - st.count;
    std::int64_t sum = 0;
    for (const Univar<B>* c = R; c != nullptr; c = c->next)
      sum = wrap_add(sum, c->coef);
    deg = handed_out(sum);
  }
  if (talk) {
    std::printf("\n%d horizontal splits of staircase were done\n", st.pourf_h);
    std::printf("\n%d vertical splits of staircase were done\n", st.pourf_v);
    std::fflush(stdout);
  }
  return N;
}

/// A new staircase: one cell per polynomial of the family list, in list order, holding its
/// leading monomial; null for a null list. The list is only read; a zero polynomial (which
/// generates nothing) has no cell.
template <class B, class List> Cogen<B>* create_stairs(const List* list) {
  Cogen<B>* first = nullptr;
  Cogen<B>** link = &first;
  for (; list != nullptr; list = list->next) {
    if (list->element == nullptr)
      continue;
    const ExpWord* e = list->element->exp();
    Cogen<B>* c = new_cell_owk<B>();
    for (std::uint32_t i = 0; i < B::nvars(); ++i)
      put(c, i, B::extract(e, i));
    *link = c;
    link = &c->next;
  }
  *link = nullptr;
  return first;
}

/// `start_Hilbert` on a family list.
template <class B, class List>
Univar<B>* start_on_list(const List* list, Univar<B>*& R, std::int32_t& dim, std::int32_t& deg) {
  init_staircase_pool<B>();
  return start_on_staircase(create_stairs<B>(list), R, dim, deg);
}

/// `hilbertFunction`: dim and deg of a list (unchanged for a null list); N and R given back.
template <class B, class List>
void hilbert_function(const List* list, std::int32_t& dim, std::int32_t& deg) {
  if (list == nullptr)
    return;
  Univar<B>* R = nullptr;
  Univar<B>* N = start_on_list(list, R, dim, deg);
  if (R != N)
    give_all(R);
  give_all(N);
}

/// Copies R into a[0 .. deg R]; -1 for null R or when cap is not above deg R (reported).
template <class B> std::int32_t coerce(std::int32_t* a, std::uint32_t cap, const Univar<B>* R) {
  const std::int64_t d = degree(R);
  if (d < 0)
    return -1;
  if (d >= static_cast<std::int64_t>(cap)) {
    std::fputs("Array too small in coerce_Hilbert\n", stderr);
    std::fflush(stderr);
    return -1;
  }
  for (const Univar<B>* c = R; c != nullptr; c = c->next)
    (void)handed_out(c->coef);
  for (std::int64_t j = 0; j <= d; ++j)
    a[j] = 0;
  for (const Univar<B>* c = R; c != nullptr; c = c->next)
    a[c->expo] = static_cast<std::int32_t>(c->coef);
  return static_cast<std::int32_t>(d);
}

/// Prints P as a polynomial in T on the log stream, "\n0\n" for no polynomial.
template <class B> void affiche(const Univar<B>* P) {
  if (P == nullptr || P->next == nullptr) {
    Output("\n0\n");
    return;
  }
  bool first = true;
  for (const Univar<B>* t = P->next; t != nullptr; t = t->next, first = false) {
    const auto c = static_cast<long long>(t->coef);
    const auto e = static_cast<int>(t->expo);
    if (first && e == 0)
      Output("%lld", c);
    else if (c == 1)
      e == 1 ? Output(first ? "T" : "+T") : Output(first ? "T^%d" : "+T^%d", e);
    else if (c == -1)
      e == 1 ? Output("-T") : Output("-T^%d", e);
    else if (!first && c > 0)
      e == 1 ? Output("+%lld*T", c) : Output("+%lld*T^%d", c, e);
    else
      e == 1 ? Output("%lld*T", c) : Output("%lld*T^%d", c, e);
  }
}

/// The Hilbert-polynomial message: [a][b], then MSG_WZ_NIL, or per term MSG_WZ_SUP (the last
/// MSG_WZ_LAST_SUP), the exponent as a bare word and the coefficient as an integer item.
template <class B> void out_message(BUS& bus, const Univar<B>* R, int a, int b) {
  bus << a << b;
  if (R == nullptr || R->next == nullptr) {
    bus << MSG_WZ_NIL;
    return;
  }
  for (const Univar<B>* t = R->next; t != nullptr; t = t->next)
    bus << (t->next != nullptr ? MSG_WZ_SUP : MSG_WZ_LAST_SUP) << static_cast<Messages>(t->expo)
        << static_cast<int>(handed_out(t->coef));
}

/// Reads what out_message writes (with the dimension first) and answers R · (1 - T)^(n - dim),
/// the unreduced numerator; null for MSG_WZ_NIL. Outside input: every word is checked.
template <class B> Univar<B>* in_message(BUS& bus) {
  int dim = 0;
  int deg = 0;
  bus >> dim >> deg;
  const auto n = static_cast<std::int64_t>(B::nvars());
  Messages m = MSG_WZ_NIL;
  bus >> m;
  if (m == MSG_WZ_NIL)
    return nullptr;
  if (dim < 0 || dim > n)
    Fatal("Hilbert series: dimension %d out of range 0..%u\n", dim, B::nvars());
  init_hilb_pool<B>();
  Univar<B>* P = new_term<B>(0, 0);
  Univar<B>* tail = P;
  for (;;) {
    if (m != MSG_WZ_SUP && m != MSG_WZ_LAST_SUP) {
      give_all(P);
      Fatal("Hilbert series: unexpected message word %u\n", static_cast<unsigned>(m));
    }
    Messages e = MSG_WZ_NIL;
    int c = 0;
    bus >> e >> c;
    const auto expo = static_cast<std::uint32_t>(e);
    if ((tail != P && expo <= tail->expo) || expo > (1u << 30)) {
      give_all(P);
      Fatal("Hilbert series: exponent %u out of order\n", expo);
    }
    tail->next = new_term<B>(expo, c);
    tail = tail->next;
    if (m == MSG_WZ_LAST_SUP)
      break;
    bus >> m;
  }
  for (std::int64_t k = dim; k < n; ++k)
    add_dd(P, simple_mul(duplicate(P), 1, -1));
  return P;
}

} // namespace qov::hilbert
