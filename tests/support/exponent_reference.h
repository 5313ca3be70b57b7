// Plain reference versions of the packed exponent types: monomials as one unsigned exponent per
// variable, the term orders written from their definitions, and the packed layouts built lane by
// lane straight from the position rules, to check the word kernels against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qov::test {

using Exps = std::vector<std::uint32_t>;

/// A domain: n variables, first block b1 (DRLDRL only).
struct ExpDomain {
  std::uint32_t n = 0;
  std::uint32_t b1 = 0;
};

/// Degree-reverse-lexicographic comparison of the variables [from, to): -1 when a comes first.
inline int ref_drl(const Exps& a, const Exps& b, std::size_t from, std::size_t to) {
  std::uint64_t da = 0;
  std::uint64_t db = 0;
  for (std::size_t i = from; i < to; ++i) {
    da += a[i];
    db += b[i];
  }
  if (da != db)
    return da > db ? -1 : 1;
  for (std::size_t i = to; i-- > from;)
    if (a[i] != b[i])
      return a[i] < b[i] ? -1 : 1;
  return 0;
}

/// 1 when a is lexicographically greater (x0 most significant), -1 when smaller, 0 when equal.
inline int ref_lex_greater(const Exps& a, const Exps& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return a[i] > b[i] ? 1 : -1;
  return 0;
}

/// The elimination order of two blocks, each degree-reverse-lexicographic: -1 when a first.
inline int ref_two_block(const Exps& a, const Exps& b, std::size_t b1) {
  const std::size_t split = std::min(b1, a.size());
  if (const int r = ref_drl(a, b, 0, split); r != 0)
    return r;
  return ref_drl(a, b, split, a.size());
}

/// b divides a.
inline bool ref_divides(const Exps& a, const Exps& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (b[i] > a[i])
      return false;
  return true;
}

template <class Op> Exps ref_zip(const Exps& a, const Exps& b, Op op) {
  Exps out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    out[i] = op(a[i], b[i]);
  return out;
}
inline Exps ref_lcm(const Exps& a, const Exps& b) {
  return ref_zip(a, b, [](std::uint32_t x, std::uint32_t y) { return std::max(x, y); });
}
inline Exps ref_gcd(const Exps& a, const Exps& b) {
  return ref_zip(a, b, [](std::uint32_t x, std::uint32_t y) { return std::min(x, y); });
}
inline Exps ref_product(const Exps& a, const Exps& b) {
  return ref_zip(a, b, [](std::uint32_t x, std::uint32_t y) { return x + y; });
}

/// The variable of a pure power with its exponent, else -1.
inline int ref_power(const Exps& a, int& e) {
  int found = -1;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != 0) {
      if (found >= 0)
        return -1;
      found = static_cast<int>(i);
    }
  if (found >= 0)
    e = static_cast<int>(a[static_cast<std::size_t>(found)]);
  return found;
}

/// Variable perm[i] receives the exponent of variable i.
inline Exps ref_permute(const Exps& a, const std::vector<std::uint32_t>& perm) {
  Exps out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    out[perm[i]] = a[i];
  return out;
}

inline std::uint64_t ref_sum(const Exps& a, std::size_t from, std::size_t to) {
  std::uint64_t s = 0;
  for (std::size_t i = from; i < to; ++i)
    s += a[i];
  return s;
}

/// Words from logical lane values, group by group: lane 4g of a group is its most significant.
/// Lanes16: a group is one 64-bit word. Lanes8: a group is a 32-bit word, and 64-bit word k is
/// 32-bit word 2k plus 2^32 times 32-bit word 2k + 1.
inline std::vector<std::uint64_t> ref_words(const std::vector<std::uint32_t>& lanes,
                                            unsigned bits) {
  const std::size_t groups = lanes.size() / 4;
  std::vector<std::uint64_t> g(groups);
  for (std::size_t j = 0; j < groups; ++j)
    for (std::size_t q = 0; q < 4; ++q)
      g[j] = (g[j] << bits) | lanes[4 * j + q];
  if (bits == 16)
    return g;
  std::vector<std::uint64_t> w(groups / 2);
  for (std::size_t k = 0; k < w.size(); ++k)
    w[k] = g[2 * k] | g[2 * k + 1] << 32;
  return w;
}

/// BigDexp: n/4 + 1 words, the degree (mod 2^16) at position 0, variable i at position n - i.
inline std::vector<std::uint64_t> ref_pack_dexp(const Exps& a) {
  const std::size_t n = a.size();
  if (n == 0)
    return {};
  std::vector<std::uint32_t> lanes(4 * (n / 4 + 1));
  lanes[0] = static_cast<std::uint32_t>(ref_sum(a, 0, n) & 0xFFFF);
  for (std::size_t i = 0; i < n; ++i)
    lanes[n - i] = a[i];
  return ref_words(lanes, 16);
}

/// BigLexp: ceil(n/4) words, variable i at position i.
inline std::vector<std::uint64_t> ref_pack_lexp(const Exps& a) {
  const std::size_t n = a.size();
  std::vector<std::uint32_t> lanes(4 * ((n + 3) / 4));
  for (std::size_t i = 0; i < n; ++i)
    lanes[i] = a[i];
  return ref_words(lanes, 16);
}

/// DRLDRL: B1 = b1/4 + 1 words for the first block, the second from word B1, N even.
inline std::vector<std::uint64_t> ref_pack_drldrl(const Exps& a, std::size_t b1) {
  const std::size_t n = a.size();
  if (n == 0)
    return {};
  const std::size_t block1 = b1 / 4 + 1;
  std::size_t words = b1 < n ? block1 + (n - b1) / 4 + 1 : block1 + 1;
  words += words % 2;
  std::vector<std::uint32_t> lanes(4 * words);
  const std::size_t split = std::min(b1, n);
  const std::size_t second = 4 * block1;
  lanes[0] = static_cast<std::uint32_t>(ref_sum(a, 0, split) & 0xFF);
  lanes[second] = static_cast<std::uint32_t>(ref_sum(a, split, n) & 0xFF);
  for (std::size_t i = 0; i < n; ++i)
    lanes[i < b1 ? b1 - i : second + n - i] = a[i];
  return ref_words(lanes, 8);
}

/// The monomial hash over given words: h plus each word's remainder, reduced.
inline std::uint32_t ref_hash(const std::vector<std::uint64_t>& words, std::uint32_t h) {
  std::uint64_t s = h;
  for (const std::uint64_t w : words)
    s = (s + w % 16777213) & 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(s % 16777213);
}

} // namespace qov::test
