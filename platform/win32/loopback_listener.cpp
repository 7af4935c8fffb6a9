#include <winsock2.h>
// After winsock2.h.
#include <windows.h>

#include "platform/loopback_listener.hpp"

namespace platform {
namespace {

// Windows Sockets is started once for the process and left running.
bool SocketsStarted() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace

LoopbackListener::LoopbackListener(int backlog) {
  if (!SocketsStarted()) return;
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return;
  socket_ = static_cast<long long>(s);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof a;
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

bool SendToLoopback(int port, const std::string& bytes) {
  if (!SocketsStarted()) return false;
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<u_short>(port));
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  for (std::size_t sent = 0; ok && sent < bytes.size();) {
    const std::size_t chunk = bytes.size() - sent > 0x10000 ? 0x10000 : bytes.size() - sent;
    const int n = ::send(s, bytes.data() + sent, static_cast<int>(chunk), 0);
    ok = n > 0;
    if (ok) sent += static_cast<std::size_t>(n);
  }
  ::closesocket(s);
  return ok;
}

}  // namespace platform
