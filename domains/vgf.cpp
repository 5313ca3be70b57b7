// Residue-vector coefficients: domain set-up, arithmetic, conversions, text and channel forms.
#include "domains/vgf.h"

#include "domains/default_primes32.h"
#include "domains/text_source.h"
#include "runtime/bus.h"
#include "runtime/log.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Arithmetic on integers held as one residue per working prime. set_VGF checks the request, stores
// the count in size_of_vectors, runs init_VGF, and set_vect_module_VGF then places the primes and
// Modulo6 in the heap. The arithmetic loops over primes() or residues(), which read that shared
// count and VGF::_prime, so a value is meaningful only under the primes it was made with. The
// operators and make_ functions take a new heap value from fresh() and let the in-place forms fill
// it. Text and channel readers reduce each word below its prime before the arithmetic sees it.
constinit uint32_t size_of_vectors = 1;
constinit uint32_t* VGF::_prime = nullptr;
void (*VGF_handler)() = inter_info_VGF; // constant-initialised

namespace qov::vgf {

// Kept as a full residue vector so that String_to_VGF can pass it to mul as an ordinary operand;
// null until the first installation.
constinit uint32_t* Modulo6 = nullptr;

namespace {

constinit bool g_initialised = false;
constexpr Residue kMillion = 1000000;
constexpr int kChunkDigits = 6;

// Callers must write every residue before using the value.
VGF fresh() {
  return VGF{new_Implement_VGF()};
}

// atol of the chunk [from, from + length) as atol would read it standing alone.
long chunk_value(const char* from, std::size_t length) {
  // One byte longer than a chunk and zero-filled, so a full chunk or a shorter leading one is
  // terminated for atol. The length must not exceed kChunkDigits.
  char chunk[kChunkDigits + 1] = {};
  std::memcpy(chunk, from, length);
  return std::atol(chunk);
}

// acc += value * weight, residue by residue; value is the atol of at most 6 characters.
void add_scaled(VGF acc, long value, VGF weight) {
  const auto ps = primes();
  for (std::size_t i = 0; i < ps.size(); ++i) {
    const Residue c = from_int(static_cast<int32_t>(value), ps[i]);
    acc.v[i] = add_mod(acc.v[i], mul_mod(c, weight.v[i], ps[i]), ps[i]);
  }
}

// Inverse of b modulo p by the extended Euclidean algorithm; b is not 0.
Residue inverse_mod(Residue b, Prime p) {
  // Loop invariant, with b0 the argument: c * b0 = b and e * b0 = d modulo p. It ends when b
  // divides d, where b is the gcd, 1 for a prime p, so c is the inverse. With small numbers, p = 7
  // and b0 = 3: f = 1, q = 2, o = 2, t = 5, then b = 1 ends the loop with c = 5, and 3 * 5 = 15 =
  // 1 modulo 7.
  uint32_t d = p;
  Residue c = 1;
  Residue e = 0;
  for (uint32_t f; (f = d % b) != 0;) {
    const uint32_t q = d / b;
    const Residue o = mul_mod(q, c, p);
    // This is e - o modulo p. p + e can pass 32 bits because p is at least 2^31, hence the 64-bit
    // sum; the final remainder turns p into 0 when o equals e.
    const Residue t = o < e ? e - o : static_cast<Residue>((static_cast<uint64_t>(p) + e - o) % p);
    d = b;
    b = f;
    e = c;
    c = t;
  }
  return c;
}

// Reads one unsigned decimal after optional white space; false when there is none or it does
// not fit 32 bits.
bool read_decimal(String_or_File& source, uint32_t& out) {
  uint64_t value = 0;
  if (!qov::domains::scan_decimal(source, [&](unsigned digit) {
        // The bound is tested after each digit, so value is below 2^32 before the multiplication
        // and the 64-bit accumulator cannot overflow. 4294967295 is accepted; 4294967296 stops at
        // its last digit.
        value = value * 10 + digit;
        return value <= UINT32_MAX;
      }))
    return false;
  out = static_cast<uint32_t>(value);
  return true;
}

} // namespace

void assign_zero(VGF out) {
  for (Residue& r : residues(out))
    r = 0;
}

void assign_one(VGF out) {
  for (Residue& r : residues(out))
    r = 1;
}

void assign_int(VGF out, int32_t value) {
  const auto ps = primes();
  for (std::size_t i = 0; i < ps.size(); ++i)
    out.v[i] = from_int(value, ps[i]);
}

// Position i is read before it is written and no other position is touched, which is what lets out
// share its residues with a or b. The other in-place forms rely on the same order.
void add(VGF out, VGF a, VGF b) {
  const auto ps = primes();
  for (std::size_t i = 0; i < ps.size(); ++i)
    out.v[i] = add_mod(a.v[i], b.v[i], ps[i]);
}

void mul(VGF out, VGF a, VGF b) {
  const auto ps = primes();
  for (std::size_t i = 0; i < ps.size(); ++i)
    out.v[i] = mul_mod(a.v[i], b.v[i], ps[i]);
}

void neg(VGF out, VGF a) {
  const auto ps = primes();
  for (std::size_t i = 0; i < ps.size(); ++i)
    out.v[i] = neg_mod(a.v[i], ps[i]);
}

void add_mul(VGF acc, VGF a, VGF b) {
  const auto ps = primes();
  for (std::size_t i = 0; i < ps.size(); ++i)
    acc.v[i] = add_mod(acc.v[i], mul_mod(a.v[i], b.v[i], ps[i]), ps[i]);
}

void sub_mul(VGF acc, VGF a, VGF b) {
  const auto ps = primes();
  for (std::size_t i = 0; i < ps.size(); ++i)
    acc.v[i] = sub_mod(acc.v[i], mul_mod(a.v[i], b.v[i], ps[i]), ps[i]);
}

// True only when every residue is 0. A value for which this answers false can still hold a zero
// residue, and inv refuses such a value.
bool is_zero(VGF a) {
  for (const Residue r : residues(a))
    if (r != 0)
      return false;
  return true;
}

VGF make_zero() {
  const VGF out = fresh();
  assign_zero(out);
  return out;
}

VGF make_one() {
  const VGF out = fresh();
  assign_one(out);
  return out;
}

VGF make_int(int32_t value) {
  const VGF out = fresh();
  assign_int(out, value);
  return out;
}

void check_prime_set(uint32_t count, const uint32_t* given) {
  if (count == 0)
    Fatal("A residue vector needs at least one prime\n");
  if (want_offset_primes < 0)
    Fatal("Negative offset of primes (%d)\n", want_offset_primes);
  // The sum is taken in 64 bits so a large count cannot wrap below the limit. The negative offset
  // must already be excluded: -1 converted to 64 bits plus a count of 1 would wrap to 0 and pass.
  if (static_cast<uint64_t>(count) + static_cast<uint64_t>(want_offset_primes) >
      static_cast<uint64_t>(kDefaultPrimeCount))
    Fatal("%u primes with the offset %d go past the %d primes of the table\n", count,
          want_offset_primes, kDefaultPrimeCount);
  if (given == nullptr)
    return;
  // Only the lower bound is tested; that each number is prime is a precondition, on which
  // inverse_mod depends.
  for (uint32_t i = 0; i < count; ++i)
    if (given[i] < kSmallestPrime)
      Fatal("Prime %u is below 2^31: residue vectors need primes from 2^31 on\n", given[i]);
}

} // namespace qov::vgf

using namespace qov::vgf;

VGF operator+(VGF a, VGF b) {
  const VGF out = fresh();
  add(out, a, b);
  return out;
}

VGF operator*(VGF a, VGF b) {
  const VGF out = fresh();
  mul(out, a, b);
  return out;
}

VGF operator-(VGF a) {
  const VGF out = fresh();
  neg(out, a);
  return out;
}

void init_VGF() {
  if (g_initialised)
    return;
  // Later calls return at once, so they leave primes installed since then in place.
  g_initialised = true;
  init_Implement_VGF();
  set_vect_module_VGF(nullptr);
}

void set_VGF(uint32_t n) {
  check_prime_set(n, nullptr);
  // The count must be set before init_VGF, whose first run already installs a default set of that
  // size.
  size_of_vectors = n;
  init_VGF();
  set_vect_module_VGF(nullptr);
}

void set_VGF(uint32_t n, const uint32_t* primes) {
  check_prime_set(n, primes);
  size_of_vectors = n;
  init_VGF();
  // On the first call init_VGF has just installed default primes; the given ones replace them
  // here.
  set_vect_module_VGF(primes);
}

namespace qov::vgf {

WorkingPrimes::Saved WorkingPrimes::save() {
  init_VGF();
  return {size_of_vectors, VGF::_prime, Modulo6};
}

void WorkingPrimes::install(uint32_t n) {
  set_VGF(n);
}

void WorkingPrimes::install(uint32_t n, const uint32_t* primes) {
  set_VGF(n, primes);
}

// Puts back the count and both pointers together, since primes() pairs them. Nothing is copied, so
// the saved vectors must still be in the heap.
void WorkingPrimes::restore(const Saved& saved) {
  size_of_vectors = saved.count;
  VGF::_prime = saved.primes;
  Modulo6 = saved.modulo6;
}

} // namespace qov::vgf

void set_vect_module_VGF(const uint32_t* given) {
  const uint32_t n = size_of_vectors;
  // Checked again because this function can be called directly, with whatever count
  // size_of_vectors holds.
  check_prime_set(n, given);
  uint32_t* table = new_Implement_VGF();
  if (given == nullptr) {
    // With n = 3 and an offset of 2, first is 20000 - 3 - 2 = 19995: entries 19995 to 19997 are
    // used and the top two are skipped.
    const uint32_t first = kDefaultPrimeCount - n - static_cast<uint32_t>(want_offset_primes);
    std::memcpy(table, Default_Primes32 + first, n * sizeof(uint32_t));
  } else {
    std::memcpy(table, given, n * sizeof(uint32_t));
  }
  VGF::_prime = table;
  // 10^6 is below every prime, so it is its own residue.
  Modulo6 = new_Implement_VGF();
  for (uint32_t i = 0; i < n; ++i)
    Modulo6[i] = kMillion;
}

void set_modules_VGF(const uint64_t* list, uint32_t count) {
  if (count < size_of_vectors)
    Fatal("Size of the list of primes is %u and should be >= %u\n", count, size_of_vectors);
  Fatal("VGF is not compiled for %ubits !\n", 64u);
}

VGF inv(VGF a) {
  const VGF out = fresh();
  const auto ps = primes();
  for (std::size_t i = 0; i < ps.size(); ++i) {
    // The test must come before inverse_mod, whose first step takes a remainder by this residue
    // and would divide by zero.
    if (a.v[i] == 0)
      Fatal("not inversible for p=%u\n", ps[i]);
    out.v[i] = inverse_mod(a.v[i], ps[i]);
  }
  return out;
}

VGF String_to_VGF(const char* text) {
  const std::size_t length = std::strlen(text);
  // The length counts blanks and signs too. Shorter text fits a machine integer, and atol handles
  // its sign.
  if (length < kChunkDigits)
    return make_int(static_cast<int32_t>(std::atol(text)));
  const char* digits = text;
  bool negative = false;
  for (; *digits == ' ' || *digits == '-'; ++digits)
    negative = negative || *digits == '-';
  const VGF r = make_zero();
  const VGF w = make_one();
  const char* end = text + length;
  // Works from the right, with w the weight of the current chunk. For "-1234567" the loop adds
  // 234567 * 1 and raises w to 10^6; the remaining "1" adds 1 * 10^6, giving 1234567, which is
  // negated at the end.
  for (; end - digits >= kChunkDigits; end -= kChunkDigits) {
    add_scaled(r, chunk_value(end - kChunkDigits, kChunkDigits), w);
    mul(w, w, VGF{Modulo6});
  }
  // Nothing remains when the digit count is a multiple of six, or when the text held only blanks
  // and signs, in which case the result is zero.
  if (end > digits)
    add_scaled(r, chunk_value(digits, static_cast<std::size_t>(end - digits)), w);
  if (negative)
    neg(r, r);
  return r;
}

VGF rdm_VGF(int ignored) {
  const long r = random(); // 0 <= r < 2^31, below every prime
  const VGF out = fresh();
  // The same draw goes in every position, so the vector represents the one integer r rather than
  // independent residues.
  for (Residue& x : residues(out))
    x = static_cast<Residue>(r);
  return out;
}

// Passing one call's result as the next h chains several values, and order matters. From h = 0,
// residues 5 then 3 give 5, then 5 * 256 + 3 = 1283.
uint32_t Hash_VGF(VGF a, uint32_t h) {
  for (const Residue r : residues(a))
    h = (h * 256u + r) % kHashModulus;
  return h;
}

double estime_log(VGF a) {
  return 0.0;
}

void Wz_int_info_count_mult() {}

Fortran_Print operator<<(Fortran_Print p, VGF a) {
  const auto rs = residues(a);
  // Tested before the single-residue case, so raw output opens with '{' even for one residue.
  // Neither a count nor a closing character is written: the reader must use the same
  // size_of_vectors.
  if (want_raw_binary_output != 0) {
    p = p << '{';
    for (const Residue r : rs)
      p = raw(p, r);
    return p;
  }
  if (rs.size() == 1)
    return p << rs[0];
  const bool host = want_Olvex_output != 0;
  p = p << (host ? '[' : '<');
  for (std::size_t i = 0; i < rs.size(); ++i) {
    if (i > 0)
      p = p << (host ? ',' : ' ');
    p = p << rs[i];
  }
  return p << (host ? ']' : '>');
}

Tex_Print operator<<(Tex_Print p, VGF a) {
  const auto rs = residues(a);
  p = p << '<';
  for (std::size_t i = 0; i < rs.size(); ++i) {
    if (i > 0)
      p = p << ' ';
    p = p << rs[i];
  }
  return p << '>';
}

Fortran_Print fortran_pseudo_rational(Fortran_Print p, VGF num, VGF den) {
  return p << num;
}

void fortran(VGF a) {
  Fortran << a;
}

void lisp(VGF a) {}

void afficherHeader_VGF() {
  Output("\n#modulo <");
  for (const Prime p : primes())
    Output("%u ", p);
  Output(">\n");
}

void afficher_NTL_VGF() {
  for (const Prime p : primes())
    Output(" %u ", p);
  Output("\n");
}

void defOlvex_VGF(const char* name) {
  const auto ps = primes();
  Output("%s:=[%u", name, ps[0]);
  for (std::size_t i = 1; i < ps.size(); ++i)
    Output(",%u ", ps[i]);
  Output("]:\n");
}

void inter_info_VGF() {
  Output("Entier INT (Compatible with Qov %u) codage classique \n", size_of_vectors);
}

const char* factorizer_VGF() {
  // Each call overwrites the same buffer, so a caller that needs the text after another call must
  // copy it.
  static char text[32];
  std::snprintf(text, sizeof text, "VGF %d", static_cast<int>(size_of_vectors));
  return text;
}

void out_domain_protocol_VGF(BUS& bus) {
  const uint32_t n = size_of_vectors;
  const auto offset = static_cast<uint32_t>(want_offset_primes);
  bus << MSG_WZ_set_vect;
  bus.ecrirei(&n, sizeof n);
  bus.ecrirei(VGF::_prime, n * sizeof(uint32_t));
  bus << MSG_WZ_set_offset;
  bus.ecrirei(&offset, sizeof offset);
}

void out_domain_protocol_VGF(BUS& bus, int ignored) {
  out_domain_protocol_VGF(bus);
}

void out_VGF(BUS& bus, VGF a) {
  const uint32_t n = size_of_vectors;
  // This count is the length word that LIRE_VGF expects its caller to have read already.
  bus.ecrirei(&n, sizeof n);
  bus.ecrirei(a.v, n * sizeof(uint32_t));
}

void out_protocol_VGF(BUS& bus, VGF a) {
  bus << MSG_WZ_RAW;
  out_VGF(bus, a);
}

void LIRE_VGF(BUS& bus, VGF& a, int count) {
  // The sign is tested first because the cast would turn a negative count into a large unsigned
  // one.
  if (count < 0 || static_cast<uint32_t>(count) != size_of_vectors)
    Fatal("Can't read a %d-vector (should be %d)\n", count, static_cast<int>(size_of_vectors));
  // The handle is pointed at a new value, so other handles sharing the old residues of a are not
  // affected.
  a = fresh();
  bus.lirei(a.v, size_of_vectors * sizeof(uint32_t));
  const auto ps = primes();
  for (std::size_t i = 0; i < ps.size(); ++i)
    a.v[i] = reduce_word(a.v[i], ps[i]);
}

void parse_raw_VGF(String_or_File& source, VGF& a, char opening) {
  const auto ps = primes();
  if (opening == '<') {
    a = fresh();
    for (std::size_t i = 0; i < ps.size(); ++i) {
      uint32_t word = 0;
      // White space is the only separator skipped. With two primes, "5 7>" gives residues 5 and 7
      // and leaves '>' unread.
      if (!read_decimal(source, word))
        Fatal("Residue %u of a %u-vector is missing or above 2^32 - 1\n", static_cast<unsigned>(i),
              size_of_vectors);
      a.v[i] = reduce_word(word, ps[i]);
    }
    return;
  }
  if (opening == '{') {
    if (source.kind == String_or_File::kString) {
      Stderr("NYA read in String_or_File for String\n");
      qov::rt::exit_process(3);
    }
    a = fresh();
    const std::size_t bytes = ps.size() * sizeof(uint32_t);
    // The kind and null tests short-circuit before fread, and a partial read counts as end of
    // input.
    if (source.kind != String_or_File::kStream || source.file == nullptr ||
        std::fread(a.v, 1, bytes, source.file) != bytes)
      Fatal("End of input inside a raw %u-vector\n", size_of_vectors);
    for (std::size_t i = 0; i < ps.size(); ++i)
      a.v[i] = reduce_word(a.v[i], ps[i]);
    return;
  }
  Fatal("A residue vector opens with '<' or '{', not '%c'\n", opening);
}
