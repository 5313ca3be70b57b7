/* The engine's public interface, valid C and C++: the integer build (Qov_int_*) and the
 * prime-field build (Qov_*), the options record and the compute codes.  Seen from C, Dpol and
 * Dpol_INT are one opaque pointer type; the record behind it depends on the build.  A replay
 * program defines LIBMODE (2: integer build, 1: prime-field build) before including this header
 * and names the operations through QOV(name). */
#ifndef CALL_QOV_H
#define CALL_QOV_H

#include <stdint.h>
#include <stdio.h>

#include "qov_export.h"

typedef int32_t I32;
typedef uint32_t UI32;

/* An engine polynomial (Dpol_INT: with big-integer coefficients). */
typedef struct sQov_Dpol* Dpol;
typedef Dpol Dpol_INT;
/* A finished monomial record. */
typedef struct sQov_Expos* Expos;

#define QOV_COMPUTE_GBASIS 1
#define QOV_COMPUTE_RRFORM 2
#define QOV_COMPUTE_RRFORM_SQFR 3
#define QOV_COMPUTE_MINPOLY 4
#define QOV_COMPUTE_MINPOLY_SQFR 5
/* The normal forms of the first _nb inputs modulo the other inputs taken as they stand: code 6
 * reduces by that list as staged, which must already be a Groebner basis (a list that is not
 * one leaves forms that hold its basis's leading monomials); code 7 computes the basis first. */
#define QOV_COMPUTE_GBASIS_NF 6
#define QOV_COMPUTE_GBASIS_NF_RECOMPUTE 7
#define QOV_COMPUTE_RADICAL_STRATEG1 8
#define QOV_COMPUTE_RADICAL_STRATEG2 9
#define QOV_COMPUTE_NOP 10

/* Options of one computation. */
struct sQOV_Comp_Desc {
  I32 _compute;    /* compute code */
  I32 _nb;         /* extra polynomials of the normal-form and radical modes */
  I32 _force_elim; /* non-zero: keep only the results free of the first block */
  I32 _off;        /* prime offset: negative random, else (8 * _off) mod 20000 */
  I32 _index;      /* 0: keep the monomial table; else the column limit */
  I32 _zone;       /* carried, not used */
  I32 _memory;     /* 0: keep the zone slot tables; else 3000 * _memory slots */
};
typedef struct sQOV_Comp_Desc* QOV_Comp_Desc;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- integer build ---- */
QOV_EXPORT int Qov_int_init_urgent(UI32 coefficient_bytes, UI32 exponent_bytes,
                                   const char* ordering, UI32 maxi_base, UI32 record);
QOV_EXPORT int Qov_int_init(UI32 quiet, UI32 pipe2, UI32 chinese_only, FILE* log);
QOV_EXPORT void Qov_int_reset_expos(UI32 b1, UI32 b2, char* const* names);
QOV_EXPORT void Qov_int_reset_coeffs(UI32 n);
QOV_EXPORT int Qov_int_reset_memory(void);
QOV_EXPORT void Qov_int_log(FILE* stream);
/* Non-zero: writes "start debug" into the replay program (opening it); 0: closes it. */
QOV_EXPORT void Qov_int_debug(I32 level);

QOV_EXPORT Dpol_INT Qov_int_creat_poly(UI32 n);
QOV_EXPORT void Qov_int_set_expos2(Dpol_INT poly, UI32 i, const I32* exponents, UI32 nvars);
QOV_EXPORT void Qov_int_set_coeff_raw(Dpol_INT poly, UI32 i, const I32* words, UI32 count);
QOV_EXPORT void Qov_int_set_coeff_gmp_str(Dpol_INT poly, UI32 i, const char* decimal);
QOV_EXPORT void Qov_int_set_coeff_I32(Dpol poly, UI32 i, I32 value);
QOV_EXPORT void Qov_int_set_coeff(Dpol poly, UI32 col, const UI32* residues);
QOV_EXPORT UI32* Qov_int_get_coeff(Dpol poly, UI32 col, UI32* out);
QOV_EXPORT void Qov_int_set_expos_d(Dpol poly, UI32 i, Expos monomial);
QOV_EXPORT void Qov_int_full_sort_poly2(Dpol poly);
QOV_EXPORT void Qov_int_sort_poly(Dpol poly);
QOV_EXPORT void Qov_int_full_sort_poly(Dpol poly);

QOV_EXPORT int Qov_int_groebner(Dpol_INT* inputs, UI32 n, Dpol_INT* results, I32 strong,
                                I32 pass_block, double* time, I32 ignored, I32 step,
                                I32 final_restriction, QOV_Comp_Desc options);
QOV_EXPORT int Qov_int_hilbert(Dpol_INT* inputs, UI32 n, Dpol_INT* results, I32 a, I32 b,
                               double* time, I32 ignored1, I32 ignored2, I32 c);

QOV_EXPORT UI32 Qov_int_nb_terms(Dpol poly);
QOV_EXPORT UI32 Qov_int_size_poly(Dpol poly);
QOV_EXPORT void Qov_int_get_expos(Dpol poly, UI32 i, uint16_t* out);
QOV_EXPORT int Qov_int_export_poly(UI32 nvars, UI32 nterms, I32* exponents, I32* coefficients,
                                   Dpol poly);
QOV_EXPORT int Qov_int_export_poly_INT(UI32 nvars, UI32 nterms, I32* exponents, I32* zone_start,
                                       I32* zone_end, Dpol_INT poly, UI32* width_out);
QOV_EXPORT int Qov_int_export_poly_mon_INT(UI32 index, UI32 nvars, UI32 nterms, I32* exponents,
                                           I32* zone_start, I32* zone_end, Dpol_INT poly,
                                           UI32* width_out);

QOV_EXPORT int Qov_int_internal_version(void);
QOV_EXPORT int Qov_int_scheduler(void);
QOV_EXPORT int Qov_int_is_useful(void);
QOV_EXPORT void Qov_int_mark_useless(I32 ignored1, I32 ignored2);
QOV_EXPORT void Qov_int_memory_state(void);
QOV_EXPORT UI32 Qov_int_size_memory_coeff(void);
QOV_EXPORT int Qov_int_want_full_lift(void);
QOV_EXPORT int Qov_int_recompute(char* buffer, UI32 size);
QOV_EXPORT double Qov_int_cpu(void);
QOV_EXPORT int Qov_int_stop_immediately(void);
QOV_EXPORT int Qov_int_attendre1(void);
/* Residues of the decimal integer text modulo each prime of the pass; answers their count. */
QOV_EXPORT int String_to_Dom_length(const char* text, UI32* residues);
/* The pass's prime slots as runs of one prime repeated: slot j holds a point and the value of a
 * univariate rational function there; prints the function lifted to rationals (1), or "NYA"
 * (0) when some run's values fit none. */
QOV_EXPORT int Qov_int_param_lift(const UI32* points, const UI32* values, I32 ignored);
/* Prints the univariate polynomial of the given degree in name, the coefficient of degree i
 * lifted to a rational from the count residues at positions i, i + stride, ...; each term times
 * monomial unless it is null. */
QOV_EXPORT void display_univ(const UI32* coefficients, UI32 degree, UI32 stride, UI32 count,
                             const char* name, Expos monomial);
/* Residues modulo each prime of the pass of the integer with |signed_count| digits in base radix
 * (the low 32 bits of each slot, least significant first) and the sign of signed_count. */
QOV_EXPORT void Qov_int_convert_from_ntl_int(const uint64_t* digits, I32 signed_count,
                                             UI32* residues, I32 radix, I32 ignored1, I32 ignored2);
/* The engine's writers (through the log sink the host chose); Fatal raises a host error. */
QOV_EXPORT void Qov_int_Flush(void);
QOV_EXPORT void Qov_int_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_int_Output_string(const char* text);
QOV_EXPORT void Qov_int_Stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_int_Infos(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_int_Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)))
__attribute__((noreturn));

/* ---- prime-field build ---- */
QOV_EXPORT int Qov_init_urgent(UI32 coefficient_bytes, UI32 exponent_bytes, const char* ordering,
                               UI32 maxi_base, UI32 record);
QOV_EXPORT int Qov_init(UI32 quiet, UI32 pipe2, UI32 chinese_only, FILE* log);
QOV_EXPORT void Qov_reset_expos(UI32 b1, UI32 b2, char* const* names);
QOV_EXPORT void Qov_reset_coeffs(UI32 n, const UI32* primes);
QOV_EXPORT int Qov_reset_memory(void);
QOV_EXPORT void Qov_log(FILE* stream);
QOV_EXPORT void Qov_debug(I32 level);

QOV_EXPORT Dpol Qov_creat_poly(UI32 n);
QOV_EXPORT void Qov_set_expos2(Dpol poly, UI32 i, const I32* exponents, UI32 nvars);
QOV_EXPORT void Qov_set_coeff_I32(Dpol poly, UI32 i, I32 value);
QOV_EXPORT void Qov_set_coeff(Dpol poly, UI32 col, const uint16_t* residues);
QOV_EXPORT uint16_t* Qov_get_coeff(Dpol poly, UI32 col, uint16_t* out);
QOV_EXPORT void Qov_set_expos_d(Dpol poly, UI32 i, Expos monomial);
QOV_EXPORT void Qov_full_sort_poly2(Dpol poly);
QOV_EXPORT void Qov_sort_poly(Dpol poly);
QOV_EXPORT void Qov_full_sort_poly(Dpol poly);

QOV_EXPORT int Qov_groebner(Dpol* inputs, UI32 n, Dpol* results, I32 recorded, I32 block,
                            double* time, I32 ignored1, I32 ignored2, I32 restriction,
                            QOV_Comp_Desc options);
QOV_EXPORT int Qov_hilbert(Dpol* inputs, UI32 n, Dpol* results, I32 a, I32 b, double* time,
                           I32 ignored1, I32 ignored2, I32 c);
QOV_EXPORT void Qov_Flush(void);
QOV_EXPORT void Qov_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_Output_string(const char* text);
QOV_EXPORT void Qov_Stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_Infos(const char* format, ...) __attribute__((format(printf, 1, 2)));
QOV_EXPORT void Qov_Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)))
__attribute__((noreturn));

QOV_EXPORT UI32 Qov_nb_terms(Dpol poly);
QOV_EXPORT UI32 Qov_size_poly(Dpol poly);
QOV_EXPORT void Qov_get_expos(Dpol poly, UI32 i, uint8_t* out);
QOV_EXPORT int Qov_export_poly(UI32 nvars, UI32 nterms, I32* exponents, I32* coefficients,
                               Dpol poly);

QOV_EXPORT int Qov_internal_version(void);
QOV_EXPORT int Qov_scheduler(void);
QOV_EXPORT int Qov_is_useful(void);
QOV_EXPORT void Qov_mark_useless(I32 ignored1, I32 ignored2);
QOV_EXPORT void Qov_memory_state(void);
QOV_EXPORT UI32 Qov_size_memory_coeff(void);
QOV_EXPORT int Qov_want_full_lift(void);
QOV_EXPORT int Qov_recompute(char* buffer, UI32 size);
QOV_EXPORT double Qov_cpu(void);
QOV_EXPORT int Qov_stop_immediately(void);
QOV_EXPORT int Qov_attendre1(void);

/* ---- both builds ---- */
/* Sets the log sink code of both builds (3: standard error); answers the previous code. */
QOV_EXPORT int Qov_set_verb_info(int code);

#ifdef __GNU_MP__
/* The declarations taking GMP integers: present when <gmp.h> is included first. */
/* Coefficient i of a Dpol_INT copied from a GMP integer. */
QOV_EXPORT void Qov_int_set_coeff_gmp(Dpol_INT poly, UI32 i, mpz_srcptr value);
/* The exponents of every term, and an array (in engine memory) of references to the
 * coefficients; null when nterms is not the term count. */
QOV_EXPORT mpz_ptr* Qov_int_export_poly_INT_gmp(UI32 nvars, UI32 nterms, I32* exponents,
                                                Dpol_INT poly);
/* The exponents of term j and a reference to its coefficient; null when j is out of range. */
QOV_EXPORT mpz_ptr Qov_int_export_monom_INT(UI32 j, UI32 nvars, I32* exponents, Dpol_INT poly);
#endif

#ifdef __cplusplus
}
#endif

#ifdef LIBMODE
/* Replay programs: QOV(name) is the operation of the build LIBMODE selects. */
#if LIBMODE == 2
#define QOV(name) Qov_int_##name
#elif LIBMODE == 1
#define QOV(name) Qov_##name
#else
#error "LIBMODE must be 2 (integer build) or 1 (prime-field build)"
#endif

#include <stdlib.h>

/* The engine's log stream of a replay: none. */
#define log_output ((FILE*)0)

#ifdef __cplusplus
extern "C" {
#endif
/* Printers of results (their display blocks). */
void see_Dpol_INT(Dpol_INT poly);
void Qov_see_Dpol(Dpol poly);
#ifdef __cplusplus
}
#endif

/* A replay program shows its progress and results on standard error: the log sink is set
 * before main runs, as no host entry sets it. */
static void qov_replay_log_to_stderr(void) __attribute__((constructor));
static void qov_replay_log_to_stderr(void) {
  (void)Qov_set_verb_info(3);
}
#endif /* LIBMODE */

#endif /* CALL_QOV_H */
