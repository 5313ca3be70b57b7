// Whole-system benchmark: one reduced Groebner basis modulo a prime through the engine's public
// interface (call_qov.h), with the CPU time, the basis size and the peak resident memory.
//
//   qov_gbasis [--steps] [--index N] SYSTEM [PRIME]
//
// SYSTEM: cyclic-n, katsura-n, eco-n, noon-n or a system file; PRIME below 65536 (default 65521).
// --steps also lists, per degree step, the matrix rows and columns the engine reported; --index
// gives the computation's column limit `_index` (default: keep the 100000 of the init).
#include "call_qov.h"
#include "engine/core/log.h"
#include "examples/systems.h"
#include "olvex/harness.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using qov::systems::System;

int usage() {
  std::fprintf(stderr, "usage: qov_gbasis [--steps] [--index N] SYSTEM [PRIME]\n"
                       "SYSTEM: cyclic-n, katsura-n, eco-n, noon-n or a system file\n");
  return 2;
}

/// Prints the degree steps "[d]" and the matrix sizes "(RxC)" found in the engine's progress;
/// the matrix after "Mingbasis2" is the final full reduction of the basis.
void print_steps(const std::string& progress) {
  std::printf("%8s %10s %10s\n", "degree", "rows", "columns");
  std::string step = "?";
  for (std::size_t at = 0; at < progress.size(); ++at) {
    unsigned a = 0, b = 0;
    int used = 0;
    const char* here = progress.c_str() + at;
    if (*here == '[' && std::sscanf(here, "[%u]%n", &a, &used) == 1 && used > 0)
      step = std::to_string(a);
    else if (std::strncmp(here, "Mingbasis2", 10) == 0)
      step = "final";
    else if (*here == '(' && std::sscanf(here, "(%ux%u)%n", &a, &b, &used) == 2 && used > 0)
      std::printf("%8s %10u %10u\n", step.c_str(), a, b);
  }
}

} // namespace

int main(int argc, char** argv) {
  bool steps = false;
  long index = 0;
  std::vector<std::string> rest;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--steps") == 0) {
      steps = true;
    } else if (std::strcmp(argv[k], "--index") == 0 && k + 1 < argc) {
      index = std::strtol(argv[++k], nullptr, 10);
      if (index < 512 || index > 154350409)
        return usage();
    } else
      rest.emplace_back(argv[k]);
  }
  if (rest.empty() || rest.size() > 2)
    return usage();
  const long prime = rest.size() > 1 ? std::strtol(rest[1].c_str(), nullptr, 10) : 65521;
  if (prime < 2 || prime >= 65536)
    return usage();
  System sys;
  std::string error;
  if (!qov::systems::find_system(rest[0], sys, error)) {
    std::fprintf(stderr, "qov_gbasis: %s\n", error.c_str());
    return 1;
  }
  const auto n = static_cast<UI32>(sys.vars.size());
  const auto p = static_cast<UI32>(prime);
  std::vector<std::string> names = sys.vars;
  std::vector<char*> name_ptrs;
  for (auto& s : names)
    name_ptrs.push_back(s.data());
  std::vector<Dpol> inputs, results(100000);
  double time = 0;
  int count = 0;

  const olvex::CallResult r = olvex::call_direct([&] {
    Qov_reset_memory();
    Qov_init_urgent(2, 1, "DRLDRL", 100000, 0);
    Qov_init(1, 1, 0, nullptr); // quiet; the degree progress and matrix sizes still go out
    Qov_reset_coeffs(1, &p);
    const UI32 b1 = sys.block1 ? static_cast<UI32>(sys.block1) : n;
    Qov_reset_expos(b1, n - b1, name_ptrs.data());
    for (const auto& f : sys.polys) {
      Dpol g = Qov_creat_poly(static_cast<UI32>(f.size()));
      for (UI32 j = 0; j < f.size(); ++j) {
        Qov_set_expos2(g, j, f[j].exponents.data(), n);
        Qov_set_coeff_I32(g, j, static_cast<I32>(f[j].residue(p)));
      }
      Qov_full_sort_poly2(g);
      inputs.push_back(g);
    }
    sQOV_Comp_Desc options{QOV_COMPUTE_GBASIS, 0, 0, 0, static_cast<I32>(index), 0, 0};
    // Plain host printing: the stand-in keeps what was printed during the call.
    Qov_verb_info = steps ? 4 : 0;
    count = Qov_groebner(inputs.data(), static_cast<UI32>(inputs.size()), results.data(), 1, 0,
                         &time, 0, 0, 0, &options);
    Qov_verb_info = 0;
  });
  if (!r.returned()) {
    std::fprintf(stderr, "qov_gbasis: %s\n", r.interrupted ? "interrupted" : r.error.c_str());
    return 1;
  }
  if (steps)
    print_steps(r.printed);
  UI32 largest = 0, total = 0;
  for (int k = 0; k < count; ++k) {
    const UI32 t = Qov_nb_terms(results[static_cast<std::size_t>(k)]);
    largest = t > largest ? t : largest;
    total += t;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s mod %u: %.3f s, %d polynomials (%u terms, largest %u), peak RSS %.1f MB\n",
              sys.name.c_str(), p, time, count, total, largest,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
