// BigDexp domain state, the checked store, the warning lcm, permutations and the fatal stubs.
#include "domains/big_dexp.h"

#include "domains/exponent_store.h"
#include "runtime/log.h"

using qov::wz::ExpWord;

// Holds the global state that sizes every BigDexp monomial, and the operations kept out of line.
// The header's inline kernels read the word count from here at each call, so changing the domain
// changes how existing monomials are read. Until init_BigDexp or set_nb_var_BigDexp runs, the
// domain is empty: zero words, and a last lane index of -1.
constinit std::uint32_t internal_nb_var_BigDexp = 0;
constinit std::uint32_t export_nb_var_BigDexp = 0;
constinit std::uint32_t nb_variables_BigDexp = 0;
constinit std::uint32_t internal_nb_block_BigDexp = 0;
constinit std::uint32_t internal_nb_dbl_block_BigDexp = 0;
constinit std::uint32_t extra_nb_vars_BigDexp = 0;
constinit std::uint32_t extra_nb_end_vars_BigDexp = 0;
constinit char* Liste_variables_BigDexp[2000] = {};

namespace {

constinit std::int32_t internal_count = -1; // last lane index, 4W - 1
constinit bool init_done = false;
constinit bool deja_depasse_capacite = false; // the degree warning has been given

} // namespace

void set_nb_var_BigDexp(std::uint32_t n, std::uint32_t, std::uint32_t) {
  // The n exponents and the degree need n + 1 lanes, four to a word: n = 7 fills 2 words exactly,
  // n = 8 takes 3.
  const std::uint64_t words = n == 0 ? 0 : std::uint64_t{n} / 4 + 1;
  qov::wz::set_single_block_domain({internal_nb_var_BigDexp, export_nb_var_BigDexp,
                                    nb_variables_BigDexp, internal_nb_block_BigDexp,
                                    internal_nb_dbl_block_BigDexp, internal_count},
                                   "BigDexp", n, words, qov::wz::kMaxWordsBigDexp);
}

std::uint32_t Nombre_variables_BigDexp() {
  return internal_nb_var_BigDexp;
}

void init_BigDexp() {
  // A size set before the first call is replaced by 4; later calls leave the current domain alone.
  if (init_done)
    return;
  set_nb_var_BigDexp(4, 1, 0);
  init_done = true;
  qov::wz::clear_names(Liste_variables_BigDexp, extra_nb_vars_BigDexp);
}

std::uint32_t nb_first_block_BigDexp() {
  return internal_nb_var_BigDexp;
}
std::uint32_t nb_second_block_BigDexp() {
  return 0;
}

void ranger_BigDexp(ExpWord* m, std::uint32_t e, std::uint32_t i) {
  qov::wz::store_checked<qov::wz::DexpLayout>(m, e, i, qov::wz::kLimitBigDexp, "BigDexp");
}

ExpWord* zsup_verif_BigDexp(const ExpWord* a, const ExpWord* b, ExpWord* out) {
  const std::uint64_t degree = qov::wz::lanes_extreme_BigDexp<true>(a, b, out);
  // The returned sum is exact, while the lane keeps only its low 16 bits: a degree of 65536 is
  // stored as 0.
  if (degree > 65535 && !deja_depasse_capacite) {
    deja_depasse_capacite = true;
    Warning("Depassement du degre %d !", static_cast<int>(degree));
  }
  return out;
}

void permut_BigDexp(ExpWord* m, const std::uint32_t* perm) {
  // The bound is the lane count of the widest domain, 4 * 257 = 1028.
  qov::wz::vars_permute<qov::wz::DexpLayout, 4 * qov::wz::kMaxWordsBigDexp>(m, perm);
}

void permut_fast_BigDexp(ExpWord* out, const ExpWord* m, const std::uint32_t* perm) {
  qov::wz::slots_permute<qov::wz::Lanes16>(out, m, perm, internal_nb_var_BigDexp,
                                           internal_nb_dbl_block_BigDexp);
}

void mainVariable_BigDexp(const ExpWord*, std::uint32_t&) {
  Fatal("Pas fait mainVariable_BigDexp !\n");
}
void mirror_BigDexp(ExpWord*) {
  Fatal("Cas non traite dans mirror !\n");
}
void mainDegree_BigDexp(ExpWord*, ExpWord*, const ExpWord*) {
  Fatal("Pas fait mainDegree_BigDexp\n");
}
