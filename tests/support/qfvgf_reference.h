// Plain forms of the residue-vector matrix product and update step, written as the algorithm
// reads: every product, sum, inverse and negation a new value in the heap. The library's forms
// must give the same values while allocating far less.
#pragma once

#include "domains/qfvgf.h"
#include "domains/vgf.h"

namespace qov::test {

/// out[i] := sum_j M(i, j) * v[j], one new product per term.
inline void reference_mul(const SM__QFVGF& M, const V__QFVGF& v, V__QFVGF& out) {
  for (uint32_t i = 0; i < M.n; ++i) {
    const VGF acc = qov::vgf::make_zero();
    for (uint32_t j = 0; j < M.n; ++j) {
      const VGF t = M(i, j) * v[j];
      qov::vgf::add(acc, acc, t);
    }
    out[i] = acc;
  }
}

/// The update column by column: the inverse taken anew per column, row n + 1 holding the
/// positive quotient t, the elimination done with a new negation of t and new products.
inline void reference_mise_a_jour(uint32_t a, uint32_t n, SM__QFVGF& M, const V__QFVGF& v) {
  const uint32_t N = M.n;
  for (uint32_t i = 0; i < N; ++i) {
    const VGF t = M(a, i) * inv(v[a]);
    M(a, i) = M(n + 1, i);
    M(n + 1, i) = t;
    if (qov::vgf::is_zero(t))
      continue;
    const VGF minus_t = -t;
    auto eliminate = [&](uint32_t l) {
      if (!qov::vgf::is_zero(v[l]))
        qov::vgf::add(M(l, i), M(l, i), minus_t * v[l]);
    };
    for (uint32_t l = 0; l <= n; ++l)
      eliminate(l);
    for (uint32_t l = a + 1; l < N; ++l)
      eliminate(l);
  }
}

} // namespace qov::test
