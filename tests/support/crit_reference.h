// Plain reference of the critical-pair procedures: leading monomials as one exponent per slot,
// pair lists as vectors, the criteria written slot by slot from their definitions, the sort as a
// stable sort of the reversed list and the merge as std::merge.  Slow and independent of the
// engine's packed words and linked lists.
#pragma once

#include "tests/support/expos_reference.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qov::ref {

struct PolyRef {
  std::uint32_t id;
  Slots lm;
};

/// A pair; a missing cofactor (lcm equal to the leading monomial) is the zero vector.
struct PairRef {
  std::uint32_t p, q; ///< ids, p the smaller
  std::uint32_t degree;
  Slots lcm, cof1, cof2;
  bool operator==(const PairRef&) const = default;
};

/// The engine's monomial order on slots: first-block degree, reverse lexicographic on the first
/// block, then reverse lexicographic from the homogenising slot (slot n) down to slot b1.
inline int comp_monomials(const Slots& a, const Slots& b, std::size_t b1, std::size_t n) {
  if (b1 > 0) {
    const std::uint32_t da = sum(a, 0, b1), db = sum(b, 0, b1);
    if (da != db)
      return da > db ? 1 : -1;
    for (std::size_t k = b1; k-- > 0;)
      if (a[k] != b[k])
        return a[k] > b[k] ? -1 : 1;
  }
  for (std::size_t k = n + 1; k-- > b1;)
    if (a[k] != b[k])
      return a[k] > b[k] ? -1 : 1;
  return 0;
}

/// Lexicographic comparison, slot 0 first: true when a is larger.
inline bool lex_larger(const Slots& a, const Slots& b) {
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

struct CritReference {
  std::size_t b1 = 0, n = 0; ///< first block length, number of variables
  std::int64_t dlim = 1000000000, dlim_min = 0;
  std::vector<PolyRef> basis;
  std::vector<PairRef> pairs;
  std::vector<PolyRef> seen; ///< every polynomial that joined (old pairs outlive basis elements)

  [[nodiscard]] int comp(const PairRef& a, const PairRef& b) const {
    if (a.degree != b.degree)
      return a.degree < b.degree ? -1 : 1;
    if (int r = comp_monomials(a.lcm, b.lcm, b1, n))
      return -r;
    return -comp_monomials(a.cof1, b.cof1, b1, n);
  }

  [[nodiscard]] bool make(const PolyRef& f, const PolyRef& g, PairRef& out) const {
    const PolyRef& p = f.id < g.id ? f : g;
    const PolyRef& q = f.id < g.id ? g : f;
    Slots l = lcm(p.lm, q.lm);
    const std::uint32_t d = sum(l, 0, l.size());
    if (d > dlim || d <= dlim_min)
      return false;
    out = PairRef{p.id, q.id, d, l, minus(l, p.lm), minus(l, q.lm)};
    return true;
  }

  [[nodiscard]] std::vector<PairRef> generate(const PolyRef& f) const {
    std::vector<PairRef> v;
    for (const PolyRef& g : basis)
      if (PairRef c; make(f, g, c))
        v.push_back(c);
    std::reverse(v.begin(), v.end());
    return v;
  }

  /// Sorted by comp; equal pairs in the reverse of their input order.
  [[nodiscard]] std::vector<PairRef> sorted(std::vector<PairRef> v) const {
    std::reverse(v.begin(), v.end());
    std::stable_sort(v.begin(), v.end(),
                     [this](const PairRef& a, const PairRef& b) { return comp(a, b) < 0; });
    return v;
  }

  [[nodiscard]] const Slots& lm_of(std::uint32_t id, const PolyRef& f) const {
    if (id == f.id)
      return f.lm;
    for (const PolyRef& g : seen)
      if (g.id == id)
        return g.lm;
    return f.lm; // unreachable: every pair is of polynomials that joined
  }

  [[nodiscard]] bool chain_removes(const Slots& m, const Slots& L, const Slots& lp,
                                   const Slots& lq) const {
    return divides(L, m) && lcm(m, lp) != L && lcm(m, lq) != L;
  }

  /// The lcm is divisible by the product of the leading monomials with the homogenising slot 0.
  [[nodiscard]] bool disjoint(const Slots& lp, const Slots& lq, const Slots& L) const {
    Slots a = lp, b = lq;
    a[n] = 0;
    b[n] = 0;
    return divides(L, plus(a, b));
  }

  [[nodiscard]] std::vector<PairRef> filter(std::vector<PairRef> v, const PolyRef& f) const {
    auto is_disjoint = [&](const PairRef& c) {
      return disjoint(lm_of(c.p, f), lm_of(c.q, f), c.lcm);
    };
    std::size_t i = 0;
    while (i < v.size()) {
      if (i + 1 == v.size()) {
        if (is_disjoint(v[i]))
          v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
      if (v[i + 1].lcm == v[i].lcm) {
        if (is_disjoint(v[i])) {
          v.erase(v.begin() + static_cast<std::ptrdiff_t>(i + 1));
          ++i;
        } else {
          v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        }
        continue;
      }
      const PairRef c = v[i];
      std::vector<PairRef> rest;
      for (std::size_t j = i + 1; j < v.size(); ++j)
        if (!(v[j].degree >= c.degree && divides(v[j].lcm, c.lcm)))
          rest.push_back(v[j]);
      v.resize(i + 1);
      v.insert(v.end(), rest.begin(), rest.end());
      if (is_disjoint(c))
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    }
    return v;
  }

  /// The four steps by which f joins the pair list and the basis.
  void join(const PolyRef& f) {
    std::vector<PairRef> fresh = filter(sorted(generate(f)), f);
    std::erase_if(pairs, [&](const PairRef& c) {
      return chain_removes(f.lm, c.lcm, lm_of(c.p, f), lm_of(c.q, f));
    });
    std::vector<PairRef> merged;
    std::merge(pairs.begin(), pairs.end(), fresh.begin(), fresh.end(), std::back_inserter(merged),
               [this](const PairRef& a, const PairRef& b) { return comp(a, b) < 0; });
    pairs = merged;
    std::erase_if(basis, [&](const PolyRef& g) { return divides(g.lm, f.lm); });
    basis.push_back(f);
    seen.push_back(f);
  }
};

/// The engine's Shell sort of the reductor table, written out on ids and leading monomials.
inline void sort_reductors(std::vector<PolyRef>& t) {
  const std::size_t m = t.size();
  for (std::size_t gap = m / 2; gap > 0; gap /= 2)
    for (std::size_t i = gap; i < m; ++i)
      for (std::size_t j = i; j >= gap && lex_larger(t[j].lm, t[j - gap].lm); j -= gap)
        std::swap(t[j], t[j - gap]);
}

} // namespace qov::ref
