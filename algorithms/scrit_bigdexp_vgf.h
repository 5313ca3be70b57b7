// The integer build's critical pairs (over DMP__BigDexp__VGF): the pair types, the fixed names of
// the pool and of make_SCrit, and the hooks that nothing calls. The code is sugar_pairs.h.
#pragma once

#include "algorithms/sugar_pairs.h"
#include "families/dmp_bigdexp_vgf.h"

#define QOV_FAMILY SCrit__BigDexp__VGF
#define QOV_F ::qov::fam::BigDexpVgf
#include "algorithms/scrit_declare.inc"

/// Hooks without a caller: -1, 0, and nothing done.
int Wz_int_verifier_sys(unsigned, unsigned);
int calculer_syz_DMP__BigDexp__VGF(unsigned, unsigned);
void insert_index_polynome(unsigned, DMP__BigDexp__VGF);
void insert_index_polynome_in_base(unsigned, DMP__BigDexp__VGF);
void Wz_int_init_SCHEDULAR();

namespace qov::sugar::int_build {
void prinb(int);
} // namespace qov::sugar::int_build
