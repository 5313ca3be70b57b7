// BigLexp domain state, the checked store, permutations and the fatal stub.
#include "domains/big_lexp.h"

#include "domains/exponent_store.h"
#include "runtime/log.h"

using qov::wz::ExpWord;

// Keeps the sizes that the inline kernels of BigLexp loop over, so a monomial is only meaningful
// under the domain it was built in. set_nb_var_BigLexp derives them together from n, and
// init_BigLexp supplies a first domain of four variables.
constinit std::uint32_t internal_nb_var_BigLexp = 0;
constinit std::uint32_t export_nb_var_BigLexp = 0;
constinit std::uint32_t nb_variables_BigLexp = 0;
constinit std::uint32_t internal_nb_block_BigLexp = 0;
constinit std::uint32_t internal_nb_dbl_block_BigLexp = 0;
constinit std::uint32_t extra_nb_vars_BigLexp = 0;
constinit std::uint32_t extra_nb_end_vars_BigLexp = 0;
constinit char* Liste_variables_BigLexp[2000] = {};

namespace {

constinit std::int32_t internal_count = -1; // last lane index, 4W - 1
constinit bool init_done = false;

} // namespace

void set_nb_var_BigLexp(std::uint32_t n, std::uint32_t, std::uint32_t) {
  // Rounds n/4 up: 4 variables take 1 word, 5 take 2. Zero is handled apart because n - 1 would
  // wrap.
  const std::uint64_t words = n == 0 ? 0 : (std::uint64_t{n} - 1) / 4 + 1;
  qov::wz::set_single_block_domain({internal_nb_var_BigLexp, export_nb_var_BigLexp,
                                    nb_variables_BigLexp, internal_nb_block_BigLexp,
                                    internal_nb_dbl_block_BigLexp, internal_count},
                                   "BigLexp", n, words, qov::wz::kMaxWordsBigLexp);
}

std::uint32_t Nombre_variables_BigLexp() {
  return internal_nb_var_BigLexp;
}

void init_BigLexp() {
  // Call this before choosing a domain: a first call made later puts n back to 4.
  if (init_done)
    return;
  set_nb_var_BigLexp(4, 1, 0);
  init_done = true;
  qov::wz::clear_names(Liste_variables_BigLexp, extra_nb_vars_BigLexp);
}

std::uint32_t nb_first_block_BigLexp() {
  return internal_nb_var_BigLexp;
}
std::uint32_t nb_second_block_BigLexp() {
  return 0;
}
// Padding lanes are not counted: 5 variables give 10 bytes, though the vector itself occupies 16.
std::uint32_t size_memory_buf_BigLexp() {
  return 2 * internal_nb_var_BigLexp;
}

// Accepts up to 32767. A clear top bit in each lane keeps the signed word comparison exact and
// leaves is_sub_BigLexp a bit to detect borrows.
void ranger_BigLexp(ExpWord* m, std::uint32_t e, std::uint32_t i) {
  qov::wz::store_checked<qov::wz::LexpLayout>(m, e, i, qov::wz::kLimitBigLexp, "BigLexp");
}

// The template bound is the lane capacity, 4 * 257 = 1028.
void permut_BigLexp(ExpWord* m, const std::uint32_t* perm) {
  qov::wz::vars_permute<qov::wz::LexpLayout, 4 * qov::wz::kMaxWordsBigLexp>(m, perm);
}

void permut_fast_BigLexp(ExpWord* out, const ExpWord* m, const std::uint32_t* perm) {
  qov::wz::slots_permute<qov::wz::Lanes16>(out, m, perm, internal_nb_var_BigLexp,
                                           internal_nb_dbl_block_BigLexp);
}

void mainDegree_BigLexp(ExpWord*, ExpWord*, const ExpWord*) {
  Fatal("Pas fait mainDegree_BigLexp\n");
}
