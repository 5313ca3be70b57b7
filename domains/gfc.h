// Prime-field coefficients of the prime-field build (GFC): residues modulo the one process-wide
// prime MAGIC (below 65535; non-primes refused), stored inline in the terms. Inverses come from
// inv_tab_GFC, rebuilt by set_module_GFC whenever the prime changes; residues made under one
// prime are meaningless under the next. init_GFC makes a private random() state current
// process-wide.
#pragma once

#include "arith/prime_field.h"
#include "domains/prime_scope.h"
#include "runtime/options.h"
#include "runtime/printer.h"

#include <cstdint>
#include <memory>

class BUS;

/// A residue in 0 .. MAGIC - 1.
using Uniq_GFC = uint32_t;
using GFC = Uniq_GFC;

/// The prime p; 0 until init_GFC.
extern int64_t MAGIC;
/// Entry a holds a^-1 mod p for 1 <= a < p; entry 0 is 0.
inline constexpr uint32_t kInverseTableSize = 65535;
extern int32_t inv_tab_GFC[kInverseTableSize];
/// 10^6 mod p, combining 6-digit chunks of decimal text (the prime field's own).
extern uint32_t Modulo6;
/// The prime installed by init_GFC (option -prime).
extern int DEFAULT_MODULE_GFC;
/// The domain's status-report hook: inter_info_GFC.
extern void (*GFC_handler)();

namespace qov::gfc {

/// Primes must stay below this (the inverse table has one entry per residue).
inline constexpr uint32_t kPrimeBound = kInverseTableSize;

[[nodiscard]] inline uint32_t prime() {
  return static_cast<uint32_t>(MAGIC);
}
// Residue arithmetic modulo MAGIC (arith/prime_field.h); operands are residues below it.
[[nodiscard]] inline GFC add(GFC a, GFC b) {
  return qov::add_mod_31(a, b, prime());
}
[[nodiscard]] inline GFC mul(GFC a, GFC b) {
  // Both below 2^16: the product fits 32 bits, and the 32-bit remainder is the hot path's own.
  return a * b % prime();
}
[[nodiscard]] inline GFC neg(GFC a) {
  return qov::neg_mod(a, prime());
}
[[nodiscard]] inline GFC inverse(GFC a) {
  return static_cast<GFC>(inv_tab_GFC[a]);
}

/// True when p is a prime number.
[[nodiscard]] bool is_prime(int64_t p);
/// a^b mod p for b >= 0 by repeated multiplication; b = 0 gives 1 mod p.
[[nodiscard]] GFC exp(GFC a, int b);

} // namespace qov::gfc

/// Once per process: MAGIC := 0, a private random() state seeded with 1 made current (so runs
/// are reproducible), then the default prime.
void init_GFC();
/// Installs the prime p and its inverse table: 1 when it did, 2 when p already was the prime.
/// Fatal "Prime must be < %u !\n" for p above 65534, and fatal for a p that is not a prime.
int set_module_GFC(int64_t p);

/// The residue of a decimal text: leading blanks and '-' (any '-' there makes it negative), then
/// digits read in 6-digit chunks from the right. The text is not modified.
[[nodiscard]] GFC String_to_GFC(const char* text);
/// random() mod p; the argument is not used.
[[nodiscard]] GFC rdm_GFC(int ignored);
/// a itself; the running hash is not used.
[[nodiscard]] uint32_t Hash_GFC(GFC a, uint32_t h);
/// Size estimate for the statistics: 0.
[[nodiscard]] double estime_log(unsigned int a);
/// Prints nothing.
void Wz_info_count_mult();
/// C(n, k) mod p; 0 when n < 0 or k is outside 0 .. n.
[[nodiscard]] GFC binomial_GFC(int n, int k);
/// A new text "%u" of the residue, in a buffer from Wz_Wz_malloc.
[[nodiscard]] char* coerce_Cste_String(GFC a);

// Text forms.
/// num with "%u"; den is not printed.
Fortran_Print fortran_pseudo_rational(Fortran_Print p, Uniq_GFC num, Uniq_GFC den);
/// The residue on the Lisp printer ("%ld").
void lisp(Uniq_GFC a);
/// The domain's status line "Entier Z/%uZ codage classique \n" through Output.
void inter_info_GFC();
/// One unsigned decimal from the parser's input (after optional white space), reduced mod p;
/// 0 when no digit is there. A string cursor is advanced past what was read. The opening
/// character is not used.
void parse_raw_GFC(String_or_File& source, Uniq_GFC& a, char opening);

// Channel forms (32-bit big-endian words).
/// [9][p].
void out_domain_protocol_GFC(BUS& bus);
/// [9][q].
void out_domain_protocol_GFC(BUS& bus, uint32_t q);
/// [10][a].
void out_protocol_GFC(BUS& bus, Uniq_GFC a);
/// [a].
void out_GFC(BUS& bus, Uniq_GFC a);

namespace qov::gfc {

/// What set_module_GFC changes, for PrimeScope: MAGIC, Modulo6 and the whole inverse table.
struct FieldPrime {
  struct Saved {
    int64_t prime;
    uint32_t modulo6;
    std::unique_ptr<int32_t[]> inverses; ///< kInverseTableSize entries
  };
  [[nodiscard]] static Saved save();
  static void install(int64_t p);
  static void restore(const Saved& saved);
};

/// For the scope the prime is p (set_module_GFC(p): fatal unless p is a prime below 65535); at
/// its end MAGIC, the inverse table and Modulo6 are what they were, MAGIC 0 before init_GFC
/// included. Residues made in the scope mean nothing after it.
using PrimeScope = qov::domains::PrimeScope<FieldPrime>;

} // namespace qov::gfc
