// The printing path of the lifting: a coefficient lifted on its own (Chinese value of the
// tree, then reconstruction), arrays of such values over a common denominator, printed forms.
#include "engine/intlift/lift_work.h"

namespace qov {

int lift_one(const std::uint32_t* residues, LiftRecord* rec) {
  require_setup();
  const EngineMode<B> mode;
  const LiftSetup& s = g_lift;
  // This value comes from chinese_cstes and not from the flat table of the row passes, so no
  // LiftWork is needed.
  rec->value = chinese(residues, s.valid_Primes, s.chinese_cstes, s.valid_number_of_primes);
  // Zero needs no reconstruction, and with want_chinese_only the residue itself is the answer;
  // both count as success with denominator 1.
  if (g_interface<B>.want_chinese_only || mpz_sgn(&rec->value) == 0) {
    rec->num = rec->value;
    rec->den = from_ui(1);
    return 1;
  }
  return lift_int(rec->value, &rec->num, &rec->den);
}

int lift_row(const IntDpol* poly, std::uint32_t col, LiftRecord* rec, int flag) {
  if (flag != 1)
    return 1;
  std::uint32_t* residues = residue_buffer();
  vident(residues, poly, col);
  return lift_one(residues, rec);
}

int lift_array(const std::uint32_t* const* vectors, INT* out, std::uint32_t n) {
  const EngineMode<B> mode;
  // Before step i, l is the common denominator so far and out[k] / l is the k-th value for k < i.
  INT l = from_ui(1);
  for (std::uint32_t i = 0; i < n; ++i) {
    LiftRecord r;
    if (!lift_one(vectors[i], &r))
      return 0;
    INT g = fresh(), f = fresh(), c = fresh();
    mpz_gcd(&g, &r.den, &l);
    // Denominators 4 then 6: g = 2 and f = 3, so the earlier numerators are tripled, the new one
    // is multiplied by 4 / 2 = 2, and l becomes 12.
    mpz_divexact(&f, &r.den, &g);
    for (std::uint32_t k = 0; k < i; ++k)
      mpz_mul(&out[k], &out[k], &f);
    // Uses l from before this term, so it must precede the update of l below.
    mpz_divexact(&c, &l, &g);
    mpz_mul(&c, &c, &r.num);
    out[i] = c;
    mpz_mul(&l, &l, &f);
  }
  return 1;
}

void see_fraction(const INT& num, const INT& den) {
  Qov_int_Output_string("(");
  see_int(num);
  Qov_int_Output_string("/");
  see_int(den);
  Qov_int_Output_string(")");
}

void lift_output(std::FILE* f, const std::uint32_t* residues) {
  set_log<B>(f);
  const EngineMode<B> mode;
  const ZoneMark mark;
  LiftRecord r;
  if (!lift_one(residues, &r)) {
    Qov_int_Output_string("NYA");
  } else if (mpz_cmp_ui(&r.den, 1) == 0) {
    see_int(r.num);
  } else {
    see_fraction(r.num, r.den);
  }
  // The cut has to follow the printing, because r's limbs lie in the zone above the mark.
  mark.cut();
}

int lift_output_sgn(std::FILE* f, const std::uint32_t* residues, bool first, bool with_one) {
  set_log<B>(f);
  const EngineMode<B> mode;
  const ZoneMark mark;
  const int other = with_one ? 0 : 1; // the answer for anything but 1 and -1
  LiftRecord r;
  int answer = other;
  if (!lift_one(residues, &r)) {
    Qov_int_Output_string(first ? "NYA" : "+NYA");
  } else if (mpz_cmp_ui(&r.den, 1) == 0) {
    if (mpz_cmp_ui(&r.num, 1) == 0) {
      // Without with_one a coefficient of 1 leaves only its sign: nothing for the first term, "+"
      // for a later one.
      Qov_int_Output_string(first ? (with_one ? "1" : "") : (with_one ? "+1" : "+"));
      answer = 0;
    } else if (mpz_cmp_si(&r.num, -1) == 0) {
      // The minus sign also separates the terms, so first plays no part here.
      Qov_int_Output_string(with_one ? "-1" : "-");
      answer = 0;
    } else {
      if (!first && mpz_sgn(&r.num) > 0)
        Qov_int_Output_string("+");
      see_int(r.num);
    }
  } else {
    // The "+" goes in whatever the fraction's sign, because the parentheses enclose the
    // numerator's own: -1 over 2 prints as "+(-1/2)".
    if (!first)
      Qov_int_Output_string("+");
    see_fraction(r.num, r.den);
  }
  mark.cut();
  return answer;
}

} // namespace qov
