// The NTL text export of the change of ordering.
#include "algorithms/ntl_export.h"

#include "domains/big_dexp.h"
#include "domains/vgf.h"
#include "runtime/log.h"
#include "runtime/printer.h"

#include <cstdint>
#include <vector>

namespace {

using DPoly = DMP__BigDexp__VGF;
using DList = List_DMP__BigDexp__VGF;
using qov::vgf::make_zero;

/// An n x n matrix of residue vectors on the heap (n comes from the caller's variable count).
struct SquareMatrix {
  int n;
  std::vector<VGF> entries;
  explicit SquareMatrix(int size) : n(size), entries(static_cast<std::size_t>(size) * size) {
    reset();
  }
  VGF& operator()(int i, int j) {
    return entries[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
                   static_cast<std::size_t>(j)];
  }
  /// Every entry a fresh zero vector.
  void reset() {
    for (VGF& e : entries)
      e = make_zero();
  }
};

std::uint32_t degree_of(const DPoly t) {
  return qov::wz::degree_BigDexp(t->exp());
}

/// The first variable with exponent e in the term, n when there is none (from `from` on).
int first_with(const DPoly t, std::uint32_t e, int n, int from = 0) {
  for (int v = from; v < n; ++v)
    if (extraire_BigDexp(t->exp(), static_cast<std::uint32_t>(v)) == e)
      return v;
  return n;
}

/// g's univariate part (terms free of x_0 .. x_(n-2)) as a dense vector of length k + 1; with
/// c != 0 each present entry is c minus the coefficient.
void display_ntl_pol(const DPoly g, int k, int n, unsigned c) {
  const int length = k + 1 > 0 ? k + 1 : 0;
  std::vector<VGF> entries(static_cast<std::size_t>(length));
  for (VGF& e : entries)
    e = make_zero();
  VGF gamma = make_zero();
  if (c != 0) {
    const auto primes = qov::vgf::primes();
    for (std::size_t i = 0; i < primes.size(); ++i)
      gamma.v[i] = c >= primes[i] ? c - primes[i] : c;
  }
  for (DPoly t = g; t; t = t->next) {
    bool univariate = true;
    for (int v = 0; v + 1 < n; ++v)
      univariate = univariate && extraire_BigDexp(t->exp(), static_cast<std::uint32_t>(v)) == 0;
    if (!univariate)
      continue;
    const std::uint32_t e = extraire_BigDexp(t->exp(), static_cast<std::uint32_t>(n - 1));
    if (e >= static_cast<std::uint32_t>(length))
      Fatal("to_ntl_chg_order: exponent %u beyond a vector of length %d\n", e, length);
    VGF& entry = entries[e];
    if (c == 0) {
      entry = t->coef;
    } else {
      entry = make_zero();
      qov::vgf::neg(entry, t->coef);
      qov::vgf::add(entry, entry, gamma);
    }
  }
  Fortran << "[";
  for (int i = 0; i < length; ++i) {
    if (i > 0)
      Fortran << " ";
    Fortran << entries[static_cast<std::size_t>(i)];
  }
  Fortran << "]\n";
}

void display_ntl_Mat(SquareMatrix& m) {
  Fortran << "[";
  for (int i = 0; i < m.n; ++i) {
    Fortran << "[";
    for (int j = 0; j < m.n; ++j) {
      if (j > 0)
        Fortran << " ";
      Fortran << m(i, j);
    }
    Fortran << (i + 1 < m.n ? "] " : "]\n");
  }
  Fortran << "]\n";
}

/// entry += coefficient, residue by residue.
void accumulate(VGF entry, VGF coefficient) {
  qov::vgf::add(entry, entry, coefficient);
}

/// The constant of q (the first term of degree 0) written; its linear terms added into row k.
void fill_row(const DPoly q, int k, SquareMatrix& linear) {
  for (DPoly t = q; t; t = t->next) {
    const std::uint32_t d = degree_of(t);
    if (d == 1) {
      const int j = first_with(t, 1, linear.n);
      if (j == linear.n)
        Fatal("Erreur impossible dans fill_row\n");
      accumulate(linear(k, j), t->coef);
    } else if (d == 0) {
      Fortran << t->coef;
      return;
    }
  }
  Fortran << make_zero();
}

/// The quadratic leading terms of q into the symmetric matrix.
void fill_matrix(const DPoly q, SquareMatrix& quadratic) {
  const int n = quadratic.n;
  for (DPoly t = q; t && degree_of(t) == 2; t = t->next) {
    if (const int j = first_with(t, 2, n); j < n) {
      accumulate(quadratic(j, j), t->coef);
      continue;
    }
    const int j = first_with(t, 1, n);
    const int l = j < n ? first_with(t, 1, n, j + 1) : n;
    if (l == n)
      Fatal("Erreur impossible dans fill_matrix\n");
    accumulate(quadratic(j, l), t->coef);
    accumulate(quadratic(l, j), t->coef);
  }
}

} // namespace

void to_ntl_chg_order(unsigned c, List_DMP__BigDexp__VGF Q, List_DMP__BigDexp__VGF G) {
  const int n = static_cast<int>(Nombre_variables_BigDexp());
  std::vector<DPoly> quadrics;
  for (DList r = Q; r; r = r->next)
    quadrics.insert(quadrics.begin(), r->element);
  if (quadrics.size() > static_cast<std::size_t>(n))
    Fatal("to_ntl_chg_order: %u quadratic polynomials for %d variables\n",
          static_cast<unsigned>(quadrics.size()), n);
  DList last = G;
  while (last && last->next)
    last = last->next;
  if (!last || !last->element)
    Fatal("to_ntl_chg_order: no univariate polynomial (the basis is empty or ends with 0)\n");

  Fortran << c << "\n" << c << "\n" << n << "\n";
  const int e = static_cast<int>(degree_of(last->element));
  display_ntl_pol(last->element, e, n, 0);

  SquareMatrix m(n);
  Fortran << "[";
  for (std::size_t k = 0; k < quadrics.size(); ++k) {
    fill_row(quadrics[k], static_cast<int>(k), m);
    if (static_cast<int>(k) < n - 1)
      Fortran << " ";
  }
  Fortran << "]\n";
  display_ntl_Mat(m);

  for (const DPoly q : quadrics) {
    m.reset();
    fill_matrix(q, m);
    display_ntl_Mat(m);
  }
  for (DList r = G; r != last; r = r->next)
    display_ntl_pol(r->element, e - 1, n, c);
  Fortran << "[0 1]\n";
}
