// BigLexp's names, printed forms and channel forms: the traits the generic forms read, and the
// fixed names as forwarders. Under want_elim the lists start at want_block.
#include "domains/big_lexp.h"
#include "domains/exponent_forms.h"
#include "domains/exponent_forms_core.h"

using qov::wz::Exponent;
using qov::wz::ExpWord;

namespace {

// Describes BigLexp to the generic Forms template, which the functions below call through the
// alias F for printing, channel output and the raw memory form. Exponents are read and written
// through extraire_BigLexp and ranger_BigLexp, so a value stored through put meets the same 2^15
// limit as elsewhere. Sizes and names come from the domain globals and the list starts from
// want_block, all read at call time; set the domain before using a form.
struct LexpTraits {
  using MemUnit = std::uint16_t;
  static constexpr bool kVRow = false;
  static std::uint32_t nvars() { return internal_nb_var_BigLexp; }
  static Exponent get(const ExpWord* m, std::uint32_t i) { return extraire_BigLexp(m, i); }
  static void put(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_BigLexp(m, e, i); }
  // The monomial 1 has all exponents zero and this layout has no degree lane, so clearing the
  // words is enough.
  static void set_one(ExpWord* m) { set_null_BigLexp(m); }
  static char* const* table() { return Liste_variables_BigLexp; }
  // Unsigned on purpose: the default want_block of -1 lists nothing.
  static std::uint32_t list_start() {
    return qov::wz::forms::elim_list_start(static_cast<std::uint32_t>(want_block));
  }
  static std::uint32_t header_start() {
    // The cast turns -1 into 4294967295 here too; unlike BigDexp, the block is handed on even when
    // it covers only part of the ring.
    return qov::wz::forms::elim_header_start(static_cast<std::uint32_t>(want_block));
  }
  static void print_name() {
    // The extra variables are taken off twice: n = 10 with 2 extra prints 6. The signed casts make
    // n = 3 with 2 extra print -1 instead of a huge unsigned number.
    Output("BigLexp(%d)",
           static_cast<int>(internal_nb_var_BigLexp) - 2 * static_cast<int>(extra_nb_vars_BigLexp));
  }
  static void out_domain(BUS& bus) {
    const std::uint32_t words[2] = {MSG_WZ_set_nb_var, internal_nb_var_BigLexp};
    bus.ecrirei(words, sizeof words);
  }
  // There is no stored degree to show, so the stream goes back with nothing added.
  static Basic_Print debug_head(Basic_Print p, const ExpWord*) { return p; }
};
using T = LexpTraits;
using F = qov::wz::forms::Forms<T>;

} // namespace

std::uint32_t Hash_domain_BigLexp(std::uint32_t h) {
  return F::hash_domain(h);
}
void afficherName_BigLexp() {
  T::print_name();
}
void afficherHeader_BigLexp(int) {
  F::header(Output);
}
void info_BigLexp() {
  F::header(Stderr);
}
void display_list_of_vars_BigLexp() {
  F::display_list();
}
void assign_list_of_vars_BigLexp() {
  F::assign_list();
}
Tex_Print tex_BigLexp(Tex_Print p, const ExpWord* m) {
  return F::tex(p, m);
}
Fortran_Print fortran_BigLexp(Fortran_Print p, const ExpWord* m) {
  return F::fortran(p, m);
}
Kelpo_Print kelpo_BigLexp(Kelpo_Print p, const ExpWord* m) {
  return F::kelpo(p, m);
}
Basic_Print zpretty_BigLexp(Basic_Print p, const ExpWord* m) {
  return F::zpretty(p, m);
}
Basic_Print zprint_BigLexp(const ExpWord* m) {
  return F::zprint(m);
}
Fortran_Print fsee_BigLexp(const ExpWord* m) {
  return F::fsee(m);
}
void rawOutput_BigLexp(const ExpWord* m) {
  F::raw_output(m);
}
Kelpo_Print out_kelpo_txt_BigLexp(Kelpo_Print p) {
  return F::kelpo_header(p);
}
void out_domain_protocol_BigLexp(BUS& bus) {
  T::out_domain(bus);
}
void out_protocol_BigLexp(BUS& bus, const ExpWord* m, int flag) {
  F::out_protocol(bus, m, flag);
}
void out_BigLexp(BUS& bus, const ExpWord* m) {
  F::out_exponents(bus, m, T::nvars());
}
void out_liste_BigLexp(BUS& bus) {
  F::out_liste(bus);
}
// The raw form takes size_memory_buf_BigLexp() bytes, one 16-bit unit per variable, so buf needs
// 2n bytes.
void out_memory_BigLexp(void* buf, const ExpWord* m) {
  F::out_memory(buf, m);
}
void parse_memory_BigLexp(const void* buf, ExpWord* m) {
  F::parse_memory(buf, m);
}
