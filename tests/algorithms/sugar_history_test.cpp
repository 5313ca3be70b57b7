// The replay history and the interrupt of the SUGAR loop in both builds: a -savehist run replayed
// with -usehist (same basis, same progress, no reductions), the compressed file read back by the
// system's gzip and its closing record checked by separate code, a missing, a corrupt, a cut and a
// changed replay file (each left aside: every pair computed, the fixture's basis), the history of
// an interrupted run replayed as far as it goes, an interrupt flag set by a signal handler and the
// safe-point hook at the checks.
#include "tests/algorithms/sugar_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace qov::test {
namespace {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;

template <class F> Residues primes_of() {
  if constexpr (std::is_same_v<F, BigDexpVgf>)
    return {4294967291u, 4294967279u};
  else
    return {65521};
}

struct BuildNames {
  template <class F> static std::string GetName(int) { return F::kNames.family; }
};

/// Runs each test in a fresh temporary working directory.
class WorkingDirectory {
public:
  WorkingDirectory() {
    char pattern[] = "/tmp/qov-sugar-XXXXXX";
    const char* d = mkdtemp(pattern);
    EXPECT_NE(d, nullptr);
    dir_ = d ? d : "/tmp";
    EXPECT_NE(getcwd(saved_, sizeof saved_), nullptr);
    EXPECT_EQ(chdir(dir_.c_str()), 0);
  }
  ~WorkingDirectory() {
    EXPECT_EQ(chdir(saved_), 0);
    const std::string cmd = "rm -rf -- '" + dir_ + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  /// The directory as getcwd names it.
  [[nodiscard]] std::string path() const {
    char real[4096] = {};
    return realpath(dir_.c_str(), real) != nullptr ? std::string(real) : dir_;
  }

private:
  std::string dir_;
  char saved_[4096] = {};
};

std::string file_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

/// The bytes of a gzip file, read back by the system's gzip.
std::string unpacked(const char* name) {
  const std::string cmd = std::string("gzip -d -c ") + name + " > unpacked";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return file_bytes("unpacked");
}

/// Bytes compressed by the system's gzip into wz.Rhistory.
void replay_file(const std::string& bytes) {
  write_bytes("packed", bytes);
  EXPECT_EQ(std::system("gzip -c packed > wz.Rhistory"), 0);
}

/// A 32-bit word as the channel writes it (big-endian), and an integer item.
std::string wire_word(std::uint32_t w) {
  return {static_cast<char>(w >> 24), static_cast<char>(w >> 16), static_cast<char>(w >> 8),
          static_cast<char>(w)};
}
std::string int_item(std::uint32_t v) {
  return wire_word(16) + wire_word(v);
}

/// The history bytes closed as a whole one: MSG_WZ_FINISH (63), then the byte count and the
/// 64-bit FNV-1a digest of the bytes, each as its low and high 32 bits (computed here, apart
/// from the writer).
std::string closed(const std::string& body) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : body) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  const std::uint64_t n = body.size();
  return body + wire_word(63) + int_item(static_cast<std::uint32_t>(n)) +
         int_item(static_cast<std::uint32_t>(n >> 32)) + int_item(static_cast<std::uint32_t>(h)) +
         int_item(static_cast<std::uint32_t>(h >> 32));
}
constexpr std::size_t kClosing = 36;

/// Bytes of the identity record at the start of a history: MSG_WZ_INIT, the format item, then
/// three parts, each its count item and that many items.
std::size_t identity_size(const std::string& plain) {
  std::size_t at = 4 + 8;
  for (int part = 0; part < 3; ++part) {
    const auto* count = reinterpret_cast<const unsigned char*>(plain.data() + at + 4);
    at += 8 + 8 * ((std::size_t{count[2]} << 8) | count[3]);
  }
  return at;
}

/// The start of a warning that the replay file is left aside.
std::string left_aside(const std::string& dir) {
  return "#C Warning: -usehist: the history wz.Rhistory of the working directory " + dir + " ";
}
constexpr const char* kNotClosed =
    "does not end with the digest of its records, or they do not match it (it was cut short, "
    "changed, or written by a version that did not close histories so): it is not replayed, "
    "every pair is computed\n";

/// Safe-point calls of the current run.
int g_safe_points = 0;
void count_safe_point() {
  ++g_safe_points;
}

template <class F> class SugarHistoryTest : public ::testing::Test {
protected:
  // Read before a test moves to its working directory.
  void SetUp() override {
    system_ = ref::read_fixture("systems/katsura-3.txt");
    const std::uint64_t p = primes_of<F>()[0];
    const ref::PolyFile want = ref::read_fixture("bases/katsura-3.p" + std::to_string(p) + ".txt");
    expected_ = ref::canonical(ref::Zp{p}, want.polys, system_.vars);
    cyclic_ = ref::read_fixture("systems/cyclic-5.txt");
  }
  void TearDown() override {
    want_use_hist = 0;
    want_save_hist = 0;
    want_interupt = 0;
    wz_safe_point = nullptr;
  }

  struct Run {
    std::string basis; ///< canonical, first prime
    std::string progress;
    std::string log;
    int safe_points = 0;
  };
  /// katsura-3's basis with progress on, counting the safe points.
  Run run() { return run_on(system_, primes_of<F>()); }
  /// The basis of a system of four variables over the primes, the same way.
  Run run_on(const ref::PolyFile& system, const Residues& primes) {
    SugarSession<F> s(4, 4, primes);
    Run r;
    g_safe_points = 0;
    wz_safe_point = &count_safe_point;
    {
      RunText text;
      typename F::List* G = qov::sugar::gbasis<F>(s.list(system.polys), 0, 0);
      r.safe_points = g_safe_points;
      wz_safe_point = nullptr;
      G = qov::sugar::min_gbasis<F>(G);
      r.basis = ref::canonical(s.domain().fields()[0], s.bases(G, false)[0], system.vars);
      qov::fam::kill_all_list<F>(G);
      r.log = text.log();
    }
    r.progress = masked(r.log);
    return r;
  }
  /// katsura-3's history from a -savehist run, unpacked (wz.Whistory.gz stays).
  std::string saved_history() {
    want_save_hist = 1;
    saved_ = run();
    want_save_hist = 0;
    return unpacked("wz.Whistory.gz");
  }
  /// A run that left the replay file aside, warning "the history ... why": the fixture's basis,
  /// every pair reduced (more safe points than pairs).
  void expect_left_aside(const Run& r, const std::string& dir, const std::string& why) const {
    EXPECT_NE(r.log.find(left_aside(dir) + why), std::string::npos) << r.log;
    EXPECT_EQ(r.basis, expected());
    EXPECT_GT(static_cast<std::size_t>(r.safe_points), symbols(r.progress));
  }
  /// The fixture's basis modulo the first prime.
  [[nodiscard]] const std::string& expected() const { return expected_; }
  static std::size_t symbols(const std::string& progress) {
    return static_cast<std::size_t>(std::count(progress.begin(), progress.end(), '+') +
                                    std::count(progress.begin(), progress.end(), '*'));
  }

  ref::PolyFile system_;
  ref::PolyFile cyclic_;
  std::string expected_;
  Run saved_; ///< the run of saved_history
};
using Builds = ::testing::Types<BigDexpVgf, DrldrlGfc>;
TYPED_TEST_SUITE(SugarHistoryTest, Builds, BuildNames);

TYPED_TEST(SugarHistoryTest, SavedHistoryReplaysWithoutReductions) {
  WorkingDirectory dir;
  want_save_hist = 1;
  const auto saved = this->run();
  want_save_hist = 0;
  EXPECT_EQ(saved.basis, this->expected());
  // The system's gzip reads the file back: the records end with MSG_WZ_QUIT, and the closing
  // record with the digest of everything before it.
  const std::string plain = unpacked("wz.Whistory.gz");
  ASSERT_GE(plain.size(), kClosing + 8);
  const std::string body = plain.substr(0, plain.size() - kClosing);
  EXPECT_EQ(body.substr(body.size() - 4), std::string("\0\0\0\3", 4));
  EXPECT_EQ(closed(body), plain);
  // They follow the identity of the run: MSG_WZ_INIT, then integer items.
  EXPECT_EQ(plain.substr(0, 8), std::string("\0\0\0\2\0\0\0\x10", 8));
  ASSERT_EQ(std::rename("wz.Whistory.gz", "wz.Rhistory"), 0);

  want_use_hist = 1;
  const auto replayed = this->run();
  EXPECT_EQ(replayed.basis, saved.basis);
  EXPECT_EQ(replayed.progress, saved.progress);
  // One check per pair, in the loop: no reduction ran (each checks at its steps).
  EXPECT_EQ(static_cast<std::size_t>(replayed.safe_points), this->symbols(replayed.progress));
  EXPECT_GT(static_cast<std::size_t>(saved.safe_points), this->symbols(saved.progress));
}

// A history read by a run of another ring, other pair options or another list would hand its
// pairs results that are not theirs: it is not replayed (said so), every pair is computed, and
// the basis is the run's own.
TYPED_TEST(SugarHistoryTest, AHistoryOfAnotherRunIsNotReplayed) {
  using F = TypeParam;
  WorkingDirectory dir;
  want_save_hist = 1;
  (void)this->run();
  want_save_hist = 0;
  ASSERT_EQ(std::rename("wz.Whistory.gz", "katsura-3.history"), 0);
  const ref::PolyFile cyclic4 = ref::read_fixture("systems/cyclic-4.txt");
  const std::uint64_t p = primes_of<F>()[0];
  const ref::PolyFile cyclic4_basis =
      ref::read_fixture("bases/cyclic-4.p" + std::to_string(p) + ".txt");
  const std::string expected_cyclic4 =
      ref::canonical(ref::Zp{p}, cyclic4_basis.polys, cyclic4.vars);
  // Another ring: one prime where the history had two; the prime-field build another prime.
  const Residues other_primes =
      std::is_same_v<F, BigDexpVgf> ? Residues{primes_of<F>()[0]} : Residues{65519};
  std::string expected_other_ring;
  {
    const auto plain = this->run_on(this->system_, other_primes);
    expected_other_ring = plain.basis;
    if (std::is_same_v<F, BigDexpVgf>) {
      EXPECT_EQ(plain.basis, this->expected());
    }
  }
  using Run = typename TestFixture::Run;
  struct Case {
    const char* what;
    const char* warning; ///< the end of "the history wz.Rhistory ..."
    std::function<Run()> run;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"another list", "was written for another list of polynomials",
       [&] { return this->run_on(cyclic4, primes_of<F>()); }, expected_cyclic4},
      {"another ring", "was written for another ring (variables, blocks or primes)",
       [&] { return this->run_on(this->system_, other_primes); }, expected_other_ring},
      {"-no-sugar",
       "was written under other options for the pairs (-no-sugar, -qhomog, -dGrob, -dGrob_min, "
       "-fake or -ignore-cste)",
       [&] {
         FlagScope sugar(want_sugar_strag, 0);
         return this->run();
       },
       this->expected()},
      {"-dGrob", "was written under other options for the pairs",
       [&] {
         FlagScope degree(want_dGroebner, 1000);
         return this->run();
       },
       this->expected()},
  };
  want_use_hist = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system("cp katsura-3.history wz.Rhistory"), 0);
    const Run r = c.run();
    EXPECT_NE(r.log.find(std::string("#C Warning: -usehist: the history wz.Rhistory of the "
                                     "working directory ") +
                         dir.path() + " " + c.warning),
              std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find(": it is not replayed, every pair is computed\n"), std::string::npos);
    EXPECT_EQ(r.basis, c.expected);
    // Every pair was reduced: more safe points than pairs.
    EXPECT_GT(static_cast<std::size_t>(r.safe_points), this->symbols(r.progress));
  }
}

// A history in the older form (records from the first word on, no identity) may be of any run:
// it is not replayed either.
TYPED_TEST(SugarHistoryTest, AHistoryWithoutIdentityIsNotReplayed) {
  WorkingDirectory dir;
  const std::string nil = wire_word(8);
  replay_file(closed(nil + nil + nil + wire_word(3)));
  want_use_hist = 1;
  const auto r = this->run();
  EXPECT_NE(r.log.find("wz.Rhistory of the working directory " + dir.path() +
                       " does not say which ring, options and polynomials it was written for: "
                       "it is not replayed, every pair is computed\n"),
            std::string::npos)
      << r.log;
  EXPECT_EQ(r.basis, this->expected());
  EXPECT_GT(static_cast<std::size_t>(r.safe_points), this->symbols(r.progress));
}

TYPED_TEST(SugarHistoryTest, MissingOrCorruptReplayFilesComputeEveryPair) {
  WorkingDirectory dir;
  const std::string saved = this->saved_history();
  const auto& plain = this->saved_;
  want_use_hist = 1;
  {
    SCOPED_TRACE("no wz.Rhistory");
    const auto r = this->run();
    EXPECT_NE(r.log.find("Can't open wz.Rhistory"), std::string::npos) << r.log;
    EXPECT_EQ(r.basis, plain.basis);
    EXPECT_EQ(r.progress.substr(r.progress.find('[')), plain.progress);
  }
  {
    SCOPED_TRACE("not gzip data");
    std::ofstream("wz.Rhistory") << "not a history";
    this->expect_left_aside(this->run(), dir.path(), "is not whole gzip data");
  }
  {
    SCOPED_TRACE("a record that is no result");
    // The run's own identity, then a message that is no record, in a whole history.
    replay_file(closed(saved.substr(0, identity_size(saved)) + wire_word(99) + wire_word(8) +
                       wire_word(3)));
    const auto r = this->run();
    EXPECT_NE(r.log.find("#C Warning: Unknown message: 99\n"), std::string::npos) << r.log;
    // The replay ends there: the record after it is not read, every pair is computed.
    EXPECT_EQ(r.basis, plain.basis);
  }
}

// A history cut short anywhere (at a record's end included), or with bytes after its end, reads
// as no whole history: it is not replayed, every pair is computed, and the basis is the
// fixture's. Once, a cut history ended the run with status 3.
TYPED_TEST(SugarHistoryTest, ACutHistoryIsNotReplayed) {
  WorkingDirectory dir;
  const std::string plain = this->saved_history();
  const std::size_t size = plain.size();
  const std::size_t identity = identity_size(plain);
  ASSERT_LT(identity + 8, size - kClosing - 4);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"inside the identity", plain.substr(0, 6)},
      {"after the identity", plain.substr(0, identity)},
      {"inside the first record", plain.substr(0, identity + 6)},
      {"halfway", plain.substr(0, size / 2)},
      {"after the last record", plain.substr(0, size - kClosing - 4)},
      {"after MSG_WZ_QUIT", plain.substr(0, size - kClosing)},
      {"inside the closing record", plain.substr(0, size - 20)},
      {"one byte short", plain.substr(0, size - 1)},
      {"a word after the end", plain + wire_word(3)},
  };
  want_use_hist = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    replay_file(c.bytes);
    this->expect_left_aside(this->run(), dir.path(), kNotClosed);
  }
  {
    SCOPED_TRACE("the compressed file cut");
    const std::string packed = file_bytes("wz.Whistory.gz");
    write_bytes("wz.Rhistory", packed.substr(0, packed.size() / 2));
    this->expect_left_aside(this->run(), dir.path(), "is not whole gzip data");
  }
}

// One bit changed anywhere after the identity (in a record, in MSG_WZ_QUIT, in the closing
// record's count or digest), the history compressed again, gave another basis with status 0 in
// some tries: now the digest tells, the history is not replayed, and the basis is the fixture's.
TYPED_TEST(SugarHistoryTest, AChangedHistoryIsNotReplayed) {
  WorkingDirectory dir;
  const std::string plain = this->saved_history();
  const std::size_t size = plain.size();
  const std::size_t identity = identity_size(plain);
  const std::size_t closing = size - kClosing;
  struct Case {
    const char* what;
    std::size_t byte;
    int bit;
  };
  const Case cases[] = {
      {"in the identity", 9, 0},
      {"the first record's word", identity + 3, 1},
      {"a record halfway", identity + (closing - identity) / 2, 7},
      {"the last record", closing - 6, 0},
      {"MSG_WZ_QUIT", closing - 1, 2},
      {"MSG_WZ_FINISH", closing + 3, 0},
      {"the byte count", closing + 11, 3},
      {"the digest's low word", closing + 26, 5},
      {"the digest's last byte", size - 1, 7},
  };
  want_use_hist = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LT(c.byte, size);
    std::string bytes = plain;
    bytes[c.byte] = static_cast<char>(bytes[c.byte] ^ (1 << c.bit));
    replay_file(bytes);
    this->expect_left_aside(this->run(), dir.path(), kNotClosed);
  }
}

void raise_interrupt(int) {
  want_interupt = 1;
}
int g_interrupt_after = 0;
void interrupting_safe_point() {
  if (++g_safe_points == g_interrupt_after)
    std::raise(SIGUSR1);
}

TYPED_TEST(SugarHistoryTest, InterruptFromASignalHandlerStopsTheRun) {
  using F = TypeParam;
  struct sigaction action = {};
  struct sigaction saved = {};
  action.sa_handler = &raise_interrupt;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &saved), 0);
  const ref::PolyFile& system = this->cyclic_;
  SugarSession<F> s(5, 5, primes_of<F>());
  g_safe_points = 0;
  g_interrupt_after = 40;
  wz_safe_point = &interrupting_safe_point;
  std::string log;
  {
    RunText text;
    typename F::List* G = qov::sugar::gbasis<F>(s.list(system.polys), 0, 0);
    // The inter-reduction is skipped.
    G = qov::sugar::min_gbasis<F>(G);
    qov::fam::kill_all_list<F>(G);
    log = text.log();
  }
  const int calls = g_safe_points;
  wz_safe_point = nullptr;
  want_interupt = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &saved, nullptr), 0);
  EXPECT_NE(masked(log).find("\nInterupt: end of gbasis computation (T sec)!\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("End of gbasis"), std::string::npos);
  // Only the checks that see the flag follow: the run ends at its next loop check.
  EXPECT_GE(calls, g_interrupt_after);
  EXPECT_LT(calls, g_interrupt_after + 20);
  EXPECT_EQ(qov::sugar::sugar_state<F>.info_string, nullptr);
}

// A run that an interrupt stops closes its history whole, with the pairs it finished: replayed,
// those pairs are taken from it and the others computed, to the fixture's basis.
TYPED_TEST(SugarHistoryTest, TheHistoryOfAnInterruptedRunReplaysItsPairs) {
  using F = TypeParam;
  WorkingDirectory dir;
  const auto plain = this->run();
  struct sigaction action = {};
  struct sigaction saved = {};
  action.sa_handler = &raise_interrupt;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &saved), 0);
  want_save_hist = 1;
  {
    SugarSession<F> s(4, 4, primes_of<F>());
    g_safe_points = 0;
    g_interrupt_after = plain.safe_points / 2;
    wz_safe_point = &interrupting_safe_point;
    RunText text;
    typename F::List* G = qov::sugar::gbasis<F>(s.list(this->system_.polys), 0, 0);
    wz_safe_point = nullptr;
    G = qov::sugar::min_gbasis<F>(G);
    qov::fam::kill_all_list<F>(G);
    EXPECT_NE(text.log().find("Interupt"), std::string::npos) << text.log();
  }
  want_save_hist = 0;
  want_interupt = 0;
  ASSERT_EQ(sigaction(SIGUSR1, &saved, nullptr), 0);
  const std::string history = unpacked("wz.Whistory.gz");
  const std::string body = history.substr(0, history.size() - kClosing);
  EXPECT_EQ(closed(body), history);
  // Some records, not all of them.
  EXPECT_GT(body.size(), identity_size(history) + 4);
  ASSERT_EQ(std::rename("wz.Whistory.gz", "wz.Rhistory"), 0);
  want_use_hist = 1;
  const auto replayed = this->run();
  EXPECT_EQ(replayed.log.find("-usehist"), std::string::npos) << replayed.log;
  EXPECT_EQ(replayed.basis, this->expected());
  EXPECT_EQ(replayed.progress, plain.progress);
  EXPECT_LT(replayed.safe_points, plain.safe_points);
  EXPECT_GT(static_cast<std::size_t>(replayed.safe_points), this->symbols(replayed.progress));
}

} // namespace
} // namespace qov::test
