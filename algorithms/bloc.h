// Normal-set blocks of the degree-to-lex FGLM (integer build): a block pairs a monomial of the
// degree family with its normal form and the number of consecutive powers of the last variable
// accepted for it; block lists chain them. Both kinds live in free-list pools never given back to
// the system. A block owns its monomial node and its normal form; a list owns its cells, and only
// kill_all_List_Bloc gives back the blocks they hold.
#pragma once

#include "families/dmp_bigdexp_vgf.h"
#include "families/family.h"
#include "runtime/printer.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

/// One block: the monomial t (one term node of DMP__BigDexp__VGF whose coefficient slot means
/// nothing while the block lives), the normal form of t, the count c standing for t, t x_u, ...,
/// t x_u^(c-1), and the next block of a chain.
struct sBloc {
  DMP__BigDexp__VGF monomial;
  DMP__BigDexp__VGF normal_form;
  std::uint32_t count;
  sBloc* next;
};
using Bloc = sBloc*;
/// A block-list cell {block, next}.
using sList_Bloc = qov::fam::Cell<sBloc>;
using List_Bloc = sList_Bloc*;
static_assert(sizeof(sBloc) == 32 && offsetof(sBloc, count) == 16 && offsetof(sBloc, next) == 24);
static_assert(sizeof(sList_Bloc) == 16);

namespace qov::ordering {
/// The pool traits of both kinds (the families' Pool through PoolSpec, so the list operations are
/// the families' generic ones): 500 records a block, taken through Wz_int_Wz_malloc.
struct BlocPool {
  using Node = sBloc;
  using List = sList_Bloc;
};
/// The state of the two pools; a reset is one assignment.
struct BlocPools {
  qov::fam::PoolState<sBloc> blocks;
  qov::fam::PoolState<sList_Bloc> lists;
};
inline constinit BlocPools bloc_pools{};

/// Gives back b's monomial node (a fresh zero vector in its slot first), its normal form and the
/// record; answers the former successor. Null gives null.
Bloc kill_bloc(Bloc b);
/// The same for every block of the chain, the records spliced back at once.
void kill_all_blocs(Bloc chain);
/// kill_all_blocs on every cell's chain, then the cells.
void kill_all_list(List_Bloc l);
/// A new record with b's count and successor (shared) and deep copies of the monomial and the
/// normal form; b's monomial slot gets a fresh zero vector first. Null gives null.
Bloc copy_one_bloc(Bloc b);
/// Copies of every block of the chain, linked in order, the last link null.
Bloc copy_blocs(Bloc chain);
/// New cells, each holding copy_blocs of the cell's chain.
List_Bloc copy_list(List_Bloc l);
/// h for the empty list; any other list is fatal (blocks have no hash).
std::uint32_t hash_list(List_Bloc l, std::uint32_t h);
} // namespace qov::ordering

namespace qov::fam {
template <class E> struct PoolSpec<ordering::BlocPool, E> {
  static constexpr bool kBlock = std::is_same_v<E, sBloc>;
  static constexpr bool kTerm = false;
  static constexpr bool kSized = false;
  static constexpr bool kStableBoolean = true;
  static constexpr std::uint32_t kPerBlock = 500;
  [[nodiscard]] static PoolState<E>& state() {
    if constexpr (kBlock)
      return ordering::bloc_pools.blocks;
    else
      return ordering::bloc_pools.lists;
  }
  [[nodiscard]] static const char* name() { return kBlock ? "Bloc" : "List_Bloc"; }
  [[nodiscard]] static const char* owner() {
    return "ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF";
  }
  [[nodiscard]] static Wz_malloc_function hook() { return Wz_int_Wz_malloc; }
  [[nodiscard]] static std::uint32_t raw_size() { return sizeof(E); }
};
} // namespace qov::fam

#define QOV_FAMILY Bloc
#define QOV_I ::qov::ordering::BlocPool
#define QOV_FN(id, result, pre, post, params, call) result QOV_NAME(pre, post) params;
#define QOV_VAR(id, type, pre, post, member) extern type& QOV_NAME(pre, post);
#include "algorithms/bloc_names.def"
#undef QOV_FN
#undef QOV_VAR
#undef QOV_I
#undef QOV_FAMILY

// The printers write only the frames of lists: a block's own form is empty.
Basic_Print operator<<(Basic_Print p, Bloc b);
Fortran_Print operator<<(Fortran_Print p, Bloc b);
Kelpo_Print operator<<(Kelpo_Print p, Bloc b);
Lisp_Print operator<<(Lisp_Print p, Bloc b);
/// "[" "," between elements "]"; "[]" for the empty list.
Basic_Print operator<<(Basic_Print p, List_Bloc l);
Fortran_Print operator<<(Fortran_Print p, List_Bloc l);
/// "{" " , " between elements "}"; "{}" for the empty list.
Kelpo_Print operator<<(Kelpo_Print p, List_Bloc l);
/// "(" a blank between elements ")"; "NIL" for the empty list.
Lisp_Print operator<<(Lisp_Print p, List_Bloc l);
