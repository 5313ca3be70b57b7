// Polynomial kernels of the sparse FGLM modulo the unit's prime: Euclidean steps with 96-bit
// accumulators, Berlekamp-Massey, the Hankel cofactors and solves, the square-free part.
#include "algorithms/sparse_fglm.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace qov::fglm {
namespace {

template <class T> void ensure(std::vector<T>& v, std::size_t n) {
  if (v.size() < n)
    v.resize(n);
}

// The inverse under the unit's validity flag: once an inverse was missing the later ones are
// skipped (the run gives up at its next check of modulo_ok).
Residue checked_inverse(Residue a) {
  return g_unit.modulo_ok != 0 ? INV_2args(a, g_unit.zp.p) : 0;
}

// acc[0 ... d] := v[0 ... d].
void load(Accum* acc, const Residue* v, int d) {
  for (int i = 0; i <= d; ++i)
    acc[i] = v[i];
}

} // namespace

int pol_degree(const Residue* v, int m) {
  while (m >= 0 && v[m] == 0)
    --m;
  return m;
}

int reverse(Residue* v, int m) {
  for (int i = 0; i <= m / 2 && m >= 0; ++i)
    std::swap(v[i], v[m - i]);
  return pol_degree(v, m);
}

void fill_poly(Residue* dst, const Residue* src, int d) {
  if (d >= 0)
    std::copy(src, src + d + 1, dst);
}

void recopier(Residue* dst, const Residue* src, int d) {
  fill_poly(dst, src, d);
}

void scal_pol_d(Residue* v, int d, Residue c) {
  const Zp zp = g_unit.zp;
  for (int i = 0; i <= d; ++i)
    v[i] = zp.mul(c, v[i]);
}

int shift_X(Residue* v, int d) {
  for (int i = d; i >= 0; --i)
    v[i + 1] = v[i];
  v[0] = 0;
  return d + 1;
}

Residue INV_2args(Residue a, Residue p) {
  // Extended Euclid on (p, a) with signed 64-bit cofactors; a gcd other than 1 (a = 0 or a
  // factor of p) has no inverse.
  std::int64_t r0 = p, r1 = a % p, u0 = 0, u1 = 1;
  while (r1 > 1) {
    const std::int64_t q = r0 / r1;
    r0 = std::exchange(r1, r0 - q * r1);
    u0 = std::exchange(u1, u0 - q * u1);
  }
  if (r1 == 1)
    return static_cast<Residue>(u1 < 0 ? u1 + p : u1);
  std::fprintf(stderr, "Le facteur %u -> %u a ete trouve !\n",
               static_cast<unsigned>(-g_unit.kindex), p);
  std::fflush(stderr);
  g_unit.modulo_ok = 0;
  return 0;
}

void quo2(Residue*& r0, int& d0, Residue*& r1, int& d1, Residue*& t0, int& e0, Residue*& t1,
          int& e1) {
  if (d1 < 0) {
    std::fputs("B=0 !!\n", stderr);
    std::fflush(stderr);
    return;
  }
  Unit& u = g_unit;
  const Zp zp = u.zp;
  const int dq = std::max(d0 - d1, -1); // r0 of lower degree: quotient 0, remainder r0
  ensure(u.quot, static_cast<std::size_t>(std::max(dq, 0)) + 1);
  Residue* mq = u.quot.data(); // minus the quotient
  std::fill(mq, mq + dq + 1, Residue{0});
  // base[k] + sum_j mq[j] src[k - j] mod p, every product summed before one reduction.
  const auto combine = [zp, mq, dq](int k, const Residue* base, int dbase, const Residue* src,
                                    int dsrc) {
    const int j_lo = std::max(0, k - dsrc), j_hi = std::min(dq, k);
    const Residue* m = mq + j_lo;
    const Residue* s = src + (k - j_lo);
    Accum sum = split_sum(j_hi - j_lo + 1, [m, s](int j) { return std::uint64_t{m[j]} * s[-j]; });
    if (k <= dbase)
      sum += base[k];
    return zp.reduce(sum);
  };
  const Residue c = checked_inverse(r1[d1]);
  for (int i = d0; i >= d1; --i) {
    const Residue top = combine(i, r0, d0, r1, d1);
    mq[i - d1] = zp.neg(zp.mul(c, top));
  }
  for (int k = 0; k < d1; ++k)
    r0[k] = combine(k, r0, d0, r1, d1);
  const int dr = pol_degree(r0, d1 - 1);

  // t0 - q t1 into t0's buffer.
  const int dq_top = pol_degree(mq, dq);
  const int et = std::max(e0, dq_top >= 0 && e1 >= 0 ? dq_top + e1 : -1);
  for (int k = 0; k <= et; ++k)
    t0[k] = combine(k, t0, e0, t1, e1);
  const int new_e = pol_degree(t0, et);

  std::swap(r0, r1);
  d0 = d1;
  d1 = dr;
  std::swap(t0, t1);
  e0 = e1;
  e1 = new_e;
}

namespace {

// Working copies of egcd and gcd: r0 := a, r1 := b padded to a's degree, t0 := 0, t1 := 1.
struct Euclid {
  Residue *r0, *r1, *t0, *t1;
  int d0, d1, e0 = -1, e1 = 0;

  Euclid(const Residue* a, int da, const Residue* b, int db) {
    Unit& u = g_unit;
    const std::size_t n = static_cast<std::size_t>(std::max({da, db, 0})) + 2;
    ensure(u.r0, n);
    ensure(u.r1, n);
    ensure(u.t0, n);
    ensure(u.t1, n);
    r0 = u.r0.data();
    r1 = u.r1.data();
    t0 = u.t0.data();
    t1 = u.t1.data();
    std::fill(r1, r1 + n, Residue{0});
    fill_poly(r0, a, da);
    fill_poly(r1, b, db);
    d0 = pol_degree(r0, da);
    d1 = pol_degree(r1, db);
    t1[0] = 1;
  }
  void step() { quo2(r0, d0, r1, d1, t0, e0, t1, e1); }
};

} // namespace

void egcd(Residue* a, int& da, Residue* b, int& db, int stop) {
  Euclid e(a, da, b, db);
  while (e.d1 > stop && g_unit.modulo_ok != 0)
    e.step();
  fill_poly(a, e.r1, e.d1);
  da = e.d1;
  fill_poly(b, e.t1, e.e1);
  db = e.e1;
}

void gcd(Residue* a, int& da, Residue* b, int& db) {
  Euclid e(a, da, b, db);
  while (e.d1 >= 0 && g_unit.modulo_ok != 0)
    e.step();
  fill_poly(a, e.r0, e.d0);
  da = e.d0;
  fill_poly(b, e.t1, e.e1);
  db = e.e1;
}

void algo_AD_part1(const Residue* s, int bound, Residue* p, int& deg) {
  Unit& u = g_unit;
  const int top = 2 * bound;
  ensure(u.big_a, static_cast<std::size_t>(top) + 2);
  ensure(u.big_q, static_cast<std::size_t>(top) + 2);
  Residue* a = u.big_a.data();
  Residue* q = u.big_q.data();
  std::fill(a, a + top + 1, Residue{0});
  a[top] = 1;
  std::fill(q, q + top + 1, Residue{0});
  fill_poly(q, s, top - 1);
  int da = top;
  int dq = pol_degree(q, top - 1);
  egcd(a, da, q, dq, bound - 1); // a := rho, q := t
  const Residue c = checked_inverse(dq >= 0 ? q[0] : 0);
  // The sequence's minimal polynomial is x^deg t(1/x) with deg = max(deg t, 1 + deg rho): the
  // positions below deg - deg t hold its factor x^k when 0 is a root.
  deg = std::max(dq, da + 1);
  std::fill(p, p + std::max(deg, bound + 1) + 1, Residue{0});
  for (int e = 0; e <= dq; ++e)
    p[deg - e] = u.zp.mul(c, q[e]);
}

int algo_AD(const Residue* s, int a, Residue* p, int& dp, Residue* y, int& dy) {
  Unit& u = g_unit;
  const int top = 2 * a + 1;
  ensure(u.big_a, static_cast<std::size_t>(top) + 2);
  ensure(u.big_q, static_cast<std::size_t>(top) + 2);
  Residue* big_a = u.big_a.data();
  Residue* q = u.big_q.data();
  // One pass on s_0 ... s_2a, forwards then backwards: the cofactor normalised by the
  // remainder's leading coefficient, which must have degree a.
  const auto pass = [&](bool backwards, Residue* out, int& dout) {
    std::fill(big_a, big_a + top + 1, Residue{0});
    big_a[top] = 1;
    std::fill(q, q + top + 1, Residue{0});
    for (int j = 0; j <= 2 * a; ++j)
      q[j] = s[backwards ? 2 * a - j : j];
    int da = top;
    int dq = pol_degree(q, 2 * a);
    egcd(big_a, da, q, dq, a);
    if (da != a) {
      dout = da;
      return false;
    }
    const Residue c = checked_inverse(big_a[a]);
    std::fill(out, out + a + 2, Residue{0});
    for (int i = 0; i <= dq; ++i)
      out[i] = u.zp.mul(c, q[i]);
    dout = dq;
    return true;
  };
  return pass(false, p, dp) && pass(true, y, dy) ? 1 : 0;
}

void mul_tronquer(Residue* out, int& d, const Residue* a, int da, const Residue* b, int db, int n) {
  const Zp zp = g_unit.zp;
  d = -1;
  for (int i = n - 1; i >= 0; --i) {
    const int k_lo = std::max(0, i - da);
    const int k_hi = std::min(db, i);
    const Residue* bk = b + k_lo;
    const Residue* ak = a + (i - k_lo);
    const Accum sum =
        split_sum(k_hi - k_lo + 1, [bk, ak](int j) { return std::uint64_t{bk[j]} * ak[-j]; });
    out[i] = zp.reduce(sum);
    if (d < 0 && out[i] != 0)
      d = i;
  }
}

void SOLVE(Residue* out, int& d, Residue* p, int dp, Residue* y, int dy, Residue* b, int db,
           int m) {
  Unit& u = g_unit;
  const int n = m + 1;
  ensure(u.tmp1, static_cast<std::size_t>(n) + 1);
  ensure(u.tmp2, static_cast<std::size_t>(n) + 1);
  Residue* t1 = u.tmp1.data();
  Residue* t2 = u.tmp2.data();
  const Residue c = checked_inverse(p[0]);
  int d1 = 0, d2 = 0;
  db = reverse(b, n - 1);
  const int dp_rev = reverse(p, n);
  mul_tronquer(t1, d1, p, dp_rev, b, db, n);
  mul_tronquer(t2, d2, y, dy, b, db, n);
  dp = reverse(p, n);
  d2 = reverse(t2, n - 1);
  mul_tronquer(out, d, t2, d2, p, dp, n);
  const int dy_rev = reverse(y, n);
  d1 = reverse(t1, n - 1);
  mul_tronquer(t2, d2, t1, d1, y, dy_rev, n);
  (void)reverse(y, n);
  const Zp zp = u.zp;
  const int top = std::max(d, d2);
  for (int i = 0; i <= top; ++i) {
    const Residue x = i <= d ? out[i] : 0;
    const Residue z = i <= d2 ? t2[i] : 0;
    out[i] = qov::sub_mod(x, z, zp.p);
  }
  d = pol_degree(out, top);
  scal_pol_d(out, d, c);
  d = pol_degree(out, d);
}

int new_sqr_free(Residue* f, int d) {
  Unit& u = g_unit;
  ensure(u.deriv, static_cast<std::size_t>(std::max(d, 0)) + 2);
  Residue* df = u.deriv.data();
  std::fill(df, df + d + 2, Residue{0});
  for (int i = 1; i <= d; ++i)
    df[i - 1] = u.zp.mul(static_cast<Residue>(i % u.zp.p), f[i]);
  int dg = d;
  int dc = pol_degree(df, d - 1);
  gcd(f, dg, df, dc); // f := gcd(f, f'), df := f / gcd
  if (dc == 0)
    return dg;
  fill_poly(f, df, dc);
  return dc;
}

int sqr_free(Residue* f, int d, int verbose, int* changed) {
  const int e = new_sqr_free(f, d);
  if (e >= 0)
    scal_pol_d(f, e, checked_inverse(f[e]));
  if (e != d && changed != nullptr)
    *changed = 1;
  return e;
}

int rem_d(Residue* f, int d, const Residue* q, int e) {
  return rem(f, d, q, e);
}

int rem(Residue* f, int d, const Residue* q, int e) {
  if (d < e)
    return pol_degree(f, d);
  Unit& u = g_unit;
  const Zp zp = u.zp;
  ensure(u.acc_r, static_cast<std::size_t>(d) + 1);
  Accum* acc = u.acc_r.data();
  load(acc, f, d);
  for (int i = d; i >= e; --i) {
    const Residue top = zp.reduce(acc[i]);
    if (top == 0)
      continue;
    const std::uint64_t minus = zp.p - top;
    Accum* row = acc + (i - e);
    for (int k = 0; k < e; ++k)
      row[k] += minus * q[k];
  }
  for (int i = 0; i < e; ++i)
    f[i] = zp.reduce(acc[i]);
  return pol_degree(f, e - 1);
}

int comb_lin(Residue* dst, int ddst, const Residue* src, int dsrc, Residue c, int shift) {
  const Zp zp = g_unit.zp;
  const int top = std::max(ddst, dsrc >= 0 ? dsrc + shift : -1);
  for (int i = ddst + 1; i <= top; ++i)
    dst[i] = 0;
  for (int i = 0; i <= dsrc; ++i) {
    const Residue t = zp.mul(c, src[i]);
    dst[i + shift] = qov::add_mod(dst[i + shift], t, zp.p);
  }
  return pol_degree(dst, top);
}

int combi_lin(Residue* dst, int ddst, Residue a, const Residue* src, int dsrc, Residue c,
              int shift) {
  scal_pol_d(dst, ddst, a);
  return comb_lin(dst, pol_degree(dst, ddst), src, dsrc, c, shift);
}

void berlekamp(const Residue* s, int n, Residue* p, int& deg) {
  // Connection polynomial C (C_0 = 1) of the shortest recurrence sum_j C_j s_{i-j} = 0, kept
  // in p; b is the last C before a length change, bd its discrepancy.
  Unit& u = g_unit;
  const Zp zp = u.zp;
  const std::size_t room = static_cast<std::size_t>(n) + 2;
  ensure(u.tmp1, room);
  ensure(u.tmp2, room);
  Residue* b = u.tmp1.data();
  Residue* saved = u.tmp2.data();
  std::fill(p, p + room, Residue{0});
  std::fill(b, b + room, Residue{0});
  p[0] = b[0] = 1;
  int dc = 0, db = 0, len = 0, shift = 1;
  Residue bd = 1;
  for (int i = 0; i < n && u.modulo_ok != 0; ++i) {
    Accum sum = 0;
    for (int j = 0; j <= std::min(dc, i); ++j)
      sum += std::uint64_t{p[j]} * s[i - j];
    const Residue disc = zp.reduce(sum);
    if (disc == 0) {
      ++shift;
      continue;
    }
    const Residue coef = zp.neg(zp.mul(disc, checked_inverse(bd)));
    if (2 * len <= i) {
      const int old_dc = dc;
      recopier(saved, p, dc);
      dc = comb_lin(p, dc, b, db, coef, shift);
      len = i + 1 - len;
      recopier(b, saved, old_dc);
      db = old_dc;
      bd = disc;
      shift = 1;
    } else {
      dc = comb_lin(p, dc, b, db, coef, shift);
      ++shift;
    }
  }
  // The minimal polynomial is x^len C(1/x): reverse over len + 1 places.
  for (int i = dc + 1; i <= len; ++i)
    p[i] = 0;
  (void)reverse(p, len);
  deg = len;
}

} // namespace qov::fglm
