// The change of ordering of katsura-7 (D = 128, eight variables) to its lexicographic shape
// basis, over one and over eight word primes: the normal set, the multiplication matrix with its
// normal forms (once, in residue vectors of all the primes) and one sparse FGLM run per prime;
// and FGLM I on katsura-6 (D = 64) and cyclic-5 (D = 70, not in shape position) with one prime.
// The degree basis is computed once by the SUGAR loop before the timed runs; each run takes a
// copy of it and gives the heap back afterwards.
#include "algorithms/ordering.h"
#include "algorithms/sugar.h"
#include "algorithms/sugar_loop.h"
#include "tests/support/ref_poly.h"
#include "tests/support/word_primes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using qov::fam::BigDexpVgf;
using qov::fam::BigLexpVgf;

/// The system's polynomials as a family list, each coefficient reduced by every working prime.
List_DMP__BigDexp__VGF system_list(const qov::ref::PolyFile& f) {
  List_DMP__BigDexp__VGF head = nullptr;
  for (std::size_t i = f.polys.size(); i-- > 0;) {
    DMP__BigDexp__VGF p = nullptr;
    for (const auto& [e, c] : f.polys[i].terms) {
      DMP__BigDexp__VGF m = qov::fam::TermPool<BigDexpVgf>::take();
      m->coef.v = new_Implement_VGF();
      for (std::uint32_t k = 0; k < size_of_vectors; ++k) {
        mpz_class r = c % VGF::_prime[k];
        if (r < 0)
          r += VGF::_prime[k];
        m->coef.v[k] = static_cast<std::uint32_t>(r.get_ui());
      }
      m->next = nullptr;
      set_null_BigDexp(m->exp());
      for (std::size_t v = 0; v < e.size(); ++v)
        ranger_BigDexp(m->exp(), static_cast<std::uint32_t>(e[v]), static_cast<std::uint32_t>(v));
      p = add_DMP__BigDexp__VGF_dd(p, m);
    }
    head = cons_List_DMP__BigDexp__VGF(p, head);
  }
  return head;
}

/// Both families set up for the system over the given number of word primes, its degree basis
/// computed once by the SUGAR loop, the progress lines sent to /dev/null; run(G) is timed on a
/// copy of the basis, the heap given back after each run.
template <class Run>
void time_on_basis(benchmark::State& state, const char* name, int primes, Run run) {
  const qov::ref::PolyFile system = qov::ref::read_poly_file(std::string(QOV_TEST_DATA_DIR) +
                                                             "/fixtures/systems/" + name + ".txt");
  const auto n = static_cast<std::uint32_t>(system.vars.size());
  want_quiet = 1;
  want_pipe = 1;
  qov::fam::init<BigDexpVgf>();
  qov::fam::set<BigDexpVgf>(n, n, 0);
  qov::sugar::Pairs<BigDexpVgf>::create();
  init_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF();
  set_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(n, 0, 0);
  std::vector<std::uint32_t> ps = qov_test::word_primes(static_cast<std::size_t>(primes), true);
  set_VGF(static_cast<std::uint32_t>(primes), ps.data());
  want_set_vectorize = primes;
  FILE* sink = std::fopen("/dev/null", "w");
  FILE* saved_err = wz_stderr;
  wz_stderr = sink; // the progress lines
  List_DMP__BigDexp__VGF G =
      qov::sugar::min_gbasis<BigDexpVgf>(qov::sugar::gbasis<BigDexpVgf>(system_list(system), 0, 0));
  Garbage_State mark{};
  save_wz_state_VGF(&mark);
  std::size_t size = 0;
  for (auto _ : state) {
    List_DMP__BigDexp__VGF copy = copy_all_List_DMP__BigDexp__VGF(G);
    List_DMP__BigLexp__VGF r = run(copy);
    size = qov::fam::Pool<BigLexpVgf, BigLexpVgf::List>::size(r);
    qov::fam::kill_all_list<BigLexpVgf>(r);
    qov::fam::kill_all_list<BigDexpVgf>(copy);
    restore_wz_state_VGF(&mark);
  }
  qov::fam::kill_all_list<BigDexpVgf>(G);
  wz_stderr = saved_err;
  std::fclose(sink);
  want_set_vectorize = -1;
  state.counters["polynomials"] = static_cast<double>(size);
}

void BM_ChangeOfOrdering(benchmark::State& state, int primes) {
  time_on_basis(state, "katsura-7", primes, [](List_DMP__BigDexp__VGF G) {
    return compute_C_Mult_by_xi__BigDexp__VGF(G, -1, 1, 1, -1);
  });
}

/// FGLM I: no shape position needed, one elimination over the residue vectors.
void BM_DegreeToLex(benchmark::State& state, const char* name) {
  time_on_basis(state, name, 1, [](List_DMP__BigDexp__VGF G) {
    return degre_to_lexico_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF(G);
  });
}

BENCHMARK_CAPTURE(BM_ChangeOfOrdering, katsura7_1prime, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChangeOfOrdering, katsura7_8primes, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegreeToLex, katsura6_1prime, "katsura-6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegreeToLex, cyclic5_1prime, "cyclic-5")->Unit(benchmark::kMillisecond);

} // namespace
