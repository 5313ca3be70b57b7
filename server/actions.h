// The actions of the servers' text-file run other than the basis, once for both builds: the
// action letter settled by the input and the options picks one; actions that read further lists
// read them from the run's text source, after the input list.
//
// `actions.h`: `run_action<B>`, every action letter of the text-file run other than 'b'
// (`actions.cpp`: the dispatch and the one-step actions; `actions_detail.cpp`: c, d, f, M, l).
// The run's text source stays open until the action returns; lists read after the input list
// come from it (an absent list, or a message-file run, gives the empty list). 'V' and 'W' take
// their first polynomials by position and refuse shorter lists ("Action %c needs at least %u
// polynomials\n"); 'D' keeps the last three variables (none eliminated below three); 'N' ends
// with the family's "NTL not compiled\n". Letters without an action write "Unknown type %c of
// file!\n" and the run ends normally.
// In `actions_detail.cpp`: every change of order ('c') first asks the zero-dimension predicate
// of the ORDERING package and only warns on a list it refuses; 'f' writes its forms to a new
// file made by `mkstemp` ("output.XXXXXX" in `TMPDIR`, else `P_tmpdir`, mode 0600) and names
// it; a multiple of the previous leading monomial whose previous normal form is zero gets the
// zero form.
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
