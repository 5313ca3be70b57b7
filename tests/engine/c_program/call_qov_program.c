/* A replay-style C program against the module: stages x1^2 + x2 + 1 in the build LIBMODE
 * selects, reads it back and checks the result.  Exit status 0 when everything matches. */
#if LIBMODE == 2
#include <gmp.h>
#endif
#include "call_qov.h"

#include <string.h>

/* Returns 1 so that a caller in main can write "return fail(...)" and have it become the exit
   status. */
static int fail(const char* what) {
  fprintf(stderr, "call_qov program: %s\n", what);
  return 1;
}

int main(void) {
  char x1[] = "x1", x2[] = "x2";
  char* vars[2];
  /* Terms are staged in ascending order, 1, x2, x1^2, while expected lists them descending; the
     check passes only if full_sort_poly2 has reordered them. */
  static const I32 exponents[3][2] = {{0, 0}, {0, 1}, {2, 0}};
  static const I32 expected[6] = {2, 0, 0, 1, 0, 0};
  I32 out[6];
  I32 coefficients[3];
  Dpol_INT prev;
  Dpol base[1];
  UI32 i;
  vars[0] = x1;
  vars[1] = x2;

#if LIBMODE == 2
  QOV(init_urgent)(4, 2, "DRLDRL", 100000, 0);
#else
  QOV(init_urgent)(2, 1, "DRLDRL", 100000, 0);
#endif
  QOV(init)(1, 0, 0, log_output);
#if LIBMODE == 2
  QOV(reset_coeffs)(1);
#else
  {
    UI32 pr[] = {(UI32)(65521)};
    QOV(reset_coeffs)(1, pr);
  }
#endif
  QOV(reset_expos)(0, 2, vars);

  prev = QOV(creat_poly)(3);
  base[0] = prev; /* one opaque pointer type for both records */
  for (i = 0; i < 3; i++) {
    QOV(set_expos2)(prev, i, exponents[i], 2);
#if LIBMODE == 2
    {
      I32 u[3] = {1, 1, 0};
      QOV(set_coeff_raw)(prev, i, u, 3);
    }
#else
    QOV(set_coeff_I32)(prev, i, 1);
#endif
  }
  QOV(full_sort_poly2)(prev);
  if (QOV(nb_terms)(base[0]) != 3)
    return fail("term count");

#if LIBMODE == 2
  {
    I32 zone[10];
    UI32 width = 0;
    mpz_ptr c;
    if (QOV(export_poly_INT)(2, 3, out, zone, zone + 10, prev, &width) != 1 || width != 3)
      return fail("export_poly_INT");
    /* Each coefficient takes width = 3 words, so term i starts at zone[3 * i]. For {1, 1, 0} the
       product of the first two words is 1, the value the common check below wants. Nine of the ten
       words are used. */
    for (i = 0; i < 3; i++)
      coefficients[i] = zone[i * width] * zone[i * width + 1];
    c = Qov_int_export_monom_INT(0, 2, out, prev);
    if (!c || mpz_cmp_ui(c, 1) != 0)
      return fail("export_monom_INT");
    /* The single-term export was also handed out, so the whole polynomial is exported again to
       fill it before the comparison with expected. */
    if (QOV(export_poly_INT)(2, 3, out, zone, zone + 10, prev, &width) != 1)
      return fail("export_poly_INT again");
  }
#else
  if (QOV(export_poly)(2, 3, out, coefficients, prev) != 1)
    return fail("export_poly");
#endif
  /* Both arrays hold six exponents, two per term, so comparing the size of expected covers all of
     out. */
  if (memcmp(out, expected, sizeof expected) != 0)
    return fail("exponents");
  for (i = 0; i < 3; i++)
    if (coefficients[i] != 1)
      return fail("coefficients");
  if (QOV(internal_version)() != 8780)
    return fail("version");
  QOV(reset_memory)();
  exit(0);
}
