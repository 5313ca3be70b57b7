// A driver for the tests of whole programs: starts a program from an argument vector (no shell)
// with extra environment variables, feeds its standard input, collects its standard output and
// error and its exit status, and can wait for a text on either stream before signalling it.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace qov::test {

struct ProgramResult {
  int status = -1; ///< exit status; -1 when a signal ended it
  int signal = 0;  ///< the signal that ended it, else 0
  std::string out;
  std::string err;
};

class Program {
public:
  /// Starts path with args (argv[1]...) and env entries ("NAME=value") added to the environment.
  Program(const std::string& path, const std::vector<std::string>& args,
          const std::vector<std::string>& env = {}, const std::string& input = "");
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  /// Reads both streams until text appears on standard error (or standard output with
  /// on_stdout); false when the program closed the stream first.
  bool wait_for(const std::string& text, bool on_stdout = false);
  void signal(int number) const;
  [[nodiscard]] pid_t pid() const { return pid_; }
  /// Reads the rest of both streams and waits for the end.
  ProgramResult finish();

private:
  bool pump(); ///< one read from whichever stream is ready; false when both are closed
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  ProgramResult result_;
  bool finished_ = false;
};

/// Runs a program to its end.
ProgramResult run_program(const std::string& path, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {}, const std::string& input = "");

} // namespace qov::test
