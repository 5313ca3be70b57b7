// The fixed names and the state of DMP__BigDexp__VGF.
#include "families/dmp_bigdexp_vgf.h"

#define QOV_FAMILY DMP__BigDexp__VGF
#define QOV_I qov::fam::BigDexpVgf
#define QOV_COEF VGF
#include "families/family_define.inc"
