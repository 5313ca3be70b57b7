// The sparse FGLM run modulo one prime: the Krylov sequence of a seeded random vector, the
// minimal polynomial and the coordinates by Hankel solves, the trace check, the printed form;
// and the Wiedemann variant behind w_minpoly2. Arrays sized by the normal set live on the heap.
#include "algorithms/sparse_fglm.h"
#include "runtime/engine_streams.h"
#include "runtime/library_call.h"
#include "runtime/log.h"

#include <algorithm>
#include <cstdlib>
#include <sys/resource.h>
#include <utility>

namespace qov::fglm {

// Multiplies a random vector by a matrix M again and again modulo one prime, keeps a few scalars
// of the iterates, and recovers from them the linear recurrence they satisfy, which gives the
// minimal polynomial. The full run then solves the same Hankel system once more per coordinate to
// express it as a polynomial in the last variable. The matrix, the prime and the failure flag
// travel through g_unit, so start_call must come before either run and two runs cannot overlap. A
// missing inverse clears modulo_ok, which the runs test after the solving kernels and before they
// use the result.
constinit Unit g_unit{};

namespace {

// A vector of d residues starting on a 16-byte boundary, with the spare place realign_ptr
// leaves.
class AlignedVector {
public:
  // realign_ptr moves the pointer forward by 1 to 16 bytes, at most four residues, so d + 5 places
  // leave at least d + 1 usable ones.
  explicit AlignedVector(int d) : store_(static_cast<std::size_t>(d) + 5) {
    data_ = realign_ptr(store_.data());
  }
  [[nodiscard]] Residue* data() const { return data_; }

private:
  std::vector<Residue> store_;
  // Points inside store_, which therefore must not be resized after construction.
  Residue* data_;
};

void to_stderr(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// Negates z[0 ... dz], pads it with zeros to d places and reverses it; answers the degree.
int negate_pad_reverse(Residue* z, int dz, int d) {
  const Zp zp = g_unit.zp;
  for (int i = 0; i < d; ++i)
    z[i] = i <= dz ? zp.neg(z[i]) : 0;
  return reverse(z, d - 1);
}

} // namespace

double delay() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void init_wiedemann() {
  Unit& u = g_unit;
  u.modulo_ok = 1;
  u.modulo = u.Table_Primes;
  // Reads the prime through the pointer set just above, so Table_Primes must be valid before this
  // function is called.
  u.zp.set(*u.modulo);
  initstate(1, u.state1, sizeof u.state1);
  setstate(u.state1);
}

// random() stays below 2^31, so for a larger p the remainder changes nothing and the upper
// residues are not drawn.
void choose_random(Residue* v, int d) {
  const long p = g_unit.zp.p;
  for (int i = 0; i < d; ++i)
    v[i] = static_cast<Residue>(random() % p);
}

// k counts coefficients and is not the degree. For c = (3, 0, 1) and k = 3 a variable named t
// gives "1 *t^2+0 *t^1+3 ", highest first, while without a name the order is lowest first; zero
// terms are printed too.
void display_poly(const Residue* c, int k) {
  if (c == nullptr) {
    std::fputs(")", stdout);
    return;
  }
  const char* name = g_unit.w_lvars;
  if (name != nullptr) {
    for (int i = k - 1; i >= 0; --i) {
      if (i != k - 1)
        std::fputs("+", stdout);
      std::printf("%u ", c[i]);
      if (i > 0)
        std::printf("*%s^%d", name, i);
    }
  } else if (k > 0) {
    std::printf("%u ", c[0]);
    for (int i = 1; i < k; ++i)
      std::printf("+%u *x^%d", c[i], i);
  }
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

void fglm_sparse(int d, int verbose, int n, const int* positions, unsigned* out, int* degrees,
                 char** names, int sqfr, int minpoly_only, int bound) {
  Unit& u = g_unit;
  const Zp zp = u.zp;
  const double start = delay();
  // A recurrence of order b is fixed by 2b terms, so a bound of 10 with d = 100 cuts the sequence
  // from 200 terms to 20. The full run ignores the bound because its Hankel system has size d.
  const int b = minpoly_only != 0 && bound > 0 && bound < d ? bound : d;
  const int len = 2 * b;

  // Dividing by d twice in floating point avoids the product d * d, which overflows an int from d
  // = 46341 on.
  const double sparsity = 100.0 * static_cast<double>(sparsity_align(d)) / d / d;
  if (Qov_stderr != nullptr) {
    std::fprintf(Qov_stderr, "Sparsity: %.2f%%\n", sparsity);
    std::fflush(Qov_stderr);
  } else {
    Stderr("Sparsity: %.2f%%\n", sparsity);
  }
  Residue trace = 0;
  // Taken before any result is stored, since run passes the array of the dense rows as the output
  // too.
  compute_trace2(&trace, d);
  const Residue minus_trace = zp.neg(trace);

  AlignedVector v_store(d), w_store(d);
  Residue* v = v_store.data();
  Residue* w = w_store.data();
  const auto place = static_cast<std::size_t>(d) + 2;
  // The Hankel cofactors, the right-hand side, the solution, the minimal polynomial.
  std::vector<Residue> cof(place), y(place), rhs(place), sol(place), minpol(place);
  std::vector<Residue> s(static_cast<std::size_t>(len) + 1);
  if (verbose != 0)
    std::fprintf(stderr, "Nb vars=%d\n", n);

  choose_random(v, d);
  // The coordinates' sequences, one block of d + 1 per standard variable.
  const int coordinates = minpoly_only != 0 ? 0 : n - 1;
  // A null entry marks a variable with a negative position, which gets no sequence, no solve and
  // no output slot.
  std::vector<Residue*> seqs(static_cast<std::size_t>(std::max(coordinates, 0)), nullptr);
  std::vector<Residue> seq_store;
  if (coordinates > 0) {
    seq_store.resize(static_cast<std::size_t>(coordinates) * (d + 1));
    for (int k = 0; k < coordinates; ++k)
      if (positions[k] >= 0)
        seqs[k] = seq_store.data() + static_cast<std::ptrdiff_t>(k) * (d + 1);
  }
  const int main_position = positions[n - 1];
  // Term 0 belongs to the starting vector, so it is read before the first product; the loop then
  // reads term i after i products.
  s[0] = v[main_position];
  if (coordinates > 0)
    sparse_dots(seqs.data(), 0, v, positions, n);
  for (int i = 1; i < len; ++i) {
    if (verbose != 0 && i % 256 == 0) {
      std::fprintf(stderr, "[%d]", i / 2);
      std::fflush(stderr);
    }
    apply2(w, v, d);
    // Exchanges the pointers and not the data, so v is the newest iterate and w is free to be
    // overwritten.
    std::swap(v, w);
    s[i] = v[main_position];
    // The blocks hold d + 1 residues while i runs to 2d - 1, so this limit keeps the writes inside
    // them.
    if (coordinates > 0 && i <= d)
      sparse_dots(seqs.data(), i, v, positions, n);
  }

  int changed = 0;
  if (minpoly_only != 0) {
    int deg = 0;
    algo_AD_part1(s.data(), b, minpol.data(), deg);
    if (u.modulo_ok == 0)
      return;
    if (sqfr != 0)
      deg = sqr_free(minpol.data(), deg, verbose, &changed);
    if (out != nullptr) {
      fill_poly(out, minpol.data(), deg);
      // Records one less than the degree, the same convention as dmu in the full run.
      degrees[n - 1] = deg - 1;
    }
    if (names != nullptr) {
      std::fputs("\n[", stdout);
      display_poly(minpol.data(), deg + 1);
      std::fputs("]\n", stdout);
      std::fflush(stdout);
    }
    return;
  }

  int dp = 0, dy = 0;
  // Factors the d by d Hankel matrix of s_0 ... s_(2d-2) once; the cofactors serve the solves
  // below.
  const int regular = algo_AD(s.data(), d - 1, cof.data(), dp, y.data(), dy);
  // A missing inverse has said so already; the run ends there as for a singular system.
  if (u.modulo_ok == 0)
    return;
  if (regular == 0) {
    to_stderr("Cas pas encore fait ! [msg 2]\n");
    return;
  }
  // The right-hand side is s_d ... s_(2d-1), so the solution y satisfies s_(i+d) = sum y_j
  // s_(i+j). For d = 2 and s = 1, 1, 2, 3 this reads y_0 + y_1 = 2 and y_0 + 2 y_1 = 3, hence y =
  // (1, 1) and x^2 - x - 1.
  fill_poly(rhs.data(), s.data() + d, d - 1);
  int dz = 0;
  SOLVE(sol.data(), dz, cof.data(), dp, y.data(), dy, rhs.data(), d - 1, d - 1);
  if (u.modulo_ok == 0)
    return;
  // x^d - sum y_j x^j: the solution comes reversed.
  std::copy(sol.begin(), sol.end(), minpol.begin());
  (void)negate_pad_reverse(minpol.data(), dz, d);
  // Top index of the stored low coefficients; the leading 1 of degree dmu + 1 is implied.
  int dmu = d - 1;
  if (sqfr != 0) {
    // sqr_free takes the whole polynomial, so the implied leading 1 must be written out first.
    minpol[d] = 1;
    const int e = sqr_free(minpol.data(), d, verbose, &changed);
    if (e >= 0)
      dmu = e - 1;
  }

  // Degrees wait here until the last solve has succeeded, so an early return leaves the caller's
  // degrees untouched.
  std::vector<int> found(static_cast<std::size_t>(n), 0);
  int slot = 0;
  for (int k = 0; k < n - 1; ++k) {
    if (positions[k] < 0)
      continue;
    int c = 0;
    SOLVE(sol.data(), c, cof.data(), dp, y.data(), dy, seqs[k], d - 1, d - 1);
    if (u.modulo_ok == 0)
      return;
    if (c >= 0) {
      // The negated solution g is the one stored, so the relation reads x_k + g = 0, which is why
      // the printed form puts a plus after the name.
      c = negate_pad_reverse(sol.data(), c, d);
      // The solution may have degree up to d - 1, too high once the square-free part is smaller.
      // Here minpol still has its explicit leading 1, as changed can be set only by sqr_free.
      if (changed != 0)
        c = rem_d(sol.data(), c, minpol.data(), dmu + 1);
    }
    found[k] = c;
    if (out != nullptr)
      fill_poly(out + static_cast<std::ptrdiff_t>(slot++) * d, sol.data(), c);
    if (names != nullptr) {
      std::printf(k == 0 ? "[%s+" : ",%s+", names[k]);
      display_poly(sol.data(), c + 1);
    }
  }
  if (out != nullptr) {
    fill_poly(out + static_cast<std::ptrdiff_t>(slot) * d, minpol.data(), dmu);
    for (int k = 0; k < n - 1; ++k)
      if (positions[k] >= 0)
        degrees[k] = found[k];
    degrees[n - 1] = dmu;
  }
  if (names != nullptr) {
    std::printf(",\n%s^%d+", names[n - 1], dmu + 1);
    display_poly(minpol.data(), dmu + 1);
    std::fputs("]\n", stdout);
    std::fflush(stdout);
  }
  // The coefficient of x^(d-1) is minus the sum of the roots: minus the trace when the
  // minimal polynomial is the characteristic one, as a regular Hankel system makes it.
  if (sqfr == 0 && minpol[dmu] != minus_trace) {
    to_stderr("Bug in implement !\n");
    qov::rt::exit_with_message(2, "Bug in implement !\n");
  }
  if (verbose != 0)
    std::fprintf(stderr, "Total time %.2f sec\n", delay() - start);
}

int minpoly_sparse2(int d, int sqfr) {
  Unit& u = g_unit;
  const double start = delay();
  std::fprintf(stderr, "want_sqrt=%d\n", sqfr);
  AlignedVector form_store(d), v_store(d), w_store(d);
  Residue* form = form_store.data();
  Residue* v = v_store.data();
  Residue* w = w_store.data();
  // Both vectors come from one random stream, so swapping these two calls would change the
  // sequence.
  choose_random(form, d);
  choose_random(v, d);
  const int len = 2 * d;
  std::vector<Residue> s(static_cast<std::size_t>(len) + 1);
  std::fprintf(stderr, "span A^%d b = ", len);
  for (int i = 0; i < len; ++i) {
    if (i % 256 == 0)
      std::fprintf(stderr, "[%d]", i);
    // The form stays fixed while v advances, and the product comes after the dot, so s[i] is form
    // . M^i b with b the starting vector.
    dot_product_dense(&s[i], form, v, d);
    apply2(w, v, d);
    std::swap(v, w);
  }
  to_stderr("]:");
  const double second = delay();
  std::vector<Residue> p(static_cast<std::size_t>(len) + 2);
  int deg = 0;
  berlekamp(s.data(), len, p.data(), deg);
  if (u.modulo_ok == 0)
    return -1;
  std::fprintf(stderr, "Trouve un poly de taille %d\n", deg + 1);
  if (sqfr != 0) {
    int changed = 0;
    deg = sqr_free(p.data(), deg, 0, &changed);
  }
  std::fputs("Min polynomial ", stdout);
  display_poly(p.data(), deg + 1);
  std::fprintf(stderr, "Time for 2nd part: %.2f sec\n", delay() - second);
  std::fprintf(stderr, "Total time %.2f sec\n", delay() - start);
  std::fflush(stderr);
  return deg;
}

void start_call(const unsigned* prime, int d, const int* sparse, const int* nosp, unsigned* cfs,
                const char* lvars) {
  Unit& u = g_unit;
  // Must precede init_wiedemann, which dereferences it. The unit keeps the caller's pointers
  // without copying, so the arrays must outlive the run.
  u.Table_Primes = prime;
  init_wiedemann();
  u.w_lvars = lvars;
  u.w_cfs = cfs;
  u.w_nosp = nosp;
  u.w_sparse = sparse;
  u.wid_size_matrix = d;
}

void run(int d, int* sparse, int* nosp, int n, int* positions, unsigned* cfs, int version,
         int* degrees, unsigned* prime, int verbose, int print, char** names, int sqfr,
         int minpoly_only, int bound) {
  start_call(prime, d, sparse, nosp, cfs, names != nullptr ? names[n - 1] : nullptr);
  if (version != 1) {
    std::fprintf(stderr, "incompatible V=%d<>%d\n", 1, version);
    std::fflush(stderr);
    qov::rt::exit_process(3);
  }
  // Results go to the start of cfs, over the dense rows, so nothing may be stored until the
  // products and the trace are finished. With print set nothing is stored, and null names then
  // also suppress the text.
  fglm_sparse(d, verbose, n, positions, print != 0 ? nullptr : cfs, degrees,
              print != 0 ? names : nullptr, sqfr, minpoly_only, bound);
}

int run_minpoly2(unsigned* prime, int d, int* sparse, int* nosp, unsigned* cfs, int sqfr) {
  start_call(prime, d, sparse, nosp, cfs, nullptr);
  std::fprintf(stderr, "Prime = %u\n", *prime);
  return minpoly_sparse2(d, sqfr);
}

} // namespace qov::fglm
