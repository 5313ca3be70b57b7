// The inside of the message dispatcher, shared by its two sources: the call a message handler
// gets, the helpers the handlers share, and the handlers of the text source and of the files
// (dispatch_files.cpp). The other handlers and the table from message number to handler are in
// dispatcher.cpp. Not for use outside the dispatcher.
#pragma once

#include "algorithms/normal_form.h"
#include "algorithms/sugar_state.h"
#include "families/family.h"
#include "runtime/bus.h"
#include "runtime/log.h"
#include "server/build_traits.h"
#include "server/dispatcher.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace qov::server::dispatch {

/// The one message of the protocol without a name in the table of names: the output modes of a
/// slave (two message words, the second choosing -pipe2).
inline constexpr Messages kMsgSlaveOutputModes = static_cast<Messages>(191);

/// Longest host name a peer may send.
inline constexpr std::size_t kMaxHostName = 4096;
/// Largest count of working primes of message MSG_WZ_set_vect.
inline constexpr long long kMaxPrimes = 20000;

/// One message being carried out: the channel it came on (and that the reply goes to), its
/// number and the CPU time at its start.
struct Call {
  BUS& bus;
  Messages m;
  float t0;
};

/// Carries out one message (or one of a group of messages, told apart by call.m).
using Handler = void (*)(Call& call);

/// A peer value out of range: the protocol has no error reply, so the server ends here, naming
/// the value and the message.
[[noreturn]] inline void out_of_range(Messages m, const char* what, long long value) {
  Fatal("%s %lld out of range in message %u (%s)\n", what, value, static_cast<unsigned>(m),
        C__debugMessages(m));
}

/// A word read as a message word and taken as a number.
inline long long word(BUS& bus) {
  Messages w{};
  bus >> w;
  return static_cast<long long>(w);
}

/// A string item of at most kMaxHostName bytes (the caller owns the new[] array).
inline char* read_name(BUS& bus, Messages m) {
  char* s = bus.read_Atome();
  const std::size_t n = std::strlen(s);
  if (n > kMaxHostName) {
    delete[] s;
    out_of_range(m, "name length", static_cast<long long>(n));
  }
  return s;
}

/// What every group of handlers uses: the state, the readers and writers of the channel, the
/// basis by mode word and the log lines of the remote-control messages.
template <class B> struct Base {
  using I = typename B::Family;
  using L = typename I::List*;
  using LL = typename I::ListList*;
  using P = typename I::Node*;
  using Lists = qov::fam::Pool<I, typename I::List>;
  using Terms = qov::fam::Pool<I, typename I::Node>;

  static DispatchState<B>& st() { return dispatch_state<B>; }

  /// The basis of l by mode word v: above 127 without the front end's inter-reduction (v - 128);
  /// trace levels (0, 1) for 1, (1, 0) for 2, none otherwise.
  static L basis(L l, int v) {
    const bool plain = v > 127;
    const int level = plain ? v - 128 : v;
    const int reduced = level == 2 ? 1 : 0;
    const int info = level == 1 ? 1 : 0;
    Dispatcher<B>::refuse_elimination();
    // The mark of the run before: a front end that runs no loop (-mingbasis) leaves it.
    qov::sugar::sugar_state<I>.stopped = false;
    return counted(plain ? B::nr_groebner(l, reduced, info) : B::groebner(l, reduced, info));
  }
  /// A basis b just computed (by basis): the empty one (of a list that is zero in this ring) is
  /// the zero ideal, whose solutions are infinitely many, where the loop, which never ran, left
  /// the count of the basis before; a list that an interrupt stopped is no basis, and the count
  /// the loop made of it no count of the system's solutions: both count -1.
  static L counted(L b) {
    if (!b || qov::sugar::sugar_state<I>.stopped)
      (void)qov::sugar::note_count(qov::sugar::sugar_state<I>, std::nullopt);
    return b;
  }

  static L read_list(BUS& bus) {
    Messages w{};
    bus >> w; // normally MSG_WZ_Begin
    return qov::fam::read_list<I>(bus);
  }
  static P read_poly(BUS& bus) {
    Messages w{};
    bus >> w;
    return qov::fam::read_poly<I>(bus, w);
  }
  // Replies on the channel go out in the plain form, the one a peer decodes: no [123] before a
  // polynomial, no [10] or [171] before a coefficient, no [12] before the exponents (all n of
  // them, extra variables included). What the readers take back (saves, histories) keeps the
  // protocol form. F is the build's family or the lexicographic one of a change of ordering.
  template <class F = I> static void reply_poly(BUS& bus, const typename F::Node* p) {
    qov::fam::write_poly<F, false>(bus, p, 0);
  }
  template <class F = I> static void reply_list(BUS& bus, const typename F::List* l) {
    qov::fam::write_list<F, false>(bus, l, 0);
  }
  static void reply_list_list(BUS& bus, const typename I::ListList* ll) {
    qov::fam::write_list_list<I, false>(bus, ll);
  }

  static std::uint32_t length(const typename I::List* l) {
    std::uint32_t n = 0;
    for (; l; l = l->next)
      ++n;
    return n;
  }
  /// The dimension global as text (the count itself where the global cannot hold it).
  static std::string dimension() { return qov::sugar::dimension_text<I>(); }

  static void verbose(const char* line) {
    if (want_verbose_remote)
      Output("%s", line);
  }

  static float time_plus_aux(float t0) {
    const float t = delay() - t0 + aux_cpu;
    aux_cpu = 0;
    return t;
  }
};

/// The reducers of a normal form by a kept list (the basis, the reduction list), for its scope:
/// the list itself, or where the build's normal forms reduce by monic polynomials only (the
/// prime field's) and a member of it is not monic (a list taken as it stands, a dehomogenised
/// basis), a monic copy of it, given back at the end. The kept list stays as it is.
template <class B> class Reducers {
  using I = typename B::Family;

public:
  explicit Reducers(typename I::List* l) : list_(l) {
    if constexpr (qov::normal::FrontBuild<I>::kPlainMonic) {
      for (const typename I::List* c = l; c; c = c->next)
        if (c->element && !I::Coef::is_one(c->element->coef)) {
          list_ = copy_ = qov::fam::monic_list<I>(qov::fam::copy_list<I>(l));
          break;
        }
    }
  }
  ~Reducers() { qov::fam::kill_all_list<I>(copy_); }
  Reducers(const Reducers&) = delete;
  Reducers& operator=(const Reducers&) = delete;
  [[nodiscard]] typename I::List* list() const { return list_; }

private:
  typename I::List* list_;
  typename I::List* copy_ = nullptr;
};

/// The text source: MSG_WZ_RMT_OPEN_FILE, MSG_WZ_RMT_OPEN_FILE_STRING,
/// MSG_WZ_RMT_REOPEN_FILE_STRING, MSG_WZ_RMT_READ_POLY_FROM_FILE,
/// MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE and MSG_WZ_RMT_CLOSE_FILE.
template <class B> struct TextSource {
  static void open_file(Call& call);
  static void open_string(Call& call); ///< both string messages
  static void read_poly(Call& call);
  static void read_list(Call& call);
  static void close(Call& call);
};

/// The file messages: MSG_WZ_RMT_SAVE and MSG_WZ_RMT_SAVE_HOMOG (save), MSG_WZ_RMT_LOAD,
/// MSG_WZ_RMT_LOAD_GBASIS and the four MSG_WZ_RMT_SAVE_TXT_ messages (save_text).
template <class B> struct Files {
  static void save(Call& call);
  static void load(Call& call);
  static void load_basis(Call& call);
  static void save_text(Call& call);
};

} // namespace qov::server::dispatch
