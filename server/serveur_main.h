// The two standalone servers: start-up, the choice of the input, the runs (text file, message
// file, replay, sample and client), the result display with its pipe header and Hilbert lines,
// and the end. Written once over the build traits (serveur_main.cpp); the two mains are its
// instances, each called by a one-line program in server/programs/.
#pragma once

#include "include/qov_export.h"

// In the text-file run a name beginning with '@' names a message file, and compressed inputs are
// read through ouvrir. A run starts with four variables, so that a -save file, which holds no
// set-up messages, replays with -read @file. Each replay reads the next message number itself,
// marked as a wait for SIGTERM, then hands it to the dispatcher.
extern "C" {
/// The integer build's server (coefficients VGF, polynomials DMP__BigDexp__VGF); never returns.
[[noreturn]] QOV_EXPORT void Wz_int_Wz_main(int argc, char** argv);
/// The prime-field build's server (coefficients GFC, polynomials DMP__DRLDRL__GFC); never returns.
[[noreturn]] QOV_EXPORT void Wz_Wz_main(int argc, char** argv);
}
