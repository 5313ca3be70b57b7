// The remainder sequence by Lehmer steps and the flat Chinese sum.
//
// A Lehmer batch runs Euclid on the leading 62 bits uh, vh of (r0, r1) (the same shift s for
// both) with a 2x2 cofactor matrix (A B; C D), starting from the identity.  The true values are
// r0' = A r0 + B r1 and r1' = C r0 + D r1; since A, D and B, C have opposite signs, r0' / 2^s
// lies between uh' + A and uh' + B and r1' / 2^s between vh' + C and vh' + D.  A quotient is
// taken only when floor((uh' + A) / (vh' + C)) = floor((uh' + B) / (vh' + D)): then it is the
// true quotient.  A step is taken only when r1' is certainly not small (2^s (vh' + min(C, D)) is
// at least the threshold), so a batch never passes the stopping point; when a batch can take no
// step, one exact division does.  Cofactor magnitudes only add up (t alternates in sign), so
// |t0'| = |A| |t0| + |B| |t1| and |t1'| = |C| |t0| + |D| |t1|.
#include "engine/intlift/lift_kernels.h"

#include <algorithm>
#include <cstring>

namespace qov::lk {
namespace {

constexpr int kWindow = 62; // bits of the leading parts: sums with a cofactor stay below 2^63

/// Bit length of the normalized x.
[[nodiscard]] std::uint64_t bit_length(const Limb* x, mp_size_t n) {
  if (n == 0)
    return 0;
  return 64 * static_cast<std::uint64_t>(n - 1) +
         (64 - static_cast<unsigned>(__builtin_clzll(x[n - 1])));
}

/// floor(x / 2^s) when below 2^cap_bits, else 2^cap_bits.
[[nodiscard]] std::uint64_t bits_from(const Limb* x, mp_size_t n, std::uint64_t s, int cap_bits) {
  const std::uint64_t limb = s / 64;
  const unsigned shift = static_cast<unsigned>(s % 64);
  if (limb >= static_cast<std::uint64_t>(n))
    return 0;
  const std::uint64_t cap = std::uint64_t{1} << cap_bits;
  if (bit_length(x, n) > s + static_cast<std::uint64_t>(cap_bits))
    return cap;
  std::uint64_t lo = x[limb] >> shift;
  if (shift != 0 && limb + 1 < static_cast<std::uint64_t>(n))
    lo |= x[limb + 1] << (64 - shift);
  return lo;
}

/// out := a x - b y (Subtract; known to be >= 0) or a x + b y (a, b <= 2^63); either fits
/// max(xn, yn) + 1 limbs, out's room.
template <bool Subtract>
mp_size_t mul_combine(Limb* out, const Limb* x, mp_size_t xn, Limb a, const Limb* y, mp_size_t yn,
                      Limb b) {
  const mp_size_t n = std::max(xn, yn);
  if (xn > 0)
    out[xn] = mpn_mul_1(out, x, xn, a);
  else
    out[0] = 0;
  for (mp_size_t k = xn + 1; k <= n; ++k)
    out[k] = 0;
  if (yn > 0 && b != 0) {
    if constexpr (Subtract) {
      if (const Limb borrow = mpn_submul_1(out, y, yn, b); borrow != 0)
        mpn_sub_1(out + yn, out + yn, n + 1 - yn, borrow);
    } else {
      if (const Limb carry = mpn_addmul_1(out, y, yn, b); carry != 0)
        mpn_add_1(out + yn, out + yn, n + 1 - yn, carry);
    }
  }
  return normalized(out, n + 1);
}
constexpr auto mul_sub = mul_combine<true>;
constexpr auto mul_add = mul_combine<false>;

[[nodiscard]] Limb magnitude(std::int64_t v) {
  return v < 0 ? static_cast<Limb>(0) - static_cast<Limb>(v) : static_cast<Limb>(v);
}

/// floor(x / y) for x >= 0, y > 0: most quotients of a remainder sequence are 1 to 3 (about 68%
/// of them), found by subtraction; a division otherwise.  With is_quotient in place of a second
/// division: engine_bench BM_FailedLiftOneCoefficient (the whole sequence) 7.35 -> 5.66 us at 32
/// primes, 1.71 -> 1.36 us at 8 (CPU); callgrind katsura-8 over Q 3.2 M more instructions.
[[nodiscard]] std::int64_t small_quotient(std::int64_t x, std::int64_t y) {
  if (x < y)
    return 0;
  x -= y;
  if (x < y)
    return 1;
  x -= y;
  if (x < y)
    return 2;
  x -= y;
  if (x < y)
    return 3;
  return 3 + x / y;
}

/// q = floor(x / y) for x >= 0, y > 0 and q >= 0, by one product: 0 <= x - q y < y (a product
/// that overflows is above x).
[[nodiscard]] bool is_quotient(std::int64_t q, std::int64_t x, std::int64_t y) {
  std::int64_t qy;
  if (__builtin_mul_overflow(q, y, &qy) || qy > x)
    return false;
  return x - qy < y;
}

/// The sequence's state: the four values and two spare buffers of EuclidWork::room limbs each
/// (the values move between buffers by swapping pointers), and the quotient buffer.  Sizes: r
/// values below m, |t| values at most m, products of a value and a cofactor entry one limb more.
struct State {
  Limb* r0;
  Limb* r1;
  Limb* t0;
  Limb* t1;
  Limb* spare1;
  Limb* spare2;
  Limb* q;
  mp_size_t r0n = 0, r1n = 0, t0n = 0, t1n = 0;
  std::uint64_t steps = 0;
};

/// One division: (r0, r1, t0, t1) := (r1, r0 mod r1, t1, |t0| + q |t1|).  r0 > r1 > 0.
void exact_step(State& st) {
  mpn_tdiv_qr(st.q, st.spare1, 0, st.r0, st.r0n, st.r1, st.r1n);
  const mp_size_t rn = normalized(st.spare1, st.r1n);
  const mp_size_t qn = normalized(st.q, st.r0n - st.r1n + 1);
  if (qn >= st.t1n)
    mpn_mul(st.spare2, st.q, qn, st.t1, st.t1n);
  else
    mpn_mul(st.spare2, st.t1, st.t1n, st.q, qn);
  // At most m's size + 1 limbs, and |t0| + q |t1| <= m: a carry out of the addition only comes
  // when the product is shorter than that.
  mp_size_t tn = qn + st.t1n;
  if (st.t0n > 0) {
    const Limb carry = mpn_add(st.spare2, st.spare2, tn, st.t0, st.t0n);
    if (carry != 0)
      st.spare2[tn++] = carry;
  }
  tn = normalized(st.spare2, tn);
  Limb* old = st.r0;
  st.r0 = st.r1;
  st.r1 = st.spare1;
  st.spare1 = old;
  st.r0n = st.r1n;
  st.r1n = rn;
  old = st.t0;
  st.t0 = st.t1;
  st.t1 = st.spare2;
  st.spare2 = old;
  st.t0n = st.t1n;
  st.t1n = tn;
  ++st.steps;
}

/// One Lehmer batch; false when it could take no step.
bool lehmer_batch(State& st, const Limb* thr, mp_size_t tn) {
  const std::uint64_t bits = bit_length(st.r0, st.r0n);
  const std::uint64_t s = bits > kWindow ? bits - kWindow : 0;
  std::int64_t uh = static_cast<std::int64_t>(bits_from(st.r0, st.r0n, s, kWindow));
  std::int64_t vh = static_cast<std::int64_t>(bits_from(st.r1, st.r1n, s, kWindow));
  // 2^s tq > thr, so r1' >= 2^s tq means r1' is not small.
  const auto tq = static_cast<std::int64_t>(bits_from(thr, tn, s, kWindow)) + 1;
  std::int64_t a = 1, b = 0, c = 0, d = 1;
  std::uint64_t k = 0;
  for (;;) {
    if (vh + std::min(c, d) < tq || vh + c <= 0 || vh + d <= 0 || uh + std::min(a, b) < 0)
      break;
    const std::int64_t q = small_quotient(uh + a, vh + c);
    if (!is_quotient(q, uh + b, vh + d))
      break;
    std::int64_t qc, qd, qv, na, nb, nv;
    if (__builtin_mul_overflow(q, c, &qc) || __builtin_mul_overflow(q, d, &qd) ||
        __builtin_mul_overflow(q, vh, &qv) || __builtin_sub_overflow(a, qc, &na) ||
        __builtin_sub_overflow(b, qd, &nb) || __builtin_sub_overflow(uh, qv, &nv))
      break;
    a = c;
    c = na;
    b = d;
    d = nb;
    uh = vh;
    vh = nv;
    ++k;
  }
  if (k == 0)
    return false;
  // r0' = a r0 + b r1, r1' = c r0 + d r1: after an even number of steps a, d >= 0 >= b, c,
  // after an odd number the reverse (a may be 0 either way, b is not).
  mp_size_t n0, n1;
  if (k % 2 == 0) {
    n0 = mul_sub(st.spare1, st.r0, st.r0n, magnitude(a), st.r1, st.r1n, magnitude(b));
    n1 = mul_sub(st.spare2, st.r1, st.r1n, magnitude(d), st.r0, st.r0n, magnitude(c));
  } else {
    n0 = mul_sub(st.spare1, st.r1, st.r1n, magnitude(b), st.r0, st.r0n, magnitude(a));
    n1 = mul_sub(st.spare2, st.r0, st.r0n, magnitude(c), st.r1, st.r1n, magnitude(d));
  }
  std::swap(st.r0, st.spare1);
  std::swap(st.r1, st.spare2);
  st.r0n = n0;
  st.r1n = n1;
  const mp_size_t m0 = mul_add(st.spare1, st.t0, st.t0n, magnitude(a), st.t1, st.t1n, magnitude(b));
  const mp_size_t m1 = mul_add(st.spare2, st.t0, st.t0n, magnitude(c), st.t1, st.t1n, magnitude(d));
  std::swap(st.t0, st.spare1);
  std::swap(st.t1, st.spare2);
  st.t0n = m0;
  st.t1n = m1;
  st.steps += k;
  return true;
}

} // namespace

EuclidEnd remainder_sequence(const Limb* m, mp_size_t mn, const Limb* v, mp_size_t vn,
                             const Limb* thr, mp_size_t tn, const EuclidWork& work) {
  State st{work.buffer[0], work.buffer[1], work.buffer[2], work.buffer[3],
           work.buffer[4], work.buffer[5], work.buffer[6]};
  std::memcpy(st.r0, m, sizeof(Limb) * static_cast<std::size_t>(mn));
  st.r0n = mn;
  if (vn > 0)
    std::memcpy(st.r1, v, sizeof(Limb) * static_cast<std::size_t>(vn));
  st.r1n = vn;
  st.t1[0] = 1;
  st.t1n = 1;
  const Limb one = 1;
  EuclidEnd end;
  if (!(less(st.r1, st.r1n, thr, tn) && less(&one, 1, thr, tn))) {
    // r1 small here means r1 = 0 (thr <= 1): that is the not-coprime case at once.
    for (;;) {
      if (st.r1n == 0) {
        end.not_coprime = true;
        return end;
      }
      if (!lehmer_batch(st, thr, tn))
        exact_step(st);
      if (less(st.r1, st.r1n, thr, tn))
        break;
    }
  }
  end.r = st.r1;
  end.rn = st.r1n;
  end.t = st.t1;
  end.tn = st.t1n;
  end.t_negative = (st.steps % 2) == 1;
  return end;
}

mp_size_t flat_sum(Limb* out, const std::uint32_t* residues, const Limb* table, std::uint32_t n,
                   mp_size_t stride) {
  // Column by column in 128 bits: n products below 2^96 and the carry stay below 2^128 for any
  // n below 2^31, so nothing is lost; no call per prime.  callgrind katsura-8 over Q: the
  // Chinese sums 44.0 M -> about 34 M instructions (against mpn_addmul_1 per prime; their
  // callers 238.5 M -> 228.9 M).
  static_assert(sizeof(Limb) == 8);
  u128 acc = 0;
  const auto width = static_cast<std::size_t>(stride);
  for (std::size_t l = 0; l < width; ++l) {
    const Limb* column = table + l;
    for (std::uint32_t i = 0; i < n; ++i)
      acc += static_cast<u128>(residues[i]) * column[std::size_t{i} * width];
    out[l] = static_cast<Limb>(acc);
    acc >>= 64;
  }
  out[width] = static_cast<Limb>(acc);
  return normalized(out, stride + 1);
}

mp_size_t mod_short_quotient(Limb* out, const Limb* x, mp_size_t xn, const Limb* m, mp_size_t mn) {
  constexpr double two64 = 18446744073709551616.0;
  const double md = static_cast<double>(m[mn - 1]) * two64 + static_cast<double>(m[mn - 2]);
  double xd = static_cast<double>(x[xn - 1]) * two64 + static_cast<double>(x[xn - 2]);
  if (xn > mn)
    xd *= two64;
  const double qd = xd / md;
  if (!(qd < 281474976710656.0)) // 2^48
    return -1;
  const auto q = static_cast<Limb>(qd);
  const Limb top_limb = xn > mn ? x[mn] : 0;
  if (out != x)
    std::memcpy(out, x, sizeof(Limb) * static_cast<std::size_t>(mn));
  // x - q m lies in [-m, 2m): its limb above out is -1, 0 or 1.
  auto top = static_cast<std::int64_t>(top_limb - mpn_submul_1(out, m, mn, q));
  while (top < 0)
    top += static_cast<std::int64_t>(mpn_add_n(out, out, m, mn));
  while (top > 0 || mpn_cmp(out, m, mn) >= 0)
    top -= static_cast<std::int64_t>(mpn_sub_n(out, out, m, mn));
  return normalized(out, mn);
}

unsigned prepare_divisor(Limb* d, const Limb* m, mp_size_t mn) {
  const auto shift = static_cast<unsigned>(__builtin_clzll(m[mn - 1]));
  if (shift == 0)
    std::memcpy(d, m, sizeof(Limb) * static_cast<std::size_t>(mn));
  else
    mpn_lshift(d, m, mn, shift);
  return shift;
}

mp_size_t mod_prepared(Limb* out, Limb* work, const Limb* x, mp_size_t xn, const Limb* d,
                       mp_size_t mn, unsigned shift) {
  Limb* u = work;
  if (shift == 0) {
    std::memcpy(u, x, sizeof(Limb) * static_cast<std::size_t>(xn));
    u[xn] = 0;
  } else {
    u[xn] = mpn_lshift(u, x, xn, shift);
  }
  const Limb d1 = d[mn - 1], d2 = d[mn - 2];
  // Each window u[j .. j + mn] is below d 2^64 (its top mn limbs are below d): one quotient limb.
  // The first window is skipped when its leading limb alone shows it below d.
  mp_size_t j = xn - mn;
  if (j > 0 && u[xn] == 0 && u[xn - 1] < d1)
    --j;
  for (; j >= 0; --j) {
    const Limb top = u[j + mn];
    const u128 num = (u128{top} << 64) | u[j + mn - 1];
    u128 qh = num / d1;
    if (qh > ~Limb{0})
      qh = ~Limb{0};
    u128 rh = num - qh * d1;
    // The estimate from one leading limb is at most 2 above the quotient; the second limb of d
    // takes it down to at most 1 above.
    while (rh <= ~Limb{0} && qh * d2 > ((rh << 64) | u[j + mn - 2])) {
      --qh;
      rh += d1;
    }
    const auto q = static_cast<Limb>(qh);
    const Limb borrow = mpn_submul_1(u + j, d, mn, q);
    if (borrow > top)
      mpn_add_n(u + j, u + j, d, mn); // one too many: the carry out cancels the borrow
    u[j + mn] = 0;
  }
  if (shift == 0)
    std::memcpy(out, u, sizeof(Limb) * static_cast<std::size_t>(mn));
  else
    mpn_rshift(out, u, mn, shift);
  return normalized(out, mn);
}

void limb_powers(std::uint32_t* powers, mp_size_t n, std::uint32_t p, std::uint64_t m) {
  // 2^64 mod p = ((2^64 - 1) mod p + 1) mod p; then each entry times it, below 2^64.
  powers[0] = 1;
  const std::uint32_t w = mod_word(~std::uint64_t{0}, p, m) + 1;
  powers[1] = w == p ? 0 : w;
  for (mp_size_t j = 2; j < n; ++j)
    powers[j] = mod_word(std::uint64_t{powers[j - 1]} * powers[1], p, m);
}

} // namespace qov::lk
