// The actions of the servers' text-file run other than the basis ('b'), once for both builds
// (actions.cpp: the dispatch and the one-step actions; actions_detail.h: c, d, f, M, l). A new
// letter is a case of run_action; the input's header command (lexer.cpp) or an option (refine in
// serveur_main.cpp) selects it.
#pragma once

#include "runtime/options.h"
#include "server/build_traits.h"
#include "server/serveur_run.h"

namespace qov::server {

/// Runs action `letter` (not 'b') on `list`, which it may rewrite or consume; `source` is the
/// run's text source, open until the action returns; t0 is the run's start time. Lists read after
/// the input list come from `source` and must be there (DetailActions::needed_list): an absent
/// one, or any in a message-file run, is fatal. 'V' and 'W' take their first polynomials by
/// position and refuse shorter lists ("Action %c needs at least %u polynomials\n"); 'D' keeps the
/// last three variables (none eliminated below three); 'N' ends with the family's "NTL not
/// compiled\n". A letter without an action writes "Unknown type %c of file!\n" and returns, and
/// the run ends normally.
template <class B>
void run_action(unsigned letter, typename B::L& list, String_or_File& source, float t0);

/// What an action letter the build does not have says: the change of order ('c') in the
/// prime-field build, the triangular decompositions ('l', 'D') in the integer build; null for
/// any other letter. run_action ends such a letter with it (status 3) before any output, and so
/// does the main for the options that ask for one.
template <class B> const char* missing_action(unsigned letter);

extern template void run_action<IntServer>(unsigned, IntServer::L&, String_or_File&, float);
extern template void run_action<ModpServer>(unsigned, ModpServer::L&, String_or_File&, float);
extern template const char* missing_action<IntServer>(unsigned);
extern template const char* missing_action<ModpServer>(unsigned);

} // namespace qov::server
