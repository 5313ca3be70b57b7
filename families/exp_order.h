// The exponent operations the families compute with, one struct per exponent type, inherited by
// the exponent traits: the term order (the domain's word comparison, inlined in the merges),
// the comparison with a product formed on the fly (the reduction kernels), the lexicographic
// keys, word-wise products and quotients, per-variable access, the degree of a term and the
// variable permutations and pure-power test of the symmetry and analysis code.
#pragma once

#include "domains/big_dexp.h"
#include "domains/big_lexp.h"
#include "domains/drldrl.h"

#include <cstdint>

namespace qov::fam {

/// How a family answers the leading coefficient with respect to the first block.
enum class BlockCoeff : std::uint8_t {
  Unsupported,  ///< the type cannot split a monomial into blocks: fatal
  MainVariable, ///< the coefficient in the leading monomial's first variable
  Blocks,       ///< the coefficient polynomial in the second block
};

struct BigDexpOrder {
  using W = qov::wz::ExpWord;
  static constexpr BlockCoeff kBlockCoeff = BlockCoeff::Unsupported;
  /// The polynomial degree is that of the leading term (the order compares degrees first).
  static constexpr bool kLeadHasDegree = true;
  /// 64-bit words of a frame buffer that holds any monomial the domain accepts.
  static constexpr std::uint32_t kFrameWords = qov::wz::kMaxWordsBigDexp;

  [[nodiscard]] static int compare(const W* a, const W* b) {
    return qov::wz::term_compare_BigDexp(a, b);
  }
  /// a against the product e·m, formed word by word during the comparison and never stored.
  [[nodiscard]] static int compare_product(const W* a, const W* e, const W* m) {
    return qov::wz::term_compare_product_BigDexp(a, e, m);
  }
  [[nodiscard]] static int lex_greater(const W* a, const W* b) { return lex_greater_BigDexp(a, b); }
  [[nodiscard]] static int greater2(const W* a, const W* b) { return greater2_BigDexp(a, b); }
  [[nodiscard]] static bool equal(const W* a, const W* b) { return eq_BigDexp(a, b) != 0; }
  [[nodiscard]] static bool is_one(const W* m) { return null_BigDexp(m) != 0; }
  [[nodiscard]] static std::uint32_t hash(const W* m) { return Hash_BigDexp(m, 0); }
  static void copy(W* dst, const W* src) { copy_BigDexp(dst, src); }
  static void set_one(W* m) { set_null_BigDexp(m); }
  /// out := a / b (b dividing a).
  static void quotient(const W* a, const W* b, W* out) { (void)sub_BigDexp(a, b, out); }
  /// b divides a.
  [[nodiscard]] static bool divides(const W* a, const W* b) { return is_sub_BigDexp(a, b) != 0; }
  static void add(const W* a, const W* b, W* out) { (void)add_BigDexp(a, b, out); }
  [[nodiscard]] static std::uint32_t nvars() { return internal_nb_var_BigDexp; }
  [[nodiscard]] static std::uint32_t get(const W* m, std::uint32_t i) {
    return extraire_BigDexp(m, i);
  }
  static void put(W* m, std::uint32_t e, std::uint32_t i) { ranger_BigDexp(m, e, i); }
  [[nodiscard]] static std::uint32_t degree(const W* m) { return qov::wz::degree_BigDexp(m); }
  [[nodiscard]] static bool eliminated(const W* m, std::uint32_t k) {
    return is_eliminated_BigDexp(m, k) != 0;
  }
  [[nodiscard]] static bool eliminated(const W* m) { return is_eliminated_BigDexp(m) != 0; }
  [[noreturn]] static void split_blocks(W* first, W* second, const W* m) {
    mainDegree_BigDexp(first, second, m);
  }
  [[nodiscard]] static std::uint32_t main_variable(const W* m) { return mainVariable_BigDexp(m); }
  /// Variable perm[i] receives the old exponent of variable i (perm: n indices below n).
  static void permute(W* m, const std::uint32_t* perm) { permut_BigDexp(m, perm); }
  /// The exponents do not increase from x0 on: m represents its cyclic orbit.
  [[nodiscard]] static bool sym_orbit(const W* m) { return is_sym_orbit_BigDexp(m) != 0; }
  /// The variable of a pure power (its exponent into e); -1 otherwise.
  [[nodiscard]] static int power(const W* m, int& e) { return slow_is_power_BigDexp(m, e); }
};

struct BigLexpOrder {
  using W = qov::wz::ExpWord;
  static constexpr BlockCoeff kBlockCoeff = BlockCoeff::MainVariable;
  /// A lexicographic leading term need not have the largest degree.
  static constexpr bool kLeadHasDegree = false;
  /// 64-bit words of a frame buffer that holds any monomial the domain accepts.
  static constexpr std::uint32_t kFrameWords = qov::wz::kMaxWordsBigLexp;

  [[nodiscard]] static int compare(const W* a, const W* b) {
    return qov::wz::term_compare_BigLexp(a, b);
  }
  /// a against the product e·m, formed word by word during the comparison and never stored.
  [[nodiscard]] static int compare_product(const W* a, const W* e, const W* m) {
    return qov::wz::term_compare_product_BigLexp(a, e, m);
  }
  [[nodiscard]] static int lex_greater(const W* a, const W* b) { return lex_greater_BigLexp(a, b); }
  [[nodiscard]] static int greater2(const W* a, const W* b) { return greater2_BigLexp(a, b); }
  [[nodiscard]] static bool equal(const W* a, const W* b) { return eq_BigLexp(a, b) != 0; }
  [[nodiscard]] static bool is_one(const W* m) { return null_BigLexp(m) != 0; }
  [[nodiscard]] static std::uint32_t hash(const W* m) { return Hash_BigLexp(m, 0); }
  static void copy(W* dst, const W* src) { copy_BigLexp(dst, src); }
  static void set_one(W* m) { set_null_BigLexp(m); }
  /// out := a / b (b dividing a).
  static void quotient(const W* a, const W* b, W* out) { (void)sub_BigLexp(a, b, out); }
  /// b divides a.
  [[nodiscard]] static bool divides(const W* a, const W* b) { return is_sub_BigLexp(a, b) != 0; }
  static void add(const W* a, const W* b, W* out) { (void)add_BigLexp(a, b, out); }
  [[nodiscard]] static std::uint32_t nvars() { return internal_nb_var_BigLexp; }
  [[nodiscard]] static std::uint32_t get(const W* m, std::uint32_t i) {
    return extraire_BigLexp(m, i);
  }
  static void put(W* m, std::uint32_t e, std::uint32_t i) { ranger_BigLexp(m, e, i); }
  [[nodiscard]] static std::uint32_t degree(const W* m) { return totalDegree_BigLexp(m); }
  [[nodiscard]] static bool eliminated(const W* m, std::uint32_t k) {
    return is_eliminated_BigLexp(m, k) != 0;
  }
  [[nodiscard]] static bool eliminated(const W* m) { return is_eliminated_BigLexp(m) != 0; }
  [[noreturn]] static void split_blocks(W* first, W* second, const W* m) {
    mainDegree_BigLexp(first, second, m);
  }
  [[nodiscard]] static std::uint32_t main_variable(const W* m) { return mainVariable_BigLexp(m); }
  /// Variable perm[i] receives the old exponent of variable i (perm: n indices below n).
  static void permute(W* m, const std::uint32_t* perm) { permut_BigLexp(m, perm); }
  /// The exponents do not increase from x0 on: m represents its cyclic orbit.
  [[nodiscard]] static bool sym_orbit(const W* m) { return is_sym_orbit_BigLexp(m) != 0; }
  /// The variable of a pure power (its exponent into e); -1 otherwise.
  [[nodiscard]] static int power(const W* m, int& e) { return slow_is_power_BigLexp(m, e); }
};

struct DrldrlOrder {
  using W = qov::wz::ExpWord;
  static constexpr BlockCoeff kBlockCoeff = BlockCoeff::Blocks;
  static constexpr bool kLeadHasDegree = true;
  /// 64-bit words of a frame buffer that holds any monomial the domain accepts.
  static constexpr std::uint32_t kFrameWords = qov::wz::kMaxWords32DRLDRL / 2;

  [[nodiscard]] static int compare(const W* a, const W* b) {
    return qov::wz::term_compare_DRLDRL(a, b);
  }
  /// a against the product e·m, formed word by word during the comparison and never stored.
  [[nodiscard]] static int compare_product(const W* a, const W* e, const W* m) {
    return qov::wz::term_compare_product_DRLDRL(a, e, m);
  }
  [[nodiscard]] static int lex_greater(const W* a, const W* b) { return lex_greater_DRLDRL(a, b); }
  [[nodiscard]] static int greater2(const W* a, const W* b) { return greater2_DRLDRL(a, b); }
  [[nodiscard]] static bool equal(const W* a, const W* b) { return eq_DRLDRL(a, b) != 0; }
  [[nodiscard]] static bool is_one(const W* m) { return null_DRLDRL(m) != 0; }
  [[nodiscard]] static std::uint32_t hash(const W* m) { return Hash_DRLDRL(m, 0); }
  static void copy(W* dst, const W* src) { copy_DRLDRL(dst, src); }
  static void set_one(W* m) { set_null_DRLDRL(m); }
  /// out := a / b (b dividing a).
  static void quotient(const W* a, const W* b, W* out) { (void)sub_DRLDRL(a, b, out); }
  /// b divides a.
  [[nodiscard]] static bool divides(const W* a, const W* b) { return is_sub_DRLDRL(a, b) != 0; }
  static void add(const W* a, const W* b, W* out) { (void)add_DRLDRL(a, b, out); }
  [[nodiscard]] static std::uint32_t nvars() { return internal_nb_var_DRLDRL; }
  [[nodiscard]] static std::uint32_t get(const W* m, std::uint32_t i) {
    return extraire_DRLDRL(m, i);
  }
  static void put(W* m, std::uint32_t e, std::uint32_t i) { ranger_DRLDRL(m, e, i); }
  /// The sum of the two block degree bytes.
  [[nodiscard]] static std::uint32_t degree(const W* m) { return totalDegree_DRLDRL(m); }
  [[nodiscard]] static bool eliminated(const W* m, std::uint32_t k) {
    return is_eliminated_DRLDRL(m, k) != 0;
  }
  [[nodiscard]] static bool eliminated(const W* m) { return is_eliminated_DRLDRL(m) != 0; }
  static void split_blocks(W* first, W* second, const W* m) { mainDegree_DRLDRL(first, second, m); }
  [[nodiscard]] static std::uint32_t main_variable(const W* m) { return mainVariable_DRLDRL(m); }
  /// Variable perm[i] receives the old exponent of variable i (perm: n indices below n).
  static void permute(W* m, const std::uint32_t* perm) { permut_DRLDRL(m, perm); }
  /// The exponents do not increase from x0 on: m represents its cyclic orbit.
  [[nodiscard]] static bool sym_orbit(const W* m) { return is_sym_orbit_DRLDRL(m) != 0; }
  /// The variable of a pure power (its exponent into e); -1 otherwise.
  [[nodiscard]] static int power(const W* m, int& e) { return slow_is_power_DRLDRL(m, e); }
};

} // namespace qov::fam
