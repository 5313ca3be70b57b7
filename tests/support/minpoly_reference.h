// Plain dense linear algebra modulo a word prime, the reference of the sparse FGLM's tests:
// matrix products and inverses by Gauss-Jordan elimination, polynomials at a matrix, and the
// minimal polynomial of a matrix by Krylov vectors of its powers. Polynomials are coefficient
// vectors, lowest degree first, without trailing zeros.
#pragma once

#include <cstdint>
#include <vector>

namespace qov::test {

using Poly = std::vector<std::uint32_t>;
using Matrix = std::vector<std::vector<std::uint32_t>>;

[[nodiscard]] std::uint32_t mod_pow(std::uint32_t a, std::uint64_t e, std::uint32_t p);
[[nodiscard]] std::uint32_t mod_inverse(std::uint32_t a, std::uint32_t p);

[[nodiscard]] Poly poly_mul(const Poly& a, const Poly& b, std::uint32_t p);
/// a mod b for a monic b.
[[nodiscard]] Poly poly_rem(const Poly& a, const Poly& b, std::uint32_t p);
/// The monic polynomial with these roots.
[[nodiscard]] Poly poly_from_roots(const std::vector<std::uint32_t>& roots, std::uint32_t p);

[[nodiscard]] Matrix identity(int d);
[[nodiscard]] Matrix mat_mul(const Matrix& a, const Matrix& b, std::uint32_t p);
/// The inverse, or an empty matrix when a is singular.
[[nodiscard]] Matrix mat_inverse(const Matrix& a, std::uint32_t p);
/// g(m) by Horner's rule.
[[nodiscard]] Matrix poly_at_matrix(const Poly& g, const Matrix& m, std::uint32_t p);
/// The monic minimal polynomial of m: the first power m^k that is a combination of the lower
/// ones, found by elimination on the flattened powers.
[[nodiscard]] Poly minimal_polynomial(const Matrix& m, std::uint32_t p);
/// The solution of a x = b for an invertible a, or empty.
[[nodiscard]] std::vector<std::uint32_t> solve(const Matrix& a, const std::vector<std::uint32_t>& b,
                                               std::uint32_t p);

/// Multiplication by y on K[y]/(f) (f monic of degree d) in the basis b_0 ... b_{d-1}
/// (polynomials of degree below d): row j holds the coordinates of y b_j mod f. Empty when the
/// b_j are not a basis.
[[nodiscard]] Matrix multiplication_matrix(const Poly& f, const std::vector<Poly>& basis,
                                           std::uint32_t p);

} // namespace qov::test
