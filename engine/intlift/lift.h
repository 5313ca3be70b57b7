// Lifting of the integer build: Chinese remaindering over the batch's primes, rational
// reconstruction, primitive integer parts of result rows, the later passes' combination over the
// accumulated modulus, the move of result monomials.  Every temporary lives in the current zone
// (each step takes a mark, cuts back to it and slides its survivors down), so all of it needs GMP
// in engine mode; the entry points reachable outside it enter it for their scope only.
#pragma once

#include "engine/core/dom.h"
#include "engine/core/dpol.h"
#include "engine/core/int_layer.h"

#include <cstdint>
#include <cstdio>
#include <span>

// The sources follow the stages: lift_setup.cpp, lift_rows.cpp, lift_later.cpp, lift_print.cpp;
// lift_names.cpp the fixed names, int_dom.cpp the pass's primes and the layer's constants for
// them; lift_work.h their shared helpers.  In engine mode GMP allocates from the zones
// (engine/core/gmp_alloc.cpp: a reallocation copies into a new block, a release does nothing;
// EngineMode in engine/base/glue.h switches it).
namespace qov {

using IntDpol = Dpol<IntBuild>;

/// Lifting set-up of the current batch (init_Lift_INT): a product tree, its constants made once
/// per batch, the reconstruction bound.  The values' limbs live in the zone that
/// was current at the set-up; the constants table comes from the table allocator and is reused
/// while it is large enough.  A memory reset forgets all of it.
struct LiftSetup {
  std::uint32_t valid_number_of_primes = 0;    ///< n
  const std::uint32_t* valid_Primes = nullptr; ///< the batch's primes, ascending
  INT product = {};                            ///< M = p0 * ... * p(n-1)
  INT bound = {};                              ///< B, the first pass's reconstruction bound
  INT* chinese_cstes = nullptr;                ///< 2n - 2 constants in pre-order (n >= 2)
  std::uint32_t cstes_room = 0;                ///< entries the table has room for
  mp_limb_t* flat = nullptr;        ///< n constants inv_i * (M / p_i) of flat_stride limbs (n >= 2)
  mp_size_t flat_stride = 0;        ///< limbs of M
  std::uint64_t flat_room = 0;      ///< limbs the flat table has room for
  bool ready = false;               ///< a set-up exists
  std::int32_t init_int_count = -1; ///< prime count of Qov_int_init_INT's last set-up
};

/// Slots of glisser_expos_dpols, outside the zones (a cut must not reach them).
struct ExposScratch {
  Expos<IntBuild>*** slots = nullptr;
  std::byte* staging = nullptr; ///< copies of the monomials above the zone's top
  std::uint32_t slot_room = 0;
  std::uint64_t staging_room = 0;
};

/// The powers of 2^64 modulo the batch's primes of the word combination, outside the zones so
/// that the pass constants take no more zone room than the pairs of primes they replace; grown by
/// doubling, forgotten with the set-up.
struct PowersScratch {
  std::uint32_t* powers = nullptr;
  std::uint64_t room = 0;
};

/// What the integer build's lifting keeps in engine memory (the set-up's values in the zones,
/// its tables and scratch from the table allocator); a memory reset forgets it.  The names
/// g_lift, g_expos_scratch and g_powers_scratch reach it.
struct LiftMemory {
  LiftSetup setup;
  ExposScratch expos_scratch;
  PowersScratch powers_scratch;
};
/// Forgotten by every memory reset of the integer build (forget_layer_memory).
inline constinit LiftMemory g_lift_memory{};
inline constexpr LiftSetup& g_lift = g_lift_memory.setup;
inline constexpr ExposScratch& g_expos_scratch = g_lift_memory.expos_scratch;
inline constexpr PowersScratch& g_powers_scratch = g_lift_memory.powers_scratch;

/// Per-coefficient lifting record: the Chinese-remaindered (or combined) value and the fraction
/// recovered from it (0/1 when none was).
struct LiftRecord {
  INT value;
  INT num;
  INT den;
};

/// Constants of a later pass over a batch of product P, with the accumulated modulus Macc.
struct UpgradeConstants {
  INT c1;          ///< P * (P^-1 mod Macc): 1 mod Macc, 0 mod P; multiplies the stored values
  INT c2;          ///< Macc * (Macc^-1 mod P): 0 mod Macc, 1 mod P; multiplies the new values
  std::uint32_t b; ///< size bound: a value is small when its word count is below b (0: none is)
  // The same combination in words (when P is the set-up's product and Macc > 1 is coprime to
  // it): value = old mod Macc + Macc * t, t = (r_i - old) Macc^-1 mod p_i, Chinese-remaindered.
  INT macc_old = {};                     ///< Macc before the pass
  const std::uint32_t* primes = nullptr; ///< the set-up's primes (null: no word form)
  std::uint32_t nprimes = 0;             ///< their count
  std::uint32_t* macc_inv = nullptr;     ///< (Macc mod p_i)^-1 mod p_i
  std::uint32_t* powers = nullptr;       ///< 2^(64 j) mod p_i at i * powers_stride + j
  mp_size_t powers_stride = 0;           ///< max(limbs of macc_old, 2)
  std::uint64_t* reciprocals = nullptr;  ///< floor((2^64 - 1) / p_i), for divisions by p_i
};

// ---- set-up of a batch ----

/// The set-up of the current batch (the primes of Qov_int_listOfPrimes); nothing while lifting
/// is off.
void init_lift();
/// The set-up over the n given distinct primes (kept by pointer), whatever the lifting switch:
/// for printing values known modulo other primes than the batch's.
void init_lift_over(const std::uint32_t* primes, std::uint32_t n);
/// p_first * ... * p_(end-1) of the set-up's primes, compacted after each multiplication.
[[nodiscard]] INT prime_product(std::uint32_t first, std::uint32_t end);
/// B: floor(sqrt(floor(M/2))) for one prime, floor(sqrt(floor(floor(M/2)/p0))) for more.
[[nodiscard]] INT compute_bound(const INT& m);
/// The 2n - 2 constants of the product tree over the n primes, into table (room for 2n).
void init_chinese_cstes(INT* table, const std::uint32_t* primes, std::uint32_t n);
/// The Chinese value x = sum r_i * inv_i * (M / p_i): x = r_i mod p_i, x >= 0, not reduced
/// modulo M.  For n = 1 the residue itself.
[[nodiscard]] INT chinese(const std::uint32_t* residues, const std::uint32_t* primes,
                          const INT* constants, std::uint32_t n);
/// Rational reconstruction of x modulo the set-up's M under its bound B: 1 and num/den
/// (den > 0, in lowest terms, sign on num) or 0 and 0/1.
int lift_int(const INT& x, INT* num, INT* den);

// ---- lifting of rows ----

/// out[k] = residue of term col of poly modulo prime k, for the set-up's primes (a template, so
/// that the build's state is reached where it is complete).
template <EngineBuild B = IntBuild>
inline void vident(std::uint32_t* out, const IntDpol* poly, std::uint32_t col) {
  const std::int32_t n = dom_state<B>.maxi_vectorize;
  const std::uint32_t* const* arrays = poly->coefs();
  for (std::int32_t k = 0; k < n; ++k)
    out[k] = arrays[k][col];
}
/// Chinese remaindering then reconstruction of one coefficient into rec; 1 when it lifts.
int try_lift_one(const std::uint32_t* residues, LiftRecord* rec);
int try_lift_row(const IntDpol* poly, std::uint32_t col, LiftRecord* rec);
/// First pass: 1 when every coefficient of the s-term row lifts (coefs = the primitive integer
/// polynomial, scaled by the lcm L of the denominators; *lcm = L when lcm is not null), else 0
/// (coefs = the Chinese values).  New values are left at the top of the current zone; the row's
/// scratch buffers (none longer than the modulus and a limb) are made once under the caller's
/// mark.  Once a term fails and no failure message can be written, the later terms get only their
/// Chinese values.
int primpart(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s);

/// a^-1 mod m in [0, m); a and m coprime.
[[nodiscard]] INT inv_mod(const INT& a, const INT& m);
/// The size bound of later passes: the limb count of Macc minus 3.  Below five limbs no value
/// is small and the answer is 0 (a later pass then combines and reconstructs nothing).
[[nodiscard]] std::uint32_t compute_bound_size(const INT& macc);
/// A later pass over a batch of product p: c1, c2, then macc := macc * p and the size bound,
/// which it writes as "Compute_upper bound %u\n" through the progress channel.
[[nodiscard]] UpgradeConstants begin_later_pass(INT* macc, const INT& p);
/// Combines one stored value old with the batch's residues over macc and, unless combine_only
/// (or b is 0), reconstructs it; 1 when it reconstructs.
int try_upgrade_lift_one(const std::uint32_t* residues, LiftRecord* rec, const INT& old,
                         const INT& macc, std::uint32_t b, const INT& c1, const INT& c2,
                         bool combine_only);
int try_upgrade_lift_row(const IntDpol* poly, std::uint32_t col, LiftRecord* rec, const INT& old,
                         const INT& macc, std::uint32_t b, const INT& c1, const INT& c2,
                         bool combine_only);
/// Later pass: coefs hold the values of earlier passes; the last term is combined and
/// reconstructed first, and after the first failure the rest are only combined.  1 when all
/// reconstruct (coefs and *lcm as in primpart), else 0 (coefs = the combined values).
int primpart_upgrade(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s, const INT& macc,
                     std::uint32_t b, const INT& c1, const INT& c2);
/// The same with the pass's constants: combines in words when k has the word form for the
/// current set-up (same values as the form with c1 and c2).
int primpart_upgrade(INT* lcm, INT* coefs, const IntDpol* poly, std::uint32_t s, const INT& macc,
                     const UpgradeConstants& k);

// ---- printing path ----

/// Chinese remaindering then, unless chinese-only printing is on, reconstruction into rec's
/// num/den (chinese-only: num = the Chinese value, den = 1); a zero value counts as lifted.
int lift_one(const std::uint32_t* residues, LiftRecord* rec);
/// flag 1: vident then lift_one; any other flag answers 1 at once.
int lift_row(const IntDpol* poly, std::uint32_t col, LiftRecord* rec, int flag);
/// "(num/den)" through the engine's output writer.
void see_fraction(const INT& num, const INT& den);
/// The lifted value through output stream f: "NYA", the integer or "(num/den)".
void lift_output(std::FILE* f, const std::uint32_t* residues);
/// The signed form of a term's coefficient ("+" unless first, 1 and -1 written only with
/// with_one); answers 0 after 1 or -1, else 1 without with_one and 0 with it.
int lift_output_sgn(std::FILE* f, const std::uint32_t* residues, bool first, bool with_one);
/// Lifts the n residue vectors in order into integers over their common denominator: 0 at the
/// first one that does not lift, else 1.
int lift_array(const std::uint32_t* const* vectors, INT* out, std::uint32_t n);

/// Moves the monomials of the count polynomials to the top of the current zone, copying each
/// distinct monomial once (slots that held one pointer share the copy), and writes
/// "Copy %.2f for %u/%u exposants\n" through the progress channel.
void glisser_expos_dpols(IntDpol* const* polys, std::uint32_t count);

/// Integer build: takes the primes of the pass from the default table, vectorize entries ending
/// offset_primes below its top; then re-seeds the private random state with 1 and makes it
/// current.  Without force it does nothing once it has run.
template <EngineBuild B> void init_Dom(int force);

/// Integer build: n primes per pass from the current offset (in zone Z3), then the lifting
/// layer's constants are rebuilt (int_dom.cpp, with init_Dom).
template <EngineBuild B> void internal_reset_coeffs(int n);

/// Integer build: as internal_reset_coeffs, with the given primes (ascending, above 2^31) in
/// place of the table's.
template <EngineBuild B> void reset_coeffs_to(std::span<const std::uint32_t> primes);

} // namespace qov

extern "C" {
// The lifting layer's fixed names.
void Qov_int_init_INT();
void Qov_int_init_Chineese_INT();
void Qov_int_re_init_Chineese_INT();
void Qov_int_recursive_init_Chinese();
void init_Lift_INT();
qov::INT prime_product(std::uint32_t first, std::uint32_t end);
qov::INT Qov_int_compute_bound(qov::INT m);
qov::INT* init_Chinese_cstes(const std::uint32_t* primes, std::uint32_t n);
qov::INT Chinese_INT(const std::uint32_t* residues, const std::uint32_t* primes,
                     const qov::INT* constants, std::uint32_t n);
int Qov_int_lift_INT(qov::INT x, qov::INT* num, qov::INT* den);
void VIDENT(std::uint32_t* out, const qov::IntDpol* poly, std::uint32_t col);
int Qov_int_try_lift_one_INT(const std::uint32_t* residues, qov::LiftRecord* rec);
int Qov_int_try_lift_row_INT(const qov::IntDpol* poly, std::uint32_t col, qov::LiftRecord* rec);
int Qov_int_primpart(qov::INT* lcm, qov::INT* coefs, const qov::IntDpol* poly, std::uint32_t s);
qov::INT Qov_int_inv_mod_INT(qov::INT a, qov::INT m);
std::uint32_t Qov_int_compute_bound_size(qov::INT macc);
int Qov_int_try_upgrade_lift_one_INT(const std::uint32_t* residues, qov::LiftRecord* rec,
                                     qov::INT old, qov::INT macc, std::uint32_t b, qov::INT c1,
                                     qov::INT c2, int combine_only);
int Qov_int_try_upgrade_lift_row_INT(const qov::IntDpol* poly, std::uint32_t col,
                                     qov::LiftRecord* rec, qov::INT old, qov::INT macc,
                                     std::uint32_t b, qov::INT c1, qov::INT c2, int combine_only);
/// The last argument is ignored.
int Qov_int_primpart_upgrade(qov::INT* lcm, qov::INT* coefs, const qov::IntDpol* poly,
                             std::uint32_t s, qov::INT macc, std::uint32_t b, qov::INT c1,
                             qov::INT c2, int ignored);
int Qov_int_lift_one_INT(const std::uint32_t* residues, qov::LiftRecord* fraction);
int Qov_int_lift_row_INT(const qov::IntDpol* poly, std::uint32_t col, qov::LiftRecord* rec,
                         int flag);
int Qov_int_recursive_lift_row_INT(const qov::IntDpol* poly, std::uint32_t col,
                                   qov::LiftRecord* rec, int flag);
/// Printing forms (no caller inside the engine): output stream f, then the lifted value.
void Qov_int_lift_output(std::FILE* f, const std::uint32_t* residues);
int Qov_int_lift_output_sgn(std::FILE* f, const std::uint32_t* residues, int first, int with_one);
int Qov_int_lift_array(const std::uint32_t* const* vectors, qov::INT* out, std::uint32_t n);
void glisser_expos_Dpols(qov::IntDpol* const* polys, std::uint32_t count);
}
