// SwitchScope: every path out of a scope (its end, an exception unwinding through it) gives each
// switch its end value, the value it was found with or the one named; restore() gives them
// early and the end gives them again.
#include "engine/core/switch_scope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace {

using qov::SwitchScope;

struct Switches {
  std::int32_t flag = 1;
  int length = 50000;
  std::uint32_t offset = 24;
  std::uint32_t exponent = 0;
};

/// Sets every switch to a value of its own, as a stretch of the computation does.
void set_all(Switches& s) {
  s.flag = 0;
  s.length = 7;
  s.offset = 99;
  s.exponent = 300;
}

void keep_all(SwitchScope& scope, Switches& s) {
  scope.keep(s.flag);
  scope.keep(s.length);
  scope.end_with(s.offset, s.offset + 8); // what the stretch leaves: past its batch
  scope.keep(s.exponent);
}

void expect_at_end(const Switches& s) {
  EXPECT_EQ(s.flag, 1);
  EXPECT_EQ(s.length, 50000);
  EXPECT_EQ(s.offset, 32u);
  EXPECT_EQ(s.exponent, 0u);
}

TEST(SwitchScope, TheEndOfTheScopeGivesEachSwitchItsEndValue) {
  Switches s;
  {
    SwitchScope scope;
    keep_all(scope, s);
    set_all(s);
  }
  expect_at_end(s);
}

TEST(SwitchScope, AnExceptionUnwindingThroughTheScopeGivesThemToo) {
  Switches s;
  EXPECT_THROW(
      {
        SwitchScope scope;
        keep_all(scope, s);
        set_all(s);
        throw std::runtime_error("the host ends the call");
      },
      std::runtime_error);
  expect_at_end(s);
}

TEST(SwitchScope, RestoreGivesThemEarlyAndTheEndAgain) {
  Switches s;
  {
    SwitchScope scope;
    keep_all(scope, s);
    set_all(s);
    scope.restore();
    expect_at_end(s);
    set_all(s); // a retried matrix sets them again
  }
  expect_at_end(s);
}

} // namespace
