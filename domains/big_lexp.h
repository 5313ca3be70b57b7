// BigLexp: exponent vector of the integer build's lexicographic family. W = ceil(n/4) 64-bit
// words of 16-bit lanes; variable i sits at position i (x0 in the top lane of word 0), no degree
// lane, the rest zero padding. The term order is the words read as signed integers, larger first;
// exact while every exponent stays below 2^15, which ranger_BigLexp enforces.
#pragma once

#include "domains/exponent_core.h"

#include <cstdint>

// Domain state (one set for the type).
extern std::uint32_t internal_nb_var_BigLexp;       // n
extern std::uint32_t export_nb_var_BigLexp;         // copy of n
extern std::uint32_t nb_variables_BigLexp;          // copy of n
extern std::uint32_t internal_nb_block_BigLexp;     // W
extern std::uint32_t internal_nb_dbl_block_BigLexp; // words processed by the kernels (= W)
extern std::uint32_t extra_nb_vars_BigLexp;
extern std::uint32_t extra_nb_end_vars_BigLexp;
extern char* Liste_variables_BigLexp[2000];

namespace qov::wz {

inline constexpr std::uint32_t kMaxWordsBigLexp = 257;
inline constexpr Exponent kLimitBigLexp = Exponent{1} << 15;

struct LexpLayout {
  using L = Lanes16;
  static constexpr bool kHasDegree = false;
  [[nodiscard]] static std::uint32_t nvars() { return internal_nb_var_BigLexp; }
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_BigLexp; }
  [[nodiscard]] static LanePos pos_of(VarIndex i) { return i; }
  [[nodiscard]] static VarIndex var_of(LanePos p) { return p; }
};

/// Term order over b's words as read(k) answers them: -1 when a comes first (its first differing
/// word is the larger, signed), 1 when b does, 0 when equal.
template <class Read>
[[nodiscard]] inline int term_compare_read_BigLexp(const ExpWord* a, Read read) {
  const std::uint32_t w = internal_nb_dbl_block_BigLexp;
  for (std::uint32_t k = 0; k < w; ++k)
    if (const ExpWord bk = read(k); a[k] != bk)
      return static_cast<std::int64_t>(a[k]) > static_cast<std::int64_t>(bk) ? -1 : 1;
  return 0;
}
[[nodiscard]] inline int term_compare_BigLexp(const ExpWord* a, const ExpWord* b) {
  return term_compare_read_BigLexp(a, [b](std::uint32_t k) { return b[k]; });
}
/// a against the product e·m (the words summed during the comparison).
[[nodiscard]] inline int term_compare_product_BigLexp(const ExpWord* a, const ExpWord* e,
                                                      const ExpWord* m) {
  return term_compare_read_BigLexp(a, [e, m](std::uint32_t k) { return e[k] + m[k]; });
}

} // namespace qov::wz

// Domain.
/// Sets n (b1 and x are not used): W = (n - 1)/4 + 1, 0 when n = 0. Fatal beyond
/// kMaxWordsBigLexp words.
void set_nb_var_BigLexp(std::uint32_t n, std::uint32_t b1, std::uint32_t x);
[[nodiscard]] std::uint32_t Nombre_variables_BigLexp();
void init_BigLexp();
[[nodiscard]] std::uint32_t nb_first_block_BigLexp();
[[nodiscard]] std::uint32_t nb_second_block_BigLexp();
/// Size of the raw memory form: 2n bytes.
[[nodiscard]] std::uint32_t size_memory_buf_BigLexp();

// Per-variable access.
/// Variable i's exponent := e; fatal when e is not below 2^15.
void ranger_BigLexp(qov::wz::ExpWord* m, std::uint32_t e, std::uint32_t i);
[[nodiscard]] inline std::uint32_t extraire_BigLexp(const qov::wz::ExpWord* m, std::uint32_t i) {
  return qov::wz::var_get<qov::wz::LexpLayout>(m, i);
}
/// The sum of all lanes, not reduced.
[[nodiscard]] inline std::uint32_t totalDegree_BigLexp(const qov::wz::ExpWord* m) {
  std::uint64_t sum = 0;
  for (std::uint32_t k = 0; k < internal_nb_dbl_block_BigLexp; ++k)
    sum += qov::wz::sum_lanes16(m[k]);
  return static_cast<std::uint32_t>(sum);
}

// Whole-word operations over W words; out may be an input.
inline void set_null_BigLexp(qov::wz::ExpWord* m) {
  qov::wz::words_clear(m, internal_nb_dbl_block_BigLexp);
}
[[nodiscard]] inline int null_BigLexp(const qov::wz::ExpWord* m) {
  return qov::wz::words_zero(m, internal_nb_dbl_block_BigLexp) ? 1 : 0;
}
inline void copy_BigLexp(qov::wz::ExpWord* dst, const qov::wz::ExpWord* src) {
  qov::wz::words_copy(dst, src, internal_nb_dbl_block_BigLexp);
}
[[nodiscard]] inline int eq_BigLexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return qov::wz::words_equal(a, b, internal_nb_dbl_block_BigLexp) ? 1 : 0;
}
inline qov::wz::ExpWord* add_BigLexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                     qov::wz::ExpWord* out) {
  qov::wz::words_add(a, b, out, internal_nb_dbl_block_BigLexp);
  return out;
}
inline qov::wz::ExpWord* sub_BigLexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                     qov::wz::ExpWord* out) {
  qov::wz::words_sub(a, b, out, internal_nb_dbl_block_BigLexp);
  return out;
}
[[nodiscard]] inline int is_sub_BigLexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return qov::wz::words_divides<qov::wz::Lanes16::kHigh>(a, b, internal_nb_dbl_block_BigLexp) ? 1
                                                                                              : 0;
}
[[nodiscard]] inline std::uint32_t Hash_BigLexp(const qov::wz::ExpWord* m, std::uint32_t h) {
  return qov::wz::words_hash(m, internal_nb_dbl_block_BigLexp, h);
}

// Lane-wise and variable-wise operations.
inline qov::wz::ExpWord* zsup_BigLexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                      qov::wz::ExpWord* out) {
  for (std::uint32_t k = 0; k < internal_nb_dbl_block_BigLexp; ++k)
    out[k] = qov::wz::Lanes16::lane_max(a[k], b[k]);
  return out;
}
inline qov::wz::ExpWord* zinf_BigLexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                      qov::wz::ExpWord* out) {
  for (std::uint32_t k = 0; k < internal_nb_dbl_block_BigLexp; ++k)
    out[k] = qov::wz::Lanes16::lane_min(a[k], b[k]);
  return out;
}
/// The same as zsup_BigLexp: there is no degree to check.
inline qov::wz::ExpWord* zsup_verif_BigLexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b,
                                            qov::wz::ExpWord* out) {
  return zsup_BigLexp(a, b, out);
}
[[nodiscard]] inline int is_homog_sub_BigLexp(const qov::wz::ExpWord* a, qov::wz::ExpWord* b) {
  return qov::wz::vars_homog_divides<qov::wz::LexpLayout>(a, b, is_sub_BigLexp);
}
/// 1 when a is lexicographically greater, by words (exact within the limits).
[[nodiscard]] inline int lex_greater_BigLexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return -qov::wz::term_compare_BigLexp(a, b);
}
/// 1 when b is lexicographically greater, variable by variable.
[[nodiscard]] inline int greater2_BigLexp(const qov::wz::ExpWord* a, const qov::wz::ExpWord* b) {
  return qov::wz::vars_lex_greater<qov::wz::LexpLayout>(b, a);
}
[[nodiscard]] inline int is_eliminated_BigLexp(const qov::wz::ExpWord* m, std::uint32_t k) {
  return qov::wz::vars_eliminated<qov::wz::LexpLayout>(m, k);
}
[[nodiscard]] inline int is_sym_orbit_BigLexp(const qov::wz::ExpWord* m) {
  return qov::wz::vars_sym_orbit<qov::wz::LexpLayout>(m);
}
[[nodiscard]] inline std::uint32_t mainVariable_BigLexp(const qov::wz::ExpWord* m) {
  return qov::wz::vars_main<qov::wz::LexpLayout>(m);
}
/// As mainVariable_BigLexp(m), the variable's exponent into e (e untouched for the monomial 1).
[[nodiscard]] inline std::uint32_t mainVariable_BigLexp(const qov::wz::ExpWord* m,
                                                        std::uint32_t& e) {
  return qov::wz::vars_main<qov::wz::LexpLayout>(m, &e);
}
[[nodiscard]] inline int slow_is_power_BigLexp(const qov::wz::ExpWord* m, int& e) {
  return qov::wz::vars_power<qov::wz::LexpLayout>(m, e);
}
void permut_BigLexp(qov::wz::ExpWord* m, const std::uint32_t* perm);
void permut_fast_BigLexp(qov::wz::ExpWord* out, const qov::wz::ExpWord* m,
                         const std::uint32_t* perm);

// Block interface in its one-block form.
[[nodiscard]] inline int is_block1_sub_BigLexp(const qov::wz::ExpWord* a,
                                               const qov::wz::ExpWord* b) {
  return is_sub_BigLexp(a, b);
}
inline void extract_block1_BigLexp(qov::wz::ExpWord* dst, const qov::wz::ExpWord* src) {
  copy_BigLexp(dst, src);
}
inline void extract_block2_BigLexp(qov::wz::ExpWord* dst, const qov::wz::ExpWord*) {
  set_null_BigLexp(dst);
}
[[nodiscard]] inline int is_eliminated_BigLexp(const qov::wz::ExpWord*) {
  return 1;
}

/// Not provided by this type: ends the process through Fatal.
[[noreturn]] void mainDegree_BigLexp(qov::wz::ExpWord* p1, qov::wz::ExpWord* p2,
                                     const qov::wz::ExpWord* m);
