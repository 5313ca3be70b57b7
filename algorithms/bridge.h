// The library bridge's C++ side: the two entries that read from a message channel, the
// prime-field twin of compare_polys, and the start-up steps of packages that other units own.
// The plain C entry points (include/qov_wz.h) are written once over the family traits, each C
// name a one-line forwarder; each runs in a library-call scope (runtime/library_call.h), so a
// fatal error ends the call with qov::rt::LibraryError, never the process, and the flags the
// entry changes are restored.
//
// Memory: Wz_set_Coeffs_VGF restores the residue heap to the request mark taken at its first call
// (before any prime was installed), then installs the primes of the request; the Hilbert and
// degree entries bracket their own values with a mark and give their lists back; a send gives the
// nodes it detaches and the list cell back to their pools. A prime without a shape basis ends
// Wz_fast_changer_order_VGF as a bad prime (LibraryError::bad_prime, "Change of ordering failed
// modulo %u\n"), which the engine's bridge answers with its own bad prime.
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
