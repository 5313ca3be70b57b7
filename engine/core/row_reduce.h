// Row reduction of an F4 matrix modulo every prime of the batch. The first prime does the
// structural work (pivots, zero rows); each surviving row is reduced again from its unreduced
// form modulo every further prime and must reach the same leading column (ConfirmVanishedRows
// checks the rows that vanish modulo the first prime). The new rows come back fully
// inter-reduced and monic; their pattern is the union of the positions non-zero modulo a prime.
#pragma once

#include "engine/base/build.h"
#include "engine/core/column_code.h"
#include "engine/core/matrix_row.h"
#include "engine/core/modular.h"

#include <cstdint>
#include <span>

extern "C" {
// Options of the row reduction (both builds; the driver and the F4 loop set them).
extern int Qov_int_want_state_percent;  ///< 1: progress "%.1f%%/" every 64 rows, "100%%/"
extern int Qov_int_want_no_renorm_cste; ///< 1: a new single-term row is not made monic
extern int Qov_int_want_aggressive;     ///< 1: a run of zero rows can cut the matrix short
extern int Qov_int_want_aggressive2;    ///< the length of that run
extern int Qov_want_state_percent;
extern int Qov_want_no_renorm_cste;
extern int Qov_want_aggressive;
extern int Qov_want_aggressive2;

/// out = B*D modulo x^n + A[n-1]x^(n-1) + ... + A[0], modulo prime k of the batch.
void Qov_int_Pprime(int k, const std::uint32_t* A, const std::uint32_t* B, const std::uint32_t* D,
                    std::uint32_t* out, int n);
/// The prime-field build has no use for it: does nothing.
void Qov_Pprime(int k, const std::uint32_t* A, const std::uint32_t* B, const std::uint32_t* D,
                std::uint32_t* out, int n);

/// Multiplies a[0..count-1] by the inverse of a[0] modulo the row reduction's current prime (the
/// third argument is ignored).
void Qov_int_monic_d(std::uint32_t* a, std::uint32_t count, int ignored);
void Qov_monic_d(std::uint16_t* a, std::uint32_t count, int ignored);
}

namespace qov {

template <EngineBuild B> using Row = MatrixRowRecord<B>;

/// Callgrind, row_reduce_bench with 8 primes (set-up included), width 1 / 2 / 4 / 8: 5.21 / 4.14 /
/// 3.40 / 3.15 G instructions (eight accumulators are two cache lines a column).
inline constexpr std::uint32_t kDefaultPrimeGroup = 8; ///< see g_prime_group
inline constexpr std::uint32_t kMaxPrimeGroup = 8;

/// Primes of the batch that the row reduction reduces together in one sweep of a row's pattern
/// (the further primes of a surviving row and the back substitution), at most kMaxPrimeGroup.
/// 1: every prime alone through the one-prime kernel (the reference the tests compare with).
/// A matrix too wide for the zone's block gets narrower groups. The results are the same for
/// every width.
template <EngineBuild B> inline constexpr std::uint32_t& g_prime_group = g_engine<B>.prime_group;

/// A survivor entry; may alias the accumulators of the group work row it lies over.
using SurvivorWord [[gnu::may_alias]] = ColIndex;

/// A pivot row as the one-prime kernel reads it once decoded: its term count after the first,
/// then those terms' columns relative to its first column, 16 bits each; and its residues modulo
/// the batch's first prime (the kernel's usual one), so that neither needs the row record.
template <EngineBuild B> struct DecodedPivot {
  const std::uint16_t* columns;
  const typename B::Dom* first_prime;
};

/// Prime context and process-wide state of one build's row reduction.
template <EngineBuild B> struct ReduceState {
  Arith<B> arith{};
  std::uint32_t context_vectorize = 0; ///< k: selects coefficient array k of every row
  const std::uint32_t* primes = nullptr;
  std::uint32_t nprimes = 0;
  bool started = false;     ///< the first call has selected prime 0 and rewound the trace
  bool announced = false;   ///< "COMPACT_NEW_LINES" written
  bool warned_span = false; ///< "Bad prime p=%u (Mesg 2)" written
  std::uint32_t progress_rows = 0;
  std::uint32_t group = 1; ///< primes per group in the current call (see group_width)
  /// Positions (from the first column) of a new row's non-zero residues, in increasing order,
  /// as the last reduction found them (one entry past them may be written too). They lie over
  /// the start of the group work row, which is zero between uses: release_survivors clears them
  /// (the matrix's zone needs no more memory for them).
  SurvivorWord* survivors = nullptr;
  std::uint32_t nsurvivors = 0;
  std::uint32_t survivor_room = 0; ///< C + 1
  /// Per row of the current matrix (by index), zero until the row first serves as a decoded
  /// pivot of the one-prime kernel (see decode_pivot).
  DecodedPivot<B>* decoded = nullptr;
  bool narrow_columns = false; ///< fewer than 2^16 columns: pivots are decoded
  /// Batch index of the prime that confirms the rows vanishing modulo the first prime outside a
  /// replay of the trace (0: none; see ConfirmVanishedRows), and the state of its weights.
  std::uint32_t confirm_vanished = 0;
  std::uint64_t confirm_weights = 0;
};

template <EngineBuild B> inline constexpr ReduceState<B>& g_reduce = g_engine<B>.reduce;

/// For its scope, the rows of a matrix that vanish modulo the batch's first prime while the
/// trace is written (or ignored) are confirmed modulo prime k of the batch: their sum with
/// random weights modulo that prime must reduce to zero by the matrix's pivots (the reducers and
/// the new rows), else the first prime is a bad prime ("Bad prime number bp=%u" naming it).
/// Otherwise the first prime alone would drop a row that is not zero over Q, and every prime
/// replaying its trace would drop it too.  A row outside the pivots' span modulo k makes the sum
/// nonzero unless the weights hit one value in k's prime (probability 1/p_k); one sum costs about
/// one row's reduction a matrix.  Replayed rows and calls without the scope are not touched.
/// seed: the weights' source (non-zero after mixing; the driver draws it at random).
template <EngineBuild B> class ConfirmVanishedRows {
public:
  ConfirmVanishedRows(std::uint32_t k, std::uint64_t seed)
      : k_(g_reduce<B>.confirm_vanished), weights_(g_reduce<B>.confirm_weights) {
    g_reduce<B>.confirm_vanished = k;
    g_reduce<B>.confirm_weights = seed | 1u;
  }
  ~ConfirmVanishedRows() {
    g_reduce<B>.confirm_vanished = k_;
    g_reduce<B>.confirm_weights = weights_;
  }
  ConfirmVanishedRows(const ConfirmVanishedRows&) = delete;
  ConfirmVanishedRows& operator=(const ConfirmVanishedRows&) = delete;

private:
  std::uint32_t k_;
  std::uint64_t weights_;
};

/// Called for each new row, in order, while the zone that receives polynomials is current.
template <EngineBuild B> struct NewRowSink {
  void* context;
  void (*take)(void* context, const Row<B>& row, std::int32_t columns);
};

/// Row-reduces rows[0..R-1] (C columns, M rows to reduce) modulo primes (the batch, ascending;
/// one prime below 2^16 in the prime-field build), g_prime_group further primes at a time over
/// one interleaved work row.  The kernels (reduce_one_prime.h, reduce_prime_group.h, over
/// row_reduce_common.h) share the one translation unit row_reduce.cpp. Reorders and rewrites the
/// rows; hands the new rows to sink, first column ascending, and returns their number (0 after an
/// interrupt). Every allocation made here is given back before returning.
template <EngineBuild B>
[[nodiscard]] std::int32_t linear_solve(Row<B>** rows, std::int32_t R, std::int32_t C,
                                        std::int32_t M, std::span<const std::uint32_t> primes,
                                        NewRowSink<B> sink);

/// The n rows in linear_solve's order: first column descending, then second key ascending (the
/// order of a Shell sort with gaps n/2, n/4, ..., 1, which orders rows with equal pairs).  Work
/// memory in the current zone, not given back.
template <EngineBuild B> void sort_rows(Row<B>** rows, std::int32_t n);

/// Multiplies a[0..s-1] by the inverse of a[0] modulo p; a null array or a[0] = 1 is left alone;
/// a[0] = 0 is fatal.
template <EngineBuild B> void monic_d(typename B::Dom* a, std::uint32_t s, std::uint32_t p);

/// out = B*D modulo the monic x^n + A(x), modulo the prime p > 2^31 (lazy reduction).
void product_modulo_monic(std::uint32_t p, const std::uint32_t* A, const std::uint32_t* Bv,
                          const std::uint32_t* D, std::uint32_t* out, std::uint32_t n);

} // namespace qov
