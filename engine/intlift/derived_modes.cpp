// The integer build's derived modes: the universal command of a pass, the RR form and the
// driver's table of compute codes.
#include "engine/intlift/derived_modes.h"

#include "call_qov.h"

#include "engine/base/glue.h"
#include "engine/core/bad_prime.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/f4.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/row_reduce.h"
#include "engine/core/symbolic.h"
#include "engine/core/trace_print.h"
#include "engine/core/wz_bridge.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <cstring>

namespace qov {
namespace {

using B = IntBuild;
using IntPoly = Dpol<B>;

/// Room of the command's scratch array of polynomial references.
constexpr std::uint32_t kScratch = 100000;
/// The degree estimate that says "none" to the change of ordering.
constexpr std::uint32_t kNoEstimate = 0xFFFFFFFFu;

[[nodiscard]] std::uint32_t pass_primes() {
  return static_cast<std::uint32_t>(std::max(dom_state<B>.vectorize, 1));
}
[[nodiscard]] std::uint32_t nvars() {
  return expos_layout<B>.nb_of_affine_variables;
}
[[nodiscard]] bool pipe2() {
  return g_log_streams<B>.want_pipe2 != 0;
}

/// Inverse of a leading residue modulo prime k of the pass; 0 there is a bad prime.
[[nodiscard]] std::uint32_t lead_inverse(std::uint32_t c, std::uint32_t k) {
  const std::uint32_t p = dom_memory<B>.Primes[k];
  if (c == 0)
    bad_prime<B>(p, "non inversible pour p=%lu!\n", static_cast<unsigned long>(p));
  return c == 1 ? 1 : inv_Dom<B>(c, p);
}

/// Slot of the single variable of a monomial of degree 1 in the variables, or -1.
[[nodiscard]] std::int32_t single_variable(const Expos<B>* e) {
  std::int32_t v = -1;
  for (std::uint32_t k = 0, n = nvars(); k < n; ++k) {
    const std::uint32_t x = extraire_Expos<B>(e->words(), k);
    if (x == 0)
      continue;
    if (x != 1 || v >= 0)
      return -1;
    v = static_cast<std::int32_t>(k);
  }
  return v;
}

/// True when every term of f is a power of the last variable.
[[nodiscard]] bool is_univariate(const IntPoly* f) {
  const std::uint32_t last = nvars() - 1;
  for (std::uint32_t t = 0; t < f->nb; ++t)
    for (std::uint32_t k = 0; k < last; ++k)
      if (extraire_Expos<B>(f->monomials[t]->words(), k) != 0)
        return false;
  return true;
}

/// Position of the first univariate result, or -1.
[[nodiscard]] std::int64_t find_univariate(IntPoly* const* results, std::uint32_t h) {
  for (std::uint32_t i = 0; i < h; ++i)
    if (results[i] != nullptr && results[i]->nb > 0 && is_univariate(results[i]))
      return i;
  return -1;
}

/// The univariate f read modulo each prime: d its degree, A the K monic arrays c[0..d-1] of
/// x^d + c[d-1] x^(d-1) + ... + c[0] (prime k at k*d), in the current zone.
struct MonicUnivariate {
  std::uint32_t d = 0;
  std::uint32_t* A = nullptr;
};

MonicUnivariate read_univariate(const IntPoly* f, std::uint32_t K) {
  const std::uint32_t last = nvars() - 1;
  MonicUnivariate u;
  for (std::uint32_t t = 0; t < f->nb; ++t)
    u.d = std::max(u.d, extraire_Expos<B>(f->monomials[t]->words(), last));
  if (u.d == 0)
    return u;
  u.A = zone_new_array<B, std::uint32_t>(std::uint64_t{K} * u.d);
  std::fill_n(u.A, std::uint64_t{K} * u.d, 0u);
  for (std::uint32_t k = 0; k < K; ++k) {
    const std::uint32_t p = dom_memory<B>.Primes[k];
    std::uint32_t top = 0;
    for (std::uint32_t t = 0; t < f->nb; ++t)
      if (extraire_Expos<B>(f->monomials[t]->words(), last) == u.d)
        top = f->coefs()[k][t];
    const std::uint64_t inv = lead_inverse(top, k);
    for (std::uint32_t t = 0; t < f->nb; ++t) {
      const std::uint32_t e = extraire_Expos<B>(f->monomials[t]->words(), last);
      if (e < u.d)
        u.A[std::uint64_t{k} * u.d + e] = static_cast<std::uint32_t>(f->coefs()[k][t] * inv % p);
    }
  }
  return u;
}

/// The d monomials x_n^0 .. x_n^(d-1), new records shared by the polynomials built from them.
Expos<B>** powers_of_last(std::uint32_t d) {
  auto** powers = zone_new_array<B, Expos<B>*>(std::max<std::uint32_t>(d, 1));
  for (std::uint32_t e = 0; e < d; ++e) {
    ExpoWord* w = zero_Expos<B>();
    ranger_Expos<B>(w, e, nvars() - 1);
    powers[e] = expos_of<B>(w);
  }
  return powers;
}

/// A new polynomial lead + sum of tails[k*d + e] x_n^e, e from d-1 down: a term is present when
/// its coefficient is non-zero modulo some prime (0 stored at the others).  lead_residues[k] is
/// the leading coefficient modulo prime k.
IntPoly* shape_polynomial(Expos<B>* lead, const std::uint32_t* lead_residues,
                          const std::uint32_t* tails, std::uint32_t d, Expos<B>* const* powers,
                          std::uint32_t K) {
  std::uint32_t terms = 1;
  for (std::uint32_t e = 0; e < d; ++e) {
    bool present = false;
    for (std::uint32_t k = 0; k < K && !present; ++k)
      present = tails[std::uint64_t{k} * d + e] != 0;
    terms += present ? 1 : 0;
  }
  IntPoly* g = new_dpol<B>(terms, K);
  g->monomials[0] = lead;
  for (std::uint32_t k = 0; k < K; ++k)
    g->coefs()[k][0] = lead_residues[k];
  std::uint32_t t = 1;
  for (std::uint32_t e = d; e-- > 0;) {
    bool present = false;
    for (std::uint32_t k = 0; k < K && !present; ++k)
      present = tails[std::uint64_t{k} * d + e] != 0;
    if (!present)
      continue;
    g->monomials[t] = powers[e];
    for (std::uint32_t k = 0; k < K; ++k)
      g->coefs()[k][t] = tails[std::uint64_t{k} * d + e];
    ++t;
  }
  return g;
}

/// The tail t(x_n) of g = c x_k + t(x_n) modulo prime k into t[0..d-1], scaled by scale; a tail
/// term that is not a power of x_n below d is "Pas une base reduite\n".
void read_tail(const IntPoly* g, std::uint32_t k, std::uint32_t d, std::uint64_t scale,
               std::uint32_t* t) {
  const std::uint32_t last = nvars() - 1;
  const std::uint32_t p = dom_memory<B>.Primes[k];
  std::fill_n(t, d, 0u);
  for (std::uint32_t j = 1; j < g->nb; ++j) {
    const ExpoWord* w = g->monomials[j]->words();
    const std::uint32_t e = extraire_Expos<B>(w, last);
    bool power = e < d;
    for (std::uint32_t v = 0; v < last && power; ++v)
      power = extraire_Expos<B>(w, v) == 0;
    if (!power || t[e] != 0)
      fatal<B>("Pas une base reduite\n");
    t[e] = static_cast<std::uint32_t>(g->coefs()[k][j] * scale % p);
  }
}

/// The change of ordering gives no polynomial for a variable that leads a linear element of the
/// degree basis (it is not standard).  Its polynomial x_k + T(x_n) comes from that element and
/// the polynomials of the standard variables in it: x_k + sum a_j x_j + a x_n + c gives
/// T = c + a x_n - sum a_j t_j for x_j + t_j(x_n).  Answers the new count; the results are
/// reordered as the change of ordering gives them: f, then the variables from the last down.
std::uint32_t complete_coordinates(IntPoly* const* basis, std::uint32_t m, IntPoly** results,
                                   std::uint32_t h) {
  const std::uint32_t n = nvars();
  const std::int64_t r = find_univariate(results, h);
  if (n < 2 || r < 0)
    return h;
  const std::uint32_t K = pass_primes();
  const MonicUnivariate f = read_univariate(results[r], K);
  if (f.d == 0) // the unit ideal
    return h;
  const std::uint32_t d = f.d, last = n - 1;
  auto** by_var = zone_new_array<B, IntPoly*>(n);
  std::fill_n(by_var, n, nullptr);
  std::uint32_t others = 0;
  auto** rest = zone_new_array<B, IntPoly*>(std::max<std::uint32_t>(h, 1));
  for (std::uint32_t i = 0; i < h; ++i) {
    if (i == r)
      continue;
    const std::int32_t v = results[i]->nb > 0 ? single_variable(results[i]->monomials[0]) : -1;
    if (v >= 0 && static_cast<std::uint32_t>(v) < last && by_var[v] == nullptr)
      by_var[v] = results[i];
    else
      rest[others++] = results[i];
  }
  Expos<B>** powers = nullptr;
  const std::uint32_t width = std::max<std::uint32_t>(d, 2);
  auto* T = zone_new_array<B, std::uint32_t>(std::uint64_t{K} * width);
  auto* tail = zone_new_array<B, std::uint32_t>(d);
  auto* ones = zone_new_array<B, std::uint32_t>(K);
  std::fill_n(ones, K, 1u);
  for (std::uint32_t i = 0; i < m; ++i) {
    const IntPoly* b = basis[i];
    const std::int32_t v = b->nb > 0 ? single_variable(b->monomials[0]) : -1;
    if (v < 0 || static_cast<std::uint32_t>(v) >= last || by_var[v] != nullptr)
      continue;
    std::fill_n(T, std::uint64_t{K} * width, 0u);
    for (std::uint32_t k = 0; k < K; ++k) {
      const std::uint32_t p = dom_memory<B>.Primes[k];
      const std::uint64_t inv = lead_inverse(b->coefs()[k][0], k);
      std::uint32_t* Tk = T + std::uint64_t{k} * width;
      for (std::uint32_t t = 1; t < b->nb; ++t) {
        const std::uint64_t a = b->coefs()[k][t] * inv % p;
        if (a == 0)
          continue;
        std::int32_t j = -1;
        bool constant = true;
        for (std::uint32_t s = 0; s < n; ++s)
          constant = constant && extraire_Expos<B>(b->monomials[t]->words(), s) == 0;
        if (!constant && (j = single_variable(b->monomials[t])) < 0)
          fatal<B>("Pas une base reduite\n"); // a linear leading term with a tail of degree 2
        if (constant || static_cast<std::uint32_t>(j) == last) {
          std::uint32_t& c = Tk[constant ? 0 : 1];
          c = static_cast<std::uint32_t>((c + a) % p);
          continue;
        }
        const IntPoly* g = by_var[j];
        if (g == nullptr)
          fatal<B>("Change of ordering: no polynomial for x%d\n", j + 1);
        read_tail(g, k, d, lead_inverse(g->coefs()[k][0], k), tail);
        for (std::uint32_t e = 0; e < d; ++e)
          Tk[e] = static_cast<std::uint32_t>((Tk[e] + (p - a) * tail[e]) % p);
      }
      if (d == 1) { // x_n = -A[0] modulo f
        const std::uint64_t x = Tk[1];
        Tk[0] = static_cast<std::uint32_t>((Tk[0] + (p - f.A[k]) * x) % p);
        Tk[1] = 0;
      }
      if (width != d) // the tails are read at stride d
        std::memmove(T + std::uint64_t{k} * d, Tk, d * sizeof(std::uint32_t));
    }
    if (powers == nullptr)
      powers = powers_of_last(d);
    ExpoWord* x = zero_Expos<B>();
    ranger_Expos<B>(x, 1, static_cast<Slot>(v));
    by_var[v] = shape_polynomial(expos_of<B>(x), ones, T, d, powers, K);
  }
  IntPoly* univariate = results[r];
  std::uint32_t count = 0;
  results[count++] = univariate;
  for (std::uint32_t v = last; v-- > 0;)
    if (by_var[v] != nullptr)
      results[count++] = by_var[v];
  for (std::uint32_t i = 0; i < others; ++i)
    results[count++] = rest[i];
  return count;
}

/// f in the current zone: the same head, residues and monomial references, under f's id.
IntPoly* copy_here(const IntPoly* f, std::uint32_t K) {
  const std::uint32_t ids = g_poly_counter<B>;
  IntPoly* g = new_dpol<B>(f->nb, K);
  g_poly_counter<B> = ids;
  g->id = f->id;
  g->new_flag = f->new_flag;
  g->row_flag = f->row_flag;
  g->input_flag = f->input_flag;
  for (std::uint32_t k = 0; k < K && f->nb > 0; ++k)
    std::copy_n(f->coefs()[k], f->nb, g->coefs()[k]);
  std::copy_n(f->monomials, f->nb, g->monomials);
  return g;
}

/// The command's zones, switches and layout.  Entering swaps zones 1 and 2 (the zone-1 mark saved
/// before, the new current zone's after); finish() takes the results over and puts the zones
/// back; an error unwinding through it puts back the zones and every switch as they were.
class UniversalScope {
public:
  UniversalScope()
      : primes_(dom_state<B>.vectorize), raw_(g_print<B>.Qov_want_raw_output),
        lift_(g_interface<B>.want_lift), step_(g_step<B>), percent_(Qov_int_want_state_percent),
        derived_(g_derived), layout_(expos_layout<B>) {
    save_gc_state<B>(zone1_);
    swap_zone<B>();
    save_gc_state<B>(current_);
  }
  UniversalScope(const UniversalScope&) = delete;
  UniversalScope& operator=(const UniversalScope&) = delete;
  ~UniversalScope() {
    if (finished_)
      return;
    release();
    g_print<B>.Qov_want_raw_output = raw_;
    g_interface<B>.want_lift = lift_;
    g_step<B> = step_;
    Qov_int_want_state_percent = percent_;
    g_derived = derived_;
  }

  /// Step 6: the h results copied out of the command's memory (first into Z3, whose pass memory
  /// lives until the driver lifts, then after the cuts into the current zone), the zones and the
  /// caller's layout put back, the pass's primes, raw output and lifting on.
  void finish(IntPoly** results, std::uint32_t h) {
    const auto K = static_cast<std::uint32_t>(std::max(primes_, 1));
    in_zone3<B>([&] {
      for (std::uint32_t i = 0; i < h; ++i)
        results[i] = copy_here(results[i], K);
    });
    release();
    for (std::uint32_t i = 0; i < h; ++i)
      results[i] = copy_here(results[i], K);
    finished_ = true;
    dom_state<B>.vectorize = primes_;
    g_print<B>.Qov_want_raw_output = 1;
    g_interface<B>.want_lift = 1;
  }

private:
  void release() {
    if (released_)
      return;
    released_ = true;
    restore_gc_state<B>(current_);
    swap_zone<B>();
    restore_gc_state<B>(zone1_);
    expos_layout<B> = layout_;
    dom_state<B>.vectorize = primes_;
  }

  std::int32_t primes_;
  std::int32_t raw_;
  std::int32_t lift_;
  StepSwitches<B> step_;
  int percent_;
  DerivedSwitches derived_;
  ExposLayout layout_;
  Mark zone1_, current_;
  bool released_ = false;
  bool finished_ = false;
};

/// One block of variables and the layout for all of them again.
void one_block() {
  expos_layout<B>.var_second_block = 0;
  set_Expos<B>(nvars());
}

/// The basis of the m polynomials into out (the time added to *time); answers its size.
std::uint32_t basis_of(IntPoly** polys, std::uint32_t m, IntPoly** out, double* time) {
  double t = 0;
  const std::uint32_t count = gbasis<B>(polys, m, out, &t);
  if (time != nullptr)
    *time += t;
  return count;
}

/// The change-of-ordering branch (radical strategy 1 on, or no extra polynomials while the basis
/// is computed and want_add_equations is off).
std::uint32_t change_of_ordering(IntPoly** basis, std::uint32_t m, IntPoly** results,
                                 IntPoly** extra, std::uint32_t n_extra, double* time, int sqfr,
                                 int minpoly_only) {
  const bool strategy1 = g_derived.want_radical_strateg1 != 0;
  Qov_int_want_state_percent = 0;
  Qov_int_Stderr("Compute RR with %d pols ...\n", static_cast<int>(m));
  double step = 0;
  std::uint32_t h =
      fast_chg_order(basis, m, results, &step, sqfr, strategy1 ? 1 : minpoly_only, kNoEstimate);
  if (pipe2())
    Qov_int_Stderr("#C Second step time %.2f sec\n", step);
  IntPoly* const* degree_basis = basis;
  std::uint32_t degree_count = m;
  if (strategy1) {
    Qov_int_Stderr("Compute NF minpoly\n");
    if (n_extra > 0)
      Qov_int_Stderr("Localilisation by %d polynomes\n", static_cast<int>(n_extra));
    if (h == 0)
      fatal<B>("Cannot find the univariate polynomial !\n");
    IntPoly* pair[2];
    (void)lib_normalForm(results, 1, basis, m, extra, n_extra, true, pair);
    basis[m] = pair[1];
    basis[m + 1] = pair[0];
    if (pair[1]->nb != 0) {
      Qov_int_Stderr("Reduction a done <>0\n");
      ++m;
    } else {
      Qov_int_Stderr("ne rajoute pas de polynome\n");
    }
    for (std::uint32_t i = 0; i < m; ++i)
      (void)homogenise_input<B>(basis[i]);
    Qov_int_Stderr("Recompute DRL avec %d pols ...\n", static_cast<int>(m));
    g_derived.want_Lexico = 0;
    g_step<B>.want_mingbasis_strong = 1;
    one_block();
    g_derived.want_rr = 0;
    IntPoly** again = zone_new_array<B, IntPoly*>(kScratch);
    const std::uint32_t m2 = basis_of(basis, m, again, time);
    if (stop_flag<B>() != 0)
      return 0; // interrupted: the driver answers no result
    Qov_int_Stderr("Recompute RR with %d pols ... <2>\n", static_cast<int>(m2));
    h = fast_chg_order(again, m2, results, &step, 1, 0, kNoEstimate);
    degree_basis = again;
    degree_count = m2;
  }
  if (strategy1 || minpoly_only == 0)
    h = complete_coordinates(degree_basis, degree_count, results, h);
  Qov_int_Stderr("#C a faire: %d\n", static_cast<int>(h));
  if (minpoly_only == 0) {
    Qov_int_Stderr("#C avant rr\n");
    apply_rr(results, h);
    Qov_int_Stderr("#C apres rr\n");
  }
  if (pipe2())
    Qov_int_Stderr("#C Third step time (total) %.2f sec\n", cpu_seconds());
  return h;
}

/// The normal-form branch (codes 6 and 7).
std::uint32_t normal_forms(IntPoly** basis, std::uint32_t m, IntPoly** results, IntPoly** extra,
                           std::uint32_t n_extra, double* time) {
  const double start = cpu_seconds();
  if (g_derived.want_add_equations == 0) {
    const std::uint32_t h = normalForm(extra, n_extra, basis, m, results);
    if (pipe2())
      Qov_int_Stderr("#C Second step time %.2f sec\n", cpu_seconds() - start);
    return h;
  }
  // The multipliers are constants: only the normal forms join the system.
  auto** pairs = zone_new_array<B, IntPoly*>(2 * std::uint64_t{n_extra} + 1);
  (void)normalForm(extra, n_extra, basis, m, pairs);
  for (std::uint32_t k = 0; k < n_extra; ++k)
    basis[m + k] = pairs[2 * k + 1];
  if (pipe2())
    Qov_int_Stderr("#C Second step time %.2f sec\n", cpu_seconds() - start);
  Qov_int_Stderr("Add:");
  for (std::uint32_t i = 0; i < m; ++i)
    (void)homogenise_input<B>(basis[i]);
  for (std::uint32_t k = 0; k < n_extra; ++k)
    Qov_int_Stderr(" %d", static_cast<int>(homogenise_input<B>(basis[m + k])));
  Qov_int_Stderr("\n");
  g_step<B>.want_automatique = 1;
  g_step<B>.nb_of_renormed = 0;
  double t = 0;
  const std::uint32_t h = basis_of(basis, m + n_extra, results, &t);
  if (time != nullptr)
    *time += t;
  if (pipe2())
    Qov_int_Stderr("#C Second 3rt time %.2f sec\n", t);
  return h;
}

} // namespace

std::uint32_t gbasis_universal_cmd(IntPoly** system, std::uint32_t n, IntPoly** results,
                                   IntPoly** extra, std::uint32_t n_extra, double* time, int sqfr,
                                   int minpoly_only, int compute_basis) {
  if (n > kScratch || n_extra > kScratch)
    fatal<B>("gbasis_universal_cmd: %u polynomials and %u extra ones\n", n, n_extra);
  UniversalScope scope;
  // Room for the basis and what the branches add after it.
  auto** basis = zone_new_array<B, IntPoly*>(std::uint64_t{kScratch} + n_extra + 2);
  g_print<B>.Qov_want_raw_output = 1;
  g_interface<B>.want_lift = 0;
  StepSwitches<B>& sw = g_step<B>;
  sw.want_automatique = 0;
  sw.nb_of_renormed = 0;
  Qov_int_want_state_percent = 1;
  g_derived.want_Lexico = 0;
  sw.want_mingbasis_strong = 1;
  one_block();
  g_derived.want_rr = 0;
  // The system's terms may be ordered under the caller's first block, or lexicographically (the
  // staged results of an earlier derived mode): the F4 loop needs them in this order.
  for (std::uint32_t i = 0; i < n; ++i)
    if (system[i] != nullptr)
      sort_terms_comp5<B>(system[i]->monomials, system[i]->coefs(), pass_primes(), system[i]->nb);

  std::uint32_t m = n;
  if (compute_basis != 0)
    m = basis_of(system, n, basis, time);
  else
    std::copy_n(system, n, basis);
  sw.want_automatique = 0;
  sw.nb_of_renormed = 0;

  std::uint32_t h = 0;
  const bool nf_branch = g_derived.want_radical_strateg1 == 0 &&
                         (n_extra > 0 || g_derived.want_add_equations != 0 || compute_basis == 0);
  if (stop_flag<B>() != 0)
    h = 0; // interrupted: the driver answers no result
  else if (nf_branch)
    h = normal_forms(basis, m, results, extra, n_extra, time);
  else
    h = change_of_ordering(basis, m, results, extra, n_extra, time, sqfr, minpoly_only);
  scope.finish(results, h);
  return h;
}

void apply_rr(IntPoly** results, std::uint32_t h) {
  const double start = cpu_seconds();
  const std::int64_t r = find_univariate(results, h);
  if (r < 0)
    fatal<B>("Cannot find the univariate polynomial !\n");
  const std::uint32_t K = pass_primes();
  const MonicUnivariate f = read_univariate(results[r], K);
  const std::uint32_t d = f.d;
  if (d == 0) // the unit ideal {1}
    return;
  // The derivative made monic, f'/d, per prime.
  auto* m = zone_new_array<B, std::uint32_t>(std::uint64_t{K} * d);
  for (std::uint32_t k = 0; k < K; ++k) {
    const std::uint32_t p = dom_memory<B>.Primes[k];
    const std::uint64_t inv_d = inv_Dom<B>(d % p, p);
    std::uint32_t* mk = m + std::uint64_t{k} * d;
    for (std::uint32_t j = 0; j + 1 < d; ++j)
      mk[j] = static_cast<std::uint32_t>(std::uint64_t{j + 1} * f.A[std::uint64_t{k} * d + j + 1] %
                                         p * inv_d % p);
    mk[d - 1] = 1;
  }
  auto* t = zone_new_array<B, std::uint32_t>(d);
  auto* N = zone_new_array<B, std::uint32_t>(std::uint64_t{K} * d);
  auto* lead = zone_new_array<B, std::uint32_t>(K);
  Expos<B>** powers = nullptr;
  for (std::uint32_t i = 0; i < h; ++i) {
    IntPoly* g = results[i];
    if (i == r || g == nullptr || g->nb == 0)
      continue;
    for (std::uint32_t k = 0; k < K; ++k) {
      read_tail(g, k, d, 1, t);
      Qov_int_Pprime(static_cast<int>(k), f.A + std::uint64_t{k} * d, t, m + std::uint64_t{k} * d,
                     N + std::uint64_t{k} * d, static_cast<int>(d));
      lead[k] = g->coefs()[k][0];
    }
    if (powers == nullptr)
      powers = powers_of_last(d);
    IntPoly* rr = shape_polynomial(g->monomials[0], lead, N, d, powers, K);
    rr->id = g->id;
    results[i] = rr;
  }
  if (pipe2())
    Qov_int_Stderr("Time RR: %.2f sec\n", cpu_seconds() - start);
}

std::uint32_t derived_mode(std::int32_t code, std::uint32_t nb, IntPoly** inputs, std::uint32_t n,
                           IntPoly** results, double* time) {
  DerivedSwitches& d = g_derived;
  d.want_radical_strateg1 =
      code == QOV_COMPUTE_RADICAL_STRATEG1 || code == QOV_COMPUTE_RADICAL_STRATEG2 ? 1 : 0;
  d.want_add_equations = code == QOV_COMPUTE_GBASIS_NF_RECOMPUTE ? 1 : 0;
  switch (code) {
  case QOV_COMPUTE_RRFORM:
    return gbasis_universal_cmd(inputs, n, results, nullptr, 0, time, 0, 0, 1);
  case QOV_COMPUTE_RRFORM_SQFR:
    return gbasis_universal_cmd(inputs, n, results, nullptr, 0, time, 1, 0, 1);
  case QOV_COMPUTE_MINPOLY:
    return gbasis_universal_cmd(inputs, n, results, nullptr, 0, time, 0, 1, 1);
  case QOV_COMPUTE_MINPOLY_SQFR:
    return gbasis_universal_cmd(inputs, n, results, nullptr, 0, time, 1, 1, 1);
  case QOV_COMPUTE_GBASIS_NF:
    return gbasis_universal_cmd(inputs + nb, n - nb, results, inputs, nb, time, 1, 1, 0);
  case QOV_COMPUTE_GBASIS_NF_RECOMPUTE:
    return gbasis_universal_cmd(inputs + nb, n - nb, results, inputs, nb, time, 1, 1, 1);
  case QOV_COMPUTE_RADICAL_STRATEG1:
    return gbasis_universal_cmd(inputs, n, results, nullptr, 0, time, 1, 1, 1);
  case QOV_COMPUTE_RADICAL_STRATEG2:
    Qov_int_Stderr("call gbasis_universal_cmd\n");
    return gbasis_universal_cmd(inputs, n - nb, results, inputs + (n - nb), nb, time, 1, 0, 1);
  default:
    fatal<B>("Qov_int_groebner: unknown compute code %d\n", code);
  }
}

} // namespace qov
