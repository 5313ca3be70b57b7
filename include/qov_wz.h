/* The library entry points of the Wz system (valid C and C++): what the engine calls to hand
 * polynomials over as plain arrays, ask for a computation and read the results back.  Every entry
 * runs inside a library-call scope: a fatal error of the Wz layer ends the call (an exception of
 * the runtime, qov::rt::LibraryError, for C++ callers) and never the process.  The scope gives
 * back want_squarefreeform and want_mingbasis_only; want_quiet is set and left set, as are the
 * pipe and printer flags of the start-up. */
#ifndef QOV_WZ_H
#define QOV_WZ_H

#include <stdint.h>
#include <stdio.h>

#include "qov_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lists are opaque pointers (null is the empty list).  A monomial table holds pointers to engine
 * monomial records: an 8-byte head the entries never touch, then one unsigned exponent slot per
 * variable (16 bits; 8 bits for the prime-field Hilbert and degree entries), slot i holding
 * variable i.  A residue table holds k pointers, table j holding one 32-bit residue per term
 * modulo prime j. */

/* ---- integer build: residue vectors, the degree-reverse-lexicographic family ---- */
/* Library start-up: error stream := err, printers on the Wz log stream, quiet pipe mode.  The
 * engine calls it once per process. */
QOV_EXPORT void Wz_urgent_init_VGF(FILE* out, FILE* err);
/* n variables (the engine passes its count twice).  Answers 1. */
QOV_EXPORT int Wz_set_vars_VGF(int n, int b);
/* k residues per coefficient, modulo primes[0..k-1] in order; the values of the previous
 * request are released first (the residue heap restored to the mark taken at the first call,
 * before any prime was installed).  Answers 1. */
QOV_EXPORT int Wz_set_Coeffs_VGF(int k, const uint32_t* primes);
/* One polynomial of count terms (equal monomials added) in front of L; answers the new list. */
QOV_EXPORT void* Wz_receive_Poly_multi_VGF(void* L, void* const* E, uint32_t* const* R, int count,
                                           uint32_t k);
/* As the multi form with one value per term, copied into every residue. */
QOV_EXPORT void* Wz_receive_Poly_VGF(void* L, void* const* E, const int* values, int count);
/* Terms of L's first polynomial (0 for zero); -1 for the empty list.  Lists of both families. */
QOV_EXPORT int Wz_size_Poly_VGF(void* L);
/* Writes L's first polynomial, leading term first, into E and R (count from Wz_size_Poly_VGF)
 * and answers the rest of L; the degree family and the lexicographic family.  The nodes it
 * detaches and the list cell go back to their pools. */
QOV_EXPORT void* Wz_send_Poly_multi_VGF(void* L, void* const* E, uint32_t* const* R, int count,
                                        int k);
QOV_EXPORT void* Wz_send_Poly_multi_lex_VGF(void* L, void* const* E, uint32_t* const* R, int count,
                                            int k);
/* Refused: the integer build sends with one residue per prime only (a fatal error). */
QOV_EXPORT void* Wz_send_Poly_VGF(void* L, void* const* E, uint32_t* values, int count);
QOV_EXPORT void* Wz_send_Poly_lex_VGF(void* L, void* const* E, uint32_t* values, int count);
/* For each member of P in list order (P is taken over): its normal form with respect to G, then
 * its multiplier (always 1) as a constant polynomial. */
QOV_EXPORT void* Wz_normalForm_VGF(void* P, void* G);
/* The same after exact division of each member by every member of D in turn, the normal form
 * taken by descending degree in the last variable; the degrees before and after the divisions go
 * to the error stream ("Take NF of deg %d --> ", "%d \n"). */
QOV_EXPORT void* Wz_univ_normalForm_VGF(void* P, void* G, void* D);
/* The lexicographic basis in shape position of the zero-dimensional reduced basis G (or, with
 * minpoly_only, the minimal polynomial of the last variable alone; square-free with sqfr), by
 * multiplication matrices and a sparse FGLM modulo each prime; *nb := its length.  A prime with
 * no shape basis ends the call as a bad prime (LibraryError::bad_prime, "Change of ordering failed
 * modulo %u\n"), which the engine's bridge answers with its own bad prime; LibraryError::no_shape
 * says that the first prime already gave none (a system out of shape position fails so at every
 * prime). */
QOV_EXPORT void* Wz_fast_changer_order_VGF(void* G, unsigned* nb, int sqfr, int minpoly_only,
                                           int bound);
/* Numerator of the Hilbert series of the ideal of the n monomials M (16-bit slots) into
 * out[0 .. *deg] (*deg := -1 when it does not fit below capacity), *dim := the dimension.
 * Answers 1.  This entry and the degree entry bracket their own values with a mark and give
 * their lists back. */
QOV_EXPORT int Wz_compute_Hilbert_VGF(int32_t* out, uint32_t capacity, void* const* M, int n,
                                      int32_t* deg, int32_t* dim);
/* Degree (the numerator at 1) and dimension of that ideal.  Answers 1. */
QOV_EXPORT int Wz_compute_Degree_VGF(void* const* M, int n, int32_t* degree, int32_t* dim);
/* -1, 0 or 1 as the total degree of a's first leading term is below, equal to or above b's. */
QOV_EXPORT int compare_polys(void* a, void* b);

/* ---- prime-field build: the two-block family over the prime MAGIC ---- */
QOV_EXPORT void Wz_urgent_init_GFC(FILE* out, FILE* err);
/* n variables, the first b of them in the first block.  Answers 1. */
QOV_EXPORT int Wz_set_vars_GFC(int n, int b);
/* The prime primes[0].  Answers what the domain's set-up answers. */
QOV_EXPORT int Wz_set_Coeffs_GFC(int k, const uint32_t* primes);
/* As the integer twins; the coefficient of term i is R[0][i] (values[i]). */
QOV_EXPORT void* Wz_receive_Poly_multi_GFC(void* L, void* const* E, uint32_t* const* R, int count,
                                           uint32_t k);
QOV_EXPORT void* Wz_receive_Poly_GFC(void* L, void* const* E, const uint32_t* values, int count);
QOV_EXPORT int Wz_size_Poly_GFC(void* L);
/* Writes L's first polynomial into E and values; answers the rest of L. */
QOV_EXPORT void* Wz_send_Poly_GFC(void* L, void* const* E, uint32_t* values, int count);
QOV_EXPORT void* Wz_send_Poly_lex_GFC(void* L, void* const* E, uint32_t* values, int count);
/* Do nothing and answer null. */
QOV_EXPORT void* Wz_send_Poly_multi_GFC(void* L, void* const* E, uint32_t* const* R, int count,
                                        int k);
QOV_EXPORT void* Wz_send_Poly_multi_lex_GFC(void* L, void* const* E, uint32_t* const* R, int count,
                                            int k);
/* As the integer twins, multipliers as values modulo the prime (the basis must be monic). */
QOV_EXPORT void* Wz_normalForm_GFC(void* P, void* G);
QOV_EXPORT void* Wz_univ_normalForm_GFC(void* P, void* G, void* D);
/* No change of ordering in this build: *nb := -1, answers the empty list. */
QOV_EXPORT void* Wz_fast_changer_order_GFC(void* G, int* nb, int sqfr, int minpoly_only, int bound);
/* As the integer twins with 8-bit exponent slots. */
QOV_EXPORT int Wz_compute_Hilbert_GFC(int32_t* out, uint32_t capacity, void* const* M, int n,
                                      int32_t* deg, int32_t* dim);
QOV_EXPORT int Wz_compute_Degree_GFC(void* const* M, int n, int32_t* degree, int32_t* dim);

#ifdef __cplusplus
}
#endif

#endif
