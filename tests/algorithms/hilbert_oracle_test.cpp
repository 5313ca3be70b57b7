// The series against results computed elsewhere: the fixtures' leading monomials with their
// numerators, dimensions and degrees, and random monomial ideals against the brute-force
// Hilbert function (tests/support/hilbert_reference.h), in both builds.
#include "algorithms/hilbert_series.h"
#include "tests/algorithms/hilbert_test_util.h"
#include "tests/support/hilbert_fixture.h"
#include "tests/support/hilbert_reference.h"
#include "tests/support/ref_poly.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace qov::test {
namespace {

using qov::ref::HilbertFixture;
using qov::ref::read_hilbert_fixture;

// Turns an array indexed by exponent into the sparse form of the tests and skips zeros: {1, 0, -3}
// becomes {{0, 1}, {2, -3}}, and an empty array gives no terms.
Terms dense_to_terms(const std::vector<std::int64_t>& c) {
  Terms t;
  for (std::uint32_t e = 0; e < c.size(); ++e)
    if (c[e] != 0)
      t[e] = c[e];
  return t;
}

// A chain can hold terms with coefficient 0, as the product T T does with its 0 T^0. They would
// make equal polynomials compare unequal, so run() drops them first.
Terms nonzero(const Terms& t) {
  Terms out;
  for (const auto& [e, c] : t)
    if (c != 0)
      out[e] = c;
  return out;
}

template <class B> class HilbertOracleTest : public HilbertTest<B> {
protected:
  using H = HilbertBuild<B>;
  // Plain values copied out of the chains, so a result stays valid after the pool has its cells
  // back.
  struct Result {
    bool null = true;
    Terms N, R;
    std::int32_t dim = 0, deg = 0;
  };
  // Computes the series of the ideal generated by ms. The variable count must be set beforehand,
  // since it fixes how the staircase cells are laid out.
  Result run(const std::vector<Monomial>& ms) {
    Result r;
    typename H::univarpoly* R = nullptr;
    auto* N = qov::hilbert::start_on_staircase<B>(this->stairs(ms), R, r.dim, r.deg);
    r.null = N == nullptr;
    r.N = nonzero(this->terms(N));
    r.R = nonzero(this->terms(R));
    // coerce is checked on the side: it fills the array by exponent and returns the last index
    // used, hence the d + 1 entries. There is room for degrees up to 4095.
    std::int32_t array[4096];
    const std::int32_t d = H::coerce(array, 4096, R);
    EXPECT_EQ(dense_to_terms(std::vector<std::int64_t>(array, array + d + 1)), r.R);
    // R can be the very chain N. Giving the same cells back twice would put them on the free list
    // twice.
    if (R != N)
      H::kill_all_hilb(R);
    H::kill_all_hilb(N);
    return r;
  }
};
TYPED_TEST_SUITE(HilbertOracleTest, HilbertBuilds, HilbertBuildName);

TYPED_TEST(HilbertOracleTest, Fixtures) {
  for (const char* name :
       {"cyclic-4.p65521.txt", "cyclic-5.p65521.txt", "cyclic-5-block1.p65521.txt",
        "eco-6.p65521.txt", "katsura-3.p65521.txt", "katsura-4.p65521.txt", "katsura-5.p65521.txt",
        "katsura-5-block2.p65521.txt", "noon-4.p65521.txt", "quad-3.p65521.txt",
        "twisted-cubic.p65521.txt", "twisted-cubic-block1.p65521.txt", "unit-ideal.p65521.txt"}) {
    SCOPED_TRACE(name);
    const HilbertFixture f = read_hilbert_fixture(name);
    ASSERT_GT(f.n, 0u);
    // Guards the fixture itself: if the block size were read as 0, the case would silently repeat
    // the one-block run.
    if (std::string(name).find("block") != std::string::npos) {
      EXPECT_GT(f.block1, 0u) << "a two-block case";
    }
    // Comes before run(), which builds its cells for the current number of variables and block
    // split.
    this->use_vars(f.n, f.block1);
    const auto r = this->run(f.lm);
    // A negative dimension in the fixture marks the unit ideal, which has no polynomials to
    // compare.
    if (f.dim < 0) {
      // The unit ideal: no numerator, dimension and degree 0 (the other system says -1).
      EXPECT_TRUE(r.null);
      EXPECT_EQ(r.dim, 0);
      EXPECT_EQ(r.deg, 0);
      continue;
    }
    EXPECT_EQ(r.N, dense_to_terms(f.numerator));
    EXPECT_EQ(r.R, dense_to_terms(f.reduced));
    EXPECT_EQ(r.dim, f.dim);
    EXPECT_EQ(r.deg, f.degree);
  }
}

// Checks three descriptions of one series against brute force: the numerator N over (1 - T)^n, the
// reduced R over (1 - T)^dim, and the degree R(1).
TYPED_TEST(HilbertOracleTest, PropertyRandomIdealsAgainstCountedStandardMonomials) {
  using H = typename TestFixture::H;
  const unsigned seed = 3405691582u;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::printf("random monomial ideals, seed %u\n", seed);
  // The numbers are taken straight from the engine with %, not through a standard distribution,
  // whose results differ between libraries. The seed therefore gives the same ideals everywhere.
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 400; ++trial) {
    const std::uint32_t n = 1 + rng() % 5;
    // Smaller exponents for four and five variables keep the brute-force count affordable.
    const std::uint32_t top = n <= 3 ? 6 : 4; // exponents 0 .. top
    std::vector<Monomial> gens;
    const std::uint32_t k = 1 + rng() % (trial % 3 == 0 ? 16 : 7);
    for (std::uint32_t g = 0; g < k; ++g) {
      Monomial m(n);
      // An exponent is 0 with probability 1/3 + 2/3 * 1/(top + 1), which is 3/7 for top = 6, so
      // pure powers and sparse monomials turn up often.
      for (auto& e : m)
        e = rng() % 3 == 0 ? 0 : rng() % (top + 1);
      if (trial % 5 != 0 && std::all_of(m.begin(), m.end(), [](auto e) { return e == 0; }))
        m[rng() % n] = 1; // the unit ideal only now and then
      gens.push_back(m);
    }
    if (trial % 2 == 0) // non-minimal: a multiple of a generator, and a repeat
      gens.push_back(gens[0]), gens.push_back([&] {
        // Raising one exponent gives a proper multiple, and it can lift an exponent to top + 1,
        // which the bound below allows for.
        Monomial m = gens[0];
        m[rng() % n] += 1;
        return m;
      }());
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + ::testing::PrintToString(gens));
    this->use_vars(n);
    const auto r = this->run(gens);
    // The numerator's degree is at most that of the generators' least common multiple, here n *
    // (top + 1): for n = 3 and top = 6 that is 21, and the counts run to 24.
    const std::uint32_t bound = n * (top + 1) + 3; // above the numerator's degree
    const auto counts = standard_monomial_counts(gens, n, bound);
    if (r.null) {
      EXPECT_EQ(counts, std::vector<std::int64_t>(bound + 1, 0)) << "only the unit ideal";
      continue;
    }
    EXPECT_EQ(expand_series(r.N, n, bound), counts);
    EXPECT_EQ(expand_series(r.R, static_cast<std::uint32_t>(r.dim), bound), counts);
    // Ties the counter left by the run to the codimension: n = 5 and dim = 2 need a count of 3.
    EXPECT_EQ(r.dim, static_cast<std::int32_t>(n) - H::count());
    if (r.dim == 0) {
      std::int64_t total = 0;
      for (std::int64_t c : counts)
        total += c;
      EXPECT_EQ(r.deg, total) << "R(1) is the number of standard monomials";
    } else {
      // The iterator arithmetic below needs a positive dim; a negative one would step past the end
      // of counts.
      ASSERT_GT(r.dim, 0);
      // R(1) is the leading coefficient of the Hilbert polynomial times (dim - 1)!: the
      // (dim - 1)-th difference of the counts far out.
      std::vector<std::int64_t> diff(counts.end() - r.dim, counts.end());
      // The inner loop runs from the back so that diff[i - 1] still holds the previous round's
      // value. With dim = 3 and last counts 6, 10, 15 the rounds give 6, 4, 5 and then 6, 4, 1, so
      // the degree is 1.
      for (std::int32_t j = 1; j < r.dim; ++j)
        for (std::size_t i = diff.size(); i-- > static_cast<std::size_t>(j);)
          diff[i] -= diff[i - 1];
      EXPECT_EQ(r.deg, diff.back());
    }
  }
}

} // namespace
} // namespace qov::test
