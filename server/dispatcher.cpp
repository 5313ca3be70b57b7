// The message dispatcher of both server builds, written once over the build traits: one handler
// per message or group of messages, reached through one table from message number to handler
// (Table<B>, at the end). To add a message: write its handler in its group and add its row.
// The handlers of the text source and of the files are in dispatch_files.cpp.
#include "server/dispatcher.h"

#include "algorithms/ordering.h"
#include "algorithms/shape.h"
#include "algorithms/sucre_front.h"
#include "domains/exponent_forms_core.h"
#include "domains/vgf_heap.h"
#include "runtime/hooks.h"
#include "runtime/printer.h"
#include "server/build_names.h"
#include "server/dispatch_impl.h"
#include "server/registry.h"
#include "server/signals.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qov::server::dispatch {
namespace {

/// Set-up: the domain, the variables, the flags and the loopback.
template <class B> struct SetUp : Base<B> {
  using typename Base<B>::I;
  using Base<B>::st;

  /// Accepted and doing nothing (the caller's loop ends on MSG_WZ_QUIT).
  static void ignore(Call&) {}
  /// A message word, ignored.
  static void ignore_word(Call& c) { (void)word(c.bus); }

  /// A list taken as the basis as it stands, counted as such.
  static void begin(Call& c) {
    Dispatcher<B>::keep_basis(qov::fam::read_list<I>(c.bus), Dispatcher<B>::Count::kRecount,
                              delay() - c.t0);
  }

  static void set_module(Call& c) {
    const long long p = word(c.bus);
    if constexpr (B::kPrimeField)
      (void)set_module_GFC(p);
    else
      set_vect_module_VGF(nullptr);
  }

  static void shape(Messages m, long long n, long long b) {
    const long long extra = B::extra_vars();
    const long long total = n + extra + B::extra_end_vars();
    if (n < 1 || total > static_cast<long long>(qov::wz::forms::kNameSlots))
      out_of_range(m, "variable count", n);
    if (b < 0 || b > n)
      out_of_range(m, "first block", b);
    st().sent_variables = static_cast<std::uint32_t>(n);
    st().sent_block = static_cast<std::uint32_t>(b);
    st().sent_blocks = m == MSG_WZ_set_nb_block;
    qov::fam::sent_extras<I> = {};
    B::set_sucre(static_cast<unsigned>(total),
                 m == MSG_WZ_set_nb_block ? static_cast<unsigned>(b + extra) : 0u);
  }
  static void set_nb_var(Call& c) { shape(c.m, word(c.bus), 0); }
  static void set_nb_block(Call& c) {
    const long long n = word(c.bus);
    shape(c.m, n, word(c.bus));
  }

  static void set_vect(Call& c) {
    const long long k = word(c.bus);
    if (k < 1 || k > kMaxPrimes)
      out_of_range(c.m, "prime count", k);
    std::vector<std::uint32_t> primes(static_cast<std::size_t>(k));
    c.bus.lirei(primes.data(), primes.size() * sizeof(std::uint32_t));
    if constexpr (!B::kPrimeField)
      set_VGF(static_cast<std::uint32_t>(k), primes.data());
  }

  /// Whether names[from ..] begins with the n names of extra.
  static bool names_at(const std::vector<std::string>& names, std::size_t from, char* const* extra,
                       std::uint32_t n) {
    if (from + n > names.size())
      return false;
    for (std::uint32_t i = 0; i < n; ++i)
      if (names[from + i] != extra[i])
        return false;
    return true;
  }

  /// The names of the ring just set up, and of that ring alone: the leading extra names, those
  /// the message gives, the trailing extra names. A message that names the run's extra variables
  /// at their places (a save made under the same -var or -lvar) names those variables: the ring
  /// is then the one it describes, its polynomials carrying their exponents.
  static void list_variables(Call& c) {
    VariableRegistry& r = state_of<B>.registry;
    const std::uint32_t lead = B::extra_vars();
    const std::uint32_t trail = std::min<std::uint32_t>(B::extra_end_vars(), kMaxTrailingNames);
    const long long count = static_cast<long long>(I::Exp::nvars()) - lead - trail;
    std::vector<std::string> given;
    st().names_count = static_cast<std::uint32_t>(std::max(count, 0LL));
    for (long long i = 0; i < count; ++i) {
      const std::unique_ptr<char[]> name(read_name(c.bus, c.m));
      given.emplace_back(name.get());
    }
    // Only a ring that a set-up message sent can be the one the names describe.
    DispatchState<B>& s = st();
    const bool shaped = s.sent_variables > 0;
    qov::fam::SentExtras sent;
    sent.leading = shaped && lead > 0 && names_at(given, 0, r.internal_id_vars[0], lead);
    const std::size_t from = sent.leading ? lead : 0;
    sent.trailing = shaped && trail > 0 && given.size() >= from + trail &&
                    names_at(given, given.size() - trail, r.memo_lvar, trail);
    const std::size_t to = given.size() - (sent.trailing ? trail : 0);
    r.current_id_vars[0] = lead;
    r.current_id_vars[1] = 0;
    // Two variables of one name would print alike and read back as one.
    const auto declare = [](const char* name, bool extra) {
      if (Registry<B>::find(name) >= 0)
        Fatal(extra ? "MSG_WZ_RMT_LIST_VARIABLES names the variable %s at another place than "
                      "the run's -var or -lvar gives it, which adds it again: the ring would "
                      "hold two variables %s\n"
                    : "MSG_WZ_RMT_LIST_VARIABLES names the variable %s twice: the ring would "
                      "hold two variables %s\n",
              name, name);
      (void)Registry<B>::add_variable(name, 0);
    };
    const auto is_extra = [&](const std::string& name) {
      return std::find(r.internal_id_vars[0], r.internal_id_vars[0] + lead, name) !=
                 r.internal_id_vars[0] + lead ||
             std::find(r.memo_lvar, r.memo_lvar + trail, name) != r.memo_lvar + trail;
    };
    for (std::size_t i = from; i < to; ++i)
      declare(given[i].c_str(), is_extra(given[i]));
    for (std::uint32_t i = 0; i < trail; ++i)
      declare(r.memo_lvar[i], true);
    Registry<B>::mirror_names();
    if (sent.leading || sent.trailing) {
      // The ring changes shape again.
      const std::uint32_t n =
          s.sent_variables + (sent.leading ? 0 : lead) + (sent.trailing ? 0 : trail);
      B::set_sucre(n, s.sent_blocks ? s.sent_block + (sent.leading ? 0 : lead) : 0u);
      qov::fam::sent_extras<I> = sent;
    }
  }

  static void slave(Call& c) {
    want_slave = 1;
    (void)word(c.bus);
  }
  /// MSG_WZ_COMPUTE_NB_SOL and MSG_WZ_NO_COMPUTE_NB_SOL.
  static void compute_nb_sol(Call& c) { want_compute_nb_sol = c.m == MSG_WZ_COMPUTE_NB_SOL; }
  static void quiet(Call&) { want_quiet = 1; }
  static void output_modes(Call& c) {
    (void)word(c.bus);
    const long long v = word(c.bus);
    want_quiet = want_pipe = want_fortran = 1;
    want_pipe2 = v == 0 ? 0 : 1;
  }
  static void verbose_toggle(Call&) {
    want_verbose_remote = !want_verbose_remote;
    Output(want_verbose_remote ? "verbose est maintenant on\n" : "verbose est maintenant off\n");
  }
  static void loopback(Call& c) {
    if (word(c.bus) == MSG_WZ_SYNC) {
      c.bus << MSG_WZ_SYNC;
      c.bus.flush();
    }
  }
};

/// The kept lists a request may start from: the basis, or the reduction list that 136 copied
/// from it.
enum class From { kBasis, kReduction };

/// What a request does where its list is the partial one of a basis computation that an
/// interrupt (SIGUSR1) stopped, another ideal's, as the text roads' refuse_stopped ends a run.
enum class IfStopped {
  /// Its reply, now or later (143's form that 161 sends, 156's sets that 184 sends), would claim
  /// something of the ideal: the session ends, in the stopped basis's words.
  kEnd,
  /// It has a refusal form its peers read as one: the caller gives it and keeps nothing new.
  kRefusalForm,
  /// It answers nothing: ignored with a log line, every kept result as it was.
  kIgnore,
};

/// The name of message m in a log line (without the lead space some names carry).
inline const char* message_name(Messages m) {
  const char* name = C__debugMessages(m);
  return name + std::strspn(name, " ");
}

/// Why a kept list with this mark and record is no whole basis (the words after "the whole
/// basis of the system"), or null where it is one. -diff's derivatives in front leave the basis
/// behind them whole.
inline const char* not_whole(bool stopped, const qov::sugar::ListFacts& facts) {
  if (stopped)
    return ", whose computation an interrupt stopped";
  if (facts.cut)
    return ", and -dGrob or -fake left out pairs of its computation";
  if (facts.no_loop)
    return ", and -mingbasis computed none";
  return nullptr;
}

/// The one check of every request that starts from a kept list: whether that list (from) is
/// whole. Its mark and record say where it came from (DispatchState::basis_stopped and
/// basis_facts, which keep_basis sets for a basis request or a replay; reduc_stopped and
/// reduc_facts, which 136 copies with the list): one an interrupt stopped, -dGrob or -fake cut
/// or -mingbasis made without the loop ends the session or answers false, as then says.
template <class B> bool starts_whole(const Call& c, From from, IfStopped then) {
  const DispatchState<B>& s = dispatch_state<B>;
  const bool basis = from == From::kBasis;
  const char* why =
      not_whole(basis ? s.basis_stopped : s.reduc_stopped, basis ? s.basis_facts : s.reduc_facts);
  if (!why)
    return true;
  const auto m = static_cast<unsigned>(c.m);
  const char* name = message_name(c.m);
  const char* list = basis ? "" : " (the reduction list is its copy, by message 136)";
  switch (then) {
  case IfStopped::kEnd:
    Fatal("Message %u (%s) needs the whole basis of the system%s%s\n", m, name, why, list);
  case IfStopped::kRefusalForm:
    Warning("Message %u (%s) needs the whole basis of the system%s%s: the empty answer\n", m, name,
            why, list);
    return false;
  case IfStopped::kIgnore:
    break;
  }
  Erreur("Message %u (%s) needs the whole basis of the system%s%s: message ignored\n", m, name, why,
         list);
  Dispatcher<B>::refused(c.m);
  return false;
}

/// The kept second connection of MSG_WZ_PGROEBNER, MSG_WZ_PGROEBNER2 and MSG_WZ_LPGROEBNER.
template <class B> struct SecondChannel {
  /// The kept second connection for host:port (port > 0), made or reused; the report stream.
  static FILE* stream(const char* host, int port) {
    DispatchState<B>& s = dispatch_state<B>;
    if (port <= 0)
      return stdout;
    if (s.second && (s.second_port != port || s.second_host != host)) {
      std::fclose(s.second_stream);
      delete s.second;
      s.second = nullptr;
      s.second_stream = nullptr;
    }
    if (!s.second) {
      s.second = new BUS(port, host);
      s.second->flush();
      s.second_stream = s.second->wsocket_file();
      s.second_host = host;
      s.second_port = port;
    }
    return s.second_stream;
  }
  /// Points the Lib printer at the second channel of host:port (host given back) and writes
  /// the report.
  template <class Report> static void report(char* host, int port, Report write) {
    Lib.stream = stream(host, port);
    delete[] host;
    write();
    std::fflush(Lib.stream);
  }
  /// Reads host and port, then writes the report.
  template <class Report> static void report(BUS& bus, Messages m, Report write) {
    char* host = read_name(bus, m);
    int port = 0;
    bus >> port;
    report(host, port, write);
  }
};

/// Computations that reply on the channel.
template <class B> struct Replies : Base<B> {
  using typename Base<B>::I;
  using typename Base<B>::L;
  using typename Base<B>::LL;
  using typename Base<B>::P;
  using typename Base<B>::Terms;
  using Base<B>::st;
  using Second = SecondChannel<B>;

  /// MSG_WZ_GROEBNER, and MSG_WZ_PGROEBNER with its report on the second channel.
  static void groebner(Call& c) {
    DispatchState<B>& s = st();
    const bool remote = c.m == MSG_WZ_PGROEBNER;
    char* host = nullptr;
    int port = 0;
    if (remote) {
      host = read_name(c.bus, c.m);
      c.bus >> port;
    }
    int v = 0;
    c.bus >> v;
    L l = Base<B>::read_list(c.bus);
    l = Base<B>::basis(l, v);
    const float aux = std::exchange(aux_cpu, 0.0F);
    Dispatcher<B>::keep_basis(l, Dispatcher<B>::Count::kAsComputed, delay() - c.t0 + aux);
    Base<B>::reply_list(c.bus, s.memo_last_Groebner);
    if (remote) {
      c.bus.flush(); // the list goes out before the report
      Second::report(host, port, [&] { Preparation(s.memo_last_Groebner); });
    }
    c.bus << (delay() - c.t0 + aux) << B::dim_of_basis();
    c.bus.flush();
  }

  /// MSG_WZ_NORMAL_FORM and MSG_WZ_FAST_NORMAL_FORM.
  static void normal_form(Call& c) {
    starts_whole<B>(c, From::kBasis, IfStopped::kEnd);
    P p = Base<B>::read_poly(c.bus);
    typename B::Coef c1 = B::zero();
    typename B::Coef c2 = B::zero();
    const Reducers<B> by(st().memo_last_Groebner);
    P r = c.m == MSG_WZ_NORMAL_FORM ? B::normal_form(p, by.list(), c1)
                                    : B::fast_normal_form(p, by.list(), c1, c2);
    Base<B>::reply_poly(c.bus, r);
    c.bus << (delay() - c.t0);
    c.bus.flush();
    Terms::give_chain(r);
  }

  /// The package's FGLM answers the basis it is given: the basis kept stays, with its count and
  /// what was derived from it.
  static void fglm(Call& c) {
    if (L l = FGLM(st().memo_last_Groebner); l != st().memo_last_Groebner)
      Dispatcher<B>::keep_basis(l, Dispatcher<B>::Count::kAsComputed, delay() - c.t0);
    c.bus << 0;
    c.bus.flush();
  }

  /// MSG_WZ_FN_HILBERT replies; MSG_WZ_RMT_HILBERT writes the log line.
  static void hilbert(Call& c) {
    const bool reply = c.m == MSG_WZ_FN_HILBERT;
    if (!reply)
      Base<B>::verbose("Calcul de la fonction de Hilbert de la derniere base calculee\n");
    int level = 0;
    c.bus >> level;
    if (!starts_whole<B>(c, From::kBasis, reply ? IfStopped::kEnd : IfStopped::kIgnore))
      return;
    B::hilbert_verbose() = level;
    typename B::Hilb* r = nullptr;
    std::int32_t dim = 0;
    std::int32_t deg = 0;
    typename B::Hilb* n = compute_Hilbert(st().memo_last_Groebner, r, dim, deg);
    const float t = delay() - c.t0;
    if (reply) {
      B::out_hilbert(c.bus, r, dim, deg);
      c.bus << t;
      c.bus.flush();
    } else {
      Output("Hilbert time %.2f sec dim= %d deg= %d \n", static_cast<double>(t), dim, deg);
    }
    // R may be N itself: each chain is given back once.
    if (r != n)
      B::kill_hilbert(r);
    B::kill_hilbert(n);
  }

  static void cyclic(Call& c) {
    const long long n = word(c.bus);
    if (n < 1 || n > static_cast<long long>(I::Exp::nvars()))
      out_of_range(c.m, "cyclic size", n);
    L l = qov::fam::cyclic_list<I>(static_cast<int>(n), false);
    aux_cpu = 0;
    Base<B>::reply_list(c.bus, l);
    c.bus.flush();
  }

  static void report_basis(Call& c) {
    starts_whole<B>(c, From::kBasis, IfStopped::kEnd);
    Second::report(c.bus, c.m, [] { Preparation(dispatch_state<B>.memo_last_Groebner); });
    c.bus << Base<B>::time_plus_aux(c.t0);
    c.bus.flush();
  }
  static void report_sets(Call& c) {
    Second::report(c.bus, c.m, [] { Preparation(dispatch_state<B>.memo_last_triang_sets); });
    c.bus << Base<B>::time_plus_aux(c.t0);
    c.bus.flush();
  }

  /// MSG_WZ_CHANGE, MSG_WZ_CHANGE_FIRST_POL and MSG_WZ_RMT_CHANGE (integer build): the change
  /// of ordering of the last basis. The basis itself is tested first, since the change of
  /// ordering ends the process on one that is not zero-dimensional and the stored solution
  /// count may be stale (MSG_WZ_Begin does not recount it): a refused basis gives the empty
  /// list or the zero polynomial, and the server goes on. So do a basis that an interrupt
  /// stopped and a change whose normal forms an interrupt cut short (its list is another
  /// ideal's): nothing built from them is answered or kept, 155 leaves the lexicographic basis
  /// empty, and every other kept result stays.
  static void change_order(Call& c) {
    if constexpr (!B::kPrimeField) {
      using Lex = qov::fam::BigLexpVgf;
      DispatchState<B>& s = st();
      if (c.m == MSG_WZ_RMT_CHANGE)
        Base<B>::verbose("Algorithme FGLM a partir de la derniere base !\n");
      const bool whole = starts_whole<B>(c, From::kBasis, IfStopped::kRefusalForm);
      const bool ok =
          whole && zero_dim_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.memo_last_Groebner);
      if (ok)
        set_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(I::Exp::nvars(), 0, 0);
      else if (whole)
        Warning(" not a zero dimensinal system\n");
      const auto cut = [&c] {
        if (want_interupt == 0)
          return false;
        Warning("The change of ordering was stopped by an interrupt: its basis is not whole; "
                "message %u (%s) gives the empty answer\n",
                static_cast<unsigned>(c.m), message_name(c.m));
        return true;
      };
      if (c.m == MSG_WZ_CHANGE_FIRST_POL) {
        Lex::Node* p =
            ok ? first_pol_degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(
                     s.memo_last_Groebner)
               : nullptr;
        if (ok && cut())
          qov::fam::Pool<Lex, Lex::Node>::give_chain(std::exchange(p, nullptr));
        Base<B>::template reply_poly<Lex>(c.bus, p);
        c.bus << (delay() - c.t0);
        c.bus.flush();
        qov::fam::Pool<Lex, Lex::Node>::give_chain(p); // not kept
        return;
      }
      Lex::List* l =
          ok ? degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.memo_last_Groebner)
             : nullptr;
      if (ok && cut())
        qov::fam::kill_all_list<Lex>(std::exchange(l, nullptr));
      if (c.m == MSG_WZ_RMT_CHANGE) {
        Dispatcher<B>::keep_lex(l);
        Output("Time %.2f sec\n", static_cast<double>(delay() - c.t0));
        return;
      }
      Base<B>::template reply_list<Lex>(c.bus, l);
      c.bus << (delay() - c.t0);
      c.bus.flush();
      qov::fam::kill_all_list<Lex>(l); // not kept
    }
  }

  /// The triangular decomposition of the last basis (prime-field build).
  static void lextri(Call& c) {
    DispatchState<B>& s = st();
    starts_whole<B>(c, From::kBasis, IfStopped::kEnd);
    Dispatcher<B>::keep_sets(B::decompose(s.memo_last_Groebner));
    int sets = 0;
    for (LL cell = s.memo_last_triang_sets; cell; cell = cell->next)
      ++sets;
    Base<B>::reply_list_list(c.bus, s.memo_last_triang_sets);
    c.bus << (delay() - c.t0 + aux_cpu) << sets;
    c.bus.flush();
  }

  /// The shape form of the last basis (prime-field build).
  static void gsl(Call& c) {
    if constexpr (B::kPrimeField) {
      starts_whole<B>(c, From::kBasis, IfStopped::kEnd);
      Base<B>::reply_list(c.bus, GSL_form(st().memo_last_Groebner));
      c.bus << (delay() - c.t0);
      c.bus.flush();
    }
  }
};

/// Pretend and recall: lists taken as bases without computing, and the stored results sent back.
template <class B> struct Recall : Base<B> {
  using typename Base<B>::I;
  using typename Base<B>::L;
  using typename Base<B>::LL;
  using typename Base<B>::Terms;
  using Base<B>::st;

  /// MSG_WZ_PRETEND_GBASIS replies the solution count; MSG_WZ_RMT_PRETEND_GBASIS does not.
  static void pretend_basis(Call& c) {
    Messages w{};
    c.bus >> w;
    const bool reply = c.m == MSG_WZ_PRETEND_GBASIS;
    if (!reply)
      Base<B>::verbose("Lire sur le bus une liste de polynomes et on admet que c'est une base de "
                       "Groebner\n");
    L l = qov::fam::monic_list<I>(qov::fam::read_list<I>(c.bus));
    Dispatcher<B>::keep_basis(l, Dispatcher<B>::Count::kRecount, delay() - c.t0);
    if (reply) {
      c.bus << B::dim_of_basis();
      c.bus.flush();
    }
  }

  static void pretend_sets(Call& c) {
    Messages w{};
    c.bus >> w;
    LL ll = qov::fam::read_list_list<I>(c.bus);
    int sets = 0;
    for (LL cell = ll; cell; cell = cell->next, ++sets)
      cell->element = qov::fam::monic_list<I>(cell->element);
    Pretty << "Pretend triangular sets arg: -> " << ll << "\n";
    Dispatcher<B>::keep_sets(ll);
    c.bus << sets;
    c.bus.flush();
  }

  static void pretend_last(Call& c) {
    DispatchState<B>& s = st();
    Base<B>::verbose("La derniere liste de polynomes est transformee en base de Groebner sans "
                     "verification\n");
    Dispatcher<B>::keep_last_list(
        qov::fam::monic_list<I>(by_leading<I>(Dispatcher<B>::take_last_list())));
    Dispatcher<B>::keep_basis(qov::fam::copy_list<I>(s.last_lpol), Dispatcher<B>::Count::kRecount,
                              delay() - c.t0);
  }

  static void send_basis(Call& c) {
    Base<B>::reply_list(c.bus, st().memo_last_Groebner);
    c.bus << st().memo_last_time_Groebner << B::dim_of_basis();
    c.bus.flush();
  }
  static void send_lex_basis(Call& c) {
    Base<B>::template reply_list<qov::fam::BigLexpVgf>(c.bus, st().memo_lex_Groebner);
    c.bus << st().memo_last_time_Groebner << B::dim_of_basis();
    c.bus.flush();
  }
  static void send_sets(Call& c) {
    Base<B>::reply_list_list(c.bus, st().memo_last_triang_sets);
    c.bus << st().memo_last_time_Groebner;
    c.bus.flush();
  }
  static void send_last_pol(Call& c) {
    DispatchState<B>& s = st();
    Base<B>::reply_poly(c.bus, s.last_pol);
    Dispatcher<B>::keep_last_pol(nullptr);
    c.bus << s.memo_last_time_Groebner;
    c.bus.flush();
  }
  static void send_last_list(Call& c) {
    Base<B>::reply_list(c.bus, st().last_lpol);
    c.bus.flush();
  }
  static void send_dimension(Call& c) {
    c.bus << B::dim_of_basis();
    c.bus.flush();
  }
  static void send_variables(Call& c) {
    const VariableRegistry& r = state_of<B>.registry;
    std::uint32_t count = r.current_id_vars[0] + r.current_id_vars[1];
    if (count > qov::wz::forms::kNameSlots)
      count = qov::wz::forms::kNameSlots;
    c.bus << static_cast<Messages>(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const char* name = B::names()[i];
      c.bus.out_Atome(name ? name : "", 0);
    }
    c.bus.flush();
  }
};

/// Remote control: computations on the stored state without reply, their results in the log.
template <class B> struct Remote : Base<B> {
  using typename Base<B>::I;
  using typename Base<B>::L;
  using typename Base<B>::P;
  using typename Base<B>::Lists;
  using typename Base<B>::Terms;
  using Base<B>::st;
  using Base<B>::verbose;

  static std::uint32_t degree(const typename I::Node* p) {
    return p ? I::Exp::degree(p->exp()) : 0;
  }
  static int last_var() { return static_cast<int>(I::Exp::nvars()) - 1; }

  /// Normal form of p by the reduction basis, the non-zero ones collected (a copy, so that no
  /// two holders share it); answers the normal form.
  static P reduce_and_collect(P p, typename B::Coef& k) {
    DispatchState<B>& s = st();
    const Reducers<B> by(s.memo_last_reduc_Groebner);
    P r = B::normal_form(p, by.list(), k);
    if (r)
      Dispatcher<B>::collect(qov::fam::copy<I>(r));
    return r;
  }

  static void groebner(Call& c) {
    int v = 0;
    c.bus >> v;
    Messages w{};
    c.bus >> w;
    if (want_verbose_remote)
      Output("Calcul de la base de groebner debug=%d\n", v);
    L l = qov::fam::read_list<I>(c.bus);
    if (want_homog_before_compute)
      l = homog_d(l, last_var());
    l = Base<B>::basis(l, v);
    Dispatcher<B>::keep_basis(l, Dispatcher<B>::Count::kAsComputed, Base<B>::time_plus_aux(c.t0));
  }

  static void recompute(Call& c) {
    DispatchState<B>& s = st();
    if (want_verbose_remote)
      Output("Ajoute a la base de groebner courrante la Liste Reduction %s et recalcule une base "
             "de Groebner\n",
             want_homog_before_compute ? "homogene" : "");
    int v = 0;
    c.bus >> v;
    if (!starts_whole<B>(c, From::kBasis, IfStopped::kIgnore))
      return;
    Output("Add %u polynoms\n", Base<B>::length(s.memo_list_reduc));
    L forms = Dispatcher<B>::take_collected();
    if (want_homog_before_compute)
      forms = homog_d(forms, last_var());
    L l = Lists::append(Dispatcher<B>::release_basis(), forms);
    l = Base<B>::basis(l, v);
    Dispatcher<B>::keep_basis(l, Dispatcher<B>::Count::kAsComputed, Base<B>::time_plus_aux(c.t0));
    Output("Time %.2f sec, dim = %s\n", static_cast<double>(s.memo_last_time_Groebner),
           Base<B>::dimension().c_str());
  }

  static void normal_form(Call& c) {
    P p = Base<B>::read_poly(c.bus);
    verbose("Forme normale d'un polynome par Liste Reduction\n");
    if (!starts_whole<B>(c, From::kReduction, IfStopped::kIgnore)) {
      Terms::give_chain(p);
      return;
    }
    const std::uint32_t d1 = degree(p);
    typename B::Coef k = B::zero();
    P r = reduce_and_collect(p, k);
    Output("%s 0 (deg %u -> deg %u)\n", r ? "<>" : "=", d1, degree(r));
    Output("Time %2f sec\n", static_cast<double>(delay() - c.t0));
    Terms::give_chain(r);
  }

  static void normal_form_last(Call& c) {
    DispatchState<B>& s = st();
    verbose("Forme normale du dernier polynome par Liste Reduction\n");
    starts_whole<B>(c, From::kReduction, IfStopped::kEnd);
    // The basis's time stays: 161 sends it with the form.
    typename B::Coef k = s.last_pol_coef;
    P r = reduce_and_collect(Dispatcher<B>::take_last_pol(), k);
    Dispatcher<B>::keep_last_pol(r, k);
  }

  static void map_normal_form_last(Call& c) {
    DispatchState<B>& s = st();
    verbose("Map normalform(.,Liste Reduction) sur la derniere liste\n");
    if (!starts_whole<B>(c, From::kReduction, IfStopped::kIgnore))
      return;
    const Reducers<B> by(s.memo_last_reduc_Groebner);
    for (L cell = s.last_lpol; cell; cell = cell->next) {
      typename B::Coef k = B::zero();
      P r = B::normal_form(cell->element, by.list(), k);
      cell->element = nullptr;
      if (r) {
        Dispatcher<B>::collect(r);
        Outputc('+');
      } else {
        Outputc('*');
      }
    }
    Output("Time %2f sec\n", static_cast<double>(delay() - c.t0));
    Lists::give_chain(Dispatcher<B>::take_last_list());
  }

  static void compute_last(Call& c) {
    DispatchState<B>& s = st();
    verbose("Calcule la base de Groebner de la derniere liste de polynomes\n");
    L l = Dispatcher<B>::take_last_list();
    if (want_homog_before_compute)
      l = homog_d(l, last_var());
    l = Base<B>::basis(l, 0);
    Dispatcher<B>::keep_basis(l, Dispatcher<B>::Count::kAsComputed, Base<B>::time_plus_aux(c.t0));
    Dispatcher<B>::keep_last_list(qov::fam::copy_list<I>(s.memo_last_Groebner));
  }

  /// The sets are kept; the basis keeps its time.
  static void lextri(Call& c) {
    starts_whole<B>(c, From::kBasis, IfStopped::kEnd);
    Dispatcher<B>::keep_sets(B::decompose(st().memo_last_Groebner));
  }
  /// The list the basis becomes is no basis known to be whole: no count.
  static void dehomog(Call& c) {
    verbose("Desomogeneise la derniere base de groebner\n");
    if (!starts_whole<B>(c, From::kBasis, IfStopped::kIgnore))
      return;
    L l = de_homog_d(Dispatcher<B>::release_basis(), last_var());
    Dispatcher<B>::keep_basis(l, Dispatcher<B>::Count::kNone, delay() - c.t0);
  }
  static void homog(Call&) {
    verbose("Flag a homogeneiser <- TRUE\n");
    want_homog_before_compute = 1;
  }
  static void use_as_reduc(Call&) {
    verbose("Liste Reduction <- Derniere base de groebner\n");
    Dispatcher<B>::keep_reduc(qov::fam::copy_list<I>(st().memo_last_Groebner));
    st().reduc_stopped = st().basis_stopped;
    st().reduc_facts = st().basis_facts;
  }
  static void reverse_reduc(Call&) {
    verbose("Liste Reduction <- reverse(Liste reduction)\n");
    Dispatcher<B>::keep_reduc(qov::fam::reverse<I>(Dispatcher<B>::take_reduc()));
  }
  static void sort_last(Call&) {
    verbose("Trier la derniere liste de polynomes\n");
    Dispatcher<B>::keep_last_list(by_leading<I>(Dispatcher<B>::take_last_list()));
  }
  static void see_last(Call&) {
    verbose("Affichage sous forme fortran de la derniere liste et du dernier polynome\n");
    Fortran << "last pol " << st().last_pol << "\n"
            << "last lpol " << st().last_lpol << "\n";
  }

  /// The end of the server: the second channel flushed, then the normal end.
  [[noreturn]] static void quit(Call&) {
    verbose("exit du programme !\n");
    if (st().second_stream)
      std::fflush(st().second_stream);
    Signals<B>::finish();
  }
};

/// The builds a message exists in; in the other it is an unknown message.
enum class In { kBoth, kIntBuild, kPrimeBuild };

struct Row {
  Messages m;
  Handler handler;
  In in = In::kBoth;
};

/// Table size: every message number the dispatcher knows is below it.
constexpr std::size_t kMessageSlots = 192;

/// The table from message number to handler of build B; a number without a row is unknown.
template <class B> struct Table {
  using S = SetUp<B>;
  using C = Replies<B>;
  using R = Recall<B>;
  using X = Remote<B>;
  using T = TextSource<B>;
  using F = Files<B>;

  static constexpr Row kRows[] = {
      // Accepted and doing nothing.
      {MSG_WZ_QUIT, &S::ignore},
      {MSG_WZ_GDMP, &S::ignore},
      {MSG_WZ_LAST_GDMP, &S::ignore},
      {MSG_WZ_INDEX, &S::ignore},
      {MSG_WZ_COMPUTE_SYZ, &S::ignore},
      {MSG_WZ_BASE, &S::ignore},
      {MSG_WZ_SET_INT, &S::ignore},
      {MSG_WZ_NEED_SORT, &S::ignore},
      {MSG_WZ_RMT_MAP_FGLM_NORMAL_FORM_LAST, &S::ignore},
      {MSG_WZ_GSL, &S::ignore, In::kIntBuild},
      // Set-up.
      {MSG_WZ_Begin, &S::begin},
      {MSG_WZ_set_module, &S::set_module},
      {MSG_WZ_GF, &S::ignore_word},
      {MSG_WZ_set_nb_var, &S::set_nb_var},
      {MSG_WZ_set_nb_block, &S::set_nb_block},
      {MSG_WZ_set_vect, &S::set_vect},
      {MSG_WZ_set_offset, &S::ignore_word},
      {MSG_WZ_RMT_LIST_VARIABLES, &S::list_variables},
      {MSG_WZ_slave, &S::slave},
      {MSG_WZ_NO_COMPUTE_NB_SOL, &S::compute_nb_sol},
      {MSG_WZ_COMPUTE_NB_SOL, &S::compute_nb_sol},
      {MSG_WZ_QUIET, &S::quiet},
      {kMsgSlaveOutputModes, &S::output_modes},
      {MSG_WZ_RMT_VERBOSE, &S::verbose_toggle},
      {MSG_WZ_LOOPBACK, &S::loopback},
      // Computations that reply.
      {MSG_WZ_GROEBNER, &C::groebner},
      {MSG_WZ_PGROEBNER, &C::groebner},
      {MSG_WZ_NORMAL_FORM, &C::normal_form},
      {MSG_WZ_FAST_NORMAL_FORM, &C::normal_form},
      {MSG_WZ_FGLM, &C::fglm},
      {MSG_WZ_FN_HILBERT, &C::hilbert},
      {MSG_WZ_RMT_HILBERT, &C::hilbert},
      {MSG_WZ_CYCLIC, &C::cyclic},
      {MSG_WZ_PGROEBNER2, &C::report_basis},
      {MSG_WZ_LPGROEBNER, &C::report_sets},
      {MSG_WZ_CHANGE, &C::change_order, In::kIntBuild},
      {MSG_WZ_CHANGE_FIRST_POL, &C::change_order, In::kIntBuild},
      {MSG_WZ_RMT_CHANGE, &C::change_order, In::kIntBuild},
      {MSG_WZ_GSL, &C::gsl, In::kPrimeBuild},
      {MSG_WZ_LEXTRI, &C::lextri, In::kPrimeBuild},
      // Pretend and recall.
      {MSG_WZ_PRETEND_GBASIS, &R::pretend_basis},
      {MSG_WZ_RMT_PRETEND_GBASIS, &R::pretend_basis},
      {MSG_WZ_PRETEND_TRIANGSETS, &R::pretend_sets},
      {MSG_WZ_RMT_PRETEND_GBASIS_LAST, &R::pretend_last},
      {MSG_WZ_RMT_SEND_GBASIS, &R::send_basis},
      {MSG_WZ_RMT_SEND_GLBASIS, &R::send_lex_basis, In::kIntBuild},
      {MSG_WZ_RMT_SEND_TRIANG, &R::send_sets, In::kPrimeBuild},
      {MSG_WZ_RMT_SEND_LAST_POL, &R::send_last_pol},
      {MSG_WZ_RMT_SEND_LAST_LPOL, &R::send_last_list},
      {MSG_WZ_RMT_SEND_DIMENSION, &R::send_dimension},
      {MSG_WZ_RMT_SEND_VARIABLES, &R::send_variables},
      // Remote control.
      {MSG_WZ_RMT_GROEBNER, &X::groebner},
      {MSG_WZ_RMT_RECOMPUTE, &X::recompute},
      {MSG_WZ_RMT_NORMAL_FORM, &X::normal_form},
      {MSG_WZ_RMT_NORMAL_FORM_LAST, &X::normal_form_last},
      {MSG_WZ_RMT_MAP_NORMAL_FORM_LAST, &X::map_normal_form_last},
      {MSG_WZ_RMT_COMPUTE_GBASIS_LAST, &X::compute_last},
      {MSG_WZ_RMT_LEXTRI, &X::lextri, In::kPrimeBuild},
      {MSG_WZ_RMT_DEHOMOG, &X::dehomog},
      {MSG_WZ_RMT_HOMOG, &X::homog},
      {MSG_WZ_RMT_USE_AS_REDUC, &X::use_as_reduc},
      {MSG_WZ_RMT_REVERSE_REDUC, &X::reverse_reduc},
      {MSG_WZ_RMT_SORT_LAST, &X::sort_last},
      {MSG_WZ_RMT_SEE_LAST, &X::see_last},
      {MSG_WZ_RMT_QUIT, &X::quit},
      // The text source.
      {MSG_WZ_RMT_OPEN_FILE, &T::open_file},
      {MSG_WZ_RMT_OPEN_FILE_STRING, &T::open_string},
      {MSG_WZ_RMT_REOPEN_FILE_STRING, &T::open_string},
      {MSG_WZ_RMT_READ_POLY_FROM_FILE, &T::read_poly},
      {MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE, &T::read_list},
      {MSG_WZ_RMT_CLOSE_FILE, &T::close},
      // Files.
      {MSG_WZ_RMT_SAVE, &F::save},
      {MSG_WZ_RMT_SAVE_HOMOG, &F::save},
      {MSG_WZ_RMT_LOAD, &F::load},
      {MSG_WZ_RMT_LOAD_GBASIS, &F::load_basis},
      {MSG_WZ_RMT_SAVE_TXT_REDUC, &F::save_text},
      {MSG_WZ_RMT_SAVE_TXT_GBASIS, &F::save_text},
      {MSG_WZ_RMT_SAVE_TXT_LEX, &F::save_text, In::kIntBuild},
      {MSG_WZ_RMT_SAVE_TXT_LEXTRI, &F::save_text, In::kPrimeBuild},
  };

  /// The rows of this build by message number. A row out of range, or a number given two rows
  /// in one build, does not compile.
  static constexpr std::array<Handler, kMessageSlots> make() {
    std::array<Handler, kMessageSlots> t{};
    for (const Row& r : kRows) {
      if (r.in == (B::kPrimeField ? In::kIntBuild : In::kPrimeBuild))
        continue;
      if (r.m >= kMessageSlots || t[r.m] != nullptr)
        throw "a message out of the table, or listed twice";
      t[r.m] = r.handler;
    }
    return t;
  }
  static constexpr std::array<Handler, kMessageSlots> kHandlers = make();

  [[nodiscard]] static Handler find(Messages m) {
    return m < kMessageSlots ? kHandlers[m] : nullptr;
  }
};

} // namespace
} // namespace qov::server::dispatch

namespace qov::server {
namespace {

/// The set-up messages through which a message file sets its ring.
bool sets_ring(Messages m) {
  return m == MSG_WZ_set_module || m == MSG_WZ_set_nb_var || m == MSG_WZ_set_nb_block ||
         m == MSG_WZ_set_vect || m == MSG_WZ_set_offset || m == MSG_WZ_RMT_LIST_VARIABLES;
}

/// The messages that read a text source's header, which sets a ring of its own.
bool reads_header(Messages m) {
  return m == MSG_WZ_RMT_OPEN_FILE || m == MSG_WZ_RMT_OPEN_FILE_STRING;
}

/// The ring's domain as a set-up leaves it, with the integer build's first block as it was sent
/// (its exponents keep no block; one block of all the variables is no split).
template <class B> std::vector<std::uint32_t> ring_domain() {
  std::vector<std::uint32_t> d = B::domain_mark();
  if constexpr (!B::kPrimeField) {
    const DispatchState<B>& s = dispatch_state<B>;
    const bool split = s.sent_blocks && s.sent_block != 0 && s.sent_block != s.sent_variables;
    d.push_back(split ? s.sent_block : 0);
  }
  return d;
}

/// The names of the ring's variables, in order ("" for a variable without one).
template <class B> std::vector<std::string> ring_names() {
  std::vector<std::string> names;
  const std::uint32_t n = B::Family::Exp::nvars();
  for (std::uint32_t i = 0; i < n; ++i)
    names.emplace_back(B::names()[i] ? B::names()[i] : "");
  return names;
}

/// The handle of each kept result (KeptHeap::heads): a change of one is a change of the result.
template <class B> std::array<const void*, kKeptKinds> kept_heads() {
  const DispatchState<B>& s = dispatch_state<B>;
  std::array<const void*, kKeptKinds> h{};
  h[kKeptBasis] = s.memo_last_Groebner;
  h[kKeptLex] = s.memo_lex_Groebner;
  h[kKeptSets] = s.memo_last_triang_sets;
  h[kKeptReduc] = s.memo_last_reduc_Groebner;
  h[kKeptCollected] = s.memo_list_reduc;
  h[kKeptLastPol] = s.last_pol;
  h[kKeptLastList] = s.last_lpol;
  if constexpr (!B::kPrimeField) {
    h[kKeptCoef] = s.last_pol_coef.v;
    h[kKeptPrimes] = VGF::_prime;
  }
  return h;
}

/// The coefficient handles of the terms of a polynomial, a list or a list of lists.
template <class F> void add_handles(typename F::Node* p, std::vector<VGF*>& out) {
  for (; p; p = p->next)
    out.push_back(&p->coef);
}
template <class F> void add_handles(typename F::List* l, std::vector<VGF*>& out) {
  for (; l; l = l->next)
    add_handles<F>(l->element, out);
}
template <class F> void add_handles(typename F::ListList* ll, std::vector<VGF*>& out) {
  for (; ll; ll = ll->next)
    add_handles<F>(ll->element, out);
}

/// The integer build's residue heap over one message: at its end, what the message made and no
/// kept result holds is given back, and so is what the results it changed held before (KeptHeap,
/// dispatcher.h). A message nested in another (a load, a "#read") settles at its own end; the
/// message around it then starts from what the last one left. While a ring change is under way
/// (a run of set-up messages) nothing is given back: its primes are kept, and the results of the
/// ring before, whose vectors may be of another length, are not moved before the change is
/// settled.
template <class B> class MessageHeap {
  using I = typename B::Family;
  using Lex = qov::fam::BigLexpVgf;

public:
  MessageHeap() {
    if constexpr (!B::kPrimeField) {
      const KeptHeap& h = dispatch_state<B>.heap;
      save_wz_state_VGF(&mark_);
      ok_ = h.valid && (same(mark_, h.to) || h.setup_since);
      settles_ = h.settles;
    }
  }
  MessageHeap(const MessageHeap&) = delete;
  MessageHeap& operator=(const MessageHeap&) = delete;

  void settle() {
    if constexpr (!B::kPrimeField) {
      DispatchState<B>& s = dispatch_state<B>;
      KeptHeap& h = s.heap;
      bool ok = ok_;
      Garbage_State base = mark_;
      if (h.settles != settles_) { // a message inside this one settled: go on from there
        ok = h.valid;
        base = h.to;
      }
      Garbage_State now{};
      save_wz_state_VGF(&now);
      const bool moved = !same(now, base);
      if (s.ring_before) {
        if (!ok)
          h.valid = false;
        else if (moved)
          h.setup_since = true;
        return;
      }
      const std::array<const void*, kKeptKinds> heads = kept_heads<B>();
      // Changed results: those their owners marked, and any whose handle changed. The collected
      // forms only grow in front: their old forms stay where they are.
      unsigned grown = 0;
      for (unsigned k = 0; k < kKeptKinds; ++k)
        if ((heads[k] != h.heads[k] || (h.grown >> k & 1u) != 0) && (h.dirty >> k & 1u) == 0) {
          if (k == kKeptCollected && grew(s.memo_list_reduc, h.heads[k]))
            grown |= 1u << k;
          else
            h.dirty |= 1u << k;
        }
      h.grown = 0;
      if (!moved && h.dirty == 0 && grown == 0)
        return;
      // From: the start of the lowest layer that a changed result lay in, else the stretch's top.
      std::size_t index = 0;
      Garbage_State from = base;
      if (ok) {
        index = h.layers.size();
        from = h.to;
        for (unsigned k = 0; k < kKeptKinds; ++k)
          if ((h.dirty >> k & 1u) != 0 && h.low[k] >= 0)
            index = std::min(index, static_cast<std::size_t>(h.low[k]));
        if (index < h.layers.size())
          from = h.layers[index];
      } else {
        h.layers.clear();
        h.low.fill(-1);
        h.high.fill(-1);
      }
      // What slides: the changed results and every one with vectors at or above from. Those kept
      // as they were slide first, each layer as a layer again (results of overlapping layers
      // together), and the changed ones on top, a layer of their own: a change of them then
      // slides them alone.
      const unsigned changed = h.dirty | grown;
      struct Group {
        int low;
        int high;
        unsigned kinds;
      };
      std::vector<Group> groups;
      for (unsigned k = 0; k < kKeptKinds; ++k)
        if ((changed >> k & 1u) == 0 && h.high[k] >= static_cast<int>(index))
          groups.push_back({h.low[k], h.high[k], 1u << k});
      unsigned slid = changed;
      for (const Group& g : groups)
        slid |= g.kinds;
      assert(below(from, slid));
      std::sort(groups.begin(), groups.end(),
                [](const Group& x, const Group& y) { return x.low < y.low; });
      std::vector<Group> merged;
      for (const Group& g : groups)
        if (!merged.empty() && g.low <= merged.back().high) {
          merged.back().high = std::max(merged.back().high, g.high);
          merged.back().kinds |= g.kinds;
        } else {
          merged.push_back(g);
        }
      VGF primes{VGF::_prime};
      VGF modulo6{qov::vgf::Modulo6};
      // Grown forms whose old ones all lie below from: the new ones in front alone can move.
      const void* old_forms = (grown & kept_bit(kKeptCollected)) != 0 &&
                                      h.high[kKeptCollected] < static_cast<int>(index)
                                  ? h.heads[kKeptCollected]
                                  : nullptr;
      std::vector<VGF*>& handles = handles_;
      handles.clear();
      for (unsigned k = 0; k < kKeptKinds; ++k)
        if ((changed >> k & 1u) != 0)
          add_kind(static_cast<Kept>(k), primes, modulo6, handles, old_forms);
      // Taken out first: the slides below may write over their places.
      const std::size_t n = size_of_vectors;
      std::vector<std::uint32_t>& values = values_;
      values.resize(handles.size() * n);
      for (std::size_t i = 0; i < handles.size(); ++i)
        std::memcpy(&values[i * n], handles[i]->v, n * sizeof(std::uint32_t));
      restore_wz_state_VGF(&from);
      h.layers.resize(index);
      std::vector<VGF*>& group = group_handles_;
      for (const Group& g : merged) {
        group.clear();
        for (unsigned k = 0; k < kKeptKinds; ++k)
          if ((g.kinds >> k & 1u) != 0)
            add_kind(static_cast<Kept>(k), primes, modulo6, group);
        Garbage_State start{};
        save_wz_state_VGF(&start);
        compacteur_glissant(static_cast<int>(group.size()), group.data(), 1);
        const int layer = push_layer(start, h.layers);
        for (unsigned k = 0; k < kKeptKinds; ++k)
          if ((g.kinds >> k & 1u) != 0)
            place(h, k, layer, heads[k] != nullptr, h.low[k] >= static_cast<int>(index));
      }
      Garbage_State start{};
      save_wz_state_VGF(&start);
      for (std::size_t i = 0; i < handles.size(); ++i) {
        handles[i]->v = new_Implement_VGF();
        std::memcpy(handles[i]->v, &values[i * n], n * sizeof(std::uint32_t));
      }
      const int layer = push_layer(start, h.layers);
      for (unsigned k = 0; k < kKeptKinds; ++k)
        if ((changed >> k & 1u) != 0)
          place(h, k, layer, heads[k] != nullptr, (h.dirty >> k & 1u) != 0 || !old_forms);
      VGF::_prime = primes.v;
      qov::vgf::Modulo6 = modulo6.v;
      save_wz_state_VGF(&h.to);
      h.valid = true;
      h.setup_since = false;
      h.dirty = 0;
      h.heads = kept_heads<B>(); // the vectors slid have moved
      ++h.settles;
    }
  }

private:
  static bool same(const Garbage_State& a, const Garbage_State& b) {
    return a.in_use == b.in_use && a.top == b.top;
  }

  /// Result k slid into layer (the one below the new ones where nothing came): all of it where
  /// whole (it lay at or above from), else what lay below stays where it was.
  static void place(KeptHeap& h, unsigned k, int layer, bool held, bool whole) {
    if (!held) {
      h.low[k] = h.high[k] = -1;
      return;
    }
    h.high[k] = layer;
    if (whole || h.low[k] < 0 || h.low[k] > layer)
      h.low[k] = layer;
  }
  /// A layer from start up to the top, where anything lies there; answers the top layer.
  static int push_layer(const Garbage_State& start, std::vector<Garbage_State>& layers) {
    Garbage_State now{};
    save_wz_state_VGF(&now);
    if (!same(now, start))
      layers.push_back(start);
    return static_cast<int>(layers.size()) - 1;
  }

  /// Whether the list l is the list that was before behind new cells in front (before: its
  /// old first cell, not null).
  static bool grew(const typename I::List* l, const void* before) {
    if (!before || l == before)
      return false;
    for (; l; l = l->next)
      if (l == before)
        return true;
    return false;
  }

  /// The vectors of kept result k.
  static void add_kind(Kept k, VGF& primes, VGF& modulo6, std::vector<VGF*>& out,
                       const void* old_forms = nullptr) {
    DispatchState<B>& s = dispatch_state<B>;
    switch (k) {
    case kKeptBasis:
      return add_handles<I>(s.memo_last_Groebner, out);
    case kKeptLex:
      return add_handles<Lex>(s.memo_lex_Groebner, out);
    case kKeptSets:
      return add_handles<I>(s.memo_last_triang_sets, out);
    case kKeptReduc:
      return add_handles<I>(s.memo_last_reduc_Groebner, out);
    case kKeptCollected:
      for (typename I::List* c = s.memo_list_reduc; c && c != old_forms; c = c->next)
        add_handles<I>(c->element, out);
      return;
    case kKeptLastPol:
      return add_handles<I>(s.last_pol, out);
    case kKeptLastList:
      return add_handles<I>(s.last_lpol, out);
    case kKeptCoef:
      if (s.coef_made)
        out.push_back(&s.last_pol_coef);
      return;
    default: // kKeptPrimes
      out.push_back(&primes);
      out.push_back(&modulo6);
      return;
    }
  }

  /// The place of p in heap order (its block's slot, then its offset), or none outside the heap.
  static std::optional<std::pair<int, std::ptrdiff_t>> heap_place(const char* p) {
    for (int i = 0; i < qov::vgf::max_garbages; ++i)
      if (const char* b = qov::vgf::all_garbages[i]; b && p >= b && p < b + qov::vgf::kBlockBytes)
        return std::make_pair(i, p - b);
    return std::nullopt;
  }
  /// Whether every vector of the kept results that will not slide lies below from: the check
  /// that no result changed unseen (assertions on).
  static bool below(const Garbage_State& from, unsigned slid) {
    if (from.in_use == 0)
      return true;
    const int slot = static_cast<int>(from.in_use) - 1;
    const std::pair<int, std::ptrdiff_t> limit{slot, from.top - qov::vgf::all_garbages[slot]};
    std::vector<VGF*> handles;
    VGF primes{VGF::_prime};
    VGF modulo6{qov::vgf::Modulo6};
    for (unsigned k = 0; k < kKeptKinds; ++k)
      if ((slid >> k & 1u) == 0)
        add_kind(static_cast<Kept>(k), primes, modulo6, handles);
    return std::all_of(handles.begin(), handles.end(), [&](const VGF* v) {
      const auto at = heap_place(reinterpret_cast<const char*>(v->v));
      return !at || *at < limit;
    });
  }

  Garbage_State mark_{};
  bool ok_ = false;
  int settles_ = 0;
  /// The handles and the values that slide, reused from one settle to the next.
  static inline std::vector<VGF*> handles_;
  static inline std::vector<VGF*> group_handles_;
  static inline std::vector<std::uint32_t> values_;
};

} // namespace

template <class B>
KeptRing<B>::KeptRing(const RingToKeep& keep, const char* file, unsigned line)
    : keep_(keep), file_(file), line_(line), run_(now()),
      outer_(std::exchange(dispatch_state<B>.kept_ring, this)) {}

template <class B> KeptRing<B>::~KeptRing() {
  dispatch_state<B>.kept_ring = outer_;
}

template <class B> typename KeptRing<B>::Ring KeptRing<B>::now() {
  Ring r{B::variables_mark(), B::coefficients_mark(), {}};
  const std::uint32_t n = B::Family::Exp::nvars();
  for (std::uint32_t i = 0; i < n; ++i)
    r.names.emplace_back(B::names()[i] ? B::names()[i] : "?");
  return r;
}

template <class B>
std::string KeptRing<B>::text(const Ring& ring, bool variables, bool coefficients) {
  std::string t;
  if (variables) {
    // A prime-field ring whose first block is not the whole shows both groups, as #vars does.
    const std::size_t first = B::kPrimeField ? ring.variables[1] : ring.names.size();
    t = "[";
    for (std::size_t i = 0; i < ring.names.size(); ++i)
      t += (i == 0 ? "" : i == first ? "] [" : ",") + ring.names[i];
    if (first == 0 && !ring.names.empty())
      t.insert(1, "] [");
    t += "]";
  }
  if (coefficients) {
    t += variables ? " modulo " : "modulo ";
    if constexpr (B::kPrimeField) {
      t += std::to_string(ring.coefficients[0]);
    } else {
      t += "<";
      for (std::size_t i = 0; i < ring.coefficients.size(); ++i)
        t += (i == 0 ? "" : " ") + std::to_string(ring.coefficients[i]);
      t += ">";
    }
  }
  return t;
}

template <class B> std::string KeptRing<B>::ring_now() {
  return text(now(), true, true);
}

template <class B> void KeptRing<B>::changing(Messages m) {
  if (sets_ring(m) || reads_header(m))
    changed_ = true;
}

template <class B> void KeptRing<B>::check() {
  if (!std::exchange(changed_, false))
    return;
  const Ring ring = now();
  const bool variables_kept =
      !keep_.variables || (ring.variables == run_.variables && ring.names == run_.names);
  const bool coefficients_kept = !keep_.coefficients || ring.coefficients == run_.coefficients;
  // The first block that -block asks for (prime-field build: the variable count, then it).
  const bool block_kept = !keep_.block || ring.variables.size() < 2 ||
                          static_cast<long long>(ring.variables[1]) == want_block;
  if (variables_kept && coefficients_kept && block_kept)
    return;
  const std::string save = text(ring, true, true);
  if (!block_kept)
    Fatal("#read %s at line %u: its message file sets the ring %s, whose first block is not the "
          "%d variables of -block %d: read it under its own -block, or declare the ring in the "
          "header\n",
          file_.c_str(), line_, save.c_str(), want_block, want_block);
  if (keep_.declared)
    Fatal("#read %s at line %u: its message file sets the ring %s, and the header declares %s: "
          "write the list in the input, or declare the file's ring in the header (or none)\n",
          file_.c_str(), line_, save.c_str(),
          text(run_, keep_.variables, keep_.coefficients).c_str());
  Fatal("#read %s at line %u: its message file sets the ring %s, and this run computes in %s, "
        "where the lists before it were read: write the list in the input, or save it from a run "
        "in this ring\n",
        file_.c_str(), line_, save.c_str(), text(run_, true, true).c_str());
}

template <class B> int Dispatcher<B>::parse(BUS& bus, Messages& out, Messages m) {
  DispatchState<B>& s = dispatch_state<B>;
  MessageHeap<B> heap;
  if (m == MSG_WZ_UNKNOWN)
    bus >> m;
  out = m;
  // A string item right after the name message is a name beyond the ring's count: read as
  // messages, it would leave the channel out of step.
  if (std::exchange(s.names_bus, nullptr) == &bus && m == MSG_WZ_Atome)
    Fatal("MSG_WZ_RMT_LIST_VARIABLES holds more names than the ring's set-up has variables for "
          "(%u): a string item follows its last name\n",
          s.names_count);
  // A run of set-up messages changes the ring; the first message after it settles the change.
  if (sets_ring(m))
    ring_may_change();
  else
    ring_settled();
  // A ring set by the replay of a "#read" is compared before anything is read in it.
  KeptRing<B>* const kept = s.kept_ring;
  if (kept && !sets_ring(m))
    kept->check();
  if (!s.coef_made) {
    s.last_pol_coef = B::zero();
    s.coef_made = true;
  }
  // The count global is the basis loop's: a message that keeps no basis puts it back.
  qov::sugar::SugarState<typename B::Family>& sugar = qov::sugar::sugar_state<typename B::Family>;
  const int kept_before = s.bases_kept;
  const int count_before = sugar.dim_of_basis;
  const std::uint64_t solutions_before = sugar.solutions;
  if (const dispatch::Handler handler = dispatch::Table<B>::find(m)) {
    dispatch::Call call{bus, m, delay()};
    handler(call);
  } else {
    Pretty << "unknown msg " << static_cast<unsigned>(m) << " " << C__debugMessages(m) << "\n";
  }
  const bool kept_basis = s.bases_kept != kept_before;
  sugar.dim_of_basis = kept_basis ? s.basis_count : count_before;
  sugar.solutions = kept_basis ? s.basis_solutions : solutions_before;
  if (m == MSG_WZ_RMT_LIST_VARIABLES)
    s.names_bus = &bus;
  if (kept)
    kept->changing(m);
  heap.settle();
  return 0;
}

template <class B> void Dispatcher<B>::replay(BUS& bus) {
  struct Level {
    int& depth;
    explicit Level(int& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(dispatch_state<B>.load_depth);
  // The safe point before each message: a channel that never ends (/dev/zero) still ends the
  // run on SIGTERM.
  for (Messages out = MSG_WZ_UNKNOWN; out != MSG_WZ_QUIT;) {
    if (void (*safe_point)() = wz_safe_point)
      safe_point();
    (void)parse(bus, out, MSG_WZ_UNKNOWN);
  }
}

template <class B> void Dispatcher<B>::require_system(const BUS& bus) {
  if (bus.ended() && dispatch_state<B>.memo_last_Groebner == nullptr)
    Fatal("Unexpected end of message stream\n");
}

template <class B> bool Dispatcher<B>::may_nest(const char* name) {
  if (dispatch_state<B>.load_depth < kMaxLoadDepth)
    return true;
  Erreur("Can't load %s: more than %d nested loads !\n", name, kMaxLoadDepth);
  return false;
}

template <class B> void Dispatcher<B>::refused(const char* what) {
  if (dispatch_state<B>.input_replays > 0)
    Fatal("The message file of this run's input was not replayed whole: %s was refused (above), "
          "so the system it leaves would not be the file's\n",
          what);
}

template <class B> void Dispatcher<B>::refused(Messages m) {
  const std::string what =
      "message " + std::to_string(static_cast<unsigned>(m)) + " (" + C__debugMessages(m) + ")";
  refused(what.c_str());
}

template <class B> void Dispatcher<B>::ring_may_change() {
  DispatchState<B>& s = dispatch_state<B>;
  if (!s.ring_before)
    s.ring_before = RingMark{ring_domain<B>(), ring_names<B>(), B::Family::state_.last_Objet,
                             qov::fam::BigLexpVgf::state_.last_Objet};
}

template <class B> void Dispatcher<B>::ring_settled() {
  DispatchState<B>& s = dispatch_state<B>;
  if (!s.ring_before)
    return;
  const RingMark before = std::move(*s.ring_before);
  s.ring_before.reset();
  // A variable that had no name (a set-up without a name message) is the same variable named.
  const std::vector<std::string> names = ring_names<B>();
  const bool same_names = names.size() == before.names.size() &&
                          std::equal(names.begin(), names.end(), before.names.begin(),
                                     [](const std::string& now, const std::string& was) {
                                       return was.empty() || now == was;
                                     });
  if (ring_domain<B>() != before.domain || !same_names)
    forget(before.words, before.lex_words);
}

namespace {

/// Gives a list of family I back, its polynomials to the term pool of word count words.
template <class I> void give_list_for_words(typename I::List* l, std::uint32_t words) {
  for (typename I::List* c = l; c; c = c->next)
    qov::fam::Pool<I, typename I::Node>::give_chain_for_words(c->element, words);
  qov::fam::Pool<I, typename I::List>::give_chain(l);
}

} // namespace

template <class B> void Dispatcher<B>::forget(std::uint32_t words, std::uint32_t lex_words) {
  using I = typename B::Family;
  DispatchState<B>& s = dispatch_state<B>;
  // Each holder owns what it designates: all of it goes back, to the pools it came from.
  give_list_for_words<I>(std::exchange(s.memo_last_Groebner, nullptr), words);
  give_list_for_words<qov::fam::BigLexpVgf>(std::exchange(s.memo_lex_Groebner, nullptr), lex_words);
  typename I::ListList* sets = std::exchange(s.memo_last_triang_sets, nullptr);
  for (typename I::ListList* c = sets; c; c = c->next)
    give_list_for_words<I>(c->element, words);
  qov::fam::Pool<I, typename I::ListList>::give_chain(sets);
  give_list_for_words<I>(std::exchange(s.memo_last_reduc_Groebner, nullptr), words);
  give_list_for_words<I>(std::exchange(s.memo_list_reduc, nullptr), words);
  qov::fam::Pool<I, typename I::Node>::give_chain_for_words(std::exchange(s.last_pol, nullptr),
                                                            words);
  give_list_for_words<I>(std::exchange(s.last_lpol, nullptr), words);
  s.last_pol_coef = {};
  s.coef_made = false;
  (void)qov::sugar::note_count(qov::sugar::sugar_state<I>, std::nullopt);
  s.memo_last_time_Groebner = 0;
  s.basis_count = -1;
  s.basis_solutions = 0;
  ++s.bases_kept;
  s.basis_stopped = false;
  s.basis_facts = {};
  s.reduc_stopped = false;
  s.reduc_facts = {};
  s.heap.dirty |= kKeptResults;
}

template <class B>
void Dispatcher<B>::keep_basis(typename B::Family::List* l, Count count, float time) {
  using I = typename B::Family;
  DispatchState<B>& s = dispatch_state<B>;
  qov::fam::kill_all_list<I>(std::exchange(s.memo_last_Groebner, l));
  keep_lex(nullptr);
  keep_sets(nullptr);
  // A count above INT32_MAX is held as INT32_MAX beside the count itself (dimension_text).
  if (count == Count::kRecount)
    (void)qov::sugar::note_count(qov::sugar::sugar_state<I>,
                                 qov::fam::calculer_nb_solutions_wide<I>(l));
  else if (count == Count::kNone)
    (void)qov::sugar::note_count(qov::sugar::sugar_state<I>, std::nullopt);
  s.memo_last_time_Groebner = time;
  s.basis_count = qov::sugar::sugar_state<I>.dim_of_basis;
  s.basis_solutions = qov::sugar::sugar_state<I>.solutions;
  ++s.bases_kept;
  const bool computed = count == Count::kAsComputed;
  s.basis_stopped = computed && qov::sugar::sugar_state<I>.stopped;
  s.basis_facts = computed ? qov::sugar::sugar_state<I>.facts : qov::sugar::ListFacts{};
  // Its members may be the polynomials of the basis before, rewritten (MSG_WZ_RMT_DEHOMOG).
  s.heap.dirty |= kept_bit(kKeptBasis);
}

namespace {

/// An owner's write: value becomes the kept result in slot, what it replaces given back by give
/// (unless it is value itself), and kind k is marked for the message heap.
template <class B, class V, class Give> void keep_result(V*& slot, V* value, Kept k, Give give) {
  if (value != slot)
    give(std::exchange(slot, value));
  dispatch_state<B>.heap.dirty |= kept_bit(k);
}
/// An owner's take: the kept result in slot, null kept after, kind k marked.
template <class B, class V> V* take_result(V*& slot, Kept k) {
  dispatch_state<B>.heap.dirty |= kept_bit(k);
  return std::exchange(slot, nullptr);
}

} // namespace

template <class B> typename B::Family::List* Dispatcher<B>::release_basis() {
  return take_result<B>(dispatch_state<B>.memo_last_Groebner, kKeptBasis);
}

template <class B> void Dispatcher<B>::keep_sets(typename B::Family::ListList* sets) {
  keep_result<B>(dispatch_state<B>.memo_last_triang_sets, sets, kKeptSets,
                 qov::fam::kill_all_list_list<typename B::Family>);
}

template <class B> void Dispatcher<B>::keep_lex(qov::fam::BigLexpVgf::List* l) {
  keep_result<B>(dispatch_state<B>.memo_lex_Groebner, l, kKeptLex,
                 qov::fam::kill_all_list<qov::fam::BigLexpVgf>);
}

template <class B> void Dispatcher<B>::keep_reduc(typename B::Family::List* l) {
  keep_result<B>(dispatch_state<B>.memo_last_reduc_Groebner, l, kKeptReduc,
                 qov::fam::kill_all_list<typename B::Family>);
}

template <class B> typename B::Family::List* Dispatcher<B>::take_reduc() {
  return take_result<B>(dispatch_state<B>.memo_last_reduc_Groebner, kKeptReduc);
}

template <class B> void Dispatcher<B>::collect(typename B::Family::Node* form) {
  using I = typename B::Family;
  DispatchState<B>& s = dispatch_state<B>;
  s.memo_list_reduc = qov::fam::cons<I, typename I::List>(form, s.memo_list_reduc);
  s.heap.grown |= kept_bit(kKeptCollected);
}

template <class B> typename B::Family::List* Dispatcher<B>::take_collected() {
  return take_result<B>(dispatch_state<B>.memo_list_reduc, kKeptCollected);
}

template <class B> void Dispatcher<B>::keep_last_pol(typename B::Family::Node* p) {
  using I = typename B::Family;
  keep_result<B>(dispatch_state<B>.last_pol, p, kKeptLastPol,
                 qov::fam::Pool<I, typename I::Node>::give_chain);
}

template <class B>
void Dispatcher<B>::keep_last_pol(typename B::Family::Node* p, typename B::Coef multiplier) {
  keep_last_pol(p);
  DispatchState<B>& s = dispatch_state<B>;
  s.last_pol_coef = multiplier;
  s.coef_made = true;
  s.heap.dirty |= kept_bit(kKeptCoef);
}

template <class B> typename B::Family::Node* Dispatcher<B>::take_last_pol() {
  return take_result<B>(dispatch_state<B>.last_pol, kKeptLastPol);
}

template <class B> void Dispatcher<B>::keep_last_list(typename B::Family::List* l) {
  keep_result<B>(dispatch_state<B>.last_lpol, l, kKeptLastList,
                 qov::fam::kill_all_list<typename B::Family>);
}

template <class B> typename B::Family::List* Dispatcher<B>::take_last_list() {
  return take_result<B>(dispatch_state<B>.last_lpol, kKeptLastList);
}

template <class B> void Dispatcher<B>::refuse_elimination() {
  // -mingbasis runs no loop, so nothing restricts its list to the ring the header declares.
  if (want_mingbasis_only != 0 && want_elim != 0)
    Fatal("-mingbasis with -elim, -intersect or -quotient: -mingbasis computes no basis, so its "
          "list keeps members in the variables the elimination leaves out; use one of them "
          "alone\n");
  if constexpr (!B::kPrimeField) {
    if (state_of<B>.options.want_elim_option == 0)
      return;
    const std::uint32_t n = B::Family::Exp::nvars();
    std::uint32_t b = 0;
    if (want_block >= 0) {
      b = static_cast<std::uint32_t>(want_block);
    } else if (const unsigned declared = state_of<B>.registry.declared_first_block; declared > 0) {
      b = declared;
    } else if (const DispatchState<B>& s = dispatch_state<B>;
               s.sent_variables != 0 && s.sent_blocks && s.sent_block != 0) {
      // The leading extra names stand in front of the block sent.
      b = s.sent_block + (qov::fam::sent_extras<typename B::Family>.leading ? 0 : B::extra_vars());
    }
    if (b == 0 || b >= n)
      return;
    // The names as the lists print them (a sample system's are generated).
    const auto names = [n](std::uint32_t from, std::uint32_t to) {
      std::string text = "[";
      qov::wz::forms::NameBuffer buf{};
      for (std::uint32_t i = from; i < to; ++i)
        text +=
            std::string(i > from ? "," : "") + qov::wz::forms::variable_name(B::names(), n, i, buf);
      return text + "]";
    };
    Fatal("-elim with the first block %s of the ring %s %s: the integer build (serveur-int) has "
          "no elimination order (it computes in one degree order, whose basis members free of a "
          "block are no elimination ideal); eliminate with serveur-modp -elim, or over Q with the "
          "module's two-block order\n",
          names(0, b).c_str(), names(0, b).c_str(), names(b, n).c_str());
  }
}

template <class B> typename B::Family::List* Dispatcher<B>::take_basis() {
  DispatchState<B>& s = dispatch_state<B>;
  // What the caller takes lies in the stretch of the kept results: nothing may slide over it.
  s.heap.valid = false;
  s.basis_stopped = false;
  s.basis_facts = {};
  return std::exchange(s.memo_last_Groebner, nullptr);
}

template <class B> typename B::Family::List* Dispatcher<B>::take_computed_basis() {
  using I = typename B::Family;
  qov::sugar::SugarState<I>& run = qov::sugar::sugar_state<I>;
  run.stopped = dispatch_state<B>.basis_stopped;
  run.facts = dispatch_state<B>.basis_facts;
  const bool derivatives = std::exchange(run.facts.other_list, false);
  typename I::List* l = take_basis();
  return derivatives ? qov::sucre::without_derivatives_in_front<I>(l) : l;
}

template <class B> void Dispatcher<B>::close_text_source() {
  DispatchState<B>& s = dispatch_state<B>;
  if (s.file_to_parse.kind == String_or_File::kStream && s.file_to_parse.file)
    std::fclose(s.file_to_parse.file);
  s.source_text.reset();
  s.file_to_parse = String_or_File{nullptr, nullptr, nullptr, String_or_File::kClosed, 1};
}

template class KeptRing<IntServer>;
template class KeptRing<ModpServer>;
template struct Dispatcher<IntServer>;
template struct Dispatcher<ModpServer>;

} // namespace qov::server

int BUS::Wz_int_parse(Messages& out_message, Messages m) {
  return qov::server::Dispatcher<qov::server::IntServer>::parse(*this, out_message, m);
}
int BUS::Wz_parse(Messages& out_message, Messages m) {
  return qov::server::Dispatcher<qov::server::ModpServer>::parse(*this, out_message, m);
}
