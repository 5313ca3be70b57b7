// The exported names of the public interface (include/call_qov.h): one forwarder each.  The C
// side's opaque Dpol is a Dpol_INT (integer build inputs and results) or a Dpol.
#include <gmp.h>

#include "call_qov.h"

#include "engine/core/interface.h"
#include "engine/core/wz_bridge.h"

using qov::DpolInt;
using qov::IntBuild;
using qov::ModpBuild;

namespace {

// The handle is only reinterpreted, so nothing checks which record it points to: the caller must
// pass a Dpol_INT. Null stays null, which term_count relies on to answer 0.
DpolInt* as_int(Dpol p) {
  return reinterpret_cast<DpolInt*>(p);
}
// B fixes the record layout that is read. A handle made by the other build passes this cast
// unnoticed and its fields would then be read at the wrong types. In the prime-field build this
// record also serves as the input polynomial; in the integer build it is distinct from DpolInt.
template <class B> qov::Dpol<B>* as_dpol(Dpol p) {
  return reinterpret_cast<qov::Dpol<B>*>(p);
}
// Taking void* lets both record types convert implicitly, so one helper serves the creators of
// both builds.
Dpol as_c(void* p) {
  return static_cast<Dpol>(p);
}
template <class B> qov::Expos<B>* as_record(Expos e) {
  return reinterpret_cast<qov::Expos<B>*>(e);
}

} // namespace

extern "C" {

// ---- integer build ----
int Qov_int_init_urgent(UI32 coefficient_bytes, UI32 exponent_bytes, const char* ordering,
                        UI32 maxi_base, UI32 record) {
  // The widths are counted in bytes while InterfaceTraits keeps them in bits: the 32-bit
  // coefficients here are 4 bytes, the 16-bit ones of the prime-field build are 2. Arguments that
  // suit one build therefore do not suit the other.
  return qov::init_urgent<IntBuild>(coefficient_bytes, exponent_bytes, ordering, maxi_base, record);
}
int Qov_int_init(UI32 quiet, UI32 pipe2, UI32 chinese_only, FILE* log) {
  return qov::init<IntBuild>(quiet, pipe2, chinese_only, log);
}
void Qov_int_reset_expos(UI32 b1, UI32 b2, char* const* names) {
  qov::reset_expos<IntBuild>(b1, b2, names);
}
int Qov_int_reset_memory(void) {
  return qov::reset_memory<IntBuild>();
}
void Qov_int_log(FILE* stream) {
  qov::set_log<IntBuild>(stream);
}
Dpol_INT Qov_int_creat_poly(UI32 n) {
  // The result is a Dpol_INT still in its building state. Its exponents and coefficients have to
  // be set first, then exactly one of the three sorts below finishes it before a compute may take
  // it.
  return as_c(qov::creat_poly<IntBuild>(n));
}
void Qov_int_set_expos2(Dpol_INT poly, UI32 i, const I32* exponents, UI32 nvars) {
  qov::set_expos2<IntBuild>(as_int(poly), i, exponents, nvars);
}
void Qov_int_set_coeff_raw(Dpol_INT poly, UI32 i, const I32* words, UI32 count) {
  qov::set_coeff_raw(as_int(poly), i, words, count);
}
void Qov_int_set_coeff_gmp(Dpol_INT poly, UI32 i, mpz_srcptr value) {
  qov::set_coeff_gmp(as_int(poly), i, value);
}
void Qov_int_set_coeff_gmp_str(Dpol_INT poly, UI32 i, const char* decimal) {
  qov::set_coeff_gmp_str(as_int(poly), i, decimal);
}
void Qov_int_set_coeff_I32(Dpol poly, UI32 i, I32 value) {
  // Unlike the three setters above, this one reads the handle as a Dpol of the integer build, so a
  // polynomial from Qov_int_creat_poly does not fit here. The same holds for the next three
  // functions.
  qov::set_coeff_I32<IntBuild>(as_dpol<IntBuild>(poly), i, value);
}
void Qov_int_set_coeff(Dpol poly, UI32 col, const UI32* residues) {
  qov::set_coeff<IntBuild>(as_dpol<IntBuild>(poly), col, residues);
}
UI32* Qov_int_get_coeff(Dpol poly, UI32 col, UI32* out) {
  return qov::get_coeff<IntBuild>(as_dpol<IntBuild>(poly), col, out);
}
void Qov_int_set_expos_d(Dpol poly, UI32 i, Expos monomial) {
  qov::set_expos_d<IntBuild>(as_dpol<IntBuild>(poly), i, as_record<IntBuild>(monomial));
}
void Qov_int_full_sort_poly2(Dpol poly) {
  // The declared type Dpol does not tell the record kind: the three sorts of this build work on a
  // Dpol_INT.
  qov::full_sort_poly2<IntBuild>(as_int(poly));
}
void Qov_int_sort_poly(Dpol poly) {
  // No sorting happens in this mode, so the caller must already have given the terms in decreasing
  // order.
  qov::finish_poly<IntBuild>(as_int(poly), qov::TermSort::keep_order);
}
void Qov_int_full_sort_poly(Dpol poly) {
  // Use this one when the caller still needs its monomials unchanged: terms raised by the
  // homogenisation get new ones instead of being edited in place.
  qov::finish_poly<IntBuild>(as_int(poly), qov::TermSort::sort_with_copies);
}
int Qov_int_hilbert(Dpol_INT* inputs, UI32 n, Dpol_INT* results, I32 a, I32 b, double* time, I32,
                    I32, I32 c) {
  // The handle arrays are reinterpreted whole rather than copied, so the engine works directly on
  // the caller's arrays. The two unnamed integers of the signature are dropped; only a, b and c
  // reach the engine.
  return static_cast<int>(qov::hilbert<IntBuild>(reinterpret_cast<qov::DpolInt**>(inputs), n,
                                                 reinterpret_cast<qov::DpolInt**>(results), a, b,
                                                 time, c));
}
UI32 Qov_int_nb_terms(Dpol poly) {
  return qov::term_count(as_int(poly));
}
UI32 Qov_int_size_poly(Dpol poly) {
  // Despite the name this is the number of terms, the same value as Qov_int_nb_terms, and not a
  // size in bytes.
  return qov::term_count(as_int(poly));
}
void Qov_int_get_expos(Dpol poly, UI32 i, uint16_t* out) {
  // get_expos takes an untyped output pointer, so this signature alone tells the caller the
  // element width: 16 bits here, 8 bits in the prime-field build.
  qov::get_expos<IntBuild>(as_int(poly), i, out);
}
int Qov_int_export_poly(UI32 nvars, UI32 nterms, I32* exponents, I32* coefficients, Dpol poly) {
  // This exporter reads a Dpol with residue coefficients. A Dpol_INT must go through one of the
  // INT exporters below, which take the other record.
  return qov::export_poly<IntBuild>(nvars, nterms, exponents, coefficients,
                                    as_dpol<IntBuild>(poly));
}
int Qov_int_export_poly_INT(UI32 nvars, UI32 nterms, I32* exponents, I32* zone_start, I32* zone_end,
                            Dpol_INT poly, UI32* width_out) {
  return qov::export_poly_INT(nvars, nterms, exponents, zone_start, zone_end, as_int(poly),
                              width_out);
}
int Qov_int_export_poly_mon_INT(UI32 index, UI32 nvars, UI32 nterms, I32* exponents,
                                I32* zone_start, I32* zone_end, Dpol_INT poly, UI32* width_out) {
  return qov::export_poly_mon_INT(index, nvars, nterms, exponents, zone_start, zone_end,
                                  as_int(poly), width_out);
}
mpz_ptr* Qov_int_export_poly_INT_gmp(UI32 nvars, UI32 nterms, I32* exponents, Dpol_INT poly) {
  return qov::export_poly_INT_gmp(nvars, nterms, exponents, as_int(poly));
}
mpz_ptr Qov_int_export_monom_INT(UI32 j, UI32 nvars, I32* exponents, Dpol_INT poly) {
  return qov::export_monom_INT(j, nvars, exponents, as_int(poly));
}
int Qov_int_internal_version(void) {
  // Both builds return the same constant, so the number does not tell them apart.
  return qov::kEngineVersion;
}
int Qov_int_scheduler(void) {
  return 0;
}
int Qov_int_is_useful(void) {
  return 1;
}
// Has no effect and prints nothing.
void Qov_int_memory_state(void) {}
UI32 Qov_int_size_memory_coeff(void) {
  return qov::size_memory_coeff<IntBuild>();
}
int Qov_int_want_full_lift(void) {
  return qov::want_full_lift<IntBuild>();
}
int Qov_int_recompute(char* buffer, UI32 size) {
  // Takes no build parameter: Qov_recompute calls the very same function.
  return qov::recompute(buffer, size);
}
double Qov_int_cpu(void) {
  return qov::cpu_seconds();
}
int Qov_int_attendre1(void) {
  return 1;
}
int String_to_Dom_length(const char* text, UI32* residues) {
  // Belongs to the integer build although its name lacks the prefix. No buffer size is passed, so
  // residues needs room for one word per prime of the pass; the count is known only from the
  // return value.
  return qov::string_to_dom_length(text, residues);
}

// ---- prime-field build ----
int Qov_init_urgent(UI32 coefficient_bytes, UI32 exponent_bytes, const char* ordering,
                    UI32 maxi_base, UI32 record) {
  return qov::init_urgent<ModpBuild>(coefficient_bytes, exponent_bytes, ordering, maxi_base,
                                     record);
}
int Qov_init(UI32 quiet, UI32 pipe2, UI32 chinese_only, FILE* log) {
  return qov::init<ModpBuild>(quiet, pipe2, chinese_only, log);
}
void Qov_reset_expos(UI32 b1, UI32 b2, char* const* names) {
  qov::reset_expos<ModpBuild>(b1, b2, names);
}
int Qov_reset_memory(void) {
  return qov::reset_memory<ModpBuild>();
}
void Qov_log(FILE* stream) {
  qov::set_log<ModpBuild>(stream);
}
Dpol Qov_creat_poly(UI32 n) {
  // Here the created record is a Dpol, so the same handle fits the coefficient setters, the sorts
  // and the exporter below without a change of kind.
  return as_c(qov::creat_poly<ModpBuild>(n));
}
void Qov_set_expos2(Dpol poly, UI32 i, const I32* exponents, UI32 nvars) {
  qov::set_expos2<ModpBuild>(as_dpol<ModpBuild>(poly), i, exponents, nvars);
}
void Qov_set_coeff_I32(Dpol poly, UI32 i, I32 value) {
  qov::set_coeff_I32<ModpBuild>(as_dpol<ModpBuild>(poly), i, value);
}
void Qov_set_coeff(Dpol poly, UI32 col, const uint16_t* residues) {
  // Residues are 16 bits wide in this build against 32 in the integer one, so a buffer cannot be
  // shared between the two setters.
  qov::set_coeff<ModpBuild>(as_dpol<ModpBuild>(poly), col, residues);
}
uint16_t* Qov_get_coeff(Dpol poly, UI32 col, uint16_t* out) {
  return qov::get_coeff<ModpBuild>(as_dpol<ModpBuild>(poly), col, out);
}
void Qov_set_expos_d(Dpol poly, UI32 i, Expos monomial) {
  qov::set_expos_d<ModpBuild>(as_dpol<ModpBuild>(poly), i, as_record<ModpBuild>(monomial));
}
void Qov_full_sort_poly2(Dpol poly) {
  qov::full_sort_poly2<ModpBuild>(as_dpol<ModpBuild>(poly));
}
void Qov_sort_poly(Dpol poly) {
  // As in the integer build, the terms must arrive in decreasing order.
  qov::finish_poly<ModpBuild>(as_dpol<ModpBuild>(poly), qov::TermSort::keep_order);
}
void Qov_full_sort_poly(Dpol poly) {
  qov::finish_poly<ModpBuild>(as_dpol<ModpBuild>(poly), qov::TermSort::sort_with_copies);
}
int Qov_hilbert(Dpol* inputs, UI32 n, Dpol* results, I32 a, I32 b, double* time, I32, I32, I32 c) {
  // The same array reinterpretation as in the integer build, but the elements are Dpol records for
  // inputs and results alike.
  return static_cast<int>(
      qov::hilbert<ModpBuild>(reinterpret_cast<qov::Dpol<ModpBuild>**>(inputs), n,
                              reinterpret_cast<qov::Dpol<ModpBuild>**>(results), a, b, time, c));
}
UI32 Qov_nb_terms(Dpol poly) {
  return qov::term_count(as_dpol<ModpBuild>(poly));
}
UI32 Qov_size_poly(Dpol poly) {
  // Again the term count; a null handle gives 0.
  return qov::term_count(as_dpol<ModpBuild>(poly));
}
void Qov_get_expos(Dpol poly, UI32 i, uint8_t* out) {
  // Each exponent is written as one byte, so a buffer laid out for the 16-bit integer variant
  // would be misread.
  qov::get_expos<ModpBuild>(as_dpol<ModpBuild>(poly), i, out);
}
int Qov_export_poly(UI32 nvars, UI32 nterms, I32* exponents, I32* coefficients, Dpol poly) {
  return qov::export_poly<ModpBuild>(nvars, nterms, exponents, coefficients,
                                     as_dpol<ModpBuild>(poly));
}
int Qov_internal_version(void) {
  return qov::kEngineVersion;
}
int Qov_scheduler(void) {
  return 0;
}
int Qov_is_useful(void) {
  return 1;
}
void Qov_memory_state(void) {}
UI32 Qov_size_memory_coeff(void) {
  return qov::size_memory_coeff<ModpBuild>();
}
int Qov_want_full_lift(void) {
  return qov::want_full_lift<ModpBuild>();
}
int Qov_recompute(char* buffer, UI32 size) {
  return qov::recompute(buffer, size);
}
double Qov_cpu(void) {
  return qov::cpu_seconds();
}
int Qov_attendre1(void) {
  return 1;
}
}
