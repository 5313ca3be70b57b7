// The public interface of both builds through its exported names: set-up checks and their
// order, staging an input and reading it back, the term sorts with merged equal monomials,
// input checks, the exporters' answers, the staging array across memory resets, and the small
// operations.
#include <gmp.h>

#include "call_qov.h"

#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/host/staging.h"
#include "olvex/harness.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using qov::IntBuild;
using qov::ModpBuild;
using Words = std::vector<std::int32_t>;

/// One term as the tests give and read it: exponents of the caller's variables and a small
/// integer coefficient (the prime-field build reads it back modulo its prime).
struct Term {
  // One entry per caller's variable, without the homogenising one. The vector's length is passed
  // on as the exponent count, so a term of the wrong length reaches the engine's own check.
  Words exponents;
  long coefficient;
  // Comparing whole terms lets EXPECT_EQ compare two Terms lists directly, so the order of the
  // terms is tested along with their contents.
  bool operator==(const Term&) const = default;
};
using Terms = std::vector<Term>;

// The modulus given to the prime-field build at set-up and used again by as_read. It is below 2^16
// and so fits the two-byte coefficients declared for that build.
constexpr std::uint32_t kPrime = 65521;

// Gives both builds one set of names, so that a typed test is written once. The primary template
// has no definition: a build without a specialization fails to compile.
template <class B> struct Api;

template <> struct Api<IntBuild> {
  // The two widths are the ones init_urgent has to accept, and InitUrgentChecksInOrder starts from
  // them. The largest exponent is 2^15 - 1, although the lane that holds it has 16 bits.
  static constexpr std::uint32_t kCoefficientBytes = 4, kExponentBytes = 2, kMaxExponent = 32767;
  static int init_urgent(std::uint32_t c, std::uint32_t e, const char* o, std::uint32_t m) {
    return Qov_int_init_urgent(c, e, o, m, 0);
  }
  // Runs the whole set-up from empty memory: widths, ordering and basis limit first, then init,
  // coefficients and variables. The engine keeps the pointers in names, so the strings must
  // outlive the session.
  static void open(char* const* names, std::uint32_t b1, std::uint32_t b2) {
    Qov_int_reset_memory();
    Qov_int_init_urgent(4, 2, "DRLDRL", 100000, 0);
    Qov_int_init(1, 0, 0, nullptr);
    Qov_int_reset_coeffs(1);
    Qov_int_reset_expos(b1, b2, names);
  }
  static Dpol creat(std::uint32_t n) { return Qov_int_creat_poly(n); }
  static void set_expos(Dpol f, std::uint32_t i, const Words& e) {
    Qov_int_set_expos2(f, i, e.data(), static_cast<std::uint32_t>(e.size()));
  }
  // Writes c in the transfer format: a sign word, then the magnitude in 32-bit words, lowest
  // first. For c = -3 the words are -1, 3, 0. The magnitude is narrowed to one signed word, so c
  // must lie within 2^31 - 1 of zero.
  static void set_coeff(Dpol f, std::uint32_t i, long c) {
    const Words words = {c < 0 ? -1 : 1, static_cast<std::int32_t>(c < 0 ? -c : c), 0};
    Qov_int_set_coeff_raw(f, i, words.data(), 3);
  }
  static void sort(Dpol f) { Qov_int_full_sort_poly2(f); }
  static void sort_in_order(Dpol f) { Qov_int_sort_poly(f); }
  static int groebner(Dpol* in, std::uint32_t n, Dpol* out) {
    sQOV_Comp_Desc options{QOV_COMPUTE_GBASIS, 0, 0, 0, 0, 0, 0};
    double time = 0;
    return Qov_int_groebner(in, n, out, 1, 0, &time, 0, -1, 0, &options);
  }
  static std::uint32_t nb_terms(Dpol f) { return Qov_int_nb_terms(f); }
  static int export_terms(std::uint32_t nvars, std::uint32_t nterms, std::int32_t* e,
                          std::int32_t* c, Dpol f) {
    // Coefficients of one word: the exporter's width is 3 for them.
    std::vector<std::int32_t> zone(3 * nterms + 1);
    std::uint32_t width = 0;
    // The zone has one word more than the 3 * nterms needed, because the exporter refuses a zone
    // of exactly that length with -2.
    const int r = Qov_int_export_poly_INT(nvars, nterms, e, zone.data(), zone.data() + zone.size(),
                                          f, &width);
    // Each coefficient occupies width words, sign first, so sign times lowest magnitude word
    // restores a small value: -1, 3, 0 gives -3. Higher words are ignored, and c stays untouched
    // when the export fails.
    for (std::uint32_t j = 0; r == 1 && j < nterms; ++j)
      c[j] = zone[j * width] * zone[j * width + 1];
    return r;
  }
  static int reset_memory() { return Qov_int_reset_memory(); }
  static std::uint32_t lane(Dpol f, std::uint32_t i, std::uint32_t k) {
    // The element type has to match the build's lane of two bytes, since the getter writes lanes
    // and not 32-bit words. The buffer has room for 16 of them, so k must be below 16.
    std::uint16_t out[16] = {};
    Qov_int_get_expos(f, i, out);
    return out[k];
  }
};

template <> struct Api<ModpBuild> {
  // The same constants for one-byte lanes: the largest exponent is 2^7 - 1, so tests that derive
  // their inputs from it reach the bound in both builds.
  static constexpr std::uint32_t kCoefficientBytes = 2, kExponentBytes = 1, kMaxExponent = 127;
  static int init_urgent(std::uint32_t c, std::uint32_t e, const char* o, std::uint32_t m) {
    return Qov_init_urgent(c, e, o, m, 0);
  }
  static void open(char* const* names, std::uint32_t b1, std::uint32_t b2) {
    Qov_reset_memory();
    Qov_init_urgent(2, 1, "DRLDRL", 100000, 0);
    Qov_init(1, 0, 0, nullptr);
    // This build takes its modulus from the caller, as an array with one prime for the count of 1;
    // the integer build's reset_coeffs is given just the count.
    const std::uint32_t prime[] = {kPrime};
    Qov_reset_coeffs(1, prime);
    Qov_reset_expos(b1, b2, names);
  }
  static Dpol creat(std::uint32_t n) { return Qov_creat_poly(n); }
  static void set_expos(Dpol f, std::uint32_t i, const Words& e) {
    Qov_set_expos2(f, i, e.data(), static_cast<std::uint32_t>(e.size()));
  }
  // A negative c is accepted and comes back as its residue, so -1 is read as 65520. Expected
  // values therefore go through as_read.
  static void set_coeff(Dpol f, std::uint32_t i, long c) {
    Qov_set_coeff_I32(f, i, static_cast<std::int32_t>(c));
  }
  static void sort(Dpol f) { Qov_full_sort_poly2(f); }
  static void sort_in_order(Dpol f) { Qov_sort_poly(f); }
  static int groebner(Dpol* in, std::uint32_t n, Dpol* out) {
    sQOV_Comp_Desc options{QOV_COMPUTE_GBASIS, 0, 0, 0, 0, 0, 0};
    double time = 0;
    return Qov_groebner(in, n, out, 0, 0, &time, 0, 0, 0, &options);
  }
  static std::uint32_t nb_terms(Dpol f) { return Qov_nb_terms(f); }
  static int export_terms(std::uint32_t nvars, std::uint32_t nterms, std::int32_t* e,
                          std::int32_t* c, Dpol f) {
    return Qov_export_poly(nvars, nterms, e, c, f);
  }
  static int reset_memory() { return Qov_reset_memory(); }
  static std::uint32_t lane(Dpol f, std::uint32_t i, std::uint32_t k) {
    std::uint8_t out[16] = {};
    Qov_get_expos(f, i, out);
    return out[k];
  }
};

/// Coefficient c as the build reads it back.
template <class B> long as_read(long c) {
  // In C++ the remainder takes the sign of the dividend, so the prime is added before the second
  // reduction: -1 gives -1, then 65520, and 5 gives 65526, then 5.
  if constexpr (B::kInteger)
    return c;
  else
    return ((c % static_cast<long>(kPrime)) + kPrime) % kPrime;
}

// Writable arrays, because the interface takes char* and not const char*. They have static
// storage, which the engine's kept pointers rely on.
char x1[] = "x1", x2[] = "x2", x3[] = "x3";
char* kNames[] = {x1, x2, x3};

// Opens a fresh two-variable session for each test and runs engine calls that may raise through
// call_direct, which turns a raised error into a result the test can inspect.
template <class B> class Interface : public testing::Test {
protected:
  using A = Api<B>;
  void SetUp() override { open(2); }
  // The engine's state and the verbosity are globals that outlive the fixture, so both are put
  // back here; otherwise one test's settings would reach the next.
  void TearDown() override {
    qov::reset_all_memory();
    Qov_verb_info = 0;
  }
  // Puts b1 variables in the first block and the rest in the second, so b1 must not exceed nvars.
  // A test may call it again to change the number of variables. If set-up fails, the assertion
  // leaves just this method and nvars_ keeps its old value.
  void open(std::uint32_t nvars, std::uint32_t b1 = 0) {
    auto r = olvex::call_direct([&] { A::open(kNames, b1, nvars - b1); });
    ASSERT_TRUE(r.returned()) << r.error;
    nvars_ = nvars;
  }
  /// Builds, sorts (full_sort_poly2 or sort_poly) and answers an input polynomial.
  Dpol stage(const Terms& terms, bool keep_order = false) {
    // Stays null if creation itself raises. The check below is a non-fatal EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    Dpol f = nullptr;
    auto r = olvex::call_direct([&] {
      f = A::creat(static_cast<std::uint32_t>(terms.size()));
      for (std::uint32_t i = 0; i < terms.size(); ++i) {
        A::set_expos(f, i, terms[i].exponents);
        A::set_coeff(f, i, terms[i].coefficient);
      }
      // The sort has to come after every term has its monomial, and it may run once per
      // polynomial, so exactly one of the two is called.
      keep_order ? A::sort_in_order(f) : A::sort(f);
    });
    EXPECT_TRUE(r.returned()) << r.error;
    return f;
  }
  Terms read(Dpol f) {
    const std::uint32_t n = A::nb_terms(f);
    // The extra element keeps both buffers non-empty for the zero polynomial, where n is 0. The
    // product is formed in size_t so that it cannot wrap at 32 bits.
    Words e(std::size_t{n} * nvars_ + 1), c(n + 1);
    EXPECT_EQ(A::export_terms(nvars_, n, e.data(), c.data(), f), 1);
    Terms out;
    // Cuts the flat exponent array into rows of nvars_ entries: with two variables, term 1 takes
    // entries 2 and 3.
    for (std::uint32_t j = 0; j < n; ++j)
      out.push_back({Words(e.begin() + j * nvars_, e.begin() + (j + 1) * nvars_), c[j]});
    return out;
  }
  // Returns the error text for an exact comparison. The call is expected to raise, so one that
  // returns normally fails here as well as in the caller's comparison.
  std::string raised(auto&& f) {
    auto r = olvex::call_direct(f);
    EXPECT_TRUE(r.raised);
    return r.error;
  }
  // The row length used by read; it has to agree with the variables of the session now open, which
  // is why open sets it.
  std::uint32_t nvars_ = 0;
};
using Builds = testing::Types<IntBuild, ModpBuild>;
TYPED_TEST_SUITE(Interface, Builds);

TYPED_TEST(Interface, StagedPolynomialIsHomogenisedSortedAndExportedBack) {
  using A = Api<TypeParam>;
  // 1 + x2 + x1^2, given in increasing order.
  Dpol f = this->stage({{{0, 0}, 1}, {{0, 1}, 1}, {{2, 0}, 1}});
  ASSERT_EQ(A::nb_terms(f), 3u);
  EXPECT_EQ(this->read(f), (Terms{{{2, 0}, 1}, {{0, 1}, 1}, {{0, 0}, 1}}));
  // x1^2 + x2*h + h^2: the slot after the last variable holds h.
  const std::uint32_t h[] = {0, 1, 2};
  // The slot with index 2 follows x1 and x2. Each term is filled up to the polynomial's degree 2,
  // so x1^2 gets 0, x2 gets 2 - 1 = 1 and the constant gets 2.
  for (std::uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(qov::extraire_Expos<TypeParam>(
                  reinterpret_cast<qov::Dpol<TypeParam>*>(f)->monomials[i]->words(), 2),
              h[i])
        << i;
  EXPECT_EQ(A::lane(f, 0, 0), 2u);
  EXPECT_EQ(A::lane(f, 1, 1), 1u);
}

TYPED_TEST(Interface, EqualMonomialsAreMergedAndZeroSumsDropped) {
  using B = TypeParam;
  struct Case {
    const char* name;
    Terms in;
    Terms out;
  };
  // Coefficients are given as plain integers and reduced for the build in the loop. The last two
  // cases differ in how they become empty: by cancellation, and by having no terms at all.
  const Case cases[] = {
      {"duplicate summed", {{{1, 0}, 2}, {{0, 1}, 5}, {{1, 0}, 3}}, {{{1, 0}, 5}, {{0, 1}, 5}}},
      {"cancelling pair dropped, degree of the rest",
       {{{3, 0}, 4}, {{0, 1}, 1}, {{3, 0}, -4}},
       {{{0, 1}, 1}}},
      {"three equal", {{{0, 2}, 1}, {{0, 2}, 1}, {{0, 2}, 1}}, {{{0, 2}, 3}}},
      {"zero coefficient dropped", {{{1, 1}, 0}, {{0, 0}, 7}}, {{{0, 0}, 7}}},
      {"all cancelled: the zero polynomial", {{{1, 0}, 1}, {{1, 0}, -1}}, {}},
      {"no terms: the zero polynomial", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dpol f = this->stage(c.in);
    Terms expected = c.out;
    for (Term& t : expected)
      t.coefficient = as_read<B>(t.coefficient);
    EXPECT_EQ(this->read(f), expected);
  }
  // A cancelled leading term leaves a polynomial homogeneous in its own degree: x2 gets no h.
  Dpol g = this->stage({{{3, 0}, 4}, {{0, 1}, 1}, {{3, 0}, -4}});
  // The degree must be taken after merging. Had the cancelled x1^3 still counted, x2 would be
  // filled up to degree 3 and this slot would hold 2 instead of 0.
  EXPECT_EQ(qov::extraire_Expos<B>(reinterpret_cast<qov::Dpol<B>*>(g)->monomials[0]->words(), 2),
            0u);
}

TYPED_TEST(Interface, SortPolyKeepsTheGivenOrderAndMergesNeighbours) {
  using B = TypeParam;
  // The two x2 terms stand next to each other, so merging needs no reordering: 2 + 3 = 5, and four
  // terms become three in the order given.
  Dpol f = this->stage({{{2, 0}, 1}, {{0, 1}, 2}, {{0, 1}, 3}, {{0, 0}, 1}}, true);
  EXPECT_EQ(this->read(f), (Terms{{{2, 0}, 1}, {{0, 1}, as_read<B>(5)}, {{0, 0}, 1}}));
}

TYPED_TEST(Interface, IncreasingInputComesOutLeadingTermFirst) {
  // Replaces the two-variable session from SetUp and updates nvars_, without which read would cut
  // the exponents into rows of the wrong length.
  this->open(3);
  Terms in;
  // Every monomial of degree at most 2 in three variables, smallest first.
  const Words monomials[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 2},
                             {0, 1, 1}, {1, 0, 1}, {0, 2, 0}, {1, 1, 0}, {2, 0, 0}};
  for (const Words& m : monomials)
    in.push_back({m, 1});
  Terms out = this->read(this->stage(in));
  // The input list ascends in the engine's order: by degree, and at equal degree from x3 up to x1,
  // with x2^2 above x1*x3. Its exact reverse is thus the sorted result, led by x1^2.
  Terms expected(in.rbegin(), in.rend());
  EXPECT_EQ(out, expected);
}

TYPED_TEST(Interface, ExponentBoundIsInclusiveAndTheMessageNamesIt) {
  using A = Api<TypeParam>;
  const auto big = static_cast<std::int32_t>(A::kMaxExponent);
  // The other exponent is 0, so the total degree equals the bound too and this input passes both
  // the exponent check and the degree check.
  Dpol f = this->stage({{{big, 0}, 1}});
  EXPECT_EQ(this->read(f), (Terms{{{big, 0}, 1}}));
  const std::string text = this->raised([&] {
    Dpol g = A::creat(1);
    A::set_expos(g, 0, {big + 1, 0});
  });
  // The number printed is the largest accepted exponent itself, 32767 or 127. Unlike the texts in
  // BadInputsAreFatalErrors, this one has no trailing newline.
  EXPECT_EQ(text, "Qov interface error: power products should be < " + std::to_string(big));
}

TYPED_TEST(Interface, BadInputsAreFatalErrors) {
  using A = Api<TypeParam>;
  const auto limit = std::to_string(A::kMaxExponent);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string text;
  };
  // The texts are compared whole, so their wording and final newlines are part of what is tested.
  // Counts and indices in them come from the call: term and input indices start at 0.
  const Case cases[] = {
      {"three exponents for two variables",
       [] {
         A::set_expos(A::creat(1), 0, {1, 0, 0});
       },
       "Qov interface error: 3 exponents given for 2 variables\n"},
      {"one exponent for two variables", [] { A::set_expos(A::creat(1), 0, {1}); },
       "Qov interface error: 1 exponents given for 2 variables\n"},
      {"negative exponent",
       [] {
         A::set_expos(A::creat(1), 0, {0, -1});
       },
       "Qov interface error: negative exponent -1\n"},
      {"term index past the end",
       [] {
         A::set_expos(A::creat(2), 2, {0, 1});
       },
       "Qov interface error: term 2 of a polynomial of 2 terms\n"},
      {"term without monomial",
       [] {
         Dpol f = A::creat(2);
         A::set_expos(f, 0, {1, 0});
         A::set_coeff(f, 0, 1);
         A::sort(f);
       },
       "Qov interface error: term 1 of 2 has no monomial\n"},
      {"too many variables",
       [] {
         // The limit applies to the sum of the blocks: both calls give 10000, one too many. kNames
         // has just three entries, so the count has to be refused before the names are read.
         if constexpr (TypeParam::kInteger)
           Qov_int_reset_expos(5000, 5000, kNames);
         else
           Qov_reset_expos(9999, 1, kNames);
       },
       "Qov interface error: 10000 variables, at most 9999\n"},
      // One sort per polynomial: the record keeps whether it was sorted.
      {"sorted twice",
       [] {
         // The second call is the other sort function on purpose: a polynomial sorted by either
         // one must be refused by both.
         Dpol f = A::creat(1);
         A::set_expos(f, 0, {1, 0});
         A::set_coeff(f, 0, 1);
         A::sort(f);
         A::sort_in_order(f);
       },
       "Qov interface error: the polynomial is sorted already (one sort per polynomial)\n"},
      {"computed on without a sort",
       [] {
         // The first input is complete and sorted, so the error has to come from the second, x2^3
         // + 1, which has all its terms but no sort. The message gives its index, 1.
         Dpol in[2] = {A::creat(1), A::creat(2)}, out[4] = {};
         A::set_expos(in[0], 0, {1, 0});
         A::set_coeff(in[0], 0, 1);
         A::sort(in[0]);
         A::set_expos(in[1], 0, {0, 3});
         A::set_coeff(in[1], 0, 1);
         A::set_expos(in[1], 1, {0, 0});
         A::set_coeff(in[1], 1, 1);
         (void)A::groebner(in, 2, out);
       },
       "Qov interface error: input 1 of 2 was never sorted (full_sort_poly2)\n"},
      {"polynomial too large", [] { (void)A::creat(0xFFFFFFF0u); },
       "Qov interface error: polynomial too large (4294967280 terms)\n"},
      {"total degree beyond a lane",
       [] {
         // Each exponent is within the bound by itself, but their sum is 32768 or 128, one more
         // than a lane's limit.
         Dpol f = A::creat(1);
         A::set_expos(f, 0, {static_cast<std::int32_t>(A::kMaxExponent), 1});
         A::set_coeff(f, 0, 1);
         A::sort(f);
       },
       "Qov interface error: total degree " + std::to_string(A::kMaxExponent + 1) +
           " of a polynomial above " + limit + "\n"},
  };
  // The cases share one session without a new open, so a refused call must leave the engine usable
  // for the next case. The too-many-variables case must not disturb the two-variable set-up
  // either.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(this->raised(c.call), c.text);
  }
}

TYPED_TEST(Interface, InitUrgentChecksInOrder) {
  using A = Api<TypeParam>;
  constexpr bool kInt = TypeParam::kInteger;
  // The accepted widths, used to correct one argument after another in the cases below, so that
  // the next check in line becomes the one that fails.
  const std::uint32_t c = A::kCoefficientBytes, e = A::kExponentBytes;
  const std::string coefficients =
      std::string("Coefficients (Dom): Wz compiled for 64 bits and Qov for ") +
      (kInt ? "32" : "16") + " bits !\n";
  const std::string exponents =
      std::string("Exponents: Olvex interface compiled for 32 bits and Qov for ") +
      (kInt ? "16 bits in LIBMODE=2!\n" : "8 bits in LIBMODE=1!\n");
  struct Case {
    std::uint32_t coefficient_bytes, exponent_bytes;
    const char* ordering;
    std::uint32_t maxi_base;
    std::string text;
  };
  // The order established is coefficient width, basis limit, exponent width, ordering. The first
  // row has all four wrong and must report just the coefficients; the last has the ordering alone
  // wrong.
  const Case cases[] = {
      // Each failure is reported even when every later argument is wrong too.
      {8, 4, "DRL", 5, coefficients},
      {c, 4, "DRL", 5, "MAXI_BASE=100000 in Qov and 5 in WZ\n"},
      {c, 4, "DRL", 100000, exponents},
      {c, e, "DRL", 100000, "Qov was compiled for a elimination ordering and Wz for DRL\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(this->raised([&] {
      A::init_urgent(k.coefficient_bytes, k.exponent_bytes, k.ordering, k.maxi_base);
    }),
              k.text);
  }
  // Starts at a value other than the expected 0, so the check below cannot pass unless the call
  // assigned the answer.
  int answer = -1;
  auto r = olvex::call_direct([&] { answer = A::init_urgent(c, e, "DRLDRL", 100000); });
  EXPECT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(answer, 0);
}

TYPED_TEST(Interface, ResetExposAnnouncesTheBlocksUnlessQuiet) {
  // A non-zero verbosity is needed for the message to appear; TearDown sets it back to 0. The init
  // calls below pass 0 first where the fixture's open passes 1.
  Qov_verb_info = 3;
  testing::internal::CaptureStderr();
  auto r = olvex::call_direct([] {
    if constexpr (TypeParam::kInteger) {
      Qov_int_init(0, 0, 0, nullptr);
      Qov_int_reset_expos(1, 2, kNames);
    } else {
      Qov_init(0, 0, 0, nullptr);
      Qov_reset_expos(1, 2, kNames);
    }
  });
  // Fetching the text also ends the capture, so failures reported after this point reach the real
  // stderr again.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Blocks 1 2\n");
  EXPECT_TRUE(r.returned()) << r.error;
  const auto& st = qov::g_interface<TypeParam>;
  EXPECT_STREQ(st.Liste_variables[2], "x3");
  // The entry after the caller's three names belongs to the homogenising variable, which has no
  // name of its own and shows as a question mark.
  EXPECT_STREQ(st.Liste_variables[3], "?");
  EXPECT_EQ(st.internal_id_vars[0], kNames[0]); // kept by pointer
}

TYPED_TEST(Interface, EveryMemoryResetEmptiesBothStagingArrays) {
  using A = Api<TypeParam>;
  struct Case {
    const char* name;
    void (*reset)();
  };
  const Case cases[] = {
      {"this build's reset_memory", [] { (void)A::reset_memory(); }},
      {"the other build's reset_memory",
       [] { TypeParam::kInteger ? (void)Qov_reset_memory() : (void)Qov_int_reset_memory(); }},
      {"full reset (unload, interrupt)", [] { qov::reset_all_memory(); }},
  };
  std::int32_t zone[4];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's reset removed the set-up, so each case starts from a new session before
    // it stages anything.
    this->open(2);
    qov::staging_open<IntBuild>();
    qov::staging_open<ModpBuild>();
    Dpol f = this->stage({{{1, 0}, 1}});
    ASSERT_TRUE(qov::staging_push<TypeParam>(f));
    // Non-null markers that are not written through: they make it visible that the reset clears
    // the pointer in both builds.
    qov::staging_memory<IntBuild>.export_zone = zone;
    qov::staging_memory<ModpBuild>.export_zone = zone;
    c.reset();
    // The value -1 marks a closed array and differs from 0, an open array with nothing in it. Both
    // builds' counters must reach it whichever reset ran.
    for (auto* s :
         {&qov::staging_memory<IntBuild>.global_nb, &qov::staging_memory<ModpBuild>.global_nb})
      EXPECT_EQ(*s, -1);
    EXPECT_EQ(qov::staging_memory<IntBuild>.export_zone, nullptr);
    EXPECT_EQ(qov::staging_memory<ModpBuild>.export_zone, nullptr);
    EXPECT_TRUE(qov::staging_view<TypeParam>().empty());
    EXPECT_FALSE(qov::staging_push<TypeParam>(f)); // -1 reads as a full array
  }
}

TYPED_TEST(Interface, StagingHandsOverAndTakesResults) {
  qov::staging_open<TypeParam>();
  Dpol f = this->stage({{{1, 0}, 1}}), g = this->stage({});
  ASSERT_TRUE(qov::staging_push<TypeParam>(f));
  ASSERT_TRUE(qov::staging_push<TypeParam>(g)); // the zero polynomial is staged as such
  void* local[2];
  EXPECT_EQ(qov::staging_take<TypeParam>(local), 2u);
  // Taking empties the array but leaves it open: the count is 0 and not -1, so storing and pushing
  // still work further down.
  EXPECT_EQ(qov::staging_memory<TypeParam>.global_nb, 0);
  EXPECT_EQ(Api<TypeParam>::nb_terms(static_cast<Dpol>(local[1])), 0u);
  // Zero polynomials surround the one to keep, so the compaction has to move f to the front in
  // place and return the new length 1.
  void* mixed[] = {local[1], local[0], local[1]};
  EXPECT_EQ(qov::drop_zero_polys<TypeParam>(mixed, 3), 1u);
  EXPECT_EQ(mixed[0], local[0]);
  EXPECT_EQ(qov::drop_zero_polys<TypeParam>(local + 1, 1), 0u); // only zero: nothing left
  qov::staging_store<TypeParam>(local, 1);
  EXPECT_EQ(qov::staging_view<TypeParam>().size(), 1u);
  // Starts at 1 because staging_store left one polynomial in the array. After the loop it holds
  // kMaxiBase entries, and the next push must be refused.
  for (std::uint32_t k = 1; k < qov::kMaxiBase; ++k)
    ASSERT_TRUE(qov::staging_push<TypeParam>(f));
  EXPECT_FALSE(qov::staging_push<TypeParam>(f));
}

// ---- exporters ----

class IntegerExport : public Interface<IntBuild> {
protected:
  /// x1 + 2^64 x2 + 3: the largest coefficient has two limbs.
  Dpol wide() {
    Dpol f = nullptr;
    auto r = olvex::call_direct([&] {
      f = Qov_int_creat_poly(3);
      const Words e[] = {{1, 0}, {0, 1}, {0, 0}};
      // Sign word, then magnitude words, lowest first: 1, 0, 0, 1 is 0 + 0 * 2^32 + 1 * 2^64, and
      // -1, 3 is -3. The setter takes the word count, so the arrays may differ in length and in
      // how far they are padded.
      const Words c[] = {{1, 1}, {1, 0, 0, 1}, {-1, 3}};
      for (std::uint32_t i = 0; i < 3; ++i) {
        Qov_int_set_expos2(f, i, e[i].data(), 2);
        Qov_int_set_coeff_raw(f, i, c[i].data(), static_cast<std::uint32_t>(c[i].size()));
      }
      Qov_int_full_sort_poly2(f);
    });
    EXPECT_TRUE(r.returned()) << r.error;
    return f;
  }
};

TEST_F(IntegerExport, WidthFollowsTheLargestCoefficient) {
  Dpol f = wide();
  // The fill value -9 does not occur in the expected output, so a word the exporter leaves alone
  // can be told from one it writes.
  Words e(6, -9), zone(16, -9);
  std::uint32_t width = 0;
  ASSERT_EQ(Qov_int_export_poly_INT(2, 3, e.data(), zone.data(), zone.data() + 16, f, &width), 1);
  // One sign word plus two 64-bit limbs of two words each. All three terms use this width, so
  // smaller coefficients are padded with zeros and 15 words are written in total.
  EXPECT_EQ(width, 5u);
  EXPECT_EQ(e, (Words{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(Words(zone.begin(), zone.begin() + 15),
            (Words{1, 1, 0, 0, 0, /**/ 1, 0, 0, 1, 0, /**/ -1, 3, 0, 0, 0}));
  EXPECT_EQ(zone[15], -9);

  // Exports the term with index 2, the constant -3. The width now follows this coefficient alone:
  // a sign word and one limb make 3, not the 5 of the whole polynomial.
  Words e1(2), single(8, -9);
  ASSERT_EQ(
      Qov_int_export_poly_mon_INT(2, 2, 3, e1.data(), single.data(), single.data() + 8, f, &width),
      1);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(Words(single.begin(), single.begin() + 4), (Words{-1, 3, 0, -9}));
}

TEST_F(IntegerExport, WrongCountsAndSmallZonesWriteNothing) {
  Dpol f = wide();
  struct Case {
    const char* name;
    int expected;
    std::function<int(std::int32_t*, std::int32_t*, std::uint32_t*)> call;
  };
  const Case cases[] = {
      {"export_poly_INT, wrong count", -1,
       [&](std::int32_t* e, std::int32_t* z, std::uint32_t* w) {
         return Qov_int_export_poly_INT(2, 2, e, z, z + 64, f, w);
       }},
      {"export_poly_INT, zone of exactly nterms*width", -2,
       [&](std::int32_t* e, std::int32_t* z, std::uint32_t* w) {
         // Three terms of width 5 need 15 words, and the end pointer allows exactly 15. The
         // exporter wants strictly more room, so it answers -2.
         return Qov_int_export_poly_INT(2, 3, e, z, z + 15, f, w);
       }},
      {"export_poly_mon_INT, index out of range", -1,
       [&](std::int32_t* e, std::int32_t* z, std::uint32_t* w) {
         return Qov_int_export_poly_mon_INT(3, 2, 3, e, z, z + 64, f, w);
       }},
      {"export_poly_mon_INT, wrong count", -1,
       [&](std::int32_t* e, std::int32_t* z, std::uint32_t* w) {
         return Qov_int_export_poly_mon_INT(0, 2, 4, e, z, z + 64, f, w);
       }},
      {"export_poly_mon_INT, zone of exactly width", -2,
       [&](std::int32_t* e, std::int32_t* z, std::uint32_t* w) {
         // Term 1 has the coefficient 2^64 and so needs 5 words. Being the widest term, it tests
         // the same strict limit for a single export.
         return Qov_int_export_poly_mon_INT(1, 2, 3, e, z, z + 5, f, w);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Words e(8, -9), zone(64, -9);
    // An arbitrary marker: on failure the width must stay unwritten as well, so a caller may not
    // read it before checking the answer.
    std::uint32_t width = 77;
    EXPECT_EQ(c.call(e.data(), zone.data(), &width), c.expected);
    EXPECT_EQ(e, Words(8, -9));
    EXPECT_EQ(zone, Words(64, -9));
    EXPECT_EQ(width, 77u);
  }
  Words e(8, -9);
  // The exporters that return pointers have no error code; a wrong count of 4, or index 3 of three
  // terms, is answered with null and the exponents stay untouched.
  EXPECT_EQ(Qov_int_export_poly_INT_gmp(2, 4, e.data(), f), nullptr);
  EXPECT_EQ(Qov_int_export_monom_INT(3, 2, e.data(), f), nullptr);
  EXPECT_EQ(e, Words(8, -9));
}

TEST_F(IntegerExport, GmpExportersReferToTheCoefficients) {
  Dpol f = wide();
  Words e(6);
  // The returned entries refer to coefficients owned by the polynomial, so the test does not clear
  // them; two64 is its own and is cleared.
  mpz_ptr* refs = Qov_int_export_poly_INT_gmp(2, 3, e.data(), f);
  ASSERT_NE(refs, nullptr);
  mpz_t two64;
  mpz_init_set_str(two64, "18446744073709551616", 10);
  EXPECT_EQ(mpz_cmp(refs[1], two64), 0);
  mpz_clear(two64);
  EXPECT_EQ(mpz_cmp_si(refs[2], -3), 0);
  EXPECT_EQ(e, (Words{1, 0, 0, 1, 0, 0}));
  Words one(2);
  mpz_ptr c = Qov_int_export_monom_INT(0, 2, one.data(), f);
  EXPECT_EQ(mpz_cmp_ui(c, 1), 0);
  EXPECT_EQ(one, (Words{1, 0}));
}

TEST_F(IntegerExport, GmpAndDecimalSettersAgreeWithTheTransferFormat) {
  Dpol f = nullptr;
  auto r = olvex::call_direct([&] {
    f = Qov_int_creat_poly(2);
    const Words e0 = {1, 0}, e1 = {0, 0};
    Qov_int_set_expos2(f, 0, e0.data(), 2);
    Qov_int_set_expos2(f, 1, e1.data(), 2);
    mpz_t v;
    mpz_init_set_str(v, "-18446744073709551617", 10); // -(2^64 + 1)
    Qov_int_set_coeff_gmp(f, 0, v);
    // Clearing v before the sort and the export means the setter must have copied the value;
    // keeping a reference to v would break the results below.
    mpz_clear(v);
    Qov_int_set_coeff_gmp_str(f, 1, "4294967296");
    Qov_int_full_sort_poly2(f);
  });
  ASSERT_TRUE(r.returned()) << r.error;
  // Two terms of width 5 need 10 words, plus the one spare word the exporter insists on.
  Words e(4), zone(11, -9);
  std::uint32_t width = 0;
  ASSERT_EQ(Qov_int_export_poly_INT(2, 2, e.data(), zone.data(), zone.data() + 11, f, &width), 1);
  EXPECT_EQ(width, 5u);
  // The magnitude 2^64 + 1 splits into the words 1, 0, 1, 0 after the sign -1, and 2^32 into 0, 1,
  // 0, 0 after the sign 1.
  EXPECT_EQ(Words(zone.begin(), zone.begin() + 10), (Words{-1, 1, 0, 1, 0, 1, 0, 1, 0, 0}));
  auto bad = olvex::call_direct([&] { Qov_int_set_coeff_gmp_str(f, 0, "1e5"); });
  EXPECT_EQ(bad.error, "Qov interface error: \"1e5\" is not a decimal integer\n");
}

TEST(InterfaceExport, PrimeFieldExportAnswersMinusOneAndWritesNothing) {
  // This test does not use the fixture, so it opens its own session here and has to reset the
  // memory itself at the end.
  auto r = olvex::call_direct([] { Api<ModpBuild>::open(kNames, 0, 2); });
  ASSERT_TRUE(r.returned()) << r.error;
  Dpol f = nullptr;
  r = olvex::call_direct([&] {
    f = Qov_creat_poly(1);
    const Words e = {0, 1};
    Qov_set_expos2(f, 0, e.data(), 2);
    Qov_set_coeff_I32(f, 0, -1); // reduced modulo the prime
    Qov_full_sort_poly2(f);
  });
  ASSERT_TRUE(r.returned()) << r.error;
  Words e(4, -9), c(2, -9);
  // The polynomial has one term, so a count of 2 is refused and both buffers keep their markers;
  // the same buffers then serve the correct call.
  EXPECT_EQ(Qov_export_poly(2, 2, e.data(), c.data(), f), -1);
  EXPECT_EQ(e, Words(4, -9));
  EXPECT_EQ(c, Words(2, -9));
  EXPECT_EQ(Qov_export_poly(2, 1, e.data(), c.data(), f), 1);
  EXPECT_EQ(c[0], static_cast<std::int32_t>(kPrime - 1));
  qov::reset_all_memory();
}

TEST(InterfaceSmallOperations, AnswerTheirFixedValues) {
  EXPECT_EQ(Qov_int_internal_version(), 8780);
  EXPECT_EQ(Qov_internal_version(), 8780);
  EXPECT_EQ(Qov_int_scheduler(), 0);
  EXPECT_EQ(Qov_is_useful(), 1);
  EXPECT_EQ(Qov_int_attendre1(), 1);
  EXPECT_EQ(Qov_size_memory_coeff(), 8u);
  char buffer[64];
  const int n = Qov_int_recompute(buffer, sizeof buffer);
  // The answer is the length of the text without its terminating zero, as strlen counts it.
  EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
  EXPECT_GE(n, 15); // "Fri Dec 18 10:41:20"
}

/// User and system CPU seconds of the process.
std::pair<double, double> user_and_system() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Microseconds are scaled to seconds in floating point: 2 s and 250000 us give 2.25.
  return {u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6,
          u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6};
}

TEST(InterfaceSmallOperations, CpuTimeCountsSystemTimeToo) {
  // System time first (system calls that do little), so that user time alone is clearly less
  // than the sum Qov_int_cpu and Qov_cpu answer.
  for (long k = 0; k < 50'000'000 && user_and_system().second < 0.05; ++k)
    (void)::getppid();
  // The readings before and after bracket the two engine calls. CPU time does not decrease, so
  // each answer must lie between the two sums, with one microsecond of slack for rounding.
  const auto [user0, system0] = user_and_system();
  ASSERT_GE(system0, 0.05) << "no system time to tell apart";
  const double int_cpu = Qov_int_cpu(), modp_cpu = Qov_cpu();
  const auto [user1, system1] = user_and_system();
  for (const double c : {int_cpu, modp_cpu}) {
    EXPECT_GE(c, user0 + system0 - 1e-6);
    EXPECT_LE(c, user1 + system1 + 1e-6);
    // At least 0.05 s of system time has been used by now, so a true sum exceeds the user time by
    // that much. Asking for 0.04 leaves 0.01 s for user time spent between the readings.
    EXPECT_GT(c, user1 + 0.04) << "user time alone";
  }
}

TEST(InterfaceSmallOperations, ResiduesOfTextFollowThePass) {
  auto r = olvex::call_direct([] {
    Api<IntBuild>::open(kNames, 0, 2);
    // Replaces the single coefficient pass from open by three, so one number is now represented by
    // three residues of 8 bytes each, the 24 checked below.
    Qov_int_reset_coeffs(3);
  });
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(Qov_int_size_memory_coeff(), 24u);
  std::uint32_t out[3];
  // The answer is the number of residues written, one per prime of the pass. For -1 each must be
  // its prime minus 1, which also shows that the sign is handled before reduction is complete.
  EXPECT_EQ(String_to_Dom_length("-1", out), 3);
  const std::uint32_t* primes = qov::dom_memory<IntBuild>.Primes;
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(out[k], primes[k] - 1);
  EXPECT_EQ(Qov_int_want_full_lift(), 1);
  qov::reset_all_memory();
}

} // namespace
