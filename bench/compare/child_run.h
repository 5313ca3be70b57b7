// One side of a comparison in its own child process: our engine through a callback, or a peer
// program started from an argument vector (no shell) in a temporary directory of its own.  The
// wall time, CPU time and peak resident memory (wait4) belong to that side alone.
#pragma once

#include "tests/support/ref_poly.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qov_bench {

struct ChildRun {
  bool ok = false;
  double wall_s = 0;
  double cpu_s = 0; ///< user + system time of the child
  long peak_kb = 0;
  std::string note; ///< what the child reported, or why the run failed
};

inline double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

/// Waits for pid and fills the run's figures (times from t0).
inline void reap(pid_t pid, std::chrono::steady_clock::time_point t0, ChildRun& out, int& status) {
  rusage usage{};
  status = 0;
  if (pid > 0)
    wait4(pid, &status, 0, &usage);
  out.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  out.cpu_s = cpu_seconds(usage);
  out.peak_kb = usage.ru_maxrss;
}

/// Runs body() in a child process; its returned text (at most 511 bytes) comes back as the note.
template <class Body> ChildRun run_in_child(Body body) {
  ChildRun out;
  std::fflush(nullptr); // the child must not write our buffered output again
  int fds[2];
  if (pipe(fds) != 0)
    return out;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string note = body();
    std::fflush(nullptr);
    const ssize_t w = write(fds[1], note.data(), std::min<std::size_t>(note.size(), 511));
    _exit(w > 0 ? 0 : 1);
  }
  close(fds[1]);
  char buf[512] = {};
  ssize_t r = 0;
  if (pid > 0)
    r = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  reap(pid, t0, out, status);
  out.ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && r > 0;
  out.note = out.ok ? std::string(buf) : "failed";
  return out;
}

/// A fresh directory under /tmp, removed with every file in it when this goes.
class TempDir {
public:
  TempDir() {
    char dir[] = "/tmp/qov_compare_XXXXXX";
    if (mkdtemp(dir) != nullptr)
      path_ = dir;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    if (path_.empty())
      return;
    if (DIR* d = opendir(path_.c_str())) {
      while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          std::remove((path_ + "/" + e->d_name).c_str());
      closedir(d);
    }
    rmdir(path_.c_str());
  }
  [[nodiscard]] bool ok() const { return !path_.empty(); }
  [[nodiscard]] const std::string& path() const { return path_; }

private:
  std::string path_;
};

/// Runs argv[0] (searched on PATH when it has no '/') with the other arguments, in directory cwd,
/// its output streams sent to /dev/null; stopped after limit_s seconds (an alarm that survives
/// the exec).  Not ok when it cannot start, fails or runs out of time.
inline ChildRun run_program(const std::vector<std::string>& args, const std::string& cwd,
                            unsigned limit_s) {
  ChildRun out;
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    if (chdir(cwd.c_str()) != 0)
      _exit(126);
    alarm(limit_s);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  reap(pid, t0, out, status);
  out.ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!out.ok)
    out.note = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "not installed"
               : WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                   ? ">" + std::to_string(limit_s) + " s"
                   : "failed";
  return out;
}

/// msolve's input: the variables x1, .., xn on the first line, the characteristic (0: the
/// rationals) on the second, then the polynomials separated by commas, one a line; coefficients
/// are reduced modulo a non-zero characteristic.
inline std::string msolve_input(const std::vector<qov::ref::IntPoly>& sys,
                                std::uint32_t characteristic) {
  const std::size_t n = sys.front().terms.front().first.size();
  std::string s;
  for (std::size_t k = 0; k < n; ++k)
    s += (k ? ",x" : "x") + std::to_string(k + 1);
  s += "\n" + std::to_string(characteristic) + "\n";
  for (std::size_t i = 0; i < sys.size(); ++i) {
    std::string p;
    for (const auto& [e, c] : sys[i].terms) {
      mpz_class r = c;
      if (characteristic != 0) {
        r %= characteristic;
        if (r < 0)
          r += characteristic;
      }
      if (r == 0)
        continue;
      p += r < 0 ? "-" : (p.empty() ? "" : "+");
      p += mpz_class(abs(r)).get_str();
      for (std::size_t k = 0; k < n; ++k)
        if (e[k] > 0)
          p += "*x" + std::to_string(k + 1) + (e[k] > 1 ? "^" + std::to_string(e[k]) : "");
    }
    s += (p.empty() ? "0" : p) + (i + 1 < sys.size() ? ",\n" : "\n");
  }
  return s;
}

/// Runs `msolve -g 2 -t 1 -f IN -o OUT` (the reduced basis, one thread) on sys in a temporary
/// directory; the note gives the basis length msolve reports.
inline ChildRun run_msolve(const std::string& msolve, const std::vector<qov::ref::IntPoly>& sys,
                           std::uint32_t characteristic, unsigned limit_s) {
  TempDir dir;
  if (!dir.ok())
    return {};
  const std::string in = dir.path() + "/in.ms", res = dir.path() + "/out.ms";
  {
    std::ofstream f(in);
    f << msolve_input(sys, characteristic);
  }
  ChildRun out =
      run_program({msolve, "-g", "2", "-t", "1", "-f", in, "-o", res}, dir.path(), limit_s);
  if (out.ok) {
    std::ifstream f(res);
    std::string line;
    out.note = "basis ?";
    while (std::getline(f, line))
      if (const auto at = line.find("length of basis:"); at != std::string::npos) {
        std::istringstream words(line.substr(at + 16));
        long count = 0;
        if (words >> count)
          out.note = "basis " + std::to_string(count);
        break;
      }
  }
  return out;
}

} // namespace qov_bench
