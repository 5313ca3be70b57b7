// What keeps one input of a fuzz target inside its bounds, for both targets: a CPU budget (a
// virtual-time signal jumps back to the target when an input computes for too long) and a
// confinement of what the input may open by name (--wrap=open,--wrap=open64: while an input plays,
// a name with a '/' or a compressed name is refused, as for a missing file, and the working
// directory is the target's own, emptied after each input), so /dev/zero is never read for ever.
#pragma once

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

namespace qov::fuzz {

/// Makes the target's own directory under TMPDIR (removed at exit) and installs the budget's
/// signal handler; at start-up.
void start_guard(const char* name);

/// The descriptors open now.
std::vector<int> open_descriptors();
/// Closes every descriptor that is open now and not in before (what a cut input left open).
void close_descriptors_since(const std::vector<int>& before);

/// For the scope: the working directory is the target's own and names are confined; at its end
/// the directory is emptied and the start-up directory is the working one again (libFuzzer's
/// relative corpus and artifact paths keep their meaning).
class Confined {
public:
  Confined();
  ~Confined();
  Confined(const Confined&) = delete;
  Confined& operator=(const Confined&) = delete;
};

/// Where the budget's signal jumps to, and the timer (0 disarms it; armed, it notes the handle
/// arrays below).
extern sigjmp_buf budget_jump;
void arm(long usec);

/// The largest allocation a target allows (its sanitizer options say the same); a handle array
/// above it is refused, so the system's own "Not enough memory" ends the input.
#define QOV_FUZZ_MAX_ALLOCATION_MB 512
/// The system's only nothrow array allocations are the change of ordering's handle arrays, owned
/// by frames of the computation. A cut skips those frames' destructors, and a few arrays of
/// hundreds of megabytes left by cut inputs exhaust the target's memory: they are noted while the
/// budget is armed and given back after a cut (an array freed before is forgotten).
void give_back_handle_arrays();

/// Runs body under a budget of usec microseconds of CPU time: false when the budget ran out and
/// body was cut there (by a jump: what body held is left as it was, for the caller's fresh state
/// to make up for). Exceptions from body go through, the timer disarmed.
template <class Body> bool within_budget(long usec, Body&& body) {
  if (sigsetjmp(budget_jump, 1) != 0) {
    arm(0);
    give_back_handle_arrays();
    return false;
  }
  arm(usec);
  try {
    body();
  } catch (...) {
    arm(0);
    throw;
  }
  arm(0);
  return true;
}

} // namespace qov::fuzz
