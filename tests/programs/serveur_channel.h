// The client run of the server programs driven from a test: both builds' programs and domain
// set-up (Build), the controlling process listening on 127.0.0.1 that the server connects to
// (Controller), a session that sends SIGUSR1 where a case says (Usr1Session), and a folder of a
// test's own for the files it makes (ScratchDir).
#pragma once

#include "runtime/messages.h"
#include "tests/support/program_driver.h"
#include "tests/support/wire_bytes.h"
#include "tests/support/wire_reader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace qov::test {

struct Build {
  const char* label;
  std::string program;
  bool prime_field;
  std::uint64_t prime;
  /// The set-up messages of a domain of n variables modulo prime.
  [[nodiscard]] Bytes domain(int n) const {
    const auto v = static_cast<std::uint32_t>(n);
    if (prime_field)
      return cat({word(MSG_WZ_set_module), word(static_cast<std::uint32_t>(prime)),
                  word(MSG_WZ_set_nb_block), word(v), word(v)});
    return cat({word(MSG_WZ_set_vect), word(1), word(static_cast<std::uint32_t>(prime)),
                word(MSG_WZ_set_offset), word(0), word(MSG_WZ_set_nb_var), word(v)});
  }
};
inline const Build kBuilds[] = {{"int", QOV_SERVEUR_INT, false, 4294967291u},
                                {"modp", QOV_SERVEUR_MODP, true, 65521}};

// A controlling process on 127.0.0.1: it accepts the server's connection and reads its replies.
class Controller : public qov::test::WireReader {
public:
  Controller() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 1) != 0)
      throw std::runtime_error("cannot listen");
    socklen_t n = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~Controller() {
    if (fd >= 0)
      close(fd);
    close(listener_);
  }
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;
  [[nodiscard]] int port() const { return port_; }
  void accept_peer() { fd = accept(listener_, nullptr, nullptr); }
  void send(const Bytes& b) const { (void)!write(fd, b.data(), b.size()); }
  /// The bytes sent to the peer that it has not read yet: the receive queue of its end of the
  /// connection, as /proc/net/tcp shows it (its local port, then ours); -1 where it is not shown.
  [[nodiscard]] long peer_unread() const {
    sockaddr_in peer{};
    socklen_t n = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) != 0)
      return -1;
    char ends[32];
    std::snprintf(ends, sizeof ends, "0100007F:%04X 0100007F:%04X", ntohs(peer.sin_port), port_);
    std::ifstream table("/proc/net/tcp");
    for (std::string line; std::getline(table, line);) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;
      if (fields >> slot >> local >> remote >> state >> queues && local + " " + remote == ends)
        return std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return -1;
  }

private:
  int listener_ = -1;
  int port_ = 0;
};

// The client run's requests and SIGUSR1: the signal is sent once the server waits for the rest
// of what the controller sent, all of it read (its socket holds nothing unread, and the server
// is blocked reading it), so that it lands where the case says.
class Usr1Session {
public:
  /// The server of build b, run under options, connected to controller.
  Usr1Session(const Build& b, Controller& controller, const std::vector<std::string>& options = {})
      : server_(b.program, args(controller, options)), controller_(controller) {
    controller.accept_peer();
    controller.expect(MSG_WZ_PID);
    (void)controller.u32();
  }
  Program& server() { return server_; }
  /// Sends bytes, waits until the server has read them and waits for more, then signals it.
  void send_then_signal(const Bytes& bytes) {
    controller_.send(bytes);
    for (int i = 0; controller_.peer_unread() != 0 || !qov::test::reading_a_socket(server_.pid());
         ++i) {
      if (i == 60000)
        throw std::runtime_error("the server never waited for the rest of the request");
      usleep(1000);
    }
    server_.signal(SIGUSR1);
  }
  /// Waits until the server is blocked reading the file at path (a named pipe it loads), then
  /// signals it.
  void signal_once_reading(const std::string& path) {
    for (int i = 0; !qov::test::reading_from(server_.pid(), path); ++i) {
      if (i == 60000)
        throw std::runtime_error("the server never waited for " + path);
      usleep(1000);
    }
    server_.signal(SIGUSR1);
  }
  /// QUIT, then the server's end (status 0); its standard output.
  std::string quit() {
    controller_.send(word(MSG_WZ_QUIT));
    const ProgramResult r = server_.finish();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
  }

private:
  static std::vector<std::string> args(const Controller& c, const std::vector<std::string>& o) {
    std::vector<std::string> a{"-quiet"};
    a.insert(a.end(), o.begin(), o.end());
    a.insert(a.end(), {"127.0.0.1", std::to_string(c.port())});
    return a;
  }
  Program server_;
  Controller& controller_;
};

/// A fresh folder of its own under the test's temporary folder, removed with what it holds.
class ScratchDir {
public:
  explicit ScratchDir(const std::string& label) {
    std::string pattern = testing::TempDir() + label + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a folder at " + pattern);
    char real[PATH_MAX] = {};
    // The path as /proc names it, which reading_from compares.
    path_ = realpath(pattern.c_str(), real) != nullptr ? real : pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  /// The path of name inside it.
  [[nodiscard]] std::string at(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

} // namespace qov::test
