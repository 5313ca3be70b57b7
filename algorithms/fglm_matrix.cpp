// Matrix kernels of the sparse FGLM: the product by the multiplication matrix (copy pairs and
// dense rows of S residues), its trace and its sparsity. The dense dot product is the hot loop:
// 64-bit products summed in 128 bits, one reduction per row.
#include "algorithms/sparse_fglm.h"

#include <cstdint>

namespace qov::fglm {
namespace {

// The r-th dense entry's row, or -1 at the end: the low 32 bits of an 8-byte entry.
[[nodiscard]] int dense_row(const int* nosp, int r) {
  // Entries are pairs of ints and only the first of each is read: with {3, _, 7, _, -1}, r = 0
  // gives row 3, r = 1 row 7, and r = 2 ends the loops.
  return nosp[2 * r];
}

} // namespace

void dot_product_dense(Residue* out, const Residue* a, const Residue* b, int len) {
  *out = g_unit.zp.reduce(split_sum(len, [a, b](int i) { return std::uint64_t{a[i]} * b[i]; }));
}

void dot_product(Residue* out, const Residue* a, const Residue* b, int len) {
  Accum sum = 0;
  for (int i = 0; i < len; ++i)
    if (a[i] != 0)
      sum += std::uint64_t{a[i]} * b[i];
  *out = g_unit.zp.reduce(sum);
}

void dense_matrix_I32_align(Residue* y, const Residue* x, int d, const int* nosp,
                            const unsigned* cfs) {
  // s is the distance between stored rows, while only the first d residues of each enter the
  // product.
  const int s = row_length(d);
  for (int r = 0; dense_row(nosp, r) >= 0; ++r)
    dot_product_dense(y + dense_row(nosp, r), cfs + static_cast<std::ptrdiff_t>(r) * s, x, d);
}

// Rows are packed here, with stride d and not row_length(d): for d = 5, row 2 starts at cfs + 10.
void dense_matrix_I32(Residue* y, const Residue* x, int d, const int* nosp, const unsigned* cfs) {
  for (int r = 0; dense_row(nosp, r) >= 0; ++r)
    dot_product_dense(y + dense_row(nosp, r), cfs + static_cast<std::ptrdiff_t>(r) * d, x, d);
}

void dense_matrix(Residue* y, const Residue* x, int d) {
  const int s = row_length(d);
  const Unit& u = g_unit;
  for (int r = 0; dense_row(u.w_nosp, r) >= 0; ++r)
    dot_product(y + dense_row(u.w_nosp, r), u.w_cfs + static_cast<std::ptrdiff_t>(r) * s, x, d);
}

// y must not overlap x, since entries of y are written while x is still being read. Entries of y
// named by neither list keep their old values.
void apply2(Residue* y, const Residue* x, int d) {
  const int* sparse = g_unit.w_sparse;
  for (int i = 0; sparse[i] >= 0; i += 2)
    y[sparse[i]] = x[sparse[i + 1]];
  dense_matrix_I32_align(y, x, d, g_unit.w_nosp, g_unit.w_cfs);
}

// Each copy takes the next coordinate, so only destinations are listed: shifts {0, 3, -1} gives
// y[0] = x[1] and y[3] = x[4].
void apply(Residue* y, const Residue* x, int d, const int* shifts) {
  for (int i = 0; shifts[i] >= 0; ++i)
    y[shifts[i]] = x[shifts[i] + 1];
  dense_matrix_I32_align(y, x, d, g_unit.w_nosp, g_unit.w_cfs);
}

void sparse_dot(Residue* out, const Residue* v, int pos) {
  *out = v[pos];
}

void sparse_dots(Residue* const* seqs, int i, const Residue* v, const int* positions, int n) {
  // Only the first n - 1 positions are read, and a negative one leaves its sequence's slot i
  // unwritten.
  for (int k = 0; k < n - 1; ++k)
    if (positions[k] >= 0)
      sparse_dot(seqs[k] + i, v, positions[k]);
}

Residue dense_trace_I32_align(int d, const int* nosp, const unsigned* cfs) {
  const int s = row_length(d);
  const std::uint64_t p = g_unit.zp.p;
  std::uint64_t sum = 0;
  for (int r = 0; dense_row(nosp, r) >= 0; ++r) {
    // Stored row r is matrix row dense_row(nosp, r), so its diagonal entry sits at that column.
    // Copy rows are not added.
    sum += cfs[static_cast<std::ptrdiff_t>(r) * s + dense_row(nosp, r)];
    // One subtraction is enough while every entry is below p: with p = 7, 5 + 6 = 11 becomes 4.
    if (sum >= p)
      sum -= p;
  }
  return static_cast<Residue>(sum);
}

void compute_trace2(Residue* out, int d) {
  *out = dense_trace_I32_align(d, g_unit.w_nosp, g_unit.w_cfs);
}

long sparsity_align2(int d, const int* nosp, const unsigned* cfs) {
  const int s = row_length(d);
  long count = 0;
  for (int r = 0; dense_row(nosp, r) >= 0; ++r)
    for (int i = 0; i < d; ++i)
      count += cfs[static_cast<std::ptrdiff_t>(r) * s + i] != 0 ? 1 : 0;
  return count;
}

long sparsity_align(int d) {
  return sparsity_align2(d, g_unit.w_nosp, g_unit.w_cfs);
}

// An aligned address still moves on: 32 and 40 both give 48. The buffer therefore needs 16 spare
// bytes, and its original pointer must be kept for freeing.
Residue* realign_ptr(Residue* q) {
  const auto address = reinterpret_cast<std::uintptr_t>(q);
  return reinterpret_cast<Residue*>(address - address % 16 + 16);
}

} // namespace qov::fglm
