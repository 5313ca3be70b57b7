// The fixed C names of the lifting, one-line forwarders.
#include "engine/intlift/lift.h"

#include "engine/base/glue.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/zones.h"

#include <algorithm>

using qov::INT;
using qov::IntDpol;
using qov::LiftRecord;

namespace {
/// The fixed names may be called outside engine mode: they enter it for the call.
template <class F> decltype(auto) in_engine(F&& f) {
  // The guard is destroyed only after f's result has been built, so the result's limbs are still
  // allocated in engine mode.
  const qov::EngineMode<qov::IntBuild> mode;
  return f();
}
} // namespace

extern "C" {
void Qov_int_init_INT() {
  // Engine mode only for the set-up's scope: entering for good here would leave GMP allocating
  // in the zones after the call.
  const qov::EngineMode<qov::IntBuild> mode;
  // The set-up is keyed on this value: a second call with the same n and a ready g_lift returns at
  // once, while a changed n rebuilds everything.
  const std::int32_t n = qov::dom_state<qov::IntBuild>.maxi_vectorize;
  if (qov::g_lift.ready && qov::g_lift.init_int_count == n)
    return;
  qov::init_lift();
  // A set-up that did not become ready records -1, so the count does not claim a usable set-up for
  // n.
  qov::g_lift.init_int_count = qov::g_lift.ready ? n : -1;
}
// Unlike Qov_int_init_INT, this and the next three names run the set-up on each call, without
// comparing init_int_count first.
void Qov_int_init_Chineese_INT() {
  qov::init_lift();
}
void Qov_int_re_init_Chineese_INT() {
  qov::init_lift();
}
void Qov_int_recursive_init_Chinese() {
  qov::init_lift();
}
void init_Lift_INT() {
  qov::init_lift();
}
INT prime_product(std::uint32_t first, std::uint32_t end) {
  return in_engine([&] { return qov::prime_product(first, end); });
}
INT Qov_int_compute_bound(INT m) {
  return in_engine([&] { return qov::compute_bound(m); });
}
INT* init_Chinese_cstes(const std::uint32_t* primes, std::uint32_t n) {
  const qov::EngineMode<qov::IntBuild> mode; // the constants' limbs go to the current zone
  // Two INTs per prime, so 3 primes take 6 entries. The count is widened to 64 bits before the
  // multiplication so that it cannot wrap, and n = 0 still requests room for one prime.
  auto* table = static_cast<INT*>(qov::xmalloc_spec<qov::IntBuild>(
      std::uint64_t{2} * std::max<std::uint32_t>(n, 1) * sizeof(INT), 5));
  qov::init_chinese_cstes(table, primes, n);
  return table;
}
INT Chinese_INT(const std::uint32_t* residues, const std::uint32_t* primes, const INT* constants,
                std::uint32_t n) {
  return in_engine([&] { return qov::chinese(residues, primes, constants, n); });
}
// x may be any integer: lift_int first reduces it modulo g_lift.product, so the set-up must have
// run before.
int Qov_int_lift_INT(INT x, INT* num, INT* den) {
  return in_engine([&] { return qov::lift_int(x, num, den); });
}
void VIDENT(std::uint32_t* out, const IntDpol* poly, std::uint32_t col) {
  qov::vident(out, poly, col);
}
int Qov_int_try_lift_one_INT(const std::uint32_t* residues, LiftRecord* rec) {
  return in_engine([&] { return qov::try_lift_one(residues, rec); });
}
int Qov_int_try_lift_row_INT(const IntDpol* poly, std::uint32_t col, LiftRecord* rec) {
  return in_engine([&] { return qov::try_lift_row(poly, col, rec); });
}
// No in_engine here: primpart enters the mode itself, once require_setup has passed.
int Qov_int_primpart(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s) {
  return qov::primpart(lcm, coefs, poly, s);
}
INT Qov_int_inv_mod_INT(INT a, INT m) {
  return qov::inv_mod(a, m);
}
// Needs no engine mode, since it only derives a number from the word count of macc: 8 words or
// fewer give 0, 9 give 2 and 11 give 3.
std::uint32_t Qov_int_compute_bound_size(INT macc) {
  return qov::compute_bound_size(macc);
}
// With combine_only nonzero or b = 0 the answer is 0 although rec->value holds the combined value;
// num and den are then just 0 and 1.
int Qov_int_try_upgrade_lift_one_INT(const std::uint32_t* residues, LiftRecord* rec, INT old,
                                     INT macc, std::uint32_t b, INT c1, INT c2, int combine_only) {
  return in_engine([&] {
    return qov::try_upgrade_lift_one(residues, rec, old, macc, b, c1, c2, combine_only != 0);
  });
}
int Qov_int_try_upgrade_lift_row_INT(const IntDpol* poly, std::uint32_t col, LiftRecord* rec,
                                     INT old, INT macc, std::uint32_t b, INT c1, INT c2,
                                     int combine_only) {
  return in_engine([&] {
    return qov::try_upgrade_lift_row(poly, col, rec, old, macc, b, c1, c2, combine_only != 0);
  });
}
// The last argument is ignored. This route passes no UpgradeConstants, so each term is combined
// through c1 and c2 on full integers and not in the word form.
int Qov_int_primpart_upgrade(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s, INT macc,
                             std::uint32_t b, INT c1, INT c2, int) {
  return qov::primpart_upgrade(lcm, coefs, poly, s, macc, b, c1, c2);
}
int Qov_int_lift_one_INT(const std::uint32_t* residues, LiftRecord* fraction) {
  return qov::lift_one(residues, fraction);
}
// A flag other than 1 answers 1 and leaves rec untouched, so a caller must not read rec after such
// a call.
int Qov_int_lift_row_INT(const IntDpol* poly, std::uint32_t col, LiftRecord* rec, int flag) {
  return in_engine([&] { return qov::lift_row(poly, col, rec, flag); });
}
int Qov_int_recursive_lift_row_INT(const IntDpol* poly, std::uint32_t col, LiftRecord* rec,
                                   int flag) {
  return in_engine([&] { return qov::lift_row(poly, col, rec, flag); });
}
void Qov_int_lift_output(std::FILE* f, const std::uint32_t* residues) {
  qov::lift_output(f, residues);
}
int Qov_int_lift_output_sgn(std::FILE* f, const std::uint32_t* residues, int first, int with_one) {
  return qov::lift_output_sgn(f, residues, first != 0, with_one != 0);
}
// On an answer of 0 the entries of out from the failing index onwards have not been written.
int Qov_int_lift_array(const std::uint32_t* const* vectors, INT* out, std::uint32_t n) {
  return qov::lift_array(vectors, out, n);
}
void glisser_expos_Dpols(IntDpol* const* polys, std::uint32_t count) {
  qov::glisser_expos_dpols(polys, count);
}
}
