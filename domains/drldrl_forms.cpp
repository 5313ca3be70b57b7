// DRLDRL's names, printed forms and channel forms: the traits the generic forms read, and the
// fixed names as forwarders. Under want_elim the lists start at the second block; the header
// writes the two blocks apart, so that it reads back as the same order.
#include "domains/drldrl.h"
#include "domains/exponent_forms.h"
#include "domains/exponent_forms_core.h"

using qov::wz::Exponent;
using qov::wz::ExpWord;

namespace {

struct DrlTraits {
  using MemUnit = std::uint8_t;
  static constexpr bool kVRow = false;
  static std::uint32_t nvars() { return internal_nb_var_DRLDRL; }
  static Exponent get(const ExpWord* m, std::uint32_t i) { return extraire_DRLDRL(m, i); }
  static void put(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_DRLDRL(m, e, i); }
  static void set_one(ExpWord* m) { set_null_DRLDRL(m); }
  static char* const* table() { return Liste_variables_DRLDRL; }
  static std::uint32_t list_start() {
    return qov::wz::forms::elim_list_start(internal_nb_var_block1_DRLDRL);
  }
  static std::uint32_t header_start() {
    return qov::wz::forms::elim_header_start(internal_nb_var_block1_DRLDRL);
  }
  /// Where the header splits its names: the intersection and quotient results keep one list.
  static std::uint32_t header_split() {
    return want_intersect != 0 ? UINT32_MAX : internal_nb_var_block1_DRLDRL;
  }
  static void print_name();
  static void out_domain(BUS& bus) {
    const std::uint32_t words[2] = {MSG_WZ_set_nb_block, internal_nb_var_DRLDRL};
    bus.ecrirei(words, sizeof words);
    bus << static_cast<Messages>(internal_nb_var_block1_DRLDRL);
  }
  static Basic_Print debug_head(Basic_Print p, const ExpWord*) { return p; }
};
using T = DrlTraits;
using F = qov::wz::forms::Forms<T>;

/// The order of the ring the header declares: the names it lists before the first block's end
/// and from it on, or under want_elim (whose lists leave the first block out) the names it lists.
void DrlTraits::print_name() {
  const F::Sides s = F::sides(header_split());
  if (want_elim != 0)
    Output("DRLDRL(%u)", s.before + s.from);
  else
    Output("DRLDRL(%u,%u)", s.before, s.from);
}

} // namespace

std::uint32_t Hash_domain_DRLDRL(std::uint32_t h) {
  return F::hash_domain(h);
}
void afficherName_DRLDRL() {
  T::print_name();
}
void afficherHeader_DRLDRL(int) {
  F::header(Output, T::header_split());
}
void info_DRLDRL() {
  F::header(Stderr);
}
void display_list_of_vars_DRLDRL() {
  F::display_list();
}
void assign_list_of_vars_DRLDRL() {
  F::assign_list();
}
Tex_Print tex_DRLDRL(Tex_Print p, const ExpWord* m) {
  return F::tex(p, m);
}
Fortran_Print fortran_DRLDRL(Fortran_Print p, const ExpWord* m) {
  return F::fortran(p, m);
}
Kelpo_Print kelpo_DRLDRL(Kelpo_Print p, const ExpWord* m) {
  return F::kelpo(p, m);
}
Basic_Print zpretty_DRLDRL(Basic_Print p, const ExpWord* m) {
  return F::zpretty(p, m);
}
Basic_Print zprint_DRLDRL(const ExpWord* m) {
  return F::zprint(m);
}
Fortran_Print fsee_DRLDRL(const ExpWord* m) {
  return F::fsee(m);
}
void rawOutput_DRLDRL(const ExpWord* m) {
  F::raw_output(m);
}
Kelpo_Print out_kelpo_txt_DRLDRL(Kelpo_Print p) {
  return F::kelpo_header(p);
}
void out_domain_protocol_DRLDRL(BUS& bus) {
  T::out_domain(bus);
}
void out_protocol_DRLDRL(BUS& bus, const ExpWord* m, int flag) {
  F::out_protocol(bus, m, flag);
}
void out_DRLDRL(BUS& bus, const ExpWord* m) {
  F::out_exponents(bus, m, T::nvars());
}
void out_liste_DRLDRL(BUS& bus) {
  F::out_liste(bus);
}
void out_memory_DRLDRL(void* buf, const ExpWord* m) {
  F::out_memory(buf, m);
}
void parse_memory_DRLDRL(const void* buf, ExpWord* m) {
  F::parse_memory(buf, m);
}
