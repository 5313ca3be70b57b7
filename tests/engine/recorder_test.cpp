// The replay recorder: the program's header and lines byte for byte for both builds, the debug
// levels, time-stamped names (a day below 10 holds a blank), safe creation in /tmp/ (an
// existing name, a planted link, every suffix taken), escaped names, the line limit and the
// streams of ouvrir.  Every test here writes into /tmp/ and runs serially (tests/CMakeLists.txt).
#include <gmp.h> // before call_qov.h: its GMP entry points

#include "call_qov.h"

#include "engine/core/engine_state.h"
#include "engine/core/interface.h"
#include "engine/core/printers.h"
#include "engine/core/recorder.h"
#include "engine/intlift/print_int.h"
#include "olvex/harness.h"
#include "qov_host.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qov::IntBuild;
using qov::ModpBuild;
using Words = std::vector<std::int32_t>;

struct Term {
  Words exponents;
  std::int32_t coefficient;
};
using Poly = std::vector<Term>;

/// The calls of one build that a recorded session makes.
template <class B> struct Session;
template <> struct Session<IntBuild> {
  static constexpr const char* kGolden = "two_inputs_int.golden";
  static void open(std::uint32_t record, char* const* names, std::uint32_t b1, std::uint32_t b2) {
    Qov_int_init_urgent(4, 2, "DRLDRL", 100000, record);
    Qov_int_init(1, 1, 0, nullptr);
    Qov_int_reset_coeffs(1);
    Qov_int_reset_expos(b1, b2, names);
  }
  static Dpol stage(const Poly& p) {
    Dpol f = Qov_int_creat_poly(static_cast<UI32>(p.size()));
    for (UI32 i = 0; i < p.size(); ++i) {
      Qov_int_set_expos2(f, i, p[i].exponents.data(), static_cast<UI32>(p[i].exponents.size()));
      const std::int32_t c = p[i].coefficient;
      const Words words = {c < 0 ? -1 : 1, c < 0 ? -c : c, 0};
      Qov_int_set_coeff_raw(f, i, words.data(), 3);
    }
    Qov_int_full_sort_poly2(f);
    return f;
  }
  /// The same polynomial times factor, its coefficients set through GMP (a big decimal line).
  static Dpol stage_scaled(const Poly& p, const char* factor) {
    Dpol f = Qov_int_creat_poly(static_cast<UI32>(p.size()));
    mpz_t c;
    mpz_init(c);
    for (UI32 i = 0; i < p.size(); ++i) {
      Qov_int_set_expos2(f, i, p[i].exponents.data(), static_cast<UI32>(p[i].exponents.size()));
      mpz_set_str(c, factor, 10);
      mpz_mul_si(c, c, p[i].coefficient);
      Qov_int_set_coeff_gmp(f, i, c);
    }
    mpz_clear(c);
    Qov_int_full_sort_poly2(f);
    return f;
  }
  static int groebner(std::vector<Dpol>& in, std::vector<Dpol>& out) {
    sQOV_Comp_Desc options{QOV_COMPUTE_GBASIS, 0, 0, 0, 0, 0, 0};
    double t = 0;
    return Qov_int_groebner(in.data(), static_cast<UI32>(in.size()), out.data(), 1, 0, &t, 0, 8, 0,
                            &options);
  }
  static void see(Dpol f) { see_Dpol_INT(f); }
  static void debug(I32 level) { Qov_int_debug(level); }
  static void record(const char* text) { Qov_int_record("%s", text); }
  static void flush() { Qov_int_record("flush"); }
  static void reset_memory() { Qov_int_reset_memory(); }
  static void hilbert(I32 c) {
    double t = 0;
    Dpol results[2] = {}; // nothing staged: the zero numerator and the constant 2
    (void)Qov_int_hilbert(nullptr, 0, results, 1, 0, &t, 0, 0, c);
  }
};
template <> struct Session<ModpBuild> {
  static constexpr const char* kGolden = "two_inputs_modp.golden";
  static void open(std::uint32_t record, char* const* names, std::uint32_t b1, std::uint32_t b2) {
    Qov_init_urgent(2, 1, "DRLDRL", 100000, record);
    Qov_init(1, 1, 0, nullptr);
    const UI32 prime[] = {65521};
    Qov_reset_coeffs(1, prime);
    Qov_reset_expos(b1, b2, names);
  }
  static Dpol stage(const Poly& p) {
    Dpol f = Qov_creat_poly(static_cast<UI32>(p.size()));
    for (UI32 i = 0; i < p.size(); ++i) {
      Qov_set_expos2(f, i, p[i].exponents.data(), static_cast<UI32>(p[i].exponents.size()));
      Qov_set_coeff_I32(f, i, p[i].coefficient);
    }
    Qov_full_sort_poly2(f);
    return f;
  }
  static Dpol stage_scaled(const Poly& p, const char*) { return stage(p); }
  static int groebner(std::vector<Dpol>& in, std::vector<Dpol>& out) {
    sQOV_Comp_Desc options{QOV_COMPUTE_GBASIS, 0, 0, 0, 0, 0, 0};
    double t = 0;
    return Qov_groebner(in.data(), static_cast<UI32>(in.size()), out.data(), 1, 0, &t, 0, 0, 0,
                        &options);
  }
  static void see(Dpol f) { Qov_see_Dpol(reinterpret_cast<qov::Dpol<ModpBuild>*>(f)); }
  static void debug(I32 level) { Qov_debug(level); }
  static void record(const char* text) { Qov_record("%s", text); }
  static void flush() { Qov_record("flush"); }
  static void reset_memory() { Qov_reset_memory(); }
  static void hilbert(I32 c) {
    double t = 0;
    Dpol results[2] = {}; // nothing staged: the zero numerator and the constant 2
    (void)Qov_hilbert(nullptr, 0, results, 1, 0, &t, 0, 0, c);
  }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string golden(const char* name) {
  const char* dir = std::getenv("QOV_TEST_DATA");
  return read_file(std::string(dir ? dir : "tests/data") + "/replay/" + name);
}

/// A time on the 5th of January 2001 (a Friday), different per process so that runs of the
/// tests side by side seldom meet on one name.
std::time_t fifth_of_january() {
  std::tm t{};
  t.tm_year = 2001 - 1900;
  t.tm_mday = 5;
  t.tm_isdst = -1;
  return std::mktime(&t) + getpid() % 80000;
}

/// Recording tests of build B: names made from a fixed time, recording off and every file the
/// test made removed at the end.
template <class B> class RecorderFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // A run that was killed leaves its programs in /tmp: the first time whose name and numbered
    // names are all free, or the recorder would write under a suffix the test does not expect.
    for (std::time_t when = fifth_of_january();; ++when) {
      qov::record::g_recorder<B>.fixed_time = when;
      char name[qov::record::kNameBytes];
      (void)qov::record::file_name_stamp<B>("/tmp/", name, sizeof name);
      if (!name_taken(name)) {
        stamped_ = name;
        break;
      }
    }
    remove_later(stamped_);
  }
  static bool name_taken(const std::string& name) {
    std::error_code ignored;
    for (int k = 1; k <= qov::record::kLastSuffix; ++k)
      if (fs::exists(fs::symlink_status(k == 1 ? name : name + "_" + std::to_string(k), ignored)))
        return true;
    return false;
  }
  void TearDown() override {
    qov::record::write<B>("close");
    qov::g_interface<B>.libmode_record = 0;
    qov::record::g_recorder<B>.fixed_time = 0;
    Session<B>::reset_memory();
    for (const std::string& f : made_)
      ::unlink(f.c_str());
  }
  void remove_later(const std::string& path) { made_.push_back(path); }
  /// The two-input session x1 + 2, x2 with recording on and computed, then the program closed.
  void record_two_inputs() {
    char x1[] = "x1", x2[] = "x2";
    char* names[] = {x1, x2};
    auto r = olvex::call_direct([&] {
      Session<B>::open(1, names, 0, 2);
      std::vector<Dpol> staged = {Session<B>::stage({{{1, 0}, 1}, {{0, 0}, 2}}),
                                  Session<B>::stage({{{0, 1}, 1}})};
      std::vector<Dpol> results(100000, nullptr);
      EXPECT_EQ(Session<B>::groebner(staged, results), 2);
      Session<B>::debug(0);
    });
    ASSERT_TRUE(r.returned()) << r.error;
  }
  std::string stamped_; ///< the name a program of this test gets first
  std::vector<std::string> made_;
};

using Builds = ::testing::Types<IntBuild, ModpBuild>;
class BuildNames {
public:
  template <class T> static std::string GetName(int) { return T::kName; }
};

template <class B> using RecorderGolden = RecorderFixture<B>;
TYPED_TEST_SUITE(RecorderGolden, Builds, BuildNames);

TYPED_TEST(RecorderGolden, TwoInputsHeaderAndLines) {
  using B = TypeParam;
  this->record_two_inputs();
  EXPECT_EQ(std::string(qov::record::last_program_name<B>()), this->stamped_);
  EXPECT_EQ(read_file(this->stamped_), golden(Session<B>::kGolden));
  struct stat st {};
  ASSERT_EQ(::lstat(this->stamped_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the program holds the inputs in clear";
}

template <class B> using RecorderTest = RecorderFixture<B>;
TYPED_TEST_SUITE(RecorderTest, Builds, BuildNames);

TYPED_TEST(RecorderTest, DebugLevels) {
  using B = TypeParam;
  // Level 0 with nothing recorded: no program.
  Session<B>::debug(0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(this->stamped_)));
  EXPECT_EQ(qov::record::g_recorder<B>.init_record_file, 0);

  // A level opens a program (header, then the mark); a flushed program not closed lacks its end.
  Session<B>::debug(3);
  EXPECT_EQ(qov::record::g_recorder<B>.init_record_file, 1);
  Session<B>::flush();
  const std::string open_text = read_file(this->stamped_);
  const std::string golden_text = golden(Session<B>::kGolden);
  const std::string last_header_line = "  double t0;  global_nb=0;\n";
  const std::string header =
      golden_text.substr(0, golden_text.find(last_header_line) + last_header_line.size());
  EXPECT_EQ(open_text, header + "/* start debug */\n");
  Session<B>::debug(0);
  EXPECT_EQ(read_file(this->stamped_), open_text + "  exit(0);\n}\n");
  EXPECT_EQ(qov::record::g_recorder<B>.init_record_file, 0);

  // The next line opens a new program under a new name.
  Session<B>::debug(1);
  const std::string second = qov::record::last_program_name<B>();
  this->remove_later(second);
  EXPECT_EQ(second, this->stamped_ + "_2");
}

TYPED_TEST(RecorderTest, SafeCreation) {
  using B = TypeParam;
  const fs::path dir = fs::temp_directory_path() / ("qov_recorder_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string victim = (dir / "victim").string();
  { std::ofstream(victim) << "keep"; }

  // A link planted at the name is not followed; the program goes to the next suffix.
  fs::create_symlink(victim, this->stamped_);
  Session<B>::debug(1);
  Session<B>::debug(0);
  const std::string second = this->stamped_ + "_2";
  this->remove_later(second);
  EXPECT_EQ(std::string(qov::record::last_program_name<B>()), second);
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(second)));

  // Every suffix taken: the fallback "qovrecord" in the current directory.
  for (int k = 3; k <= qov::record::kLastSuffix; ++k) {
    const std::string name = this->stamped_ + "_" + std::to_string(k);
    this->remove_later(name);
    std::ofstream(name) << "";
  }
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  Session<B>::debug(1);
  Session<B>::debug(0);
  EXPECT_EQ(std::string(qov::record::last_program_name<B>()), "qovrecord");
  EXPECT_NE(read_file((dir / "qovrecord").string()).find("/* start debug */\n"), std::string::npos);
  EXPECT_EQ(fs::status(dir / "qovrecord").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The fallback is created the same way: an existing one is kept, a link is not followed.
  fs::remove(dir / "qovrecord");
  fs::create_symlink(victim, dir / "qovrecord");
  { std::ofstream(dir / "qovrecord_2") << "earlier program"; }
  Session<B>::debug(1);
  Session<B>::debug(0);
  fs::current_path(here);
  EXPECT_EQ(std::string(qov::record::last_program_name<B>()), "qovrecord_3");
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_EQ(read_file((dir / "qovrecord_2").string()), "earlier program");
  EXPECT_NE(read_file((dir / "qovrecord_3").string()).find("/* start debug */\n"),
            std::string::npos);
  fs::remove_all(dir);
}

TYPED_TEST(RecorderTest, NamesAreEscapedCStrings) {
  using B = TypeParam;
  char plain[] = "x1", hostile[] = "a\"b\\c?\?=\n\x01z";
  char* names[] = {plain, hostile};
  auto r = olvex::call_direct([&] {
    Session<B>::open(1, names, 1, 1);
    Session<B>::debug(0);
  });
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_NE(read_file(this->stamped_)
                .find("    char* vars[2]={\"x1\",\"a\\\"b\\\\c\\?\\?=\\012\\001z\"};\n"
                      "    QOV(reset_expos)(1,1,vars);\n"),
            std::string::npos);
}

TYPED_TEST(RecorderTest, ResetAndHilbertLines) {
  using B = TypeParam;
  char x1[] = "x1";
  char* names[] = {x1};
  (void)olvex::call_direct([&] {
    Session<B>::open(1, names, 0, 1);
    Session<B>::reset_memory(); // the host init's reset while recording is on
    Session<B>::open(1, names, 0, 1);
    Session<B>::hilbert(7);
  });
  Session<B>::debug(0);
  const std::string text = read_file(this->stamped_);
  EXPECT_NE(text.find("  QOV(reset_memory)();\n  global_nb=0;\n  QOV(init_urgent)("),
            std::string::npos);
  EXPECT_NE(text.find("  {\n    int nb;\n    nb=QOV(hilbert)(base,0,resultat,1,0,&t0,bk0,pas0,7);\n"
                      "    if (want_display)\n"),
            std::string::npos);
  EXPECT_NE(text.find("    {int i; for(i=0;i<nb;i++) base[i]=resultat[i];}\n    global_nb=nb;\n"
                      "  }\n  exit(0);\n}\n"),
            std::string::npos);
}

TYPED_TEST(RecorderTest, ARefusedComputeIsRecordedFirst) {
  // Both drivers record the whole call before their set-up checks, so that the replay program
  // repeats a refused call too: here an input that was never sorted.
  using B = TypeParam;
  char x1[] = "x1";
  char* names[] = {x1};
  const olvex::CallResult r = olvex::call_direct([&] {
    Session<B>::open(1, names, 0, 1);
    std::vector<Dpol> in = {B::kInteger ? Qov_int_creat_poly(0) : Qov_creat_poly(0)}, out(4);
    (void)Session<B>::groebner(in, out);
  });
  Session<B>::debug(0);
  EXPECT_TRUE(r.raised);
  EXPECT_NE(r.error.find("was never sorted"), std::string::npos) << r.error;
  EXPECT_NE(read_file(this->stamped_).find("    nb=QOV(groebner)(base,1,resultat,"),
            std::string::npos);
}

TYPED_TEST(RecorderTest, LineOfTheBufferSizeIsFatal) {
  using B = TypeParam;
  const std::string longest(qov::record::kLineBytes - 1, 'x');
  auto fits = olvex::call_direct([&] { Session<B>::record(longest.c_str()); });
  EXPECT_TRUE(fits.returned()) << fits.error;
  const std::string too_long(qov::record::kLineBytes, 'x');
  auto r = olvex::call_direct([&] { Session<B>::record(too_long.c_str()); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "Size of buf for record too small!\n");
}

/// The host entries of both builds: a debug level opens the program and forces recording at
/// each init; a second init while recording resets the memory on the record; level 0 closes.
template <class B> struct HostEntries;
template <> struct HostEntries<IntBuild> {
  static constexpr OlvexEntry init = qov_int_gbasis_init;
  static constexpr OlvexEntry debug_level = qov_int_debug_level;
  static std::vector<OlvexValue> init_args() {
    return {olvex::integer(0), olvex::integer(2), olvex::integer(0), olvex::integer(0)};
  }
  static constexpr const char* kInitLines = "  QOV(init_urgent)(4,2,\"DRLDRL\",100000,0);\n"
                                            "  QOV(init)(1,1,0,log_output);\n"
                                            "  QOV(reset_coeffs)(1);\n";
};
template <> struct HostEntries<ModpBuild> {
  static constexpr OlvexEntry init = qov_gbasis_init;
  static constexpr OlvexEntry debug_level = qov_debug_level;
  static std::vector<OlvexValue> init_args() {
    return {olvex::integer(0), olvex::integer(2), olvex::integer(0), olvex::integer(65521),
            olvex::integer(0)};
  }
  static constexpr const char* kInitLines = "  QOV(init_urgent)(2,1,\"DRLDRL\",100000,0);\n"
                                            "  QOV(init)(1,1,0,log_output);\n"
                                            "  {\n    UI32 pr[]={(UI32)(65521)};\n"
                                            "    QOV(reset_coeffs)(1,pr);\n  }\n";
};

template <class B> using RecorderHost = RecorderFixture<B>;
TYPED_TEST_SUITE(RecorderHost, Builds, BuildNames);

TYPED_TEST(RecorderHost, DebugLevelForcesRecordingAtInit) {
  using H = HostEntries<TypeParam>;
  olvex::CallResult r = olvex::call(H::debug_level, {olvex::integer(1)});
  ASSERT_TRUE(r.returned()) << r.error;
  EXPECT_EQ(olvex::to_text(r.value), "0");
  const std::vector<OlvexValue> args = H::init_args();
  for (int k = 0; k < 2; ++k) {
    r = olvex::call(H::init, args);
    ASSERT_TRUE(r.returned()) << r.error;
  }
  r = olvex::call(H::debug_level, {olvex::integer(0)});
  EXPECT_EQ(olvex::to_text(r.value), "1");
  const std::string init_lines = std::string(H::kInitLines) +
                                 "  {\n    char* vars[2]={\"x1\",\"x2\"};\n"
                                 "    QOV(reset_expos)(0,2,vars);\n  }\n";
  const std::string text = read_file(this->stamped_);
  EXPECT_NE(text.find("  double t0;  global_nb=0;\n/* start debug */\n" + init_lines +
                      "  QOV(reset_memory)();\n  global_nb=0;\n" + init_lines + "  exit(0);\n}\n"),
            std::string::npos)
      << text;
}

TEST(RecorderNames, StampHoldsTheBlankOfADayBelowTen) {
  struct Case {
    int day;
    const char* int_name;
    const char* modp_name;
  };
  const Case cases[] = {
      {5, "/tmp/qov_record_Fri_ 5_Jan_03h_04m_05s", "/tmp/qov_record_modp_Fri_ 5_Jan_03h_04m_05s"},
      {15, "/tmp/qov_record_Mon_15_Jan_03h_04m_05s", "/tmp/qov_record_modp_Mon_15_Jan_03h_04m_05s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    std::tm t{};
    t.tm_year = 2001 - 1900;
    t.tm_mday = c.day;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    t.tm_isdst = -1;
    std::mktime(&t); // the weekday
    char name[qov::record::kNameBytes];
    EXPECT_EQ(qov::record::file_name_stamp<IntBuild>("/tmp/", name, sizeof name, t), 22);
    EXPECT_STREQ(name, c.int_name);
    EXPECT_EQ(qov::record::file_name_stamp<ModpBuild>("/tmp/", name, sizeof name, t), 22);
    EXPECT_STREQ(name, c.modp_name);
  }
  char small[20];
  EXPECT_EQ(Qov_int_file_name_stamp("/tmp/", small, sizeof small), 0) << "no room for the time";
}

TEST(RecorderNames, EscapeCString) {
  struct Case {
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {{"x1", "x1"},
                        {"", ""},
                        {"\"", "\\\""},
                        {"\\n", "\\\\n"},
                        {"?\?/", "\\?\\?/"},
                        {"\t7", "\\0117"},
                        {"\xe9t\xe9", "\\351t\\351"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[64];
    ASSERT_TRUE(qov::record::escape_c_string(c.text, out, sizeof out));
    EXPECT_STREQ(out, c.escaped);
  }
  char tiny[3];
  EXPECT_FALSE(qov::record::escape_c_string("\"\"", tiny, sizeof tiny));
}

TEST(RecorderStreams, OuvrirPlainGzipAndFailures) {
  EXPECT_EQ(Qov_int_ouvrir("-", "r"), stdin);
  const fs::path dir = fs::temp_directory_path() / ("qov_ouvrir_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The file is opened here and handed to gzip: blanks, shell characters and a leading dash
  // never reach gzip's arguments.
  const std::string gz = (dir / "a b;touch injected.gz").string();
  std::FILE* w = nullptr;
  auto r = olvex::call_direct([&] { w = Qov_ouvrir(gz.c_str(), "w"); });
  ASSERT_TRUE(r.returned()) << r.error;
  std::fputs("compressed text\n", w);
  EXPECT_EQ(qov::record::close_stream(w), 0);
  EXPECT_TRUE(fs::exists(gz));
  EXPECT_FALSE(fs::exists(dir / "injected.gz"));
  EXPECT_NE(read_file(gz), "compressed text\n") << "written through gzip";
  std::FILE* in = Qov_int_ouvrir(gz.c_str(), "r");
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  EXPECT_EQ(qov::record::close_stream(in), 0);
  EXPECT_STREQ(line, "compressed text\n");

  // A name gzip would read as an option: the stream still gives the file's text.
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  fs::copy_file(gz, "-probe.gz");
  std::FILE* dash = nullptr;
  r = olvex::call_direct([&] { dash = Qov_int_ouvrir("-probe.gz", "r"); });
  ASSERT_TRUE(r.returned()) << r.error;
  char again[64] = {};
  EXPECT_NE(std::fgets(again, sizeof again, dash), nullptr);
  EXPECT_EQ(qov::record::close_stream(dash), 0);
  EXPECT_STREQ(again, "compressed text\n");
  // Not gzip data: the close reports gzip's failure.
  { std::ofstream("plain.gz") << "not compressed\n"; }
  std::FILE* plain = Qov_int_ouvrir("plain.gz", "r");
  while (std::fgetc(plain) != EOF) {
  }
  EXPECT_EQ(qov::record::close_stream(plain), EOF);
  // A file that is not there: gzip is not started, and the error says so.
  auto none = olvex::call_direct([&] { (void)Qov_int_ouvrir("none.gz", "r"); });
  fs::current_path(here);
  EXPECT_TRUE(none.raised);
  EXPECT_EQ(none.error, "Can't popen (r) gzip -cd none.gz\n");

  const std::string missing = (dir / "no" / "file").string();
  auto bad = olvex::call_direct([&] { (void)Qov_int_ouvrir(missing.c_str(), "w"); });
  EXPECT_TRUE(bad.raised);
  EXPECT_EQ(bad.error, "Can't open " + missing + "\n");
  fs::remove_all(dir);
}

// ---- replay programs compiled as C and run ----

/// Runs argv (no shell) with standard output and error into out_path; answers the exit status
/// (-1 when it did not exit normally).
int run(const std::vector<std::string>& args, const std::string& out_path) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The display blocks ("[\n" ... "]\n") of a replay's standard error, in order.
std::vector<std::string> display_blocks(const std::string& text) {
  std::vector<std::string> blocks;
  for (std::size_t at = text.find("[\n"); at != std::string::npos; at = text.find("[\n", at)) {
    const std::size_t end = text.find("]\n", at);
    if (end == std::string::npos)
      break;
    blocks.push_back(text.substr(at, end + 2 - at));
    at = end + 2;
  }
  return blocks;
}

/// The display without the prime-field printer's "f<id> = " heads (ids count on per compute).
std::string without_ids(const std::string& display) {
  std::string out;
  for (std::size_t i = 0; i < display.size();) {
    std::size_t j = i;
    if (display[i] == 'f' && (i == 0 || display[i - 1] == '\n' || display[i - 1] == ',')) {
      for (j = i + 1; j < display.size() && std::isdigit(static_cast<unsigned char>(display[j]));)
        ++j;
      if (j > i + 1 && display.compare(j, 3, " = ") == 0) {
        i = j + 3;
        continue;
      }
    }
    out += display[i++];
  }
  return out;
}

/// x1^2 + 2*x2*x3 - 5, x1*x2 - 7*x3 + 1, x2^2 - 4*x1 + 11 (the last one scaled in the integer
/// build, so its coefficients are big decimal lines): eight points, a basis of more than three.
const std::vector<Poly> kSystem = {
    {{{2, 0, 0}, 1}, {{0, 1, 1}, 2}, {{0, 0, 0}, -5}},
    {{{1, 1, 0}, 1}, {{0, 0, 1}, -7}, {{0, 0, 0}, 1}},
    {{{0, 2, 0}, 1}, {{1, 0, 0}, -4}, {{0, 0, 0}, 11}},
};

template <class B> using ReplayProgram = RecorderFixture<B>;
TYPED_TEST_SUITE(ReplayProgram, Builds, BuildNames);

TYPED_TEST(ReplayProgram, ComputeTwiceCompiledAsCAndRun) {
  using B = TypeParam;
  using S = Session<B>;
  // In process: the session recorded, each compute's display as the program shows it.
  char x1[] = "x1", x2[] = "x2", x3[] = "x3";
  char* names[] = {x1, x2, x3};
  std::vector<std::string> shown;
  auto r = olvex::call_direct([&] {
    S::reset_memory();
    S::open(1, names, 0, 3);
    std::vector<Dpol> staged = {S::stage(kSystem[0]), S::stage(kSystem[1]),
                                S::stage_scaled(kSystem[2], "100000000000000000003")};
    for (int round = 0; round < 2; ++round) {
      std::vector<Dpol> results(100000, nullptr);
      const int nb = S::groebner(staged, results);
      const int sink = Qov_set_verb_info(3);
      ::testing::internal::CaptureStderr();
      std::fprintf(stderr, "[\n");
      for (int i = 0; i < nb; i++) {
        S::see(results[i]);
        if (i < nb - 1)
          std::fprintf(stderr, ",");
      }
      std::fprintf(stderr, "]\n");
      shown.push_back(::testing::internal::GetCapturedStderr());
      (void)Qov_set_verb_info(sink);
      staged.assign(results.begin(), results.begin() + nb);
    }
    S::debug(0);
  });
  ASSERT_TRUE(r.returned()) << r.error;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_GT(std::count(shown[0].begin(), shown[0].end(), ','), 2) << "more results than inputs";
  EXPECT_EQ(without_ids(shown[1]), without_ids(shown[0])) << "a basis is its own basis";
  const std::string program = qov::record::last_program_name<B>();
  ASSERT_EQ(program, this->stamped_);
  const std::string text = read_file(program);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), 0);
  if constexpr (B::kInteger) {
    EXPECT_NE(text.find("QOV(set_coeff_gmp_str)(prev,0,\"100000000000000000003\");"),
              std::string::npos);
  }

  // The program, compiled as C with warnings as errors against the module and the stand-in
  // host that resolves what the module imports, shows the same.
  const fs::path dir = fs::temp_directory_path() / ("qov_replay_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string exe = (dir / "replay").string(), log = (dir / "log").string();
  const fs::path module = QOV_REPLAY_MODULE, host = QOV_REPLAY_HOST;
  std::vector<std::string> cc = {QOV_REPLAY_CC, "-std=c11",   "-Wall",
                                 "-Wextra",     "-Wpedantic", "-Werror"};
  std::istringstream flags(QOV_REPLAY_FLAGS);
  for (std::string f; flags >> f;)
    cc.push_back(f);
  for (const std::string& a :
       {std::string("-I") + QOV_REPLAY_INCLUDE, std::string("-x"), std::string("c"), program,
        std::string("-x"), std::string("none"), module.string(), host.string(),
        "-Wl,-rpath," + module.parent_path().string() + ":" + host.parent_path().string(),
        std::string("-o"), exe})
    cc.push_back(a);
  ASSERT_EQ(run(cc, log), 0) << read_file(log);
  ASSERT_EQ(run({exe, "1", "8", "0"}, log), 0) << read_file(log);
  EXPECT_EQ(display_blocks(read_file(log)), shown) << read_file(log);
  fs::remove_all(dir);
}

} // namespace
