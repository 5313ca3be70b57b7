// Spelling of a family's fixed names from its suffix token (QOV_FAMILY, e.g. DMP__BigDexp__VGF)
// and its traits (QOV_I), for the name lists expanded once per family (family_names.def).
#pragma once

#include "families/io_traits.h"
#include "runtime/options.h"

#include <cstdint>

#define QOV_PASTE3_(a, b, c) a##b##c
#define QOV_PASTE3(a, b, c) QOV_PASTE3_(a, b, c)
/// prefix, family suffix, postfix: QOV_NAME(kill_all_List_, ) is kill_all_List_DMP__BigDexp__VGF.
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
