// Prime-field coefficients: domain set-up and inverse table, decimal conversion, text and
// channel forms.
#include "domains/gfc.h"

#include "domains/text_source.h"
#include "runtime/bus.h"
#include "runtime/files.h"
#include "runtime/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

constinit int64_t MAGIC = 0;
constinit int32_t inv_tab_GFC[kInverseTableSize] = {};
constinit uint32_t Modulo6 = 0;
constinit int DEFAULT_MODULE_GFC = 65521;
void (*GFC_handler)() = inter_info_GFC; // constant-initialised

static_assert(MSG_WZ_set_module == 9 && MSG_WZ_GF == 10);

namespace {

constexpr int kChunkDigits = 6;
constexpr std::size_t kRandomStateBytes = 128;

constinit char g_random_state[kRandomStateBytes] = {};

// v mod p, made non-negative.
uint32_t reduce(long v, uint32_t p) {
  const long r = v % static_cast<long>(p);
  return static_cast<uint32_t>(r < 0 ? r + static_cast<long>(p) : r);
}

// atol of the chunk [from, from + length), reduced mod p.
uint32_t chunk_residue(const char* from, std::size_t length, uint32_t p) {
  char chunk[kChunkDigits + 1] = {};
  std::memcpy(chunk, from, length);
  return reduce(std::atol(chunk), p);
}

} // namespace

namespace qov::gfc {

bool is_prime(int64_t p) {
  if (p < 2)
    return false;
  for (int64_t d = 2; d * d <= p; ++d)
    if (p % d == 0)
      return false;
  return true;
}

GFC exp(GFC a, int b) {
  GFC r = 1 % prime();
  for (int i = 0; i < b; ++i)
    r = mul(r, a);
  return r;
}

} // namespace qov::gfc

using namespace qov::gfc;

void init_GFC() {
  MAGIC = 0;
  initstate(1, g_random_state, kRandomStateBytes);
  setstate(g_random_state);
  set_module_GFC(DEFAULT_MODULE_GFC);
}

int set_module_GFC(int64_t p) {
  if (p > int64_t{qov::gfc::kPrimeBound} - 1)
    Fatal("Prime must be < %u !\n", static_cast<unsigned>(qov::gfc::kPrimeBound));
  // The table below needs a field: 0, 1 and composites would divide by zero or mean nothing.
  if (!is_prime(p))
    Fatal("The modulus %lld is not a prime !\n", static_cast<long long>(p));
  if (p == MAGIC)
    return 2;
  MAGIC = p;
  const auto q = static_cast<uint32_t>(p);
  std::memset(inv_tab_GFC, 0, q * sizeof inv_tab_GFC[0]);
  inv_tab_GFC[1] = 1;
  Modulo6 = (1000 % q) * (1000 % q) % q;
  // p = (p div a) a + (p mod a), so a^-1 = -(p div a) (p mod a)^-1, with p mod a < a done.
  for (uint32_t a = 2; a < q; ++a) {
    const uint32_t s = q - q / a; // -(p div a) mod p
    inv_tab_GFC[a] = static_cast<int32_t>(s * static_cast<uint32_t>(inv_tab_GFC[q % a]) % q);
  }
  return 1;
}

namespace qov::gfc {

// The whole table is kept: entries past the prime may still hold an earlier, larger prime's.
FieldPrime::Saved FieldPrime::save() {
  Saved saved{MAGIC, Modulo6, std::make_unique_for_overwrite<int32_t[]>(kInverseTableSize)};
  std::memcpy(saved.inverses.get(), inv_tab_GFC, sizeof inv_tab_GFC);
  return saved;
}

void FieldPrime::install(int64_t p) {
  (void)set_module_GFC(p);
}

void FieldPrime::restore(const Saved& saved) {
  MAGIC = saved.prime;
  Modulo6 = saved.modulo6;
  std::memcpy(inv_tab_GFC, saved.inverses.get(), sizeof inv_tab_GFC);
}

} // namespace qov::gfc

GFC String_to_GFC(const char* text) {
  const uint32_t p = prime();
  const std::size_t length = std::strlen(text);
  if (length < kChunkDigits)
    return reduce(std::atol(text), p);
  const char* digits = text;
  bool negative = false;
  for (; *digits == ' ' || *digits == '-'; ++digits)
    negative = negative || *digits == '-';
  uint32_t r = 0;
  uint32_t w = 1 % p;
  const char* end = text + length;
  for (; end - digits >= kChunkDigits; end -= kChunkDigits) {
    r = add(r, mul(chunk_residue(end - kChunkDigits, kChunkDigits, p), w));
    w = mul(w, Modulo6);
  }
  if (end > digits)
    r = add(r, mul(chunk_residue(digits, static_cast<std::size_t>(end - digits), p), w));
  return negative ? neg(r) : r;
}

GFC rdm_GFC(int ignored) {
  return static_cast<GFC>(random() % static_cast<long>(prime()));
}

uint32_t Hash_GFC(GFC a, uint32_t h) {
  return a;
}

double estime_log(unsigned int a) {
  return 0.0;
}

void Wz_info_count_mult() {}

GFC binomial_GFC(int n, int k) {
  if (n < 0 || k < 0 || k > n)
    return 0;
  if (n - k < k)
    k = n - k;
  // k! is invertible only while k < p; beyond, C(n, k) is computed by the same rule.
  GFC r = 1 % prime();
  for (int i = n - k + 1; i <= n; ++i)
    r = mul(r, static_cast<GFC>(i) % prime());
  for (int i = 2; i <= k; ++i)
    r = mul(r, inverse(static_cast<GFC>(i) % prime()));
  return r;
}

char* coerce_Cste_String(GFC a) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%u", a);
  auto* out = static_cast<char*>(Wz_Wz_malloc(static_cast<uint32_t>(n + 1)));
  if (out == nullptr)
    Fatal("No memory for the text of a coefficient\n");
  std::memcpy(out, text, static_cast<std::size_t>(n + 1));
  return out;
}

Fortran_Print fortran_pseudo_rational(Fortran_Print p, Uniq_GFC num, Uniq_GFC den) {
  return p << num;
}

void lisp(Uniq_GFC a) {
  Lisp << static_cast<long>(a);
}

void inter_info_GFC() {
  Output("Entier Z/%uZ codage classique \n", prime());
}

void parse_raw_GFC(String_or_File& source, Uniq_GFC& a, char opening) {
  const uint32_t p = prime();
  uint32_t r = 0;
  if (!qov::domains::scan_decimal(source, [&](unsigned digit) {
        r = (r * 10 + digit) % p;
        return true;
      }))
    r = 0;
  a = r;
}

void out_domain_protocol_GFC(BUS& bus) {
  out_domain_protocol_GFC(bus, prime());
}

void out_domain_protocol_GFC(BUS& bus, uint32_t q) {
  bus << MSG_WZ_set_module;
  bus.ecrirei(&q, sizeof q);
}

void out_protocol_GFC(BUS& bus, Uniq_GFC a) {
  bus << MSG_WZ_GF;
  out_GFC(bus, a);
}

void out_GFC(BUS& bus, Uniq_GFC a) {
  bus.ecrirei(&a, sizeof a);
}
