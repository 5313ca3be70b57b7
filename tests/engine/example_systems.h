// Generated benchmark systems: cyclic-n and katsura-n (n + 1 variables) with integer
// coefficients, as reference polynomials over variables x1, x2, ... (the example programs'
// generators, examples/systems.h).
#pragma once

#include "examples/systems.h"
#include "tests/support/ref_poly.h"

#include <string>
#include <vector>

namespace qov_test {

/// The system's polynomials as reference polynomials.
inline std::vector<qov::ref::IntPoly> reference_polys(const qov::systems::System& s) {
  std::vector<qov::ref::IntPoly> sys;
  for (const auto& f : s.polys) {
    qov::ref::IntPoly g;
    for (const auto& t : f) {
      mpz_class c(t.digits);
      g.terms.emplace_back(qov::ref::Exps(t.exponents.begin(), t.exponents.end()),
                           t.negative ? mpz_class(-c) : c);
    }
    sys.push_back(std::move(g));
  }
  return sys;
}

/// The named family member as reference polynomials (empty for an unknown name).
inline std::vector<qov::ref::IntPoly> named_system(const std::string& name) {
  qov::systems::System s;
  if (!qov::systems::named_system(name, s))
    return {};
  return reference_polys(s);
}

/// cyclic-n: the elementary cyclic sums of degree 1 .. n-1 and x1 ... xn - 1.
inline std::vector<qov::ref::IntPoly> cyclic(int n) {
  return named_system("cyclic-" + std::to_string(n));
}

/// katsura-n over u0 .. un (variables x1 .. x(n+1)).
inline std::vector<qov::ref::IntPoly> katsura(int n) {
  return named_system("katsura-" + std::to_string(n));
}

} // namespace qov_test
