// The prime-field build's SUGAR package (over DMP__DRLDRL__GFC): the forwarders of
// sugar_names.inc.
#include "algorithms/sugar.h"
#include "algorithms/sugar_loop.h"

using F = qov::fam::DrldrlGfc;
#define QOV_FAMILY DMP__DRLDRL__GFC
#define QOV_SCRIT s_SCrit__DRLDRL__GFC
#define QOV_DIM Wz_dim_of_basis
#define QOV_MAXI Wz_maxi_bignum
#define QOV_BUILD modp_build
#include "algorithms/sugar_names.inc"
