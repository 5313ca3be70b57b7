// Child processes on a pipe (gzip, the help pager), started from an argument vector, never through
// a shell: a file is opened here and handed to the child as its standard input or output, so no
// file name reaches the child's argument parsing. The stream answered is a stdio cookie stream
// whose close reaps the child.
//
// No shell ever sees a file name: gzip (and the server's help pager) start from an argument
// vector (`child_pipe.cpp`), the file opened here and handed over as the child's standard input or
// output; closing the stream reaps the child.
#include "runtime/files.h"
#include "runtime/sigpipe.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qov::rt {
namespace {

struct Child {
  int fd;    // our end of the pipe
  pid_t pid; // the child process
  Child* prev;
  Child* next;
};

/// The children whose stream is open. stdio keeps a stream's cookie where a leak checker does
/// not look, and a fatal exit does not close the streams of a reader in progress: the list keeps
/// each record reachable until its stream is closed.
Child* g_children = nullptr;

Child* link_child(int fd, pid_t pid) {
  auto* child = new Child{fd, pid, nullptr, g_children};
  if (g_children != nullptr)
    g_children->prev = child;
  g_children = child;
  return child;
}

void unlink_child(Child* child) {
  if (child->prev != nullptr)
    child->prev->next = child->next;
  else
    g_children = child->next;
  if (child->next != nullptr)
    child->next->prev = child->prev;
  delete child;
}

ssize_t read_child(void* cookie, char* buffer, size_t size) {
  auto* child = static_cast<Child*>(cookie);
  for (;;) {
    const ssize_t got = ::read(child->fd, buffer, size);
    if (got >= 0 || errno != EINTR)
      return got;
  }
}

// Writes with SIGPIPE held back: a child that died must give a write error, not end this process.
ssize_t write_child(void* cookie, const char* buffer, size_t size) {
  auto* child = static_cast<Child*>(cookie);
  const size_t done = without_sigpipe([&] {
    size_t put_so_far = 0;
    while (put_so_far < size) {
      const ssize_t put = ::write(child->fd, buffer + put_so_far, size - put_so_far);
      if (put < 0) {
        if (errno == EINTR)
          continue;
        break;
      }
      put_so_far += static_cast<size_t>(put);
    }
    return put_so_far;
  });
  return done == 0 && size > 0 ? -1 : static_cast<ssize_t>(done);
}

// Waits for the child; ECHILD counts as done since a host may ignore SIGCHLD.
int reap(pid_t pid) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, 0) >= 0)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
    if (errno == ECHILD)
      return 0;
    if (errno != EINTR)
      return -1;
  }
}

int close_child(void* cookie) {
  auto* child = static_cast<Child*>(cookie);
  int result = ::close(child->fd);
  if (reap(child->pid) != 0)
    result = -1;
  unlink_child(child);
  return result;
}

// Starts args[0] (searched in PATH) with args, its standard input on in_fd and its output on
// out_fd, standard error inherited, nothing else open.
int spawn_child(char* const args[], int in_fd, int out_fd, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  if (int e = posix_spawn_file_actions_init(&actions); e != 0)
    return e;
  int e = posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
  if (e == 0)
    e = posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  if (e == 0)
    e = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (e == 0)
    e = posix_spawnp(pid, args[0], &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  return e;
}

// Moves a descriptor above the standard ones, so the child's dup2 onto 0 and 1 cannot clobber it
// (a process may run with a standard descriptor closed).
int above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO)
    return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int e = errno;
  ::close(fd);
  errno = e;
  return moved;
}

// file_fd (owned from here on) is the child's input when reading, its output when writing; the
// pipe carries the other side.
FILE* start_child(char* const args[], int file_fd, bool reading) {
  file_fd = above_standard(file_fd);
  if (file_fd < 0)
    return nullptr;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    const int e = errno;
    ::close(file_fd);
    errno = e;
    return nullptr;
  }
  ends[0] = above_standard(ends[0]);
  ends[1] = above_standard(ends[1]);
  if (ends[0] < 0 || ends[1] < 0) {
    const int e = errno;
    for (int end : ends)
      if (end >= 0)
        ::close(end);
    ::close(file_fd);
    errno = e;
    return nullptr;
  }
  const int ours = reading ? ends[0] : ends[1];
  const int theirs = reading ? ends[1] : ends[0];
  pid_t pid = 0;
  const int e =
      reading ? spawn_child(args, file_fd, theirs, &pid) : spawn_child(args, theirs, file_fd, &pid);
  ::close(theirs);
  ::close(file_fd);
  if (e != 0) {
    ::close(ours);
    errno = e;
    return nullptr;
  }
  Child* child = link_child(ours, pid);
  const cookie_io_functions_t io{reading ? read_child : nullptr, reading ? nullptr : write_child,
                                 nullptr, close_child};
  FILE* stream = fopencookie(child, reading ? "r" : "w", io);
  if (stream == nullptr) {
    const int saved = errno;
    close_child(child);
    errno = saved;
  }
  return stream;
}

} // namespace

FILE* gzip_read_stream(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  return fd < 0 ? nullptr : gzip_read_descriptor(fd);
}

FILE* gzip_read_descriptor(int fd) {
  if (fd < 0) {
    errno = EBADF;
    return nullptr;
  }
  char arg0[] = "gzip";
  char decompress[] = "-cd";
  char* args[] = {arg0, decompress, nullptr};
  return start_child(args, fd, true);
}

FILE* gzip_write_stream(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  return fd < 0 ? nullptr : gzip_write_descriptor(fd);
}

FILE* gzip_write_descriptor(int fd) {
  if (fd < 0) {
    errno = EBADF;
    return nullptr;
  }
  char arg0[] = "gzip";
  char compress[] = "-c";
  char* args[] = {arg0, compress, nullptr};
  return start_child(args, fd, false);
}

FILE* program_input_stream(char* const args[]) {
  std::fflush(stdout);
  const int out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  return out < 0 ? nullptr : start_child(args, out, false);
}

} // namespace qov::rt
