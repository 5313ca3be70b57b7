// Set-up of the lifting for a batch: the product M and bound B, the Chinese-remaindering
// constants (product tree and flat table), and forgetting it all at a memory reset.
#include "engine/intlift/lift_work.h"

namespace qov {

namespace {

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

} // namespace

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
  const int n = Qov_int_numberOfPrimes();
  const std::uint32_t* primes = Qov_int_listOfPrimes();
  if (n < 1 || !primes)
    fatal<B>("Qov lifting error: no primes chosen for the Chinese-remaindering set-up\n");
  init_lift_over(primes, static_cast<std::uint32_t>(n));
}

void init_lift_over(const std::uint32_t* primes, std::uint32_t n) {
  const EngineMode<B> mode;
  LiftSetup& s = g_lift;
  s.ready = false;
  s.valid_number_of_primes = n;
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

} // namespace qov
