// The integer build's pair names and hooks.
#include "algorithms/scrit_bigdexp_vgf.h"

// Must name the same family and traits as the header does, since these definitions complete its
// declarations.
#define QOV_FAMILY SCrit__BigDexp__VGF
#define QOV_F ::qov::fam::BigDexpVgf
#include "algorithms/scrit_define.inc"

int Wz_int_verifier_sys(unsigned, unsigned) {
  return -1;
}
int calculer_syz_DMP__BigDexp__VGF(unsigned, unsigned) {
  return 0;
}
void insert_index_polynome(unsigned, DMP__BigDexp__VGF) {}
void insert_index_polynome_in_base(unsigned, DMP__BigDexp__VGF) {}
void Wz_int_init_SCHEDULAR() {}

namespace qov::sugar::int_build {
// Both builds give prinb the same signature, so only the namespace keeps the two definitions
// apart.
void prinb(int) {}
} // namespace qov::sugar::int_build
