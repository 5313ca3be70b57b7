// DMP__DRLDRL__GFC: the two-block degree-reverse-lexicographic family over the prime field (the
// prime-field build). Its types and fixed names; the code behind them is the generic package
// (family.h) instantiated over qov::fam::DrldrlGfc.
#pragma once

#include "families/family_traits.h"

#define QOV_FAMILY DMP__DRLDRL__GFC
#define QOV_I qov::fam::DrldrlGfc
#define QOV_COEF GFC
#include "families/family_declare.inc"
