// Dense vectors and matrices over residue vectors: products, the Gauss-Jordan update, channel
// and text forms.
#include "domains/qfvgf.h"

#include "runtime/bus.h"
#include "runtime/log.h"

#include <algorithm>
#include <cstdint>
#include <new>

constinit int* Wz_map = nullptr;

static_assert(MSG_WZ_INDEX == 37 && MSG_WZ_VECTEUR == 65);

using namespace qov::vgf;

namespace {

VGF fresh() {
  return VGF{new_Implement_VGF()};
}

// A new value: the dot product of n handles at row with n handles at column.
VGF dot(const VGF* row, const VGF* column, uint32_t n) {
  const VGF acc = make_zero();
  for (uint32_t j = 0; j < n; ++j)
    add_mul(acc, row[j], column[j]);
  return acc;
}

// One row of bracket columns of the pretty matrix forms.
Stack bracket(uint32_t row, uint32_t rows) {
  if (row == 0)
    return make_stack('_', '|', '|');
  if (row + 1 == rows)
    return make_stack('|', '|', '-');
  return make_stack('|', '|', '|');
}

// Rows and columns of a handle array in the pretty form; " 0" or " x" per entry.
void pretty_rows(const VGF* entries, uint32_t stride, uint32_t rows, uint32_t columns) {
  for (uint32_t i = 0; i < rows; ++i) {
    const Stack side = bracket(i, rows);
    Pretty << '\n' << side;
    for (uint32_t j = 0; j < columns; ++j)
      Pretty << (is_zero(entries[static_cast<std::size_t>(i) * stride + j]) ? " 0" : " x");
    Pretty << side << '\n';
  }
}

// A handle array of `count` entries. Its size comes from the problem (a normal set can be
// large), so a refusal is a clear fatal error, never an uncaught exception.
VGF* handle_array(uint64_t count, const char* what) {
  auto* entries = new (std::nothrow) VGF[count];
  if (!entries)
    Fatal("Not enough memory for %s of %llu entries (%llu octets)\n", what,
          static_cast<unsigned long long>(count),
          static_cast<unsigned long long>(count * sizeof(VGF)));
  return entries;
}

} // namespace

V__QFVGF::V__QFVGF(uint32_t n) : entries(handle_array(n, "a vector")), length(n) {}

V__QFVGF::~V__QFVGF() {
  delete[] entries;
}

void V__QFVGF::zero() {
  for (uint32_t i = 0; i < length; ++i)
    entries[i] = make_zero();
}

V__QFVGF& V__QFVGF::operator+=(const V__QFVGF& w) {
  for (uint32_t i = 0; i < length; ++i)
    add(entries[i], entries[i], w.entries[i]);
  return *this;
}

void V__QFVGF::comb_lin(VGF c, const V__QFVGF& w) {
  for (uint32_t i = 0; i < length; ++i)
    add_mul(entries[i], c, w.entries[i]);
}

void V__QFVGF::read_V__QFVGF(BUS& bus) {
  for (uint32_t i = 0; i < length; ++i)
    read_QFVGF(bus, entries[i]);
}

SM__QFVGF::SM__QFVGF(uint32_t dimension) : n(dimension) {
  const uint64_t cells = static_cast<uint64_t>(dimension) * dimension;
  if (cells > UINT32_MAX)
    Fatal("A %ux%u matrix has more than 2^32 - 1 entries\n", dimension, dimension);
  count = static_cast<uint32_t>(cells);
  entries = handle_array(count, "a matrix");
  // Progress: off the log under -quiet as well as under -pipe.
  if (want_pipe == 0 && want_quiet == 0) {
    Output("\n*** Extend Memory (SM__QFVGF) ");
    show_date(log_output);
    Output(" for %ux%u matrix = %llu octets\n", n, n,
           static_cast<unsigned long long>(cells * sizeof(VGF)));
  }
}

SM__QFVGF::~SM__QFVGF() {
  kill();
}

void SM__QFVGF::kill() {
  delete[] entries;
  entries = nullptr;
  n = 0;
  count = 0;
}

void SM__QFVGF::one() {
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < n; ++j)
      (*this)(i, j) = i == j ? make_one() : make_zero();
}

void RM__QFVGF::one() {
  for (uint32_t i = 0; i < rows; ++i)
    for (uint32_t j = 0; j < columns; ++j)
      (*this)(i, j) = static_cast<int64_t>(j) == Wz_map[i] ? make_one() : make_zero();
}

void RM__QFVGF::mult(const V__QFVGF& v, V__QFVGF& out, BUS& bus) {
  for (uint32_t i = 0; i < rows; ++i) {
    out[i] = dot(&(*this)(i, 0), v.entries, columns);
    bus << MSG_WZ_INDEX;
    const auto column = static_cast<uint32_t>(Wz_map[i]);
    bus.ecrirei(&column, sizeof column);
    out_VGF(bus, out[i]);
    bus.flush();
  }
}

V__QFVGF& operator*=(V__QFVGF& v, const SM__QFVGF& M) {
  // Kept between calls; remade only when the length changes.
  static V__QFVGF* auxiliary = nullptr;
  if (auxiliary == nullptr || auxiliary->length != v.length) {
    delete auxiliary;
    auxiliary = new V__QFVGF(v.length);
  }
  mul(M, v, *auxiliary);
  std::copy_n(auxiliary->entries, v.length, v.entries);
  return v;
}

void mul(const SM__QFVGF& M, const V__QFVGF& v, V__QFVGF& out) {
  // Products are accumulated residue by residue, so the results are the only new values.
  for (uint32_t i = 0; i < M.n; ++i)
    out[i] = dot(&M(i, 0), v.entries, M.n);
}

void mise_a_jour(uint32_t a, uint32_t n, SM__QFVGF& M, const V__QFVGF& v, int ignored) {
  const uint32_t N = M.n;
  if (v.length != N || n + 1 >= N || a <= n || a >= N)
    Fatal("mise_a_jour: pivot %u after row %u out of range for a %ux%u matrix and a %u-vector\n", a,
          n, N, N, v.length);
  for (uint32_t r = n + 1; r < a; ++r)
    if (!is_zero(v[r]))
      Fatal("mise_a_jour: entry %u before the pivot %u is not zero\n", r, a);

  // Row n + 1 := row a / v[a] as new values; the old row n + 1 takes row a's place.
  const VGF pivot_inverse = inv(v[a]);
  for (uint32_t i = 0; i < N; ++i) {
    const VGF t = fresh();
    qov::vgf::mul(t, M(a, i), pivot_inverse);
    M(a, i) = M(n + 1, i);
    M(n + 1, i) = t;
  }
  // Row l -= v[l] * row n + 1 for the rows where v may be non-zero: 0 .. n and below a (rows
  // n + 2 .. a hold zeros of v after the exchange).
  auto eliminate = [&](uint32_t l) {
    if (is_zero(v[l]))
      return;
    for (uint32_t i = 0; i < N; ++i) {
      const VGF t = M(n + 1, i);
      if (!is_zero(t))
        sub_mul(M(l, i), t, v[l]);
    }
  };
  for (uint32_t l = 0; l <= n; ++l)
    eliminate(l);
  for (uint32_t l = a + 1; l < N; ++l)
    eliminate(l);
}

void read_QFVGF(BUS& bus, VGF& c) {
  uint32_t word = 0;
  bus.lirei(&word, sizeof word);
  // make_int reduces the magnitude in unsigned arithmetic, so -2^31 is safe.
  c = make_int(static_cast<int32_t>(word));
}

void out_V__QFVGF(BUS& bus, const V__QFVGF& v) {
  bus << MSG_WZ_VECTEUR;
  for (uint32_t i = 0; i < v.length; ++i)
    out_VGF(bus, v[i]);
}

Fortran_Print operator<<(Fortran_Print p, const V__QFVGF& v) {
  if (v.length == 0)
    return p;
  p = p << "[";
  for (uint32_t i = 0; i < v.length; ++i) {
    if (is_zero(v[i]))
      p = p << " 0";
    else
      p = (p << v[i]) << ' ';
  }
  return p << "]";
}

Fortran_Print operator<<(Fortran_Print p, const SM__QFVGF& M) {
  for (uint32_t i = 0; i < M.n; ++i) {
    p = p << '\n' << '|';
    for (uint32_t j = 0; j < M.n; ++j) {
      if (is_zero(M(i, j)))
        p = p << " 0";
      else
        p = (p << ' ') << M(i, j);
    }
    p = p << '|';
  }
  return p << '\n';
}

Basic_Print operator<<(Basic_Print p, const V__QFVGF& v) {
  p = p + "T";
  p = p << "[";
  for (uint32_t i = 0; i < v.length; ++i)
    p = p << (is_zero(v[i]) ? " 0" : " x");
  return p << ']';
}

Basic_Print operator<<(Basic_Print p, const SM__QFVGF& M) {
  pretty_rows(M.entries, M.n, M.n, M.n);
  return p;
}

Basic_Print operator<<(Basic_Print p, const RM__QFVGF& R) {
  pretty_rows(R.entries, R.columns, std::min(R.rows, 5u), std::min(R.columns, 5u));
  return p;
}

Lib_Print operator<<(Lib_Print p, const V__QFVGF& v) {
  p = p << '[';
  for (uint32_t i = 0; i < v.length; ++i) {
    if (i > 0)
      p = p << ',';
    p = p << '<';
    const auto rs = residues(v[i]);
    for (std::size_t r = 0; r < rs.size(); ++r) {
      if (r > 0)
        p = p << ' ';
      p = p << rs[r];
    }
    p = p << '>';
  }
  return p << ']';
}

void msee(const SM__QFVGF& M) {
  Pretty << M << '\n';
}
