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
  /// finish, but a program that has not closed its streams within the given seconds is killed
  /// (SIGKILL, which the result then shows).
  ProgramResult finish_within(int seconds);
  /// Keeps about the last bytes of each stream from here on (a program that writes without
  /// end: what matters is how it ends).
  void keep_at_most(std::size_t bytes) { keep_ = bytes; }

private:
  /// One read from whichever stream is ready, waiting at most timeout_ms (-1: no limit); false
  /// when both are closed.
  bool pump(int timeout_ms = -1);
  std::size_t keep_ = static_cast<std::size_t>(-1);
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  ProgramResult result_;
  bool finished_ = false;
};

/// Runs a program to its end.
ProgramResult run_program(const std::string& path, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {}, const std::string& input = "");

/// Whether /proc/PID/syscall shows where a process is blocked (run_stopped_at_once and
/// reading_a_socket need it).
bool sees_blocked_reads();

/// Whether the process is blocked in a read of the file at path (a named pipe, say).
bool reading_from(pid_t pid, const std::string& path);

/// Whether the process is blocked in a read of a socket.
bool reading_a_socket(pid_t pid);

/// Runs path with args, then the words how and fifo (how is -read, or -file for a message file;
/// "-" gives the words "-read -" and the pipe as the program's standard input instead):
/// its input comes through a named pipe made at fifo, whose first half is written before the
/// program starts. Once the program is blocked reading the rest (/proc/PID/syscall), it gets
/// SIGUSR1, and then the rest. The interrupt is pending before any computation starts: the run's
/// first basis stops at once, with the list its preparation left. The pipe is removed after.
ProgramResult run_stopped_at_once(const std::string& path, std::vector<std::string> args,
                                  const std::string& input, const std::string& fifo,
                                  const std::string& how = "-read");

/// Runs a program to its end with its standard output on a pipe whose reader is gone before it
/// starts (a consumer that quit early): every write there fails. Standard error is collected.
ProgramResult run_without_reader(const std::string& path, const std::vector<std::string>& args);

} // namespace qov::test
