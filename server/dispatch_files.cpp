// The dispatcher's text source and file messages, written once over the build traits. Every
// name a peer sends opens through the opener of runtime/named_file.h: a refused name, or a file
// that does not open, is reported there and the message has no further effect.
#include "runtime/named_file.h"
#include "runtime/printer.h"
#include "server/dispatch_impl.h"
#include "server/header.h"
#include "server/parser.h"

#include <memory>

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

/// The header of the text source (variables, modulus, up to the action); a header that changes
/// the domain forgets what was computed under the old one.
/// name: the source's file, null for a string.
template <class B> void read_source_header(const char* name) {
  const std::vector<std::uint32_t> before = B::domain_mark();
  {
    const SourceRead<B> reading;
    (void)HeaderReader<B>::init_file_parse(st<B>().file_to_parse, name);
  }
  if (B::domain_mark() != before)
    Dispatcher<B>::forget();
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
  st<B>().last_pol = Parser<B>::read_item(st<B>().file_to_parse).poly;
}

template <class B> void TextSource<B>::read_list(Call&) {
  DispatchState<B>& s = st<B>();
  Base<B>::verbose("Lit dans le fichier texte une liste de  polynomes\n");
  {
    const SourceRead<B> reading;
    s.last_lpol = Parser<B>::parse_list(s.file_to_parse);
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
  typename I::List* l = Base<B>::read_list(*file.bus());
  Output("%u polynomes in memory\n", Base<B>::length(l));
  st<B>().memo_last_Groebner = qov::fam::monic_list<I>(l);
  B::dim_of_basis() = Base<B>::nb_solutions(st<B>().memo_last_Groebner);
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
