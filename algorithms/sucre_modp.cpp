// The prime-field build's SUCRE and FGLM packages (over DMP__DRLDRL__GFC): the forwarders of
// sucre_names.inc.
#include "algorithms/normal.h"
#include "algorithms/sucre.h"
#include "algorithms/sucre_front.h"
#include "algorithms/sugar.h"

using F = qov::fam::DrldrlGfc;
#define QOV_FAMILY DMP__DRLDRL__GFC
#define QOV_SHORT DRLDRL__GFC
#include "algorithms/sucre_names.inc"
