// The report of a zero-dimensional basis that the dispatcher sends to a library peer, written
// once over the family's traits I, on the Lib printer: the number of variables, the quotient
// basis (the staircase, decreasing), then per polynomial its negated leading coefficient, its
// leading exponents and its tail as a vector over the quotient basis. A basis that is not
// zero-dimensional is refused before anything is written.
#pragma once

#include "families/staircase.h"

#include <cstdint>

namespace qov::fam {

/// The exponents of every variable, each followed by a blank, and a newline.
template <class I> void report_exponents(Lib_Print lib, const qov::wz::ExpWord* m) {
  for (std::uint32_t i = 0, n = ExpTextOf<I>::nvars(); i < n; ++i)
    lib = lib << static_cast<int>(ExpTextOf<I>::get(m, i)) << ' ';
  lib << '\n';
}

/// -c in the report's coefficient form: every residue r as prime - r (0 as 0).
template <class I> void report_negated(Lib_Print lib, typename I::Coef::Value c) {
  using C = CoefTextOf<I>;
  if (C::kBracketed)
    lib = lib << '<';
  for (std::uint32_t i = 0, n = C::count(); i < n; ++i) {
    const std::uint32_t r = C::residue(c, i);
    if (i != 0)
      lib = lib << ' ';
    lib = lib << static_cast<unsigned>(r == 0 ? 0 : C::prime(i) - r);
  }
  if (C::kBracketed)
    lib << '>';
}

/// Whether the report accepts the plain basis l (it reads it without sentinel heads); sentinel
/// mode is on afterwards, as after the staircase.
template <class I> [[nodiscard]] bool report_accepts(const typename I::List* l) {
  set_sentinel_mode<I>(false);
  const bool ok = enumerable<I>(l, counted_variables<I>(), "Preparation", false);
  set_sentinel_mode<I>(true);
  return ok;
}

/// The report of one accepted basis. Zero polynomials have no leading term and are left out.
template <class I> void report_basis(typename I::List* l) {
  using N = typename I::Node;
  using E = ExpTextOf<I>;
  N* const s = escalier<I>(l);
  Lib_Print lib = Lib;
  lib << "% nombre de variables:\n" << static_cast<int>(E::nvars()) << '\n';
  lib << "% dimension:\n" << static_cast<unsigned>(TermPool<I>::size(s)) << '\n';
  lib << "% base du quotient (a lire a l'envers)\n";
  for (const N* m = s; m; m = m->next)
    report_exponents<I>(lib, m->exp());
  int polynomials = 0;
  for (const typename I::List* c = l; c; c = c->next)
    polynomials += c->element ? 1 : 0;
  lib << "% nombre de polynomes dans la base de groebner:\n" << polynomials << '\n';
  lib << "% format base\n%  coef\n%  exposant\n%  vecteur\n";
  for (const typename I::List* c = l; c; c = c->next) {
    const N* g = c->element;
    if (!g)
      continue;
    report_negated<I>(lib, g->coef);
    lib << '\n';
    report_exponents<I>(lib, g->exp());
    lib << '[';
    const N* m = s;
    for (const N* t = g->next; m && t;) {
      if (E::compare(m->exp(), t->exp()) == 0) {
        bracketed_coef<I>(lib, t->coef);
        t = t->next;
      } else {
        lib << '0';
      }
      m = m->next;
      if (m && t)
        lib << ',';
    }
    lib << "]\n";
  }
  TermPool<I>::give_chain(s);
}

template <class I> void preparation(typename I::List* l) {
  if (report_accepts<I>(l))
    report_basis<I>(l);
}

/// The reports of several bases, after all of them were accepted.
template <class I> void preparation(typename I::ListList* ll) {
  int bases = 0;
  for (const typename I::ListList* c = ll; c; c = c->next, ++bases)
    if (!report_accepts<I>(c->element))
      return;
  Lib << "% nombre de bases de Groebner:\n" << bases << '\n';
  unsigned k = 1;
  for (const typename I::ListList* c = ll; c; c = c->next, ++k) {
    Lib << "% " << k << " ieme base:\n";
    report_basis<I>(c->element);
  }
  Lib << "% fin de la liste\n";
}

} // namespace qov::fam
