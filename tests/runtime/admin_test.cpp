// Process-wide, once-only state (home directory, PATH cache, start-up values, the allocator's
// mode): each case runs in its own child process, which exits 0 when the case holds.
#include "runtime/files.h"
#include "runtime/log.h"
#include "tests/runtime/runtime_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

using qov::test::TempDir;
using ::testing::ExitedWithCode;

// Ends the child: status 0 when ok, else 1 after saying why on standard error.
[[noreturn]] void finish(bool ok, const std::string& why = "") {
  if (!ok)
    std::fprintf(stderr, "case failed: %s\n", why.c_str());
  std::fflush(stderr);
  // _Exit runs no atexit handlers or static destructors, so the status reported is the one the
  // case chose, and nothing registered in the parent runs again in the child.
  std::_Exit(ok ? 0 : 1);
}

// chmod comes after the write because it sets the exact bits whatever the umask is. The PATH
// search is then judged on the mode alone: 0700 can be run, 0600 cannot.
void make_executable(const std::string& path, mode_t mode) {
  qov::test::write_file(path, "#!/bin/sh\n");
  chmod(path.c_str(), mode);
}

TEST(RuntimeHomeDeathTest, ProgramNamesGiveTheirDirectory) {
  TempDir tmp;
  ASSERT_EQ(mkdir((tmp.path() + "/x").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((tmp.path() + "/bin").c_str(), 0700), 0);
  make_executable(tmp.path() + "/bin/serveur", 0700);
  make_executable(tmp.path() + "/x/data", 0600); // not executable: skipped by the search
  make_executable(tmp.path() + "/bin/data", 0700);
  const std::string path = tmp.path() + "/x:" + tmp.path() + "/bin";
  struct Case {
    const char* name;
    std::string expected;
  };
  // A name with a slash gives the text before its last slash, with no file looked up: "/serveur"
  // gives "" and "///" gives "//". A bare name is searched on PATH. For "data", x comes first but
  // holds a file of mode 0600, so the answer must be bin.
  const Case cases[] = {
      {"/opt/wz/serveur", "/opt/wz"},    {"/serveur", ""},       {"///", "//"},
      {"./serveur__DMP__Dexp__GF", "."}, {"a/b/serveur", "a/b"}, {"serveur", tmp.path() + "/bin"},
      {"data", tmp.path() + "/bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The home directory is settled once per process, so each name needs a child of its own. PATH
    // is also set there, before the first search can cache it.
    EXPECT_EXIT(
        {
          setenv("PATH", path.c_str(), 1);
          set_WZHOME(c.name);
          finish(get_WZHOME() == c.expected, get_WZHOME());
        },
        ExitedWithCode(0), "");
  }
}

// The first value to arrive wins, whether it comes from a program name or directly from
// set_path_WZHOME; a later set_WZHOME is ignored without an error.
TEST(RuntimeHomeDeathTest, TheHomeDirectoryIsFixedOnce) {
  EXPECT_EXIT(
      {
        set_WZHOME("/a/b/serveur");
        set_WZHOME("/c/d/serveur");
        finish(std::strcmp(get_WZHOME(), "/a/b") == 0, get_WZHOME());
      },
      ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        set_path_WZHOME("/from/option");
        set_WZHOME("/c/d/serveur");
        finish(std::strcmp(get_WZHOME(), "/from/option") == 0, get_WZHOME());
      },
      ExitedWithCode(0), "");
}

TEST(RuntimeHomeDeathTest, UnfoundHomeDirectoriesAreFatal) {
  struct Case {
    const char* name;
    const char* message;
  };
  // The directory part is 1 + 600 = 601 characters, past the limit of 499 that the message names.
  const std::string overlong = "/" + std::string(600, 'd') + "/serveur";
  // The bracketed number tells the failures apart: 2 for a name that starts with a tilde and has
  // no slash, 3 for a bare name found nowhere on PATH. The nullptr row never calls set_WZHOME, so
  // get_WZHOME itself has to end the process.
  const Case cases[] = {
      {"~serveur", "Fail to find path in ~serveur \\[2\\]\n$"},
      {"not_a_program_here", "Fail to find path in not_a_program_here \\[3\\]\n$"},
      {nullptr, "Cannot find the home directory of Wz\n$"},
      {overlong.c_str(), "Home directory longer than 499 characters in /ddd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(none)");
    // The log goes to standard error because EXPECT_EXIT matches its pattern there. Either call
    // may be the one that exits with status 3; the test does not tell them apart.
    EXPECT_EXIT(
        {
          log_output = stderr;
          setenv("PATH", "/nonexistent-dir-a:/nonexistent-dir-b", 1);
          if (c.name != nullptr)
            set_WZHOME(c.name);
          (void)get_WZHOME();
        },
        ExitedWithCode(3), c.message);
  }
}

TEST(RuntimeHomeDeathTest, WhichCommandAnswersTheNameWhenNothingMatches) {
  // The comparison is between pointers, not texts: with no match the caller gets its own argument
  // back, so a result equal to the argument must not be freed as a separate string.
  EXPECT_EXIT(
      {
        unsetenv("PATH");
        const char* name = "gzip";
        finish(which_command(name) == name);
      },
      ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        setenv("PATH", "/nonexistent", 1);
        const char* name = "gzip";
        finish(which_command(name) == name);
      },
      ExitedWithCode(0), "");
}

// With WZEPSILON unset, epsilon keeps 1e-20 and the pattern "^$" requires that nothing is printed.
// The host name depends on the machine, so the case only demands that it is neither empty nor "?".
TEST(RuntimeAdminDeathTest, InitAdminSetsTheStartUpValues) {
  EXPECT_EXIT(
      {
        unsetenv("WZEPSILON");
        init_admin();
        finish(std::strcmp(job_name, "input") == 0 &&
                   std::strcmp(last_file_input, "wz.input") == 0 && host_name[0] != '\0' &&
                   std::strcmp(host_name, "?") != 0 && epsilon == 1e-20L,
               std::string(job_name) + " " + host_name);
      },
      ExitedWithCode(0), "^$");
  // 0.5 has an exact binary form, so the equality test on a long double holds without a tolerance.
  // wz_stderr is set before init_admin because the notice is written during that call.
  EXPECT_EXIT(
      {
        setenv("WZEPSILON", "0.5", 1);
        wz_stderr = stderr;
        init_admin();
        finish(epsilon == 0.5L);
      },
      ExitedWithCode(0), "^Change epsilon by WZEPSILON: 0.500000 !\n$");
}

// Pointers kept in a global so that the leak checker sees them as reachable in the children.
void* volatile g_kept[8];

// The empty pattern shows that the big-block notice is absent, which is how the test knows the
// mode stayed off. The two requests also cover both entry points, one small and one of 60 million
// bytes.
TEST(RuntimeAllocatorDeathTest, WithoutWzbigmemEveryRequestGoesToMalloc) {
  EXPECT_EXIT(
      {
        unsetenv("WZBIGMEM");
        g_kept[0] = Wz_int_Wz_malloc(100);
        g_kept[1] = Wz_Wz_malloc(60000000);
        finish(g_kept[0] != nullptr && g_kept[1] != nullptr);
      },
      ExitedWithCode(0), "^$");
}

// The addresses follow from blocks of 102100000 bytes. After a, 42100000 remain, too few for b; c
// leaves 2100000, which d would fill exactly and is therefore refused, so e and f still find room
// at a + 100000000.
TEST(RuntimeAllocatorDeathTest, WzbigmemPlacesRequestsFirstFitInBigBlocks) {
  // 60M and 60M land in two blocks; 40M then fits the first, which keeps 2.1M; a request of
  // exactly 2.1M does not fit it and goes to the second block; requests are not aligned.
  EXPECT_EXIT(
      {
        setenv("WZBIGMEM", "", 1);
        auto* a = static_cast<char*>(Wz_int_Wz_malloc(60000000));
        auto* b = static_cast<char*>(Wz_Wz_malloc(60000000));
        auto* c = static_cast<char*>(Wz_int_Wz_malloc(40000000));
        auto* d = static_cast<char*>(Wz_int_Wz_malloc(2100000));
        auto* e = static_cast<char*>(Wz_int_Wz_malloc(1));
        auto* f = static_cast<char*>(Wz_int_Wz_malloc(1));
        g_kept[0] = a;
        const bool apart = b < a || b >= a + 102100000;
        finish(a != nullptr && b != nullptr && apart && c == a + 60000000 && d == b + 60000000 &&
               e == a + 100000000 && f == e + 1);
      },
      ExitedWithCode(0), "^Use Big Memory from wz !\n$");
}

// A fresh block accepts a request of its full size, 102100000, but then has no room for even one
// byte, so small opens a second block and next follows it directly.
TEST(RuntimeAllocatorDeathTest, WzbigmemRequestOfTheWholeRestOpensANewBlock) {
  EXPECT_EXIT(
      {
        setenv("WZBIGMEM", "1", 1);
        auto* whole = static_cast<char*>(internal_Wz_malloc(102100000));
        auto* small = static_cast<char*>(internal_Wz_malloc(1));
        auto* next = static_cast<char*>(internal_Wz_malloc(1));
        g_kept[0] = small;
        finish(whole != nullptr && small != nullptr && next == small + 1 &&
               (whole + 102100000 <= small || whole > small));
      },
      ExitedWithCode(0), "^Use Big Memory from wz !\n$");
  // One byte over the block size can fit no block, so the request is fatal instead of falling back
  // to malloc.
  EXPECT_EXIT(
      {
        setenv("WZBIGMEM", "1", 1);
        log_output = stderr;
        (void)internal_Wz_malloc(102100001);
      },
      ExitedWithCode(3), "#error \\(fatal\\): 102100001 is too big \\(limit is 102100000\\)\n$");
}

} // namespace
