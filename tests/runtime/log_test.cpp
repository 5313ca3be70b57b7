// Writers on a redirected log stream, the fatal path's statuses, the Shell sorts, the string hash
// and the values the runtime's globals hold at load.
#include "runtime/hooks.h"
#include "runtime/library_call.h"
#include "runtime/log.h"
#include "tests/runtime/runtime_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qov::test::flushed_text;

// Points the log and error streams at temporary files for one test.
class RuntimeWriters : public ::testing::Test {
protected:
  void SetUp() override {
    log_ = std::tmpfile();
    err_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
    ASSERT_NE(err_, nullptr);
    saved_log_ = log_output;
    saved_err_ = wz_stderr;
    log_output = log_;
    wz_stderr = err_;
  }
  void TearDown() override {
    // The globals go back before the files are closed, so neither of them is left pointing at a
    // closed stream.
    log_output = saved_log_;
    wz_stderr = saved_err_;
    // QuietSilencesInformOnly sets this flag, and HoldTheirValuesAtLoad expects it to be 0 when
    // both run in one process.
    want_quiet = 0;
    std::fclose(log_);
    std::fclose(err_);
  }
  FILE* log_ = nullptr;
  FILE* err_ = nullptr;
  FILE* saved_log_ = nullptr;
  FILE* saved_err_ = nullptr;
};

TEST_F(RuntimeWriters, EachWriterWritesItsExactTextAndFlushes) {
  // One writer call and the exact text it must leave in the log. The error stream is checked once,
  // after the whole table.
  struct Case {
    const char* what;
    std::function<void()> write;
    const char* log;
  };
  const Case cases[] = {
      {"Output", [] { Output("%d-%s|", 42, "x"); }, "42-x|"},
      {"Outputc", [] { Outputc('\n'); }, "\n"},
      {"Inform keeps per-cent signs", [] { Inform("100% %d"); }, "100% %d"},
      {"Warning leaves the line open", [] { Warning("deg %u", 7u); }, "#C Warning: deg 7"},
      {"Erreur", [] { Erreur("bad %s\n", "list"); }, "Error: bad list\n"},
      {"Flush alone", [] { Flush(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Truncating a file does not move its position, so the rewind is needed too. Without it the
    // next case would write at the old offset and leave a gap of zero bytes before its text.
    ASSERT_EQ(ftruncate(fileno(log_), 0), 0);
    std::rewind(log_);
    c.write();
    EXPECT_EQ(flushed_text(log_), c.log);
  }
  EXPECT_EQ(flushed_text(err_), "");
}

TEST_F(RuntimeWriters, PerrorAppendsTheSystemTextAndClearsErrno) {
  errno = ENOENT;
  Perror("fopen(%s,%s)", "a b", "r");
  // Checked before the log is read back, since the file calls made for that may set errno
  // themselves.
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(flushed_text(log_), std::string("fopen(a b,r) : ") + std::strerror(ENOENT) + "\n");
}

TEST_F(RuntimeWriters, QuietSilencesInformOnly) {
  want_quiet = 1;
  Inform("hidden");
  Output("o");
  Warning("w");
  Erreur("e");
  // No writer here adds a newline or a separator of its own, so the three texts run together: "o",
  // then "#C Warning: w", then "Error: e". Only the text given to Inform is missing.
  EXPECT_EQ(flushed_text(log_), "o#C Warning: wError: e");
}

TEST_F(RuntimeWriters, StderrWritesToItsOwnStreamOrStandardErrorWhenUnset) {
  Stderr("Take NF of deg %d --> ", 3);
  EXPECT_EQ(flushed_text(err_), "Take NF of deg 3 --> ");
  EXPECT_EQ(flushed_text(log_), "");
  // With no stream set, the text must reach the process's real standard error, which gtest
  // captures here. TearDown puts the saved pointer back and still closes the temporary file
  // through err_.
  wz_stderr = nullptr;
  ::testing::internal::CaptureStderr();
  Stderr("early %d\n", 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "early 1\n");
}

TEST_F(RuntimeWriters, InsideALibraryCallEveryExitEndsTheCallOnly) {
  // These two values are set before any library call begins, and they are what must be found again
  // once both nested calls have ended.
  want_squarefreeform = 4;
  want_mingbasis_only = 0;
  struct Case {
    const char* what;
    void (*exit)();
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"fatal", [] { Fatal("bad %d\n", 7); }, 3, "bad 7\n"},
      {"plain exit", [] { qov::rt::exit_process(2); }, 2, ""},
      {"exit with a message", [] { qov::rt::exit_with_message(2, "Bug in implement !\n"); }, 2,
       "Bug in implement !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      qov::rt::LibraryCall outer;
      {
        // The flags are changed inside the inner of two nested calls. The exit throws
        // LibraryError, which unwinds both guards before the handler runs, so 1 and 1 must have
        // gone back to 4 and 0 by the checks below.
        qov::rt::LibraryCall inner;
        want_squarefreeform = 1;
        want_mingbasis_only = 1;
        c.exit();
      }
      // Reached only if the exit function came back normally instead of throwing.
      FAIL() << "returned";
    } catch (const qov::rt::LibraryError& e) {
      EXPECT_EQ(e.status(), c.status);
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_FALSE(qov::rt::in_library_call());
    // A value left at 1 would make the next Fatal count as re-entered, which ends with status 5
    // instead of 3, as the death tests below show.
    EXPECT_EQ(Fatal_loop, 0);
    EXPECT_EQ(want_squarefreeform, 4);
    EXPECT_EQ(want_mingbasis_only, 0);
  }
  // The fatal text went to the log as on the fatal path, and the log stream is still open.
  std::rewind(log_);
  // Reads the first line only, which the fatal case wrote. Its 22 characters fit the buffer with
  // room to spare.
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, log_), nullptr);
  EXPECT_STREQ(line, "#error (fatal): bad 7\n");
  // The fixture does not restore this flag, so the test clears the 4 it set.
  want_squarefreeform = 0;
}

TEST_F(RuntimeWriters, SwitchOutputExchangesTheTwoLogSlots) {
  FILE* other = remember_log_output;
  // The function answers the stream that has just become the log. The first call parks log_ in the
  // second slot and the second call brings it back. The even number of swaps matters, because
  // TearDown restores log_output but not remember_log_output.
  EXPECT_EQ(switch_Output(), other);
  EXPECT_EQ(log_output, other);
  EXPECT_EQ(remember_log_output, log_);
  EXPECT_EQ(switch_Output(), log_);
  EXPECT_EQ(remember_log_output, other);
}

// Reads the live globals, so it holds only while every test run earlier in the same process puts
// back what it changed.
TEST(RuntimeGlobals, HoldTheirValuesAtLoad) {
  EXPECT_EQ(log_output, stdout);
  EXPECT_EQ(remember_log_output, stdout);
  EXPECT_EQ(lisp_file, stdout);
  EXPECT_EQ(wz_stderr, nullptr);
  EXPECT_EQ(axiom_output, nullptr);
  EXPECT_EQ(tolva_output, nullptr);
  EXPECT_EQ(memo_interactive, 1);
  EXPECT_EQ(Fatal_loop, 0);
  EXPECT_EQ(human_user, 1);
  EXPECT_STREQ(host_name, "?");
  EXPECT_STREQ(job_name, "wz.input");
  EXPECT_STREQ(default_job, "input");
  // The L suffix matters for an exact comparison: where long double is wider than double, 1e-20
  // rounded to double is a different number.
  EXPECT_EQ(epsilon, 1e-20L);
  struct Flag {
    const char* name;
    int value;
    int at_load;
  };
  const Flag flags[] = {
      {"want_quiet", want_quiet, 0},
      {"want_storage", want_storage, 1},
      {"want_block", want_block, -1},
      {"want_sugar_strag", want_sugar_strag, 1},
      {"want_dGroebner", want_dGroebner, -1},
      {"want_dGroebner_min", want_dGroebner_min, -1},
      {"want_set_vectorize", want_set_vectorize, -1},
      {"want_reduct", want_reduct, 1},
      {"want_fortran", want_fortran, 1},
      {"want_hilbert", want_hilbert, 1},
      {"want_compute_nb_sol", want_compute_nb_sol, 1},
      {"global_index_cut", global_index_cut, 1},
      {"want_offset_primes", want_offset_primes, 0},
      {"want_elim", want_elim, 0},
  };
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.value, f.at_load);
  }
  EXPECT_EQ(want_cut, nullptr);
  EXPECT_EQ(graph_cmd, nullptr);
  EXPECT_EQ(Wz_int_how_much_BigNum_I(), 0);
}

TEST(RuntimeTime, DelayAndTicksAgreeAndTheDateHasItsFormat) {
  const float before = delay();
  // volatile obliges the compiler to carry out every addition, so the loop really uses processor
  // time between the two readings.
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i)
    sink = sink + i * 0.5;
  EXPECT_GE(before, 0.0f);
  EXPECT_GE(delay(), before);
  // The two clocks are read one after the other, so they can only agree within a tolerance.
  EXPECT_NEAR(in_seconds(ticks()), delay(), 0.05f);
  EXPECT_GE(child_delay(), 0.0f);

  FILE* f = std::tmpfile();
  show_date(f);
  std::fflush(f);
  const std::string date = flushed_text(f);
  std::fclose(f);
  // The pattern must match the whole text, so a year or a trailing newline would fail. A day below
  // 10 is padded with a blank, as in "Mon Jan  5 09:03:07", and the seconds may reach 60 for a
  // leap second.
  EXPECT_THAT(date, ::testing::MatchesRegex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] "
                                            "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"));

  // The total belongs to the process and may already hold time, so the test checks the growth, 1.5
  // + 2.0 = 3.5. last_serveur answers the latest amount added, not the sum.
  const float before_servers = delay_serveur();
  add_serveur(1.5f);
  add_serveur(2.0f);
  EXPECT_EQ(delay_serveur(), before_servers + 3.5f);
  EXPECT_EQ(last_serveur(), 2.0f);
  EXPECT_EQ(processSize(), 0);
}

TEST(RuntimeHash, NamesHashWithSignedBytes) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  // Plain ASCII names show the base-256 reckoning: "abc" is 97*65536 + 98*256 + 99 = 6382179. A
  // lone 0xE9 taken as unsigned would give 233 that way, so the expected 745 pins the signed
  // reading. The last name is split into two literals because b is a hex digit and would otherwise
  // be read as part of the escape.
  const Case cases[] = {
      {"", 0},
      {"abc", 6382179},
      {"\xE9", 745},
      {"x0", 30768},
      {"DRLDRL", 1132851},
      {"BigDexp", 10596497},
      {"\x80\xFF", 163839},
      {"zzzzzzzz", 15611957},
      {"a\xE9"
       "b",
       6351202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hash_String(c.name), c.hash);
  }
}

// The sort passes its elements as char*, but each one really points to an int. Comparing instead
// of subtracting avoids overflow for keys far apart.
int compare_keys(char* a, char* b) {
  const int x = *reinterpret_cast<int*>(a);
  const int y = *reinterpret_cast<int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Equal keys count as in order: 2 and 2 answer true.
Boolean in_order(void* a, void* b) {
  return *static_cast<int*>(a) <= *static_cast<int*>(b);
}

TEST(RuntimeSortProperty, ShellSortsAgreeWithStdSort) {
  // The seed is fixed and printed, and the C++ standard fixes the sequence of mt19937, so a
  // failing n and trial can be repeated with the same keys.
  constexpr unsigned kSeed = 20261218;
  std::printf("seed %u\n", kSeed);
  std::mt19937 random(kSeed);
  // Sizes 0 and 1 leave nothing to sort, and for 0 the pointer array handed over may be null. 16
  // and 17 stand on either side of a power of two.
  for (int n : {0, 1, 2, 3, 4, 5, 16, 17, 100, 1000}) {
    for (int trial = 0; trial < 5; ++trial) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " trial=" << trial);
      std::vector<int> keys(static_cast<std::size_t>(n));
      for (int& k : keys)
        k = static_cast<int>(random() % (trial == 0 ? 3 : 1000)); // trial 0: many equal keys
      std::vector<int> expected = keys;
      std::sort(expected.begin(), expected.end());

      // Each sort gets a fresh array of pointers into keys and moves only the pointers. keys
      // itself stays untouched, so all three sorts start from the same order. Only the values are
      // compared afterwards, so the order among equal keys is not checked.
      auto sorted_with = [&](auto sort) {
        std::vector<int*> pointers;
        for (int& k : keys)
          pointers.push_back(&k);
        sort(pointers);
        std::vector<int> out;
        for (int* p : pointers)
          out.push_back(*p);
        return out;
      };
      EXPECT_EQ(sorted_with([&](std::vector<int*>& p) {
                  shell_sort(reinterpret_cast<char**>(p.data()), n, compare_keys);
                }),
                expected);
      EXPECT_EQ(sorted_with([&](std::vector<int*>& p) {
                  improved_shell_sort(reinterpret_cast<char**>(p.data()), n, compare_keys);
                }),
                expected);
      EXPECT_EQ(sorted_with([&](std::vector<int*>& p) {
                  shell_boolean_sort(reinterpret_cast<void**>(p.data()), n, in_order);
                }),
                expected);
    }
  }
}

// The fatal path ends the process; its message goes to standard error here so that the death
// test sees it.
TEST(RuntimeFatalDeathTest, WritesItsMessageAndEndsWithStatus3) {
  // The statement runs in a child process, so setting log_output there does not touch this one.
  // The anchors matter because gtest accepts a match anywhere in the output: with them, any extra
  // text on standard error fails the test.
  EXPECT_EXIT(
      {
        log_output = stderr;
        Fatal("bad list %d\n", 3);
      },
      ::testing::ExitedWithCode(3), "^#error \\(fatal\\): bad list 3\n$");
}

TEST(RuntimeFatalDeathTest, ReenteredEndsAtOnceWithStatus5) {
  // Setting Fatal_loop by hand stands for a fatal error already in progress. The pattern accepts
  // only empty output, so the message must not appear.
  EXPECT_EXIT(
      {
        log_output = stderr;
        Fatal_loop = 1;
        Fatal("never shown");
      },
      ::testing::ExitedWithCode(5), "^$");
}

// A stream whose close raises a fatal error: the second Fatal, from inside close_file, must end
// with status 5 and print nothing more.
ssize_t no_write(void*, const char*, size_t n) {
  // Claims that every byte was written, so stdio sees no write error and the only trouble comes
  // from the close.
  return static_cast<ssize_t>(n);
}
int fatal_on_close(void*) {
  Fatal("from close\n");
}

TEST(RuntimeFatalDeathTest, FatalWhileClosingTheOutputFilesEndsWithStatus5) {
  // The first Fatal prints its message and closes tolva_output, whose close hook calls Fatal
  // again. That second call finds the first still in progress and ends with 5, so "from close"
  // never reaches the output.
  EXPECT_EXIT(
      {
        log_output = stderr;
        tolva_output = fopencookie(nullptr, "w", {nullptr, no_write, nullptr, fatal_on_close});
        Fatal("first\n");
      },
      ::testing::ExitedWithCode(5), "^#error \\(fatal\\): first\n$");
}

TEST(RuntimeFatalDeathTest, SharedStreamsAreClosedOnceAndEndWithStatus3) {
  // All on standard output (the library's usual set-up), then all on one file.
  EXPECT_EXIT(
      {
        log_output = axiom_output = lisp_file = tolva_output = stdout;
        Fatal("all on stdout\n");
      },
      ::testing::ExitedWithCode(3), "");
  // Four globals name one FILE here, and closing it once for each would be undefined behaviour.
  // The pattern is empty because the message goes to the shared file, so only the status is
  // tested.
  EXPECT_EXIT(
      {
        FILE* shared = std::tmpfile();
        log_output = axiom_output = lisp_file = tolva_output = shared;
        wz_stderr = stderr;
        Fatal("all on one file\n");
      },
      ::testing::ExitedWithCode(3), "");
}

} // namespace
