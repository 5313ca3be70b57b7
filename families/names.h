// Spelling of a family's fixed names from its suffix token (QOV_FAMILY, e.g. DMP__BigDexp__VGF)
// and its traits (QOV_I), for the name lists expanded once per family: family_names.def lists
// every fixed name once, a family's header (dmp_*.h) expands it into declarations
// (family_declare.inc) and its source into one-line forwarders (family_define.inc).
// fixed_names.txt indexes every pasted name to its entry.
#pragma once

#include "families/io_traits.h"
#include "runtime/options.h"

#include <cstdint>

#define QOV_PASTE3_(a, b, c) a##b##c
#define QOV_PASTE3(a, b, c) QOV_PASTE3_(a, b, c)
/// prefix, family suffix, postfix: QOV_NAME(kill_all_List_, ) is kill_all_List_DMP__BigDexp__VGF.
/// family_names.def includes the lists of the text forms and the staircase (text_names.def), the
/// arithmetic (arith_names.def), the kernel (reduce_names.def), the channel, host-array, Lisp and
/// gathering names (io_names.def) and those of symmetry.h, analysis.h and samples.h
/// (symmetry_names.def). A family's header defines QOV_FAMILY, QOV_I and QOV_COEF (VGF or GFC)
/// before family_declare.inc; tests/support/families.h expands the same lists into
/// FamilyNames<I>. From a name to the code, for example add_DMP__BigLexp__VGF_dd: its entry in
/// arith_names.def is QOV_FN(add_dd, QOV_P, add_, _dd, (QOV_P p, QOV_P q),
/// ::qov::fam::add_dd<QOV_I>(p, q)); dmp_biglexp_vgf.cpp expands it into a forwarder to
/// qov::fam::add_dd<BigLexpVgf> (merge.h). Names without a family suffix (redPo, Preparation, the
/// operators) are overloads told apart by the family's own node and list types.
#define QOV_NAME(pre, post) QOV_PASTE3(pre, QOV_FAMILY, post)

// The family's handle types, as the name lists write them.
#define QOV_P QOV_NAME(, )
#define QOV_L QOV_NAME(List_, )
#define QOV_LL QOV_NAME(List_List_, )
#define QOV_S QOV_NAME(Stats_, )*
#define QOV_C QOV_I::Coef::Value
#define QOV_E const ::qov::fam::ExpWord*
/// The constant builder is named after the coefficient type (QOV_COEF: VGF or GFC).
#define QOV_COERCE QOV_PASTE3(Coerce_from_, QOV_COEF, _)
#define QOV_POOL(elem) ::qov::fam::Pool<QOV_I, QOV_I::elem>

namespace qov::fam {
/// The type of a family's status handler.
using StatusHandler = void (*)();
} // namespace qov::fam
