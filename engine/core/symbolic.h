// One degree step of the F4 loop up to its new polynomials: the step rows from the pairs of the
// smallest degree, the symbolic preprocessing that finds a reductor for every other monomial, the
// columns numbered by 128-bit order keys, the coded rows handed to the row reduction, and the
// power of the homogenising variable divided out.  Everything made here lives in zone Z1 above the
// caller's mark; a matrix past the column limit is not an error while the limit can be raised.
#pragma once

#include "engine/core/crit.h"
#include "engine/core/dpol.h"
#include "engine/core/expos.h"
#include "engine/core/hash_table.h"
#include "qov_export.h"

#include <cstdint>

extern "C" {
// Switches of the F4 loop and the matrix construction (the prime-field twins drop "_int").
extern int Qov_int_want_very_quiet;  ///< 1: no degree progress, no blank line before "Collect"
extern int Qov_int_want_ignore_cste; ///< 1: a constant is appended to the basis, not alone
extern int Qov_want_very_quiet;
extern int Qov_want_ignore_cste;

/// The column code of count increasing positions into buffer (length bytes): answers through
/// items and written the code items and bytes.  Exported for outside callers.
QOV_EXPORT void Qov_int_compactify(std::uint8_t* buffer, std::uint32_t length,
                                   const std::uint32_t* positions, std::uint32_t count,
                                   std::int32_t* items, std::uint32_t* written);
QOV_EXPORT void Qov_compactify(std::uint8_t* buffer, std::uint32_t length,
                               const std::uint32_t* positions, std::uint32_t count,
                               std::int32_t* items, std::uint32_t* written);
}

namespace qov {

/// Switches of one build's step and loop that have no fixed C name.
template <EngineBuild B> struct StepSwitches {
  int use_strong_order = 0;         ///< next column order by comp5_Expos (then cleared)
  std::uint32_t nb_of_renormed = 0; ///< new polynomials of this step with a common power of h
  int want_automatique = 0;         ///< 1: renorm_poly divides that power out
  int want_eliminated = 0;          ///< integer build: restrict the basis to the second block
  int want_mingbasis_strong = 0;    ///< the final full reduction
  int want_mingbasis = 0;           ///< carried, read nowhere
  /// Final reduction only: each monomial takes, of the reductors whose heads divide it, one of
  /// the largest degree (the smallest cofactor), for a second try after a product overflowed.
  /// Where a product of that try overflows too, the prime-field build's preprocessing answers
  /// the basis of wide_full_reduction (the integer build's is fatal).
  int largest_divisor = 0;
  /// The exponent of the product that did not fit its lane in the last final reduction (0: none).
  std::uint32_t overflow = 0;
};
template <EngineBuild B> inline constexpr StepSwitches<B>& g_step = g_engine<B>.step;

/// The switches a basis call (and a Hilbert request) starts with: the strong final reduction on,
/// the minimal-basis, renormalisation-count and automatic switches off.
template <EngineBuild B> inline void set_basis_switches() {
  StepSwitches<B>& sw = g_step<B>;
  sw.want_mingbasis_strong = 1;
  sw.want_mingbasis = 0;
  sw.nb_of_renormed = 0;
  sw.want_automatique = 0;
}

/// One matrix row entry: the product cofactor x poly, with its row id and to-reduce flag.
template <EngineBuild B> struct MatrixRow {
  Dpol<B>* poly;
  ExpoWord* cofactor; ///< raw words, or null for the polynomial itself
  std::uint32_t hash; ///< hash code of the cofactor (0 without one)
  std::uint32_t id;   ///< id of the polynomial made from this row
  std::int32_t to_reduce;
};
static_assert(sizeof(MatrixRow<IntBuild>) == 32);

/// The step rows of the pairs of the smallest degree at the head of pairs (which then starts with
/// the first pair of higher degree): placed at array[len], array[len + 1], ..., their cofactors
/// and to-reduce flags in the step tables.  Answers their number.  A row that would not fit in
/// the array of qov_max_index entries makes it larger (grow_reductor_array, when grow is set and
/// the limit can be raised) or is the fatal error (1).  Called outside the marks of the steps.
template <EngineBuild B>
[[nodiscard]] std::uint32_t select_step_rows(Crit<B>*& pairs, Dpol<B>**& array, std::uint32_t len,
                                             bool grow = true);

/// Sets the stored hash codes of the monomials of polys[0..n-1] for the current P again.
template <EngineBuild B> void rehash_polys(Dpol<B>* const* polys, std::uint32_t n);

/// Raises the column limit (raise_column_limit) and answers a copy of the used entries of array
/// in a new array of qov_max_index entries in the current zone, their monomials' hash codes set
/// for the new P; null (nothing changed) when the limit is already the largest.
template <EngineBuild B>
[[nodiscard]] Dpol<B>** grow_reductor_array(Dpol<B>** array, std::uint32_t used);

/// Builds and reduces the matrix of the nrows step rows at array[position ...] with the first
/// nreductors entries of array as reductors, room (signed) bounding its rows; writes the new
/// polynomials over the step rows (which sit in the array directly after the reductors) and
/// answers their number (0 after an interrupt).  The divisor search goes through the monomial
/// hash table and a bit-set index of the reductors' heads (DivisorIndex).  Numbering the columns
/// rewrites each code's record so that code z names the bucket of column number z: the row export
/// reads it that way.
///
/// The column limit grows on demand.  Rows past qov_max_index or past the room of the array of
/// reductors stay where they are (the rows live in growable tables) and the limit is raised after
/// the step, outside its mark.  A full monomial table throws ColumnLimitReached out of the
/// preprocessing, before the row reduction has seen anything; gbasis then cuts Z1 back to the
/// step's mark, sets the polynomial counter back, raises the limit ("INCREASE HEAP"), rehashes the
/// reductors' monomials, copies the array of reductors into one of the new size and builds the
/// matrix again.  The limit then stays raised, as a given _index does; at the largest
/// (kMaxIndexOption) the errors are the fatal ones of the table and the preprocessing.  A run that
/// never reaches the limit keeps its bases, codes and messages.
template <EngineBuild B>
[[nodiscard]] std::uint32_t symbolic_reduction(std::uint32_t nrows, Dpol<B>** array,
                                               std::uint32_t nreductors, std::uint32_t position,
                                               std::int64_t room);

/// The leading exponent words of reductors[0..n-1] side by side (n * expos_words<B>() words in
/// the current zone), for first_divisor.
template <EngineBuild B>
[[nodiscard]] ExpoWord* flat_leading_words(Dpol<B>* const* reductors, std::uint32_t n);

/// Index of the first of the n monomials of flat (from flat_leading_words) that divides m, or n:
/// the reductor the plain scan of the reductors finds, without following a pointer per reductor.
/// kFullLanes: m's lanes may use their whole range (the final reduction), so the test is
/// divides_full_lanes; otherwise the borrow test, right while m stays within the limit.
template <EngineBuild B, bool kFullLanes = false>
[[nodiscard]] inline std::uint32_t first_divisor(const ExpoWord* m, const ExpoWord* flat,
                                                 std::uint32_t n) {
  const std::uint32_t words = expos_words<B>();
  for (std::uint32_t i = 0; i < n; ++i, flat += words)
    if (kFullLanes ? divides_full_lanes<B>(m, flat) : is_sub_Expos1<B>(m, flat))
      return i;
  return n;
}

/// The reductors' heads indexed for the divisor search: for every slot where some head has a
/// non-zero exponent and every e below the largest such exponent t, the bit set (one bit a
/// reductor, 64 a word) of the heads whose exponent there is at most e.  The heads dividing m are
/// then the intersection of one set per slot where m's exponent is below t, and the first
/// divisor is its lowest bit.  Built in the current zone; null sets when the index would pass
/// g_max_divisor_index_bytes (large exponents), and the search then scans the flat heads.
template <EngineBuild B> struct DivisorIndex {
  std::uint32_t n = 0;                        ///< reductors
  std::uint32_t chunks = 0;                   ///< 64-bit words of one set
  std::uint32_t nslots = 0;                   ///< slots with a non-zero head exponent
  const Slot* slot = nullptr;                 ///< those slots
  const std::uint32_t* top = nullptr;         ///< the largest head exponent of each
  const std::uint64_t* const* sets = nullptr; ///< per slot: top sets of chunks words
  const std::uint64_t** pick = nullptr;       ///< scratch: the sets one search intersects
  const ExpoWord* flat = nullptr;             ///< the heads side by side (flat_leading_words)
  /// The monomials searched may use their whole lanes (the final reduction's products): the
  /// flat scan then tests with divides_full_lanes (the index compares whole exponents).
  bool full_lanes = false;
};
inline constexpr std::uint64_t kMaxDivisorIndexBytes = std::uint64_t{4} << 20;
/// Test hook: the largest index make_divisor_index builds (0: every search scans the flat heads).
inline constinit std::uint64_t g_max_divisor_index_bytes = kMaxDivisorIndexBytes;

/// The index of the heads of reductors[0..n-1] (and their flat copy), in the current zone.
template <EngineBuild B>
[[nodiscard]] DivisorIndex<B> make_divisor_index(Dpol<B>* const* reductors, std::uint32_t n);

/// first_divisor through the index: the same answer, one 64-bit AND per slot and 64 reductors.
template <EngineBuild B>
[[nodiscard]] std::uint32_t first_divisor(const ExpoWord* m, const DivisorIndex<B>& index);

/// Divides the common power of the homogenising slot out of f's monomials (new records), or only
/// counts it while want_automatique is 0.
template <EngineBuild B> void renorm_poly(Dpol<B>* f);

/// Fatal "incoherence dans data: %u = %u\n" when two of the count values are equal.
template <EngineBuild B> void verifier_coherence(const std::uint32_t* values, std::uint32_t count);

/// Items and bytes of the column code of count increasing positions, written into buffer; fatal
/// for a gap of 2^24 or more and for a code that reaches the buffer's end.
template <EngineBuild B>
void compactify(std::uint8_t* buffer, std::uint32_t length, const std::uint32_t* positions,
                std::uint32_t count, std::int32_t& items, std::uint32_t& written);

} // namespace qov
