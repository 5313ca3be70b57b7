// The dispatcher's text source and file messages, written once over the build traits. Every
// name a peer sends opens through the opener of runtime/named_file.h: a refused name, or a file
// that does not open, is reported there and the message has no further effect.
#include "domains/exponent_forms_core.h"
#include "families/io_traits.h"
#include "runtime/named_file.h"
#include "runtime/printer.h"
#include "server/dispatch_impl.h"
#include "server/header.h"
#include "server/parser.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qov::server::dispatch {
namespace {

template <class B> DispatchState<B>& st() {
  return dispatch_state<B>;
}

/// A file name sent by the peer (a string item); the opener refuses the bad ones.
std::unique_ptr<char[]> file_name(BUS& bus) {
  return std::unique_ptr<char[]>(bus.read_Atome());
}

/// Whether the text source is being read, in which case message m (which would close or
/// replace it under its reader) is reported and has no effect.
template <class B> bool source_busy(Messages m) {
  if (st<B>().source_reads == 0)
    return false;
  Erreur("The text source is being read: message %u ignored\n", static_cast<unsigned>(m));
  Dispatcher<B>::refused(m);
  return true;
}

/// Marks a read of the text source for its duration.
template <class B> struct SourceRead {
  SourceRead() { ++st<B>().source_reads; }
  ~SourceRead() { --st<B>().source_reads; }
  SourceRead(const SourceRead&) = delete;
  SourceRead& operator=(const SourceRead&) = delete;
};

/// The header of the text source (variables, modulus, up to the action), which sets a ring by
/// names, its polynomials a peer's: one change of the ring (Dispatcher::ring_settled).
/// name: the source's file, null for a string.
template <class B> void read_source_header(const char* name) {
  Dispatcher<B>::ring_may_change();
  {
    const SourceRead<B> reading;
    (void)HeaderReader<B>::init_file_parse(st<B>().file_to_parse, name);
  }
  DispatchState<B>& s = st<B>();
  qov::fam::sent_extras<typename B::Family> = {};
  s.sent_variables = 0;
  s.sent_blocks = false;
  Dispatcher<B>::ring_settled();
}

/// The shape of the terms of a saved list: exponents per term, and residues per coefficient
/// (integer build; 0 for the prime field's one-word coefficient item).
struct TermShape {
  std::uint32_t exponents = 0;
  std::uint32_t residues = 0;
};

/// Whether the first bytes of a file read as one list in the protocol form ([6], polynomials,
/// [7]) whose terms have the given shape: up to the [7], or up to the end of the bytes when
/// they are not the whole file (whole: the file ends with them). residues is taken from the
/// first coefficient item when any is set (shape.residues then says what it holds).
bool reads_as_list(const unsigned char* bytes, std::size_t size, bool whole, TermShape& shape,
                   bool any) {
  std::size_t at = 0;
  bool ended = false; // the bytes ran out before the list did: it fits so far
  const auto next = [&](std::uint32_t& w) {
    if (at + 4 > size) {
      ended = !whole;
      return false;
    }
    w = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
        (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    at += 4;
    return true;
  };
  const auto skip = [&](std::size_t n) {
    at += n;
    if (at <= size)
      return true;
    ended = !whole;
    return false;
  };
  std::uint32_t w = 0;
  if (!next(w))
    return true; // an empty file: left to the reader
  if (w != MSG_WZ_Begin)
    return false;
  for (;;) {
    if (!next(w))
      return ended;
    if (w == MSG_WZ_End)
      return true;
    if (w == MSG_WZ_NEED_SORT && !next(w))
      return ended;
    if (w == MSG_WZ_NIL)
      continue;
    for (;;) {
      if (w != MSG_WZ_GDMP && w != MSG_WZ_LAST_GDMP)
        return false;
      const bool last = w == MSG_WZ_LAST_GDMP;
      std::uint32_t item = 0;
      if (!next(item))
        return ended;
      if (shape.residues == 0 && !any) {
        if (item != MSG_WZ_GF || !skip(4))
          return ended;
      } else {
        std::uint32_t k = 0;
        if (item != MSG_WZ_RAW || !next(k))
          return ended;
        if (any && shape.residues == 0 && k > 0)
          shape.residues = k;
        if (k != shape.residues || !skip(4 * std::size_t{k}))
          return ended;
      }
      if (!next(item))
        return ended;
      if (item != MSG_WZ_DIRPCAT || !skip(2 * std::size_t{shape.exponents}))
        return ended;
      if (last)
        break;
      if (!next(w))
        return ended;
    }
  }
}

/// A save of MSG_WZ_RMT_SAVE holds one list and no ring, which a load (m: MSG_WZ_RMT_LOAD_GBASIS
/// or MSG_WZ_RMT_LOAD) reads in the ring set up: where its first bytes do not read as a list of
/// this ring's terms but do as one of another variable count (or, integer build,
/// another count of working primes), the load ends here, naming both rings, before anything
/// is read in a ring that would misread it. A file that reads as neither is left to the reader.
template <class B> void check_save_ring(BUS& bus, Messages m, const char* name) {
  using X = qov::fam::ExpOf<typename B::Family>;
  unsigned char bytes[qov::rt::kBusBufferSize];
  const std::size_t size = bus.peek(bytes, sizeof bytes);
  const bool whole = size < sizeof bytes;
  const qov::fam::SentExtras sent = qov::fam::sent_extras<typename B::Family>;
  const std::uint32_t skipped =
      (sent.leading ? 0 : X::extra()) + (sent.trailing ? 0 : X::extra_end());
  TermShape ring{X::vars() > skipped ? X::vars() - skipped : 0,
                 B::kPrimeField ? 0u : static_cast<std::uint32_t>(size_of_vectors)};
  if (reads_as_list(bytes, size, whole, ring, false))
    return;
  for (std::uint32_t n = 1; n <= qov::wz::forms::kNameSlots; ++n) {
    TermShape save{n, 0};
    if (!reads_as_list(bytes, size, whole, save, !B::kPrimeField))
      continue;
    std::string held = "polynomials in " + std::to_string(n) + " variables";
    if constexpr (!B::kPrimeField)
      held += " over " + std::to_string(save.residues) + " working prime" +
              (save.residues == 1 ? "" : "s");
    Fatal("%s %s: the save holds %s, and the ring set up is %s (%u variables%s): set up the "
          "ring of the save before loading it\n",
          m == MSG_WZ_RMT_LOAD ? "MSG_WZ_RMT_LOAD" : "MSG_WZ_RMT_LOAD_GBASIS", name, held.c_str(),
          KeptRing<B>::ring_now().c_str(), ring.exponents,
          B::kPrimeField ? ""
                         : (" over " + std::to_string(ring.residues) + " working prime" +
                            (ring.residues == 1 ? "" : "s"))
                               .c_str());
  }
}

/// Value and a newline in Fortran form into the named file (trace: the message's line, with
/// the name).
template <class V> void write_text(BUS& bus, const char* trace, V* value) {
  const auto name = file_name(bus);
  if (want_verbose_remote)
    Output(trace, name.get());
  std::FILE* f = qov::rt::open_named_stream(name.get(), qov::rt::Access::Write);
  if (!f)
    return;
  Fortran_Print(f) << value << "\n";
  (void)qov::rt::close_output(f, name.get());
}

} // namespace

// ---- the text source ----

/// The file the channel names becomes the text source, its header read; a compressed name is
/// read through gzip. A refused name leaves the source closed.
template <class B> void TextSource<B>::open_file(Call& call) {
  Base<B>::verbose(
      "Le fichier texte suivant est prepare pour la lecture (lecture des variables)\n");
  const std::unique_ptr<char[]> name(call.bus.read_Atome());
  if (source_busy<B>(call.m))
    return;
  Dispatcher<B>::close_text_source();
  std::FILE* f = qov::rt::open_named_stream(name.get(), qov::rt::Access::Read);
  if (!f) {
    Dispatcher<B>::refused(call.m);
    return;
  }
  st<B>().file_to_parse = String_or_File::from_file(f);
  Output("Open %s as a parse file\n", name.get());
  read_source_header<B>(name.get());
}

/// The string item becomes the text source, its header read for MSG_WZ_RMT_OPEN_FILE_STRING.
template <class B> void TextSource<B>::open_string(Call& call) {
  std::unique_ptr<char[]> text(call.bus.read_Atome());
  if (want_verbose_remote)
    Output(call.m == MSG_WZ_RMT_OPEN_FILE_STRING
               ? "Ouverture d'une string en lecture de longueur(%u)\n"
               : "Reouverture d'une string en lecture de longueur(%u)\n",
           static_cast<unsigned>(std::strlen(text.get())));
  if (source_busy<B>(call.m))
    return;
  Dispatcher<B>::close_text_source();
  st<B>().file_to_parse = String_or_File::from_string(text.get());
  st<B>().source_text = std::move(text);
  if (call.m == MSG_WZ_RMT_OPEN_FILE_STRING)
    read_source_header<B>(nullptr);
}

template <class B> void TextSource<B>::read_poly(Call&) {
  Base<B>::verbose("Lit dans le fichier texte un polynome\n");
  const SourceRead<B> reading;
  typename B::Family::Node* p = Parser<B>::read_item(st<B>().file_to_parse).poly;
  Dispatcher<B>::keep_last_pol(p);
}

template <class B> void TextSource<B>::read_list(Call&) {
  DispatchState<B>& s = st<B>();
  Base<B>::verbose("Lit dans le fichier texte une liste de  polynomes\n");
  {
    const SourceRead<B> reading;
    typename B::Family::List* l = Parser<B>::parse_list(s.file_to_parse);
    Dispatcher<B>::keep_last_list(l);
  }
  if (want_verbose_remote)
    Output("%d polynomes dans la liste\n", static_cast<int>(Base<B>::length(s.last_lpol)));
}

template <class B> void TextSource<B>::close(Call& call) {
  Base<B>::verbose("Fermeture du fichier de lecture\n");
  if (!source_busy<B>(call.m))
    Dispatcher<B>::close_text_source();
}

// ---- files ----

/// The last basis in protocol form into the named message file; MSG_WZ_RMT_SAVE_HOMOG leaves
/// the last variable out of every exponent.
template <class B> void Files<B>::save(Call& call) {
  const bool homog = call.m == MSG_WZ_RMT_SAVE_HOMOG;
  if (!homog)
    Base<B>::verbose("Sauver la dernier base de Groebner dans un fichier binaire\n");
  const auto name = file_name(call.bus);
  if (homog && want_verbose_remote)
    Output("Sauver dans fichier binaire %s la base de Groebner (mode homog)\n", name.get());
  const std::unique_ptr<WBUS> file = qov::rt::open_named_writer(name.get());
  if (!file)
    return;
  qov::fam::write_list<typename B::Family, true>(*file, st<B>().memo_last_Groebner, homog);
  file->kill();
}

/// The named message file's messages carried out on its own channel (replies are dropped
/// there) up to its QUIT or its end, one load level deeper.
template <class B> void Files<B>::load(Call& call) {
  Base<B>::verbose("parse le fichier: ");
  const auto name = file_name(call.bus);
  if (!Dispatcher<B>::may_nest(name.get())) {
    Dispatcher<B>::refused(call.m);
    return;
  }
  qov::rt::NamedReader file(name.get());
  if (!file.bus()) {
    Dispatcher<B>::refused(call.m);
    return;
  }
  Output("Load %s file\n", name.get());
  // A file that opens with its list (a save of MSG_WZ_RMT_SAVE) is read in the ring set up.
  unsigned char first[4] = {};
  if (file.bus()->peek(first, sizeof first) == sizeof first && first[0] == 0 && first[1] == 0 &&
      first[2] == 0 && first[3] == MSG_WZ_Begin)
    check_save_ring<B>(*file.bus(), call.m, name.get());
  const qov::fam::CheckedLoad load(std::string("MSG_WZ_RMT_LOAD ") + name.get());
  Dispatcher<B>::replay(*file.bus());
}

/// A message word and a list from the named file become the last basis, made monic.
template <class B> void Files<B>::load_basis(Call& call) {
  using I = typename B::Family;
  const auto name = file_name(call.bus);
  qov::rt::NamedReader file(name.get());
  if (!file.bus()) {
    Dispatcher<B>::refused(call.m);
    return;
  }
  Output("Load gbasis from %s file\n", name.get());
  check_save_ring<B>(*file.bus(), call.m, name.get());
  typename I::List* l = nullptr;
  {
    const qov::fam::CheckedLoad load(std::string("MSG_WZ_RMT_LOAD_GBASIS ") + name.get());
    l = Base<B>::read_list(*file.bus());
  }
  Output("%u polynomes in memory\n", Base<B>::length(l));
  Dispatcher<B>::keep_basis(qov::fam::monic_list<I>(l), Dispatcher<B>::Count::kRecount,
                            delay() - call.t0);
  Output("Dim of basis = %s\n", Base<B>::dimension().c_str());
}

/// One stored value in Fortran form into the named file: the reduction list, the last basis,
/// the last lexicographic basis or the last triangular sets.
template <class B> void Files<B>::save_text(Call& call) {
  DispatchState<B>& s = st<B>();
  switch (call.m) {
  case MSG_WZ_RMT_SAVE_TXT_REDUC:
    write_text(call.bus, "Affichage fortran dans fichier %s de Liste Reduction\n",
               s.memo_list_reduc);
    break;
  case MSG_WZ_RMT_SAVE_TXT_GBASIS:
    write_text(call.bus, "Affichage fortran dans fichier %s de la derniere base de Groebner\n",
               s.memo_last_Groebner);
    break;
  case MSG_WZ_RMT_SAVE_TXT_LEX:
    write_text(call.bus, "Affichage fortran dans fichier %s de la derniere base lex (FGLM)\n",
               s.memo_lex_Groebner);
    break;
  default: // MSG_WZ_RMT_SAVE_TXT_LEXTRI
    write_text(call.bus, "Affichage fortran dans fichier %s des derniers ensembles triangulaires\n",
               s.memo_last_triang_sets);
    break;
  }
}

template struct TextSource<IntServer>;
template struct TextSource<ModpServer>;
template struct Files<IntServer>;
template struct Files<ModpServer>;

} // namespace qov::server::dispatch
