// The actions of the servers' text-file run other than the basis, once for both builds: the
// action letter settled by the input and the options picks one; actions that read further lists
// read them from the run's text source, after the input list.
#pragma once

#include "runtime/options.h"
#include "server/build_traits.h"
#include "server/serveur_run.h"

namespace qov::server {

/// Runs action `letter` (not 'b') on `list`, which it may rewrite or consume; `source` is the
/// run's text source, open until the action returns; t0 is the run's start time. A letter
/// without an action writes "Unknown type %c of file!\n" and returns.
template <class B>
void run_action(unsigned letter, typename B::L& list, String_or_File& source, float t0);

extern template void run_action<IntServer>(unsigned, IntServer::L&, String_or_File&, float);
extern template void run_action<ModpServer>(unsigned, ModpServer::L&, String_or_File&, float);

} // namespace qov::server
