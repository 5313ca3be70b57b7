// Staging arrays of both builds.
#include "engine/host/staging.h"

#include "engine/core/dpol.h"
#include "engine/core/engine_state.h"
#include "engine/intlift/lift.h"
#include "engine/intlift/param_lift.h"

#include <algorithm>

namespace qov {

// Assigning a fresh StagingMemory sets global_nb back to -1, so pushes fail and views are empty
// until staging_open or staging_store; the old pointers stay in g_staging, out of reach.
template <EngineBuild B> void forget_layer_memory() {
  staging_memory<B> = StagingMemory{};
  // These two records serve the integer build alone, so a prime-field reset must leave them.
  if constexpr (B::kInteger) {
    g_lift_memory = LiftMemory{};
    g_param_memory = ParamMemory{};
  }
}

template <EngineBuild B> void staging_open() {
  staging_memory<B>.global_nb = 0;
}

// Nothing is freed here; the null pointer makes the next receive_poly allocate a zone.
void forget_export_zone() {
  staging_memory<IntBuild>.export_zone = nullptr;
  staging_memory<IntBuild>.export_words = 0;
}

template <EngineBuild B> bool staging_push(void* poly) {
  std::int32_t& nb = staging_memory<B>.global_nb;
  // As unsigned, -1 becomes 4294967295, so one test refuses both a closed and a full array.
  if (static_cast<std::uint32_t>(nb) >= kMaxiBase)
    return false;
  g_staging<B>.base[nb++] = poly;
  return true;
}

template <EngineBuild B> std::span<void* const> staging_view() {
  const std::int32_t nb = staging_memory<B>.global_nb;
  // Unlike the push test, this lets nb == kMaxiBase through: a full array is still a valid view.
  if (static_cast<std::uint32_t>(nb) > kMaxiBase)
    return {};
  return {g_staging<B>.base, static_cast<std::size_t>(nb)};
}

template <EngineBuild B> std::uint32_t staging_take(void** out) {
  const std::span<void* const> staged = staging_view<B>();
  std::copy(staged.begin(), staged.end(), out);
  // A closed array stays at -1: taking from it answers 0 and does not open it.
  if (staging_memory<B>.global_nb > 0)
    staging_memory<B>.global_nb = 0;
  return static_cast<std::uint32_t>(staged.size());
}

template <EngineBuild B> void staging_store(void* const* results, std::uint32_t count) {
  // Results past the capacity are dropped silently.
  count = std::min(count, kMaxiBase);
  std::copy(results, results + count, g_staging<B>.base);
  staging_memory<B>.global_nb = static_cast<std::int32_t>(count);
}

template <EngineBuild B> std::uint32_t drop_zero_polys(void** polys, std::uint32_t n) {
  // Dpol and Dpol_INT keep the term count at the same place.
  std::uint32_t kept = 0;
  // kept never passes k, so no unread entry is overwritten: {a, zero, b} becomes {a, b, b} and
  // answers 2.
  for (std::uint32_t k = 0; k < n; ++k)
    if (static_cast<const Dpol<B>*>(polys[k])->nb != 0)
      polys[kept++] = polys[k];
  return kept;
}

// The template bodies are visible only here, so a new one needs its line below to link elsewhere.
#define QOV_STAGING_INSTANTIATE(B)                                                                 \
  template void forget_layer_memory<B>();                                                          \
  template void staging_open<B>();                                                                 \
  template bool staging_push<B>(void*);                                                            \
  template std::span<void* const> staging_view<B>();                                               \
  template std::uint32_t staging_take<B>(void**);                                                  \
  template void staging_store<B>(void* const*, std::uint32_t);                                     \
  template std::uint32_t drop_zero_polys<B>(void**, std::uint32_t);
QOV_STAGING_INSTANTIATE(IntBuild)
QOV_STAGING_INSTANTIATE(ModpBuild)
#undef QOV_STAGING_INSTANTIATE

} // namespace qov
