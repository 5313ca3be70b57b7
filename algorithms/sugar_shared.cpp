// What both builds of the SUGAR package share: the extra CPU time of a basis computation.
#include "algorithms/sugar_state.h"

constinit float aux_cpu = 0.0F;
