// Hot monomial kernels: product lookup in the hash table (find-or-insert on present monomials
// and find of the column) and the word-wise divisibility test, for both builds.
#include "engine/core/engine_state.h"
#include "engine/core/expos.h"
#include "engine/core/hash_table.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/reset.h"
#include "engine/core/zones.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Starts from empty engine memory and fixes the layout for n variables. It has to run before
// records, which reads its record size from that layout.
template <class B> void lay_out(std::uint32_t n) {
  qov::reset_all_memory();
  qov::make_slot_tables<B>();
  qov::hooks::want_quiet<B> = 1;
  qov::expos_layout<B>.var_second_block = 0;
  qov::set_Expos<B>(n);
}

/// Random monomials of n variables as headed records (hash set for P), exponents up to limit.
template <class B>
std::vector<std::vector<qov::ExpoWord>> records(std::size_t count, std::uint32_t n,
                                                std::uint32_t limit, std::mt19937_64& rng) {
  std::vector<std::vector<qov::ExpoWord>> out;
  for (std::size_t i = 0; i < count; ++i) {
    // Word 0 is the header and the exponents start at word 1, which is why callers pass data() + 1
    // for the exponents alone.
    std::vector<qov::ExpoWord> r(1 + qov::expos_layout<B>.nb_of_blocks_of_variables, 0);
    for (std::uint32_t k = 0; k < n; ++k)
      qov::ranger_Expos<B>(r.data() + 1,
                           std::uniform_int_distribution<std::uint32_t>(0, limit)(rng), k);
    auto* p = reinterpret_cast<qov::Expos<B>*>(r.data());
    // The call takes an array of record pointers, so a single record goes in as the address of p
    // with a count of 1. It follows the exponent loop because the hash depends on the final
    // exponents.
    qov::set_hash_records<B>(&p, 1);
    out.push_back(std::move(r));
  }
  return out;
}

// Fills a table with the products of 64 cofactors and 512 monomials, then times lookups of a
// subset. The second argument picks the lookup: 0 for get_code, 1 for find_code.
template <class B> void BM_ProductLookup(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  lay_out<B>(n);
  std::mt19937_64 rng(1);
  qov::hash_state<B>.qov_hash_prime = 75367;
  qov::Table_de_Recherche* t = qov::dynamic_Table_de_Recherche<B>();
  qov::init_Table<B>(t);
  auto cof = records<B>(64, n, 2, rng);
  auto mon = records<B>(512, n, 4, rng);
  std::uint32_t code;
  qov::Expos<B>* mono;
  auto rec = [](std::vector<qov::ExpoWord>& v) {
    return reinterpret_cast<qov::Expos<B>*>(v.data());
  };
  // There are 64 * 512 = 32768 pairs, but equal products share one entry, so the table may hold
  // fewer.
  for (auto& c : cof) // every product present: the loop below measures hits only
    for (auto& m : mon)
      (void)qov::get_code<B>(static_cast<std::uint32_t>(c[0]), c.data() + 1, rec(m), t, code, mono);
  // Giving each entry its own code as column lets the column lookup return the same numbers as the
  // code lookup.
  for (std::uint32_t k = 0; k < qov::Max_Code(t); ++k)
    qov::bucket_of_code(t, k).column = k;
  state.counters["load"] = double(qov::Max_Code(t)) / t->prime;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (auto& c : cof)
      for (std::size_t i = 0; i < mon.size(); i += 8) {
        if (state.range(1) == 0)
          (void)qov::get_code<B>(static_cast<std::uint32_t>(c[0]), c.data() + 1, rec(mon[i]), t,
                                 code, mono);
        else
          code = qov::find_code<B>(static_cast<std::uint32_t>(c[0]), c.data() + 1, rec(mon[i]), t);
        // Summing the results keeps the lookups from being discarded as unused.
        sum += code;
      }
  }
  benchmark::DoNotOptimize(sum);
  // The inner loop takes every eighth monomial, so a pass makes 64 * 64 = 4096 lookups.
  state.SetItemsProcessed(state.iterations() * cof.size() * (mon.size() / 8));
  qov::reset_all_memory();
}

// Tests every pair of 1024 monomials with exponents up to 6 and 64 with exponents up to 2, which
// is 65536 tests per pass. The count of hits keeps the results in use.
template <class B> void BM_Divisibility(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  lay_out<B>(n);
  std::mt19937_64 rng(2);
  auto a = records<B>(1024, n, 6, rng);
  auto b = records<B>(64, n, 2, rng);
  std::uint64_t hits = 0;
  for (auto _ : state)
    for (auto& x : a)
      for (auto& y : b)
        hits += qov::is_sub_Expos1<B>(x.data() + 1, y.data() + 1);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * a.size() * b.size());
}

// ArgsProduct crosses the two lists, so three variable counts and two lookup modes give six runs.
BENCHMARK_TEMPLATE(BM_ProductLookup, qov::IntBuild)->ArgsProduct({{3, 8, 11}, {0, 1}});
BENCHMARK_TEMPLATE(BM_ProductLookup, qov::ModpBuild)->ArgsProduct({{7, 15}, {0, 1}});
BENCHMARK_TEMPLATE(BM_Divisibility, qov::IntBuild)->Arg(3)->Arg(8)->Arg(11);
BENCHMARK_TEMPLATE(BM_Divisibility, qov::ModpBuild)->Arg(7)->Arg(15);

} // namespace
