// The message dispatcher of both server builds, written once over the build traits.
#include "server/dispatcher.h"

#include "algorithms/hilbert.h"
#include "algorithms/lextri.h"
#include "algorithms/normal.h"
#include "algorithms/ordering.h"
#include "algorithms/shape.h"
#include "algorithms/sucre.h"
#include "algorithms/sugar.h"
#include "algorithms/sugar_state.h"
#include "domains/exponent_forms_core.h"
#include "families/dmp_biglexp_vgf.h"
#include "families/family.h"
#include "runtime/log.h"
#include "runtime/named_file.h"
#include "runtime/printer.h"
#include "server/build_names.h"
#include "server/header.h"
#include "server/parser.h"
#include "server/registry.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace qov::server {
namespace {

/// Longest host name a peer may send.
constexpr std::size_t kMaxHostName = 4096;
/// Largest count of working primes of message 172.
constexpr long long kMaxPrimes = 20000;

/// The computations and counters whose fixed names differ between the builds.
template <class B> struct Ops;

template <> struct Ops<IntServer> {
  using I = IntServer::Family;
  using L = I::List*;
  using P = I::Node*;
  static int& dim() { return Wz_int_dim_of_basis; }
  static void set_sucre(unsigned n, unsigned b) { set_SUCRE__DMP__BigDexp__VGF(n, b, 0); }
  static L groebner(L l, int r, int i) {
    return Groebner_SUCRE__DMP__BigDexp__VGF_d(l, r, i, nullptr);
  }
  static L nr_groebner(L l, int r, int i) {
    return NRGroebner_SUCRE__DMP__BigDexp__VGF_d(l, r, i, nullptr);
  }
  static P normal_form(P p, L g, VGF& c) { return normalForm_NORMAL__DMP__BigDexp__VGF_d(p, g, c); }
  static P fast_normal_form(P p, L g, VGF& c1, VGF& c2) {
    return fastnormalForm__BigDexp__VGF_d(p, g, c1, c2);
  }
  using H = qov::wz_int::univarpoly;
  static std::int32_t& verboselevel() { return qov::wz_int::verboselevel; }
  static void out_hilbert(BUS& bus, qov::wz_int::univarpoly* r, int dim, int deg) {
    Wz_int_out_Hilb_Poly(bus, r, dim, deg);
  }
  static void kill_hilbert(qov::wz_int::univarpoly* p) { Wz_int_kill_all_Hilb_Poly(p); }
  static VGF zero() { return qov::vgf::make_zero(); }
  /// What a domain message changes: the variable count and the working primes.
  static std::vector<std::uint32_t> domain_mark() {
    std::vector<std::uint32_t> d{internal_nb_var_BigDexp};
    d.insert(d.end(), VGF::_prime, VGF::_prime + size_of_vectors);
    return d;
  }
  static I::ListList* decompose(L) { return nullptr; } // the prime-field build's only
};

template <> struct Ops<ModpServer> {
  using I = ModpServer::Family;
  using L = I::List*;
  using P = I::Node*;
  static int& dim() { return Wz_dim_of_basis; }
  static void set_sucre(unsigned n, unsigned b) { set_SUCRE__DMP__DRLDRL__GFC(n, b, 0); }
  static L groebner(L l, int r, int i) {
    return Groebner_SUCRE__DMP__DRLDRL__GFC_d(l, r, i, nullptr);
  }
  static L nr_groebner(L l, int r, int i) {
    return NRGroebner_SUCRE__DMP__DRLDRL__GFC_d(l, r, i, nullptr);
  }
  static P normal_form(P p, L g, unsigned& c) {
    return normalForm_NORMAL__DMP__DRLDRL__GFC_d(p, g, c);
  }
  static P fast_normal_form(P p, L g, unsigned& c1, unsigned& c2) {
    return fastnormalForm__DRLDRL__GFC_d(p, g, c1, c2);
  }
  using H = qov::wz_modp::univarpoly;
  static std::int32_t& verboselevel() { return qov::wz_modp::verboselevel; }
  static void out_hilbert(BUS& bus, qov::wz_modp::univarpoly* r, int dim, int deg) {
    Wz_out_Hilb_Poly(bus, r, dim, deg);
  }
  static void kill_hilbert(qov::wz_modp::univarpoly* p) { Wz_kill_all_Hilb_Poly(p); }
  static unsigned zero() { return 0; }
  /// The variable count, the first block and the prime.
  static std::vector<std::uint32_t> domain_mark() {
    return {internal_nb_var_DRLDRL, internal_nb_var_block1_DRLDRL, qov::gfc::prime()};
  }
  /// The decomposition sorts the cells of its list: it gets a copy, the stored list stays whole
  /// (a pretended list that is not a basis is decomposed through its basis).
  static I::ListList* decompose(L g) { return decomp_step1_of_system(qov::fam::copy_list<I>(g)); }
};

/// A peer value out of range: the protocol has no error reply, so the server ends here, naming
/// the value and the message.
[[noreturn]] void out_of_range(Messages m, const char* what, long long value) {
  Fatal("%s %lld out of range in message %u (%s)\n", what, value, static_cast<unsigned>(m),
        C__debugMessages(m));
}

/// A word read as a message word and taken as a number.
long long word(BUS& bus) {
  Messages w{};
  bus >> w;
  return static_cast<long long>(w);
}

/// A string item of at most kMaxHostName bytes (the caller owns the new[] array).
char* read_name(BUS& bus, Messages m) {
  char* s = bus.read_Atome();
  const std::size_t n = std::strlen(s);
  if (n > kMaxHostName) {
    delete[] s;
    out_of_range(m, "name length", static_cast<long long>(n));
  }
  return s;
}

template <class B> struct Impl {
  using I = typename B::Family;
  using L = typename I::List*;
  using LL = typename I::ListList*;
  using P = typename I::Node*;
  using O = Ops<B>;
  using Lists = qov::fam::Pool<I, typename I::List>;
  using Terms = qov::fam::Pool<I, typename I::Node>;

  static DispatchState<B>& st() { return dispatch_state<B>; }

  static void coef_ready() {
    if (!st().coef_made) {
      st().last_pol_coef = O::zero();
      st().coef_made = true;
    }
  }

  /// The basis of l by mode word v: above 127 without the front end's inter-reduction (v - 128);
  /// trace levels (0, 1) for 1, (1, 0) for 2, none otherwise.
  static L basis(L l, int v) {
    const bool plain = v > 127;
    const int level = plain ? v - 128 : v;
    const int reduced = level == 2 ? 1 : 0;
    const int info = level == 1 ? 1 : 0;
    return plain ? O::nr_groebner(l, reduced, info) : O::groebner(l, reduced, info);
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
  static void out_list(BUS& bus, const typename I::List* l) {
    qov::fam::write_list<I, true>(bus, l, 0);
  }

  static std::uint32_t length(const typename I::List* l) {
    std::uint32_t n = 0;
    for (; l; l = l->next)
      ++n;
    return n;
  }
  static std::uint32_t degree(const typename I::Node* p) {
    return p ? I::Exp::degree(p->exp()) : 0;
  }
  static L sorted(L l) {
    return qov::fam::merge_sort<I>(
        l, qov::fam::IntOrder<typename I::List>{+[](typename I::List* a, typename I::List* b) {
          return qov::fam::comp_list<I>(a, b);
        }});
  }
  static int nb_solutions(L l) { return static_cast<int>(qov::fam::calculer_nb_solutions<I>(l)); }
  static std::uint32_t user_vars() { return I::Exp::nvars(); }

  static void verbose(const char* line) {
    if (want_verbose_remote)
      Output("%s", line);
  }

  /// The kept second connection for host:port (port > 0), made or reused; the report stream.
  static FILE* second_stream(const char* host, int port) {
    DispatchState<B>& s = st();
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
  /// Reads h and port, points the Lib printer at the second channel and writes the report.
  template <class Report> static void report(BUS& bus, Messages m, Report write) {
    char* host = read_name(bus, m);
    int port = 0;
    bus >> port;
    Lib.stream = second_stream(host, port);
    delete[] host;
    write();
    std::fflush(Lib.stream);
  }

  static float time_plus_aux(float t0) {
    const float t = delay() - t0 + aux_cpu;
    aux_cpu = 0;
    return t;
  }

  static void unknown(Messages m) {
    Pretty << "unknown msg " << static_cast<unsigned>(m) << " " << C__debugMessages(m) << "\n";
  }

  /// The messages of this half that exist in this build only, or whose service is not there yet.
  static bool unknown_here(Messages m) {
    switch (m) {
    // The integer build's change of ordering and its results.
    case MSG_WZ_CHANGE:
    case MSG_WZ_CHANGE_FIRST_POL:
    case MSG_WZ_RMT_CHANGE:
    case MSG_WZ_RMT_SEND_GLBASIS:
    case MSG_WZ_RMT_SAVE_TXT_LEX:
      return B::kPrimeField;
    // The prime-field build's triangular decomposition.
    case MSG_WZ_RMT_SAVE_TXT_LEXTRI:
    case MSG_WZ_LEXTRI:
    case MSG_WZ_RMT_LEXTRI:
    case MSG_WZ_RMT_SEND_TRIANG:
      return !B::kPrimeField;
    default:
      return false;
    }
  }

  static void set_nb_var(Messages m, long long n, long long b) {
    const long long extra = B::extra_vars();
    const long long total = n + extra + B::extra_end_vars();
    if (n < 1 || total > static_cast<long long>(qov::wz::forms::kNameSlots))
      out_of_range(m, "variable count", n);
    if (b < 0 || b > n)
      out_of_range(m, "first block", b);
    Dispatcher<B>::forget();
    O::set_sucre(static_cast<unsigned>(total),
                 m == MSG_WZ_set_nb_block ? static_cast<unsigned>(b + extra) : 0u);
  }

  static void set_vect(BUS& bus, Messages m) {
    const long long k = word(bus);
    if (k < 1 || k > kMaxPrimes)
      out_of_range(m, "prime count", k);
    std::vector<std::uint32_t> primes(static_cast<std::size_t>(k));
    bus.lirei(primes.data(), primes.size() * sizeof(std::uint32_t));
    if constexpr (!B::kPrimeField) {
      Dispatcher<B>::forget();
      set_VGF(static_cast<std::uint32_t>(k), primes.data());
    }
  }

  static void list_variables(BUS& bus, Messages m) {
    const long long count = static_cast<long long>(I::Exp::nvars()) - B::extra_end_vars() -
                            static_cast<long long>(B::extra_vars());
    for (long long i = 0; i < count; ++i) {
      char* name = read_name(bus, m);
      (void)Registry<B>::add_variable(name, 0);
      delete[] name;
    }
    for (std::uint32_t i = 0; i < B::extra_end_vars() && i < kMaxTrailingNames; ++i)
      if (state_of<B>.registry.memo_lvar[i])
        (void)Registry<B>::add_variable(state_of<B>.registry.memo_lvar[i], 0);
  }

  static void send_variables(BUS& bus) {
    const VariableRegistry& r = state_of<B>.registry;
    std::uint32_t c = r.current_id_vars[0] + r.current_id_vars[1];
    if (c > qov::wz::forms::kNameSlots)
      c = qov::wz::forms::kNameSlots;
    bus << static_cast<Messages>(c);
    for (std::uint32_t i = 0; i < c; ++i) {
      const char* name = B::names()[i];
      bus.out_Atome(name ? name : "", 0);
    }
    bus.flush();
  }

  /// Normal form of p by the reduction basis, the non-zero ones collected (a copy, so that no
  /// two holders share it); answers the normal form.
  static P reduce_and_collect(P p, typename B::Coef& c) {
    P r = O::normal_form(p, st().memo_last_reduc_Groebner, c);
    if (r)
      st().memo_list_reduc =
          qov::fam::cons<I, typename I::List>(qov::fam::copy<I>(r), st().memo_list_reduc);
    return r;
  }

  /// 25, 153 and 155 (integer build): the change of ordering of the last basis. The basis itself
  /// is tested first, since the change of ordering ends the process on one that is not
  /// zero-dimensional and the stored solution count may be stale (6 does not recount it): a
  /// refused basis gives the empty list or the zero polynomial, and the server goes on.
  static void change_order(BUS& bus, Messages m, float t0) {
    if constexpr (!B::kPrimeField) {
      using Lex = qov::fam::BigLexpVgf;
      DispatchState<B>& s = st();
      if (m == MSG_WZ_RMT_CHANGE)
        verbose("Algorithme FGLM a partir de la derniere base !\n");
      const bool ok = zero_dim_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.memo_last_Groebner);
      if (ok)
        set_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(I::Exp::nvars(), 0, 0);
      else
        Warning(" not a zero dimensinal system\n");
      if (m == MSG_WZ_CHANGE_FIRST_POL) {
        Lex::Node* p =
            ok ? first_pol_degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(
                     s.memo_last_Groebner)
               : nullptr;
        qov::fam::write_poly<Lex, true>(bus, p, 0);
        bus << (delay() - t0);
        bus.flush();
        qov::fam::Pool<Lex, Lex::Node>::give_chain(p); // not kept
        return;
      }
      Lex::List* l =
          ok ? degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(s.memo_last_Groebner)
             : nullptr;
      if (m == MSG_WZ_RMT_CHANGE) {
        s.memo_lex_Groebner = l;
        Output("Time %.2f sec\n", static_cast<double>(delay() - t0));
        return;
      }
      qov::fam::write_list<Lex, true>(bus, l, 0);
      bus << (delay() - t0);
      bus.flush();
      qov::fam::kill_all_list<Lex>(l); // not kept
    }
  }

  // ---- file messages ----

  /// A file name sent by the peer (a string item); the opener refuses the bad ones.
  static std::unique_ptr<char[]> file_name(BUS& bus) {
    return std::unique_ptr<char[]>(bus.read_Atome());
  }

  /// 129, 138: the last basis in protocol form into the named message file; the flag of 138
  /// leaves the last variable out of every exponent.
  static void save_binary(BUS& bus, Messages m) {
    if (m == MSG_WZ_RMT_SAVE)
      verbose("Sauver la dernier base de Groebner dans un fichier binaire\n");
    const auto name = file_name(bus);
    if (m == MSG_WZ_RMT_SAVE_HOMOG && want_verbose_remote)
      Output("Sauver dans fichier binaire %s la base de Groebner (mode homog)\n", name.get());
    const std::unique_ptr<WBUS> file = qov::rt::open_named_writer(name.get());
    if (!file)
      return;
    qov::fam::write_list<I, true>(*file, st().memo_last_Groebner, m == MSG_WZ_RMT_SAVE_HOMOG);
    file->kill();
  }

  /// 133: the named message file's messages carried out on its own channel (replies are
  /// dropped there) up to its QUIT or its end, one load level deeper.
  static void load(BUS& bus) {
    verbose("parse le fichier: ");
    const auto name = file_name(bus);
    if (!Dispatcher<B>::may_nest(name.get()))
      return;
    qov::rt::NamedReader file(name.get());
    if (!file.bus())
      return;
    Output("Load %s file\n", name.get());
    Dispatcher<B>::replay(*file.bus());
  }

  /// 135: a message word and a list from the named file become the last basis, made monic.
  static void load_basis(BUS& bus) {
    const auto name = file_name(bus);
    qov::rt::NamedReader file(name.get());
    if (!file.bus())
      return;
    Output("Load gbasis from %s file\n", name.get());
    L l = read_list(*file.bus());
    Output("%u polynomes in memory\n", length(l));
    st().memo_last_Groebner = qov::fam::monic_list<I>(l);
    O::dim() = nb_solutions(st().memo_last_Groebner);
    Output("Dim of basis = %d\n", O::dim());
  }

  /// 147, 149, 154, 157: value and a newline in Fortran form into the named file (trace: the
  /// message's line, with the name).
  template <class V> static void save_text(BUS& bus, const char* trace, V* value) {
    const auto name = file_name(bus);
    if (want_verbose_remote)
      Output(trace, name.get());
    std::FILE* f = qov::rt::open_named_stream(name.get(), qov::rt::Access::Write);
    if (!f)
      return;
    Fortran_Print(f) << value << "\n";
    if (std::fclose(f) != 0)
      Perror("fclose(%s)", name.get());
  }

  // ---- the text source ----

  /// Whether the text source is being read, in which case message m (which would close or
  /// replace it under its reader) is reported and has no effect.
  static bool source_busy(Messages m) {
    if (st().source_reads == 0)
      return false;
    Erreur("The text source is being read: message %u ignored\n", static_cast<unsigned>(m));
    return true;
  }
  /// Marks a read of the text source for its duration.
  struct SourceRead {
    SourceRead() { ++st().source_reads; }
    ~SourceRead() { --st().source_reads; }
    SourceRead(const SourceRead&) = delete;
    SourceRead& operator=(const SourceRead&) = delete;
  };
  /// The header of the text source (variables, modulus, up to the action); a header that
  /// changes the domain forgets what was computed under the old one.
  static void read_source_header() {
    const std::vector<std::uint32_t> before = O::domain_mark();
    {
      const SourceRead reading;
      (void)HeaderReader<B>::init_file_parse(st().file_to_parse);
    }
    if (O::domain_mark() != before)
      Dispatcher<B>::forget();
  }
  /// 159 and 160: the string item becomes the text source, its header read for 159.
  static void open_string(BUS& bus, Messages m) {
    std::unique_ptr<char[]> text(bus.read_Atome());
    if (want_verbose_remote)
      Output(m == MSG_WZ_RMT_OPEN_FILE_STRING
                 ? "Ouverture d'une string en lecture de longueur(%u)\n"
                 : "Reouverture d'une string en lecture de longueur(%u)\n",
             static_cast<unsigned>(std::strlen(text.get())));
    if (source_busy(m))
      return;
    Dispatcher<B>::close_text_source();
    st().file_to_parse = String_or_File::from_string(text.get());
    st().source_text = std::move(text);
    if (m == MSG_WZ_RMT_OPEN_FILE_STRING)
      read_source_header();
  }

  /// 139: the file the channel names becomes the text source, its header read. A name the
  /// opener refuses, or a file that does not open, is reported there and leaves the source
  /// closed; a compressed name is read through gzip.
  static void open_file(BUS& bus, Messages m) {
    verbose("Le fichier texte suivant est prepare pour la lecture (lecture des variables)\n");
    const std::unique_ptr<char[]> name(bus.read_Atome());
    if (source_busy(m))
      return;
    Dispatcher<B>::close_text_source();
    std::FILE* f = qov::rt::open_named_stream(name.get(), qov::rt::Access::Read);
    if (!f)
      return;
    st().file_to_parse = String_or_File::from_file(f);
    Output("Open %s as a parse file\n", name.get());
    read_source_header();
  }

  static int parse(BUS& bus, Messages& out, Messages m);
};

template <class B> int Impl<B>::parse(BUS& bus, Messages& out, Messages m) {
  DispatchState<B>& s = st();
  coef_ready();
  if (m == MSG_WZ_UNKNOWN)
    bus >> m;
  out = m;
  if (unknown_here(m)) {
    unknown(m);
    return 0;
  }
  const float t0 = delay();
  switch (static_cast<std::uint32_t>(m)) {
  case MSG_WZ_QUIT:
  case MSG_WZ_GDMP:
  case MSG_WZ_LAST_GDMP:
  case MSG_WZ_INDEX:
  case MSG_WZ_COMPUTE_SYZ:
  case MSG_WZ_BASE:
  case MSG_WZ_SET_INT:
  case MSG_WZ_NEED_SORT:
  case MSG_WZ_RMT_MAP_FGLM_NORMAL_FORM_LAST:
    break;
  case MSG_WZ_GSL: // the shape form in the prime-field build; accepted and ignored in the other
    if constexpr (B::kPrimeField) {
      out_list(bus, GSL_form(s.memo_last_Groebner));
      bus << (delay() - t0);
      bus.flush();
    }
    break;

  // ---- set-up ----
  case MSG_WZ_Begin:
    s.memo_last_Groebner = qov::fam::read_list<I>(bus);
    break;
  case MSG_WZ_set_module: {
    const long long p = word(bus);
    Dispatcher<B>::forget();
    if constexpr (B::kPrimeField)
      (void)set_module_GFC(p);
    else
      set_vect_module_VGF(nullptr);
    break;
  }
  case MSG_WZ_GF:
    (void)word(bus);
    break;
  case MSG_WZ_set_nb_var:
    set_nb_var(m, word(bus), 0);
    break;
  case MSG_WZ_set_nb_block: {
    const long long n = word(bus);
    set_nb_var(m, n, word(bus));
    break;
  }
  case MSG_WZ_set_vect:
    set_vect(bus, m);
    break;
  case MSG_WZ_set_offset:
    (void)word(bus);
    break;
  case MSG_WZ_RMT_LIST_VARIABLES:
    list_variables(bus, m);
    break;
  case MSG_WZ_slave:
    want_slave = 1;
    (void)word(bus);
    break;
  case MSG_WZ_NO_COMPUTE_NB_SOL:
    want_compute_nb_sol = 0;
    break;
  case MSG_WZ_COMPUTE_NB_SOL:
    want_compute_nb_sol = 1;
    break;
  case MSG_WZ_QUIET:
    want_quiet = 1;
    break;
  case 191: { // no name: the output modes of a slave
    (void)word(bus);
    const long long v = word(bus);
    want_quiet = want_pipe = want_fortran = 1;
    want_pipe2 = v == 0 ? 0 : 1;
    break;
  }
  case MSG_WZ_RMT_VERBOSE:
    want_verbose_remote = !want_verbose_remote;
    Output(want_verbose_remote ? "verbose est maintenant on\n" : "verbose est maintenant off\n");
    break;
  case MSG_WZ_LOOPBACK:
    if (word(bus) == MSG_WZ_SYNC) {
      bus << MSG_WZ_SYNC;
      bus.flush();
    }
    break;

  // ---- computations that reply ----
  case MSG_WZ_GROEBNER:
  case MSG_WZ_PGROEBNER: {
    char* host = nullptr;
    int port = 0;
    if (m == MSG_WZ_PGROEBNER) {
      host = read_name(bus, m);
      bus >> port;
    }
    int v = 0;
    bus >> v;
    L l = read_list(bus);
    s.memo_last_Groebner = basis(l, v);
    out_list(bus, s.memo_last_Groebner);
    if (m == MSG_WZ_PGROEBNER) {
      bus.flush(); // the list goes out before the report
      Lib.stream = second_stream(host, port);
      delete[] host;
      Preparation(s.memo_last_Groebner);
      std::fflush(Lib.stream);
    }
    bus << time_plus_aux(t0) << O::dim();
    bus.flush();
    break;
  }
  case MSG_WZ_PRETEND_GBASIS:
  case MSG_WZ_RMT_PRETEND_GBASIS: {
    Messages w{};
    bus >> w;
    if (m == MSG_WZ_RMT_PRETEND_GBASIS)
      verbose("Lire sur le bus une liste de polynomes et on admet que c'est une base de "
              "Groebner\n");
    L l = qov::fam::monic_list<I>(qov::fam::read_list<I>(bus));
    s.memo_last_Groebner = l;
    O::dim() = nb_solutions(l);
    if (m == MSG_WZ_PRETEND_GBASIS) {
      bus << O::dim();
      bus.flush();
    }
    break;
  }
  case MSG_WZ_NORMAL_FORM:
  case MSG_WZ_FAST_NORMAL_FORM: {
    P p = read_poly(bus);
    typename B::Coef c1 = O::zero();
    typename B::Coef c2 = O::zero();
    P r = m == MSG_WZ_NORMAL_FORM ? O::normal_form(p, s.memo_last_Groebner, c1)
                                  : O::fast_normal_form(p, s.memo_last_Groebner, c1, c2);
    qov::fam::write_poly<I, true>(bus, r, 0);
    bus << (delay() - t0);
    bus.flush();
    Terms::give_chain(r);
    break;
  }
  case MSG_WZ_FGLM:
    s.memo_last_Groebner = FGLM(s.memo_last_Groebner);
    bus << 0;
    bus.flush();
    break;
  case MSG_WZ_PRETEND_TRIANGSETS: {
    Messages w{};
    bus >> w;
    LL ll = qov::fam::read_list_list<I>(bus);
    int sets = 0;
    for (LL c = ll; c; c = c->next, ++sets)
      c->element = qov::fam::monic_list<I>(c->element);
    Pretty << "Pretend triangular sets arg: -> " << ll << "\n";
    s.memo_last_triang_sets = ll;
    bus << sets;
    bus.flush();
    break;
  }
  case MSG_WZ_FN_HILBERT:
  case MSG_WZ_RMT_HILBERT: {
    if (m == MSG_WZ_RMT_HILBERT)
      verbose("Calcul de la fonction de Hilbert de la derniere base calculee\n");
    int level = 0;
    bus >> level;
    O::verboselevel() = level;
    typename O::H* r = nullptr;
    std::int32_t dim = 0;
    std::int32_t deg = 0;
    typename O::H* n = compute_Hilbert(s.memo_last_Groebner, r, dim, deg);
    const float t = delay() - t0;
    if (m == MSG_WZ_FN_HILBERT) {
      O::out_hilbert(bus, r, dim, deg);
      bus << t;
      bus.flush();
    } else {
      Output("Hilbert time %.2f sec dim= %d deg= %d \n", static_cast<double>(t), dim, deg);
    }
    // R may be N itself: each chain is given back once.
    if (r != n)
      O::kill_hilbert(r);
    O::kill_hilbert(n);
    break;
  }
  case MSG_WZ_CYCLIC: {
    const long long n = word(bus);
    if (n < 1 || n > static_cast<long long>(I::Exp::nvars()))
      out_of_range(m, "cyclic size", n);
    L l = qov::fam::cyclic_list<I>(static_cast<int>(n), false);
    aux_cpu = 0;
    out_list(bus, l);
    bus.flush();
    break;
  }
  case MSG_WZ_PGROEBNER2:
    report(bus, m, [&] { Preparation(s.memo_last_Groebner); });
    bus << time_plus_aux(t0);
    bus.flush();
    break;
  case MSG_WZ_LPGROEBNER:
    report(bus, m, [&] { Preparation(s.memo_last_triang_sets); });
    bus << time_plus_aux(t0);
    bus.flush();
    break;

  case MSG_WZ_CHANGE:
  case MSG_WZ_CHANGE_FIRST_POL:
  case MSG_WZ_RMT_CHANGE:
    change_order(bus, m, t0);
    break;

  case MSG_WZ_LEXTRI: {
    s.memo_last_triang_sets = O::decompose(s.memo_last_Groebner);
    int sets = 0;
    for (LL c = s.memo_last_triang_sets; c; c = c->next)
      ++sets;
    qov::fam::write_list_list<I, true>(bus, s.memo_last_triang_sets);
    bus << (delay() - t0 + aux_cpu) << sets;
    bus.flush();
    break;
  }

  // ---- replies of stored results ----
  case MSG_WZ_RMT_SEND_GBASIS:
    out_list(bus, s.memo_last_Groebner);
    bus << s.memo_last_time_Groebner << O::dim();
    bus.flush();
    break;
  case MSG_WZ_RMT_SEND_GLBASIS:
    qov::fam::write_list<qov::fam::BigLexpVgf, true>(bus, s.memo_lex_Groebner, 0);
    bus << s.memo_last_time_Groebner << O::dim();
    bus.flush();
    break;
  case MSG_WZ_RMT_SEND_TRIANG:
    qov::fam::write_list_list<I, true>(bus, s.memo_last_triang_sets);
    bus << s.memo_last_time_Groebner;
    bus.flush();
    break;
  case MSG_WZ_RMT_SEND_LAST_POL:
    qov::fam::write_poly<I, true>(bus, s.last_pol, 0);
    Terms::give_chain(s.last_pol);
    s.last_pol = nullptr;
    bus << s.memo_last_time_Groebner;
    bus.flush();
    break;
  case MSG_WZ_RMT_SEND_LAST_LPOL:
    out_list(bus, s.last_lpol);
    bus.flush();
    break;
  case MSG_WZ_RMT_SEND_DIMENSION:
    bus << O::dim();
    bus.flush();
    break;
  case MSG_WZ_RMT_SEND_VARIABLES:
    send_variables(bus);
    break;

  // ---- remote control ----
  case MSG_WZ_RMT_GROEBNER: {
    int v = 0;
    bus >> v;
    Messages w{};
    bus >> w;
    if (want_verbose_remote)
      Output("Calcul de la base de groebner debug=%d\n", v);
    L l = qov::fam::read_list<I>(bus);
    if (want_homog_before_compute)
      l = homog_d(l, static_cast<int>(I::Exp::nvars()) - 1);
    s.memo_last_Groebner = basis(l, v);
    s.memo_last_time_Groebner = time_plus_aux(t0);
    break;
  }
  case MSG_WZ_RMT_RECOMPUTE: {
    if (want_verbose_remote)
      Output("Ajoute a la base de groebner courrante la Liste Reduction %s et recalcule une base "
             "de Groebner\n",
             want_homog_before_compute ? "homogene" : "");
    int v = 0;
    bus >> v;
    Output("Add %u polynoms\n", length(s.memo_list_reduc));
    if (want_homog_before_compute)
      s.memo_list_reduc = homog_d(s.memo_list_reduc, static_cast<int>(I::Exp::nvars()) - 1);
    L l = Lists::append(s.memo_last_Groebner, s.memo_list_reduc);
    s.memo_list_reduc = nullptr;
    s.memo_last_Groebner = basis(l, v);
    Output("Time %.2f sec, dim = %d\n", static_cast<double>(time_plus_aux(t0)), O::dim());
    break;
  }
  case MSG_WZ_RMT_NORMAL_FORM: {
    P p = read_poly(bus);
    verbose("Forme normale d'un polynome par Liste Reduction\n");
    const std::uint32_t d1 = degree(p);
    typename B::Coef c = O::zero();
    P r = reduce_and_collect(p, c);
    Output("%s 0 (deg %u -> deg %u)\n", r ? "<>" : "=", d1, degree(r));
    Output("Time %2f sec\n", static_cast<double>(delay() - t0));
    Terms::give_chain(r);
    break;
  }
  case MSG_WZ_RMT_NORMAL_FORM_LAST:
    verbose("Forme normale du dernier polynome par Liste Reduction\n");
    s.last_pol = reduce_and_collect(s.last_pol, s.last_pol_coef);
    s.memo_last_time_Groebner = delay() - t0;
    break;
  case MSG_WZ_RMT_MAP_NORMAL_FORM_LAST: {
    verbose("Map normalform(.,Liste Reduction) sur la derniere liste\n");
    for (L c = s.last_lpol; c; c = c->next) {
      typename B::Coef k = O::zero();
      P r = O::normal_form(c->element, s.memo_last_reduc_Groebner, k);
      c->element = nullptr;
      if (r) {
        s.memo_list_reduc = qov::fam::cons<I, typename I::List>(r, s.memo_list_reduc);
        Outputc('+');
      } else {
        Outputc('*');
      }
    }
    Output("Time %2f sec\n", static_cast<double>(delay() - t0));
    Lists::give_chain(s.last_lpol);
    s.last_lpol = nullptr;
    break;
  }
  case MSG_WZ_RMT_PRETEND_GBASIS_LAST:
    verbose("La derniere liste de polynomes est transformee en base de Groebner sans "
            "verification\n");
    s.last_lpol = qov::fam::monic_list<I>(sorted(s.last_lpol));
    s.memo_last_Groebner = qov::fam::copy_list<I>(s.last_lpol);
    O::dim() = nb_solutions(s.memo_last_Groebner);
    s.memo_last_time_Groebner = delay() - t0;
    break;
  case MSG_WZ_RMT_COMPUTE_GBASIS_LAST: {
    verbose("Calcule la base de Groebner de la derniere liste de polynomes\n");
    L l = s.last_lpol;
    if (want_homog_before_compute)
      l = homog_d(l, static_cast<int>(I::Exp::nvars()) - 1);
    s.memo_last_Groebner = O::groebner(l, 0, 0);
    s.last_lpol = qov::fam::copy_list<I>(s.memo_last_Groebner);
    s.memo_last_time_Groebner = time_plus_aux(t0);
    break;
  }
  case MSG_WZ_RMT_LEXTRI:
    s.memo_last_triang_sets = O::decompose(s.memo_last_Groebner);
    s.memo_last_time_Groebner = delay() - t0;
    break;
  case MSG_WZ_RMT_DEHOMOG:
    verbose("Desomogeneise la derniere base de groebner\n");
    s.memo_last_Groebner = de_homog_d(s.memo_last_Groebner, static_cast<int>(I::Exp::nvars()) - 1);
    break;
  case MSG_WZ_RMT_HOMOG:
    verbose("Flag a homogeneiser <- TRUE\n");
    want_homog_before_compute = 1;
    break;
  case MSG_WZ_RMT_USE_AS_REDUC:
    verbose("Liste Reduction <- Derniere base de groebner\n");
    s.memo_last_reduc_Groebner = qov::fam::copy_list<I>(s.memo_last_Groebner);
    break;
  case MSG_WZ_RMT_REVERSE_REDUC:
    verbose("Liste Reduction <- reverse(Liste reduction)\n");
    s.memo_last_reduc_Groebner = qov::fam::reverse<I>(s.memo_last_reduc_Groebner);
    break;
  case MSG_WZ_RMT_SORT_LAST:
    verbose("Trier la derniere liste de polynomes\n");
    s.last_lpol = sorted(s.last_lpol);
    break;
  case MSG_WZ_RMT_SEE_LAST:
    verbose("Affichage sous forme fortran de la derniere liste et du dernier polynome\n");
    Fortran << "last pol " << s.last_pol << "\n"
            << "last lpol " << s.last_lpol << "\n";
    break;
  // ---- files ----
  case MSG_WZ_RMT_SAVE:
  case MSG_WZ_RMT_SAVE_HOMOG:
    save_binary(bus, m);
    break;
  case MSG_WZ_RMT_LOAD:
    load(bus);
    break;
  case MSG_WZ_RMT_LOAD_GBASIS:
    load_basis(bus);
    break;
  case MSG_WZ_RMT_SAVE_TXT_REDUC:
    save_text(bus, "Affichage fortran dans fichier %s de Liste Reduction\n", s.memo_list_reduc);
    break;
  case MSG_WZ_RMT_SAVE_TXT_GBASIS:
    save_text(bus, "Affichage fortran dans fichier %s de la derniere base de Groebner\n",
              s.memo_last_Groebner);
    break;
  case MSG_WZ_RMT_SAVE_TXT_LEX:
    save_text(bus, "Affichage fortran dans fichier %s de la derniere base lex (FGLM)\n",
              s.memo_lex_Groebner);
    break;
  case MSG_WZ_RMT_SAVE_TXT_LEXTRI:
    save_text(bus, "Affichage fortran dans fichier %s des derniers ensembles triangulaires\n",
              s.memo_last_triang_sets);
    break;
  case MSG_WZ_RMT_OPEN_FILE:
    open_file(bus, m);
    break;
  case MSG_WZ_RMT_OPEN_FILE_STRING:
  case MSG_WZ_RMT_REOPEN_FILE_STRING:
    open_string(bus, m);
    break;
  case MSG_WZ_RMT_READ_POLY_FROM_FILE: {
    verbose("Lit dans le fichier texte un polynome\n");
    const SourceRead reading;
    s.last_pol = Parser<B>::read_item(s.file_to_parse).poly;
    break;
  }
  case MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE: {
    verbose("Lit dans le fichier texte une liste de  polynomes\n");
    {
      const SourceRead reading;
      s.last_lpol = Parser<B>::parse_list(s.file_to_parse);
    }
    if (want_verbose_remote)
      Output("%d polynomes dans la liste\n", static_cast<int>(length(s.last_lpol)));
    break;
  }
  case MSG_WZ_RMT_CLOSE_FILE:
    verbose("Fermeture du fichier de lecture\n");
    if (!source_busy(m))
      Dispatcher<B>::close_text_source();
    break;

  case MSG_WZ_RMT_QUIT:
    verbose("exit du programme !\n");
    if (WBUS* save = state_of<B>.options.bin_save_file) {
      save->kill();
      delete save;
      state_of<B>.options.bin_save_file = nullptr;
    }
    if (s.second_stream)
      std::fflush(s.second_stream);
    qov::rt::exit_process(0);

  default:
    unknown(m);
    break;
  }
  return 0;
}

} // namespace

template <class B> int Dispatcher<B>::parse(BUS& bus, Messages& out, Messages m) {
  return Impl<B>::parse(bus, out, m);
}

template <class B> void Dispatcher<B>::replay(BUS& bus) {
  struct Level {
    int& depth;
    explicit Level(int& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(dispatch_state<B>.load_depth);
  for (Messages out = MSG_WZ_UNKNOWN; out != MSG_WZ_QUIT;)
    (void)parse(bus, out, MSG_WZ_UNKNOWN);
}

template <class B> bool Dispatcher<B>::may_nest(const char* name) {
  if (dispatch_state<B>.load_depth < kMaxLoadDepth)
    return true;
  Erreur("Can't load %s: more than %d nested loads !\n", name, kMaxLoadDepth);
  return false;
}

template <class B> void Dispatcher<B>::forget() {
  DispatchState<B>& s = dispatch_state<B>;
  s.memo_last_Groebner = nullptr;
  s.memo_lex_Groebner = nullptr;
  s.memo_last_triang_sets = nullptr;
  s.memo_last_reduc_Groebner = nullptr;
  s.memo_list_reduc = nullptr;
  s.last_pol = nullptr;
  s.last_lpol = nullptr;
  s.coef_made = false;
}

template <class B> void Dispatcher<B>::close_text_source() {
  DispatchState<B>& s = dispatch_state<B>;
  if (s.file_to_parse.kind == String_or_File::kStream && s.file_to_parse.file)
    std::fclose(s.file_to_parse.file);
  s.source_text.reset();
  s.file_to_parse = String_or_File{nullptr, nullptr, nullptr, String_or_File::kClosed, 1};
}

template struct Dispatcher<IntServer>;
template struct Dispatcher<ModpServer>;

} // namespace qov::server

int BUS::Wz_int_parse(Messages& out_message, Messages m) {
  return qov::server::Dispatcher<qov::server::IntServer>::parse(*this, out_message, m);
}
int BUS::Wz_parse(Messages& out_message, Messages m) {
  return qov::server::Dispatcher<qov::server::ModpServer>::parse(*this, out_message, m);
}
