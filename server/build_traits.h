// Build traits of the two standalone servers: the front end (options, variable registry, lexer,
// header reader) is written once over one of these and instantiated for the integer build
// (polynomials DMP__BigDexp__VGF, coefficients VGF) and the prime-field build (DMP__DRLDRL__GFC,
// GFC). Each trait only forwards to its build's domain; the logic lives in the generic code.
#pragma once

#include "domains/big_dexp.h"
#include "domains/drldrl.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "families/family_traits.h"
#include "runtime/files.h"
#include "runtime/log.h"

#include <cstdint>

namespace qov::server {

/// Integer build: residue vectors modulo the working primes, one block of variables.
struct IntServer {
  using Coef = VGF;
  using Family = qov::fam::BigDexpVgf;
  static constexpr bool kPrimeField = false;
  /// The second line of the version text.
  static constexpr const char* kComputingWith = " Computing with BigDexp and VGF coefficients\n";

  [[nodiscard]] static char** names() { return Liste_variables_BigDexp; }
  [[nodiscard]] static std::uint32_t& extra_vars() { return extra_nb_vars_BigDexp; }
  [[nodiscard]] static std::uint32_t& extra_end_vars() { return extra_nb_end_vars_BigDexp; }
  [[nodiscard]] static void* allocate(std::uint32_t n) { return Wz_int_Wz_malloc(n); }
  /// The value of a run of decimal digits (possibly empty: 0).
  [[nodiscard]] static Coef number(const char* digits) { return String_to_VGF(digits); }
  static void raw(String_or_File& source, Coef& c, char opening) {
    parse_raw_VGF(source, c, opening);
  }
  /// 1/c; a residue divisible by its prime is fatal "not inversible for p=%u\n".
  [[nodiscard]] static Coef inverse(Coef c) { return inv(c); }
};

/// Prime-field build: residues modulo MAGIC, two blocks of variables.
struct ModpServer {
  using Coef = unsigned;
  using Family = qov::fam::DrldrlGfc;
  static constexpr bool kPrimeField = true;
  static constexpr const char* kComputingWith = " Computing with DRLDRL and GFC coefficients\n";

  [[nodiscard]] static char** names() { return Liste_variables_DRLDRL; }
  [[nodiscard]] static std::uint32_t& extra_vars() { return extra_nb_vars_DRLDRL; }
  [[nodiscard]] static std::uint32_t& extra_end_vars() { return extra_nb_end_vars_DRLDRL; }
  [[nodiscard]] static void* allocate(std::uint32_t n) { return Wz_Wz_malloc(n); }
  [[nodiscard]] static Coef number(const char* digits) { return String_to_GFC(digits); }
  static void raw(String_or_File& source, Coef& c, char opening) {
    parse_raw_GFC(source, c, opening);
  }
  /// 1/c; zero (a denominator divisible by the prime) is fatal, never a read of inv_tab_GFC[0].
  [[nodiscard]] static Coef inverse(Coef c) {
    if (c == 0)
      Fatal("not inversible for p=%u\n", qov::gfc::prime());
    return qov::gfc::inverse(c);
  }
};

/// Version of the server, printed by -help and -version.
inline constexpr unsigned kBuildNumber = 1642;

} // namespace qov::server
