/*
 * TCP sockets on the IPv4 loopback address. LoopbackListener binds to a port the system picks and
 * records it in port_, and LoopbackConnection connects to such a port to send and receive bytes.
 * Both hold the descriptor in socket_, set to -1 when closed, and close it when any setup step
 * fails.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/loopback_listener.hpp"

namespace platform {

LoopbackListener::LoopbackListener(int backlog) {
  // SOCK_CLOEXEC keeps the socket from being inherited by programs this process starts.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  socket_ = fd;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port is left 0 so bind picks a free one; getsockname reads it back afterwards.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    Close();
    return;
  }
  port_ = ntohs(a.sin_port);
}

LoopbackListener::~LoopbackListener() { Close(); }

void LoopbackListener::Close() {
  if (socket_ >= 0) ::close(static_cast<int>(socket_));
  socket_ = -1;
}

LoopbackConnection::LoopbackConnection(int port) { Connect(port); }

LoopbackConnection::~LoopbackConnection() { Close(); }

bool LoopbackConnection::Connect(int port) {
  Close();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socket_ = fd;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  // A failed connect closes the socket, so Connected reports false.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Close();
  return Connected();
}

void LoopbackConnection::Close() {
  if (socket_ >= 0) ::close(static_cast<int>(socket_));
  socket_ = -1;
}

bool LoopbackConnection::Send(const std::string& bytes) {
  bool ok = Connected();
  for (std::size_t sent = 0; ok && sent < bytes.size();) {
    // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE. After a partial send the
    // loop sends the rest, and a zero or negative result stops it.
    const ssize_t n = ::send(static_cast<int>(socket_), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    ok = n > 0;
    if (ok) sent += static_cast<std::size_t>(n);
  }
  return ok;
}

bool LoopbackConnection::WaitReadable(int timeoutMs) {
  if (!Connected()) return false;
  pollfd p{static_cast<int>(socket_), POLLIN, 0};
  int n;
  // Retries when a signal interrupts the wait; a result of 0 means the time ran out.
  while ((n = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  return n > 0;
}

long LoopbackConnection::Receive(char* buffer, std::size_t size) {
  if (!Connected()) return -1;
  ssize_t n;
  while ((n = ::recv(static_cast<int>(socket_), buffer, size, 0)) < 0 && errno == EINTR) {
  }
  // Gives the bytes read, 0 when the peer closed, or -1 on error or when not connected.
  return static_cast<long>(n);
}

// The temporary connection closes as soon as this expression ends.
bool SendToLoopback(int port, const std::string& bytes) { return LoopbackConnection(port).Send(bytes); }

}  // namespace platform
