// The fixed names of the shape-lemma forms, divided differences, linear helpers and built-in test
// problems in both builds (integer build over DMP__BigDexp__VGF, multipliers as VGF; prime-field
// build over DMP__DRLDRL__GFC, multipliers as unsigned values): one-line forwarders to
// shape_forms.h and test_problems.h, defined once in shape_names.inc. Names spelt alike are
// overloads on the family types; those with one signature live in each build's namespace.
#pragma once

#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"
#include "runtime/options.h"

#include <cstdint>

// ---- Integer build.

int GSL_form(List_DMP__BigDexp__VGF* l);
List_DMP__BigDexp__VGF GSL_form(List_DMP__BigDexp__VGF l);
/// GSL_unform takes the inversion modulo [f] as a parameter: the integer build has no
/// decomposition, so its inverse_decomp_step1_DMP__BigDexp__VGF, and with it this GSL_unform, is
/// fatal ("... not done").
List_DMP__BigDexp__VGF GSL_unform(List_DMP__BigDexp__VGF l);
/// The integer build has no inversion modulo a triangular set: always fatal.
[[noreturn]] DMP__BigDexp__VGF inverse_decomp_step1_DMP__BigDexp__VGF(DMP__BigDexp__VGF p,
                                                                      List_DMP__BigDexp__VGF T,
                                                                      DMP__BigDexp__VGF& z);
DMP__BigDexp__VGF multZ(DMP__BigDexp__VGF P, DMP__BigDexp__VGF R, DMP__BigDexp__VGF N,
                        List_DMP__BigDexp__VGF L, VGF& m);
DMP__BigDexp__VGF diff_divis_mon(DMP__BigDexp__VGF t, std::uint32_t i, std::uint32_t j,
                                 DMP__BigDexp__VGF& last);
List_DMP__BigDexp__VGF diff_divisee(DMP__BigDexp__VGF p, std::uint32_t n, List_DMP__BigDexp__VGF L);
List_DMP__BigDexp__VGF squarefree(List_DMP__BigDexp__VGF L);
List_DMP__BigDexp__VGF linear_Groebner__BigDexp__VGF_d(List_DMP__BigDexp__VGF L);
List_List_DMP__BigDexp__VGF construct_Matrix(List_DMP__BigDexp__VGF G, List_DMP__BigDexp__VGF H,
                                             std::uint32_t& size);
List_DMP__BigDexp__VGF problem1(List_DMP__BigDexp__VGF l);
List_DMP__BigDexp__VGF traitement_nbody(DMP__BigDexp__VGF Q, DMP__BigDexp__VGF D,
                                        List_DMP__BigDexp__VGF L);
List_DMP__BigDexp__VGF traitement_nbody_new(DMP__BigDexp__VGF Q, DMP__BigDexp__VGF D,
                                            List_DMP__BigDexp__VGF L);
namespace qov::shape::int_build {
DMP__BigDexp__VGF type1(std::uint32_t n);
DMP__BigDexp__VGF type2(std::uint32_t n, Boolean symmetrise);
DMP__BigDexp__VGF type3(std::uint32_t n, Boolean symmetrise);
} // namespace qov::shape::int_build

// ---- Prime-field build.

int GSL_form(List_DMP__DRLDRL__GFC* l);
List_DMP__DRLDRL__GFC GSL_form(List_DMP__DRLDRL__GFC l);
/// Over the decomposition's inversion modulo a triangular set.
/// Inverts modulo [f] with the decomposition's inverse_decomp_step1_DMP__DRLDRL__GFC.
List_DMP__DRLDRL__GFC GSL_unform(List_DMP__DRLDRL__GFC l);
DMP__DRLDRL__GFC multZ(DMP__DRLDRL__GFC P, DMP__DRLDRL__GFC R, DMP__DRLDRL__GFC N,
                       List_DMP__DRLDRL__GFC L, unsigned int& m);
DMP__DRLDRL__GFC diff_divis_mon(DMP__DRLDRL__GFC t, std::uint32_t i, std::uint32_t j,
                                DMP__DRLDRL__GFC& last);
List_DMP__DRLDRL__GFC diff_divisee(DMP__DRLDRL__GFC p, std::uint32_t n, List_DMP__DRLDRL__GFC L);
List_DMP__DRLDRL__GFC squarefree(List_DMP__DRLDRL__GFC L);
List_DMP__DRLDRL__GFC linear_Groebner__DRLDRL__GFC_d(List_DMP__DRLDRL__GFC L);
List_List_DMP__DRLDRL__GFC construct_Matrix(List_DMP__DRLDRL__GFC G, List_DMP__DRLDRL__GFC H,
                                            std::uint32_t& size);
List_DMP__DRLDRL__GFC problem1(List_DMP__DRLDRL__GFC l);
List_DMP__DRLDRL__GFC traitement_nbody(DMP__DRLDRL__GFC Q, DMP__DRLDRL__GFC D,
                                       List_DMP__DRLDRL__GFC L);
List_DMP__DRLDRL__GFC traitement_nbody_new(DMP__DRLDRL__GFC Q, DMP__DRLDRL__GFC D,
                                           List_DMP__DRLDRL__GFC L);
namespace qov::shape::modp_build {
DMP__DRLDRL__GFC type1(std::uint32_t n);
DMP__DRLDRL__GFC type2(std::uint32_t n, Boolean symmetrise);
DMP__DRLDRL__GFC type3(std::uint32_t n, Boolean symmetrise);
} // namespace qov::shape::modp_build
