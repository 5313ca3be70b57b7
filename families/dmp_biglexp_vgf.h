// DMP__BigLexp__VGF: the lexicographic family over residue vectors (the integer build's change of
// ordering). Its types and fixed names; the code behind them is the generic package (family.h)
// instantiated over qov::fam::BigLexpVgf.
#pragma once

#include "families/family_traits.h"

#define QOV_FAMILY DMP__BigLexp__VGF
#define QOV_I qov::fam::BigLexpVgf
#define QOV_COEF VGF
#include "families/family_declare.inc"
