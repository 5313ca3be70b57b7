// BigDexp: exponent vector of the integer build's degree-reverse-lexicographic family. W = n/4 + 1
// 64-bit words (none when n = 0) of 16-bit lanes; position 0 (top lane of word 0) holds the total
// degree, variable i sits at position n - i, the rest is zero padding. Product, quotient,
// divisibility, equality, hash and the term order work on whole words; they are exact while every
// lane stays below 2^15, which ranger_BigDexp enforces where exponents enter.
#pragma once

#include "domains/exponent_core.h"

#include <cstdint>

// Domain state (one set for the type). Callers size their term nodes from the word count.
extern std::uint32_t internal_nb_var_BigDexp;       // n
extern std::uint32_t export_nb_var_BigDexp;         // copy of n
extern std::uint32_t nb_variables_BigDexp;          // copy of n, read by the raw import/export
extern std::uint32_t internal_nb_block_BigDexp;     // W
extern std::uint32_t internal_nb_dbl_block_BigDexp; // words processed by the kernels (= W)
extern std::uint32_t extra_nb_vars_BigDexp;         // variables the front end adds in front
extern std::uint32_t extra_nb_end_vars_BigDexp;     // variables the front end adds behind
extern char* Liste_variables_BigDexp[2000];         // variable names, null for no name

namespace qov::wz {

/// Largest word count a monomial may have: the frame buffers of the family hold 257 words.
inline constexpr std::uint32_t kMaxWordsBigDexp = 257;
/// Every exponent and the degree stay below this bound.
inline constexpr Exponent kLimitBigDexp = Exponent{1} << 15;

/// The lane layout of BigDexp for the generic algorithms.
struct DexpLayout {
  using L = Lanes16;
  static constexpr bool kHasDegree = true;
  [[nodiscard]] static std::uint32_t nvars() { return internal_nb_var_BigDexp; }
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_BigDexp; }
  [[nodiscard]] static LanePos pos_of(VarIndex i) { return internal_nb_var_BigDexp - i; }
  [[nodiscard]] static VarIndex var_of(LanePos p) { return internal_nb_var_BigDexp - p; }
  [[nodiscard]] static LanePos degree_pos_of(VarIndex) { return 0; }
};

/// The degree lane (read directly by the families).
[[nodiscard]] inline Exponent degree_BigDexp(const ExpWord* m) {
  return static_cast<Exponent>(m[0] >> 48);
}

/// Term order over b's words as read(k) answers them (b's own words, or a product formed word by
/// word and never stored): -1 when a comes first (greater), 1 when b does, 0 when equal. Larger
/// degree first, then the words as signed integers, smaller first.
template <class Read>
[[nodiscard]] inline int term_compare_read_BigDexp(const ExpWord* a, Read read) {
  const std::uint32_t w = internal_nb_dbl_block_BigDexp;
  if (w == 0)
    return 0;
  const ExpWord b0 = read(0);
  const ExpWord da = a[0] >> 48;
  const ExpWord db = b0 >> 48;
  if (da != db)
    return da > db ? -1 : 1;
  if (a[0] != b0)
    return static_cast<std::int64_t>(a[0]) < static_cast<std::int64_t>(b0) ? -1 : 1;
  for (std::uint32_t k = 1; k < w; ++k)
    if (const ExpWord bk = read(k); a[k] != bk)
      return static_cast<std::int64_t>(a[k]) < static_cast<std::int64_t>(bk) ? -1 : 1;
  return 0;
}
[[nodiscard]] inline int term_compare_BigDexp(const ExpWord* a, const ExpWord* b) {
  return term_compare_read_BigDexp(a, [b](std::uint32_t k) { return b[k]; });
}
/// a against the product e·m (the words summed during the comparison).
[[nodiscard]] inline int term_compare_product_BigDexp(const ExpWord* a, const ExpWord* e,
                                                      const ExpWord* m) {
  return term_compare_read_BigDexp(a, [e, m](std::uint32_t k) { return e[k] + m[k]; });
}

/// lcm or gcd lane by lane, then the degree lane as the sum of the others; answers that sum
/// exactly (not reduced).
template <bool Max>
inline std::uint64_t lanes_extreme_BigDexp(const ExpWord* a, const ExpWord* b, ExpWord* out) {
  const std::uint32_t w = internal_nb_dbl_block_BigDexp;
  if (w == 0)
    return 0;
  constexpr ExpWord kDegree = Lanes16::kLaneMask << 48;
  std::uint64_t sum = 0;
  for (std::uint32_t k = 0; k < w; ++k) {
    const ExpWord x = Max ? Lanes16::lane_max(a[k], b[k]) : Lanes16::lane_min(a[k], b[k]);
    out[k] = x;
    sum += sum_lanes16(k == 0 ? x & ~kDegree : x);
  }
  out[0] = (out[0] & ~kDegree) | ((sum & Lanes16::kLaneMask) << 48);
  return sum;
}

} // namespace qov::wz

// Domain.
/// Sets n (b1 and x are not used): W = n/4 + 1, 0 when n = 0. Monomials made before become
/// meaningless. A domain wider than kMaxWordsBigDexp words is a fatal error.
void set_nb_var_BigDexp(std::uint32_t n, std::uint32_t b1, std::uint32_t x);
[[nodiscard]] std::uint32_t Nombre_variables_BigDexp();
/// First call only: four variables, and the name slots from extra_nb_vars_BigDexp on cleared.
void init_BigDexp();
[[nodiscard]] std::uint32_t nb_first_block_BigDexp();
[[nodiscard]] std::uint32_t nb_second_block_BigDexp();

// Per-variable access.
/// Variable i's exponent := e, the degree lane following. Fatal when e or the resulting degree
/// is not below 2^15.
void ranger_BigDexp(qov::wz::ExpWord* m, std::uint32_t e, std::uint32_t i);
[[nodiscard]] inline std::uint32_t extraire_BigDexp(const qov::wz::ExpWord* m, std::uint32_t i) {
  return qov::wz::var_get<qov::wz::DexpLayout>(m, i);
}

// Whole-word operations over W words; out may be an input.
inline void set_null_BigDexp(qov::wz::ExpWord* m) {
  qov::wz::words_clear(m, internal_nb_dbl_block_BigDexp);
}
[[nodiscard]] inline int null_BigDexp(const qov::wz::ExpWord* m) {
  return qov::wz::words_zero(m, internal_nb_dbl_block_BigDexp) ? 1 : 0;
}
inline void copy_BigDexp(qov::wz::ExpWord* dst, const qov::wz::ExpWord* src) {
  qov::wz::words_copy(dst, src, internal_nb_dbl_block_BigDexp);
}
[[nodiscard]] inline int eq_BigDexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return qov::wz::words_equal(a, b, internal_nb_dbl_block_BigDexp) ? 1 : 0;
}
/// out := a·b (the degree lane adds along); answers out.
inline qov::wz::ExpWord* add_BigDexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                     qov::wz::ExpWord* out) {
  qov::wz::words_add(a, b, out, internal_nb_dbl_block_BigDexp);
  return out;
}
/// out := a/b, b dividing a; answers out.
inline qov::wz::ExpWord* sub_BigDexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                     qov::wz::ExpWord* out) {
  qov::wz::words_sub(a, b, out, internal_nb_dbl_block_BigDexp);
  return out;
}
/// 1 when b divides a.
[[nodiscard]] inline int is_sub_BigDexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return qov::wz::words_divides<qov::wz::Lanes16::kHigh>(a, b, internal_nb_dbl_block_BigDexp) ? 1
                                                                                              : 0;
}
[[nodiscard]] inline std::uint32_t Hash_BigDexp(const qov::wz::ExpWord* m, std::uint32_t h) {
  return qov::wz::words_hash(m, internal_nb_dbl_block_BigDexp, h);
}

// Lane-wise and variable-wise operations.
/// out := lcm(a, b); answers out.
inline qov::wz::ExpWord* zsup_BigDexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                      qov::wz::ExpWord* out) {
  (void)qov::wz::lanes_extreme_BigDexp<true>(a, b, out);
  return out;
}
/// out := gcd(a, b); answers out.
inline qov::wz::ExpWord* zinf_BigDexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                      qov::wz::ExpWord* out) {
  (void)qov::wz::lanes_extreme_BigDexp<false>(a, b, out);
  return out;
}
/// zsup_BigDexp that warns once per process when the degree does not fit its lane.
qov::wz::ExpWord* zsup_verif_BigDexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                     qov::wz::ExpWord* out);
/// 1 when b with its exponent of x(n-1) taken as 0 divides a; b is changed during the call.
[[nodiscard]] inline int is_homog_sub_BigDexp(const qov::wz::ExpWord* a, qov::wz::ExpWord* b) {
  return qov::wz::vars_homog_divides<qov::wz::DexpLayout>(a, b, is_sub_BigDexp);
}
/// 1 when a is lexicographically greater (x0 first), -1 when smaller, 0 when equal.
[[nodiscard]] inline int lex_greater_BigDexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return qov::wz::vars_lex_greater<qov::wz::DexpLayout>(a, b);
}
[[nodiscard]] inline int greater2_BigDexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return lex_greater_BigDexp(b, a);
}
[[nodiscard]] inline int is_eliminated_BigDexp(const qov::wz::ExpWord* m, std::uint32_t k) {
  return qov::wz::vars_eliminated<qov::wz::DexpLayout>(m, k);
}
[[nodiscard]] inline int is_sym_orbit_BigDexp(const qov::wz::ExpWord* m) {
  return qov::wz::vars_sym_orbit<qov::wz::DexpLayout>(m);
}
/// i + 1 for the first variable with a non-zero exponent; all bits set for the monomial 1.
[[nodiscard]] inline std::uint32_t mainVariable_BigDexp(const qov::wz::ExpWord* m) {
  return qov::wz::vars_main<qov::wz::DexpLayout>(m);
}
[[nodiscard]] inline int slow_is_power_BigDexp(const qov::wz::ExpWord* m, int& e) {
  return qov::wz::vars_power<qov::wz::DexpLayout>(m, e);
}
/// The pure-power test by words: the variable of a pure power (its exponent into e), else -1.
[[nodiscard]] inline int is_power_BigDexp(const qov::wz::ExpWord* m, int& e) {
  const std::uint32_t w = internal_nb_dbl_block_BigDexp;
  if (w == 0 || m[0] == 0)
    return -1;
  return qov::wz::block_power<qov::wz::DexpLayout>(m, 0, w, e);
}
/// Variable perm[i] receives the old exponent of variable i; the degree lane stays the sum.
void permut_BigDexp(qov::wz::ExpWord* m, const std::uint32_t* perm);
/// Debugging form: out := 1, then slot perm[s] of out := slot s of m for s < n (no degree).
void permut_fast_BigDexp(qov::wz::ExpWord* out, const qov::wz::ExpWord* m,
                         const std::uint32_t* perm);

// Block interface in its one-block form.
[[nodiscard]] inline int is_block1_sub_BigDexp(const qov::wz::ExpWord* a,
                                               const qov::wz::ExpWord* b) {
  return is_sub_BigDexp(a, b);
}
inline void extract_block1_BigDexp(qov::wz::ExpWord* dst, const qov::wz::ExpWord* src) {
  copy_BigDexp(dst, src);
}
inline void extract_block2_BigDexp(qov::wz::ExpWord* dst, const qov::wz::ExpWord*) {
  set_null_BigDexp(dst);
}
[[nodiscard]] inline int is_eliminated_BigDexp(const qov::wz::ExpWord*) {
  return 1;
}

// Not provided by this type: each ends the process through Fatal.
[[noreturn]] void mainVariable_BigDexp(const qov::wz::ExpWord* m, std::uint32_t& d);
[[noreturn]] void mirror_BigDexp(qov::wz::ExpWord* m);
[[noreturn]] void mainDegree_BigDexp(qov::wz::ExpWord* p1, qov::wz::ExpWord* p2,
                                     const qov::wz::ExpWord* m);
