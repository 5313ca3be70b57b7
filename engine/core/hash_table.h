// Monomial hash table of each build: every monomial of a matrix is entered once and gets a code
// (the order of first sight); the matrix builder later stores each code's column in its bucket.
// The hash of a monomial is linear in its exponents (slots read as base-2^lane digits, mod P), so
// a product c * m is looked up from the two factors' codes without being formed.
// Probing runs downwards from the start bucket and wraps once; the table never grows.
#pragma once

#include "engine/core/build.h"
#include "engine/core/expos.h"

#include <cstdint>

namespace qov {

/// One bucket; bucket k also serves as the record of code k (its codes_bucket field).
struct Bucket {
  ExpoWord* monomial;         ///< exponent words of a headed monomial; null = empty
  std::uint32_t code;         ///< the code given to that monomial
  std::uint32_t codes_bucket; ///< in bucket k: the bucket holding the monomial of code k
  std::uint32_t collision;    ///< 1 once a probe for another monomial passed here
  std::uint32_t column;       ///< the monomial's final column (written by the matrix builder)
};
static_assert(sizeof(Bucket) == 24);

/// The table head; its P + 1 buckets follow it in the same allocation.
struct Table_de_Recherche {
  std::uint32_t number; ///< codes 0 .. number - 1 have been handed out
  std::uint32_t prime;  ///< P, the modulus this table was made for
  Bucket* buckets() { return reinterpret_cast<Bucket*>(this + 1); }
  const Bucket* buckets() const { return reinterpret_cast<const Bucket*>(this + 1); }
};
static_assert(sizeof(Table_de_Recherche) % alignof(Bucket) == 0);

/// Sizes and the current table of build B; the sizes survive memory resets.
template <EngineBuild B> struct HashState {
  std::uint32_t qov_max_index = 50000;  ///< the column limit of a matrix
  std::uint32_t qov_hash_prime = 59999; ///< P
  Table_de_Recherche* ptr_Base_Exposants = nullptr;
};
template <EngineBuild B> inline constinit HashState<B> hash_state{};

/// Largest _index a computation may give: above it the table would pass 4 GiB.
inline constexpr std::uint32_t kMaxIndexOption = 154350409;

/// P for the column limit M by the engine's table of primes; M below 512 is fatal.
template <EngineBuild B> [[nodiscard]] std::uint32_t select_hash_prime(std::uint32_t m);
/// qov_hash_prime := select_hash_prime(qov_max_index).
template <EngineBuild B> void set_hash_prime();
/// The option _index: 0 keeps the current sizes; 1..154350409 sets the column limit and P
/// together; anything else (negative included) is fatal.
template <EngineBuild B> void set_max_index(std::int64_t index);

/// Hash code of the exponent words a modulo p.
template <EngineBuild B> [[nodiscard]] std::uint32_t hash_Expos(const ExpoWord* a, std::uint32_t p);
/// Stores the hash code (current P) in the head of each of the n headed records.
template <EngineBuild B> void set_hash_records(Expos<B>* const* records, std::uint32_t n);

/// Forgets the current table (it goes with the zones at a memory reset); the sizes stay.
template <EngineBuild B> inline void forget_hash_table() {
  hash_state<B>.ptr_Base_Exposants = nullptr;
}

/// A new table for the current P in the current zone, buckets not cleared.
template <EngineBuild B> Table_de_Recherche* dynamic_Table_de_Recherche();
/// Clears every probed bucket and the number of codes.
template <EngineBuild B> void init_Table(Table_de_Recherche* t);
/// Clears only the buckets of codes handed out since the last emptying; codes restart at 0.
template <EngineBuild B> void empty_table(Table_de_Recherche* t);

[[nodiscard]] inline std::uint32_t Max_Code(const Table_de_Recherche* t) {
  return t->number;
}

/// Find-or-insert.  c null: the headed record m itself (its stored hash is used, m is stored
/// without a copy).  c not null: the product of the raw cofactor c, whose hash is h, and m (a
/// new pool record only when the product is new).  Sets code and mono (the headed record);
/// returns true when the monomial was new.
template <EngineBuild B>
bool get_code(std::uint32_t h, const ExpoWord* c, Expos<B>* m, Table_de_Recherche* t,
              std::uint32_t& code, Expos<B>*& mono);

/// Find only, same arguments; returns the column stored for the monomial, which must be there.
template <EngineBuild B>
[[nodiscard]] std::uint32_t find_code(std::uint32_t h, const ExpoWord* c, const Expos<B>* m,
                                      const Table_de_Recherche* t);

/// The bucket holding the monomial of code k.
inline Bucket& bucket_of_code(Table_de_Recherche* t, std::uint32_t k) {
  return t->buckets()[t->buckets()[k].codes_bucket];
}

} // namespace qov

extern "C" {
int Qov_int_get_code(std::uint32_t h, const qov::ExpoWord* c, qov::Expos<qov::IntBuild>* m,
                     qov::Table_de_Recherche* t, std::uint32_t* code,
                     qov::Expos<qov::IntBuild>** mono);
int Qov_get_code(std::uint32_t h, const qov::ExpoWord* c, qov::Expos<qov::ModpBuild>* m,
                 qov::Table_de_Recherche* t, std::uint32_t* code,
                 qov::Expos<qov::ModpBuild>** mono);
std::uint32_t Qov_int_find_code(std::uint32_t h, const qov::ExpoWord* c,
                                const qov::Expos<qov::IntBuild>* m,
                                const qov::Table_de_Recherche* t);
std::uint32_t Qov_find_code(std::uint32_t h, const qov::ExpoWord* c,
                            const qov::Expos<qov::ModpBuild>* m, const qov::Table_de_Recherche* t);
std::uint32_t Qov_int_max_index();
std::uint32_t Qov_max_index();
}
