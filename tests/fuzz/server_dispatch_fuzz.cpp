// libFuzzer target of the server's message dispatcher: a byte stream as a peer would send it,
// played message by message through BUS::Wz_int_parse or BUS::Wz_parse. The first byte chooses
// the build (bit 0); the rest is the stream, read through a pipe. Replies are dropped (the
// channel does not write). Messages 75, 76 and 86, which connect to the host the stream names,
// and 139, which reads the file it names (a terminal or a pipe would block), end the input
// instead. Fatal errors and the quit message, which end the process by design,
// are trapped through the exit handler and end the input.
//
// The Wz allocator never gives memory back, so every input takes its pools and cells from an
// arena that the next input starts over, and every package's pools and state are made fresh.
// A basis of random polynomials may take as long as it likes, so an input whose messages use
// more than a quarter second of CPU time is cut there (a virtual-time signal jumps back to the
// target; the fresh state of the next input makes up for what the jump left half done, and the
// descriptors of nested loads the jump left open are closed).
//
// The file messages open the names the stream gives, as given, under the confinement of
// fuzz_guard.h: the target runs in a directory of its own, emptied after each input, and while an
// input plays every open() by name is refused unless the name is a plain name in that directory
// (no '/') and not a compressed one (no gzip child left behind by a jump).
#include "algorithms/bloc.h"
#include "algorithms/hilbert_cells.h"
#include "algorithms/lextri.h"
#include "algorithms/normal_form.h"
#include "algorithms/ordering.h"
#include "algorithms/sucre.h"
#include "algorithms/sugar_pairs.h"
#include "algorithms/sugar_state.h"
#include "domains/gfc.h"
#include "domains/vgf.h"
#include "domains/vgf_heap.h"
#include "families/family.h"
#include "runtime/bus.h"
#include "runtime/log.h"
#include "server/build_names.h"
#include "server/dispatcher.h"
#include "tests/fuzz/fuzz_arena.h"
#include "tests/fuzz/fuzz_guard.h"

#include <cstddef>
#include <cstdint>
#include <unistd.h>
#include <vector>

namespace {

using qov::fuzz::ProcessExit;

/// Messages of one input at most (each may compute).
constexpr int kMaxMessages = 64;

template <class B> void reset_build() {
  using I = typename B::Family;
  qov::server::BuildState& s = qov::server::state_of<B>;
  s.parser.header_length = 0;
  s.parser.memo_header[0] = '\0';
  s.parser.comment = nullptr;
  s.parser.comment_length = 0;
  s.registry = {};
  std::fill_n(B::names(), 2000, nullptr);
  B::extra_vars() = 0;
  B::extra_end_vars() = 0;
  I::state_ = qov::fam::fresh_state<I>();
  // The kept lists live in the arena, which the next input reuses whole: they are dropped with
  // the dispatcher's state, never given back to the fresh pools (whose blocks would then overlap
  // them).
  qov::server::Dispatcher<B>::close_text_source();
  qov::server::dispatch_state<B> = {};
  qov::sugar::pairs_state<I> = {};
  qov::sugar::sugar_state<I> = {};
  qov::normal::normal_state<I> = {};
}

void reset() {
  Fatal_loop = 0;
  qov::rt::forget_output_failure();
  want_pipe = want_pipe2 = want_slave = want_verbose_remote = want_homog_before_compute = 0;
  want_quiet = want_fortran = want_compute_nb_sol = 1;
  reset_build<qov::server::IntServer>();
  reset_build<qov::server::ModpServer>();
  qov::fam::BigLexpVgf::state_ = qov::fam::fresh_state<qov::fam::BigLexpVgf>();
  qov::ordering::bloc_pools = {};
  qov::ordering::forget_unit_state();
  qov::hilbert::state<qov::hilbert::IntHilbert> = {};
  qov::hilbert::state<qov::hilbert::ModpHilbert> = {};
  qov::lextri::state_pool = {};
  qov::fuzz::domain.restore();
  qov::fuzz::arena.used = 0;
}

template <class B> void play(BUS& bus) {
  if constexpr (B::kPrimeField) {
    init_SUCRE__DMP__DRLDRL__GFC();
    init_LEXTRI__DMP__DRLDRL__GFC();
  } else {
    init_SUCRE__DMP__BigDexp__VGF();
    init_ORDERING__DMP__BigDexp__VGF__DMP__BigLexp__VGF();
  }
  for (int k = 0; k < kMaxMessages; ++k) {
    Messages m{};
    bus >> m;
    if (m == MSG_WZ_PGROEBNER || m == MSG_WZ_PGROEBNER2 || m == MSG_WZ_LPGROEBNER ||
        m == MSG_WZ_RMT_OPEN_FILE)
      return;
    Messages out{};
    (void)qov::server::Dispatcher<B>::parse(bus, out, m);
    if (out == MSG_WZ_QUIT)
      return;
  }
}

} // namespace

// The Wz allocator never gives memory back: no leak report. A peer can ask for a change of
// ordering whose dense matrix takes gigabytes; allocations above the target's limit are refused
// (the nothrow form answers null), so the system's own "Not enough memory" ends that input.
#define QOV_FUZZ_TEXT(x) #x
#define QOV_FUZZ_NUMBER(x) QOV_FUZZ_TEXT(x)
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=" QOV_FUZZ_NUMBER(
      QOV_FUZZ_MAX_ALLOCATION_MB);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qov::fuzz::start_guard("qov-dispatch-fuzz");
  qov::fuzz::start(1, std::size_t{128} << 20);
  reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 60000)
    return 0;
  int fds[2];
  if (pipe(fds) != 0)
    return 0;
  (void)!write(fds[1], data + 1, size - 1);
  close(fds[1]);
  const std::vector<int> before = qov::fuzz::open_descriptors();
  bool cut = false;
  {
    BUS bus(fds[0]);
    bus.can_write = 0;
    const qov::fuzz::InputPrimes primes;
    const qov::fuzz::Confined confined;
    cut = !qov::fuzz::within_budget(250000, [&] {
      try {
        if ((data[0] & 1) != 0)
          play<qov::server::ModpServer>(bus);
        else
          play<qov::server::IntServer>(bus);
      } catch (const ProcessExit& e) {
        // Only the fatal path and the quit message may end an input (the quit after a file
        // that could not be written ends with its status).
        if (e.status != 3 && e.status != 0 && e.status != qov::rt::kOutputFailedStatus)
          __builtin_trap();
      }
    });
  }
  close(fds[0]);
  if (cut)
    qov::fuzz::close_descriptors_since(before);
  reset();
  return 0;
}
