// The integer build's NORMAL package (over DMP__BigDexp__VGF): the forwarders of normal_names.inc.
#include "algorithms/normal.h"
#include "algorithms/normal_form.h"
#include "algorithms/sugar.h"

using F = qov::fam::BigDexpVgf;
#define QOV_FAMILY DMP__BigDexp__VGF
#define QOV_SHORT BigDexp__VGF
#define QOV_WZ(x) Wz_int_##x
#include "algorithms/normal_names.inc"
