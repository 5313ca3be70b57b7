// Coefficient domain (Dom) of both builds: the primes of the current pass, taken from the default
// prime table (integer build) or given by the caller (prime-field build), modular inverses, monic
// scaling and the small vector operations.  Residue i of a coefficient vector is modulo prime i.
#pragma once

#include "engine/base/build.h"

#include <cstdint>

namespace qov {

struct Refusal; // log.h

/// The prime-field build's primes lie below this bound (a product of residues fits in 32 bits).
inline constexpr std::uint32_t kModpPrimeBound = 65536;

/// The option offset _off >= 0 moves the window by 8 * _off modulo kOffsetModulus primes; a
/// negative _off draws the offset modulo kRandomOffsetModulus.
inline constexpr std::int64_t kOffsetModulus = 20000;
inline constexpr std::int64_t kRandomOffsetModulus = 1250;

/// What the domain keeps in engine memory (the table allocator's prime vectors); a memory reset
/// forgets it.
struct DomMemory {
  std::uint32_t* Primes = nullptr;     ///< the pass's primes, ascending
  std::uint32_t* Primes_ori = nullptr; ///< a second copy (read by the RR-form lifting)
  bool dom_ready = false;              ///< init_Dom has run
};

/// Domain state of build B.  Integer build: 5 primes per pass at load; the init entry sets 1 and
/// the multi-modular driver its step.  Prime-field build: always one prime.
template <EngineBuild B> struct DomState {
  std::int32_t vectorize = B::kInteger ? 5 : 1;      ///< primes of the current pass
  std::int32_t maxi_vectorize = B::kInteger ? 5 : 1; ///< largest count for the current set-up
  std::uint32_t offset_primes = 0;                   ///< window offset from the table's top
  alignas(8) char random_state[128] = {};            ///< private state of the C library's random
};

template <EngineBuild B> inline constexpr DomState<B>& dom_state = g_engine<B>.dom;
template <EngineBuild B> inline constexpr DomMemory& dom_memory = g_engine<B>.memory.dom;

/// Integer build: whether a pass of n primes at the given offset would not fit in the default
/// table (init_Dom's fatal error), with its message.
[[nodiscard]] bool refuse_prime_window(std::int64_t n, std::int64_t offset, Refusal& why);
/// The same for a computation's first batch under the option _off (a negative one: the largest
/// offset its draw can give).
[[nodiscard]] bool refuse_first_batch(std::int64_t n, std::int64_t off, Refusal& why);

/// Integer build: start offset of a computation from the option _off (negative: the next draw of
/// the current random state; otherwise 8 * _off mod 20000); stores it in offset_primes.
template <EngineBuild B> std::uint32_t choose_offset_primes(std::int64_t off);

/// True when p is a prime (trial division: meant for the prime-field build's p < 2^16).
[[nodiscard]] bool is_small_prime(std::uint32_t p);

/// Prime-field build: the caller's prime pr[0], which must be a prime in [2, 65536).
void reset_coeffs_modp(std::uint32_t n, const std::uint32_t* pr);

/// Inverse of a modulo the prime p; a = 0 (mod p) is fatal.
template <EngineBuild B> [[nodiscard]] std::uint32_t inv_Dom(std::uint32_t a, std::uint32_t p);

/// Makes the n residues of every prime's array monic: each array is scaled by the inverse of its
/// leading residue (negated when that is -1, zero residues staying 0).  n = 0 leaves them.
template <EngineBuild B> void monic_arrays(typename B::Dom* const* residues, std::uint32_t n);

template <EngineBuild B> void vect_set_one(typename B::Dom* v);
template <EngineBuild B> void vect_set(typename B::Dom* d, const typename B::Dom* s);
template <EngineBuild B> void vect_inv(typename B::Dom* v);

/// Length of the default prime table, 40000.
[[nodiscard]] std::uint32_t max_offset_primes();

} // namespace qov

extern "C" {
// Public calls (integer build: n primes per pass; prime field: the caller's prime).
void Qov_int_reset_coeffs(std::uint32_t n);
void Qov_reset_coeffs(std::uint32_t n, const std::uint32_t* pr);

int Qov_int_numberOfPrimes();
std::uint32_t* Qov_int_listOfPrimes();
int Qov_numberOfPrimes();
std::uint32_t* Qov_listOfPrimes();

// Exported for outside callers; nothing inside the engine calls them.
void Qov_int_vect_set_one(std::uint32_t* v);
void Qov_int_vect_set(std::uint32_t* d, const std::uint32_t* s);
void Qov_int_vect_inv(std::uint32_t* v);
void Qov_vect_set_one(std::uint16_t* v);
void Qov_vect_set(std::uint16_t* d, const std::uint16_t* s);
void Qov_vect_inv(std::uint16_t* v);
/// Not provided: always the fatal error "Pas fait String_Float_to_Dom_length\n".
int String_Float_to_Dom_length(const char* text, std::uint32_t* residues);
/// Does nothing.
void remap_vector();
}
