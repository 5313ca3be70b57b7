// Helpers of the server tests: running a piece of code in a forked child with its standard
// streams captured (the front end's state is process-wide and its errors end the process), and
// the two builds' fixed names behind one type for typed tests.
#pragma once

#include "runtime/log.h"
#include "server/build_names.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qov::test {

/// How a child ended and what it wrote.
struct ChildRun {
  int status = -1;    ///< exit status; -1 when a signal ended it
  int signal = 0;     ///< the signal that ended it, else 0
  std::string out;    ///< standard output (the log stream, unless redirected)
  std::string err;    ///< standard error
  std::string report; ///< what the body answered (its findings), when it returned
};

inline std::string read_all(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    text.append(buffer, n);
  return text;
}

/// Runs body() in a forked child whose standard output and error go to files, the log stream
/// on standard output; body answers a report string (empty: nothing wrong). A body that returns
/// ends the child with status 0 without running exit handlers.
template <class Body> ChildRun run_in_child(Body body) {
  std::fflush(nullptr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* report = std::tmpfile();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    log_output = stdout;
    const std::string r = body();
    std::fwrite(r.data(), 1, r.size(), report);
    std::fflush(nullptr);
    _exit(0);
  }
  ChildRun run;
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status))
      run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      run.signal = WTERMSIG(status);
  }
  run.out = read_all(out);
  run.err = read_all(err);
  run.report = read_all(report);
  std::fclose(out);
  std::fclose(err);
  std::fclose(report);
  return run;
}

/// The fixed names of one server build behind one type, for typed tests.
#define QOV_SERVER_BUILD_NAMES(Struct, ns, TraitsType, CoefType, label, fam)                       \
  struct Struct {                                                                                  \
    using Traits = qov::server::TraitsType;                                                        \
    using Coef = CoefType;                                                                         \
    using Family = Traits::Family;                                                                 \
    static constexpr const char* kName = label;                                                    \
    static qov::server::BuildState& state() { return qov::server::ns::state; }                     \
    static void flags(int& argc, char**& argv) { qov::server::ns::flags(argc, argv); }             \
    static unsigned add_variable(char* n, unsigned b) {                                            \
      return qov::server::ns::add_variable(n, b);                                                  \
    }                                                                                              \
    static int assoc_map(char* n, unsigned b, Boolean d) {                                         \
      return qov::server::ns::assoc_map(n, b, d);                                                  \
    }                                                                                              \
    static void add_bvariable(const char* n) { qov::server::ns::add_bvariable(n); }                \
    static void add_lvariable(const char* n) { qov::server::ns::add_lvariable(n); }                \
    static char* record_comment(int c) { return qov::server::ns::record_comment(c); }              \
    static int get_token(String_or_File& s, unsigned& i, unsigned& e, Coef& c, Boolean d,          \
                         unsigned b, unsigned long* p) {                                           \
      return qov::server::ns::get_token(s, i, e, c, d, b, p);                                      \
    }                                                                                              \
    static qov::server::HeaderShape read_header(String_or_File& s) {                               \
      return qov::server::ns::read_header(s);                                                      \
    }                                                                                              \
    static FILE* more_pipe() { return qov::server::ns::more_pipe(); }                              \
    static void close_pipe() { qov::server::ns::close_pipe(); }                                    \
    static Family::Node* parse(String_or_File& s) { return qov::server::ns::parse_##fam(s); }      \
    static Family::List* parse_list(String_or_File& s) {                                           \
      return qov::server::ns::parse_List_##fam(s);                                                 \
    }                                                                                              \
    static Family::List* import_list(char* t) { return qov::server::ns::import_List_##fam(t); }    \
  }

QOV_SERVER_BUILD_NAMES(IntNames, int_build, IntServer, VGF, "integer", DMP__BigDexp__VGF);
QOV_SERVER_BUILD_NAMES(ModpNames, modp_build, ModpServer, unsigned, "prime field",
                       DMP__DRLDRL__GFC);

} // namespace qov::test
