// The integer build's SUGAR package (over DMP__BigDexp__VGF): the forwarders of sugar_names.inc.
#include "algorithms/sugar.h"
#include "algorithms/sugar_loop.h"

using F = qov::fam::BigDexpVgf;
#define QOV_FAMILY DMP__BigDexp__VGF
#define QOV_SCRIT s_SCrit__BigDexp__VGF
#define QOV_DIM Wz_int_dim_of_basis
#define QOV_MAXI Wz_int_maxi_bignum
#define QOV_BUILD int_build
#include "algorithms/sugar_names.inc"
