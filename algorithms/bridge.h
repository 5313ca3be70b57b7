// The library bridge's C++ side: the two entries that read from a message channel, the prime-field
// twin of compare_polys, and the start-up steps of packages that other units own. The plain C
// entry points are declared in include/qov_wz.h.
//
// The plain C entry points through which the engine hands polynomials over as arrays: monomial
// tables point at engine monomial records (an 8-byte head the bridge never touches, then 16-bit
// slots; 8-bit for the prime-field Hilbert and degree entries), residue tables hold one array per
// prime. The array work (receive, size, send, the Hilbert request) is written once over the family
// traits; each C name is a one-line forwarder.
//
// Every entry runs inside the runtime's library-call scope (`runtime/library_call.h`): a fatal
// error ends the call with `qov::rt::LibraryError`, never the process, and the flags the entry
// changes are restored.
//
// Memory: `Wz_set_Coeffs_VGF` releases the residue heap to the mark taken at its first call (before
// any prime was installed) and then installs the primes of the request; the Hilbert and degree
// entries bracket their own values with a mark and give their lists back; a send gives the nodes
// it detaches and the list cell back to their pools.
//
// The change of ordering (`Wz_fast_changer_order_VGF`) ends the call as a bad prime
// (`LibraryError::bad_prime`, "Change of ordering failed modulo %u\n") when the package reports
// a prime without a shape basis; the engine's bridge answers it with its own bad prime.
//
// `compare_polys` with C linkage is the integer build's; the prime-field twin is a C++ overload.
// `read_QFGFC` reduces a negative multiple of the prime to 0.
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
