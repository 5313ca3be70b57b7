// First-pass lifting: a coefficient's Chinese value and rational reconstruction under B, the
// primitive integer part of a result row, and the move of result monomials into the zone.
#include "engine/intlift/lift_work.h"

namespace qov {

int lift_int(const INT& x, INT* num, INT* den) {
  const LiftSetup& s = g_lift;
  const ZoneMark mark;
  INT r1 = fresh();
  mpz_mod(&r1, &x, &s.product);
  LiftWork w = first_pass_work();
  const bool ok = lift_limbs(limbs_of(r1), size_of(r1), w, num, den);
  INT* list[] = {num, den};
  mark.cut();
  glisser_ints(list, 2);
  return ok ? 1 : 0;
}

int try_lift_one(const std::uint32_t* residues, LiftRecord* rec) {
  const ZoneMark mark;
  LiftWork w = first_pass_work();
  const int ok = try_lift_in(residues, rec, w);
  INT* list[] = {&rec->value, &rec->num, &rec->den};
  mark.cut();
  glisser_ints(list, 3);
  return ok;
}

int try_lift_row(const IntDpol* poly, std::uint32_t col, LiftRecord* rec) {
  std::uint32_t* residues = residue_buffer();
  vident(residues, poly, col);
  return try_lift_one(residues, rec);
}

namespace {

/// A term after the row's first failure: only its Chinese value is used (the row keeps its
/// values), so the reconstruction is skipped (see primpart for when that is invisible).
void failed_row_term(const std::uint32_t* residues, LiftRecord* rec, LiftWork& w) {
  mp_size_t xn = 0;
  rec->value = chinese_sum(residues, w, xn);
  rec->num = fresh();
  rec->den = from_ui(1);
}

} // namespace

int primpart(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s) {
  require_setup();
  const EngineMode<B> mode;
  auto* rec = zone_new_array<B, LiftRecord>(std::max<std::uint32_t>(s, 1));
  LiftWork w = first_pass_work();
  std::uint32_t* residues = w.residues;
  // After a failure the remaining reconstructions change nothing when no failure message can be
  // written and B > 1 (a zero remainder is then below B, so "(G5)" cannot be reached): skip them.
  // katsura-9 over Q, first pass of 8 primes, 207 of 272 rows failing: lifting 2.41 s -> 0.48 s.
  const bool skip = (g_interface<B>.want_small != 0 || hooks::want_quiet<B> != 0) &&
                    mpz_cmp_ui(&g_lift.bound, 1) > 0;
  RowDen row(g_lift.product, limbs_of(g_lift.bound), size_of(g_lift.bound));
  bool failed = false;
  for (std::uint32_t j = 0; j < s; ++j) {
    vident(residues, poly, j);
    if (failed && skip)
      failed_row_term(residues, &rec[j], w);
    else
      failed |= try_lift_in(residues, &rec[j], w, &row) == 0;
  }
  return finish_row(lcm, coefs, rec, s, failed, &row.lcm());
}

void glisser_expos_dpols(IntDpol* const* polys, std::uint32_t count) {
  const std::uint32_t sz = expos_layout<B>.sz_Expos;
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    total += polys[i]->nb;
  if (total > 0xFFFFFFFFu)
    fatal<B>("Qov lifting error: %llu result terms to move\n",
             static_cast<unsigned long long>(total));
  const auto m = static_cast<std::uint32_t>(total);
  ExposScratch& sc = g_expos_scratch;
  if (sc.slot_room < m) {
    const std::uint32_t room = std::max(m, 2 * sc.slot_room);
    sc.slots = static_cast<Expos<B>***>(xmalloc_spec<B>(std::uint64_t{room} * sizeof(void*), 5));
    sc.slot_room = room;
  }
  // Monomials above the top first, then the others; each group in ascending address order.
  const auto top = reinterpret_cast<std::uintptr_t>(g_zones<B>.zone[0].bignum_tas);
  // A monomial starting exactly at the top is above it too: the first copy lands on it.
  const auto above = [top](const Expos<B>* e) {
    return reinterpret_cast<std::uintptr_t>(e) >= top;
  };
  std::uint32_t n_above = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    for (std::uint32_t t = 0; t < polys[i]->nb; ++t)
      n_above += above(polys[i]->monomials[t]);
  std::uint32_t a = 0, b = n_above;
  for (std::uint32_t i = 0; i < count; ++i)
    for (std::uint32_t t = 0; t < polys[i]->nb; ++t) {
      Expos<B>** slot = &polys[i]->monomials[t];
      sc.slots[above(*slot) ? a++ : b++] = slot;
    }
  // By monomial address; slots of one monomial tie and all get its one copy, so their order
  // among themselves does not matter and std::sort gives what sort_Expos_Adresses (a shell sort)
  // gives.  katsura-8 over Q (callgrind): the two sorts 49.7 M -> see bench/README.md.
  const auto by_address = [](Expos<B>** a, Expos<B>** b) {
    return reinterpret_cast<std::uintptr_t>(*a) < reinterpret_cast<std::uintptr_t>(*b);
  };
  std::sort(sc.slots, sc.slots + n_above, by_address);
  std::sort(sc.slots + n_above, sc.slots + m, by_address);
  // The monomials above the top are staged outside the zone before any copy is made: a copy
  // takes more room than a pool record, so copying in place could overwrite one still unread.
  const std::uint64_t staging = std::uint64_t{n_above} * sz;
  if (sc.staging_room < staging) {
    const std::uint64_t room = std::max(staging, 2 * sc.staging_room);
    sc.staging = static_cast<std::byte*>(xmalloc_spec<B>(room, 5));
    sc.staging_room = room;
  }
  std::uint32_t distinct = 0;
  for (std::uint32_t k = 0; k < n_above; ++k)
    if (k == 0 || *sc.slots[k] != *sc.slots[k - 1])
      std::memcpy(sc.staging + std::uint64_t{distinct++} * sz, *sc.slots[k], sz);
  std::uint32_t copies = 0;
  Expos<B>* previous_source = nullptr;
  Expos<B>* previous_copy = nullptr;
  std::uint32_t staged = 0;
  for (std::uint32_t k = 0; k < m; ++k) {
    Expos<B>** slot = sc.slots[k];
    if (k > 0 && *slot == previous_source) { // equal pointers are adjacent after the sorts
      *slot = previous_copy;
      continue;
    }
    previous_source = *slot;
    if (k < n_above)
      *slot = reinterpret_cast<Expos<B>*>(sc.staging + std::uint64_t{staged++} * sz);
    in_place_copy_Expos<B>(slot);
    previous_copy = *slot;
    ++copies;
  }
  Qov_int_Stderr("Copy %.2f for %u/%u exposants\n", m ? 100.0 * copies / m : 0.0, copies, m);
}

} // namespace qov
