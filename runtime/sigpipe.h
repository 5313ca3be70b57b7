// Writes to pipes and sockets with SIGPIPE held back, shared by the message channel and the gzip
// pipes: a peer or child that went away gives a write error instead of ending the process.
#pragma once

#include <cerrno>
#include <csignal>
#include <ctime>

namespace qov::rt {

/// Runs fn with SIGPIPE blocked, so that writing to a closed pipe fails with EPIPE instead of
/// killing the process; a SIGPIPE raised by the write is consumed. The process-wide disposition
/// is left alone (the module also runs inside the host). errno is kept as fn left it.
template <class Fn> auto without_sigpipe(Fn fn) {
  sigset_t pipe_set, old_set, pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipe_set, &old_set);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  auto result = fn();
  const int saved = errno;
  if (!was_pending) {
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      const timespec zero{};
      while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
  }
  sigprocmask(SIG_SETMASK, &old_set, nullptr);
  errno = saved;
  return result;
}

} // namespace qov::rt
