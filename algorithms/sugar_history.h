// The replay history of a Buchberger run: with -savehist every processed pair's result goes to
// "wz.Whistory" through gzip (stored as "wz.Whistory.gz"), MSG_WZ_NIL for zero or the polynomial
// message; with -usehist they are read back from "wz.Rhistory" in processing order (fixed names
// in the working directory: no outside text reaches a path). The history is outside input: a
// file that cannot be opened, its end, or a bad message ends the replay; later pairs are computed.
#pragma once

#include "algorithms/sugar_state.h"
#include "families/family.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace qov::sugar {

inline constexpr const char* kHistoryWritten = "wz.Whistory";
inline constexpr const char* kHistoryRead = "wz.Rhistory";

/// Ends the history channels of build F: the reader is closed, the writer gets MSG_WZ_QUIT and
/// is flushed and closed; both are forgotten.
template <class F> void close_history() {
  SugarState<F>& s = sugar_state<F>;
  if (s.hist_read) {
    s.hist_read->kill();
    delete s.hist_read;
    s.hist_read = nullptr;
  }
  if (s.hist_write) {
    *s.hist_write << MSG_WZ_QUIT;
    s.hist_write->flush();
    s.hist_write->kill();
    delete s.hist_write;
    s.hist_write = nullptr;
  }
}

/// The working directory, or "." when it cannot be named.
inline std::string working_directory() {
  std::string dir(4096, '\0');
  if (::getcwd(dir.data(), dir.size()) == nullptr)
    return ".";
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

/// Opens the channels the options ask for, at the start of a run. A reader whose file cannot be
/// opened (reported by the channel) is an empty history.
template <class F> void open_history() {
  SugarState<F>& s = sugar_state<F>;
  close_history<F>();
  if (want_use_hist) {
    s.hist_read = new RCBUS(kHistoryRead);
    s.hist_read_EOF = s.hist_read->valid ? 0 : 1;
    if (!s.hist_read->valid)
      Warning("-usehist replays the file %s of the working directory %s, which cannot be "
              "opened: every pair is computed\n",
              kHistoryRead, working_directory().c_str());
  }
  if (want_save_hist)
    s.hist_write = new WCBUS(kHistoryWritten);
}

/// What the history says of the next pair.
enum class Replay : std::uint8_t {
  Compute, ///< no history, or it ended: compute the pair
  Zero,    ///< the pair reduces to zero
  Result,  ///< the pair's result was read
};

/// Reads the next record when a replay is open and has not ended; a result goes to r.
template <class F> [[nodiscard]] Replay replay(Poly<F>& r) {
  SugarState<F>& s = sugar_state<F>;
  r = nullptr;
  if (!s.hist_read || s.hist_read_EOF)
    return Replay::Compute;
  Messages m{};
  *s.hist_read >> m;
  switch (m) {
  case MSG_WZ_QUIT:
    s.hist_read_EOF = 1;
    return Replay::Compute;
  case MSG_WZ_NIL:
    return Replay::Zero;
  case MSG_WZ_NEED_SORT:
  case MSG_WZ_GDMP:
  case MSG_WZ_LAST_GDMP:
    r = qov::fam::read_poly<F>(*s.hist_read, m);
    return r ? Replay::Result : Replay::Zero;
  default:
    // Its payload cannot be skipped: the replay ends here.
    Warning("Unknown message: %u\n", static_cast<unsigned>(m));
    s.hist_read_EOF = 1;
    return Replay::Compute;
  }
}

/// Records a pair's result (the terms of the monic reduced polynomial, null for zero), unless
/// the run is being interrupted.
template <class F> void record(const typename F::Node* r) {
  WCBUS* w = sugar_state<F>.hist_write;
  if (!w || interrupted())
    return;
  if (!r)
    *w << MSG_WZ_NIL;
  else
    qov::fam::write_poly<F, true>(*w, r, 0);
}

} // namespace qov::sugar
