// The fixed names of the NORMAL package in both builds (integer build over DMP__BigDexp__VGF,
// multipliers as VGF; prime-field build over DMP__DRLDRL__GFC, multipliers as unsigned values),
// declared literally: one-line forwarders to normal_form.h, defined once in normal_names.inc and
// compiled per build (normal_int.cpp, normal_modp.cpp). Names spelt alike in both builds are
// overloads on the family types; the four Wz_ set-up names are exported C entry points.
//
// Plain forms: bare header nodes (`fake_sugar`, slot cleared, so that stripping a header with its
// record finds none) on p and on the list for the call, then the SUGAR package's head and tail
// reductions; the multiplier is 1. `memo_normalForm` and `list_normalForm` use the monic step in
// both builds.
//
// The Horner form takes the terms in decreasing exponent of the last variable, multiplies the
// accumulated form across each gap and, at the end, by the last exponent: it is the normal form
// of p for every p. Leaving out that last multiplication would give the normal form of
// p / x_v^e (e the last term's exponent of the last variable x_v), which differs from that of p
// whenever e > 0 (x3^4 + 3 x3^2 in the tests): a result that silently drops a factor is wrong, so
// the last power is applied. The node of its shifts goes back to the pool.
//
// Fraction-free forms (`creduire1_poly`, `by_normal_form`): m·p = r + q·g for one reducer g;
// zero reducers never divide. `exquo` is the fraction-free division by one polynomial.
//
// `GC_` forms of the integer build: mark, compute, restore, `enable_slide_VGF` := 0, slide the
// multiplier, the result and the quotient back; the heap grows only by the survivors.
//
// `fast_reduction`, `fast_exquo` (`exquo_except` in `normal_state<F>`), `toP`, `X`: rewriting
// routines of the shape-lemma code. `fast_exquo` refuses a divisor whose later terms reach the
// leading term's power of x1 (the division would never end).
//
// Exported C names (listed in `engine/module.map` and `tests/data/exported_symbols.txt`):
// `Wz_int_set_Normal`, `Wz_int_init_Normal`, `Wz_set_Normal`, `Wz_init_Normal`.
//
// Tests: `tests/algorithms/normal_form_test.cpp` (fixtures in `tests/data/fixtures/normal-forms/`,
// the reference normal form of `tests/support/ref_poly.h`), names in `front_test_util.h`.
#pragma once

#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "include/qov_export.h"

// ---- Integer build.

DMP__BigDexp__VGF normalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G, VGF& m);
DMP__BigDexp__VGF normalForm_NORMAL__DMP__BigDexp__VGF_d(DMP__BigDexp__VGF p,
                                                         List_DMP__BigDexp__VGF G, VGF& m);
DMP__BigDexp__VGF memo_normalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                  VGF& m);
DMP__BigDexp__VGF GC_normalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                VGF& m);
DMP__BigDexp__VGF fastnormalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                 VGF& m, VGF& m2);
DMP__BigDexp__VGF GC_fastnormalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                    VGF& m, VGF& m2);
DMP__BigDexp__VGF univ_normalForm_NORMAL__DMP__BigDexp__VGF_d(DMP__BigDexp__VGF p,
                                                              List_DMP__BigDexp__VGF G, VGF& m);
List_DMP__BigDexp__VGF list_normalForm(List_DMP__BigDexp__VGF L, List_DMP__BigDexp__VGF G);
DMP__BigDexp__VGF reducible__BigDexp__VGF(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G);
DMP__BigDexp__VGF byNormalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                               VGF& m, DMP__BigDexp__VGF& q);
DMP__BigDexp__VGF GC_byNormalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                  VGF& m, DMP__BigDexp__VGF& q);
DMP__BigDexp__VGF exquo_DMP__BigDexp__VGF(DMP__BigDexp__VGF p, DMP__BigDexp__VGF g);
void set_NORMAL__DMP__BigDexp__VGF(unsigned n, unsigned b, unsigned c);
void init_NORMAL__DMP__BigDexp__VGF();
void inter_info_NORMAL__DMP__BigDexp__VGF();
extern qov::fam::StatusHandler NORMAL__DMP__BigDexp__VGF_handler;

// ---- Prime-field build.

DMP__DRLDRL__GFC normalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                           unsigned int& m);
DMP__DRLDRL__GFC normalForm_NORMAL__DMP__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                                       unsigned int& m);
DMP__DRLDRL__GFC memo_normalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                                unsigned int& m);
DMP__DRLDRL__GFC GC_normalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                              unsigned int& m);
DMP__DRLDRL__GFC fastnormalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                               unsigned int& m, unsigned int& m2);
DMP__DRLDRL__GFC GC_fastnormalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                                  unsigned int& m, unsigned int& m2);
DMP__DRLDRL__GFC univ_normalForm_NORMAL__DMP__DRLDRL__GFC_d(DMP__DRLDRL__GFC p,
                                                            List_DMP__DRLDRL__GFC G,
                                                            unsigned int& m);
List_DMP__DRLDRL__GFC list_normalForm(List_DMP__DRLDRL__GFC L, List_DMP__DRLDRL__GFC G);
DMP__DRLDRL__GFC reducible__DRLDRL__GFC(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G);
DMP__DRLDRL__GFC byNormalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                             unsigned int& m, DMP__DRLDRL__GFC& q);
DMP__DRLDRL__GFC GC_byNormalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                                unsigned int& m, DMP__DRLDRL__GFC& q);
DMP__DRLDRL__GFC exquo_DMP__DRLDRL__GFC(DMP__DRLDRL__GFC p, DMP__DRLDRL__GFC g);
void set_NORMAL__DMP__DRLDRL__GFC(unsigned n, unsigned b, unsigned c);
void init_NORMAL__DMP__DRLDRL__GFC();
void inter_info_NORMAL__DMP__DRLDRL__GFC();
extern qov::fam::StatusHandler NORMAL__DMP__DRLDRL__GFC_handler;

extern "C" {
/// Forwarders to set_NORMAL__DMP__BigDexp__VGF and init_NORMAL__DMP__BigDexp__VGF.
QOV_EXPORT void Wz_int_set_Normal(unsigned n, unsigned b, unsigned c);
QOV_EXPORT void Wz_int_init_Normal(void);
/// Forwarders to set_NORMAL__DMP__DRLDRL__GFC and init_NORMAL__DMP__DRLDRL__GFC.
QOV_EXPORT void Wz_set_Normal(unsigned n, unsigned b, unsigned c);
QOV_EXPORT void Wz_init_Normal(void);
}
