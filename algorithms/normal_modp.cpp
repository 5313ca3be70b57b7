// The prime-field build's NORMAL package (over DMP__DRLDRL__GFC): the forwarders of
// normal_names.inc.
#include "algorithms/normal.h"
#include "algorithms/normal_form.h"
#include "algorithms/sugar.h"

using F = qov::fam::DrldrlGfc;
#define QOV_FAMILY DMP__DRLDRL__GFC
#define QOV_SHORT DRLDRL__GFC
#define QOV_WZ(x) Wz_##x
#include "algorithms/normal_names.inc"
