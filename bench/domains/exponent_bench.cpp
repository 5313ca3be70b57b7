// The hot monomial kernels of the three exponent types over a pool of random monomials:
// divisibility, term order, lcm, product and hash, one benchmark per kernel and type.
#include "domains/big_dexp.h"
#include "domains/big_lexp.h"
#include "domains/drldrl.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using qov::wz::ExpWord;

// The benchmark loop wraps its index at this size, so each monomial serves as the first operand in
// turn and the last one is paired with the first.
constexpr std::size_t kPool = 1024;

// A stateless adapter: it and the two structs below give the free functions of one exponent type
// the same static names, so pool and BM_kernel can be written once. set must come before words,
// store and the kernels, because the word count is read from a global that belongs to the current
// variable count.
struct Dexp {
  static void set(std::uint32_t n) { set_nb_var_BigDexp(n, 0, 0); }
  static std::uint32_t words() { return internal_nb_dbl_block_BigDexp; }
  static std::uint32_t limit() { return 1u << 15; }
  static void store(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_BigDexp(m, e, i); }
  static int divides(const ExpWord* a, const ExpWord* b) { return is_sub_BigDexp(a, b); }
  static int compare(const ExpWord* a, const ExpWord* b) {
    return qov::wz::term_compare_BigDexp(a, b);
  }
  static void lcm(const ExpWord* a, const ExpWord* b, ExpWord* o) { zsup_BigDexp(a, b, o); }
  static void mul(const ExpWord* a, const ExpWord* b, ExpWord* o) { add_BigDexp(a, b, o); }
  static std::uint32_t hash(const ExpWord* m) { return Hash_BigDexp(m, 0); }
};

struct Lexp {
  static void set(std::uint32_t n) { set_nb_var_BigLexp(n, 0, 0); }
  static std::uint32_t words() { return internal_nb_dbl_block_BigLexp; }
  static std::uint32_t limit() { return 1u << 15; }
  static void store(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_BigLexp(m, e, i); }
  static int divides(const ExpWord* a, const ExpWord* b) { return is_sub_BigLexp(a, b); }
  static int compare(const ExpWord* a, const ExpWord* b) {
    return qov::wz::term_compare_BigLexp(a, b);
  }
  static void lcm(const ExpWord* a, const ExpWord* b, ExpWord* o) { zsup_BigLexp(a, b, o); }
  static void mul(const ExpWord* a, const ExpWord* b, ExpWord* o) { add_BigLexp(a, b, o); }
  static std::uint32_t hash(const ExpWord* m) { return Hash_BigLexp(m, 0); }
};

// Unlike the other two adapters, set passes n / 2 as the second argument, for example 4 when n is
// 8, and limit is 128 rather than 32768, which makes the exponents drawn in pool much smaller.
struct Drl {
  static void set(std::uint32_t n) { set_nb_var_DRLDRL(n, n / 2, 0); }
  static std::uint32_t words() { return internal_nb_dbl_block_DRLDRL; }
  static std::uint32_t limit() { return 1u << 7; }
  static void store(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_DRLDRL(m, e, i); }
  static int divides(const ExpWord* a, const ExpWord* b) { return is_sub_DRLDRL(a, b); }
  static int compare(const ExpWord* a, const ExpWord* b) {
    return qov::wz::term_compare_DRLDRL(a, b);
  }
  static void lcm(const ExpWord* a, const ExpWord* b, ExpWord* o) { zsup_DRLDRL(a, b, o); }
  static void mul(const ExpWord* a, const ExpWord* b, ExpWord* o) { add_DRLDRL(a, b, o); }
  static std::uint32_t hash(const ExpWord* m) { return Hash_DRLDRL(m, 0); }
};

// kPool monomials of n variables, small exponents (a block degree stays well under the limit).
template <class T> std::vector<ExpWord> pool(std::uint32_t n) {
  T::set(n);
  const std::uint32_t w = T::words();
  // One flat array holds the whole pool: monomial k starts at word k * w, and its words are zero
  // before the first store.
  std::vector<ExpWord> words(kPool * w);
  // The fixed seed gives every kernel of a type the same monomials for a given n, so their timings
  // are comparable and repeatable.
  std::mt19937_64 rng(2026);
  // Exponents run from 0 to cap - 1, so a total degree stays below a quarter of the limit and that
  // of a product of two monomials below half. For Drl with n = 6, cap is 128 / 24 = 5, exponents
  // reach 4 and the degree at most 24. The floor of 1 keeps the modulus from being zero when 4 * n
  // exceeds the limit.
  const std::uint32_t cap = std::max<std::uint32_t>(1, T::limit() / (4 * n));
  for (std::size_t k = 0; k < kPool; ++k)
    for (std::uint32_t i = 0; i < n; ++i)
      T::store(&words[k * w], static_cast<std::uint32_t>(rng() % cap), i);
  return words;
}

// The kernels, each as Op::run(T, a, b, out) over consecutive pairs of the pool.
struct Divides {
  template <class T> static auto run(const ExpWord* a, const ExpWord* b, ExpWord*) {
    return T::divides(a, b);
  }
};
struct Compare {
  template <class T> static auto run(const ExpWord* a, const ExpWord* b, ExpWord*) {
    return T::compare(a, b);
  }
};
struct Lcm {
  template <class T> static auto run(const ExpWord* a, const ExpWord* b, ExpWord* out) {
    T::lcm(a, b, out);
    // Returning the pointer gives DoNotOptimize a value to hold on to, which the void call alone
    // would not.
    return out;
  }
};
struct Product {
  template <class T> static auto run(const ExpWord* a, const ExpWord* b, ExpWord* out) {
    T::mul(a, b, out);
    return out;
  }
};
struct Hash {
  template <class T> static auto run(const ExpWord* a, const ExpWord*, ExpWord*) {
    return T::hash(a);
  }
};

template <class T, class Op> void BM_kernel(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  // Building the pool also sets the variable count of T, so it has to precede the T::words() call
  // below; it stays outside the timed loop.
  const std::vector<ExpWord> p = pool<T>(n);
  const std::uint32_t w = T::words();
  // A single output monomial, overwritten on every iteration by Lcm and Product and left untouched
  // by the other kernels.
  std::vector<ExpWord> out(w);
  std::size_t k = 0;
  for (auto _ : state) {
    // The second operand is the next monomial; at k = 1023 the index (1023 + 1) % 1024 wraps to 0,
    // so the read stays inside the pool.
    benchmark::DoNotOptimize(Op::template run<T>(&p[k * w], &p[((k + 1) % kPool) * w], out.data()));
    k = (k + 1) % kPool;
  }
}

// The final semicolon is left to the place of use.
#define QOV_EXPONENT_BENCH(Op)                                                                     \
  BENCHMARK_TEMPLATE(BM_kernel, Dexp, Op)->Arg(3)->Arg(8)->Arg(20);                                \
  BENCHMARK_TEMPLATE(BM_kernel, Lexp, Op)->Arg(4)->Arg(8)->Arg(20);                                \
  BENCHMARK_TEMPLATE(BM_kernel, Drl, Op)->Arg(6)->Arg(8)->Arg(20)

QOV_EXPONENT_BENCH(Divides);
QOV_EXPONENT_BENCH(Compare);
QOV_EXPONENT_BENCH(Lcm);
QOV_EXPONENT_BENCH(Product);
QOV_EXPONENT_BENCH(Hash);

} // namespace
