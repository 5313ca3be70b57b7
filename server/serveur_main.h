// The two standalone servers: start-up, the choice of the input, the runs, the result display
// with its pipe header and Hilbert lines, and the end. Written once over the build traits
// (serveur_main.cpp); the two mains are its instances.
#pragma once

#include "include/qov_export.h"

extern "C" {
/// The integer build's server (coefficients VGF, polynomials DMP__BigDexp__VGF); never returns.
[[noreturn]] QOV_EXPORT void Wz_int_Wz_main(int argc, char** argv);
/// The prime-field build's server (coefficients GFC, polynomials DMP__DRLDRL__GFC); never returns.
[[noreturn]] QOV_EXPORT void Wz_Wz_main(int argc, char** argv);
}
