// Test harness of the stand-in host: calls an entry (or runs a direct C call) as inside a host
// call, so that a raised error or an interrupt ends that call (as a C++ exception caught here)
// instead of the process; builds and reads host values; captures what the host printed; scripts
// the host version and interrupts; checks that every call leaves GMP's allocators as it found them.
#pragma once

#include "olvex/olvex_api.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace olvex {

/// Thrown by the raise operations while a host call is active: the raised template and values.
struct HostError {
  std::string text;
  std::vector<OlvexValue> values;
};

/// Thrown by OlvexCheckInterrupt when an interrupt is pending inside a host call.
struct Interrupted {};

/// The kernel handle the stand-in hands to entries.
OlvexKernel kernel();

/// Marks a host call as active for its lifetime (raises throw HostError instead of printing).
class ScopedHostCall {
public:
  ScopedHostCall();
  ~ScopedHostCall();
  ScopedHostCall(const ScopedHostCall&) = delete;
  ScopedHostCall& operator=(const ScopedHostCall&) = delete;
};

/// True while some ScopedHostCall is alive.
bool host_call_active();

/// How a host call ended.  Exactly one of: returned (value set), raised, interrupted.
struct CallResult {
  bool raised = false;
  bool interrupted = false;
  OlvexValue value = nullptr;     ///< the entry's answer when it returned
  std::string error;              ///< the raised template when raised
  std::vector<OlvexValue> values; ///< the raised values when raised
  std::string printed;            ///< what OlvexPrintf showed during the call
  [[nodiscard]] bool returned() const { return !raised && !interrupted; }
  /// The raised template as the host shows it: %1, %2 the values, %-1, %-2 them as ordinals.
  [[nodiscard]] std::string shown_error() const;
};
using DirectResult = CallResult;

/// Runs body(ctx, result) inside a host-call scope; catches raises and interrupts, then checks
/// the GMP allocator balance (an unbalanced call is reported to the fault handler and mended).
CallResult run_call(void (*body)(void*, CallResult&), void* ctx);

/// Runs f (a direct C call: plain entry, public-interface or engine function) as a host call.
template <class F> CallResult call_direct(F&& f) {
  using Fn = std::remove_reference_t<F>;
  return run_call([](void* c, CallResult&) { (*static_cast<Fn*>(c))(); },
                  const_cast<void*>(static_cast<const void*>(&f)));
}

/// Calls an entry with the argument sequence args (argument k is args[k-1] here).
CallResult call(OlvexEntry entry, std::initializer_list<OlvexValue> args);
CallResult call(OlvexEntry entry, std::span<const OlvexValue> args);

// ---- Faults of the code under test that the host notices (unbalanced GMP allocators, an
// unescaped per-cent sign given to OlvexPrintf, a pop without push).  The default handler prints
// the fault and aborts, which fails the running test.
using FaultHandler = void (*)(const char* fault);
FaultHandler set_fault_handler(FaultHandler handler); ///< answers the previous handler

// ---- Values.  Every value lives until the next reset(), except the host's NULL and the names,
// which live until the process ends.
OlvexValue integer(std::int64_t v);
OlvexValue integer(std::string_view decimal); ///< any size: "-123456789012345678901234567890"
OlvexValue floating(double v);
OlvexValue string(std::string_view text);
OlvexValue null();                      ///< the host's NULL
OlvexValue name(std::string_view text); ///< names are unique by their text
OlvexValue list(std::initializer_list<OlvexValue> items);
/// A table of 32-bit data in the given order, bounds (lo, hi) per dimension; 1..size when empty.
/// data_type and element_type let tests make tables the entries must refuse.
OlvexValue int32_table(std::vector<std::int32_t> data,
                       std::vector<std::pair<OlvexBound, OlvexBound>> bounds = {},
                       int data_type = OLVEX_RTABLE_INTEGER32, OlvexValue element_type = nullptr);

/// The host's printed form: 42, 2.5, "text", NULL, x1, [1, x1], x1^10*x2 + 3, rtable(2x3).
std::string to_text(OlvexValue v);
OlvexValue bound_value(OlvexValue name); ///< what the name is assigned to, or nullptr
std::span<const std::int32_t> table_data(OlvexValue table);
std::vector<std::pair<OlvexBound, OlvexBound>> table_bounds(OlvexValue table);
RTableSettings table_settings(OlvexValue table);
int protect_count(OlvexValue v); ///< how often OlvexGcProtect was called on v

// ---- Captured output.
struct UserInfo {
  int level;
  std::string tag;
  std::string text;
};
const std::string& printed();                  ///< everything OlvexPrintf showed (rendered)
const std::vector<std::string>& print_calls(); ///< the texts OlvexPrintf was given (raw)
const std::vector<UserInfo>& user_infos();
void clear_output();

// ---- Scripting.
/// The text of the "version" kernel option.  Default: $OLVEX_STANDIN_VERSION, else "Olvex 13.0".
/// The engine reads and caches it once per process, so set it before the first entry.
void set_version_text(std::string_view text);
std::string version_text();
/// The interrupt becomes pending once k more OlvexCheckInterrupt calls have returned (k = 0:
/// pending now); the check after that ends the call.  A negative k cancels.
void set_interrupt_after_checks(long k);
/// The k-th OlvexPrintf from now raises SIGINT (how a host below version 11 interrupts).
void set_sigint_on_print(long k);
long interrupt_checks();  ///< OlvexCheckInterrupt calls so far
long interrupt_queries(); ///< OlvexGetInterruptValue calls so far
int gmp_push_depth();     ///< OlvexPushGMPAllocators minus OlvexPopGMPAllocators
/// How many values the stand-in holds (names and the host's NULL included).
std::size_t value_count();
/// Clears captured output, interrupt scripts and counters, and gives back every value made since
/// the last reset: names keep their identity but lose what was assigned to them.  A fuzz input
/// or a test starts here, so long runs stay flat.
void reset();

} // namespace olvex
