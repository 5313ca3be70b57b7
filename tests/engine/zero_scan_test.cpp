// The work row's next non-zero search against a one-at-a-time scan: 8- and 16-byte
// accumulators, spans around its 64-byte steps, a single non-zero at every position (low bits
// only, high bits only), every start.
#include "engine/core/zero_scan.h"

#include "arith/u128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

/// Independent of both kernels: the first index from t on holding a non-zero, or span.
template <class A> std::int32_t first_from(const std::vector<A>& a, std::int32_t t) {
  for (auto u = static_cast<std::size_t>(t); u < a.size(); ++u)
    if (a[u] != 0)
      return static_cast<std::int32_t>(u);
  return static_cast<std::int32_t>(a.size());
}

template <class A> void check_all(const std::vector<A>& values) {
  for (std::int32_t span : {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 40}) {
    // span + 1 layouts: the non-zero at each position, and none
    for (std::int32_t at = 0; at <= span; ++at)
      for (const A v : values) {
        std::vector<A> a(static_cast<std::size_t>(span), A{0});
        if (at < span)
          a[static_cast<std::size_t>(at)] = v;
        for (std::int32_t t = 0; t <= span; ++t) {
          const std::int32_t want = first_from(a, t);
          EXPECT_EQ(qov::next_nonzero(a.data(), t, span), want) << span << " " << at << " " << t;
          EXPECT_EQ(qov::next_nonzero_plain(a.data(), t, span), want);
        }
      }
  }
}

TEST(ZeroScan, EightByteAccumulators) {
  check_all<std::uint64_t>({1, 65520, std::uint64_t{1} << 32, std::uint64_t{1} << 63});
}

TEST(ZeroScan, SixteenByteAccumulators) {
  check_all<qov::u128>({1, qov::u128{1} << 64, qov::u128{1} << 95, qov::u128{1} << 127});
}

TEST(ZeroScan, SeveralNonZerosGiveTheFirst) {
  std::vector<std::uint64_t> a(100, 0);
  a[37] = 5;
  a[38] = 1;
  a[90] = 7;
  EXPECT_EQ(qov::next_nonzero(a.data(), 0, 100), 37);
  EXPECT_EQ(qov::next_nonzero(a.data(), 38, 100), 38);
  EXPECT_EQ(qov::next_nonzero(a.data(), 39, 100), 90);
  EXPECT_EQ(qov::next_nonzero(a.data(), 39, 90), 90); // the span bounds the search
  EXPECT_EQ(qov::next_nonzero(a.data(), 91, 100), 100);
}

} // namespace
