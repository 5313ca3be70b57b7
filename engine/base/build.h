// Build traits of the engine's two builds.  Every engine module is written once as templates over
// one of these types; the core's state of each build is one object, g_engine<B> (engine_state.h
// says what lies outside it), and the exported names of each build are thin extern "C" forwarders.
#pragma once

#include <concepts>
#include <cstdint>

namespace qov {

/// MAXI_BASE: polynomials a build may stage, and the width the public init checks for.
inline constexpr std::uint32_t kMaxiBase = 100000;

/// Integer build: multi-modular over word-size primes above 2^31, 16-bit exponent lanes.
struct IntBuild {
  static constexpr bool kInteger = true;
  using Dom = std::uint32_t; ///< one residue
  static constexpr unsigned kLaneBits = 16;
  static constexpr const char* kName = "int";
};

/// Prime-field build: one prime below 2^16, 8-bit exponent lanes.
struct ModpBuild {
  static constexpr bool kInteger = false;
  using Dom = std::uint16_t;
  static constexpr unsigned kLaneBits = 8;
  static constexpr const char* kName = "modp";
};

template <class B>
concept EngineBuild = requires {
  { B::kInteger } -> std::convertible_to<bool>;
  typename B::Dom;
};

/// The core's state of build B (engine_state.h defines it; a source that reaches engine state
/// includes that header).  Modules reach their part through a reference of their own, an alias of
/// a member that costs nothing.
template <EngineBuild B> struct EngineState;
template <EngineBuild B> inline constinit EngineState<B> g_engine{};

} // namespace qov
