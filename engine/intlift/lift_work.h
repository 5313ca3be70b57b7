// Helpers shared by the lifting sources (lift_setup.cpp, lift_rows.cpp, lift_later.cpp,
// lift_print.cpp): zone marks and slides, limb views, the reconstruction, the row's scratch
// and common denominator. Internal linkage per source, so each inlines them as one file did.
#pragma once

#include "engine/intlift/lift.h"

#include "engine/intlift/lift_kernels.h"

#include "engine/base/glue.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <cstring>

namespace qov {
namespace {

using B = IntBuild;

[[maybe_unused]] INT fresh() {
  INT r;
  mpz_init(&r);
  return r;
}

[[maybe_unused]] INT from_ui(std::uint64_t v) {
  INT r;
  mpz_init_set_ui(&r, v);
  return r;
}

/// A mark of the current zone taken at construction; cut() goes back to it.
class ZoneMark {
public:
  ZoneMark() { save_gc_state<B>(mark_); }
  void cut() const { restore_gc_state<B>(mark_); }

private:
  Mark mark_;
};

[[maybe_unused]] void slide(INT* a) {
  in_place_copy_int(a);
}
[[maybe_unused]] void slide(INT* a, INT* b) {
  INT* list[] = {a, b};
  glisser_ints(list, 2);
}
[[maybe_unused]] void slide(INT* a, INT* b, INT* c, INT* d) {
  INT* list[] = {a, b, c, d};
  glisser_ints(list, 4);
}

/// One Euclidean step's shift (r0, r1, t0, t1) := (r1, r, t1, t), then the cut to mark and the
/// slide of the four survivors.
[[maybe_unused]] void shift_and_slide(const ZoneMark& mark, INT& r0, INT& r1, INT& t0, INT& t1,
                                      const INT& r, const INT& t) {
  r0 = r1;
  r1 = r;
  t0 = t1;
  t1 = t;
  mark.cut();
  slide(&r0, &r1, &t0, &t1);
}

/// A fresh INT in the current zone holding the n limbs at d, negated when neg.
[[maybe_unused]] INT int_of_limbs(const lk::Limb* d, mp_size_t n, bool neg) {
  INT view;
  view._mp_alloc = static_cast<int>(std::max<mp_size_t>(n, 1));
  view._mp_size = static_cast<int>(neg ? -n : n);
  view._mp_d = const_cast<lk::Limb*>(d);
  INT r;
  mpz_init_set(&r, &view);
  return r;
}

/// A read-only INT over the n limbs at d (for the size estimates of the failure message).
[[maybe_unused]] INT view_of_limbs(const lk::Limb* d, mp_size_t n) {
  INT view;
  view._mp_alloc = static_cast<int>(std::max<mp_size_t>(n, 1));
  view._mp_size = static_cast<int>(n);
  view._mp_d = const_cast<lk::Limb*>(d);
  return view;
}

/// Limbs and size of a non-negative INT.
[[maybe_unused]] const lk::Limb* limbs_of(const INT& x) {
  return x._mp_d;
}
[[maybe_unused]] mp_size_t size_of(const INT& x) {
  return static_cast<mp_size_t>(x._mp_size < 0 ? -x._mp_size : x._mp_size);
}

/// Whether t (tn limbs, > 1) shares a factor with the modulus.
[[nodiscard]] inline bool shares_factor(const INT& modulus, const lk::Limb* t, mp_size_t tn) {
  const ZoneMark mark;
  const INT tv = view_of_limbs(t, tn);
  INT g = fresh();
  mpz_gcd(&g, &tv, &modulus);
  const bool shared = mpz_cmp_ui(&g, 1) != 0;
  mark.cut();
  return shared;
}

/// Euclid on (modulus, value) with cofactors (0, 1) until the remainder r1 is below thr; then a
/// fraction when |t1| is below thr too and invertible modulo the modulus (t1 v = +-r1 holds only
/// modulo the modulus: with a common factor, r1 / t1 is not a preimage of v; a value that
/// vanishes modulo several of its primes ends so, often with r1 = 0).  value is in
/// [0, modulus).  On success num/den are the fraction in lowest terms with the sign of t1 on
/// num, fresh in the current zone; on failure report(t1, r1) and num = 0, den = 1.  The steps
/// run in work (buffers for the modulus' size), so only the answer is allocated.
template <class Report>
bool reconstruct(const INT& modulus, const lk::Limb* v, mp_size_t vn, const lk::Limb* thr,
                 mp_size_t tn, const lk::EuclidWork& work, Report report, INT* num, INT* den) {
  const lk::EuclidEnd e =
      lk::remainder_sequence(limbs_of(modulus), size_of(modulus), v, vn, thr, tn, work);
  if (e.not_coprime)
    fatal<B>("(G5) The primes are not coprime");
  const bool unit = e.tn == 1 && e.t[0] == 1;
  if (!lk::less(e.t, e.tn, thr, tn) || (!unit && shares_factor(modulus, e.t, e.tn))) {
    report(view_of_limbs(e.t, e.tn), view_of_limbs(e.r, e.rn));
    *num = fresh();
    *den = from_ui(1);
    return false;
  }
  if (unit) { // gcd(1, num) = 1
    *num = int_of_limbs(e.r, e.rn, e.t_negative);
    *den = from_ui(1);
    return true;
  }
  const ZoneMark mark;
  INT n = int_of_limbs(e.r, e.rn, e.t_negative), d = int_of_limbs(e.t, e.tn, false);
  INT g = fresh();
  mpz_gcd(&g, &d, &n);
  if (mpz_cmp_ui(&g, 1) != 0) {
    mpz_divexact(&n, &n, &g);
    mpz_divexact(&d, &d, &g);
  }
  mark.cut();
  *num = n;
  *den = d;
  slide(num, den);
  return true;
}

/// Coefficient j := num_j * (L / den_j) with L the lcm of all denominators (known_lcm when it is
/// not null).  Records whose denominator shares the previous one's limbs share its quotient.
[[maybe_unused]] void scale_to_integers(INT* lcm, INT* coefs, const LiftRecord* rec,
                                        std::uint32_t s, const INT* known_lcm) {
  INT l;
  if (known_lcm) {
    l = *known_lcm;
  } else {
    l = from_ui(1);
    for (std::uint32_t j = 0; j < s; ++j)
      mpz_lcm(&l, &l, &rec[j].den);
  }
  INT f = fresh();
  const mp_limb_t* f_of = nullptr; // the denominator limbs f was made for
  for (std::uint32_t j = 0; j < s; ++j) {
    const INT& d = rec[j].den;
    if (f_of != d._mp_d || f_of == nullptr) {
      f = fresh();
      mpz_divexact(&f, &l, &d);
      f_of = d._mp_d;
    }
    INT c = fresh();
    mpz_mul(&c, &f, &rec[j].num);
    coefs[j] = c;
  }
  if (lcm)
    *lcm = l;
}

/// The end of a row's lifting: on a failure every coefficient takes its record's value (0),
/// otherwise the lcm scaling (1).
[[maybe_unused]] int finish_row(INT* lcm, INT* coefs, const LiftRecord* rec, std::uint32_t s,
                                bool failed, const INT* known_lcm = nullptr) {
  if (failed) {
    for (std::uint32_t j = 0; j < s; ++j)
      coefs[j] = rec[j].value;
    return 0;
  }
  scale_to_integers(lcm, coefs, rec, s, known_lcm);
  return 1;
}

/// Residue buffer of n words in the current zone (under the caller's mark).
[[maybe_unused]] std::uint32_t* residue_buffer() {
  const auto n = static_cast<std::uint32_t>(std::max(dom_state<B>.maxi_vectorize, 1));
  return zone_new_array<B, std::uint32_t>(n);
}

[[maybe_unused]] void require_setup() {
  if (!g_lift.ready)
    fatal<B>("Qov lifting error: no Chinese-remaindering set-up for the current primes\n");
}

/// Scratch of one lifting call or row, in the current zone (under the caller's mark): the
/// residues, the Chinese sum, the value reduced modulo the modulus, the quotient of that
/// reduction, the remainder sequence's buffers and a threshold.  Made once per row, so a
/// coefficient allocates only its answers; every buffer is at most one limb longer than the
/// modulus (the lifting's values themselves were that long), so the zone's largest request does
/// not grow.
struct LiftWork {
  std::uint32_t* residues;
  std::uint32_t* words; ///< as many as residues: the later passes' word combination
  lk::Limb* sum;        ///< limbs(M) + 1: a Chinese sum
  lk::Limb* value;      ///< the modulus' limbs
  lk::Limb* q;          ///< 2 limbs: the quotient of a Chinese sum by M
  lk::EuclidWork euclid;
  lk::Limb* thr; ///< the modulus' limbs: a threshold below 2^(64 limbs)
};

/// Work for a modulus of mn limbs.
[[maybe_unused]] LiftWork make_work(mp_size_t mn) {
  const auto n = static_cast<std::uint32_t>(std::max(dom_state<B>.maxi_vectorize, 1));
  const auto room = static_cast<std::uint64_t>(lk::EuclidWork::room(mn));
  LiftWork w;
  w.residues = zone_new_array<B, std::uint32_t>(n);
  w.words = zone_new_array<B, std::uint32_t>(n);
  w.sum = zone_new_array<B, lk::Limb>(static_cast<std::uint64_t>(g_lift.flat_stride + 1));
  w.value = zone_new_array<B, lk::Limb>(static_cast<std::uint64_t>(std::max<mp_size_t>(mn, 1)));
  w.q = zone_new_array<B, lk::Limb>(2);
  for (lk::Limb*& b : w.euclid.buffer)
    b = zone_new_array<B, lk::Limb>(room);
  w.thr = zone_new_array<B, lk::Limb>(static_cast<std::uint64_t>(std::max<mp_size_t>(mn, 1)));
  return w;
}

[[maybe_unused]] LiftWork first_pass_work() {
  return make_work(size_of(g_lift.product));
}

/// The common denominator of a row: L, the lcm of the denominators found so far.  A row's
/// denominators mostly divide the lcm of the earlier ones (katsura-8 over Q, later passes: 98% of
/// them), and then n = v L mod m (the residue of least magnitude) is the numerator over L.  When
/// 2 T^2 <= m, gcd(L, m) = 1, L < T and |n| < T, the remainder sequence finds that fraction: with
/// v L = n + s m, |v / m - s / L| = |n| / (L m) < 1 / (2 L^2), so s / L is a convergent of v / m,
/// in lowest terms s' / L' (h = gcd(s, L) = gcd(n, L)); the sequence holds the pair
/// (r_j, |t_j|) = (|n| / h, L'), and r_(j-1) = (m - r_j |t_(j-1)|) / |t_j| > (m - T^2) / T >= T
/// makes r_j the first remainder below T.  So n / L is the record (unreduced: the scaling by the
/// row's lcm comes out the same) and the sequence is skipped.
class RowDen {
public:
  RowDen(const INT& m, const lk::Limb* thr, mp_size_t tn)
      : m_(m), thr_(thr), tn_(tn), l_(from_ui(1)) {
    const mp_size_t mn = size_of(m);
    product_ = zone_new_array<B, lk::Limb>(static_cast<std::uint64_t>(mn + tn + 1));
    rem_ = zone_new_array<B, lk::Limb>(static_cast<std::uint64_t>(mn + 1));
    if (mn >= 2) {
      divisor_ = zone_new_array<B, lk::Limb>(static_cast<std::uint64_t>(mn));
      shift_ = lk::prepare_divisor(divisor_, limbs_of(m), mn);
      work_ = zone_new_array<B, lk::Limb>(static_cast<std::uint64_t>(mn + tn + 2));
    } else {
      q_ = zone_new_array<B, lk::Limb>(static_cast<std::uint64_t>(tn + 2));
    }
    const INT t = view_of_limbs(thr, tn);
    INT twice_square = fresh();
    mpz_mul(&twice_square, &t, &t);
    mpz_mul_2exp(&twice_square, &twice_square, 1);
    bound_ok_ = tn > 0 && mpz_cmp(&twice_square, &m) <= 0;
    usable_ = bound_ok_ && lk::less(limbs_of(l_), size_of(l_), thr_, tn_);
  }

  /// Answers true with num = n and den = L when the conditions above hold for v (vn limbs, in
  /// [0, m)).
  bool shortcut(const lk::Limb* v, mp_size_t vn, INT* num, INT* den) {
    if (!usable_ || vn == 0)
      return false;
    const mp_size_t ln = size_of(l_), mn = size_of(m_);
    if (vn >= ln)
      mpn_mul(product_, v, vn, limbs_of(l_), ln);
    else
      mpn_mul(product_, limbs_of(l_), ln, v, vn);
    mp_size_t pn = lk::normalized(product_, vn + ln);
    const lk::Limb* n = product_;
    if (!lk::less(product_, pn, limbs_of(m_), mn)) {
      // The quotient is below L: without a division when it is below 2^48.
      const mp_size_t rn = pn <= mn + 1 && mn >= 2
                               ? lk::mod_short_quotient(rem_, product_, pn, limbs_of(m_), mn)
                               : -1;
      // Else by the divisor prepared for the row: callgrind katsura-8 over Q, these remainders
      // (mpn_tdiv_qr before) 20.4 M -> 15.8 M instructions.
      if (rn >= 0) {
        pn = rn;
      } else if (divisor_) {
        pn = lk::mod_prepared(rem_, work_, product_, pn, divisor_, mn, shift_);
      } else {
        mpn_tdiv_qr(q_, rem_, 0, product_, pn, limbs_of(m_), mn);
        pn = lk::normalized(rem_, mn);
      }
      n = rem_;
    }
    bool negative = false;
    if (!lk::less(n, pn, thr_, tn_)) {
      // m - n, when it is the smaller one (m is odd: never a tie).
      lk::Limb* other = n == rem_ ? product_ : rem_;
      mpn_sub(other, limbs_of(m_), mn, n, pn);
      const mp_size_t on = lk::normalized(other, mn);
      if (!lk::less(other, on, thr_, tn_))
        return false;
      n = other;
      pn = on;
      negative = true;
    }
    *num = int_of_limbs(n, pn, negative);
    *den = l_;
    return true;
  }

  /// A fraction found by the remainder sequence: L := lcm(L, den).
  void found(const INT& den) {
    if (mpz_divisible_p(&l_, &den))
      return;
    INT l = fresh();
    mpz_lcm(&l, &l_, &den);
    l_ = l;
    // gcd(L, m) = 1: every denominator found is invertible modulo m (reconstruct).
    usable_ = bound_ok_ && lk::less(limbs_of(l_), size_of(l_), thr_, tn_);
  }

  /// The lcm of every denominator found or given out so far.
  [[nodiscard]] const INT& lcm() const { return l_; }

private:
  const INT& m_;
  const lk::Limb* thr_;
  mp_size_t tn_;
  INT l_;
  lk::Limb* product_;
  lk::Limb* rem_;
  lk::Limb* q_ = nullptr;
  lk::Limb* divisor_ = nullptr; ///< m prepared for mod_prepared (m of 2 limbs or more)
  lk::Limb* work_ = nullptr;
  unsigned shift_ = 0;
  bool bound_ok_ = false;
  bool usable_ = false;
};

/// x mod m into out (room for m's size), for x >= 0 of xn limbs; answers the size.
[[maybe_unused]] mp_size_t reduce(lk::Limb* out, lk::Limb* q, const lk::Limb* x, mp_size_t xn,
                                  const INT& m) {
  const mp_size_t mn = size_of(m);
  if (lk::less(x, xn, limbs_of(m), mn)) {
    if (out != x && xn > 0)
      std::memcpy(out, x, sizeof(lk::Limb) * static_cast<std::size_t>(xn));
    return xn;
  }
  // The lifting's quotients are short (a Chinese sum over its modulus: below the number of primes
  // times 2^32): callgrind katsura-8 over Q, these reductions 28.7 M -> 15.3 M instructions.
  if (xn <= mn + 1 && mn >= 2) {
    const mp_size_t rn = lk::mod_short_quotient(out, x, xn, limbs_of(m), mn);
    if (rn >= 0)
      return rn;
  }
  mpn_tdiv_qr(q, out, 0, x, xn, limbs_of(m), mn);
  return lk::normalized(out, mn);
}

/// First-pass reconstruction of the value x (xn limbs, >= 0) modulo M under B; through the row's
/// common denominator first when row is not null.
[[maybe_unused]] bool lift_limbs(const lk::Limb* x, mp_size_t xn, LiftWork& w, INT* num, INT* den,
                                 RowDen* row = nullptr) {
  const LiftSetup& s = g_lift;
  const mp_size_t vn = reduce(w.value, w.q, x, xn, s.product);
  if (row && row->shortcut(w.value, vn, num, den))
    return true;
  auto report = [&](const INT& t1, const INT& r) {
    if (!g_interface<B>.want_small && !hooks::want_quiet<B>)
      Qov_int_Output("Bad convergence v2= %f v3=%f b=%f\n", estime_log_int(t1), estime_log_int(r),
                     estime_log_int(s.bound));
  };
  // The "1 < B" test of the first step is the kernel's test of t1 = 1.
  const bool ok = reconstruct(s.product, w.value, vn, limbs_of(s.bound), size_of(s.bound), w.euclid,
                              report, num, den);
  if (ok && row)
    row->found(*den);
  return ok;
}

/// The Chinese value of the residues: a fresh INT, and its limbs left in w.sum (xn).
[[maybe_unused]] INT chinese_sum(const std::uint32_t* residues, LiftWork& w, mp_size_t& xn) {
  const LiftSetup& s = g_lift;
  if (s.valid_number_of_primes == 1) {
    w.sum[0] = residues[0];
    xn = residues[0] != 0 ? 1 : 0;
    return from_ui(residues[0]);
  }
  xn = lk::flat_sum(w.sum, residues, s.flat, s.valid_number_of_primes, s.flat_stride);
  return int_of_limbs(w.sum, xn, false);
}

[[maybe_unused]] int try_lift_in(const std::uint32_t* residues, LiftRecord* rec, LiftWork& w,
                                 RowDen* row = nullptr) {
  mp_size_t xn = 0;
  rec->value = chinese_sum(residues, w, xn);
  return lift_limbs(w.sum, xn, w, &rec->num, &rec->den, row) ? 1 : 0;
}

} // namespace

} // namespace qov
