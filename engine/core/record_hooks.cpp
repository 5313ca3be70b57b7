// Empty bodies of the recording call points; the replay recorder replaces them.
#include "engine/core/record_hooks.h"

namespace qov::record {

template <EngineBuild B>
void init_urgent(std::uint32_t, std::uint32_t, const char*, std::uint32_t) {}
template <EngineBuild B> void init(std::uint32_t, std::uint32_t, std::uint32_t) {}
template <EngineBuild B> void reset_expos(std::uint32_t, std::uint32_t, const char* const*) {}
template <EngineBuild B> void reset_memory() {}
template <EngineBuild B> void creat_poly(std::uint32_t) {}
template <EngineBuild B> void set_expos2(std::uint32_t, const std::int32_t*, std::uint32_t) {}
void set_coeff_raw(std::uint32_t, const std::int32_t*, std::uint32_t) {}
template <EngineBuild B> void set_coeff_I32(std::uint32_t, std::int32_t) {}
void set_coeff_gmp_begin(std::uint32_t) {}
void set_coeff_gmp_end() {}
template <EngineBuild B> void full_sort_poly2() {}
template <EngineBuild B> void hilbert(std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
template <EngineBuild B> void* record_file() {
  return nullptr;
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
  template void* record_file<B>();
QOV_RECORD_INSTANTIATE(IntBuild)
QOV_RECORD_INSTANTIATE(ModpBuild)
#undef QOV_RECORD_INSTANTIATE

} // namespace qov::record
