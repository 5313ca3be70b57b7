// Inputs that once went wrong in both server programs (tests/data/faults/): runs that could not
// be stopped, failures that ended with status 0, and messages that did not say what went wrong.
#include "runtime/bus.h"
#include "runtime/log.h"
#include "runtime/messages.h"
#include "tests/programs/serveur_faults.h"
#include "tests/programs/serveur_output.h"
#include "tests/support/program_driver.h"
#include "tests/support/ref_poly.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using qov::test::Program;
using qov::test::ProgramResult;
using qov::test::run_program;

using qov::test::fault;
using qov::test::run_in;
using Build = qov::test::FaultBuild;
const auto& kBuilds = qov::test::kFaultBuilds;

class ServeurFault : public testing::TestWithParam<Build> {};

// A replayed channel that never ends (/dev/zero, read by a #read line inside a text input's list
// and by a load message of a message file) prints "unknown msg 0" without end; SIGTERM ends the
// run there with the clean end, as it does during a basis, and the status of a run that a signal
// ended before its result (128 + the signal's number). Once, only SIGKILL ended it.
TEST_P(ServeurFault, TermEndsAReplayWithoutEnd) {
  const Build& b = GetParam();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-read", fault("server-read-devzero.txt")},
        std::vector<std::string>{"-file", fault("server-load-devzero.msg")}}) {
    SCOPED_TRACE(args[0]);
    Program p(b.program, args);
    p.keep_at_most(std::size_t{1} << 16);
    ASSERT_TRUE(p.wait_for("unknown msg 0", true));
    p.signal(SIGTERM);
    const ProgramResult r = p.finish_within(60);
    EXPECT_EQ(r.signal, 0) << "not ended by SIGTERM";
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_NE(r.out.find("Exit serveur \n"), std::string::npos) << r.out.substr(0, 400);
  }
}

std::string name_message(const std::string& path, Messages m, const std::string& name);

/// The bytes of a file, or nothing when there is none.
std::optional<std::string> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// An empty folder of the running test's own.
std::string fresh_folder(const Build& b) {
  const std::string dir = qov::test::per_test_temp("serveur_", b.label);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  return dir;
}

/// The -save file that a run of input which ends normally writes (made in dir, then removed).
std::string saved_by(const std::string& dir, const std::string& program, const std::string& input) {
  const std::string ref = dir + "/ref.bin";
  const ProgramResult r = run_program(program, {"-quiet", "-save", ref, "-read", input});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::optional<std::string> bytes = file_bytes(ref);
  std::filesystem::remove(ref);
  return bytes.value_or("");
}

/// The names in dir that begin with prefix.
std::vector<std::string> names_beginning(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      names.push_back(entry.path().filename().string());
  return names;
}

/// Where a run's standard output goes.
enum class Out : unsigned char {
  Captured, ///< read by the test
  DevFull,  ///< /dev/full: every write fails (a full disk)
  NoReader, ///< a pipe whose reader is gone before the program starts (a consumer that quit)
};

/// The program run in dir with its standard output as out says; standard error is collected,
/// and so is standard output when captured.
ProgramResult run_with_output(const std::string& dir, const std::string& program,
                              std::vector<std::string> args, Out out) {
  if (out == Out::Captured)
    return run_in(dir, program, args);
  const char* script = out == Out::DevFull ? "cd \"$1\" && shift && exec \"$@\" > /dev/full"
                                           : "cd \"$1\" && shift && exec \"$@\"";
  args.insert(args.begin(), {"-c", script, "sh", dir, program});
  return out == Out::DevFull ? run_program("/bin/sh", args)
                             : qov::test::run_without_reader("/bin/sh", args);
}

// A -save file holds this run's result or nothing, however the run ends once its input is read:
// a consumer of its output that went away after the result (a broken pipe: an output failure,
// status 6), SIGINT (which then kills the run), SIGTERM or SIGKILL during its basis. A fatal
// error, while the input is read or after (SIGQUIT, status 3), leaves the older save: it goes
// only once the input has been read whole, and a run that ends with status 3 puts it back.
// SIGKILL leaves it beside the name (".older-"). Each run starts over the save of another system;
// once the older save stayed at the name and read back as this run's result (and a broken pipe or
// SIGINT ended the run silently).
TEST_P(ServeurFault, ASaveHoldsThisRunsResultOrNothing) {
  const Build& b = GetParam();
  const std::string dir = fresh_folder(b);
  const std::string save = dir + "/s.bin";
  // The saves of runs that end normally.
  const std::string old_save = saved_by(dir, b.program, fault("server-stale-save-old.txt"));
  const std::string new_input = fault("server-stale-save-new.txt");
  const std::string new_save = saved_by(dir, b.program, new_input);
  const std::string long_input = fault("server-katsura-8.txt");
  ASSERT_FALSE(old_save.empty());
  ASSERT_NE(old_save, new_save);

  /// What is at the name after the run.
  enum class Left : unsigned char { Result, Nothing, Older };
  struct Case {
    const char* how;
    std::string input;
    int signal; ///< sent once the basis is under way (0: none)
    Out out;    ///< where standard output goes
    int status; ///< the exit status, or -1 when the signal kills the run
    Left left;
  };
  const Case cases[] = {
      {"normal end", new_input, 0, Out::Captured, 0, Left::Result},
      {"no reader", new_input, 0, Out::NoReader, qov::rt::kOutputFailedStatus, Left::Result},
      {"SIGINT", long_input, SIGINT, Out::Captured, -1, Left::Nothing},
      {"SIGTERM", long_input, SIGTERM, Out::Captured, 128 + SIGTERM, Left::Nothing},
      {"SIGQUIT", long_input, SIGQUIT, Out::Captured, 3, Left::Older},
      {"SIGKILL", long_input, SIGKILL, Out::Captured, -1, Left::Nothing},
      {"fatal error", fault("server-coeffring-modulus-too-big.txt"), 0, Out::Captured, 3,
       Left::Older},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    qov::test::write_file(save, old_save);
    ProgramResult r;
    if (c.signal == 0) {
      r = run_with_output(dir, b.program, {"-pipe2", "-save", save, "-read", c.input}, c.out);
    } else {
      Program p(b.program, {"-pipe2", "-save", save, "-read", c.input});
      ASSERT_TRUE(p.wait_for("[2]"));
      p.signal(c.signal);
      r = p.finish();
    }
    if (c.status < 0) {
      EXPECT_EQ(r.signal, c.signal);
    } else {
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.status, c.status) << r.err;
    }
    const std::optional<std::string> bytes = file_bytes(save);
    if (c.left == Left::Nothing) {
      EXPECT_FALSE(bytes.has_value()) << (bytes == old_save ? "the older save" : "a file");
    } else {
      EXPECT_EQ(bytes, c.left == Left::Result ? new_save : old_save);
    }
    // Only SIGKILL leaves its unfinished file behind (under its own name).
    const std::vector<std::string> partial = names_beginning(dir, "s.bin.partial-");
    EXPECT_EQ(partial.size(), c.signal == SIGKILL ? 1u : 0u);
    for (const std::string& name : partial)
      std::filesystem::remove(dir + "/" + name);
    const std::vector<std::string> older = names_beginning(dir, "s.bin.older-");
    EXPECT_EQ(older.size(), c.signal == SIGKILL ? 1u : 0u);
    for (const std::string& name : older)
      std::filesystem::remove(dir + "/" + name);
  }

  // A run whose input is the older save itself (-read @FILE, -file FILE) still reads it, and
  // leaves its own result there.
  for (const std::vector<std::string>& input :
       {std::vector<std::string>{"-read", "@" + save}, std::vector<std::string>{"-file", save}}) {
    SCOPED_TRACE(input[0]);
    qov::test::write_file(save, new_save);
    std::vector<std::string> args{"-quiet", "-save", save};
    args.insert(args.end(), input.begin(), input.end());
    const ProgramResult r = run_program(b.program, args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("#C Dimension 0   Degree 4\n"), std::string::npos) << r.out;
    const ProgramResult again = run_program(b.program, {"-quiet", "-read", "@" + save});
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("#C Dimension 0   Degree 4\n"), std::string::npos) << again.out;
  }
  std::filesystem::remove_all(dir);
}

// Output that is lost (a full disk, a consumer that went away) makes the run end with status 6
// and says which file lost it: the log of -o, standard output (plain and -pipe), the history of
// -savehist written through gzip, a text save of a message file. Once each ended with status 0.
TEST_P(ServeurFault, LostOutputIsAFailedRun) {
  const Build& b = GetParam();
  const std::string dir = fresh_folder(b);
  const std::string input = fault("server-full-output.txt");
  std::filesystem::create_symlink("/dev/full", dir + "/wz.Whistory.gz");
  const std::string text_save =
      name_message(dir + "/save-text.msg", MSG_WZ_RMT_SAVE_TXT_GBASIS, "/dev/full");
  struct Case {
    const char* how;
    std::vector<std::string> args;
    Out out;
    int status;
    const char* err; ///< on standard error (null: nothing expected there)
    const char* log; ///< on the captured standard output (null: nothing expected there)
  };
  const Case cases[] = {
      {"written", {"-quiet", "-read", input}, Out::Captured, 0, nullptr, "#C Dimension 0"},
      {"-o /dev/full",
       {"-quiet", "-o", "/dev/full", "-read", input},
       Out::Captured,
       qov::rt::kOutputFailedStatus,
       "Error: Can't write /dev/full !\n",
       nullptr},
      {"standard output on /dev/full",
       {"-quiet", "-read", input},
       Out::DevFull,
       qov::rt::kOutputFailedStatus,
       "Error: Can't write standard output !\n",
       nullptr},
      {"-pipe on /dev/full",
       {"-pipe", "-read", input},
       Out::DevFull,
       qov::rt::kOutputFailedStatus,
       "Error: Can't write standard output !\n",
       nullptr},
      {"no reader",
       {"-quiet", "-read", input},
       Out::NoReader,
       qov::rt::kOutputFailedStatus,
       "Error: Can't write standard output !\n",
       nullptr},
      {"-savehist to a full disk",
       {"-quiet", "-savehist", "-read", input},
       Out::Captured,
       qov::rt::kOutputFailedStatus,
       nullptr,
       "Error: gzip failed on wz.Whistory.gz !\n"},
      {"text save to a full disk",
       {"-test", text_save},
       Out::Captured,
       qov::rt::kOutputFailedStatus,
       nullptr,
       "Error: Can't write /dev/full !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const ProgramResult r = run_with_output(dir, b.program, c.args, c.out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    if (c.log) {
      EXPECT_NE(r.out.find(c.log), std::string::npos) << r.out;
    }
  }
  std::filesystem::remove_all(dir);
}

// Output that is lost while the run computes (standard output on a pipe whose reader went away
// or on a full disk, the log of -o on a full disk) ends the run at its next safe point after the
// first failed write, with status 6 and the stream named once. The basis is not computed to its
// end, so nothing is left at the -save name (the older file there went once the input was read)
// and no new file beside it. Once such a run computed its whole basis and saved it, then ended
// with status 6.
TEST_P(ServeurFault, LostOutputEndsTheRun) {
  const Build& b = GetParam();
  const std::string dir = fresh_folder(b);
  const std::string save = dir + "/s.bin";
  struct Case {
    const char* how;
    std::vector<std::string> options;
    Out out;
    std::string err; ///< on standard error, once
  };
  const Case cases[] = {
      {"no reader", {}, Out::NoReader, "Error: Can't write standard output !\n"},
      {"standard output on /dev/full", {}, Out::DevFull, "Error: Can't write standard output !\n"},
      {"-o /dev/full", {"-o", "/dev/full"}, Out::Captured, "Error: Can't write /dev/full !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    qov::test::write_file(save, "an older save");
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-save", save, "-read", fault("server-katsura-8.txt")});
    const ProgramResult r = run_with_output(dir, b.program, args, c.out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, qov::rt::kOutputFailedStatus) << r.err;
    const std::size_t at = r.err.find(c.err);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(c.err, at + 1), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(save)) << "the basis was computed to its end";
    EXPECT_TRUE(names_beginning(dir, "s.bin.partial-").empty());
  }
  std::filesystem::remove_all(dir);
}

// A run whose action writes no result to its save (the conversions, the Hilbert series of the
// input, the decompositions and the change of order of a text input) leaves no file at the
// -save name, the older one included, and says so. Once it left an empty file, which -read @
// took as the empty list with status 0. A basis run saves as before, without the warning.
TEST_P(ServeurFault, ARunThatSavesNothingLeavesNoFile) {
  const Build& b = GetParam();
  const std::string dir = fresh_folder(b);
  const std::string input = dir + "/a.txt";
  qov::test::write_file(input, "#vars [x,y] [z]\n#coeffring modulo 32003\n#list\n"
                               "[x^2+y*z-2, y^2-x*z+1, z^2+x*y-3]\n");
  const std::string save = dir + "/s.bin";
  const std::string warning = "#C Warning: -save " + save +
                              ": this run writes no result to save, so no file is left at "
                              "that name\n";
  for (const char* option :
       {"-lextri", "-display", "-hilbert-include", "-decomp", "-kronecker", "-fglm"}) {
    SCOPED_TRACE(option);
    qov::test::write_file(save, "an older save");
    const ProgramResult r =
        run_program(b.program, {"-quiet", option, "-save", save, "-read", input});
    // The action the build does not have ends the run before its input is read: the older
    // save stays as it was.
    const bool missing = b.prime_field
                             ? std::string(option) == "-fglm"
                             : std::string(option) == "-lextri" || std::string(option) == "-decomp";
    // The integer build's change of order refuses the system, which is no degree basis, once
    // it is read: the refusal (status 3) keeps the older save.
    const bool refused = !b.prime_field && std::string(option) == "-fglm";
    EXPECT_EQ(r.status, missing || refused ? 3 : 0) << r.out;
    if (missing) {
      EXPECT_EQ(file_bytes(save), std::optional<std::string>("an older save"));
      EXPECT_TRUE(names_beginning(dir, "s.bin.partial-").empty());
      continue;
    }
    if (refused) {
      EXPECT_NE(r.out.find("needs a Groebner basis of the degree order"), std::string::npos)
          << r.out;
      EXPECT_EQ(file_bytes(save), std::optional<std::string>("an older save"));
      EXPECT_TRUE(names_beginning(dir, "s.bin.partial-").empty());
      continue;
    }
    EXPECT_NE(r.out.find(warning), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(save));
    EXPECT_TRUE(names_beginning(dir, "s.bin.partial-").empty());
  }
  // The square-free form of a list is not built in: the run ends as the factorisation does,
  // with status 3, and keeps the older save.
  qov::test::write_file(save, "an older save");
  const ProgramResult sqfr =
      run_program(b.program, {"-quiet", "-sqfr", "-save", save, "-read", input});
  EXPECT_EQ(sqfr.status, 3) << sqfr.out;
  EXPECT_NE(sqfr.out.find("#error (fatal): NTL not compiled\n"), std::string::npos) << sqfr.out;
  EXPECT_EQ(file_bytes(save), std::optional<std::string>("an older save"));
  EXPECT_TRUE(names_beginning(dir, "s.bin.partial-").empty());
  const ProgramResult basis = run_program(b.program, {"-quiet", "-save", save, "-read", input});
  EXPECT_EQ(basis.status, 0) << basis.out;
  EXPECT_EQ(basis.out.find("Warning: -save"), std::string::npos) << basis.out;
  const ProgramResult back = run_program(b.program, {"-quiet", "-read", "@" + save});
  EXPECT_EQ(back.status, 0) << back.out;
  EXPECT_EQ(qov::test::list_items(back.out, 0), qov::test::list_items(basis.out, 0));
  std::filesystem::remove_all(dir);
}

// The older save at the -save name goes only once the input has been read whole: a text input
// that #reads that very file is computed as the same system read directly, and its result
// takes the name. Once the older save was removed before the input was read, and the run ended
// with status 3 ("#read: no message file to replay").
TEST_P(ServeurFault, AnInputMayReadTheOlderSave) {
  const Build& b = GetParam();
  const std::string dir = fresh_folder(b);
  const std::string save = dir + "/s.bin";
  const std::string system = dir + "/sys.txt";
  qov::test::write_file(system, "#vars [a,b,c]\n#list\n[a^2+b*c-2, b^2-a*c+1, c^2+a*b-3]\n");
  const ProgramResult direct = run_program(b.program, {"-quiet", "-save", save, "-read", system});
  ASSERT_EQ(direct.status, 0) << direct.out;
  const std::string again = dir + "/again.txt";
  qov::test::write_file(again, "#vars [a,b,c]\n#list\n#read " + save + "\n");
  const ProgramResult r = run_program(b.program, {"-quiet", "-save", save, "-read", again});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(qov::test::list_items(r.out, 0), qov::test::list_items(direct.out, 0)) << r.out;
  const ProgramResult back = run_program(b.program, {"-quiet", "-read", "@" + save});
  EXPECT_EQ(back.status, 0) << back.out;
  EXPECT_EQ(qov::test::list_items(back.out, 0), qov::test::list_items(direct.out, 0));
  std::filesystem::remove_all(dir);
}

/// Runs of a -save name that no rename can replace (so it is written in place), in dir: the
/// normal end leaves result there; SIGTERM during the basis of katsura-8 leaves after_term (the
/// file's bytes, or no file). The server runs as runner with lead before its own arguments (the
/// server itself and nothing, or setpriv, its options and the server).
void expect_written_in_place(const std::string& dir, const std::string& runner,
                             const std::vector<std::string>& lead, const std::string& save,
                             const std::string& result,
                             const std::optional<std::string>& after_term) {
  const std::string name = std::filesystem::path(save).filename().string();
  const auto argv = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = lead;
    all.insert(all.end(), args.begin(), args.end());
    return all;
  };
  const ProgramResult r = run_program(
      runner, argv({"-quiet", "-save", save, "-read", fault("server-stale-save-new.txt")}));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Can't"), std::string::npos) << r.out;
  EXPECT_EQ(file_bytes(save), result);

  Program p(runner, argv({"-pipe2", "-save", save, "-read", fault("server-katsura-8.txt")}));
  ASSERT_TRUE(p.wait_for("[2]"));
  p.signal(SIGTERM);
  const ProgramResult t = p.finish();
  EXPECT_EQ(t.status, 128 + SIGTERM) << t.out << t.err;
  EXPECT_EQ(file_bytes(save), after_term);
  EXPECT_TRUE(names_beginning(dir, name + ".partial-").empty());
}

// A -save name too long for the ".partial-XXXXXX" suffix of the new file (the name itself fits
// in NAME_MAX) is written in place, with or without a file there before: the normal end leaves
// the result at the name, SIGTERM during the basis nothing. Once it was refused, the run went
// on and ended with status 6 and no file.
TEST_P(ServeurFault, ASaveNameTooLongForTheSuffixIsWrittenInPlace) {
  const Build& b = GetParam();
  const std::string dir = fresh_folder(b);
  const std::string result = saved_by(dir, b.program, fault("server-stale-save-new.txt"));
  ASSERT_FALSE(result.empty());
  const std::string save = dir + "/" + std::string(250, 's');
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older, longer file" : "a new file");
    std::filesystem::remove(save);
    if (older)
      qov::test::write_file(save, std::string(100000, 'x'));
    expect_written_in_place(dir, b.program, {}, save, result, std::nullopt);
  }
  std::filesystem::remove_all(dir);
}

// A -save file of root's in a sticky folder, writable by all, run as another user: a rename may
// not replace it, so it is written in place, decided before the computation; the normal end
// leaves the result there, and SIGTERM during the basis leaves it empty (only root may remove
// it). Once the run computed its basis, then failed ("rename: Operation not permitted", "Can't
// write", status 6) and kept the older save. Needs root and setpriv to act as another user.
TEST_P(ServeurFault, ASaveInAStickyFolderIsWrittenInPlace) {
  const std::string setpriv = "/usr/bin/setpriv";
  if (::geteuid() != 0 || ::access(setpriv.c_str(), X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to run the server as another user";
  const Build& b = GetParam();
  const std::string dir = fresh_folder(b);
  std::filesystem::create_directory(dir + "/sticky");
  std::filesystem::permissions(dir, std::filesystem::perms(0755));
  std::filesystem::permissions(dir + "/sticky", std::filesystem::perms(01777));
  const std::string result = saved_by(dir, b.program, fault("server-stale-save-new.txt"));
  ASSERT_FALSE(result.empty());
  const std::string save = dir + "/sticky/s.bin";
  qov::test::write_file(save, std::string(100000, 'x'));
  std::filesystem::permissions(save, std::filesystem::perms(0666));
  expect_written_in_place(dir + "/sticky", setpriv,
                          {"--reuid=65534", "--regid=65534", "--clear-groups", "--", b.program},
                          save, result, std::string());
  std::filesystem::remove_all(dir);
}

// A -read or -file run that SIGTERM ends before its result ends with 128 plus the signal's
// number, after "Exit serveur" and without a result; SIGTERM of the run of the built-in sample
// system and of a -test replay keeps the clean end's status 0 (as a channel server does). Ctrl-C
// is never a success: SIGINT ends each of these runs after "Exit serveur" and then kills it, so
// that a shell sees it die by SIGINT. Once every one of them ended with status 0, and SIGINT
// ended the run without a word; then SIGINT's end exited with status 130, which a shell takes for
// a program that handled Ctrl-C itself.
TEST_P(ServeurFault, TerminationBeforeTheResultIsAFailedRun) {
  const Build& b = GetParam();
  const std::string save = qov::test::per_test_temp("serveur_", b.label + std::string(".bin"));
  // The system itself as a message file (-pretend takes the input as its basis).
  const ProgramResult saved =
      run_program(b.program, {"-quiet", "-pretend", "-no-hilbert", "-save", save, "-read",
                              fault("server-katsura-8.txt")});
  ASSERT_EQ(saved.status, 0) << saved.out;
  const std::string devzero = fault("server-load-devzero.msg");
  struct Case {
    std::vector<std::string> args;
    int signal;
    int status; ///< the exit status, or -1 when the signal kills the run
  };
  const Case cases[] = {
      {{"-read", fault("server-katsura-8.txt")}, SIGTERM, 128 + SIGTERM},
      {{"-read", fault("server-katsura-8.txt")}, SIGINT, -1},
      {{"-file", save}, SIGTERM, 128 + SIGTERM},
      {{"-file", save}, SIGINT, -1},
      {{"-block", "7", "7"}, SIGINT, -1},
      {{"-block", "7", "7"}, SIGTERM, 0},
      {{"-test", devzero}, SIGINT, -1},
      {{"-test", devzero}, SIGTERM, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.signal));
    std::vector<std::string> args = c.args;
    if (!b.prime_field && args[0] == "-block")
      args.erase(args.begin(), args.begin() + 2);
    Program p(b.program, args);
    p.keep_at_most(std::size_t{1} << 16); // the replay of /dev/zero writes without end
    ASSERT_TRUE(p.wait_for(args[0] == "-test" ? "unknown msg 0" : "[2]", true));
    p.signal(c.signal);
    const ProgramResult r = p.finish();
    EXPECT_EQ(r.signal, c.status < 0 ? c.signal : 0);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find("Exit serveur \n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Output: "), std::string::npos) << r.out;
  }
  std::filesystem::remove(save);
}

// Ctrl-C (SIGINT to the process group) on a script that runs the sample run three times in a
// loop: the run under way ends ("Exit serveur") and dies by SIGINT, and bash then stops the
// script at once, dying by SIGINT itself. Once the run exited with status 130, which bash takes
// for a program that handled Ctrl-C: the loop went on to the other runs and the script ended 0.
TEST_P(ServeurFault, CtrlCStopsTheScriptThatRunsTheServer) {
  const std::string setsid = "/usr/bin/setsid";
  const std::string bash = "/bin/bash";
  if (::access(setsid.c_str(), X_OK) != 0 || ::access(bash.c_str(), X_OK) != 0)
    GTEST_SKIP() << "needs bash and setsid to run a script in a process group of its own";
  const Build& b = GetParam();
  const std::string sample = b.prime_field ? "-block 7 7" : "7";
  const std::string script = "for i in 1 2 3; do \"$0\" " + sample +
                             "; echo \"run $i ended $?\"; done; echo \"script went on\"";
  // setsid, not a group leader here, makes the session and runs bash in its place: the
  // process group of bash and the server it starts is the driver's pid.
  Program p(setsid, {bash, "-c", script, b.program});
  ASSERT_TRUE(p.wait_for("[2]", true)); // the first run computes
  ASSERT_EQ(::getpgid(p.pid()), p.pid()) << "bash is not the leader of its own process group";
  ASSERT_EQ(::kill(-p.pid(), SIGINT), 0);
  const ProgramResult r = p.finish_within(120);
  EXPECT_EQ(r.signal, SIGINT) << "status " << r.status;
  const std::size_t exit = r.out.find("Exit serveur \n");
  ASSERT_NE(exit, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Exit serveur", exit + 1), std::string::npos) << "a second run ended so";
  EXPECT_EQ(r.out.find("run 1 ended"), std::string::npos) << "the loop went on";
  EXPECT_EQ(r.out.find("script went on"), std::string::npos);
}

/// Whether the process is blocked in a write to the file at path: the system call that
/// /proc/PID/syscall shows (its number, then its first argument, the descriptor), "running" while
/// it runs.
bool writing_to(pid_t pid, const std::string& path) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/syscall");
  long number = -1;
  std::string descriptor;
  if (!(in >> number >> descriptor) || number != SYS_write)
    return false;
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::read_symlink(
      proc + "/fd/" + std::to_string(std::stol(descriptor, nullptr, 16)), ec);
  return !ec && file == path;
}

/// Whether the process has ended (left for its owner to reap).
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// A Ctrl-C that comes once the result is written, while the run ends, kills the run by SIGINT, so
// that a shell stops its loop there; SIGTERM then keeps the normal end's status 0, and a SIGINT
// ignored from the start stays ignored. The moment is made certain: the -save file is a pipe
// that the test has filled, so the normal end, after the result and the last safe point, blocks
// writing the save until the test reads it; the signal comes while it is blocked there. The save
// and the output are whole however the run ends. Once such a SIGINT ended the run with status 0,
// and a script's loop went on.
TEST_P(ServeurFault, CtrlCWhileTheRunEndsKillsIt) {
  if (!std::ifstream("/proc/self/syscall"))
    GTEST_SKIP() << "needs /proc/PID/syscall to see where the run is blocked";
  const Build& b = GetParam();
  const std::string dir = fresh_folder(b);
  const std::string input = fault("server-stale-save-new.txt");
  const std::string save = saved_by(dir, b.program, input);
  // Smaller than the channel's buffer, the save reaches its file only at the end.
  ASSERT_FALSE(save.empty());
  ASSERT_LT(save.size(), qov::rt::kBusBufferSize);
  const ProgramResult normal = run_program(b.program, {"-quiet", "-read", input});
  ASSERT_EQ(normal.status, 0) << normal.out;
  // The output up to its timing, which may differ from run to run; the timing line ends it.
  const auto untimed = [](const std::string& out) { return out.substr(0, out.find("#C Time ")); };
  const std::string last = "(Buchberger)\n";
  ASSERT_TRUE(normal.out.ends_with(last)) << normal.out;
  struct Case {
    const char* how;
    int signal;
    bool ignored; ///< SIGINT ignored from the start
    int status;   ///< the exit status, or -1 when the signal kills the run
  };
  const Case cases[] = {
      {"SIGINT", SIGINT, false, -1},
      {"SIGTERM", SIGTERM, false, 0},
      {"SIGINT ignored from the start", SIGINT, true, 0},
  };
  const std::string pipe = dir + "/s.pipe";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Open for reading and writing: the server's open does not wait for a reader.
    const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::size_t filled = 0;
    const std::string block(4096, 'f');
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
      filled += static_cast<std::size_t>(n);
    ASSERT_EQ(errno, EAGAIN);
    std::vector<std::string> args{"-quiet", "-save", pipe, "-read", input};
    std::string program = b.program;
    if (c.ignored) {
      args.insert(args.begin(), {"-c", "trap '' INT; exec \"$0\" \"$@\"", b.program});
      program = "/bin/sh";
    }
    Program p(program, args);
    ASSERT_TRUE(p.wait_for(last, true)) << "the result was not written";
    for (int tries = 0; !writing_to(p.pid(), pipe); ++tries) {
      ASSERT_FALSE(has_ended(p.pid())) << "the run ended without writing its save";
      ASSERT_LT(tries, 60000) << "the run does not write its save";
      ::usleep(1000);
    }
    p.signal(c.signal);
    std::string bytes;
    const auto take = [&] {
      char buffer[65536];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
      return n > 0;
    };
    while (bytes.size() < filled + save.size() && !has_ended(p.pid())) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 100) > 0)
        (void)take();
    }
    const ProgramResult r = p.finish();
    while (take()) {
    }
    ::close(fd);
    if (c.status < 0) {
      EXPECT_EQ(r.signal, c.signal) << "status " << r.status;
    } else {
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.status, c.status);
    }
    EXPECT_EQ(untimed(r.out), untimed(normal.out));
    EXPECT_TRUE(r.out.ends_with(last)) << r.out;
    ASSERT_GE(bytes.size(), filled);
    EXPECT_EQ(bytes.substr(filled), save) << "the save is not whole";
  }
  std::filesystem::remove_all(dir);
}

// Each misuse ends with status 3 and a message that names what went wrong: the value or the file,
// with the system's own text kept where it has one.
TEST_P(ServeurFault, MessagesSayWhatWentWrong) {
  const Build& b = GetParam();
  const std::string dir = testing::TempDir();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> texts; ///< each in the log, in this order
  };
  const std::vector<Case> cases = {
      {{"-quiet", "-read", fault("server-coeffring-modulus-too-big.txt")},
       {"The modulus 99999999999999 of #coeffring modulo cannot be read: it must be a number "
        "below " +
        std::string(b.prime_field ? "65535" : "2^32 - 1") + ", line 2\n"}},
      {{"-quiet", "-read", fault("server-coeffring-modulus-negative.txt")},
       {"The modulus -7 of #coeffring modulo cannot be read"}},
      // The stream ends inside the first polynomial of a GROEBNER request.
      {{"-file", fault("server-eof-mid-polynomial.msg")},
       {"Unexpected end of message stream in a polynomial message (expected " +
        std::string(b.prime_field ? "10" : "171") + ")\n"}},
      {{"-read", dir},
       {"fopen(" + dir + ",r) : Is a directory\n", "Fichier " + dir + " non ouvrable !\n"}},
      {{"-file", dir}, {"Error: Can't open " + dir + " !\n"}},
      {{"-test-memory", "x", "3", "4"},
       {"Bad option -test-memory !\n-test-memory x 3: the zone size x is not a number of "
        "4096-byte pages from 1 to 1048575\nTry `serveur -help' for more information.\n"}},
      {{"-test-memory", "1048576", "3", "4"}, {"the zone size 1048576 is not a number"}},
      {{"-test-memory", "1", "-3", "4"},
       {"-test-memory 1 -3: the zone count -3 is not a number from 1 on\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() > 2 ? c.args.size() - 2 : 0]);
    const ProgramResult r = run_program(b.program, c.args);
    EXPECT_EQ(r.status, 3) << r.out;
    std::size_t at = 0;
    for (const std::string& text : c.texts) {
      at = r.out.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << "\nin\n" << r.out;
    }
  }
}

// -usehist without its history file: the basis is computed, and the warning names the file and
// the directory it was looked for in.
TEST_P(ServeurFault, UsehistNamesTheMissingFile) {
  const Build& b = GetParam();
  const std::string input = testing::TempDir() + "serveur_faults_usehist_" + b.label + ".txt";
  qov::test::write_file(input, "#vars [x,y]\n#list\n[x^2-1,y^2-x]\n");
  const ProgramResult r =
      run_in(testing::TempDir(), b.program, {"-quiet", "-usehist", "-read", input});
  EXPECT_EQ(r.status, 0) << r.out;
  char dir[PATH_MAX];
  ASSERT_NE(realpath(testing::TempDir().c_str(), dir), nullptr);
  EXPECT_NE(r.out.find("Error: Can't open wz.Rhistory !\n"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find(std::string("-usehist replays the file wz.Rhistory of the working directory ") +
                 dir + ", which cannot be opened: every pair is computed\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("#C Dimension 0   Degree 4\n"), std::string::npos) << r.out;
  std::remove(input.c_str());
}

// A -savehist run that a signal ended left a cut gzip history at wz.Whistory.gz, and -usehist of
// it ended with status 3; a history with a bit changed could replay into another basis. Now
// SIGTERM closes the history with the pairs the run finished, and its replay gives the basis
// with status 0 (taking those pairs from it); SIGKILL leaves no history at the name (the older
// one is gone) but its unfinished file beside it, which, like a changed history, is left aside
// with a warning while every pair is computed.
TEST_P(ServeurFault, ASignalledOrChangedHistoryNeverEndsTheRunNorChangesTheBasis) {
  const Build& b = GetParam();
  const std::string dir = qov::test::per_test_temp("serveur_history_", b.label);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  const std::string input = fault("server-katsura-8.txt");
  const std::string history = dir + "/wz.Whistory.gz";
  const std::string replayed = dir + "/wz.Rhistory";
  const auto basis = [](const std::string& out) {
    const std::size_t at = out.find("\n[");
    return at == std::string::npos ? std::string()
                                   : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  };
  const ProgramResult plain = run_in(dir, b.program, {"-quiet", "-read", input});
  ASSERT_EQ(plain.status, 0) << plain.out;
  const std::string expected = basis(plain.out);
  ASSERT_FALSE(expected.empty());
  const auto usehist = [&](bool left_aside) {
    const ProgramResult r = run_in(dir, b.program, {"-quiet", "-usehist", "-read", input});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("-usehist") != std::string::npos, left_aside) << r.out;
    EXPECT_EQ(basis(r.out), expected);
  };
  const auto savehist = [&](int signal) {
    Program p("/bin/sh", {"-c", "cd \"$1\" && shift && exec \"$@\"", "sh", dir, b.program, "-pipe2",
                          "-savehist", "-read", input});
    EXPECT_TRUE(p.wait_for("[4]"));
    p.signal(signal);
    return p.finish();
  };
  const auto shell = [&](const std::string& command) {
    return std::system(("cd '" + dir + "' && " + command).c_str());
  };
  {
    SCOPED_TRACE("SIGTERM");
    const ProgramResult r = savehist(SIGTERM);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_EQ(shell("gzip -t wz.Whistory.gz"), 0);
    EXPECT_TRUE(names_beginning(dir, "wz.Whistory.gz.partial-").empty());
    std::filesystem::copy_file(history, replayed);
    usehist(false);
  }
  {
    SCOPED_TRACE("one bit changed");
    // The records begin after the identity (a few dozen bytes); the closing record is the last 36.
    ASSERT_EQ(shell("gzip -dc wz.Rhistory > plain"), 0);
    const std::string bytes = file_bytes(dir + "/plain").value_or("");
    ASSERT_GT(bytes.size(), 1000u);
    for (const std::size_t at : {bytes.size() / 3, bytes.size() - 40, bytes.size() - 3}) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ 0x10);
      qov::test::write_file(dir + "/changed", changed);
      ASSERT_EQ(shell("gzip -c changed > wz.Rhistory"), 0);
      usehist(true);
    }
  }
  {
    SCOPED_TRACE("SIGKILL");
    const ProgramResult r = savehist(SIGKILL);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(history));
    const std::vector<std::string> partial = names_beginning(dir, "wz.Whistory.gz.partial-");
    ASSERT_EQ(partial.size(), 1u);
    std::filesystem::rename(dir + "/" + partial[0], replayed);
    usehist(true);
  }
  std::filesystem::remove_all(dir);
}

// Two header reads of text sources (OPEN_FILE_STRING twice) register new names in the places of
// the first ones: the first names stay held, so the address sanitizer's leak check finds nothing.
TEST_P(ServeurFault, SecondHeaderReadLeaksNothing) {
  const ProgramResult r =
      run_program(GetParam().program, {"-file", fault("server-open-string-twice.msg")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

/// A message file: message m with the name as its string item, then QUIT.
std::string name_message(const std::string& path, Messages m, const std::string& name) {
  qov::test::Bytes bytes =
      qov::test::cat({qov::test::word(m), qov::test::word(MSG_WZ_Atome),
                      qov::test::word(static_cast<std::uint32_t>(name.size()))});
  bytes.insert(bytes.end(), name.begin(), name.end());
  const qov::test::Bytes quit = qov::test::word(MSG_WZ_QUIT);
  bytes.insert(bytes.end(), quit.begin(), quit.end());
  qov::test::write_file(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

// An output file that cannot be opened (a symbolic link where it is written) is reported and the
// run goes on, but its end reports the failure in its status; once it ended with status 0. The
// save action 's' writes "output"; the text save messages of a message file write the names
// they carry.
TEST_P(ServeurFault, AnOutputThatCannotBeWrittenIsAFailedRun) {
  const Build& b = GetParam();
  const std::string dir = testing::TempDir() + "serveur_faults_link_" + b.label;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  qov::test::write_file(dir + "/target", "keep");
  std::filesystem::create_symlink("target", dir + "/output");
  const ProgramResult saved = run_in(dir, b.program, {"-read", fault("server-save-action.txt")});
  EXPECT_EQ(saved.status, qov::rt::kOutputFailedStatus) << saved.out;
  EXPECT_NE(saved.out.find("Sauve en binaire dans output\nError: Can't open output !\n"),
            std::string::npos)
      << saved.out;

  for (const Messages m : {MSG_WZ_RMT_SAVE_TXT_GBASIS, MSG_WZ_RMT_SAVE_TXT_REDUC}) {
    SCOPED_TRACE(static_cast<unsigned>(m));
    const std::string file = name_message(dir + "/save-text.msg", m, "output");
    const ProgramResult r = run_in(dir, b.program, {"-test", file});
    EXPECT_EQ(r.status, qov::rt::kOutputFailedStatus) << r.out;
    EXPECT_NE(r.out.find("Error: Can't open output !\n"), std::string::npos) << r.out;
  }
  // The same message to a plain name: written, status 0.
  const ProgramResult ok =
      run_in(dir, b.program,
             {"-test", name_message(dir + "/plain.msg", MSG_WZ_RMT_SAVE_TXT_GBASIS, "plain")});
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_TRUE(std::filesystem::exists(dir + "/plain"));
  std::ifstream in(dir + "/target");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "keep");
  std::filesystem::remove_all(dir);
}

// -unrr takes the derivative of its last member by the ring's last variable, and -split computes
// its first level's basis: under -lvar h (a last variable the list does not hold, or a list
// already homogeneous under -homog -lvar h) the derivative is zero, and under -diff the
// derivatives went into the first level's basis as members (zero ones as null members). Both
// ended on SIGSEGV (status 3 from the handler). Now -unrr refuses such a list in words before any
// output, and -split decomposes as without -diff, which shapes only a printed basis.
TEST_P(ServeurFault, UnformAndSplitEndInWordsOrAnAnswer) {
  const Build& b = GetParam();
  const std::string dir = fresh_folder(b);
  const std::string ring = b.prime_field ? "#coeffring modulo 32003\n" : "";
  const auto input = [&](const char* name, const char* vars, const char* list) {
    qov::test::write_file(dir + "/" + name,
                          std::string("#vars ") + vars + "\n" + ring + "#list\n" + list + "\n");
    return dir + "/" + name;
  };
  const std::string k2 =
      input("k2.txt", "[x,y,z]", "[x+2*y+2*z-1, x^2+2*y^2+2*z^2-x, 2*x*y+2*y*z-y]");
  const std::string homogeneous =
      input("hom.txt", "[x,y,z]", "[x^2+y^2+z^2, x*y+y*z+z^2, x^3+y^3+z^3]");
  const std::string two = input("rb.txt", "[x,y]", "[x^2-1, y^3-x-2]");
  const std::string unit = input("unit.txt", "[x,y]", "[x*y-1, x^2, y+3]");
  const std::string refusal =
      "#error (fatal): GSL_unform: the last member has no derivative in the last variable of the "
      "ring";
  struct Case {
    std::vector<std::string> options;
    std::string input;
    bool prime_only;
    /// The refusal the run ends with before any output; empty: the answer of the run without
    /// -diff.
    std::string refused;
  };
  const Case cases[] = {
      {{"-unrr", "-lvar", "h"}, k2, false, refusal},
      {{"-unrr", "-homog", "-lvar", "h"}, homogeneous, false, refusal},
      {{"-split", "-diff"}, two, true, ""},
      {{"-split", "-diff"}, k2, true, ""},
      {{"-split", "-mingbasis", "-diff"}, unit, true, ""},
      {{"-split", "-mingbasis", "-diff"}, k2, true, ""},
  };
  for (const Case& c : cases) {
    if (c.prime_only && !b.prime_field)
      continue;
    std::vector<std::string> args{"-quiet", "-pipe"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-read", c.input});
    SCOPED_TRACE(testing::PrintToString(args));
    const ProgramResult r = run_program(b.program, args);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out.find("received signal"), std::string::npos) << r.out;
    if (!c.refused.empty()) {
      EXPECT_EQ(r.status, 3) << r.out;
      EXPECT_EQ(r.out.rfind(c.refused, 0), 0u) << r.out;
      continue;
    }
    std::vector<std::string> without = args;
    without.erase(std::find(without.begin(), without.end(), "-diff"));
    const ProgramResult plain = run_program(b.program, without);
    EXPECT_EQ(r.status, plain.status) << r.out;
    EXPECT_EQ(r.out, plain.out);
  }
  // Without -lvar the last variable is the list's own: -unrr answers.
  const ProgramResult own = run_program(b.program, {"-quiet", "-pipe", "-unrr", "-read", k2});
  EXPECT_EQ(own.status, b.prime_field ? 0 : 3) << own.out;
  EXPECT_EQ(own.out.find("GSL_unform"), std::string::npos) << own.out;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Serveur, ServeurFault, testing::ValuesIn(kBuilds),
                         [](const auto& i) { return std::string(i.param.label); });

} // namespace
