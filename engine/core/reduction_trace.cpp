// The reduction trace: a growing NUL-terminated text taken from the system allocator.
#include "engine/core/reduction_trace.h"

#include "engine/core/engine_state.h"
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// Keeps a text log of how row reductions ended and reads it back in later passes. simul_out
// appends entries and next_syz_non_zero parses them; both advance the one index in g_trace, so a
// reset or rewind must come between writing and replaying. Only batch index 0 moves through the
// text; the other primes share the value kept in last.
std::int32_t simul_write = 1;
std::int32_t Qov_int_want_ignore_simulin = 0;
std::int32_t Qov_want_ignore_simulin = 0;
}

namespace qov {
namespace {

constexpr std::uint32_t kFirstCapacity = 50000; // the default column limit

constexpr ReductionTrace& g_trace = g_engine<IntBuild>.trace;

// Doubles the capacity until needed characters fit: for 120000, an empty buffer goes 50000,
// 100000, 200000. The UINT32_MAX / 2 test stops before a doubling would wrap.
void grow(std::uint32_t needed) {
  std::uint32_t cap = g_trace.capacity ? g_trace.capacity : kFirstCapacity;
  while (cap < needed) {
    if (cap > UINT32_MAX / 2)
      fatal<IntBuild>("Cannot allocate simul_string\n");
    cap *= 2;
  }
  auto* text = static_cast<char*>(std::realloc(g_trace.text, std::size_t{cap} + 1));
  if (!text)
    fatal<IntBuild>("Cannot allocate simul_string\n");
  // Must run before capacity is updated: it zeroes from the old end on, so the recorded text stays
  // and the new tail reads as end of text.
  std::memset(text + g_trace.capacity, 0, std::size_t{cap} + 1 - g_trace.capacity);
  g_trace.text = text;
  g_trace.capacity = cap;
}

} // namespace

void simul_out(const char* text, std::uint32_t value, std::uint32_t batch_index) {
  if (batch_index != 0 || simul_write == 0 || Qov_int_want_ignore_simulin != 0)
    return;
  // The longest number has 10 digits, so a one-character mark, the number and the NUL take 12
  // bytes.
  char entry[16];
  const int n = value != 0 ? std::snprintf(entry, sizeof entry, "%s%u", text, value)
                           : std::snprintf(entry, sizeof entry, "%s", text);
  const std::uint32_t end = g_trace.index + static_cast<std::uint32_t>(n);
  if (end > g_trace.capacity)
    grow(end);
  std::memcpy(g_trace.text + g_trace.index, entry, static_cast<std::size_t>(n));
  g_trace.index = end;
  g_trace.text[end] = '\0';
}

// Replaying "+12*+7" at batch index 0 returns 12, 0 and 7 on successive calls, then 1 on every
// further call, because the index stays on the NUL.
std::uint32_t next_syz_non_zero(std::uint32_t batch_index) {
  if (batch_index != 0)
    return g_trace.last;
  if (Qov_int_want_ignore_simulin != 0)
    return 1;
  if (g_trace.text == nullptr) {
    g_trace.last = 1;
    return 1;
  }
  const char* s = g_trace.text;
  std::uint32_t i = g_trace.index;
  for (;;) {
    const char c = s[i];
    if (c == '\0') {
      // Past the end every row counts as non-zero, at the later primes too (a stale 0 left by
      // an earlier "*" would make them vanish).
      g_trace.index = i;
      g_trace.last = 1;
      return 1;
    }
    ++i;
    if (c == '*' || c == '@') {
      g_trace.index = i;
      g_trace.last = 0;
      return 0;
    }
    if (c == '+') {
      std::uint32_t v = 0;
      while (s[i] >= '0' && s[i] <= '9')
        v = v * 10 + static_cast<std::uint32_t>(s[i++] - '0');
      g_trace.index = i;
      g_trace.last = v;
      return v;
    }
  }
}

void rewind_simulation() {
  g_trace.index = 0;
}

const char* simulation_text() {
  return g_trace.text ? g_trace.text : "";
}

} // namespace qov

extern "C" {
void Qov_int_reset_simulation() {
  qov::g_trace.index = 0;
  if (simul_write == 1 && qov::g_trace.text != nullptr)
    std::memset(qov::g_trace.text, 0, std::size_t{qov::g_trace.capacity} + 1);
}

void Qov_reset_simulation() {}
}
