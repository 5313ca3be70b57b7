// Utilities of the derived modes for outside callers (nothing in the engine calls them): a
// univariate rational function recovered from its values at points, modulo each prime of a pass
// (Thiele's interpolation), then lifted to rationals and printed; and a big integer given by its
// digits reduced modulo the pass's primes.
#pragma once

#include "engine/intlift/lift.h"
#include "include/qov_export.h"

#include <cstdint>

namespace qov {

/// What the utilities keep in engine memory (a memory reset forgets it): the lifting set-up over
/// the primes of Qov_int_param_lift's runs, whose tables are reused from call to call, and the
/// last radix of Qov_int_convert_from_ntl_int with its residues modulo the primes they are for.
struct ParamMemory {
  LiftSetup run_setup;
  std::int32_t radix = 0;                ///< the radix of radix_mod; 0: none
  std::uint32_t radix_count = 0;         ///< entries of radix_primes and radix_mod
  std::uint32_t radix_room = 0;          ///< entries the two tables have room for
  std::uint32_t* radix_primes = nullptr; ///< the primes radix_mod is for
  std::uint32_t* radix_mod = nullptr;    ///< radix mod radix_primes[k]
};
/// Forgotten by every memory reset of the integer build (forget_layer_memory).
inline constinit ParamMemory g_param_memory{};

/// Thiele's continued-fraction interpolation modulo the prime p of the c points (distinct modulo
/// p, else the fatal error "incoherence dans data: %u = %u\n") and values, both read modulo p.
/// Answers 1 when the reciprocal differences of a step s meet a zero difference: the convergent
/// P_s / Q_s then fits the points; numerator and denominator receive its coefficients (degree 0
/// first, degree + 1 of them, at most c), numerator_degree and denominator_degree the degrees,
/// and Qov_int_taille_maxi is raised to s + 1.  Answers 0 when c - 3 steps meet none (at once
/// for c <= 3).  Writes "[%d]" with s through the progress channel at every 128th step.
/// Scratch in the current zone, cut back before it returns.
int internal_param_lift(const std::uint32_t* points, const std::uint32_t* values, std::uint32_t c,
                        std::uint32_t p, std::uint32_t* numerator, std::uint32_t* denominator,
                        std::uint32_t* numerator_degree, std::uint32_t* denominator_degree);

/// Qov_int_param_lift without its ignored argument.
int param_lift(const std::uint32_t* points, const std::uint32_t* values);
/// Qov_int_convert_from_ntl_int without its two ignored arguments.
void convert_from_ntl_int(const std::uint64_t* digits, std::int32_t signed_count,
                          std::uint32_t* residues, std::int32_t radix);

} // namespace qov

extern "C" {
/// The name of the variable Qov_int_param_lift prints ("z").
extern const char* Qov_int_param_variable;
/// Non-zero: Qov_int_param_lift prints the denominator only (0).
extern std::int32_t Qov_int_want_denom_coeff_only;

/// The pass's prime slots (Primes_ori) taken as runs of one prime repeated, all of one length c:
/// slot j holds points[j] and values[j] of a univariate rational function modulo its prime.
/// Reconstructs it modulo each run's prime (denominator made monic, so that the runs' residues
/// remainder together), then prints it lifted to rationals in Qov_int_param_variable: the
/// denominator alone (Qov_int_want_denom_coeff_only), the numerator alone (denominator 1),
/// "1/(" denominator ")" (numerator 1) or "(" numerator ")/(" denominator ")".  Answers 1;
/// "NYA" and 0 when some run's values fit no convergent.  Runs of different lengths: the fatal
/// error "Cas pas fait dans param_lift\n".
QOV_EXPORT int Qov_int_param_lift(const std::uint32_t* points, const std::uint32_t* values,
                                  std::int32_t ignored);
/// residues[k] := the integer with |signed_count| digits in base radix (the low 32 bits of each
/// slot, least significant first) and the sign of signed_count, modulo prime k of the pass.  A
/// radix that is not positive: the fatal error "radix=%u\n".
QOV_EXPORT void Qov_int_convert_from_ntl_int(const std::uint64_t* digits, std::int32_t signed_count,
                                             std::uint32_t* residues, std::int32_t radix,
                                             std::int32_t ignored1, std::int32_t ignored2);
}
