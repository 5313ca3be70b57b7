// The detailed actions of the servers: change of order (c), conversions (d), normal forms along
// a second list (f), normal forms modulo a list (M) and triangular decomposition (l).
#include "server/actions_detail.h"

namespace qov::server {

namespace {
void not_yet(char letter) {
  Output("Unknown type %c of file!\n", letter);
}
} // namespace

template <class B> void DetailActions<B>::change_order(List&, String_or_File&, float) {
  not_yet('c');
}

template <class B> void DetailActions<B>::convert(List&, String_or_File&, float) {
  not_yet('d');
}

template <class B> void DetailActions<B>::fglm_map(List&, String_or_File&, float) {
  not_yet('f');
}

template <class B> void DetailActions<B>::normal_forms(List&, String_or_File&, float) {
  not_yet('M');
}

template <class B> void DetailActions<B>::triangular(List&, String_or_File&, float) {
  not_yet('l');
}

template struct DetailActions<IntServer>;
template struct DetailActions<ModpServer>;

} // namespace qov::server
