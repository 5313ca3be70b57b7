// The numerator recursion, the reduced numerator, dimension and degree, and the three forms the
// series is handed out in (array, printed text, message), in both builds.
#include "algorithms/hilbert_series.h"
#include "tests/algorithms/hilbert_test_util.h"
#include "tests/support/memory_stream.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace qov::test {
namespace {

// Feeds small monomial staircases to the Hilbert-series code of both builds and compares the
// results with values worked out by hand. run() turns exponent vectors into a cell chain, starts
// the computation, copies both polynomials and the split counters into a Series and returns the
// polynomials to their pool, so test bodies compare plain maps. The tests of the array, text and
// message forms skip the computation and build their polynomials with poly(). The death tests
// expect exit code 3 and a message on stderr. The number of variables has to be set before a
// staircase is built.
struct Series {
  bool n_null = true;
  bool r_null = true;
  Terms N, R;
  // Start values that no test expects, so a result the computation fails to set shows up as -7.
  std::int32_t dim = -7, deg = -7;
  std::int32_t pourf_h = -1, pourf_v = -1, count = -1;
};

template <class B> class HilbertSeriesTest : public HilbertTest<B> {
protected:
  using H = HilbertBuild<B>;
  /// Computes the series of the staircase built from ms, in that order, and gives N and R back.
  Series run(const std::vector<Monomial>& ms) {
    Series s;
    typename H::univarpoly* R = nullptr;
    // The chain passed in is not freed here. RepeatedComputationsDoNotGrowThePools relies on the
    // computation handing those cells back itself.
    auto* N = qov::hilbert::start_on_staircase<B>(this->stairs(ms), R, s.dim, s.deg);
    // Null is recorded apart from the terms, because terms() gives the same empty map for a null
    // pointer and for a head without terms.
    s.n_null = N == nullptr;
    s.r_null = R == nullptr;
    s.N = this->terms(N);
    s.R = this->terms(R);
    // These are globals of the build, so they are copied before another computation can change
    // them.
    s.pourf_h = H::pourf_h();
    s.pourf_v = H::pourf_v();
    s.count = H::count();
    // N and R can be the same pointer, as when both are null for the unit ideal; a shared chain
    // must not go back to the pool twice.
    if (R != N)
      H::kill_all_hilb(R);
    H::kill_all_hilb(N);
    return s;
  }
};
TYPED_TEST_SUITE(HilbertSeriesTest, HilbertBuilds, HilbertBuildName);
// GoogleTest runs suites whose names end in DeathTest before the others.
template <class B> class HilbertSeriesDeathTest : public HilbertSeriesTest<B> {};
TYPED_TEST_SUITE(HilbertSeriesDeathTest, HilbertBuilds, HilbertBuildName);

TYPED_TEST(HilbertSeriesTest, EdgeCases) {
  struct Case {
    const char* what;
    std::uint32_t n;
    std::vector<Monomial> s;
    // Exponent to coefficient: {2, -3} stands for -3*T^2. R is N divided by (1 - T)^(n - dim), and
    // deg is the sum of R's coefficients.
    Terms N, R;
    std::int32_t dim, deg;
    std::int32_t pourf_h, pourf_v, count; // -1: not checked
  };
  // The chain case by hand: adding x1 gives (1 - T)(1 - T^2), the quotient by x1 gives T(1 - T)^2,
  // and their sum is 1 - 3T^2 + 2T^3. Dividing by (1 - T)^2 leaves 1 + 2T, so dim is 3 - 2 = 1 and
  // deg is 1 + 2 = 3. In the vertical split x0x1 and x2x3 share no variable, so the numerators
  // multiply to (1 - T^2)^2.
  const Case cases[] = {
      {"x0, x1, x2",
       3,
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       {{0, 1}, {1, -3}, {2, 3}, {3, -1}},
       {{0, 1}},
       0,
       1,
       0,
       0,
       3},
      {"x0^3, x1^4",
       2,
       {{3, 0}, {0, 4}},
       {{0, 1}, {3, -1}, {4, -1}, {7, 1}},
       {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 2}, {5, 1}},
       0,
       12,
       0,
       0,
       2},
      {"x0 x1", 2, {{1, 1}}, {{0, 1}, {2, -1}}, {{0, 1}, {1, 1}}, 1, 2, 0, 0, 1},
      {"the chain x0x1, x0x2, x1x2: pivot x1",
       3,
       {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}},
       {{0, 1}, {2, -3}, {3, 2}},
       {{0, 1}, {1, 2}},
       1,
       3,
       1,
       0,
       2},
      {"the squared chain: pivot x1^2",
       3,
       {{2, 2, 0}, {2, 0, 2}, {0, 2, 2}},
       {{0, 1}, {4, -3}, {6, 2}},
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 2}},
       1,
       12,
       -1,
       -1,
       2},
      {"x0x1, x2x3: one vertical split",
       4,
       {{1, 1, 0, 0}, {0, 0, 1, 1}},
       {{0, 1}, {2, -2}, {4, 1}},
       {{0, 1}, {1, 2}, {2, 1}},
       2,
       4,
       0,
       1,
       2},
      {"single monomial closed with pure powers",
       3,
       {{2, 0, 0}, {1, 1, 1}, {0, 3, 0}},
       // (1 - T^2)(1 - T^3) - T^3 (1 - T)(1 - T^2)
       {{0, 1}, {2, -1}, {3, -2}, {4, 1}, {5, 2}, {6, -1}},
       {{0, 1}, {1, 2}, {2, 2}, {4, -1}},
       1,
       4,
       0,
       0,
       2},
      {"a pure power of an uncounted variable splits off first",
       4,
       {{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 4}},
       // (1 - 2T^2 + T^3)(1 - T^4)
       {{0, 1}, {2, -2}, {3, 1}, {4, -1}, {6, 2}, {7, -1}},
       {{0, 1}, {1, 2}, {2, 1}, {3, 1}, {5, -1}},
       2,
       4,
       1,
       1,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before run(), since it also sets up the pools from which the staircase cells are
    // taken.
    this->use_vars(c.n);
    const Series s = this->run(c.s);
    EXPECT_EQ(s.N, c.N);
    EXPECT_EQ(s.R, c.R);
    EXPECT_EQ(s.dim, c.dim);
    EXPECT_EQ(s.deg, c.deg);
    if (c.pourf_h >= 0) {
      EXPECT_EQ(s.pourf_h, c.pourf_h);
    }
    if (c.pourf_v >= 0) {
      EXPECT_EQ(s.pourf_v, c.pourf_v);
    }
    if (c.count >= 0) {
      EXPECT_EQ(s.count, c.count);
    }
  }
}

TYPED_TEST(HilbertSeriesTest, UnitIdealAndEmptyStaircase) {
  // The all-zero exponent vector is the monomial 1. It must give the same null result whether it
  // comes first or last, and so must a staircase with no monomials.
  for (const auto& ms : {std::vector<Monomial>{}, std::vector<Monomial>{{0, 0, 0}, {1, 0, 0}},
                         std::vector<Monomial>{{1, 0, 0}, {0, 0, 0}}}) {
    SCOPED_TRACE(::testing::PrintToString(ms));
    const Series s = this->run(ms);
    EXPECT_TRUE(s.n_null);
    EXPECT_TRUE(s.r_null);
    EXPECT_EQ(s.dim, 0);
    EXPECT_EQ(s.deg, 0);
  }
}

TYPED_TEST(HilbertSeriesTest, NonMinimalStaircaseIsMinimisedFirst) {
  this->use_vars(3);
  const Series minimal = this->run({{1, 1, 0}, {1, 0, 1}, {0, 1, 1}});
  // Multiples and repeats of the same generators, in an awkward order.
  const Series other =
      this->run({{2, 1, 1}, {1, 1, 0}, {1, 0, 1}, {1, 1, 0}, {3, 3, 3}, {0, 1, 1}, {1, 0, 2}});
  // {2,1,1} and {3,3,3} are multiples of x0x1, {1,0,2} is a multiple of x0x2, and {1,1,0} occurs
  // twice; none of them may change the numerator.
  EXPECT_EQ(other.N, minimal.N);
  EXPECT_EQ(other.R, minimal.R);
  EXPECT_EQ(other.dim, 1);
  EXPECT_EQ(other.deg, 3);
}

TYPED_TEST(HilbertSeriesTest, NumeratorOfDegreeAbove255) {
  this->use_vars(3);
  // An exponent of 100 fits the 8-bit lanes of the Modp build, but the numerator's degree of 300
  // does not fit in 8 bits, so degrees need a wider type than exponents.
  const Series s = this->run({{100, 0, 0}, {0, 100, 0}, {0, 0, 100}});
  EXPECT_EQ(s.N, (Terms{{0, 1}, {100, -3}, {200, 3}, {300, -1}}));
  EXPECT_EQ(s.dim, 0);
  EXPECT_EQ(s.deg, 1000000);
  // R is (1 + ... + T^99)^3, with exponents 0 to 297 all present. The check is an ASSERT because
  // rbegin() and at(99) below need a filled map.
  ASSERT_EQ(s.R.size(), 298u);
  EXPECT_EQ(s.R.rbegin()->first, 297u);
  // The number of ways to write 99 as an ordered sum of three non-negative integers is 101 * 100 /
  // 2 = 5050.
  EXPECT_EQ(s.R.at(99), 5050) << "coefficient of T^99 in (1 + ... + T^99)^3";
}

TYPED_TEST(HilbertSeriesTest, RepeatedComputationsDoNotGrowThePools) {
  using H = typename TestFixture::H;
  this->use_vars(4);
  const std::vector<Monomial> ms = {{1, 1, 0, 0}, {1, 0, 1, 0}, {0, 1, 1, 1},
                                    {0, 0, 2, 0}, {3, 0, 0, 0}, {0, 2, 0, 1}};
  (void)this->run(ms);
  // The readings start after one full run, which lets the pools reach the size this staircase
  // needs. From then on, fifty more runs must leave all four numbers as they were.
  const auto& st = qov::hilbert::state<TypeParam>;
  const std::int32_t stairs_blocks = st.staircase.stat_wz;
  const std::int32_t hilb_blocks = st.hilb.stat_wz;
  const std::int32_t stairs_free = H::size_stairs(H::alloc_stairs());
  const std::int32_t hilb_free = H::size_hilb(H::alloc_hilb());
  for (int k = 0; k < 50; ++k)
    (void)this->run(ms);
  EXPECT_EQ(st.staircase.stat_wz, stairs_blocks);
  EXPECT_EQ(st.hilb.stat_wz, hilb_blocks);
  EXPECT_EQ(H::size_stairs(H::alloc_stairs()), stairs_free) << "every cell came back";
  EXPECT_EQ(H::size_hilb(H::alloc_hilb()), hilb_free);
}

TYPED_TEST(HilbertSeriesTest, TimingAndSplitLinesOnStandardOutput) {
  using H = typename TestFixture::H;
  // TearDown puts the verbosity back, but want_quiet is not covered by the fixture and is restored
  // at the end of this test.
  H::verboselevel() = 1;
  const int quiet = want_quiet;
  want_quiet = 0;
  ::testing::internal::CaptureStdout();
  (void)this->run({{1, 1, 0}, {1, 0, 1}, {0, 1, 1}});
  std::string out = ::testing::internal::GetCapturedStdout();
  // The timings vary, so they are matched by pattern with two decimals. The split counts are
  // fixed: this is the chain from EdgeCases, with one horizontal and no vertical split.
  EXPECT_THAT(out,
              ::testing::MatchesRegex("\nComputation of the numerator took [0-9]+\\.[0-9][0-9] "
                                      "seconds\n\nDivision of the numerator took "
                                      "[0-9]+\\.[0-9][0-9] seconds\n\n1 horizontal splits "
                                      "of staircase were done\n\n0 vertical splits of "
                                      "staircase were done\n"));
  // The verbosity is still 1 here, so the empty output shows that want_quiet overrides it.
  want_quiet = 1;
  ::testing::internal::CaptureStdout();
  (void)this->run({{1, 1, 0}});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  want_quiet = quiet;
}

TYPED_TEST(HilbertSeriesTest, CoerceIntoAnArray) {
  using H = typename TestFixture::H;
  auto* R = this->poly({{0, 1}, {2, -3}, {3, 2}});
  // The nines mark entries that coerce has not written.
  std::int32_t a[5] = {9, 9, 9, 9, 9};
  ::testing::internal::CaptureStderr();
  // Degree 3 needs four entries, so a size of 3 is refused before anything is stored.
  EXPECT_EQ(H::coerce(a, 3, R), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Array too small in coerce_Hilbert\n");
  EXPECT_EQ(a[0], 9) << "untouched";
  // The return value is the degree, not the number of entries. The missing T^1 term is written as
  // 0, and a[4], past the stated size, keeps its 9.
  EXPECT_EQ(H::coerce(a, 4, R), 3);
  EXPECT_EQ(std::vector<std::int32_t>(a, a + 5), (std::vector<std::int32_t>{1, 0, -3, 2, 9}));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(H::coerce(a, 4, nullptr), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no message for no polynomial";
  H::kill_all_hilb(R);
}

TYPED_TEST(HilbertSeriesTest, PrintedForms) {
  using H = typename TestFixture::H;
  struct Case {
    Terms t;
    const char* text;
  };
  // A coefficient of 1 or -1 is dropped in front of T but kept for the constant term, and T^1
  // prints as T. A stored zero term is still printed, as in 0+4*T-5*T^2.
  const Case cases[] = {
      {{{0, 1}, {2, -3}, {3, 2}}, "1-3*T^2+2*T^3"},
      {{{1, 1}}, "T"},
      {{{1, -1}}, "-T"},
      {{{1, 5}}, "5*T"},
      {{{2, 1}}, "T^2"},
      {{{2, -1}}, "-T^2"},
      {{{2, -4}}, "-4*T^2"},
      {{{0, -2}, {1, 1}, {2, -1}, {3, 2}, {4, -3}}, "-2+T-T^2+2*T^3-3*T^4"},
      {{{0, 1}, {1, -1}, {2, 1}, {7, 12}}, "1-T+T^2+12*T^7"},
      {{{0, 0}, {1, 4}, {2, -5}}, "0+4*T-5*T^2"},
      {{{0, 1}, {300, -1}}, "1-T^300"},
      {{}, "\n0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto* P = this->poly(c.t);
    RedirectStream log(log_output);
    H::affiche(P);
    EXPECT_EQ(log.text(), c.text);
    H::kill_all_hilb(P);
  }
  RedirectStream log(log_output);
  // A null pointer prints the same text as a head without terms.
  H::affiche(nullptr);
  EXPECT_EQ(log.text(), "\n0\n");
}

std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes each word with its high byte first, so 300 becomes the bytes 0, 0, 1, 44, whatever the
// byte order of the host.
std::vector<unsigned char> words(std::initializer_list<std::uint32_t> ws) {
  std::vector<unsigned char> out;
  for (std::uint32_t w : ws)
    for (int s = 24; s >= 0; s -= 8)
      out.push_back(static_cast<unsigned char>(w >> s));
  return out;
}

class TempFile {
public:
  TempFile() {
    // A writable array is needed because mkstemp replaces the X characters in place.
    char name[] = "/tmp/qov-hilbert-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
      std::abort();
    // Only the name is kept; the tests open the file again by path.
    close(fd);
    path_ = name;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  [[nodiscard]] const char* c_str() const { return path_.c_str(); }

private:
  std::string path_;
};

TYPED_TEST(HilbertSeriesTest, MessageWordsAndReadingBack) {
  using H = typename TestFixture::H;
  // H::in needs the number of variables, because it multiplies by (1 - T)^(n - dim).
  this->use_vars(3);
  auto* R = this->poly({{0, 1}, {1, 2}, {300, -5}});
  TempFile file;
  {
    WBUS bus(file.c_str());
    H::out(bus, R, 1, 3);
    H::out(bus, nullptr, 0, 0);
    auto* empty = this->poly({});
    H::out(bus, empty, 2, 7);
    H::kill_all_hilb(empty);
    // The bus is closed down before the file is read back below.
    bus.kill();
  }
  // In these messages dimension, degree and coefficients follow a 16. An exponent follows 51, or
  // 52 when its term is the last, and an 8 takes the place of the terms when there are none. The
  // coefficient -5 travels as 0xFFFFFFFB, its 32-bit two's complement form.
  EXPECT_EQ(file_bytes(file.c_str()),
            words({16, 1, 16, 3, 51, 0, 16, 1, 51, 1, 16, 2, 52, 300, 16, 0xFFFFFFFB, //
                   16, 0, 16, 0, 8,                                                   //
                   16, 2, 16, 7, 8}));
  RBUS in(file.c_str());
  // Reading gives back the unreduced numerator, not R: (1 + 2T)(1 - T)^2 is 1 - 3T^2 + 2T^3, and
  // -5T^300 spreads to -5, 10, -5.
  auto* N = H::in(in);
  // R (1 - T)^(3 - 1)
  EXPECT_EQ(this->terms(N), (Terms{{0, 1}, {2, -3}, {3, 2}, {300, -5}, {301, 10}, {302, -5}}));
  // Null and empty polynomials both come back as null, even though the second message carried
  // dimension 2 and degree 7.
  EXPECT_EQ(H::in(in), nullptr);
  EXPECT_EQ(H::in(in), nullptr);
  in.kill();
  H::kill_all_hilb(N);
  H::kill_all_hilb(R);
}

TYPED_TEST(HilbertSeriesDeathTest, BadMessagesAreFatal) {
  using H = typename TestFixture::H;
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* message;
  };
  // With three variables the dimension must lie in 0 to 3. Exponents must strictly increase, so a
  // repeated 2 is refused as well.
  const Case cases[] = {
      {"dimension above n", words({16, 4, 16, 1, 52, 0, 16, 1}), "dimension 4 out of range"},
      {"negative dimension", words({16, 0xFFFFFFFF, 16, 1, 52, 0, 16, 1}),
       "dimension -1 out of range"},
      {"other word", words({16, 1, 16, 1, 51, 0, 16, 1, 9}), "unexpected message word 9"},
      {"exponents out of order", words({16, 1, 16, 1, 51, 2, 16, 1, 52, 2, 16, 1}),
       "exponent 2 out of order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile file;
    {
      // The inner scope closes the stream, so the bytes are in the file before the child process
      // opens it.
      std::ofstream out(file.c_str(), std::ios::binary);
      out.write(reinterpret_cast<const char*>(c.bytes.data()),
                static_cast<std::streamsize>(c.bytes.size()));
    }
    // The statement runs in a child process, so the redirected log and the changed variable count
    // do not reach the other tests.
    EXPECT_EXIT(
        {
          log_to_stderr();
          H::set_vars(3);
          RBUS in(file.c_str());
          (void)H::in(in);
        },
        ::testing::ExitedWithCode(3), c.message);
  }
}

TYPED_TEST(HilbertSeriesDeathTest, ValuesOutside32BitsAreFatal) {
  using H = typename TestFixture::H;
  // 2^33 fits the 64-bit coefficient in memory but neither 32-bit output form.
  auto* R = this->poly({{0, 1}, {1, std::int64_t{1} << 33}});
  // Four entries are more than degree 1 needs, so the size check cannot be what stops the call.
  std::int32_t a[4] = {};
  EXPECT_EXIT(
      {
        log_to_stderr();
        (void)H::coerce(a, 4, R);
      },
      ::testing::ExitedWithCode(3), "Hilbert series: a coefficient does not fit in 32 bits\n");
  TempFile file;
  EXPECT_EXIT(
      {
        log_to_stderr();
        WBUS bus(file.c_str());
        H::out(bus, R, 0, 0);
      },
      ::testing::ExitedWithCode(3), "Hilbert series: a coefficient does not fit in 32 bits\n");
  H::kill_all_hilb(R);
}

/// The series of x0^2000, x1^2000, x2^2000 in the integer build: degree 2000^3 = 8e9.
void compute_cube_of_2000() {
  using B = qov::hilbert::IntHilbert;
  using H = HilbertBuild<B>;
  H::verboselevel() = 0;
  // The caller is a plain TEST without a fixture, so no SetUp has set the variables.
  H::set_vars(3);
  // 2000 fits the 16-bit lanes of this build but exceeds the Modp limit of 127, so there is no
  // typed version of this test.
  const std::vector<Monomial> ms = {{2000, 0, 0}, {0, 2000, 0}, {0, 0, 2000}};
  typename H::univarpoly* R = nullptr;
  std::int32_t dim = 0;
  std::int32_t deg = 0;
  (void)qov::hilbert::start_on_staircase<B>(HilbertTest<B>::stairs(ms), R, dim, deg);
}

// The coefficients of R stay below 2000^2 = 4,000,000. It is their sum, 8,000,000,000, that passes
// the 32-bit limit of 2,147,483,647.
TEST(HilbertIntDeathTest, DegreeOutside32BitsIsFatal) {
  EXPECT_EXIT(
      {
        log_to_stderr();
        compute_cube_of_2000();
      },
      ::testing::ExitedWithCode(3), "Hilbert series: a coefficient does not fit in 32 bits\n");
}

} // namespace
} // namespace qov::test
