// Host glue of both builds: one generic implementation per job, one-line forwarders for the fixed
// names.  The two process exits the host layer requires (a host that returns from a raise, and
// Qov_pop_safe_gmp_alloc_fnct) are here.
#include "engine/base/glue.h"

#include "engine/base/gmp_alloc.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
OlvexKernel Olvex_kernel = nullptr;
volatile sig_atomic_t Qov_int_stop_immediately_semaphore = 0;
volatile sig_atomic_t Qov_stop_immediately_semaphore = 0;
}

namespace qov {
namespace {

// GMP memory functions in use before the engine's were installed (hosts below version 13), and
// whether the host's allocators were pushed (version 13 and later).
struct GmpAllocState {
  bool pushed = false;
  bool saved = false;
  void* (*alloc)(size_t) = nullptr;
  void* (*realloc)(void*, size_t, size_t) = nullptr;
  void (*free)(void*, size_t) = nullptr;
};
constinit GmpAllocState g_gmp_alloc{};

// The push and pop follow the integer build's view of the host version.
bool host_pushes_allocators() {
  return OlvexVersion<IntBuild>() >= kPushingHostVersion;
}

void push_gmp_alloc(void* (*alloc)(size_t), void* (*realloc)(void*, size_t, size_t),
                    void (*free)(void*, size_t)) {
  GmpAllocState& s = g_gmp_alloc;
  if (host_pushes_allocators()) {
    OlvexPushGMPAllocators(Olvex_kernel, alloc, realloc, free);
    s.pushed = true;
    return;
  }
  if (!s.saved) {
    mp_get_memory_functions(&s.alloc, &s.realloc, &s.free);
    s.saved = true;
  }
  mp_set_memory_functions(alloc, realloc, free);
}

void pop_gmp_alloc() {
  GmpAllocState& s = g_gmp_alloc;
  if (host_pushes_allocators()) {
    if (s.pushed)
      OlvexPopGMPAllocators(Olvex_kernel);
    s.pushed = false;
    return;
  }
  // Null functions give GMP's defaults back.
  if (s.saved)
    mp_set_memory_functions(s.alloc, s.realloc, s.free);
  else
    mp_set_memory_functions(nullptr, nullptr, nullptr);
  s.saved = false;
}

template <EngineBuild B> void catch_sigint(int) {
  stop_flag<B>() = 1;
}

} // namespace

double read_host_version(double& cache) {
  OlvexValue answer = OlvexKernelOptions(Olvex_kernel, "version", nullptr);
  if (answer == nullptr || IsOlvexNULL(Olvex_kernel, answer))
    return 0;
  const char* text = OlvexToString(Olvex_kernel, answer);
  if (text == nullptr || std::strlen(text) <= 6)
    return 0;
  double version = 5.0;
  if (std::sscanf(text + 6, "%lf", &version) != 1)
    version = 5.0;
  cache = version;
  return version;
}

template <EngineBuild B> void arm_interrupts() {
  stop_flag<B>() = 0;
  if (OlvexVersion<B>() >= kPollingHostVersion)
    return;
  struct sigaction action {};
  action.sa_handler = &catch_sigint<B>;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

template <EngineBuild B> void engine_enter() {
  if constexpr (B::kInteger) {
    HostGlue& g = g_host_glue<B>;
    if (g.engine_mode)
      return;
    push_gmp_alloc(&engine_gmp_alloc, &engine_gmp_realloc, &engine_gmp_free);
    g.engine_mode = true;
  }
}

template <EngineBuild B> void engine_exit() {
  if constexpr (B::kInteger) {
    HostGlue& g = g_host_glue<B>;
    if (!g.engine_mode)
      return;
    g.engine_mode = false;
    pop_gmp_alloc();
  }
}

template <EngineBuild B> void raise_host_error(const char* text) {
  engine_exit<B>();
  OlvexRaiseError(Olvex_kernel, text);
  std::exit(1); // no host call to end: a program without a host stops here
}

template <EngineBuild B> void check_interrupt_slow() {
  // The host may end the call here: GMP must be the host's while it decides.
  const bool was_in_engine_mode = in_engine_mode<B>();
  engine_exit<B>();
  if (OlvexVersion<B>() >= kPushingHostVersion && OlvexGetInterruptValue(Olvex_kernel)) {
    reset_all_memory();
    OlvexCheckInterrupt(Olvex_kernel);
    OlvexCheckInterrupt(Olvex_kernel);
    // The engine's memory is gone: going on would use it, so the call ends here in any case.
    raise_host_error<B>("interrupted: the engine's memory was given back");
  }
  OlvexCheckInterrupt(Olvex_kernel);
  if (was_in_engine_mode)
    engine_enter<B>();
}

template <EngineBuild B> void safe_exit() {
  if constexpr (B::kInteger)
    fatal<B>("pas fait: safe_exit_INT\n");
}

template void arm_interrupts<IntBuild>();
template void arm_interrupts<ModpBuild>();
template void engine_enter<IntBuild>();
template void engine_enter<ModpBuild>();
template void engine_exit<IntBuild>();
template void engine_exit<ModpBuild>();
template void raise_host_error<IntBuild>(const char*);
template void raise_host_error<ModpBuild>(const char*);
template void check_interrupt_slow<IntBuild>();
template void check_interrupt_slow<ModpBuild>();

} // namespace qov

extern "C" {
void Qov_int_error_Olvex(const char* message) {
  qov::raise_host_error<qov::IntBuild>(message);
}
void Qov_error_Olvex(const char* message) {
  qov::raise_host_error<qov::ModpBuild>(message);
}
void Qov_int_checkInterrupt(void) {
  qov::check_interrupt<qov::IntBuild>();
}
void Qov_checkInterrupt(void) {
  qov::check_interrupt<qov::ModpBuild>();
}
void Qov_int_enter(void) {
  qov::engine_enter<qov::IntBuild>();
}
void Qov_int_exit(void) {
  qov::engine_exit<qov::IntBuild>();
}
void Qov_int_safe_exit(void) {
  qov::safe_exit<qov::IntBuild>();
  __builtin_unreachable();
}
void Qov_enter(void) {
  qov::engine_enter<qov::ModpBuild>();
}
void Qov_exit(void) {
  qov::engine_exit<qov::ModpBuild>();
}
void Qov_safe_exit(void) {
  qov::safe_exit<qov::ModpBuild>();
}

void Qov_push_gmp_alloc_fnct(void* (*alloc)(size_t), void* (*realloc)(void*, size_t, size_t),
                             void (*free)(void*, size_t)) {
  qov::push_gmp_alloc(alloc, realloc, free);
}
void Qov_pop_gmp_alloc_fnct(void) {
  qov::pop_gmp_alloc();
}

void Qov_pop_safe_gmp_alloc_fnct(void) {
  std::fprintf(stderr, "Qov_pop_safe_gmp_alloc_fnct %f\n", qov::OlvexVersion<qov::IntBuild>());
  std::fflush(stderr);
  std::exit(4);
}
}
