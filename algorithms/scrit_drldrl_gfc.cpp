// The prime-field build's pair names and hooks.
#include "algorithms/scrit_drldrl_gfc.h"

#define QOV_FAMILY SCrit__DRLDRL__GFC
#define QOV_F ::qov::fam::DrldrlGfc
#include "algorithms/scrit_define.inc"

int Wz_verifier_sys(unsigned, unsigned) {
  return -1;
}
int calculer_syz_DMP__DRLDRL__GFC(unsigned, unsigned) {
  return 0;
}
// The polynomial type in the signature makes this an overload beside the integer build's hook of
// the same name.
void insert_index_polynome(unsigned, DMP__DRLDRL__GFC) {}
void insert_index_polynome_in_base(unsigned, DMP__DRLDRL__GFC) {}
void Wz_init_SCHEDULAR() {}

namespace qov::sugar::modp_build {
// Outside this namespace it would clash with any other global prinb(int).
void prinb(int) {}
} // namespace qov::sugar::modp_build
