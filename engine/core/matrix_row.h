// The matrix row record that the matrix builder makes and the row reduction reads and rewrites.
// Columns run from 1 to C; a row covers its first column to C, its terms after the first coded
// in the column byte code, with one residue array per prime of the batch.
#pragma once

#include "engine/base/build.h"
#include "engine/core/column_code.h"

#include <cstddef>
#include <cstdint>

namespace qov {

template <EngineBuild B> struct MatrixRowRecord {
  using Dom = typename B::Dom;
  const std::uint8_t* code;  ///< pattern of the terms after the first (column byte code)
  std::int32_t origin[2];    ///< input flag and new flag of the row's head polynomial
  std::int32_t first_column; ///< column of the leading term
  std::int32_t span;         ///< C - first_column + 1
  std::int32_t second_key;   ///< the row's identifier (tie-break, id of the polynomial made)
  std::int32_t to_reduce;    ///< 1 for a row to reduce, 0 for a reducer
  std::int32_t dense;        ///< always 0: every row is coded
  std::int32_t code_items;   ///< items of the code
  std::int32_t code_kind;    ///< kCodeLzw
  Dom** coefficients;        ///< N arrays, leading term first; array k null when it vanished
};

static_assert(offsetof(MatrixRowRecord<IntBuild>, origin) == 8);
static_assert(offsetof(MatrixRowRecord<IntBuild>, code_kind) == 40);
static_assert(offsetof(MatrixRowRecord<IntBuild>, coefficients) == 48);
static_assert(sizeof(MatrixRowRecord<IntBuild>) == 56);

} // namespace qov
