// Whole systems over the rationals against the same systems modulo 65521, and against giac when
// it is installed: the cost of each multi-modular pass, of the lifting, and of one prime.
//
//   compare_q [--no-giac] [--msolve PATH] [--dump DIR] [--messages] [SYSTEM...]
//             (default: katsura-8/9/10, cyclic-6/7, eco-10/11; a SYSTEM that names no family is
//             a system file, examples/systems.h, whose two-block comment is not read)
//
// "digest" is a hash of the exported basis (the same digest before and after a change: the same
// basis); --dump also writes the basis as text to DIR/SYSTEM.txt, for a diff; --messages sends
// the engine's messages over Q to the standard error stream (the same messages before and after).
//
// All times are wall seconds of this run.  "per prime" is the F4 time of the last pass divided by
// its primes; "ratio" sets it against our whole basis modulo 65521.  Our run over Q is a child
// process of its own (wall, CPU and peak memory).  giac runs as a child process (argument vector,
// no shell) on a script in a temporary directory; its time is the child's wall time less that of
// an empty script.  msolve (--msolve PATH) runs as `-g 2 -t 1` in a child process likewise.
#include "bench/compare/child_run.h"
#include "tests/engine/example_systems.h"
#include "tests/engine/int_session.h"
#include "tests/engine/modp_session.h"

#include "engine/core/log.h"
#include "engine/intlift/int_driver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kIndex = 0; // the default monomial table
constexpr std::uint32_t kModpPrime = 65521;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<qov::PassReport> g_reports;
std::string g_dump_dir;
bool g_messages = false;
void keep_report(const qov::PassReport& r) {
  g_reports.push_back(r);
}

std::uint32_t nvars_of(const std::vector<qov::ref::IntPoly>& sys) {
  return static_cast<std::uint32_t>(sys.front().terms.front().first.size());
}

/// The basis as text, one term a line ("coefficient e1 ... en"), a blank line after each result.
std::string basis_text(const std::vector<qov::ref::IntPoly>& basis) {
  std::string out;
  for (const auto& f : basis) {
    for (const auto& [e, c] : f.terms) {
      out += c.get_str();
      for (const auto x : e)
        out += " " + std::to_string(x);
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

/// FNV-1a over the text.
std::uint64_t digest(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char ch : text)
    h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  return h;
}

/// Our basis over Q: total wall seconds, or a negative value after an error (printed).  text
/// receives the exported basis.
double run_q(const std::vector<qov::ref::IntPoly>& sys, int& count, std::string& text) {
  g_reports.clear();
  qov::g_pass_report_hook = keep_report;
  qov_test::IntSession s(nvars_of(sys), 0);
  s.stage_all(sys);
  qov_test::IntCall call;
  call.options._index = kIndex;
  const int verbosity = Qov_verb_info;
  if (g_messages)
    Qov_verb_info = 3; // the standard error stream
  const double start = now();
  const olvex::CallResult r = s.compute(call);
  const double wall = now() - start;
  Qov_verb_info = verbosity;
  qov::g_pass_report_hook = nullptr;
  count = s.count();
  if (!r.returned()) {
    std::printf("  over Q: %s\n", r.interrupted ? "interrupted" : r.error.c_str());
    return -1;
  }
  text = basis_text(s.results());
  return wall;
}

/// Our basis modulo 65521: wall seconds, negative after an error.
double run_modp(const std::vector<qov::ref::IntPoly>& sys, int& count) {
  qov_test::ModpSession s(kModpPrime, nvars_of(sys), 0);
  s.stage_all(sys);
  double wall = -1;
  const olvex::CallResult r = olvex::call_direct([&] {
    const double start = now();
    count = s.compute(0, kIndex);
    wall = now() - start;
  });
  if (!r.returned()) {
    std::printf("  mod %u: %s\n", kModpPrime, r.error.c_str());
    return -1;
  }
  return wall;
}

/// The giac program on PATH, or empty.
std::string find_giac() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/giac";
    if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    at = end + 1;
  }
  return {};
}

/// Runs giac on the script text in a temporary directory of its own (giac leaves a session
/// file in its working directory); wall seconds, negative when it could not run or failed.
double run_giac_script(const std::string& giac, const std::string& text) {
  qov_bench::TempDir dir;
  if (!dir.ok())
    return -1;
  const std::string file = dir.path() + "/script.giac";
  {
    std::ofstream f(file);
    f << text;
  }
  const qov_bench::ChildRun r = qov_bench::run_program({giac, file}, dir.path(), 3600);
  return r.ok ? r.wall_s : -1;
}

/// The system as a giac list over x1..xn.
std::string giac_script(const std::vector<qov::ref::IntPoly>& sys, bool with_basis) {
  const std::uint32_t n = nvars_of(sys);
  std::string vars;
  for (std::uint32_t k = 0; k < n; ++k)
    vars += (k ? ",x" : "x") + std::to_string(k + 1);
  std::string list;
  for (const auto& f : sys) {
    std::string p;
    for (const auto& [e, c] : f.terms) {
      p += (c < 0 ? "-" : (p.empty() ? "" : "+")) + mpz_class(abs(c)).get_str();
      for (std::uint32_t k = 0; k < n; ++k)
        if (e[k] != 0)
          p += "*x" + std::to_string(k + 1) + "^" + std::to_string(e[k]);
    }
    list += (list.empty() ? "" : ",") + p;
  }
  std::string s = "threads:=1;\nL:=[" + list + "];\n";
  if (with_basis)
    s += "G:=gbasis(L,[" + vars + "],revlex):;\nsize(G);\n";
  return s;
}

/// Our basis over Q, its passes, lifting and digest printed; the note holds the total wall
/// seconds, the F4 seconds of one prime of the last pass and the basis size ("-" after an error).
std::string ours_over_q(const std::string& name, const std::vector<qov::ref::IntPoly>& sys) {
  int count_q = 0;
  std::string text;
  const double q = run_q(sys, count_q, text);
  if (q < 0)
    return "-";
  if (!g_dump_dir.empty()) {
    const std::string path = g_dump_dir + "/" + name.substr(name.rfind('/') + 1) + ".txt";
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    } else {
      std::printf("  cannot write %s\n", path.c_str());
    }
  }
  std::printf("  %4s %6s %10s %10s %10s %10s %8s\n", "pass", "primes", "low prime", "F4 s",
              "lift s", "s/prime", "lifted");
  double lift = 0;
  const qov::PassReport* last = nullptr;
  std::uint32_t primes = 0, rejected = 0;
  std::size_t passes = 0;
  for (const auto& r : g_reports) {
    std::printf("  %4u %6u %10u %10.3f %10.3f %10.4f %5u/%u%s\n", r.pass, r.primes, r.low_prime,
                r.f4_seconds, r.lift_seconds, r.f4_seconds / r.primes, r.lifted, r.count,
                r.kept           ? ""
                : r.dropped != 0 ? " (a drawn prime found bad, run again)"
                                 : " (discarded)");
    ++passes;
    lift += r.lift_seconds;
    primes += r.primes;
    rejected += r.rejected;
    if (r.kept)
      last = &r;
  }
  std::printf("  over Q: %.3f s, %d polynomials, %zu passes, %u primes; lifting %.3f s (%.1f%%); "
              "lifts refused by the check primes %u\n",
              q, count_q, passes, primes, lift, 100.0 * lift / q, rejected);
  std::printf("  digest %016llx\n", static_cast<unsigned long long>(digest(text)));
  char note[96];
  std::snprintf(note, sizeof note, "%.6f %.6f %d", q, last ? last->f4_seconds / last->primes : -1.0,
                count_q);
  return note;
}

void compare(const std::string& name, const std::string& giac, const std::string& msolve) {
  qov::systems::System found;
  std::string error;
  if (!qov::systems::find_system(name, found, error)) {
    std::printf("%s: %s\n", name.c_str(), error.c_str());
    return;
  }
  const std::vector<qov::ref::IntPoly> sys = qov_test::reference_polys(found);
  if (sys.empty()) {
    std::printf("%s: no polynomials\n", name.c_str());
    return;
  }
  std::printf("%s\n", name.c_str());
  // Over Q in a child process, so that its CPU time and peak memory are its own.
  const qov_bench::ChildRun ours = qov_bench::run_in_child([&] { return ours_over_q(name, sys); });
  double q = -1, per_prime = -1;
  int count_q = 0;
  if (!ours.ok || std::sscanf(ours.note.c_str(), "%lf %lf %d", &q, &per_prime, &count_q) != 3)
    return;
  const double ours_mb = static_cast<double>(ours.peak_kb) / 1024.0;
  std::printf("  process: wall %.3f s, CPU %.3f s, peak %.1f MB\n", ours.wall_s, ours.cpu_s,
              ours_mb);
  // Modulo p in a child too, so that this process stays small for the next system's fork.
  const qov_bench::ChildRun modp = qov_bench::run_in_child([&] {
    int count = 0;
    const double wall = run_modp(sys, count);
    return std::to_string(wall) + " " + std::to_string(count);
  });
  double p = -1;
  int count_p = 0;
  if (!modp.ok || std::sscanf(modp.note.c_str(), "%lf %d", &p, &count_p) != 2)
    p = -1;
  if (p >= 0 && per_prime >= 0)
    std::printf("  mod %u: %.3f s, %d polynomials; one prime of the last pass %.4f s = %.2f x\n",
                kModpPrime, p, count_p, per_prime, per_prime / p);
  if (!giac.empty()) {
    const double base = run_giac_script(giac, giac_script(sys, false));
    const double g = run_giac_script(giac, giac_script(sys, true));
    if (base < 0 || g < 0)
      std::printf("  giac: failed\n");
    else
      std::printf("  giac: %.3f s (start-up %.3f s excluded); ours / giac = %.2f\n", g - base, base,
                  q / (g - base));
  }
  if (!msolve.empty()) {
    const qov_bench::ChildRun m = qov_bench::run_msolve(msolve, sys, 0, 3600);
    if (!m.ok)
      std::printf("  msolve: %s\n", m.note.c_str());
    else
      std::printf("  msolve: wall %.3f s, CPU %.3f s, peak %.1f MB, %s; ours / msolve: wall "
                  "%.2f, CPU %.2f, memory %.2f\n",
                  m.wall_s, m.cpu_s, static_cast<double>(m.peak_kb) / 1024.0, m.note.c_str(),
                  ours.wall_s / m.wall_s, ours.cpu_s / m.cpu_s,
                  static_cast<double>(ours.peak_kb) / static_cast<double>(m.peak_kb));
  }
}

} // namespace

int main(int argc, char** argv) {
  bool use_giac = true;
  std::string msolve;
  std::vector<std::string> names;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--no-giac") == 0)
      use_giac = false;
    else if (std::strcmp(argv[k], "--dump") == 0 && k + 1 < argc)
      g_dump_dir = argv[++k];
    else if (std::strcmp(argv[k], "--msolve") == 0 && k + 1 < argc)
      msolve = argv[++k];
    else if (std::strcmp(argv[k], "--messages") == 0)
      g_messages = true;
    else
      names.emplace_back(argv[k]);
  }
  if (names.empty())
    names = {"katsura-8", "katsura-9", "katsura-10", "cyclic-6", "cyclic-7", "eco-10", "eco-11"};
  const std::string giac = use_giac ? find_giac() : std::string();
  if (use_giac && giac.empty())
    std::printf("giac: not installed, not compared\n");
  for (const auto& name : names)
    compare(name, giac, msolve);
  return 0;
}
