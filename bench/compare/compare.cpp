// bench/compare: our engine against the mathicgb command-line program (when it is installed) on
// the same systems modulo 65521, one thread each.  Each side runs in its own child process, so
// the wall time and the peak resident memory (wait4) belong to that side alone.  The peer gets
// its input in a fresh temporary directory and is started from an argument vector (no shell).
#include "tests/engine/example_systems.h"
#include "tests/engine/modp_session.h"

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
#include <string>
#include <vector>

namespace {

using qov::ref::IntPoly;

constexpr std::uint32_t kPrime = 65521;
/// The default column limit `_index` of our runs (--index N); a run that fails is tried again
/// with 4 times it, up to kMaxIndex. The monomial table and the reductor array are sized by it, so
/// it sets a floor under our peak memory.
constexpr std::int32_t kIndex = 1000000;
constexpr std::int32_t kMaxIndex = 64000000;

/// The peer's input format: "characteristic nvars 1 w1 .. wn" (one all-ones weight vector:
/// degree reverse lexicographic), the count, then one polynomial a line over the letters a, b, ...
/// (the same order as x1 > x2 > ...).
std::string peer_input(const std::vector<IntPoly>& sys) {
  const std::size_t n = sys.front().terms.front().first.size();
  std::string s = std::to_string(kPrime) + " " + std::to_string(n) + " 1";
  for (std::size_t k = 0; k < n; ++k)
    s += " 1";
  s += "\n" + std::to_string(sys.size()) + "\n";
  for (const IntPoly& f : sys) {
    bool first = true;
    for (const auto& [e, c] : f.terms) {
      mpz_class r = c % kPrime;
      if (r < 0)
        r += kPrime;
      if (r == 0)
        continue;
      if (!first)
        s += "+";
      first = false;
      bool constant = true;
      for (std::size_t k = 0; k < n; ++k)
        constant = constant && e[k] == 0;
      if (r != 1 || constant)
        s += r.get_str();
      for (std::size_t k = 0; k < n; ++k)
        if (e[k] > 0) {
          s += static_cast<char>('a' + k);
          if (e[k] > 1)
            s += std::to_string(e[k]);
        }
    }
    if (first)
      s += "0";
    s += "\n";
  }
  return s;
}

struct Run {
  bool ok = false;
  double wall_s = 0;
  double cpu_s = 0; ///< user + system time of the child
  long peak_kb = 0;
  std::string note; // our basis size and engine CPU seconds, or why the run failed
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

/// Runs our engine on sys in a child process; the child writes its note into a pipe.
Run run_ours(const std::vector<IntPoly>& sys, std::int32_t index) {
  Run out;
  std::fflush(nullptr); // the child must not write our buffered output again
  int fds[2];
  if (pipe(fds) != 0)
    return out;
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const auto n = static_cast<std::uint32_t>(sys.front().terms.front().first.size());
    char line[128];
    {
      qov_test::ModpSession s(kPrime, n, 0);
      s.stage_all(sys);
      double engine_s = 0;
      const int count = s.compute(0, index, &engine_s);
      // A digest of the basis as exported (FNV-1a over exponents and coefficients), so runs
      // before and after a change show the same basis; one polynomial at a time, so that it
      // adds little to the peak memory.
      std::uint64_t digest = 0xcbf29ce484222325;
      auto mix = [&digest](std::int64_t v) {
        digest = (digest ^ static_cast<std::uint64_t>(v)) * 0x100000001b3;
      };
      std::vector<I32> e, c;
      for (int k = 0; k < count; ++k) {
        const Dpol d = s.result_handles()[static_cast<std::size_t>(k)];
        const UI32 t = Qov_nb_terms(d);
        e.assign(static_cast<std::size_t>(t) * n, 0);
        c.assign(t, 0);
        if (Qov_export_poly(n, t, e.data(), c.data(), d) != 1)
          mix(-1);
        for (const I32 x : e)
          mix(x);
        for (const I32 x : c)
          mix(x);
      }
      std::snprintf(line, sizeof line, "basis %d, engine %.2f s, digest %016llx", count, engine_s,
                    static_cast<unsigned long long>(digest));
    }
    const ssize_t w = write(fds[1], line, std::strlen(line));
    _exit(w > 0 ? 0 : 1);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return out;
  }
  char buf[128] = {};
  const ssize_t r = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  out.wall_s = seconds_since(t0);
  out.cpu_s = cpu_seconds(usage);
  out.peak_kb = usage.ru_maxrss;
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && r > 0;
  out.note = out.ok ? std::string(buf) : "failed";
  return out;
}

/// Runs `mgb gb DIR/sys -threadCount 1` on sys; not ok when mgb is missing, fails or runs out of
/// its limit of seconds (an alarm that survives the exec ends it).
Run run_peer(const std::vector<IntPoly>& sys, unsigned limit_s) {
  Run out;
  if (sys.front().terms.front().first.size() > 26) { // the peer's variables are letters
    out.note = "26 vars";
    return out;
  }
  char dir[] = "/tmp/qov_compare_XXXXXX";
  if (mkdtemp(dir) == nullptr)
    return out;
  const std::string project = std::string(dir) + "/sys";
  {
    std::ofstream f(project + ".ideal");
    f << peer_input(sys);
  }
  std::fflush(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    alarm(limit_s);
    char* argv[] = {const_cast<char*>("mgb"),
                    const_cast<char*>("gb"),
                    const_cast<char*>(project.c_str()),
                    const_cast<char*>("-threadCount"),
                    const_cast<char*>("1"),
                    nullptr};
    execvp("mgb", argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0)
    wait4(pid, &status, 0, &usage);
  out.wall_s = seconds_since(t0);
  out.cpu_s = cpu_seconds(usage);
  out.peak_kb = usage.ru_maxrss;
  out.ok = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!out.ok)
    out.note = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "not installed"
               : WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                   ? ">" + std::to_string(limit_s) + " s"
                   : "failed";
  std::remove((project + ".ideal").c_str());
  rmdir(dir);
  return out;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  bool peer = true;
  unsigned limit_s = 900;
  std::int32_t index = kIndex;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-peer") == 0) {
      peer = false;
    } else if (std::strcmp(argv[i], "--index") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 512 || v > kMaxIndex) {
        std::fprintf(stderr, "qov_compare: --index wants a column limit between 512 and %d\n",
                     kMaxIndex);
        return 2;
      }
      index = static_cast<std::int32_t>(v);
    } else if (std::strcmp(argv[i], "--peer-limit") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long v = std::strtoul(argv[++i], &end, 10);
      if (*end != '\0' || v == 0 || v > 86400) {
        std::fprintf(stderr, "qov_compare: --peer-limit wants seconds between 1 and 86400\n");
        return 2;
      }
      limit_s = static_cast<unsigned>(v);
    } else
      names.emplace_back(argv[i]);
  }
  if (names.empty())
    names = {"katsura-9", "katsura-10", "katsura-11", "cyclic-7", "cyclic-8",
             "eco-11",    "eco-12",     "noon-7",     "noon-8"};
  // Wall seconds, their ratio, CPU seconds (user + system: less sensitive to a loaded machine),
  // peak resident megabytes and their ratio.
  std::printf("%-11s %8s %8s %7s %8s %8s %9s %9s %6s  %s\n", "mod 65521", "ours_s", "mgb_s",
              "ratio", "ours_cpu", "mgb_cpu", "ours_MB", "mgb_MB", "mem", "ours");
  for (const std::string& name : names) {
    const auto sys = qov_test::named_system(name);
    if (sys.empty()) {
      std::fprintf(stderr,
                   "qov_compare: unknown system \"%s\" (katsura-N, cyclic-N, eco-N, noon-N)\n",
                   name.c_str());
      return 2;
    }
    Run ours = run_ours(sys, index);
    for (std::int32_t larger = index; !ours.ok && larger <= kMaxIndex / 4;) {
      larger *= 4;
      ours = run_ours(sys, larger);
    }
    const Run theirs = peer ? run_peer(sys, limit_s) : Run{false, 0, 0, 0, "skipped"};
    const double ours_mb = static_cast<double>(ours.peak_kb) / 1024.0;
    const double theirs_mb = static_cast<double>(theirs.peak_kb) / 1024.0;
    if (theirs.ok)
      std::printf("%-11s %8.2f %8.2f %7.3f %8.2f %8.2f %9.1f %9.1f %6.3f", name.c_str(),
                  ours.wall_s, theirs.wall_s, ours.wall_s / theirs.wall_s, ours.cpu_s, theirs.cpu_s,
                  ours_mb, theirs_mb, ours_mb / theirs_mb);
    else
      std::printf("%-11s %8.2f %8s %7s %8.2f %8s %9.1f %9s %6s", name.c_str(), ours.wall_s,
                  theirs.note.c_str(), "-", ours.cpu_s, "-", ours_mb, "-", "-");
    std::printf("  %s\n", ours.note.c_str());
    std::fflush(stdout);
  }
  return 0;
}
