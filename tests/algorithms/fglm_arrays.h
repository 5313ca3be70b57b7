// The sparse FGLM's input arrays from a dense matrix: rows that are a unit vector become copy
// pairs, the others dense rows of S residues in a 16-byte aligned block that also has room for
// the output slots.
#pragma once

#include "algorithms/sparse_fglm.h"
#include "tests/support/minpoly_reference.h"

#include <cstdint>
#include <vector>

namespace qov::test {

struct FglmArrays {
  int d = 0;
  int rows = 0; ///< max(n, 1 + dense rows)
  std::vector<int> sparse, nosp;
  std::vector<std::uint32_t> store;
  std::uint32_t* cfs = nullptr;

  /// all_dense: every row dense, unit vectors included.
  FglmArrays(const Matrix& m, int n, bool all_dense = false) : d(static_cast<int>(m.size())) {
    const int s = fglm::row_length(d);
    std::vector<const std::vector<std::uint32_t>*> dense;
    for (int j = 0; j < d; ++j) {
      int unit = -1, nonzero = 0;
      for (int i = 0; i < d; ++i)
        if (m[j][i] != 0) {
          ++nonzero;
          unit = m[j][i] == 1 ? i : -1;
        }
      // A row copying itself (M[j][j] = 1) stays dense: the trace reads only dense rows.
      if (!all_dense && nonzero == 1 && unit >= 0 && unit != j) {
        sparse.insert(sparse.end(), {j, unit});
      } else {
        nosp.insert(nosp.end(), {j, 0});
        dense.push_back(&m[j]);
      }
    }
    sparse.push_back(-1);
    nosp.push_back(-1);
    rows = std::max(n, 1 + static_cast<int>(dense.size()));
    store.assign(static_cast<std::size_t>(rows) * s + 4, 0);
    const auto address = reinterpret_cast<std::uintptr_t>(store.data());
    cfs = store.data() + (16 - address % 16) % 16 / 4;
    for (std::size_t r = 0; r < dense.size(); ++r)
      std::copy(dense[r]->begin(), dense[r]->end(), cfs + r * s);
  }
  FglmArrays(const FglmArrays&) = delete;
  FglmArrays& operator=(const FglmArrays&) = delete;

  /// Output slot i: its first count residues.
  [[nodiscard]] std::vector<std::uint32_t> slot(int i, int count) const {
    return {cfs + static_cast<std::ptrdiff_t>(i) * d,
            cfs + static_cast<std::ptrdiff_t>(i) * d + count};
  }
};

/// The companion matrix of a monic f: multiplication by x on 1, x, ..., x^(d-1).
inline Matrix companion(const Poly& f, std::uint32_t p) {
  const int d = static_cast<int>(f.size()) - 1;
  Matrix m(d, std::vector<std::uint32_t>(d, 0));
  for (int j = 0; j + 1 < d; ++j)
    m[j][j + 1] = 1;
  for (int i = 0; i < d; ++i)
    m[d - 1][i] = f[i] == 0 ? 0 : p - f[i];
  return m;
}

} // namespace qov::test
