// SwitchScope: the switches a stretch of a computation sets for itself (a matrix of the F4 loop,
// the final reduction, a pass of the multi-modular driver) get their end values on every path out
// of it, a return or an exception unwinding through it (the host ending the call at an interrupt
// check or a fatal error, a bad prime, a full table).  The end value is the one found, or the one
// the stretch leaves for the next call.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

namespace qov {

class SwitchScope {
public:
  SwitchScope() = default;
  ~SwitchScope() { restore(); }
  SwitchScope(const SwitchScope&) = delete;
  SwitchScope& operator=(const SwitchScope&) = delete;

  /// field ends with the value it holds now.
  template <class T> void keep(T& field) { end_with(field, field); }

  /// field ends with value.
  void end_with(std::int32_t& field, std::int32_t value) { add({&field, nullptr, value, 0}); }
  void end_with(std::uint32_t& field, std::uint32_t value) { add({nullptr, &field, 0, value}); }

  /// Gives every switch its end value now (the end of the scope gives it again).
  void restore() const {
    for (std::uint32_t k = count_; k-- > 0;) {
      const Entry& e = entries_[k];
      if (e.signed_field)
        *e.signed_field = e.signed_value;
      else
        *e.unsigned_field = e.unsigned_value;
    }
  }

private:
  // Each field is written through its own type: written through an unsigned pointer, the growth
  // switch kept the value 1 after an interrupt unwound through the release build (g++ 12 -O3).
  struct Entry {
    std::int32_t* signed_field;
    std::uint32_t* unsigned_field;
    std::int32_t signed_value;
    std::uint32_t unsigned_value;
  };
  void add(const Entry& e) {
    assert(count_ < kCapacity);
    entries_[count_++] = e;
  }
  static constexpr std::uint32_t kCapacity = 6;
  std::array<Entry, kCapacity> entries_{};
  std::uint32_t count_ = 0;
};

} // namespace qov
