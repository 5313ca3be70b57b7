// Dense reference arithmetic modulo a word prime: schoolbook, one reduction per product.
#include "tests/support/minpoly_reference.h"

#include <algorithm>
#include <utility>

namespace qov::test {
namespace {

// The product is formed in 64 bits because two 32-bit factors can overflow 32; the result lies in
// [0, p) even for unreduced operands.
std::uint32_t mul(std::uint32_t a, std::uint32_t b, std::uint32_t p) {
  return static_cast<std::uint32_t>(std::uint64_t{a} * b % p);
}
std::uint32_t add(std::uint32_t a, std::uint32_t b, std::uint32_t p) {
  return static_cast<std::uint32_t>((std::uint64_t{a} + b) % p);
}
// Adding p before subtracting keeps the unsigned value from wrapping, which needs b <= a + p;
// reduced operands meet that. With p = 7, sub(0, 3) is 4 and sub(0, 0) is 0.
std::uint32_t sub(std::uint32_t a, std::uint32_t b, std::uint32_t p) {
  return static_cast<std::uint32_t>((std::uint64_t{a} + p - b) % p);
}
// The zero polynomial ends up as the empty vector, the form poly_mul and poly_rem test by size.
void trim(Poly& a) {
  while (!a.empty() && a.back() == 0)
    a.pop_back();
}

// Gauss-Jordan on the rows of a (columns [0, pivots)); answers false when a pivot is missing.
bool eliminate(Matrix& a, int pivots, std::uint32_t p) {
  const int rows = static_cast<int>(a.size());
  for (int c = 0; c < pivots; ++c) {
    // Rows above c already hold earlier pivots. Arithmetic is exact, so the first nonzero entry
    // serves as pivot; entries must be reduced, or a multiple of p would pass as nonzero.
    int r = c;
    while (r < rows && a[r][c] == 0)
      ++r;
    if (r == rows)
      return false;
    std::swap(a[c], a[r]);
    const std::uint32_t inv = mod_inverse(a[c][c], p);
    for (auto& x : a[c])
      x = mul(x, inv, p);
    // Clearing above the pivot as well as below turns the pivot columns into the identity, so
    // callers read solutions straight from the remaining columns without back substitution.
    for (int i = 0; i < rows; ++i) {
      if (i == c || a[i][c] == 0)
        continue;
      // Copied first, since the loop sets a[i][c] to zero at j = c while later columns still need
      // the factor.
      const std::uint32_t f = a[i][c];
      for (std::size_t j = 0; j < a[i].size(); ++j)
        a[i][j] = sub(a[i][j], mul(f, a[c][j], p), p);
    }
  }
  return true;
}

} // namespace

// Square and multiply over the bits of e. For 3^5 mod 7, r becomes 3, a runs through 2 and 4, and
// r ends as 3 * 4 mod 7 = 5.
std::uint32_t mod_pow(std::uint32_t a, std::uint64_t e, std::uint32_t p) {
  std::uint32_t r = 1 % p;
  for (; e != 0; e >>= 1, a = mul(a, a, p))
    if ((e & 1) != 0)
      r = mul(r, a, p);
  return r;
}

// Fermat's little theorem: a^(p-2) inverts a only for prime p and a not divisible by p. Nothing
// reports a zero argument; eliminate passes only nonzero pivots.
std::uint32_t mod_inverse(std::uint32_t a, std::uint32_t p) {
  return mod_pow(a, p - 2, p);
}

Poly poly_mul(const Poly& a, const Poly& b, std::uint32_t p) {
  if (a.empty() || b.empty())
    return {};
  Poly r(a.size() + b.size() - 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j)
      r[i + j] = add(r[i + j], mul(a[i], b[j], p), p);
  trim(r);
  return r;
}

// Long division, with b nonempty. As b is monic, the top coefficient of r is itself the quotient
// coefficient, so each round cancels the top term and trim shortens r, which ends the loop. With p
// = 7, {1, 0, 1} mod {1, 1} goes through {1, 6} to {2}.
Poly poly_rem(const Poly& a, const Poly& b, std::uint32_t p) {
  Poly r = a;
  trim(r);
  const std::size_t e = b.size() - 1;
  while (r.size() > e) {
    const std::uint32_t c = r.back();
    const std::size_t shift = r.size() - 1 - e;
    for (std::size_t k = 0; k <= e; ++k)
      r[shift + k] = sub(r[shift + k], mul(c, b[k], p), p);
    trim(r);
  }
  return r;
}

// A repeated root contributes a factor each time, and no roots give the constant 1.
Poly poly_from_roots(const std::vector<std::uint32_t>& roots, std::uint32_t p) {
  Poly f{1};
  for (std::uint32_t r : roots)
    f = poly_mul(f, Poly{sub(0, r, p), 1}, p);
  return f;
}

Matrix identity(int d) {
  Matrix m(d, std::vector<std::uint32_t>(d, 0));
  for (int i = 0; i < d; ++i)
    m[i][i] = 1;
  return m;
}

Matrix mat_mul(const Matrix& a, const Matrix& b, std::uint32_t p) {
  const std::size_t n = a.size(), k = b.size(), m = b.empty() ? 0 : b[0].size();
  Matrix r(n, std::vector<std::uint32_t>(m, 0));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t l = 0; l < k; ++l)
      for (std::size_t j = 0; j < m; ++j)
        r[i][j] = add(r[i][j], mul(a[i][l], b[l][j], p), p);
  return r;
}

// Reduces [a | I] to [I | inverse].
Matrix mat_inverse(const Matrix& a, std::uint32_t p) {
  const int d = static_cast<int>(a.size());
  Matrix w = a;
  for (int i = 0; i < d; ++i) {
    w[i].resize(2 * d, 0);
    w[i][d + i] = 1;
  }
  if (!eliminate(w, d, p))
    return {};
  Matrix inv(d);
  for (int i = 0; i < d; ++i)
    inv[i].assign(w[i].begin() + d, w[i].end());
  return inv;
}

Matrix poly_at_matrix(const Poly& g, const Matrix& m, std::uint32_t p) {
  const int d = static_cast<int>(m.size());
  Matrix r(d, std::vector<std::uint32_t>(d, 0));
  for (auto c = g.rbegin(); c != g.rend(); ++c) {
    r = mat_mul(r, m, p);
    for (int i = 0; i < d; ++i)
      r[i][i] = add(r[i][i], *c, p);
  }
  return r;
}

Poly minimal_polynomial(const Matrix& m, std::uint32_t p) {
  const int d = static_cast<int>(m.size());
  const auto flatten = [d](const Matrix& a) {
    std::vector<std::uint32_t> v;
    for (int i = 0; i < d; ++i)
      v.insert(v.end(), a[i].begin(), a[i].end());
    return v;
  };
  // Columns: the flattened powers I, m, m^2, ...; the first power dependent on the lower ones
  // gives the minimal polynomial from the solution of the system.
  std::vector<std::vector<std::uint32_t>> powers{flatten(identity(d))};
  Matrix power = identity(d);
  for (int k = 1; k <= d; ++k) {
    power = mat_mul(power, m, p);
    const std::vector<std::uint32_t> target = flatten(power);
    // Elimination of [powers | target]: consistent when every row past the pivots is zero.
    Matrix sys(d * d, std::vector<std::uint32_t>(k + 1, 0));
    for (int r = 0; r < d * d; ++r) {
      for (int i = 0; i < k; ++i)
        sys[r][i] = powers[i][r];
      sys[r][k] = target[r];
    }
    Matrix w = sys;
    // Earlier rounds found no dependence among the lower powers, so their columns have full rank
    // and every pivot exists; consistency alone decides.
    if (eliminate(w, k, p)) {
      bool consistent = true;
      for (int r = k; r < d * d && consistent; ++r)
        consistent = w[r][k] == 0;
      if (consistent) {
        Poly f(k + 1, 0);
        // Row i now holds the coefficient of m^i in m^k; moving the sum to the other side negates
        // it. For the 2 by 2 identity, k = 1 gives {p - 1, 1}.
        for (int i = 0; i < k; ++i)
          f[i] = sub(0, w[i][k], p);
        f[k] = 1;
        return f;
      }
    }
    powers.push_back(target);
  }
  // For prime p, the Cayley-Hamilton theorem guarantees a return by k = d, so only a 0 by 0 matrix
  // gets here.
  return {};
}

std::vector<std::uint32_t> solve(const Matrix& a, const std::vector<std::uint32_t>& b,
                                 std::uint32_t p) {
  const int d = static_cast<int>(a.size());
  Matrix w = a;
  for (int i = 0; i < d; ++i)
    w[i].push_back(b[i]);
  if (!eliminate(w, d, p))
    return {};
  std::vector<std::uint32_t> x(d);
  for (int i = 0; i < d; ++i)
    x[i] = w[i][d];
  return x;
}

Matrix multiplication_matrix(const Poly& f, const std::vector<Poly>& basis, std::uint32_t p) {
  const int d = static_cast<int>(f.size()) - 1;
  Matrix b(d, std::vector<std::uint32_t>(d, 0)), c = b;
  for (int j = 0; j < d; ++j) {
    // A trimmed remainder may have fewer than d coefficients; the row's prefilled zeros supply the
    // rest.
    const Poly rj = poly_rem(basis[j], f, p);
    std::copy(rj.begin(), rj.end(), b[j].begin());
    // Poly{0, 1} is y. For f = {5, 0, 1} modulo 7 and basis 1, y, the rows of c are {0, 1} and {2,
    // 0}.
    const Poly yb = poly_rem(poly_mul(Poly{0, 1}, basis[j], p), f, p);
    std::copy(yb.begin(), yb.end(), c[j].begin());
  }
  // Row j of m: the coordinates a with a B = c_j, so m = C B^-1.
  const Matrix inv = mat_inverse(b, p);
  if (inv.empty())
    return {};
  return mat_mul(c, inv, p);
}

} // namespace qov::test
