// Cells of the Hilbert-series computation, one set per build: staircase cells (one monomial each)
// and the term cells of Hilbert polynomials (polynomials in T), each kind with a pool of 500-cell
// blocks taken through the build's allocator hook and never given back. The two builds differ in
// the exponent lane width of a staircase cell (16 or 8 bits) and in the exponent type whose word
// count sizes it; everything else is written once over a build trait.
#pragma once

#include "domains/big_dexp.h"
#include "domains/drldrl.h"
#include "runtime/files.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qov::hilbert {

using qov::wz::ExpWord;

/// Integer build: `Wz_int_` names, 16-bit exponents, word count of BigDexp.
struct IntHilbert {
  using L = qov::wz::Lanes16;
  [[nodiscard]] static std::uint32_t nvars() { return internal_nb_var_BigDexp; }
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_BigDexp; }
  static constexpr std::uint32_t kMaxWords = qov::wz::kMaxWordsBigDexp;
  [[nodiscard]] static void* block(std::uint32_t bytes) { return Wz_int_Wz_malloc(bytes); }
  [[nodiscard]] static bool divides(const ExpWord* a, const ExpWord* b) {
    return is_sub_BigDexp(a, b) != 0;
  }
  [[nodiscard]] static bool is_one(const ExpWord* m) { return null_BigDexp(m) != 0; }
  static void clear(ExpWord* m) { set_null_BigDexp(m); }
  static void copy(ExpWord* dst, const ExpWord* src) { copy_BigDexp(dst, src); }
  /// x_i's exponent in a monomial of the build's family.
  [[nodiscard]] static std::uint32_t extract(const ExpWord* m, std::uint32_t i) {
    return extraire_BigDexp(m, i);
  }
};

/// Prime-field build: `Wz_` names, 8-bit exponents, word count of DRLDRL.
struct ModpHilbert {
  using L = qov::wz::Lanes8;
  [[nodiscard]] static std::uint32_t nvars() { return internal_nb_var_DRLDRL; }
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_DRLDRL; }
  static constexpr std::uint32_t kMaxWords = (qov::wz::kMaxWords32DRLDRL + 1) / 2;
  [[nodiscard]] static void* block(std::uint32_t bytes) { return Wz_Wz_malloc(bytes); }
  [[nodiscard]] static bool divides(const ExpWord* a, const ExpWord* b) {
    return is_sub_DRLDRL(a, b) != 0;
  }
  [[nodiscard]] static bool is_one(const ExpWord* m) { return null_DRLDRL(m) != 0; }
  static void clear(ExpWord* m) { set_null_DRLDRL(m); }
  static void copy(ExpWord* dst, const ExpWord* src) { copy_DRLDRL(dst, src); }
  [[nodiscard]] static std::uint32_t extract(const ExpWord* m, std::uint32_t i) {
    return extraire_DRLDRL(m, i);
  }
};

/// Staircase cell (`cogen`): 16 bytes, then W exponent words holding x_i at lane i in variable
/// order (lane i % per-word at the low end of word i / per-word); lanes from n on are 0.
template <class B> struct Cogen {
  std::uint64_t spare; ///< read by nothing; goes along with a copy
  Cogen* next;

  [[nodiscard]] ExpWord* words() { return reinterpret_cast<ExpWord*>(this + 1); }
  [[nodiscard]] const ExpWord* words() const { return reinterpret_cast<const ExpWord*>(this + 1); }
  [[nodiscard]] static std::uint32_t bytes() { return 16 + 8 * B::words(); }
};

/// Term cell of a Hilbert polynomial (`univarpoly`): exponent of T, coefficient, link. The
/// exponent is held in 32 bits of its 64-bit slot; coefficients are computed modulo 2^64.
template <class B> struct Univar {
  std::uint32_t expo;
  std::uint32_t spare;
  std::int64_t coef;
  Univar* next;

  [[nodiscard]] static std::uint32_t bytes() { return 24; }
};

static_assert(sizeof(Cogen<IntHilbert>) == 16 && sizeof(Univar<IntHilbert>) == 24);
static_assert(offsetof(Univar<IntHilbert>, coef) == 8 && offsetof(Univar<IntHilbert>, next) == 16);
static_assert(offsetof(Cogen<IntHilbert>, next) == 8);

/// Result of the variable count (`VAR`): the first variable with the largest count, that count,
/// and how many variables have it.
struct Var {
  std::int32_t index;
  std::uint32_t max;
  std::int32_t ties;
};

/// One pool: free list (`root_staircase` / `root_Hilb_Poly`), the self-linked sorting sentinel
/// (`z_staircase` / `z_Hilb_Poly`) and the block counter (`stat_wz_staircase` /
/// `stat_wz_Hilb_Poly`).
template <class Cell> struct Pool {
  Cell* root = nullptr;
  Cell* z = nullptr; ///< null until the pool is first made
  std::int32_t stat_wz = 0;
};

/// A growable heap array for what is sized by the staircase or by n.
template <class T> struct Scratch {
  T* data = nullptr;
  std::uint32_t capacity = 0;
};

/// All state of one build, constant-initialised: one reset is one assignment.
template <class B> struct State {
  Pool<Cogen<B>> staircase;
  Pool<Univar<B>> hilb;
  std::uint32_t last_Objet_staircase = 0; ///< word count the staircase pool was made for
  /// The staircase pools of the other word counts, set aside at a change of count and taken up
  /// again at the next call of their count (an entry whose sentinel is null holds none).
  std::array<Pool<Cogen<B>>, B::kMaxWords + 1> parked_staircase{};
  std::int32_t pourf_v = 0; ///< vertical splits of the last computation
  std::int32_t pourf_h = 0; ///< pivot splits of the last computation
  std::int32_t count = 0;   ///< exact divisions by 1 - T of the last computation
  std::int32_t verboselevel = 1;
  Scratch<std::uint32_t> counts;   ///< per-variable counts of a split step
  Scratch<std::uint32_t> powers;   ///< pure-power exponents per variable
  Scratch<Cogen<B>*> sort_cells;   ///< the degree sort's array
  Scratch<Cogen<B>*> merge_buffer; ///< the degree sort's merge buffer
  /// Every block taken (they are never given back): what the two pools hold from the system.
  Scratch<void*> blocks;
  std::uint32_t block_count = 0;
};

template <class B> inline State<B> state{};

} // namespace qov::hilbert
