// Dense vectors and matrices over residue vectors, for the change of ordering of the integer
// build: the matrix-vector product and the Gauss-Jordan update that keeps the transformation
// matrix M mapping the accepted vectors w_0, w_1, ... to the unit vectors e_0, e_1, ... Every
// computed entry is a new VGF in the residue-vector heap (an update step takes its new row and one
// inverse), so the callers release the temporaries with heap marks, never one by one.
#pragma once

#include "domains/vgf.h"
#include "qov_export.h"
#include "runtime/printer.h"

#include <cstdint>

class BUS;

/// A vector of residue-vector handles. Owns its handle array (not the values it points at).
class V__QFVGF {
public:
  VGF* entries = nullptr;
  uint32_t length = 0;

  /// n handles, not initialised.
  explicit V__QFVGF(uint32_t n);
  ~V__QFVGF();
  V__QFVGF(const V__QFVGF&) = delete;
  V__QFVGF& operator=(const V__QFVGF&) = delete;

  VGF& operator[](uint32_t i) { return entries[i]; }
  const VGF& operator[](uint32_t i) const { return entries[i]; }

  /// Every entry := a new zero value.
  void zero();
  /// Entry i += w[i] in place; w has this length.
  V__QFVGF& operator+=(const V__QFVGF& w);
  /// Entry i += c * w[i] in place; w has this length.
  void comb_lin(VGF c, const V__QFVGF& w);
  /// Reads `length` coefficients from the channel with read_QFVGF, into new values.
  void read_V__QFVGF(BUS& bus);
};

/// A square matrix of residue-vector handles, row-major: entry (i, j) at i * n + j.
class SM__QFVGF {
public:
  VGF* entries = nullptr;
  uint32_t n = 0;     ///< the dimension; 0 once killed
  uint32_t count = 0; ///< n * n

  /// n * n handles, not initialised. Unless want_pipe is set, logs the size through Output. A
  /// dimension whose n * n does not fit 32 bits is fatal.
  explicit SM__QFVGF(uint32_t n);
  ~SM__QFVGF();
  SM__QFVGF(const SM__QFVGF&) = delete;
  SM__QFVGF& operator=(const SM__QFVGF&) = delete;

  VGF& operator()(uint32_t i, uint32_t j) { return entries[static_cast<std::size_t>(i) * n + j]; }
  const VGF& operator()(uint32_t i, uint32_t j) const {
    return entries[static_cast<std::size_t>(i) * n + j];
  }

  /// Gives the handle array back; the dimension becomes 0. The values stay in the heap.
  void kill();
  /// Every entry := a new value, one on the diagonal and zero elsewhere.
  void one();
};

/// A rectangular matrix whose row i stands for column Wz_map[i]. Nothing in the system builds
/// one: it is an aggregate over a handle array its maker owns.
struct RM__QFVGF {
  VGF* entries = nullptr; ///< row-major
  uint32_t columns = 0;
  uint32_t rows = 0;

  VGF& operator()(uint32_t i, uint32_t k) {
    return entries[static_cast<std::size_t>(i) * columns + k];
  }

  /// Entry (i, j) := a new one when j is Wz_map[i], else a new zero.
  void one();
  /// For each row i: out[i] := a new value R(i, .) . v, then [37][Wz_map[i]], out_VGF of it and
  /// a flush on the channel. v has `columns` entries, out `rows`.
  void mult(const V__QFVGF& v, V__QFVGF& out, BUS& bus);
};

/// The column of each row of a rectangular matrix; null at load.
extern int* Wz_map;

/// this := M * this, through an auxiliary vector whose new values then replace the handles.
V__QFVGF& operator*=(V__QFVGF& v, const SM__QFVGF& M);

/// out[i] := a new value sum_j M(i, j) * v[j] for every row i. v and out have M's dimension and
/// must be different vectors. Allocates exactly the n results in the heap.
void mul(const SM__QFVGF& M, const V__QFVGF& v, V__QFVGF& out);

/// The update step after the new vector w was found independent: v = M * w, a the first position
/// above n where v is non-zero (every residue of v[n + 1 .. a - 1] is 0, and every residue of v[a]
/// is non-zero), n the position of the last accepted vector. Exchanges rows a and n + 1 of M,
/// divides the new row n + 1 by v[a] and eliminates v from every other row, so that M maps w to
/// e(n + 1) and still maps each earlier accepted vector to its unit vector. Row n + 1 gets new
/// values; the other rows change in place. The last argument is not used. A zero residue in v[a]
/// is fatal "not inversible for p=%u\n"; a broken precondition on a or n is fatal.
void mise_a_jour(uint32_t a, uint32_t n, SM__QFVGF& M, const V__QFVGF& v, int ignored = 0);

/// One coefficient from the channel: a 32-bit word taken as a signed integer, into a new value
/// holding it modulo each working prime. End of input is fatal.
extern "C" QOV_EXPORT void read_QFVGF(BUS& bus, VGF& c);

/// [65], then each entry with out_VGF (no length word).
void out_V__QFVGF(BUS& bus, const V__QFVGF& v);

// Text forms. Fortran: entries in the text form of a residue vector, " 0" for a zero entry.
// Basic (pretty): " 0" or " x" per entry, with bracket columns. Lib: '[', each entry's residues
// as <r0 r1 ...>, ',' between entries, ']'.
Fortran_Print operator<<(Fortran_Print p, const V__QFVGF& v);
Fortran_Print operator<<(Fortran_Print p, const SM__QFVGF& M);
Basic_Print operator<<(Basic_Print p, const V__QFVGF& v);
Basic_Print operator<<(Basic_Print p, const SM__QFVGF& M);
/// The first 5 rows and 5 columns only.
Basic_Print operator<<(Basic_Print p, const RM__QFVGF& R);
Lib_Print operator<<(Lib_Print p, const V__QFVGF& v);
/// The pretty form of M, then a newline.
void msee(const SM__QFVGF& M);
