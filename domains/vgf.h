// Residue-vector coefficients of the integer build (VGF): an integer held as its residues modulo
// the working primes VGF::_prime (all in [2^31, 2^32), refused otherwise), every operation done
// residue by residue with arith/prime_field.h. Residue i always lies in 0 .. p_i - 1; residues
// read from outside are reduced below their prime. The committed table of the 20,000 largest
// primes below 2^32 is default_primes32.h, checked by a sieve in the tests.
#pragma once

#include "arith/prime_field.h"
#include "domains/prime_scope.h"
#include "domains/vgf_heap.h"
#include "runtime/options.h"
#include "runtime/printer.h"

#include <cstdint>
#include <span>

class BUS;

/// Number of residues (working primes) of every new value; 1 at load.
extern uint32_t size_of_vectors;

/// Handle to size_of_vectors residues in the heap of vgf_heap.h; copying it shares the residues.
/// No destructor: values die when the heap is released to an earlier mark. A working prime lies
/// where one subtraction reduces any 32-bit word or machine integer.
class VGF {
public:
  uint32_t* v = nullptr;

  /// The working primes, size_of_vectors of them (themselves a vector in the heap).
  static uint32_t* _prime;
};
static_assert(sizeof(VGF) == sizeof(void*));

namespace qov::vgf {

using Residue = uint32_t;
using Prime = uint32_t;

/// Smallest prime accepted: from here on one subtraction reduces a word or a machine integer.
inline constexpr Prime kSmallestPrime = 0x80000000u;
/// Reduction modulo 16777213 of the hash.
inline constexpr uint32_t kHashModulus = 16777213;

/// 10^6 modulo each working prime (combines 6-digit chunks of decimal text).
extern uint32_t* Modulo6;

// Residue kernels (arith/prime_field.h); p is a working prime, a and b residues below it.
using qov::add_mod;
using qov::mul_mod;
using qov::neg_mod;
using qov::sub_mod;
/// A machine integer modulo p (exact for every int32_t, since |v| <= 2^31 <= p).
[[nodiscard]] inline Residue from_int(int32_t v, Prime p) {
  if (v >= 0) {
    const auto u = static_cast<uint32_t>(v);
    return u < p ? u : u - p;
  }
  const uint32_t m = 0u - static_cast<uint32_t>(v); // |v|, also for INT32_MIN
  return p - (m < p ? m : m - p);
}
/// A word read from outside, reduced by one conditional subtraction.
[[nodiscard]] inline Residue reduce_word(uint32_t w, Prime p) {
  return w < p ? w : w - p;
}

/// The working primes.
[[nodiscard]] inline std::span<const Prime> primes() {
  return {VGF::_prime, size_of_vectors};
}
/// The residues of a value.
[[nodiscard]] inline std::span<Residue> residues(VGF a) {
  return {a.v, size_of_vectors};
}

// In-place forms: out may be one of the operands.
void assign_zero(VGF out);
void assign_one(VGF out);
void assign_int(VGF out, int32_t value);
void add(VGF out, VGF a, VGF b);
void mul(VGF out, VGF a, VGF b);
void neg(VGF out, VGF a);
/// acc += a * b, and acc -= a * b, residue by residue in place (no new value).
void add_mul(VGF acc, VGF a, VGF b);
void sub_mul(VGF acc, VGF a, VGF b);
[[nodiscard]] bool is_zero(VGF a);

// New values at the heap top.
[[nodiscard]] VGF make_zero();
[[nodiscard]] VGF make_one();
[[nodiscard]] VGF make_int(int32_t value);

/// Fatal unless count primes with the offset want_offset_primes can be installed: count > 0,
/// offset >= 0, count + offset <= 20000 and, when given, every prime >= 2^31.
void check_prime_set(uint32_t count, const uint32_t* given);

} // namespace qov::vgf

[[nodiscard]] VGF operator+(VGF a, VGF b);
[[nodiscard]] VGF operator*(VGF a, VGF b);
[[nodiscard]] VGF operator-(VGF a);

// Domain set-up.
/// Once per process: the heap's block table and the default primes.
void init_VGF();
/// size_of_vectors := n, init_VGF, then the n default primes ending want_offset_primes entries
/// below the top of Default_Primes32.
void set_VGF(uint32_t n);
/// size_of_vectors := n, init_VGF, then the n given primes in order.
void set_VGF(uint32_t n, const uint32_t* primes);
/// Installs size_of_vectors primes (the given ones, or the defaults when null) and Modulo6, both
/// as new values in the heap: a mark restored later must be taken after this.
void set_vect_module_VGF(const uint32_t* primes);
/// Moduli of 64 bits are not supported: always fatal.
[[noreturn]] void set_modules_VGF(const uint64_t* list, uint32_t count);

// Values and conversions.
/// A new value with each residue's inverse; a zero residue is fatal "not inversible for p=%u\n".
[[nodiscard]] VGF inv(VGF a);
/// The residues of a decimal text: leading blanks and '-' (any '-' there makes it negative),
/// then digits read in 6-digit chunks from the right. The text is not modified.
[[nodiscard]] VGF String_to_VGF(const char* text);
/// A new value from one random() draw r (every residue r); the argument is not used.
[[nodiscard]] VGF rdm_VGF(int ignored);
/// h = ((256 h + r) mod 2^32) mod 16777213 over the residues in order.
[[nodiscard]] uint32_t Hash_VGF(VGF a, uint32_t h);
/// Size estimate for the statistics: 0.
[[nodiscard]] double estime_log(VGF a);
/// Prints nothing.
void Wz_int_info_count_mult();

// Text forms; residues with "%u".
/// '{' and the raw words under want_raw_binary_output; [r0,r1,...] under want_Olvex_output for
/// several residues; else <r0 r1 ...>; one residue alone prints bare (not in raw mode).
Fortran_Print operator<<(Fortran_Print p, VGF a);
/// <r0 r1 ...>.
Tex_Print operator<<(Tex_Print p, VGF a);
/// num as operator<<; den is not printed.
Fortran_Print fortran_pseudo_rational(Fortran_Print p, VGF num, VGF den);
/// a on the global Fortran printer.
void fortran(VGF a);
/// Nothing.
void lisp(VGF a);
/// "\n#modulo <", "%u " per prime, ">\n" through Output.
void afficherHeader_VGF();
/// " %u " per prime, then "\n" through Output.
void afficher_NTL_VGF();
/// "%s:=[%u" with the name and the first prime, ",%u " per further prime, "]:\n".
void defOlvex_VGF(const char* name);
/// The domain's status report line.
void inter_info_VGF();
/// The domain's status-report hook: inter_info_VGF.
extern void (*VGF_handler)();
/// "VGF %d" with size_of_vectors, in a static buffer.
[[nodiscard]] const char* factorizer_VGF();

// Channel forms (32-bit big-endian words).
/// [172][n][n primes][173][want_offset_primes].
void out_domain_protocol_VGF(BUS& bus);
void out_domain_protocol_VGF(BUS& bus, int ignored);
/// [n][n residues].
void out_VGF(BUS& bus, VGF a);
/// [171], then out_VGF.
void out_protocol_VGF(BUS& bus, VGF a);
/// count is the length word already read: fatal "Can't read a %d-vector (should be %d)\n" unless
/// it is size_of_vectors; else a new value of count words, each reduced below its prime.
void LIRE_VGF(BUS& bus, VGF& a, int count);
/// A coefficient from the text parser's input after its opening character, into a new value:
/// '<' reads size_of_vectors unsigned decimals, '{' raw host-order words (files only: from a
/// string it writes "NYA read in String_or_File for String\n" to wz_stderr and ends the process
/// with status 3). Each residue is reduced below its prime; text that is not a residue is fatal.
/// The closing character is left to the caller.
void parse_raw_VGF(String_or_File& source, VGF& a, char opening);

namespace qov::vgf {

/// What set_VGF changes, for PrimeScope: the count and the two heap vectors of the primes and of
/// Modulo6 (their contents are never rewritten: an install makes new vectors).
struct WorkingPrimes {
  struct Saved {
    uint32_t count;
    uint32_t* primes;
    uint32_t* modulo6;
  };
  /// Runs init_VGF first: the heap and the process's first primes are set up for good, so the
  /// state put back is never the unusable one before them.
  [[nodiscard]] static Saved save();
  /// set_VGF(n), or set_VGF(n, primes).
  static void install(uint32_t n);
  static void install(uint32_t n, const uint32_t* primes);
  static void restore(const Saved& saved);
};

/// For the scope the working primes are the n default ones or the n given ones (set_VGF); at its
/// end size_of_vectors, VGF::_prime and Modulo6 are what they were. The new primes are vectors at
/// the heap top: a mark restored in the scope must be taken after it began. Values made in the
/// scope must not meet values made outside it.
using PrimeScope = qov::domains::PrimeScope<WorkingPrimes>;

} // namespace qov::vgf
