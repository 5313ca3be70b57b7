// TCP client kind of the channel: an outbound IPv4 connection to the controlling program.
#include "runtime/bus.h"

#include "runtime/log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Resolves the host to an IPv4 address, connects a stream socket to it and announces this process
// to the peer. A failure at any step ends the run here, so fd, listen_fd and valid describe an
// established connection. The announcement is MSG_WZ_PID followed by the pid as 4 raw bytes, then
// flushed.
BUS::BUS(int port_number, const char* host_text) : BUS(NotOpen{}) {
  partner_name = "serveur";
  host_copy_ = host_text;
  host = host_copy_.c_str();
  port = port_number;

  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    ::perror("opening stream socket");
    Fatal("socket error\n");
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host_text, nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    std::fprintf(stderr, "gethostbyname : %s\n", ::gai_strerror(rc));
    std::fprintf(stdout, "%s: unknown host\n", host_text);
    std::fflush(stdout);
    ::close(s);
    qov::rt::exit_process(2);
  }
  sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::freeaddrinfo(found);
  // The lookup was given no service, so the port is filled in here, in network byte order.
  address.sin_port = htons(static_cast<uint16_t>(port_number));
  int r = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (r < 0 && errno == EINTR) {
    // The connection goes on in the background: wait for it and take its outcome.
    pollfd p{s, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    // Poll also wakes for a refused connection, so SO_ERROR decides; its code goes to errno for
    // perror.
    int error = 0;
    socklen_t size = sizeof error;
    r = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
    if (error != 0)
      errno = error;
  }
  if (r < 0) {
    ::perror("connecting stream socket (2)");
    Fatal("socket error\n");
  }
  fd = listen_fd = s;
  valid = 1;
  const int32_t self = static_cast<int32_t>(::getpid());
  *this << MSG_WZ_PID;
  ecrirei(&self, 4);
  flush();
}
