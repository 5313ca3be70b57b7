// The message dispatcher of both builds spoken to over a real loopback connection: the test
// listens on 127.0.0.1, the dispatcher's channel connects to it, requests are hand-built byte
// strings and replies are decoded word by word. Bases are compared with the fixtures through
// the reference code's canonical text; every case runs in a forked child (the server state is
// process-wide and its errors end the process).
#include "algorithms/lextri.h"
#include "algorithms/ordering.h"
#include "algorithms/sucre.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "domains/vgf_heap.h"
#include "families/pool.h"
#include "runtime/bus.h"
#include "runtime/log.h"
#include "server/dispatcher.h"
#include "tests/runtime/runtime_test_util.h"
#include "tests/server/server_test_util.h"
#include "tests/support/families.h"
#include "tests/support/protocol_list.h"
#include "tests/support/ref_poly.h"
#include "tests/support/triangular_sets.h"
#include "tests/support/wire_bytes.h"
#include "tests/support/wire_reader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <tuple>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using qov::test::atom;
using qov::test::Bytes;
using qov::test::cat;
using qov::test::half;
using qov::test::list_bytes;
using qov::test::read_list;
using qov::test::read_plain_list;
using qov::test::read_plain_poly;
using qov::test::Term;
using qov::test::word;
namespace ref = qov::ref;

/// A listening socket on 127.0.0.1 with a kernel-chosen port.
struct Listener {
  int fd = -1;
  int port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
};

/// The test's end of a connection: writes requests, reads replies word by word. On a file's
/// descriptor it decodes a saved message file the same way.
struct Peer : qov::test::WireReader {
  struct OnFile {};
  explicit Peer(int listen_fd) { fd = accept(listen_fd, nullptr, nullptr); }
  Peer(OnFile, const char* name) { fd = open(name, O_RDONLY); }
  ~Peer() { close(fd); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  /// True when nothing is left to read.
  bool at_end() const {
    unsigned char b;
    return ::read(fd, &b, 1) == 0;
  }
  void send(const Bytes& b) const { (void)!write(fd, b.data(), b.size()); }
};

/// Canonical text of a decoded list modulo p (the first residue of each term).
std::string canonical_of(const std::vector<std::vector<Term>>& polys, std::uint64_t p,
                         const std::vector<std::string>& vars) {
  const ref::Zp k{p};
  const ref::Order o{static_cast<int>(vars.size()), 0, false};
  std::vector<ref::Poly<ref::Zp>> g;
  for (const auto& f : polys)
    g.push_back(qov::test::poly_of(f, k, o));
  return ref::canonical(k, g, vars);
}

struct IntBuild {
  static constexpr bool kPrimeField = false;
  static constexpr std::uint64_t kPrime = 4294967291u;
  static int dispatch(BUS& bus, Messages& out, Messages m) { return bus.Wz_int_parse(out, m); }
  /// The packages set up as a server starts.
  static void start() {
    want_quiet = 1;
    init_SUCRE__DMP__BigDexp__VGF();
    init_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF();
  }
  static Bytes domain(int n) {
    return cat({word(MSG_WZ_set_vect), word(1), word(kPrime), word(MSG_WZ_set_offset), word(0),
                word(MSG_WZ_set_nb_var), word(static_cast<std::uint32_t>(n))});
  }
};
struct ModpBuild {
  static constexpr bool kPrimeField = true;
  static constexpr std::uint64_t kPrime = 65521;
  static int dispatch(BUS& bus, Messages& out, Messages m) { return bus.Wz_parse(out, m); }
  static void start() {
    want_quiet = 1;
    init_GFC();
    init_SUCRE__DMP__DRLDRL__GFC();
    init_LEXTRI__DMP__DRLDRL__GFC();
  }
  static Bytes domain(int n) {
    return cat({word(MSG_WZ_set_module), word(kPrime), word(MSG_WZ_set_nb_block),
                word(static_cast<std::uint32_t>(n)), word(static_cast<std::uint32_t>(n))});
  }
};

template <class T> class DispatcherTest : public ::testing::Test {};
using Builds = ::testing::Types<IntBuild, ModpBuild>;
TYPED_TEST_SUITE(DispatcherTest, Builds);

/// In a child: a listener, the dispatcher's channel connected to it, the peer accepted and the
/// hello checked; body(peer, step) then speaks, step(m) dispatching one message.
template <class T, class Body> qov::test::ChildRun serve(Body body) {
  return qov::test::run_in_child([&]() -> std::string {
    T::start();
    Listener listener;
    BUS bus(listener.port, "127.0.0.1");
    bus.flush();
    Peer peer(listener.fd);
    try {
      peer.expect(35);
      if (peer.u32() != static_cast<std::uint32_t>(getpid()))
        return "hello without the process id";
      auto step = [&](Messages m = MSG_WZ_UNKNOWN) {
        Messages out{};
        (void)T::dispatch(bus, out, m);
        return out;
      };
      return body(peer, step, listener);
    } catch (const std::exception& e) {
      return e.what();
    }
  });
}

TYPED_TEST(DispatcherTest, BasisNormalFormAndStoredResultsMatchTheFixtures) {
  using T = TypeParam;
  const ref::PolyFile system = ref::read_fixture("systems/katsura-3.txt");
  const ref::PolyFile basis =
      ref::read_fixture("bases/katsura-3.p" + std::to_string(T::kPrime) + ".txt");
  const std::string expected = ref::canonical(ref::Zp{T::kPrime}, basis.polys, basis.vars);
  const int n = 4;
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    peer.send(T::domain(n));
    for (int i = 0; i < (T::kPrimeField ? 2 : 3); ++i)
      (void)step();
    // m = 1 followed by 15 is 15: mode v = 0, the message word, the list.
    peer.send(cat({word(MSG_WZ_GROEBNER), word(16), word(0),
                   list_bytes(system.polys, T::kPrimeField, T::kPrime)}));
    if (step() != MSG_WZ_GROEBNER)
      return "out is not 15";
    if (canonical_of(read_plain_list(peer, T::kPrimeField, n), T::kPrime, basis.vars) != expected)
      return "basis differs from the fixture";
    (void)peer.real();
    if (const int dim = peer.integer(); dim != 8)
      return "solution count " + std::to_string(dim);
    // 158 sends the stored basis again, 162 the count.
    peer.send(word(MSG_WZ_RMT_SEND_GBASIS));
    (void)step();
    if (canonical_of(read_plain_list(peer, T::kPrimeField, n), T::kPrime, basis.vars) != expected)
      return "158 differs";
    (void)peer.real();
    (void)peer.integer();
    peer.send(word(MSG_WZ_RMT_SEND_DIMENSION));
    (void)step();
    if (peer.integer() != 8)
      return "162 differs";
    // Normal form of x1^2 by the basis against the reference normal form.
    ref::IntPoly x1sq;
    x1sq.terms.push_back({{2, 0, 0, 0}, mpz_class(1)});
    const Bytes one = list_bytes({x1sq}, T::kPrimeField, T::kPrime);
    peer.send(cat({word(MSG_WZ_NORMAL_FORM), Bytes(one.begin() + 4, one.end() - 4)}));
    (void)step();
    const std::vector<Term> r = read_plain_poly(peer, T::kPrimeField, n);
    (void)peer.real();
    const ref::Zp k{T::kPrime};
    const ref::Order o{n, 0, false};
    std::vector<ref::Poly<ref::Zp>> g;
    for (const ref::IntPoly& f : basis.polys)
      g.push_back(ref::convert(k, o, f));
    const ref::Poly<ref::Zp> want = ref::normal_form(k, o, ref::convert(k, o, x1sq), g);
    std::vector<std::pair<ref::Exps, std::uint64_t>> got_terms;
    for (const Term& term : r)
      got_terms.emplace_back(term.first, term.second.at(0));
    const ref::Poly<ref::Zp> got = ref::from_terms(k, o, got_terms);
    if (ref::monic(k, got) != ref::monic(k, want))
      return "normal form differs";
    // 164 with another word answers nothing, with 167 the single word 167; then 3.
    peer.send(cat({word(MSG_WZ_LOOPBACK), word(5), word(MSG_WZ_LOOPBACK), word(MSG_WZ_SYNC)}));
    (void)step();
    (void)step();
    if (peer.u32() != MSG_WZ_SYNC)
      return "loopback";
    // CYCLIC 4 replies the system without touching the basis.
    peer.send(cat({word(MSG_WZ_CYCLIC), word(4), word(MSG_WZ_RMT_SEND_GBASIS)}));
    (void)step();
    if (read_plain_list(peer, T::kPrimeField, n).size() != 4)
      return "cyclic-4 has not 4 members";
    (void)step();
    if (canonical_of(read_plain_list(peer, T::kPrimeField, n), T::kPrime, basis.vars) != expected)
      return "CYCLIC changed the basis";
    (void)peer.real();
    (void)peer.integer();
    // 170 declares the four names, 165 sends them back in order.
    peer.send(cat({word(MSG_WZ_RMT_LIST_VARIABLES), atom("x1"), atom("x2"), atom("x3"), atom("x4"),
                   word(MSG_WZ_RMT_SEND_VARIABLES)}));
    (void)step();
    (void)step();
    if (peer.u32() != 4)
      return "165 count";
    for (const char* name : {"x1", "x2", "x3", "x4"}) {
      peer.expect(MSG_WZ_Atome);
      std::string got(peer.u32(), '\0');
      peer.read_bytes(got.data(), got.size());
      if (got != name)
        return "165 sent " + got;
    }
    peer.send(word(MSG_WZ_QUIT));
    return step() == MSG_WZ_QUIT ? "" : "3 did not leave out = 3";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out << run.err;
}

TYPED_TEST(DispatcherTest, PerBuildUnknownMessagesAreReportedAndSkipped) {
  using T = TypeParam;
  const std::vector<std::uint32_t> unknown =
      T::kPrimeField ? std::vector<std::uint32_t>{25, 153, 154, 155, 183}
                     : std::vector<std::uint32_t>{82, 156, 157, 184};
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    for (std::uint32_t m : unknown) {
      peer.send(word(m));
      if (step() != static_cast<Messages>(m))
        return "out";
    }
    if constexpr (!T::kPrimeField) {
      // No change of ordering has run: 183 sends the empty lexicographic list.
      peer.send(word(MSG_WZ_RMT_SEND_GLBASIS));
      (void)step();
      peer.expect(MSG_WZ_Begin);
      peer.expect(MSG_WZ_End);
      (void)peer.real();
      (void)peer.integer();
    }
    peer.send(cat({word(MSG_WZ_LOOPBACK), word(MSG_WZ_SYNC)}));
    (void)step();
    return peer.u32() == MSG_WZ_SYNC ? "" : "the stream lost its place";
  });
  EXPECT_EQ(run.report, "") << run.out;
  for (std::uint32_t m : unknown)
    EXPECT_NE(run.out.find("unknown msg " + std::to_string(m) + " " +
                           C__debugMessages(static_cast<Messages>(m))),
              std::string::npos)
        << run.out;
}

// A name message with one name more than the ring's count left the channel out of step: the
// extra name was read as messages ("unknown msg 56"), nothing more was answered and the server
// waited for ever. It ends the server now, saying so, and so does a name given twice in one ring.
TYPED_TEST(DispatcherTest, OutOfRangePeerCountsEndTheServerNamingTheValue) {
  using T = TypeParam;
  struct Case {
    Bytes request;
    const char* message;
    int messages = 1; ///< dispatched before the end
  };
  const int named = T::kPrimeField ? 4 : 5; // the domain's messages, 170 and the next one
  const std::vector<Case> cases = {
      {cat({T::domain(3), word(MSG_WZ_RMT_LIST_VARIABLES), atom("a"), atom("b"), atom("c"),
            atom("d")}),
       "#error (fatal): MSG_WZ_RMT_LIST_VARIABLES holds more names than the ring's set-up has "
       "variables for (3): a string item follows its last name\n",
       named},
      {cat({T::domain(3), word(MSG_WZ_RMT_LIST_VARIABLES), atom("a"), atom("b"), atom("a")}),
       "#error (fatal): MSG_WZ_RMT_LIST_VARIABLES names the variable a twice: the ring would "
       "hold two variables a\n",
       named - 1},
      {cat({word(MSG_WZ_set_nb_var), word(0)}), "variable count 0 out of range in message 13"},
      {cat({word(MSG_WZ_set_nb_var), word(0xFFFFFFF0u)}), "variable count"},
      {cat({word(MSG_WZ_set_nb_block), word(3), word(5)}), "first block 5 out of range"},
      {cat({word(MSG_WZ_set_vect), word(0)}), "prime count 0 out of range in message 172"},
      {cat({word(MSG_WZ_set_vect), word(20001)}), "prime count 20001"},
      {cat({word(MSG_WZ_CYCLIC), word(99)}), "cyclic size 99 out of range in message 163"},
      {cat({word(MSG_WZ_CYCLIC), word(0)}), "cyclic size 0 out of range in message 163"},
      {cat({word(MSG_WZ_RMT_LIST_VARIABLES), atom(std::string(5000, 'a'))}),
       "name length 5000 out of range in message 170"},
  };
  for (const Case& c : cases) {
    const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
      peer.send(c.request);
      for (int i = 0; i < c.messages; ++i)
        (void)step();
      return "the server went on";
    });
    EXPECT_EQ(run.status, 3) << c.message << run.report;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

/// Whether fd has something to read (or a connection to accept) within ms milliseconds.
bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

TYPED_TEST(DispatcherTest, ModesTwoAnd130GiveBasesOfTheIdeal) {
  using T = TypeParam;
  const ref::PolyFile system = ref::read_fixture("systems/katsura-3.txt");
  const ref::PolyFile basis =
      ref::read_fixture("bases/katsura-3.p" + std::to_string(T::kPrime) + ".txt");
  const std::string expected = ref::canonical(ref::Zp{T::kPrime}, basis.polys, basis.vars);
  for (std::uint32_t v : {2u, 130u}) {
    const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
      peer.send(T::domain(4));
      for (int i = 0; i < (T::kPrimeField ? 2 : 3); ++i)
        (void)step();
      peer.send(cat({word(MSG_WZ_GROEBNER), word(16), word(v),
                     list_bytes(system.polys, T::kPrimeField, T::kPrime)}));
      (void)step();
      const auto got = read_plain_list(peer, T::kPrimeField, 4);
      if (v == 2)
        return canonical_of(got, T::kPrime, basis.vars) == expected ? "" : "basis differs";
      // Without the front end's inter-reduction: a basis of the same ideal, not reduced.
      const ref::Zp k{T::kPrime};
      const ref::Order o{4, 0, false};
      std::vector<ref::Poly<ref::Zp>> g;
      std::vector<ref::Poly<ref::Zp>> want;
      for (const auto& f : got) {
        std::vector<std::pair<ref::Exps, std::uint64_t>> t;
        for (const Term& term : f)
          t.emplace_back(term.first, term.second.at(0));
        g.push_back(ref::from_terms(k, o, t));
      }
      for (const ref::IntPoly& f : basis.polys)
        want.push_back(ref::convert(k, o, f));
      return ref::is_groebner(k, o, g) && ref::reduces_to_zero(k, o, want, g) &&
                     ref::reduces_to_zero(k, o, g, want)
                 ? ""
                 : "not a basis of the ideal";
    });
    EXPECT_EQ(run.report, "") << "v = " << v << run.out;
  }
}

TYPED_TEST(DispatcherTest, ReductionListRecomputeAndHolderSequences) {
  using T = TypeParam;
  const ref::PolyFile system = ref::read_fixture("systems/katsura-3.txt");
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    peer.send(T::domain(4));
    for (int i = 0; i < (T::kPrimeField ? 2 : 3); ++i)
      (void)step();
    // The basis, then it becomes the reduction list (a copy): a member of the ideal (the second
    // input, degree 2) reduces to zero, x1^2 does not.
    const Bytes member = list_bytes({system.polys[1]}, T::kPrimeField, T::kPrime);
    ref::IntPoly x1sq;
    x1sq.terms.push_back({{2, 0, 0, 0}, mpz_class(1)});
    const Bytes outside = list_bytes({x1sq}, T::kPrimeField, T::kPrime);
    peer.send(cat({word(MSG_WZ_RMT_GROEBNER), word(16), word(0),
                   list_bytes(system.polys, T::kPrimeField, T::kPrime),
                   word(MSG_WZ_RMT_USE_AS_REDUC), word(MSG_WZ_RMT_NORMAL_FORM),
                   Bytes(member.begin() + 4, member.end() - 4), word(MSG_WZ_RMT_NORMAL_FORM),
                   Bytes(outside.begin() + 4, outside.end() - 4), word(MSG_WZ_RMT_RECOMPUTE),
                   word(16), word(0), word(MSG_WZ_RMT_RECOMPUTE), word(16), word(0)}));
    for (int i = 0; i < 6; ++i)
      (void)step();
    // 143 then 161 twice, 144 then 150, 136 again then 128: no holder is left designating
    // storage another one took over (the sanitizer build checks).
    peer.send(cat({word(MSG_WZ_RMT_NORMAL_FORM_LAST), word(MSG_WZ_RMT_SEND_LAST_POL),
                   word(MSG_WZ_RMT_SEND_LAST_POL), word(MSG_WZ_RMT_COMPUTE_GBASIS_LAST),
                   word(MSG_WZ_RMT_PRETEND_GBASIS_LAST), word(MSG_WZ_RMT_SORT_LAST),
                   word(MSG_WZ_RMT_MAP_NORMAL_FORM_LAST), word(MSG_WZ_RMT_USE_AS_REDUC),
                   word(MSG_WZ_RMT_REVERSE_REDUC), word(MSG_WZ_RMT_RECOMPUTE), word(16), word(0)}));
    for (int i = 0; i < 10; ++i)
      (void)step();
    for (int i = 0; i < 2; ++i) {
      peer.expect(MSG_WZ_NIL);
      (void)peer.real();
    }
    return "";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out;
  EXPECT_NE(run.out.find("= 0 (deg 2 -> deg 0)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("<> 0 (deg 2 -> deg "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Add 1 polynoms\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Add 0 polynoms\n"), std::string::npos) << run.out;
}

TYPED_TEST(DispatcherTest, SecondChannelIsKeptForOneAddress) {
  using T = TypeParam;
  const ref::PolyFile system = ref::read_fixture("systems/katsura-3.txt");
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    Listener first;
    Listener second;
    peer.send(T::domain(4));
    for (int i = 0; i < (T::kPrimeField ? 2 : 3); ++i)
      (void)step();
    const auto port = [](const Listener& l) { return static_cast<std::uint32_t>(l.port); };
    peer.send(cat({word(MSG_WZ_PGROEBNER), atom("127.0.0.1"), word(16), word(port(first)), word(16),
                   word(0), list_bytes(system.polys, T::kPrimeField, T::kPrime)}));
    (void)step();
    (void)read_plain_list(peer, T::kPrimeField, 4);
    (void)peer.real();
    (void)peer.integer();
    Peer report(first.fd);
    report.expect(35);
    (void)report.u32();
    peer.send(cat({word(MSG_WZ_PGROEBNER2), atom("127.0.0.1"), word(16), word(port(first))}));
    (void)step();
    (void)peer.real();
    if (readable(first.fd, 50))
      return "76 to the same address made a second connection";
    peer.send(cat({word(MSG_WZ_PGROEBNER2), atom("127.0.0.1"), word(16), word(port(second))}));
    (void)step();
    (void)peer.real();
    if (!readable(second.fd, 1000))
      return "76 to another address did not connect there";
    // The first connection was closed: its stream reaches its end.
    char buffer[4096];
    for (;;) {
      if (!readable(report.fd, 1000))
        return "the first connection is still open";
      if (::read(report.fd, buffer, sizeof buffer) <= 0)
        break;
    }
    return "";
  });
  EXPECT_EQ(run.report, "") << run.out << run.err;
}

/// Canonical text of polynomials given as text in x1..x4, modulo p.
std::string canonical_text(const std::vector<std::string>& polys, std::uint64_t p) {
  const std::vector<std::string> vars = {"x1", "x2", "x3", "x4"};
  std::vector<ref::IntPoly> g;
  for (const std::string& f : polys)
    g.push_back(ref::parse_poly(f, vars));
  return ref::canonical(ref::Zp{p}, g, vars);
}

/// What 140 left in last_pol, sent by 161: its canonical text in x1..x4, or "zero".
template <class T, class Step> std::string last_pol_of(const Peer& peer, Step& step) {
  peer.send(word(MSG_WZ_RMT_SEND_LAST_POL));
  (void)step();
  const std::vector<Term> t = read_plain_poly(peer, T::kPrimeField, 4);
  (void)peer.real();
  return t.empty() ? std::string("zero") : canonical_of({t}, T::kPrime, {"x1", "x2", "x3", "x4"});
}
/// What 141 left in last_lpol, sent by 166: its canonical text in x1..x4, or "empty".
template <class T, class Step> std::string last_lpol_of(const Peer& peer, Step& step) {
  peer.send(word(MSG_WZ_RMT_SEND_LAST_LPOL));
  (void)step();
  const auto l = read_plain_list(peer, T::kPrimeField, 4);
  return l.empty() ? std::string("empty") : canonical_of(l, T::kPrime, {"x1", "x2", "x3", "x4"});
}

TYPED_TEST(DispatcherTest, TextSourceStringsGiveTheirPolynomialsAndListsThenEndOfInput) {
  using T = TypeParam;
  const ref::PolyFile system = ref::read_fixture("systems/katsura-3.txt");
  const std::vector<std::string> vars = {"x1", "x2", "x3", "x4"};
  const std::string header = "#vars [x1, x2, x3, x4]\n#begin\n";
  const std::string text = header + "x1*x2 + 3*x4,\n[x1 + 1, x2^2 - x3, 5*x4]\n";
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    peer.send(cat({T::domain(4), word(MSG_WZ_RMT_LIST_VARIABLES), atom("x1"), atom("x2"),
                   atom("x3"), atom("x4")}));
    for (int i = 0; i < (T::kPrimeField ? 3 : 4); ++i)
      (void)step();
    peer.send(cat({word(MSG_WZ_RMT_VERBOSE), word(MSG_WZ_GROEBNER), word(16), word(0),
                   list_bytes(system.polys, T::kPrimeField, T::kPrime)}));
    (void)step();
    (void)step();
    (void)read_plain_list(peer, T::kPrimeField, 4);
    (void)peer.real();
    (void)peer.integer();
    // What 140 and 141 left behind, through 161 and 166.
    const auto last_pol = [&] { return last_pol_of<T>(peer, step); };
    const auto last_lpol = [&] { return last_lpol_of<T>(peer, step); };
    const auto basis_count = [&]() {
      peer.send(word(MSG_WZ_RMT_SEND_GBASIS));
      (void)step();
      const std::size_t n = read_plain_list(peer, T::kPrimeField, 4).size();
      (void)peer.real();
      (void)peer.integer();
      return n;
    };
    const auto read_both = [&](const std::string& what) -> std::string {
      peer.send(word(MSG_WZ_RMT_READ_POLY_FROM_FILE));
      (void)step();
      if (last_pol() != "zero")
        return what + ": 140 read a polynomial";
      peer.send(word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE));
      (void)step();
      return last_lpol() == "empty" ? "" : what + ": 141 read a list";
    };

    // 159: the header (the same ring: the basis is kept), then a polynomial and a list.
    peer.send(cat({word(MSG_WZ_RMT_OPEN_FILE_STRING), atom(text)}));
    (void)step();
    if (basis_count() == 0)
      return "a header of the same ring forgot the basis";
    peer.send(word(MSG_WZ_RMT_READ_POLY_FROM_FILE));
    (void)step();
    if (last_pol() != canonical_text({"x1*x2 + 3*x4"}, T::kPrime))
      return "140 differs";
    peer.send(word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE));
    (void)step();
    if (last_lpol() != canonical_text({"x1 + 1", "x2^2 - x3", "5*x4"}, T::kPrime))
      return "141 differs";
    // At its end the source reads end of input; after 142 too.
    if (std::string r = read_both("at the end"); !r.empty())
      return r;
    peer.send(word(MSG_WZ_RMT_CLOSE_FILE));
    (void)step();
    if (std::string r = read_both("closed"); !r.empty())
      return r;
    // 160 reads no header; a second 160 replaces the first string.
    peer.send(cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom("[x3 - x4]"),
                   word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom("[x1 - x2, x4^3]"),
                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}));
    for (int i = 0; i < 3; ++i)
      (void)step();
    if (last_lpol() != canonical_text({"x1 - x2", "x4^3"}, T::kPrime))
      return "160 differs";
    // A list of lists gives its first list here, as it always has (a text input refuses it).
    peer.send(cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom("[[x1 - x2], [x4^3]]"),
                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}));
    (void)step();
    (void)step();
    if (last_lpol() != canonical_text({"x1 - x2"}, T::kPrime))
      return "a list of lists differs";
    // A header of another ring forgets the basis; its polynomials are then read.
    peer.send(cat({word(MSG_WZ_RMT_OPEN_FILE_STRING), atom("#vars [y1, y2, y3]\n#begin\n[y1*y3]"),
                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}));
    (void)step();
    (void)step();
    peer.send(word(MSG_WZ_RMT_SEND_LAST_LPOL));
    (void)step();
    const auto l = read_plain_list(peer, T::kPrimeField, 3);
    if (l.size() != 1 || l[0].size() != 1 || l[0][0].first != ref::Exps{1, 0, 1})
      return "the list of the new domain differs";
    peer.send(word(MSG_WZ_RMT_SEND_GBASIS));
    (void)step();
    if (!read_plain_list(peer, T::kPrimeField, 3).empty())
      return "a header of another ring kept the basis";
    (void)peer.real();
    (void)peer.integer();
    peer.send(word(MSG_WZ_RMT_CLOSE_FILE));
    (void)step();
    return "";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out << run.err;
  for (const std::string& line :
       {"Ouverture d'une string en lecture de longueur(" + std::to_string(text.size()) + ")\n",
        std::string("Lit dans le fichier texte un polynome\n"),
        std::string("Lit dans le fichier texte une liste de  polynomes\n"),
        std::string("3 polynomes dans la liste\n"), std::string("0 polynomes dans la liste\n"),
        std::string("Fermeture du fichier de lecture\n"),
        std::string("Reouverture d'une string en lecture de longueur(9)\n")})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}

// A peer's header message reads a "#vars" line that ends with a comma on into the next line, as
// a text input does: the names there once ended the server ("The word x3 at line 2 of the
// header declares no variable").
TYPED_TEST(DispatcherTest, AHeaderMessagesVarsLineGoesOnAfterAComma) {
  using T = TypeParam;
  const std::string text = "#vars x1, x2,\n x3, x4\n#begin\n[x1 + 1, x2^2 - x3, 5*x4]\n";
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    peer.send(T::domain(4));
    for (int i = 0; i < (T::kPrimeField ? 2 : 3); ++i)
      (void)step();
    peer.send(cat({word(MSG_WZ_RMT_OPEN_FILE_STRING), atom(text),
                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}));
    (void)step();
    (void)step();
    if (last_lpol_of<T>(peer, step) != canonical_text({"x1 + 1", "x2^2 - x3", "5*x4"}, T::kPrime))
      return "141 differs";
    return "";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out << run.err;
}

/// The descriptors this process has open.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

TYPED_TEST(DispatcherTest, TextSourceFilesPlainAndCompressedMissingAndReopened) {
  using T = TypeParam;
  const std::vector<std::string> vars = {"x1", "x2", "x3", "x4"};
  qov::test::TempDir dir;
  const std::string plain = dir.path() + "/system.txt";
  const std::string packed = dir.path() + "/packed.txt";
  const std::string missing = dir.path() + "/missing.txt";
  const std::string text =
      "#vars [x1, x2, x3, x4]\n#begin\nx1*x2 + 3*x4,\n[x1 + 1, x2^2 - x3, 5*x4]\n";
  qov::test::write_file(plain, text);
  qov::test::write_file(packed, text);
  ASSERT_EQ(qov::test::run_program({"gzip", "--", packed}), 0);
  const std::string compressed = packed + ".gz";
  ASSERT_TRUE(std::filesystem::exists(compressed));
  const std::string polynomial = canonical_text({"x1*x2 + 3*x4"}, T::kPrime);
  const std::string list = canonical_text({"x1 + 1", "x2^2 - x3", "5*x4"}, T::kPrime);
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    peer.send(cat({T::domain(4), word(MSG_WZ_RMT_VERBOSE)}));
    for (int i = 0; i < (T::kPrimeField ? 3 : 4); ++i)
      (void)step();
    const auto last_pol = [&] { return last_pol_of<T>(peer, step); };
    const auto last_lpol = [&] { return last_lpol_of<T>(peer, step); };
    const auto read = [&](Messages m) {
      peer.send(word(m));
      (void)step();
      return m == MSG_WZ_RMT_READ_POLY_FROM_FILE ? last_pol() : last_lpol();
    };
    const auto open = [&](const std::string& name) {
      peer.send(cat({word(MSG_WZ_RMT_OPEN_FILE), atom(name)}));
      (void)step();
    };
    for (const std::string& name : {plain, compressed}) {
      open(name);
      if (read(MSG_WZ_RMT_READ_POLY_FROM_FILE) != polynomial)
        return name + ": 140 differs";
      if (read(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE) != list)
        return name + ": 141 differs";
      if (read(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE) != "empty")
        return name + ": 141 read past the end";
      // 142, and a second read 140 of the closed source reads end of input.
      peer.send(word(MSG_WZ_RMT_CLOSE_FILE));
      (void)step();
      if (read(MSG_WZ_RMT_READ_POLY_FROM_FILE) != "zero")
        return name + ": 140 read from the closed source";
    }
    // A missing file is reported and leaves the source closed, even after an open one.
    open(plain);
    open(missing);
    if (read(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE) != "empty")
      return "a missing file left the previous source open";
    // 139 again and again closes the previous source each time (the gzip child too).
    open(plain);
    const std::size_t before = open_descriptors();
    for (int i = 0; i < 20; ++i)
      open(i % 2 == 0 ? compressed : plain);
    if (const std::size_t after = open_descriptors(); after != before)
      return "descriptors grew from " + std::to_string(before) + " to " + std::to_string(after);
    if (read(MSG_WZ_RMT_READ_POLY_FROM_FILE) != polynomial)
      return "the last of the repeated sources reads wrong";
    peer.send(cat({word(MSG_WZ_RMT_CLOSE_FILE), word(MSG_WZ_LOOPBACK), word(MSG_WZ_SYNC)}));
    (void)step();
    (void)step();
    return peer.u32() == MSG_WZ_SYNC ? "" : "the server did not go on";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out << run.err;
  for (const std::string& line :
       {"Can't open " + missing + " !\n", "Open " + plain + " as a parse file\n",
        "Open " + compressed + " as a parse file\n",
        std::string("Le fichier texte suivant est prepare pour la lecture (lecture des "
                    "variables)\n")})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}

// A text source with no header at all (a file of 139, a string of 169) ended the server with the
// reader's words alone; a line after them names what is missing and the source now.
TYPED_TEST(DispatcherTest, ATextSourceWithNoHeaderSaysTheHeaderIsMissing) {
  using T = TypeParam;
  qov::test::TempDir dir;
  const std::string twice = dir.path() + "/twice.txt";
  const std::string empty = dir.path() + "/empty.txt";
  qov::test::write_file(twice, "[x1^2-x2, x2^2-2]\n");
  qov::test::write_file(empty, "");
  const std::string no_header =
      " has no header: #vars with the variables, then #list, go before the list\n";
  struct Case {
    Bytes request;
    std::string log;
  };
  const std::vector<Case> cases = {
      {cat({word(MSG_WZ_RMT_OPEN_FILE), atom(twice)}),
       "#error (fatal): The variable x2 is declared twice, line 1\nThe list of " + twice +
           no_header},
      {cat({word(MSG_WZ_RMT_OPEN_FILE), atom(empty)}),
       "#error (fatal): EOF premature dans l'init d'un fichier en lecture !\n" + empty +
           " is empty: a text input holds a header (#vars with the variables, then #list) and "
           "the list after it\n"},
      {cat({word(MSG_WZ_RMT_OPEN_FILE_STRING), atom("[x1^2-1, x2-2]")}),
       "#error (fatal): EOF premature dans l'init d'un fichier en lecture !\nThe list of the "
       "text source" +
           no_header},
  };
  for (const Case& c : cases) {
    const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
      peer.send(cat({T::domain(4), c.request}));
      for (int i = 0; i < (T::kPrimeField ? 4 : 5); ++i)
        (void)step();
      return "the server went on";
    });
    EXPECT_EQ(run.status, 3) << c.log << run.report;
    EXPECT_NE(run.out.find(c.log), std::string::npos) << run.out;
  }
}

TYPED_TEST(DispatcherTest, TextSourceIsNotClosedOrReplacedByTheMessageFileItReads) {
  // A read command in the string source replays a message file that holds 142 and 159: both
  // are refused (the source is being read), and the source goes on after the command.
  using T = TypeParam;
  const std::vector<std::string> vars = {"x1", "x2", "x3", "x4"};
  qov::test::TempDir dir;
  const std::string messages = dir.path() + "/messages.bin";
  const std::string missing = dir.path() + "/missing.bin";
  const Bytes file = cat({word(MSG_WZ_RMT_CLOSE_FILE), word(MSG_WZ_RMT_OPEN_FILE_STRING),
                          atom("[x2]"), word(MSG_WZ_QUIT)});
  qov::test::write_file(messages, std::string(file.begin(), file.end()));
  const std::string text = "#vars [x1, x2, x3, x4]\n#begin\n#read " + messages + "\n[x1 - 1]\n";
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    peer.send(cat({T::domain(4), word(MSG_WZ_RMT_OPEN_FILE_STRING), atom(text),
                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE),
                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE), word(MSG_WZ_RMT_SEND_LAST_LPOL)}));
    for (int i = 0; i < (T::kPrimeField ? 6 : 7); ++i)
      (void)step();
    const auto l = read_plain_list(peer, T::kPrimeField, 4);
    if (canonical_of(l, T::kPrime, vars) != canonical_text({"x1 - 1"}, T::kPrime))
      return "the source did not go on after the read command";
    // A read command naming a missing file is reported, and the server goes on.
    peer.send(cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom("#read " + missing + "\n[x3]"),
                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE),
                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}));
    for (int i = 0; i < 3; ++i)
      (void)step();
    return last_lpol_of<T>(peer, step) == canonical_text({"x3"}, T::kPrime)
               ? ""
               : "the source did not go on after a missing file";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out << run.err;
  for (const std::string& line :
       {std::string("The text source is being read: message 142 ignored\n"),
        std::string("The text source is being read: message 159 ignored\n"),
        "Can't open " + missing + " !\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}

TEST(DispatcherIntTest, NonDefaultPrimesAndTheOffsetWordKeepTheStream) {
  // Two working primes taken from the table away from its top: the list's residues come back
  // exactly, and 173 takes its own word, so the loopback after it is answered.
  const std::uint32_t p1 = 4294967279u;
  const std::uint32_t p2 = 4294967231u;
  const qov::test::ChildRun run =
      serve<IntBuild>([&](Peer& peer, auto step, Listener&) -> std::string {
        peer.send(cat({word(MSG_WZ_set_vect),
                       word(2),
                       word(p1),
                       word(p2),
                       word(MSG_WZ_set_offset),
                       word(1),
                       word(MSG_WZ_set_nb_var),
                       word(2),
                       word(MSG_WZ_Begin),
                       word(MSG_WZ_LAST_GDMP),
                       word(MSG_WZ_RAW),
                       word(2),
                       word(p1 - 5),
                       word(p2 - 7),
                       word(MSG_WZ_DIRPCAT),
                       half(1),
                       half(2),
                       word(MSG_WZ_End),
                       word(MSG_WZ_LOOPBACK),
                       word(MSG_WZ_SYNC),
                       word(MSG_WZ_RMT_SEND_GBASIS)}));
        for (int i = 0; i < 5; ++i)
          (void)step();
        peer.expect(MSG_WZ_SYNC);
        (void)step();
        const auto l = read_plain_list(peer, false, 2);
        if (l.size() != 1 || l[0].size() != 1)
          return "not one term";
        const Term& t = l[0][0];
        if (t.second != std::vector<std::uint64_t>{p1 - 5, p2 - 7} || t.first != ref::Exps{1, 2})
          return "the term came back changed";
        (void)peer.real();
        (void)peer.integer();
        // A new domain forgets the basis read under the old one.
        peer.send(cat({word(MSG_WZ_set_vect), word(1), word(p1), word(MSG_WZ_RMT_SEND_GBASIS)}));
        (void)step();
        (void)step();
        return read_plain_list(peer, false, 2).empty() ? "" : "the old basis survived 172";
      });
  EXPECT_EQ(run.report, "") << run.out << run.err;
}

TEST(DispatcherIntTest, QuitCutsTheSaveFileAndEndsWithStatusZero) {
  char name[] = "/tmp/qov_save_XXXXXX";
  close(mkstemp(name));
  const qov::test::ChildRun run =
      serve<IntBuild>([&](Peer& peer, auto step, Listener&) -> std::string {
        WBUS* save = new WBUS(name);
        for (std::uint32_t k = 0; k < 100; ++k)
          *save << static_cast<Messages>(k); // still in the channel's buffer
        qov::server::int_build::state.options.bin_save_file = save;
        peer.send(word(MSG_WZ_RMT_QUIT));
        (void)step();
        return "127 came back";
      });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::FILE* f = std::fopen(name, "rb");
  ASSERT_NE(f, nullptr);
  const std::string bytes = qov::test::read_all(f);
  std::fclose(f);
  std::remove(name);
  ASSERT_EQ(bytes.size(), 400u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[399]), 99);
}

TEST(DispatcherIntTest, ChangeOfOrderingMatchesTheLexicographicFixtureAndRefusesCyclic4) {
  const std::uint64_t p = IntBuild::kPrime;
  const ref::Zp k{p};
  const ref::PolyFile katsura = ref::read_fixture("systems/katsura-3.txt");
  const ref::PolyFile cyclic = ref::read_fixture("systems/cyclic-4.txt");
  const ref::PolyFile lex = ref::read_fixture("bases/katsura-3.lex.p4294967291.txt");
  const std::string expected = ref::canonical(k, lex.polys, lex.vars);
  // The minimal polynomial: the member of the lexicographic basis in x4 alone.
  std::string minpoly;
  for (const ref::IntPoly& f : lex.polys) {
    bool univariate = true;
    for (const auto& term : f.terms)
      univariate = univariate && term.first[0] == 0 && term.first[1] == 0 && term.first[2] == 0;
    if (univariate)
      minpoly = ref::canonical(k, std::vector<ref::IntPoly>{f}, lex.vars);
  }
  ASSERT_FALSE(minpoly.empty());
  const qov::test::ChildRun run =
      serve<IntBuild>([&](Peer& peer, auto step, Listener&) -> std::string {
        peer.send(IntBuild::domain(4));
        for (int i = 0; i < 3; ++i)
          (void)step();
        const auto basis_of = [&](const ref::PolyFile& system) {
          peer.send(
              cat({word(MSG_WZ_GROEBNER), word(16), word(0), list_bytes(system.polys, false, p)}));
          (void)step();
          (void)read_plain_list(peer, false, 4);
          (void)peer.real();
          (void)peer.integer();
        };
        // The three forms on katsura-3: 25 replies the list, 153 its minimal polynomial, 155
        // keeps the list for 183.
        const auto changes = [&](const std::string& want_list,
                                 const std::string& want_first) -> std::string {
          peer.send(word(MSG_WZ_CHANGE));
          (void)step();
          if (canonical_of(read_plain_list(peer, false, 4), p, lex.vars) != want_list)
            return "25 differs";
          (void)peer.real();
          peer.send(word(MSG_WZ_CHANGE_FIRST_POL));
          (void)step();
          const std::vector<Term> first = read_plain_poly(peer, false, 4);
          const std::string got_first =
              first.empty() ? std::string() : canonical_of({first}, p, lex.vars);
          if (got_first != want_first)
            return "153 differs: " + got_first;
          (void)peer.real();
          peer.send(cat({word(MSG_WZ_RMT_CHANGE), word(MSG_WZ_RMT_SEND_GLBASIS)}));
          (void)step();
          (void)step();
          if (canonical_of(read_plain_list(peer, false, 4), p, lex.vars) != want_list)
            return "155 then 183 differs";
          (void)peer.real();
          (void)peer.integer();
          return "";
        };
        basis_of(katsura);
        if (std::string r = changes(expected, minpoly); !r.empty())
          return "katsura-3: " + r;
        // Cyclic-4 is not zero-dimensional: each is refused, and the server answers the next
        // request.
        basis_of(cyclic);
        if (std::string r = changes(canonical_of({}, p, lex.vars), ""); !r.empty())
          return "cyclic-4: " + r;
        peer.send(cat({word(MSG_WZ_LOOPBACK), word(MSG_WZ_SYNC)}));
        (void)step();
        return peer.u32() == MSG_WZ_SYNC ? "" : "no answer after the refusals";
      });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out << run.err;
  std::size_t warnings = 0;
  for (std::size_t at = 0;
       (at = run.out.find("#C Warning:  not a zero dimensinal system\n", at)) != std::string::npos;
       ++at)
    ++warnings;
  EXPECT_EQ(warnings, 3u) << run.out;
  EXPECT_NE(run.out.find("Time "), std::string::npos) << run.out;
}

/// The two-block fixture of the triangular decompositions, with its field and order.
struct Block3Fixture {
  ref::PolyFile system = ref::read_fixture("lextri/katsura-3-block3.txt");
  ref::PolyFile basis = ref::read_fixture("lextri/katsura-3-block3.p65521.txt");
  int n = static_cast<int>(system.vars.size());
  ref::Zp k{65521};
  ref::Order o{n, system.block1, false};
};

TEST(DispatcherModpTest, LextriSetsAreTriangularAndCountThePoints) {
  const Block3Fixture fixture;
  const auto& [system, basis, n, k, o] = fixture;
  const qov::test::ChildRun run =
      serve<ModpBuild>([&](Peer& peer, auto step, Listener&) -> std::string {
        peer.send(cat({word(MSG_WZ_set_module), word(65521), word(MSG_WZ_set_nb_block),
                       word(static_cast<std::uint32_t>(n)),
                       word(static_cast<std::uint32_t>(system.block1)), word(MSG_WZ_PRETEND_GBASIS),
                       list_bytes(basis.polys, true, 65521), word(MSG_WZ_LEXTRI)}));
        for (int i = 0; i < 3; ++i)
          (void)step();
        (void)peer.integer();
        (void)step();
        const auto sets = qov::test::read_list_list(peer, true, n, qov::test::Form::kPlain);
        (void)peer.real();
        if (peer.integer() != static_cast<int>(sets.size()))
          return "set count";
        std::vector<ref::Poly<ref::Zp>> inputs;
        for (const ref::IntPoly& f : system.polys)
          inputs.push_back(ref::convert(k, o, f));
        std::vector<std::vector<ref::Poly<ref::Zp>>> tri;
        for (const auto& set : sets) {
          tri.emplace_back();
          for (const auto& f : set)
            tri.back().push_back(qov::test::poly_of(f, k, o));
        }
        return qov::test::triangular_report(k, o, inputs, tri, 8);
      });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out;
}

TEST(DispatcherModpTest, ShapeFormScalesTheTailsByTheDerivative) {
  // [x1 - x2^2 - 3, x2^3 + x2 + 1] in the blocks [x1] [x2]: the form multiplies the tail of the
  // first member by the monic derivative of the univariate one, modulo it.
  const std::uint64_t p = 65521;
  ref::IntPoly g;
  g.terms = {{{1, 0}, 1}, {{0, 2}, -1}, {{0, 0}, -3}};
  ref::IntPoly f;
  f.terms = {{{0, 3}, 1}, {{0, 1}, 1}, {{0, 0}, 1}};
  const ref::Zp k{p};
  const ref::Order o{2, 1, false};
  const qov::test::ChildRun run =
      serve<ModpBuild>([&](Peer& peer, auto step, Listener&) -> std::string {
        peer.send(
            cat({word(MSG_WZ_set_module), word(65521), word(MSG_WZ_set_nb_block), word(2), word(1),
                 word(MSG_WZ_PRETEND_GBASIS), list_bytes({g, f}, true, p), word(MSG_WZ_GSL)}));
        for (int i = 0; i < 3; ++i)
          (void)step();
        (void)peer.integer();
        (void)step();
        const auto form = read_plain_list(peer, true, 2);
        (void)peer.real();
        std::vector<ref::Poly<ref::Zp>> got;
        for (const auto& h : form) {
          std::vector<std::pair<ref::Exps, std::uint64_t>> t;
          for (const Term& term : h)
            t.emplace_back(term.first, term.second.at(0));
          got.push_back(ref::from_terms(k, o, t));
        }
        if (got.size() != 2)
          return "not two members";
        // Expected: x1 + NF(t * d, [f]) for the member x1 + t, d the monic derivative of f by x2.
        const ref::Poly<ref::Zp> fr = ref::convert(k, o, f);
        std::vector<std::pair<ref::Exps, std::uint64_t>> dt;
        for (const auto& [e, c] : fr.terms)
          if (e[1] > 0)
            dt.push_back({{e[0], e[1] - 1}, k.mul(c, static_cast<std::uint64_t>(e[1]))});
        const ref::Poly<ref::Zp> d = ref::monic(k, ref::from_terms(k, o, dt));
        const ref::Poly<ref::Zp> t = ref::from_terms(k, o, {{{0, 2}, p - 1}, {{0, 0}, p - 3}});
        const ref::Poly<ref::Zp> want =
            ref::add(k, o, ref::from_terms(k, o, {{{1, 0}, 1}}),
                     ref::normal_form(k, o, ref::mul(k, o, t, d), {fr}));
        const bool first = got[0] == want && ref::monic(k, got[1]) == ref::monic(k, fr);
        const bool second = got[1] == want && ref::monic(k, got[0]) == ref::monic(k, fr);
        if (!first && !second) {
          std::ostringstream os;
          for (const auto& h : got) {
            ref::PrintTo(h, &os);
            os << " ; ";
          }
          return "not the derivative-scaled form: " + os.str();
        }
        return "";
      });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out;
}

// ---- file messages ----

/// A fresh temporary directory, the child's working directory while it lives.
struct WorkDir {
  qov::test::TempDir dir;
  WorkDir() {
    if (chdir(dir.path().c_str()) != 0)
      throw std::runtime_error("chdir");
  }
};

/// Dispatches of the set-up words of T::domain.
template <class T> constexpr int kDomainSteps = T::kPrimeField ? 2 : 3;

/// The fixture's polynomials with every coefficient multiplied by c.
std::vector<ref::IntPoly> scaled(std::vector<ref::IntPoly> polys, long c) {
  for (ref::IntPoly& f : polys)
    for (auto& term : f.terms)
      term.second *= c;
  return polys;
}

/// The top-level items of a Fortran-form list "[a,b,...]\n" (white space dropped, nested
/// brackets kept whole): a reader of that form separate from the server's parser.
std::vector<std::string> list_items(const std::string& text) {
  if (text.empty() || text.back() != '\n')
    throw std::runtime_error("no newline after the list");
  std::string t;
  for (char c : text)
    if (std::isspace(static_cast<unsigned char>(c)) == 0)
      t.push_back(c);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']')
    throw std::runtime_error("not a list: " + t.substr(0, 80));
  std::vector<std::string> items;
  if (t == "[]")
    return items;
  int depth = 0;
  std::string item;
  for (std::size_t i = 1; i + 1 < t.size(); ++i) {
    const char c = t[i];
    depth += c == '[' ? 1 : c == ']' ? -1 : 0;
    if (c == ',' && depth == 0) {
      items.push_back(item);
      item.clear();
    } else {
      item.push_back(c);
    }
  }
  items.push_back(item);
  return items;
}

/// A Fortran-form list of polynomials read back modulo k.
std::vector<ref::Poly<ref::Zp>> text_polys(const std::string& text,
                                           const std::vector<std::string>& vars, const ref::Zp& k,
                                           const ref::Order& o) {
  std::vector<ref::Poly<ref::Zp>> g;
  for (const std::string& item : list_items(text))
    g.push_back(ref::convert(k, o, ref::parse_poly(item, vars)));
  return g;
}

/// 170 with the names x1 .. x4, so that text files print them.
Bytes four_names() {
  return cat({word(MSG_WZ_RMT_LIST_VARIABLES), atom("x1"), atom("x2"), atom("x3"), atom("x4")});
}

TYPED_TEST(DispatcherTest, BinarySaveOverALongerFileIsRestoredMonicByLoadGbasis) {
  using T = TypeParam;
  const ref::PolyFile basis =
      ref::read_fixture("bases/katsura-3.p" + std::to_string(T::kPrime) + ".txt");
  const ref::Zp k{T::kPrime};
  const std::string expected = ref::canonical(k, basis.polys, basis.vars);
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    WorkDir work;
    qov::test::write_file("basis.bin", std::string(100000, 'z'));
    // The basis times 3 stored as it is by [6], saved by 129 (over the longer file) and 138.
    peer.send(
        cat({T::domain(4), word(MSG_WZ_RMT_VERBOSE),
             list_bytes(scaled(basis.polys, 3), T::kPrimeField, T::kPrime), word(MSG_WZ_RMT_SAVE),
             atom("basis.bin"), word(MSG_WZ_RMT_SAVE_HOMOG), atom("homog.bin")}));
    for (int i = 0; i < kDomainSteps<T> + 4; ++i)
      (void)step();
    Peer file(Peer::OnFile{}, "basis.bin");
    const auto saved = read_list(file, T::kPrimeField, 4);
    if (!file.at_end())
      return "bytes after the saved list";
    if (canonical_of(saved, T::kPrime, basis.vars) != expected)
      return "saved list differs from the fixture";
    for (const auto& f : saved)
      if (f.at(0).second.at(0) != 3)
        return "the save changed the coefficients";
    // 138 leaves the last variable out of every exponent.
    Peer homog(Peer::OnFile{}, "homog.bin");
    const auto three = read_list(homog, T::kPrimeField, 3);
    if (!homog.at_end() || three.size() != saved.size())
      return "homogeneous save not one list of the basis";
    for (std::size_t i = 0; i < saved.size(); ++i)
      for (std::size_t j = 0; j < saved[i].size(); ++j)
        if (three[i].at(j).first !=
                ref::Exps(saved[i][j].first.begin(), saved[i][j].first.begin() + 3) ||
            three[i][j].second != saved[i][j].second)
          return "homogeneous save term differs";
    // A new domain forgets the basis; 135 restores it from the file, made monic.
    peer.send(cat({T::domain(4), word(MSG_WZ_RMT_LOAD_GBASIS), atom("basis.bin"),
                   word(MSG_WZ_RMT_SEND_GBASIS)}));
    for (int i = 0; i < kDomainSteps<T> + 2; ++i)
      (void)step();
    const auto back = read_plain_list(peer, T::kPrimeField, 4);
    (void)peer.real();
    if (peer.integer() != 8)
      return "solution count of the loaded basis";
    for (const auto& f : back)
      if (f.at(0).second.at(0) != 1)
        return "a loaded member is not monic";
    return canonical_of(back, T::kPrime, basis.vars) == expected ? "" : "loaded basis differs";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out;
  EXPECT_NE(
      run.out.find("Sauver la dernier base de Groebner dans un fichier binaire\n"
                   "Sauver dans fichier binaire homog.bin la base de Groebner (mode homog)\n"),
      std::string::npos)
      << run.out;
  const std::string count = std::to_string(basis.polys.size());
  EXPECT_NE(run.out.find("Load gbasis from basis.bin file\n" + count +
                         " polynomes in memory\nDim of basis = 8\n"),
            std::string::npos)
      << run.out;
}

// A session that changes rings: the name message of the second ring added its names behind the
// first ring's (165 answered "a b c x y" in the ring (x,y), a text source was read with the first
// ring's names, a text save printed them), and the solution count and time of the ring before
// were answered in the new one (162 answered 4, and so did 158 and the basis of a list that is
// zero there). The second ring's names are its own now, and it starts with no count (-1, as at
// start-up) and no time.
TYPED_TEST(DispatcherTest, ARingChangeGivesTheNamesOfThatRingAloneAndForgetsItsCount) {
  using T = TypeParam;
  const int setup = T::kPrimeField ? 2 : 3;
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    WorkDir work;
    const std::vector<std::string> abc = {"a", "b", "c"};
    peer.send(cat({T::domain(3), word(MSG_WZ_RMT_LIST_VARIABLES), atom("a"), atom("b"), atom("c"),
                   word(MSG_WZ_GROEBNER), word(16), word(0),
                   list_bytes({ref::parse_poly("a^2 - 1", abc), ref::parse_poly("b^2 - 1", abc),
                               ref::parse_poly("c - 1", abc)},
                              T::kPrimeField, T::kPrime)}));
    for (int i = 0; i < setup + 2; ++i)
      (void)step();
    (void)read_plain_list(peer, T::kPrimeField, 3);
    (void)peer.real();
    if (peer.integer() != 4)
      return "the first ring's count";
    const std::vector<std::string> xy = {"x", "y"};
    peer.send(cat({T::domain(2), word(MSG_WZ_RMT_LIST_VARIABLES), atom("x"), atom("y"),
                   word(MSG_WZ_RMT_SEND_VARIABLES), word(MSG_WZ_RMT_SEND_DIMENSION),
                   word(MSG_WZ_RMT_SEND_GBASIS)}));
    for (int i = 0; i < setup + 2; ++i)
      (void)step();
    if (peer.u32() != 2)
      return "165 count";
    for (const char* name : {"x", "y"}) {
      peer.expect(MSG_WZ_Atome);
      std::string got(peer.u32(), '\0');
      peer.read_bytes(got.data(), got.size());
      if (got != name)
        return "165 sent " + got;
    }
    (void)step();
    if (peer.integer() != -1)
      return "162 answered the first ring's count";
    (void)step();
    if (!read_plain_list(peer, T::kPrimeField, 2).empty())
      return "158 sent a list";
    if (peer.real() != 0.0F || peer.integer() != -1)
      return "158 answered the first ring's time or count";
    // The basis of a list that is zero here has no count either.
    peer.send(cat({word(MSG_WZ_GROEBNER), word(16), word(0),
                   list_bytes({ref::parse_poly("0", xy)}, T::kPrimeField, T::kPrime)}));
    (void)step();
    if (!read_plain_list(peer, T::kPrimeField, 2).empty())
      return "the basis of zero";
    (void)peer.real();
    if (peer.integer() != -1)
      return "the basis of zero answered the first ring's count";
    // A text source in the ring's own names; its text save prints them.
    peer.send(cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom("[x^2 - y, y^2 - 4]"),
                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE), word(MSG_WZ_RMT_PRETEND_GBASIS_LAST),
                   word(MSG_WZ_RMT_SAVE_TXT_GBASIS), atom("basis.txt"), word(MSG_WZ_LOOPBACK),
                   word(MSG_WZ_SYNC)}));
    for (int i = 0; i < 5; ++i)
      (void)step();
    if (peer.u32() != MSG_WZ_SYNC)
      return "the stream lost its place";
    std::ifstream saved("basis.txt");
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    const std::string minus_one = std::to_string(T::kPrime - 1);
    const std::string minus_four = std::to_string(T::kPrime - 4);
    if (text != "[x^2+" + minus_one + "*y,y^2+" + minus_four + "]\n")
      return "149 saved " + text;
    return "";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out;
}

TYPED_TEST(DispatcherTest, LoadCarriesOutAFileOfSetUpMessagesUpToItsQuit) {
  using T = TypeParam;
  const ref::PolyFile basis =
      ref::read_fixture("bases/katsura-3.p" + std::to_string(T::kPrime) + ".txt");
  const std::string expected = ref::canonical(ref::Zp{T::kPrime}, basis.polys, basis.vars);
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    WorkDir work;
    // Set-up, a pretended basis (its reply goes to the file channel, which drops it), QUIT, and
    // after it a message that would end the server if it were read.
    const Bytes file = cat({T::domain(4), word(MSG_WZ_PRETEND_GBASIS),
                            list_bytes(basis.polys, T::kPrimeField, T::kPrime), word(MSG_WZ_QUIT),
                            word(MSG_WZ_set_nb_var), word(0)});
    qov::test::write_file("setup.msg", std::string(file.begin(), file.end()));
    const std::size_t before = open_descriptors();
    peer.send(cat({word(MSG_WZ_RMT_VERBOSE), word(MSG_WZ_RMT_LOAD), atom("setup.msg"),
                   word(MSG_WZ_RMT_SEND_DIMENSION), word(MSG_WZ_RMT_SEND_GBASIS)}));
    for (int i = 0; i < 3; ++i)
      (void)step();
    if (open_descriptors() != before)
      return "the load left a descriptor open";
    if (peer.integer() != 8)
      return "solution count after the load";
    (void)step();
    const auto got = read_plain_list(peer, T::kPrimeField, 4);
    (void)peer.real();
    (void)peer.integer();
    return canonical_of(got, T::kPrime, basis.vars) == expected ? "" : "loaded basis differs";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out;
  EXPECT_NE(run.out.find("parse le fichier: Load setup.msg file\n"), std::string::npos) << run.out;
}

TYPED_TEST(DispatcherTest, FileNamesAreOpenedAsGivenOrRefusedAndTheServerGoesOn) {
  using T = TypeParam;
  const ref::PolyFile basis =
      ref::read_fixture("bases/katsura-3.p" + std::to_string(T::kPrime) + ".txt");
  const std::string expected = ref::canonical(ref::Zp{T::kPrime}, basis.polys, basis.vars);
  const std::string too_long(qov::rt::kMaxNamedFile + 1, 'n');
  struct Case {
    std::uint32_t m;
    std::string name;
  };
  // Refused or failing: every message is reported and has no further effect.
  const std::vector<Case> refused = {
      {MSG_WZ_RMT_LOAD, ""},
      {MSG_WZ_RMT_LOAD, too_long},
      {MSG_WZ_RMT_LOAD, "missing.msg"},
      {MSG_WZ_RMT_LOAD_GBASIS, ""},
      {MSG_WZ_RMT_LOAD_GBASIS, too_long},
      {MSG_WZ_RMT_LOAD_GBASIS, "nodir/basis.bin"},
      {MSG_WZ_RMT_SAVE, ""},
      {MSG_WZ_RMT_SAVE, too_long},
      {MSG_WZ_RMT_SAVE, "link"},
      {MSG_WZ_RMT_SAVE_HOMOG, "link"},
      {MSG_WZ_RMT_SAVE_TXT_GBASIS, "link"},
      {MSG_WZ_RMT_SAVE_TXT_REDUC, "nodir/reduc.txt"},
      {MSG_WZ_RMT_SAVE_TXT_GBASIS, ""},
  };
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    WorkDir work;
    if (mkdir("sub", 0700) != 0)
      return "mkdir";
    qov::test::write_file("target", "keep");
    if (symlink("target", "link") != 0)
      return "symlink";
    peer.send(cat({T::domain(4), word(MSG_WZ_PRETEND_GBASIS),
                   list_bytes(basis.polys, T::kPrimeField, T::kPrime)}));
    for (int i = 0; i < kDomainSteps<T> + 1; ++i)
      (void)step();
    (void)peer.integer();
    const std::size_t before = open_descriptors();
    for (const Case& c : refused) {
      peer.send(cat({word(c.m), atom(c.name), word(MSG_WZ_LOOPBACK), word(MSG_WZ_SYNC)}));
      (void)step();
      (void)step();
      if (peer.u32() != MSG_WZ_SYNC)
        return "lost the stream after " + std::to_string(c.m);
    }
    if (open_descriptors() != before)
      return "a refusal left a descriptor open";
    if (qov::test::read_file("target") != "keep")
      return "written through the link";
    // An absolute name and one through "..": saved, then restored.
    const std::string absolute = work.dir.path() + "/abs.bin";
    peer.send(cat({word(MSG_WZ_RMT_SAVE), atom(absolute), word(MSG_WZ_RMT_LOAD_GBASIS),
                   atom("sub/../abs.bin"), word(MSG_WZ_RMT_SEND_GBASIS)}));
    for (int i = 0; i < 3; ++i)
      (void)step();
    const auto got = read_plain_list(peer, T::kPrimeField, 4);
    (void)peer.real();
    (void)peer.integer();
    return canonical_of(got, T::kPrime, basis.vars) == expected ? "" : "basis differs";
  });
  EXPECT_EQ(run.status, 0) << run.out.substr(0, 2000) << run.err;
  EXPECT_EQ(run.report, "") << run.out.substr(0, 2000);
  for (const Case& c : refused)
    EXPECT_NE(run.out.find("Error: Can't open " + c.name + " !\n"), std::string::npos)
        << c.m << " " << c.name.substr(0, 20);
  EXPECT_EQ(run.out.find("Load "), run.out.find("Load gbasis from sub/../abs.bin file\n"))
      << "a refused load went on: " << run.out.substr(0, 2000);
}

TYPED_TEST(DispatcherTest, AFileThatLoadsItselfStopsAtTheNestingBound) {
  using T = TypeParam;
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    WorkDir work;
    const Bytes self = cat({word(MSG_WZ_RMT_LOAD), atom("self.msg"), word(MSG_WZ_QUIT)});
    qov::test::write_file("self.msg", std::string(self.begin(), self.end()));
    const std::size_t before = open_descriptors();
    peer.send(
        cat({word(MSG_WZ_RMT_LOAD), atom("self.msg"), word(MSG_WZ_LOOPBACK), word(MSG_WZ_SYNC)}));
    (void)step();
    (void)step();
    if (peer.u32() != MSG_WZ_SYNC)
      return "the server did not go on";
    return open_descriptors() == before ? "" : "descriptors left open";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out;
  std::size_t loads = 0;
  for (std::size_t at = run.out.find("Load self.msg file\n"); at != std::string::npos;
       at = run.out.find("Load self.msg file\n", at + 1))
    ++loads;
  EXPECT_EQ(loads, static_cast<std::size_t>(qov::server::kMaxLoadDepth)) << run.out;
  EXPECT_NE(run.out.find("Error: Can't load self.msg: more than 16 nested loads !\n"),
            std::string::npos)
      << run.out;
}

TYPED_TEST(DispatcherTest, TextSavesReadBackAsTheFixtures) {
  using T = TypeParam;
  const ref::PolyFile system = ref::read_fixture("systems/katsura-3.txt");
  const ref::PolyFile basis =
      ref::read_fixture("bases/katsura-3.p" + std::to_string(T::kPrime) + ".txt");
  const ref::Zp k{T::kPrime};
  const ref::Order o{4, 0, false};
  const std::string expected = ref::canonical(k, basis.polys, basis.vars);
  std::vector<ref::Poly<ref::Zp>> g;
  for (const ref::IntPoly& f : basis.polys)
    g.push_back(ref::convert(k, o, f));
  ref::IntPoly x1sq;
  x1sq.terms.push_back({{2, 0, 0, 0}, mpz_class(1)});
  const ref::Poly<ref::Zp> reduced =
      ref::monic(k, ref::normal_form(k, o, ref::convert(k, o, x1sq), g));
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    WorkDir work;
    qov::test::write_file("gb.txt", std::string(50000, 'z'));
    const Bytes one = list_bytes({x1sq}, T::kPrimeField, T::kPrime);
    peer.send(cat({T::domain(4), four_names(), word(MSG_WZ_RMT_VERBOSE), word(MSG_WZ_RMT_GROEBNER),
                   word(16), word(0), list_bytes(system.polys, T::kPrimeField, T::kPrime),
                   word(MSG_WZ_RMT_SAVE_TXT_GBASIS), atom("gb.txt"), word(MSG_WZ_RMT_USE_AS_REDUC),
                   word(MSG_WZ_RMT_NORMAL_FORM), Bytes(one.begin() + 4, one.end() - 4),
                   word(MSG_WZ_RMT_SAVE_TXT_REDUC), atom("reduc.txt")}));
    for (int i = 0; i < kDomainSteps<T> + 7; ++i)
      (void)step();
    const std::vector<std::string>& names = basis.vars;
    if (ref::canonical(k, text_polys(qov::test::read_file("gb.txt"), names, k, o), names) !=
        expected)
      return "gb.txt differs from the fixture: " + qov::test::read_file("gb.txt").substr(0, 200);
    const auto r = text_polys(qov::test::read_file("reduc.txt"), names, k, o);
    if (r.size() != 1 || ref::monic(k, r[0]) != reduced)
      return "reduc.txt is not the normal form: " + qov::test::read_file("reduc.txt");
    if constexpr (!T::kPrimeField) {
      // 154: the lexicographic basis that 155 keeps.
      peer.send(cat({word(MSG_WZ_RMT_CHANGE), word(MSG_WZ_RMT_SAVE_TXT_LEX), atom("lex.txt")}));
      (void)step();
      (void)step();
      const ref::PolyFile lex = ref::read_fixture("bases/katsura-3.lex.p4294967291.txt");
      const ref::Order lo{4, 0, true};
      if (ref::canonical(k, text_polys(qov::test::read_file("lex.txt"), names, k, lo), names) !=
          ref::canonical(k, lex.polys, lex.vars))
        return "lex.txt differs from the fixture: " + qov::test::read_file("lex.txt");
    }
    return "";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out;
  for (const char* line :
       {"Affichage fortran dans fichier gb.txt de la derniere base de Groebner\n",
        "Affichage fortran dans fichier reduc.txt de Liste Reduction\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  if constexpr (!T::kPrimeField) {
    EXPECT_NE(
        run.out.find("Affichage fortran dans fichier lex.txt de la derniere base lex (FGLM)\n"),
        std::string::npos)
        << run.out;
  }
}

TEST(DispatcherModpTest, TriangularSetsSavedAsTextCountThePoints) {
  const Block3Fixture fixture;
  const auto& [system, basis, n, k, o] = fixture;
  const qov::test::ChildRun run =
      serve<ModpBuild>([&](Peer& peer, auto step, Listener&) -> std::string {
        WorkDir work;
        Bytes names = word(MSG_WZ_RMT_LIST_VARIABLES);
        for (const std::string& v : system.vars)
          names = cat({names, atom(v)});
        peer.send(cat(
            {word(MSG_WZ_set_module), word(65521), word(MSG_WZ_set_nb_block),
             word(static_cast<std::uint32_t>(n)), word(static_cast<std::uint32_t>(system.block1)),
             names, word(MSG_WZ_RMT_PRETEND_GBASIS), list_bytes(basis.polys, true, 65521),
             word(MSG_WZ_RMT_LEXTRI), word(MSG_WZ_RMT_SAVE_TXT_LEXTRI), atom("tri.txt")}));
        for (int i = 0; i < 6; ++i)
          (void)step();
        std::vector<ref::Poly<ref::Zp>> inputs;
        for (const ref::IntPoly& f : system.polys)
          inputs.push_back(ref::convert(k, o, f));
        const std::string text = qov::test::read_file("tri.txt");
        int points = 0;
        for (const std::string& set : list_items(text)) {
          const auto tri = text_polys(set + "\n", system.vars, k, o);
          if (tri.size() != static_cast<std::size_t>(n))
            return "a set without one polynomial per variable: " + set;
          if (!ref::reduces_to_zero(k, o, inputs, tri))
            return "an input does not reduce to zero modulo a set";
          int product = 1;
          for (const auto& f : tri) {
            int degree = 0;
            for (int e : f.terms.at(0).first)
              degree += e;
            product *= degree;
          }
          points += product;
        }
        return points == 8 ? "" : "points " + std::to_string(points) + " in " + text;
      });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out;
}

TYPED_TEST(DispatcherTest, RandomWordsAfterASetUpEndWithStatusZeroOrThree) {
  using T = TypeParam;
  const ref::PolyFile system = ref::read_fixture("systems/katsura-3.txt");
  // The file messages come with names from this table, all inside the run's directory (one for
  // every case, so later cases find what earlier ones saved).
  const std::uint32_t file_messages[] = {
      MSG_WZ_RMT_SAVE,         MSG_WZ_RMT_SAVE_HOMOG,      MSG_WZ_RMT_LOAD,
      MSG_WZ_RMT_LOAD_GBASIS,  MSG_WZ_RMT_SAVE_TXT_REDUC,  MSG_WZ_RMT_SAVE_TXT_GBASIS,
      MSG_WZ_RMT_SAVE_TXT_LEX, MSG_WZ_RMT_SAVE_TXT_LEXTRI, MSG_WZ_RMT_OPEN_FILE};
  const char* names[] = {"a.bin", "b.txt", "sub/../a.bin", "", "missing/x", "c.gz", "b.txt"};
  const qov::test::TempDir work;
  const std::string sub = work.path() + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  std::mt19937 rng(45);
  for (int c = 0; c < 60; ++c) {
    // A valid set-up and basis, then words mostly among the message numbers, some raw, and file
    // messages with a name.
    Bytes stream = cat({T::domain(4), word(MSG_WZ_GROEBNER), word(16), word(0),
                        list_bytes(system.polys, T::kPrimeField, T::kPrime)});
    for (int k = 0; k < 12; ++k) {
      const std::uint32_t r = rng();
      if (r % 3 == 0)
        stream = cat({stream, word(file_messages[(r / 3) % std::size(file_messages)]),
                      atom(names[(r / 64) % std::size(names)])});
      else
        stream = cat({stream, word(r % 4 == 1 ? r : r % 200)});
    }
    const qov::test::ChildRun run = qov::test::run_in_child([&]() -> std::string {
      alarm(60);
      if (chdir(work.path().c_str()) != 0)
        return "chdir";
      T::start();
      int fds[2];
      if (pipe(fds) != 0)
        return "pipe";
      (void)!write(fds[1], stream.data(), stream.size());
      close(fds[1]);
      BUS bus(fds[0]);
      bus.can_write = 0;
      for (Messages out = MSG_WZ_UNKNOWN; out != MSG_WZ_QUIT;) {
        Messages m{};
        bus >> m;
        if (m == MSG_WZ_PGROEBNER || m == MSG_WZ_PGROEBNER2 || m == MSG_WZ_LPGROEBNER)
          break; // they connect where the stream says
        (void)T::dispatch(bus, out, m);
      }
      return "";
    });
    // A quit after a save that could not be opened ends with that failure's status.
    EXPECT_TRUE(run.status == 0 || run.status == 3 || run.status == qov::rt::kOutputFailedStatus)
        << "case " << c << ": status " << run.status << ", signal " << run.signal << "\n"
        << run.err.substr(0, 4000);
  }
  // The file messages were reached: saves left their files.
  EXPECT_EQ(access((work.path() + "/a.bin").c_str(), F_OK), 0);
  EXPECT_EQ(access((work.path() + "/b.txt").c_str(), F_OK), 0);
}

// ---- the layout of the replies ----

/// The bytes as hexadecimal words, for a failure message.
std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", b[i]);
    s += (i > 0 && i % 4 == 0 ? " " : "") + std::string(buf);
  }
  return s;
}

/// What the peer receives, checked in order: exact bytes, then the items that follow a reply.
/// The first mismatch is kept and the later checks are skipped; a reply that ends early is
/// reported once nothing more arrives, not waited for.
struct Received {
  const Peer& peer;
  std::string failure;

  Received& bytes(const Bytes& want, const std::string& what) {
    if (!failure.empty())
      return *this;
    Bytes got(want.size());
    for (std::size_t n = 0; n < got.size();) {
      const ssize_t k =
          readable(peer.fd, 5000) ? ::read(peer.fd, got.data() + n, got.size() - n) : 0;
      if (k <= 0) {
        failure = what + ": the reply ended after " + std::to_string(n) + " bytes";
        return *this;
      }
      n += static_cast<std::size_t>(k);
    }
    if (got != want)
      failure = what + ": " + hex(got) + " where " + hex(want) + " was due";
    return *this;
  }
  /// The float item of the time, whatever its value.
  Received& time() {
    if (failure.empty())
      (void)peer.real();
    return *this;
  }
  Received& integer(int want, const std::string& what) {
    if (failure.empty())
      if (const int got = peer.integer(); got != want)
        failure = what + ": " + std::to_string(got) + " where " + std::to_string(want) + " was due";
    return *this;
  }
};

/// A coefficient in the plain layout: the residue, or for a residue vector (one working prime)
/// its count and the residue.
template <class T> Bytes plain_coef(std::uint32_t v) {
  return T::kPrimeField ? word(v) : cat({word(1), word(v)});
}
/// The same in the protocol layout: [10][v], or [171][1][v].
template <class T> Bytes protocol_coef(std::uint32_t v) {
  return cat({word(T::kPrimeField ? MSG_WZ_GF : MSG_WZ_RAW), plain_coef<T>(v)});
}

/// x^2 + 3 in one variable, spelt by hand. Plain: [11] 1 x^2 [14] 3 x^0, the exponents as bare
/// 16-bit values. Protocol: [123], then the coefficients led by their tag and the exponents by
/// [12].
template <class T> Bytes plain_x2_plus_3() {
  return cat({word(MSG_WZ_GDMP), plain_coef<T>(1), half(2), word(MSG_WZ_LAST_GDMP),
              plain_coef<T>(3), half(0)});
}
template <class T> Bytes protocol_x2_plus_3() {
  return cat({word(MSG_WZ_NEED_SORT), word(MSG_WZ_GDMP), protocol_coef<T>(1), word(MSG_WZ_DIRPCAT),
              half(2), word(MSG_WZ_LAST_GDMP), protocol_coef<T>(3), word(MSG_WZ_DIRPCAT), half(0)});
}
/// A list of the given polynomial bytes, [6] ... [7].
Bytes listed(std::initializer_list<Bytes> polys) {
  Bytes b = word(MSG_WZ_Begin);
  for (const Bytes& p : polys)
    b = cat({b, p});
  return cat({b, word(MSG_WZ_End)});
}

/// The one-variable request polynomial x^c (or x^2 + 3 for c = 0), without its list's [6] [7].
Bytes request_poly(bool prime_field, std::uint64_t p, int c) {
  ref::IntPoly f;
  if (c == 0)
    f.terms = {{{2}, mpz_class(1)}, {{0}, mpz_class(3)}};
  else
    f.terms = {{{c}, mpz_class(1)}};
  const Bytes l = list_bytes({f}, prime_field, p);
  return Bytes(l.begin() + 4, l.end() - 4);
}

TYPED_TEST(DispatcherTest, RepliesComeInThePlainLayoutWhileSavesKeepTheProtocolOne) {
  using T = TypeParam;
  const std::uint32_t p = static_cast<std::uint32_t>(T::kPrime);
  const Bytes x2 = plain_x2_plus_3<T>();
  const Bytes system =
      cat({word(MSG_WZ_Begin), request_poly(T::kPrimeField, p, 0), word(MSG_WZ_End)});
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    WorkDir work;
    Received got{peer, ""};
    // Nothing stored yet: 158 and 166 answer the empty list [6][7], 161 the zero polynomial [8].
    peer.send(cat({T::domain(1), word(MSG_WZ_RMT_SEND_GBASIS), word(MSG_WZ_RMT_SEND_LAST_LPOL),
                   word(MSG_WZ_RMT_SEND_LAST_POL)}));
    for (int i = 0; i < kDomainSteps<T> + 3; ++i)
      (void)step();
    got.bytes(listed({}), "158 before a basis").time().integer(-1, "158 before a basis");
    got.bytes(listed({}), "166 before a list");
    got.bytes(word(MSG_WZ_NIL), "161 before a polynomial").time();
    // 15 of [x^2 + 3]: the basis, the time and 2 solutions; 158 sends the same again.
    peer.send(cat(
        {word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0), system, word(MSG_WZ_RMT_SEND_GBASIS)}));
    (void)step();
    got.bytes(listed({x2}), "15").time().integer(2, "15");
    (void)step();
    got.bytes(listed({x2}), "158").time().integer(2, "158");
    // 23 and 71 by that basis: x^3 reduces to -3x, x^2 + 3 to zero.
    const Bytes minus_3x = cat({word(MSG_WZ_LAST_GDMP), plain_coef<T>(p - 3), half(1)});
    for (const std::uint32_t m : {MSG_WZ_NORMAL_FORM, MSG_WZ_FAST_NORMAL_FORM}) {
      peer.send(cat({word(m), request_poly(T::kPrimeField, p, 3), word(m),
                     request_poly(T::kPrimeField, p, 0)}));
      (void)step();
      (void)step();
      const std::string name = std::to_string(m);
      got.bytes(minus_3x, name + " of x^3").time();
      got.bytes(word(MSG_WZ_NIL), name + " of a member").time();
    }
    if (!got.failure.empty())
      return got.failure;
    // 129 saves that basis in the protocol layout, which 135 reads back. A loaded file's own
    // replies (it asks a basis and 158) go to the file channel, which drops them, not to the
    // peer.
    const Bytes request = cat({T::domain(1), word(MSG_WZ_GROEBNER), word(MSG_WZ_int), word(0),
                               system, word(MSG_WZ_RMT_SEND_GBASIS), word(MSG_WZ_QUIT)});
    qov::test::write_file("request.msg", std::string(request.begin(), request.end()));
    peer.send(cat({word(MSG_WZ_RMT_SAVE), atom("basis.bin"), word(MSG_WZ_RMT_LOAD),
                   atom("request.msg"), word(MSG_WZ_RMT_LOAD_GBASIS), atom("basis.bin"),
                   word(MSG_WZ_RMT_SEND_GBASIS), word(MSG_WZ_LOOPBACK), word(MSG_WZ_SYNC)}));
    for (int i = 0; i < 5; ++i)
      (void)step();
    const std::string text = qov::test::read_file("basis.bin");
    const Bytes saved(text.begin(), text.end());
    if (saved != listed({protocol_x2_plus_3<T>()}))
      return "129 saved " + hex(saved);
    got.bytes(listed({x2}), "158 after 129, 133 and 135").time().integer(2, "158 after 135");
    return got.bytes(word(MSG_WZ_SYNC), "164 after the replies").failure;
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out << run.err;
}

TEST(DispatcherModpTest, ListsOfListsComeInThePlainLayout) {
  // [[x^2 + 3]] declared by 87 comes back from 184; 82 decomposes the basis [x^2 + 3] into that
  // one set. Each list has its own [6] and [7].
  using T = ModpBuild;
  const Bytes sets = listed({listed({plain_x2_plus_3<T>()})});
  const Bytes basis = cat({word(MSG_WZ_Begin), request_poly(true, T::kPrime, 0), word(MSG_WZ_End)});
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    Received got{peer, ""};
    peer.send(cat({T::domain(1), word(MSG_WZ_PRETEND_TRIANGSETS), word(MSG_WZ_Begin), basis,
                   word(MSG_WZ_End), word(MSG_WZ_RMT_SEND_TRIANG)}));
    for (int i = 0; i < kDomainSteps<T> + 2; ++i)
      (void)step();
    got.integer(1, "87 set count").bytes(sets, "184").time();
    peer.send(cat({word(MSG_WZ_PRETEND_GBASIS), basis, word(MSG_WZ_LEXTRI)}));
    (void)step();
    (void)step();
    return got.integer(2, "59 solution count").bytes(sets, "82").time().integer(1, "82").failure;
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out << run.err;
}

TEST(DispatcherIntTest, LexicographicRepliesComeInThePlainLayout) {
  // The change of ordering of [x^2 + 3]: 25 replies the list, 153 its polynomial, 155 keeps the
  // list for 183; each coefficient a residue vector as its count and residues, the exponents
  // bare.
  using T = IntBuild;
  const Bytes x2 = plain_x2_plus_3<T>();
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    Received got{peer, ""};
    peer.send(cat({T::domain(1), word(MSG_WZ_PRETEND_GBASIS), word(MSG_WZ_Begin),
                   request_poly(false, T::kPrime, 0), word(MSG_WZ_End), word(MSG_WZ_CHANGE),
                   word(MSG_WZ_CHANGE_FIRST_POL), word(MSG_WZ_RMT_CHANGE),
                   word(MSG_WZ_RMT_SEND_GLBASIS)}));
    for (int i = 0; i < kDomainSteps<T> + 5; ++i)
      (void)step();
    got.integer(2, "59 solution count").bytes(listed({x2}), "25").time();
    return got.bytes(x2, "153").time().bytes(listed({x2}), "183").time().integer(2, "183").failure;
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out << run.err;
}

} // namespace

namespace {

/// x_i^2 + 3 x_(i+1) - 5 for i < n (indices modulo n): 2^n solutions.
std::vector<ref::IntPoly> squares_system(int n) {
  std::vector<ref::IntPoly> sys;
  for (int i = 0; i < n; ++i) {
    ref::Exps a(n, 0), b(n, 0), c(n, 0);
    a[i] = 2;
    b[(i + 1) % n] = 1;
    ref::IntPoly f;
    f.terms = {{a, mpz_class(1)}, {b, mpz_class(3)}, {c, mpz_class(-5)}};
    sys.push_back(f);
  }
  return sys;
}

/// The set-up of a ring of three variables with the given names; split: the integer build is
/// sent a first block of one variable (MSG_WZ_set_nb_block 3 1). Answers the messages it holds.
template <class T> std::pair<Bytes, int> three_names(std::vector<std::string> names, bool split) {
  Bytes b = T::domain(3);
  int steps = kDomainSteps<T>;
  if (split) {
    b = cat({b, word(MSG_WZ_set_nb_block), word(3), word(1)});
    ++steps;
  }
  b = cat({b, word(MSG_WZ_RMT_LIST_VARIABLES)});
  for (const std::string& name : names)
    b = cat({b, atom(name)});
  return {b, steps + 1};
}

} // namespace

// A set-up that keeps the variable count, the first block and the coefficients but names other
// variables, the same ones in another order, or (integer build) splits them otherwise, is another
// ring: it forgets the count of the basis before (158 and 162 answer -1, as right after a first
// set-up), where it kept it; repeating the same ring keeps it. Within one ring, a basis of a list
// that is zero there ([], [0], a multiple of the prime) is the zero ideal: -1, where it answered
// the count of the basis before.
TYPED_TEST(DispatcherTest, AnotherRingOrAZeroListAnswersNoCountOfTheBasisBefore) {
  using T = TypeParam;
  const std::vector<ref::IntPoly> system = squares_system(3); // 8 solutions
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool split;
    int count; // 158 and 162 after the set-up
  };
  std::vector<Case> cases = {{"other names", {"x", "y", "z"}, false, -1},
                             {"the names in another order", {"b", "a", "c"}, false, -1},
                             {"the same ring again", {"a", "b", "c"}, false, 8}};
  if (!T::kPrimeField)
    cases.push_back({"another block split", {"a", "b", "c"}, true, -1});
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    const auto send = [&](const std::pair<Bytes, int>& m) {
      peer.send(m.first);
      for (int i = 0; i < m.second; ++i)
        (void)step();
    };
    const auto basis_count = [&](const std::vector<ref::IntPoly>& polys) {
      peer.send(cat({word(MSG_WZ_GROEBNER), word(16), word(0),
                     list_bytes(polys, T::kPrimeField, T::kPrime)}));
      (void)step();
      const std::size_t members = read_plain_list(peer, T::kPrimeField, 3).size();
      (void)peer.real();
      return std::make_pair(members, peer.integer());
    };
    const auto kept = [&]() {
      peer.send(cat({word(MSG_WZ_RMT_SEND_GBASIS), word(MSG_WZ_RMT_SEND_DIMENSION)}));
      (void)step();
      (void)step();
      (void)read_plain_list(peer, T::kPrimeField, 3);
      (void)peer.real();
      const int sent = peer.integer();
      const int dimension = peer.integer();
      return sent == dimension ? sent : -100;
    };
    for (const Case& c : cases) {
      send(three_names<T>({"a", "b", "c"}, false));
      if (basis_count(system).second != 8)
        return std::string(c.what) + ": the basis does not count 8";
      send(three_names<T>(c.names, c.split));
      if (const int got = kept(); got != c.count)
        return std::string(c.what) + ": 158 and 162 answer " + std::to_string(got);
    }
    ref::IntPoly zero;
    ref::IntPoly prime_multiple;
    prime_multiple.terms = {{ref::Exps{1, 0, 0}, mpz_class(static_cast<unsigned long>(T::kPrime))}};
    const std::vector<std::pair<const char*, std::vector<ref::IntPoly>>> zeros = {
        {"[]", {}}, {"[0]", {zero}}, {"a multiple of the prime", {prime_multiple}}};
    for (const auto& [what, polys] : zeros) {
      if (basis_count(system).second != 8)
        return std::string(what) + ": the basis does not count 8";
      const auto [members, count] = basis_count(polys);
      if (members != 0 || count != -1)
        return std::string(what) + ": " + std::to_string(members) + " members, count " +
               std::to_string(count);
      if (const int got = kept(); got != -1)
        return std::string(what) + ": 158 and 162 answer " + std::to_string(got);
    }
    return "";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out.substr(0, 3000);
}

// A load (135, or 133, which replays it) of a save (129) whose terms are of another variable
// count read them in the ring set up, and ended on the reader's words ("Unexpected word 0 in a
// polynomial message", an exponent past its lane); it ends naming both rings now, before reading
// a polynomial.
TYPED_TEST(DispatcherTest, ALoadOfASaveOfAnotherVariableCountEndsNamingBothRings) {
  using T = TypeParam;
  for (const auto& [saved, loaded, load] :
       {std::tuple{4, 2, MSG_WZ_RMT_LOAD_GBASIS}, std::tuple{2, 4, MSG_WZ_RMT_LOAD_GBASIS},
        std::tuple{4, 2, MSG_WZ_RMT_LOAD}}) {
    SCOPED_TRACE(std::to_string(saved) + " to " + std::to_string(loaded) + " by " +
                 std::to_string(load));
    const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
      WorkDir work;
      peer.send(
          cat({T::domain(saved), word(MSG_WZ_GROEBNER), word(16), word(0),
               list_bytes(squares_system(saved), T::kPrimeField, T::kPrime), word(MSG_WZ_RMT_SAVE),
               atom("b.bin"), T::domain(loaded), word(load), atom("b.bin")}));
      for (int i = 0; i < kDomainSteps<T> + 1; ++i)
        (void)step();
      (void)read_plain_list(peer, T::kPrimeField, saved);
      (void)peer.real();
      (void)peer.integer();
      for (int i = 0; i < kDomainSteps<T> + 2; ++i)
        (void)step();
      return "the load went on";
    });
    EXPECT_EQ(run.status, 3) << run.out;
    const std::string ring =
        T::kPrimeField ? std::string("modulo 65521 (") + std::to_string(loaded) + " variables)"
                       : std::string("modulo <4294967291> (") + std::to_string(loaded) +
                             " variables over 1 working prime)";
    const std::string message =
        load == MSG_WZ_RMT_LOAD ? "MSG_WZ_RMT_LOAD" : "MSG_WZ_RMT_LOAD_GBASIS";
    EXPECT_NE(run.out.find(message + " b.bin: the save holds polynomials in " +
                           std::to_string(saved) + " variables"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(ring + ": set up the ring of the save before loading it\n"),
              std::string::npos)
        << run.out;
  }
}

// The kept lists a new result replaces go back to their pools, and so do those of the ring
// before at a ring change, to the pool of their own word count: a session of basis requests in
// one ring, and of rings of three and nine variables in turn (32 and 48-byte term nodes), holds
// after every round the free term nodes and list cells it held after the first.
TYPED_TEST(DispatcherTest, KeptListsGoBackToThePoolsOfTheirWordCounts) {
  using T = TypeParam;
  using I = std::conditional_t<T::kPrimeField, qov::fam::DrldrlGfc, qov::fam::BigDexpVgf>;
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    const auto free_counts = [] {
      using Terms = qov::fam::Pool<I, typename I::Node>;
      using Cells = qov::fam::Pool<I, typename I::List>;
      return std::make_pair(Terms::size(Terms::state().root), Cells::size(Cells::state().root));
    };
    for (const bool alternate : {false, true}) {
      std::map<int, std::pair<std::uint32_t, std::uint32_t>> first;
      for (int round = 0; round < 12; ++round) {
        const int n = alternate && round % 2 == 1 ? 9 : 3;
        if (round == 0 || alternate) {
          peer.send(T::domain(n));
          for (int i = 0; i < kDomainSteps<T>; ++i)
            (void)step();
        }
        peer.send(cat({word(MSG_WZ_GROEBNER), word(16), word(0),
                       list_bytes(squares_system(n), T::kPrimeField, T::kPrime),
                       word(MSG_WZ_RMT_USE_AS_REDUC)}));
        (void)step();
        (void)step();
        (void)read_plain_list(peer, T::kPrimeField, n);
        (void)peer.real();
        (void)peer.integer();
        const auto counts = free_counts();
        if (round < 2) {
          first[n] = counts;
        } else if (counts != first[n]) {
          return std::string(alternate ? "rings in turn" : "one ring") + ", round " +
                 std::to_string(round) + ": " + std::to_string(first[n].first) +
                 " free terms and " + std::to_string(first[n].second) + " cells, then " +
                 std::to_string(counts.first) + " and " + std::to_string(counts.second);
        }
      }
    }
    return "";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out.substr(0, 2000);
}

// Basis requests (15, 125) in one ring of nine variables, of a system whose later inputs remove
// earlier ones from the basis before the first pair (two quadratics and seven linear
// polynomials): after the first round, every round leaves the term nodes, list cells and records
// handed out, and in the integer build the residue heap's top, where the round before left them,
// each basis being a reduced basis of the system.
TYPED_TEST(DispatcherTest, BasisRequestsInOneRingHoldThePoolsAndTheHeapSteady) {
  using T = TypeParam;
  using I = std::conditional_t<T::kPrimeField, qov::fam::DrldrlGfc, qov::fam::BigDexpVgf>;
  std::vector<std::string> vars;
  for (int i = 0; i < 9; ++i)
    vars.push_back("v" + std::to_string(i));
  std::vector<ref::IntPoly> system;
  for (const char* f : {"v0^2+6*v6*v8+6*v4*v8+7*v0*v3-5", "v1^2+8*v4^2-5*v2+v1*v6+6",
                        "-2*v2+4*v8+v1+8", "v3+7*v7-v8-8*v6+8", "v4+3*v0-9*v1+6*v5+1",
                        "-2*v5-7*v3+9*v7-2", "-6*v6+8*v3+5*v2-7", "9*v7-6", "9*v8-3*v5+8*v6+9"})
    system.push_back(ref::parse_poly(f, vars));
  const ref::Zp k{T::kPrime};
  const ref::Order o{9, 0, false};
  std::vector<ref::Poly<ref::Zp>> inputs;
  for (const ref::IntPoly& f : system)
    inputs.push_back(ref::convert(k, o, f));
  const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    const auto held = [] {
      std::vector<std::int64_t> h = {qov::test::out_of_pool<I, typename I::Node>(),
                                     qov::test::out_of_pool<I, typename I::List>(),
                                     qov::test::out_of_pool<I, typename I::Stats>()};
      if constexpr (!T::kPrimeField) {
        h.push_back(qov::vgf::cur_garbages);
        h.push_back(
            static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(qov::vgf::wz_bignum_tas)));
      }
      return h;
    };
    peer.send(T::domain(9));
    for (int i = 0; i < kDomainSteps<T>; ++i)
      (void)step();
    // 15 replies the basis; 125 keeps it without a reply, and 158 sends it.
    for (const Messages m : {MSG_WZ_GROEBNER, MSG_WZ_RMT_GROEBNER}) {
      const std::string name = m == MSG_WZ_GROEBNER ? "15" : "125";
      std::vector<std::int64_t> first;
      for (int round = 0; round < 8; ++round) {
        peer.send(cat({word(m), word(16), word(0), list_bytes(system, T::kPrimeField, T::kPrime)}));
        (void)step();
        if (m == MSG_WZ_RMT_GROEBNER) {
          peer.send(word(MSG_WZ_RMT_SEND_GBASIS));
          (void)step();
        }
        std::vector<ref::Poly<ref::Zp>> basis;
        for (const auto& f : read_plain_list(peer, T::kPrimeField, 9))
          basis.push_back(qov::test::poly_of(f, k, o));
        (void)peer.real();
        (void)peer.integer();
        if (!ref::is_groebner(k, o, basis) || !ref::is_reduced(k, basis) ||
            !ref::reduces_to_zero(k, o, inputs, basis))
          return name + ", round " + std::to_string(round) + ": not a reduced basis of the system";
        const std::vector<std::int64_t> now = held();
        if (round == 1) {
          first = now;
        } else if (round > 1 && now != first) {
          std::string text = name + ", round " + std::to_string(round) + ": held";
          for (std::size_t i = 0; i < now.size(); ++i)
            text += " " + std::to_string(now[i] - first[i]);
          return text + " more (terms, cells, records[, heap blocks, heap bytes]) than round 1";
        }
      }
    }
    return "";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out.substr(0, 2000);
}

// A change of ordering that replies (25, 153) keeps nothing of what it made in the residue heap
// of the integer build: every request took some 1.6 KB more of it. The heap's top stays where
// the first request left it.
TEST(DispatcherIntTest, ChangesOfOrderingThatReplyGiveTheResidueHeapBack) {
  const qov::test::ChildRun run = serve<IntBuild>([&](Peer& peer, auto step,
                                                      Listener&) -> std::string {
    peer.send(cat({IntBuild::domain(3), word(MSG_WZ_GROEBNER), word(16), word(0),
                   list_bytes(squares_system(3), false, IntBuild::kPrime)}));
    for (int i = 0; i < kDomainSteps<IntBuild> + 1; ++i)
      (void)step();
    (void)read_plain_list(peer, false, 3);
    (void)peer.real();
    (void)peer.integer();
    const auto top = [] { return std::make_pair(qov::vgf::cur_garbages, qov::vgf::wz_bignum_tas); };
    const auto before = top();
    for (int round = 0; round < 20; ++round) {
      peer.send(cat({word(MSG_WZ_CHANGE), word(MSG_WZ_CHANGE_FIRST_POL)}));
      (void)step();
      if (read_plain_list(peer, false, 3).size() != 3)
        return "25 is not three polynomials";
      (void)peer.real();
      (void)step();
      if (read_plain_poly(peer, false, 3).empty())
        return "153 is zero";
      (void)peer.real();
      if (top() != before)
        return "round " + std::to_string(round) + ": the residue heap grew by " +
               std::to_string(qov::vgf::wz_bignum_tas - before.second) + " bytes";
    }
    return "";
  });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.report, "") << run.out.substr(0, 2000);
}

// ---- the kept state over the roads that change the ring or replace the basis ----

namespace {

/// What a message of a kept-state session leaves on the channel, to be read before the next: a
/// list (a basis, a lexicographic basis) with its time and count, a count, a list of lists with
/// its time and count, a polynomial with its time, a list with its time.
enum class Leaves { kNothing, kBasis, kCount, kSets, kPoly, kListTime };

/// One message of a kept-state session, the dispatches it takes, what it leaves and the variable
/// count of its reply.
struct Msg {
  Bytes bytes;
  int steps = 1;
  Leaves reply = Leaves::kNothing;
  int vars = 3;
};

/// A ring of three or four variables: its names and (the first working) prime.
struct Ring {
  std::vector<std::string> names;
  std::uint64_t prime;
};

template <class T> Ring ring_a() {
  return {{"a", "b", "c"}, T::kPrime};
}

/// The set-up of a ring by its three kinds of messages, in the order given by `order` (s: the
/// variable count, p: the coefficients, n: the names); block: the first block sent (the integer
/// build then sends MSG_WZ_set_nb_block too).
template <class T> Msg set_up(const Ring& r, const char* order = "spn", int block = -1) {
  const auto n = static_cast<std::uint32_t>(r.names.size());
  Msg m{{}, 0};
  for (const char* k = order; *k; ++k) {
    if (*k == 's') {
      const bool blocks = T::kPrimeField || block >= 0;
      m.bytes =
          cat({m.bytes, blocks ? cat({word(MSG_WZ_set_nb_block), word(n),
                                      word(block >= 0 ? static_cast<std::uint32_t>(block) : n)})
                               : cat({word(MSG_WZ_set_nb_var), word(n)})});
      ++m.steps;
    } else if (*k == 'p') {
      m.bytes =
          cat({m.bytes,
               T::kPrimeField
                   ? cat({word(MSG_WZ_set_module), word(static_cast<std::uint32_t>(r.prime))})
                   : cat({word(MSG_WZ_set_vect), word(1), word(static_cast<std::uint32_t>(r.prime)),
                          word(MSG_WZ_set_offset), word(0)})});
      m.steps += T::kPrimeField ? 1 : 2;
    } else {
      m.bytes = cat({m.bytes, word(MSG_WZ_RMT_LIST_VARIABLES)});
      for (const std::string& name : r.names)
        m.bytes = cat({m.bytes, atom(name)});
      ++m.steps;
    }
  }
  return m;
}

std::vector<ref::IntPoly> polys_of(const std::vector<std::string>& texts,
                                   const std::vector<std::string>& names) {
  std::vector<ref::IntPoly> g;
  for (const std::string& f : texts)
    g.push_back(ref::parse_poly(f, names));
  return g;
}

const std::vector<std::string> kL1 = {"a^2-1", "b-2", "c-3"};   // 2 solutions
const std::vector<std::string> kL2 = {"a^2-a", "b^2-4", "c-3"}; // 4 solutions

template <class T> Bytes list_of(const std::vector<std::string>& texts) {
  return list_bytes(polys_of(texts, {"a", "b", "c"}), T::kPrimeField, T::kPrime);
}
/// q = names[0]^3 names[1] + names[1]^2 + names[2], the polynomial the sessions reduce.
ref::IntPoly q_of(const std::vector<std::string>& names) {
  return ref::parse_poly(names[0] + "^3*" + names[1] + "+" + names[1] + "^2+" + names[2], names);
}
/// One polynomial as the normal-form messages read it: [123] and its terms.
Bytes poly_bytes(const ref::IntPoly& f, bool prime_field, std::uint64_t p) {
  const Bytes l = list_bytes({f}, prime_field, p);
  return Bytes(l.begin() + 4, l.end() - 4);
}
template <class T> Msg basis_of(Messages m, const std::vector<std::string>& texts) {
  return {cat({word(m), word(16), word(0), list_of<T>(texts)}), 1,
          m == MSG_WZ_RMT_GROEBNER ? Leaves::kNothing : Leaves::kBasis};
}

/// The files the sessions load or open, in the working directory.
template <class T> void write_session_files() {
  const auto file = [](const char* name, const Bytes& b) {
    qov::test::write_file(name, std::string(b.begin(), b.end()));
  };
  const Ring xyz{{"x", "y", "z"}, T::kPrime};
  file("l2.bin", list_of<T>(kL2)); // a bare save of L2
  file("other.msg", cat({set_up<T>(xyz, "n").bytes, word(MSG_WZ_QUIT)}));
  file("same.msg", cat({set_up<T>(ring_a<T>()).bytes, word(MSG_WZ_QUIT)}));
  file("basis.msg", cat({basis_of<T>(MSG_WZ_GROEBNER, kL2).bytes, word(MSG_WZ_QUIT)}));
  qov::test::write_file("order.txt", "#vars c,b,a\n#list\n");
}

/// The session: ring A set up, then msgs; then what the kept state answers, as text: 158 (the
/// basis and its count; its time left out), 162, 165, the normal form of q (23), the text 149
/// writes, and what was derived from the basis with its count: the lexicographic basis (183,
/// integer build) or the triangular sets (184). after: the ring the session ends in.
/// Sends each message, dispatches it and reads what it leaves.
template <class T, class Step>
void play(const Peer& peer, Step& step, const std::vector<Msg>& msgs) {
  for (const Msg& m : msgs) {
    const int n = m.vars;
    peer.send(m.bytes);
    for (int i = 0; i < m.steps; ++i)
      (void)step();
    switch (m.reply) {
    case Leaves::kNothing:
      break;
    case Leaves::kBasis:
      (void)read_plain_list(peer, T::kPrimeField, n);
      (void)peer.real();
      (void)peer.integer();
      break;
    case Leaves::kCount:
      (void)peer.integer();
      break;
    case Leaves::kSets:
      (void)qov::test::read_list_list(peer, true, n, qov::test::Form::kPlain);
      (void)peer.real();
      (void)peer.integer();
      break;
    case Leaves::kPoly:
      (void)read_plain_poly(peer, T::kPrimeField, n);
      (void)peer.real();
      break;
    case Leaves::kListTime:
      (void)read_plain_list(peer, T::kPrimeField, n);
      (void)peer.real();
      break;
    }
  }
}

template <class T>
qov::test::ChildRun kept_session(const std::vector<Msg>& msgs, const Ring& after) {
  return serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
    WorkDir work;
    write_session_files<T>();
    play<T>(peer, step, {set_up<T>(ring_a<T>())});
    play<T>(peer, step, msgs);
    const int n = static_cast<int>(after.names.size());
    const auto text = [&](const std::vector<std::vector<Term>>& l) {
      return canonical_of(l, after.prime, after.names);
    };
    std::string answers;
    peer.send(cat({word(MSG_WZ_RMT_SEND_GBASIS), word(MSG_WZ_RMT_SEND_DIMENSION)}));
    (void)step();
    (void)step();
    answers += "basis " + text(read_plain_list(peer, T::kPrimeField, n));
    (void)peer.real();
    answers += "\ncount " + std::to_string(peer.integer());
    answers += " " + std::to_string(peer.integer());
    peer.send(word(MSG_WZ_RMT_SEND_VARIABLES));
    (void)step();
    answers += "\nnames";
    for (std::uint32_t k = peer.u32(); k > 0; --k) {
      peer.expect(MSG_WZ_Atome);
      std::string name(peer.u32(), '\0');
      peer.read_bytes(name.data(), name.size());
      answers += " " + name;
    }
    peer.send(cat(
        {word(MSG_WZ_NORMAL_FORM), poly_bytes(q_of(after.names), T::kPrimeField, after.prime)}));
    (void)step();
    answers += "\nnf " + text({read_plain_poly(peer, T::kPrimeField, n)});
    (void)peer.real();
    peer.send(cat({word(MSG_WZ_RMT_SAVE_TXT_GBASIS), atom("kept.txt")}));
    (void)step();
    std::ifstream saved("kept.txt");
    const std::string written((std::istreambuf_iterator<char>(saved)),
                              std::istreambuf_iterator<char>());
    const ref::Zp k{after.prime};
    const ref::Order o{n, 0, false};
    answers += "\nsaved " + ref::canonical(k, text_polys(written, after.names, k, o), after.names);
    if constexpr (T::kPrimeField) {
      peer.send(word(MSG_WZ_RMT_SEND_TRIANG));
      (void)step();
      answers += "\nderived";
      for (const auto& set : qov::test::read_list_list(peer, true, n, qov::test::Form::kPlain))
        answers += " {" + text(set) + "}";
      (void)peer.real();
    } else {
      peer.send(word(MSG_WZ_RMT_SEND_GLBASIS));
      (void)step();
      answers += "\nderived " + text(read_plain_list(peer, false, n));
      (void)peer.real();
      answers += " " + std::to_string(peer.integer());
    }
    return answers;
  });
}

/// The answers kept_session gives where the kept basis is `basis` (in the names of after) with
/// its count, computed by the reference code; derived: the basis is its own lexicographic basis
/// and its one triangular set (as L1 is), else nothing was derived.
template <class T>
std::string expected_answers(const Ring& after, const std::vector<std::string>& basis, int count,
                             bool derived) {
  const int n = static_cast<int>(after.names.size());
  const ref::Zp k{after.prime};
  const ref::Order o{n, 0, false};
  std::vector<ref::Poly<ref::Zp>> g;
  for (const ref::IntPoly& f : polys_of(basis, after.names))
    g.push_back(ref::convert(k, o, f));
  const std::string text = ref::canonical(k, g, after.names);
  std::string names;
  for (const std::string& name : after.names)
    names += " " + name;
  const std::string nf = ref::canonical(
      k, {ref::normal_form(k, o, ref::convert(k, o, q_of(after.names)), g)}, after.names);
  const std::string lex = derived ? text : "";
  return "basis " + text + "\ncount " + std::to_string(count) + " " + std::to_string(count) +
         "\nnames" + names + "\nnf " + nf + "\nsaved " + text + "\nderived" +
         (T::kPrimeField ? (derived ? " {" + text + "}" : std::string())
                         : " " + lex + " " + std::to_string(count));
}

} // namespace

// Every road that changes the ring, and every road that replaces the kept basis, after a session
// that kept a basis of two solutions (L1 in (a,b,c)), what was derived from it (the
// lexicographic basis or the triangular sets), a reduction list, a text source's list and a
// collected normal form. A ring that differs in its names, their order, the variable count, the
// first block or the prime forgets them all; the same ring, set up again in any form, keeps them
// all; a new basis comes with its own count and without what was derived from the one before.
// Each answer is checked against the reference code's (the basis it should keep, its count and
// the normal form of a polynomial by it) and against a fresh server given only the ring then set
// and the same list. Once a names message alone, a text source's header of other names or order,
// a list message, a load of a bare save and a dehomogenised basis kept the basis or the count of
// another ring or list, the same ring set up again forgot the basis, a new basis answered the
// lexicographic basis or the sets of the one before, and 23 after 131 ended the prime-field server
// ("Reduce by a non monic polynomial !").
TYPED_TEST(DispatcherTest, TheKeptStateAfterEachRoadIsAFreshServersInThatRing) {
  using T = TypeParam;
  const Ring a = ring_a<T>();
  const Ring xyz{{"x", "y", "z"}, T::kPrime};
  const Ring cba{{"c", "b", "a"}, T::kPrime};
  const Ring four{{"a", "b", "c", "d"}, T::kPrime};
  const Ring other_prime{{"a", "b", "c"}, T::kPrimeField ? 32003u : 4294967279u};
  const Msg derive =
      T::kPrimeField ? Msg{word(MSG_WZ_LEXTRI), 1, Leaves::kSets} : Msg{word(MSG_WZ_RMT_CHANGE)};
  // The session before each road (after ring A): everything the dispatcher keeps.
  const std::vector<Msg> before = {
      basis_of<T>(MSG_WZ_GROEBNER, kL1),
      derive,
      {word(MSG_WZ_RMT_USE_AS_REDUC)},
      {cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom("[a+b]"),
            word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}),
       2},
      {cat({word(MSG_WZ_RMT_NORMAL_FORM), poly_bytes(q_of(a.names), T::kPrimeField, T::kPrime)})}};
  const auto text_list = [](const std::vector<std::string>& polys, Messages m) {
    std::string t = "[";
    for (const std::string& f : polys)
      t += (t.size() > 1 ? "," : "") + f;
    return Msg{cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom(t + "]"),
                    word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE), word(m)}),
               3};
  };
  const auto header = [](const std::string& text) {
    return Msg{cat({word(MSG_WZ_RMT_OPEN_FILE_STRING), atom(text)})};
  };
  const Msg read_in_source = {cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom("#read other.msg\n"),
                                   word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}),
                              2};
  const Msg basis_in_source = {cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom("#read basis.msg\n"),
                                    word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}),
                               2};
  struct Road {
    std::string what;
    std::vector<Msg> road;
    std::vector<Msg> fresh; ///< after the ring: the same list (empty: the road itself)
    Ring after;
    std::vector<std::string> basis; ///< the basis kept, in the names of after
    int count;
    bool derived;
  };
  const std::vector<std::string> none;
  std::vector<Road> roads = {
      // The ring changes: everything is forgotten.
      {"names alone", {set_up<T>(xyz, "n")}, {}, xyz, none, -1, false},
      {"the names in another order", {set_up<T>(cba, "n")}, {}, cba, none, -1, false},
      {"another variable count", {set_up<T>(four)}, {}, four, none, -1, false},
      {"another first block", {set_up<T>(a, "s", 1)}, {}, a, none, -1, false},
      {"another prime", {set_up<T>(other_prime, "p")}, {}, other_prime, none, -1, false},
      {"a header of other names", {header("#vars x,y,z\n#list\n")}, {}, xyz, none, -1, false},
      {"a file's header of another order",
       {{cat({word(MSG_WZ_RMT_OPEN_FILE), atom("order.txt")})}},
       {},
       cba,
       none,
       -1,
       false},
      {"a load that sets up other names",
       {{cat({word(MSG_WZ_RMT_LOAD), atom("other.msg")})}},
       {},
       xyz,
       none,
       -1,
       false},
      {"a #read in a text source that sets up other names",
       {read_in_source},
       {},
       xyz,
       none,
       -1,
       false},
      // The same ring: everything is kept.
      {"the same ring again, names first", {set_up<T>(a, "nps")}, before, a, kL1, 2, true},
      {"the coefficients alone again", {set_up<T>(a, "p")}, before, a, kL1, 2, true},
      {"the variable count alone again", {set_up<T>(a, "s")}, before, a, kL1, 2, true},
      {"a header of the same ring", {header("#vars a,b,c\n#list\n")}, before, a, kL1, 2, true},
      {"a load that sets up the same ring",
       {{cat({word(MSG_WZ_RMT_LOAD), atom("same.msg")})}},
       before,
       a,
       kL1,
       2,
       true},
      {"FGLM, which answers the basis it is given",
       {{word(MSG_WZ_FGLM), 1, Leaves::kCount}},
       before,
       a,
       kL1,
       2,
       true},
      // A new basis: its own count, nothing derived from the one before.
      {"15", {basis_of<T>(MSG_WZ_GROEBNER, kL2)}, {}, a, kL2, 4, false},
      {"75",
       {{cat({word(MSG_WZ_PGROEBNER), atom("localhost"), word(16), word(0), word(16), word(0),
              list_of<T>(kL2)}),
         1, Leaves::kBasis}},
       {},
       a,
       kL2,
       4,
       false},
      {"125", {basis_of<T>(MSG_WZ_RMT_GROEBNER, kL2)}, {}, a, kL2, 4, false},
      {"59",
       {{cat({word(MSG_WZ_PRETEND_GBASIS), list_of<T>(kL2)}), 1, Leaves::kCount}},
       {},
       a,
       kL2,
       4,
       false},
      {"134", {{cat({word(MSG_WZ_RMT_PRETEND_GBASIS), list_of<T>(kL2)})}}, {}, a, kL2, 4, false},
      {"a list message (6)", {{list_of<T>(kL2)}}, {}, a, kL2, 4, false},
      {"an empty list message", {{list_of<T>({})}}, {}, a, none, -1, false},
      {"a load of a bare save (133)",
       {{cat({word(MSG_WZ_RMT_LOAD), atom("l2.bin")})}},
       {},
       a,
       kL2,
       4,
       false},
      {"135", {{cat({word(MSG_WZ_RMT_LOAD_GBASIS), atom("l2.bin")})}}, {}, a, kL2, 4, false},
      {"144", {text_list(kL2, MSG_WZ_RMT_PRETEND_GBASIS_LAST)}, {}, a, kL2, 4, false},
      {"146", {text_list(kL2, MSG_WZ_RMT_COMPUTE_GBASIS_LAST)}, {}, a, kL2, 4, false},
      {"128 (the basis and the collected 2a + 7: the unit ideal)",
       {{cat({word(MSG_WZ_RMT_RECOMPUTE), word(16), word(0)})}},
       {before[0], before[2], before[4], {cat({word(MSG_WZ_RMT_RECOMPUTE), word(16), word(0)})}},
       a,
       {"1"},
       0,
       false},
      {"131 (the dehomogenised basis, not known to be whole)",
       {{word(MSG_WZ_RMT_DEHOMOG)}},
       {{list_of<T>(kL1)}, {word(MSG_WZ_RMT_DEHOMOG)}},
       a,
       {"a^2-1", "b-2", "-2"},
       -1,
       false},
      {"a #read in a text source whose file asks a basis", {basis_in_source}, {}, a, kL2, 4, false},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.what);
    std::vector<Msg> road = before;
    road.insert(road.end(), r.road.begin(), r.road.end());
    const qov::test::ChildRun kept = kept_session<T>(road, r.after);
    const qov::test::ChildRun fresh = kept_session<T>(r.fresh.empty() ? r.road : r.fresh, r.after);
    ASSERT_EQ(kept.status, 0) << kept.out << kept.err;
    ASSERT_EQ(fresh.status, 0) << fresh.out << fresh.err;
    EXPECT_EQ(kept.report, expected_answers<T>(r.after, r.basis, r.count, r.derived))
        << kept.out.substr(0, 3000);
    EXPECT_EQ(kept.report, fresh.report);
  }
}

// Requests of each kind that keeps, replaces or reads a kept result, repeated in one ring (and
// set-ups of two rings in turn): after the second round every round leaves the term nodes, list
// cells, list-of-list cells and records handed out, and in the integer build the residue heap's
// top, where the round before left them. Once the integer build's heap grew with every request
// that replaced or read a kept result (the lexicographic basis of 155 by some 1.2 KB a request,
// 23 and 141 by a quarter of one), and the prime field's pools with every 82, 87 and 156, whose
// triangular sets replaced those before without giving them back.
TYPED_TEST(DispatcherTest, RequestsOfEachKindHoldThePoolsAndTheHeapSteady) {
  using T = TypeParam;
  using I = std::conditional_t<T::kPrimeField, qov::fam::DrldrlGfc, qov::fam::BigDexpVgf>;
  using Lex = qov::fam::BigLexpVgf;
  const std::vector<std::string> abc = {"a", "b", "c"};
  const std::vector<std::string> system = {"a^2+3*b-5", "b^2+3*c-5", "c^2+3*a-5"}; // 8 solutions
  const Ring a = ring_a<T>();
  const Ring other{{"x", "y", "z", "t"}, T::kPrime};
  const Msg basis = basis_of<T>(MSG_WZ_GROEBNER, system);
  const auto poly = [&](Messages m, const std::string& f) {
    return Msg{cat({word(m), poly_bytes(ref::parse_poly(f, abc), T::kPrimeField, T::kPrime)}), 1,
               m == MSG_WZ_RMT_NORMAL_FORM ? Leaves::kNothing : Leaves::kPoly};
  };
  const auto source = [](Messages m, const std::string& text) {
    return Msg{cat({word(m), atom(text)})};
  };
  const Msg reduc = {word(MSG_WZ_RMT_USE_AS_REDUC)};
  const Msg read_list = {word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)};
  std::string listed = "[";
  for (const std::string& f : system)
    listed += (listed.size() > 1 ? "," : "") + f;
  listed += "]";
  const Bytes sets = cat({word(MSG_WZ_PRETEND_TRIANGSETS), word(MSG_WZ_Begin), list_of<T>(kL1),
                          list_of<T>(kL2), word(MSG_WZ_End)});
  struct Kind {
    std::string what;
    std::vector<Msg> round;
  };
  std::vector<Kind> kinds = {
      {"6", {{list_of<T>(system)}}},
      {"59", {{cat({word(MSG_WZ_PRETEND_GBASIS), list_of<T>(system)}), 1, Leaves::kCount}}},
      {"134", {{cat({word(MSG_WZ_RMT_PRETEND_GBASIS), list_of<T>(system)})}}},
      {"129 and 135", {source(MSG_WZ_RMT_SAVE, "g.bin"), source(MSG_WZ_RMT_LOAD_GBASIS, "g.bin")}},
      {"129 and 133", {source(MSG_WZ_RMT_SAVE, "g.bin"), source(MSG_WZ_RMT_LOAD, "g.bin")}},
      {"131 and 15", {{word(MSG_WZ_RMT_DEHOMOG)}, basis}},
      {"23 and 71",
       {poly(MSG_WZ_NORMAL_FORM, "a^3*b+b^2+c"), poly(MSG_WZ_FAST_NORMAL_FORM, "a^3*b+b^2+c")}},
      {"130", {{cat({word(MSG_WZ_RMT_HILBERT), word(16), word(0)})}}},
      {"136", {reduc}},
      {"136, 126 and 128",
       {reduc,
        poly(MSG_WZ_RMT_NORMAL_FORM, "a*b*c+1"),
        {cat({word(MSG_WZ_RMT_RECOMPUTE), word(16), word(0)})},
        basis}},
      {"160 and 141", {source(MSG_WZ_RMT_REOPEN_FILE_STRING, listed), read_list}},
      {"159, 141 and 142",
       {source(MSG_WZ_RMT_OPEN_FILE_STRING, "#vars a,b,c\n#list\n" + listed),
        read_list,
        {word(MSG_WZ_RMT_CLOSE_FILE)}}},
      {"136, 160, 140, 143 and 161",
       {reduc,
        source(MSG_WZ_RMT_REOPEN_FILE_STRING, "a^3*b+b^2+c,"),
        {word(MSG_WZ_RMT_READ_POLY_FROM_FILE)},
        {word(MSG_WZ_RMT_NORMAL_FORM_LAST)},
        {word(MSG_WZ_RMT_SEND_LAST_POL), 1, Leaves::kPoly},
        {cat({word(MSG_WZ_RMT_RECOMPUTE), word(16), word(0)})},
        basis}},
      {"136, 160, 141 and 148",
       {reduc,
        source(MSG_WZ_RMT_REOPEN_FILE_STRING, listed),
        read_list,
        {word(MSG_WZ_RMT_MAP_NORMAL_FORM_LAST)}}},
      {"144",
       {source(MSG_WZ_RMT_REOPEN_FILE_STRING, listed),
        read_list,
        {word(MSG_WZ_RMT_PRETEND_GBASIS_LAST)}}},
      {"146",
       {source(MSG_WZ_RMT_REOPEN_FILE_STRING, listed),
        read_list,
        {word(MSG_WZ_RMT_COMPUTE_GBASIS_LAST)}}},
      {"87", {{sets, 1, Leaves::kCount}}},
      {"two rings in turn",
       {set_up<T>(other),
        {cat({word(MSG_WZ_GROEBNER), word(16), word(0),
              list_bytes(polys_of({"x^2-y", "y^2-t", "z*t-1", "t^2-1"}, other.names),
                         T::kPrimeField, T::kPrime)}),
         1, Leaves::kBasis, 4},
        set_up<T>(a),
        basis}},
  };
  if constexpr (T::kPrimeField) {
    kinds.push_back({"82", {{word(MSG_WZ_LEXTRI), 1, Leaves::kSets}}});
    kinds.push_back({"156", {{word(MSG_WZ_RMT_LEXTRI)}}});
  } else {
    kinds.push_back({"155", {{word(MSG_WZ_RMT_CHANGE)}}});
    kinds.push_back(
        {"155 and 183",
         {{word(MSG_WZ_RMT_CHANGE)}, {word(MSG_WZ_RMT_SEND_GLBASIS), 1, Leaves::kBasis}}});
    kinds.push_back({"25 and 153",
                     {{word(MSG_WZ_CHANGE), 1, Leaves::kListTime},
                      {word(MSG_WZ_CHANGE_FIRST_POL), 1, Leaves::kPoly}}});
  }
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    const qov::test::ChildRun run = serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
      WorkDir work;
      const auto held = [] {
        std::vector<std::int64_t> h = {qov::test::out_of_pool<I, typename I::Node>(),
                                       qov::test::out_of_pool<I, typename I::List>(),
                                       qov::test::out_of_pool<I, typename I::ListList>(),
                                       qov::test::out_of_pool<I, typename I::Stats>()};
        if constexpr (!T::kPrimeField) {
          h.push_back(qov::test::out_of_pool<Lex, Lex::Node>());
          h.push_back(qov::test::out_of_pool<Lex, Lex::List>());
          h.push_back(qov::vgf::cur_garbages);
          h.push_back(
              static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(qov::vgf::wz_bignum_tas)));
        }
        return h;
      };
      play<T>(peer, step, {set_up<T>(a), basis});
      std::vector<std::int64_t> second;
      for (int round = 0; round < 8; ++round) {
        play<T>(peer, step, kind.round);
        const std::vector<std::int64_t> now = held();
        if (round == 1) {
          second = now;
        } else if (round > 1 && now != second) {
          std::string text = "round " + std::to_string(round + 1) + ": held";
          for (std::size_t i = 0; i < now.size(); ++i)
            text += " " + std::to_string(now[i] - second[i]);
          return text + " more (terms, cells, cells of lists, records[, lexicographic terms and "
                        "cells, heap blocks, heap bytes]) than round 2";
        }
      }
      return "";
    });
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 2000) << run.err;
    EXPECT_EQ(run.report, "") << run.out.substr(0, 2000);
  }
}

namespace {

/// 158's count and time (its exact bits) and 162's count, as text.
template <class T, class Step> std::string kept_count_and_time(const Peer& peer, Step& step) {
  peer.send(cat({word(MSG_WZ_RMT_SEND_GBASIS), word(MSG_WZ_RMT_SEND_DIMENSION)}));
  (void)step();
  (void)step();
  (void)read_plain_list(peer, T::kPrimeField, 3);
  char time[64];
  (void)std::snprintf(time, sizeof time, "%a", static_cast<double>(peer.real()));
  std::string text = "time " + std::string(time) + " count " + std::to_string(peer.integer());
  return text + " 162 " + std::to_string(peer.integer());
}

} // namespace

// The kept basis's count and time change with the basis alone. After a basis kept whole (125 of
// L2, and of a dense system that takes hundredths of a second), one an interrupt stopped (its count
// -1) and a list declared as it stands (59 of the cyclic-3 generators, which are no basis: -1),
// every request that reads the basis and keeps none leaves 158's count and time and 162's count as
// they were, and the count is the one a fresh server answers after the start alone (and the Bezout
// count of the whole one). Once the bases that the decompositions (82, 156) compute inside rewrote
// the count (59 of cyclic-3, then 82, answered 6), and 143 and 156 wrote their own time over the
// basis's. The requests that end the session on a stopped basis (those whose reply would claim it
// whole) are left out there.
TYPED_TEST(DispatcherTest, TheCountAndTimeChangeWithTheKeptBasisAlone) {
  using T = TypeParam;
  const Ring a = ring_a<T>();
  const std::vector<std::string> cyc3 = {"a+b+c", "a*b+b*c+c*a", "a*b*c-1"};
  const std::vector<std::string> eight = {"a^2+3*b-5", "b^2+3*c-5", "c^2+3*a-5"};
  // Three dense polynomials of degree 12 (fixed pseudo-random coefficients) and a - 1: 12^3
  // solutions (Bezout: their forms of top degree share no zero), a basis whose time no request
  // of a few milliseconds could write as its own.
  std::vector<std::string> dense;
  std::uint32_t seed = 5;
  for (int f = 0; f < 3; ++f) {
    std::string text;
    for (int i = 0; i <= 12; ++i)
      for (int j = 0; i + j <= 12; ++j) {
        seed = seed * 1103515245u + 12345u;
        text += std::to_string(1 + (seed >> 16) % 99) + "*a^" + std::to_string(i) + "*b^" +
                std::to_string(j) + "*c^" + std::to_string(12 - i - j) + "+";
      }
    dense.push_back(text + "a-1");
  }
  enum class Kind { kWhole, kLong, kStopped, kDeclared };
  struct Start {
    std::string what;
    std::vector<Msg> msgs;
    Kind kind;
    int count;
  };
  const std::vector<Start> starts = {
      {"whole", {basis_of<T>(MSG_WZ_RMT_GROEBNER, kL2)}, Kind::kWhole, 4},
      {"long", {basis_of<T>(MSG_WZ_RMT_GROEBNER, dense)}, Kind::kLong, 12 * 12 * 12},
      {"stopped", {basis_of<T>(MSG_WZ_RMT_GROEBNER, eight)}, Kind::kStopped, -1},
      {"declared",
       {{cat({word(MSG_WZ_PRETEND_GBASIS), list_of<T>(cyc3)}), 1, Leaves::kCount}},
       Kind::kDeclared,
       -1},
  };
  const Bytes q = poly_bytes(q_of(a.names), T::kPrimeField, T::kPrime);
  /// on_stopped: the request goes on from a stopped basis (the others end the session there);
  /// on_long: it is quick on the long one (the changes of ordering of its 1728 solutions are not).
  struct Request {
    std::string what;
    std::vector<Msg> msgs;
    bool on_stopped;
    bool on_long = true;
  };
  std::vector<Request> requests = {
      {"23", {{cat({word(MSG_WZ_NORMAL_FORM), q}), 1, Leaves::kPoly}}, false},
      {"71", {{cat({word(MSG_WZ_FAST_NORMAL_FORM), q}), 1, Leaves::kPoly}}, false},
      {"130", {{cat({word(MSG_WZ_RMT_HILBERT), word(16), word(0)})}}, true},
      {"136 and 126",
       {{word(MSG_WZ_RMT_USE_AS_REDUC)}, {cat({word(MSG_WZ_RMT_NORMAL_FORM), q})}},
       true},
      {"143 and 161",
       {{cat({word(MSG_WZ_RMT_USE_AS_REDUC), word(MSG_WZ_RMT_REOPEN_FILE_STRING),
              atom("a^3*b+b^2+c,"), word(MSG_WZ_RMT_READ_POLY_FROM_FILE),
              word(MSG_WZ_RMT_NORMAL_FORM_LAST)}),
         4},
        {word(MSG_WZ_RMT_SEND_LAST_POL), 1, Leaves::kPoly}},
       false},
      {"87",
       {{cat({word(MSG_WZ_PRETEND_TRIANGSETS), word(MSG_WZ_Begin), list_of<T>(kL1),
              word(MSG_WZ_End)}),
         1, Leaves::kCount}},
       true},
  };
  if constexpr (T::kPrimeField) {
    requests.push_back({"82", {{word(MSG_WZ_LEXTRI), 1, Leaves::kSets}}, false});
    requests.push_back({"156", {{word(MSG_WZ_RMT_LEXTRI)}}, false});
    requests.push_back({"77", {{word(MSG_WZ_GSL), 1, Leaves::kListTime}}, false, false});
  } else {
    requests.push_back({"25", {{word(MSG_WZ_CHANGE), 1, Leaves::kListTime}}, true, false});
    requests.push_back({"153", {{word(MSG_WZ_CHANGE_FIRST_POL), 1, Leaves::kPoly}}, true, false});
    requests.push_back({"155", {{word(MSG_WZ_RMT_CHANGE)}}, true, false});
  }
  const auto session = [&](const Start& s, const Request* r) {
    return serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
      play<T>(peer, step, {set_up<T>(a)});
      want_interupt = s.kind == Kind::kStopped ? 1 : 0;
      play<T>(peer, step, s.msgs);
      want_interupt = 0;
      const std::string before = kept_count_and_time<T>(peer, step);
      if (!r)
        return before;
      play<T>(peer, step, r->msgs);
      return before + " | " + kept_count_and_time<T>(peer, step);
    });
  };
  for (const Start& s : starts) {
    const qov::test::ChildRun fresh = session(s, nullptr);
    ASSERT_EQ(fresh.status, 0) << s.what << fresh.out << fresh.err;
    const std::string count =
        " count " + std::to_string(s.count) + " 162 " + std::to_string(s.count);
    EXPECT_NE(fresh.report.find(count), std::string::npos) << s.what << ": " << fresh.report;
    for (const Request& r : requests) {
      if ((s.kind == Kind::kStopped && !r.on_stopped) || (s.kind == Kind::kLong && !r.on_long))
        continue;
      SCOPED_TRACE(s.what + " basis, then " + r.what);
      const qov::test::ChildRun run = session(s, &r);
      ASSERT_EQ(run.status, 0) << run.out.substr(0, 2000) << run.err;
      const std::size_t bar = run.report.find(" | ");
      ASSERT_NE(bar, std::string::npos) << run.report;
      const std::string before = run.report.substr(0, bar);
      EXPECT_EQ(run.report.substr(bar + 3), before) << "before: " << before;
      EXPECT_NE(before.find(count), std::string::npos) << before;
    }
  }
}

// A save (129) holds a bare list, without its prime: loaded by 133, 135 or a "#read" in a text
// source after the peer set up another prime, a residue at or above the new prime ends the
// session (status 3) with one line naming the load, the residue and the ring's prime, before
// anything is kept; in the integer build a "#read" of a save of another count of working primes
// ends it alike, naming the ring's primes. Once the server read the residues in the new prime
// without a word and kept a basis of another ideal (c^3+86 for c^3-1 modulo 101).
TYPED_TEST(DispatcherTest, ALoadOfASaveOfAnotherPrimeIsRefused) {
  using T = TypeParam;
  const Ring a = ring_a<T>();
  const Ring other{{"a", "b", "c"}, T::kPrimeField ? 32003u : 4294967279u};
  // L2's residues modulo the first prime: -1, -4 and -3, all at or above the other prime.
  const std::vector<std::uint64_t> saved = {T::kPrime - 1, T::kPrime - 4, T::kPrime - 3};
  const auto msg = [](Bytes bytes, int steps) {
    Msg m;
    m.bytes = std::move(bytes);
    m.steps = steps;
    return m;
  };
  struct Load {
    std::string what;
    Msg msg;
    std::string opens;
  };
  std::vector<Load> loads;
  loads.push_back(
      {"133", msg(cat({word(MSG_WZ_RMT_LOAD), atom("l2.sav")}), 1), "MSG_WZ_RMT_LOAD l2.sav: "});
  loads.push_back({"135", msg(cat({word(MSG_WZ_RMT_LOAD_GBASIS), atom("l2.sav")}), 1),
                   "MSG_WZ_RMT_LOAD_GBASIS l2.sav: "});
  loads.push_back({"#read",
                   msg(cat({word(MSG_WZ_RMT_REOPEN_FILE_STRING), atom("#read l2.sav\n"),
                            word(MSG_WZ_RMT_READ_LIST_POLY_FROM_FILE)}),
                       2),
                   "#read l2.sav at line 1: "});
  const std::string prime_words =
      T::kPrimeField ? " is not below the prime " + std::to_string(other.prime)
                     : " is not below the working prime " + std::to_string(other.prime);
  // L2 kept and saved, then the ring changed, then the load.
  const auto saved_then = [&](const Msg& change, const Msg& load) {
    return serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
      WorkDir work;
      play<T>(peer, step,
              {set_up<T>(a), basis_of<T>(MSG_WZ_GROEBNER, kL2),
               msg(cat({word(MSG_WZ_RMT_SAVE), atom("l2.sav")}), 1), change, load});
      return "the session went on";
    });
  };
  for (const Load& load : loads) {
    SCOPED_TRACE(load.what);
    const qov::test::ChildRun run = saved_then(set_up<T>(other, "p"), load.msg);
    EXPECT_EQ(run.status, 3) << run.report;
    const std::size_t at = run.out.find("#error (fatal): " + load.opens + "the residue ");
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::size_t from = at + std::strlen("#error (fatal): ") + load.opens.size() + 12;
    const std::uint64_t residue = std::stoull(run.out.substr(from));
    EXPECT_NE(std::find(saved.begin(), saved.end(), residue), saved.end()) << run.out;
    EXPECT_EQ(
        run.out.compare(from + std::to_string(residue).size(), prime_words.size(), prime_words), 0)
        << run.out;
  }
  if constexpr (!T::kPrimeField) {
    // Two working primes set up: the save's coefficients hold one residue each.
    const qov::test::ChildRun run =
        saved_then(msg(cat({word(MSG_WZ_set_vect), word(2), word(4294967291u), word(4294967279u),
                            word(MSG_WZ_set_offset), word(0)}),
                       2),
                   loads[2].msg);
    EXPECT_EQ(run.status, 3) << run.report;
    EXPECT_NE(run.out.find("#error (fatal): #read l2.sav at line 1: a coefficient holds 1 "
                           "residues, and the ring set up has 2 working primes <"),
              std::string::npos)
        << run.out;
  }
}

// A first name message (170) after a set-up that gave no names names the same ring: the kept
// basis stays, with its count, as a fresh server set up with those names and given the list
// keeps it. Once it forgot the basis (158 answered [] with -1).
TYPED_TEST(DispatcherTest, NamingARingThatHadNoNamesKeepsItsBasis) {
  using T = TypeParam;
  const Ring a = ring_a<T>();
  const auto session = [&](const std::vector<Msg>& msgs) {
    return serve<T>([&](Peer& peer, auto step, Listener&) -> std::string {
      play<T>(peer, step, msgs);
      peer.send(cat({word(MSG_WZ_RMT_SEND_GBASIS)}));
      (void)step();
      const std::string basis =
          canonical_of(read_plain_list(peer, T::kPrimeField, 3), T::kPrime, a.names);
      (void)peer.real();
      return basis + " count " + std::to_string(peer.integer());
    });
  };
  const qov::test::ChildRun named =
      session({set_up<T>(a, "sp"), basis_of<T>(MSG_WZ_GROEBNER, kL2), set_up<T>(a, "n")});
  const qov::test::ChildRun fresh = session({set_up<T>(a), basis_of<T>(MSG_WZ_GROEBNER, kL2)});
  ASSERT_EQ(named.status, 0) << named.out << named.err;
  ASSERT_EQ(fresh.status, 0) << fresh.out << fresh.err;
  EXPECT_EQ(named.report, fresh.report);
  EXPECT_NE(named.report.find(" count 4"), std::string::npos) << named.report;
}
