// The engine's public interface, both builds from one source.  Every operation that sets up,
// builds or computes calls its recording point first while the build's recording switch is on.
// Outside input is checked here: term indices, variable counts, exponent bounds, sizes.
#include "engine/core/interface.h"
#include "engine/core/engine_state.h"

#include "engine/base/glue.h"
#include "engine/core/crit.h"
#include "engine/core/dom.h"
#include "engine/core/hash_table.h"
#include "engine/core/log.h"
#include "engine/core/pending_hooks.h"
#include "engine/core/pools.h"
#include "engine/core/record_hooks.h"
#include "engine/core/shell_sort.h"
#include "engine/core/zones.h"
#include "runtime/engine_streams.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>

namespace qov {
namespace {

// The switch is read at every call, so init_urgent must store it before its own first test.
template <EngineBuild B> [[nodiscard]] bool recording() {
  return g_interface<B>.libmode_record != 0;
}

// The index is unsigned, so one comparison with the term count covers the whole range; a
// polynomial of 0 terms refuses every index.
template <EngineBuild B, class P> void check_term(const P* f, std::uint32_t i) {
  if (!f)
    fatal<B>("Qov interface error: no polynomial given\n");
  if (i >= f->nb)
    fatal<B>("Qov interface error: term %u of a polynomial of %u terms\n", i, f->nb);
}

template <EngineBuild B> [[nodiscard]] std::uint32_t nb_variables() {
  return expos_layout<B>.nb_of_affine_variables;
}

/// Residue arrays of a Dpol of build B and their count.
template <EngineBuild B> [[nodiscard]] std::uint32_t prime_count() {
  // A vectorize of 0 or less counts as one prime, so there is at least one residue array. The
  // prime-field build has exactly one.
  return B::kInteger ? static_cast<std::uint32_t>(std::max(dom_state<B>.vectorize, 1)) : 1;
}

template <EngineBuild B> [[nodiscard]] std::uint32_t first_prime() {
  const std::uint32_t* primes = dom_memory<B>.Primes;
  if (!primes)
    fatal<B>("Qov interface error: no prime set (reset_coeffs not called)\n");
  return primes[0];
}

/// Writes nvars exponents of the headed record rec; slots past the variables read as 0.
template <EngineBuild B>
void copy_exponents(const Expos<B>* rec, std::uint32_t nvars, std::int32_t* out) {
  const std::uint32_t n = nb_variables<B>();
  // The homogenising exponent sits in slot n, just past the variables. The test k < n hides it, so
  // callers see the affine monomial: with n = 2 and nvars = 4, slots 2 and 3 read 0.
  for (std::uint32_t k = 0; k < nvars; ++k)
    out[k] = k < n ? static_cast<std::int32_t>(extraire_Expos<B>(rec->words(), k)) : 0;
}

// ---- term sorts: coefficient handling per record kind ----

/// Residue arrays of a Dpol.
template <EngineBuild B> struct ResidueTerms {
  // The three operations on terms have to treat all residue arrays alike, since index i in each of
  // them belongs to the same monomial.
  Dpol<B>* f;
  std::uint32_t nprimes;
  void swap(std::uint32_t i, std::uint32_t j) {
    for (std::uint32_t k = 0; k < nprimes; ++k)
      std::swap(f->coefs()[k][i], f->coefs()[k][j]);
  }
  void move(std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t k = 0; k < nprimes; ++k)
      f->coefs()[k][to] = f->coefs()[k][from];
  }
  void add(std::uint32_t to, std::uint32_t from) {
    const std::uint32_t* primes = dom_memory<B>.Primes;
    for (std::uint32_t k = 0; k < nprimes; ++k) {
      // The sum is formed in 64 bits so that it cannot wrap before the reduction. For p = 7, 5 + 4
      // = 9 gives 2.
      const std::uint64_t s = std::uint64_t{f->coefs()[k][to]} + f->coefs()[k][from];
      f->coefs()[k][to] = static_cast<typename B::Dom>(s % primes[k]);
    }
  }
  // A term vanishes only when its residue is 0 for all primes. One that is 0 modulo a single prime
  // may still be a nonzero integer and has to stay.
  [[nodiscard]] bool is_zero(std::uint32_t i) const {
    for (std::uint32_t k = 0; k < nprimes; ++k)
      if (f->coefs()[k][i] != 0)
        return false;
    return true;
  }
  void set_count(std::uint32_t m) {
    // An empty polynomial gets null residue arrays, so nothing may read coefs()[k] without looking
    // at the term count first.
    f->nb = m;
    if (m == 0)
      for (std::uint32_t k = 0; k < nprimes; ++k)
        f->coefs()[k] = nullptr;
  }
};

/// Big-integer coefficients of a Dpol_INT (sums are made in the zone the caller made current).
struct IntTerms {
  DpolInt* f;
  // Swapping and moving exchange the 16-byte records and leave the limbs in place. After a move
  // two slots share limbs, which is harmless here because the slots from the new count on are no
  // longer terms.
  void swap(std::uint32_t i, std::uint32_t j) { std::swap(f->coefs()[i], f->coefs()[j]); }
  void move(std::uint32_t to, std::uint32_t from) { f->coefs()[to] = f->coefs()[from]; }
  void add(std::uint32_t to, std::uint32_t from) {
    // The sum gets a new INT instead of being added in place, so the limbs of both operands stay
    // intact for any other record that shares them.
    INT sum;
    mpz_init(&sum);
    mpz_add(&sum, &f->coefs()[to], &f->coefs()[from]);
    f->coefs()[to] = sum;
  }
  [[nodiscard]] bool is_zero(std::uint32_t i) const { return f->coefs()[i]._mp_size == 0; }
  void set_count(std::uint32_t m) { f->nb = m; }
};

template <EngineBuild B> auto coefficient_terms(Dpol<B>* f) {
  return ResidueTerms<B>{f, prime_count<B>()};
}
inline IntTerms coefficient_terms(DpolInt* f) {
  return IntTerms{f};
}

// Turns a polynomial under construction into a sorted input in five steps: unwrap the exponent
// words, sort, merge, homogenise, set the hashes. Each step relies on the one before it. An empty
// polynomial passes through with all loops idle.
template <EngineBuild B, class P> void finish_poly_here(P* f, TermSort how) {
  if (!f)
    fatal<B>("Qov interface error: no polynomial given\n");
  // One sort per polynomial: a second would read monomial records as exponent words.
  if (!is_building(f))
    fatal<B>("Qov interface error: the polynomial is sorted already (one sort per polynomial)\n");
  // From here on the polynomial counts as sorted, which is what check_inputs_sorted tests and what
  // makes a second call stop above.
  input_state(f) = 0;
  Expos<B>** terms = f->monomials;
  const std::uint32_t n = f->nb;
  auto coefs = coefficient_terms(f);
  for (std::uint32_t i = 0; i < n; ++i) {
    // creat_poly sets every monomial to null, so a term whose exponents were not given is caught
    // here before its pointer is used.
    if (!terms[i])
      fatal<B>("Qov interface error: term %u of %u has no monomial\n", i, n);
    // Until now the slot held bare exponent words under a record pointer's type. This converts it
    // to the real record, which the words() calls below need.
    terms[i] = expos_of<B>(building_words<B>(terms[i]));
  }
  // Sorting the affine monomials gives the order of their homogenised forms (a smaller affine
  // degree is a larger homogenising exponent), so homogenising after the merge changes nothing
  // in the order, and the degree is that of the terms that remain.
  if (how != TermSort::keep_order)
    shell_sort(
        n,
        [&](std::uint32_t earlier, std::uint32_t later) {
          // True means the pair is out of order: the later term is the larger one. The leading
          // monomial therefore ends up first.
          return comp5_Expos<B>(terms[later]->words(), terms[earlier]->words()) > 0;
        },
        [&](std::uint32_t i, std::uint32_t j) {
          std::swap(terms[i], terms[j]);
          coefs.swap(i, j);
        });
  // Merge runs of equal monomials and drop zero sums: a matrix row cannot hold a column twice.
  std::uint32_t m = 0;
  // Only neighbours are compared, so with keep_order equal monomials that stand apart are not
  // merged. With coefficients 3, -3, 5 on x^2, x^2, y the first run sums to 0 and is dropped, y
  // moves to slot 0 and the count becomes 1. m does not pass i, so a move cannot overwrite a term
  // still to be read. Terms whose coefficient was left at zero disappear here too.
  for (std::uint32_t i = 0; i < n;) {
    std::uint32_t j = i + 1;
    for (; j < n && eq_Expos<B>(terms[j]->words(), terms[i]->words()); ++j)
      coefs.add(i, j);
    if (!coefs.is_zero(i)) {
      terms[m] = terms[i];
      coefs.move(m, i);
      ++m;
    }
    i = j;
  }
  coefs.set_count(m);

  // Taken after the merge, so a cancelled leading term does not raise the degree of the others.
  std::uint32_t top = 0;
  for (std::uint32_t i = 0; i < m; ++i)
    top = std::max(top, TotalDegree<B>(terms[i]->words()));
  constexpr std::uint32_t kMax = ExposTraits<B>::kMaxExponent;
  // Homogenising brings all terms to total degree top, so this one check also keeps the
  // homogenising exponent, at most top, within its range.
  if (top > kMax)
    fatal<B>("Qov interface error: total degree %u of a polynomial above %u\n", top, kMax);
  const Slot h = nb_variables<B>();
  const std::uint32_t words = expos_words<B>();
  for (std::uint32_t i = 0; i < m; ++i) {
    // In x^2 + y + 1 top is 2: x^2 is left alone, y gets a homogenising exponent of 1 and the
    // constant term one of 2.
    const std::uint32_t t = TotalDegree<B>(terms[i]->words());
    if (t == top)
      continue;
    // set_expos_d stores the caller's record itself, so raising its exponent would change a
    // monomial used elsewhere. This mode changes a copy. Terms already of degree top need none, as
    // their exponents stay the same.
    if (how == TermSort::sort_with_copies) {
      ExpoWord* copy = zero_Expos<B>();
      std::memcpy(copy, terms[i]->words(), words * sizeof(ExpoWord));
      terms[i] = expos_of<B>(copy);
    }
    ranger_add_Expos<B>(terms[i]->words(), top - t, h);
  }
  // Comes last because the exponents have only now reached their final values.
  set_hash_records<B>(terms, m);
}

} // namespace

// Guards a computation against inputs that full_sort_poly2 has not seen: their monomial slots
// still hold exponent words and would be misread as records.
template <EngineBuild B, class P> void check_inputs_sorted(P* const* inputs, std::uint32_t n) {
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!inputs[i])
      fatal<B>("Qov interface error: input %u of %u is no polynomial\n", i, n);
    if (is_building(inputs[i]))
      fatal<B>("Qov interface error: input %u of %u was never sorted (full_sort_poly2)\n", i, n);
  }
}

template void check_inputs_sorted<IntBuild, DpolInt>(DpolInt* const*, std::uint32_t);
template void check_inputs_sorted<ModpBuild, Dpol<ModpBuild>>(Dpol<ModpBuild>* const*,
                                                              std::uint32_t);

// ---- set-up ----

template <EngineBuild B>
int init_urgent(std::uint32_t coefficient_bytes, std::uint32_t exponent_bytes, const char* ordering,
                std::uint32_t maxi_base, std::uint32_t record) {
  using T = InterfaceTraits<B>;
  InterfaceState<B>& st = g_interface<B>;
  LogStreams& log = g_log_streams<B>;
  log.error = stderr;
  log.output = stdout;
  if constexpr (!B::kInteger)
    Qov_stderr = log.error; // lent to the Wz system's sparse FGLM
  // Runs before the recording switch and the settings below are stored.
  block_register_restart();
  st.libmode_record = record != 0;
  // The call is recorded before its arguments are checked, so a call that is refused below is
  // still on record.
  if (recording<B>())
    record::init_urgent<B>(coefficient_bytes, exponent_bytes, ordering, maxi_base);
  // The caller states the sizes it was built with. A mismatch would make both sides read the same
  // arrays with different strides, so each one ends the run here instead of giving wrong results
  // later.
  if (coefficient_bytes != T::kCoefficientBits / 8)
    fatal<B>("Coefficients (Dom): Wz compiled for %d bits and Qov for %d bits !\n",
             static_cast<int>(8 * coefficient_bytes), static_cast<int>(T::kCoefficientBits));
  if (maxi_base != kMaxiBase)
    fatal<B>("MAXI_BASE=%d in Qov and %d in WZ\n", static_cast<int>(kMaxiBase),
             static_cast<int>(maxi_base));
  if (exponent_bytes != T::kExponentBits / 8)
    fatal<B>("Exponents: Olvex interface compiled for %d bits and Qov for %d bits in LIBMODE=%d!\n",
             static_cast<int>(8 * exponent_bytes), static_cast<int>(T::kExponentBits), T::kLibMode);
  if (!ordering || std::strcmp(ordering, "DRLDRL") != 0)
    fatal<B>("Qov was compiled for a elimination ordering and Wz for %s\n",
             ordering ? ordering : "(null)");
  hooks::want_quiet<B> = 1;
  st.want_pipe = 1;
  log.want_pipe2 = 1;
  log.output = stdout;
  make_slot_tables<B>();
  Table_de_Recherche* table = dynamic_Table_de_Recherche<B>();
  init_Table<B>(table);
  // The table is published after init_Table has filled it, so users of the global pointer do not
  // meet an unprepared table.
  hash_memory<B>.ptr_Base_Exposants = table;
  static_assert(sizeof(std::int32_t) * 8 == 32 && sizeof(std::int64_t) * 8 == 64,
                "the engine's word types");
  return 0;
}

template <EngineBuild B>
int init(std::uint32_t quiet, std::uint32_t pipe2, std::uint32_t chinese_only, std::FILE* log) {
  InterfaceState<B>& st = g_interface<B>;
  if (recording<B>())
    record::init<B>(quiet, pipe2, chinese_only);
  st.want_secure = 0;
  st.want_small = 1;
  // Either option silences the engine: pipe2 implies quiet here, while quiet alone leaves
  // want_pipe2 at 0.
  hooks::want_quiet<B> = quiet != 0 || pipe2 != 0;
  st.want_pipe = quiet != 0 || pipe2 != 0;
  g_log_streams<B>.want_pipe2 = pipe2 != 0;
  st.want_lift = 1;
  st.want_chinese_only = static_cast<std::int32_t>(chinese_only);
  // The name table is cleared at the first init only, so a later init keeps the names that
  // reset_expos stored.
  if (!interface_memory<B>.names_cleared) {
    std::fill(std::begin(st.Liste_variables), std::end(st.Liste_variables), nullptr);
    interface_memory<B>.names_cleared = true;
  }
  (void)make_sentinel_Crit<B>(); // ends the pair lists
  g_log_streams<B>.output = log;
  return 0;
}

template <EngineBuild B> void reset_expos(std::uint32_t b1, std::uint32_t b2, char* const* names) {
  InterfaceState<B>& st = g_interface<B>;
  if (recording<B>())
    record::reset_expos<B>(b1, b2, names);
  // Added in 64 bits: two large block sizes could wrap to a small 32-bit sum and slip past the
  // limit below.
  const std::uint64_t n = std::uint64_t{b1} + b2;
  // Entry n of the name table holds "?", the homogenising variable.
  if (n >= kNameTableSize)
    fatal<B>("Qov interface error: %llu variables, at most %u\n",
             static_cast<unsigned long long>(n), kNameTableSize - 1);
  if (n > 0 && !names)
    fatal<B>("Qov interface error: no variable names given\n");
  // b1 is the number of variables in the first block, so it is also the index at which the second
  // block begins.
  expos_layout<B>.var_second_block = b1;
  set_Expos<B>(static_cast<std::uint32_t>(n));
  for (std::uint32_t k = 0; k < n; ++k) {
    // The tables store the caller's pointers, not copies of the text, so the strings must stay
    // valid as long as the names are in use. With 3 variables entries 0 to 2 are names and entry 3
    // is "?".
    st.Liste_variables[k] = names[k];
    st.internal_id_vars[k] = names[k];
  }
  st.Liste_variables[n] = "?";
}

template <EngineBuild B> int reset_memory() {
  if (recording<B>())
    record::reset_memory<B>();
  // Numbering of polynomial ids restarts with the memory, as no earlier polynomial may be used
  // after the reset.
  set_new_symb<B>(0);
  return reset_memory_internal<B>(0);
}

template <EngineBuild B> void set_log(std::FILE* stream) {
  g_log_streams<B>.output = stream;
}

// ---- building inputs ----

template <EngineBuild B> InputPoly<B>* creat_poly(std::uint32_t n) {
  if (recording<B>())
    record::creat_poly<B>(n);
  // The size is computed in 64 bits and compared before anything is allocated, so a huge n is
  // refused and not truncated to a small block.
  const std::uint64_t bytes = B::kInteger ? dpol_int_bytes(n) : dpol_bytes<B>(n, 1);
  if (bytes >= kMaxZoneRequest)
    fatal<B>("Qov interface error: polynomial too large (%u terms)\n", n);
  // Inputs are placed in Z3, as are the coefficients and sums added to them later.
  InputPoly<B>* f = in_zone3<B>([&] {
    if constexpr (B::kInteger)
      return new_dpol_int(n);
    else
      return new_dpol<B>(n, 1);
  });
  // Null marks a term whose monomial is still missing; finish_poly_here refuses the polynomial if
  // one is left. Coefficients start at zero instead, so a term without one is dropped in the
  // merge.
  for (std::uint32_t i = 0; i < n; ++i)
    f->monomials[i] = nullptr;
  // new_dpol_int leaves the flag at 0, which would mean sorted, so the building state has to be
  // set explicitly.
  input_state(f) = kBuildingInput;
  if constexpr (B::kInteger) {
    for (std::uint32_t i = 0; i < n; ++i)
      mpz_init(&f->coefs()[i]); // allocates nothing: zero shares GMP's dummy limb
  } else if (n > 0) {
    std::fill_n(f->coefs()[0], n, typename B::Dom{0});
  }
  return f;
}

template <EngineBuild B>
void set_expos2(InputPoly<B>* f, std::uint32_t i, const std::int32_t* exponents,
                std::uint32_t nvars) {
  if (recording<B>())
    record::set_expos2<B>(i, exponents, nvars);
  check_term<B>(f, i);
  const std::uint32_t n = nb_variables<B>();
  if (nvars != n)
    fatal<B>("Qov interface error: %u exponents given for %u variables\n", nvars, n);
  constexpr std::int32_t kMax = static_cast<std::int32_t>(ExposTraits<B>::kMaxExponent);
  // All exponents are checked before a monomial is taken from the heap, so a refused call leaves
  // the term as it was. The total degree is checked later, in finish_poly_here, once the surviving
  // terms are known.
  for (std::uint32_t k = 0; k < nvars; ++k) {
    if (exponents[k] < 0)
      fatal<B>("Qov interface error: negative exponent %d\n", exponents[k]);
    if (exponents[k] > kMax)
      fatal<B>("Qov interface error: power products should be < %d", kMax);
  }
  // ranger_add_Expos adds to what a slot already holds, so the words have to start as the null
  // monomial.
  ExpoWord* words = set_null_Expos<B>(new_heap_Expos<B>()->words());
  for (std::uint32_t k = 0; k < nvars; ++k)
    ranger_add_Expos<B>(words, static_cast<std::uint32_t>(exponents[k]), k);
  f->monomials[i] = as_building_term<B>(words);
}

void set_coeff_raw(DpolInt* f, std::uint32_t i, const std::int32_t* words, std::uint32_t count) {
  using B = IntBuild;
  if (recording<B>())
    record::set_coeff_raw(i, words, count);
  check_term<B>(f, i);
  if (count > 0 && !words)
    fatal<B>("Qov interface error: no coefficient words given\n");
  // count includes the sign word. Multiplying in 64 bits keeps a large count from wrapping below
  // the limit.
  if (std::uint64_t{count} * sizeof(std::int32_t) >= kMaxZoneRequest)
    fatal<B>("Qov interface error: coefficient too large (%u words)\n", count);
  // Both parts are needed: engine mode makes GMP allocate in the current zone, and in_zone3 makes
  // that zone Z3. Without them the limbs would not live next to the polynomial that points to
  // them.
  EngineMode<B> mode;
  f->coefs()[i] = in_zone3<B>([&] { return import_int(words, count); });
}

void set_coeff_gmp(DpolInt* f, std::uint32_t i, mpz_srcptr value) {
  using B = IntBuild;
  const bool rec = recording<B>();
  // The record is written in three pieces: the opening, the decimal text that import_gmp_int
  // prints while copying, and the closing. Nothing else may write to the record file in between.
  if (rec)
    record::set_coeff_gmp_begin(i);
  check_term<B>(f, i);
  if (!value)
    fatal<B>("Qov interface error: no coefficient given\n");
  EngineMode<B> mode;
  auto* file = rec ? static_cast<std::FILE*>(record::record_file<B>()) : nullptr;
  f->coefs()[i] = in_zone3<B>([&] { return import_gmp_int(value, file); });
  if (rec)
    record::set_coeff_gmp_end();
}

void set_coeff_gmp_str(DpolInt* f, std::uint32_t i, const char* decimal) {
  using B = IntBuild;
  check_term<B>(f, i);
  EngineMode<B> mode;
  bool ok = false;
  f->coefs()[i] = in_zone3<B>([&] {
    INT v;
    mpz_init(&v);
    // The result is carried out through ok, so the error is raised after in_zone3 has returned. A
    // null text takes the same path as a malformed one.
    ok = decimal && mpz_set_str(&v, decimal, 10) == 0;
    return v;
  });
  if (!ok)
    fatal<B>("Qov interface error: \"%.64s\" is not a decimal integer\n",
             decimal ? decimal : "(null)");
}

template <EngineBuild B> void set_coeff_I32(Dpol<B>* f, std::uint32_t i, std::int32_t value) {
  if (recording<B>())
    record::set_coeff_I32<B>(i, value);
  check_term<B>(f, i);
  const std::int64_t p = first_prime<B>();
  // The remainder in C++ takes the sign of the value, so p is added and reduced once more. For
  // value -3 and p = 7: -3, then 4, then 4; for 10: 3, then 10, then 3.
  const std::int64_t r = ((std::int64_t{value} % p) + p) % p;
  f->coefs()[0][i] = static_cast<typename B::Dom>(r);
}

template <EngineBuild B>
void set_coeff(Dpol<B>* f, std::uint32_t col, const typename B::Dom* residues) {
  check_term<B>(f, col);
  // Residues are stored as given, without reduction, so the caller supplies prime_count values,
  // the k-th one already in [0, p) for the k-th prime.
  for (std::uint32_t k = 0, n = prime_count<B>(); k < n; ++k)
    f->coefs()[k][col] = residues[k];
}

template <EngineBuild B>
typename B::Dom* get_coeff(Dpol<B>* f, std::uint32_t col, typename B::Dom* out) {
  check_term<B>(f, col);
  // out needs room for one residue per prime.
  for (std::uint32_t k = 0, n = prime_count<B>(); k < n; ++k)
    out[k] = f->coefs()[k][col];
  return out;
}

// The record is shared, not copied. If it is also used elsewhere, finish with
// TermSort::sort_with_copies, or homogenising will change it for the other users too.
template <EngineBuild B> void set_expos_d(Dpol<B>* f, std::uint32_t i, Expos<B>* record) {
  check_term<B>(f, i);
  if (!record)
    fatal<B>("Qov interface error: no monomial given\n");
  // Until the sort, a term holds its exponent words, as set_expos2 leaves it.
  f->monomials[i] = as_building_term<B>(record->words());
}

// Big-integer coefficients need engine mode and Z3 because merging creates new integers. Residue
// sums are written in place, so that branch needs neither.
template <EngineBuild B, class P> void finish_poly(P* f, TermSort how) {
  if constexpr (std::is_same_v<P, DpolInt>) {
    // Coefficient sums are made next to the inputs, in Z3.
    EngineMode<B> mode;
    in_zone3<B>([&] { finish_poly_here<B>(f, how); });
  } else {
    finish_poly_here<B>(f, how);
  }
}

template <EngineBuild B> void full_sort_poly2(InputPoly<B>* f) {
  if (recording<B>())
    record::full_sort_poly2<B>();
  finish_poly<B>(f, TermSort::sort_in_place);
}

// ---- readers ----

template <EngineBuild B, class P> void get_expos(P* f, std::uint32_t i, void* out) {
  // The polynomial must be sorted already: the slots are read as monomial records, which they
  // become in finish_poly_here.
  check_term<B>(f, i);
  using Lane = std::conditional_t<B::kInteger, std::uint16_t, std::uint8_t>;
  const ExpoWord* w = f->monomials[i]->words();
  auto* o = static_cast<Lane*>(out);
  // out must have one lane per variable, 16 bits wide in the integer build and 8 bits in the
  // other. The homogenising exponent is not written.
  for (std::uint32_t k = 0, n = nb_variables<B>(); k < n; ++k)
    o[k] = static_cast<Lane>(extraire_Expos<B>(w, k));
}

template <EngineBuild B>
int export_poly(std::uint32_t nvars, std::uint32_t nterms, std::int32_t* exponents,
                std::int32_t* coefficients, Dpol<B>* f) {
  // nterms has to equal the current count, which may be smaller than the number passed to
  // creat_poly because the sort merges and drops terms.
  if (!f || nterms != f->nb)
    return -1;
  Expos<B>** terms = f->monomials;
  for (std::uint32_t j = 0; j < nterms; ++j) {
    // Exponents form rows of nvars entries, one row per term; the index is computed in 64 bits so
    // that j * nvars cannot wrap.
    copy_exponents<B>(terms[j], nvars, exponents + std::uint64_t{j} * nvars);
    coefficients[j] = static_cast<std::int32_t>(f->coefs()[0][j]);
  }
  return 1;
}

namespace {

/// True when width words from zone_start stay below zone_end.
bool zone_holds(const std::int32_t* zone_start, const std::int32_t* zone_end, std::uint64_t words) {
  if (!zone_start || !zone_end || zone_end <= zone_start)
    return false;
  // The comparison is strict, so an exact fit is refused: a zone of 12 words takes at most 11.
  return words < static_cast<std::uint64_t>(zone_end - zone_start);
}

} // namespace

int export_poly_INT(std::uint32_t nvars, std::uint32_t nterms, std::int32_t* exponents,
                    std::int32_t* zone_start, std::int32_t* zone_end, DpolInt* f,
                    std::uint32_t* width_out) {
  using B = IntBuild;
  if (!f || nterms != f->nb)
    return -1;
  std::uint32_t width = 0;
  // All coefficients share the width of the largest, so the reader can step through the zone in
  // equal strides. With coefficients of 1 and 3 limbs the width is 2 * 3 + 1 = 7, and the smaller
  // one is padded with 4 zero words.
  for (std::uint32_t j = 0; j < nterms; ++j)
    width = std::max(width, int_words(f->coefs()[j]));
  ++width;
  // The space is checked before the first write, so on -2 the exponents, the zone and width_out
  // are all untouched.
  if (!zone_holds(zone_start, zone_end, std::uint64_t{nterms} * width))
    return -2;
  *width_out = width;
  Expos<B>** terms = f->monomials;
  for (std::uint32_t j = 0; j < nterms; ++j) {
    copy_exponents<B>(terms[j], nvars, exponents + std::uint64_t{j} * nvars);
    export_int(zone_start + std::uint64_t{j} * width, f->coefs()[j], width);
  }
  return 1;
}

int export_poly_mon_INT(std::uint32_t index, std::uint32_t nvars, std::uint32_t nterms,
                        std::int32_t* exponents, std::int32_t* zone_start, std::int32_t* zone_end,
                        DpolInt* f, std::uint32_t* width_out) {
  using B = IntBuild;
  if (!f || nterms != f->nb || index >= nterms)
    return -1;
  // The width fits this one coefficient, so it can differ from term to term, unlike in
  // export_poly_INT.
  const std::uint32_t width = int_words(f->coefs()[index]) + 1;
  if (!zone_holds(zone_start, zone_end, width))
    return -2;
  *width_out = width;
  copy_exponents<B>(f->monomials[index], nvars, exponents);
  export_int(zone_start, f->coefs()[index], width);
  return 1;
}

mpz_ptr* export_poly_INT_gmp(std::uint32_t nvars, std::uint32_t nterms, std::int32_t* exponents,
                             DpolInt* f) {
  using B = IntBuild;
  if (!f || nterms != f->nb)
    return nullptr;
  Expos<B>** terms = f->monomials;
  // At least one slot is requested, so an empty polynomial does not lead to a request for zero
  // entries. The array lives in the current zone and goes with it.
  auto* refs = zone_new_array<B, mpz_ptr>(std::max<std::uint64_t>(nterms, 1));
  for (std::uint32_t j = 0; j < nterms; ++j) {
    copy_exponents<B>(terms[j], nvars, exponents + std::uint64_t{j} * nvars);
    // These are pointers into the polynomial itself. A write through one changes the coefficient,
    // and they are valid no longer than f and its limbs.
    refs[j] = &f->coefs()[j];
  }
  return refs;
}

mpz_ptr export_monom_INT(std::uint32_t j, std::uint32_t nvars, std::int32_t* exponents,
                         DpolInt* f) {
  using B = IntBuild;
  if (!f || j >= f->nb)
    return nullptr;
  copy_exponents<B>(f->monomials[j], nvars, exponents);
  return &f->coefs()[j];
}

// ---- computing ----

// ---- small operations ----

template <EngineBuild B> std::uint32_t size_memory_coeff() {
  return 8 * prime_count<B>();
}
template <EngineBuild B> int want_full_lift() {
  return g_interface<B>.want_lift;
}

int recompute(char* buffer, std::uint32_t size) {
  if (!buffer || size == 0)
    return 0;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // strftime answers 0 when the text and its terminator do not fit. In the C locale the text has
  // 19 characters, so size must be at least 20.
  return static_cast<int>(std::strftime(buffer, size, "%a %b %e %H:%M:%S", &local));
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User and system time are added, so time spent waiting is not counted while time in several
  // threads adds up.
  const auto secs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
  };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

int string_to_dom_length(const char* text, std::uint32_t* residues) {
  using B = IntBuild;
  const std::uint32_t n = prime_count<B>();
  const std::uint32_t* primes = dom_memory<B>.Primes;
  if (!primes)
    fatal<B>("Qov interface error: no prime set (reset_coeffs not called)\n");
  // residues must have room for n values, and the answer tells the caller how many were written.
  convert_modulos(text, residues, primes, n);
  return static_cast<int>(n);
}

#define QOV_INTERFACE_INSTANTIATE(B)                                                               \
  template int init_urgent<B>(std::uint32_t, std::uint32_t, const char*, std::uint32_t,            \
                              std::uint32_t);                                                      \
  template int init<B>(std::uint32_t, std::uint32_t, std::uint32_t, std::FILE*);                   \
  template void reset_expos<B>(std::uint32_t, std::uint32_t, char* const*);                        \
  template int reset_memory<B>();                                                                  \
  template void set_log<B>(std::FILE*);                                                            \
  template InputPoly<B>* creat_poly<B>(std::uint32_t);                                             \
  template void set_expos2<B>(InputPoly<B>*, std::uint32_t, const std::int32_t*, std::uint32_t);   \
  template void set_coeff_I32<B>(Dpol<B>*, std::uint32_t, std::int32_t);                           \
  template void set_coeff<B>(Dpol<B>*, std::uint32_t, const B::Dom*);                              \
  template B::Dom* get_coeff<B>(Dpol<B>*, std::uint32_t, B::Dom*);                                 \
  template void set_expos_d<B>(Dpol<B>*, std::uint32_t, Expos<B>*);                                \
  template void finish_poly<B, InputPoly<B>>(InputPoly<B>*, TermSort);                             \
  template void full_sort_poly2<B>(InputPoly<B>*);                                                 \
  template void get_expos<B, InputPoly<B>>(InputPoly<B>*, std::uint32_t, void*);                   \
  template int export_poly<B>(std::uint32_t, std::uint32_t, std::int32_t*, std::int32_t*,          \
                              Dpol<B>*);                                                           \
  template std::uint32_t size_memory_coeff<B>();                                                   \
  template int want_full_lift<B>();
// The template bodies live in this source file, so a function missing from the list fails at link
// time for callers elsewhere.
QOV_INTERFACE_INSTANTIATE(IntBuild)
QOV_INTERFACE_INSTANTIATE(ModpBuild)
#undef QOV_INTERFACE_INSTANTIATE
template void finish_poly<IntBuild, Dpol<IntBuild>>(Dpol<IntBuild>*, TermSort);
// In the integer build InputPoly is DpolInt, so the list above does not cover its residue
// polynomials; finish_poly and get_expos need these separate lines for them.
template void get_expos<IntBuild, Dpol<IntBuild>>(Dpol<IntBuild>*, std::uint32_t, void*);

} // namespace qov
