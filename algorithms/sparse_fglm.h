// Sparse FGLM modulo one prime p < 2^32 (w_fglm): from the matrix of multiplication by the last
// variable on a normal set, the minimal polynomial of that variable and, in shape position, every
// other variable as a polynomial in it; plain arrays of 32-bit residues only. One unit state
// (qov::fglm::g_unit), not re-entrant: each call restarts it, the random state included. A version
// other than 1 (status 3) and a failed trace check (status 2) end the process.
#pragma once

#include "arith/modular.h"
#include "arith/prime_field.h"
#include "arith/u128.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" {

/// One prime's change of ordering (plain C name, not exported from the module). Steps: a Krylov
/// sequence of 2d products from a random vector (the unit's own random() state, seeded 1 at every
/// call and left current afterwards), Berlekamp-Massey by the extended Euclidean algorithm (egcd,
/// quo2), the Hankel cofactors (algo_AD) and one structured solve per coordinate (SOLVE,
/// mul_tronquer), optionally the square-free part, and the trace check. Arrays sized by d are
/// taken from the heap for the call. d: the normal set's size; sparse: copy pairs (row, column),
/// -1 ends; nosp: dense rows, 8-byte entries whose low 32 bits are the row, -1 ends; n: number
/// of variables; positions[k]: the position of x_k in the normal set (negative: not a standard
/// monomial), positions[n-1] the position that defines the scalar sequence (0, the monomial 1);
/// cfs: the dense rows, S = 4 floor(d/4) + 4 residues each, 16-byte aligned, then the output
/// slots (d residues each: the coordinates in increasing k, then the minimal polynomial);
/// version must be 1; degrees: the result degree per variable; prime: the modulus; verbose:
/// progress lines (the sparsity line always goes to Qov_stderr, the prime-field engine's error
/// stream set by its init_urgent, runtime/engine_streams.h, or through Stderr while that is null);
/// print: the results as text on standard output instead of storing them; names: one per variable;
/// sqfr: the square-free part of the minimal polynomial; minpoly_only: the minimal polynomial
/// alone, keeping the factor x^k when 0 is a root (degree max(deg t, 1 + deg rho) for the cofactor
/// t and the remainder rho of the Euclidean steps); bound: its degree bound when 0 < bound < d
/// (minimal-polynomial-only mode). A run that gives up (singular Hankel system: "Cas pas encore
/// fait ! [msg 2]", or a missing inverse: "Le facteur 0 -> p a ete trouve !") leaves degrees and
/// every slot as they were: a caller that sets the degrees to -1 first sees the failure. A version
/// mismatch ends the process with status 3 and a failed trace check ("Bug in implement !") with
/// status 2, through qov::rt::exit_process.
void w_fglm(int d, int* sparse, int* nosp, int n, int* positions, unsigned* cfs, int version,
            int* degrees, unsigned* prime, int verbose, int print, char** names, int sqfr,
            int minpoly_only, int bound);

/// Wiedemann minimal polynomial of the same matrix from two random vectors (no caller in the
/// system); prints it; answers its degree, -1 when an inverse was missing.
int w_minpoly2(unsigned* prime, int d, int* sparse, int* nosp, unsigned* cfs, int sqfr);

/// Answers 0 (no caller in the system).
int w_minpoly(void);
}

// The unit's code: fglm_entries.cpp (the C names), sparse_fglm.cpp (the run, the printed form,
// the clock), fglm_matrix.cpp (products by M, trace, sparsity), fglm_poly.cpp (polynomial
// kernels).
namespace qov::fglm {

using Residue = std::uint32_t;
using Accum = qov::u128; ///< the project's 128-bit type: sums of products, reduced once

/// Arithmetic modulo p < 2^32: the division-free remainders of arith/modular.h above 2^31, the
/// plain ones of arith/prime_field.h below.
struct Zp {
  Residue p = 0;
  Residue reciprocal = 0; ///< prime_reciprocal(p) when wide
  bool wide = false;      ///< 2^31 < p

  void set(Residue prime) {
    p = prime;
    wide = prime > (Residue{1} << 31);
    reciprocal = wide ? qov::prime_reciprocal(prime) : 0;
  }
  [[nodiscard, gnu::always_inline]] Residue reduce(Accum a) const {
    return wide ? qov::reduce_accumulator(a, p, reciprocal) : static_cast<Residue>(a % p);
  }
  [[nodiscard, gnu::always_inline]] Residue mul(Residue a, Residue b) const {
    return wide ? qov::mul_mod(a, b, p, reciprocal) : qov::mul_mod(a, b, p);
  }
  [[nodiscard]] Residue neg(Residue a) const { return qov::neg_mod(a, p); }
};

/// Sum of the products term(i), i < len (each below 2^64, len below 2^32): their low and high
/// words summed apart in 64 bits and joined once, a loop that vectorises (pmuludq) where a
/// 128-bit sum does not. With it in the dense rows, the truncated products and the Euclidean
/// steps (one pass per step instead of 128-bit accumulator rows), callgrind counts per run of
/// bench/algorithms: katsura-7's matrix (D = 128, 43 dense rows) 20.9 M -> 18.8 M instructions,
/// its minimal polynomial alone 15.8 M -> 13.0 M, D = 512 with 172 dense rows 950 M -> 688 M.
template <class Term> [[nodiscard, gnu::always_inline]] inline Accum split_sum(int len, Term term) {
  std::uint64_t low = 0, high = 0;
  for (int i = 0; i < len; ++i) {
    const std::uint64_t t = term(i);
    low += t & 0xffffffffu;
    high += t >> 32;
  }
  return (Accum{high} << 32) + low;
}

/// The unit state. The names are those of the unit's description; `modulo_ok` and `kindex` are
/// one flag and one index because the unit works modulo one prime.
struct Unit {
  const unsigned* Table_Primes = nullptr; ///< the prime of the call
  const unsigned* modulo = nullptr;       ///< *modulo = p
  int modulo_ok = 1;                      ///< cleared when an inverse does not exist
  int kindex = 0;
  const int* w_sparse = nullptr;
  const int* w_nosp = nullptr;
  unsigned* w_cfs = nullptr;
  int wid_size_matrix = 0; ///< D
  const char* w_lvars = nullptr;
  alignas(8) char state1[128] = {}; ///< private state of random()
  Zp zp;
  // Work arrays of the Euclidean steps, the Hankel solves and the square-free part: grown on
  // demand, kept between calls, so the kernels themselves never allocate.
  std::vector<Accum> acc_r;
  std::vector<Residue> r0, r1, t0, t1, quot, tmp1, tmp2, deriv, big_a, big_q;
};
extern Unit g_unit;

/// Row length of the dense rows: the smallest multiple of 4 above d.
[[nodiscard]] constexpr int row_length(int d) {
  return d + 4 - d % 4;
}

// ---- the run ----
/// Points the unit at one call's prime and matrix and restarts it (init_wiedemann).
void start_call(const unsigned* prime, int d, const int* sparse, const int* nosp, unsigned* cfs,
                const char* lvars);
/// w_fglm's body: start_call, the version check, fglm_sparse.
void run(int d, int* sparse, int* nosp, int n, int* positions, unsigned* cfs, int version,
         int* degrees, unsigned* prime, int verbose, int print, char** names, int sqfr,
         int minpoly_only, int bound);
/// w_minpoly2's body.
int run_minpoly2(unsigned* prime, int d, int* sparse, int* nosp, unsigned* cfs, int sqfr);
/// Restarts the unit on *Table_Primes: modulus, validity flag, random state seeded with 1
/// (left current after the call).
void init_wiedemann();
/// v[i] := random() mod p, i = 0 ... d - 1.
void choose_random(Residue* v, int d);
/// The run behind w_fglm; out null: print (names set) or neither.
void fglm_sparse(int d, int verbose, int n, const int* positions, unsigned* out, int* degrees,
                 char** names, int sqfr, int minpoly_only, int bound);
/// The Wiedemann run behind w_minpoly2.
int minpoly_sparse2(int d, int sqfr);
/// Prints c_{k-1} ... c_0 on standard output (with w_lvars's name, else "x"); null prints ")".
void display_poly(const Residue* c, int k);
/// User plus system CPU time of the process in seconds.
[[nodiscard]] double delay();

// ---- the matrix (fglm_matrix.cpp) ----
/// y := M x.
void apply2(Residue* y, const Residue* x, int d);
/// As apply2 with single-integer copy entries e (y_e := x_{e+1}), -1 ends.
void apply(Residue* y, const Residue* x, int d, const int* shifts);
/// y_j := row r . x for the r-th dense row j (rows of S residues, 16-byte aligned).
void dense_matrix_I32_align(Residue* y, const Residue* x, int d, const int* nosp,
                            const unsigned* cfs);
/// The same over rows of d residues, packed.
void dense_matrix_I32(Residue* y, const Residue* x, int d, const int* nosp, const unsigned* cfs);
/// The same over the unit's rows through dot_product.
void dense_matrix(Residue* y, const Residue* x, int d);
/// out := sum a_i b_i mod p.
void dot_product_dense(Residue* out, const Residue* a, const Residue* b, int len);
/// The same, skipping zero factors of a.
void dot_product(Residue* out, const Residue* a, const Residue* b, int len);
void sparse_dot(Residue* out, const Residue* v, int pos);
/// seqs[k][i] := v[positions[k]] for k < n - 1 with positions[k] >= 0.
void sparse_dots(Residue* const* seqs, int i, const Residue* v, const int* positions, int n);
/// The trace of M (the diagonal of the dense rows).
void compute_trace2(Residue* out, int d);
[[nodiscard]] Residue dense_trace_I32_align(int d, const int* nosp, const unsigned* cfs);
/// Non-zero coefficients of the dense rows.
[[nodiscard]] long sparsity_align(int d);
[[nodiscard]] long sparsity_align2(int d, const int* nosp, const unsigned* cfs);
/// q - (q mod 16) + 16: inside a buffer of 4 (d + 5) bytes, d + 1 residues remain.
[[nodiscard]] Residue* realign_ptr(Residue* q);

// ---- polynomials (fglm_poly.cpp): arrays indexed by degree, degree -1 for zero ----
[[nodiscard]] int pol_degree(const Residue* v, int m);
/// v[i] <-> v[m - i] in place; answers pol_degree(v, m).
int reverse(Residue* v, int m);
void fill_poly(Residue* dst, const Residue* src, int d);
void recopier(Residue* dst, const Residue* src, int d);
void scal_pol_d(Residue* v, int d, Residue c);
/// Multiplies by x in place (v needs d + 2 places); answers d + 1.
int shift_X(Residue* v, int d);
/// The inverse of a modulo p; 0 with the factor message and modulo_ok cleared when none exists.
[[nodiscard]] Residue INV_2args(Residue a, Residue p);
/// One Euclidean step: (r0, r1) := (r1, r0 mod r1), (t0, t1) := (t1, t0 - q t1). The buffers
/// rotate; each needs room for the degree of the first remainder.
void quo2(Residue*& r0, int& d0, Residue*& r1, int& d1, Residue*& t0, int& e0, Residue*& t1,
          int& e1);
/// Steps from (a, b) while the remainder's degree exceeds stop; a := that remainder, b := its
/// cofactor t (t b_in = a mod a_in). b needs da + 1 places.
void egcd(Residue* a, int& da, Residue* b, int& db, int stop);
/// Steps until the remainder vanishes; a := the gcd, b := a_in / gcd up to a constant.
void gcd(Residue* a, int& da, Residue* b, int& db);
/// Minimal polynomial (monic, lowest first, deg) of the 2 bound terms of s; p needs bound + 2
/// places.
void algo_AD_part1(const Residue* s, int bound, Residue* p, int& deg);
/// The normalised cofactors of the Hankel system of size a + 1 on s_0 ... s_2a; 0 when it is
/// singular. p and y need a + 2 places.
int algo_AD(const Residue* s, int a, Residue* p, int& dp, Residue* y, int& dy);
/// out := a b mod x^n; out distinct from a and b.
void mul_tronquer(Residue* out, int& d, const Residue* a, int da, const Residue* b, int db, int n);
/// Solves H y = b (H[i][j] = s_{i+j}, size m + 1) from algo_AD's cofactors; out := y reversed.
/// b is left reversed.
void SOLVE(Residue* out, int& d, Residue* p, int dp, Residue* y, int dy, Residue* b, int db, int m);
/// f := its square-free part (not monic); answers its degree.
int new_sqr_free(Residue* f, int d);
/// The monic square-free part; *changed := 1 when the degree fell.
int sqr_free(Residue* f, int d, int verbose, int* changed);
/// f := f mod q, q monic of degree e; answers the remainder's degree.
int rem_d(Residue* f, int d, const Residue* q, int e);
int rem(Residue* f, int d, const Residue* q, int e);
/// Classical Berlekamp-Massey on n terms: p := the monic minimal polynomial, lowest first;
/// p needs n + 2 places.
void berlekamp(const Residue* s, int n, Residue* p, int& deg);
/// dst := dst + c x^shift src (dst has room for the sum); answers the degree.
int comb_lin(Residue* dst, int ddst, const Residue* src, int dsrc, Residue c, int shift);
/// dst := a dst + c x^shift src.
int combi_lin(Residue* dst, int ddst, Residue a, const Residue* src, int dsrc, Residue c,
              int shift);

} // namespace qov::fglm
