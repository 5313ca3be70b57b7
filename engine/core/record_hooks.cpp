// The C lines each public operation writes into the replay program.  Texts from the caller
// (variable names, the ordering) are written as escaped C strings.  Each compute block hands its
// results over to the staging array, as the host does, so a later compute or Hilbert call of
// the program works on them.
#include "engine/core/record_hooks.h"

#include "call_qov.h"

#include "engine/core/driver_common.h"
#include "engine/core/engine_state.h"
#include "engine/core/interface.h"
#include "engine/core/log.h"
#include "engine/core/recorder.h"

#include <cstdio>

namespace qov::record {
namespace {

// The display block; only its printer line depends on the build.
constexpr const char* kDisplayHead = "    if (want_display)\n      {\n\tint i;\n"
                                     "\tfprintf(stderr,\"[\\n\");\n\tfor(i=0;i<nb;i++)\n\t  {\n";
template <EngineBuild B>
constexpr const char* kDisplayPrinter =
    B::kInteger ? "\t    see_Dpol_INT(resultat[i]);\n" : "\t    QOV(see_Dpol)(resultat[i]);\n";
constexpr const char* kDisplayTail = "\t    if (i<(nb-1))\n\t      fprintf(stderr,\",\");\n\t  }\n"
                                     "\tfprintf(stderr,\"]\\n\");\n      }\n";
constexpr const char* kHandOver =
    "    {int i; for(i=0;i<nb;i++) base[i]=resultat[i];}\n    global_nb=nb;\n  }\n";

constinit char g_escaped[kLineBytes] = {};

/// A caller's text as the inside of a C string literal; too long for a line is fatal.
template <EngineBuild B> const char* escaped(const char* t) {
  if (!escape_c_string(t, g_escaped, sizeof g_escaped))
    fatal<B>("Size of buf for record too small!\n");
  return g_escaped;
}

/// A call on term i of prev with an array: the array as a local of the block (name array), its
/// values "first" then ",next" each; the call alone with a null array when there are none.
template <EngineBuild B>
void term_array_call(const char* op, char array, std::uint32_t i, const std::int32_t* values,
                     std::uint32_t count) {
  if (count == 0 || !values) {
    write<B>("  QOV(%s)(prev,%u,0,%u);\n", op, i, count);
    return;
  }
  write<B>("  {\n    I32 %c[%u]={%d", array, count, values[0]);
  for (std::uint32_t k = 1; k < count; ++k)
    write<B>(",%d", values[k]);
  write<B>("};\n    QOV(%s)(prev,%u,%c,%u);\n  }\n", op, i, array, count);
}

/// The end of a compute block: the display, the hand-over of the results, the flush.
template <EngineBuild B> void end_of_compute() {
  text<B>(kDisplayHead);
  text<B>(kDisplayPrinter<B>);
  text<B>(kDisplayTail);
  text<B>(kHandOver);
  write<B>("flush");
}

} // namespace

template <EngineBuild B> bool on() {
  return g_interface<B>.libmode_record != 0;
}

template <EngineBuild B>
void init_urgent(std::uint32_t coefficient_bytes, std::uint32_t exponent_bytes,
                 const char* ordering, std::uint32_t maxi_base) {
  write<B>("  QOV(init_urgent)(%u,%u,\"%s\",%u,0);\n", coefficient_bytes, exponent_bytes,
           escaped<B>(ordering), maxi_base);
  write<B>("flush");
}

template <EngineBuild B>
void init(std::uint32_t quiet, std::uint32_t pipe2, std::uint32_t chinese_only) {
  write<B>("  QOV(init)(%d,%d,%d,log_output);\n", static_cast<int>(quiet), static_cast<int>(pipe2),
           static_cast<int>(chinese_only));
}

template <EngineBuild B>
void reset_expos(std::uint32_t b1, std::uint32_t b2, const char* const* names) {
  const std::uint64_t n = std::uint64_t{b1} + b2;
  if (n == 0 || n >= kNameTableSize || !names) { // no table to write: the call alone
    write<B>("  QOV(reset_expos)(%u,%u,0);\n", b1, b2);
    return;
  }
  write<B>("  {\n    char* vars[%d]={\"%s\"", static_cast<int>(n), escaped<B>(names[0]));
  for (std::uint64_t k = 1; k < n; ++k)
    write<B>(",\"%s\"", escaped<B>(names[k]));
  write<B>("};\n    QOV(reset_expos)(%u,%u,vars);\n  }\n", b1, b2);
}

template <EngineBuild B> void reset_memory() {
  text<B>("  QOV(reset_memory)();\n  global_nb=0;\n");
}

template <EngineBuild B> void creat_poly(std::uint32_t n) {
  write<B>("  prev=QOV(creat_poly)(%u);\n", n);
  text<B>("  base[global_nb++]=prev;\n");
}

template <EngineBuild B>
void set_expos2(std::uint32_t i, const std::int32_t* exponents, std::uint32_t nvars) {
  term_array_call<B>("set_expos2", 'e', i, exponents, nvars);
}

void set_coeff_raw(std::uint32_t i, const std::int32_t* words, std::uint32_t count) {
  term_array_call<IntBuild>("set_coeff_raw", 'u', i, words, count);
}

template <EngineBuild B> void set_coeff_I32(std::uint32_t i, std::int32_t value) {
  write<B>("  QOV(set_coeff_I32)(prev,%u,%d);\n", i, value);
}

void set_coeff_gmp_begin(std::uint32_t i) {
  write<IntBuild>("  QOV(set_coeff_gmp_str)(prev,%u,\"", i);
}
void set_coeff_gmp_end() {
  text<IntBuild>("\");\n");
}

template <EngineBuild B> void full_sort_poly2() {
  text<B>("  QOV(full_sort_poly2)(prev);\n");
}

template <EngineBuild B>
void hilbert(std::uint32_t n, std::int32_t a, std::int32_t b, std::int32_t c) {
  write<B>("  {\n    int nb;\n    nb=QOV(hilbert)(base,%u,resultat,%d,%d,&t0,bk0,pas0,%d);\n", n, a,
           b, c);
  end_of_compute<B>();
}

template <EngineBuild B>
void groebner(std::uint32_t n, std::int32_t a, std::int32_t b, std::int32_t restriction,
              const sQOV_Comp_Desc* options) {
  const sQOV_Comp_Desc plain{QOV_COMPUTE_GBASIS, 0, 0, 0, 0, 0, 0};
  const sQOV_Comp_Desc& o = options ? *options : plain;
  text<B>("  {\n    int nb;\n\tstruct sQOV_Comp_Desc Env;\n    QOV_Comp_Desc env=&Env;\n");
  write<B>("    env->_compute=%s;\n", compute_code_name(o._compute));
  write<B>("    env->_nb=%d;\n", o._nb);
  write<B>("    env->_force_elim=%d;\n", o._force_elim);
  write<B>("    env->_off=%d;\n", o._off);
  write<B>("    env->_index=%d;\n", o._index);
  write<B>("    env->_zone=%d;\n", o._zone);
  write<B>("    env->_memory=%d;\n", o._memory);
  write<B>("    nb=QOV(groebner)(base,%u,resultat,%d,%d,&t0,bk0,pas0,%d,env);\n", n, a, b,
           restriction);
  end_of_compute<B>();
}

template <EngineBuild B> void reset_coeffs(std::uint32_t n, const std::uint32_t* primes) {
  if (!on<B>())
    return;
  if constexpr (B::kInteger) {
    write<B>("  QOV(reset_coeffs)(%u);\n", n);
  } else {
    write<B>("  {\n    UI32 pr[]={(UI32)(%u)};\n", primes && n > 0 ? primes[0] : 0u);
    write<B>("    QOV(reset_coeffs)(%u,pr);\n  }\n", n);
  }
}

template <EngineBuild B> void* record_file() {
  return g_recorder<B>.record_file;
}

#define QOV_RECORD_INSTANTIATE(B)                                                                  \
  template void init_urgent<B>(std::uint32_t, std::uint32_t, const char*, std::uint32_t);          \
  template void init<B>(std::uint32_t, std::uint32_t, std::uint32_t);                              \
  template void reset_expos<B>(std::uint32_t, std::uint32_t, const char* const*);                  \
  template void reset_memory<B>();                                                                 \
  template void creat_poly<B>(std::uint32_t);                                                      \
  template void set_expos2<B>(std::uint32_t, const std::int32_t*, std::uint32_t);                  \
  template void set_coeff_I32<B>(std::uint32_t, std::int32_t);                                     \
  template void full_sort_poly2<B>();                                                              \
  template void hilbert<B>(std::uint32_t, std::int32_t, std::int32_t, std::int32_t);               \
  template void groebner<B>(std::uint32_t, std::int32_t, std::int32_t, std::int32_t,               \
                            const sQOV_Comp_Desc*);                                                \
  template void reset_coeffs<B>(std::uint32_t, const std::uint32_t*);                              \
  template bool on<B>();                                                                           \
  template void* record_file<B>();
QOV_RECORD_INSTANTIATE(IntBuild)
QOV_RECORD_INSTANTIATE(ModpBuild)
#undef QOV_RECORD_INSTANTIATE

} // namespace qov::record
