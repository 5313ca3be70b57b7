// The multi-modular driver of the integer build and its fixed name.
#include "engine/intlift/int_driver.h"

#include "call_qov.h"

#include "engine/base/glue.h"
#include "engine/core/bad_prime.h"
#include "engine/core/default_primes.h"
#include "engine/core/dom.h"
#include "engine/core/driver_common.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/f4.h"
#include "engine/core/hash_table.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/pools.h"
#include "engine/core/record_hooks.h"
#include "engine/core/reduction_trace.h"
#include "engine/core/row_reduce.h"
#include "engine/core/switch_scope.h"
#include "engine/core/symbolic.h"
#include "engine/core/trace_print.h"
#include "engine/core/zones.h"
#include "engine/intlift/derived_modes.h"
#include "engine/intlift/lift.h"
#include "engine/intlift/outside_primes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace qov {
namespace {

using B = IntBuild;

[[nodiscard]] double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[nodiscard]] bool interrupted() {
  return stop_flag<B>() != 0;
}

/// Input f modulo the nprimes primes of the pass, in the current zone: the same head, a fresh
/// copy of every monomial from the pool, one residue array per prime.
IntDpol* convert_input(const DpolInt* f, const std::uint32_t* primes, std::uint32_t nprimes) {
  IntDpol* d = new_dpol<B>(f->nb, nprimes);
  d->id = f->id;
  d->new_flag = f->new_flag;
  d->row_flag = f->row_flag;
  d->input_flag = f->input_flag;
  const std::uint32_t bytes = expos_layout<B>.sz_Expos;
  for (std::uint32_t t = 0; t < f->nb; ++t) {
    auto* rec = static_cast<Expos<B>*>(pool_take<B>(PoolKind::Expos));
    std::memcpy(rec, f->monomials[t], bytes);
    d->monomials[t] = rec;
  }
  for (std::uint32_t k = 0; k < nprimes; ++k) {
    B::Dom* r = d->coefs()[k];
    for (std::uint32_t t = 0; t < f->nb; ++t)
      r[t] = int_to_dom(f->coefs()[t], primes[k]);
  }
  // The staged results of a lexicographic mode keep that order: the F4 loop needs the engine's.
  for (std::uint32_t t = 1; t < d->nb; ++t)
    if (comp5_Expos<B>(d->monomials[t - 1]->words(), d->monomials[t]->words()) <= 0) {
      sort_terms_comp5<B>(d->monomials, d->coefs(), nprimes, d->nb);
      break;
    }
  return d;
}

/// Index of the first term where f's monomials differ from the stored result's, or -1.
[[nodiscard]] std::int64_t first_other_monomial(const DpolInt* stored, const IntDpol* f) {
  const std::size_t bytes = expos_words<B>() * sizeof(ExpoWord);
  for (std::uint32_t t = 0; t < f->nb; ++t)
    if (std::memcmp(stored->monomials[t]->words(), f->monomials[t]->words(), bytes) != 0)
      return t;
  return -1;
}

/// The switches one pass sets; those that the call leaves as the last pass set them.  The pass's
/// SwitchScope (IntDriver::pass) puts back the others.
void set_pass_switches(bool first, std::int32_t strong) {
  g_print<B>.Qov_want_raw_output = 1;
  StepSwitches<B>& sw = g_step<B>;
  sw.want_mingbasis_strong = strong;
  sw.nb_of_renormed = 0;
  sw.want_automatique = 0;
  // The first pass writes the reduction trace and shows its progress; later ones replay it.
  simul_write = first ? 1 : 0;
  g_log_streams<B>.want_pipe2 = first ? 1 : 0;
  Qov_int_want_very_quiet = first ? 0 : 1;
  Qov_int_want_state_percent = first ? 1 : 0;
}

/// A disagreement of a pass with the first one: the message the discarded pass writes.
struct Disagreement {
  bool found = false;
  char text[192] = {};
  std::uint32_t prime = 0; ///< the prime a bad-prime message names (0: none)
  bool replace = false;    ///< that prime, drawn by the pass, gives way to a fresh draw
  bool no_shape = false;   ///< the change of ordering found no shape basis modulo prime 0
};

/// The coefficient by which the F4 loop makes f monic: its comp5-largest term's (the first one
/// unless a lexicographic mode staged it); null for the zero polynomial.
[[nodiscard]] const INT* leading_coefficient(const DpolInt* f) {
  if (f->nb == 0)
    return nullptr;
  std::uint32_t lead = 0;
  for (std::uint32_t t = 1; t < f->nb; ++t)
    if (comp5_Expos<B>(f->monomials[t]->words(), f->monomials[lead]->words()) > 0)
      lead = t;
  return &f->coefs()[lead];
}

/// State of one call.
class IntDriver {
public:
  IntDriver(DpolInt** inputs, std::uint32_t n, DpolInt** results, std::int32_t strong,
            std::int32_t pass_block, const sQOV_Comp_Desc& options)
      : inputs_(inputs), n_(n), results_(results), strong_(strong), pass_block_(pass_block),
        options_(options) {}

  /// Runs the passes from the given first step, then the final restriction; answers the
  /// number of results.
  std::uint32_t run(std::uint32_t step, std::int32_t final_restriction, double* time);

private:
  void set_up();
  /// One attempt at pass k with step primes; false when it was discarded.  replace: 0 for a
  /// new batch, else a drawn prime of the last attempt's batch (or its check prime) found bad,
  /// which gives way to a fresh draw in the same batch.  However it ends (the host ending the
  /// call inside it included), it leaves the offset past its batch and the batch's primes without
  /// the check prime.
  bool pass(std::uint32_t step, std::uint32_t replace, Disagreement& why);
  /// The step primes of the pass with the lifting set-up over them, then the pass's check prime
  /// after them: from the table at the current offset (a first pass's smallest one replaced by
  /// first_prime_, drawn outside it), or, once a batch was spoiled, all drawn outside the table;
  /// or, when replace is not 0, the last attempt's primes with that one drawn again.
  void take_primes(std::uint32_t step, bool first, std::uint32_t replace);
  /// A prime outside the table, none of avoid's, none found bad in this call, none combined
  /// into the waiting results, and dividing no input's leading coefficient (modulo such a prime
  /// the F4 loop cannot make that input monic).
  [[nodiscard]] std::uint32_t draw_unused_prime(std::span<const std::uint32_t> avoid) const;
  /// Converts the inputs modulo the primes of the pass and its check prime and runs the compute
  /// code into per_prime_; false when a prime behaved unlike the first (why holds the message).
  bool compute_modulo(std::uint32_t step, std::uint32_t& got, Disagreement& why);
  /// After primpart or primpart_upgrade lifted r from f (lcm: the lcm of its denominators, m:
  /// the modulus of its values): when r disagrees with f modulo the check prime, r takes back its
  /// values and is not lifted.
  void check_lift(DpolInt* r, const IntDpol* f, const INT& lcm, const INT& m);
  [[nodiscard]] Disagreement compare_with_first(std::uint32_t got) const;
  void lift_first(std::uint32_t got);
  void lift_later();
  /// Code 6: result i is a normal form, whose lcm of denominators becomes the multiplier before it.
  [[nodiscard]] bool marks_multiplier(std::uint32_t i) const {
    return options_._compute == QOV_COMPUTE_GBASIS_NF && i % 2 == 1;
  }
  /// Slides r's coefficients (and lcm, when given) into place after a lifting step's cut; the lcm
  /// becomes the coefficient of the multiplier results_[i - 1], written when shown is set.
  void slide_lifted(DpolInt* r, INT* lcm, std::uint32_t i, bool shown);
  void release_pass_zones(const Mark& m3);
  void swap_work_zones();

  DpolInt** inputs_;
  std::uint32_t n_;
  DpolInt** results_;
  std::int32_t strong_;
  std::int32_t pass_block_;
  const sQOV_Comp_Desc& options_;

  IntDpol** per_prime_ = nullptr; ///< the per-prime results of the current pass
  const INT** leads_ = nullptr;   ///< per input, leading_coefficient
  /// The drawn primes found bad in this call (each gave way to a fresh draw); never drawn again.
  std::vector<std::uint32_t> dropped_;
  std::uint32_t replaced_in_pass_ = 0; ///< drawn primes the current pass replaced so far
  std::uint32_t id_start_ = 0;
  /// The first pass's prime 0, drawn outside the table: its trace is learned modulo it.
  std::uint32_t first_prime_ = 0;
  /// A pass was thrown away: from then on every batch is drawn outside the table, where an input
  /// cannot have aimed (one built against the table would spoil batch after batch there).
  bool spoiled_ = false;
  /// The pass's check prime, drawn outside the table: computed after the batch's primes (index
  /// step_), never lifted; every lift of the pass must agree with it.
  std::uint32_t check_prime_ = 0;
  std::uint32_t step_ = 0;     ///< primes of the pass that are lifted
  std::uint32_t rejected_ = 0; ///< lifts of the pass the check prime refused
  Mark m1_, m2_;
  INT macc_ = {}; ///< product of the primes combined into the waiting results (in Z3)
  bool first_done_ = false;
  std::uint32_t count_ = 0;  ///< results of the first pass
  std::uint32_t lifted_ = 0; ///< results lifted so far
  std::uint32_t k_ = 0;      ///< pass index
  std::uint32_t total_ = 0;  ///< primes combined so far
  std::uint32_t kb_before_ = 0, kb_after_ = 0;
};

void IntDriver::set_up() {
  id_start_ = g_poly_counter<B>;
  const std::uint32_t offset = choose_offset_primes<B>(options_._off);
  Qov_int_Stderr("Set offset primes to %u/%d\n", offset, static_cast<int>(kOffsetModulus));
  g_step<B>.want_automatique = 1;
  apply_table_options<B>(options_);
  // The per-prime result array lives below the call's marks, so the cuts after each pass keep it.
  per_prime_ = zone_new_array<B, IntDpol*>(kPassResultRoom);
  leads_ = zone_new_array<B, const INT*>(std::max<std::uint32_t>(n_, 1));
  for (std::uint32_t i = 0; i < n_; ++i)
    leads_[i] = leading_coefficient(inputs_[i]);
  save_state2<B>(m1_, m2_);
  {
    const EngineMode<B> mode;
    in_zone3<B>([&] { mpz_init_set_ui(&macc_, 1); });
  }
  Qov_int_Stderr("Lin Bk ignored [NEW lib]");
}

Disagreement IntDriver::compare_with_first(std::uint32_t got) const {
  Disagreement d;
  if (got != count_) {
    d.found = true;
    std::snprintf(d.text, sizeof d.text, "pas le meme nombre de polynomes %u %u\n", count_, got);
    return d;
  }
  for (std::uint32_t i = 0; i < got && !d.found; ++i) {
    const DpolInt* stored = results_[i];
    const IntDpol* f = per_prime_[i];
    if (stored->lifted)
      continue;
    d.found = true;
    if (stored->nb != f->nb)
      std::snprintf(d.text, sizeof d.text, "Tailles incompatibles: %u %u\n", stored->nb, f->nb);
    else if (const std::int64_t t = first_other_monomial(stored, f); t >= 0)
      std::snprintf(d.text, sizeof d.text, "Monomes incompatibles: polynome %u terme %u\n", i,
                    static_cast<std::uint32_t>(t));
    else
      d.found = false;
  }
  return d;
}

void IntDriver::lift_first(std::uint32_t got) {
  bool all = true;
  // GMP allocates in the current zone (Z3 here) for the sliding copies too.
  const EngineMode<B> mode;
  in_zone3<B>([&] {
    glisser_expos_dpols(per_prime_, got);
    for (std::uint32_t i = 0; i < got; ++i) {
      const IntDpol* f = per_prime_[i];
      DpolInt* r = new_dpol_int(f->nb);
      r->id = f->id;
      r->new_flag = f->new_flag;
      r->row_flag = f->row_flag;
      r->input_flag = f->input_flag;
      std::copy(f->monomials, f->monomials + f->nb, r->monomials);
      Mark mark;
      save_gc_state<B>(mark);
      INT lcm;
      const bool marks = marks_multiplier(i);
      r->lifted = primpart(&lcm, r->coefs(), f, f->nb);
      check_lift(r, f, lcm, g_lift.product);
      restore_gc_state<B>(mark);
      slide_lifted(r, marks && r->lifted ? &lcm : nullptr, i, false);
      results_[i] = r;
      all = all && r->lifted;
    }
    if (!all)
      mpz_mul(&macc_, &macc_, &g_lift.product);
  });
  count_ = got;
  first_done_ = true;
}

void IntDriver::slide_lifted(DpolInt* r, INT* lcm, std::uint32_t i, bool shown) {
  if (lcm == nullptr) {
    glisser_int_array(r->coefs(), r->nb);
    return;
  }
  glisser_INTs_add1(lcm, r->coefs(), r->nb);
  DpolInt* multiplier = results_[i - 1];
  if (multiplier->nb > 0)
    multiplier->coefs()[0] = *lcm;
  if (shown) {
    see_int(*lcm);
    Qov_int_Output("\n");
  }
}

void IntDriver::lift_later() {
  const EngineMode<B> mode;
  in_zone3<B>([&] {
    const UpgradeConstants k = begin_later_pass(&macc_, g_lift.product);
    for (std::uint32_t i = 0; i < count_; ++i) {
      DpolInt* r = results_[i];
      if (r->lifted)
        continue;
      Mark mark;
      save_gc_state<B>(mark);
      INT lcm;
      const bool marks = marks_multiplier(i);
      r->lifted = primpart_upgrade(&lcm, r->coefs(), per_prime_[i], r->nb, macc_, k);
      check_lift(r, per_prime_[i], lcm, macc_);
      restore_gc_state<B>(mark);
      slide_lifted(r, marks && r->lifted ? &lcm : nullptr, i, true);
    }
  });
}

void IntDriver::release_pass_zones(const Mark& m3) {
  restore_state_z3<B>(m3);
  // The pools' free objects were above the mark.
  pools_forget_all<B>();
}

void IntDriver::swap_work_zones() {
  restore_gc_state<B>(m1_);
  Qov_int_Stderr("restore Z1 ");
  restore_state_z2<B>(m2_);
  swap_zone<B>();
  save_state2<B>(m1_, m2_);
  Qov_int_Stderr("SWAP Z1/2 ");
}

bool IntDriver::compute_modulo(std::uint32_t step, std::uint32_t& got, Disagreement& why) {
  // The first pass writes the reduction trace and later passes replay it, skipping the rows it
  // records as vanishing.  The trace is learned modulo the first pass's prime 0, drawn outside
  // the table, where a row that is not zero over Q vanishes only by a chance the input cannot
  // arrange.
  const bool first = !first_done_;
  const std::uint32_t* primes = dom_memory<B>.Primes;
  const auto nprimes = static_cast<std::uint32_t>(dom_state<B>.vectorize);
  IntDpol** converted = zone_new_array<B, IntDpol*>(std::max<std::uint32_t>(n_, 1));
  for (std::uint32_t i = 0; i < n_; ++i)
    converted[i] = convert_input(inputs_[i], primes, nprimes);
  if (g_pass_inputs_hook)
    g_pass_inputs_hook(k_, converted, n_);
  Qov_int_Stderr("/S:%d -> %u/", static_cast<int>(k_), total_ + step);
  g_step<B>.want_mingbasis = 0;

  got = 0;
  why = Disagreement{};
  if (interrupted())
    return true;
  double pass_time = 0; // the call's time is measured as a whole
  set_pass_switches(first, strong_);
  Qov_int_reset_simulation();
  kb_before_ = g_zones<B>.tables.total_allocated;
  const bool engine_mode = in_engine_mode<B>();
  try {
    const BadPrimeTrap<B> trap;
    // The check prime (index step) confirms the rows that vanish modulo prime 0 where the trace
    // is learned: a row lost there alone would be lost for every prime that replays it.
    const ConfirmVanishedRows<B> confirm(step, random_seed());
    if (options_._compute == QOV_COMPUTE_GBASIS) {
      g_step<B>.want_eliminated = options_._force_elim != 0;
      got = gbasis<B>(converted, n_, per_prime_, &pass_time);
    } else if (options_._compute == QOV_COMPUTE_NOP) {
      std::copy(converted, converted + n_, per_prime_);
      got = n_;
    } else {
      got = derived_mode(options_._compute, static_cast<std::uint32_t>(options_._nb), converted, n_,
                         per_prime_, &pass_time);
    }
  } catch (const BadPrime& e) {
    why.found = true;
    why.prime = e.prime;
    why.no_shape = e.no_shape;
    std::snprintf(why.text, sizeof why.text, "%s", e.text);
    if (engine_mode && !in_engine_mode<B>())
      engine_enter<B>();
  }
  kb_after_ = g_zones<B>.tables.total_allocated;
  return !why.found;
}

std::uint32_t IntDriver::draw_unused_prime(std::span<const std::uint32_t> avoid) const {
  for (;;) {
    const std::uint32_t p = draw_outside_prime(avoid, &macc_);
    if (std::find(dropped_.begin(), dropped_.end(), p) != dropped_.end())
      continue;
    bool divides = false;
    for (std::uint32_t i = 0; i < n_ && !divides; ++i)
      divides = leads_[i] != nullptr && mpz_divisible_ui_p(leads_[i], p) != 0;
    if (!divides)
      return p;
  }
}

void IntDriver::take_primes(std::uint32_t step, bool first, std::uint32_t replace) {
  DomMemory& m = dom_memory<B>;
  std::uint32_t check = 0; // 0: a check prime drawn for the batch
  if (replace != 0) {
    // The last attempt's primes and check prime are still m.Primes[0..step], the lifting set up
    // over the first step of them: a bad check prime leaves them as they are.
    if (replace != check_prime_) {
      const std::span<const std::uint32_t> last{m.Primes, std::size_t{step} + 1};
      auto* batch = static_cast<std::uint32_t*>(xmalloc_spec<B>(sizeof(std::uint32_t) * step, 0));
      std::copy(m.Primes, m.Primes + step, batch);
      *std::find(batch, batch + step, replace) = draw_unused_prime(last);
      std::sort(batch, batch + step); // a table batch's drawn prime 0 stays below its others
      check = check_prime_;
      reset_coeffs_to<B>({batch, step});
      if (first)
        first_prime_ = batch[0];
    }
  } else if (spoiled_) {
    auto* drawn = static_cast<std::uint32_t*>(xmalloc_spec<B>(sizeof(std::uint32_t) * step, 0));
    for (std::uint32_t j = 0; j < step; ++j)
      drawn[j] = draw_unused_prime({drawn, j});
    std::sort(drawn, drawn + step);
    reset_coeffs_to<B>({drawn, step});
    if (first)
      first_prime_ = drawn[0];
  } else {
    internal_reset_coeffs<B>(static_cast<int>(step));
    if (first) {
      first_prime_ = draw_unused_prime({});
      m.Primes[0] = m.Primes_ori[0] = first_prime_; // below the table: still ascending
      in_zone3<B>([] { Qov_int_re_init_Chineese_INT(); });
    }
  }
  // The F4 loop computes modulo one more prime, which the lifting (set up above) leaves out.
  check_prime_ = check != 0 ? check : draw_unused_prime({m.Primes, step});
  const std::size_t bytes = sizeof(std::uint32_t) * (std::size_t{step} + 1);
  auto grow = [&](std::uint32_t*& vector) {
    auto* grown = static_cast<std::uint32_t*>(xmalloc_spec<B>(bytes, 0));
    std::copy(vector, vector + step, grown);
    grown[step] = check_prime_;
    vector = grown;
  };
  grow(m.Primes);
  grow(m.Primes_ori);
  step_ = step;
  rejected_ = 0;
  dom_state<B>.vectorize = dom_state<B>.maxi_vectorize = static_cast<std::int32_t>(step + 1);
}

void IntDriver::check_lift(DpolInt* r, const IntDpol* f, const INT& lcm, const INT& m) {
  if (!r->lifted || f->nb == 0)
    return;
  // The same polynomial up to a unit: r_t f_0 = f_t r_0 modulo q for every term t.
  const std::uint32_t q = check_prime_;
  const B::Dom* residues = f->coefs()[step_];
  const std::uint64_t r0 = int_to_dom(r->coefs()[0], q), f0 = residues[0];
  bool agree = r0 != 0 && f0 != 0;
  for (std::uint32_t t = 0; t < f->nb && agree; ++t)
    agree =
        std::uint64_t{int_to_dom(r->coefs()[t], q)} * f0 % q == std::uint64_t{residues[t]} * r0 % q;
  if (agree)
    return;
  // c_t = L v_t modulo m (every denominator is invertible modulo m): the values are c_t / L.
  INT inv;
  mpz_init(&inv);
  if (mpz_invert(&inv, &lcm, &m) == 0)
    fatal<B>("Qov lifting error: a lifted row's common denominator is not invertible\n");
  for (std::uint32_t t = 0; t < r->nb; ++t) {
    INT v;
    mpz_init(&v);
    mpz_mul(&v, &r->coefs()[t], &inv);
    mpz_mod(&v, &v, &m);
    r->coefs()[t] = v;
  }
  r->lifted = 0;
  ++rejected_;
}

bool IntDriver::pass(std::uint32_t step, std::uint32_t replace, Disagreement& why) {
  const bool first = !first_done_;
  set_new_symb<B>(id_start_);
  pools_forget_all<B>();
  take_primes(step, first, replace);
  // What the pass leaves, however it ends: the next batch lies below this one (drawn batches,
  // after a spoiled one, leave the offset past the last batch of the table, and a batch run
  // again past itself), the check prime is left out again, raw output and the restriction as
  // they were.
  DomState<B>& dom = dom_state<B>;
  SwitchScope batch;
  batch.end_with(dom.offset_primes,
                 spoiled_ || replace != 0 ? dom.offset_primes : dom.offset_primes + step);
  batch.end_with(dom.vectorize, static_cast<std::int32_t>(step));
  batch.end_with(dom.maxi_vectorize, static_cast<std::int32_t>(step));
  batch.keep(g_print<B>.Qov_want_raw_output);
  batch.end_with(g_step<B>.want_eliminated, 0);
  // Everything of the pass in Z3 (pool objects: monomials, pairs, cells) lies above this mark.
  Mark m3;
  save_state_z3<B>(m3);
  const std::uint32_t* primes = dom_memory<B>.Primes;
  PassReport report;
  report.pass = k_;
  report.primes = step;
  report.low_prime = primes[0]; // ascending
  report.high_prime = primes[step - 1];
  const double pass_start = wall_seconds();
  report.check_prime = check_prime_;
  std::uint32_t got = 0;
  compute_modulo(step, got, why);
  batch.restore(); // the lifting reads the batch's residues only
  if (!why.found && !interrupted() && pass_block_ != 0)
    got = restrict_with_block<B>(per_prime_, got, static_cast<std::uint32_t>(pass_block_));
  if (!why.found && !first && !interrupted())
    why = compare_with_first(got);
  report.f4_seconds = wall_seconds() - pass_start;
  if (why.found) {
    // Below the table every prime is one the pass drew (the table's primes lie above).  Where the
    // fault lies with prime 0 and the blame with the first prime after it, every fresh draw is
    // blamed in turn: the bound throws the pass away.
    const bool drawn =
        why.prime != 0 && why.prime < Qov_Default_Primes32[0] &&
        (why.prime == check_prime_ || std::find(primes, primes + step, why.prime) != primes + step);
    why.replace = drawn && replaced_in_pass_ < kMaxReplacedInPass;
    if (why.replace)
      report.dropped = why.prime;
    std::fprintf(stderr, "%s", why.text);
    std::fflush(stderr);
    release_pass_zones(m3);
    restore_gc_state<B>(m1_);
    restore_state_z2<B>(m2_);
    if (g_pass_report_hook)
      g_pass_report_hook(report);
    return false;
  }

  if (!interrupted()) {
    const double lift_start = wall_seconds();
    release_pass_zones(m3);
    if (first)
      lift_first(got);
    else
      lift_later();
    lifted_ = 0;
    for (std::uint32_t i = 0; i < count_; ++i)
      lifted_ += results_[i]->lifted ? 1u : 0u;
    report.lift_seconds = wall_seconds() - lift_start;
    if (rejected_ > 0) {
      std::fprintf(stderr, "The basis modulo p=%u differs from the lifted results\n", check_prime_);
      std::fflush(stderr);
    }
  }
  report.rejected = rejected_;
  total_ += step;
  report.kept = true;
  report.lifted = lifted_;
  report.count = count_;
  if (g_pass_report_hook)
    g_pass_report_hook(report);
  return true;
}

std::uint32_t IntDriver::run(std::uint32_t step, std::int32_t final_restriction, double* time) {
  const double start = cpu_seconds();
  set_up();
  std::uint32_t discarded_in_row = 0;
  // Discarded first passes in a row whose change of ordering found no shape basis modulo their
  // first prime: when every one of them did, no prime drawn gave one.
  std::uint32_t no_shape_in_row = 0;
  std::uint32_t replace = 0; // the drawn prime of the last attempt to replace
  bool more = true;
  while (more) {
    Disagreement why;
    if (!pass(step, replace, why)) {
      // A drawn prime found bad gives way to a fresh draw, and the same batch runs again: no
      // pass is thrown away for it.
      if (why.replace) {
        dropped_.push_back(why.prime);
        replace = why.prime;
        ++replaced_in_pass_;
        continue;
      }
      replace = replaced_in_pass_ = 0;
      // A prime of this batch behaves unlike the first pass's: go on with primes drawn outside
      // the table.
      spoiled_ = true;
      no_shape_in_row = why.no_shape && !first_done_ ? no_shape_in_row + 1 : 0;
      if (++discarded_in_row == kMaxDiscardedInRow) {
        if (no_shape_in_row == discarded_in_row)
          fatal<B>("%s: the system is not in shape position (its lexicographic basis is not "
                   "one univariate polynomial and linear ones); the change of ordering failed "
                   "alike modulo the first prime of each of %u passes\n",
                   compute_code_name(options_._compute), discarded_in_row);
        fatal<B>("%s", why.text);
      }
      continue;
    }
    replace = replaced_in_pass_ = 0;
    discarded_in_row = 0;
    more = !interrupted() && lifted_ < count_;
    if (interrupted() || lifted_ == count_)
      Qov_int_Stderr(" {done}\n");
    else
      Qov_int_Stderr("{%.2f per completed}\n", 100.0 * lifted_ / count_);
    swap_work_zones();
    Qov_int_Stderr("Memory usage (estimate):  %.3f\n", (kb_after_ - kb_before_) / 1024.0);
    if (kb_after_ > kGrowthLimitKb)
      Qov_int_Stderr("pas=%d\n", static_cast<int>(step));
    else
      step = total_;
    if (!more)
      break;
    if (k_ + 1 > kMaxPasses)
      fatal<B>("Pas fait max_step !\n");
    step = std::min(step, kMaxLaterStep);
    ++k_;
  }
  if (interrupted())
    count_ = 0; // the array may hold no integer results yet
  else if (final_restriction != 0)
    count_ = restriction<B>(reinterpret_cast<IntDpol**>(results_), count_);
  if (time)
    *time = cpu_seconds() - start;
  if (g_zones<B>.zone[0].cur_id_garbage != 1)
    swap_zone<B>();
  return count_;
}

void check_call(DpolInt** inputs, std::uint32_t n, DpolInt** results, std::int32_t step,
                const sQOV_Comp_Desc* options) {
  if (!hash_memory<B>.ptr_Base_Exposants || expos_layout<B>.nb_of_blocks_of_variables == 0)
    fatal<B>("Qov interface error: compute before init_urgent and reset_expos\n");
  if (!options)
    fatal<B>("Qov_int_groebner: no options given\n");
  if (n > 0 && (!inputs || !results))
    fatal<B>("Qov interface error: no array of polynomials given\n");
  if (n > kPassResultRoom)
    fatal<B>("Qov_int_groebner: %u inputs, at most %u\n", n, kPassResultRoom);
  check_inputs_sorted<B>(inputs, n);
  if (Refusal why; refuse_int_groebner(inputs, n, step, *options, why))
    fatal<B>("%s", why.text);
}

} // namespace

bool refuse_int_groebner(const DpolInt* const* inputs, std::uint32_t n, std::int32_t step,
                         const sQOV_Comp_Desc& options, Refusal& why) {
  const std::int32_t code = options._compute;
  if (code < QOV_COMPUTE_GBASIS || code > QOV_COMPUTE_NOP)
    return why.refuse("Qov_int_groebner: unknown compute code %d\n", code);
  // The codes that take extra polynomials read _nb of them from the inputs.
  const bool extra = code == QOV_COMPUTE_GBASIS_NF || code == QOV_COMPUTE_GBASIS_NF_RECOMPUTE ||
                     code == QOV_COMPUTE_RADICAL_STRATEG2;
  if (extra && (options._nb < 0 || static_cast<std::uint32_t>(options._nb) > n))
    return why.refuse("Qov_int_groebner: %d extra polynomials for %u inputs\n", options._nb, n);
  if (code == QOV_COMPUTE_GBASIS_NF && 2 * std::uint64_t(options._nb) > kPassResultRoom)
    return why.refuse("Qov_int_groebner: %d normal forms need %llu results, at most %u\n",
                      options._nb, 2 * static_cast<unsigned long long>(options._nb),
                      kPassResultRoom);
  if (step == 0)
    return why.refuse("Qov_int_groebner: a pass of 0 primes is refused\n");
  return refuse_table_options<B>(options, why) ||
         refuse_first_batch(first_step(inputs, n, step), options._off, why);
}

std::uint32_t first_step(const DpolInt* const* inputs, std::uint32_t n, std::int32_t step) {
  if (step >= 2)
    return static_cast<std::uint32_t>(step);
  if (step == 1) // one prime leaves the first pass's bound no margin
    return 2;
  std::uint32_t w = 0;
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t t = 0; t < inputs[i]->nb; ++t)
      w = std::max(w, int_words(inputs[i]->coefs()[t]));
  return std::max(2 * w + 1, kMinDefaultStep);
}

std::uint32_t int_groebner(DpolInt** inputs, std::uint32_t n, DpolInt** results,
                           std::int32_t strong, std::int32_t pass_block, double* time,
                           std::int32_t step, std::int32_t final_restriction,
                           const sQOV_Comp_Desc* options) {
  if (record::on<B>())
    record::groebner<B>(n, strong, pass_block, final_restriction, options);
  check_call(inputs, n, results, step, options);
  if (time)
    *time = 0;
  IntDriver driver(inputs, n, results, strong, pass_block, *options);
  return driver.run(first_step(inputs, n, step), final_restriction, time);
}

} // namespace qov

extern "C" {
int Qov_int_groebner(Dpol_INT* inputs, UI32 n, Dpol_INT* results, I32 strong, I32 pass_block,
                     double* time, I32 /*ignored*/, I32 step, I32 final_restriction,
                     QOV_Comp_Desc options) {
  auto** in = reinterpret_cast<qov::DpolInt**>(inputs);
  auto** out = reinterpret_cast<qov::DpolInt**>(results);
  return static_cast<int>(
      qov::int_groebner(in, n, out, strong, pass_block, time, step, final_restriction, options));
}
}
