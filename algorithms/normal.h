// The fixed names of the NORMAL package in both builds (integer build over DMP__BigDexp__VGF,
// multipliers as VGF; prime-field build over DMP__DRLDRL__GFC, multipliers as unsigned values):
// one-line forwarders to normal_form.h, defined once in normal_names.inc. Names spelt alike are
// overloads on the family types. The plain forms answer the multiplier 1; memo_normalForm and
// list_normalForm use the monic step in both builds.
#pragma once

#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "include/qov_export.h"

// ---- Integer build.

DMP__BigDexp__VGF normalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G, VGF& m);
// Takes the same parameters as the plain, memo, GC and univ forms, so calling one for another
// still compiles: only the name tells them apart.
DMP__BigDexp__VGF normalForm_NORMAL__DMP__BigDexp__VGF_d(DMP__BigDexp__VGF p,
                                                         List_DMP__BigDexp__VGF G, VGF& m);
DMP__BigDexp__VGF memo_normalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                  VGF& m);
DMP__BigDexp__VGF GC_normalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                VGF& m);
// Two multipliers come back through separate references, so the caller needs a distinct variable
// for each; with one variable for both, only a single value could survive the call.
DMP__BigDexp__VGF fastnormalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                 VGF& m, VGF& m2);
DMP__BigDexp__VGF GC_fastnormalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                    VGF& m, VGF& m2);
DMP__BigDexp__VGF univ_normalForm_NORMAL__DMP__BigDexp__VGF_d(DMP__BigDexp__VGF p,
                                                              List_DMP__BigDexp__VGF G, VGF& m);
// Has no multiplier parameter, so a caller that needs the factor of a single polynomial has to use
// a form that takes m. The prime-field build declares the same name, and the argument types choose
// between them.
List_DMP__BigDexp__VGF list_normalForm(List_DMP__BigDexp__VGF L, List_DMP__BigDexp__VGF G);
DMP__BigDexp__VGF reducible__BigDexp__VGF(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G);
// q is a reference to the caller's own variable, so the call can replace what it holds; keep
// another handle to an old value that is still needed.
DMP__BigDexp__VGF byNormalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                               VGF& m, DMP__BigDexp__VGF& q);
DMP__BigDexp__VGF GC_byNormalForm__BigDexp__VGF_d(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF G,
                                                  VGF& m, DMP__BigDexp__VGF& q);
// Takes a single polynomial g where the reductions take a list G. Both arguments have the same
// type, so swapping them compiles without a word.
DMP__BigDexp__VGF exquo_DMP__BigDexp__VGF(DMP__BigDexp__VGF p, DMP__BigDexp__VGF g);
// Three unsigned values in a row: the compiler cannot notice a changed order, so keep n, b, c the
// same here, in the definition and in the exported forwarder.
void set_NORMAL__DMP__BigDexp__VGF(unsigned n, unsigned b, unsigned c);
void init_NORMAL__DMP__BigDexp__VGF();
void inter_info_NORMAL__DMP__BigDexp__VGF();
// Each family has a handler variable of its own, so assigning this one leaves the prime-field one
// as it was.
extern qov::fam::StatusHandler NORMAL__DMP__BigDexp__VGF_handler;

// ---- Prime-field build.

DMP__DRLDRL__GFC normalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                           unsigned int& m);
// Here m is a plain unsigned integer, and the reference binds only to an unsigned variable: a
// literal or a signed int is refused at compile time.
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
// The overload for the prime-field lists. These functions have C++ linkage, so their parameter
// types are part of the symbol: change a signature here and in its definition together, or the
// link fails.
List_DMP__DRLDRL__GFC list_normalForm(List_DMP__DRLDRL__GFC L, List_DMP__DRLDRL__GFC G);
DMP__DRLDRL__GFC reducible__DRLDRL__GFC(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G);
DMP__DRLDRL__GFC byNormalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                             unsigned int& m, DMP__DRLDRL__GFC& q);
DMP__DRLDRL__GFC GC_byNormalForm__DRLDRL__GFC_d(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC G,
                                                unsigned int& m, DMP__DRLDRL__GFC& q);
DMP__DRLDRL__GFC exquo_DMP__DRLDRL__GFC(DMP__DRLDRL__GFC p, DMP__DRLDRL__GFC g);
// Separate from the set-up function of the integer build: a caller that uses both families has to
// address each by its own name.
void set_NORMAL__DMP__DRLDRL__GFC(unsigned n, unsigned b, unsigned c);
void init_NORMAL__DMP__DRLDRL__GFC();
void inter_info_NORMAL__DMP__DRLDRL__GFC();
extern qov::fam::StatusHandler NORMAL__DMP__DRLDRL__GFC_handler;

// The four Wz_ set-up names are exported C entry points (listed in engine/module.map and
// tests/data/exported_symbols.txt).
extern "C" {
/// Forwarders to set_NORMAL__DMP__BigDexp__VGF and init_NORMAL__DMP__BigDexp__VGF.
QOV_EXPORT void Wz_int_set_Normal(unsigned n, unsigned b, unsigned c);
// C linkage allows no overloads, which is why the integer entry points carry int in their names
// while the prime-field ones do not.
QOV_EXPORT void Wz_int_init_Normal(void);
/// Forwarders to set_NORMAL__DMP__DRLDRL__GFC and init_NORMAL__DMP__DRLDRL__GFC.
QOV_EXPORT void Wz_set_Normal(unsigned n, unsigned b, unsigned c);
// The symbol of a C entry point holds no parameter types, so the linker would not notice a caller
// built against an older signature; changing one means changing its callers too.
QOV_EXPORT void Wz_init_Normal(void);
}
