// What the text forms and the staircase need of a family's coefficient and exponent domains, one
// specialisation per domain over the domains' own functions: the printed forms of coefficients
// (a residue vector through its plain form, a prime-field residue as an unsigned decimal) and of
// monomials, residue access, and the exponent tests of the staircase (divisibility, the blocks,
// the term and lexicographic orders, gcd and quotient).
#pragma once

#include "domains/big_dexp.h"
#include "domains/big_lexp.h"
#include "domains/drldrl.h"
#include "domains/exponent_forms.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "families/family_traits.h"
#include "runtime/printer.h"

#include <cstdint>

namespace qov::fam {

template <class C> struct CoefText;

/// Residue vectors: the pretty form and the report bracket the residues ("<r0 r1>").
template <> struct CoefText<VgfCoef> {
  using V = VGF;
  static constexpr bool kBracketed = true;
  [[nodiscard]] static std::uint32_t count() { return size_of_vectors; }
  [[nodiscard]] static std::uint32_t residue(V c, std::uint32_t i) { return c.v[i]; }
  [[nodiscard]] static std::uint32_t prime(std::uint32_t i) { return VGF::_prime[i]; }
  static void fortran(Fortran_Print f, V c) { (void)(f << c); }
  static void pseudo_rational(Fortran_Print f, V c, V d) { (void)fortran_pseudo_rational(f, c, d); }
  /// A new coefficient one.
  [[nodiscard]] static V one() { return qov::vgf::make_one(); }
};

/// Prime-field residues: always one unsigned decimal.
template <> struct CoefText<GfcCoef> {
  using V = GFC;
  static constexpr bool kBracketed = false;
  [[nodiscard]] static std::uint32_t count() { return 1; }
  [[nodiscard]] static std::uint32_t residue(V c, std::uint32_t) { return c; }
  [[nodiscard]] static std::uint32_t prime(std::uint32_t) { return qov::gfc::prime(); }
  static void fortran(Fortran_Print f, V c) { (void)(f << static_cast<unsigned>(c)); }
  static void pseudo_rational(Fortran_Print f, V c, V d) { (void)fortran_pseudo_rational(f, c, d); }
  [[nodiscard]] static V one() { return 1; }
};

/// Residue-wise tests of a coefficient: zero, one and minus one only when every residue is.
template <class C, class Want> [[nodiscard]] bool coef_all(typename C::Value c, Want want) {
  using T = CoefText<C>;
  for (std::uint32_t i = 0, n = T::count(); i < n; ++i)
    if (T::residue(c, i) != want(T::prime(i)))
      return false;
  return true;
}
template <class C> [[nodiscard]] bool coef_is_zero(typename C::Value c) {
  return coef_all<C>(c, [](std::uint32_t) { return 0u; });
}
template <class C> [[nodiscard]] bool coef_is_one(typename C::Value c) {
  return coef_all<C>(c, [](std::uint32_t) { return 1u; });
}
template <class C> [[nodiscard]] bool coef_is_minus_one(typename C::Value c) {
  return coef_all<C>(c, [](std::uint32_t p) { return p - 1; });
}

/// The exponent forms and tests, spelt once per type (W: the type's words).
#define QOV_EXP_TEXT(Exp, T, NVARS, DEGREE)                                                        \
  template <> struct ExpText<Exp> {                                                                \
    using W = qov::wz::ExpWord;                                                                    \
    static void fortran(Fortran_Print p, const W* m) { (void)fortran_##T(p, m); }                  \
    static void kelpo(Kelpo_Print p, const W* m) { (void)kelpo_##T(p, m); }                        \
    static void pretty(Basic_Print p, const W* m) { (void)zpretty_##T(p, m); }                     \
    static void tex(Tex_Print p, const W* m) { (void)tex_##T(p, m); }                              \
    [[nodiscard]] static std::uint32_t nvars() { return NVARS; }                                   \
    [[nodiscard]] static std::uint32_t first_block() { return nb_first_block_##T(); }              \
    [[nodiscard]] static std::uint32_t get(const W* m, std::uint32_t i) {                          \
      return extraire_##T(m, i);                                                                   \
    }                                                                                              \
    static void put(W* m, std::uint32_t e, std::uint32_t i) { ranger_##T(m, e, i); }               \
    [[nodiscard]] static bool is_one(const W* m) { return null_##T(m) != 0; }                      \
    static void set_one(W* m) { set_null_##T(m); }                                                 \
    static void copy(W* dst, const W* src) { copy_##T(dst, src); }                                 \
    /* b divides a; the homogeneous form ignores b's last exponent (and changes b meanwhile) */    \
    [[nodiscard]] static bool divides(const W* a, W* b) { return is_sub_##T(a, b) != 0; }          \
    [[nodiscard]] static bool homog_divides(const W* a, W* b) {                                    \
      return is_homog_sub_##T(a, b) != 0;                                                          \
    }                                                                                              \
    [[nodiscard]] static bool block1_divides(const W* a, W* b) {                                   \
      return is_block1_sub_##T(a, b) != 0;                                                         \
    }                                                                                              \
    [[nodiscard]] static int compare(const W* a, const W* b) {                                     \
      return qov::wz::term_compare_##T(a, b);                                                      \
    }                                                                                              \
    [[nodiscard]] static int lex_greater(const W* a, const W* b) { return lex_greater_##T(a, b); } \
    static void gcd(const W* a, const W* b, W* out) { (void)zinf_##T(a, b, out); }                 \
    static void quotient(const W* a, const W* b, W* out) { (void)sub_##T(a, b, out); }             \
    [[nodiscard]] static std::uint32_t degree(const W* m) { return DEGREE; }                       \
    static void permut_fast(W* out, const W* m, const std::uint32_t* perm) {                       \
      permut_fast_##T(out, m, perm);                                                               \
    }                                                                                              \
  };

template <class E> struct ExpText;
QOV_EXP_TEXT(BigDexpExp, BigDexp, internal_nb_var_BigDexp, qov::wz::degree_BigDexp(m))
QOV_EXP_TEXT(BigLexpExp, BigLexp, internal_nb_var_BigLexp, totalDegree_BigLexp(m))
QOV_EXP_TEXT(DrldrlExp, DRLDRL, internal_nb_var_DRLDRL, totalDegree_DRLDRL(m))
#undef QOV_EXP_TEXT

/// Largest word count of a monomial of any type (the frame buffers of the staircase code).
inline constexpr std::uint32_t kMaxExpWords = qov::wz::kMaxWordsBigDexp;
static_assert(qov::wz::kMaxWordsBigLexp <= kMaxExpWords &&
              qov::wz::kMaxWords32DRLDRL / 2 <= kMaxExpWords);

} // namespace qov::fam
