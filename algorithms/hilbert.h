// The fixed names of the Hilbert-series computation in both builds (Wz_int_ names over the degree
// family's exponents, Wz_ names over the prime-field family's): one-line forwarders to
// hilbert_series.h, written once in hilbert_names.inc. The series is HS = N(T)/(1 - T)^n of a
// monomial ideal from its staircase, computed modulo 2^64: every value handed out (array entries,
// message items, the degree) is checked against the signed 32-bit range, fatal rather than wrapped.
#pragma once

#include "algorithms/hilbert_cells.h"
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "runtime/bus.h"
#include "runtime/options.h"

#include <cstdint>

// Each build has its own cell types and state in its namespace (qov::wz_int, compiled in
// hilbert_int.cpp; qov::wz_modp, hilbert_modp.cpp); the names spelt alike in both builds are
// overloads on them, and the list entries (create_stairs, start_Hilbert, hilbertFunction and
// compute_Hilbert) overloads on the family list types.
namespace qov::wz_int {
using cogen = qov::hilbert::Cogen<qov::hilbert::IntHilbert>;
using univarpoly = qov::hilbert::Univar<qov::hilbert::IntHilbert>;
using VAR = qov::hilbert::Var;
using cogen_cmp = int (*)(cogen*, cogen*);
using cogen_before = Boolean (*)(cogen*, cogen*);
using univarpoly_cmp = int (*)(univarpoly*, univarpoly*);
using univarpoly_before = Boolean (*)(univarpoly*, univarpoly*);
/// Counters of the last computation and the verbosity flag (1 at load).
inline std::int32_t& pourf_v = qov::hilbert::state<qov::hilbert::IntHilbert>.pourf_v;
// Counts pivot splits, while pourf_v counts vertical ones. It is a reference into the build's
// state object, not a copy, so resetting the state by assignment also resets what is read here,
// and writing here changes the state.
inline std::int32_t& pourf_h = qov::hilbert::state<qov::hilbert::IntHilbert>.pourf_h;
inline std::int32_t& count = qov::hilbert::state<qov::hilbert::IntHilbert>.count;
// Lives in the same state object as the counters and pools. Assigning a fresh state therefore puts
// this back to 1 as well, and a caller that had set another level must set it again.
inline std::int32_t& verboselevel = qov::hilbert::state<qov::hilbert::IntHilbert>.verboselevel;
} // namespace qov::wz_int

namespace qov::wz_modp {
using cogen = qov::hilbert::Cogen<qov::hilbert::ModpHilbert>;
using univarpoly = qov::hilbert::Univar<qov::hilbert::ModpHilbert>;
using VAR = qov::hilbert::Var;
using cogen_cmp = int (*)(cogen*, cogen*);
using cogen_before = Boolean (*)(cogen*, cogen*);
using univarpoly_cmp = int (*)(univarpoly*, univarpoly*);
using univarpoly_before = Boolean (*)(univarpoly*, univarpoly*);
/// Counters of the last computation and the verbosity flag (1 at load).
inline std::int32_t& pourf_v = qov::hilbert::state<qov::hilbert::ModpHilbert>.pourf_v;
// A separate object from the integer build's counter of the same name, because state is
// instantiated once per build trait. A prime-field computation leaves the wz_int counters as they
// were.
inline std::int32_t& pourf_h = qov::hilbert::state<qov::hilbert::ModpHilbert>.pourf_h;
inline std::int32_t& count = qov::hilbert::state<qov::hilbert::ModpHilbert>.count;
inline std::int32_t& verboselevel = qov::hilbert::state<qov::hilbert::ModpHilbert>.verboselevel;
} // namespace qov::wz_modp

// ---- Integer build (`Wz_int_` names, 16-bit exponents, BigDexp word count).

// Pools.
qov::wz_int::cogen* Wz_int_wz_staircase();
qov::wz_int::univarpoly* Wz_int_wz_hilb_poly();
// A staircase cell takes 16 + 8W bytes for a word count W, so it fits only the count it was made
// for. A 32-byte cell (W = 2) used at W = 3 would be written 8 bytes past its end, so cells must
// not be carried across a change of the number of words.
qov::wz_int::cogen* Wz_int_new_staircase();
qov::wz_int::univarpoly* Wz_int_new_Hilb_Poly();
// The state remembers the word count of the current staircase pool and parks the pools of other
// counts, because cell size varies with that count. The term cells need no such parking: they are
// 24 bytes whatever the number of variables.
void Wz_int_init_Objet_staircase();
void Wz_int_init_Objet_Hilb_Poly();
// Releasing cells does not lower the memory held from the system, since blocks are never given
// back. A released cell is only available for reuse through its pool, so pointers to it must be
// dropped even though the memory stays mapped.
qov::wz_int::cogen* Wz_int_kill_staircase(qov::wz_int::cogen* c);
qov::wz_int::cogen* Wz_int_kill_top_staircase(qov::wz_int::cogen* c);
qov::wz_int::cogen* Wz_int_free_staircase(qov::wz_int::cogen* c);
qov::wz_int::univarpoly* Wz_int_kill_Hilb_Poly(qov::wz_int::univarpoly* c);
qov::wz_int::univarpoly* Wz_int_kill_top_Hilb_Poly(qov::wz_int::univarpoly* c);
qov::wz_int::univarpoly* Wz_int_free_Hilb_Poly(qov::wz_int::univarpoly* c);
void Wz_int_kill_all_staircase(qov::wz_int::cogen* c);
void Wz_int_free_all_staircase(qov::wz_int::cogen* c);
void Wz_int_kill_all_Hilb_Poly(qov::wz_int::univarpoly* c);
void Wz_int_free_all_Hilb_Poly(qov::wz_int::univarpoly* c);
std::int32_t Wz_int_how_much_staircase();
std::int32_t Wz_int_how_much_Hilb_Poly();

// Chains.
std::int32_t Wz_int_size_staircase(const qov::wz_int::cogen* c);
std::int32_t Wz_int_size_Hilb_Poly(const qov::wz_int::univarpoly* c);
qov::wz_int::cogen* Wz_int_append_staircase(qov::wz_int::cogen* a, qov::wz_int::cogen* b);
qov::wz_int::univarpoly* Wz_int_append_Hilb_Poly(qov::wz_int::univarpoly* a,
                                                 qov::wz_int::univarpoly* b);
qov::wz_int::cogen* Wz_int_rest_staircase(qov::wz_int::cogen* c, std::uint32_t k);
// The signed and unsigned overloads let either kind of 32-bit count be passed without a
// conversion. A 64-bit count is ambiguous between them and must be cast first, and an 8- or 16-bit
// one promotes to int and lands here.
qov::wz_int::cogen* Wz_int_rest_staircase(qov::wz_int::cogen* c, std::int32_t k);
qov::wz_int::univarpoly* Wz_int_rest_Hilb_Poly(qov::wz_int::univarpoly* c, std::uint32_t k);
qov::wz_int::univarpoly* Wz_int_rest_Hilb_Poly(qov::wz_int::univarpoly* c, std::int32_t k);
// The pool's z cell is the sentinel for sorting. It links to itself, so following next from it
// stays on z instead of reaching null, and code walking a chain that ends in z must test for z
// rather than for null.
qov::wz_int::cogen* Wz_int_merge_boolean_staircase(qov::wz_int::cogen* x, qov::wz_int::cogen* c,
                                                   qov::wz_int::cogen_before before);
qov::wz_int::univarpoly* Wz_int_merge_boolean_Hilb_Poly(qov::wz_int::univarpoly* x,
                                                        qov::wz_int::univarpoly* c,
                                                        qov::wz_int::univarpoly_before before);
// cmp gives an int where the boolean variant's before gives a yes or no. The two are not
// interchangeable: a function returning -1 for less and 1 for greater would read as true both ways
// if used as before.
qov::wz_int::cogen* Wz_int_trier_staircase(qov::wz_int::cogen* c, qov::wz_int::cogen_cmp cmp);
qov::wz_int::cogen* Wz_int_trier_boolean_staircase(qov::wz_int::cogen* c,
                                                   qov::wz_int::cogen_before before);
qov::wz_int::univarpoly* Wz_int_trier_Hilb_Poly(qov::wz_int::univarpoly* c,
                                                qov::wz_int::univarpoly_cmp cmp);
qov::wz_int::univarpoly* Wz_int_trier_boolean_Hilb_Poly(qov::wz_int::univarpoly* c,
                                                        qov::wz_int::univarpoly_before before);
// Size a zone with cogen::bytes(), not sizeof(cogen), which is 16 and leaves out the exponent
// words behind the header. At W = 3 a cell is 16 + 24 = 40 bytes, so 500 cells need 20000.
qov::wz_int::cogen* Wz_int_creat_zone_staircase(std::uint32_t bytes, void* mem);
// Here sizeof and bytes() agree at 24, since a term cell has nothing behind its struct: 500 cells
// take 12000 bytes.
qov::wz_int::univarpoly* Wz_int_creat_zone_Hilb_Poly(std::uint32_t bytes, void* mem);
qov::wz_int::cogen* Wz_int_swap_zone_staircase(qov::wz_int::cogen*& chain);
qov::wz_int::univarpoly* Wz_int_swap_zone_Hilb_Poly(qov::wz_int::univarpoly*& chain);
qov::wz_int::cogen* Wz_int_alloc_staircase();
qov::wz_int::univarpoly* Wz_int_alloc_Hilb_Poly();
qov::wz_int::cogen* Wz_int_copy_staircase(const qov::wz_int::cogen* c);
// The exponent words lie after the struct, so a plain assignment of one cogen to another would
// move only the 16-byte header (spare and next) and leave the old monomial in place. The W words
// have to be copied as well.
qov::wz_int::cogen* Wz_int_copy_one_staircase(const qov::wz_int::cogen* c);
qov::wz_int::univarpoly* Wz_int_copy_one_Hilb_Poly(const qov::wz_int::univarpoly* c);
qov::wz_int::univarpoly* Wz_int_copy_Hilb_Poly(const qov::wz_int::univarpoly* P);

// Staircase cells.
qov::wz_int::cogen* Wz_int_new_staircase_owk();
// A pure power has one non-zero lane: with four variables, the lanes 0, 3, 0, 0 stand for the cube
// of a single variable.
std::int32_t Wz_int_is_pure_power(const qov::wz_int::cogen* t, std::int32_t& e);
// Lanes from n on must be 0 in each cell. A lane-wise minimum or maximum keeps that by itself when
// both inputs obey it; other ways of filling c must clear the unused lanes.
qov::wz_int::cogen* Wz_int_inf_exp(const qov::wz_int::cogen* a, const qov::wz_int::cogen* b,
                                   qov::wz_int::cogen* c);
qov::wz_int::cogen* Wz_int_sup_exp(const qov::wz_int::cogen* a, const qov::wz_int::cogen* b,
                                   qov::wz_int::cogen* c);
// counts needs room for one entry per variable. With counts 2, 3, 3, 1 the result names the second
// variable (the first of the two that reach the largest count), with max 3 and ties 2.
qov::wz_int::VAR Wz_int_exam_var(const qov::wz_int::cogen* S, std::uint32_t* counts);
// Takes the bare exponent words (words() of a cell), whose type is the same in both builds, so the
// compiler cannot catch a mix-up. Two 8-bit lanes holding 1 and 1 would read here as a single
// 16-bit exponent of 257.
Boolean Wz_int_all_variables_are_here(const qov::wz::ExpWord* e);
// No capacity is passed, so the caller must first make a large enough for the whole chain;
// Wz_int_size_staircase takes such a chain.
void Wz_int_liste_poly2tab_poly(qov::wz_int::cogen* S, qov::wz_int::cogen** a);
void Wz_int_tab_poly2liste_poly(qov::wz_int::cogen** a, std::uint32_t k, qov::wz_int::cogen*& S);

// Hilbert polynomials.
qov::wz_int::univarpoly* Wz_int_duplicate_Hilb_Poly(const qov::wz_int::univarpoly* P);
// Without a Wz_int_ prefix this name is shared with the prime-field build and picked by the type
// of P. A literal nullptr fits both overloads and does not compile; pass a typed null pointer.
qov::wz_int::univarpoly* simple_mul_Hilb_Poly_d(qov::wz_int::univarpoly* P, std::uint32_t e,
                                                std::int64_t c);
// Neither operand is const, so do not count on P or Q surviving the call. Where one is still
// needed, pass a duplicate.
qov::wz_int::univarpoly* Wz_int_add_Hilb_Poly_dd(qov::wz_int::univarpoly* P,
                                                 qov::wz_int::univarpoly* Q);
qov::wz_int::univarpoly* Wz_int_mul_Hilb_Poly_dd(qov::wz_int::univarpoly* P,
                                                 qov::wz_int::univarpoly* Q);
// Q is const here, unlike in the additions, so its cells are not handed over for relinking; P is.
qov::wz_int::univarpoly* Wz_int_inserer(qov::wz_int::univarpoly* P,
                                        const qov::wz_int::univarpoly* Q);
qov::wz_int::univarpoly* Wz_int_old_add_Hilb_Poly_dd(qov::wz_int::univarpoly* P,
                                                     qov::wz_int::univarpoly* Q);
// Terms that cancel, such as 3T^2 and -3T^2, leave a coefficient of 0, which adds nothing to the
// polynomial but still occupies a cell.
qov::wz_int::univarpoly* Wz_int_eliminate_zeros(qov::wz_int::univarpoly* P);
// Division by 1 - T is exact just when the coefficients sum to 0, and the quotient's coefficients
// are then their running sums. For 1 - 3T^2 + 2T^3 the coefficients 1, 0, -3, 2 give 1, 1, -2, 0,
// that is 1 + T - 2T^2.
qov::wz_int::univarpoly* Wz_int_div_Hilb_Poly(const qov::wz_int::univarpoly* P);
std::int32_t Wz_int_degre_Hilbert(const qov::wz_int::univarpoly* P);

// The series.
qov::wz_int::univarpoly* Wz_int_Hilbert(qov::wz_int::cogen* S);
// counts is read-only here, so it must already be filled for this same S; Wz_int_exam_var is the
// call that takes it writable and yields a VAR. var is passed by reference and may differ
// afterwards.
std::int32_t Wz_int_choose_monomials(const qov::wz_int::cogen* S, const std::uint32_t* counts,
                                     qov::wz_int::VAR& var);
qov::wz_int::cogen* Wz_int_gcd_esc(const qov::wz_int::cogen* M);
qov::wz_int::cogen* Wz_int_soustract(qov::wz_int::cogen* t, const qov::wz_int::cogen* p);
qov::wz_int::cogen* Wz_int_trier_escalier(qov::wz_int::cogen* S);
// The degree sort orders an array of cell pointers, with its array and merge buffer kept in the
// build's state. That state is one object shared by all threads, so computations of one build must
// not run at the same time.
void Wz_int_tri_fusion(qov::wz_int::cogen** a, std::uint32_t lo, std::uint32_t hi);
void Wz_int_interclasser(qov::wz_int::cogen** a, std::uint32_t lo, std::uint32_t mid,
                         std::uint32_t hi);
// A monomial divisible by another generator adds nothing to the ideal: next to x^2, the monomial
// x^2*y can go without changing the series.
qov::wz_int::cogen* Wz_int_minimiser(qov::wz_int::cogen* S);
qov::wz_int::univarpoly* Wz_int_Hilb_reduc(qov::wz_int::univarpoly* N);
// Coefficients are 64-bit but the array entries are 32-bit: 2147483647 still fits, while
// 2147483648 ends the program instead of turning negative.
std::int32_t Wz_int_coerce_Hilbert(std::int32_t* a, std::uint32_t cap,
                                   const qov::wz_int::univarpoly* R);
void Wz_int_affiche_Hilbert(const qov::wz_int::univarpoly* P);
void Wz_int_out_Hilb_Poly(BUS& bus, const qov::wz_int::univarpoly* R, int a, int b);
qov::wz_int::univarpoly* Wz_int_in_Hilb_Poly(BUS& bus);

// The series of a basis from the leading monomials of its polynomials (the list is only read; a
// zero polynomial generates nothing).
/// A new staircase, one cell per polynomial in list order; null for a null list.
qov::wz_int::cogen* create_stairs(const sList_DMP__BigDexp__VGF* list);
/// Returns N; R := the reduced numerator N/(1 - T)^c, dim := n - c, deg := R(1) (null, 0, 0 for
/// none).
qov::wz_int::univarpoly* start_Hilbert(const sList_DMP__BigDexp__VGF* list,
                                       qov::wz_int::univarpoly*& R, std::int32_t& dim,
                                       std::int32_t& deg);
/// start_Hilbert for the main program and the dispatcher (internal linkage in each user).
static inline qov::wz_int::univarpoly* compute_Hilbert(const sList_DMP__BigDexp__VGF* list,
                                                       qov::wz_int::univarpoly*& R,
                                                       std::int32_t& dim, std::int32_t& deg) {
  // The list type selects the integer build. N (the return value) and R both stay with the caller,
  // who has to release them; hilbertFunction is the choice when only dim and deg are wanted.
  return start_Hilbert(list, R, dim, deg);
}
/// dim and deg as start_Hilbert (unchanged for a null list); N and R are given back.
void hilbertFunction(const sList_DMP__BigDexp__VGF* list, std::int32_t& dim, std::int32_t& deg);

// ---- Prime-field build (`Wz_` names, 8-bit exponents, DRLDRL word count).

// Pools.
qov::wz_modp::cogen* Wz_wz_staircase();
qov::wz_modp::univarpoly* Wz_wz_hilb_poly();
// The size follows DRLDRL's word count, independently of the integer build. With 8-bit lanes, ten
// exponents fit in two 64-bit words where 16-bit lanes need three.
qov::wz_modp::cogen* Wz_new_staircase();
qov::wz_modp::univarpoly* Wz_new_Hilb_Poly();
// Parked pools are indexed by word count, up to kMaxWords. DRLDRL's limit is given in 32-bit
// words, so it is halved rounding up: 5 such words need 3 of 64 bits, and rounding down would
// leave the largest count without a slot.
void Wz_init_Objet_staircase();
void Wz_init_Objet_Hilb_Poly();
qov::wz_modp::cogen* Wz_kill_staircase(qov::wz_modp::cogen* c);
qov::wz_modp::cogen* Wz_kill_top_staircase(qov::wz_modp::cogen* c);
qov::wz_modp::cogen* Wz_free_staircase(qov::wz_modp::cogen* c);
qov::wz_modp::univarpoly* Wz_kill_Hilb_Poly(qov::wz_modp::univarpoly* c);
qov::wz_modp::univarpoly* Wz_kill_top_Hilb_Poly(qov::wz_modp::univarpoly* c);
qov::wz_modp::univarpoly* Wz_free_Hilb_Poly(qov::wz_modp::univarpoly* c);
void Wz_kill_all_staircase(qov::wz_modp::cogen* c);
void Wz_free_all_staircase(qov::wz_modp::cogen* c);
void Wz_kill_all_Hilb_Poly(qov::wz_modp::univarpoly* c);
void Wz_free_all_Hilb_Poly(qov::wz_modp::univarpoly* c);
std::int32_t Wz_how_much_staircase();
std::int32_t Wz_how_much_Hilb_Poly();

// Chains.
std::int32_t Wz_size_staircase(const qov::wz_modp::cogen* c);
std::int32_t Wz_size_Hilb_Poly(const qov::wz_modp::univarpoly* c);
qov::wz_modp::cogen* Wz_append_staircase(qov::wz_modp::cogen* a, qov::wz_modp::cogen* b);
qov::wz_modp::univarpoly* Wz_append_Hilb_Poly(qov::wz_modp::univarpoly* a,
                                              qov::wz_modp::univarpoly* b);
qov::wz_modp::cogen* Wz_rest_staircase(qov::wz_modp::cogen* c, std::uint32_t k);
qov::wz_modp::cogen* Wz_rest_staircase(qov::wz_modp::cogen* c, std::int32_t k);
qov::wz_modp::univarpoly* Wz_rest_Hilb_Poly(qov::wz_modp::univarpoly* c, std::uint32_t k);
qov::wz_modp::univarpoly* Wz_rest_Hilb_Poly(qov::wz_modp::univarpoly* c, std::int32_t k);
qov::wz_modp::cogen* Wz_merge_boolean_staircase(qov::wz_modp::cogen* x, qov::wz_modp::cogen* c,
                                                qov::wz_modp::cogen_before before);
qov::wz_modp::univarpoly* Wz_merge_boolean_Hilb_Poly(qov::wz_modp::univarpoly* x,
                                                     qov::wz_modp::univarpoly* c,
                                                     qov::wz_modp::univarpoly_before before);
qov::wz_modp::cogen* Wz_trier_staircase(qov::wz_modp::cogen* c, qov::wz_modp::cogen_cmp cmp);
qov::wz_modp::cogen* Wz_trier_boolean_staircase(qov::wz_modp::cogen* c,
                                                qov::wz_modp::cogen_before before);
qov::wz_modp::univarpoly* Wz_trier_Hilb_Poly(qov::wz_modp::univarpoly* c,
                                             qov::wz_modp::univarpoly_cmp cmp);
qov::wz_modp::univarpoly* Wz_trier_boolean_Hilb_Poly(qov::wz_modp::univarpoly* c,
                                                     qov::wz_modp::univarpoly_before before);
qov::wz_modp::cogen* Wz_creat_zone_staircase(std::uint32_t bytes, void* mem);
qov::wz_modp::univarpoly* Wz_creat_zone_Hilb_Poly(std::uint32_t bytes, void* mem);
qov::wz_modp::cogen* Wz_swap_zone_staircase(qov::wz_modp::cogen*& chain);
qov::wz_modp::univarpoly* Wz_swap_zone_Hilb_Poly(qov::wz_modp::univarpoly*& chain);
qov::wz_modp::cogen* Wz_alloc_staircase();
qov::wz_modp::univarpoly* Wz_alloc_Hilb_Poly();
qov::wz_modp::cogen* Wz_copy_staircase(const qov::wz_modp::cogen* c);
qov::wz_modp::cogen* Wz_copy_one_staircase(const qov::wz_modp::cogen* c);
qov::wz_modp::univarpoly* Wz_copy_one_Hilb_Poly(const qov::wz_modp::univarpoly* c);
qov::wz_modp::univarpoly* Wz_copy_Hilb_Poly(const qov::wz_modp::univarpoly* P);

// Staircase cells.
qov::wz_modp::cogen* Wz_new_staircase_owk();
std::int32_t Wz_is_pure_power(const qov::wz_modp::cogen* t, std::int32_t& e);
qov::wz_modp::cogen* Wz_inf_exp(const qov::wz_modp::cogen* a, const qov::wz_modp::cogen* b,
                                qov::wz_modp::cogen* c);
qov::wz_modp::cogen* Wz_sup_exp(const qov::wz_modp::cogen* a, const qov::wz_modp::cogen* b,
                                qov::wz_modp::cogen* c);
qov::wz_modp::VAR Wz_exam_var(const qov::wz_modp::cogen* S, std::uint32_t* counts);
// The lane width comes from the function's name, not its argument type: only words laid out in
// 8-bit lanes belong here. Lane 5 is in word 0 in this build but in word 1 in the integer one.
Boolean Wz_all_variables_are_here(const qov::wz::ExpWord* e);
void Wz_liste_poly2tab_poly(qov::wz_modp::cogen* S, qov::wz_modp::cogen** a);
void Wz_tab_poly2liste_poly(qov::wz_modp::cogen** a, std::uint32_t k, qov::wz_modp::cogen*& S);

// Hilbert polynomials.
qov::wz_modp::univarpoly* Wz_duplicate_Hilb_Poly(const qov::wz_modp::univarpoly* P);
qov::wz_modp::univarpoly* simple_mul_Hilb_Poly_d(qov::wz_modp::univarpoly* P, std::uint32_t e,
                                                 std::int64_t c);
qov::wz_modp::univarpoly* Wz_add_Hilb_Poly_dd(qov::wz_modp::univarpoly* P,
                                              qov::wz_modp::univarpoly* Q);
// Wrapping modulo 2^64 in the middle of a product does no harm: addition and multiplication stay
// consistent under it, so a final coefficient that fits in 64 signed bits comes out right even if
// partial sums overflowed.
qov::wz_modp::univarpoly* Wz_mul_Hilb_Poly_dd(qov::wz_modp::univarpoly* P,
                                              qov::wz_modp::univarpoly* Q);
qov::wz_modp::univarpoly* Wz_inserer(qov::wz_modp::univarpoly* P,
                                     const qov::wz_modp::univarpoly* Q);
qov::wz_modp::univarpoly* Wz_old_add_Hilb_Poly_dd(qov::wz_modp::univarpoly* P,
                                                  qov::wz_modp::univarpoly* Q);
qov::wz_modp::univarpoly* Wz_eliminate_zeros(qov::wz_modp::univarpoly* P);
qov::wz_modp::univarpoly* Wz_div_Hilb_Poly(const qov::wz_modp::univarpoly* P);
std::int32_t Wz_degre_Hilbert(const qov::wz_modp::univarpoly* P);

// The series.
qov::wz_modp::univarpoly* Wz_Hilbert(qov::wz_modp::cogen* S);
std::int32_t Wz_choose_monomials(const qov::wz_modp::cogen* S, const std::uint32_t* counts,
                                 qov::wz_modp::VAR& var);
qov::wz_modp::cogen* Wz_gcd_esc(const qov::wz_modp::cogen* M);
qov::wz_modp::cogen* Wz_soustract(qov::wz_modp::cogen* t, const qov::wz_modp::cogen* p);
qov::wz_modp::cogen* Wz_trier_escalier(qov::wz_modp::cogen* S);
void Wz_tri_fusion(qov::wz_modp::cogen** a, std::uint32_t lo, std::uint32_t hi);
void Wz_interclasser(qov::wz_modp::cogen** a, std::uint32_t lo, std::uint32_t mid,
                     std::uint32_t hi);
qov::wz_modp::cogen* Wz_minimiser(qov::wz_modp::cogen* S);
qov::wz_modp::univarpoly* Wz_Hilb_reduc(qov::wz_modp::univarpoly* N);
std::int32_t Wz_coerce_Hilbert(std::int32_t* a, std::uint32_t cap,
                               const qov::wz_modp::univarpoly* R);
void Wz_affiche_Hilbert(const qov::wz_modp::univarpoly* P);
void Wz_out_Hilb_Poly(BUS& bus, const qov::wz_modp::univarpoly* R, int a, int b);
qov::wz_modp::univarpoly* Wz_in_Hilb_Poly(BUS& bus);

// A cell keeps its exponents in variable order, while a polynomial's monomial has the family's own
// layout. Exponents are therefore to be read one variable at a time through the trait's extract,
// not by copying raw words.
qov::wz_modp::cogen* create_stairs(const sList_DMP__DRLDRL__GFC* list);
// Example: leading monomials x^2 and y^2 with n = 3 give N = (1 - T^2)^2. Two divisions by 1 - T
// leave R = 1 + 2T + T^2, so c = 2, dim = 3 - 2 = 1 and deg = R(1) = 4.
qov::wz_modp::univarpoly* start_Hilbert(const sList_DMP__DRLDRL__GFC* list,
                                        qov::wz_modp::univarpoly*& R, std::int32_t& dim,
                                        std::int32_t& deg);
static inline qov::wz_modp::univarpoly* compute_Hilbert(const sList_DMP__DRLDRL__GFC* list,
                                                        qov::wz_modp::univarpoly*& R,
                                                        std::int32_t& dim, std::int32_t& deg) {
  return start_Hilbert(list, R, dim, deg);
}
// Initialise dim and deg before the call: a null list leaves them untouched here, whereas
// start_Hilbert sets both to 0.
void hilbertFunction(const sList_DMP__DRLDRL__GFC* list, std::int32_t& dim, std::int32_t& deg);
