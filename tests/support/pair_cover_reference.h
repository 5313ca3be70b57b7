// Plain reference of what the pair criteria must preserve: Buchberger's chain criterion in its
// graph form, on monomials given as one exponent per variable. A pair (i, j) is covered when it
// is kept, when its leading monomials are coprime, or when i and j are connected through the
// polynomials whose leading monomial divides lcm(i, j), by edges that are kept or coprime pairs
// of the same lcm, or covered pairs of an lcm that divides it properly.
#pragma once

#include "tests/support/exponent_reference.h"

#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace qov::test {

class PairCover {
public:
  /// leading monomials by index; kept: the pairs (i < j) left for processing.
  PairCover(std::vector<Exps> lms, std::set<std::pair<std::size_t, std::size_t>> kept)
      : lms_(std::move(lms)), kept_(std::move(kept)) {}

  [[nodiscard]] bool covered(std::size_t i, std::size_t j) {
    if (i > j)
      std::swap(i, j);
    if (const auto it = memo_.find({i, j}); it != memo_.end())
      return it->second;
    const bool r = direct(i, j) || connected(i, j);
    memo_[{i, j}] = r;
    return r;
  }

private:
  [[nodiscard]] bool coprime(std::size_t i, std::size_t j) const {
    for (std::size_t v = 0; v < lms_[i].size(); ++v)
      if (lms_[i][v] != 0 && lms_[j][v] != 0)
        return false;
    return true;
  }
  [[nodiscard]] bool direct(std::size_t i, std::size_t j) const {
    return kept_.count({std::min(i, j), std::max(i, j)}) != 0 || coprime(i, j);
  }

  [[nodiscard]] bool connected(std::size_t i, std::size_t j) {
    const Exps L = ref_lcm(lms_[i], lms_[j]);
    std::vector<std::size_t> vertices;
    for (std::size_t k = 0; k < lms_.size(); ++k)
      if (ref_divides(L, lms_[k]))
        vertices.push_back(k);
    std::set<std::size_t> reached{i};
    std::vector<std::size_t> todo{i};
    while (!todo.empty()) {
      const std::size_t p = todo.back();
      todo.pop_back();
      for (const std::size_t q : vertices) {
        if (q == p || reached.count(q) != 0)
          continue;
        const bool same = ref_lcm(lms_[p], lms_[q]) == L;
        // An edge of the same lcm must stand by itself; a smaller one may be covered in turn.
        if (same ? direct(p, q) : covered(p, q)) {
          if (q == j)
            return true;
          reached.insert(q);
          todo.push_back(q);
        }
      }
    }
    return false;
  }

  std::vector<Exps> lms_;
  std::set<std::pair<std::size_t, std::size_t>> kept_;
  std::map<std::pair<std::size_t, std::size_t>, bool> memo_;
};

} // namespace qov::test
