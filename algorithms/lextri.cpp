// The LEXTRI package (prime-field build only). Triangular sets are family lists whose cells
// branches share: a split rebuilds only the cells in front of the replaced element, so cells of
// a triangular set are never given back here.
#include "algorithms/lextri.h"

#include "algorithms/hilbert.h"
#include "algorithms/normal.h"
#include "algorithms/shape.h"
#include "algorithms/sucre.h"
#include "domains/drldrl.h"
#include "domains/exponent_forms.h"
#include "domains/gfc.h"
#include "families/family.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/options.h"
#include "runtime/printer.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

using I = qov::fam::DrldrlGfc;
using P = DMP__DRLDRL__GFC;
using L = List_DMP__DRLDRL__GFC;
using LL = List_List_DMP__DRLDRL__GFC;
using Cells = qov::fam::Pool<I, I::List>;
using CellsOfLists = qov::fam::Pool<I, I::ListList>;
using Terms = qov::fam::Pool<I, I::Node>;
using Exp = std::array<qov::wz::ExpWord, qov::wz::kMaxWords32DRLDRL / 2>;

constexpr int kNoVariable = -1;

/// 1-based index of the first variable of p's leading monomial, -1 for a constant.
int main_variable(P p) {
  const std::uint32_t v = mainVariable_DRLDRL(p->exp());
  return v == ~std::uint32_t{0} ? kNoVariable : static_cast<int>(v);
}

unsigned mul_mod(unsigned a, unsigned b) {
  return static_cast<unsigned>(std::uint64_t{a} * b % static_cast<std::uint64_t>(MAGIC));
}
unsigned neg_mod(unsigned a) {
  return a == 0 ? 0 : static_cast<unsigned>(MAGIC - a);
}

L cons(P p, L rest) {
  L cell = Cells::take();
  cell->element = p;
  cell->next = rest;
  return cell;
}
LL cons_list(L l, LL rest) {
  LL cell = CellsOfLists::take();
  cell->element = l;
  cell->next = rest;
  return cell;
}

L last_cell(L l) {
  while (l && l->next)
    l = l->next;
  return l;
}

/// Hangs extra after the last cell of l for the scope (nothing when either is empty).
class Hang {
public:
  Hang(L l, L extra) : last_(extra ? last_cell(l) : nullptr) {
    if (last_)
      last_->next = extra;
  }
  ~Hang() {
    if (last_)
      last_->next = nullptr;
  }
  Hang(const Hang&) = delete;
  Hang& operator=(const Hang&) = delete;

private:
  L last_;
};

/// Clears the cut pattern, the shape form and the factor splitting for an inner decomposition.
class InnerOptions {
public:
  InnerOptions() : cut_(want_cut), rr_(want_rr), factor_(want_factor_decomp_step1) {
    want_cut = nullptr;
    want_rr = 0;
    want_factor_decomp_step1 = 0;
  }
  ~InnerOptions() {
    want_cut = cut_;
    want_rr = rr_;
    want_factor_decomp_step1 = factor_;
  }
  InnerOptions(const InnerOptions&) = delete;
  InnerOptions& operator=(const InnerOptions&) = delete;

private:
  char* cut_;
  int rr_;
  int factor_;
};

/// c := the scalar polynomial c * x^e.
P monomial(unsigned c, const qov::wz::ExpWord* e) {
  return dec_DMP__DRLDRL__GFC(c, e, one_DMP__DRLDRL__GFC());
}

/// a + b, either possibly zero (both consumed).
P add(P a, P b) {
  if (!a)
    return b;
  if (!b)
    return a;
  return add_DMP__DRLDRL__GFC_dd(a, b);
}
/// a * b, either possibly zero (both consumed).
P mul(P a, P b) {
  if (!a || !b) {
    free_all_DMP__DRLDRL__GFC(a);
    free_all_DMP__DRLDRL__GFC(b);
    return nullptr;
  }
  return mul_DMP__DRLDRL__GFC_dd(a, b);
}

/// The list of the polynomials of l in reverse order, in new cells.
L reversed_cells(L l) {
  L out = nullptr;
  for (; l; l = l->next)
    out = cons(l->element, out);
  return out;
}

/// Deep copies of the lists a and b joined (new cells, new polynomials).
L joined_copies(L a, L b) {
  return Cells::append(copy_List_DMP__DRLDRL__GFC(a), copy_List_DMP__DRLDRL__GFC(b));
}

// ---- the memo of components already shown: a copy of each for confirming hash matches

constexpr std::size_t kMemoSize = 10000;
struct Shown {
  std::uint32_t hash;
  L copy;
};
std::vector<Shown> memo_display_component;

bool same_component(L a, L b) {
  for (; a && b; a = a->next, b = b->next)
    if (!qov::fam::equal<I>(a->element, b->element))
      return false;
  return !a && !b;
}

bool contains_component(LL l, L c) {
  for (; l; l = l->next)
    if (same_component(l->element, c))
      return true;
  return false;
}

/// Whether G holds no zero polynomial and every leading monomial of basis is a multiple of one
/// of G's.
bool leading_ideal_holds(L G, L basis) {
  for (L g = G; g; g = g->next)
    if (!g->element)
      return false;
  for (L b = basis; b; b = b->next) {
    bool divided = false;
    for (L g = G; g && !divided; g = g->next)
      divided = is_sub_DRLDRL(b->element->exp(), g->element->exp()) != 0;
    if (!divided)
      return false;
  }
  return true;
}

// ---- cut patterns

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
const char* graph_label() {
  return graph_cmd ? graph_cmd : "";
}

/// Buffers the two-level functions point want_cut and graph_cmd at.
std::vector<char> cut_buffer;
std::vector<char> label_buffer;
char* hold(std::vector<char>& buffer, const std::string& text) {
  buffer.assign(text.begin(), text.end());
  buffer.push_back('\0');
  return buffer.data();
}

/// Asks the main variable with its degree, which the exponent type does not provide (fatal).
[[noreturn]] void main_variable_with_degree(P p) {
  std::uint32_t degree = 0;
  mainVariable_DRLDRL(p->exp(), degree);
}

} // namespace

// ---- state pool

#define QOV_FAMILY State
#define QOV_I ::qov::lextri::StatePool
#define QOV_FN(id, result, pre, post, params, call)                                                \
  result QOV_NAME(pre, post) params {                                                              \
    return call;                                                                                   \
  }
#define QOV_VAR(id, type, pre, post, member) type& QOV_NAME(pre, post) = member;
#include "families/pool_names.def"
QOV_POOL_NAMES(, QOV_NAME(, ), Node)
#undef QOV_POOL_NAMES
#undef QOV_POOL_NAMES_HOLDING
#undef QOV_FN
#undef QOV_VAR
#undef QOV_I
#undef QOV_FAMILY

void* sState::operator new(std::size_t) {
  return new_State();
}
void kill_all_State(State chain) {
  qov::lextri::States::give_chain(chain);
}
void free_all_State(State chain) {
  qov::lextri::States::give_chain(chain);
}
State copy_one_State(State s) {
  if (!s)
    return nullptr;
  State c = new_State();
  c->cursor = s->cursor;
  c->T = s->T;
  c->next = nullptr;
  return c;
}
State copy_State(State chain) {
  State head = nullptr;
  State* link = &head;
  for (; chain; chain = chain->next) {
    *link = copy_one_State(chain);
    link = &(*link)->next;
  }
  return head;
}

// ---- globals

int sum_display_component = 0;
int want_ntl_factor_split = 0;
qov::fam::StatusHandler LEXTRI__DMP__DRLDRL__GFC_handler = &inter_info_LEXTRI__DMP__DRLDRL__GFC;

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

// ---- file-local operations

List_DMP__DRLDRL__GFC Qov(List_DMP__DRLDRL__GFC G, int n) {
  want_block = n == 0 ? -1 : n;
  return GC_groebner__DRLDRL__GFC_d(G);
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
      other = dec_DMP__DRLDRL__GFC(neg_mod(a), e.data(), other);
    f = add(rest, other);
    m = mul_mod(b, m);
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
    m = mul_mod(m, m2);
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
  for (auto it = before.rbegin(); it != before.rend(); ++it)
    out = cons(Nf(copy_DMP__DRLDRL__GFC((*it)->element), out), out);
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

int compute_degree(List_DMP__DRLDRL__GFC A, List_DMP__DRLDRL__GFC B) {
  if (!want_hilbert)
    return 0;
  std::int32_t dim = 0;
  std::int32_t deg = 0;
  if (!A) {
    hilbertFunction(B, dim, deg);
  } else {
    const Hang hang(A, B);
    hilbertFunction(A, dim, deg);
  }
  return deg;
}

int graph_display(List_DMP__DRLDRL__GFC A, List_DMP__DRLDRL__GFC B, int n, const char* kind) {
  if (!want_graph)
    return compute_degree(A, B);
  FILE* out = open_graph();
  const int d = compute_degree(A, B);
  const char* word = kind && std::string(kind) == "PRIME" ? "prime" : "component";
  if (n > 0)
    std::fprintf(out, "%s %s/%d 0,%d green\n", word, graph_label(), n, d);
  else
    std::fprintf(out, "%s %s 0,%d green\n", word, graph_label(), d);
  fermer(out);
  return d;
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
  const int d = graph_display(whole, nullptr, global_index_cut, name);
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
  const std::string file = qov::lextri::cut_file_name(want_cut, global_index_cut);
  FILE* out = ouvrir(file.c_str(), "w");
  FILE* saved_log = log_output;
  FILE* saved_fortran = Fortran.stream;
  log_output = out;
  Fortran.stream = out;
  Output("#C Generated by Vm2 (Oskel)\n");
  afficherHeader_DRLDRL(0);
  Output("%ccoeffring %codulo %u\n", '#', 'm', static_cast<unsigned>(MAGIC));
  if (d < 0)
    Output("#C Dimension: 0, Degree: ?\n");
  else
    Output("#C Dimension: 0, Degree: %d\n", d);
  Output("#properties [GB, ");
  afficherName_DRLDRL();
  if (tri)
    Output(", TRIANG");
  if (rr)
    Output(", RR");
  if (name)
    Output(", %s", name);
  Output("]\n\n#list\n\n");
  Fortran << shown;
  Output("\n");
  log_output = saved_log;
  Fortran.stream = saved_fortran;
  fermer(out);
  if (rr)
    qov::fam::kill_all_list<I>(shown);
}

List_List_DMP__DRLDRL__GFC display_components(List_List_DMP__DRLDRL__GFC l,
                                              List_DMP__DRLDRL__GFC extra, const char* name) {
  const std::uint32_t seed = Hash_domain_DRLDRL(0);
  for (; l; l = l->next) {
    if (!want_radical || deja_affiche(l->element, seed) != 0)
      display_component(l->element, extra, name);
    ++global_index_cut;
  }
  if (want_graph) {
    FILE* out = open_graph();
    std::fprintf(out, "#C total degree %d\n", sum_display_component);
    fermer(out);
  }
  return nullptr;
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
    Fatal("Cannot find an inverse !\n");
  }
  L lower = tk->next;
  P a = copy_DMP__DRLDRL__GFC(tk->element);
  P cur = c;
  P s_prev = nullptr;
  P s = one_DMP__DRLDRL__GFC();
  for (;;) {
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
    P h = w > v    ? hMonic_DMP__DRLDRL__GFC(copy_DMP__DRLDRL__GFC(r))
          : w == v ? coeff_DMP__DRLDRL__GFC(r, v)
                   : one_DMP__DRLDRL__GFC();
    P z2 = nullptr;
    P i = inverse_decomp_step1_DMP__DRLDRL__GFC(h, lower, z2);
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
      return split(top, z);
    }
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

} // namespace

List_List_DMP__DRLDRL__GFC decomp_step1(List_DMP__DRLDRL__GFC G) {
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
  if (size != nb_second_block_DRLDRL())
    Fatal("The already computed triangular set is not valid size is %u and should be %u!\n", size,
          nb_second_block_DRLDRL());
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
  const float factor_start = delay();
  result = split_components(result);
  const float factor_time = delay() - factor_start;
  if (!want_quiet)
    Outputc('\n');
  if (want_pipe2)
    Stderr("\nTime to decompose %.2lf sec (factor %.2f sec)\n",
           static_cast<double>(delay() - start), static_cast<double>(factor_time));
  if (want_cut)
    return display_components(result, nullptr, nullptr);
  if (want_rr)
    for (LL c = result; c; c = c->next)
      if (is_triang(c->element))
        (void)GSL_form(&c->element);
  return result;
}

List_List_DMP__DRLDRL__GFC decomp_step1_of_system(List_DMP__DRLDRL__GFC G) {
  if (!G)
    return nullptr;
  L basis = GC_groebner__DRLDRL__GFC_d(copy_List_DMP__DRLDRL__GFC(G));
  if (basis && !basis->next && null_DRLDRL(basis->element->exp()) != 0) {
    qov::fam::kill_all_list<I>(basis);
    qov::fam::kill_all_list<I>(G);
    return nullptr;
  }
  if (leading_ideal_holds(G, basis)) {
    qov::fam::kill_all_list<I>(basis);
    return decomp_step1(G);
  }
  qov::fam::kill_all_list<I>(G);
  return decomp_step1(basis);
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
    const InnerOptions inner;
    components = decomp_step1(joined_copies(R, C));
  } else {
    components = cons_list(C, nullptr);
  }
  if (want_cut)
    return display_components(components, nullptr, "TRIANG");
  return components;
}

namespace {

/// The steps both two-level decompositions share; minimal selects decomp_2steps_minimal.
void two_steps(L G, std::uint32_t n, bool minimal) {
  L R = nullptr;
  L Pl = retain_polys(G, R, n);
  if (!want_avoid_first_gbasis)
    Pl = Qov(Pl, 0);
  const std::string label = graph_label();
  const std::string pattern = want_cut ? want_cut : "";
  if (want_graph)
    graph_display(Pl, minimal ? nullptr : R, 0, nullptr);
  LL components = nullptr;
  if (minimal) {
    const InnerOptions inner;
    components = decomp_step1(Pl);
  } else {
    components = want_avoid_first_split ? cons_list(Pl, nullptr) : simple_decomp(Pl, 0);
    if (want_decomp_immediate_save) {
      display_components(components, R, nullptr);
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
