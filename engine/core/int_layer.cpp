// The integer build's big-integer layer over GMP.  Temporaries live in the current zone while
// engine mode is on and go with the next zone cut; nothing here frees a limb block.
#include "engine/core/int_layer.h"

#include "engine/base/glue.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/zones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace qov {

/// The sliding copies' scratch, in the integer build's engine memory.
inline constexpr SlideScratch& g_slide_scratch = g_engine<IntBuild>.memory.slide_scratch;

namespace {

using B = IntBuild;

INT fresh() {
  INT r;
  mpz_init(&r);
  return r;
}

} // namespace

// When the table grows, the earlier entries are not carried over, so a caller fills it after this
// call. Requests for 5, 65 and 300 pointers starting from an empty table give capacities of 64,
// 128 and 300.
INT** slide_scratch(std::uint32_t n) {
  SlideScratch& s = g_slide_scratch;
  if (n > s.capacity) {
    std::uint32_t cap = std::max<std::uint32_t>(s.capacity * 2, 64);
    cap = std::max(cap, n);
    s.items = static_cast<INT**>(xmalloc_spec<B>(std::uint64_t{cap} * sizeof(INT*), 4));
    s.capacity = cap;
  }
  return s.items;
}

DpolInt* new_dpol_int(std::uint32_t n) {
  // Rounding up to even must match dpol_int_bytes, which sized the block. For n = 3, b is 4 and
  // the block is 32 + 4 * 16 + 4 * 8 = 128 bytes.
  const std::uint64_t b = (std::uint64_t{n} + 1) & ~std::uint64_t{1};
  auto* f = static_cast<DpolInt*>(zone_alloc64<B>(dpol_int_bytes(n)));
  f->id = get_new_symb<B>(1);
  f->new_flag = 0;
  f->row_flag = 0;
  f->input_flag = 0;
  f->nb = n;
  f->lifted = 0;
  // The pointer array starts after b coefficient slots, not n, so an odd n leaves one unused slot
  // in front of it.
  f->monomials = reinterpret_cast<Expos<B>**>(f->coefs() + b);
  return f;
}

// GMP keeps the sign in the limb count, so a change of sign negates _mp_size and leaves the limbs
// alone. Zero stays zero for either sign.
int int_set_sign(INT& x, int s) {
  const int before = int_sign(x);
  if (s == 0)
    mpz_set_ui(&x, 0);
  else if ((s > 0) != (x._mp_size >= 0))
    x._mp_size = -x._mp_size;
  return before;
}

void export_int(std::int32_t* words, const INT& x, std::uint32_t w) {
  if (w == 0)
    return;
  words[0] = x._mp_size < 0 ? -1 : 1;
  const std::uint32_t limbs = int_limbs(x);
  std::uint32_t k = 1;
  // Every limb gives its low half and then its high half. With w = 5 the value 2^32 + 5 becomes 1,
  // 5, 1, 0, 0. The tests on k keep the writes inside w words, so a w below 2L + 1 would drop the
  // high words.
  for (std::uint32_t l = 0; l < limbs && k < w; ++l) {
    const std::uint64_t limb = x._mp_d[l];
    words[k++] = static_cast<std::int32_t>(static_cast<std::uint32_t>(limb));
    if (k < w)
      words[k++] = static_cast<std::int32_t>(static_cast<std::uint32_t>(limb >> 32));
  }
  for (; k < w; ++k)
    words[k] = 0;
}

INT import_int(const std::int32_t* words, std::uint32_t w) {
  INT r = fresh();
  if (w < 2)
    return r;
  // The words come least significant first, in native byte order. The import yields a non-negative
  // value and strips the zero padding, so the sign word is applied afterwards.
  mpz_import(&r, w - 1, -1, sizeof(std::int32_t), 0, 0, words + 1);
  if (words[0] < 0)
    mpz_neg(&r, &r);
  return r;
}

INT import_gmp_int(mpz_srcptr g, std::FILE* f) {
  INT r;
  mpz_init_set(&r, g);
  if (f)
    mpz_out_str(f, 10, g);
  return r;
}

std::uint32_t int_to_dom(const INT& x, std::uint32_t p) {
  // Floor division gives a non-negative remainder for negative x too: -7 modulo 5 is 3.
  return static_cast<std::uint32_t>(mpz_fdiv_ui(&x, p));
}

void convert_modulos(const char* text, std::uint32_t* out, const std::uint32_t* primes,
                     std::uint32_t n) {
  EngineMode<B> mode;
  // The mark is taken after engine mode is on and before v exists, so restoring it gives back the
  // limbs that parsing the text takes from the zone.
  Mark mark;
  save_gc_state<B>(mark);
  INT v = fresh();
  const bool ok = text && mpz_set_str(&v, text, 10) == 0;
  if (ok) {
    const bool negative = v._mp_size < 0;
    for (std::uint32_t k = 0; k < n; ++k) {
      // mpz_tdiv_ui answers the absolute value of the remainder, so a negative v needs p - r. For
      // -7 and p = 5, r is 2 and the residue 3; r = 0 must stay 0, since p - 0 would fall outside
      // [0, p).
      const auto r = static_cast<std::uint32_t>(mpz_tdiv_ui(&v, primes[k]));
      out[k] = negative && r != 0 ? primes[k] - r : r;
    }
  }
  // Nothing reads v after this point. The state is restored on bad text as well, before the fatal
  // error, and out is then left unwritten.
  restore_gc_state<B>(mark);
  if (!ok)
    fatal<B>("Qov interface error: \"%.64s\" is not a decimal integer\n", text ? text : "(null)");
}

void see_int(const INT& x) {
  // The two extra bytes hold a minus sign and the terminator. mpz_sizeinbase may answer one digit
  // too many in base 10, so the text is passed on by its terminator and not by the buffer's
  // length.
  std::string buffer(mpz_sizeinbase(&x, 10) + 2, '\0');
  mpz_get_str(buffer.data(), 10, &x);
  Qov_int_Output_string(buffer.c_str());
}

double estime_log_int(const INT& x) {
  constexpr double kLog2To32 = 22.18071;
  const std::uint32_t limbs = int_limbs(x);
  // Zero has no limbs, so there is no top limb to read and no logarithm to take.
  if (limbs == 0)
    return 0;
  const auto t = static_cast<double>(x._mp_d[limbs - 1]);
  if (limbs == 1)
    return std::log(t) / kLog2To32;
  const double delta = limbs >= 3 ? 1 : 0;
  const auto u = static_cast<double>(x._mp_d[limbs - 2]);
  return (std::log(t) + std::log1p((u + delta) * 0x1p-32 / t)) / kLog2To32 + (limbs - 1);
}

// The copy is complete before the record is replaced, and the old limbs are not released, so other
// records that share them keep their value.
void in_place_copy_int(INT* x) {
  INT copy;
  mpz_init_set(&copy, x);
  *x = copy;
}

// A shell sort with gaps n/2, n/4, ... 1, done in place without further memory. Only the pointers
// in list move; the INT records stay where they are.
void sort_adresses(INT** list, std::uint32_t n) {
  for (std::uint32_t gap = n / 2; gap > 0; gap /= 2)
    for (std::uint32_t i = gap; i < n; ++i)
      for (std::uint32_t j = i; j >= gap && list[j - gap]->_mp_d > list[j]->_mp_d; j -= gap)
        std::swap(list[j - gap], list[j]);
}

// The order matters because sources and copies share the same zone. Copying the lowest source
// first fills space that is already done with, while a higher value copied first could land on the
// limbs of a lower one still waiting. The list comes back permuted, but every value is updated
// through its pointer.
void glisser_ints(INT** list, std::uint32_t n) {
  sort_adresses(list, n);
  for (std::uint32_t k = 0; k < n; ++k)
    in_place_copy_int(list[k]);
}

// The array keeps its own order, since the sort permutes the scratch pointers. The scratch is
// shared, so this must not run while another user still needs its contents.
void glisser_int_array(INT* array, std::uint32_t n) {
  INT** list = slide_scratch(n);
  for (std::uint32_t k = 0; k < n; ++k)
    list[k] = array + k;
  glisser_ints(list, n);
}

} // namespace qov

using qov::INT;

namespace {

INT fresh_int() {
  INT r;
  mpz_init(&r);
  return r;
}

template <class Op> INT binary(const INT& x, const INT& y, Op op) {
  INT r = fresh_int();
  op(&r, &x, &y);
  return r;
}

} // namespace

extern "C" {
int Qov_int_GetSign_Int(INT x) {
  return qov::int_sign(x);
}
int Qov_int_is_zero_INT(INT x) {
  return x._mp_size == 0;
}
std::uint32_t Qov_int_GetLSize_Int(INT x) {
  return qov::int_limbs(x);
}
std::uint32_t Qov_int_Relative_GetLSize_Int(INT x) {
  return qov::int_words(x);
}
int size_cond(INT x, std::uint32_t b) {
  return qov::int_words(x) < b;
}
int Qov_int_is_one_INT(INT x) {
  return mpz_cmp_ui(&x, 1) == 0;
}
int Qov_int_is_neg_one_INT(INT x) {
  return mpz_cmp_si(&x, -1) == 0;
}
// mpz_cmp promises no more than the sign of its answer, so it is reduced to -1, 0 or 1.
int Qov_int_compare_INT(INT x, INT y) {
  const int c = mpz_cmp(&x, &y);
  return (c > 0) - (c < 0);
}
int Qov_int_ucompare_INT(INT x, INT y) {
  const int c = mpz_cmpabs(&x, &y);
  return (c > 0) - (c < 0);
}
INT Qov_int_cINT_Dom(std::uint32_t u) {
  INT r = fresh_int();
  mpz_set_ui(&r, u);
  return r;
}
INT Qov_int_cINT_I32(std::int32_t i) {
  INT r = fresh_int();
  mpz_set_si(&r, i);
  return r;
}
INT Qov_int_copy_INT(INT x) {
  INT r;
  mpz_init_set(&r, &x);
  return r;
}
INT Qov_int_add_INT(INT x, INT y) {
  return binary(x, y, mpz_add);
}
INT Qov_int_sub_INT(INT x, INT y) {
  return binary(x, y, mpz_sub);
}
INT Qov_int_mult_INT(INT x, INT y) {
  return binary(x, y, mpz_mul);
}
// mpz_divexact is correct only when y divides x without remainder; use quot or divide otherwise.
INT Qov_int_exquo_INT(INT x, INT y) {
  return binary(x, y, mpz_divexact);
}
// The result is non-negative whatever the signs, unlike the remainder of divide: -7 mod 2 is 1.
INT Qov_int_mod_INT(INT x, INT y) {
  return binary(x, y, mpz_mod);
}
INT Qov_int_quot_INT(INT x, INT y) {
  return binary(x, y, mpz_tdiv_q);
}
// Division truncates toward zero, and the remainder takes the sign of x: -7 by 2 gives q = -3 and
// r = -1. Whatever r held before is overwritten without being released.
INT Qov_int_divide_INT(INT x, INT y, INT* r) {
  INT q = fresh_int();
  mpz_init(r);
  mpz_tdiv_qr(&q, r, &x, &y);
  return q;
}
INT Qov_int_sqrt_INT(INT x) {
  INT r = fresh_int();
  mpz_sqrt(&r, &x);
  return r;
}
INT Qov_int_gcd_INT(INT x, INT y) {
  return binary(x, y, mpz_gcd);
}
// x is a by-value record, so the new length, sign and possibly moved limbs are in the returned
// record. The caller must store it and drop the old one, whose limbs may have been overwritten.
// The same holds for the other _d and _dd operations.
INT Qov_int_add_INT_d(INT x, INT y) {
  mpz_add(&x, &x, &y);
  return x;
}
INT Qov_int_add_INT_dd(INT x, INT y) {
  mpz_add(&x, &x, &y);
  return x;
}
INT Qov_int_mult_INT_d(INT x, INT y) {
  mpz_mul(&x, &x, &y);
  return x;
}
INT Qov_int_mod_INT_d(INT x, INT y) {
  mpz_mod(&x, &x, &y);
  return x;
}
int Qov_int_SetSign_Int(INT* x, int s) {
  return qov::int_set_sign(*x, s);
}
std::uint32_t Qov_int_INT_to_Dom(INT x, std::uint32_t p) {
  return qov::int_to_dom(x, p);
}
void Qov_int_convert_modulos(const char* text, std::uint32_t* out, const std::uint32_t* primes,
                             std::uint32_t n) {
  qov::convert_modulos(text, out, primes, n);
}
void Qov_int_export_INT(std::int32_t* words, INT x, std::uint32_t w) {
  qov::export_int(words, x, w);
}
INT Qov_int_import_INT(const std::int32_t* words, std::uint32_t w) {
  return qov::import_int(words, w);
}
INT Qov_int_import_gmp_INT(mpz_srcptr g, std::FILE* f) {
  return qov::import_gmp_int(g, f);
}
void Qov_int_see_INT(INT x) {
  qov::see_int(x);
}
// The stream stays set after the call, so later engine output goes to f as well.
void Qov_int_output_INT(std::FILE* f, INT x) {
  qov::g_log_streams<qov::IntBuild>.output = f;
  qov::see_int(x);
}
void Qov_int_see_INT_mod(INT x, std::uint32_t p) {
  Qov_int_Output("%u", qov::int_to_dom(x, p));
}
// The denominator must not be zero, since putting the fraction in lowest terms divides by it. prec
// serves both as the precision in bits and as the upper limit on printed digits.
void Qov_int_see_FRAC_INT_float(INT n, INT d, std::uint32_t prec) {
  mpq_t q;
  mpq_init(q);
  mpz_set(mpq_numref(q), &n);
  mpz_set(mpq_denref(q), &d);
  mpq_canonicalize(q);
  mpf_t f;
  mpf_init2(f, prec);
  mpf_set_q(f, q);
  std::FILE* out = qov::g_log_streams<qov::IntBuild>.output;
  mpf_out_str(out ? out : stdout, 10, prec, f);
  mpf_clear(f);
  mpq_clear(q);
}
double Qov_int_estime_log_INT(INT x) {
  return qov::estime_log_int(x);
}
void in_place_copy_INT(INT* x) {
  qov::in_place_copy_int(x);
}
void Qov_int_glisser_INT1(INT* x) {
  qov::in_place_copy_int(x);
}
void Qov_int_glisser_INT2(INT* x, INT* y) {
  INT* list[] = {x, y};
  qov::glisser_ints(list, 2);
}
void Qov_int_glisser_INT4(INT* a, INT* b, INT* c, INT* d) {
  INT* list[] = {a, b, c, d};
  qov::glisser_ints(list, 4);
}
void glisser_INTs(INT* array, std::uint32_t n) {
  qov::glisser_int_array(array, n);
}
// The extra value has to take part in the same sort as the array: its limbs may lie anywhere among
// the others, and a separate copy could overwrite some not yet moved.
void glisser_INTs_add1(INT* extra, INT* array, std::uint32_t n) {
  INT** list = qov::slide_scratch(n + 1);
  for (std::uint32_t k = 0; k < n; ++k)
    list[k] = array + k;
  list[n] = extra;
  qov::glisser_ints(list, n + 1);
}
void sort_Adresses(INT** list, std::uint32_t n) {
  qov::sort_adresses(list, n);
}
void Qov_int_enter_INT(void) {
  qov::engine_enter<qov::IntBuild>();
}
void Qov_int_exit_INT(void) {
  qov::engine_exit<qov::IntBuild>();
}
void Qov_int_safe_exit_INT(...) {
  qov::fatal<qov::IntBuild>("pas fait: safe_exit_INT\n");
}
void Qov_int_invalid(std::uint32_t p, ...) {
  qov::fatal<qov::IntBuild>("invalid function does not work (prime %u) !\n", p);
}
void Qov_int_init_urgent_implement_Dom(void) {
  static char version_text[200];
  std::snprintf(version_text, sizeof version_text, "New Lift 2.0 + GC + GMP %u.%u.%u", 4u, 2u,
                static_cast<unsigned>(-1));
}

void Qov_init_INT(...) {}
void Qov_estime_log_INT(...) {}
void Qov_is_one_INT(...) {}
void Qov_is_neg_one_INT(...) {}
void Qov_lift_row_INT(...) {}
void Qov_invalid(...) {}
void Qov_re_init_Chineese_INT(...) {}
void Qov_see_INT(...) {}
void Qov_GetSign_Int(...) {}
void Qov_maxi_INT(...) {}
void Qov_ucompare_INT(...) {}
void Qov_compare_INT(...) {}
void Qov_gcd_INT(...) {}
void Qov_SetSign_Int(...) {}
void Qov_exquo_INT(...) {}
void Qov_internal_sendINT(...) {}
void Qov_recursive_init_Chinese(...) {}
void Qov_recursive_lift_row_INT(...) {}
void Qov_init_urgent_implement_Dom(...) {}
}
