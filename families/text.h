// The text forms of a family's polynomials, lists and lists of lists, written once over the
// family's traits I: the plain (host, Fortran-like) form and its pseudo-rational variant, the
// Kelpo form, the three-line pretty form, the TeX summary of the leading term, and the debugging
// entries on the global printers. memo_print_coef, want_Olvex_output, want_rational_output and
// want_raw_output are read at every term.
#pragma once

#include "families/package.h"
#include "families/text_traits.h"
#include "runtime/options.h"
#include "runtime/printer.h"

namespace qov::fam {

template <class I> using CoefTextOf = CoefText<typename I::Coef>;
template <class I> using ExpTextOf = ExpText<typename I::Exp>;

/// How the plain form writes a coefficient.
enum class PlainCoef : std::uint8_t {
  Plain,    ///< the coefficient form; units left out before a monomial unless in host syntax
  Rational, ///< through fortran_pseudo_rational over the leading coefficient
  Always,   ///< through fortran_pseudo_rational over a given denominator, units included
};

/// The plain form of p: terms joined by "+", "0" for zero. den is the pseudo-rational
/// denominator of PlainCoef::Always.
template <class I>
void plain_poly(Fortran_Print f, const typename I::Node* p, PlainCoef mode,
                typename I::Coef::Value den = {}) {
  using C = CoefTextOf<I>;
  if (!p) {
    f << "0";
    return;
  }
  const bool coefs = I::state_.memo_print_coef != 0;
  const bool rational =
      mode == PlainCoef::Always || (mode == PlainCoef::Plain && want_rational_output);
  const typename I::Coef::Value d = mode == PlainCoef::Always ? den : p->coef;
  auto coef = [&](typename I::Coef::Value c) {
    if (rational)
      C::pseudo_rational(f, c, d);
    else
      C::fortran(f, c);
  };
  for (const typename I::Node* t = p; t; t = t->next) {
    if (t != p)
      f << '+';
    if (ExpTextOf<I>::is_one(t->exp())) {
      if (coefs)
        coef(t->coef);
      else
        f << '?';
      continue;
    }
    if (coefs) {
      if (mode == PlainCoef::Always || want_Olvex_output ||
          !coef_is_one<typename I::Coef>(t->coef)) {
        coef(t->coef);
        f << '*';
      }
    } else if (want_raw_output) {
      C::fortran(f, t->coef);
      f << '*';
    }
    ExpTextOf<I>::fortran(f, t->exp());
  }
}

/// The Kelpo form: "{", terms separated by ",", "}"; a term is its coefficient directly followed
/// by the monomial, "?" for a constant with the coefficients switched off.
template <class I> void kelpo_poly(Kelpo_Print k, const typename I::Node* p) {
  const bool coefs = I::state_.memo_print_coef != 0;
  k << '{';
  for (const typename I::Node* t = p; t; t = t->next) {
    if (t != p)
      k << ',';
    const bool constant = ExpTextOf<I>::is_one(t->exp());
    if (coefs)
      CoefTextOf<I>::fortran(k, t->coef);
    else if (constant)
      k << '?';
    if (!constant)
      ExpTextOf<I>::kelpo(k, t->exp());
  }
  k << '}';
}

/// A coefficient in the pretty form and the report: bracketed residues separated by one blank
/// for residue vectors, a bare decimal in the prime field.
template <class I, class P> void bracketed_coef(P p, typename I::Coef::Value c) {
  using C = CoefTextOf<I>;
  if (C::kBracketed)
    p = p << '<';
  for (std::uint32_t i = 0, n = C::count(); i < n; ++i) {
    if (i != 0)
      p = p << ' ';
    p = p << static_cast<unsigned>(C::residue(c, i));
  }
  if (C::kBracketed)
    p << '>';
}

/// The pretty form: "+ " before every later non-zero term, units and minus one ("- ") shown by
/// their sign alone before a monomial.
template <class I> void pretty_poly(Basic_Print b, const typename I::Node* p) {
  using Coef = typename I::Coef;
  if (!p) {
    b << "0";
    return;
  }
  for (const typename I::Node* t = p; t; t = t->next) {
    if (t != p && !coef_is_zero<Coef>(t->coef))
      b = b << "+ ";
    if (ExpTextOf<I>::is_one(t->exp())) {
      bracketed_coef<I>(b, t->coef);
      continue;
    }
    if (coef_is_minus_one<Coef>(t->coef))
      b = b << "- ";
    else if (!coef_is_one<Coef>(t->coef))
      bracketed_coef<I>(b, t->coef);
    ExpTextOf<I>::pretty(b, t->exp());
  }
}

/// The TeX summary: the leading monomial ("1" for a constant) and " + ..." in math mode.
template <class I> void tex_poly(Tex_Print t, const typename I::Node* p) {
  t = t << Special_Char::math_mode;
  if (!p)
    t = t << '0';
  else {
    if (ExpTextOf<I>::is_one(p->exp()))
      t = t << "1";
    else
      ExpTextOf<I>::tex(t, p->exp());
    t = t << " + ...";
  }
  t << Special_Char::math_mode;
}

/// The polynomials of a list one after another between open and close, separated by sep;
/// headed: each printed from its sentinel head's successor.
template <class P, class Cell, class Each>
P print_chain(P p, const Cell* l, const char* open, const char* sep, const char* close, Each each) {
  p = p << open;
  for (const Cell* c = l; c; c = c->next) {
    if (c != l)
      p = p << sep;
    each(p, c->element);
  }
  return p << close;
}

template <class I> Fortran_Print plain_list(Fortran_Print f, const typename I::List* l) {
  return print_chain(f, l, "[", ",", "]", [](Fortran_Print g, const typename I::Node* q) {
    plain_poly<I>(g, q, PlainCoef::Plain);
  });
}
template <class I> Fortran_Print plain_list_list(Fortran_Print f, const typename I::ListList* l) {
  return print_chain(f, l, "[", ",", "]",
                     [](Fortran_Print g, const typename I::List* q) { plain_list<I>(g, q); });
}
template <class I> Kelpo_Print kelpo_list(Kelpo_Print k, const typename I::List* l) {
  return print_chain(k, l, "{", " , ", "}",
                     [](Kelpo_Print g, const typename I::Node* q) { kelpo_poly<I>(g, q); });
}
template <class I> Kelpo_Print kelpo_list_list(Kelpo_Print k, const typename I::ListList* l) {
  return print_chain(k, l, "{", " , ", "}",
                     [](Kelpo_Print g, const typename I::List* q) { kelpo_list<I>(g, q); });
}
template <class I> Basic_Print pretty_list(Basic_Print b, const typename I::List* l) {
  return print_chain(b, l, "[", ",", "]",
                     [](Basic_Print g, const typename I::Node* q) { pretty_poly<I>(g, q); });
}
template <class I> Basic_Print pretty_list_list(Basic_Print b, const typename I::ListList* l) {
  return print_chain(b, l, "[", ",", "]",
                     [](Basic_Print g, const typename I::List* q) { pretty_list<I>(g, q); });
}
/// A list of sentinel-headed polynomials, each printed without its head.
template <class I> Basic_Print pretty_garb(Basic_Print b, typename I::Garb g) {
  return print_chain(b, g.list, "[", " , ", "]",
                     [](Basic_Print h, const typename I::Node* q) { pretty_poly<I>(h, q->next); });
}

// Operators answering their printer, for the chains of the callers.
template <class I> Fortran_Print plain_op(Fortran_Print f, const typename I::Node* p) {
  plain_poly<I>(f, p, PlainCoef::Plain);
  return f;
}
template <class I>
Fortran_Print pseudo_rational_op(Fortran_Print f, const typename I::Node* p,
                                 typename I::Coef::Value den) {
  plain_poly<I>(f, p, PlainCoef::Always, den);
  return f;
}
template <class I> Kelpo_Print kelpo_op(Kelpo_Print k, const typename I::Node* p) {
  kelpo_poly<I>(k, p);
  return k;
}
template <class I> Basic_Print pretty_op(Basic_Print b, const typename I::Node* p) {
  pretty_poly<I>(b, p);
  return b;
}
template <class I> Tex_Print tex_op(Tex_Print t, const typename I::Node* p) {
  tex_poly<I>(t, p);
  return t;
}

// The debugging entries: on the global printers, then a newline (pretty_list_entry without it,
// for use as a callback). Untyped arguments are the family's polynomials or lists.
template <class I> void fortran_line(const typename I::Node* p) {
  plain_op<I>(Fortran, p) << '\n';
}
template <class I> void fortran_list_line(const typename I::List* l) {
  plain_list<I>(Fortran, l) << '\n';
}
template <class I> void fortran_list_list_line(const typename I::ListList* l) {
  plain_list_list<I>(Fortran, l) << '\n';
}
template <class I> void pretty_line(const typename I::Node* p) {
  pretty_op<I>(Pretty, p) << '\n';
}
template <class I> void pretty_list_line(const typename I::List* l) {
  pretty_list<I>(Pretty, l) << '\n';
}
template <class I> void pretty_list_entry(const void* l) {
  (void)pretty_list<I>(Pretty, static_cast<const typename I::List*>(l));
}

} // namespace qov::fam
