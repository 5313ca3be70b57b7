// The prime-field build's shape-lemma forms and test problems (over DMP__DRLDRL__GFC): the
// forwarders of shape_names.inc, and GSL_unform over the decomposition's inversion.
#include "algorithms/lextri.h"
#include "algorithms/normal.h"
#include "algorithms/shape.h"
#include "algorithms/test_problems.h"

using F = qov::fam::DrldrlGfc;
#define QOV_FAMILY DMP__DRLDRL__GFC
#define QOV_SHORT DRLDRL__GFC
#define QOV_BUILD modp_build
#include "algorithms/shape_names.inc"

List_DMP__DRLDRL__GFC GSL_unform(List_DMP__DRLDRL__GFC l) {
  return sh::gsl_unform<F>(l, &inverse_decomp_step1_DMP__DRLDRL__GFC);
}
