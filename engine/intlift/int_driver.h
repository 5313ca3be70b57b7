// The multi-modular driver of the integer build (Qov_int_groebner): the F4 loop runs modulo a
// batch of word-size primes per pass, the results are lifted to primitive integer polynomials,
// and further batches follow until every coefficient lifts.  The first pass fixes the structure
// (number of results, their monomials, the reduction trace); a pass that disagrees with it is
// thrown away and redone with primes drawn outside the table, and three in a row end the call.
// A drawn prime found bad gives way to a fresh draw instead, and the batch runs again.
#pragma once

#include "engine/core/dpol.h"
#include "engine/core/int_layer.h"

#include <cstdint>

struct sQOV_Comp_Desc;

namespace qov {

struct Refusal; // log.h

/// Limits and constants of the pass loop.
inline constexpr std::uint32_t kMaxPasses = 9999;
inline constexpr std::uint32_t kMaxLaterStep = 128;
inline constexpr std::uint32_t kGrowthLimitKb = 512000;
inline constexpr std::uint32_t kMinDefaultStep = 8;
/// Discarded passes in a row after which the call ends with the last disagreement.
inline constexpr std::uint32_t kMaxDiscardedInRow = 3;
/// Drawn primes found bad that one pass replaces (each a run of the pass again) before the pass
/// is thrown away.
inline constexpr std::uint32_t kMaxReplacedInPass = 32;
/// Room of the per-prime result array of a pass.
inline constexpr std::uint32_t kPassResultRoom = 100000;

/// Test hook: called after the inputs of each pass are converted modulo its batch (and, last, its
/// check prime), with the pass index (a pass redone after a disagreement keeps its index).  Null
/// in normal use.
using PassInputsHook = void (*)(std::uint32_t pass, Dpol<IntBuild>** inputs, std::uint32_t n);
inline constinit PassInputsHook g_pass_inputs_hook = nullptr;

/// What one pass cost (wall seconds), for the benchmarks; handed to g_pass_report_hook at the end
/// of every pass, a discarded one included.
struct PassReport {
  std::uint32_t pass = 0;      ///< pass index (a pass redone after a disagreement keeps it)
  std::uint32_t primes = 0;    ///< primes of the batch
  std::uint32_t low_prime = 0; ///< the smallest and largest prime of the batch
  std::uint32_t high_prime = 0;
  double f4_seconds = 0;         ///< converting the inputs and the F4 loop modulo the batch
  double lift_seconds = 0;       ///< Chinese remaindering, reconstruction and primitive parts
  bool kept = false;             ///< false: the pass disagreed with the first and was thrown away
  std::uint32_t dropped = 0;     ///< not kept for a drawn prime found bad: the batch runs again
                                 ///< with a fresh draw in its place
  std::uint32_t check_prime = 0; ///< computed with the batch, not lifted: checks every lift
  std::uint32_t rejected = 0;    ///< lifts of the pass that disagreed with the check prime
  std::uint32_t lifted = 0;      ///< results lifted after the pass, of count
  std::uint32_t count = 0;
};
using PassReportHook = void (*)(const PassReport& report);
inline constinit PassReportHook g_pass_report_hook = nullptr;

/// The step of the first pass: a caller's step >= 2 as given, 1 raised to 2, negative chosen
/// from the inputs as 2w + 1 with w the largest coefficient size in 32-bit words, at least 8.
/// A step of 0 is refused by the caller.
[[nodiscard]] std::uint32_t first_step(const DpolInt* const* inputs, std::uint32_t n,
                                       std::int32_t step);

/// Whether Qov_int_groebner would refuse the call on these inputs before its first pass (compute
/// code, step, table options, a first batch outside the prime table), with its message.
[[nodiscard]] bool refuse_int_groebner(const DpolInt* const* inputs, std::uint32_t n,
                                       std::int32_t step, const sQOV_Comp_Desc& options,
                                       Refusal& why);

/// Qov_int_groebner: the integer results (in zone Z3) into results; the CPU seconds of the call
/// into *time.  Answers the count; 0 after an interrupt.
///
/// Batches: the first comes from the caller's step (or the coefficient sizes); further batches
/// lie below the last one in the prime table and double while memory allows (at most 128
/// primes).  A pass is thrown away when it has another number of results, other monomials for a
/// result still waiting, or a bad prime in the row reduction (core/bad_prime.h), a first pass as
/// a first pass; the call ends with that message after kMaxDiscardedInRow in a row, or, where
/// each of them was a first pass whose change of ordering found no shape basis modulo its first
/// prime, with the refusal that the system is not in shape position, naming the mode.  A prime that
/// divides a leading coefficient of an input is a bad prime of its batch.  Once a pass was thrown
/// away every batch of the call is drawn at random below the table and the offset stays past the
/// spoiled batch: an input built against the table cannot spoil batch after batch.  A drawn prime
/// that divides an input's leading coefficient is never used, and one that the row reduction
/// finds bad (a prime 0 that loses a row, a further prime or check prime that loses a row or
/// moves its leading column) gives way to a fresh draw: the pass runs again with the same batch
/// but for it, neither thrown away nor counted, at most kMaxReplacedInPass times.
///
/// Primes drawn at random below the table (outside_primes.h) guard against inputs built against
/// the fixed table: the first pass's smallest prime gives way to one, so the reduction trace is
/// learned where an input cannot make a row vanish (_off still places the table's batches); and
/// every pass computes modulo one more, the check prime, left out of the lifting.  Where the trace
/// is written (and in the final reduction, which ignores it) the rows that vanish modulo prime 0
/// must vanish modulo the check prime too (core/row_reduce.h, ConfirmVanishedRows), else prime 0
/// is a bad prime: no row is dropped on one prime's word, while the other primes of the batch
/// check the leading column of every surviving row, so a leading coefficient that vanishes
/// modulo prime 0 is a bad prime too.  A result lifted
/// in a pass must agree with the check prime up to a unit, else it takes back its values (c_t / L
/// modulo the modulus, L the lcm of its denominators, which are invertible there) and waits for
/// the next pass ("The basis modulo p=%u differs from the lifted results" on standard error).
/// Rational reconstruction takes a/b only when b is invertible modulo the modulus, so a value that
/// some primes of the modulus divide is not lifted as 0.
///
/// Zones during a call: Z3 keeps the lifted and waiting results (below a mark saved per pass),
/// the pass's pools and batch tables above it; Z1 the converted inputs and the F4 work; Z2 the
/// new polynomials of the row reduction.  Z1 and Z2 are cut to the call's marks after each pass.
/// Compute codes 2 to 9 run the derived modes inside the pass's bad-prime trap; code 6 stores the
/// lcm of each normal form's denominators as the multiplier before it.
[[nodiscard]] std::uint32_t int_groebner(DpolInt** inputs, std::uint32_t n, DpolInt** results,
                                         std::int32_t strong, std::int32_t pass_block, double* time,
                                         std::int32_t step, std::int32_t final_restriction,
                                         const sQOV_Comp_Desc* options);

} // namespace qov
