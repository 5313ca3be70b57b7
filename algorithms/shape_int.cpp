// The integer build's shape-lemma forms and test problems (over DMP__BigDexp__VGF): the
// forwarders of shape_names.inc, and GSL_unform over the inversion this build does not have.
#include "algorithms/normal.h"
#include "algorithms/shape.h"
#include "algorithms/test_problems.h"

using F = qov::fam::BigDexpVgf;
#define QOV_FAMILY DMP__BigDexp__VGF
#define QOV_SHORT BigDexp__VGF
#define QOV_BUILD int_build
#include "algorithms/shape_names.inc"

DMP__BigDexp__VGF inverse_decomp_step1_DMP__BigDexp__VGF(DMP__BigDexp__VGF, List_DMP__BigDexp__VGF,
                                                         DMP__BigDexp__VGF&) {
  Fatal("inverse_decomp_step1_DMP__BigDexp__VGF not done\n");
}
List_DMP__BigDexp__VGF GSL_unform(List_DMP__BigDexp__VGF l) {
  return sh::gsl_unform<F>(l, &inverse_decomp_step1_DMP__BigDexp__VGF);
}
