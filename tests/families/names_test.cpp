// Compile-only check of the families' fixed names: the address of every name taken with the
// exact type its callers use, spelt out here independently of the package's name lists.
#include "families/dmp_bigdexp_vgf.h"
#include "families/dmp_biglexp_vgf.h"
#include "families/dmp_drldrl_gfc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace {

// Turns a list of function names and signatures into compile-time assertions, so a wrong signature
// stops the build rather than failing a run. The caller names T explicitly; the argument, the
// address of a function or overload set, then has to convert to that one pointer type, which also
// selects the overload. Macro blocks run the same checks for three families, with F supplying the
// family suffix that N pastes onto each stem. The services block at the end repeats many of the
// checks with names written in full. No state is shared except the macro F, which has to be
// defined before a block is expanded and undefined after it.
template <class T> constexpr bool has(T) {
  // The result is true for whatever T is given, so these asserts do not fail on a false value. A
  // mismatch makes the call itself ill-formed, and the compiler reports the conversion or the
  // unresolved overload. A noexcept function still converts to a plain function pointer, so
  // exception specifications are not pinned by this test.
  return true;
}

// Operands of ## are pasted as written, without being macro-expanded first. Used directly,
// QOV_PASTE_(kill_, F) would give kill_F, so names have to go through the outer macro below.
#define QOV_PASTE_(a, b) a##b
// This extra level expands its arguments before pasting. With F set to DMP__BigDexp__VGF, N(kill_)
// becomes kill_DMP__BigDexp__VGF. It nests as well: in QOV_PASTE(N(add_), _dd) the inner name is
// completed while the argument is being expanded, then _dd is joined on, giving
// add_DMP__BigDexp__VGF_dd. That is how names with text after the family suffix are built.
#define QOV_PASTE(a, b) QOV_PASTE_(a, b)
// F: family suffix; the names below are F's.
#define N(pre) QOV_PASTE(pre, F)

// The names of one pool: K is its infix, E its element handle.
#define POOL_NAMES(K, E)                                                                           \
  static_assert(std::is_same_v<decltype(N(root_##K)), E&>);                                        \
  static_assert(std::is_same_v<decltype(N(z_##K)), E&>);                                           \
  static_assert(std::is_same_v<decltype(N(stat_wz_##K)), std::uint32_t&>);                         \
  static_assert(has<void (*)()>(&N(wz_##K)));                                                      \
  static_assert(has<E (*)()>(&N(new_##K)));                                                        \
  static_assert(has<void (*)()>(&N(init_Objet_##K)));                                              \
  static_assert(has<E (*)(std::uint32_t, void*)>(&N(creat_zone_##K)));                             \
  static_assert(has<E (*)(E&)>(&N(swap_zone_##K)));                                                \
  static_assert(has<E (*)()>(&N(alloc_##K)));                                                      \
  static_assert(has<E (*)(E)>(&N(kill_##K)));                                                      \
  static_assert(has<E (*)(E)>(&N(kill_top_##K)));                                                  \
  static_assert(has<E (*)(E)>(&N(free_##K)));                                                      \
  static_assert(has<E (*)(E, std::uint32_t)>(&N(rest_##K)));                                       \
  static_assert(has<E (*)(E, std::int32_t)>(&N(rest_##K)));                                        \
  static_assert(has<E (*)(E, E)>(&N(append_##K)));                                                 \
  static_assert(has<E (*)(E, E, Boolean(*)(E, E))>(&N(merge_boolean_##K)));                        \
  static_assert(has<std::uint32_t (*)(E)>(&N(size_##K)));                                          \
  static_assert(has<std::uint32_t (*)()>(&N(how_much_##K)));                                       \
  static_assert(has<E (*)(E, int (*)(E, E))>(&N(trier_##K)));                                      \
  static_assert(has<E (*)(E, Boolean(*)(E, E))>(&N(trier_boolean_##K)));

// P, L and LL are the element, list and list-of-lists handles, S is the statistics pointer and C
// the coefficient type. Node sizes are written as numbers, so adding a field to a 16-byte node or
// to the 24-byte statistics record stops the build. Comparing Zero_ inside static_assert also
// requires it to be usable in a constant expression. The decltype checks expect reference types:
// decltype of a bare name yields its declared type, so a plain std::uint32_t variable in place of
// a std::uint32_t& fails. The unsuffixed size, uspensky and integrite are told apart by argument
// type alone.
#define FAMILY_NAMES(P, L, LL, S, C)                                                               \
  static_assert(std::is_pointer_v<P> && std::is_same_v<std::remove_pointer_t<P>, N(s)>);           \
  static_assert(std::is_same_v<std::remove_pointer_t<L>, N(sList_)>);                              \
  static_assert(std::is_same_v<std::remove_pointer_t<LL>, N(sList_List_)>);                        \
  static_assert(sizeof(N(s)) == 16 && sizeof(N(sList_)) == 16 && sizeof(N(sList_List_)) == 16);    \
  static_assert(sizeof(std::remove_pointer_t<S>) == 24 && sizeof(N(Garb_List_)) == 8);             \
  static_assert(N(Zero_) == nullptr);                                                              \
  POOL_NAMES(, P)                                                                                  \
  POOL_NAMES(List_, L)                                                                             \
  POOL_NAMES(List_List_, LL)                                                                       \
  POOL_NAMES(Statistiques_, S)                                                                     \
  static_assert(has<void (*)(P)>(&N(kill_all_)) && has<void (*)(P)>(&N(free_all_)));               \
  static_assert(has<void (*)(L)>(&N(kill_all_List_)) && has<void (*)(L)>(&N(free_all_List_)));     \
  static_assert(has<void (*)(LL)>(&N(kill_all_List_List_)));                                       \
  static_assert(has<void (*)(LL)>(&N(free_all_List_List_)));                                       \
  static_assert(has<void (*)(S)>(&N(kill_all_Statistiques_)));                                     \
  static_assert(has<void (*)(S)>(&N(free_all_Statistiques_)));                                     \
  static_assert(has<void (*)()>(&N(init_List_)) && has<void (*)()>(&N(init_List_List_)));          \
  static_assert(std::is_same_v<decltype(N(last_Objet_)), std::uint32_t&>);                         \
  static_assert(std::is_same_v<decltype(N(gensym_)), std::uint32_t&>);                             \
  static_assert(std::is_same_v<decltype(N(memo_print_coef_)), int&>);                              \
  static_assert(std::is_same_v<decltype(N(MAX_COEF_)), std::size_t&>);                             \
  static_assert(std::is_same_v<decltype(QOV_PASTE(F, _handler)), void (*&)()>);                    \
  static_assert(has<void (*)()>(&N(init_)));                                                       \
  static_assert(has<void (*)(std::uint32_t, std::uint32_t, std::uint32_t)>(&N(set_)));             \
  static_assert(has<void (*)()>(&N(inter_info_)));                                                 \
  static_assert(has<void (*)()>(&N(sentinelle_)) && has<void (*)()>(&N(no_sentinelle_)));          \
  static_assert(has<P (*)(P)>(&N(link_one_)) && has<P (*)(P, std::uint32_t)>(&N(link_one_)));      \
  static_assert(has<P (*)(std::uint32_t, L)>(&N(find_)));                                          \
  static_assert(has<P (*)(std::uint32_t, L, L)>(&N(find_)));                                       \
  static_assert(has<Boolean (*)(Boolean)>(&N(print_coef_)));                                       \
  static_assert(has<std::uint32_t (*)()>(&N(compute_sparse_dim_)));                                \
  static_assert(has<P (*)(L)>(&N(first_List_)) && has<L (*)(L)>(&N(rest_List_)));                  \
  static_assert(has<L (*)(L)>(&N(safe_rest_List_)) && has<P (*)(P)>(&N(rest_)));                   \
  static_assert(has<C (*)(P)>(&N(lc_)) && has<std::uint32_t (*)(L)>(&N(size_first_List_)));        \
  static_assert(has<int (*)(N(s)*)>(&size) && has<int (*)(N(sList_)*)>(&size));                    \
  static_assert(has<L (*)(P, L)>(&N(cons_List_)) && has<LL (*)(L, LL)>(&N(cons_List_List_)));      \
  static_assert(has<L (*)(L)>(&N(reverse_List_)) && has<LL (*)(LL)>(&N(reverse_List_List_)));      \
  static_assert(has<L (*)(L, L)>(&N(concat_List_)));                                               \
  static_assert(has<LL (*)(LL, LL)>(&N(concat_List_List_)));                                       \
  static_assert(has<P (*)(L, std::int32_t)>(&N(elt_List_)));                                       \
  static_assert(has<L (*)(LL, std::int32_t)>(&N(elt_List_List_)));                                 \
  static_assert(has<L (*)(P, L)>(&N(delete_List_)) && has<LL (*)(L, LL)>(&N(delete_List_List_)));  \
  static_assert(has<L (*)(P, L)>(&N(insert_)) && has<L (*)(P, L, int (*)(P, P))>(&N(insert_)));    \
  static_assert(has<P (*)(P)>(&N(copy_)) && has<P (*)(P)>(&N(copy_one_)));                         \
  static_assert(has<L (*)(L)>(&N(copy_all_List_)) && has<L (*)(L)>(&N(copy_List_)));               \
  static_assert(has<LL (*)(LL)>(&N(copy_all_List_List_)));                                         \
  static_assert(has<LL (*)(LL)>(&N(copy_List_List_)));                                             \
  static_assert(has<S (*)(S)>(&N(copy_Statistiques_)) &&                                           \
                has<S (*)(S)>(&N(copy_one_Statistiques_)));                                        \
  static_assert(has<L (*)(P)>(&N(sqfr_)) && has<P (*)(P)>(&N(sqfr_radical_)));                     \
  static_assert(has<void (*)()>(&N(info_factors_)) && has<int (*)(P)>(&uspensky));                 \
  static_assert(has<L (*)(P, Boolean)>(&ntl_factor));                                              \
  static_assert(has<void (*)(P)>(&integrite) && has<void (*)(L)>(&integrite));                     \
  static_assert(has<void (*)(L)>(&integrite_garb));

// N looks F up where it is expanded, not where it is defined, so F has to be set before the block
// below. The #undef after each block is needed too: redefining a macro with different text without
// it is an error.
#define F DMP__BigDexp__VGF
// POOL_NAMES runs four times per family, with K joined to the stem before N adds the suffix. An
// empty K turns root_ into root_DMP__BigDexp__VGF, while List_ gives root_List_DMP__BigDexp__VGF.
// The statistics argument may carry its * because S is used only as a type and is not pasted; E&
// then reads Stats_DMP__BigDexp__VGF*&. For each pool, rest_ has to accept both a std::uint32_t
// and a std::int32_t count, as two separate overloads.
FAMILY_NAMES(DMP__BigDexp__VGF, List_DMP__BigDexp__VGF, List_List_DMP__BigDexp__VGF,
             Stats_DMP__BigDexp__VGF*, VGF)
#undef F
#define F DMP__BigLexp__VGF
FAMILY_NAMES(DMP__BigLexp__VGF, List_DMP__BigLexp__VGF, List_List_DMP__BigLexp__VGF,
             Stats_DMP__BigLexp__VGF*, VGF)
#undef F
#define F DMP__DRLDRL__GFC
FAMILY_NAMES(DMP__DRLDRL__GFC, List_DMP__DRLDRL__GFC, List_List_DMP__DRLDRL__GFC,
             Stats_DMP__DRLDRL__GFC*, GFC)
#undef F

// The text forms, the staircase and the report; X: the short family name of the debug entries.
#define TEXT_NAMES(P, L, LL, C, G, X)                                                              \
  static_assert(has<Fortran_Print (*)(Fortran_Print, P)>(&::operator<<));                          \
  static_assert(has<Fortran_Print (*)(Fortran_Print, L)>(&::operator<<));                          \
  static_assert(has<Fortran_Print (*)(Fortran_Print, LL)>(&::operator<<));                         \
  static_assert(has<Fortran_Print (*)(Fortran_Print, P, C)>(&pseudo_rational_fortran));            \
  static_assert(has<Kelpo_Print (*)(Kelpo_Print, P)>(&::operator<<));                              \
  static_assert(has<Kelpo_Print (*)(Kelpo_Print, L)>(&::operator<<));                              \
  static_assert(has<Kelpo_Print (*)(Kelpo_Print, LL)>(&::operator<<));                             \
  static_assert(has<Basic_Print (*)(Basic_Print, P)>(&::operator<<));                              \
  static_assert(has<Basic_Print (*)(Basic_Print, L)>(&::operator<<));                              \
  static_assert(has<Basic_Print (*)(Basic_Print, LL)>(&::operator<<));                             \
  static_assert(has<Basic_Print (*)(Basic_Print, G)>(&::operator<<));                              \
  static_assert(has<Tex_Print (*)(Tex_Print, P)>(&::operator<<));                                  \
  static_assert(has<void (*)(L)>(&N(fortran_List_)) && has<void (*)(LL)>(&N(fortran_List_List_))); \
  static_assert(has<void (*)(void*)>(&N(pretty_List_)));                                           \
  static_assert(has<void (*)(void*)>(&QOV_PASTE(fsee1_, X)));                                      \
  static_assert(has<void (*)(void*)>(&QOV_PASTE(fsee2_, X)));                                      \
  static_assert(has<void (*)(void*)>(&QOV_PASTE(see1_, X)));                                       \
  static_assert(has<void (*)(void*)>(&QOV_PASTE(see2_, X)));                                       \
  static_assert(has<void (*)(L)>(&Preparation) && has<void (*)(LL)>(&Preparation));                \
  static_assert(has<P (*)(L)>(&N(escalier_)) && has<P (*)(L)>(&N(escalier_block1_)));              \
  static_assert(has<std::uint32_t (*)(L)>(&N(nb_sol_dim0_)));                                      \
  static_assert(has<std::uint32_t (*)(L)>(&N(is_dim0_)));                                          \
  static_assert(has<std::uint32_t (*)(L)>(&N(calculer_nb_solutions_)));                            \
  static_assert(has<int (*)(L)>(&N(dimension0_)) && has<int (*)(P)>(&N(is_univariate_)));          \
  static_assert(has<int (*)(P)>(&simpl_factor));                                                   \
  static_assert(has<void (*)(P, const std::uint32_t*)>(&N(permut_fast_)));

#define F DMP__BigDexp__VGF
TEXT_NAMES(DMP__BigDexp__VGF, List_DMP__BigDexp__VGF, List_List_DMP__BigDexp__VGF, VGF,
           Garb_List_DMP__BigDexp__VGF, BigDexp_VGF)
#undef F
#define F DMP__BigLexp__VGF
TEXT_NAMES(DMP__BigLexp__VGF, List_DMP__BigLexp__VGF, List_List_DMP__BigLexp__VGF, VGF,
           Garb_List_DMP__BigLexp__VGF, BigLexp_VGF)
#undef F
#define F DMP__DRLDRL__GFC
TEXT_NAMES(DMP__DRLDRL__GFC, List_DMP__DRLDRL__GFC, List_List_DMP__DRLDRL__GFC, GFC,
           Garb_List_DMP__DRLDRL__GFC, DRLDRL_GFC)
#undef F
// The term order, arithmetic and elimination names; E is an exponent vector, CO the constant
// builder's name.
#define ARITH_NAMES(P, L, LL, C, CO)                                                               \
  using E = const qov::wz::ExpWord*;                                                               \
  static_assert(has<int (*)(P, P)>(&N(comp_)) && has<int (*)(P, P)>(&N(comp_rev_)));               \
  static_assert(has<int (*)(L, L)>(&N(comp_List_)) && has<int (*)(L, L)>(&N(comp_rev_List_)));     \
  static_assert(has<int (*)(L, L)>(&N(comp_garb_List_)) && has<int (*)(P, P)>(&N(comp_lex_)));     \
  static_assert(has<int (*)(P, P)>(&N(comp2_)) && has<int (*)(L, L)>(&N(comp2_)));                 \
  static_assert(has<Boolean (*)(P, P)>(&N(eq_)) && has<Boolean (*)(P)>(&N(constante_)));           \
  static_assert(has<std::uint32_t (*)(P, std::uint32_t)>(&N(Hash_)));                              \
  static_assert(has<std::uint32_t (*)(L, std::uint32_t)>(&N(Hash_List_)));                         \
  static_assert(has<std::uint32_t (*)(LL, std::uint32_t)>(&N(Hash_List_List_)));                   \
  static_assert(has<qov::wz::ExpWord* (*)(P)>(&N(Degree_)));                                       \
  static_assert(has<std::uint32_t (*)(N(s)*)>(&totalDegree));                                      \
  static_assert(has<std::uint32_t (*)(P)>(&N(totalDegree_)));                                      \
  static_assert(has<P (*)(P, P)>(&QOV_PASTE(N(add_), _dd)));                                       \
  static_assert(has<P (*)(P, P)>(&QOV_PASTE(N(or_), _dd)));                                        \
  static_assert(has<P (*)(P)>(&QOV_PASTE(N(neg_), _d)));                                           \
  static_assert(has<P (*)(C, P)>(&N(scal_)) && has<P (*)(C, P)>(&N(inv_scal_)));                   \
  static_assert(has<P (*)(C, P)>(&N(copy_scal_)) && has<P (*)(C, P)>(&N(scal_Monom_)));            \
  static_assert(has<P (*)(P)>(&N(hMonic_)) && has<L (*)(L)>(&N(hMonic_List_)));                    \
  static_assert(has<C (*)(N(s)*)>(&content));                                                      \
  static_assert(has<P (*)(C, E, P)>(&N(dec_)) && has<P (*)(C, E, P)>(&N(copy_dec_)));              \
  static_assert(has<P (*)(P, P)>(&QOV_PASTE(N(mul_), _dd)));                                       \
  static_assert(has<P (*)(P, P)>(&QOV_PASTE(N(mult_), _dd)) && has<P (*)(P, P)>(&N(mult_)));       \
  static_assert(has<P (*)(E, P)>(&N(shift_)) && has<void (*)(E, P)>(&QOV_PASTE(N(rotate_), _d)));  \
  static_assert(has<P (*)(E, P)>(&N(rotate_)) && has<P (*)(P)>(&N(skel_)));                        \
  static_assert(has<P (*)(E, C)>(&N(monom_)) && has<P (*)(E, C, P)>(&N(monom_)));                  \
  static_assert(has<P (*)(E, E, C)>(&N(monom_)) && has<P (*)()>(&N(one_)));                        \
  static_assert(has<P (*)(C)>(&QOV_PASTE(N(CO), _d)));                                             \
  static_assert(has<P (*)(P, int)>(&N(coeff_)) && has<P (*)(P)>(&N(coeff_)));                      \
  static_assert(has<P (*)(N(s)*, int)>(&differentiate_d));                                         \
  static_assert(has<P (*)(P, P)>(&N(reduire_)));                                                   \
  static_assert(has<P (*)(P, P)>(&QOV_PASTE(N(reduire_), _nonmonic)));                             \
  static_assert(has<P (*)(C, P, C, const std::uint64_t*, P)>(&N(reduire_)));                       \
  static_assert(has<P (*)(N(s)*, N(sList_)*)>(&redPo));                                            \
  static_assert(has<P (*)(N(s)*, N(sList_)*, C&)>(&pseudo_redPo));                                 \
  static_assert(has<P (*)(P, L)>(&N(exquo_)));                                                     \
  static_assert(has<P (*)(P, P)>(&QOV_PASTE(N(gcd_), _dd)));                                       \
  static_assert(has<P (*)(N(s)*, N(s)*, int)>(&GSL_form));                                         \
  static_assert(has<P (*)(P, int)>(&QOV_PASTE(N(eval_var_one_), _d)));                             \
  static_assert(has<P (*)(P)>(&QOV_PASTE(N(eval_var_one_), _d)));                                  \
  static_assert(has<L (*)(L, int)>(&QOV_PASTE(N(eval_var_one_), _d)));                             \
  static_assert(has<P (*)(N(s)*, int)>(&de_homog_d) && has<L (*)(N(sList_)*, int)>(&de_homog_d));  \
  static_assert(has<P (*)(N(s)*, int)>(&homog_d) && has<L (*)(N(sList_)*, int)>(&homog_d));        \
  static_assert(has<P (*)(P)>(&QOV_PASTE(N(keep_first_var_), _d)));                                \
  static_assert(has<void (*)(P)>(&N(minus_link_)));                                                \
  static_assert(has<Boolean (*)(P, std::uint32_t)>(&N(is_eliminated_)));                           \
  static_assert(has<Boolean (*)(P)>(&N(is_eliminated_)));                                          \
  static_assert(has<L (*)(N(sList_)*, std::uint32_t)>(&next_not_retain));                          \
  static_assert(has<L (*)(N(sList_)*, N(sList_)*&, std::uint32_t)>(&retain_polys));                \
  static_assert(has<double (*)(N(s)*)>(&estime_log) && has<double (*)(N(sList_)*)>(&estime_log));  \
  static_assert(has<void (*)(P)>(&N(NTL_)) && has<void (*)(L)>(&N(NTL_List_)));

namespace dexp {
// The preprocessor ignores namespaces, so F is still visible to the whole file until its #undef.
// The namespace does hold the alias E that ARITH_NAMES declares, keeping it out of the enclosing
// unnamed namespace.
#define F DMP__BigDexp__VGF
// The last argument is a name stem, not a type, because the constant builder's name contains the
// coefficient type, which cannot be derived from F. Here Coerce_from_VGF_ gains the family suffix
// and then _d, giving Coerce_from_VGF_DMP__BigDexp__VGF_d.
ARITH_NAMES(DMP__BigDexp__VGF, List_DMP__BigDexp__VGF, List_List_DMP__BigDexp__VGF, VGF,
            Coerce_from_VGF_)
#undef F
} // namespace dexp
namespace lexp {
// Same pattern as the dexp block: the suffix changes, and the coefficient type stays VGF.
#define F DMP__BigLexp__VGF
// Names without a family suffix, such as totalDegree, content, redPo and GSL_form, are overloaded
// across families. The node pointer in the requested type picks this family's version, which
// depends on the node structs being distinct types. Reference parameters belong to the function
// type, so pseudo_redPo has to take C& and retain_polys a reference to a list pointer; by-value
// versions would not match.
ARITH_NAMES(DMP__BigLexp__VGF, List_DMP__BigLexp__VGF, List_List_DMP__BigLexp__VGF, VGF,
            Coerce_from_VGF_)
#undef F
} // namespace lexp
namespace drl {
// This family has GFC coefficients, so C and the builder stem both change; the other signatures in
// the macro follow from P, L and LL.
#define F DMP__DRLDRL__GFC
// Several names are checked more than once with different parameter lists, and each form has to
// exist as an overload of its own. For example, monom_ is requested as (E, C), (E, C, P) and (E,
// E, C), and the eval_var_one_ name ending in _d as (P, int), (P) and (L, int). Removing one of
// them breaks only the assert that names it. The builder becomes
// Coerce_from_GFC_DMP__DRLDRL__GFC_d.
ARITH_NAMES(DMP__DRLDRL__GFC, List_DMP__DRLDRL__GFC, List_List_DMP__DRLDRL__GFC, GFC,
            Coerce_from_GFC_)
#undef F
} // namespace drl

// The three families' types are distinct, so the overloads without a family suffix resolve.
static_assert(!std::is_same_v<sDMP__BigDexp__VGF, sDMP__BigLexp__VGF>);

// Gives the test runner something to report once the program has been built. The blocks further
// down belong to the same translation unit, so they too have to compile before this test can run.
TEST(FamilyNames, Compile) {
  SUCCEED(); // the checks above are made by the compiler
}

// The channel forms, the host arrays and the Lisp forms; R is what the host extraction hands out.
#define IO_NAMES(P, L, LL, R)                                                                      \
  static_assert(has<void (*)(BUS&, P, Boolean)>(&N(out_protocol_)));                               \
  static_assert(has<void (*)(BUS&, P)>(&N(out_)));                                                 \
  static_assert(has<void (*)(BUS&, L, Boolean)>(&N(out_protocol_List_)));                          \
  static_assert(has<void (*)(BUS&, L)>(&N(out_List_)));                                            \
  static_assert(has<void (*)(BUS&, LL, Boolean)>(&N(out_protocol_List_List_)));                    \
  static_assert(has<void (*)(BUS&, LL)>(&N(out_List_List_)));                                      \
  static_assert(has<void (*)(BUS&)>(&N(out_domain_protocol_)));                                    \
  static_assert(has<char* (*)(char*, const char*)>(&N(fill_)));                                    \
  static_assert(has<P (*)(BUS&)>(&N(lire_)) && has<P (*)(BUS&, Messages)>(&N(read_)));             \
  static_assert(has<L (*)(BUS&)>(&N(read_List_)) && has<LL (*)(BUS&)>(&N(read_List_List_)));       \
  static_assert(                                                                                   \
      has<P (*)(const std::uint16_t*, const std::uint32_t*, std::uint32_t)>(&N(monom_raw_)));      \
  static_assert(has<P (*)(const std::uint16_t*, std::uint32_t)>(&N(monom_raw_)));                  \
  static_assert(has<void (*)(L, std::uint16_t*, R&)>(&N(extract_raw_first_List_)));                \
  static_assert(                                                                                   \
      has<void (*)(L, std::uint16_t*, R&)>(&QOV_PASTE(N(extract_raw_first_List_), _multi)));       \
  static_assert(has<Lisp_Print (*)(Lisp_Print, N(s)*)>(&operator<<));                              \
  static_assert(has<Lisp_Print (*)(Lisp_Print, N(sList_)*)>(&operator<<));                         \
  static_assert(has<Lisp_Print (*)(Lisp_Print, N(sList_List_)*)>(&operator<<));                    \
  static_assert(has<Lisp_Print (*)(Lisp_Print, N(Garb_List_))>(&operator<<));

// Residue vectors only: the handle builder and the coefficient gathering.
#define GATHER_NAMES(P, L, LL)                                                                     \
  static_assert(has<P (*)(const std::uint64_t*, VGF)>(&N(monom_raw_)));                            \
  static_assert(has<void (*)(VGF&, P, P)>(&N(glisser_)));                                          \
  static_assert(has<void (*)(VGF&, VGF&, VGF&, P, P)>(&N(glisser_)));                              \
  static_assert(has<void (*)(VGF&, VGF&, P)>(&N(glisser_)));                                       \
  static_assert(has<void (*)(P, Boolean)>(&N(glisser_)));                                          \
  static_assert(has<void (*)(P)>(&N(glisser2_)));                                                  \
  static_assert(has<void (*)(L)>(&N(glisser_List_)) &&                                             \
                has<void (*)(L, Boolean)>(&N(glisser_List_)));                                     \
  static_assert(has<void (*)(L)>(&N(glisser_garb_List_)));                                         \
  static_assert(has<void (*)(LL)>(&N(glisser_List_List_)));

namespace io_dexp {
// F has to stay defined across both macros below, since GATHER_NAMES builds its names through N as
// well.
#define F DMP__BigDexp__VGF
// R is std::uint32_t* here, so the extraction functions have to take std::uint32_t*&, a reference
// to the caller's pointer. IO_NAMES asks for two monom_raw_ overloads with std::uint16_t
// exponents, and GATHER_NAMES adds a third taking const std::uint64_t* and a VGF. The printers
// take node pointers, except for the Garb_List_ form, which is passed by value.
IO_NAMES(DMP__BigDexp__VGF, List_DMP__BigDexp__VGF, List_List_DMP__BigDexp__VGF, std::uint32_t*)
GATHER_NAMES(DMP__BigDexp__VGF, List_DMP__BigDexp__VGF, List_List_DMP__BigDexp__VGF)
#undef F
} // namespace io_dexp
namespace io_lexp {
// Both macros apply here again because this family's coefficients are VGF too.
#define F DMP__BigLexp__VGF
// GATHER_NAMES writes VGF directly instead of taking a coefficient parameter, so it fits only
// families built on that type. Four glisser_ overloads are requested; two of them differ only in
// the number of VGF& parameters before the handles, so dropping a reference parameter leaves one
// of the requests unmatched.
IO_NAMES(DMP__BigLexp__VGF, List_DMP__BigLexp__VGF, List_List_DMP__BigLexp__VGF, std::uint32_t*)
GATHER_NAMES(DMP__BigLexp__VGF, List_DMP__BigLexp__VGF, List_List_DMP__BigLexp__VGF)
#undef F
} // namespace io_lexp
namespace io_drl {
// GATHER_NAMES is not used for this family, because its signatures name VGF. A single monom_raw_
// check, taking const std::uint8_t* and GFC, stands beside IO_NAMES instead. That check also uses
// N, so the #undef has to come after it.
#define F DMP__DRLDRL__GFC
// With R set to GFC, the extraction functions have to take a GFC& where the other two families
// take a reference to a std::uint32_t pointer.
IO_NAMES(DMP__DRLDRL__GFC, List_DMP__DRLDRL__GFC, List_List_DMP__DRLDRL__GFC, GFC)
static_assert(has<DMP__DRLDRL__GFC (*)(const std::uint8_t*, GFC)>(&N(monom_raw_)));
#undef F
} // namespace io_drl

// The symmetry forms, the whole-system inquiries and the sample systems.
#define SYMMETRY_NAMES(P, L)                                                                       \
  static_assert(has<P (*)(P)>(&N(orbit_)) && has<P (*)(P)>(&QOV_PASTE(N(compact_), _d)));          \
  static_assert(has<P (*)(P)>(&N(canonic_)) && has<P (*)(P)>(&N(tosym_)));                         \
  static_assert(has<P (*)(P)>(&QOV_PASTE(N(tosym_), _d)));                                         \
  static_assert(has<P (*)(P, const std::uint32_t*)>(&QOV_PASTE(N(permut_), _d)));                  \
  static_assert(has<L (*)(P)>(&N(log_)) && has<L (*)(L)>(&N(log_List_)));                          \
  static_assert(has<void (*)(P)>(&N(sparse_dim_)));                                                \
  static_assert(has<std::uint32_t (*)(N(sList_)*)>(&sparse_dim));                                  \
  static_assert(has<void (*)(N(sList_)*)>(&analyse_system));                                       \
  static_assert(has<L (*)(N(sList_)*)>(&menage_homog_d));                                          \
  static_assert(has<L (*)(int, Boolean)>(&N(cyclic_List_)));                                       \
  static_assert(has<L (*)(int, Boolean)>(&N(katsura_List_)));                                      \
  static_assert(has<L (*)(int, Boolean)>(&N(exemple_binaire_List_)));                              \
  static_assert(has<P (*)(int, P)>(&N(random_)) && has<void (*)(int, int)>(&N(random_List_)));

namespace sym_dexp {
// SYMMETRY_NAMES takes only P and L, since none of its signatures mentions a coefficient or a list
// of lists.
#define F DMP__BigDexp__VGF
// The return type is part of a function pointer's type, so it is pinned along with the parameters.
// The cyclic_, katsura_ and exemple_binaire_ builders have to return L, while random_List_ has to
// return void. A changed return type fails here even if call sites that ignore the result would
// still compile.
SYMMETRY_NAMES(DMP__BigDexp__VGF, List_DMP__BigDexp__VGF)
#undef F
} // namespace sym_dexp
namespace sym_lexp {
// The stems are the same as in the degree family's block; only the suffix pasted by N differs.
#define F DMP__BigLexp__VGF
// tosym_ is requested both bare and with a trailing _d. These are two separate functions of the
// same type, tosym_DMP__BigLexp__VGF and tosym_DMP__BigLexp__VGF_d, so having one does not satisfy
// the check for the other.
SYMMETRY_NAMES(DMP__BigLexp__VGF, List_DMP__BigLexp__VGF)
#undef F
} // namespace sym_lexp
namespace sym_drl {
// No extra argument is needed for the GFC family, as the macro is free of coefficient types.
#define F DMP__DRLDRL__GFC
// Unsuffixed sparse_dim, analyse_system and menage_homog_d need an overload for this family's list
// node; the overloads for the other two families do not match its pointer type.
SYMMETRY_NAMES(DMP__DRLDRL__GFC, List_DMP__DRLDRL__GFC)
#undef F
} // namespace sym_drl

// What the algorithms, the bridge and the server call of the families: the degree family and the
// lexicographic family's pools and lists, each name with the type its callers use.
namespace services {
using P = DMP__BigDexp__VGF;
using L = List_DMP__BigDexp__VGF;
using LL = List_List_DMP__BigDexp__VGF;
using S = Stats_DMP__BigDexp__VGF*;
using E = const qov::wz::ExpWord*;
using LP = DMP__BigLexp__VGF;
using LLex = List_DMP__BigLexp__VGF;
using LLLex = List_List_DMP__BigLexp__VGF;

// Types and globals.
static_assert(std::is_same_v<P, sDMP__BigDexp__VGF*> && Zero_DMP__BigDexp__VGF == nullptr);
// The list handle and a pointer to its node are one type. Signatures below may therefore spell a
// parameter either way and test the same thing, as the size and homog_d checks do with the node
// pointer.
static_assert(std::is_same_v<L, sList_DMP__BigDexp__VGF*>);
static_assert(std::is_same_v<LL, sList_List_DMP__BigDexp__VGF*>);
// S{} is a null pointer, but decltype and sizeof do not evaluate their operands, so nothing is
// dereferenced. An unparenthesised member access yields the member's declared type, so the
// expected type is plain std::uint32_t, without a reference.
static_assert(std::is_same_v<decltype(S {} -> sugar), std::uint32_t> && sizeof(*S{}) == 24);
// Unlike sugar above, this has to be declared as a reference. A plain std::uint32_t variable would
// give std::uint32_t under decltype and fail.
static_assert(std::is_same_v<decltype(gensym_DMP__BigDexp__VGF), std::uint32_t&>);
// The expected type is a non-const reference to a pointer to a function that takes and returns
// nothing, so callers can assign a new handler through it.
static_assert(std::is_same_v<decltype(DMP__BigDexp__VGF_handler), void (*&)()>);
// On a 64-bit build std::size_t and std::uint32_t are different types, so this limit cannot be
// narrowed to the width of gensym_ unnoticed.
static_assert(std::is_same_v<decltype(MAX_COEF_DMP__BigLexp__VGF), std::size_t&>);
static_assert(has<void (*)()>(&init_DMP__BigDexp__VGF));
static_assert(has<void (*)(std::uint32_t, std::uint32_t, std::uint32_t)>(&set_DMP__BigDexp__VGF));

// Pools and lists.
static_assert(has<P (*)()>(&new_DMP__BigDexp__VGF) && has<L (*)()>(&new_List_DMP__BigDexp__VGF));
// LLex is one list of the lexicographic family and LLLex is its list of lists. LL, without the ex,
// belongs to the degree family, so a mix-up between them is a type error.
static_assert(has<LLex (*)()>(&new_List_DMP__BigLexp__VGF));
static_assert(has<LLLex (*)()>(&new_List_List_DMP__BigLexp__VGF));
static_assert(has<Stats_DMP__BigLexp__VGF* (*)()>(&new_Statistiques_DMP__BigLexp__VGF));
static_assert(has<void (*)()>(&init_List_DMP__BigLexp__VGF));
static_assert(has<void (*)()>(&init_List_List_DMP__BigLexp__VGF));
static_assert(has<void (*)()>(&init_Objet_Statistiques_DMP__BigLexp__VGF));
static_assert(has<P (*)(P)>(&kill_DMP__BigDexp__VGF) && has<LP (*)(LP)>(&kill_DMP__BigLexp__VGF));
// kill_ has to return a handle, whereas kill_all_ returns nothing. Callers can use the result of
// the first in an expression but not that of the second.
static_assert(has<void (*)(P)>(&kill_all_DMP__BigDexp__VGF));
static_assert(has<void (*)(LP)>(&kill_all_DMP__BigLexp__VGF));
static_assert(has<L (*)(L)>(&kill_List_DMP__BigDexp__VGF));
static_assert(has<LLex (*)(LLex)>(&kill_List_DMP__BigLexp__VGF));
static_assert(has<void (*)(L)>(&kill_all_List_DMP__BigDexp__VGF));
// The element comes first and the list second. P and L are different pointer types, so a version
// with the two swapped does not match.
static_assert(has<L (*)(P, L)>(&cons_List_DMP__BigDexp__VGF));
static_assert(has<LLex (*)(LP, LLex)>(&cons_List_DMP__BigLexp__VGF));
static_assert(has<LL (*)(L, LL)>(&cons_List_List_DMP__BigDexp__VGF));
// Both operands have the same type, so this fixes their number and kind but says nothing about
// which list comes first in the result.
static_assert(has<L (*)(L, L)>(&append_List_DMP__BigDexp__VGF));
static_assert(has<LLex (*)(LLex, LLex)>(&append_List_DMP__BigLexp__VGF));
static_assert(has<LP (*)(LLex)>(&first_List_DMP__BigLexp__VGF));
static_assert(has<LLex (*)(LLex)>(&rest_List_DMP__BigLexp__VGF));
static_assert(has<LP (*)(LP)>(&rest_DMP__BigLexp__VGF) && has<VGF (*)(LP)>(&lc_DMP__BigLexp__VGF));
// The index is signed. A version taking std::uint32_t would still accept ordinary calls with an
// int, but its address has another type and is rejected here.
static_assert(has<P (*)(L, std::int32_t)>(&elt_List_DMP__BigDexp__VGF));
static_assert(has<L (*)(P, L)>(&delete_List_DMP__BigDexp__VGF));
static_assert(has<L (*)(L)>(&reverse_List_DMP__BigDexp__VGF));
static_assert(has<L (*)(L)>(&copy_List_DMP__BigDexp__VGF));
static_assert(has<L (*)(L)>(&copy_all_List_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(L)>(&size_List_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(LLex)>(&size_List_DMP__BigLexp__VGF));
static_assert(has<std::uint32_t (*)(LL)>(&size_List_List_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(LLex)>(&size_first_List_DMP__BigLexp__VGF));
static_assert(has<std::uint32_t (*)(P)>(&size_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(LP)>(&size_DMP__BigLexp__VGF));
// The unsuffixed size returns int, while the size_ functions above return std::uint32_t. Code that
// mixes the two is comparing signed with unsigned values.
static_assert(has<int (*)(sDMP__BigDexp__VGF*)>(&size) &&
              has<int (*)(sList_DMP__BigDexp__VGF*)>(&size));
// The comparator has to return int and take whole handles. comp_DMP__BigDexp__VGF, checked under
// the orders below, has exactly this callback type, and comp_List_DMP__BigDexp__VGF fits the list
// version on the next line. Comparators returning Boolean go to trier_boolean_ instead, which
// POOL_NAMES checks.
static_assert(has<P (*)(P, int (*)(P, P))>(&trier_DMP__BigDexp__VGF));
static_assert(has<L (*)(L, int (*)(L, L))>(&trier_List_DMP__BigDexp__VGF));
static_assert(has<void (*)()>(&sentinelle_DMP__BigLexp__VGF));
static_assert(has<void (*)()>(&no_sentinelle_DMP__BigLexp__VGF));
// Only the one-argument form is named here, but FAMILY_NAMES also requires one with a
// std::uint32_t. Default arguments are not part of a function's type, so a single function with a
// defaulted second parameter could not satisfy both.
static_assert(has<P (*)(P)>(&link_one_DMP__BigDexp__VGF));

// Orders.
static_assert(has<int (*)(P, P)>(&comp_DMP__BigDexp__VGF));
static_assert(has<int (*)(L, L)>(&comp_List_DMP__BigDexp__VGF));
static_assert(has<int (*)(L, L)>(&comp_garb_List_DMP__BigDexp__VGF));
static_assert(has<int (*)(P, P)>(&comp_lex_DMP__BigDexp__VGF));

// Construction and arithmetic.
static_assert(has<P (*)(E, VGF)>(&monom_DMP__BigDexp__VGF));
static_assert(has<P (*)(VGF)>(&Coerce_from_VGF_DMP__BigDexp__VGF_d));
// First of three monom_raw_ overloads needed for this family. The pointer types keep them apart:
// std::uint16_t exponents with a std::uint32_t array and a count, std::uint16_t exponents with a
// single std::uint32_t, and std::uint64_t words with a VGF.
static_assert(has<P (*)(const std::uint16_t*, const std::uint32_t*, std::uint32_t)>(
    &monom_raw_DMP__BigDexp__VGF));
static_assert(has<P (*)(const std::uint16_t*, std::uint32_t)>(&monom_raw_DMP__BigDexp__VGF));
static_assert(has<P (*)(const std::uint64_t*, VGF)>(&monom_raw_DMP__BigDexp__VGF));
static_assert(has<P (*)(P)>(&copy_DMP__BigDexp__VGF));
static_assert(has<P (*)(VGF, P)>(&copy_scal_DMP__BigDexp__VGF));
// The coefficient comes first, then the exponent vector, then the polynomial. dec_ below takes the
// same parameters in the same order under another name.
static_assert(has<P (*)(VGF, E, P)>(&copy_dec_DMP__BigDexp__VGF));
static_assert(has<P (*)(P, P)>(&add_DMP__BigDexp__VGF_dd) &&
              has<P (*)(P, P)>(&mul_DMP__BigDexp__VGF_dd));
static_assert(has<P (*)(P, P)>(&mult_DMP__BigDexp__VGF_dd));
static_assert(has<P (*)(VGF, P)>(&scal_DMP__BigDexp__VGF) &&
              has<P (*)(VGF, P)>(&inv_scal_DMP__BigDexp__VGF));
static_assert(has<P (*)(VGF, E, P)>(&dec_DMP__BigDexp__VGF));
// shift_ returns a handle, but the rotate_ name ending in _d returns void. ARITH_NAMES also asks
// for a rotate_ without _d that does return P, so the two spellings are not interchangeable in an
// expression.
static_assert(has<P (*)(E, P)>(&shift_DMP__BigDexp__VGF) &&
              has<void (*)(E, P)>(&rotate_DMP__BigDexp__VGF_d));
static_assert(has<P (*)(P)>(&neg_DMP__BigDexp__VGF_d) && has<LP (*)(LP)>(&neg_DMP__BigLexp__VGF_d));
static_assert(has<P (*)(P)>(&hMonic_DMP__BigDexp__VGF) &&
              has<L (*)(L)>(&hMonic_List_DMP__BigDexp__VGF));
static_assert(has<P (*)(P, P)>(&reduire_DMP__BigDexp__VGF));
static_assert(has<P (*)(P, P)>(&reduire_DMP__BigDexp__VGF_nonmonic));
// Overload with five arguments beside the two-argument one above. The exponent parameter is spelt
// E here and const std::uint64_t* in ARITH_NAMES, and both spellings have to match an overload of
// this name.
static_assert(has<P (*)(VGF, P, VGF, E, P)>(&reduire_DMP__BigDexp__VGF));
static_assert(has<P (*)(sDMP__BigDexp__VGF*, int)>(&differentiate_d));
// homog_d has overloads for a polynomial and for a list; the node type in the parameter selects
// the list one.
static_assert(has<L (*)(sList_DMP__BigDexp__VGF*, int)>(&homog_d));
static_assert(has<L (*)(sList_DMP__BigDexp__VGF*, int)>(&de_homog_d));
static_assert(has<L (*)(L, int)>(&eval_var_one_DMP__BigDexp__VGF_d));
// The VGF& has to remain a reference: a function taking that handle by value has a different type
// and would not match.
static_assert(has<void (*)(VGF&, P, P)>(&glisser_DMP__BigDexp__VGF));

// Shape, dimension and degree.
static_assert(has<Boolean (*)(P)>(&constante_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(sDMP__BigDexp__VGF*)>(&totalDegree));
static_assert(has<std::uint32_t (*)(P)>(&totalDegree_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(sDMP__BigLexp__VGF*)>(&totalDegree));
// The one-argument and two-argument forms have to be separate overloads, because a default
// argument would not produce a function of the shorter type.
static_assert(has<Boolean (*)(P)>(&is_eliminated_DMP__BigDexp__VGF));
static_assert(has<Boolean (*)(P, std::uint32_t)>(&is_eliminated_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(L)>(&is_dim0_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(L)>(&calculer_nb_solutions_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(L)>(&nb_sol_dim0_DMP__BigDexp__VGF));
static_assert(has<P (*)(L)>(&escalier_block1_DMP__BigDexp__VGF));
// The last parameter is a reference to a pointer, so callers need a std::uint32_t* variable of
// their own; an array name cannot be bound to it.
static_assert(has<void (*)(L, std::uint16_t*, std::uint32_t*&)>(
    &extract_raw_first_List_DMP__BigDexp__VGF_multi));
static_assert(has<std::uint32_t (*)()>(&compute_sparse_dim_DMP__BigLexp__VGF));
static_assert(has<double (*)(sList_DMP__BigDexp__VGF*)>(&estime_log));

// Text and messages.
static_assert(has<Fortran_Print (*)(Fortran_Print, P)>(&::operator<<));
// The leading :: starts lookup in the global namespace, so operators declared in an inner
// namespace cannot hide these. Requesting a pointer to an ordinary function also rules out a
// member operator<<.
static_assert(has<Fortran_Print (*)(Fortran_Print, LP)>(&::operator<<));
static_assert(has<Fortran_Print (*)(Fortran_Print, L)>(&::operator<<));
static_assert(has<Fortran_Print (*)(Fortran_Print, LLex)>(&::operator<<));
static_assert(has<Fortran_Print (*)(Fortran_Print, LL)>(&::operator<<));
static_assert(has<void (*)(L)>(&fortran_List_DMP__BigDexp__VGF));
static_assert(has<void (*)(LLex)>(&fortran_List_DMP__BigLexp__VGF));
static_assert(has<Kelpo_Print (*)(Kelpo_Print, P)>(&::operator<<));
static_assert(has<Kelpo_Print (*)(Kelpo_Print, L)>(&::operator<<));
static_assert(has<Kelpo_Print (*)(Kelpo_Print, LL)>(&::operator<<));
static_assert(has<Basic_Print (*)(Basic_Print, P)>(&::operator<<));
static_assert(has<Basic_Print (*)(Basic_Print, L)>(&::operator<<));
static_assert(has<Basic_Print (*)(Basic_Print, LL)>(&::operator<<));
static_assert(has<Lisp_Print (*)(Lisp_Print, sDMP__BigLexp__VGF*)>(&::operator<<));
static_assert(has<void (*)(L)>(&NTL_List_DMP__BigDexp__VGF));
static_assert(has<void (*)(L)>(&Preparation) && has<void (*)(LL)>(&Preparation));
// The Boolean is a required third argument here, while out_ on the next line has no such
// parameter.
static_assert(has<void (*)(BUS&, P, Boolean)>(&out_protocol_DMP__BigDexp__VGF));
static_assert(has<void (*)(BUS&, P)>(&out_DMP__BigDexp__VGF));
static_assert(has<void (*)(BUS&, L)>(&out_List_DMP__BigDexp__VGF));
static_assert(has<void (*)(BUS&, L, Boolean)>(&out_protocol_List_DMP__BigDexp__VGF));
static_assert(has<void (*)(BUS&, LL, Boolean)>(&out_protocol_List_List_DMP__BigDexp__VGF));
// Reading one polynomial takes a Messages value as well as the channel; reading a list or a list
// of lists, as below, takes the channel alone.
static_assert(has<P (*)(BUS&, Messages)>(&read_DMP__BigDexp__VGF));
static_assert(has<L (*)(BUS&)>(&read_List_DMP__BigDexp__VGF));
static_assert(has<LL (*)(BUS&)>(&read_List_List_DMP__BigDexp__VGF));

// Symmetry, logs, analysis and the sample systems.
static_assert(has<P (*)(P, const std::uint32_t*)>(&permut_DMP__BigDexp__VGF_d));
static_assert(has<P (*)(P)>(&tosym_DMP__BigDexp__VGF_d) &&
              has<P (*)(P)>(&compact_DMP__BigDexp__VGF_d));
static_assert(has<P (*)(P)>(&canonic_DMP__BigDexp__VGF) && has<P (*)(P)>(&orbit_DMP__BigDexp__VGF));
static_assert(has<std::uint32_t (*)(sList_DMP__BigDexp__VGF*)>(&sparse_dim));
static_assert(has<L (*)(L)>(&log_List_DMP__BigDexp__VGF));
static_assert(has<void (*)(sList_DMP__BigDexp__VGF*)>(&analyse_system));
static_assert(has<L (*)(int, Boolean)>(&cyclic_List_DMP__BigDexp__VGF));
static_assert(has<L (*)(int, Boolean)>(&katsura_List_DMP__BigDexp__VGF));
static_assert(has<L (*)(int, Boolean)>(&exemple_binaire_List_DMP__BigDexp__VGF));
// Returns void, unlike the three sample builders above, so callers cannot take a list from its
// result.
static_assert(has<void (*)(int, int)>(&random_List_DMP__BigDexp__VGF));

// Stubs.
static_assert(has<L (*)(P)>(&sqfr_DMP__BigDexp__VGF) &&
              has<P (*)(P)>(&sqfr_radical_DMP__BigDexp__VGF));
// Neither name has a family suffix, so the handle type P alone picks the degree family's overload.
// ntl_factor returns a list, whereas uspensky returns an int.
static_assert(has<int (*)(P)>(&uspensky) && has<L (*)(P, Boolean)>(&ntl_factor));
} // namespace services

} // namespace
