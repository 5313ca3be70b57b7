// The prime-field polynomial printer and the local table-entry printers.
#include "engine/core/printers.h"

#include "engine/core/dom.h"
#include "engine/core/engine_state.h"

namespace qov {

// Prints a prime-field polynomial as its id and its terms joined by "+", and gives C callers entry
// points for it and for single monomials of a table.
template <> void see_Dpol<ModpBuild>(const Dpol<ModpBuild>* f) {
  using B = ModpBuild;
  print_out<B>("f%d = ", static_cast<int>(f->id));
  if (f->nb == 0) {
    print_out<B>("0");
    return;
  }
  // Without a list of primes p is 0, and the signed form below then prints c - 0.
  const std::uint32_t p = dom_memory<B>.Primes ? dom_memory<B>.Primes[0] : 0;
  for (std::uint32_t t = 0; t < f->nb; ++t) {
    if (t > 0)
      print_out<B>("+");
    const std::uint32_t c = f->coefs()[0][t];
    if (c != 1) {
      // Residues above p / 2 print as negatives: with p = 7, 5 prints as "-2*", 6 as a bare "-"
      // and 3 stays "3*".
      if (g_print<B>.Qov_want_mods && c > p / 2) {
        if (c == p - 1)
          print_out<B>("-");
        else
          print_out<B>("%d*", static_cast<int>(c) - static_cast<int>(p));
      } else {
        print_out<B>("%u*", c);
      }
    }
    see_Expos<B>(f->monomials[t]);
  }
}

} // namespace qov

extern "C" {
void Qov_see_Dpol(qov::Dpol<qov::ModpBuild>* f) {
  qov::see_Dpol<qov::ModpBuild>(f);
}
void Qov_see_local_Expos(std::uint32_t i, const qov::Table_de_Recherche* table,
                         std::uint32_t base) {
  qov::see_Expos_Table<qov::ModpBuild>(base + i, table);
}
void Qov_int_see_local_Expos(std::uint32_t i, const qov::Table_de_Recherche* table,
                             std::uint32_t base) {
  qov::see_Expos_Table<qov::IntBuild>(base + i, table);
}
}
