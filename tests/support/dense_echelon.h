// Plain dense Gaussian elimination modulo a prime: the reference for the row reduction.
#pragma once

#include <cstdint>
#include <vector>

namespace qov_test {

using DenseMatrix = std::vector<std::vector<std::uint64_t>>;

/// Reduced row-echelon form of m modulo p (entries below p): the non-zero rows, monic, pivot
/// columns ascending, each zero in every other row's pivot column.
DenseMatrix reduced_row_echelon(DenseMatrix m, std::uint64_t p);

/// Index of the first non-zero entry of a row, or -1.
int leading_index(const std::vector<std::uint64_t>& row);

} // namespace qov_test
