// The fixed names of the Hilbert-series computation of the integer build (`Wz_int_` names): the
// forwarders of hilbert_names.inc over this build's cells.
#include "algorithms/hilbert.h"
#include "algorithms/hilbert_series.h"

namespace h = qov::hilbert;
using Build = h::IntHilbert;
using namespace qov::wz_int;

#define QOV_HILBERT_NAME(x) Wz_int_##x
#define QOV_HILBERT_LIST sList_DMP__BigDexp__VGF
#include "algorithms/hilbert_names.inc"
