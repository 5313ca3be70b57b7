// Dense linear algebra over residue vectors: the update invariant M w_j = e_j over sequences of
// accepted vectors, agreement with the plain reference forms, heap use, channel and text forms.
#include "domains/qfvgf.h"
#include "domains/vgf_heap.h"
#include "runtime/bus.h"
#include "runtime/log.h"
#include "tests/domains/vgf_test_util.h"
#include "tests/support/memory_stream.h"
#include "tests/support/qfvgf_reference.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using qov::test::ChannelPair;
using qov::test::DomainScope;
using qov::test::make_vgf;
using qov::test::read_word;
using qov::test::residues_of;
using Residues = std::vector<uint32_t>; // one value, residue by residue

// The largest prime below 2^32, so residues come close to the 32-bit limit and the sum of two of
// them can exceed it.
constexpr uint32_t kTop = 4294967291u;
constexpr uint32_t kLow = 2147483659u; // the first prime above 2^31

// Binary powering: r collects the squares of b that match the set bits of e. b is reduced first,
// so both factors of each product stay below 2^32 and the product fits 64 bits. An exponent of 0
// gives 1.
uint32_t pow_mod(uint64_t b, uint64_t e, uint32_t p) {
  uint64_t r = 1;
  for (b %= p; e != 0; e >>= 1, b = b * b % p)
    if ((e & 1) != 0)
      r = r * b % p;
  return static_cast<uint32_t>(r);
}

// Residue r of every entry of M, as a plain matrix.
std::vector<std::vector<uint64_t>> plain(const SM__QFVGF& M, std::size_t r) {
  // The entries are widened to 64 bits so that the callers' products of two residues do not wrap.
  std::vector<std::vector<uint64_t>> a(M.n, std::vector<uint64_t>(M.n));
  for (uint32_t i = 0; i < M.n; ++i)
    for (uint32_t j = 0; j < M.n; ++j)
      a[i][j] = M(i, j).v[r];
  return a;
}

// M w modulo each prime, from the residues alone.
std::vector<Residues> image_of(const SM__QFVGF& M, const std::vector<Residues>& w) {
  const auto ps = qov::vgf::primes();
  std::vector<Residues> out(M.n, Residues(ps.size()));
  for (std::size_t r = 0; r < ps.size(); ++r) {
    const auto a = plain(M, r);
    for (uint32_t i = 0; i < M.n; ++i) {
      uint64_t acc = 0;
      // acc stays below p, so the sum before each reduction is at most (p - 1) + (p - 1)^2 = p(p -
      // 1), which fits 64 bits.
      for (uint32_t j = 0; j < M.n; ++j)
        acc = (acc + a[i][j] * w[j][r]) % ps[r];
      out[i][r] = static_cast<uint32_t>(acc);
    }
  }
  return out;
}

// The w with M w = target, modulo each prime, by Gauss-Jordan elimination (M is invertible).
std::vector<Residues> solve(const SM__QFVGF& M, const std::vector<Residues>& target) {
  const auto ps = qov::vgf::primes();
  std::vector<Residues> w(M.n, Residues(ps.size()));
  for (std::size_t r = 0; r < ps.size(); ++r) {
    const uint32_t p = ps[r];
    auto a = plain(M, r);
    // The target becomes column M.n of the working copy, so each row operation below applies to it
    // as well.
    for (uint32_t i = 0; i < M.n; ++i)
      a[i].push_back(target[i][r]);
    for (uint32_t c = 0; c < M.n; ++c) {
      // The search has no bound of its own. It relies on M being invertible modulo each prime,
      // which guarantees a non-zero entry at or below row c.
      uint32_t piv = c;
      while (a[piv][c] == 0)
        ++piv;
      std::swap(a[piv], a[c]);
      // p is prime, so a^(p - 2) is the inverse of a modulo p by Fermat's little theorem.
      const uint64_t s = pow_mod(a[c][c], p - 2, p);
      for (auto& x : a[c])
        x = x * s % p;
      // Rows above c are cleared as well as those below, so no back substitution is needed
      // afterwards.
      for (uint32_t i = 0; i < M.n; ++i) {
        if (i == c || a[i][c] == 0)
          continue;
        // f is copied because the inner loop overwrites a[i][c]. Adding (p - f) times the pivot
        // row subtracts f times it without going negative: with p = 7 and f = 3, column c becomes
        // (3 + 4 * 1) % 7 = 0.
        const uint64_t f = a[i][c];
        for (uint32_t j = 0; j <= M.n; ++j)
          a[i][j] = (a[i][j] + (p - f) * a[c][j]) % p;
      }
    }
    // The left block is now the identity, so the extra column holds the solution for this prime.
    for (uint32_t i = 0; i < M.n; ++i)
      w[i][r] = static_cast<uint32_t>(a[i][M.n]);
  }
  return w;
}

// The number 1 has residue 1 modulo every prime, so entry j is 1 in all its residues and not just
// in one.
std::vector<Residues> unit(uint32_t N, uint32_t j) {
  std::vector<Residues> e(N, Residues(size_of_vectors, 0));
  for (auto& x : e[j])
    x = 1;
  return e;
}

std::vector<Residues> values_of(const V__QFVGF& v) {
  std::vector<Residues> out;
  for (uint32_t i = 0; i < v.length; ++i)
    out.push_back(residues_of(v[i]));
  return out;
}

// Each entry gets a new handle, and the residues the old one pointed to are not written. values
// needs at least v.length elements.
void fill(V__QFVGF& v, const std::vector<Residues>& values) {
  for (uint32_t i = 0; i < v.length; ++i)
    v[i] = make_vgf(values[i]);
}

// A deep copy: new values with M's residues.
void copy_into(const SM__QFVGF& M, SM__QFVGF& copy) {
  // copy must already have M's dimension. Separate storage lets the in-place update of one matrix
  // leave the other unchanged, which the comparison with the reference update depends on.
  for (uint32_t i = 0; i < M.n; ++i)
    for (uint32_t j = 0; j < M.n; ++j)
      copy(i, j) = make_vgf(residues_of(M(i, j)));
}

// Compares residues and not pointers, since equal results of the two update forms lie in different
// storage. B needs at least A.count entries.
bool same_values(const SM__QFVGF& A, const SM__QFVGF& B) {
  for (uint32_t i = 0; i < A.count; ++i)
    if (residues_of(A.entries[i]) != residues_of(B.entries[i]))
      return false;
  return true;
}

// The first position above n where mu is non-zero in some residue, or N (the pivot search of
// the change of ordering).
uint32_t first_pivot(const V__QFVGF& mu, uint32_t n) {
  // An entry that is zero modulo some primes but not all still stops the search. For n = 0 and mu
  // = {5,6}, {0,0}, {0,0}, {7,8} the result is 3.
  uint32_t i = n + 1;
  while (i < mu.length && qov::vgf::is_zero(mu[i]))
    ++i;
  return i;
}

// A target image M w for the next vector: entries 0 .. n mixed (zero, zero modulo one prime
// only, random), zeros up to the pivot a, a pivot non-zero modulo every prime, then a mixed tail.
// a = N gives a dependent vector.
std::vector<Residues> draw_image(std::mt19937_64& rng, uint32_t N, uint32_t n, uint32_t a) {
  const auto ps = qov::vgf::primes();
  std::vector<Residues> mu(N, Residues(ps.size(), 0));
  // Of six equally likely kinds, two leave the value zero, one clears a single random residue, one
  // sets the first residue to its maximum p - 1, and two stay fully random. With one prime,
  // clearing a residue makes the whole value zero.
  auto mixed = [&](Residues& x) {
    const auto kind = rng() % 6;
    if (kind < 2)
      return; // zero
    for (std::size_t r = 0; r < ps.size(); ++r)
      x[r] = static_cast<uint32_t>(rng() % ps[r]);
    if (kind == 2)
      x[rng() % ps.size()] = 0;
    else if (kind == 3)
      x[0] = ps[0] - 1;
  };
  for (uint32_t l = 0; l <= n; ++l)
    mixed(mu[l]);
  if (a == N)
    return mu;
  // 1 + rng % (p - 1) lies in 1 .. p - 1. The update inverts the pivot modulo each prime and ends
  // the program if one residue is zero.
  for (std::size_t r = 0; r < ps.size(); ++r)
    mu[a][r] = 1 + static_cast<uint32_t>(rng() % (ps[r] - 1));
  for (uint32_t l = a + 1; l < N; ++l)
    mixed(mu[l]);
  return mu;
}

// Works backwards: it draws the wanted image first and solves for the vector that has it, so the
// position of the pivot is chosen and not left to chance. The library's product and update are
// then checked against the drawn image, the reference forms and the invariant.
TEST(QfvgfProperty, AcceptedVectorsMapToTheirUnitVectors) {
  const uint64_t seed = 18121103;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937_64 rng(seed);
  want_pipe = 1;
  const std::vector<std::vector<uint32_t>> batches = {
      {kTop}, {kLow, kTop, 4294519813u}, {kTop, kLow, 3221225473u, 4294967231u, 2147483693u}};
  for (const auto& batch : batches) {
    for (const uint32_t N : {2u, 3u, 9u, 16u}) {
      SCOPED_TRACE(std::to_string(batch.size()) + " primes, dimension " + std::to_string(N));
      DomainScope domain(batch);
      SM__QFVGF M(N);
      M.one();
      V__QFVGF lambda(N), mu(N), expected(N);
      // M starts as the identity, so M e_0 = e_0 and the invariant already holds for the first
      // vector.
      std::vector<std::vector<Residues>> accepted = {unit(N, 0)}; // the vector of 1
      // n is the index of the last accepted vector. Dependent draws leave it alone, so the number
      // of rounds varies, and the loop ends once N vectors are accepted.
      uint32_t n = 0;
      int far_pivots = 0;
      while (n + 1 < N) {
        // Pivots one row down, further down (zeros between), or none (a dependent vector).
        const auto kind = rng() % 5;
        // The default is the next row. For kinds 3 and 4 the pivot falls in n + 2 .. N - 1 when
        // that range is not empty: N = 9 and n = 3 give 5 to 8.
        uint32_t a = n + 1;
        if (kind == 0)
          a = N;
        else if (kind >= 3 && n + 2 < N)
          a = n + 2 + static_cast<uint32_t>(rng() % (N - n - 2));
        const auto image = draw_image(rng, N, n, a);
        const auto w = solve(M, image);
        fill(lambda, w);
        mul(M, lambda, mu);
        qov::test::reference_mul(M, lambda, expected);
        // Both products are compared with the drawn image, not just with each other, so an error
        // shared by the two forms would still show.
        ASSERT_EQ(values_of(mu), image);
        ASSERT_EQ(values_of(expected), image);
        ASSERT_EQ(first_pivot(mu, n), a);
        // With no pivot the image is zero above n. Since M is invertible and M w_j = e_j for the
        // accepted vectors, w must be their combination with coefficients mu[0] .. mu[n].
        if (a == N) {
          // The coordinates on the accepted vectors give the vector back: w = sum_j mu[j] w_j.
          const auto ps = qov::vgf::primes();
          for (std::size_t r = 0; r < ps.size(); ++r)
            for (uint32_t i = 0; i < N; ++i) {
              uint64_t acc = 0;
              for (uint32_t j = 0; j <= n; ++j)
                acc = (acc + static_cast<uint64_t>(mu[j].v[r]) * accepted[j][i][r]) % ps[r];
              ASSERT_EQ(acc, w[i][r]);
            }
          // A dependent vector is not accepted: M, the accepted list and n stay as they are for
          // the next draw.
          continue;
        }
        far_pivots += a > n + 1 ? 1 : 0;
        SM__QFVGF copy(N);
        // The copy has to be taken before the update, which changes M in place. The reference
        // update then starts from the same matrix.
        copy_into(M, copy);
        mise_a_jour(a, n, M, mu, 0);
        qov::test::reference_mise_a_jour(a, n, copy, mu);
        ASSERT_TRUE(same_values(M, copy)) << "after accepting vector " << n + 1;
        accepted.push_back(w);
        ++n;
        // All accepted vectors are checked again, not only the new one, because the update also
        // rewrites rows that earlier images depend on. image_of does its own arithmetic and does
        // not go through the library's mul.
        for (uint32_t j = 0; j <= n; ++j)
          ASSERT_EQ(image_of(M, accepted[j]), unit(N, j)) << "vector " << j << " of " << n + 1;
      }
      // Guards against the draws never reaching the case with zeros before the pivot. Dimension 2
      // has no room for it and dimension 3 only at n = 0, so those two are exempt.
      if (N > 3) {
        EXPECT_GT(far_pivots, 0);
      }
    }
  }
  want_pipe = 0;
}

TEST(QfvgfUpdate, FixedTwoByTwoCase) {
  DomainScope domain(std::vector<uint32_t>{kTop, kLow});
  want_pipe = 1;
  SM__QFVGF M(2);
  M.one();
  V__QFVGF lambda(2), mu(2);
  lambda[0] = qov::vgf::make_int(0);
  lambda[1] = qov::vgf::make_int(1);
  mul(M, lambda, mu);
  // lambda = (0, 1) has the image (0, 1) under the identity, so the pivot is row 1 with value 1
  // and nothing needs clearing above it. The matrix must remain the identity.
  mise_a_jour(1, 0, M, mu); // as the change of ordering calls it
  EXPECT_EQ(residues_of(M(1, 1)), (Residues{1, 1}));
  EXPECT_EQ(residues_of(M(1, 0)), (Residues{0, 0}));
  EXPECT_EQ(residues_of(M(0, 0)), (Residues{1, 1}));
  EXPECT_EQ(residues_of(M(0, 1)), (Residues{0, 0}));
  // (3, 1) = 3 (1, 0) + 1 (0, 1): its coordinates on the accepted vectors are (3, 1).
  lambda[0] = qov::vgf::make_int(3);
  // lambda[1] is still 1 from the first step, so the vector multiplied here is (3, 1).
  mul(M, lambda, mu);
  EXPECT_EQ(values_of(mu), (std::vector<Residues>{{3, 3}, {1, 1}}));
  want_pipe = 0;
}

TEST(QfvgfUpdate, ZeroColumnOfThePivotRowLeavesTheColumn) {
  DomainScope domain(std::vector<uint32_t>{kTop, kLow});
  want_pipe = 1;
  SM__QFVGF M(4);
  for (uint32_t i = 0; i < 16; ++i)
    M.entries[i] = qov::vgf::make_int(static_cast<int32_t>(i + 1));
  // Row 3 is the pivot row of the update below, so this makes its column 2 zero while the other
  // entries of that column stay non-zero.
  M(3, 2) = qov::vgf::make_zero();
  V__QFVGF mu(4);
  fill(mu, {{5, 6}, {0, 0}, {0, 0}, {7, 8}});
  const Residues above[] = {residues_of(M(0, 2)), residues_of(M(1, 2))};
  // This copies the handle, not the residues. The last check compares pointers to show that the
  // row was moved without making new values.
  const VGF old_row1 = M(1, 2);
  mise_a_jour(3, 0, M, mu, 0);
  // Row 0 loses mu[0] times the new pivot row, which is zero in this column, so its entry keeps
  // its residues.
  EXPECT_EQ(residues_of(M(0, 2)), above[0]);
  EXPECT_TRUE(qov::vgf::is_zero(M(1, 2)));
  EXPECT_EQ(M(3, 2).v, old_row1.v); // the old row 1 moved to row 3
  want_pipe = 0;
}

TEST(QfvgfMatrix, IdentityProductSizeLineAndOneByOne) {
  DomainScope domain(std::vector<uint32_t>{kTop, kLow, 4294519813u});
  {
    // The constructor writes the size line, so the log must be redirected before M is built. The
    // 72 octets are 9 handles of 8 bytes; the residues themselves are not counted.
    qov::test::RedirectStream log(log_output);
    SM__QFVGF M(3);
    const std::string text = log.text();
    EXPECT_EQ(text.rfind("\n*** Extend Memory (SM__QFVGF) ", 0), 0u) << text;
    EXPECT_NE(text.find(" for 3x3 matrix = 72 octets\n"), std::string::npos) << text;
    M.one();
    V__QFVGF v(3), out(3);
    fill(v, {{0, 5, 7}, {kTop - 1, kLow - 1, 0}, {1, 2, 3}});
    mul(M, v, out);
    for (uint32_t i = 0; i < 3; ++i) {
      // Even under the identity the product must be a new value that does not share storage with
      // the operand.
      EXPECT_NE(out[i].v, v[i].v);
      EXPECT_EQ(residues_of(out[i]), residues_of(v[i]));
    }
    M.kill();
    EXPECT_EQ(M.n, 0u);
    EXPECT_EQ(M.entries, nullptr);
  }
  qov::test::RedirectStream log(log_output);
  // With want_pipe set, building the 1x1 matrix must write nothing to the log, unlike the 3x3
  // matrix above.
  want_pipe = 1;
  SM__QFVGF one(1);
  one.one();
  want_pipe = 0;
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(residues_of(one(0, 0)), (Residues{1, 1, 1}));
}

TEST(QfvgfVector, InPlaceSumsAndProductByAMatrix) {
  DomainScope domain(std::vector<uint32_t>{kTop, kLow});
  want_pipe = 1;
  V__QFVGF v(2), w(2);
  v.zero();
  EXPECT_TRUE(qov::vgf::is_zero(v[0]) && qov::vgf::is_zero(v[1]));
  // Each zero needs storage of its own, so that writing to one entry leaves the other unchanged.
  EXPECT_NE(v[0].v, v[1].v);
  fill(v, {{1, 2}, {kTop - 1, kLow - 1}});
  fill(w, {{3, 4}, {5, 6}});
  // The second entry passes both primes: kTop - 1 + 5 reduces to 4 and kLow - 1 + 6 to 5.
  v += w;
  EXPECT_EQ(values_of(v), (std::vector<Residues>{{4, 6}, {4, 5}}));
  // Adds -2 times w: 4 - 2 * 3 = -2 and 5 - 2 * 6 = -7, stored as kTop - 2 and kLow - 7.
  v.comb_lin(qov::vgf::make_int(-2), w);
  EXPECT_EQ(values_of(v), (std::vector<Residues>{{kTop - 2, kLow - 2}, {kTop - 6, kLow - 7}}));
  SM__QFVGF M(2);
  fill(v, {{1, 1}, {2, 2}});
  M(0, 0) = qov::vgf::make_int(0);
  M(0, 1) = qov::vgf::make_int(1);
  M(1, 0) = qov::vgf::make_int(3);
  M(1, 1) = qov::vgf::make_int(-1);
  const VGF old = v[0];
  // The result is M v with v as a column: 0 * 1 + 1 * 2 = 2 and 3 * 1 - 1 * 2 = 1. Taking v as a
  // row would give (6, -1) instead.
  v *= M;
  EXPECT_EQ(values_of(v), (std::vector<Residues>{{2, 2}, {1, 1}}));
  EXPECT_NE(v[0].v, old.v);
  V__QFVGF three(3);
  SM__QFVGF I(3);
  I.one();
  fill(three, {{7, 7}, {8, 8}, {9, 9}});
  three *= I; // a new length remakes the auxiliary vector
  EXPECT_EQ(values_of(three), (std::vector<Residues>{{7, 7}, {8, 8}, {9, 9}}));
  want_pipe = 0;
}

// Bytes taken from the heap since a position.
struct HeapPosition {
  // The initializers read the heap's globals, so declaring a HeapPosition records the present
  // position. cur_garbages counts the blocks in use, which is why the current block is slot
  // cur_garbages - 1.
  int block = qov::vgf::cur_garbages;
  char* top = qov::vgf::wz_bignum_tas;
  unsigned lost = qov::vgf::lost_bignum;
  char* start = qov::vgf::all_garbages[qov::vgf::cur_garbages - 1];

  // Blocks need not be adjacent in memory, so positions are compared as block number times block
  // size plus the offset in the block. Bytes skipped at block ends are taken off: going from
  // 999,996 in block 1 to 4 in block 2 is a difference of 8, less 4 lost, for a request of 4. The
  // heap must not be rewound in between.
  [[nodiscard]] uint64_t bytes_since() const {
    const HeapPosition now;
    const auto offset = [](const HeapPosition& h) {
      return static_cast<uint64_t>(h.block - 1) * qov::vgf::kBlockBytes +
             static_cast<uint64_t>(h.top - h.start);
    };
    return offset(now) - offset(*this) - (now.lost - lost);
  }
};

// One step of the change of ordering at a normal set of 1000: the product M lambda and the
// update, in the library's form and in the plain form that makes every product a new value.
// Accepting the 999 vectors of the whole sequence must stay far below the heap's block limit.
TEST(QfvgfHeap, UpdateSequenceAtDimension1000FitsTheHeap) {
  constexpr uint32_t D = 1000;
  const std::vector<uint32_t> primes = {kTop, kLow, 4294519813u, 4294967279u};
  DomainScope domain(primes);
  want_pipe = 1;
  want_quiet = 1;
  const uint64_t value_bytes = primes.size() * sizeof(uint32_t);
  SM__QFVGF M(D), copy(D);
  M.one();
  copy_into(M, copy);
  V__QFVGF lambda(D), mu(D), expected(D);
  // M is the identity, so mu equals lambda. lambda[1] = 1 makes row 1 a valid pivot, and the zeros
  // at multiples of 3 mix zero and non-zero factors.
  for (uint32_t i = 0; i < D; ++i)
    lambda[i] = qov::vgf::make_int(i % 3 == 0 ? 0 : static_cast<int32_t>(i));

  // Taken after the setup, so the matrices and vectors built above do not count towards the
  // product.
  const HeapPosition before_mul;
  mul(M, lambda, mu);
  const uint64_t mul_bytes = before_mul.bytes_since();
  const HeapPosition before_update;
  mise_a_jour(1, 0, M, mu, 0);
  const uint64_t update_bytes = before_update.bytes_since();

  const HeapPosition before_plain_mul;
  qov::test::reference_mul(copy, lambda, expected);
  const uint64_t plain_mul_bytes = before_plain_mul.bytes_since();
  const HeapPosition before_plain_update;
  qov::test::reference_mise_a_jour(1, 0, copy, expected);
  const uint64_t plain_update_bytes = before_plain_update.bytes_since();
  ASSERT_TRUE(same_values(M, copy));

  // The results only: D values, then row n + 1 and the one inverse.
  EXPECT_EQ(mul_bytes, D * value_bytes);
  EXPECT_EQ(update_bytes, (D + 1) * value_bytes);
  // The plain form makes one value for each of the D * D products and one for each of the D
  // results: 1,001,000 values of 16 bytes.
  EXPECT_EQ(plain_mul_bytes, (D * D + D) * value_bytes);
  const uint64_t steps = D - 1;
  // The cost of this first step stands for each of the 999. Here 999 * (16,000 + 16,016) =
  // 31,983,984 bytes, which is 32 blocks of 1,000,000 with the partial one counted.
  const uint64_t blocks = steps * (mul_bytes + update_bytes) / qov::vgf::kBlockBytes + 1;
  const uint64_t plain_blocks =
      steps * (plain_mul_bytes + plain_update_bytes) / qov::vgf::kBlockBytes + 1;
  std::printf("blocks for %u accepted vectors: %llu, every product new: %llu (limit %d)\n", D,
              static_cast<unsigned long long>(blocks),
              static_cast<unsigned long long>(plain_blocks), qov::vgf::kBlockSlots);
  EXPECT_LT(blocks, 100u);
  // Shows that the saving matters: with every product a new value, the sequence would need more
  // blocks than the block table has slots.
  EXPECT_GT(plain_blocks, static_cast<uint64_t>(qov::vgf::kBlockSlots));
  want_pipe = 0;
  want_quiet = 0;
}

TEST(QfvgfOracle, ReadCoefficientAgreesWithGmp) {
  const std::vector<uint32_t> primes = {kTop, kLow, 3221225473u};
  DomainScope domain(primes);
  // The extremes matter most: INT32_MIN has no positive counterpart in 32 bits, and modulo kLow it
  // becomes 2147483659 - 2147483648 = 11.
  const int32_t values[] = {0, 1, -1, 5, -5, INT32_MAX, INT32_MIN, INT32_MIN + 1, -1000000007};
  ChannelPair channel;
  for (const int32_t v : values) {
    const auto w = static_cast<uint32_t>(v);
    channel.writer.ecrirei(&w, 4);
  }
  // Writer and reader run in the same thread, so everything must be sent before the first read.
  channel.writer.flush();
  for (const int32_t v : values) {
    SCOPED_TRACE(v);
    VGF c{};
    read_QFVGF(channel.reader, c);
    mpz_t x;
    mpz_init_set_si(x, v);
    Residues expected;
    // mpz_fdiv_ui rounds the quotient down, so the remainder is never negative: -1 gives p - 1,
    // the form a residue must have.
    for (const uint32_t p : primes)
      expected.push_back(static_cast<uint32_t>(mpz_fdiv_ui(x, p)));
    mpz_clear(x);
    EXPECT_EQ(residues_of(c), expected);
  }
}

TEST(QfvgfChannel, VectorAndRectangularMessages) {
  DomainScope domain(std::vector<uint32_t>{kTop, kLow});
  ChannelPair channel;
  const int32_t words[] = {-1, 7, 0};
  for (const int32_t v : words) {
    const auto w = static_cast<uint32_t>(v);
    channel.writer.ecrirei(&w, 4);
  }
  channel.writer.flush();
  V__QFVGF v(3);
  v.read_V__QFVGF(channel.reader);
  EXPECT_EQ(values_of(v), (std::vector<Residues>{{kTop - 1, kLow - 1}, {7, 7}, {0, 0}}));

  out_V__QFVGF(channel.writer, v);
  channel.writer.flush();
  std::vector<uint32_t> got;
  // One leading word, then for each of the three values its residue count 2 and its two residues:
  // 10 words.
  for (int i = 0; i < 1 + 3 * 3; ++i)
    got.push_back(read_word(channel.reader));
  EXPECT_EQ(got, (std::vector<uint32_t>{65, 2, kTop - 1, kLow - 1, 2, 7, 7, 2, 0, 0}));

  // Two rows standing for columns 2 and 0 of a 3-column matrix.
  int map[] = {2, 0};
  Wz_map = map;
  VGF cells[6];
  RM__QFVGF R{cells, 3, 2};
  // Row i gets its 1 in column map[i], so R picks v[2] and v[0] out of a vector of length 3.
  R.one();
  EXPECT_EQ(residues_of(R(0, 2)), (Residues{1, 1}));
  EXPECT_EQ(residues_of(R(1, 0)), (Residues{1, 1}));
  EXPECT_TRUE(qov::vgf::is_zero(R(0, 0)));
  V__QFVGF out(2);
  R.mult(v, out, channel.writer);
  // map is a local array, so the global pointer is cleared before the array goes out of scope.
  Wz_map = nullptr;
  got.clear();
  for (int i = 0; i < 2 * 5; ++i)
    got.push_back(read_word(channel.reader));
  // Each row sends five words: 37, the mapped column map[i] and not the row index, the residue
  // count, and the two residues.
  EXPECT_EQ(got, (std::vector<uint32_t>{37, 2, 2, 0, 0, 37, 0, 2, kTop - 1, kLow - 1}));
}

TEST(QfvgfGolden, TextForms) {
  DomainScope domain(std::vector<uint32_t>{kTop});
  want_pipe = 1;
  V__QFVGF v(3);
  fill(v, {{0}, {5}, {kTop - 1}});
  SM__QFVGF M(2);
  M(0, 0) = make_vgf({1});
  M(0, 1) = make_vgf({0});
  M(1, 0) = make_vgf({0});
  M(1, 1) = make_vgf({12});
  qov::test::MemoryStream plain;
  // The expected text is exact, blanks included: the 05 in the vector is the two entries 0 and 5.
  Fortran_Print(plain.get()) << v << ';' << M;
  EXPECT_EQ(plain.text(), "[ 05 4294967290 ];\n| 1 0|\n| 0 12|\n");
  qov::test::MemoryStream lib;
  Lib_Print(lib.get()) << v;
  EXPECT_EQ(lib.text(), "[<0>,<5>,<4294967290>]");
  // A vector of length 0 prints nothing at all, not even brackets.
  V__QFVGF empty(0);
  qov::test::MemoryStream nothing;
  Fortran_Print(nothing.get()) << empty;
  EXPECT_EQ(nothing.text(), "");
  {
    // v and M hold one residue per value, so the two-prime domain is confined to this block and
    // ends before they are printed again.
    DomainScope two(std::vector<uint32_t>{kTop, kLow});
    V__QFVGF w(2);
    fill(w, {{0, 1}, {2, 3}});
    qov::test::MemoryStream lib2;
    Lib_Print(lib2.get()) << w;
    EXPECT_EQ(lib2.text(), "[<0 1>,<2 3>]");
  }

  qov::test::RedirectStream log(log_output);
  init_pretty();
  // Pretty and msee show only the pattern of the values: 0 for zero and x for anything else, so 5,
  // 12 and kTop - 1 look alike.
  Pretty << v;
  Pretty.flush();
  msee(M);
  // Each row's bracket columns: '_' above the first row, '-' below the last.
  EXPECT_EQ(log.text(), "T        \n [ 0 x x]\n         \n"
                        "_    _\n| x 0|\n|    |\n"
                        "|    |\n| 0 x|\n-    -\n");
  want_pipe = 0;
}

TEST(QfvgfDeathTest, RefusedUpdatesAndInputs) {
  DomainScope domain(std::vector<uint32_t>{kTop, kLow});
  want_pipe = 1; // inherited by the children
  qov::test::expect_fatal({
      {"pivot zero modulo one prime",
       [] {
         SM__QFVGF M(3);
         M.one();
         V__QFVGF mu(3);
         // The pivot {4, 0} can be inverted modulo kTop but not modulo kLow. One failing prime is
         // enough, and the message names it.
         fill(mu, {{1, 1}, {4, 0}, {0, 0}});
         mise_a_jour(1, 0, M, mu, 0);
       },
       "not inversible for p=2147483659"},
      {"non-zero entry before the pivot",
       [] {
         SM__QFVGF M(3);
         M.one();
         V__QFVGF mu(3);
         // Entry 1 is zero modulo the first prime only. The rows skipped before the pivot must be
         // zero modulo every prime, so this is refused although the pivot itself is invertible.
         fill(mu, {{1, 1}, {0, 3}, {2, 2}});
         mise_a_jour(2, 0, M, mu, 0);
       },
       "entry 1 before the pivot 2 is not zero"},
      {"pivot not below the accepted rows",
       [] {
         SM__QFVGF M(3);
         M.one();
         V__QFVGF mu(3);
         // The pivot value is invertible, so only its position is refused: after row 1 the pivot
         // must be row 2 or later.
         fill(mu, {{1, 1}, {1, 1}, {2, 2}});
         mise_a_jour(1, 1, M, mu, 0);
       },
       "pivot 1 after row 1 out of range"},
      {"matrix too large", [] { SM__QFVGF M(70000); }, "A 70000x70000 matrix has more than"},
      {"end of input inside a coefficient",
       [] {
         // Sends two of a coefficient's four bytes and then closes the sending side. The flush
         // must come before the shutdown so that the half word arrives, and the shutdown makes the
         // reader see the end of input instead of waiting for more.
         ChannelPair channel;
         const uint16_t half = 7;
         channel.writer.ecrires(&half, 2);
         channel.writer.flush();
         ::shutdown(channel.sockets.fds[0], SHUT_WR);
         VGF c{};
         read_QFVGF(channel.reader, c);
       },
       "Unexpected end of message stream"},
  });
  want_pipe = 0;
}

} // namespace
