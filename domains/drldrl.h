// DRLDRL: exponent vector of the prime-field family. 8-bit exponents four to a 32-bit word in two
// word-aligned blocks led by their degree bytes: x0..x(b1-1) in words 0..B1-1 (x(b1-1) next to
// the degree), x(b1)..x(n-1) from word B1 (x(n-1) next to it); N words, N even. The kernels run
// over N/2 64-bit words (32-bit word 2k is the low half of word k), exact while every exponent
// and block degree stays below 2^7, which ranger_DRLDRL enforces.
#pragma once

#include "domains/exponent_core.h"

#include <cstdint>

// Domain state (one set for the type).
extern std::uint32_t internal_nb_var_DRLDRL;          // n
extern std::uint32_t export_nb_var_DRLDRL;            // copy of n
extern std::uint32_t nb_variables_DRLDRL;             // copy of n
extern std::uint32_t internal_nb_var_block1_DRLDRL;   // b1
extern std::uint32_t internal_nb_block_block1_DRLDRL; // B1 = b1/4 + 1
extern std::uint32_t internal_nb_block_DRLDRL;        // N, 32-bit words of a monomial (even)
extern std::uint32_t internal_nb_dbl_block_DRLDRL;    // N/2, 64-bit words the kernels process
extern std::uint32_t extra_nb_vars_DRLDRL;
extern std::uint32_t extra_nb_end_vars_DRLDRL;
extern char* Liste_variables_DRLDRL[2000];

namespace qov::wz {

/// Largest 32-bit word count a monomial may have (the family's frame buffers).
inline constexpr std::uint32_t kMaxWords32DRLDRL = 258;
inline constexpr Exponent kLimitDRLDRL = Exponent{1} << 7;

struct DrlLayout {
  using L = Lanes8;
  static constexpr bool kHasDegree = true;
  [[nodiscard]] static std::uint32_t nvars() { return internal_nb_var_DRLDRL; }
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_DRLDRL; }
  [[nodiscard]] static LanePos second_start() { return 4 * internal_nb_block_block1_DRLDRL; }
  [[nodiscard]] static LanePos pos_of(VarIndex i) {
    return i < internal_nb_var_block1_DRLDRL ? internal_nb_var_block1_DRLDRL - i
                                             : second_start() + internal_nb_var_DRLDRL - i;
  }
  [[nodiscard]] static VarIndex var_of(LanePos p) {
    return p < second_start() ? internal_nb_var_block1_DRLDRL - p
                              : second_start() + internal_nb_var_DRLDRL - p;
  }
  [[nodiscard]] static LanePos degree_pos_of(VarIndex i) {
    return i < internal_nb_var_block1_DRLDRL ? 0 : second_start();
  }
};

/// Of 64-bit word k, the bits that belong to the first block (32-bit words below B1).
[[nodiscard]] inline ExpWord first_block_mask_DRLDRL(std::uint32_t k) {
  const std::uint32_t b = internal_nb_block_block1_DRLDRL;
  return 2 * k + 2 <= b ? ~ExpWord{0} : 2 * k + 1 == b ? ExpWord{0xFFFFFFFFu} : ExpWord{0};
}

/// 32-bit word j of a monomial whose 64-bit words read(k) answers.
template <class Read>
[[nodiscard]] inline std::uint32_t group_read_DRLDRL(Read& read, std::uint32_t j) {
  return static_cast<std::uint32_t>(read(j / 2) >> (32 * (j % 2)));
}

/// One block of the term order, b's words as read(k) answers them: the larger degree byte (the
/// top byte of group `first`) first, then the groups [first, end) as signed 32-bit integers, the
/// smaller first.
template <class Read>
[[nodiscard]] inline int block_compare_read_DRLDRL(const ExpWord* a, Read& read,
                                                   std::uint32_t first, std::uint32_t end) {
  const std::uint32_t ga = static_cast<std::uint32_t>(Lanes8::group(a, first));
  const std::uint32_t gb = group_read_DRLDRL(read, first);
  if ((ga >> 24) != (gb >> 24))
    return (ga >> 24) > (gb >> 24) ? -1 : 1;
  if (ga != gb)
    return static_cast<std::int32_t>(ga) < static_cast<std::int32_t>(gb) ? -1 : 1;
  for (std::uint32_t j = first + 1; j < end; ++j) {
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(Lanes8::group(a, j)));
    const auto y = static_cast<std::int32_t>(group_read_DRLDRL(read, j));
    if (x != y)
      return x < y ? -1 : 1;
  }
  return 0;
}

/// Term order over b's words as read(k) answers them (b's own words, or a product formed word by
/// word and never stored): -1 when a comes first, 1 when b does, 0 when equal; the first block
/// decides before the second.
template <class Read>
[[nodiscard]] inline int term_compare_read_DRLDRL(const ExpWord* a, Read read) {
  const std::uint32_t n32 = internal_nb_block_DRLDRL;
  if (n32 == 0)
    return 0;
  const std::uint32_t b1 = internal_nb_block_block1_DRLDRL;
  if (const int r = block_compare_read_DRLDRL(a, read, 0, b1); r != 0)
    return r;
  return block_compare_read_DRLDRL(a, read, b1, n32);
}
[[nodiscard]] inline int term_compare_DRLDRL(const ExpWord* a, const ExpWord* b) {
  return term_compare_read_DRLDRL(a, [b](std::uint32_t k) { return b[k]; });
}
/// a against the product e·m: the words summed during the comparison (no byte carries, every
/// exponent and block degree of the product being below 2^7).
[[nodiscard]] inline int term_compare_product_DRLDRL(const ExpWord* a, const ExpWord* e,
                                                     const ExpWord* m) {
  return term_compare_read_DRLDRL(a, [e, m](std::uint32_t k) { return e[k] + m[k]; });
}

/// lcm or gcd byte by byte, then each degree byte as the sum of its block's other bytes; answers
/// the first block's sum exactly (not reduced).
template <bool Max>
inline std::uint64_t lanes_extreme_DRLDRL(const ExpWord* a, const ExpWord* b, ExpWord* out) {
  const std::uint32_t w = internal_nb_dbl_block_DRLDRL;
  if (w == 0)
    return 0;
  const std::uint32_t b1 = internal_nb_block_block1_DRLDRL;
  // Degree bytes: the top byte of 32-bit words 0 and B1.
  constexpr ExpWord kDegree1 = ExpWord{0xFF} << 24;
  const std::uint32_t word2 = b1 / 2;
  const ExpWord degree2 = ExpWord{0xFF} << (24 + 32 * (b1 % 2));
  std::uint64_t sum1 = 0;
  std::uint64_t sum2 = 0;
  for (std::uint32_t k = 0; k < w; ++k) {
    ExpWord x = Max ? Lanes8::lane_max(a[k], b[k]) : Lanes8::lane_min(a[k], b[k]);
    if (k == 0)
      x &= ~kDegree1;
    if (k == word2)
      x &= ~degree2;
    out[k] = x;
    const ExpWord halves = sum_bytes_halves(x);
    (2 * k < b1 ? sum1 : sum2) += halves & 0xFFFFFFFFu;
    (2 * k + 1 < b1 ? sum1 : sum2) += halves >> 32;
  }
  out[0] |= (sum1 & 0xFF) << 24;
  out[word2] |= (sum2 & 0xFF) << (24 + 32 * (b1 % 2));
  return sum1;
}

} // namespace qov::wz

// Domain.
/// Sets n and the first-block length b1 (x is not used). A b1 of 0 takes the decimal value of
/// WZBLOCK; without a first block, two or more variables are a fatal error, as are a negative or
/// non-numeric WZBLOCK and a domain of more than kMaxWords32DRLDRL words. n = 0 keeps b1 and B1.
void set_nb_var_DRLDRL(std::uint32_t n, std::uint32_t b1, std::uint32_t x);
/// First call only: four variables, a first block of one, the name slots cleared.
void init_DRLDRL();
[[nodiscard]] std::uint32_t Nombre_variables_DRLDRL();
[[nodiscard]] std::uint32_t nb_first_block_DRLDRL();
/// n - b1, 0 when the first block is at least n long.
[[nodiscard]] std::uint32_t nb_second_block_DRLDRL();
/// Size of the raw memory form: n bytes.
[[nodiscard]] std::uint32_t size_memory_buf_DRLDRL();

// Per-variable access.
/// Variable i's exponent := e, its block's degree byte following; fatal when e or that degree
/// is not below 2^7.
void ranger_DRLDRL(qov::wz::ExpWord* m, std::uint32_t e, std::uint32_t i);
[[nodiscard]] inline std::uint32_t extraire_DRLDRL(const qov::wz::ExpWord* m, std::uint32_t i) {
  return qov::wz::var_get<qov::wz::DrlLayout>(m, i);
}
/// The sum of the two degree bytes.
[[nodiscard]] inline std::uint32_t totalDegree_DRLDRL(const qov::wz::ExpWord* m) {
  using L = qov::wz::Lanes8;
  return L::get(m, 0) + L::get(m, qov::wz::DrlLayout::second_start());
}

// Whole-word operations over N/2 64-bit words; out may be an input.
inline void set_null_DRLDRL(qov::wz::ExpWord* m) {
  qov::wz::words_clear(m, internal_nb_dbl_block_DRLDRL);
}
[[nodiscard]] inline int null_DRLDRL(const qov::wz::ExpWord* m) {
  return qov::wz::words_zero(m, internal_nb_dbl_block_DRLDRL) ? 1 : 0;
}
inline void copy_DRLDRL(qov::wz::ExpWord* dst, const qov::wz::ExpWord* src) {
  qov::wz::words_copy(dst, src, internal_nb_dbl_block_DRLDRL);
}
[[nodiscard]] inline int eq_DRLDRL(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return qov::wz::words_equal(a, b, internal_nb_dbl_block_DRLDRL) ? 1 : 0;
}
inline qov::wz::ExpWord* add_DRLDRL(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                    qov::wz::ExpWord* out) {
  qov::wz::words_add(a, b, out, internal_nb_dbl_block_DRLDRL);
  return out;
}
inline qov::wz::ExpWord* sub_DRLDRL(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                    qov::wz::ExpWord* out) {
  qov::wz::words_sub(a, b, out, internal_nb_dbl_block_DRLDRL);
  return out;
}
[[nodiscard]] inline int is_sub_DRLDRL(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return qov::wz::words_divides<qov::wz::Lanes8::kHigh>(a, b, internal_nb_dbl_block_DRLDRL) ? 1 : 0;
}
[[nodiscard]] inline std::uint32_t Hash_DRLDRL(const qov::wz::ExpWord* m, std::uint32_t h) {
  return qov::wz::words_hash(m, internal_nb_dbl_block_DRLDRL, h);
}

// Byte-wise operations.
inline qov::wz::ExpWord* zsup_DRLDRL(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                     qov::wz::ExpWord* out) {
  (void)qov::wz::lanes_extreme_DRLDRL<true>(a, b, out);
  return out;
}
inline qov::wz::ExpWord* zinf_DRLDRL(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                     qov::wz::ExpWord* out) {
  (void)qov::wz::lanes_extreme_DRLDRL<false>(a, b, out);
  return out;
}
/// zsup_DRLDRL that warns once per process when the first block's degree exceeds 255.
qov::wz::ExpWord* zsup_verif_DRLDRL(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                    qov::wz::ExpWord* out);

// Variable-wise operations (x0..x(n-1) across both blocks).
[[nodiscard]] inline int lex_greater_DRLDRL(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return qov::wz::vars_lex_greater<qov::wz::DrlLayout>(a, b);
}
[[nodiscard]] inline int greater2_DRLDRL(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return lex_greater_DRLDRL(b, a);
}
[[nodiscard]] inline int is_eliminated_DRLDRL(const qov::wz::ExpWord* m, std::uint32_t k) {
  return qov::wz::vars_eliminated<qov::wz::DrlLayout>(m, k);
}
[[nodiscard]] inline int is_sym_orbit_DRLDRL(const qov::wz::ExpWord* m) {
  return qov::wz::vars_sym_orbit<qov::wz::DrlLayout>(m);
}
[[nodiscard]] inline std::uint32_t mainVariable_DRLDRL(const qov::wz::ExpWord* m) {
  return qov::wz::vars_main<qov::wz::DrlLayout>(m);
}
[[nodiscard]] inline int slow_is_power_DRLDRL(const qov::wz::ExpWord* m, int& e) {
  return qov::wz::vars_power<qov::wz::DrlLayout>(m, e);
}
/// 1 when b with its exponent of x(n-1) taken as 0 divides a; b is changed during the call.
[[nodiscard]] inline int is_homog_sub_DRLDRL(const qov::wz::ExpWord* a, qov::wz::ExpWord* b) {
  return qov::wz::vars_homog_divides<qov::wz::DrlLayout>(a, b, is_sub_DRLDRL);
}
void permut_DRLDRL(qov::wz::ExpWord* m, const std::uint32_t* perm);

// Block operations.
[[nodiscard]] inline int is_eliminated_DRLDRL(const qov::wz::ExpWord* m) {
  return is_eliminated_DRLDRL(m, internal_nb_var_block1_DRLDRL);
}
/// dst := the first-block part of src; dst may be src.
inline void extract_block1_DRLDRL(qov::wz::ExpWord* dst, const qov::wz::ExpWord* src) {
  for (std::uint32_t k = 0; k < internal_nb_dbl_block_DRLDRL; ++k)
    dst[k] = src[k] & qov::wz::first_block_mask_DRLDRL(k);
}
/// dst := the second-block part of src; dst may be src.
inline void extract_block2_DRLDRL(qov::wz::ExpWord* dst, const qov::wz::ExpWord* src) {
  for (std::uint32_t k = 0; k < internal_nb_dbl_block_DRLDRL; ++k)
    dst[k] = src[k] & ~qov::wz::first_block_mask_DRLDRL(k);
}
/// p1 := the first-block part of m, p2 := its second-block part (either may be m).
inline void mainDegree_DRLDRL(qov::wz::ExpWord* p1, qov::wz::ExpWord* p2,
                              const qov::wz::ExpWord* m) {
  for (std::uint32_t k = 0; k < internal_nb_dbl_block_DRLDRL; ++k) {
    const qov::wz::ExpWord x = m[k];
    const qov::wz::ExpWord keep = qov::wz::first_block_mask_DRLDRL(k);
    p1[k] = x & keep;
    p2[k] = x & ~keep;
  }
}
/// 1 when the first-block part of b divides a.
[[nodiscard]] inline int is_block1_sub_DRLDRL(const qov::wz::ExpWord* a,
                                              const qov::wz::ExpWord* b) {
  for (std::uint32_t k = internal_nb_dbl_block_DRLDRL; k-- > 0;)
    if (((a[k] - (b[k] & qov::wz::first_block_mask_DRLDRL(k))) & qov::wz::Lanes8::kHigh) != 0)
      return 0;
  return 1;
}
/// The pure-power test by words: the variable of a pure power (its exponent into e), else -1.
[[nodiscard]] inline int is_power_DRLDRL(const qov::wz::ExpWord* m, int& e) {
  using L = qov::wz::Lanes8;
  const std::uint32_t n32 = internal_nb_block_DRLDRL;
  const std::uint32_t b1 = internal_nb_block_block1_DRLDRL;
  if (n32 == 0)
    return -1;
  if (L::group(m, 0) != 0)
    return L::group(m, b1) != 0 ? -1 : qov::wz::block_power<qov::wz::DrlLayout>(m, 0, b1, e);
  if (L::group(m, b1) == 0)
    return -1;
  return qov::wz::block_power<qov::wz::DrlLayout>(m, b1, n32, e);
}

// Not provided by this type: each ends the process through Fatal.
[[noreturn]] void permut_fast_DRLDRL(qov::wz::ExpWord* out, const qov::wz::ExpWord* m,
                                     const std::uint32_t* perm);
[[noreturn]] void mirror_DRLDRL(qov::wz::ExpWord* m);
[[noreturn]] void mainVariable_DRLDRL(const qov::wz::ExpWord* m, std::uint32_t& d);
