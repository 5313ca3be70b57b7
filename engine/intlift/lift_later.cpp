// Later passes: the pass constants over the accumulated modulus, the combination of a stored
// value with the new residues (in words when it can) and its reconstruction under the size
// bound, last term first.
#include "engine/intlift/lift_work.h"

namespace qov {

INT inv_mod(const INT& a, const INT& m) {
  const EngineMode<B> mode;
  const ZoneMark mark;
  INT u, v = fresh();
  mpz_init_set(&u, &m);
  mpz_mod(&v, &a, &m);
  if (mpz_cmp_ui(&m, 1) == 0) {
    mark.cut();
    return fresh(); // everything is 0 modulo 1
  }
  if (mpz_sgn(&v) == 0)
    fatal<B>("Qov lifting error: a value has no inverse modulo the accumulated modulus\n");
  INT c0 = from_ui(0), c1 = from_ui(1);
  for (;;) {
    INT q = fresh(), r = fresh();
    mpz_tdiv_qr(&q, &r, &u, &v);
    if (mpz_sgn(&r) == 0)
      break;
    INT c = fresh();
    mpz_mul(&c, &q, &c1);
    mpz_sub(&c, &c0, &c);
    mpz_tdiv_r(&c, &c, &m);
    if (mpz_sgn(&c) < 0)
      mpz_add(&c, &c, &m);
    shift_and_slide(mark, u, v, c0, c1, r, c);
  }
  if (mpz_cmp_ui(&v, 1) != 0)
    fatal<B>("Qov lifting error: a value has no inverse modulo the accumulated modulus\n");
  mark.cut();
  slide(&c1);
  return c1;
}

std::uint32_t compute_bound_size(const INT& macc) {
  const std::uint32_t w = int_words(macc);
  const std::uint32_t h = w == 0 ? 0 : (w - 1) / 2;
  // Fewer than five limbs: no value is small, so a later pass only combines.
  return h <= 3 ? 0 : h - 2;
}

UpgradeConstants begin_later_pass(INT* macc, const INT& p) {
  const EngineMode<B> mode;
  UpgradeConstants k{fresh(), fresh(), 0};
  const INT inv_p = inv_mod(p, *macc);
  mpz_mul(&k.c1, &p, &inv_p);
  const INT inv_m = inv_mod(*macc, p);
  mpz_mul(&k.c2, macc, &inv_m);
  const LiftSetup& s = g_lift;
  if (s.ready && mpz_cmp(&p, &s.product) == 0 && mpz_cmp_ui(macc, 1) > 0) {
    // The word form: every prime of the batch must be coprime to Macc.
    auto* inv = zone_new_array<B, std::uint32_t>(s.valid_number_of_primes);
    bool coprime = true;
    for (std::uint32_t i = 0; i < s.valid_number_of_primes && coprime; ++i) {
      const auto r = static_cast<std::uint32_t>(mpz_fdiv_ui(macc, s.valid_Primes[i]));
      coprime = r != 0;
      inv[i] = coprime ? inv_Dom<B>(r, s.valid_Primes[i]) : 0;
    }
    if (coprime) {
      k.macc_old = *macc;
      k.primes = s.valid_Primes;
      k.nprimes = s.valid_number_of_primes;
      k.macc_inv = inv;
      k.reciprocals = zone_new_array<B, std::uint64_t>(s.valid_number_of_primes);
      k.powers_stride = std::max<mp_size_t>(size_of(*macc), 2);
      const auto stride = static_cast<std::uint64_t>(k.powers_stride);
      PowersScratch& sc = g_powers_scratch;
      if (sc.room < s.valid_number_of_primes * stride) {
        const std::uint64_t room = std::max(s.valid_number_of_primes * stride, 2 * sc.room);
        sc.powers = static_cast<std::uint32_t*>(xmalloc_spec<B>(room * sizeof(std::uint32_t), 5));
        sc.room = room;
      }
      k.powers = sc.powers;
      for (std::uint32_t i = 0; i < s.valid_number_of_primes; ++i) {
        k.reciprocals[i] = lk::word_reciprocal(s.valid_Primes[i]);
        lk::limb_powers(k.powers + i * stride, k.powers_stride, s.valid_Primes[i],
                        k.reciprocals[i]);
      }
    }
  }
  INT product = fresh();
  mpz_mul(&product, macc, &p);
  *macc = product;
  k.b = compute_bound_size(*macc);
  Qov_int_Stderr("Compute_upper bound %u\n", k.b);
  return k;
}

namespace {

LiftWork later_pass_work(const INT& macc) {
  return make_work(size_of(macc));
}

/// Combination of one stored value with the batch's residues, then, unless combine_only or b is
/// 0, its reconstruction; "small" is twice the limb count below b, i.e. fewer than
/// k = ceil(b / 2) limbs: a value below 2^(64 (k - 1)).
/// The threshold 2^(64k) of size bound b in w.thr; answers its size, or -1 when it is at least
/// macc (every value is small).
mp_size_t later_threshold(std::uint32_t b, const INT& macc, LiftWork& w) {
  if (b == 0)
    return 0; // nothing is small; the pass only combines
  const mp_size_t k = (static_cast<mp_size_t>(b) + 1) / 2 - 1;
  if (k + 1 > size_of(macc))
    return -1;
  std::memset(w.thr, 0, sizeof(lk::Limb) * static_cast<std::size_t>(k));
  w.thr[k] = 1;
  return k + 1;
}

/// The word form of the combination (k has it for the current set-up): value = o + Macc' t with
/// o = old mod Macc' (Macc' the modulus before the pass) and t in [0, P) the Chinese value of
/// a_i = (r_i - o) (Macc'^-1 mod p_i) mod p_i: o mod p_i from the powers of 2^64 mod p_i, the
/// Chinese sum from the flat table, one division by P and one product.  The same value as
/// (x c2 + old c1) mod Macc.  False (nothing done) when old is negative or longer than Macc' + 1
/// limb.
bool combine_words(const std::uint32_t* residues, const INT& old, const UpgradeConstants& k,
                   LiftWork& w, INT* value) {
  const LiftSetup& s = g_lift;
  const mp_size_t mon = size_of(k.macc_old), pn = s.flat_stride;
  if (old._mp_size < 0 || size_of(old) > mon + 1)
    return false;
  // o in euclid buffer 1 (room: Macc + 1 limbs), the product in buffer 0.
  lk::Limb* o = w.euclid.buffer[1];
  const mp_size_t on = reduce(o, w.q, limbs_of(old), size_of(old), k.macc_old);
  std::uint32_t* a = w.words;
  const std::uint32_t n = k.nprimes;
  // o mod p_i by one pass over o's limbs with the powers of 2^64 mod p_i, no division:
  // callgrind katsura-8 over Q, later passes (primpart_upgrade) 177.9 M -> 169.8 M instructions
  // (against mpn_mod_1 per pair of primes).
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t p = k.primes[i];
    const std::uint64_t m = k.reciprocals[i];
    const std::uint32_t o_i =
        on > 0 ? lk::mod_limbs(o, on, p, m, k.powers + std::size_t{i} * k.powers_stride) : 0;
    const std::uint64_t d = residues[i] >= o_i ? residues[i] - o_i : residues[i] + (p - o_i);
    a[i] = lk::mod_word(d * k.macc_inv[i], p, m);
  }
  mp_size_t tn;
  const lk::Limb* t;
  if (n == 1) {
    w.sum[0] = a[0];
    tn = a[0] != 0 ? 1 : 0;
    t = w.sum;
  } else {
    tn = lk::flat_sum(w.sum, a, s.flat, n, pn);
    tn = reduce(w.value, w.q, w.sum, tn, s.product);
    t = w.value;
  }
  lk::Limb* v = w.euclid.buffer[0];
  mp_size_t vn = 0;
  if (tn > 0) {
    if (mon >= tn)
      mpn_mul(v, limbs_of(k.macc_old), mon, t, tn);
    else
      mpn_mul(v, t, tn, limbs_of(k.macc_old), mon);
    vn = mon + tn;
    if (on > 0) {
      const lk::Limb carry = mpn_add(v, v, vn, o, on);
      if (carry != 0)
        v[vn++] = carry;
    }
    vn = lk::normalized(v, vn);
  } else if (on > 0) {
    std::memcpy(v, o, sizeof(lk::Limb) * static_cast<std::size_t>(on));
    vn = on;
  }
  *value = int_of_limbs(v, vn, false);
  return true;
}

int upgrade_in(const std::uint32_t* residues, LiftRecord* rec, const INT& old, const INT& macc,
               std::uint32_t b, const INT& c1, const INT& c2, bool combine_only, LiftWork& w,
               mp_size_t tn, RowDen* row = nullptr, const UpgradeConstants* words = nullptr) {
  if (!words || !combine_words(residues, old, *words, w, &rec->value)) {
    const ZoneMark mark;
    mp_size_t xn = 0;
    INT x = chinese_sum(residues, w, xn);
    INT v = fresh(), u = fresh();
    mpz_mul(&v, &x, &c2);
    mpz_mul(&u, &old, &c1);
    mpz_add(&v, &v, &u);
    mpz_mod(&v, &v, &macc);
    mark.cut();
    slide(&v);
    rec->value = v;
  }
  if (combine_only || b == 0) {
    rec->num = fresh();
    rec->den = from_ui(1);
    return 0;
  }
  if (tn < 0) { // 2^(64k) >= macc: every value of the sequence is small
    rec->num = int_of_limbs(limbs_of(rec->value), size_of(rec->value), false);
    rec->den = from_ui(1);
    if (row)
      row->found(rec->den);
    return 1;
  }
  if (row && row->shortcut(limbs_of(rec->value), size_of(rec->value), &rec->num, &rec->den))
    return 1;
  auto silent = [](const INT&, const INT&) {};
  const bool ok = reconstruct(macc, limbs_of(rec->value), size_of(rec->value), w.thr, tn, w.euclid,
                              silent, &rec->num, &rec->den);
  if (ok && row)
    row->found(rec->den);
  return ok ? 1 : 0;
}

} // namespace

int try_upgrade_lift_one(const std::uint32_t* residues, LiftRecord* rec, const INT& old,
                         const INT& macc, std::uint32_t b, const INT& c1, const INT& c2,
                         bool combine_only) {
  const ZoneMark mark;
  LiftWork w = later_pass_work(macc);
  const mp_size_t tn = later_threshold(b, macc, w);
  const int ok = upgrade_in(residues, rec, old, macc, b, c1, c2, combine_only, w, tn);
  INT* list[] = {&rec->value, &rec->num, &rec->den};
  mark.cut();
  glisser_ints(list, 3);
  return ok;
}

int try_upgrade_lift_row(const IntDpol* poly, std::uint32_t col, LiftRecord* rec, const INT& old,
                         const INT& macc, std::uint32_t b, const INT& c1, const INT& c2,
                         bool combine_only) {
  std::uint32_t* residues = residue_buffer();
  vident(residues, poly, col);
  return try_upgrade_lift_one(residues, rec, old, macc, b, c1, c2, combine_only);
}

namespace {

int upgrade_row(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s, const INT& macc,
                std::uint32_t b, const INT& c1, const INT& c2, const UpgradeConstants* words) {
  require_setup();
  const EngineMode<B> mode;
  auto* rec = zone_new_array<B, LiftRecord>(std::max<std::uint32_t>(s, 1));
  LiftWork w = later_pass_work(macc);
  const mp_size_t tn = later_threshold(b, macc, w);
  RowDen row(macc, w.thr, std::max<mp_size_t>(tn, 0));
  bool failed = false;
  for (std::uint32_t j = s; j-- > 0;) {
    vident(w.residues, poly, j);
    failed |=
        upgrade_in(w.residues, &rec[j], coefs[j], macc, b, c1, c2, failed, w, tn, &row, words) == 0;
  }
  return finish_row(lcm, coefs, rec, s, failed, &row.lcm());
}

} // namespace

int primpart_upgrade(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s, const INT& macc,
                     std::uint32_t b, const INT& c1, const INT& c2) {
  return upgrade_row(lcm, coefs, poly, s, macc, b, c1, c2, nullptr);
}

int primpart_upgrade(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s, const INT& macc,
                     const UpgradeConstants& k) {
  const bool words = k.primes != nullptr && k.primes == g_lift.valid_Primes &&
                     k.nprimes == g_lift.valid_number_of_primes;
  return upgrade_row(lcm, coefs, poly, s, macc, k.b, k.c1, k.c2, words ? &k : nullptr);
}

} // namespace qov
