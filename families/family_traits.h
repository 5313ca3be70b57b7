// What tells the three polynomial families apart, gathered in one instance-traits struct per
// family: the coefficient trait (a VGF handle to heap residues, or the GFC residue itself), the
// exponent trait over the domain's free functions, the build's block allocator hook, the name
// strings of the family's messages, and the family's state (pools, counters, switches) in one
// struct, so that the generic package (family.h) is written once.
#pragma once

#include "domains/big_dexp.h"
#include "domains/big_lexp.h"
#include "domains/drldrl.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "families/coef_arith.h"
#include "families/exp_order.h"
#include "families/family_types.h"
#include "runtime/files.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace qov::fam {

// ---- coefficient traits ----

/// Residue vectors: each term owns its own vector in the residue heap.
struct VgfCoef : VgfArith {
  using Value = VGF;
  static constexpr const char* kName = "VGF";
  static void init() { init_VGF(); }
  [[nodiscard]] static void (*handler())() { return VGF_handler; }
  /// A new vector holding the residues of c.
  [[nodiscard]] static Value copy(Value c) {
    VGF r;
    r.v = new_Implement_VGF();
    std::copy_n(c.v, size_of_vectors, r.v);
    return r;
  }
};

/// Prime-field residues, stored in the node.
struct GfcCoef : GfcArith {
  using Value = GFC;
  static constexpr const char* kName = "GFC";
  static void init() { init_GFC(); }
  [[nodiscard]] static void (*handler())() { return GFC_handler; }
  [[nodiscard]] static Value copy(Value c) { return c; }
};

// ---- exponent traits ----

struct BigDexpExp : BigDexpOrder {
  static constexpr const char* kName = "BigDexp";
  /// 64-bit words of a monomial in the current domain (the term node's W).
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_BigDexp; }
  static void init() { init_BigDexp(); }
  static void set_nb_var(std::uint32_t n, std::uint32_t b, std::uint32_t x) {
    set_nb_var_BigDexp(n, b, x);
  }
};

struct BigLexpExp : BigLexpOrder {
  static constexpr const char* kName = "BigLexp";
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_BigLexp; }
  static void init() { init_BigLexp(); }
  static void set_nb_var(std::uint32_t n, std::uint32_t b, std::uint32_t x) {
    set_nb_var_BigLexp(n, b, x);
  }
};

struct DrldrlExp : DrldrlOrder {
  static constexpr const char* kName = "DRLDRL";
  [[nodiscard]] static std::uint32_t words() { return internal_nb_dbl_block_DRLDRL; }
  static void init() { init_DRLDRL(); }
  static void set_nb_var(std::uint32_t n, std::uint32_t b, std::uint32_t x) {
    set_nb_var_DRLDRL(n, b, x);
  }
};

// ---- names and state ----

/// The pool kinds, in the order of FamilyNames::pool.
enum class PoolKind : std::uint8_t { Term = 0, List = 1, ListList = 2, Record = 3 };

/// The family's name in its messages, and each pool's ("List_DMP__BigDexp__VGF", ...).
struct FamilyNames {
  const char* family;
  const char* pool[4];
};

/// Builds the names from the family's suffix token, so that each is spelt once.
#define QOV_FAMILY_NAMES(suffix)                                                                   \
  ::qov::fam::FamilyNames {                                                                        \
#suffix, {                                                                                     \
#suffix, "List_" #suffix, "List_List_" #suffix, "Statistiques_" #suffix                      \
    }                                                                                              \
  }

/// One free-list pool: its head (the next element handed out), its sort sentinel (linked to
/// itself; null until the pool is created) and the number of blocks it took.
template <class E> struct PoolState {
  E* root = nullptr;
  E* z = nullptr;
  std::uint32_t stat_wz = 0;
};

/// Largest 64-bit word count of a monomial of any of the exponent types.
inline constexpr std::uint32_t kMaxDomainWords = std::max(
    {qov::wz::kMaxWordsBigDexp, qov::wz::kMaxWordsBigLexp, qov::wz::kMaxWords32DRLDRL / 2});

/// The pools a sized pool (term nodes, pairs) set aside, one per word count: a change of word
/// count parks the pool in use under its count and takes up the one parked under the new count,
/// so that domains taken in turn reuse what each took, blocks never being given back. An entry
/// whose sentinel is null holds no pool.
template <class E> struct ParkedPools {
  std::array<PoolState<E>, kMaxDomainWords + 1> by_words{}; ///< word counts 0 to the largest
};

/// Everything one family keeps between calls; a reset is one assignment.
template <class I> struct FamilyState {
  PoolState<typename I::Node> terms;
  ParkedPools<typename I::Node> parked_terms; ///< term pools of the other word counts
  PoolState<typename I::List> lists;
  PoolState<typename I::ListList> list_lists;
  PoolState<typename I::Stats> records;
  std::uint32_t last_Objet = 0;                ///< W for which the term pool was last created
  PolyId gensym = 0;                           ///< the last id given out
  int memo_print_coef = 1;                     ///< the printers' coefficient switch
  std::size_t MAX_COEF = 20000;                ///< capacity of the coefficient-gathering buffer
  int have_sentinelle = 1;                     ///< basis lists hold sentinel heads
  const char* info_string = nullptr;           ///< label of the work in progress
  typename I::Node* memo_all_monoms = nullptr; ///< monomials gathered for the sparse dimension
  typename I::List* old_base = nullptr; ///< the basis whose leading terms the staircase reads
  void (*handler)() = nullptr;          ///< status handler (set by fresh_state)
  bool initialised = false;             ///< init_ ran
};

/// The traits of family Self: coefficient C, exponents E, allocator hook Hook. Self adds its
/// names (kNames) and its state (static FamilyState<Self> state_, defined with its fixed names).
template <class Self, class C, class E, Wz_malloc_function& Hook> struct FamilyTraits {
  using Coef = C;
  using Exp = E;
  using Node = Term<typename C::Value, Self>;
  using List = Cell<Node>;
  using ListList = Cell<List>;
  using Stats = Record<Self>;
  using Garb = GarbList<List>;
  [[nodiscard]] static Wz_malloc_function hook() { return Hook; }
};

struct BigDexpVgf : FamilyTraits<BigDexpVgf, VgfCoef, BigDexpExp, Wz_int_Wz_malloc> {
  static constexpr FamilyNames kNames = QOV_FAMILY_NAMES(DMP__BigDexp__VGF);
  static FamilyState<BigDexpVgf> state_;
};
struct BigLexpVgf : FamilyTraits<BigLexpVgf, VgfCoef, BigLexpExp, Wz_int_Wz_malloc> {
  static constexpr FamilyNames kNames = QOV_FAMILY_NAMES(DMP__BigLexp__VGF);
  static FamilyState<BigLexpVgf> state_;
};
struct DrldrlGfc : FamilyTraits<DrldrlGfc, GfcCoef, DrldrlExp, Wz_Wz_malloc> {
  static constexpr FamilyNames kNames = QOV_FAMILY_NAMES(DMP__DRLDRL__GFC);
  static FamilyState<DrldrlGfc> state_;
};

static_assert(check_layouts<VGF, BigDexpVgf>() && check_layouts<VGF, BigLexpVgf>() &&
              check_layouts<GFC, DrldrlGfc>());

} // namespace qov::fam
