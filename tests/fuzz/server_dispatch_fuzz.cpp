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
// The file messages open the names the stream gives, as given: the target runs in a directory
// of its own, emptied after each input, and while an input plays every open() by name (linked
// through --wrap=open) is refused unless the name is a plain name in that directory (no '/')
// and not a compressed one (no gzip child left behind by a jump).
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
#include "runtime/files.h"
#include "runtime/log.h"
#include "server/build_names.h"
#include "server/dispatcher.h"
#include "tests/fuzz/fuzz_arena.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

using qov::fuzz::ProcessExit;

/// Set while an input plays: file names are confined to the working directory.
bool g_confined = false;
/// The target's own directory (made at start-up, removed at exit), the working directory while
/// an input plays; between inputs the start-up directory is, so that libFuzzer's relative
/// corpus and artifact paths keep their meaning.
std::string g_work_dir;
int g_start_dir = -1;

bool confined_name_refused(const char* path) {
  if (!g_confined)
    return false;
  return std::strchr(path, '/') != nullptr || qov::rt::compressed_name(path);
}

/// Removes every entry of the target's directory (the files the input saved).
void empty_work_dir() {
  DIR* d = opendir(g_work_dir.c_str());
  if (d == nullptr)
    return;
  while (const dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      (void)unlinkat(dirfd(d), e->d_name, 0);
  closedir(d);
}

void remove_work_dir() {
  empty_work_dir();
  (void)rmdir(g_work_dir.c_str());
}

/// The descriptors open now.
std::vector<int> open_descriptors() {
  std::vector<int> fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.')
        fds.push_back(std::atoi(e->d_name));
    closedir(d);
  }
  return fds;
}

sigjmp_buf g_budget;

void budget_spent(int) {
  siglongjmp(g_budget, 1);
}

void arm(long usec) {
  itimerval t{};
  t.it_value.tv_sec = usec / 1000000;
  t.it_value.tv_usec = usec % 1000000;
  setitimer(ITIMER_VIRTUAL, &t, nullptr);
}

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
  qov::server::Dispatcher<B>::forget();
  qov::server::Dispatcher<B>::close_text_source();
  qov::server::dispatch_state<B> = {};
  qov::sugar::pairs_state<I> = {};
  qov::sugar::sugar_state<I> = {};
  qov::normal::normal_state<I> = {};
}

void reset() {
  Fatal_loop = 0;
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
// ordering whose dense matrix takes gigabytes; allocations above 512 MB are refused (the
// nothrow form answers null), so the system's own "Not enough memory" ends that input.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=512";
}

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_open64(const char* path, int flags, ...);

/// open() through real unless the name is refused while an input plays.
int confined_open(int (*real)(const char*, int, ...), const char* path, int flags, va_list args) {
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(args, mode_t) : 0;
  if (confined_name_refused(path)) {
    errno = EACCES;
    return -1;
  }
  return real(path, flags, mode);
}

extern "C" int __wrap_open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = confined_open(__real_open, path, flags, args);
  va_end(args);
  return fd;
}

extern "C" int __wrap_open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = confined_open(__real_open64, path, flags, args);
  va_end(args);
  return fd;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/qov-dispatch-fuzz-XXXXXX";
  g_start_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (mkdtemp(pattern.data()) == nullptr || g_start_dir < 0)
    std::abort();
  g_work_dir = pattern;
  std::atexit(remove_work_dir);
  qov::fuzz::start(1, std::size_t{128} << 20);
  struct sigaction a {};
  a.sa_handler = budget_spent;
  sigemptyset(&a.sa_mask);
  sigaction(SIGVTALRM, &a, nullptr);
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
  const std::vector<int> before = open_descriptors();
  bool cut = false;
  {
    BUS bus(fds[0]);
    bus.can_write = 0;
    if (chdir(g_work_dir.c_str()) != 0)
      std::abort();
    g_confined = true;
    if (sigsetjmp(g_budget, 1) == 0) {
      arm(250000);
      try {
        if ((data[0] & 1) != 0)
          play<qov::server::ModpServer>(bus);
        else
          play<qov::server::IntServer>(bus);
      } catch (const ProcessExit& e) {
        if (e.status != 3 && e.status != 0)
          __builtin_trap(); // only the fatal path and the quit message may end an input
      }
    } else {
      cut = true;
    }
    arm(0);
    g_confined = false;
    if (fchdir(g_start_dir) != 0)
      std::abort();
  }
  close(fds[0]);
  if (cut)
    for (int fd : open_descriptors())
      if (std::find(before.begin(), before.end(), fd) == before.end())
        close(fd);
  empty_work_dir();
  reset();
  return 0;
}
