// The engine's public interface of one build, written once over the build traits: set-up,
// building input polynomials term by term, the term sorts, the readers and exporters, and the
// small operations; the exported Qov_int_* / Qov_* names (include/call_qov.h) forward here.  What
// callers pass is checked here ("Qov interface error" otherwise), and after its one sort an input
// has distinct monomials and non-zero coefficients.
#pragma once

#include "engine/core/dpol.h"
#include "engine/core/expos.h"
#include "engine/core/int_layer.h"

#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace qov {

inline constexpr std::uint32_t kNameTableSize = 10000; ///< entries of the variable-name tables
inline constexpr std::uint32_t kEngineVersion = 8780;

/// The fixed widths and modes each build checks at init_urgent.
template <EngineBuild B> struct InterfaceTraits {
  static constexpr std::uint32_t kCoefficientBits = B::kInteger ? 32 : 16;
  static constexpr std::uint32_t kExponentBits = B::kLaneBits;
  static constexpr int kLibMode = B::kInteger ? 2 : 1;
};

/// What the interface keeps about engine memory; a memory reset forgets it.
struct InterfaceMemory {
  bool names_cleared = false; ///< Liste_variables cleared since the last memory reset
};

/// Flags and name tables of one build's interface.
template <EngineBuild B> struct InterfaceState {
  std::int32_t want_secure = 1;
  std::int32_t want_small = 0;
  std::int32_t want_pipe = 0;
  std::int32_t want_lift = 0;
  std::int32_t want_chinese_only = 0;
  std::int32_t libmode_record = 0; ///< the recording switch
  const char* Liste_variables[kNameTableSize] = {};
  const char* internal_id_vars[kNameTableSize] = {};
};
template <EngineBuild B> inline constexpr InterfaceState<B>& g_interface = g_engine<B>.interface;
template <EngineBuild B>
inline constexpr InterfaceMemory& interface_memory = g_engine<B>.memory.interface;

/// The input polynomial record of build B: Dpol_INT in the integer build, Dpol in the
/// prime-field build.  Both keep the term count and the monomial array at the same place, so the
/// readers of the term count and exponents serve either.  Checks cover term indices, variable
/// counts, exponents and sizes.
template <EngineBuild B> using InputPoly = std::conditional_t<B::kInteger, DpolInt, Dpol<B>>;

/// The input state of a Dpol or Dpol_INT (kBuildingInput until its one sort).
inline std::int32_t& input_state(DpolInt* f) {
  return f->lifted;
}
template <EngineBuild B> inline std::int32_t& input_state(Dpol<B>* f) {
  return f->input_state;
}
[[nodiscard]] inline bool is_building(const DpolInt* f) {
  return f->lifted == kBuildingInput;
}
template <EngineBuild B> [[nodiscard]] inline bool is_building(const Dpol<B>* f) {
  return f->input_state == kBuildingInput;
}

/// Refuses (interface error) a compute on inputs of which one is null or was never sorted: its
/// terms would still hold exponent words.
template <EngineBuild B, class P> void check_inputs_sorted(P* const* inputs, std::uint32_t n);

/// Term count of a Dpol or Dpol_INT (0 for null).
template <class P> [[nodiscard]] inline std::uint32_t term_count(const P* f) {
  return f ? f->nb : 0;
}
/// While a polynomial is being built its monomial array holds each term's exponent words (cast
/// to the record type); the sorts turn them into the records.
template <EngineBuild B> [[nodiscard]] inline ExpoWord* building_words(Expos<B>* term) {
  return reinterpret_cast<ExpoWord*>(term);
}
template <EngineBuild B> [[nodiscard]] inline Expos<B>* as_building_term(ExpoWord* words) {
  return reinterpret_cast<Expos<B>*>(words);
}

// ---- set-up ----
template <EngineBuild B>
int init_urgent(std::uint32_t coefficient_bytes, std::uint32_t exponent_bytes, const char* ordering,
                std::uint32_t maxi_base, std::uint32_t record);
template <EngineBuild B>
int init(std::uint32_t quiet, std::uint32_t pipe2, std::uint32_t chinese_only, std::FILE* log);
template <EngineBuild B> void reset_expos(std::uint32_t b1, std::uint32_t b2, char* const* names);
template <EngineBuild B> int reset_memory();
template <EngineBuild B> void set_log(std::FILE* stream);

// ---- building inputs ----
/// A new input polynomial of n terms in zone Z3, monomials unset (null), coefficients 0.
template <EngineBuild B> [[nodiscard]] InputPoly<B>* creat_poly(std::uint32_t n);
template <EngineBuild B>
void set_expos2(InputPoly<B>* f, std::uint32_t i, const std::int32_t* exponents,
                std::uint32_t nvars);
void set_coeff_raw(DpolInt* f, std::uint32_t i, const std::int32_t* words, std::uint32_t count);
void set_coeff_gmp(DpolInt* f, std::uint32_t i, mpz_srcptr value);
void set_coeff_gmp_str(DpolInt* f, std::uint32_t i, const char* decimal);
template <EngineBuild B> void set_coeff_I32(Dpol<B>* f, std::uint32_t i, std::int32_t value);
template <EngineBuild B>
void set_coeff(Dpol<B>* f, std::uint32_t col, const typename B::Dom* residues);
template <EngineBuild B>
typename B::Dom* get_coeff(Dpol<B>* f, std::uint32_t col, typename B::Dom* out);
template <EngineBuild B> void set_expos_d(Dpol<B>* f, std::uint32_t i, Expos<B>* record);

/// How a sort treats the terms (full_sort_poly2, sort_poly, full_sort_poly).
enum class TermSort : std::uint8_t {
  sort_in_place,   ///< sort; homogenise the caller's monomials in place
  keep_order,      ///< the caller gives decreasing order; homogenise in place
  sort_with_copies ///< sort; raised terms get new monomials, the caller's stay as they were
};
/// Finishes an input polynomial: sorts the terms (leading term first), merges equal monomials
/// (adding their coefficients and dropping the terms whose sum is zero), makes it homogeneous in
/// the slot after the last variable and turns every term into a finished monomial record.
template <EngineBuild B, class P> void finish_poly(P* f, TermSort how);
template <EngineBuild B> void full_sort_poly2(InputPoly<B>* f);

// ---- readers ----
template <EngineBuild B, class P> void get_expos(P* f, std::uint32_t i, void* out);
template <EngineBuild B>
int export_poly(std::uint32_t nvars, std::uint32_t nterms, std::int32_t* exponents,
                std::int32_t* coefficients, Dpol<B>* f);
int export_poly_INT(std::uint32_t nvars, std::uint32_t nterms, std::int32_t* exponents,
                    std::int32_t* zone_start, std::int32_t* zone_end, DpolInt* f,
                    std::uint32_t* width_out);
int export_poly_mon_INT(std::uint32_t index, std::uint32_t nvars, std::uint32_t nterms,
                        std::int32_t* exponents, std::int32_t* zone_start, std::int32_t* zone_end,
                        DpolInt* f, std::uint32_t* width_out);
mpz_ptr* export_poly_INT_gmp(std::uint32_t nvars, std::uint32_t nterms, std::int32_t* exponents,
                             DpolInt* f);
mpz_ptr export_monom_INT(std::uint32_t j, std::uint32_t nvars, std::int32_t* exponents, DpolInt* f);

// ---- computing ----

// ---- small operations ----
template <EngineBuild B> [[nodiscard]] std::uint32_t size_memory_coeff();
template <EngineBuild B> [[nodiscard]] int want_full_lift();
[[nodiscard]] int recompute(char* buffer, std::uint32_t size);
[[nodiscard]] double cpu_seconds();
/// Residues of the decimal text modulo each prime of the integer build's pass; their count.
int string_to_dom_length(const char* text, std::uint32_t* residues);

} // namespace qov
