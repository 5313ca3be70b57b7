// The ORDERING package (integer build). The unit state (old_base, base_irred), the normal set
// irreductibles and the builders X, Y, transform are this file's own: the degree-to-lex FGLM
// that shares them (degree_to_lex.inc) is included into this translation unit at its end.
#include "algorithms/ordering.h"

#include "algorithms/bloc.h"
#include "algorithms/normal.h"
#include "algorithms/sparse_fglm.h"
#include "domains/exponent_forms.h"
#include "domains/exponent_forms_core.h"
#include "domains/qfvgf.h"
#include "families/family.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using I = qov::fam::BigDexpVgf;
using W = qov::wz::ExpWord;
using DPoly = DMP__BigDexp__VGF;
using DList = List_DMP__BigDexp__VGF;
using LPoly = DMP__BigLexp__VGF;
using LList = List_DMP__BigLexp__VGF;

// ---- unit state ----

DList old_base = nullptr;           ///< the basis whose normal set irreductibles computes
DPoly base_irred = nullptr;         ///< the current normal set (chain of term nodes)
std::uint32_t base_irred_words = 0; ///< word count of the term pool base_irred came from
qov::ordering::Outcome outcome;
qov::ordering::RowsHook rows_hook = nullptr;

std::uint32_t nvars() {
  return Nombre_variables_BigDexp();
}

/// The normal set of old_base, unsorted (x_(n-1) varies fastest); null for an empty basis. The
/// leading monomial of a basis element is its first term: the lists here carry no heads.
DPoly irreductibles() {
  return qov::fam::standard_monomials<I>(
      old_base, nvars(), [](const W* a, W* b) { return is_sub_BigDexp(a, b) != 0; }, false);
}

/// Gives base_irred back to the term pool of its word count, which a change of variable count
/// since it was built may have parked, and forgets it.
void release_normal_set() {
  qov::fam::TermPool<I>::give_chain_for_words(base_irred, base_irred_words);
  base_irred = nullptr;
}

/// base_irred := the chain s, taken from the term pool in use.
void keep_normal_set(DPoly s) {
  base_irred = s;
  base_irred_words = I::state_.last_Objet;
}

/// x_v^e as one term node with next null; the coefficient is the caller's.
DPoly X(int e, int v) {
  DPoly t = new_DMP__BigDexp__VGF();
  set_null_BigDexp(t->exp());
  ranger_BigDexp(t->exp(), static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(v));
  t->next = nullptr;
  return t;
}

/// c x_v^e in the lexicographic family, c taken over.
LPoly Y(int e, int v, VGF c) {
  LPoly p = Coerce_from_VGF_DMP__BigLexp__VGF_d(c);
  ranger_BigLexp(Degree_DMP__BigLexp__VGF(p), static_cast<std::uint32_t>(e),
                 static_cast<std::uint32_t>(v));
  return p;
}

/// The monomial m of the degree family with coefficient 1 in the lexicographic family.
LPoly transform(const W* m) {
  LPoly p = Coerce_from_VGF_DMP__BigLexp__VGF_d(qov::vgf::make_one());
  for (std::uint32_t i = nvars(); i-- > 0;)
    ranger_BigLexp(Degree_DMP__BigLexp__VGF(p), extraire_BigDexp(m, i), i);
  return p;
}

// ---- zero dimension ----

/// The leading monomials' pure powers, walked in list order until every variable has one.
struct PowerScan {
  bool one = false;          ///< a leading monomial 1 came first
  std::uint32_t count = 0;   ///< variables with a pure power
  std::uint32_t missing = 0; ///< the first variable without one (when count < n)
};

PowerScan scan_powers(DList G) {
  const std::uint32_t n = nvars();
  std::vector<bool> seen(n, false);
  PowerScan s;
  for (DList c = G; c && s.count < n; c = c->next) {
    const DPoly t = c->element;
    if (!t)
      continue;
    std::uint32_t v = n;
    bool pure = true;
    for (std::uint32_t i = 0; i < n && pure; ++i)
      if (extraire_BigDexp(t->exp(), i) != 0) {
        pure = v == n;
        v = i;
      }
    if (v == n) {
      s.one = true;
      return s;
    }
    // Two powers of one variable count once: the normal set needs one per variable.
    if (pure && !seen[v]) {
      seen[v] = true;
      ++s.count;
    }
  }
  while (s.missing < n && seen[s.missing])
    ++s.missing;
  return s;
}

bool passes(const PowerScan& s) {
  return s.one || s.count == nvars();
}

/// Every entry asks this before the normal set, whose enumeration would never end otherwise.
void require_zero_dimensional(DList G) {
  const PowerScan s = scan_powers(G);
  if (!passes(s))
    Fatal("The basis is not zero-dimensional: no leading monomial is a power of x%u\n", s.missing);
}

// ---- the normal set and the matrix ----

DPoly sort_lex(DPoly p) {
  return trier_DMP__BigDexp__VGF(p, comp_lex_DMP__BigDexp__VGF);
}

/// base_irred := the normal set of G in increasing lexicographic order (1 first), every
/// coefficient a unit vector; answers its size.
int build_normal_set(DList G) {
  old_base = G;
  // The last call's normal set goes back first: repeated calls would take the pool otherwise.
  release_normal_set();
  keep_normal_set(sort_lex(irreductibles()));
  int d = 0;
  for (DPoly t = base_irred; t; t = t->next, ++d)
    t->coef = qov::vgf::make_one();
  return d;
}

/// The normal set as a table, for positions by binary search.
std::vector<DPoly> normal_table() {
  std::vector<DPoly> t;
  for (DPoly m = base_irred; m; m = m->next)
    t.push_back(m);
  return t;
}

/// The position of monomial m in the table, -1 when it is not there.
int position_of(const std::vector<DPoly>& table, const W* m) {
  const auto at = std::lower_bound(table.begin(), table.end(), m, [](DPoly a, const W* b) {
    return lex_greater_BigDexp(a->exp(), b) < 0;
  });
  return at != table.end() && eq_BigDexp((*at)->exp(), m) != 0
             ? static_cast<int>(at - table.begin())
             : -1;
}

/// x_v m with coefficient 1.
DPoly times_variable(const DPoly m, std::uint32_t v) {
  DPoly q = new_DMP__BigDexp__VGF();
  copy_BigDexp(q->exp(), m->exp());
  ranger_BigDexp(q->exp(), extraire_BigDexp(q->exp(), v) + 1, v);
  q->coef = qov::vgf::make_one();
  q->next = nullptr;
  return q;
}

/// The normal form of x_v m_j, increasing lexicographically; reducer is the first basis element
/// whose leading monomial divides the product. counted: one more real reduction.
DPoly product_normal_form(DPoly q, DPoly reducer, DList G, unsigned& counted) {
  DPoly nf = nullptr;
  if (eq_BigDexp(reducer->exp(), q->exp()) != 0) {
    // The product is the leading monomial: its normal form is -tail/lc.
    const VGF c = inv(reducer->coef);
    qov::vgf::neg(c, c);
    kill_all_DMP__BigDexp__VGF(q);
    nf = copy_scal_DMP__BigDexp__VGF(c, reducer->next);
  } else {
    VGF multiplier;
    nf = GC_normalForm__BigDexp__VGF_d(q, G, multiplier);
    ++counted;
  }
  return sort_lex(nf);
}

/// The matrix of multiplication by x_main on base_irred in the sparse FGLM's layout; the dense
/// rows' coefficients stay residue vectors until each prime reads its residue.
struct Matrix {
  int d = 0;
  int s = 0;    ///< row length
  int rows = 0; ///< max(n, 1 + dense rows): the output slots need n rows of d residues
  std::vector<int> sparse, nosp;
  /// Per dense row, the (column, coefficient) of the terms of its normal form.
  std::vector<int> row_start;
  std::vector<std::pair<int, const std::uint32_t*>> entries;
  std::vector<std::uint32_t> store;
  std::uint32_t* cfs = nullptr;
  std::vector<DPoly> forms; ///< the normal forms whose coefficients entries point at

  Matrix() = default;
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;
  Matrix(Matrix&&) = default;
  ~Matrix() {
    for (DPoly f : forms)
      kill_all_DMP__BigDexp__VGF(f);
  }

  void allocate() {
    store.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(s) + 4, 0);
    const auto address = reinterpret_cast<std::uintptr_t>(store.data());
    cfs = store.data() + (16 - address % 16) % 16 / 4;
  }
  /// The dense rows' residues modulo prime k; the rest of each row 0.
  void fill(std::uint32_t k) {
    std::fill(store.begin(), store.end(), 0u);
    for (std::size_t r = 0; r + 1 < row_start.size(); ++r) {
      std::uint32_t* row = cfs + r * static_cast<std::size_t>(s);
      for (int e = row_start[r]; e < row_start[r + 1]; ++e)
        row[entries[static_cast<std::size_t>(e)].first] =
            entries[static_cast<std::size_t>(e)].second[k];
    }
  }
};

/// Steps 5 to 8 of the change of ordering: the reducers, the rows and their normal forms.
Matrix build_matrix(DList G, int d, std::uint32_t main) {
  Matrix mx;
  mx.d = d;
  mx.s = qov::fglm::row_length(d);
  const std::vector<DPoly> table = normal_table();
  std::vector<DPoly> reducer(static_cast<std::size_t>(d), nullptr);
  int dense = 0;
  for (int j = 0; j < d; ++j) {
    DPoly q = times_variable(table[static_cast<std::size_t>(j)], main);
    reducer[static_cast<std::size_t>(j)] = reducible__BigDexp__VGF(q, G);
    dense += reducer[static_cast<std::size_t>(j)] != nullptr ? 1 : 0;
    kill_all_DMP__BigDexp__VGF(q);
  }
  mx.rows = std::max(static_cast<int>(nvars()), 1 + dense);
  Stderr("[%d/%d]", mx.rows, d);
  Stderr("Alloca maxi: %d = %dx%d\n", mx.rows * mx.s + 16, mx.rows, mx.s);
  mx.allocate();
  unsigned counted = 0;
  mx.row_start.push_back(0);
  for (int j = 0; j < d; ++j) {
    if (want_pipe2 != 0 && j % 256 == 0)
      Stderr("[%d]", j);
    DPoly q = times_variable(table[static_cast<std::size_t>(j)], main);
    const DPoly g = reducer[static_cast<std::size_t>(j)];
    if (g == nullptr) {
      const int k = position_of(table, q->exp());
      kill_all_DMP__BigDexp__VGF(q);
      // A product divisible by no leading monomial is standard: only a basis that is not
      // reduced can miss it, and the sparse FGLM would read outside its vector.
      if (k < 0)
        Fatal("Change of ordering: x%u*m%d is neither reducible nor standard\n", main, j);
      mx.sparse.insert(mx.sparse.end(), {j, k});
      continue;
    }
    // A zero normal form (x_main a zero divisor on m_j) is a row of zeros.
    DPoly nf = product_normal_form(q, g, G, counted);
    mx.forms.push_back(nf);
    mx.nosp.insert(mx.nosp.end(), {j, 0});
    DPoly t = nf;
    for (int i = 0; i < d && t; ++i)
      if (eq_BigDexp(t->exp(), table[static_cast<std::size_t>(i)]->exp()) != 0) {
        mx.entries.emplace_back(i, t->coef.v);
        t = t->next;
      }
    mx.row_start.push_back(static_cast<int>(mx.entries.size()));
  }
  mx.sparse.push_back(-1);
  mx.nosp.push_back(-1);
  Stderr("Nb of NF: %u\n", counted);
  return mx;
}

/// The variable names handed to the printed form: never null.
std::vector<char*> variable_names(std::vector<std::string>& keep) {
  qov::wz::forms::NameBuffer buf{};
  const std::uint32_t n = nvars();
  for (std::uint32_t i = 0; i < n; ++i)
    keep.emplace_back(qov::wz::forms::variable_name(Liste_variables_BigDexp, n, i, buf));
  std::vector<char*> names;
  for (std::string& s : keep)
    names.push_back(s.data());
  return names;
}

/// One prime's output slots and result degrees.
struct PrimeResult {
  std::vector<std::uint32_t> slots;
  std::vector<int> degrees;
};

/// The lexicographic polynomial lead + sum c_i x_main^i, c_i from slot `slot` of every prime;
/// a term is kept when some prime's residue is not zero.
LPoly assemble(LPoly lead, const std::vector<PrimeResult>& primes, int slot, int degree, int d,
               std::uint32_t main) {
  LPoly* link = &lead->next;
  for (int i = degree; i >= 0; --i) {
    const std::size_t at =
        static_cast<std::size_t>(slot) * static_cast<std::size_t>(d) + static_cast<std::size_t>(i);
    bool zero = true;
    for (const PrimeResult& r : primes)
      zero = zero && r.slots[at] == 0;
    if (zero)
      continue;
    VGF c;
    c.v = new_Implement_VGF();
    std::fill_n(c.v, size_of_vectors, 0u);
    for (std::size_t k = 0; k < primes.size(); ++k)
      c.v[k] = primes[k].slots[at];
    *link = Y(i, static_cast<int>(main), c);
    link = &(*link)->next;
  }
  *link = nullptr;
  return lead;
}

} // namespace

namespace qov::ordering {

Outcome last_outcome() {
  return outcome;
}
void set_rows_hook(RowsHook hook) {
  rows_hook = hook;
}
void forget_unit_state() {
  old_base = nullptr;
  base_irred = nullptr;
}
void refuse_interrupted_change() {
  if (want_interupt)
    Fatal("The change of ordering was stopped by an interrupt: its basis is not whole\n");
}

} // namespace qov::ordering

List_DMP__BigLexp__VGF compute_C_Mult_by_xi__BigDexp__VGF(List_DMP__BigDexp__VGF G, int main,
                                                          Boolean all_coordinates, Boolean store,
                                                          int bound) {
  Stderr("[chg]");
  outcome = {};
  // The count of primes never exceeds the residues the vectors hold.
  const int primes =
      std::min(want_set_vectorize < 0 ? 1 : want_set_vectorize, static_cast<int>(size_of_vectors));
  const float t0 = delay();
  G = hMonic_List_DMP__BigDexp__VGF(G);
  const std::uint32_t n = nvars();
  if (!G)
    return nullptr;
  const std::uint32_t m = main < 0 ? n - 1 : static_cast<std::uint32_t>(main);
  if (m >= n)
    Fatal("Change of ordering: no variable x%u among %u\n", m, n);
  if (all_coordinates != 0 && m != n - 1)
    Fatal("Change of ordering: the coordinates need the last variable as main variable\n");
  require_zero_dimensional(G);
  const int d = build_normal_set(G);
  Stderr("[stair]");
  if (d == 0)
    return cons_List_DMP__BigLexp__VGF(Coerce_from_VGF_DMP__BigLexp__VGF_d(qov::vgf::make_one()),
                                       nullptr);

  // Positions: the main variable's entry is the monomial 1; with the coordinates, every
  // standard variable's own position.
  std::vector<int> positions(n, -1);
  positions[n - 1] = 0;
  int j = 0;
  for (DPoly t = base_irred; t; t = t->next, ++j) {
    if (qov::wz::degree_BigDexp(t->exp()) != 1)
      continue;
    std::uint32_t v = 0;
    while (v < n && extraire_BigDexp(t->exp(), v) == 0)
      ++v;
    if (v == n)
      Fatal("ne trouve pas find_main_var\n");
    if (v != m && all_coordinates != 0)
      positions[v] = j;
  }
  Stderr("[%dx%d]", d, d);

  Matrix mx = build_matrix(G, d, m);
  std::vector<std::string> kept;
  std::vector<char*> names = variable_names(kept);
  std::vector<PrimeResult> results;
  for (int k = 0; k < primes; ++k) {
    mx.fill(static_cast<std::uint32_t>(k));
    if (rows_hook != nullptr)
      rows_hook(k, d, mx.sparse.data(), mx.nosp.data(), mx.cfs);
    Stderr("{%d}", k);
    std::fprintf(stderr, "Before w_fglm deg_minpol_estimate=%d\n", bound);
    // Reset before each prime: a run that gives up leaves the table as it was.
    std::vector<int> degrees(n, -1);
    w_fglm(d, mx.sparse.data(), mx.nosp.data(), static_cast<int>(n), positions.data(), mx.cfs, 1,
           degrees.data(), &VGF::_prime[k], k == 0 ? 1 : 0, store != 1 ? 1 : 0, names.data(),
           want_squarefreeform == 1 ? 1 : 0, all_coordinates == 0 ? 1 : 0, bound);
    if (store != 1)
      return nullptr;
    if (degrees[n - 1] < 0 || (k > 0 && degrees != results.front().degrees)) {
      Stderr("Change of ordering failed modulo %u (a bad prime, or no shape position)\n",
             VGF::_prime[k]);
      outcome = {true, k};
      return nullptr;
    }
    const int slots = 1 + static_cast<int>(std::count_if(positions.begin(), positions.end() - 1,
                                                         [](int p) { return p >= 0; }));
    // The minimal-polynomial-only slot holds its leading 1 too.
    results.push_back({std::vector<std::uint32_t>(mx.cfs, mx.cfs + slots * d + 1), degrees});
  }

  LList result = nullptr;
  if (!results.empty()) {
    const std::vector<int>& deg = results.front().degrees;
    int slot = 0;
    for (std::uint32_t v = 0; v + 1 < n; ++v) {
      if (positions[v] < 0)
        continue;
      if (deg[v] >= 0)
        result = cons_List_DMP__BigLexp__VGF(
            assemble(Y(1, static_cast<int>(v), qov::vgf::make_one()), results, slot, deg[v], d, m),
            result);
      ++slot;
    }
    result = cons_List_DMP__BigLexp__VGF(
        assemble(Y(deg[n - 1] + 1, static_cast<int>(m), qov::vgf::make_one()), results, slot,
                 deg[n - 1], d, m),
        result);
  }
  Stderr("\n");
  Stderr("Total chg time: %.2f sec\n", static_cast<double>(delay() - t0));
  return result;
}

List_DMP__BigLexp__VGF compute_C_Mult_by_xn__BigDexp__VGF(List_DMP__BigDexp__VGF G) {
  return compute_C_Mult_by_xi__BigDexp__VGF(G, static_cast<int>(nvars()) - 1, 0, 1, -1);
}

List_DMP__BigDexp__VGF staircase__BigDexp__VGF(List_DMP__BigDexp__VGF G) {
  G = hMonic_List_DMP__BigDexp__VGF(G);
  if (!G)
    return nullptr;
  require_zero_dimensional(G);
  old_base = G;
  DPoly s = trier_DMP__BigDexp__VGF(irreductibles(), comp_DMP__BigDexp__VGF);
  DList result = nullptr;
  while (s) {
    DPoly next = s->next;
    s->next = nullptr;
    s->coef = qov::vgf::make_one();
    result = cons_List_DMP__BigDexp__VGF(s, result);
    s = next;
  }
  return result;
}

void generate_Mult_by_xn__BigDexp__VGF(List_DMP__BigDexp__VGF G) {
  G = hMonic_List_DMP__BigDexp__VGF(G);
  if (!G)
    return;
  require_zero_dimensional(G);
  const int d = build_normal_set(G);
  const std::uint32_t last = nvars() - 1;
  Fortran << "#C stair: " << base_irred << "\n";
  const bool host = want_Olvex_output != 0;
  if (host) {
    const std::string script = std::string(get_WZHOME()) + "/tontl.txt";
    Fortran << "\nread(\"" << script.c_str() << "\"):\n";
    defOlvex_VGF("pr");
    Fortran << "\nA:="
            << "[";
  }
  const std::vector<DPoly> table = normal_table();
  for (int j = 0; j < d; ++j) {
    VGF multiplier;
    DPoly nf = sort_lex(GC_normalForm__BigDexp__VGF_d(
        times_variable(table[static_cast<std::size_t>(j)], last), G, multiplier));
    if (host)
      Fortran << (j > 0 ? "," : "") << "[";
    DPoly t = nf;
    for (int i = 0; i < d; ++i) {
      const bool present =
          t != nullptr && eq_BigDexp(t->exp(), table[static_cast<std::size_t>(i)]->exp()) != 0;
      if (host) {
        if (i > 0)
          Fortran << ",";
        if (present)
          (void)fortran_pseudo_rational(Fortran, t->coef, t->coef);
        else
          Fortran << "0";
      } else if (present) {
        Fortran << "  A[" << j + 1 << "," << i + 1 << "]:=";
        (void)fortran_pseudo_rational(Fortran, t->coef, t->coef);
        Fortran << ":\n";
      } else {
        Fortran << "  SET_ZERO(T[" << j + 1 << "][" << i + 1 << "]);\n";
      }
      if (present)
        t = t->next;
    }
    if (host)
      Fortran << "]\n";
    kill_all_DMP__BigDexp__VGF(nf);
  }
  if (host)
    Fortran << "]:\ntontl_matrix(A,pr,\"/tmp/a.mat\"):\n";
}

void set_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(unsigned n, unsigned b1, unsigned x) {
  set_DMP__BigLexp__VGF(n, b1, x);
}

void init_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF() {
  init_DMP__BigLexp__VGF();
  init_Objet_Bloc();
  init_List_Bloc();
}

int dimension0_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(List_DMP__BigDexp__VGF G) {
  return passes(scan_powers(G)) ? 1 : 0;
}

int is_dim0_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(List_DMP__BigDexp__VGF G) {
  int length = 0;
  for (DList c = G; c; c = c->next)
    ++length;
  Output("Calcul de la dimension du systeme a %d element(s)\n", length);
  const PowerScan s = scan_powers(G);
  if (s.one) {
    Output("Le systeme n'a pas de solution\n");
    return 1;
  }
  if (!passes(s)) {
    Output("Le systeme n'est pas de dimension 0\ncodim systeme = %u\n", nvars() - s.count);
    return 0;
  }
  Output("Le systeme est de dimension 0");
  old_base = G;
  DPoly set = irreductibles();
  Output(", il y a %u solution(s)\n", qov::fam::TermPool<I>::size(set));
  kill_all_DMP__BigDexp__VGF(set);
  return 1;
}

bool zero_dim_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(List_DMP__BigDexp__VGF G) {
  return passes(scan_powers(G));
}

#include "algorithms/degree_to_lex.inc"
