#include <winsock2.h>
// After winsock2.h.
#include <windows.h>

#include "platform/loopback_listener.hpp"

namespace platform {
namespace {

// Windows Sockets is started once for the process and left running.
bool SocketsStarted() {
  // A function-local static, so WSAStartup runs once even when first calls race, and a failure is
  // remembered rather than retried.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace

LoopbackListener::LoopbackListener(int backlog) {
  if (!SocketsStarted()) return;
  // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the socket.
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return;
  socket_ = static_cast<long long>(s);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof a;
  // The zeroed sin_port lets bind take any free port, and getsockname reads back the one chosen;
  // on any failure the socket is closed before port_ is set.
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, backlog) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    Close();
    return;
  }
  port_ = ntohs(a.sin_port);
}

LoopbackListener::~LoopbackListener() { Close(); }

void LoopbackListener::Close() {
  if (socket_ >= 0) ::closesocket(static_cast<SOCKET>(socket_));
  socket_ = -1;
}

LoopbackConnection::LoopbackConnection(int port) { Connect(port); }

LoopbackConnection::~LoopbackConnection() { Close(); }

bool LoopbackConnection::Connect(int port) {
  // Closing first lets one object be reconnected without keeping its old socket.
  Close();
  if (!SocketsStarted()) return false;
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return false;
  socket_ = static_cast<long long>(s);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(port));
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Close();
  return Connected();
}

void LoopbackConnection::Close() {
  if (socket_ >= 0) ::closesocket(static_cast<SOCKET>(socket_));
  socket_ = -1;
}

bool LoopbackConnection::Send(const std::string& bytes) {
  bool ok = Connected();
  for (std::size_t sent = 0; ok && sent < bytes.size();) {
    // At most 64 KiB per call, since send takes an int: 150000 bytes go as 65536, 65536 and 18928
    // when each call takes all it is given, and the loop stops at the first failed call.
    const std::size_t chunk = bytes.size() - sent > 0x10000 ? 0x10000 : bytes.size() - sent;
    const int n = ::send(static_cast<SOCKET>(socket_), bytes.data() + sent, static_cast<int>(chunk), 0);
    ok = n > 0;
    if (ok) sent += static_cast<std::size_t>(n);
  }
  return ok;
}

bool LoopbackConnection::WaitReadable(int timeoutMs) {
  if (!Connected()) return false;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(static_cast<SOCKET>(socket_), &readable);
  // 2500 ms becomes 2 s and 500000 microseconds.
  timeval limit{timeoutMs / 1000, timeoutMs % 1000 * 1000};
  return ::select(0, &readable, nullptr, nullptr, &limit) > 0;
}

long LoopbackConnection::Receive(char* buffer, std::size_t size) {
  if (!Connected()) return -1;
  const int want = size > 0x10000 ? 0x10000 : static_cast<int>(size);
  // recv gives 0 once the peer has closed and SOCKET_ERROR on failure.
  return ::recv(static_cast<SOCKET>(socket_), buffer, want, 0);
}

bool SendToLoopback(int port, const std::string& bytes) { return LoopbackConnection(port).Send(bytes); }

}  // namespace platform
