// The fixed names of the Hilbert-series computation of the prime-field build (`Wz_` names): the
// forwarders of hilbert_names.inc over this build's cells.
#include "algorithms/hilbert.h"
#include "algorithms/hilbert_series.h"

namespace h = qov::hilbert;
using Build = h::ModpHilbert;
using namespace qov::wz_modp;

#define QOV_HILBERT_NAME(x) Wz_##x
#define QOV_HILBERT_LIST sList_DMP__DRLDRL__GFC
#include "algorithms/hilbert_names.inc"
