// The integer build's SUCRE and FGLM packages (over DMP__BigDexp__VGF): the forwarders of
// sucre_names.inc.
#include "algorithms/normal.h"
#include "algorithms/sucre.h"
#include "algorithms/sucre_front.h"
#include "algorithms/sugar.h"

using F = qov::fam::BigDexpVgf;
#define QOV_FAMILY DMP__BigDexp__VGF
#define QOV_SHORT BigDexp__VGF
#include "algorithms/sucre_names.inc"
