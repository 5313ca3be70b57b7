// DRLDRL domain state (with the WZBLOCK fallback), the checked store, the warning lcm, the
// permutation and the fatal stubs.
#include "domains/drldrl.h"

#include "domains/exponent_store.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <cstdlib>

using qov::wz::ExpWord;

// Holds the two-block sizes that the layout, comparison and lcm code of DRLDRL read on each call.
// set_nb_var_DRLDRL derives them from n and the first-block length, falling back on WZBLOCK when
// that length is 0, and init_DRLDRL sets up a small first domain. Changing b1 moves the variables
// to other bytes, so monomials built under earlier sizes can't be read under new ones.
constinit std::uint32_t internal_nb_var_DRLDRL = 0;
constinit std::uint32_t export_nb_var_DRLDRL = 0;
constinit std::uint32_t nb_variables_DRLDRL = 0;
constinit std::uint32_t internal_nb_var_block1_DRLDRL = 0;
constinit std::uint32_t internal_nb_block_block1_DRLDRL = 0;
constinit std::uint32_t internal_nb_block_DRLDRL = 0;
constinit std::uint32_t internal_nb_dbl_block_DRLDRL = 0;
constinit std::uint32_t extra_nb_vars_DRLDRL = 0;
constinit std::uint32_t extra_nb_end_vars_DRLDRL = 0;
constinit char* Liste_variables_DRLDRL[2000] = {};

namespace {

constinit std::int32_t internal_count = -1; // last byte index, 4N - 1
constinit bool init_done = false;
constinit bool deja_depasse_capacite = false; // the degree warning has been given

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// WZBLOCK as a first-block length: its decimal value (saturated far beyond any valid length so
// that the word limit refuses it), or 0 when it is not a plain non-negative decimal number.
std::uint32_t first_block_from_environment() {
  const char* text = std::getenv("WZBLOCK");
  if (text == nullptr)
    return 0;
  while (is_blank(*text))
    ++text;
  std::uint64_t value = 0;
  const char* digits = text;
  // Once the value passes 32 bits it stops growing, so a long digit string can't overflow the
  // 64-bit accumulator.
  for (; *text >= '0' && *text <= '9'; ++text)
    value = value > 0xFFFFFFFFu ? value : value * 10 + static_cast<unsigned>(*text - '0');
  // No digit was read, as with an empty text or "-3".
  if (text == digits)
    return 0;
  while (is_blank(*text))
    ++text;
  // Trailing blanks are accepted, but "3x" counts as no length at all.
  if (*text != '\0')
    return 0;
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

} // namespace

void set_nb_var_DRLDRL(std::uint32_t n, std::uint32_t b1, std::uint32_t) {
  // Zero words make the kernels' loops empty, and WZBLOCK is not consulted.
  if (n == 0) {
    internal_nb_var_DRLDRL = export_nb_var_DRLDRL = nb_variables_DRLDRL = 0;
    internal_nb_block_DRLDRL = 0;
    internal_nb_dbl_block_DRLDRL = 0;
    internal_count = -1;
    return;
  }
  if (b1 == 0)
    b1 = first_block_from_environment();
  // A single variable may go without a first block: n = 1 with b1 = 0 puts x0 in the second block,
  // after a first block holding only its degree byte.
  if (b1 == 0 && n >= 2)
    Fatal("You must specify the length of the first block for an elimination order %d blk=%d "
          "(the servers take it from -block <length> or the environment variable WZBLOCK; %d "
          "for one block)\n",
          static_cast<int>(n), want_block, static_cast<int>(n));
  // Each block needs one byte more than its variables, for the degree: b1 = 3 fits in 1 word, b1 =
  // 4 takes 2.
  const std::uint64_t block1 = std::uint64_t{b1} / 4 + 1;
  // If b1 reaches n, the second block is still given one word for its degree byte. For n = 10 and
  // b1 = 3 this gives 1 + 2 = 3 words, padded to 4 below so that the kernels can work on 64-bit
  // pairs.
  std::uint64_t words = b1 < n ? block1 + (std::uint64_t{n} - b1) / 4 + 1 : block1 + 1;
  words += words % 2;
  // Checked before the assignments, so an oversized domain is never recorded.
  qov::wz::refuse_wide_domain("DRLDRL", n, words, qov::wz::kMaxWords32DRLDRL);
  internal_nb_var_DRLDRL = export_nb_var_DRLDRL = nb_variables_DRLDRL = n;
  internal_nb_var_block1_DRLDRL = b1;
  internal_nb_block_block1_DRLDRL = static_cast<std::uint32_t>(block1);
  internal_nb_block_DRLDRL = static_cast<std::uint32_t>(words);
  internal_nb_dbl_block_DRLDRL = static_cast<std::uint32_t>(words / 2);
  internal_count = static_cast<std::int32_t>(4 * words) - 1;
}

void init_DRLDRL() {
  if (init_done)
    return;
  // The nonzero block length keeps WZBLOCK out of the initial domain.
  set_nb_var_DRLDRL(4, 1, 0);
  init_done = true;
  qov::wz::clear_names(Liste_variables_DRLDRL, extra_nb_vars_DRLDRL);
}

std::uint32_t Nombre_variables_DRLDRL() {
  return internal_nb_var_DRLDRL;
}
std::uint32_t nb_first_block_DRLDRL() {
  return internal_nb_var_block1_DRLDRL;
}
std::uint32_t nb_second_block_DRLDRL() {
  // b1 may exceed n, where the unsigned subtraction would wrap.
  return internal_nb_var_block1_DRLDRL < internal_nb_var_DRLDRL
             ? internal_nb_var_DRLDRL - internal_nb_var_block1_DRLDRL
             : 0;
}
std::uint32_t size_memory_buf_DRLDRL() {
  return internal_nb_var_DRLDRL;
}

// The block degree is limited as well: exponents 100 and 30 in one block are refused, their sum
// 130 being over 127.
void ranger_DRLDRL(ExpWord* m, std::uint32_t e, std::uint32_t i) {
  qov::wz::store_checked<qov::wz::DrlLayout>(m, e, i, qov::wz::kLimitDRLDRL, "DRLDRL");
}

ExpWord* zsup_verif_DRLDRL(const ExpWord* a, const ExpWord* b, ExpWord* out) {
  const std::uint64_t degree = qov::wz::lanes_extreme_DRLDRL<true>(a, b, out);
  // The test uses the exact sum because the stored byte keeps only its low 8 bits: a degree of 300
  // is stored as 44. The lcm is returned either way.
  if (degree > 255 && !deja_depasse_capacite) {
    deja_depasse_capacite = true;
    Warning("Depassement du degre %d !", static_cast<int>(degree));
  }
  return out;
}

void permut_DRLDRL(ExpWord* m, const std::uint32_t* perm) {
  qov::wz::vars_permute<qov::wz::DrlLayout, 4 * qov::wz::kMaxWords32DRLDRL>(m, perm);
}

void permut_fast_DRLDRL(ExpWord*, const ExpWord*, const std::uint32_t*) {
  Fatal("permut_fast_DRLDRL not implemented\n");
}
void mirror_DRLDRL(ExpWord*) {
  Fatal("Cas non traite dans mirror !\n");
}
// Only this overload with an exponent output is fatal; the one-argument form in the header works.
void mainVariable_DRLDRL(const ExpWord*, std::uint32_t&) {
  Fatal("Pas fait mainVariable_DRLDRL !\n");
}
