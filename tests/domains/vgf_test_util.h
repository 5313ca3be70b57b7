// Helpers of the residue-vector tests: a domain of chosen primes whose values are released after
// each test, a fresh heap with its own blocks, and allocator hooks that place blocks at chosen
// addresses.
#pragma once

#include "domains/vgf.h"
#include "runtime/bus.h"
#include "runtime/files.h"
#include "runtime/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace qov::test {

/// Prime batches used across the tests: the smallest and largest table primes, a prime just
/// above 2^31, and mixtures.
inline const std::vector<std::vector<uint32_t>>& prime_batches() {
  static const std::vector<std::vector<uint32_t>> batches = {
      {4294967291u},
      {2147483659u},
      {4294519813u, 4294967291u},
      {2147483659u, 2147483693u, 4294967279u},
      {4294967291u, 2147483659u, 4294519813u, 3221225473u, 4294967231u},
  };
  return batches;
}

/// Installs primes on entry and releases everything made during the scope, those primes
/// included, on exit, where the previous prime count and primes come back.
class DomainScope {
public:
  /// The default primes of count n.
  explicit DomainScope(uint32_t n) : primes_(n) {}
  explicit DomainScope(const std::vector<uint32_t>& primes)
      : primes_(static_cast<uint32_t>(primes.size()), primes.data()) {}
  ~DomainScope() { restore_wz_state_VGF(&mark_.state); } // then primes_ puts the primes back
  DomainScope(const DomainScope&) = delete;
  DomainScope& operator=(const DomainScope&) = delete;

private:
  /// Taken before the primes are installed, so that they are released with the rest.
  struct Mark {
    Garbage_State state{};
    Mark() {
      init_VGF(); // the first primes of the process stay below every mark
      save_wz_state_VGF(&state);
    }
  };
  Mark mark_;
  qov::vgf::PrimeScope primes_;
};

/// A value with the given residues (each below its prime).
inline VGF make_vgf(const std::vector<uint32_t>& residues) {
  VGF a{new_Implement_VGF()};
  for (std::size_t i = 0; i < residues.size(); ++i)
    a.v[i] = residues[i];
  return a;
}

inline std::vector<uint32_t> residues_of(VGF a) {
  return {a.v, a.v + size_of_vectors};
}

/// A connected socket pair, made before the channels on it.
struct SocketPair {
  int fds[2] = {-1, -1};
  SocketPair() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
      std::abort();
  }
};

/// Two channels over a socket pair: what `writer` sends, `reader` reads.
struct ChannelPair {
  SocketPair sockets;
  BUS writer{sockets.fds[0]};
  BUS reader{sockets.fds[1]};
  ~ChannelPair() {
    writer.kill();
    reader.kill();
  }
};

/// One 32-bit word from the channel.
inline uint32_t read_word(BUS& bus) {
  uint32_t w = 0;
  bus.lirei(&w, 4);
  return w;
}

/// A call that must end the process through the fatal path, with a message matching `message`.
struct FatalCase {
  const char* name;
  void (*run)();
  const char* message;
};

/// Each case in a death test: status 3 and its message. Fatal messages go to log_output, which
/// the child points at standard error, where the death test looks.
inline void expect_fatal(std::initializer_list<FatalCase> cases) {
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          log_output = stderr;
          c.run();
        },
        testing::ExitedWithCode(3), c.message);
  }
}

/// Block memory for the heap tests: `blocks` slots of one block request each, handed out from
/// the last slot down (falling addresses) or from the first up.
class BlockArena {
public:
  BlockArena(int blocks, bool falling) : memory_(static_cast<std::size_t>(blocks) * kSlot) {
    for (int i = 0; i < blocks; ++i)
      order_.push_back(falling ? blocks - 1 - i : i);
  }
  void* take() {
    if (next_ >= order_.size())
      return nullptr;
    return memory_.data() + static_cast<std::size_t>(order_[next_++]) * kSlot;
  }
  /// Any other request: once, from a separate area of two blocks.
  void* take_other(uint32_t n) {
    if (other_used_ || n > other_.size())
      return nullptr;
    other_used_ = true;
    return other_.data();
  }
  [[nodiscard]] std::size_t taken() const { return next_; }

private:
  static constexpr std::size_t kSlot = qov::vgf::kBlockRequest + 8;
  std::vector<char> memory_;
  std::vector<char> other_ = std::vector<char>(2 * kSlot);
  bool other_used_ = false;
  std::vector<int> order_;
  std::size_t next_ = 0;
};

/// While it lives the heap is a new, empty one (its own block table) whose blocks come from an
/// arena through the allocator hook; the heap in use before comes back at the end.
class FreshHeap {
public:
  FreshHeap(int blocks, bool falling) : arena_(blocks, falling) {
    current_ = &arena_;
    saved_hook_ = Wz_int_Wz_malloc;
    Wz_int_Wz_malloc = [](uint32_t n) -> void* {
      return n == qov::vgf::kBlockRequest ? current_->take() : current_->take_other(n);
    };
    other_.table = table_.data();
    other_.limit = qov::vgf::kBlockSlots;
    swap_with_State(other_);
  }
  ~FreshHeap() {
    swap_with_State(other_);
    Wz_int_Wz_malloc = saved_hook_;
    current_ = nullptr;
  }
  FreshHeap(const FreshHeap&) = delete;
  FreshHeap& operator=(const FreshHeap&) = delete;

  [[nodiscard]] const BlockArena& arena() const { return arena_; }

private:
  static inline BlockArena* current_ = nullptr;
  BlockArena arena_;
  std::vector<char*> table_ = std::vector<char*>(qov::vgf::kBlockSlots);
  Garbage_State other_{};
  Wz_malloc_function saved_hook_ = nullptr;
};

/// While it lives the second zone is a new, empty one with its own block table. Its blocks come
/// through the allocator hook: make it after a FreshHeap, whose arena then owns them.
class FreshZone2 {
public:
  FreshZone2() {
    other_.table = table_.data();
    other_.limit = qov::vgf::kBlockSlots;
    std::swap(other_, qov::vgf::second_zone);
  }
  ~FreshZone2() { std::swap(other_, qov::vgf::second_zone); }
  FreshZone2(const FreshZone2&) = delete;
  FreshZone2& operator=(const FreshZone2&) = delete;

private:
  std::vector<char*> table_ = std::vector<char*>(qov::vgf::kBlockSlots);
  Garbage_State other_{};
};

} // namespace qov::test
