// The fixed names of the SUCRE and FGLM packages in both builds (integer build over
// DMP__BigDexp__VGF, prime-field build over DMP__DRLDRL__GFC): one-line forwarders to
// sucre_front.h, defined once in sucre_names.inc (sucre_int.cpp, sucre_modp.cpp). Names spelt
// alike are overloads on the family types; the channel arguments are handed on to nothing. Set-up
// and initialisation go down the chain SUCRE, FGLM, NORMAL, SUGAR, family.
#pragma once

#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "runtime/bus.h"

// ---- Integer build.

void set_SUCRE__DMP__BigDexp__VGF(unsigned n, unsigned b, unsigned c);
void init_SUCRE__DMP__BigDexp__VGF();
void set_FGLM__DMP__BigDexp__VGF(unsigned n, unsigned b, unsigned c);
void init_FGLM__DMP__BigDexp__VGF();
// L is consumed, so callers that need it afterwards must pass a copy. A null L returns null at
// once, before want_interupt is cleared. The record in sugar_state is reset on entry and describes
// only the latest call, so read it before asking for another basis.
List_DMP__BigDexp__VGF Groebner_SUCRE__DMP__BigDexp__VGF_d(List_DMP__BigDexp__VGF L,
                                                           int trace_reduced, int trace_info,
                                                           BUS* channel);
// Skips the options want_mingbasis_only, want_fake, want_reduct and want_differentiate_output, so
// the members may still reduce one another and the record is marked may_be_unreduced.
List_DMP__BigDexp__VGF NRGroebner_SUCRE__DMP__BigDexp__VGF_d(List_DMP__BigDexp__VGF L,
                                                             int trace_reduced, int trace_info,
                                                             BUS* channel);
List_DMP__BigDexp__VGF GC_groebner__BigDexp__VGF_d(List_DMP__BigDexp__VGF L);
List_DMP__BigDexp__VGF call_Groeb_SUCRE__DMP__BigDexp__VGF_d(List_DMP__BigDexp__VGF L);
List_DMP__BigDexp__VGF call_Groeb_SUCRE__DMP__BigDexp__VGF_d(List_DMP__BigDexp__VGF L,
                                                             const char* w1, const char* w2);
List_DMP__BigDexp__VGF call_Groeb_SUCRE__DMP__BigDexp__VGF_d(List_DMP__BigDexp__VGF L,
                                                             const char* w1);
// This family has no elimination order, so the call is fatal unless want_quotient_display is set;
// then the unreduced generators come back.
List_DMP__BigDexp__VGF intersect_SUCRE__DMP__BigDexp__VGF_dd(List_DMP__BigDexp__VGF I,
                                                             List_DMP__BigDexp__VGF J,
                                                             BUS* channel);
// Goes through the intersection first, so without want_quotient_display it ends the run in this
// build.
List_DMP__BigDexp__VGF quotient_SUCRE__DMP__BigDexp__VGF_dd(List_DMP__BigDexp__VGF I,
                                                            DMP__BigDexp__VGF f, BUS* channel);
// A null J is answered before any intersection is tried, so that case works in this build too.
List_DMP__BigDexp__VGF quotient_SUCRE__DMP__BigDexp__VGF_dd(List_DMP__BigDexp__VGF I,
                                                            List_DMP__BigDexp__VGF J, BUS* channel);
// Only prints a warning and returns L unchanged; no change of order takes place.
List_DMP__BigDexp__VGF FGLM(List_DMP__BigDexp__VGF L);
void inter_info_SUCRE__DMP__BigDexp__VGF();
void inter_info_FGLM__DMP__BigDexp__VGF();
extern qov::fam::StatusHandler SUCRE__DMP__BigDexp__VGF_handler;
extern qov::fam::StatusHandler FGLM__DMP__BigDexp__VGF_handler;
void slave_computation_SUCRE__DMP__BigDexp__VGF(int);

// ---- Prime-field build.

void set_SUCRE__DMP__DRLDRL__GFC(unsigned n, unsigned b, unsigned c);
void init_SUCRE__DMP__DRLDRL__GFC();
void set_FGLM__DMP__DRLDRL__GFC(unsigned n, unsigned b, unsigned c);
void init_FGLM__DMP__DRLDRL__GFC();
List_DMP__DRLDRL__GFC Groebner_SUCRE__DMP__DRLDRL__GFC_d(List_DMP__DRLDRL__GFC L, int trace_reduced,
                                                         int trace_info, BUS* channel);
List_DMP__DRLDRL__GFC NRGroebner_SUCRE__DMP__DRLDRL__GFC_d(List_DMP__DRLDRL__GFC L,
                                                           int trace_reduced, int trace_info,
                                                           BUS* channel);
List_DMP__DRLDRL__GFC GC_groebner__DRLDRL__GFC_d(List_DMP__DRLDRL__GFC L);
List_DMP__DRLDRL__GFC call_Groeb_SUCRE__DMP__DRLDRL__GFC_d(List_DMP__DRLDRL__GFC L);
List_DMP__DRLDRL__GFC call_Groeb_SUCRE__DMP__DRLDRL__GFC_d(List_DMP__DRLDRL__GFC L, const char* w1,
                                                           const char* w2);
List_DMP__DRLDRL__GFC call_Groeb_SUCRE__DMP__DRLDRL__GFC_d(List_DMP__DRLDRL__GFC L, const char* w1);
// Both lists must be free of x0, which serves as the auxiliary variable t. For I = (x) and J = (y)
// the generators are t·x and y - t·y, and the member free of t is x·y. want_elim and want_block
// are overridden only while the basis is computed.
List_DMP__DRLDRL__GFC intersect_SUCRE__DMP__DRLDRL__GFC_dd(List_DMP__DRLDRL__GFC I,
                                                           List_DMP__DRLDRL__GFC J, BUS* channel);
List_DMP__DRLDRL__GFC quotient_SUCRE__DMP__DRLDRL__GFC_dd(List_DMP__DRLDRL__GFC I,
                                                          DMP__DRLDRL__GFC f, BUS* channel);
List_DMP__DRLDRL__GFC quotient_SUCRE__DMP__DRLDRL__GFC_dd(List_DMP__DRLDRL__GFC I,
                                                          List_DMP__DRLDRL__GFC J, BUS* channel);
List_DMP__DRLDRL__GFC FGLM(List_DMP__DRLDRL__GFC L);
void inter_info_SUCRE__DMP__DRLDRL__GFC();
void inter_info_FGLM__DMP__DRLDRL__GFC();
extern qov::fam::StatusHandler SUCRE__DMP__DRLDRL__GFC_handler;
extern qov::fam::StatusHandler FGLM__DMP__DRLDRL__GFC_handler;
void slave_computation_SUCRE__DMP__DRLDRL__GFC(int);
