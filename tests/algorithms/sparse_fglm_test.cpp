// The sparse FGLM modulo one prime against dense reference algebra: shape-position ideals built
// from a known minimal polynomial and known coordinates, companion, conjugated diagonal and
// random matrices against the minimal polynomial found by Krylov vectors and elimination, the
// edge cases, the runs that give up, the printed form, the streams and the exits.
#include "algorithms/sparse_fglm.h"
#include "runtime/engine_streams.h"
#include "runtime/options.h"
#include "tests/algorithms/fglm_arrays.h"
#include "tests/support/memory_stream.h"
#include "tests/support/minpoly_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace qov::test {
namespace {

// Matrices with a known or independently computed answer are packed into FglmArrays, passed to
// w_fglm, and the results read back from two places: the degree table and the coefficient slots of
// the same arrays. Most tests go through Call and run, which hold the default arguments; the tests
// of failures and exits call w_fglm directly so that they can choose the modulus, the degree table
// or the version. The later tests use the fglm:: kernels, which work on state set by start_call,
// so that call has to come before them and again whenever the matrix changes. Seeds are fixed, so
// each matrix is the same in every run.
constexpr std::uint32_t kAbove31 = 2147483659u;   // the first prime above 2^31
constexpr std::uint32_t kTop = 4294967291u;       // the largest prime below 2^32
constexpr std::uint32_t kComposite = 2147483649u; // 3 * 715827883

// Zero stays zero, because p - 0 would give p, which is not a reduced residue and would fail an
// exact comparison with a slot.
Poly negated(const Poly& a, std::uint32_t p) {
  Poly r = a;
  for (auto& c : r)
    c = c == 0 ? 0 : p - c;
  return r;
}

// Cuts or pads with zeros to exactly count coefficients, low degree first; a negative count gives
// an empty polynomial. On a monic f of degree d, prefix(f, d) drops the leading 1, which is how
// full mode stores the polynomial of y.
Poly prefix(const Poly& a, int count) {
  Poly r = a;
  r.resize(static_cast<std::size_t>(std::max(count, 0)), 0);
  return r;
}

// The raw 64-bit output of mt19937_64 is fixed by the standard, so a seed gives the same residues
// with every library; the output of uniform_int_distribution may differ between them.
std::uint32_t draw(std::mt19937_64& rng, std::uint32_t p) {
  return static_cast<std::uint32_t>(rng() % p);
}

/// B diag(values) B^-1 for a random invertible B.
Matrix conjugated_diagonal(const std::vector<std::uint32_t>& values, std::uint32_t p,
                           std::mt19937_64& rng) {
  const int d = static_cast<int>(values.size());
  Matrix diag(d, std::vector<std::uint32_t>(d, 0));
  for (int i = 0; i < d; ++i)
    diag[i][i] = values[i];
  Matrix b(d, std::vector<std::uint32_t>(d)), inv;
  // An empty inverse means that b was singular, so a whole new b is drawn until one can be
  // inverted.
  while (inv.empty()) {
    for (auto& row : b)
      for (auto& x : row)
        x = draw(rng, p);
    inv = mat_inverse(b, p);
  }
  // Conjugation keeps the minimal polynomial, which has one simple root per distinct value. A
  // value that occurs twice therefore lowers its degree below the matrix size.
  return mat_mul(mat_mul(b, diag, p), inv, p);
}

// The arguments of w_fglm that vary between tests; the defaults ask for full mode with one
// variable, stored results and no bound.
struct Call {
  int n = 1;
  // One entry per variable, so its length must be n: the place of the variable in the basis, or -1
  // when it is not standard. The last entry belongs to y and is passed as 0.
  std::vector<int> positions{0};
  int sqfr = 0;
  int minpoly_only = 0;
  int bound = -1;
  int print = 0;
  // Needed when print is set; the names are then listed in variable order, y last.
  char** names = nullptr;
  int verbose = 0;
};

/// Runs w_fglm on the arrays; answers the result degree table (filled with -1 first).
std::vector<int> run(FglmArrays& a, std::uint32_t p, Call c) {
  // The -1 filling lets a test tell an entry that w_fglm left alone from a degree it wrote, since
  // a constant already counts as degree 0.
  std::vector<int> degrees(static_cast<std::size_t>(c.n), -1);
  unsigned prime = p;
  // The fixed 1 after a.cfs is the version number; another value ends the process, as the death
  // test shows. The coefficients land in the arrays of a, so the caller reads them from there
  // after the call.
  w_fglm(a.d, a.sparse.data(), a.nosp.data(), c.n, c.positions.data(), a.cfs, 1, degrees.data(),
         &prime, c.verbose, c.print, c.names, c.sqfr, c.minpoly_only, c.bound);
  return degrees;
}

// ---- shape position: y last, every standard variable x_k = g_k(y) at a chosen position ----

struct Shape {
  Poly f;              // the minimal polynomial of y
  std::vector<Poly> g; // g[k] for the standard x_k, empty otherwise
  // Multiplication by y written in the basis that make_shape chose; never empty once make_shape
  // returns.
  Matrix m;
};

/// f with d distinct random roots; the basis 1, y, ..., y^(d-1) with g_k in place of y^pos_k.
Shape make_shape(std::uint32_t p, int d, const std::vector<int>& coordinates,
                 std::mt19937_64& rng) {
  Shape s;
  std::vector<std::uint32_t> roots;
  // Distinct roots make f square-free and of degree exactly d. The loop needs p >= d, as otherwise
  // there are not enough residues to finish.
  while (static_cast<int>(roots.size()) < d) {
    const std::uint32_t r = draw(rng, p);
    if (std::find(roots.begin(), roots.end(), r) == roots.end())
      roots.push_back(r);
  }
  s.f = poly_from_roots(roots, p);
  // Random g_k may be linearly dependent on the remaining powers of y. The matrix then comes back
  // empty, and all coordinates are drawn again, while f stays.
  while (s.m.empty()) {
    std::vector<Poly> basis;
    for (int i = 0; i < d; ++i) {
      // The power y^i as a coefficient vector: i zeros followed by a 1.
      Poly yi(static_cast<std::size_t>(i) + 1, 0);
      yi[i] = 1;
      basis.push_back(yi);
    }
    s.g.assign(coordinates.size(), Poly{});
    for (std::size_t k = 0; k < coordinates.size(); ++k) {
      if (coordinates[k] < 0)
        continue;
      Poly g(static_cast<std::size_t>(d));
      for (auto& c : g)
        c = draw(rng, p);
      // Without leading zeros, size minus one is the true degree, which the test compares with the
      // degree table.
      while (!g.empty() && g.back() == 0)
        g.pop_back();
      s.g[k] = g;
      // For d = 8 and coordinates {1, 3, 6} the basis becomes 1, g_0, y^2, g_1, y^4, y^5, g_2,
      // y^7. Position 0 has to keep the 1, and two coordinates must not share a position, or the
      // later one would replace the earlier.
      basis[coordinates[k]] = g;
    }
    s.m = multiplication_matrix(s.f, basis, p);
  }
  return s;
}

struct ShapeCase {
  std::uint32_t p;
  int d;
  std::vector<int> coordinates; // positions of x_0 ... x_{n-2}, -1 when not standard
  std::uint64_t seed;
};

TEST(SparseFglmOracle, ShapePositionGivesTheConstructedBasis) {
  const ShapeCase cases[] = {
      {kAbove31, 1, {}, 1},
      {kTop, 2, {1}, 2},
      {kAbove31, 5, {2, -1}, 3},
      {kTop, 8, {1, 3, 6}, 4},
      {kTop, 13, {-1, 12}, 5},
      {65521, 9, {4, 1}, 6}, // a prime below 2^31: plain remainders
      {kAbove31, 30, {7, 1, 20, -1}, 7},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE("p=" + std::to_string(c.p) + " D=" + std::to_string(c.d) +
                 " seed=" + std::to_string(c.seed));
    std::mt19937_64 rng(c.seed);
    const Shape s = make_shape(c.p, c.d, c.coordinates, rng);
    // Checks the construction before the code under test runs, so that a wrong matrix is not
    // reported as a failure of w_fglm.
    ASSERT_EQ(minimal_polynomial(s.m, c.p), s.f) << "the reference disagrees with the set-up";
    const int n = static_cast<int>(c.coordinates.size()) + 1;
    FglmArrays a(s.m, n);
    Call call;
    call.n = n;
    call.positions = c.coordinates;
    call.positions.push_back(0);
    const std::vector<int> degrees = run(a, c.p, call);
    // Slots are packed: a variable that is not standard takes none. With coordinates {2, -1}, slot
    // 0 belongs to x_0 and slot 1 to y, while the degree table still has one entry for each of the
    // three variables.
    int slot = 0;
    for (std::size_t k = 0; k < c.coordinates.size(); ++k) {
      if (c.coordinates[k] < 0) {
        EXPECT_EQ(degrees[k], -1) << "k=" << k;
        continue;
      }
      const int deg = static_cast<int>(s.g[k].size()) - 1;
      EXPECT_EQ(degrees[k], deg) << "k=" << k;
      // The slot holds the tail of the basis element x_k - g_k(y), hence the coefficients of g_k
      // with their signs changed.
      EXPECT_EQ(a.slot(slot++, deg + 1), negated(s.g[k], c.p)) << "k=" << k;
    }
    // The degree reported for y is that of the stored part. f has degree d, its leading 1 is
    // implied, and the d lower coefficients give d - 1, even when the top one of them is zero.
    EXPECT_EQ(degrees[n - 1], c.d - 1);
    EXPECT_EQ(a.slot(slot, c.d), prefix(s.f, c.d));
  }
}

// ---- matrices against the Krylov reference ----

enum class Kind { companion, conjugated_diagonal, random };

// One matrix to build; seed drives the random entries and also selects the coordinate position
// tested in full mode.
struct MatrixCase {
  const char* name;
  Kind kind;
  std::uint32_t p;
  int d;
  std::uint64_t seed;
  Poly f; // companion only
};

// A companion matrix takes its size from f and ignores the seed, so d has to equal the degree of f
// for the later checks to fit.
Matrix make_matrix(const MatrixCase& c) {
  std::mt19937_64 rng(c.seed);
  const int d = c.d;
  if (c.kind == Kind::companion)
    return companion(c.f, c.p);
  Matrix m(d, std::vector<std::uint32_t>(d));
  if (c.kind == Kind::random) {
    for (auto& row : m)
      for (auto& x : row)
        x = draw(rng, c.p);
    return m;
  }
  // The values 1000, 1017, 1034 and so on are pairwise different modulo the primes used, which
  // gives a minimal polynomial of full degree d.
  std::vector<std::uint32_t> distinct(static_cast<std::size_t>(d));
  for (int i = 0; i < d; ++i)
    distinct[i] = static_cast<std::uint32_t>(1000 + 17 * i);
  return conjugated_diagonal(distinct, c.p, rng);
}

TEST(SparseFglmOracle, MatricesAgreeWithTheKrylovReference) {
  const std::uint32_t t = kTop, a = kAbove31;
  const MatrixCase cases[] = {
      {"companion (x-1)(x-2)(x-3)", Kind::companion, a, 3, 0, {a - 6, 11, a - 6, 1}},
      {"companion x^4+1", Kind::companion, t, 4, 0, {1, 0, 0, 0, 1}},
      {"companion x^5-x-1", Kind::companion, t, 5, 0, {t - 1, t - 1, 0, 0, 0, 1}},
      {"companion, large coefficients",
       Kind::companion,
       a,
       6,
       0,
       {a - 1, a - 2, a - 3, 5, a - 4, a - 5, 1}},
      {"conjugated diagonal", Kind::conjugated_diagonal, t, 7, 11, {}},
      {"conjugated diagonal", Kind::conjugated_diagonal, a, 10, 12, {}},
      {"random", Kind::random, t, 9, 21, {}},
      {"random", Kind::random, a, 12, 22, {}},
      {"random", Kind::random, t, 2, 23, {}},
  };
  for (const MatrixCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " p=" + std::to_string(c.p) + " D=" + std::to_string(c.d) +
                 " seed=" + std::to_string(c.seed));
    const Matrix m = make_matrix(c);
    const Poly ref = minimal_polynomial(m, c.p);
    // A minimal polynomial of degree d has d + 1 coefficients. With a lower degree w_fglm would
    // give up in full mode and there would be nothing to compare.
    ASSERT_EQ(static_cast<int>(ref.size()), c.d + 1) << "the case needs a cyclic matrix";
    {
      // Full mode, one coordinate read at position j: g = -slot 0 satisfies row 0 of g(M) = e_j.
      const int j = 1 + static_cast<int>(c.seed % static_cast<std::uint64_t>(c.d - 1));
      FglmArrays arrays(m, 2);
      Call call;
      call.n = 2;
      call.positions = {j, 0};
      const std::vector<int> degrees = run(arrays, c.p, call);
      ASSERT_EQ(degrees[1], c.d - 1);
      EXPECT_EQ(arrays.slot(1, c.d), prefix(ref, c.d));
      // Stops the test if the entry is still -1, because the slot length read next is computed
      // from it.
      ASSERT_GE(degrees[0], 0);
      // No g is known in advance for these matrices, so the answer is checked by substitution:
      // g(y) times the basis element 1, which is row 0 of g(M), must be the basis element at
      // position j.
      const Matrix gm = poly_at_matrix(negated(arrays.slot(0, degrees[0] + 1), c.p), m, c.p);
      std::vector<std::uint32_t> unit(static_cast<std::size_t>(c.d), 0);
      unit[j] = 1;
      EXPECT_EQ(gm[0], unit);
    }
    {
      FglmArrays arrays(m, 1, /*all_dense=*/true);
      Call call;
      call.minpoly_only = 1;
      const std::vector<int> degrees = run(arrays, c.p, call);
      EXPECT_EQ(degrees[0], c.d - 1);
      // In this mode the leading 1 is stored too, so d + 1 coefficients are read, although the
      // reported degree remains d - 1.
      EXPECT_EQ(arrays.slot(0, c.d + 1), ref);
    }
  }
}

// ---- the edge cases ----

Matrix block_diagonal(const Matrix& a, const Matrix& b) {
  // The minimal polynomial of the result is the least common multiple of those of the two blocks.
  // Two equal 2x2 companion blocks thus give a 4x4 matrix whose minimal polynomial still has
  // degree 2.
  const std::size_t n = a.size() + b.size();
  Matrix m(n, std::vector<std::uint32_t>(n, 0));
  for (std::size_t i = 0; i < a.size(); ++i)
    std::copy(a[i].begin(), a[i].end(), m[i].begin());
  for (std::size_t i = 0; i < b.size(); ++i)
    std::copy(b[i].begin(), b[i].end(), m[a.size() + i].begin() + static_cast<long>(a.size()));
  return m;
}

TEST(SparseFglm, EdgeCases) {
  const std::uint32_t p = kTop;
  // (x-1)^2 (x-2) = x^3 - 4x^2 + 5x - 2; its square-free part x^2 - 3x + 2 gives the expected
  // coefficients {2, p - 3}.
  const Poly sq = poly_mul(poly_from_roots({1, 1}, p), poly_from_roots({2}, p), p);
  const Poly f2 = {5, 3, 1};
  struct Case {
    const char* name;
    Matrix m;
    int sqfr, minpoly_only, bound;
    Poly slot;  // the first slot's expected prefix
    int degree; // its result degree
  };
  // Coefficients run from low to high degree. The 1x1 matrix 12345 means y - 12345, hence p -
  // 12345 with degree 0. The block diagonal case has size 4 but passes the bound 2 in minimal
  // polynomial mode; in full mode the same matrix makes the run give up.
  const Case cases[] = {
      {"D = 1", {{12345}}, 0, 0, -1, {p - 12345}, 0},
      {"x^2 - 1: zero trace", companion({p - 1, 0, 1}, p), 0, 0, -1, {p - 1, 0}, 1},
      {"x^2 - x: zero constant term", companion({0, p - 1, 1}, p), 0, 0, -1, {0, p - 1}, 1},
      {"root 0 simple, minimal polynomial only",
       companion(poly_from_roots({0, 1, 2}, p), p),
       0,
       1,
       -1,
       {0, 2, p - 3, 1},
       2},
      {"root 0 double, minimal polynomial only",
       companion(poly_from_roots({0, 0, 3}, p), p),
       0,
       1,
       -1,
       {0, 0, p - 3, 1},
       2},
      {"root 0 triple, minimal polynomial only",
       companion(poly_from_roots({0, 0, 0}, p), p),
       0,
       1,
       -1,
       {0, 0, 0, 1},
       2},
      {"(x-1)^2 (x-2) square-free", companion(sq, p), 1, 0, -1, {2, p - 3}, 1},
      {"(x-1)^2 (x-2) square-free, minimal polynomial only",
       companion(sq, p),
       1,
       1,
       -1,
       {2, p - 3, 1},
       1},
      {"a bound at the sequence's degree", block_diagonal(companion(f2, p), companion(f2, p)), 0, 1,
       2, f2, 1},
      {"full mode ignores the bound", companion(poly_from_roots({4, 5, 6}, p), p), 0, 0, 1,
       prefix(poly_from_roots({4, 5, 6}, p), 3), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FglmArrays a(c.m, 1);
    Call call;
    call.sqfr = c.sqfr;
    call.minpoly_only = c.minpoly_only;
    call.bound = c.bound;
    const std::vector<int> degrees = run(a, p, call);
    EXPECT_EQ(degrees[0], c.degree);
    EXPECT_EQ(a.slot(0, static_cast<int>(c.slot.size())), c.slot);
  }
}

TEST(SparseFglm, SquareFreeModeReducesTheCoordinates) {
  // y with minimal polynomial (y-1)^2 (y-2), x = g(y) with deg g = 2: the square-free answer is
  // x + (-g mod (y-1)(y-2)).
  const std::uint32_t p = kAbove31;
  const Poly f = poly_mul(poly_from_roots({1, 1}, p), poly_from_roots({2}, p), p);
  const Poly g = {7, 11, 13};
  // The basis is 1, x, y with x = g(y) at position 1. It is independent because g has a y^2 term,
  // and the assertion below confirms it.
  const Matrix m = multiplication_matrix(f, {{1}, g, {0, 1}}, p);
  ASSERT_FALSE(m.empty());
  FglmArrays a(m, 2);
  Call call;
  call.n = 2;
  call.positions = {1, 0};
  call.sqfr = 1;
  const std::vector<int> degrees = run(a, p, call);
  const Poly radical = poly_from_roots({1, 2}, p);
  // Modulo y^2 - 3y + 2, y^2 becomes 3y - 2, so 13y^2 + 11y + 7 reduces to 50y - 19. The expected
  // slot is therefore {19, p - 50}, of degree 1.
  const Poly expected = negated(poly_rem(g, radical, p), p);
  EXPECT_EQ(degrees[0], static_cast<int>(expected.size()) - 1);
  EXPECT_EQ(a.slot(0, static_cast<int>(expected.size())), expected);
  EXPECT_EQ(degrees[1], 1);
  EXPECT_EQ(a.slot(1, 2), prefix(radical, 2));
}

TEST(SparseFglm, GivesUpWithTheOutputsUntouched) {
  const std::uint32_t p = kTop;
  const Poly f2 = {5, 3, 1};
  std::mt19937_64 rng(31);
  // With 9 twice, the minimal polynomial is (x-9)(x-10)(x-11), of degree 3 for a matrix of size 4.
  const Matrix repeated = conjugated_diagonal({9, 9, 10, 11}, p, rng);
  struct Case {
    const char* name;
    Matrix m;
    std::uint32_t prime;
    const char* message;
  };
  // The first two matrices have a minimal polynomial of too low a degree. The third is cyclic, but
  // its modulus is composite, so a non-zero residue that shares a factor with it, such as a
  // multiple of 3, has no inverse.
  const Case cases[] = {
      {"a repeated value", repeated, p, "Cas pas encore fait ! [msg 2]\n"},
      {"a sequence of lower degree", block_diagonal(companion(f2, p), companion(f2, p)), p,
       "Cas pas encore fait ! [msg 2]\n"},
      {"a missing inverse (modulus 3 * 715827883)",
       companion(poly_from_roots({1, 2, 3, 4, 5}, kComposite), kComposite), kComposite,
       "Le facteur 0 -> 2147483649 a ete trouve !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FglmArrays a(c.m, 2);
    const std::vector<std::uint32_t> before = a.store;
    // A filling of -7 shows that the table is not even reset to -1 on these paths.
    std::vector<int> degrees{-7, -7};
    int positions[] = {1, 0};
    unsigned prime = c.prime;
    testing::internal::CaptureStderr();
    w_fglm(a.d, a.sparse.data(), a.nosp.data(), 2, positions, a.cfs, 1, degrees.data(), &prime, 0,
           0, nullptr, 0, 0, -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // A missing inverse must be reported by its own message alone, without the general one for a
    // degree that is too low.
    if (std::string(c.message).rfind("Le facteur", 0) == 0) {
      EXPECT_EQ(err.find("Cas pas encore fait"), std::string::npos) << err;
    }
    EXPECT_EQ(degrees, (std::vector<int>{-7, -7}));
    EXPECT_EQ(a.store, before);
  }
}

TEST(SparseFglm, RunsAreReproducibleAndLeaveTheRandomStateSwitched) {
  std::mt19937_64 rng(41);
  const Shape s = make_shape(kTop, 6, {2}, rng);
  char x[] = "x", y[] = "y";
  char* names[] = {x, y};
  std::string printed[2];
  long after[2] = {};
  for (int i = 0; i < 2; ++i) {
    FglmArrays a(s.m, 2);
    Call call;
    call.n = 2;
    call.positions = {2, 0};
    call.print = 1;
    call.names = names;
    testing::internal::CaptureStdout();
    (void)run(a, kTop, call);
    printed[i] = testing::internal::GetCapturedStdout();
    // Drawn directly after the run, so equal values show that both calls left the generator in the
    // same state.
    after[i] = random();
  }
  EXPECT_EQ(printed[0], printed[1]);
  // Without this check the comparison above would also pass if both runs printed nothing.
  EXPECT_FALSE(printed[0].empty());
  EXPECT_EQ(after[0], after[1]) << "random() draws from the unit's state, seeded 1 at each call";
}

// ---- the printed form ----

TEST(SparseFglmGolden, PrintedResults) {
  // y^2 - 3y + 2 = 0, x = 5y + 7, normal set {1, x}.
  const std::uint32_t p = kTop;
  // Row by row this is y times 1 and y times x, written in the basis 1, x; it exists because 5 is
  // invertible modulo p.
  const Matrix m = multiplication_matrix(poly_from_roots({1, 2}, p), {{1}, {7, 5}}, p);
  ASSERT_FALSE(m.empty());
  char a_[] = "a", x[] = "x", y[] = "y";
  char* two[] = {x, y};
  char* three[] = {a_, x, y};
  struct Case {
    const char* name;
    int n;
    std::vector<int> positions;
    char** names;
    int minpoly_only;
    const char* text;
  };
  // Negative coefficients appear as residues: 4294967286 is p - 5 and 4294967284 is p - 7, from x
  // - 5y - 7, while 4294967288 is p - 3, from y^2 - 3y + 2.
  const Case cases[] = {
      {"variable 0 standard",
       2,
       {1, 0},
       two,
       0,
       "[x+4294967286 *y^1+4294967284 \n,\ny^2+4294967288 *y^1+2 \n]\n"},
      {"variable 0 not standard",
       3,
       {-1, 1, 0},
       three,
       0,
       ",x+4294967286 *y^1+4294967284 \n,\ny^2+4294967288 *y^1+2 \n]\n"},
      {"minimal polynomial only", 2, {-1, 0}, two, 1, "\n[1 *y^2+4294967288 *y^1+2 \n]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FglmArrays arrays(m, c.n);
    const std::vector<std::uint32_t> before = arrays.store;
    Call call;
    call.n = c.n;
    call.positions = c.positions;
    call.names = c.names;
    call.print = 1;
    call.minpoly_only = c.minpoly_only;
    testing::internal::CaptureStdout();
    const std::vector<int> degrees = run(arrays, p, call);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    EXPECT_EQ(arrays.store, before) << "print mode stores nothing";
    // The degree table keeps its -1 filling as well, so the text is the sole result in print mode.
    EXPECT_EQ(degrees, std::vector<int>(c.n, -1));
  }
}

// ---- streams and exits ----

TEST(SparseFglm, SparsityLineGoesToTheEngineStreamElseThroughStderr) {
  // One dense row with two non-zero entries out of D^2 = 4.
  const Matrix m = companion({5, 3, 1}, kTop);
  // Qov_stderr is global, so it is put back at the end for the tests that follow.
  FILE* const saved = Qov_stderr;
  {
    MemoryStream engine;
    // The stream ends with this block, so the pointer must be replaced before w_fglm runs again;
    // the next block does that first.
    Qov_stderr = engine.get();
    FglmArrays a(m, 1);
    testing::internal::CaptureStderr();
    (void)run(a, kTop, Call{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "quiet when storing without verbose";
    EXPECT_EQ(engine.text(), "Sparsity: 50.00%\n");
  }
  {
    Qov_stderr = nullptr;
    RedirectStream wz(wz_stderr);
    FglmArrays a(m, 1);
    (void)run(a, kTop, Call{});
    EXPECT_EQ(wz.text(), "Sparsity: 50.00%\n");
  }
  Qov_stderr = saved;
}

TEST(SparseFglm, VerboseProgress) {
  std::mt19937_64 rng(43);
  const Shape s = make_shape(kTop, 3, {1}, rng);
  FglmArrays a(s.m, 2);
  Call call;
  call.n = 2;
  call.positions = {1, 0};
  call.verbose = 1;
  testing::internal::CaptureStderr();
  (void)run(a, kTop, call);
  const std::string err = testing::internal::GetCapturedStderr();
  // Looks for fixed fragments instead of comparing the whole text, because the timings change from
  // run to run.
  EXPECT_NE(err.find("Nb vars=2\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Total time "), std::string::npos) << err;
}

TEST(SparseFglmDeathTest, ExitsThroughTheRuntime) {
  // This style starts the test program afresh for each death test, so the child process does not
  // depend on threads that exist in the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Calls w_fglm directly because run fixes the version at 1.
  const auto call = [](FglmArrays& a, int version) {
    int positions[] = {0};
    int degrees[] = {-1};
    unsigned prime = kTop;
    w_fglm(a.d, a.sparse.data(), a.nosp.data(), 1, positions, a.cfs, version, degrees, &prime, 0, 0,
           nullptr, 0, 0, -1);
  };
  FglmArrays regular(companion({5, 3, 1}, kTop), 1);
  EXPECT_EXIT(call(regular, 2), testing::ExitedWithCode(3), "incompatible V=1<>2\n");
  // Row 1 made to copy itself (M[1][1] = 1): a diagonal entry that the trace of the dense rows
  // does not see, so the check fails.
  FglmArrays self_copy(Matrix{{7, 1}, {1, 0}}, 1);
  // Entry 1 is the column that row 1 copies from; the assertion pins this layout before the entry
  // is overwritten. Afterwards the trace of the matrix is 7 + 1 = 8, while its dense row alone
  // gives 7.
  ASSERT_EQ(self_copy.sparse, (std::vector<int>{1, 0, -1}));
  self_copy.sparse[1] = 1;
  EXPECT_EXIT(call(self_copy, 1), testing::ExitedWithCode(2), "Bug in implement !\n");
}

// ---- the members without a caller and the kernels' variants ----

TEST(SparseFglm, HankelSolveAgreesWithElimination) {
  for (const std::uint32_t p : {kAbove31, kTop}) {
    for (int d : {1, 2, 3, 7, 16}) {
      const std::uint64_t seed = 100 + d;
      SCOPED_TRACE("p=" + std::to_string(p) + " D=" + std::to_string(d) +
                   " seed=" + std::to_string(seed));
      std::mt19937_64 rng(seed);
      // The Hankel matrix uses s[0] to s[2d-2]; for d = 2 its rows are s0, s1 and s1, s2.
      std::vector<std::uint32_t> s(static_cast<std::size_t>(2 * d));
      for (auto& x : s)
        x = draw(rng, p);
      Matrix h(d, std::vector<std::uint32_t>(d));
      for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j)
          h[i][j] = s[i + j];
      std::vector<std::uint32_t> b(static_cast<std::size_t>(d) + 1, 0);
      for (int i = 0; i < d; ++i)
        b[i] = draw(rng, p);
      // An empty result means a singular matrix, and algo_AD must then return 0; the solving step
      // is skipped for that draw.
      const std::vector<std::uint32_t> y = solve(h, {b.begin(), b.begin() + d}, p);
      unsigned prime = p;
      // Hands the prime and the size to the kernels before they are used; the matrix pointers can
      // be null because a Hankel solve involves no multiplication matrix.
      fglm::start_call(&prime, d, nullptr, nullptr, nullptr, nullptr);
      std::vector<std::uint32_t> cof(d + 2), yy(d + 2), out(d + 2);
      int dp = 0, dy = 0, dz = 0;
      ASSERT_EQ(fglm::algo_AD(s.data(), d - 1, cof.data(), dp, yy.data(), dy), y.empty() ? 0 : 1);
      if (y.empty())
        continue;
      fglm::SOLVE(out.data(), dz, cof.data(), dp, yy.data(), dy, b.data(), d - 1, d - 1);
      // SOLVE delivers the unknowns in the opposite order, out[i] = y[d-1-i], so the reference is
      // turned round before comparing.
      const std::vector<std::uint32_t> reversed(y.rbegin(), y.rend());
      EXPECT_EQ(std::vector<std::uint32_t>(out.begin(), out.begin() + d), reversed);
    }
  }
}

TEST(SparseFglm, UncalledMembersAgreeWithTheRun) {
  const std::uint32_t p = kTop;
  MatrixCase c{"random", Kind::random, p, 8, 51, {}};
  const Matrix m = make_matrix(c);
  const Poly ref = minimal_polynomial(m, p);
  ASSERT_EQ(ref.size(), 9u);
  FglmArrays a(m, 1);
  unsigned prime = p;
  {
    // Berlekamp-Massey and the Euclidean form on the same Krylov sequence.
    fglm::start_call(&prime, a.d, a.sparse.data(), a.nosp.data(), a.cfs, nullptr);
    std::vector<std::uint32_t> v(a.d), w(a.d), s(2 * a.d + 1);
    fglm::choose_random(v.data(), a.d);
    // Records coordinate 0 of the successive vectors. A recurrence of length d is determined by 2d
    // terms, here 16 for d = 8.
    for (int i = 0; i < 2 * a.d; ++i) {
      s[i] = v[0];
      fglm::apply2(w.data(), v.data(), a.d);
      // apply2 reads v and writes w, so the swap makes the product the next input without copying
      // it.
      std::swap(v, w);
    }
    std::vector<std::uint32_t> bm(2 * a.d + 2), ad(a.d + 2);
    int dbm = 0, dad = 0;
    fglm::berlekamp(s.data(), 2 * a.d, bm.data(), dbm);
    fglm::algo_AD_part1(s.data(), a.d, ad.data(), dad);
    // Both methods must return the polynomial monic and low degree first, with dbm and dad as true
    // degrees, so that degree + 1 coefficients are compared.
    EXPECT_EQ(Poly(bm.begin(), bm.begin() + dbm + 1), ref);
    EXPECT_EQ(Poly(ad.begin(), ad.begin() + dad + 1), ref);
  }
  {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int deg = w_minpoly2(&prime, a.d, a.sparse.data(), a.nosp.data(), a.cfs, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // This entry returns the real degree 8, where w_fglm would report 7 for the same matrix; the
    // size 9 in its message counts coefficients.
    EXPECT_EQ(deg, 8);
    std::string expected = "Min polynomial " + std::to_string(ref[0]) + " ";
    for (int i = 1; i <= 8; ++i)
      expected += "+" + std::to_string(ref[i]) + " *x^" + std::to_string(i);
    EXPECT_EQ(out, expected + "\n");
    // Searching backwards from position 0 makes rfind a test for a prefix: the text must begin
    // with these two lines.
    EXPECT_EQ(err.rfind("Prime = 4294967291\nwant_sqrt=0\n", 0), 0u) << err;
    EXPECT_NE(err.find("Trouve un poly de taille 9\n"), std::string::npos) << err;
  }
  {
    // The dense-row variants over their own layouts, and the shift form of the copy rows.
    fglm::start_call(&prime, a.d, a.sparse.data(), a.nosp.data(), a.cfs, nullptr);
    std::vector<std::uint32_t> x(a.d), y1(a.d), y2(a.d), y3(a.d), packed;
    std::mt19937_64 rng(52);
    for (auto& e : x)
      e = draw(rng, p);
    // The full matrix row by row, 64 entries here, which dense_matrix_I32 receives as an argument;
    // dense_matrix is given no matrix and works on what start_call set.
    for (const auto& row : m)
      packed.insert(packed.end(), row.begin(), row.end());
    fglm::apply2(y1.data(), x.data(), a.d);
    fglm::dense_matrix_I32(y2.data(), x.data(), a.d, a.nosp.data(), packed.data());
    fglm::dense_matrix(y3.data(), x.data(), a.d);
    EXPECT_EQ(y1, y2);
    EXPECT_EQ(y1, y3);
    const Poly f = poly_from_roots({3, 4, 5, 6}, p);
    FglmArrays comp(companion(f, p), 1, /*all_dense=*/false);
    // Switches the kernels from the 8x8 to the 4x4 matrix, without which apply2 below would still
    // multiply by the old one.
    fglm::start_call(&prime, comp.d, comp.sparse.data(), comp.nosp.data(), comp.cfs, nullptr);
    // In this companion matrix rows 0, 1 and 2 each hold a single 1 just right of the diagonal,
    // and row 3 is dense. The fixed shift lets one number describe a copy row, where the sparse
    // array uses a pair.
    const int shifts[] = {0, 1, 2, -1};
    std::vector<std::uint32_t> z1(4), z2(4);
    fglm::apply2(z1.data(), x.data(), 4);
    fglm::apply(z2.data(), x.data(), 4, shifts);
    EXPECT_EQ(z1, z2);
  }
  EXPECT_EQ(w_minpoly(), 0);
}

} // namespace
} // namespace qov::test
