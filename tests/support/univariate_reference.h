// Dense univariate polynomials modulo a prime p < 2^32 (coefficient k of x^k at index k, no
// trailing zeros): products, remainders, derivatives and inverses by textbook algorithms, the
// reference for the shape-lemma forms.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qov_test {

struct UniMod {
  using Coeffs = std::vector<std::uint64_t>;
  std::uint64_t p;

  [[nodiscard]] std::uint64_t pow(std::uint64_t a, std::uint64_t e) const {
    std::uint64_t r = 1;
    for (a %= p; e; e >>= 1, a = a * a % p)
      if (e & 1)
        r = r * a % p;
    return r;
  }
  [[nodiscard]] std::uint64_t inv(std::uint64_t a) const { return pow(a, p - 2); }
  static Coeffs trim(Coeffs a) {
    while (!a.empty() && a.back() == 0)
      a.pop_back();
    return a;
  }
  [[nodiscard]] Coeffs add(const Coeffs& a, const Coeffs& b) const {
    Coeffs r(std::max(a.size(), b.size()), 0);
    for (std::size_t k = 0; k < r.size(); ++k)
      r[k] = ((k < a.size() ? a[k] : 0) + (k < b.size() ? b[k] : 0)) % p;
    return trim(r);
  }
  [[nodiscard]] Coeffs scale(const Coeffs& a, std::uint64_t c) const {
    Coeffs r = a;
    for (auto& x : r)
      x = x * (c % p) % p;
    return trim(r);
  }
  [[nodiscard]] Coeffs mul(const Coeffs& a, const Coeffs& b) const {
    if (a.empty() || b.empty())
      return {};
    Coeffs r(a.size() + b.size() - 1, 0);
    for (std::size_t i = 0; i < a.size(); ++i)
      for (std::size_t j = 0; j < b.size(); ++j)
        r[i + j] = (r[i + j] + a[i] * b[j]) % p;
    return trim(r);
  }
  /// Quotient and remainder of a by b (b non-zero).
  [[nodiscard]] std::pair<Coeffs, Coeffs> divmod(Coeffs a, const Coeffs& b) const {
    Coeffs q;
    const std::uint64_t lc = inv(b.back());
    a = trim(a);
    if (a.size() >= b.size())
      q.assign(a.size() - b.size() + 1, 0);
    while (a.size() >= b.size()) {
      const std::size_t shift = a.size() - b.size();
      const std::uint64_t c = a.back() * lc % p;
      q[shift] = c;
      for (std::size_t k = 0; k < b.size(); ++k)
        a[k + shift] = (a[k + shift] + p - c * b[k] % p) % p;
      a = trim(a);
    }
    return {trim(q), a};
  }
  [[nodiscard]] Coeffs rem(const Coeffs& a, const Coeffs& b) const { return divmod(a, b).second; }
  [[nodiscard]] Coeffs derivative(const Coeffs& a) const {
    Coeffs r;
    for (std::size_t k = 1; k < a.size(); ++k)
      r.push_back(a[k] * (k % p) % p);
    return trim(r);
  }
  [[nodiscard]] Coeffs monic(const Coeffs& a) const {
    return a.empty() ? a : scale(a, inv(a.back()));
  }
  /// The inverse of a modulo f, or empty when gcd(a, f) is not constant.
  [[nodiscard]] Coeffs inverse(const Coeffs& a, const Coeffs& f) const {
    Coeffs r0 = f, r1 = rem(a, f), s0, s1 = {1};
    while (r1.size() > 1) {
      auto [q, r] = divmod(r0, r1);
      Coeffs s = add(s0, scale(mul(q, s1), p - 1));
      r0 = std::move(r1);
      r1 = std::move(r);
      s0 = std::move(s1);
      s1 = std::move(s);
    }
    if (r1.empty())
      return {};
    return rem(scale(s1, inv(r1[0])), f);
  }
};

} // namespace qov_test
