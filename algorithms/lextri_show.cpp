// The LEXTRI package's display of components: graph lines, cut files (their name patterns and
// their count), the memo of components already shown and the sum of the degrees shown.
#include "algorithms/lextri.h"
#include "algorithms/lextri_local.h"

#include "algorithms/hilbert.h"
#include "algorithms/shape.h"
#include "domains/exponent_forms.h"
#include "domains/gfc.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/printer.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace qov::lextri::local;

namespace {

constexpr std::size_t kMemoSize = 10000;
struct Shown {
  std::uint32_t hash;
  L copy;
};
std::vector<Shown> memo_display_component;

/// Position of the one integer conversion of pattern; fatal for any other pattern.
std::size_t conversion_of(const char* pattern) {
  std::size_t at = std::string::npos;
  for (std::size_t k = 0; pattern[k]; ++k) {
    if (pattern[k] != '%')
      continue;
    const char next = pattern[k + 1];
    if (next == '%') {
      ++k;
      continue;
    }
    if ((next != 'd' && next != 'u') || at != std::string::npos)
      Fatal("Invalid cut file: %s", pattern);
    at = k++;
  }
  if (at == std::string::npos)
    Fatal("Invalid cut file: %s", pattern);
  return at;
}

/// pattern's text from..to with %% read as %.
void append_literal(std::string& out, const char* pattern, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    out += pattern[k];
    if (pattern[k] == '%')
      ++k;
  }
}

FILE* open_graph() {
  return ouvrir(want_graph, "a");
}

/// The dimension and degree of the Hilbert series of A with B hung after it (of B alone when A
/// is null); both 0 without want_hilbert.
int degree_of(L A, L B, std::int32_t& dim) {
  dim = 0;
  if (!want_hilbert)
    return 0;
  std::int32_t deg = 0;
  if (!A) {
    hilbertFunction(B, dim, deg);
  } else {
    const Hang hang(A, B);
    hilbertFunction(A, dim, deg);
  }
  return deg;
}

/// graph_display, with the dimension of the series whose degree it answers.
int drawn(L A, L B, int n, const char* kind, std::int32_t& dim) {
  if (!want_graph)
    return degree_of(A, B, dim);
  FILE* out = open_graph();
  const int d = degree_of(A, B, dim);
  const char* word = kind && std::string(kind) == "PRIME" ? "prime" : "component";
  if (n > 0)
    std::fprintf(out, "%s %s/%d 0,%d green\n", word, graph_label(), n, d);
  else
    std::fprintf(out, "%s %s 0,%d green\n", word, graph_label(), d);
  fermer(out);
  return d;
}

/// The ring's variables that -split adds ("@" in front, "?" behind), which no polynomial holds:
/// the series counts them as free.
std::int32_t split_variables() {
  std::int32_t count = 0;
  for (std::uint32_t i = 0; i < Nombre_variables_DRLDRL(); ++i)
    if (const char* name = Liste_variables_DRLDRL[i];
        name && (std::string_view(name) == qov::rt::kSplitLeadingName ||
                 std::string_view(name) == qov::rt::kSplitTrailingName))
      ++count;
  return count;
}

/// Whether the terms of every member of l come in decreasing order, so that each leads with its
/// leading term: the shape form of a set that is not in shape position can hold a tail with
/// larger terms.
bool in_term_order(L l) {
  for (; l; l = l->next)
    for (P t = l->element; t && t->next; t = t->next)
      if (I::Exp::compare(t->exp(), t->next->exp()) >= 0)
        return false;
  return true;
}

} // namespace

bool qov::lextri::triangular_set(List_DMP__DRLDRL__GFC C) {
  std::vector<int> seen;
  for (; C; C = C->next) {
    int e = 0;
    const int v = slow_is_power_DRLDRL(C->element->exp(), e);
    if (v < 0 || C->element->coef != 1 || std::find(seen.begin(), seen.end(), v) != seen.end())
      return false;
    seen.push_back(v);
  }
  return true;
}

int sum_display_component = 0;
std::uint64_t qov::lextri::local::cut_files_written = 0;

namespace {
qov::lextri::CutFileCounts written_counts;
/// The sets of the decomposition under way that it knows for Groebner bases (a set whose entry
/// says false is known for no more than its leading monomials tell).
std::unordered_map<L, bool> sets_made;
} // namespace

void qov::lextri::local::record_set(L C, bool basis) {
  sets_made[C] = basis;
}

void qov::lextri::local::forget_sets_made() {
  sets_made.clear();
}

qov::lextri::SetFacts qov::lextri::facts_of(List_DMP__DRLDRL__GFC C) {
  SetFacts facts;
  facts.triangular = triangular_set(C);
  const auto made = sets_made.find(C);
  const bool known = made != sets_made.end() && made->second;
  if (in_term_order(C) && (known || qov::fam::coprime_leads<I>(C)))
    facts.basis = qov::fam::is_reduced<I>(C) ? SetFacts::kReduced : SetFacts::kNotReduced;
  return facts;
}

const char* qov::lextri::basis_word(SetFacts::Basis b) {
  switch (b) {
  case SetFacts::kReduced:
    return "GB";
  case SetFacts::kNotReduced:
    return "GBNR";
  case SetFacts::kNone:
    break;
  }
  return "NONE";
}

qov::lextri::CutFileCounts qov::lextri::cut_file_counts() {
  return written_counts;
}

qov::lextri::SetFacts qov::lextri::facts_of_sets(List_List_DMP__DRLDRL__GFC sets,
                                                 CutFileCounts before) {
  SetFacts all{SetFacts::kReduced, true};
  const auto weaken = [&all](SetFacts f) {
    all.basis = std::min(all.basis, f.basis);
    all.triangular = all.triangular && f.triangular;
  };
  const CutFileCounts now = written_counts;
  weaken({now.not_basis != before.not_basis       ? SetFacts::kNone
          : now.not_reduced != before.not_reduced ? SetFacts::kNotReduced
                                                  : SetFacts::kReduced,
          now.not_triangular == before.not_triangular});
  for (; sets; sets = sets->next)
    weaken(facts_of(sets->element));
  return all;
}

void qov::lextri::reset_display_memo() {
  memo_display_component.clear();
  sum_display_component = 0;
}

std::string qov::lextri::cut_file_name(const char* pattern, int n) {
  const std::size_t at = conversion_of(pattern);
  std::string out;
  append_literal(out, pattern, 0, at);
  out += pattern[at + 1] == 'u' ? std::to_string(static_cast<unsigned>(n)) : std::to_string(n);
  append_literal(out, pattern, at + 2, std::char_traits<char>::length(pattern));
  return out;
}

std::string qov::lextri::sub_cut_pattern(const char* pattern, int b) {
  const std::size_t at = conversion_of(pattern);
  std::string out(pattern, at);
  out += std::to_string(b) + ".%d";
  out += pattern + at + 2;
  return out;
}

namespace {
/// Fatal where the file name cannot be opened for writing as the run opens it (mode, ouvrir's
/// "Fichier NAME non ouvrable !"): an existing file (or link) is opened for appending and keeps
/// its text; a new one is made and taken away again; where it cannot be made, ouvrir opens it in
/// mode, says why and ends.
void refuse_unopenable(const char* name, const char* mode) {
  if (struct stat st{}; lstat(name, &st) == 0) {
    fermer(ouvrir(name, "a"));
    return;
  }
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    fermer(ouvrir(name, mode));
    return;
  }
  close(fd);
  unlink(name);
}
} // namespace

void qov::lextri::refuse_invalid_cut() {
  if (!want_cut)
    return;
  (void)conversion_of(want_cut);
  // Only -pipe writes cut files: the next one must be one its folder can take.
  if (want_pipe)
    refuse_unopenable(qov::lextri::cut_file_name(want_cut, global_index_cut).c_str(), "w");
}

void qov::lextri::refuse_unopenable_graph() {
  if (want_graph)
    refuse_unopenable(want_graph, "a");
}

int compute_degree(List_DMP__DRLDRL__GFC A, List_DMP__DRLDRL__GFC B) {
  std::int32_t dim = 0;
  return degree_of(A, B, dim);
}

int graph_display(List_DMP__DRLDRL__GFC A, List_DMP__DRLDRL__GFC B, int n, const char* kind) {
  std::int32_t dim = 0;
  return drawn(A, B, n, kind, dim);
}

std::uint32_t deja_affiche(List_DMP__DRLDRL__GFC C, std::uint32_t seed) {
  std::uint32_t h = qov::lextri::component_hash ? qov::lextri::component_hash(C, seed)
                                                : Hash_List_DMP__DRLDRL__GFC(C, seed);
  if (h == 0)
    h = 1;
  for (const Shown& s : memo_display_component)
    if (s.hash == h && same_component(s.copy, C))
      return 0;
  if (memo_display_component.size() >= kMemoSize)
    Fatal("Not enough room in memo_display_component\n");
  memo_display_component.push_back({h, copy_List_DMP__DRLDRL__GFC(C)});
  return h;
}

void display_component(List_DMP__DRLDRL__GFC C, List_DMP__DRLDRL__GFC extra, const char* name) {
  const Hang hang(C, extra);
  L whole = C ? C : extra;
  std::int32_t dim = 0;
  const int d = drawn(whole, nullptr, global_index_cut, name, dim);
  const Boolean tri = is_triang(whole);
  sum_display_component += d;
  // Under -rr a triangular component is shown in its derivative-scaled shape form.
  L shown = whole;
  const int rr = tri && want_rr ? GSL_form(&shown) : 0;
  if (!want_pipe || !want_cut) {
    if (rr)
      qov::fam::kill_all_list<I>(shown);
    return;
  }
  // What the file says of the list it shows: a shape form is a list of its own, known only by
  // its leading monomials.
  if (rr)
    record_set(shown, false);
  const qov::lextri::SetFacts facts = qov::lextri::facts_of(shown);
  const bool basis = facts.basis != qov::lextri::SetFacts::kNone;
  // The series of a basis's leading monomials is its ideal's; of another list's, only a bound of
  // the dimension (0, or a larger one, which the reduced basis of the list then gives with the
  // degree). The variables -split adds are in no polynomial: they do not count.
  std::int32_t degree = want_hilbert && basis ? d : -1;
  const std::int32_t added = split_variables();
  if (want_hilbert && !basis && dim > added)
    dim = ideal_dimension(whole, degree);
  dim -= added;
  const std::string file = qov::lextri::cut_file_name(want_cut, global_index_cut);
  FILE* out = ouvrir(file.c_str(), "w");
  FILE* saved_log = log_output;
  FILE* saved_fortran = Fortran.stream;
  log_output = out;
  Fortran.stream = out;
  Output("#C Generated by Vm2 (Oskel)\n");
  afficherHeader_DRLDRL(0);
  Output("%ccoeffring %codulo %u\n", '#', 'm', static_cast<unsigned>(MAGIC));
  Output("#C Dimension: %d, ", dim > 0 ? static_cast<int>(dim) : 0);
  if (degree < 0)
    Output("Degree: ?\n");
  else
    Output("Degree: %d\n", degree);
  // The TRIANG of the header, and a name that says TRIANG, only for a triangular set.
  const bool triangular = tri && qov::lextri::triangular_set(whole);
  Output("#properties [%s", qov::lextri::basis_word(facts.basis));
  if (basis) {
    Output(", ");
    afficherName_DRLDRL();
  }
  if (triangular)
    Output(", TRIANG");
  if (rr)
    Output(", RR");
  if (name && (triangular || std::string_view(name) != "TRIANG"))
    Output(", %s", name);
  Output("]\n\n#list\n\n");
  Fortran << shown;
  Output("\n");
  log_output = saved_log;
  Fortran.stream = saved_fortran;
  fermer(out);
  ++cut_files_written;
  if (!triangular)
    ++written_counts.not_triangular;
  if (!basis)
    ++written_counts.not_basis;
  if (facts.basis != qov::lextri::SetFacts::kReduced)
    ++written_counts.not_reduced;
  if (rr)
    qov::fam::kill_all_list<I>(shown);
}

List_List_DMP__DRLDRL__GFC display_components(List_List_DMP__DRLDRL__GFC l,
                                              List_DMP__DRLDRL__GFC extra, const char* name) {
  return qov::lextri::local::display_components(l, extra, name, {});
}

LL qov::lextri::local::display_components(LL l, L extra, const char* name,
                                          const std::vector<L>& unnamed) {
  const std::uint32_t seed = Hash_domain_DRLDRL(0);
  for (; l; l = l->next) {
    const bool plain = std::find(unnamed.begin(), unnamed.end(), l->element) != unnamed.end();
    if (!want_radical || deja_affiche(l->element, seed) != 0)
      display_component(l->element, extra, plain ? nullptr : name);
    ++global_index_cut;
  }
  if (want_graph) {
    FILE* out = open_graph();
    std::fprintf(out, "#C total degree %d\n", sum_display_component);
    fermer(out);
  }
  return nullptr;
}
