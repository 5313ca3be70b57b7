// Chinese remaindering, rational reconstruction and primitive parts of the integer build.
// Discipline: a step takes a zone mark, computes, cuts back to the mark and slides what survives
// (in ascending limb-address order, so each copy lands at or below its source).
#include "engine/intlift/lift.h"

#include "engine/intlift/lift_kernels.h"

#include "engine/core/dom.h"
#include "engine/core/expos.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/zones.h"
#include "engine/host/glue.h"

#include <algorithm>
#include <cstring>

namespace qov {
namespace {

using B = IntBuild;

INT fresh() {
  INT r;
  mpz_init(&r);
  return r;
}

INT from_ui(std::uint64_t v) {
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

void slide(INT* a) {
  in_place_copy_int(a);
}
void slide(INT* a, INT* b) {
  INT* list[] = {a, b};
  glisser_ints(list, 2);
}
void slide(INT* a, INT* b, INT* c, INT* d) {
  INT* list[] = {a, b, c, d};
  glisser_ints(list, 4);
}

/// Product of primes[lo..hi) (1 when empty), garbage left to the caller's mark.
INT range_product(const std::uint32_t* primes, std::uint32_t lo, std::uint32_t hi) {
  INT r = from_ui(1);
  for (std::uint32_t i = lo; i < hi; ++i)
    mpz_mul_ui(&r, &r, primes[i]);
  return r;
}

/// Pre-order constants of the range [lo, hi) whose sibling range has product sibling.
void tree_constants(INT*& out, const std::uint32_t* primes, const std::uint32_t* inv,
                    std::uint32_t lo, std::uint32_t hi, const INT& sibling) {
  INT c;
  mpz_init_set(&c, &sibling);
  if (hi - lo == 1)
    mpz_mul_ui(&c, &c, inv[lo]);
  *out++ = c;
  if (hi - lo > 1) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    tree_constants(out, primes, inv, lo, mid, range_product(primes, mid, hi));
    tree_constants(out, primes, inv, mid, hi, range_product(primes, lo, mid));
  }
}

/// Value of the range [lo, hi), consuming its constants from c in pre-order.
INT tree_value(const INT*& c, const std::uint32_t* residues, std::uint32_t lo, std::uint32_t hi) {
  const INT& k = *c++;
  INT r = fresh();
  if (hi - lo == 1) {
    mpz_mul_ui(&r, &k, residues[lo]);
    return r;
  }
  const std::uint32_t mid = lo + (hi - lo) / 2;
  INT left = tree_value(c, residues, lo, mid);
  const INT right = tree_value(c, residues, mid, hi);
  mpz_add(&left, &left, &right);
  mpz_mul(&r, &k, &left);
  return r;
}

/// One Euclidean step's shift (r0, r1, t0, t1) := (r1, r, t1, t), then the cut to mark and the
/// slide of the four survivors.
void shift_and_slide(const ZoneMark& mark, INT& r0, INT& r1, INT& t0, INT& t1, const INT& r,
                     const INT& t) {
  r0 = r1;
  r1 = r;
  t0 = t1;
  t1 = t;
  mark.cut();
  slide(&r0, &r1, &t0, &t1);
}

/// A fresh INT in the current zone holding the n limbs at d, negated when neg.
INT int_of_limbs(const lk::Limb* d, mp_size_t n, bool neg) {
  INT view;
  view._mp_alloc = static_cast<int>(std::max<mp_size_t>(n, 1));
  view._mp_size = static_cast<int>(neg ? -n : n);
  view._mp_d = const_cast<lk::Limb*>(d);
  INT r;
  mpz_init_set(&r, &view);
  return r;
}

/// A read-only INT over the n limbs at d (for the size estimates of the failure message).
INT view_of_limbs(const lk::Limb* d, mp_size_t n) {
  INT view;
  view._mp_alloc = static_cast<int>(std::max<mp_size_t>(n, 1));
  view._mp_size = static_cast<int>(n);
  view._mp_d = const_cast<lk::Limb*>(d);
  return view;
}

/// Limbs and size of a non-negative INT.
const lk::Limb* limbs_of(const INT& x) {
  return x._mp_d;
}
mp_size_t size_of(const INT& x) {
  return static_cast<mp_size_t>(x._mp_size < 0 ? -x._mp_size : x._mp_size);
}

/// Euclid on (modulus, value) with cofactors (0, 1) until the remainder r1 is below thr; then a
/// fraction when |t1| is below thr too.  value is in [0, modulus).  On success num/den are the
/// fraction in lowest terms with the sign of t1 on num, fresh in the current zone; on failure
/// report(t1, r1) and num = 0, den = 1.  The steps run in work (buffers for the modulus'
/// size), so only the answer is allocated.
template <class Report>
bool reconstruct(const INT& modulus, const lk::Limb* v, mp_size_t vn, const lk::Limb* thr,
                 mp_size_t tn, const lk::EuclidWork& work, Report report, INT* num, INT* den) {
  const lk::EuclidEnd e =
      lk::remainder_sequence(limbs_of(modulus), size_of(modulus), v, vn, thr, tn, work);
  if (e.not_coprime)
    fatal<B>("(G5) The primes are not coprime");
  if (!lk::less(e.t, e.tn, thr, tn)) {
    report(view_of_limbs(e.t, e.tn), view_of_limbs(e.r, e.rn));
    *num = fresh();
    *den = from_ui(1);
    return false;
  }
  if (e.tn == 1 && e.t[0] == 1) { // gcd(1, num) = 1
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
void scale_to_integers(INT* lcm, INT* coefs, const LiftRecord* rec, std::uint32_t s,
                       const INT* known_lcm) {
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
int finish_row(INT* lcm, INT* coefs, const LiftRecord* rec, std::uint32_t s, bool failed,
               const INT* known_lcm = nullptr) {
  if (failed) {
    for (std::uint32_t j = 0; j < s; ++j)
      coefs[j] = rec[j].value;
    return 0;
  }
  scale_to_integers(lcm, coefs, rec, s, known_lcm);
  return 1;
}

/// Residue buffer of n words in the current zone (under the caller's mark).
std::uint32_t* residue_buffer() {
  const auto n = static_cast<std::uint32_t>(std::max(dom_state<B>.maxi_vectorize, 1));
  return zone_new_array<B, std::uint32_t>(n);
}

void require_setup() {
  if (!g_lift.ready)
    fatal<B>("Qov lifting error: no Chinese-remaindering set-up for the current primes\n");
}

/// Slots of glisser_expos_dpols, outside the zones (a cut must not reach them).
struct ExposScratch {
  Expos<B>*** slots = nullptr;
  std::byte* staging = nullptr; ///< copies of the monomials above the zone's top
  std::uint32_t slot_room = 0;
  std::uint64_t staging_room = 0;
};
constinit ExposScratch g_expos_scratch{};

/// The powers of 2^64 modulo the batch's primes of the word combination, outside the zones so
/// that the pass constants take no more zone room than the pairs of primes they replace; grown by
/// doubling, forgotten with the set-up.
struct PowersScratch {
  std::uint32_t* powers = nullptr;
  std::uint64_t room = 0;
};
constinit PowersScratch g_powers_scratch{};

} // namespace

// ---- set-up ----

INT prime_product(std::uint32_t first, std::uint32_t end) {
  const std::uint32_t* p = g_lift.valid_Primes;
  const ZoneMark mark;
  INT r = from_ui(first < end ? p[first] : 1);
  for (std::uint32_t i = first + 1; i < end; ++i) {
    mpz_mul_ui(&r, &r, p[i]);
    mark.cut();
    slide(&r);
  }
  return r;
}

INT compute_bound(const INT& m) {
  const ZoneMark mark;
  INT h = fresh();
  mpz_tdiv_q_2exp(&h, &m, 1);
  if (g_lift.valid_number_of_primes >= 2)
    mpz_tdiv_q_ui(&h, &h, g_lift.valid_Primes[0]);
  INT r = fresh();
  mpz_sqrt(&r, &h);
  mark.cut();
  slide(&r);
  return r;
}

namespace {

/// inv_i = ((M / p_i) mod p_i)^-1 mod p_i, with M / p_i reduced prime by prime in 64 bits.
std::uint32_t crt_inverse(const std::uint32_t* primes, std::uint32_t n, std::uint32_t i) {
  std::uint64_t c = 1;
  for (std::uint32_t j = 0; j < n; ++j)
    if (j != i)
      c = c * (primes[j] % primes[i]) % primes[i];
  return inv_Dom<B>(static_cast<std::uint32_t>(c), primes[i]);
}

} // namespace

void init_chinese_cstes(INT* table, const std::uint32_t* primes, std::uint32_t n) {
  if (n < 2)
    return;
  const ZoneMark mark;
  auto* inv = zone_new_array<B, std::uint32_t>(n);
  for (std::uint32_t i = 0; i < n; ++i)
    inv[i] = crt_inverse(primes, n, i);
  const std::uint32_t mid = n / 2;
  INT* out = table;
  tree_constants(out, primes, inv, 0, mid, range_product(primes, mid, n));
  tree_constants(out, primes, inv, mid, n, range_product(primes, 0, mid));
  mark.cut();
  glisser_int_array(table, 2 * n - 2);
}

INT chinese(const std::uint32_t* residues, const std::uint32_t* primes, const INT* constants,
            std::uint32_t n) {
  (void)primes; // the constants carry the primes
  if (n == 1)
    return from_ui(residues[0]);
  const ZoneMark mark;
  const INT* c = constants;
  INT x = tree_value(c, residues, 0, n / 2);
  const INT y = tree_value(c, residues, n / 2, n);
  mpz_add(&x, &x, &y);
  mark.cut();
  slide(&x);
  return x;
}

namespace {

/// The flat constants K_i = inv_i * (M / p_i), each padded to limbs(M), in a table of the table
/// allocator reused while it is large enough (as the tree's table): the Chinese value is then
/// sum r_i K_i, one multiply-add of a word per prime and limb, the same value as the tree's.
void init_flat_cstes(LiftSetup& s) {
  const std::uint32_t n = s.valid_number_of_primes;
  s.flat_stride = size_of(s.product);
  if (n < 2)
    return;
  const std::uint32_t* primes = s.valid_Primes;
  const std::uint64_t limbs = std::uint64_t{n} * static_cast<std::uint64_t>(s.flat_stride);
  if (s.flat_room < limbs) {
    s.flat = static_cast<lk::Limb*>(xmalloc_spec<B>(limbs * sizeof(lk::Limb), 5));
    s.flat_room = limbs;
  }
  const ZoneMark mark;
  INT k = fresh();
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t inv = crt_inverse(primes, n, i);
    mpz_divexact_ui(&k, &s.product, primes[i]);
    mpz_mul_ui(&k, &k, inv);
    lk::Limb* row = s.flat + std::size_t{i} * static_cast<std::size_t>(s.flat_stride);
    const mp_size_t kn = size_of(k);
    std::memcpy(row, k._mp_d, sizeof(lk::Limb) * static_cast<std::size_t>(kn));
    std::memset(row + kn, 0, sizeof(lk::Limb) * static_cast<std::size_t>(s.flat_stride - kn));
  }
  mark.cut();
}

} // namespace

void init_lift() {
  if (!g_interface<B>.want_lift)
    return;
  const EngineMode<B> mode;
  const int n = Qov_int_numberOfPrimes();
  const std::uint32_t* primes = Qov_int_listOfPrimes();
  if (n < 1 || !primes)
    fatal<B>("Qov lifting error: no primes chosen for the Chinese-remaindering set-up\n");
  LiftSetup& s = g_lift;
  s.ready = false;
  s.valid_number_of_primes = static_cast<std::uint32_t>(n);
  s.valid_Primes = primes;
  s.product = prime_product(0, s.valid_number_of_primes);
  s.bound = compute_bound(s.product);
  const std::uint32_t room = 2 * s.valid_number_of_primes;
  if (s.cstes_room < room) {
    s.chinese_cstes = static_cast<INT*>(xmalloc_spec<B>(std::uint64_t{room} * sizeof(INT), 5));
    s.cstes_room = room;
  }
  init_chinese_cstes(s.chinese_cstes, primes, s.valid_number_of_primes);
  init_flat_cstes(s);
  s.ready = true;
}

namespace {

/// Scratch of one lifting call or row, in the current zone (under the caller's mark): the
/// residues, the Chinese sum, the value reduced modulo the modulus, the quotient of that
/// reduction, the remainder sequence's buffers and a threshold.  Made once per row, so a
/// coefficient allocates only its answers; every buffer is at most one limb longer than the
/// modulus (the lifting's values themselves were that long), so the zone's largest request does
/// not grow.
struct LiftWork {
  std::uint32_t* residues;
  std::uint32_t* words; ///< as many as residues: the later passes' word combination
  lk::Limb* sum;   ///< limbs(M) + 1: a Chinese sum
  lk::Limb* value; ///< the modulus' limbs
  lk::Limb* q;     ///< 2 limbs: the quotient of a Chinese sum by M
  lk::EuclidWork euclid;
  lk::Limb* thr; ///< the modulus' limbs: a threshold below 2^(64 limbs)
};

/// Work for a modulus of mn limbs.
LiftWork make_work(mp_size_t mn) {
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

LiftWork first_pass_work() {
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
    if (!bound_ok_ || !lk::less(limbs_of(l_), size_of(l_), thr_, tn_)) {
      usable_ = false;
      return;
    }
    INT g = fresh();
    mpz_gcd(&g, &l_, &m_);
    usable_ = mpz_cmp_ui(&g, 1) == 0;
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
mp_size_t reduce(lk::Limb* out, lk::Limb* q, const lk::Limb* x, mp_size_t xn, const INT& m) {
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
bool lift_limbs(const lk::Limb* x, mp_size_t xn, LiftWork& w, INT* num, INT* den,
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
  const bool ok = reconstruct(s.product, w.value, vn, limbs_of(s.bound), size_of(s.bound),
                              w.euclid, report, num, den);
  if (ok && row)
    row->found(*den);
  return ok;
}

/// The Chinese value of the residues: a fresh INT, and its limbs left in w.sum (xn).
INT chinese_sum(const std::uint32_t* residues, LiftWork& w, mp_size_t& xn) {
  const LiftSetup& s = g_lift;
  if (s.valid_number_of_primes == 1) {
    w.sum[0] = residues[0];
    xn = residues[0] != 0 ? 1 : 0;
    return from_ui(residues[0]);
  }
  xn = lk::flat_sum(w.sum, residues, s.flat, s.valid_number_of_primes, s.flat_stride);
  return int_of_limbs(w.sum, xn, false);
}

int try_lift_in(const std::uint32_t* residues, LiftRecord* rec, LiftWork& w,
                RowDen* row = nullptr) {
  mp_size_t xn = 0;
  rec->value = chinese_sum(residues, w, xn);
  return lift_limbs(w.sum, xn, w, &rec->num, &rec->den, row) ? 1 : 0;
}

} // namespace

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

// ---- lifting of rows ----

void vident(std::uint32_t* out, const IntDpol* poly, std::uint32_t col) {
  const std::int32_t n = dom_state<B>.maxi_vectorize;
  const std::uint32_t* const* arrays = poly->coefs();
  for (std::int32_t k = 0; k < n; ++k)
    out[k] = arrays[k][col];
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
        sc.powers = static_cast<std::uint32_t*>(
            xmalloc_spec<B>(room * sizeof(std::uint32_t), 5));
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
  const bool ok = reconstruct(macc, limbs_of(rec->value), size_of(rec->value), w.thr, tn,
                              w.euclid, silent, &rec->num, &rec->den);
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
    failed |= upgrade_in(w.residues, &rec[j], coefs[j], macc, b, c1, c2, failed, w, tn, &row,
                         words) == 0;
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

// ---- printing path ----

int lift_one(const std::uint32_t* residues, LiftRecord* rec) {
  require_setup();
  const EngineMode<B> mode;
  const LiftSetup& s = g_lift;
  rec->value = chinese(residues, s.valid_Primes, s.chinese_cstes, s.valid_number_of_primes);
  if (g_interface<B>.want_chinese_only || mpz_sgn(&rec->value) == 0) {
    rec->num = rec->value;
    rec->den = from_ui(1);
    return 1;
  }
  return lift_int(rec->value, &rec->num, &rec->den);
}

int lift_row(const IntDpol* poly, std::uint32_t col, LiftRecord* rec, int flag) {
  if (flag != 1)
    return 1;
  std::uint32_t* residues = residue_buffer();
  vident(residues, poly, col);
  return lift_one(residues, rec);
}

int lift_array(const std::uint32_t* const* vectors, INT* out, std::uint32_t n) {
  const EngineMode<B> mode;
  INT l = from_ui(1);
  for (std::uint32_t i = 0; i < n; ++i) {
    LiftRecord r;
    if (!lift_one(vectors[i], &r))
      return 0;
    INT g = fresh(), f = fresh(), c = fresh();
    mpz_gcd(&g, &r.den, &l);
    mpz_divexact(&f, &r.den, &g);
    for (std::uint32_t k = 0; k < i; ++k)
      mpz_mul(&out[k], &out[k], &f);
    mpz_divexact(&c, &l, &g);
    mpz_mul(&c, &c, &r.num);
    out[i] = c;
    mpz_mul(&l, &l, &f);
  }
  return 1;
}

void see_fraction(const INT& num, const INT& den) {
  Qov_int_Output_string("(");
  see_int(num);
  Qov_int_Output_string("/");
  see_int(den);
  Qov_int_Output_string(")");
}

void lift_output(std::FILE* f, const std::uint32_t* residues) {
  set_log<B>(f);
  const EngineMode<B> mode;
  const ZoneMark mark;
  LiftRecord r;
  if (!lift_one(residues, &r)) {
    Qov_int_Output_string("NYA");
  } else if (mpz_cmp_ui(&r.den, 1) == 0) {
    see_int(r.num);
  } else {
    see_fraction(r.num, r.den);
  }
  mark.cut();
}

int lift_output_sgn(std::FILE* f, const std::uint32_t* residues, bool first, bool with_one) {
  set_log<B>(f);
  const EngineMode<B> mode;
  const ZoneMark mark;
  const int other = with_one ? 0 : 1; // the answer for anything but 1 and -1
  LiftRecord r;
  int answer = other;
  if (!lift_one(residues, &r)) {
    Qov_int_Output_string(first ? "NYA" : "+NYA");
  } else if (mpz_cmp_ui(&r.den, 1) == 0) {
    if (mpz_cmp_ui(&r.num, 1) == 0) {
      Qov_int_Output_string(first ? (with_one ? "1" : "") : (with_one ? "+1" : "+"));
      answer = 0;
    } else if (mpz_cmp_si(&r.num, -1) == 0) {
      Qov_int_Output_string(with_one ? "-1" : "-");
      answer = 0;
    } else {
      if (!first && mpz_sgn(&r.num) > 0)
        Qov_int_Output_string("+");
      see_int(r.num);
    }
  } else {
    if (!first)
      Qov_int_Output_string("+");
    see_fraction(r.num, r.den);
  }
  mark.cut();
  return answer;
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

void forget_lift_setup() {
  g_lift = LiftSetup{};
  g_expos_scratch = ExposScratch{};
  g_powers_scratch = PowersScratch{};
}

} // namespace qov

// ---- fixed names ----

using qov::INT;
using qov::IntDpol;
using qov::LiftRecord;

namespace {
/// The fixed names may be called outside engine mode: they enter it for the call.
template <class F> decltype(auto) in_engine(F&& f) {
  const qov::EngineMode<qov::IntBuild> mode;
  return f();
}
} // namespace

extern "C" {
void Qov_int_init_INT() {
  // Engine mode only for the set-up's scope: entering for good here would leave GMP allocating
  // in the zones after the call.
  const qov::EngineMode<qov::IntBuild> mode;
  const std::int32_t n = qov::dom_state<qov::IntBuild>.maxi_vectorize;
  if (qov::g_lift.ready && qov::g_lift.init_int_count == n)
    return;
  qov::init_lift();
  qov::g_lift.init_int_count = qov::g_lift.ready ? n : -1;
}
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
  auto* table = static_cast<INT*>(qov::xmalloc_spec<qov::IntBuild>(
      std::uint64_t{2} * std::max<std::uint32_t>(n, 1) * sizeof(INT), 5));
  qov::init_chinese_cstes(table, primes, n);
  return table;
}
INT Chinese_INT(const std::uint32_t* residues, const std::uint32_t* primes, const INT* constants,
                std::uint32_t n) {
  return in_engine([&] { return qov::chinese(residues, primes, constants, n); });
}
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
int Qov_int_primpart(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s) {
  return qov::primpart(lcm, coefs, poly, s);
}
INT Qov_int_inv_mod_INT(INT a, INT m) {
  return qov::inv_mod(a, m);
}
std::uint32_t Qov_int_compute_bound_size(INT macc) {
  return qov::compute_bound_size(macc);
}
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
int Qov_int_primpart_upgrade(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s, INT macc,
                             std::uint32_t b, INT c1, INT c2, int) {
  return qov::primpart_upgrade(lcm, coefs, poly, s, macc, b, c1, c2);
}
int Qov_int_lift_one_INT(const std::uint32_t* residues, LiftRecord* fraction) {
  return qov::lift_one(residues, fraction);
}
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
int Qov_int_lift_array(const std::uint32_t* const* vectors, INT* out, std::uint32_t n) {
  return qov::lift_array(vectors, out, n);
}
void glisser_expos_Dpols(IntDpol* const* polys, std::uint32_t count) {
  qov::glisser_expos_dpols(polys, count);
}
}
