// What the fuzz targets share: the fatal exit trapped as an exception (the process's end by
// design is not a finding), and the arena the Wz allocator takes from, started over at each
// input because the allocator never gives memory back. Residue-heap blocks come from the real
// allocator: the heap's marks reuse them.
#pragma once

#include "domains/gfc.h"
#include "domains/vgf.h"
#include "domains/vgf_heap.h"
#include "runtime/files.h"
#include "runtime/log.h"
#include "runtime/options.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace qov::fuzz {

/// Thrown by the exit handler in place of the process's end.
struct ProcessExit {
  int status;
};

[[noreturn]] inline void trap_exit(int status) {
  throw ProcessExit{status};
}

struct Arena {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  std::size_t used = 0;
  Wz_malloc_function real_malloc = nullptr;
};
inline Arena arena;

inline void* arena_take(uint32_t n) {
  if (n == qov::vgf::kBlockRequest)
    return arena.real_malloc(n);
  const std::size_t size = (std::size_t{n} + 15) & ~std::size_t{15};
  if (size > arena.size - arena.used)
    return nullptr;
  void* at = arena.bytes.get() + arena.used;
  arena.used += size;
  return at;
}

/// Points both builds' Wz allocator at an arena of the given size.
inline void use_arena(std::size_t size) {
  arena.bytes = std::make_unique<char[]>(size);
  arena.size = size;
  arena.real_malloc = Wz_int_Wz_malloc;
  Wz_int_Wz_malloc = arena_take;
  Wz_Wz_malloc = arena_take;
}

/// The prime field every input starts with.
inline constexpr int64_t kStartPrime = 65521;

/// The residue domain as the target's start-up left it: the heap mark, put back after each
/// input, and the working primes, which each input's InputPrimes installs again.
struct Domain {
  Garbage_State heap{};
  const uint32_t* primes = nullptr;
  uint32_t vectors = 0;
  void save() {
    save_wz_state_VGF(&heap);
    primes = VGF::_prime;
    vectors = size_of_vectors;
  }
  void restore() { restore_wz_state_VGF(&heap); }
};
inline Domain domain;

/// For one input: the start-up's working primes and prime field, which the input's set-up may
/// change; at the end of the scope the primes from before come back. Made outside the input's
/// budget, whose jump skips the destructors inside it, and ended before the heap goes back to
/// its mark.
struct InputPrimes {
  qov::vgf::PrimeScope vectors{domain.vectors, domain.primes};
  qov::gfc::PrimeScope field{kStartPrime};
};

/// The start of a target: the log (and the error stream) to nowhere, as libFuzzer reports on
/// standard error; the given number of working primes and the default prime field, saved as
/// the domain; the arena; the exit trapped.
inline void start(uint32_t primes, std::size_t arena_bytes) {
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
  log_output = stdout;
  wz_stderr = stdout;
  human_user = 0;
  set_VGF(primes);
  init_GFC(); // kStartPrime
  domain.save();
  use_arena(arena_bytes);
  qov::rt::set_exit_handler(trap_exit);
}

} // namespace qov::fuzz
