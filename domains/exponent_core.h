// Lane codec, whole-word kernels and variable-wise algorithms shared by the three packed
// exponent types (BigDexp, BigLexp, DRLDRL), written once over a layout struct per type
// (DexpLayout, LexpLayout, DrlLayout). Invariants: padding lanes are 0 and each degree lane is the
// sum of its block's exponents. Kernels never check limits: callers keep every lane below the
// type's bound (2^15 or 2^7), which is what makes the borrow tests exact.
#pragma once

#include <bit>
#include <cstdint>

namespace qov::wz {

/// One word of a packed monomial, host order. A monomial is an array of them cut into unsigned
/// lanes of 16 or 8 bits; each type has one global domain (variable count and word counts) that
/// every family reads. The tests compare the kernels with the plain reference in
/// tests/support/exponent_reference.h.
using ExpWord = std::uint64_t;
/// Logical lane position inside a monomial (0 = most significant lane of the first group):
/// position p sits in array slot 4*(p/4) + 3 - p%4, so position 4k of a group of four lanes is
/// the group's most significant lane.
using LanePos = std::uint32_t;
/// Variable index, 0-based.
using VarIndex = std::uint32_t;
/// An exponent or a degree as read from a lane.
using Exponent = std::uint32_t;

static_assert(sizeof(ExpWord) == 8);
static_assert(std::endian::native == std::endian::little,
              "the slot order of the packed monomials assumes a little-endian host");

/// Modulus of the monomial hashes (the string hash's modulus).
inline constexpr std::uint32_t kHashModulus = 16777213;
static_assert(kHashModulus == 0xFFFFFD);

/// Geometry of a lane width: Bits-bit lanes, 64/Bits of them per word, grouped by four (a group
/// is a 64-bit word for 16-bit lanes, a 32-bit half word for 8-bit lanes).
template <unsigned Bits> struct Lanes {
  static_assert(Bits == 8 || Bits == 16);
  static constexpr unsigned kBits = Bits;
  static constexpr unsigned kPerWord = 64 / Bits;
  static constexpr unsigned kGroupBits = 4 * Bits;
  static constexpr ExpWord kLaneMask = (ExpWord{1} << Bits) - 1;
  /// 1 in the lowest bit of every lane.
  static constexpr ExpWord kOnes = ~ExpWord{0} / kLaneMask;
  /// The top bit of every lane: the borrow mask of the divisibility test.
  static constexpr ExpWord kHigh = kOnes << (Bits - 1);
  static constexpr ExpWord kGroupMask =
      kGroupBits == 64 ? ~ExpWord{0} : (ExpWord{1} << kGroupBits) - 1;

  [[nodiscard]] static constexpr std::uint32_t slot_of(LanePos p) {
    return 4 * (p / 4) + 3 - p % 4;
  }
  [[nodiscard]] static constexpr std::uint32_t word_of(LanePos p) { return slot_of(p) / kPerWord; }
  [[nodiscard]] static constexpr unsigned shift_of(LanePos p) {
    return Bits * (slot_of(p) % kPerWord);
  }
  [[nodiscard]] static constexpr Exponent get(const ExpWord* m, LanePos p) {
    return static_cast<Exponent>((m[word_of(p)] >> shift_of(p)) & kLaneMask);
  }
  /// Stores the low Bits bits of v at position p.
  static constexpr void put(ExpWord* m, LanePos p, Exponent v) {
    const unsigned s = shift_of(p);
    ExpWord& w = m[word_of(p)];
    w = (w & ~(kLaneMask << s)) | ((ExpWord{v} & kLaneMask) << s);
  }
  /// Slot s (array unit in address order), for the raw debugging permutation.
  [[nodiscard]] static constexpr Exponent get_slot(const ExpWord* m, std::uint32_t s) {
    return static_cast<Exponent>((m[s / kPerWord] >> (Bits * (s % kPerWord))) & kLaneMask);
  }
  static constexpr void put_slot(ExpWord* m, std::uint32_t s, Exponent v) {
    const unsigned sh = Bits * (s % kPerWord);
    ExpWord& w = m[s / kPerWord];
    w = (w & ~(kLaneMask << sh)) | ((ExpWord{v} & kLaneMask) << sh);
  }
  /// Group g (64-bit word for 16-bit lanes, 32-bit half word for 8-bit lanes) as an integer.
  [[nodiscard]] static constexpr ExpWord group(const ExpWord* m, std::uint32_t g) {
    if constexpr (kGroupBits == 64)
      return m[g];
    else
      return (m[g / 2] >> (kGroupBits * (g % 2))) & kGroupMask;
  }

  /// Per lane: all ones where the lane of a is at least the lane of b (unsigned, full range).
  [[nodiscard]] static constexpr ExpWord ge_mask(ExpWord a, ExpWord b) {
    // Top bit of t: low parts compare a >= b; no borrow crosses lanes since a|top > b&~top.
    const ExpWord t = (a | kHigh) - (b & ~kHigh);
    const ExpWord ge = ((a & ~b) | (~(a ^ b) & t)) & kHigh;
    return (ge - (ge >> (Bits - 1))) | ge;
  }
  [[nodiscard]] static constexpr ExpWord lane_max(ExpWord a, ExpWord b) {
    const ExpWord m = ge_mask(a, b);
    return (a & m) | (b & ~m);
  }
  [[nodiscard]] static constexpr ExpWord lane_min(ExpWord a, ExpWord b) {
    const ExpWord m = ge_mask(a, b);
    return (b & m) | (a & ~m);
  }
};

using Lanes16 = Lanes<16>;
using Lanes8 = Lanes<8>;

// The layouts the family relies on.
static_assert(Lanes16::kHigh == 0x8000800080008000ull);
static_assert(Lanes8::kHigh == 0x8080808080808080ull);
static_assert(Lanes16::word_of(0) == 0 && Lanes16::shift_of(0) == 48);
static_assert(Lanes16::word_of(3) == 0 && Lanes16::shift_of(3) == 0);
static_assert(Lanes16::word_of(4) == 1 && Lanes16::shift_of(4) == 48);
static_assert(Lanes8::word_of(0) == 0 && Lanes8::shift_of(0) == 24);
static_assert(Lanes8::word_of(3) == 0 && Lanes8::shift_of(3) == 0);
static_assert(Lanes8::word_of(4) == 0 && Lanes8::shift_of(4) == 56);
static_assert(Lanes8::word_of(7) == 0 && Lanes8::shift_of(7) == 32);
static_assert(Lanes8::word_of(8) == 1 && Lanes8::shift_of(8) == 24);
static_assert(Lanes16::lane_max(0x0001FFFF00070000ull, 0x0002000100030005ull) ==
              0x0002FFFF00070005ull);
static_assert(Lanes8::lane_min(0x80017F00FF10ull, 0x7F02800001FFull) == 0x7F017F000110ull);

/// Exact sum of the four 16-bit lanes of a word.
[[nodiscard]] constexpr std::uint64_t sum_lanes16(ExpWord x) {
  const ExpWord y = (x & 0x0000FFFF0000FFFFull) + ((x >> 16) & 0x0000FFFF0000FFFFull);
  return (y & 0xFFFFFFFFull) + (y >> 32);
}
/// Exact byte sums of the two 32-bit halves of a word: low half in the low 32 bits of the result,
/// high half in the high 32 bits.
[[nodiscard]] constexpr ExpWord sum_bytes_halves(ExpWord x) {
  const ExpWord y = (x & 0x00FF00FF00FF00FFull) + ((x >> 8) & 0x00FF00FF00FF00FFull);
  return (y & 0x0000FFFF0000FFFFull) + ((y >> 16) & 0x0000FFFF0000FFFFull);
}
static_assert(sum_lanes16(0xFFFFFFFFFFFFFFFFull) == 4 * 65535);
static_assert(sum_bytes_halves(0xFFFFFFFF01020304ull) == (1020ull << 32 | 10));

// Whole-word kernels over `words` 64-bit words; out may alias an input.

inline void words_clear(ExpWord* m, std::uint32_t words) {
  for (std::uint32_t k = 0; k < words; ++k)
    m[k] = 0;
}
[[nodiscard]] inline bool words_zero(const ExpWord* m, std::uint32_t words) {
  ExpWord any = 0;
  for (std::uint32_t k = 0; k < words; ++k)
    any |= m[k];
  return any == 0;
}
inline void words_copy(ExpWord* dst, const ExpWord* src, std::uint32_t words) {
  for (std::uint32_t k = 0; k < words; ++k)
    dst[k] = src[k];
}
[[nodiscard]] inline bool words_equal(const ExpWord* a, const ExpWord* b, std::uint32_t words) {
  for (std::uint32_t k = 0; k < words; ++k)
    if (a[k] != b[k])
      return false;
  return true;
}
inline void words_add(const ExpWord* a, const ExpWord* b, ExpWord* out, std::uint32_t words) {
  for (std::uint32_t k = 0; k < words; ++k)
    out[k] = a[k] + b[k];
}
inline void words_sub(const ExpWord* a, const ExpWord* b, ExpWord* out, std::uint32_t words) {
  for (std::uint32_t k = 0; k < words; ++k)
    out[k] = a[k] - b[k];
}
/// b divides a: no lane of a - b borrows, taken word by word from the last word down.
template <ExpWord High>
[[nodiscard]] inline bool words_divides(const ExpWord* a, const ExpWord* b, std::uint32_t words) {
  for (std::uint32_t k = words; k-- > 0;)
    if (((a[k] - b[k]) & High) != 0)
      return false;
  return true;
}
/// h plus each word's signed remainder modulo kHashModulus, in 32-bit arithmetic, reduced.
[[nodiscard]] inline std::uint32_t words_hash(const ExpWord* m, std::uint32_t words,
                                              std::uint32_t h) {
  std::uint32_t s = h;
  for (std::uint32_t k = words; k-- > 0;)
    s += static_cast<std::uint32_t>(static_cast<std::int64_t>(m[k]) %
                                    static_cast<std::int64_t>(kHashModulus));
  return s % kHashModulus;
}

/// Debugging permutation of raw slots: out := 1 (over `words` words), then slot perm[s] of out
/// := slot s of m for s < n; no degree is recomputed.
template <class L>
inline void slots_permute(ExpWord* out, const ExpWord* m, const std::uint32_t* perm,
                          std::uint32_t n, std::uint32_t words) {
  words_clear(out, words);
  for (std::uint32_t s = 0; s < n; ++s)
    L::put_slot(out, perm[s], L::get_slot(m, s));
}

// Variable-wise algorithms, written once over a type's layout. A layout T provides:
//   using L (the lane codec), kHasDegree, nvars(), words() (64-bit words processed),
//   pos_of(i) (lane of variable i), var_of(p) (variable of lane p) and, with a degree,
//   degree_pos_of(i) (the degree lane of variable i's block).

template <class T> [[nodiscard]] inline Exponent var_get(const ExpWord* m, VarIndex i) {
  return T::L::get(m, T::pos_of(i));
}

/// Stores the low lane bits of e as variable i's exponent and moves the block degree by the
/// difference, modulo the lane width. Unchecked: the callers' values are already in range.
template <class T> inline void var_put(ExpWord* m, Exponent e, VarIndex i) {
  using L = typename T::L;
  const LanePos p = T::pos_of(i);
  if constexpr (T::kHasDegree) {
    const LanePos d = T::degree_pos_of(i);
    L::put(m, d, L::get(m, d) + (e & L::kLaneMask) - L::get(m, p));
  }
  L::put(m, p, e);
}

/// 1 when a is lexicographically greater (x0 most significant), -1 when smaller, else 0.
template <class T> [[nodiscard]] inline int vars_lex_greater(const ExpWord* a, const ExpWord* b) {
  const std::uint32_t n = T::nvars();
  for (VarIndex i = 0; i < n; ++i) {
    const Exponent x = var_get<T>(a, i);
    const Exponent y = var_get<T>(b, i);
    if (x != y)
      return x > y ? 1 : -1;
  }
  return 0;
}

/// No variable below k occurs (k is clamped to n: later variables do not exist).
template <class T> [[nodiscard]] inline int vars_eliminated(const ExpWord* m, std::uint32_t k) {
  const std::uint32_t end = k < T::nvars() ? k : T::nvars();
  for (VarIndex i = 0; i < end; ++i)
    if (var_get<T>(m, i) != 0)
      return 0;
  return 1;
}

/// The exponents do not increase from x0 to x(n-1).
template <class T> [[nodiscard]] inline int vars_sym_orbit(const ExpWord* m) {
  const std::uint32_t n = T::nvars();
  for (VarIndex i = 1; i < n; ++i)
    if (var_get<T>(m, i - 1) < var_get<T>(m, i))
      return 0;
  return 1;
}

/// i + 1 for the first variable with a non-zero exponent (its exponent into e), else all bits.
template <class T>
[[nodiscard]] inline std::uint32_t vars_main(const ExpWord* m, std::uint32_t* e = nullptr) {
  const std::uint32_t n = T::nvars();
  for (VarIndex i = 0; i < n; ++i)
    if (const Exponent x = var_get<T>(m, i); x != 0) {
      if (e != nullptr)
        *e = x;
      return i + 1;
    }
  return ~std::uint32_t{0};
}

/// The variable of a pure power with its exponent into e; -1 (e untouched) otherwise.
template <class T> [[nodiscard]] inline int vars_power(const ExpWord* m, int& e) {
  const std::uint32_t n = T::nvars();
  int found = -1;
  Exponent value = 0;
  for (VarIndex i = 0; i < n; ++i)
    if (const Exponent x = var_get<T>(m, i); x != 0) {
      if (found >= 0)
        return -1;
      found = static_cast<int>(i);
      value = x;
    }
  if (found >= 0)
    e = static_cast<int>(value);
  return found;
}

/// Variable perm[i] receives the old exponent of variable i (old exponents read first); the
/// block degrees follow every store. perm holds n indices below n.
template <class T, std::uint32_t MaxVars>
inline void vars_permute(ExpWord* m, const std::uint32_t* perm) {
  const std::uint32_t n = T::nvars();
  Exponent old[MaxVars];
  for (VarIndex i = 0; i < n; ++i)
    old[i] = var_get<T>(m, i);
  for (VarIndex i = 0; i < n; ++i)
    var_put<T>(m, old[i], perm[i]);
}

/// b divides a once b's exponent of x(n-1) is taken as 0 (b is changed during the call and
/// restored bit for bit).
template <class T, class Divides>
[[nodiscard]] inline int vars_homog_divides(const ExpWord* a, ExpWord* b, Divides divides) {
  const std::uint32_t n = T::nvars();
  if (n == 0)
    return divides(a, b);
  const Exponent last = var_get<T>(b, n - 1);
  var_put<T>(b, 0, n - 1);
  const int r = divides(a, b);
  var_put<T>(b, last, n - 1);
  return r;
}

/// The pure-power test by words over the groups [first, end) of one block whose first group
/// leads with a degree lane: -1 unless exactly one lane of the block besides the degree is
/// non-zero; then that lane's value into e and its variable.
template <class T>
[[nodiscard]] inline int block_power(const ExpWord* m, std::uint32_t first, std::uint32_t end,
                                     int& e) {
  using L = typename T::L;
  std::uint32_t nonzero = 0;
  std::uint32_t last = 0;
  for (std::uint32_t g = first + 1; g < end; ++g)
    if (L::group(m, g) != 0) {
      if (++nonzero == 2)
        return -1;
      last = g;
    }
  // The first group without its degree lane: its three low lanes.
  const ExpWord v = L::group(m, first) & (L::kGroupMask >> L::kBits);
  std::uint32_t group = first;
  ExpWord w = v;
  if (nonzero == 1) {
    if (v != 0)
      return -1;
    group = last;
    w = L::group(m, last);
  }
  int lane = -1;
  for (unsigned q = 0; q < 4; ++q)
    if (((w >> (L::kBits * (3 - q))) & L::kLaneMask) != 0) {
      if (lane >= 0)
        return -1;
      lane = static_cast<int>(q);
    }
  if (lane < 0)
    return -1;
  const LanePos p = 4 * group + static_cast<LanePos>(lane);
  e = static_cast<int>(L::get(m, p));
  return static_cast<int>(T::var_of(p));
}

} // namespace qov::wz
