// BigDexp's names, printed forms and channel forms: the traits the generic forms read, and the
// fixed names as forwarders.
#include "domains/big_dexp.h"
#include "domains/exponent_forms.h"
#include "domains/exponent_forms_core.h"

using qov::wz::Exponent;
using qov::wz::ExpWord;

namespace {

// Adapts BigDexp to the generic Forms template: the traits supply the variable count, exponent
// access, name table and start indices, and the functions below hand their calls to
// Forms<DexpTraits>. Control also runs the other way, since print_name asks Forms for its sides,
// so its body comes after the F alias it uses. No state is kept here; results depend on the
// BigDexp domain globals and want_block at the time of the call, so the domain must be set first.
struct DexpTraits {
  using MemUnit = std::uint16_t;
  static constexpr bool kVRow = true;
  static std::uint32_t nvars() { return internal_nb_var_BigDexp; }
  static Exponent get(const ExpWord* m, std::uint32_t i) { return extraire_BigDexp(m, i); }
  static void put(ExpWord* m, std::uint32_t e, std::uint32_t i) { ranger_BigDexp(m, e, i); }
  static void set_one(ExpWord* m) { set_null_BigDexp(m); }
  static char* const* table() { return Liste_variables_BigDexp; }
  static std::uint32_t list_start() { return 0; }
  /// The header's first variable: past the whole ring where -elim's block covers it, whose
  /// members free of the block hold no variable.
  static std::uint32_t header_start() {
    // The sign test precedes the cast because -1 would become 4294967295 and pass for a block
    // covering the ring. With 5 variables, a want_block of 5 hands on 5, while 3 or -1 hands on 0.
    const bool whole_block = want_block >= 0 && static_cast<std::uint32_t>(want_block) >= nvars();
    return qov::wz::forms::elim_header_start(whole_block ? nvars() : 0);
  }
  static void print_name();
  static void out_domain(BUS& bus) {
    // The message tag goes first, then n; sizeof gives the length in bytes, 8 here, not the number
    // of words.
    const std::uint32_t words[2] = {MSG_WZ_set_nb_var, internal_nb_var_BigDexp};
    bus.ecrirei(words, sizeof words);
  }
  static Basic_Print debug_head(Basic_Print p, const ExpWord* m) {
    // With no words in the domain there is no degree to read, so 0 is printed without calling
    // degree_BigDexp.
    return p << "(d=" << (internal_nb_dbl_block_BigDexp == 0 ? 0u : qov::wz::degree_BigDexp(m))
             << ")";
  }
};
using T = DexpTraits;
using F = qov::wz::forms::Forms<T>;

/// The order of the ring the header declares: the names it lists.
void DexpTraits::print_name() {
  const F::Sides s = F::sides(UINT32_MAX);
  Output("BigDexp(%u)", s.before + s.from);
}

} // namespace

std::uint32_t Hash_domain_BigDexp(std::uint32_t h) {
  return F::hash_domain(h);
}
void afficherName_BigDexp() {
  T::print_name();
}
void afficherHeader_BigDexp(int) {
  F::header(Output);
}
// Same text as afficherHeader_BigDexp, with Stderr as the sink.
void info_BigDexp() {
  F::header(Stderr);
}
void display_list_of_vars_BigDexp() {
  F::display_list();
}
void assign_list_of_vars_BigDexp() {
  F::assign_list();
}
Tex_Print tex_BigDexp(Tex_Print p, const ExpWord* m) {
  return F::tex(p, m);
}
Fortran_Print fortran_BigDexp(Fortran_Print p, const ExpWord* m) {
  return F::fortran(p, m);
}
Kelpo_Print kelpo_BigDexp(Kelpo_Print p, const ExpWord* m) {
  return F::kelpo(p, m);
}
Basic_Print zpretty_BigDexp(Basic_Print p, const ExpWord* m) {
  return F::zpretty(p, m);
}
Basic_Print zprint_BigDexp(const ExpWord* m) {
  return F::zprint(m);
}
Fortran_Print fsee_BigDexp(const ExpWord* m) {
  return F::fsee(m);
}
void rawOutput_BigDexp(const ExpWord* m) {
  F::raw_output(m);
}
Kelpo_Print out_kelpo_txt_BigDexp(Kelpo_Print p) {
  return F::kelpo_header(p);
}
void out_domain_protocol_BigDexp(BUS& bus) {
  T::out_domain(bus);
}
void out_protocol_BigDexp(BUS& bus, const ExpWord* m, int flag) {
  F::out_protocol(bus, m, flag);
}
void out_BigDexp(BUS& bus, const ExpWord* m) {
  F::out_exponents(bus, m, T::nvars());
}
void out_liste_BigDexp(BUS& bus) {
  F::out_liste(bus);
}
void out_memory_BigDexp(void* buf, const ExpWord* m) {
  F::out_memory(buf, m);
}
void parse_memory_BigDexp(const void* buf, ExpWord* m) {
  F::parse_memory(buf, m);
}

std::uint32_t size_memory_buf_BigDexp() {
  return F::size_memory();
}
