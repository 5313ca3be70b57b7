// The fixed names and the state of DMP__BigLexp__VGF.
#include "families/dmp_biglexp_vgf.h"

#define QOV_FAMILY DMP__BigLexp__VGF
#define QOV_I qov::fam::BigLexpVgf
#define QOV_COEF VGF
#include "families/family_define.inc"
