// The library entry points against the contract the engine relies on: fake engine monomials (an
// 8-byte head, then the exponent slots) and per-prime residue tables.
#include "algorithms/bridge.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "families/dmp_bigdexp_vgf.h"
#include "families/package.h"
#include "qov_wz.h"
#include "runtime/library_call.h"
#include "runtime/log.h"
#include "runtime/printer.h"
#include "tests/domains/vgf_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

namespace {

constexpr std::array<std::uint32_t, 2> kPrimes{4294967291u, 4294967279u};

/// A fake engine monomial: the head the bridge never touches, then the slots.
struct Monomial {
  std::uint64_t head = 0xDEADBEEFCAFEF00Du;
  std::array<std::uint16_t, 8> slots{};
};

struct Term {
  std::array<std::uint16_t, 2> e;
  std::array<std::uint32_t, 2> r;
  bool operator==(const Term&) const = default;
};
using Poly = std::vector<Term>;

/// Receives p in front of L.
void* receive(void* L, const Poly& p) {
  std::vector<Monomial> m(p.size());
  std::vector<void*> E(p.size());
  std::array<std::vector<std::uint32_t>, 2> r;
  for (std::size_t i = 0; i < p.size(); ++i) {
    m[i].slots[0] = p[i].e[0];
    m[i].slots[1] = p[i].e[1];
    E[i] = &m[i];
    r[0].push_back(p[i].r[0]);
    r[1].push_back(p[i].r[1]);
  }
  std::array<std::uint32_t*, 2> R{r[0].data(), r[1].data()};
  return Wz_receive_Poly_multi_VGF(L, E.data(), R.data(), static_cast<int>(p.size()), 2);
}
/// Sends L's first polynomial back; L becomes the rest.
Poly send(void*& L) {
  const int t = Wz_size_Poly_VGF(L);
  EXPECT_GE(t, 0);
  std::vector<Monomial> m(static_cast<std::size_t>(std::max(t, 0)));
  std::vector<void*> E;
  for (Monomial& x : m) {
    x.slots.fill(0xFFFF);
    E.push_back(&x);
  }
  std::array<std::vector<std::uint32_t>, 2> r{std::vector<std::uint32_t>(m.size()),
                                              std::vector<std::uint32_t>(m.size())};
  std::array<std::uint32_t*, 2> R{r[0].data(), r[1].data()};
  L = Wz_send_Poly_multi_VGF(L, E.data(), R.data(), t, 2);
  Poly out;
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(m[i].head, 0xDEADBEEFCAFEF00Du);
    EXPECT_EQ(m[i].slots[2], 0xFFFF) << "a slot past n was written";
    out.push_back({{m[i].slots[0], m[i].slots[1]}, {r[0][i], r[1][i]}});
  }
  return out;
}

/// The layer's switches and streams the start-up and each test's set-up set (the count of
/// working primes too), put back after the suite so that the suites run after it in the same
/// process see the defaults.
struct LayerSettings {
  int human_user, want_quiet, want_pipe, want_pipe2, want_fortran, want_set_vectorize;
  FILE *wz_stderr, *axiom_output, *fortran, *kelpo;
  static LayerSettings now() {
    return {::human_user,         ::want_quiet, ::want_pipe,    ::want_pipe2,   ::want_fortran,
            ::want_set_vectorize, ::wz_stderr,  ::axiom_output, Fortran.stream, Kelpo.stream};
  }
  void restore() const {
    ::want_set_vectorize = want_set_vectorize;
    ::human_user = human_user;
    ::want_quiet = want_quiet;
    ::want_pipe = want_pipe;
    ::want_pipe2 = want_pipe2;
    ::want_fortran = want_fortran;
    ::wz_stderr = wz_stderr;
    ::axiom_output = axiom_output;
    Fortran.stream = fortran;
    Kelpo.stream = kelpo;
  }
};

class Bridge : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    before_ = LayerSettings::now();
    Wz_urgent_init_VGF(stdout, stderr);
  }
  static void TearDownTestSuite() { before_.restore(); }
  static inline LayerSettings before_{};
  void SetUp() override {
    ASSERT_EQ(Wz_set_vars_VGF(2, 2), 1);
    Wz_set_Coeffs_VGF(2, kPrimes.data());
  }
};

TEST_F(Bridge, StartUpLeavesTheLayerQuietAndThePrimesAreTheRequests) {
  EXPECT_EQ(human_user, 0);
  EXPECT_EQ(wz_stderr, stderr);
  EXPECT_EQ(axiom_output, log_output);
  EXPECT_EQ(Fortran.stream, log_output);
  EXPECT_EQ(Kelpo.stream, log_output);
  EXPECT_EQ(want_quiet, 1);
  EXPECT_EQ(want_pipe, 1);
  EXPECT_EQ(want_pipe2, 0);
  EXPECT_EQ(want_fortran, 1);
  EXPECT_EQ(want_set_vectorize, 2);
  ASSERT_EQ(size_of_vectors, 2u);
  EXPECT_EQ(VGF::_prime[0], kPrimes[0]);
  EXPECT_EQ(VGF::_prime[1], kPrimes[1]);
}

TEST_F(Bridge, ReceiveSendRoundTripsInReverseOrderAndSumsEqualMonomials) {
  EXPECT_EQ(Wz_size_Poly_VGF(nullptr), -1);
  // Terms in any order; equal monomials added, and the ones cancelling in both primes gone.
  const Poly p0{{{0, 1}, {3, 4}}, {{2, 0}, {1, 1}}, {{0, 1}, {5, 6}}};
  const Poly p1{{{1, 1}, {7, 7}}, {{1, 0}, {1, 2}}, {{1, 0}, {kPrimes[0] - 1, kPrimes[1] - 2}}};
  void* L = receive(nullptr, p0);
  L = receive(L, p1);
  L = receive(L, {});
  EXPECT_EQ(Wz_size_Poly_VGF(L), 0);
  EXPECT_EQ(send(L), Poly{});
  EXPECT_EQ(send(L), (Poly{{{1, 1}, {7, 7}}}));
  EXPECT_EQ(send(L), (Poly{{{2, 0}, {1, 1}}, {{0, 1}, {8, 10}}}));
  EXPECT_EQ(L, nullptr);
}

/// -c modulo both primes.
constexpr std::array<std::uint32_t, 2> neg(std::uint32_t c) {
  return {kPrimes[0] - c, kPrimes[1] - c};
}
constexpr std::array<std::uint32_t, 2> kOne{1, 1};

/// The list of the polynomials, first one first (received in reverse).
void* list_of(const std::vector<Poly>& ps) {
  void* L = nullptr;
  for (auto it = ps.rbegin(); it != ps.rend(); ++it)
    L = receive(L, *it);
  return L;
}

TEST_F(Bridge, NormalFormsAlternateWithTheirMultipliersInListOrder) {
  // G = {x0^2 - 3, x1 - 2}, a basis (coprime leading monomials).
  const std::vector<Poly> G{{{{2, 0}, kOne}, {{0, 0}, neg(3)}}, {{{0, 1}, kOne}, {{0, 0}, neg(2)}}};
  const std::vector<Poly> P{
      {{{3, 0}, kOne}}, {{{1, 1}, kOne}, {{1, 0}, kOne}}, {{{2, 0}, kOne}, {{0, 0}, neg(3)}}};
  void* out = Wz_normalForm_VGF(list_of(P), list_of(G));
  const std::vector<Poly> want{{{{1, 0}, {3, 3}}}, {{{0, 0}, kOne}}, {{{1, 0}, {3, 3}}},
                               {{{0, 0}, kOne}},   Poly{},           {{{0, 0}, kOne}}};
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_EQ(send(out), want[k]) << "result " << k;
  EXPECT_EQ(out, nullptr);
}

TEST_F(Bridge, UnivariateNormalFormsDivideExactlyFirst) {
  const std::vector<Poly> G{{{{2, 0}, kOne}, {{0, 0}, neg(3)}}, {{{0, 1}, kOne}, {{0, 0}, neg(2)}}};
  // x0^3 * x1 divided by x0 and by x1: x0^2, whose normal form is 3.
  void* out = Wz_univ_normalForm_VGF(list_of({{{{3, 1}, kOne}}}), list_of(G),
                                     list_of({{{{1, 0}, kOne}}, {{{0, 1}, kOne}}}));
  EXPECT_EQ(send(out), (Poly{{{0, 0}, {3, 3}}}));
  EXPECT_EQ(send(out), (Poly{{{0, 0}, kOne}}));
  EXPECT_EQ(out, nullptr);
  // A division that is not exact ends the call with the fatal message; the next one works.
  try {
    (void)Wz_univ_normalForm_VGF(list_of({{{{3, 0}, kOne}}}), list_of(G),
                                 list_of({{{{0, 1}, kOne}}}));
    FAIL() << "returned";
  } catch (const qov::rt::LibraryError& e) {
    EXPECT_EQ(e.message(), "Error in exquo: not exact quotient of polynomials\n");
  }
  EXPECT_EQ(Fatal_loop, 0);
  out = Wz_normalForm_VGF(list_of({{{{0, 1}, kOne}}}), list_of(G));
  EXPECT_EQ(send(out), (Poly{{{0, 0}, {2, 2}}}));
}

TEST_F(Bridge, HilbertDropsNonMinimalGenerators) {
  std::array<Monomial, 3> m{};
  m[0].slots = {2, 0};
  m[1].slots = {1, 1};
  m[2].slots = {2, 1};
  std::array<void*, 3> M{&m[0], &m[1], &m[2]};
  std::array<std::int32_t, 16> a{}, b{};
  std::int32_t deg_a = 0, dim_a = 0, deg_b = 0, dim_b = 0;
  ASSERT_EQ(Wz_compute_Hilbert_VGF(a.data(), 16, M.data(), 2, &deg_a, &dim_a), 1);
  ASSERT_EQ(Wz_compute_Hilbert_VGF(b.data(), 16, M.data(), 3, &deg_b, &dim_b), 1);
  EXPECT_EQ(deg_a, deg_b);
  EXPECT_EQ(dim_a, 1);
  EXPECT_EQ(dim_b, 1);
  EXPECT_EQ(a, b);
  // (1 + T - T^2) / (1 - T): 1 + T - T^2 after one division of 1 - T^2 - T^2 + T^3.
  EXPECT_EQ(deg_a, 2);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a[2], -1);
  // Too small an array: -1, the dimension still set.
  std::int32_t small = 0;
  ASSERT_EQ(Wz_compute_Hilbert_VGF(a.data(), 2, M.data(), 2, &small, &dim_a), 1);
  EXPECT_EQ(small, -1);
  EXPECT_EQ(dim_a, 1);
}

TEST_F(Bridge, ChangeOfOrderingLeavesTheSquareFreeFlagAsFound) {
  // G = {x0^2 - 3, x1 - 2} is too small for the sparse FGLM (it gives up: a bad prime); the flag
  // comes back as found on that path too.
  const std::vector<Poly> G{{{{2, 0}, kOne}, {{0, 0}, neg(3)}}, {{{0, 1}, kOne}, {{0, 0}, neg(2)}}};
  for (const int sqfr : {0, 1}) {
    SCOPED_TRACE(sqfr);
    want_squarefreeform = 5;
    unsigned nb = 0;
    try {
      (void)Wz_fast_changer_order_VGF(list_of(G), &nb, sqfr, 0, -1);
      FAIL() << "no bad prime";
    } catch (const qov::rt::LibraryError& e) {
      EXPECT_TRUE(e.bad_prime());
      EXPECT_TRUE(e.no_shape()) << "the first prime found no shape basis";
      EXPECT_EQ(e.message(), "Change of ordering failed modulo 4294967291\n");
    }
    EXPECT_EQ(want_squarefreeform, 5);
  }
  want_squarefreeform = 0;
}

TEST_F(Bridge, PrimeFieldChangeOfOrderingIsEmpty) {
  int nb = 0;
  EXPECT_EQ(Wz_fast_changer_order_GFC(nullptr, &nb, 0, 0, -1), nullptr);
  EXPECT_EQ(nb, -1);
}

TEST_F(Bridge, AFatalErrorEndsTheCallNotTheProcess) {
  want_squarefreeform = 7;
  try {
    Wz_send_Poly_VGF(nullptr, nullptr, nullptr, 0);
    FAIL() << "returned";
  } catch (const qov::rt::LibraryError& e) {
    EXPECT_EQ(e.message(), " in Wz_send_Poly need multi (2) !\n");
    EXPECT_EQ(e.status(), 3);
    EXPECT_FALSE(e.bad_prime());
  }
  EXPECT_EQ(Fatal_loop, 0);
  EXPECT_EQ(want_squarefreeform, 7);
  want_squarefreeform = 0;
  // The next request works.
  void* L = receive(nullptr, {{{1, 0}, {2, 3}}});
  EXPECT_EQ(send(L), (Poly{{{1, 0}, {2, 3}}}));
}

TEST_F(Bridge, RequestsGiveTheirMemoryBack) {
  using Terms = qov::fam::TermPool<qov::fam::BigDexpVgf>;
  using Cells = qov::fam::ListPool<qov::fam::BigDexpVgf>;
  const auto usage = [] {
    Garbage_State s{};
    save_wz_state_VGF(&s);
    return std::tuple(s.top, Terms::state().stat_wz, Cells::state().stat_wz);
  };
  const std::vector<Poly> G{{{{2, 0}, kOne}, {{0, 0}, neg(3)}}, {{{0, 1}, kOne}, {{0, 0}, neg(2)}}};
  std::array<Monomial, 2> m{};
  m[0].slots = {2, 0};
  m[1].slots = {1, 1};
  std::array<void*, 2> M{&m[0], &m[1]};
  std::array<std::int32_t, 8> numerator{};
  decltype(usage()) after_first{};
  for (int k = 0; k < 1000; ++k) {
    Wz_set_Coeffs_VGF(2, kPrimes.data());
    void* basis = list_of(G);
    void* out = Wz_normalForm_VGF(list_of({{{{3, 0}, kOne}, {{0, 1}, kOne}}}), basis);
    while (out != nullptr)
      (void)send(out);
    while (basis != nullptr)
      (void)send(basis);
    std::int32_t deg = 0, dim = 0;
    Wz_compute_Hilbert_VGF(numerator.data(), 8, M.data(), 2, &deg, &dim);
    if (k == 0)
      after_first = usage();
    ASSERT_EQ(usage(), after_first) << "request " << k;
  }
}

TEST(BridgeReaders, PrimeFieldCoefficientFromASignedWord) {
  const qov::gfc::PrimeScope field(65521);
  const struct {
    std::int32_t word;
    unsigned value;
  } cases[] = {{0, 0},      {5, 5},      {65521, 0},      {65525, 4},
               {-1, 65520}, {-65521, 0}, {-65522, 65520}, {INT32_MIN, 32648}};
  qov::test::ChannelPair channel;
  for (const auto& c : cases) {
    const auto w = static_cast<std::uint32_t>(c.word);
    channel.writer.ecrirei(&w, 4);
  }
  channel.writer.flush();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    unsigned v = 99;
    read_QFGFC(channel.reader, v);
    EXPECT_EQ(v, c.value);
  }
}

using BridgeDeathTest = Bridge;

TEST_F(BridgeDeathTest, OutsideALibraryCallAFatalErrorEndsTheProcess) {
  EXPECT_EXIT(Fatal(" in Wz_send_Poly need multi !\n"), ::testing::ExitedWithCode(3), "");
}

} // namespace
