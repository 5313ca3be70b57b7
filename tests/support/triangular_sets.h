// The properties of a triangular decomposition of a zero-dimensional system, checked by plain
// code: each set has one monic polynomial per variable, led by a power of that variable; every
// input reduces to zero modulo each set; the products of the main degrees add up to the number
// of solutions counted with multiplicity.
#pragma once

#include "tests/support/ref_poly.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qov::test {

/// "" when the sets have the properties, else the first one that fails; a negative count of
/// solutions leaves the last property out.
inline std::string triangular_report(const ref::Zp& k, const ref::Order& o,
                                     const std::vector<ref::Poly<ref::Zp>>& inputs,
                                     const std::vector<std::vector<ref::Poly<ref::Zp>>>& sets,
                                     int solutions) {
  const auto n = static_cast<std::size_t>(o.nvars);
  int points = 0;
  for (const auto& set : sets) {
    std::vector<bool> seen(n, false);
    int product = 1;
    for (const ref::Poly<ref::Zp>& f : set) {
      if (f.is_zero())
        return "a zero polynomial in a set";
      const auto& lead = f.terms.front();
      if (lead.second != 1)
        return "not monic";
      std::size_t main = n;
      for (std::size_t i = 0; i < n; ++i)
        if (lead.first[i] != 0) {
          if (main < n)
            return "leading monomial not a power of one variable";
          main = i;
        }
      if (main == n || seen[main])
        return "main variables not distinct";
      seen[main] = true;
      product *= lead.first[main];
    }
    if (set.size() != n)
      return "a set without one polynomial per variable";
    if (!ref::reduces_to_zero(k, o, inputs, set))
      return "an input does not reduce to zero modulo a set";
    points += product;
  }
  return solutions < 0 || points == solutions ? "" : "points " + std::to_string(points);
}

} // namespace qov::test
