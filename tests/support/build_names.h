// The fixed names of each engine build, so that typed tests over qov::IntBuild and
// qov::ModpBuild call the exported forwarders themselves rather than the generic code behind.
#pragma once

#include "engine/base/build.h"
#include "engine/base/glue.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace qov::test {

template <class B> struct BuildNames;

template <> struct BuildNames<IntBuild> {
  static constexpr auto output = Qov_int_Output;
  static constexpr auto stderr_ = Qov_int_Stderr;
  static constexpr auto infos = Qov_int_Infos;
  static constexpr auto output_string = Qov_int_Output_string;
  static constexpr auto flush = Qov_int_Flush;
  static constexpr auto fatal = Qov_int_Fatal;
  static constexpr auto check_interrupt = Qov_int_checkInterrupt;
  static constexpr auto error_olvex = Qov_int_error_Olvex;
  static constexpr auto enter = Qov_int_enter;
  static constexpr auto exit = Qov_int_exit;
};

template <> struct BuildNames<ModpBuild> {
  static constexpr auto output = Qov_Output;
  static constexpr auto stderr_ = Qov_Stderr;
  static constexpr auto infos = Qov_Infos;
  static constexpr auto output_string = Qov_Output_string;
  static constexpr auto flush = Qov_Flush;
  static constexpr auto fatal = Qov_Fatal;
  static constexpr auto check_interrupt = Qov_checkInterrupt;
  static constexpr auto error_olvex = Qov_error_Olvex;
  static constexpr auto enter = Qov_enter;
  static constexpr auto exit = Qov_exit;
};

using Builds = ::testing::Types<IntBuild, ModpBuild>;

} // namespace qov::test
