// The program driver: fork and execve with pipes on the three standard streams.
#include "tests/support/program_driver.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qov::test {
namespace {

/// The argument vector of execve: words[0] the program, then its arguments, null-terminated.
std::vector<char*> argument_vector(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

/// What the process is blocked reading (the file's path, "socket:[N]" for a socket), or "" when
/// it is not blocked in a read: the system call that /proc/PID/syscall shows (its number, then
/// its first argument, the descriptor).
std::string read_target(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/syscall");
  long number = -1;
  std::string descriptor;
  if (!(in >> number >> descriptor) || number != SYS_read)
    return "";
  char target[4096];
  const std::string fd = proc + "/fd/" + std::to_string(std::stol(descriptor, nullptr, 16));
  const ssize_t n = readlink(fd.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "";
}

/// Whether the process has ended (left for its owner to reap).
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

/// The whole of text written to fd (blocking).
void write_all(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      throw std::runtime_error("write to the named pipe failed");
    done += static_cast<std::size_t>(n);
  }
}

/// The status of a waited child into r.
void take_status(int status, ProgramResult& r) {
  if (WIFEXITED(status)) {
    r.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
}

} // namespace

Program::Program(const std::string& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::string& input) {
  int in[2];
  int out[2];
  int err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = argument_vector(words);
  std::vector<std::string> environment(env);
  for (char** e = environ; *e; ++e)
    environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0)
    throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
      close(fd);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The input is small: written whole before the program reads (a pipe holds 64 KiB).
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = write(in[1], input.data() + done, input.size() - done);
    if (n <= 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  close(in[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
}

Program::~Program() {
  if (!finished_) {
    ::kill(pid_, SIGKILL);
    finish();
  }
}

bool Program::pump(int timeout_ms) {
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (out_fd_ < 0 && err_fd_ < 0)
    return false;
  if (poll(fds, 2, timeout_ms) < 0)
    return errno == EINTR;
  char buffer[8192];
  for (int k = 0; k < 2; ++k) {
    int& fd = k == 0 ? out_fd_ : err_fd_;
    if (fd < 0 || (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
      continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      close(fd);
      fd = -1;
    } else {
      std::string& text = k == 0 ? result_.out : result_.err;
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.size() > 2 * keep_)
        text.erase(0, text.size() - keep_);
    }
  }
  return true;
}

bool Program::wait_for(const std::string& text, bool on_stdout) {
  const std::string& seen = on_stdout ? result_.out : result_.err;
  while (seen.find(text) == std::string::npos)
    if (!pump() || (on_stdout ? out_fd_ : err_fd_) < 0)
      return seen.find(text) != std::string::npos;
  return true;
}

void Program::signal(int number) const {
  ::kill(pid_, number);
}

ProgramResult Program::finish() {
  if (finished_)
    return result_;
  while (pump()) {
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  finished_ = true;
  take_status(status, result_);
  return result_;
}

ProgramResult Program::finish_within(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!finished_ && (out_fd_ >= 0 || err_fd_ >= 0)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid_, SIGKILL);
      break;
    }
    (void)pump(static_cast<int>(left.count()));
  }
  return finish();
}

ProgramResult run_program(const std::string& path, const std::vector<std::string>& args,
                          const std::vector<std::string>& env, const std::string& input) {
  Program program(path, args, env, input);
  return program.finish();
}

bool reading_from(pid_t pid, const std::string& path) {
  return read_target(pid) == path;
}

bool reading_a_socket(pid_t pid) {
  return read_target(pid).rfind("socket:", 0) == 0;
}

bool sees_blocked_reads() {
  return static_cast<bool>(std::ifstream("/proc/self/syscall"));
}

ProgramResult run_stopped_at_once(const std::string& path, std::vector<std::string> args,
                                  const std::string& input, const std::string& fifo,
                                  const std::string& how) {
  (void)unlink(fifo.c_str());
  if (mkfifo(fifo.c_str(), 0600) != 0)
    throw std::runtime_error("mkfifo failed: " + fifo);
  // Open for reading and writing: neither this open nor the program's waits for the other end.
  // Not inherited: the program must see the end of the pipe once this end is closed.
  const int fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error("cannot open " + fifo);
  const std::size_t half = input.size() / 2; // far below the pipe's capacity
  write_all(fd, input.substr(0, half));
  std::string program = path;
  if (how == "-") {
    // The shell opens the pipe as the program's standard input, then becomes the program.
    args.insert(args.begin(),
                {"-c", "f=$1; shift; exec \"$@\" -read - < \"$f\"", "sh", fifo, path});
    program = "/bin/sh";
  } else {
    args.push_back(how);
    args.push_back(fifo);
  }
  Program p(program, args);
  while (!reading_from(p.pid(), fifo)) {
    if (has_ended(p.pid()))
      break;
    usleep(1000);
  }
  p.signal(SIGUSR1);
  write_all(fd, input.substr(half));
  close(fd);
  ProgramResult r = p.finish();
  (void)unlink(fifo.c_str());
  return r;
}

ProgramResult run_without_reader(const std::string& path, const std::vector<std::string>& args) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0)
    throw std::runtime_error("pipe failed");
  close(out[0]); // before the program starts: none of its writes there can succeed
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = argument_vector(words);
  const pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {out[1], err[0], err[1]})
      close(fd);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ProgramResult r;
  char buffer[8192];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    r.err.append(buffer, static_cast<std::size_t>(n));
  }
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  take_status(status, r);
  return r;
}

} // namespace qov::test
