// The fixed names of the SUGAR package in both builds (integer build over DMP__BigDexp__VGF,
// prime-field build over DMP__DRLDRL__GFC): one-line forwarders to sugar_loop.h, defined once in
// sugar_names.inc and compiled per build (sugar_int.cpp, sugar_modp.cpp). Names spelt alike are
// overloads on the family types; package globals spelt alike (info_string, want_show_info) live
// in each build's namespace, while aux_cpu (sugar_shared.cpp) is one float for both builds.
#pragma once

#include "algorithms/scrit_bigdexp_vgf.h"
#include "algorithms/scrit_drldrl_gfc.h"
#include "algorithms/sugar_state.h"
#include "families/names.h"
#include "runtime/bus.h"
#include "runtime/printer.h"

// ---- Integer build.

List_DMP__BigDexp__VGF gbasis_SUGAR__DMP__BigDexp__VGF(List_DMP__BigDexp__VGF list,
                                                       int trace_reduced, int trace_info,
                                                       BUS* channel);
List_DMP__BigDexp__VGF Gbasis_SUGAR__DMP__BigDexp__VGF(List_DMP__BigDexp__VGF list,
                                                       int trace_reduced, int trace_info,
                                                       BUS* channel);
List_DMP__BigDexp__VGF minGbasis_SUGAR__DMP__BigDexp__VGF(List_DMP__BigDexp__VGF G);
void init_SUGAR__DMP__BigDexp__VGF();
void set_SUGAR__DMP__BigDexp__VGF(std::uint32_t n, std::uint32_t a, std::uint32_t b);
void inter_info_SUGAR__DMP__BigDexp__VGF();
extern qov::fam::StatusHandler SUGAR__DMP__BigDexp__VGF_handler;
extern int& Wz_int_dim_of_basis;
extern int& Wz_int_maxi_bignum;

DMP__BigDexp__VGF find_appropriate(const qov::fam::ExpWord* m, List_DMP__BigDexp__VGF F);
DMP__BigDexp__VGF find_appropriate(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF F);
DMP__BigDexp__VGF redPo1(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF F);
DMP__BigDexp__VGF redPo2(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF F);
DMP__BigDexp__VGF redPo3(DMP__BigDexp__VGF p, List_DMP__BigDexp__VGF F);
DMP__BigDexp__VGF redPo_sugar(DMP__BigDexp__VGF h, List_DMP__BigDexp__VGF F);
DMP__BigDexp__VGF redPo_sugar_nomonic(DMP__BigDexp__VGF h, List_DMP__BigDexp__VGF F);
DMP__BigDexp__VGF credPol(DMP__BigDexp__VGF h, List_DMP__BigDexp__VGF F);
DMP__BigDexp__VGF credPol_nonmonic(DMP__BigDexp__VGF h, List_DMP__BigDexp__VGF F);
DMP__BigDexp__VGF pseudo_credPol(DMP__BigDexp__VGF h, List_DMP__BigDexp__VGF F);

Fortran_Print operator<<(Fortran_Print f, s_SCrit__BigDexp__VGF* c);
Basic_Print operator<<(Basic_Print b, s_SCrit__BigDexp__VGF* c);
Fortran_Print pseudo_list(Fortran_Print f, s_SCrit__BigDexp__VGF* list);

namespace qov::sugar::int_build {
/// The package's activity label, null outside a run.
extern const char*& info_string;
/// The one-shot progress request of the status report.
extern int& want_show_info;
} // namespace qov::sugar::int_build

// ---- Prime-field build.

List_DMP__DRLDRL__GFC gbasis_SUGAR__DMP__DRLDRL__GFC(List_DMP__DRLDRL__GFC list, int trace_reduced,
                                                     int trace_info, BUS* channel);
List_DMP__DRLDRL__GFC Gbasis_SUGAR__DMP__DRLDRL__GFC(List_DMP__DRLDRL__GFC list, int trace_reduced,
                                                     int trace_info, BUS* channel);
List_DMP__DRLDRL__GFC minGbasis_SUGAR__DMP__DRLDRL__GFC(List_DMP__DRLDRL__GFC G);
void init_SUGAR__DMP__DRLDRL__GFC();
void set_SUGAR__DMP__DRLDRL__GFC(std::uint32_t n, std::uint32_t a, std::uint32_t b);
void inter_info_SUGAR__DMP__DRLDRL__GFC();
extern qov::fam::StatusHandler SUGAR__DMP__DRLDRL__GFC_handler;
extern int& Wz_dim_of_basis;
extern int& Wz_maxi_bignum;

DMP__DRLDRL__GFC find_appropriate(const qov::fam::ExpWord* m, List_DMP__DRLDRL__GFC F);
DMP__DRLDRL__GFC find_appropriate(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC F);
DMP__DRLDRL__GFC redPo1(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC F);
DMP__DRLDRL__GFC redPo2(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC F);
DMP__DRLDRL__GFC redPo3(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC F);
DMP__DRLDRL__GFC redPo_sugar(DMP__DRLDRL__GFC h, List_DMP__DRLDRL__GFC F);
DMP__DRLDRL__GFC redPo_sugar_nomonic(DMP__DRLDRL__GFC h, List_DMP__DRLDRL__GFC F);
DMP__DRLDRL__GFC credPol(DMP__DRLDRL__GFC h, List_DMP__DRLDRL__GFC F);
DMP__DRLDRL__GFC credPol_nonmonic(DMP__DRLDRL__GFC h, List_DMP__DRLDRL__GFC F);
DMP__DRLDRL__GFC pseudo_credPol(DMP__DRLDRL__GFC h, List_DMP__DRLDRL__GFC F);

Fortran_Print operator<<(Fortran_Print f, s_SCrit__DRLDRL__GFC* c);
Basic_Print operator<<(Basic_Print b, s_SCrit__DRLDRL__GFC* c);
Fortran_Print pseudo_list(Fortran_Print f, s_SCrit__DRLDRL__GFC* list);

namespace qov::sugar::modp_build {
extern const char*& info_string;
extern int& want_show_info;
} // namespace qov::sugar::modp_build
