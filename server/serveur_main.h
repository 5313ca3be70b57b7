// The two standalone servers: start-up, the choice of the input, the runs, the result display
// with its pipe header and Hilbert lines, and the end. Written once over the build traits
// (serveur_main.cpp); the two mains are its instances.
//
// `serveur_main.h`: the mains `Wz_int_Wz_main` and `Wz_Wz_main` (one template over the build
// traits): start-up, input choice, the text-file run with action b ('@' names,
// `-sum`, the refinement table, `-homog`, compressed inputs through `ouvrir`), the message-file,
// replay, sample and client runs (each replay reads the next message number itself, marked as a
// wait for SIGTERM, then hands it to the dispatcher), the result display, the pipe header and the
// Hilbert lines. A run starts with four variables, so a `-save` file replays with `-read @file`.
// `programs/` holds the two one-line programs.
#pragma once

#include "include/qov_export.h"

extern "C" {
/// The integer build's server (coefficients VGF, polynomials DMP__BigDexp__VGF); never returns.
[[noreturn]] QOV_EXPORT void Wz_int_Wz_main(int argc, char** argv);
/// The prime-field build's server (coefficients GFC, polynomials DMP__DRLDRL__GFC); never returns.
[[noreturn]] QOV_EXPORT void Wz_Wz_main(int argc, char** argv);
}
