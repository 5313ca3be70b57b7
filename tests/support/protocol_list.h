// A protocol list of fixture polynomials as a peer writes it, for the tests that speak the
// message channel by hand.
#pragma once

#include "runtime/messages.h"
#include "tests/support/ref_poly.h"
#include "tests/support/wire_bytes.h"

#include <gmpxx.h>

#include <cstdint>
#include <vector>

namespace qov::test {

/// A request's list of integer polynomials, coefficients reduced modulo p: residue-vector terms
/// with one residue, or prime-field terms; a zero polynomial is NIL.
inline Bytes list_bytes(const std::vector<ref::IntPoly>& polys, bool prime_field, std::uint64_t p) {
  Bytes b = word(MSG_WZ_Begin);
  for (const ref::IntPoly& f : polys) {
    for (std::size_t k = 0; k < f.terms.size(); ++k) {
      mpz_class c = f.terms[k].second % static_cast<unsigned long>(p);
      if (c < 0)
        c += static_cast<unsigned long>(p);
      const auto r = static_cast<std::uint32_t>(c.get_ui());
      b = cat({b, word(k + 1 == f.terms.size() ? MSG_WZ_LAST_GDMP : MSG_WZ_GDMP),
               prime_field ? cat({word(MSG_WZ_GF), word(r)})
                           : cat({word(MSG_WZ_RAW), word(1), word(r)}),
               word(MSG_WZ_DIRPCAT)});
      for (int e : f.terms[k].first)
        b = cat({b, half(static_cast<std::uint32_t>(e))});
    }
    if (f.terms.empty())
      b = cat({b, word(MSG_WZ_NIL)});
  }
  return cat({b, word(MSG_WZ_End)});
}

} // namespace qov::test
