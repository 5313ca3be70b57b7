// The final reduction in 32-bit exponents (prime-field build), and the reduced basis's limit.
#include "engine/core/wide_reduction.h"

#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/hash_table.h"
#include "engine/core/log.h"
#include "engine/core/pools.h"
#include "engine/core/reduce_hooks.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <cstring>

namespace qov {
namespace {

using Exponent = std::uint32_t;

/// A product whose degree passes this ends the reduction (memory runs out long before it).
inline constexpr std::uint32_t kMaxWideDegree = std::uint32_t{1} << 30;

/// Wide monomials of n variables: the first block's degree, the second block's, then the n
/// exponents; `width` words each.
struct WideLayout {
  std::uint32_t n = 0;
  std::uint32_t b1 = 0;
  std::uint32_t width = 0;
};

/// The engine's affine order (comp5_Expos with the homogenising slot 0) on wide monomials.
int compare(const Exponent* a, const Exponent* b, const WideLayout& l) {
  if (a[0] != b[0])
    return a[0] > b[0] ? 1 : -1;
  for (std::uint32_t k = l.b1; k-- > 0;)
    if (a[2 + k] != b[2 + k])
      return a[2 + k] > b[2 + k] ? -1 : 1;
  if (a[1] != b[1])
    return a[1] > b[1] ? 1 : -1;
  for (std::uint32_t k = l.n; k-- > l.b1;)
    if (a[2 + k] != b[2 + k])
      return a[2 + k] > b[2 + k] ? -1 : 1;
  return 0;
}

/// A polynomial of wide terms, decreasing; monic once reduced.
template <EngineBuild B> struct WidePoly {
  std::uint32_t nb = 0;
  const Exponent* monomials = nullptr; ///< nb * width words
  const typename B::Dom* coefs = nullptr;
  [[nodiscard]] const Exponent* term(std::uint32_t t, const WideLayout& l) const {
    return monomials + std::size_t{t} * l.width;
  }
};

/// A growable array in the current zone (a full one is copied to one twice its size).
template <EngineBuild B, class T> struct ZoneArray {
  T* items = nullptr;
  std::uint64_t size = 0, capacity = 0;
  void reserve(std::uint64_t n) {
    if (n <= capacity)
      return;
    const std::uint64_t c = std::max<std::uint64_t>({n, 2 * capacity, 64});
    T* larger = zone_new_array<B, T>(c);
    if (size)
      std::memcpy(static_cast<void*>(larger), items, size * sizeof(T));
    items = larger;
    capacity = c;
  }
};

/// The product scale x cofactor x term `next` of reductor: its monomial is formed when it joins
/// the heap, the following term's when it is taken.
template <EngineBuild B> struct Product {
  Exponent* monomial;
  const Exponent* cofactor;
  const WidePoly<B>* reductor;
  std::uint32_t next;
  std::uint32_t scale;
};

template <EngineBuild B> struct WideReduction {
  WideLayout layout;
  std::uint32_t p = 0;
  const Exponent* zero = nullptr;      ///< the cofactor 1
  ZoneArray<B, Product<B>*> heap;      ///< largest monomial first
  ZoneArray<B, Exponent> terms;        ///< the element being reduced: monomials
  ZoneArray<B, typename B::Dom> coefs; ///< and coefficients
  Exponent* top = nullptr;             ///< scratch: the monomial taken

  [[nodiscard]] bool later(const Product<B>* x, const Product<B>* y) const {
    return compare(x->monomial, y->monomial, layout) < 0;
  }
  /// Forms the monomial of the product's current term and puts it on the heap.
  void push(Product<B>* e) {
    const Exponent* t = e->reductor->term(e->next, layout);
    for (std::uint32_t k = 0; k < layout.width; ++k)
      e->monomial[k] = e->cofactor[k] + t[k];
    if (e->monomial[0] + e->monomial[1] > kMaxWideDegree)
      fatal<B>("The final reduction needs the degree %u, above the %u that it holds\n",
               e->monomial[0] + e->monomial[1], kMaxWideDegree);
    heap.reserve(heap.size + 1);
    heap.items[heap.size++] = e;
    std::push_heap(heap.items, heap.items + heap.size,
                   [this](const Product<B>* x, const Product<B>* y) { return later(x, y); });
  }
  Product<B>* pop() {
    std::pop_heap(heap.items, heap.items + heap.size,
                  [this](const Product<B>* x, const Product<B>* y) { return later(x, y); });
    return heap.items[--heap.size];
  }
  /// A new product of reductor r from its term 1 (its head cancels the monomial taken).
  void start(const WidePoly<B>* r, const Exponent* cofactor, std::uint32_t scale) {
    if (r->nb < 2)
      return;
    auto* e = zone_new_array<B, Product<B>>(1);
    auto* words = zone_new_array<B, Exponent>(layout.width);
    *e = Product<B>{words, cofactor, r, 1, scale};
    push(e);
  }
  /// Of reduced[0..n-1], the reductor of largest degree whose head divides m; null when none.
  [[nodiscard]] const WidePoly<B>* divisor(const Exponent* m, const WidePoly<B>* reduced,
                                           std::uint32_t n) const {
    const WidePoly<B>* best = nullptr;
    std::uint32_t best_degree = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
      const Exponent* h = reduced[j].monomials;
      if (h[0] > m[0] || h[1] > m[1] || (best && h[0] + h[1] <= best_degree))
        continue;
      bool divides = true;
      for (std::uint32_t k = 2; k < layout.width && divides; ++k)
        divides = h[k] <= m[k];
      if (divides) {
        best = &reduced[j];
        best_degree = h[0] + h[1];
      }
    }
    return best;
  }

  /// The reduced form of g by reduced[0..n-1], monic, in zone memory; false after an interrupt.
  bool reduce(const WidePoly<B>& g, const WidePoly<B>* reduced, std::uint32_t n,
              WidePoly<B>& result) {
    const std::uint32_t w = layout.width;
    terms.size = coefs.size = 0;
    auto append = [&](const Exponent* m, typename B::Dom c) {
      terms.reserve(terms.size + w);
      std::memcpy(terms.items + terms.size, m, w * sizeof(Exponent));
      terms.size += w;
      coefs.reserve(coefs.size + 1);
      coefs.items[coefs.size++] = c;
    };
    append(g.monomials, g.coefs[0]);
    start(&g, zero, 1);
    while (heap.size > 0) {
      if (stop_requested<B>())
        return false;
      std::memcpy(top, heap.items[0]->monomial, w * sizeof(Exponent));
      // The coefficient of the largest monomial, over every product that gives it.
      std::uint64_t c = 0;
      while (heap.size > 0 && compare(heap.items[0]->monomial, top, layout) == 0) {
        Product<B>* e = pop();
        c = (c + std::uint64_t{e->scale} * e->reductor->coefs[e->next]) % p;
        if (++e->next < e->reductor->nb)
          push(e);
      }
      if (c == 0)
        continue;
      if (const WidePoly<B>* r = divisor(top, reduced, n)) {
        auto* cofactor = zone_new_array<B, Exponent>(w);
        for (std::uint32_t k = 0; k < w; ++k)
          cofactor[k] = top[k] - r->monomials[k];
        start(r, cofactor, static_cast<std::uint32_t>(p - c));
      } else {
        append(top, static_cast<typename B::Dom>(c));
      }
    }
    const auto nb = static_cast<std::uint32_t>(coefs.size);
    auto* m = zone_new_array<B, Exponent>(terms.size);
    std::memcpy(m, terms.items, terms.size * sizeof(Exponent));
    auto* k = zone_new_array<B, typename B::Dom>(nb);
    const std::uint32_t inverse = inv_Dom<B>(coefs.items[0], p);
    for (std::uint32_t t = 0; t < nb; ++t)
      k[t] = static_cast<typename B::Dom>(std::uint64_t{coefs.items[t]} * inverse % p);
    result = WidePoly<B>{nb, m, k};
    return true;
  }
};

template <EngineBuild B>
[[nodiscard]] std::uint32_t top_exponent(const WidePoly<B>& f, const WideLayout& l) {
  std::uint32_t top = 0;
  for (std::uint32_t t = 0; t < f.nb; ++t)
    for (std::uint32_t k = 2; k < l.width; ++k)
      top = std::max(top, f.term(t, l)[k]);
  return top;
}

} // namespace

template <EngineBuild B> void fatal_reduced_exponent(std::uint32_t e) {
  fatal<B>("The reduced basis needs the exponent %u, above the %u that this build's monomials "
           "hold\n",
           e, ExposTraits<B>::kMaxExponent);
}

template <EngineBuild B>
std::uint32_t wide_full_reduction(Dpol<B>* const* basis, std::uint32_t count, Dpol<B>** out) {
  static_assert(!B::kInteger, "one prime: the integer build reduces a batch at once");
  WideReduction<B> red;
  WideLayout& l = red.layout;
  l.n = expos_layout<B>.nb_of_affine_variables;
  l.b1 = expos_layout<B>.var_second_block;
  l.width = l.n + 2;
  red.p = dom_memory<B>.Primes[0];
  auto* zero = zone_new_array<B, Exponent>(l.width);
  std::fill_n(zero, l.width, Exponent{0});
  red.zero = zero;
  red.top = zone_new_array<B, Exponent>(l.width);

  // Heads increasing: the tail of an element is reduced only by elements before it.
  auto* order = zone_new_array<B, std::uint32_t>(std::max<std::uint32_t>(count, 1));
  for (std::uint32_t i = 0; i < count; ++i)
    order[i] = i;
  std::sort(order, order + count, [&](std::uint32_t x, std::uint32_t y) {
    return comp5_Expos<B>(leading_words(basis[x]), leading_words(basis[y])) < 0;
  });
  auto* given = zone_new_array<B, WidePoly<B>>(std::max<std::uint32_t>(count, 1));
  for (std::uint32_t i = 0; i < count; ++i) {
    const Dpol<B>* f = basis[order[i]];
    auto* m =
        zone_new_array<B, Exponent>(std::max<std::uint64_t>(std::uint64_t{f->nb} * l.width, 1));
    for (std::uint32_t t = 0; t < f->nb; ++t) {
      const ExpoWord* words = f->monomials[t]->words();
      Exponent* e = m + std::size_t{t} * l.width;
      for (Slot k = 0; k < l.n; ++k)
        e[2 + k] = extraire_Expos<B>(words, k);
      e[0] = slot_sum<B>(words, 0, l.b1);
      e[1] = slot_sum<B>(words, l.b1, l.n);
    }
    given[i] = WidePoly<B>{f->nb, m, f->coefs()[0]};
  }
  auto* reduced = zone_new_array<B, WidePoly<B>>(std::max<std::uint32_t>(count, 1));
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!red.reduce(given[i], reduced, i, reduced[i]))
      return 0;
    // Refused at once: a reductor within the limit adds at most the limit to a product.
    if (const std::uint32_t e = top_exponent<B>(reduced[i], l); e > ExposTraits<B>::kMaxExponent)
      fatal_reduced_exponent<B>(e);
  }

  const std::uint32_t prime = hash_state<B>.qov_hash_prime;
  in_zone2<B>([&] {
    for (std::uint32_t i = 0; i < count; ++i) {
      const WidePoly<B>& r = reduced[count - 1 - i];
      Dpol<B>* f = new_dpol<B>(r.nb, 1);
      f->new_flag = 1;
      f->row_flag = 1;
      f->input_flag = 0;
      std::copy_n(r.coefs, r.nb, f->coefs()[0]);
      for (std::uint32_t t = 0; t < r.nb; ++t) {
        auto* rec = static_cast<Expos<B>*>(pool_take<B>(PoolKind::Expos));
        ExpoWord* words = set_null_Expos<B>(rec->words());
        for (Slot k = 0; k < l.n; ++k)
          ranger_Expos<B>(words, r.term(t, l)[2 + k], k);
        rec->hash = hash_Expos<B>(words, prime);
        f->monomials[t] = rec;
      }
      out[i] = f;
    }
  });
  return count;
}

template void fatal_reduced_exponent<IntBuild>(std::uint32_t);
template void fatal_reduced_exponent<ModpBuild>(std::uint32_t);
template std::uint32_t wide_full_reduction<ModpBuild>(Dpol<ModpBuild>* const*, std::uint32_t,
                                                      Dpol<ModpBuild>**);

} // namespace qov
