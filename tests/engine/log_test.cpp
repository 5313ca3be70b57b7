// Engine log sinks (folding of sink 1, per-cent doubling, the other sinks), the writers of both
// builds, and the fatal path raising through the stand-in host.
#include "engine/base/glue.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "olvex/harness.h"
#include "tests/support/build_names.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

// Sends each piece through info_Olvex on the given sink; answers the texts the host printer got.
Pieces route(int sink, const Pieces& pieces) {
  olvex::clear_output();
  auto r = olvex::call_direct([&] {
    // Sink 1 keeps its piece count between calls, so the line break goes through sink 1 whatever
    // sink is under test, and the second clear takes it out of the record before the pieces are
    // sent.
    Qov_verb_info = 1;
    info_Olvex("\n"); // starts every case at the beginning of a line
    olvex::clear_output();
    Qov_verb_info = sink;
    for (const auto& p : pieces)
      info_Olvex(p.c_str());
  });
  EXPECT_TRUE(r.returned());
  Qov_verb_info = 0;
  return olvex::print_calls();
}

Pieces repeat(const std::string& piece, int n) {
  return Pieces(static_cast<std::size_t>(n), piece);
}

Pieces join(std::initializer_list<Pieces> parts) {
  Pieces out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(EngineLogSinks, HostPrintingFoldsAfterTenPiecesAndBeforeABracket) {
  struct Case {
    const char* what;
    Pieces sent;
    Pieces printed;
  };
  // A fold shows up as a separate "\n" call before the piece that caused it, and that piece is not
  // counted on its new line. With 22 pieces the breaks come before pieces 11 and 22: ten on the
  // first line, then piece 11 plus ten counted ones, then the last.
  const Case cases[] = {
      {"ten pieces stay on one line", repeat("a", 10), repeat("a", 10)},
      {"a line break before the eleventh piece", repeat("a", 11),
       join({repeat("a", 10), {"\n", "a"}})},
      {"the count starts again after a fold", repeat("a", 22),
       join({repeat("a", 10), {"\n"}, repeat("a", 11), {"\n", "a"}})},
      {"a piece with ] and no line break starts a new line", {"x", "[3]"}, {"x", "\n", "[3]"}},
      {"a piece with a line break resets the count without adding one",
       join({repeat("a", 5), {"b\n"}, repeat("a", 10)}),
       join({repeat("a", 5), {"b\n"}, repeat("a", 10)})},
      {"] after a line break keeps the piece a line break", {"x", "\n]"}, {"x", "\n]"}},
      {"an empty text is a plain piece", join({repeat("", 10), {"z"}}),
       join({repeat("", 10), {"\n", "z"}})},
      {"per-cent signs are doubled", {"50%", "%d%%"}, {"50%%", "%%d%%%%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(route(1, c.sent), c.printed);
  }
  // The line break that route sends first sets the count to zero, and the switch to sink 0 at its
  // end leaves the count alone, so three plain pieces read as 3.
  route(1, repeat("a", 3));
  EXPECT_EQ(qov::fold_count(), 3);
}

TEST(EngineLogSinks, PlainHostPrintingDoublesPerCentSignsAndNeverFolds) {
  EXPECT_EQ(route(4, repeat("[1]", 12)), repeat("[1]", 12));
  EXPECT_EQ(route(4, {"5%"}), Pieces{"5%%"});
  // print_calls holds the format text handed to the host printer, with the sign doubled, while
  // printed holds what comes out after formatting, where the pair is one sign again.
  olvex::clear_output();
  olvex::call_direct([] {
    Qov_verb_info = 4;
    info_Olvex("100%");
    Qov_verb_info = 0;
  });
  EXPECT_EQ(olvex::printed(), "100%");
}

TEST(EngineLogSinks, UserInformationGetsTheTextUnchangedWithTheTagQov) {
  olvex::clear_output();
  route(2, {"5% done\n"});
  EXPECT_TRUE(olvex::print_calls().empty());
  ASSERT_EQ(olvex::user_infos().size(), 1u);
  EXPECT_EQ(olvex::user_infos()[0].level, 1);
  EXPECT_EQ(olvex::user_infos()[0].tag, "qov");
  EXPECT_EQ(olvex::user_infos()[0].text, "5% done\n");
}

TEST(EngineLogSinks, StandardErrorGetsTheTextUnchanged) {
  testing::internal::CaptureStderr();
  route(3, {"7% ", "[2]\n"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "7% [2]\n");
  EXPECT_TRUE(olvex::print_calls().empty());
}

TEST(EngineLogSinks, OtherCodesPrintNothing) {
  for (int sink : {0, 5, -1, 1000}) {
    SCOPED_TRACE(sink);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(route(sink, {"a", "b\n"}).empty());
    EXPECT_TRUE(olvex::user_infos().empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

template <class B> class EngineWriters : public ::testing::Test {};
TYPED_TEST_SUITE(EngineWriters, qov::test::Builds);

TYPED_TEST(EngineWriters, FormatAndRouteThroughTheSink) {
  using W = qov::test::BuildNames<TypeParam>;
  olvex::clear_output();
  auto r = olvex::call_direct([] {
    Qov_verb_info = 4;
    W::output("%u x %u: ", 3u, 4u);
    W::stderr_("(%dx%d)", 3, 4);
    W::infos("[%d]", 5);
    W::output_string("%s\n");
    W::flush();
    Qov_verb_info = 0;
  });
  EXPECT_TRUE(r.returned());
  EXPECT_EQ(r.printed, "3 x 4: (3x4)[5]%s\n");
}

// fstat counts the bytes that have reached the file, not those still in the stdio buffer, which
// lets the next test tell pending text from flushed text.
long file_size(std::FILE* f) {
  struct stat st {};
  fstat(fileno(f), &st);
  return static_cast<long>(st.st_size);
}

TYPED_TEST(EngineWriters, InfosFlushesTheOutputStreamUnlessPipe2) {
  using W = qov::test::BuildNames<TypeParam>;
  auto& streams = qov::g_log_streams<TypeParam>;
  // The streams are global to the build, so this copy is put back before the temporary file is
  // closed; otherwise the build would keep a pointer to a closed stream.
  const qov::LogStreams saved = streams;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  // Full buffering holds the short texts back until something flushes. setvbuf has to come before
  // any other operation on the stream.
  std::setvbuf(out, nullptr, _IOFBF, 4096);
  streams.output = out;
  Qov_verb_info = 0;
  struct Case {
    std::int32_t want_pipe2;
    bool flushes_output;
  };
  // With want_pipe2 at 1 the size stays 0 until the fflush below makes it 7; with 0, infos itself
  // takes it from 7 to 14.
  for (const Case c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.want_pipe2);
    streams.want_pipe2 = c.want_pipe2;
    std::fputs("pending", out);
    const long before = file_size(out);
    W::infos("%d", 1);
    EXPECT_EQ(file_size(out) > before, c.flushes_output);
    std::fflush(out);
  }
  std::fputs("pending", out);
  W::output("%d", 1);
  EXPECT_EQ(file_size(out), 14) << "Output does not flush";
  W::flush();
  // Three times the seven bytes of "pending": the digit sent through Output did not go into this
  // file.
  EXPECT_EQ(file_size(out), 21);
  streams = saved;
  std::fclose(out);
}

TYPED_TEST(EngineWriters, MessagesAreCutAt65535Characters) {
  using W = qov::test::BuildNames<TypeParam>;
  // This is 4465 characters over the limit. Sink 4 adds no folds and the text has no per-cent sign
  // to double, so the printed size is that of the cut message.
  const std::string long_text(70000, 'q');
  auto r = olvex::call_direct([&] {
    Qov_verb_info = 4;
    W::output("%s", long_text.c_str());
    Qov_verb_info = 0;
  });
  EXPECT_EQ(r.printed.size(), 65535u);
}

TYPED_TEST(EngineWriters, FatalRaisesTheFormattedMessageAndLeavesEngineMode) {
  using W = qov::test::BuildNames<TypeParam>;
  auto r = olvex::call_direct([] {
    // Engine mode is entered first so that the check after the raise has something to show.
    W::enter();
    W::fatal("bad prime %u\n", 7u);
  });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.error, "bad prime 7\n");
  EXPECT_FALSE(qov::in_engine_mode<TypeParam>());
  r = olvex::call_direct([] { qov::fatal<TypeParam>("%s %d%%", "at", 50); });
  EXPECT_EQ(r.error, "at 50%");
}

} // namespace
