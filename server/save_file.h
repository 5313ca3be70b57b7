// The -save channel as a message file that replays as the system it saves: its first result
// comes after the domain set-up, so that a run with other defaults reads it in the same ring;
// later results follow, and both readers (`-read @FILE`, `-file`) stop before them.
#pragma once

#include "families/wire.h"
#include "runtime/bus.h"
#include "runtime/messages.h"
#include "server/build_state.h"

#include <cstdint>
#include <cstring>

namespace qov::server {

template <class B> struct SaveFile {
  using I = typename B::Family;

  /// The domain records, then MSG_WZ_RMT_LIST_VARIABLES with the names when every variable has
  /// one (without, the reader generates the same default names).
  static void write_setup(BUS& bus) {
    qov::fam::write_domain<I>(bus);
    const std::uint32_t n = I::Exp::nvars();
    char** names = B::names();
    for (std::uint32_t i = 0; i < n; ++i)
      if (!names[i])
        return;
    bus << MSG_WZ_RMT_LIST_VARIABLES;
    for (std::uint32_t i = 0; i < n; ++i)
      bus.out_Atome(names[i], std::strlen(names[i]));
  }

  /// A plain list of family F (the build's, or the lexicographic one of a change of order). A
  /// first list is written before QUIT, where `-read @FILE` takes the list the replay read, and
  /// again after it, where `-file` reads its input; once it is whole the channel is marked
  /// complete, and a run that does not end normally keeps the file only from then on.
  template <class F> static void list(const typename F::List* l) {
    bool first = false;
    WBUS* bus = channel(first);
    if (!bus)
      return;
    if (first) {
      qov::fam::write_list<F, true>(*bus, l, 0);
      *bus << MSG_WZ_QUIT;
    }
    qov::fam::write_list<F, true>(*bus, l, 0);
    if (first)
      bus->mark_complete();
  }

  /// A list of lists (a triangular decomposition): after the set-up and QUIT when it comes
  /// first, so that the replay ends before it.
  static void sets(const typename I::ListList* ll) {
    bool first = false;
    WBUS* bus = channel(first);
    if (!bus)
      return;
    if (first)
      *bus << MSG_WZ_QUIT;
    qov::fam::write_list_list<I, true>(*bus, ll);
    if (first)
      bus->mark_complete();
  }

private:
  /// The save channel (null without -save); first is set when this is its first result, whose
  /// set-up is then written.
  static WBUS* channel(bool& first) {
    WBUS* bus = state_of<B>.options.bin_save_file;
    first = bus && !begun;
    if (first) {
      begun = true;
      write_setup(*bus);
    }
    return bus;
  }
  static inline bool begun = false;
};

} // namespace qov::server
