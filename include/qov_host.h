/* The module's host entry points: what the host calls, by build.  Entries taking host arguments
 * have the host's external-call form (olvex/olvex_api.h): the kernel handle and the argument
 * sequence.  The plain C entries of the prime-field build exchange polynomials over C arrays and
 * answer -1 on error; they never raise a host error.  Valid C and C++. */
#ifndef QOV_HOST_H
#define QOV_HOST_H

#include <stdint.h>

#include "olvex/olvex_api.h"
#include "qov_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- integer build ----
 * Tables are host tables of 32-bit integers (integer[4]); a table must hold what its counts say
 * (t*v exponents, t*w coefficient words).  Coefficients travel in the transfer format: w words
 * each, a sign word (-1 negative, +1 otherwise), the magnitude least significant word first, zero
 * words up to w. */
/* 4 integers: first block size, second block size, ignored, record flag.  Answers 1. */
QOV_EXPORT OlvexValue qov_int_gbasis_init(OlvexKernel kv, OlvexValue* args);
/* w (words per coefficient, >= 1), v (the init's variable count), t (terms, >= 0), the exponent
 * table (t*v, term after term) and the coefficient table (t*w).  Answers the host's NULL. */
QOV_EXPORT OlvexValue qov_int_send_poly(OlvexKernel kv, OlvexValue* args);
/* v, t, an INTEGER32 exponent table (t*v) and a host list of t integers.  Answers NULL. */
QOV_EXPORT OlvexValue qov_int_send_poly_gmp(OlvexKernel kv, OlvexValue* args);
/* The twelve arguments of qov_gbasis_compute; the mode text (argument 9) picks the computation.
 * Answers the largest term count of the results, or -2 after an interrupt (hosts below 11). */
QOV_EXPORT OlvexValue qov_int_gbasis_compute(OlvexKernel kv, OlvexValue* args);
/* The same twelve arguments (10 to 12 not read): the Hilbert series of the ideal of the staged
 * polynomials' leading monomials.  The two results replace the staged polynomials: the reduced
 * numerator as a polynomial in x1, then the constant dimension + 2 (the unit ideal: zero, then
 * 2).  Answers the largest term count.  A numerator of degree above 32767 is the host error
 * "Hilbert numerator too large for this build". */
QOV_EXPORT OlvexValue qov_int_hilbert_compute(OlvexKernel kv, OlvexValue* args);
/* Result i (from 0): v, its term count t, an exponent table (t*v) that receives the exponents and
 * a name that receives the term count of result i+1 when there is one.  Answers a new t x width
 * table of the coefficients in the transfer format. */
QOV_EXPORT OlvexValue qov_int_receive_poly(OlvexKernel kv, OlvexValue* args);
/* Result i, a host list of (at least) v variables, v: answers [leading monomial, sum of the
 * monomials], exponents above 10 taken as 10, no coefficients. */
QOV_EXPORT OlvexValue qov_int_receive_poly_new(OlvexKernel kv, OlvexValue* args);
/* Does nothing; answers NULL. */
QOV_EXPORT OlvexValue qov_int_receive_monom(OlvexKernel kv, OlvexValue* args);
/* 1 integer: the new debug level; answers the previous one. */
QOV_EXPORT OlvexValue qov_int_debug_level(OlvexKernel kv, OlvexValue* args);
/* Gives all engine memory back (both builds: the next call must be an init).  Answers 1. */
QOV_EXPORT OlvexValue qov_int_unload(OlvexKernel kv, OlvexValue* args);
QOV_EXPORT OlvexValue qov_int_internal_version(OlvexKernel kv, OlvexValue* args); /* 8780 */
QOV_EXPORT OlvexValue qov_int_scheduler(OlvexKernel kv, OlvexValue* args);        /* 0 */
/* User plus system CPU seconds of the process. */
QOV_EXPORT double qov_int_my_cpu(void);
/* The local date and time in ctime form ("Fri Dec 18 11:19:46 2026\n"); a static text. */
QOV_EXPORT const char* qov_int_my_time(void);
/* Forgets the export zone (given back by the memory reset before it). */
QOV_EXPORT void Qov_int_local_reset_memory(void);

/* ---- prime-field build ---- */
/* 5 integers: first block size, second block size, ignored, the prime (below 65536), record
 * flag.  Answers 1. */
QOV_EXPORT OlvexValue qov_gbasis_init(OlvexKernel kv, OlvexValue* args);
/* v variables (the init's count), t terms; exponents t*v values in 0..127 term after term (total
 * degree at most 127), coefficients t values taken modulo the prime (zero terms skipped).
 * Answers 1, or -1 with nothing staged (full or unopened staging array, bad v, t or exponent). */
QOV_EXPORT int qov_send_poly(int32_t v, int32_t t, const int32_t* exponents,
                             const int32_t* coefficients);
/* 12 host arguments: three names (time, first result's term count, number of results), ignored,
 * log sink, step, block, restriction flag, mode text (ignored: always the plain basis), normal
 * forms, elimination flag, INTEGER32 option table {count >= 4, offset, index, zone, memory}.
 * Answers the largest term count of the results, or -2 after an interrupt (hosts below 11). */
QOV_EXPORT OlvexValue qov_gbasis_compute(OlvexKernel kv, OlvexValue* args);
/* As qov_int_hilbert_compute, the coefficients modulo the prime; a numerator of degree above 127
 * is the host error "Hilbert numerator too large for this build". */
QOV_EXPORT OlvexValue qov_hilbert_compute(OlvexKernel kv, OlvexValue* args);
/* Result i (from 0) with t terms: exponents (t*v), coefficients (t); the term count of result
 * i+1 goes to *next when there is one.  Answers 1, or -1 for a bad index or term count. */
QOV_EXPORT int qov_receive_poly(int32_t i, int32_t v, int32_t t, int32_t* exponents,
                                int32_t* coefficients, int32_t* next);
/* 1 integer: the new debug level; answers the previous one. */
QOV_EXPORT OlvexValue qov_debug_level(OlvexKernel kv, OlvexValue* args);
QOV_EXPORT OlvexValue qov_internal_version(OlvexKernel kv, OlvexValue* args); /* 8780 */
QOV_EXPORT OlvexValue qov_scheduler(OlvexKernel kv, OlvexValue* args);        /* 0 */
/* User plus system CPU seconds of the process. */
QOV_EXPORT double qov_my_cpu(void);
/* Forgets the integer build's export zone (given back by the memory reset before it). */
QOV_EXPORT void Qov_local_reset_memory(void);

#ifdef __cplusplus
}
#endif
#endif
