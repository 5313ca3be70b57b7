// Host glue the engine calls from below, for both builds: raising host errors, the host version,
// interrupts (SIGINT flag below version 11, polling the host from 11 on), the integer build's
// engine mode and GMP allocator pushes.
// Engine mode is a flag, not a count: entering twice pushes once, exiting when out of it does
// nothing, so an explicit exit before a raise and a guard exiting during unwinding never pop twice.
#pragma once

#include "engine/base/build.h"
#include "olvex/olvex_api.h"
#include "qov_export.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <exception>

static_assert(sizeof(sig_atomic_t) == 4, "the interrupt flags are 32-bit");

extern "C" {
/// The host's kernel handle, kept by every entry that receives one (both builds).
extern OlvexKernel Olvex_kernel;

/// Interrupt flags of each build (0 at load): set by that build's SIGINT handler, cleared by the
/// init and compute entries.
extern volatile sig_atomic_t Qov_int_stop_immediately_semaphore;
extern volatile sig_atomic_t Qov_stop_immediately_semaphore;

/// Leave engine mode and raise the message as a host error; never returns.
[[noreturn]] QOV_EXPORT void Qov_int_error_Olvex(const char* message);
[[noreturn]] QOV_EXPORT void Qov_error_Olvex(const char* message);

/// The engine's interrupt poll (every 4096th call asks the host, from host version 11 on).
QOV_EXPORT void Qov_int_checkInterrupt(void);
QOV_EXPORT void Qov_checkInterrupt(void);

/// Engine mode: GMP allocates through the engine's functions in between.  The prime-field build
/// has no GMP layer: its enter, exit and safe exit are empty.  The integer layer has no safe exit:
/// Qov_int_safe_exit is the fatal error "pas fait: safe_exit_INT\n".
QOV_EXPORT void Qov_int_enter(void);
QOV_EXPORT void Qov_int_exit(void);
[[noreturn]] QOV_EXPORT void Qov_int_safe_exit(void);
QOV_EXPORT void Qov_enter(void);
QOV_EXPORT void Qov_exit(void);
QOV_EXPORT void Qov_safe_exit(void);

/// Hand GMP three memory functions (the host's push from version 13 on, else GMP's hooks, saving
/// the functions in use first), and give the previous ones back.
QOV_EXPORT void Qov_push_gmp_alloc_fnct(void* (*alloc)(size_t),
                                        void* (*realloc)(void*, size_t, size_t),
                                        void (*free)(void*, size_t));
QOV_EXPORT void Qov_pop_gmp_alloc_fnct(void);
/// Writes the host version on standard error and ends the process with status 4.
[[noreturn]] QOV_EXPORT void Qov_pop_safe_gmp_alloc_fnct(void);
}

namespace qov {

/// Host versions at which the interrupt path and the GMP allocator path change.
inline constexpr double kPollingHostVersion = 11.0;
inline constexpr double kPushingHostVersion = 13.0;
/// The host is asked for interrupts on every this-many-th poll.
inline constexpr std::uint32_t kInterruptPollPeriod = 4096;

/// Per-build glue state.
struct HostGlue {
  double version = 0;       ///< OlvexVersion's cache; 0 until a version text was read
  std::uint32_t polls = 0;  ///< calls of the interrupt poll from host version 11 on
  bool engine_mode = false; ///< integer build only
};
template <EngineBuild B> inline constinit HostGlue g_host_glue{};

/// Asks the host for its "version" option: the number after the text's sixth character ("%lf";
/// 5.0 when unreadable) is stored in cache and answered; a text of six characters or fewer (or
/// none) answers 0 and stores nothing, so the host is asked again next time.
double read_host_version(double& cache);

/// The host version as build B sees it (each build keeps its own cache).
template <EngineBuild B> inline double OlvexVersion() {
  double v = g_host_glue<B>.version;
  return v != 0 ? v : read_host_version(g_host_glue<B>.version);
}

template <EngineBuild B> inline volatile sig_atomic_t& stop_flag() {
  if constexpr (B::kInteger)
    return Qov_int_stop_immediately_semaphore;
  else
    return Qov_stop_immediately_semaphore;
}

/// Clears build B's interrupt flag and, on a host below version 11, installs its catch_sigint as
/// the SIGINT handler (the init entries' step).
template <EngineBuild B> void arm_interrupts();

template <EngineBuild B> void engine_enter();
template <EngineBuild B> void engine_exit();
template <EngineBuild B> [[nodiscard]] inline bool in_engine_mode() {
  return g_host_glue<B>.engine_mode;
}

/// Leaves engine mode (if in it), raises text as a host error; ends the process with status 1
/// should the host return (no host call to end).
template <EngineBuild B> [[noreturn]] void raise_host_error(const char* text);

template <EngineBuild B> void check_interrupt_slow();

/// The interrupt poll of the engine's loops: a counter and a rare slow path, always in line (left
/// to g++, the row reduction's kernel called it once a column after a cold call there took one
/// argument more: katsura-8 over Q +0.12% in reduction_with).
template <EngineBuild B> [[gnu::always_inline]] inline void check_interrupt() {
  if (OlvexVersion<B>() < kPollingHostVersion)
    return; // the SIGINT flag does the work
  if (++g_host_glue<B>.polls % kInterruptPollPeriod != 0)
    return;
  check_interrupt_slow<B>();
}

/// Takes up to n polls at once, none of which would reach the slow path: the number taken, the
/// counter advanced by as many as that many check_interrupt calls would.  0 while the host
/// version is not known yet (each poll then asks the host for it).
template <EngineBuild B> [[nodiscard]] inline std::uint32_t quiet_polls(std::uint32_t n) {
  HostGlue& g = g_host_glue<B>;
  if (g.version == 0)
    return 0;
  if (g.version < kPollingHostVersion)
    return n;
  const std::uint32_t room = kInterruptPollPeriod - 1 - g.polls % kInterruptPollPeriod;
  const std::uint32_t m = n < room ? n : room;
  g.polls += m;
  return m;
}

/// Engine mode for a scope: enters; on leaving, exits if it entered, and always exits when the
/// scope is left by an exception (a raised host error), so GMP allocates through the host's
/// functions again once the call is over.  Engine memory is not touched on the way out.
template <EngineBuild B> class EngineMode {
public:
  EngineMode() : entered_(!in_engine_mode<B>()), exceptions_(std::uncaught_exceptions()) {
    engine_enter<B>();
  }
  ~EngineMode() {
    if (entered_ || std::uncaught_exceptions() > exceptions_)
      engine_exit<B>();
  }
  EngineMode(const EngineMode&) = delete;
  EngineMode& operator=(const EngineMode&) = delete;

private:
  bool entered_;
  int exceptions_;
};

} // namespace qov
