// The fixed names and the state of DMP__DRLDRL__GFC.
#include "families/dmp_drldrl_gfc.h"

#define QOV_FAMILY DMP__DRLDRL__GFC
#define QOV_I qov::fam::DrldrlGfc
#define QOV_COEF GFC
#include "families/family_define.inc"
