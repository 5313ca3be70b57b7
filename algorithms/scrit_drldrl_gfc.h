// The prime-field build's critical pairs (over DMP__DRLDRL__GFC): the pair types, the fixed names
// of the pool and of make_SCrit, and the hooks that nothing calls. The code is sugar_pairs.h.
#pragma once

#include "algorithms/sugar_pairs.h"
#include "families/dmp_drldrl_gfc.h"

#define QOV_FAMILY SCrit__DRLDRL__GFC
#define QOV_F ::qov::fam::DrldrlGfc
#include "algorithms/scrit_declare.inc"

/// Hooks without a caller: -1, 0, and nothing done.
int Wz_verifier_sys(unsigned, unsigned);
int calculer_syz_DMP__DRLDRL__GFC(unsigned, unsigned);
void insert_index_polynome(unsigned, DMP__DRLDRL__GFC);
void insert_index_polynome_in_base(unsigned, DMP__DRLDRL__GFC);
void Wz_init_SCHEDULAR();

namespace qov::sugar::modp_build {
void prinb(int);
} // namespace qov::sugar::modp_build
