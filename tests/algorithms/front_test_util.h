// Test support of the NORMAL and SUCRE packages: each build's fixed names gathered in one table
// (so that typed tests call the forwarders themselves), and small conversions between texts,
// family polynomials and reference polynomials on top of the SUGAR test session.
#pragma once

#include "algorithms/normal.h"
#include "algorithms/normal_form.h"
#include "algorithms/sucre.h"
#include "algorithms/sucre_front.h"
#include "tests/algorithms/sugar_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qov::test {

using qov::fam::BigDexpVgf;
using qov::fam::DrldrlGfc;
using ZpBasis = std::vector<ref::Poly<ref::Zp>>;

/// The fixed names of the NORMAL package of build F.
template <class F> struct NormalNames;

// Pastes the suffix S into the package's fixed names: with S = BigDexp__VGF, plain becomes
// &normalForm__BigDexp__VGF_d. C is the type behind the reference parameters of the reductions,
// and WZ is the prefix of the last two set and init forwarders, so Wz_int_ gives
// Wz_int_set_Normal. The pointers are declared with full signatures, so a forwarder whose
// parameters change stops the build here. list_normalForm carries no suffix; the pointer type,
// built from L, picks the right overload.
#define QOV_NORMAL_NAMES(F, S, C, WZ)                                                              \
  template <> struct NormalNames<F> {                                                              \
    using P = DMP__##S;                                                                            \
    using L = List_DMP__##S;                                                                       \
    static constexpr P (*normalForm)(P, L, C&) = &normalForm_NORMAL__DMP__##S##_d;                 \
    static constexpr P (*plain)(P, L, C&) = &normalForm__##S##_d;                                  \
    static constexpr P (*memo)(P, L, C&) = &memo_normalForm__##S##_d;                              \
    static constexpr P (*gc)(P, L, C&) = &GC_normalForm__##S##_d;                                  \
    static constexpr P (*fast)(P, L, C&, C&) = &fastnormalForm__##S##_d;                           \
    static constexpr P (*gc_fast)(P, L, C&, C&) = &GC_fastnormalForm__##S##_d;                     \
    static constexpr P (*univ)(P, L, C&) = &univ_normalForm_NORMAL__DMP__##S##_d;                  \
    static constexpr L (*list_nf)(L, L) = &list_normalForm;                                        \
    static constexpr P (*reducible)(P, L) = &reducible__##S;                                       \
    static constexpr P (*by)(P, L, C&, P&) = &byNormalForm__##S##_d;                               \
    static constexpr P (*gc_by)(P, L, C&, P&) = &GC_byNormalForm__##S##_d;                         \
    static constexpr P (*exquo)(P, P) = &exquo_DMP__##S;                                           \
    static constexpr void (*set)(unsigned, unsigned, unsigned) = &set_NORMAL__DMP__##S;            \
    static constexpr void (*init)() = &init_NORMAL__DMP__##S;                                      \
    static constexpr void (*wz_set)(unsigned, unsigned, unsigned) = &WZ##set_Normal;               \
    static constexpr void (*wz_init)() = &WZ##init_Normal;                                         \
    static constexpr void (*inter_info)() = &inter_info_NORMAL__DMP__##S;                          \
    static qov::fam::StatusHandler& handler() { return NORMAL__DMP__##S##_handler; }               \
  };
// The reference parameters are VGF& here and unsigned int& in the other build, so a typed test has
// to pass a variable of its own build's type; a temporary would not bind.
QOV_NORMAL_NAMES(BigDexpVgf, BigDexp__VGF, VGF, Wz_int_)
QOV_NORMAL_NAMES(DrldrlGfc, DRLDRL__GFC, unsigned int, Wz_)
#undef QOV_NORMAL_NAMES

/// The fixed names of the SUCRE and FGLM packages of build F.
template <class F> struct SucreNames;

// The pointer types also choose between overloads: call0, call1 and call2 take the address of one
// name and differ in the number of text arguments, while quotient_by and quotient differ in a
// polynomial or a list as second argument. Default arguments are not part of a function's type, so
// these must stay separate overloads. The two handler functions return references, so an
// assignment through them changes the package's own variable and lasts until the test puts the old
// value back.
#define QOV_SUCRE_NAMES(F, S)                                                                      \
  template <> struct SucreNames<F> {                                                               \
    using P = DMP__##S;                                                                            \
    using L = List_DMP__##S;                                                                       \
    static constexpr void (*set)(unsigned, unsigned, unsigned) = &set_SUCRE__DMP__##S;             \
    static constexpr void (*init)() = &init_SUCRE__DMP__##S;                                       \
    static constexpr L (*groebner)(L, int, int, BUS*) = &Groebner_SUCRE__DMP__##S##_d;             \
    static constexpr L (*nr_groebner)(L, int, int, BUS*) = &NRGroebner_SUCRE__DMP__##S##_d;        \
    static constexpr L (*gc_groebner)(L) = &GC_groebner__##S##_d;                                  \
    static constexpr L (*call0)(L) = &call_Groeb_SUCRE__DMP__##S##_d;                              \
    static constexpr L (*call1)(L, const char*) = &call_Groeb_SUCRE__DMP__##S##_d;                 \
    static constexpr L (*call2)(L, const char*, const char*) = &call_Groeb_SUCRE__DMP__##S##_d;    \
    static constexpr L (*intersect)(L, L, BUS*) = &intersect_SUCRE__DMP__##S##_dd;                 \
    static constexpr L (*quotient_by)(L, P, BUS*) = &quotient_SUCRE__DMP__##S##_dd;                \
    static constexpr L (*quotient)(L, L, BUS*) = &quotient_SUCRE__DMP__##S##_dd;                   \
    static constexpr L (*fglm)(L) = &FGLM;                                                         \
    static qov::fam::StatusHandler& handler() { return SUCRE__DMP__##S##_handler; }                \
    static qov::fam::StatusHandler& fglm_handler() { return FGLM__DMP__##S##_handler; }            \
  };
// Here groebner stands for Groebner_SUCRE__DMP__BigDexp__VGF_d, and the List_DMP__BigDexp__VGF in
// its type is also what selects this build's FGLM.
QOV_SUCRE_NAMES(BigDexpVgf, BigDexp__VGF)
QOV_SUCRE_NAMES(DrldrlGfc, DRLDRL__GFC)
#undef QOV_SUCRE_NAMES

/// What the tests need of a build: the prime of its fixtures, its prime sets.
template <class F> struct FrontCase;
// The primes of this build lie just below 2^32, so residues can need the full 32 bits and a sum of
// two of them can exceed 32 bits.
template <> struct FrontCase<BigDexpVgf> {
  // 2^32 - 5.
  static Residues one_prime() { return {4294967291u}; }
  // 2^32 - 5 and 2^32 - 17; a coefficient then carries two residues, in this order.
  static Residues two_primes() { return {4294967291u, 4294967279u}; }
};
// Both functions give the same single prime, 2^16 - 15, so a typed test may ask for two primes in
// either build but must loop over what it gets and not index a second entry.
template <> struct FrontCase<DrldrlGfc> {
  static Residues one_prime() { return {65521}; }
  static Residues two_primes() { return {65521}; }
};

/// A family polynomial from text over vars (integer coefficients reduced by each prime).
template <class F>
[[nodiscard]] typename F::Node* poly(const SugarSession<F>& s, const std::string& text,
                                     const std::vector<std::string>& vars) {
  // The text goes in as a system of one polynomial. The result is dereferenced at once, so the
  // text has to yield a list cell.
  typename F::List* l = s.list(std::vector<std::string>{text}, vars);
  // Read the element before the cell goes back to the pool, which may reuse the cell afterwards.
  // The polynomial itself is left to the caller.
  typename F::Node* p = l->element;
  (void)qov::fam::ListPool<F>::give(l);
  return p;
}

/// The polynomial modulo each prime of the session.
template <class F>
[[nodiscard]] ref::ResiduePolys ref_of(const SugarSession<F>& s, const typename F::Node* p) {
  // Uses the session's own domain, so the result can be compared directly with that of the
  // overload for texts.
  return to_ref<F>(s.domain(), p);
}
/// A text modulo each prime of the session.
template <class F>
[[nodiscard]] ref::ResiduePolys ref_of(const SugarSession<F>& s, const std::string& text,
                                       const std::vector<std::string>& vars) {
  // Parsed once over the integers and then reduced separately for each field, so a coefficient
  // larger than a prime or a negative one is still right in every residue.
  const ref::IntPoly f = ref::parse_poly(text, vars);
  ref::ResiduePolys out;
  // One entry per field, in the order of fields(); a comparison with another ResiduePolys relies
  // on that order. The session's monomial order sorts the terms.
  for (const ref::Zp& k : s.domain().fields())
    out.push_back(ref::convert(k, s.domain().order(), f));
  return out;
}

/// Every residue of a multiplier is 1.
template <class F> [[nodiscard]] bool is_unit_one(typename F::Coef::Value m) {
  // A multiplier may pack several residues, so comparing m itself with 1 would not do. One residue
  // other than 1 is enough to fail: with two primes, residues 1 and 2 give false.
  for (const std::uint64_t r : residues_of<F>(m))
    if (r != 1)
      return false;
  return true;
}

/// The reduced basis of a system as SUCRE makes it, by the SUGAR loop (headers stripped).
template <class F>
[[nodiscard]] typename F::List* reduced_basis_of(const SugarSession<F>& s,
                                                 const std::vector<ref::IntPoly>& system) {
  // Both guards are named locals, so they live until the return expression has been evaluated and
  // cover both calls below. As unnamed temporaries they would end before the loop starts.
  const FlagScope quiet(want_quiet, 1);
  const RunText text;
  // The inner call completes first: the system becomes a basis, which min_gbasis then reduces. No
  // pointer to the unreduced list is kept, so the caller deals with one list.
  return qov::sugar::min_gbasis<F>(qov::sugar::gbasis<F>(s.list(system), 0, 0));
}

// Passed to the typed suites as their name generator: the test names then carry the family name
// where GoogleTest would otherwise print the index of the type.
struct BuildNames {
  template <class F> static std::string GetName(int) { return F::kNames.family; }
};
using Builds = ::testing::Types<BigDexpVgf, DrldrlGfc>;

} // namespace qov::test
