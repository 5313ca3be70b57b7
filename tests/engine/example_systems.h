// Generated benchmark systems: cyclic-n and katsura-n (n + 1 variables) with integer
// coefficients, as reference polynomials over variables x1, x2, ...
#pragma once

#include "tests/support/ref_poly.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace qov_test {

/// Collects terms by exponent vector, dropping zero sums.
inline qov::ref::IntPoly collect(const std::map<qov::ref::Exps, mpz_class>& terms) {
  qov::ref::IntPoly f;
  for (const auto& [e, c] : terms)
    if (c != 0)
      f.terms.emplace_back(e, c);
  return f;
}

/// cyclic-n: the elementary cyclic sums of degree 1 .. n-1 and x1 ... xn - 1.
inline std::vector<qov::ref::IntPoly> cyclic(int n) {
  std::vector<qov::ref::IntPoly> sys;
  for (int k = 1; k < n; ++k) {
    std::map<qov::ref::Exps, mpz_class> terms;
    for (int i = 0; i < n; ++i) {
      qov::ref::Exps e(n, 0);
      for (int j = 0; j < k; ++j)
        ++e[(i + j) % n];
      terms[e] += 1;
    }
    sys.push_back(collect(terms));
  }
  std::map<qov::ref::Exps, mpz_class> last;
  last[qov::ref::Exps(n, 1)] += 1;
  last[qov::ref::Exps(n, 0)] -= 1;
  sys.push_back(collect(last));
  return sys;
}

/// katsura-n over u0 .. un (variables x1 .. x(n+1)): sum u_|i| = 1 and, for m = 0 .. n-1,
/// sum over i of u_|i| u_|m-i| = u_m (indices from -n to n, those above n left out).
inline std::vector<qov::ref::IntPoly> katsura(int n) {
  const int v = n + 1;
  std::vector<qov::ref::IntPoly> sys;
  std::map<qov::ref::Exps, mpz_class> linear;
  for (int i = -n; i <= n; ++i) {
    qov::ref::Exps e(v, 0);
    ++e[std::abs(i)];
    linear[e] += 1;
  }
  linear[qov::ref::Exps(v, 0)] -= 1;
  sys.push_back(collect(linear));
  for (int m = 0; m < n; ++m) {
    std::map<qov::ref::Exps, mpz_class> terms;
    for (int i = -n; i <= n; ++i) {
      const int j = m - i;
      if (std::abs(j) > n)
        continue;
      qov::ref::Exps e(v, 0);
      ++e[std::abs(i)];
      ++e[std::abs(j)];
      terms[e] += 1;
    }
    qov::ref::Exps e(v, 0);
    ++e[m];
    terms[e] -= 1;
    sys.push_back(collect(terms));
  }
  return sys;
}

} // namespace qov_test
