// The library-call scope of the Wz system: while a library entry runs (every library entry
// point opens one), the single exit point throws LibraryError with the status and the fatal
// message instead of ending the process, so a host that loaded the module survives a fatal error
// of the Wz layer. No stream is closed and Fatal_loop stays 0, so the next call works. Outside any
// scope (the standalone servers) every exit ends the process.
#pragma once

#include <exception>
#include <string>

namespace qov::rt {

/// How a library call ended early: the status the process would have ended with, the message of
/// the fatal error ("" when the exit had none), whether the computation only met a bad prime and,
/// for a bad prime, whether it was the call's first prime that found no basis in shape position
/// (so that no prime of the call gave one).
class LibraryError : public std::exception {
public:
  LibraryError(int status, std::string message, bool bad_prime = false, bool no_shape = false)
      : status_(status), bad_prime_(bad_prime), no_shape_(no_shape), message_(std::move(message)) {}
  [[nodiscard]] int status() const { return status_; }
  [[nodiscard]] bool bad_prime() const { return bad_prime_; }
  [[nodiscard]] bool no_shape() const { return no_shape_; }
  [[nodiscard]] const std::string& message() const { return message_; }
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

private:
  int status_;
  bool bad_prime_;
  bool no_shape_;
  std::string message_;
};

/// The scope of one library entry: saves the flags an entry may change for its own use
/// (want_squarefreeform, want_mingbasis_only) and restores them on the way out, whether the call
/// returns or ends through the exit point. Scopes nest (an entry calling another).
class LibraryCall {
public:
  LibraryCall();
  ~LibraryCall();
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;

private:
  int squarefree_;
  int mingbasis_;
};

/// True while a library-call scope is open.
[[nodiscard]] bool in_library_call();

/// The exit point with the message a library call ends with (outside a scope: the process ends
/// with status, as exit_process does).
[[noreturn]] void exit_with_message(int status, const char* message);

/// Ends the current library call with the error of a bad prime (inside a scope only); no_shape:
/// the call's first prime already found no basis in shape position.
[[noreturn]] void end_call_bad_prime(const std::string& message, bool no_shape = false);

} // namespace qov::rt
