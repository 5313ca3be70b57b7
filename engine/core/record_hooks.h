// One call point per public operation for its line in the replay program (recorder.h).  The
// interface calls each hook while the build's recording switch is on, with the call's actual
// arguments, before doing the work; the hooks write the operation's C lines, and a recorded
// compute block hands its results to the program's staging array, as the host does.
#pragma once

#include "engine/base/build.h"

#include <cstdint>

struct sQOV_Comp_Desc;

namespace qov::record {

template <EngineBuild B>
void init_urgent(std::uint32_t coefficient_bytes, std::uint32_t exponent_bytes,
                 const char* ordering, std::uint32_t maxi_base);
template <EngineBuild B>
void init(std::uint32_t quiet, std::uint32_t pipe2, std::uint32_t chinese_only);
template <EngineBuild B>
void reset_expos(std::uint32_t b1, std::uint32_t b2, const char* const* names);
template <EngineBuild B> void reset_memory();
template <EngineBuild B> void creat_poly(std::uint32_t n);
template <EngineBuild B>
void set_expos2(std::uint32_t i, const std::int32_t* exponents, std::uint32_t nvars);
/// Integer build: count words of the transfer format.
void set_coeff_raw(std::uint32_t i, const std::int32_t* words, std::uint32_t count);
template <EngineBuild B> void set_coeff_I32(std::uint32_t i, std::int32_t value);
/// Integer build: the line's opening text; the decimal value follows, written by the integer
/// layer into the program file (record_file), then set_coeff_gmp_end.
void set_coeff_gmp_begin(std::uint32_t i);
void set_coeff_gmp_end();
template <EngineBuild B> void full_sort_poly2();
template <EngineBuild B>
void hilbert(std::uint32_t n, std::int32_t a, std::int32_t b, std::int32_t c);
/// The groebner block: input count, the fourth and fifth arguments, the final restriction and
/// the options record (null: the defaults, plain basis).
template <EngineBuild B>
void groebner(std::uint32_t n, std::int32_t a, std::int32_t b, std::int32_t restriction,
              const sQOV_Comp_Desc* options);
/// reset_coeffs: the count (prime field: and the first of the primes).
template <EngineBuild B> void reset_coeffs(std::uint32_t n, const std::uint32_t* primes);

/// True while build B records (its recording switch is on).
template <EngineBuild B> [[nodiscard]] bool on();

/// The stream the integer layer writes a recorded decimal value to (null: none).
template <EngineBuild B> [[nodiscard]] void* record_file();

} // namespace qov::record
