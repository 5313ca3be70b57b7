// bench/compare: our engine against the mathicgb command-line program (when it is installed) and
// msolve (--msolve PATH) on the same systems modulo 65521, one thread each.  Each side runs in
// its own child process, so the wall time and the peak resident memory (wait4) belong to that
// side alone.  A peer gets its input in a fresh temporary directory and is started from an
// argument vector (no shell).
#include "bench/compare/child_run.h"
#include "tests/engine/example_systems.h"
#include "tests/engine/modp_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qov::ref::IntPoly;

constexpr std::uint32_t kPrime = 65521;
/// The column limit `_index` of our runs (--index N): 0, the default, is the engine's own limit,
/// which its tables raise on demand; a given limit is where they start.
constexpr std::int32_t kIndex = 0;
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

using qov_bench::ChildRun;

/// Runs our engine on sys in a child process; the note is our basis size, engine seconds and
/// digest.
ChildRun run_ours(const std::vector<IntPoly>& sys, std::int32_t index) {
  return qov_bench::run_in_child([&sys, index] {
    const auto n = static_cast<std::uint32_t>(sys.front().terms.front().first.size());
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
    char line[128];
    std::snprintf(line, sizeof line, "basis %d, engine %.2f s, digest %016llx", count, engine_s,
                  static_cast<unsigned long long>(digest));
    return std::string(line);
  });
}

/// Runs `mgb gb DIR/sys -threadCount 1` on sys; not ok when mgb is missing, fails or runs out of
/// its limit of seconds.
ChildRun run_mgb(const std::vector<IntPoly>& sys, unsigned limit_s) {
  if (sys.front().terms.front().first.size() > 26) // the peer's variables are letters
    return {false, 0, 0, 0, "26 vars"};
  qov_bench::TempDir dir;
  if (!dir.ok())
    return {};
  const std::string project = dir.path() + "/sys";
  {
    std::ofstream f(project + ".ideal");
    f << peer_input(sys);
  }
  return qov_bench::run_program({"mgb", "gb", project, "-threadCount", "1"}, dir.path(), limit_s);
}

void print_side(const char* system, const char* side, const ChildRun& r, const ChildRun* ours) {
  const double mb = static_cast<double>(r.peak_kb) / 1024.0;
  if (!r.ok) {
    std::printf("%-11s %-7s %8s %8s %8s %8s %8s %8s  %s\n", system, side, "-", "-", "-", "-", "-",
                "-", r.note.c_str());
    return;
  }
  std::printf("%-11s %-7s %8.2f %8.2f %8.1f", system, side, r.wall_s, r.cpu_s, mb);
  if (ours != nullptr && ours->ok)
    std::printf(" %8.3f %8.3f %8.3f", ours->wall_s / r.wall_s, ours->cpu_s / r.cpu_s,
                static_cast<double>(ours->peak_kb) / static_cast<double>(r.peak_kb));
  else
    std::printf(" %8s %8s %8s", "", "", "");
  std::printf("  %s\n", r.note.c_str());
}

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names;
  bool peer = true;
  std::string msolve;
  unsigned limit_s = 900;
  std::int32_t index = kIndex;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-peer") == 0) {
      peer = false;
    } else if (std::strcmp(argv[i], "--msolve") == 0 && i + 1 < argc) {
      msolve = argv[++i];
    } else if (std::strcmp(argv[i], "--index") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || (v != 0 && v < 512) || v > kMaxIndex) {
        std::fprintf(stderr,
                     "qov_compare: --index wants 0 (the default) or a column limit between 512 "
                     "and %d\n",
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
    names = {"katsura-9", "katsura-10", "katsura-11", "katsura-12", "cyclic-7", "cyclic-8",
             "eco-11",    "eco-12",     "eco-13",     "noon-7",     "noon-8",   "noon-9"};
  // Per system one line for us and one per peer: wall and CPU seconds (user + system: less
  // sensitive to a loaded machine), peak resident megabytes, and our figures over the peer's.
  if (index == 0)
    std::printf("_index: the engine's default (its tables grow on demand)\n");
  else
    std::printf("_index: %d\n", index);
  std::printf("%-11s %-7s %8s %8s %8s %8s %8s %8s  %s\n", "mod 65521", "side", "wall_s", "cpu_s",
              "peak_MB", "wall/", "cpu/", "mem/", "note");
  for (const std::string& name : names) {
    const auto sys = qov_test::named_system(name);
    if (sys.empty()) {
      std::fprintf(stderr,
                   "qov_compare: unknown system \"%s\" (katsura-N, cyclic-N, eco-N, noon-N)\n",
                   name.c_str());
      return 2;
    }
    const ChildRun ours = run_ours(sys, index);
    print_side(name.c_str(), "ours", ours, nullptr);
    if (!msolve.empty())
      print_side("", "msolve", qov_bench::run_msolve(msolve, sys, kPrime, limit_s), &ours);
    if (peer)
      print_side("", "mgb", run_mgb(sys, limit_s), &ours);
    std::fflush(stdout);
  }
  return 0;
}
