// Fixtures and probes of the family tests: a family set up afresh per test (with blocks, or in
// the build's pool mode), the four pools seen through their fixed names, and allocator hooks
// that place blocks at chosen addresses or fail.
#pragma once

#include "runtime/files.h"
#include "tests/support/families.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qov::test {

/// Each test starts from a family on which only init_ and set_(4) ran.
template <class I> class FamilyTest : public ::testing::Test {
protected:
  using N = FamilyNames<I>;
  void SetUp() override { start_family<I>(4); }
  void TearDown() override { reset_family<I>(); }
};

/// The same with the pools cutting blocks, also in the pool-debug build (the chaining, block and
/// zone cases hold only then).
template <class I> class FamilyBlockTest : public FamilyTest<I> {
protected:
  void SetUp() override {
    saved_debug_ = qov::fam::pool_debug_on();
    qov::fam::set_pool_debug(false);
    FamilyTest<I>::SetUp();
  }
  void TearDown() override {
    FamilyTest<I>::TearDown();
    qov::fam::set_pool_debug(saved_debug_);
  }

private:
  bool saved_debug_ = false;
};

/// One pool seen through its fixed names.
template <class E> struct PoolProbe {
  E (*take)();
  E (*give)(E);
  std::uint32_t (*how_much)();
  std::uint32_t& (*blocks)();
  void (*wz)();
  const char* name;
  std::uint32_t per_block;
};

/// Calls f with the probe of each of the family's four pools.
template <class I, class F> void for_each_pool(F f) {
  using N = FamilyNames<I>;
  f(PoolProbe{N::new_, N::kill_, N::how_much_, &N::stat_wz_, N::wz_, I::kNames.pool[0], 50000u});
  f(PoolProbe{N::new_List_, N::kill_List_, N::how_much_List_, &N::stat_wz_List_, N::wz_List_,
              I::kNames.pool[1], 500u});
  f(PoolProbe{N::new_List_List_, N::kill_List_List_, N::how_much_List_List_, &N::stat_wz_List_List_,
              N::wz_List_List_, I::kNames.pool[2], 500u});
  f(PoolProbe{N::new_Statistiques_, N::kill_Statistiques_, N::how_much_Statistiques_,
              &N::stat_wz_Statistiques_, N::wz_Statistiques_, I::kNames.pool[3], 500u});
}

/// Replaces both builds' block allocator hooks for the scope.
class HookScope {
public:
  explicit HookScope(Wz_malloc_function hook)
      : saved_int_(Wz_int_Wz_malloc), saved_modp_(Wz_Wz_malloc) {
    Wz_int_Wz_malloc = hook;
    Wz_Wz_malloc = hook;
  }
  ~HookScope() {
    Wz_int_Wz_malloc = saved_int_;
    Wz_Wz_malloc = saved_modp_;
  }
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;

private:
  Wz_malloc_function saved_int_;
  Wz_malloc_function saved_modp_;
};

/// Blocks whose start is 8 modulo 16.
inline void* misaligned_block(std::uint32_t n) {
  auto* p = static_cast<char*>(std::malloc(std::size_t{n} + 16));
  return reinterpret_cast<std::uintptr_t>(p) % 16 == 0 ? p + 8 : p;
}
inline void* no_block(std::uint32_t) {
  return nullptr;
}
/// Sizes asked of recording_block, in order.
inline std::vector<std::uint32_t>& recorded_blocks() {
  static std::vector<std::uint32_t> sizes;
  return sizes;
}
inline void* recording_block(std::uint32_t n) {
  recorded_blocks().push_back(n);
  return std::malloc(n);
}

} // namespace qov::test
