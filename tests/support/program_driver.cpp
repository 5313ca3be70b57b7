// The program driver: fork and execve with pipes on the three standard streams.
#include "tests/support/program_driver.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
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
