// The replay history of a Buchberger run: with -savehist every processed pair's result goes to
// "wz.Whistory" through gzip (stored as "wz.Whistory.gz"), MSG_WZ_NIL for zero or the polynomial
// message (the exponents of every variable, those of -var and -lvar too); with -usehist they are
// read back from "wz.Rhistory" in processing order (fixed names in the working directory: no
// outside text reaches a path).
//
// A history is the identity of its run (below), the records, MSG_WZ_QUIT, and a closing record:
// MSG_WZ_FINISH with the byte count and the digest (64-bit FNV-1a) of everything before it. It is
// written beside its name and takes the name when it is closed: at the end of the run, or at the
// process's exit when that comes between two records (a run that a signal ends keeps what it
// computed); a history left in the middle of a record is removed. The history read is outside
// input: it is read whole and checked against its closing record before anything is replayed, so
// a history that was cut or changed, or of another run, is not replayed (a warning says why) and
// every pair is computed.
#pragma once

#include "algorithms/sugar_state.h"
#include "families/family.h"
#include "runtime/bus.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace qov::sugar {

inline constexpr const char* kHistoryWritten = "wz.Whistory";
/// The file -savehist writes (kHistoryWritten as gzip stores it).
inline constexpr const char* kHistoryFile = "wz.Whistory.gz";
inline constexpr const char* kHistoryRead = "wz.Rhistory";

/// 64-bit FNV-1a, byte by byte.
class Fnv1a {
public:
  void byte(std::uint8_t b) {
    value_ ^= b;
    value_ *= kPrime;
  }
  /// The four bytes of w, least significant first.
  void word(std::uint32_t w) {
    for (int b = 0; b < 4; ++b)
      byte(static_cast<std::uint8_t>(w >> (8 * b)));
  }
  [[nodiscard]] std::uint64_t value() const { return value_; }

private:
  static constexpr std::uint64_t kPrime = 1099511628211ull;
  std::uint64_t value_ = 14695981039346656037ull;
};

/// Bytes of the closing record: MSG_WZ_FINISH and four integer items (the byte count and the
/// digest of what comes before it, each as its low and high 32 bits).
inline constexpr std::size_t kClosingBytes = 4 + 4 * 8;

/// The channel of a history being written: the message words go through a digest into gzip,
/// whose output goes to a new file beside kHistoryFile (the -save file's WBUS, which also
/// writes a device at that name directly). The new file takes the name at close; until then the
/// file at the name is the older history, removed when this one starts.
class HistoryWriter : public BUS {
public:
  /// Opens the file and starts gzip; a file that cannot be made is reported (the channel then
  /// drops what is written); a gzip that cannot start is fatal.
  HistoryWriter();
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  /// Brackets a record being written: a history closed at the process's exit must not end in
  /// the middle of one.
  void begin_record() { in_record_ = true; }
  void end_record() { in_record_ = false; }
  [[nodiscard]] bool between_records() const { return !in_record_; }

  /// The normal end: MSG_WZ_QUIT and the closing record, gzip waited for, and the file takes its
  /// name. A write or a gzip that failed (a full disk) leaves no file and, when report is set,
  /// is reported ("gzip failed on wz.Whistory.gz !") and recorded as an output failure. Never
  /// fatal, so that the process's exit may call it.
  void close(bool report);
  /// An end in the middle of a record: no file is left (the older one is already gone).
  void abandon();

private:
  static ssize_t write_through(void* self, const char* data, std::size_t n);
  static int close_through(void* self);
  /// Writes the pending words; false when the pipe refused them.
  bool drain();

  std::unique_ptr<WBUS> file_;
  std::FILE* gzip_ = nullptr;
  Fnv1a digest_;
  std::uint64_t bytes_ = 0;
  bool in_record_ = false;
};

/// The replay file, read whole through gzip and checked against its closing record first: a
/// reader of it from its first word on, or null with why set to what is wrong (null when the
/// file cannot be opened, reported by the channel).
[[nodiscard]] RCBUS* open_whole_history(const char*& why);

/// The working directory, or "." when it cannot be named.
inline std::string working_directory() {
  std::string dir(4096, '\0');
  if (::getcwd(dir.data(), dir.size()) == nullptr)
    return ".";
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

/// Warns that the replay file is not replayed, and why ("the history ... why: ...").
void warn_not_replayed(const char* why);

// A history opens with the identity of its run: MSG_WZ_INIT, then integer items (the ring, the
// options that choose and reduce the pairs, a digest of the monic inputs in the loop's order).
// Results replayed into another run would not be its pairs' results, so a history whose
// identity is not this run's, or that has none, is not replayed: a warning says so and every
// pair is computed.

/// Layout of the identity record after its lead word; a history of another layout is not read.
inline constexpr int kIdentityFormat = 1;

/// What a run's history belongs to: the ring (variable count, first block, working primes), the
/// options that choose and reduce the pairs, and a digest (64-bit FNV-1a over 32-bit words) of
/// the monic inputs in the order the loop takes them. Each part goes out as its word count and
/// its words, in integer items.
template <class F> class RunIdentity {
public:
  /// One input's terms, made monic, in the loop's order.
  void add(const typename F::Node* terms) {
    const std::uint32_t n = LoopExp<F>::nvars();
    std::uint32_t count = 0;
    for (const typename F::Node* t = terms; t; t = t->next, ++count) {
      if constexpr (std::is_same_v<typename F::Coef, qov::fam::VgfCoef>)
        for (std::uint32_t k = 0; k < size_of_vectors; ++k)
          digest_.word(t->coef.v[k]);
      else
        digest_.word(t->coef);
      for (std::uint32_t i = 0; i < n; ++i)
        digest_.word(qov::fam::ExpOf<F>::get(t->exp(), i));
    }
    digest_.word(count);
  }

  /// The record after its lead word.
  void write(BUS& bus) const {
    bus << kIdentityFormat;
    for (const std::vector<std::uint32_t>& part : parts()) {
      bus << static_cast<int>(part.size());
      for (const std::uint32_t w : part)
        bus << static_cast<int>(w);
    }
  }

  /// Reads the record after its lead word: null when it is this run's, else what differs, as
  /// the end of the sentence "the history ...". Reading stops at the first difference.
  [[nodiscard]] const char* differs(BUS& bus) const {
    static constexpr const char* kParts[] = {
        "was written for another ring (variables, blocks or primes)",
        "was written under other options for the pairs (-no-sugar, -qhomog, -dGrob, "
        "-dGrob_min, -fake or -ignore-cste)",
        "was written for another list of polynomials"};
    int v = 0;
    bus >> v;
    if (v != kIdentityFormat)
      return "was written in another form";
    const std::vector<std::vector<std::uint32_t>> ours = parts();
    for (std::size_t k = 0; k < ours.size(); ++k) {
      bus >> v;
      if (v != static_cast<int>(ours[k].size()))
        return kParts[k];
      for (const std::uint32_t w : ours[k]) {
        bus >> v;
        if (static_cast<std::uint32_t>(v) != w)
          return kParts[k];
      }
    }
    return nullptr;
  }

private:
  [[nodiscard]] std::vector<std::vector<std::uint32_t>> parts() const {
    std::vector<std::uint32_t> ring{LoopExp<F>::nvars(), LoopExp<F>::first_block()};
    if constexpr (std::is_same_v<typename F::Coef, qov::fam::VgfCoef>) {
      ring.push_back(size_of_vectors);
      ring.insert(ring.end(), VGF::_prime, VGF::_prime + size_of_vectors);
    } else {
      ring.push_back(1);
      ring.push_back(qov::gfc::prime());
    }
    const std::vector<std::uint32_t> options{
        static_cast<std::uint32_t>(want_sugar_strag), static_cast<std::uint32_t>(want_qhomogene),
        static_cast<std::uint32_t>(want_dGroebner), static_cast<std::uint32_t>(want_dGroebner_min),
        static_cast<std::uint32_t>(want_cste)};
    const std::uint64_t digest = digest_.value();
    const std::vector<std::uint32_t> inputs{static_cast<std::uint32_t>(digest),
                                            static_cast<std::uint32_t>(digest >> 32)};
    return {ring, options, inputs};
  }

  Fnv1a digest_;
};

/// Reads the identity at the start of an open replay: null when the history is this run's,
/// else why it is not replayed ("" when there is nothing to say: the history holds no record,
/// or its first word is no record of a history, warned as the unknown message it is).
template <class F> [[nodiscard]] const char* foreign_history(BUS& bus, const RunIdentity<F>& id) {
  Messages m{};
  bus >> m;
  switch (m) {
  case MSG_WZ_INIT:
    return id.differs(bus);
  case MSG_WZ_QUIT:
    return "";
  case MSG_WZ_NIL:
  case MSG_WZ_NEED_SORT:
  case MSG_WZ_GDMP:
  case MSG_WZ_LAST_GDMP:
    return "does not say which ring, options and polynomials it was written for";
  default:
    Warning("Unknown message: %u\n", static_cast<unsigned>(m));
    return "";
  }
}

/// Ends the history channels of build F: the reader is closed, the writer closed whole (it then
/// takes its name); both are forgotten.
template <class F> void close_history() {
  SugarState<F>& s = sugar_state<F>;
  if (s.hist_read) {
    s.hist_read->kill();
    delete s.hist_read;
    s.hist_read = nullptr;
  }
  if (HistoryWriter* w = s.hist_write) {
    s.hist_write = nullptr;
    w->close(true);
    delete w;
  }
}

/// At the process's exit, a history still being written (a run that a signal or a fatal error
/// ends) is closed whole when it is between two records, else removed.
template <class F> void close_history_at_exit() {
  if (HistoryWriter* w = sugar_state<F>.hist_write) {
    sugar_state<F>.hist_write = nullptr;
    if (w->between_records())
      w->close(false);
    else
      w->abandon();
    delete w;
  }
}

/// Opens the channels the options ask for, at the start of a run whose identity is id. The
/// replay file is read whole and checked first, so that it is read before the new history
/// replaces the older one (the same file, perhaps); one that cannot be opened, is not whole or
/// is of another run is not replayed (said so). A writer starts with the identity. A writer
/// left by a run that did not end (an error thrown through it) is removed.
template <class F> void open_history(const RunIdentity<F>& id) {
  SugarState<F>& s = sugar_state<F>;
  if (HistoryWriter* w = s.hist_write) {
    s.hist_write = nullptr;
    w->abandon();
    delete w;
  }
  close_history<F>();
  if (want_use_hist) {
    s.hist_read_EOF = 1;
    const char* why = nullptr;
    s.hist_read = open_whole_history(why);
    if (!s.hist_read) {
      if (why == nullptr)
        Warning("-usehist replays the file %s of the working directory %s, which cannot be "
                "opened: every pair is computed\n",
                kHistoryRead, working_directory().c_str());
      else
        warn_not_replayed(why);
    } else if (why = foreign_history<F>(*s.hist_read, id); why == nullptr) {
      s.hist_read_EOF = 0;
    } else if (*why != '\0') {
      warn_not_replayed(why);
    }
  }
  if (want_save_hist) {
    static const bool at_exit = std::atexit(&close_history_at_exit<F>) == 0;
    (void)at_exit;
    s.hist_write = new HistoryWriter();
    s.hist_write->begin_record();
    *s.hist_write << MSG_WZ_INIT;
    id.write(*s.hist_write);
    s.hist_write->end_record();
  }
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
    r = qov::fam::read_poly<F>(*s.hist_read, m, qov::fam::kEveryVariable);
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
  HistoryWriter* w = sugar_state<F>.hist_write;
  if (!w || interrupted())
    return;
  w->begin_record();
  if (!r)
    *w << MSG_WZ_NIL;
  else
    qov::fam::write_poly<F, true>(*w, r, 0);
  w->end_record();
}

} // namespace qov::sugar
