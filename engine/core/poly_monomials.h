// Polynomial-level operations on monomials and coefficients, over any engine polynomial record
// with a term count `nb`, a monomial array `monomials` (headed records, leading term first) and,
// for the coefficient operations, residue arrays `coefs()` (one per prime of the pass).
#pragma once

#include "engine/core/dom.h"
#include "engine/core/dpol.h"
#include "engine/core/expos.h"
#include "engine/core/hash_table.h"

#include <cstdint>

namespace qov {

/// Homogenises the terms of f in place; returns the largest total degree.
template <EngineBuild B, class Poly> std::uint32_t homogenous_Dpol(Poly* f) {
  return renormalize_records<B>(f->monomials, f->nb);
}

/// Stores the hash code of each term's monomial in its head.
template <EngineBuild B, class Poly> void set_hash(Poly* f) {
  set_hash_records<B>(f->monomials, f->nb);
}

/// Sorts the terms into decreasing comp5_Expos order, each term's residues carried along.
template <EngineBuild B, class Poly> void force_sort_Dpol(Poly* f) {
  sort_terms_comp5<B>(f->monomials, f->coefs(), 1, f->nb);
}

/// Makes f monic modulo every prime of the pass.
template <EngineBuild B, class Poly> void monic_d(Poly* f) {
  monic_arrays<B>(f->coefs(), f->nb);
}

/// Term i of f := a new pool monomial with slot k += e[k] for k < n (e: one lane-wide exponent
/// per variable).  The term holds the exponent words until the polynomial is finished, which
/// turns them into the record (words - 8 bytes).
template <EngineBuild B, class Poly, class Lane>
void set_expos(Poly* f, std::uint32_t i, const Lane* e) {
  static_assert(sizeof(Lane) * 8 == B::kLaneBits);
  ExpoWord* d = zero_Expos<B>();
  for (Slot k = 0, n = expos_layout<B>.nb_of_affine_variables; k < n; ++k)
    ranger_add_Expos<B>(d, e[k], k);
  f->monomials[i] = reinterpret_cast<Expos<B>*>(d);
}

} // namespace qov

extern "C" {
/// Term i of the engine polynomial f from one exponent per variable (16-bit; 8-bit in the
/// prime-field build).
void Qov_int_set_expos(qov::Dpol<qov::IntBuild>* f, std::uint32_t i, const std::uint16_t* e);
void Qov_set_expos(qov::Dpol<qov::ModpBuild>* f, std::uint32_t i, const std::uint8_t* e);
}
