// Stand-ins for the drivers until the F4 loop lands: every computation is the fatal
// error below.  The driver's own definition replaces this file.
#include "call_qov.h"

#include "engine/core/log.h"

extern "C" int Qov_groebner(Dpol*, UI32, Dpol*, I32, I32, double*, I32, I32, I32, QOV_Comp_Desc) {
  qov::fatal<qov::ModpBuild>("Qov_groebner: the F4 loop is not built yet\n");
}

extern "C" int Qov_int_groebner(Dpol_INT*, UI32, Dpol_INT*, I32, I32, double*, I32, I32, I32,
                                QOV_Comp_Desc) {
  qov::fatal<qov::IntBuild>("Qov_int_groebner: the driver is not built yet\n");
}
