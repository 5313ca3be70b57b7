// Trace printers of the integer build.
#include "engine/intlift/print_int.h"

#include "engine/base/glue.h"
#include "engine/core/dom.h"
#include "engine/core/engine_state.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/printers.h"
#include "engine/core/trace_print.h"
#include "engine/core/zones.h"
#include "include/call_qov.h"
#include "include/qov_export.h"

#include <algorithm>

namespace qov {
namespace {

using B = IntBuild;

/// Engine mode and a mark of zone Z1 for a printer's scope: lifting leaves nothing behind.
class PrintScope {
public:
  // Drops everything allocated in zone Z1 since the mark was taken while keeping the mark usable,
  // so a loop can call it after each term. Lifted integers still to be printed must not be live
  // across it.
  void cut() const { mark_.cut(); }

private:
  // Declared before the mark, so the engine mode is entered first and left last; the zone is cut
  // back while the mode still holds.
  EngineMode<B> mode_;
  Z1Scope<B> mark_;
};

/// An integer coefficient before its monomial: "+" unless first and only when positive; nothing
/// for 1, " -" for -1, else the integer and "*".
void write_integer(const INT& n, bool first) {
  // A negative value gets no "+" because its own sign separates it from the previous term: 3 after
  // another term starts "+3*", while -3 adds no plus.
  if (!first && mpz_sgn(&n) > 0)
    print_out<B>("+");
  if (mpz_cmp_ui(&n, 1) == 0)
    return;
  if (mpz_cmp_si(&n, -1) == 0) {
    print_out<B>(" -");
    return;
  }
  see_int(n);
  print_out<B>("*");
}

/// A lifted coefficient before its monomial (not the NYA case).
void write_coefficient(const LiftRecord& r, bool first, bool statistics) {
  // Denominator 1 takes the integer form, which can drop a unit coefficient. Such integers stay
  // out of the size statistics, which only see the two halves of true fractions.
  if (mpz_cmp_ui(&r.den, 1) == 0) {
    write_integer(r.num, first);
    return;
  }
  if (statistics) {
    enregistre(r.num);
    enregistre(r.den);
  }
  // The plus is written even for a negative fraction, since the fraction prints in its own
  // parentheses.
  if (!first)
    print_out<B>("+");
  see_fraction(r.num, r.den);
  print_out<B>("*");
}

// A negative vectorize counts as 0, so the conversion to unsigned cannot turn it into a huge loop
// bound.
std::uint32_t batch_primes() {
  return static_cast<std::uint32_t>(std::max(dom_state<B>.vectorize, 0));
}

} // namespace

void enregistre(const INT& value) {
  const double v = estime_log_int(value);
  // Two maxima are kept: the local one restarts whenever see_dpol prints a polynomial in lifted
  // form, the other is not reset here and spans many polynomials.
  PrintState<B>& p = g_print<B>;
  if (v > p.Qov_int_taille_maxi)
    p.Qov_int_taille_maxi = v;
  if (v > p.Qov_int_local_taille_maxi)
    p.Qov_int_local_taille_maxi = v;
}

void display_tab_dom(const std::uint32_t* residues, std::uint32_t count) {
  if (g_print<B>.Qov_want_raw_output) {
    print_out<B>("<");
    for (std::uint32_t k = 0; k < count; ++k)
      print_out<B>("%lu ", static_cast<unsigned long>(residues[k]));
    print_out<B>(">");
    return;
  }
  // Opened only after the raw branch has returned, as raw residues are printed without lifting.
  const PrintScope scope;
  LiftRecord r;
  if (!lift_one(residues, &r))
    print_out<B>("NYA");
  else if (mpz_cmp_ui(&r.den, 1) == 0)
    see_int(r.num);
  else
    see_fraction(r.num, r.den);
}

int see_dpol_secure(const IntDpol* poly) {
  PrintState<B>& p = g_print<B>;
  const PrintScope scope;
  const std::uint32_t n = poly->nb;
  // All records stay live until the second loop prints them, so unlike see_dpol this function
  // cannot cut the zone after each term. An empty polynomial still asks for one record.
  auto* rec = zone_new_array<B, LiftRecord>(std::max<std::uint32_t>(n, 1));
  for (std::uint32_t t = 0; t < n; ++t)
    if (!lift_row(poly, t, &rec[t], 1)) {
      // Nothing of the polynomial has been written at this point. A pending text is dropped
      // silently, and "NYA" appears only when none was waiting.
      p.want_output_is_bad = 1;
      if (p.pending)
        p.pending = nullptr;
      else
        print_out<B>("NYA");
      return 0;
    }
  // The pending text is held back until every coefficient has lifted, then written once, ahead of
  // the first term.
  if (p.pending) {
    print_out<B>("%s", p.pending);
    p.pending = nullptr;
  }
  for (std::uint32_t t = 0; t < n; ++t) {
    write_coefficient(rec[t], t == 0, false);
    see_Expos<B>(poly->monomials[t]);
  }
  return 1;
}

void see_dpol(const IntDpol* poly) {
  PrintState<B>& p = g_print<B>;
  print_out<B>("f%d = ", static_cast<int>(poly->id));
  const std::uint32_t n = poly->nb;
  if (n == 0) {
    print_out<B>("0");
    return;
  }
  if (p.Qov_want_raw_output) {
    // Residues are stored prime by prime, hence the index [k][t]. With two primes a term reads
    // like "<5 7>*" before its monomial; with a single prime the angle brackets are left out.
    const std::uint32_t primes = batch_primes();
    for (std::uint32_t t = 0; t < n; ++t) {
      if (t > 0)
        print_out<B>("+");
      if (primes > 1)
        print_out<B>("<");
      for (std::uint32_t k = 0; k < primes; ++k) {
        if (k > 0)
          print_out<B>(" ");
        (void)see_Dom<B>(poly->coefs()[k][t]);
      }
      if (primes > 1)
        print_out<B>(">");
      print_out<B>("*");
      see_Expos<B>(poly->monomials[t]);
    }
    return;
  }
  // The secure printer's result is ignored here: a failure has already been recorded in
  // want_output_is_bad.
  if (g_interface<B>.want_secure) {
    (void)see_dpol_secure(poly);
    return;
  }
  p.Qov_int_local_taille_maxi = 0;
  const PrintScope scope;
  for (std::uint32_t t = 0; t < n; ++t) {
    LiftRecord r;
    // A failed lift spoils only this term. The remaining terms are still printed, with "NYA*"
    // standing in for the coefficient, and the flag tells the caller that the output is
    // incomplete.
    if (!lift_row(poly, t, &r, 1)) {
      if (t > 0)
        print_out<B>("+");
      print_out<B>("NYA*");
      p.want_output_is_bad = 1;
    } else {
      write_coefficient(r, t == 0, true);
    }
    see_Expos<B>(poly->monomials[t]);
    // The record's big integers have been printed, so their space can be released before the next
    // lift; memory use then follows the largest term and not the whole polynomial.
    scope.cut();
  }
}

// The F4 loop's verbose printer of the integer build.
template <> void see_Dpol<IntBuild>(const Dpol<IntBuild>* f) {
  see_dpol(f);
}

void see_dpol_int(const DpolInt* poly) {
  // A null pointer prints like an empty polynomial. No scope is opened because the coefficients
  // are already big integers and nothing is lifted.
  const std::uint32_t n = poly ? poly->nb : 0;
  if (n == 0) {
    print_out<B>("0");
    return;
  }
  for (std::uint32_t t = 0; t < n; ++t) {
    write_integer(poly->coefs()[t], t == 0);
    see_Expos<B>(poly->monomials[t]);
  }
}

void display_univ(const std::uint32_t* coefficients, std::uint32_t degree, std::uint32_t stride,
                  std::uint32_t count, const char* name, const Expos<IntBuild>* monomial) {
  const PrintScope scope;
  auto* vector = zone_new_array<B, std::uint32_t>(std::max<std::uint32_t>(count, 1));
  Mark term_mark; // above the vector, which every term reuses
  save_gc_state<B>(term_mark);
  bool first = true;
  for (std::uint32_t i = degree + 1; i-- > 0;) {
    // A coefficient that vanishes modulo the first prime only is still written: skipping it on
    // that residue alone would drop a term of the lifted polynomial.
    bool zero = true;
    for (std::uint32_t k = 0; k < count; ++k) {
      // The offset is computed in 64 bits, since k * stride may exceed 32 bits for a large table.
      vector[k] = coefficients[i + std::uint64_t{k} * stride];
      zero = zero && vector[k] == 0;
    }
    // Skipping here leaves first untouched, so the first term actually written has no leading "+".
    // If every coefficient vanishes, nothing at all is printed.
    if (zero)
      continue;
    LiftRecord r;
    bool plain_unit = false; // a coefficient +-1 left out before the power
    if (!lift_one(vector, &r)) {
      if (!first)
        print_out<B>("+");
      print_out<B>("NYA");
    } else if (mpz_cmp_ui(&r.den, 1) == 0) {
      if (!first && mpz_sgn(&r.num) > 0)
        print_out<B>("+");
      // A unit is hidden only when a power follows: with name z, the coefficient -1 gives "-z^2"
      // at i = 2 but "-1" at i = 0.
      const bool one = mpz_cmp_ui(&r.num, 1) == 0, minus_one = mpz_cmp_si(&r.num, -1) == 0;
      if (i == 0 && (one || minus_one))
        see_int(r.num); // a constant term of 1 or -1 is written out
      else if (minus_one)
        print_out<B>("-");
      else if (!one)
        see_int(r.num);
      plain_unit = i > 0 && (one || minus_one);
    } else {
      if (!first)
        print_out<B>("+");
      see_fraction(r.num, r.den);
    }
    first = false;
    if (i >= 1) {
      if (!plain_unit)
        print_out<B>("*");
      const char* suffix = monomial ? "*" : "";
      if (i == 1)
        print_out<B>("%s%s", name, suffix);
      else
        print_out<B>("%s^%u%s", name, i, suffix);
      if (monomial)
        see_Expos<B>(monomial);
    } else if (monomial) {
      // For the constant term the coefficient was always written, even when it is 1, so the star
      // has something to its left.
      print_out<B>("*");
      see_Expos<B>(monomial);
    }
    // Frees this term's lifted integers but keeps the residue vector, which lies below the mark
    // and is refilled for the next coefficient.
    restore_gc_state<B>(term_mark);
  }
}

} // namespace qov

extern "C" {
void Qov_int_display_tab_Dom(const std::uint32_t* residues, std::uint32_t count) {
  qov::display_tab_dom(residues, count);
}
void Qov_int_see_Dpol(const qov::IntDpol* poly) {
  qov::see_dpol(poly);
}
// The public handle is an opaque view of the engine's own big-integer polynomial, so only the
// pointer type changes.
QOV_EXPORT void see_Dpol_INT(Dpol_INT poly) {
  qov::see_dpol_int(reinterpret_cast<const qov::DpolInt*>(poly));
}
QOV_EXPORT void display_univ(const UI32* coefficients, UI32 degree, UI32 stride, UI32 count,
                             const char* name, Expos monomial) {
  qov::display_univ(coefficients, degree, stride, count, name,
                    reinterpret_cast<const qov::Expos<qov::IntBuild>*>(monomial));
}
}
