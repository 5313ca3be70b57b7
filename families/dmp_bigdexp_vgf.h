// DMP__BigDexp__VGF: the degree-reverse-lexicographic family over residue vectors (the integer
// build's family of bases and algorithms). Its types and fixed names; the code behind them is the
// generic package (family.h) instantiated over qov::fam::BigDexpVgf.
#pragma once

#include "families/family_traits.h"

#define QOV_FAMILY DMP__BigDexp__VGF
#define QOV_I qov::fam::BigDexpVgf
#define QOV_COEF VGF
#include "families/family_declare.inc"
