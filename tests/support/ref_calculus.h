// Plain references for what the server actions print beyond bases: derivatives by the power
// rule, and the properties of a triangular decomposition (each set triangular and monic, every
// input reducing to zero modulo each set, the products of the main degrees adding up to the
// number of points).
#pragma once

#include "tests/support/ref_poly.h"

#include <string>
#include <utility>
#include <vector>

namespace qov::ref {

/// The derivative of f by the variable v, term by term.
template <class K> Poly<K> derivative(const K& k, const Order& o, const Poly<K>& f, int v) {
  std::vector<std::pair<Exps, typename K::Elem>> terms;
  for (const auto& [e, c] : f.terms) {
    if (e[static_cast<std::size_t>(v)] == 0)
      continue;
    Exps d = e;
    const int power = d[static_cast<std::size_t>(v)]--;
    terms.emplace_back(d, k.mul(c, k.from(mpz_class(power))));
  }
  return from_terms(k, o, std::move(terms));
}

/// What a check of triangular sets found: the first fault (empty when none) and the sum over
/// the sets of the products of their main degrees.
struct TriangularCheck {
  std::string fault;
  int degree = 0;
};

/// Each set must hold one monic polynomial per variable, leading monomials pure powers of
/// distinct main variables, earlier main variables first, and every polynomial of system must
/// reduce to zero modulo it.
template <class K>
TriangularCheck check_triangular_sets(const K& k, const Order& o,
                                      const std::vector<std::vector<Poly<K>>>& sets,
                                      const std::vector<Poly<K>>& system) {
  TriangularCheck out;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const std::string where = "set " + std::to_string(s) + ": ";
    const std::vector<Poly<K>>& T = sets[s];
    if (T.size() != static_cast<std::size_t>(o.nvars))
      return {where + std::to_string(T.size()) + " polynomials", 0};
    int product = 1;
    int previous = -1;
    for (const Poly<K>& t : T) {
      if (t.is_zero())
        return {where + "a zero polynomial", 0};
      if (t.terms[0].second != k.one())
        return {where + "not monic", 0};
      const Exps& lm = t.terms[0].first;
      int main = -1;
      for (std::size_t i = 0; i < lm.size(); ++i) {
        if (lm[i] == 0)
          continue;
        if (main >= 0)
          return {where + "a leading monomial that is not a power of one variable", 0};
        main = static_cast<int>(i);
      }
      if (main < 0)
        return {where + "a constant", 0};
      if (main <= previous)
        return {where + "main variables not distinct and increasing", 0};
      previous = main;
      product *= lm[static_cast<std::size_t>(main)];
    }
    if (!reduces_to_zero(k, o, system, T))
      return {where + "an input that does not reduce to zero", 0};
    out.degree += product;
  }
  return out;
}

} // namespace qov::ref
