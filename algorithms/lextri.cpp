// The LEXTRI package (prime-field build only): the decomposition, its factor splitting, the
// two-level decompositions, the preparation actions and the set-up. Triangular sets are family
// lists whose cells branches share: a split rebuilds only the cells in front of the replaced
// element, so cells of a triangular set are never given back here. The display of components
// and cut files is lextri_show.cpp, the state pool lextri_state.cpp, what they share
// lextri_local.h.
#include "algorithms/lextri.h"
#include "algorithms/lextri_local.h"

#include "algorithms/hilbert.h"
#include "algorithms/normal.h"
#include "algorithms/shape.h"
#include "algorithms/sucre.h"
#include "algorithms/sugar_state.h"
#include "domains/exponent_forms.h"
#include "domains/gfc.h"
#include "families/staircase.h"
#include "runtime/log.h"
#include "runtime/options.h"
#include "runtime/printer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace qov::lextri::local;

namespace {

bool contains_component(LL l, L c) {
  for (; l; l = l->next)
    if (same_component(l->element, c))
      return true;
  return false;
}

/// The basis GC_groebner computes of G (taken). A decomposition starts from whole bases only:
/// one that an interrupt (SIGUSR1) stopped ends the run (kStoppedDecomposition).
L whole_groebner(L G) {
  bool& stopped = qov::sugar::sugar_state<I>.stopped;
  stopped = false;
  L basis = GC_groebner__DRLDRL__GFC_d(G);
  if (stopped)
    Fatal("%s", qov::lextri::kStoppedDecomposition);
  return basis;
}

/// The reduced basis of a copy of G, computed whole and without progress whatever the options
/// that stop, cut or extend a basis say (-dGrob, -dGrob_min, -fake, -mingbasis, -noreduc, -elim,
/// -diff); an interrupt (SIGUSR1) that stops it all the same ends the run (whole_groebner).
L whole_basis(L G) {
  const qov::rt::WholeBasisOptions whole;
  return whole_groebner(copy_List_DMP__DRLDRL__GFC(G));
}

/// Whether the reduced basis is [1]: the system has no solution.
bool is_unit_basis(L basis) {
  return basis && !basis->next && null_DRLDRL(basis->element->exp()) != 0;
}

/// For the scope, Stderr writes nowhere: the basis loop shows each new linear leading monomial
/// there ("x%d") whatever -quiet says.
class SilentStderr {
public:
  SilentStderr() : saved_(wz_stderr) { wz_stderr = sink(); }
  ~SilentStderr() { wz_stderr = saved_; }
  SilentStderr(const SilentStderr&) = delete;
  SilentStderr& operator=(const SilentStderr&) = delete;

private:
  static ssize_t discard(void*, const char*, std::size_t n) { return static_cast<ssize_t>(n); }
  /// A stream that takes every write and keeps nothing, made once; the stream in use when it
  /// cannot be made.
  static FILE* sink() {
    static FILE* const stream = fopencookie(nullptr, "w", {nullptr, &discard, nullptr, nullptr});
    return stream ? stream : wz_stderr;
  }
  FILE* saved_;
};

/// Whether the system G has solutions: its reduced basis, computed whole and without progress on
/// either stream, is not [1] (an interrupt that stops it ends the run). G is kept.
bool has_solutions(L G) {
  const SilentStderr silent;
  L basis = whole_basis(G);
  const bool unit = is_unit_basis(basis);
  qov::fam::kill_all_list<I>(basis);
  return !unit;
}

/// Set by the two-level decomposition once it has found that its system has no solution, so
/// that the check of its answer does not compute that basis again.
bool known_without_solution = false;

/// Whether the system of the lists A and B together has solutions, as has_solutions answers; a
/// constant member answers at once. Both are kept.
bool have_solutions(L A, L B) {
  for (L l : {A, B})
    for (L c = l; c; c = c->next)
      if (c->element && null_DRLDRL(c->element->exp()) != 0)
        return false;
  L both = joined_copies(A, B);
  const bool some = has_solutions(both);
  qov::fam::kill_all_list<I>(both);
  return some;
}

/// The reduced basis of a copy of G as whole_basis computes it, without progress on either
/// stream.
L silent_basis(L G) {
  const SilentStderr silent;
  return whole_basis(G);
}

} // namespace

std::int32_t qov::lextri::local::ideal_dimension(L S, std::int32_t& degree) {
  L basis = silent_basis(S);
  std::int32_t dim = 0;
  hilbertFunction(basis, dim, degree);
  qov::fam::kill_all_list<I>(basis);
  return dim;
}

namespace {

/// The index of the variable "?" that -split adds, which no polynomial holds (-1 without it).
int free_variable() {
  for (std::uint32_t i = Nombre_variables_DRLDRL(); i-- > 0;)
    if (const char* name = Liste_variables_DRLDRL[i];
        name && std::string_view(name) == qov::rt::kSplitTrailingName)
      return static_cast<int>(i);
  return -1;
}

/// Whether g vanishes on every zero of the monic list S over the closure: g reduces to zero
/// modulo S, or 1 lies in the ideal of S and 1 - y g for the free variable y (without one,
/// whether g reduces to zero modulo the basis of S, which proves less).
bool vanishes_on_zeros(P g, L S, int y) {
  if (P r = Nf(copy_DMP__DRLDRL__GFC(g), S))
    free_all_DMP__DRLDRL__GFC(r);
  else
    return true;
  L basis = nullptr;
  if (y < 0) {
    basis = silent_basis(S);
    P r = Nf(copy_DMP__DRLDRL__GFC(g), basis);
    free_all_DMP__DRLDRL__GFC(r);
    qov::fam::kill_all_list<I>(basis);
    return !r;
  }
  Exp e{};
  ranger_DRLDRL(e.data(), 1, static_cast<std::uint32_t>(y));
  P inverse = add(one_DMP__DRLDRL__GFC(),
                  neg_DMP__DRLDRL__GFC_d(mul(copy_DMP__DRLDRL__GFC(g), monomial(1, e.data()))));
  L with = cons(inverse, copy_List_DMP__DRLDRL__GFC(S));
  basis = silent_basis(with);
  const bool unit = is_unit_basis(basis);
  qov::fam::kill_all_list<I>(with);
  qov::fam::kill_all_list<I>(basis);
  return unit;
}

/// The reduced basis of the system that -mini with cut files decomposes, while its second level
/// runs (null otherwise): every set it shows must hold it.
L system_of_cut_files = nullptr;

/// Whether the set S has no zero over the closure: a triangular set has some; any other has
/// none where it holds a constant or its reduced basis is [1].
bool without_zeros(L S) {
  if (qov::lextri::triangular_set(S))
    return false;
  for (L c = S; c; c = c->next)
    if (null_DRLDRL(c->element->exp()) != 0)
      return true;
  L basis = silent_basis(S);
  const bool unit = is_unit_basis(basis);
  qov::fam::kill_all_list<I>(basis);
  return unit;
}

/// The second level of -mini decomposes the rest of the system with a first-level component as
/// they stand, over a last block that is not a triangular set (its extra variable "?" is in no
/// polynomial), so its walk may pass over a polynomial that was needed. Its sets together still
/// hold every zero of the system; a set on whose zeros the system's basis vanishes is shown as
/// it is, any other is replaced by the reduced basis of it and the system's basis together (its
/// zeros that are the system's), in decreasing order, and left out where that basis is [1]. A
/// set without zeros is left out too, and so is every set of a system without solutions (its
/// basis is [1]). The lists that replaced sets go to mended. The cells of sets are shared by
/// branches and never given back.
LL holding_the_system(LL sets, L basis, std::vector<L>& mended) {
  const int y = free_variable();
  const bool none = is_unit_basis(basis);
  LL* link = &sets;
  while (LL cell = *link) {
    if (none) {
      *link = CellsOfLists::give(cell);
      continue;
    }
    bool holds = true;
    for (L g = basis; g && holds; g = g->next)
      holds = vanishes_on_zeros(g->element, cell->element, y);
    if (holds) {
      if (without_zeros(cell->element))
        *link = CellsOfLists::give(cell);
      else
        link = &cell->next;
      continue;
    }
    L joined = joined_copies(cell->element, basis);
    L both = silent_basis(joined);
    qov::fam::kill_all_list<I>(joined);
    if (is_unit_basis(both)) {
      qov::fam::kill_all_list<I>(both);
      *link = CellsOfLists::give(cell);
      continue;
    }
    cell->element = trier_List_DMP__DRLDRL__GFC(both, &comp_List_DMP__DRLDRL__GFC);
    record_set(cell->element, true);
    mended.push_back(cell->element);
    link = &cell->next;
  }
  return sets;
}

/// The number of members of G free of the first block.
std::uint32_t last_block_size(L G) {
  std::uint32_t size = 0;
  for (L c = G; c; c = c->next)
    if (is_eliminated_DRLDRL(c->element->exp()))
      ++size;
  return size;
}

/// The highest exponent of the variable v (1-based) in p.
std::uint32_t degree_in(P p, int v) {
  std::uint32_t d = 0;
  for (P t = p; t; t = t->next)
    d = std::max(d, extraire_DRLDRL(t->exp(), static_cast<std::uint32_t>(v - 1)));
  return d;
}

/// Set while decomp_step1_of_system decomposes a system that is not zero-dimensional: the
/// refusals then say that it needs one, not how to place the blocks.
bool positive_dimensional = false;

/// Set while a two-level decomposition runs: its refusals end with the way out to -lextri.
int in_two_levels = 0;

/// What a refusal of a last block of several variables ends with.
const char* way_out() {
  return positive_dimensional ? qov::lextri::kNotZeroDimensional : qov::lextri::kWayOut;
}

/// Ends an inversion in the last block's variables that cannot go on, with what it met and the
/// way out.
[[noreturn]] void refuse_inversion(const char* what) {
  Fatal("The triangular decomposition cannot go on: %s. %s", what, way_out());
}

/// Buffers the two-level functions point want_cut and graph_cmd at.
std::vector<char> cut_buffer;
std::vector<char> label_buffer;
char* hold(std::vector<char>& buffer, const std::string& text) {
  buffer.assign(text.begin(), text.end());
  buffer.push_back('\0');
  return buffer.data();
}

} // namespace

// ---- globals

int want_ntl_factor_split = 0;
qov::fam::StatusHandler LEXTRI__DMP__DRLDRL__GFC_handler = &inter_info_LEXTRI__DMP__DRLDRL__GFC;

// ---- file-local operations

List_DMP__DRLDRL__GFC Qov(List_DMP__DRLDRL__GFC G, int n) {
  want_block = n == 0 ? -1 : n;
  // The derivatives -diff prints are no members of the basis: zero ones would be null members.
  const qov::rt::FlagScope basis_alone(want_differentiate_output, 0);
  return whole_groebner(G);
}

DMP__DRLDRL__GFC Nf(DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC l) {
  unsigned m = 1;
  P r = GC_normalForm__DRLDRL__GFC_d(p, l, m);
  return r ? hMonic_DMP__DRLDRL__GFC(r) : nullptr;
}

DMP__DRLDRL__GFC creduire1(DMP__DRLDRL__GFC f, List_DMP__DRLDRL__GFC l, unsigned& m,
                           DMP__DRLDRL__GFC& q) {
  m = 1;
  Exp e{};
  while (f) {
    L g = l;
    while (g && !is_sub_DRLDRL(f->exp(), g->element->exp()))
      g = g->next;
    if (!g)
      break;
    const unsigned a = f->coef;
    const unsigned b = g->element->coef;
    sub_DRLDRL(f->exp(), g->element->exp(), e.data());
    if (g == l)
      q = add(scal_DMP__DRLDRL__GFC(b, q), monomial(a, e.data()));
    P rest = Terms::give(f);
    rest = rest ? scal_DMP__DRLDRL__GFC(b, rest) : nullptr;
    P other = g->element->next ? copy_DMP__DRLDRL__GFC(g->element->next) : nullptr;
    if (other)
      other = dec_DMP__DRLDRL__GFC(qov::gfc::neg(a), e.data(), other);
    f = add(rest, other);
    m = qov::gfc::mul(b, m);
  }
  return f;
}

DMP__DRLDRL__GFC creduire(DMP__DRLDRL__GFC f, List_DMP__DRLDRL__GFC l, unsigned& m,
                          DMP__DRLDRL__GFC& q) {
  q = nullptr;
  P r = creduire1(f ? copy_DMP__DRLDRL__GFC(f) : nullptr, l, m, q);
  if (!r)
    return nullptr;
  P result = r;
  P last = r;
  P rest = r->next;
  r->next = nullptr;
  while (rest) {
    unsigned m2 = 1;
    rest = creduire1(rest, l, m2, q);
    if (!rest) {
      Stderr("~");
      break;
    }
    m = qov::gfc::mul(m, m2);
    result = scal_DMP__DRLDRL__GFC(m2, result);
    last->next = rest;
    last = rest;
    rest = rest->next;
    last->next = nullptr;
  }
  return result;
}

List_DMP__DRLDRL__GFC insert(int k, DMP__DRLDRL__GFC p, List_DMP__DRLDRL__GFC T) {
  if (k == 1)
    return cons(p, T->next);
  std::vector<L> before;
  L at = T;
  for (int j = 1; j < k; ++j, at = at->next)
    before.push_back(at);
  L out = cons(p, at->next);
  // Over a last block that is not a triangular set an earlier element can reduce to zero: it is
  // left out, which keeps the ideal (in a triangular set none does).
  for (auto it = before.rbegin(); it != before.rend(); ++it)
    if (P reduced = Nf(copy_DMP__DRLDRL__GFC((*it)->element), out))
      out = cons(reduced, out);
  return out;
}

List_DMP__DRLDRL__GFC minimalTriang(List_DMP__DRLDRL__GFC T) {
  if (!T || !T->next)
    return T;
  T->next = minimalTriang(T->next);
  T->element = Nf(T->element, T->next);
  if (T->element)
    return T;
  return Cells::give(T);
}

Boolean is_triang(List_DMP__DRLDRL__GFC T) {
  for (; T; T = T->next) {
    int e = 0;
    if (slow_is_power_DRLDRL(T->element->exp(), e) < 0)
      return 0;
  }
  return 1;
}

List_List_DMP__DRLDRL__GFC decomp2_univ_prime(List_DMP__DRLDRL__GFC C, int, int) {
  if (!C)
    return cons_list(nullptr, nullptr);
  main_variable_with_degree(C->element);
}

// ---- the decomposition

DMP__DRLDRL__GFC inverse_decomp_step1_DMP__DRLDRL__GFC(DMP__DRLDRL__GFC c, List_DMP__DRLDRL__GFC T,
                                                       DMP__DRLDRL__GFC& z) {
  const int v = main_variable(c);
  if (v == kNoVariable) {
    z = one_DMP__DRLDRL__GFC();
    return one_DMP__DRLDRL__GFC();
  }
  L tk = T;
  while (tk && main_variable(tk->element) != v)
    tk = tk->next;
  if (!tk) {
    Fortran << "Try to invert ";
    Fortran << copy_one_DMP__DRLDRL__GFC(c);
    Fortran << "+... #T=" << static_cast<int>(Cells::size(T)) << "\n";
    Fatal("Cannot find an inverse !\n%s", nb_second_block_DRLDRL() > 1 ? way_out() : "");
  }
  L lower = tk->next;
  P a = copy_DMP__DRLDRL__GFC(tk->element);
  P cur = c;
  P s_prev = nullptr;
  P s = one_DMP__DRLDRL__GFC();
  // A division in v over the later variables ends within deg_v(T_k) steps (one more when the
  // first exchanges a and c); a run past twice that is going round.
  const std::uint32_t steps = 2 * degree_in(tk->element, v) + 4;
  for (std::uint32_t step = 1;; ++step) {
    if (step > steps)
      refuse_inversion(qov::lextri::kInversionWithoutEnd);
    L divisors = cons(cur, lower);
    unsigned m = 1;
    P q = nullptr;
    P r = creduire(a, divisors, m, q);
    if (!r) {
      Cells::give(divisors);
      z = hMonic_DMP__DRLDRL__GFC(cur);
      return Nf(s, tk);
    }
    const int w = main_variable(r);
    // A remainder led by an earlier variable than v has left the ring of the later ones.
    if (w != kNoVariable && w < v)
      refuse_inversion(qov::lextri::kInversionWithoutEnd);
    P h = w > v    ? hMonic_DMP__DRLDRL__GFC(copy_DMP__DRLDRL__GFC(r))
          : w == v ? coeff_DMP__DRLDRL__GFC(r, v)
                   : one_DMP__DRLDRL__GFC();
    P z2 = nullptr;
    P i = inverse_decomp_step1_DMP__DRLDRL__GFC(h, lower, z2);
    // h vanishing on a factor of the later polynomials would need a split of those, which the
    // division cannot make: taken as a unit, it gives a wrong inverse or one without end.
    if (!qov::fam::is_constant<I>(z2))
      refuse_inversion(qov::lextri::kInnerZeroDivisor);
    free_all_DMP__DRLDRL__GFC(z2);
    P s_new;
    if (qov::fam::is_constant<I>(i)) {
      s_new = add(scal_DMP__DRLDRL__GFC(m, s_prev),
                  neg_DMP__DRLDRL__GFC_d(mul(q, copy_DMP__DRLDRL__GFC(s))));
    } else {
      r = creduire(mul(copy_DMP__DRLDRL__GFC(i), copy_DMP__DRLDRL__GFC(a)), divisors, m, q);
      s_new = add(scal_DMP__DRLDRL__GFC(m, mul(i, s_prev)),
                  neg_DMP__DRLDRL__GFC_d(mul(q, copy_DMP__DRLDRL__GFC(s))));
    }
    s_prev = s;
    s = s_new;
    Cells::give(divisors);
    if (qov::fam::is_constant<I>(r)) {
      z = r ? hMonic_DMP__DRLDRL__GFC(r) : one_DMP__DRLDRL__GFC();
      return Nf(s, tk);
    }
    a = cur;
    cur = r;
  }
}

namespace {

/// Step 4d: splits T at the element whose main variable is that of the zero divisor z; answers
/// the new branch, pushed on top of current.
State split(State current, P z) {
  const int v = main_variable(z);
  int k = 1;
  L at = current->T;
  while (at && main_variable(at->element) != v) {
    at = at->next;
    ++k;
  }
  if (!at)
    Fatal("index_of_split pas possible !\n");
  L divisors = cons(z, at->next);
  unsigned m = 1;
  P q = nullptr;
  if (P r = creduire(at->element, divisors, m, q)) {
    (void)r;
    Fatal("Cas impossible !\n");
  }
  Cells::give(divisors);
  P t = Nf(q, at->next);
  Inform("/\\");
  if (want_pipe2)
    Stderr("/\\");
  State branch = new sState;
  branch->T = insert(k, z, current->T);
  branch->cursor = current->cursor->next;
  current->T = insert(k, t, current->T);
  branch->next = current;
  return branch;
}

/// Step 4: works on the state on top of the stack until it is done (answers it) or splits
/// (answers the new branch on top of it).
State work(State top) {
  Exp block1{};
  while (L d = top->cursor) {
    P lead = d->element;
    extract_block1_DRLDRL(block1.data(), lead->exp());
    bool pass = false;
    for (L t = top->T; t && !pass; t = t->next)
      pass = is_sub_DRLDRL(block1.data(), t->element->exp()) != 0;
    P c = pass ? nullptr : Nf(coeff_DMP__DRLDRL__GFC(lead), top->T);
    if (!c) {
      top->cursor = d->next;
      continue;
    }
    P z = nullptr;
    P i = inverse_decomp_step1_DMP__DRLDRL__GFC(c, top->T, z);
    if (!qov::fam::is_constant<I>(z)) {
      free_all_DMP__DRLDRL__GFC(i);
      return split(top, z); // z may be c itself
    }
    free_all_DMP__DRLDRL__GFC(c); // the inversion keeps its argument
    L reversed = reversed_cells(top->T);
    P f = Nf(copy_DMP__DRLDRL__GFC(lead), reversed);
    Cells::give_chain(reversed);
    if (!qov::fam::is_constant<I>(i))
      f = Nf(mul(f, i), top->T);
    else
      free_all_DMP__DRLDRL__GFC(i);
    free_all_DMP__DRLDRL__GFC(z);
    top->cursor = d->next;
    Inform("|");
    if (want_pipe2)
      Stderr("|");
    if (want_factor_decomp_step1)
      (void)split_polynomial(f);
    top->T = cons(f, top->T);
  }
  return top;
}

/// What the walk knows of its input G: a Groebner basis of the block order (whole), or at least
/// that the members of G free of the first block are one (last_block).
struct WalkFrom {
  bool whole = false;
  bool last_block = false;
};

/// Whether the leading monomial of p holds no variable of the last block.
bool led_in_first_block(P p) {
  for (std::uint32_t v = internal_nb_var_block1_DRLDRL; v < Nombre_variables_DRLDRL(); ++v)
    if (extraire_DRLDRL(p->exp(), v) != 0)
      return false;
  return true;
}

/// Whether the walk's component T is a Groebner basis of its own ideal. Its first-block members
/// are led by first-block monomials (each made monic modulo the last block), which share no
/// variable with the last block's: T is one where its last block is one and the first-block
/// members' S-polynomials reduce to zero. The last block is one where its leading monomials are
/// coprime, or where it is the one the walk started from (last, which no split replaced: a
/// split makes new cells up to the member it replaces) and that was one. The first-block
/// members are where their leading monomials are coprime, or where the walk started from a
/// basis: it keeps the members whose leading coefficient is a unit modulo the last block and
/// leaves out those whose coefficient vanishes there or whose first-block monomial one kept
/// divides, as the specialisation of a basis to that last block does (Kalkbrener).
bool known_basis(L T, L last, WalkFrom from) {
  L first_block = nullptr;
  L last_block = nullptr;
  bool led = true;
  bool started = !last;
  for (L c = T; c; c = c->next) {
    started = started || c == last;
    if (is_eliminated_DRLDRL(c->element->exp())) {
      last_block = cons(c->element, last_block);
    } else {
      first_block = cons(c->element, first_block);
      led = led && led_in_first_block(c->element);
    }
  }
  const bool known = led && (from.whole || qov::fam::coprime_leads<I>(first_block)) &&
                     ((started && from.last_block) || qov::fam::coprime_leads<I>(last_block));
  Cells::give_chain(first_block);
  Cells::give_chain(last_block);
  return known;
}

/// decomp_step1 of G, with what is known of G; each component's record is made here.
LL walk(L G, WalkFrom from);

/// Whether every member of R holds a first-block variable.
bool none_in_last_block(L R) {
  for (L c = R; c; c = c->next)
    if (is_eliminated_DRLDRL(c->element->exp()))
      return false;
  return true;
}

} // namespace

List_List_DMP__DRLDRL__GFC decomp_step1(List_DMP__DRLDRL__GFC G) {
  // An inner decomposition adds its sets to those its two-level decomposition records.
  if (!in_two_levels)
    forget_sets_made();
  return walk(G, {});
}

namespace {

LL walk(L G, WalkFrom from) {
  if (!G)
    return nullptr;
  const float start = delay();
  G = trier_List_DMP__DRLDRL__GFC(G, &comp_rev_List_DMP__DRLDRL__GFC);
  L T = nullptr;
  L pending = nullptr;
  L* pending_end = &pending;
  std::uint32_t size = 0;
  for (L cell = G; cell;) {
    L next = cell->next;
    if (is_eliminated_DRLDRL(cell->element->exp())) {
      // The members of T are reducers of the normal forms, which divide by monic polynomials
      // only; a basis taken as it stands (an input that is one already) need not be monic. The
      // ideal is the same, and a monic member is left as it is.
      cell->element = hMonic_DMP__DRLDRL__GFC(cell->element);
      cell->next = T;
      T = cell;
      ++size;
    } else {
      *pending_end = cell;
      pending_end = &cell->next;
    }
    cell = next;
  }
  *pending_end = nullptr;
  const L last = T;
  if (size != nb_second_block_DRLDRL()) {
    if (!in_two_levels)
      Fatal(qov::lextri::kTriangularSetSize, size, nb_second_block_DRLDRL());
    // The words of the one-level refusal first, then the way out on the next line.
    char line[128];
    std::snprintf(line, sizeof line, qov::lextri::kTriangularSetSize, size,
                  nb_second_block_DRLDRL());
    Fatal("%s%s%s%s", line, qov::lextri::kTwoLevelNoTriangularStart,
          qov::lextri::kDecomposeWithLextri, qov::lextri::kWayOut);
  }
  State top = new sState;
  top->cursor = pending;
  top->T = T;
  top->next = nullptr;
  LL result = nullptr;
  while (top) {
    State worked = work(top);
    if (worked != top) {
      top = worked;
      continue;
    }
    // Splits on a repeated factor (x^k, or a mixed first block) end in equal branches: each
    // component once.
    if (!contains_component(result, top->T))
      result = cons_list(top->T, result);
    top = kill_State(top);
  }
  // The members of G outside T were read through the states' cursors, never taken into a set.
  qov::fam::kill_all_list<I>(pending);
  const float factor_start = delay();
  result = split_components(result);
  const float factor_time = delay() - factor_start;
  for (LL c = result; c; c = c->next)
    record_set(c->element, known_basis(c->element, last, from));
  if (!want_quiet)
    Outputc('\n');
  if (want_pipe2)
    Stderr("\nTime to decompose %.2lf sec (factor %.2f sec)\n",
           static_cast<double>(delay() - start), static_cast<double>(factor_time));
  if (want_cut)
    return display_components(result, nullptr, nullptr);
  if (want_rr)
    for (LL c = result; c; c = c->next)
      if (is_triang(c->element) && GSL_form(&c->element))
        record_set(c->element, false);
  return result;
}

} // namespace

bool can_decompose(List_DMP__DRLDRL__GFC G) {
  return last_block_size(G) == nb_second_block_DRLDRL();
}

List_List_DMP__DRLDRL__GFC decomp_step1_of_system(List_DMP__DRLDRL__GFC G, bool needs_cut_files) {
  if (!G)
    return nullptr;
  qov::lextri::refuse_unopenable_graph();
  qov::lextri::refuse_invalid_cut();
  L basis = whole_basis(G);
  if (is_unit_basis(basis)) {
    qov::fam::kill_all_list<I>(basis);
    qov::fam::kill_all_list<I>(G);
    return nullptr;
  }
  // A pure power of every variable among the leading monomials (the unit ideal is out already).
  const bool finite = qov::fam::pure_powers<I>(basis, Nombre_variables_DRLDRL(), false) ==
                      qov::fam::PurePowers::Complete;
  // G is decomposed as it stands when it is a basis that serves; one with redundant members in
  // the last block (not reduced) gives way to its reduced basis, which has the same ideal.
  if (qov::fam::leading_ideal_holds<I>(G, basis) && (can_decompose(G) || !can_decompose(basis))) {
    qov::fam::kill_all_list<I>(basis);
  } else {
    qov::fam::kill_all_list<I>(G);
    G = basis;
  }
  if (!can_decompose(G)) {
    if (!finite)
      Fatal("%s", qov::lextri::kNotZeroDimensional);
    // decomp_step1's own words first, then what it needs and the way out on the next line.
    char size[128];
    std::snprintf(size, sizeof size, qov::lextri::kTriangularSetSize, last_block_size(G),
                  nb_second_block_DRLDRL());
    Fatal("%s%s%s", size, qov::lextri::kNoTriangularStart, qov::lextri::kWayOut);
  }
  // The answer is [] where the sets go to cut files; without -pipe none is written, so a system
  // with solutions is refused: at once, or once the graph has drawn them.
  const bool unwritten = needs_cut_files && want_cut && !want_pipe;
  if (unwritten && !want_graph)
    Fatal("%s", qov::lextri::kCutFilesNeedPipe);
  positive_dimensional = !finite;
  // G is the system's reduced basis, or the system itself where it is a basis.
  forget_sets_made();
  LL sets = walk(G, {true, true});
  positive_dimensional = false;
  if (want_interupt)
    Fatal("The triangular decomposition was stopped by an interrupt: its sets are not whole\n");
  if (unwritten)
    Fatal("%s", qov::lextri::kCutFilesNeedPipe);
  return sets;
}

// ---- factor splitting

List_DMP__DRLDRL__GFC Ntl_factor(DMP__DRLDRL__GFC p) {
  want_ntl_factor_split = 1;
  L factors = ntl_factor(p, 1);
  want_ntl_factor_split = 0;
  return factors;
}

List_List_DMP__DRLDRL__GFC split_polynomial(DMP__DRLDRL__GFC f) {
  return cons_list(cons(f, nullptr), nullptr);
}

List_List_DMP__DRLDRL__GFC split_component(List_DMP__DRLDRL__GFC C) {
  L last = last_cell(C);
  if (!last)
    return cons_list(C, nullptr);
  L factors = Ntl_factor(last->element);
  // The factors' lists each begin with one factor; every component is that factor, made monic,
  // with a copy of the rest.
  L rest = nullptr;
  for (L cell = C; cell != last; cell = cell->next)
    rest = cons(cell->element, rest);
  LL out = nullptr;
  for (L f = factors; f; f = f->next) {
    L component = cons(hMonic_DMP__DRLDRL__GFC(copy_DMP__DRLDRL__GFC(f->element)),
                       copy_List_DMP__DRLDRL__GFC(rest));
    component = trier_List_DMP__DRLDRL__GFC(component, &comp_List_DMP__DRLDRL__GFC);
    out = cons_list(minimalTriang(component), out);
  }
  return out;
}

List_List_DMP__DRLDRL__GFC split_components(List_List_DMP__DRLDRL__GFC l) {
  if (!want_factor_decomp_step1 || !l)
    return l;
  for (LL cell = l; cell;) {
    LL parts = split_component(copy_List_DMP__DRLDRL__GFC(cell->element));
    LL next = cell->next;
    if (!parts) {
      cell = next;
      continue;
    }
    cell->element = parts->element;
    LL tail = parts;
    while (tail->next)
      tail = tail->next;
    tail->next = next;
    cell->next = parts->next;
    cell = next;
  }
  return l;
}

// ---- two-level decompositions

List_List_DMP__DRLDRL__GFC simple_decomp(List_DMP__DRLDRL__GFC P, int estimate) {
  LL components = nullptr;
  {
    const InnerOptions inner;
    components = decomp_step1(P);
    if (estimate != 0) {
      Stderr("Estime %d\n", estimate);
      if (static_cast<int>(CellsOfLists::size(components)) == estimate) {
        Stderr("Avoid factor\n");
        return components;
      }
    }
    want_factor_decomp_step1 = 1;
    const float start = delay();
    components = split_components(components);
    Stderr("Factor: %.2f sec\n", static_cast<double>(delay() - start));
  }
  return components;
}

List_List_DMP__DRLDRL__GFC decomp_univ_prime(List_DMP__DRLDRL__GFC C, List_DMP__DRLDRL__GFC R) {
  LL result = decomp2_univ_prime(C, 0, -1);
  if (R) {
    LL joined = nullptr;
    LL* end = &joined;
    for (LL k = result; k; k = k->next) {
      LL parts = nullptr;
      {
        const InnerOptions inner;
        parts = decomp_step1(joined_copies(R, k->element));
      }
      for (LL part = parts; part; part = part->next) {
        *end = decomp2_univ_prime(copy_List_DMP__DRLDRL__GFC(part->element), 0, 2);
        while (*end)
          end = &(*end)->next;
      }
    }
    result = joined;
  }
  if (want_cut)
    return display_components(result, nullptr, "PRIME");
  return result;
}

List_List_DMP__DRLDRL__GFC decomp_univ_prime_minimal(List_DMP__DRLDRL__GFC C,
                                                     List_DMP__DRLDRL__GFC R) {
  LL components = nullptr;
  if (R) {
    // The last block of the rest with a first-level set is that set's where the rest has none,
    // and a basis where the set is one.
    const bool last_block =
        none_in_last_block(R) && qov::lextri::facts_of(C).basis != qov::lextri::SetFacts::kNone;
    const InnerOptions inner;
    components = walk(joined_copies(R, C), {false, last_block});
  } else {
    components = cons_list(C, nullptr);
  }
  if (want_cut) {
    // A set the second level replaced is a basis, not one of its own: it takes no name.
    std::vector<L> mended;
    if (system_of_cut_files)
      components = holding_the_system(components, system_of_cut_files, mended);
    return qov::lextri::local::display_components(components, nullptr, "TRIANG", mended);
  }
  return components;
}

namespace {

/// Ends the run with why, kDecomposeWithLextri and kWayOut unless the system G has no solution
/// (its basis is [1]), where an empty answer is the right one; that is then noted in
/// known_without_solution. G is kept.
void refuse_where_solutions(L G, const std::string& why) {
  if (has_solutions(G))
    Fatal("%s%s%s", why.c_str(), qov::lextri::kDecomposeWithLextri, qov::lextri::kWayOut);
  known_without_solution = true;
}

/// kEmptyFirstLevel with the names of the variables from the (n+1)-th on. The trailing "?" that
/// -split adds is in no polynomial and no name the reader takes, so it is left out.
std::string empty_first_level(std::uint32_t n) {
  std::string names;
  for (std::uint32_t i = n; i < Nombre_variables_DRLDRL(); ++i) {
    const char* name = Liste_variables_DRLDRL[i];
    if (!name || std::string_view(name) == qov::rt::kSplitTrailingName)
      continue;
    names += names.empty() ? "" : ", ";
    names += name;
  }
  char text[1024];
  std::snprintf(text, sizeof text, qov::lextri::kEmptyFirstLevel, names.c_str());
  return text;
}

/// The steps both two-level decompositions share; minimal selects decomp_2steps_minimal.
void two_steps(L G, std::uint32_t n, bool minimal) {
  qov::lextri::refuse_unopenable_graph();
  qov::lextri::refuse_invalid_cut();
  const qov::rt::FlagScope two_levels(in_two_levels, 1);
  forget_sets_made();
  // -mini shows its components in cut files alone, or draws them in a graph: without either, a
  // system with solutions is refused once the first level has components, before the second.
  L system =
      minimal && !(want_cut && want_pipe) && !want_graph ? copy_List_DMP__DRLDRL__GFC(G) : nullptr;
  L R = nullptr;
  L Pl = retain_polys(G, R, n);
  if (!Pl && R && (minimal || !want_avoid_first_split))
    refuse_where_solutions(R, empty_first_level(n));
  // The first level's basis is its reduced basis where the options cut or change none.
  const bool first_level_basis = !want_avoid_first_gbasis && qov::rt::WholeBasisOptions::in_force();
  if (!want_avoid_first_gbasis)
    Pl = Qov(Pl, 0);
  // With cut files, -mini's sets are checked against the system's basis, taken before the first
  // level takes its polynomials.
  const bool checked = minimal && want_cut && want_pipe && (Pl || R);
  if (checked) {
    L whole = joined_copies(R, Pl);
    system_of_cut_files = silent_basis(whole);
    qov::fam::kill_all_list<I>(whole);
    if (is_unit_basis(system_of_cut_files))
      known_without_solution = true;
  }
  const std::string label = graph_label();
  const std::string pattern = want_cut ? want_cut : "";
  if (want_graph)
    graph_display(Pl, minimal ? nullptr : R, 0, nullptr);
  LL components = nullptr;
  if (minimal) {
    {
      const InnerOptions inner;
      components = walk(Pl, {first_level_basis, first_level_basis});
    }
    if (system && components)
      refuse_where_solutions(system, qov::lextri::kComponentsOnlyInCutFiles);
    qov::fam::kill_all_list<I>(system);
  } else {
    components = want_avoid_first_split ? cons_list(Pl, nullptr) : simple_decomp(Pl, 0);
    if (want_decomp_immediate_save) {
      // The set, the first level's basis, is shown with the rest of the system as it stands: a
      // basis where there is no rest, or where the rest and the set's first-block members are
      // led by first-block monomials that share no variable.
      for (LL C = components; C; C = C->next) {
        const Hang hang(C->element, R);
        L whole = C->element ? C->element : R;
        const WalkFrom from{false, first_level_basis && none_in_last_block(R)};
        record_set(whole, want_avoid_first_split &&
                              ((!R && first_level_basis) || known_basis(whole, nullptr, from)));
      }
      // A system without solutions has no component to save: its graph is drawn as without cut
      // files, and no cut file is written (the answer [] says it has none).
      char* const pattern_kept = want_cut;
      if (want_cut && want_pipe && components && !have_solutions(Pl, R)) {
        known_without_solution = true;
        want_cut = nullptr;
      }
      display_components(components, R, nullptr);
      want_cut = pattern_kept;
      return;
    }
  }
  int b = 1;
  for (LL C = components; C; C = C->next, ++b) {
    if (want_graph) {
      graph_cmd = hold(label_buffer, label);
      graph_display(C->element, nullptr, b, nullptr);
      graph_cmd = hold(label_buffer, label + "/" + std::to_string(b));
    }
    if (want_cut) {
      want_cut = hold(cut_buffer, qov::lextri::sub_cut_pattern(pattern.c_str(), b));
      global_index_cut = 1;
    }
    if (minimal)
      decomp_univ_prime_minimal(C->element, R);
    else
      decomp_univ_prime(C->element, R);
  }
  if (checked) {
    qov::fam::kill_all_list<I>(system_of_cut_files);
    system_of_cut_files = nullptr;
  }
}

} // namespace

List_List_DMP__DRLDRL__GFC decomp_2steps(List_DMP__DRLDRL__GFC G, std::uint32_t n) {
  two_steps(G, n, false);
  return nullptr;
}

List_List_DMP__DRLDRL__GFC decomp_2steps_minimal(List_DMP__DRLDRL__GFC G, std::uint32_t n) {
  two_steps(G, n, true);
  return nullptr;
}

void qov::lextri::refuse_zero_ideal(List_DMP__DRLDRL__GFC G) {
  if (!G)
    Fatal("%s", kNotZeroDimensional);
}

qov::lextri::TwoLevelAnswer::TwoLevelAnswer(List_DMP__DRLDRL__GFC G)
    : system_(want_cut && want_pipe ? nullptr : copy_List_DMP__DRLDRL__GFC(G)),
      files_(cut_files_written) {
  known_without_solution = false;
}

qov::lextri::TwoLevelAnswer::~TwoLevelAnswer() {
  qov::fam::kill_all_list<I>(system_);
}

void qov::lextri::TwoLevelAnswer::check() const {
  const bool shown = cut_files_written != files_;
  const bool answered = shown || known_without_solution || (system_ && !has_solutions(system_));
  if (!answered)
    Fatal("%s%s%s", kComponentsOnlyInCutFiles, kDecomposeWithLextri, kWayOut);
}

// ---- preparation actions

List_DMP__DRLDRL__GFC extract_useless_part(List_DMP__DRLDRL__GFC G) {
  if (G)
    main_variable_with_degree(G->element);
  return nullptr;
}

Boolean is_shape(List_DMP__DRLDRL__GFC G) {
  if (G)
    main_variable_with_degree(G->element);
  return 1;
}

List_DMP__DRLDRL__GFC extract_useful_part(List_DMP__DRLDRL__GFC G) {
  G = G ? trier_List_DMP__DRLDRL__GFC(G, &comp_rev_List_DMP__DRLDRL__GFC) : nullptr;
  Fortran << "[";
  if (G)
    main_variable_with_degree(G->element);
  if (want_prepare_generic)
    Fortran << want_prepare_generic;
  Fortran << "]\n";
  Output("%ccoeffring %codulo %u\n", '#', 'm', static_cast<unsigned>(MAGIC));
  Fortran << "#listlist\n[";
  if (want_prepare_generic)
    Fortran << want_prepare_generic;
  Fortran << "]\n";
  return nullptr;
}

// ---- set-up and status

void init_LEXTRI__DMP__DRLDRL__GFC() {
  static bool done = false;
  if (done)
    return;
  done = true;
  Wz_init_Normal();
  init_Objet_State();
}

void inter_info_LEXTRI__DMP__DRLDRL__GFC() {
  Output("Package Decomposition Oskel");
  if (GFC_handler)
    GFC_handler();
  else
    Output("GFC\n");
  Output("package LEXTRI__DMP__DRLDRL__GFC non actif ou pas d'infos !\n");
}
