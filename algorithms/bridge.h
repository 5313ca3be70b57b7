// The library bridge's C++ side: the two entries that read from a message channel, the
// prime-field twin of compare_polys, and the start-up steps of packages that other units own.
// The plain C entry points (include/qov_wz.h, which states their memory and failures) are written
// once over the family traits, each C name a one-line forwarder run in a library-call scope.
#pragma once

#include "families/dmp_drldrl_gfc.h"
#include "qov_export.h"
#include "runtime/bus.h"

/// One coefficient of the prime-field build from a channel: a signed word reduced modulo MAGIC.
extern "C" QOV_EXPORT void read_QFGFC(BUS& bus, unsigned& c);

/// The prime-field compare_polys: as the integer one on the low 8 bits of the total degrees.
int compare_polys(sList_DMP__DRLDRL__GFC* a, sList_DMP__DRLDRL__GFC* b);

namespace qov::bridge {

/// The change-of-ordering mode of each build (-3: every variable, shape position).
extern int int_fglm_compute_minpol;
extern int modp_fglm_compute_minpol;

} // namespace qov::bridge
