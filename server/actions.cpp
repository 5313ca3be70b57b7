// The dispatch of the servers' actions other than the basis, and the actions of one step each.
#include "server/actions.h"

#include "server/actions_detail.h"

namespace qov::server {

template <class B>
void run_action(unsigned letter, typename MainOps<B>::List& list, String_or_File& source,
                float t0) {
  using Detail = DetailActions<B>;
  switch (letter) {
  case 'c':
    Detail::change_order(list, source, t0);
    return;
  case 'd':
    Detail::convert(list, source, t0);
    return;
  case 'f':
    Detail::fglm_map(list, source, t0);
    return;
  case 'M':
    Detail::normal_forms(list, source, t0);
    return;
  case 'l':
    Detail::triangular(list, source, t0);
    return;
  default:
    Output("Unknown type %c of file!\n", static_cast<char>(letter));
    return;
  }
}

template void run_action<IntServer>(unsigned, MainOps<IntServer>::List&, String_or_File&, float);
template void run_action<ModpServer>(unsigned, MainOps<ModpServer>::List&, String_or_File&, float);

} // namespace qov::server
