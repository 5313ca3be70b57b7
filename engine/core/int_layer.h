// The integer build's big integers: INT (a GMP integer record held by value, its limbs in the
// current zone while engine mode is on, so they go with the zone and are never freed one by one),
// the polynomial record with big-integer coefficients Dpol_INT, the host transfer format,
// residues of decimal text, the size estimate and the sliding copies that compact survivors after
// a zone is cut back.  The prime-field build's empty functions of the layer's names are here too.
#pragma once

#include "engine/core/dpol.h"
#include "engine/core/expos.h"

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qov {

/// A big integer by value (allocated limb count, signed limb count, limb pointer).  Copying the
/// 16 bytes shares the limbs; values die with the zone that holds their limbs.
using INT = __mpz_struct;
static_assert(sizeof(INT) == 16 && sizeof(mp_limb_t) == 8, "the layer counts 64-bit limbs");

/// Engine polynomial with big-integer coefficients: the head of a Dpol (the lifted flag sits in
/// the Dpol's padding, so both records agree on the term count and the monomial array), then b
/// INT values, then b monomial pointers, b = n rounded up to even.
struct DpolInt {
  std::uint32_t id;
  std::int32_t new_flag;
  std::int32_t row_flag;
  std::int32_t input_flag;
  std::uint32_t nb; ///< term count n
  /// 1: final integers; 0: Chinese-remaindered values awaiting passes, or a sorted input;
  /// kBuildingInput: an input not sorted yet.
  std::int32_t lifted;
  Expos<IntBuild>** monomials; ///< the n monomials (exponent words until sorted), leading first

  [[nodiscard]] INT* coefs() { return reinterpret_cast<INT*>(this + 1); }
  [[nodiscard]] const INT* coefs() const { return reinterpret_cast<const INT*>(this + 1); }
};
static_assert(sizeof(DpolInt) == 32);
static_assert(offsetof(DpolInt, nb) == offsetof(Dpol<IntBuild>, nb) &&
                  offsetof(DpolInt, monomials) == offsetof(Dpol<IntBuild>, monomials),
              "readers of either record find the term count and monomials at the same place");
static_assert(offsetof(DpolInt, lifted) == offsetof(Dpol<IntBuild>, input_state));

/// Bytes of a Dpol_INT of n terms (64-bit: may exceed what a zone serves).
[[nodiscard]] constexpr std::uint64_t dpol_int_bytes(std::uint64_t n) {
  const std::uint64_t b = (n + 1) & ~std::uint64_t{1};
  return sizeof(DpolInt) + b * sizeof(INT) + b * sizeof(ExpoWord*);
}

/// A Dpol_INT of n terms in the current zone: flags 0, a fresh id, coefficients unset.
[[nodiscard]] DpolInt* new_dpol_int(std::uint32_t n);

// ---- accessors ----

[[nodiscard]] inline int int_sign(const INT& x) {
  return x._mp_size > 0 ? 1 : (x._mp_size < 0 ? -1 : 0);
}
/// L, the number of 64-bit limbs.
[[nodiscard]] inline std::uint32_t int_limbs(const INT& x) {
  return static_cast<std::uint32_t>(x._mp_size < 0 ? -x._mp_size : x._mp_size);
}
/// 2L: the value's size in 32-bit words as the transfer format counts it.
[[nodiscard]] inline std::uint32_t int_words(const INT& x) {
  return 2 * int_limbs(x);
}

/// SetSign: 0 makes x zero, s > 0 non-negative, s < 0 non-positive; answers the previous sign.
int int_set_sign(INT& x, int s);

// ---- transfer format ----

/// Writes x into w words: sign word (-1 or +1, zero +1), 2L magnitude words least significant
/// first, zero padding.  The caller guarantees w >= 2L + 1.
void export_int(std::int32_t* words, const INT& x, std::uint32_t w);
/// A new INT from w words of the transfer format (w = 0 or 1 gives 0).
[[nodiscard]] INT import_int(const std::int32_t* words, std::uint32_t w);
/// A new INT copied from g; when f is not null the decimal text of g is written to it.
[[nodiscard]] INT import_gmp_int(mpz_srcptr g, std::FILE* f);

// ---- residues ----

/// x mod p in [0, p).
[[nodiscard]] std::uint32_t int_to_dom(const INT& x, std::uint32_t p);
/// Residues of the decimal integer text modulo each of the n primes, each in [0, p).  Text that
/// is not a decimal integer is a fatal error.
void convert_modulos(const char* text, std::uint32_t* out, const std::uint32_t* primes,
                     std::uint32_t n);

// ---- output and size ----

/// Writes x in decimal through the engine's output writer.
void see_int(const INT& x);
/// The size estimate in units of ln(2^32).
[[nodiscard]] double estime_log_int(const INT& x);

// ---- sliding copies ----

/// Replaces x by a fresh copy of itself at the top of the current zone.
void in_place_copy_int(INT* x);
/// Sorts n INT pointers by the address of their limbs, ascending.
void sort_adresses(INT** list, std::uint32_t n);
/// Copies the n values of list in ascending limb-address order (after a zone cut to a mark
/// below them, each copy lands at or below its source).
void glisser_ints(INT** list, std::uint32_t n);
/// The same for the n consecutive values of array.
void glisser_int_array(INT* array, std::uint32_t n);
/// Scratch table of the sliding copies, outside the zones (a cut must not reach it).  Grown by
/// doubling from the table allocator; forgotten by every memory reset (lift.h's LiftMemory).
struct SlideScratch {
  INT** items = nullptr;
  std::uint32_t capacity = 0;
};

/// A table of at least n INT pointers outside the zones, reused by the sliding copies.
[[nodiscard]] INT** slide_scratch(std::uint32_t n);

} // namespace qov

extern "C" {
// Fixed names of the integer layer.  Values pass by value; a new result is a fresh INT, a _d or
// _dd operation overwrites its first operand and answers it.
int Qov_int_GetSign_Int(qov::INT x);
int Qov_int_is_zero_INT(qov::INT x);
std::uint32_t Qov_int_GetLSize_Int(qov::INT x);
std::uint32_t Qov_int_Relative_GetLSize_Int(qov::INT x);
int size_cond(qov::INT x, std::uint32_t b);
int Qov_int_is_one_INT(qov::INT x);
int Qov_int_is_neg_one_INT(qov::INT x);
int Qov_int_compare_INT(qov::INT x, qov::INT y);
int Qov_int_ucompare_INT(qov::INT x, qov::INT y);
qov::INT Qov_int_cINT_Dom(std::uint32_t u);
qov::INT Qov_int_cINT_I32(std::int32_t i);
qov::INT Qov_int_copy_INT(qov::INT x);
qov::INT Qov_int_add_INT(qov::INT x, qov::INT y);
qov::INT Qov_int_sub_INT(qov::INT x, qov::INT y);
qov::INT Qov_int_mult_INT(qov::INT x, qov::INT y);
qov::INT Qov_int_exquo_INT(qov::INT x, qov::INT y);
qov::INT Qov_int_mod_INT(qov::INT x, qov::INT y);
qov::INT Qov_int_quot_INT(qov::INT x, qov::INT y);
qov::INT Qov_int_divide_INT(qov::INT x, qov::INT y, qov::INT* r);
qov::INT Qov_int_sqrt_INT(qov::INT x);
qov::INT Qov_int_gcd_INT(qov::INT x, qov::INT y);
qov::INT Qov_int_add_INT_d(qov::INT x, qov::INT y);
qov::INT Qov_int_add_INT_dd(qov::INT x, qov::INT y);
qov::INT Qov_int_mult_INT_d(qov::INT x, qov::INT y);
qov::INT Qov_int_mod_INT_d(qov::INT x, qov::INT y);
int Qov_int_SetSign_Int(qov::INT* x, int s);
std::uint32_t Qov_int_INT_to_Dom(qov::INT x, std::uint32_t p);
void Qov_int_convert_modulos(const char* text, std::uint32_t* out, const std::uint32_t* primes,
                             std::uint32_t n);
void Qov_int_export_INT(std::int32_t* words, qov::INT x, std::uint32_t w);
qov::INT Qov_int_import_INT(const std::int32_t* words, std::uint32_t w);
qov::INT Qov_int_import_gmp_INT(mpz_srcptr g, std::FILE* f);
void Qov_int_see_INT(qov::INT x);
void Qov_int_output_INT(std::FILE* f, qov::INT x);
void Qov_int_see_INT_mod(qov::INT x, std::uint32_t p);
void Qov_int_see_FRAC_INT_float(qov::INT n, qov::INT d, std::uint32_t prec);
double Qov_int_estime_log_INT(qov::INT x);
void in_place_copy_INT(qov::INT* x);
void Qov_int_glisser_INT1(qov::INT* x);
void Qov_int_glisser_INT2(qov::INT* x, qov::INT* y);
void Qov_int_glisser_INT4(qov::INT* a, qov::INT* b, qov::INT* c, qov::INT* d);
void glisser_INTs(qov::INT* array, std::uint32_t n);
void glisser_INTs_add1(qov::INT* extra, qov::INT* array, std::uint32_t n);
void sort_Adresses(qov::INT** list, std::uint32_t n);
/// Engine mode of the integer build (GMP allocates in the current zone in between).
void Qov_int_enter_INT(void);
void Qov_int_exit_INT(void);
[[noreturn]] void Qov_int_safe_exit_INT(...);
[[noreturn]] void Qov_int_invalid(std::uint32_t p, ...);
void Qov_int_init_urgent_implement_Dom(void);

// The prime-field build has no big integers: these exist under the layer's names, take no
// arguments they use and do nothing.
void Qov_init_INT(...);
void Qov_estime_log_INT(...);
void Qov_is_one_INT(...);
void Qov_is_neg_one_INT(...);
void Qov_lift_row_INT(...);
void Qov_invalid(...);
void Qov_re_init_Chineese_INT(...);
void Qov_see_INT(...);
void Qov_GetSign_Int(...);
void Qov_maxi_INT(...);
void Qov_ucompare_INT(...);
void Qov_compare_INT(...);
void Qov_gcd_INT(...);
void Qov_SetSign_Int(...);
void Qov_exquo_INT(...);
void Qov_internal_sendINT(...);
void Qov_recursive_init_Chinese(...);
void Qov_recursive_lift_row_INT(...);
void Qov_init_urgent_implement_Dom(...);
}
