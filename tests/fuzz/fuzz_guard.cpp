// The fuzz targets' budget and confinement (fuzz_guard.h), with the open() wrappers the linker's
// --wrap=open,--wrap=open64 sends every open by name through.
#include "tests/fuzz/fuzz_guard.h"

#include "runtime/files.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sanitizer/allocator_interface.h>
#include <sys/time.h>
#include <unistd.h>

namespace qov::fuzz {
namespace {

/// Set while an input plays: file names are confined to the working directory.
bool g_confined = false;
/// The target's own directory, the working directory while an input plays.
std::string g_work_dir;
/// The start-up directory, the working one between inputs.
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

void budget_spent(int) {
  siglongjmp(budget_jump, 1);
}

/// The handle arrays noted while inputs play and not freed since; a full table notes no more.
constexpr std::size_t kHandleArraySlots = 64;
std::array<const volatile void*, kHandleArraySlots> g_handle_arrays{};
/// How many slots hold an array: every free of the target passes the hook, most with none.
std::size_t g_noted = 0;
/// Set while the budget is armed, that is while an input plays.
volatile bool g_noting = false;

void on_allocation(const volatile void*, std::size_t) {}
void on_free(const volatile void* p) {
  if (g_noted == 0)
    return;
  for (const volatile void*& slot : g_handle_arrays)
    if (slot == p) {
      slot = nullptr;
      --g_noted;
    }
}

void note_handle_array(void* p) {
  for (const volatile void*& slot : g_handle_arrays)
    if (slot == nullptr) {
      slot = p;
      ++g_noted;
      return;
    }
}

} // namespace

void give_back_handle_arrays() {
  for (const volatile void*& slot : g_handle_arrays)
    if (const volatile void* p = slot) {
      slot = nullptr;
      --g_noted;
      ::operator delete[](const_cast<void*>(p));
    }
}

sigjmp_buf budget_jump;

void arm(long usec) {
  g_noting = usec != 0;
  itimerval t{};
  t.it_value.tv_sec = usec / 1000000;
  t.it_value.tv_usec = usec % 1000000;
  setitimer(ITIMER_VIRTUAL, &t, nullptr);
}

void start_guard(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/" + name + "-XXXXXX";
  g_start_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (mkdtemp(pattern.data()) == nullptr || g_start_dir < 0)
    std::abort();
  g_work_dir = pattern;
  std::atexit(remove_work_dir);
  struct sigaction a {};
  a.sa_handler = budget_spent;
  sigemptyset(&a.sa_mask);
  sigaction(SIGVTALRM, &a, nullptr);
  if (__sanitizer_install_malloc_and_free_hooks(on_allocation, on_free) == 0)
    std::abort();
}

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

void close_descriptors_since(const std::vector<int>& before) {
  for (int fd : open_descriptors())
    if (std::find(before.begin(), before.end(), fd) == before.end())
      close(fd);
}

Confined::Confined() {
  if (chdir(g_work_dir.c_str()) != 0)
    std::abort();
  g_confined = true;
}

Confined::~Confined() {
  g_confined = false;
  if (fchdir(g_start_dir) != 0)
    std::abort();
  empty_work_dir();
}

namespace {

/// open() through real unless the name is refused while an input plays.
int confined_open(int (*real)(const char*, int, ...), const char* path, int flags, va_list args) {
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(args, mode_t) : 0;
  if (confined_name_refused(path)) {
    errno = EACCES;
    return -1;
  }
  return real(path, flags, mode);
}

} // namespace
} // namespace qov::fuzz

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_open64(const char* path, int flags, ...);

extern "C" int __wrap_open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = qov::fuzz::confined_open(__real_open, path, flags, args);
  va_end(args);
  return fd;
}

extern "C" int __wrap_open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = qov::fuzz::confined_open(__real_open64, path, flags, args);
  va_end(args);
  return fd;
}

// The nothrow array form, which only the handle arrays use: the sanitizer's own array form below
// the limit (so delete[] matches it), null above it, noted while an input plays.
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  if (n > (std::size_t{QOV_FUZZ_MAX_ALLOCATION_MB} << 20))
    return nullptr;
  void* p = ::operator new[](n);
  if (qov::fuzz::g_noting)
    qov::fuzz::note_handle_array(p);
  return p;
}
