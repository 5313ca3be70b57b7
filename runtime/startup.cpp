// The runtime's start-up: its globals with dynamic initialisers, run at load in the order written
// here: streams and `memo_interactive`, then the global printers, then the channel's protocol
// set-up. A runtime global with a constructor goes here; units above the runtime that have
// dynamic initialisers need no order (runtime/README.md lists them).
#include "runtime/bus.h"
#include "runtime/log.h"
#include "runtime/printer.h"

// 1. Streams and the interactive flag.
FILE* log_output = stdout;
FILE* remember_log_output = stdout;
FILE* lisp_file = stdout;
int memo_interactive = interactive;

// 2. Global printers (Fortran and Kelpo on axiom_output, Tex on standard output, Lib null).
Fortran_Print Fortran;
Kelpo_Print Kelpo;
Tex_Print Tex{stdout};
Lib_Print Lib;
Lisp_Print Lisp;
Basic_Print Pretty;

// 3. Message channel protocol tables (C__initProtocol).
[[maybe_unused]] static const int protocol_ready = C__initProtocol();
