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

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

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
          mix(t->coef.v[k]);
      else
        mix(t->coef);
      for (std::uint32_t i = 0; i < n; ++i)
        mix(qov::fam::ExpOf<F>::get(t->exp(), i));
    }
    mix(count);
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
  static constexpr std::uint64_t kOffset = 14695981039346656037ull;
  static constexpr std::uint64_t kPrime = 1099511628211ull;

  void mix(std::uint32_t w) {
    for (int b = 0; b < 4; ++b) {
      digest_ ^= (w >> (8 * b)) & 0xffu;
      digest_ *= kPrime;
    }
  }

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
    const std::vector<std::uint32_t> inputs{static_cast<std::uint32_t>(digest_),
                                            static_cast<std::uint32_t>(digest_ >> 32)};
    return {ring, options, inputs};
  }

  std::uint64_t digest_ = kOffset;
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

/// Opens the channels the options ask for, at the start of a run whose identity is id. A reader
/// whose file cannot be opened (reported by the channel) is an empty history, and so is one of
/// another run (said so); a writer starts with the identity.
template <class F> void open_history(const RunIdentity<F>& id) {
  SugarState<F>& s = sugar_state<F>;
  close_history<F>();
  if (want_use_hist) {
    s.hist_read = new RCBUS(kHistoryRead);
    s.hist_read_EOF = 1;
    if (!s.hist_read->valid) {
      Warning("-usehist replays the file %s of the working directory %s, which cannot be "
              "opened: every pair is computed\n",
              kHistoryRead, working_directory().c_str());
    } else if (const char* why = foreign_history<F>(*s.hist_read, id); why == nullptr) {
      s.hist_read_EOF = 0;
    } else if (*why != '\0') {
      Warning("-usehist: the history %s of the working directory %s %s: it is not replayed, "
              "every pair is computed\n",
              kHistoryRead, working_directory().c_str(), why);
    }
  }
  if (want_save_hist) {
    s.hist_write = new WCBUS(kHistoryWritten);
    *s.hist_write << MSG_WZ_INIT;
    id.write(*s.hist_write);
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
