// A TCP port of our own on 127.0.0.1 that listens and never accepts: the
// tests point clients at it to see a server that takes the connection and
// then stays silent, or close it to get a port where nothing listens.
#pragma once
#include <string>

namespace platform {

class LoopbackListener final {
 public:
  // Binds a free port of 127.0.0.1 and listens with room for `backlog`
  // waiting connections. Port() is 0 when that failed.
  explicit LoopbackListener(int backlog = 16);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  // Stops listening; the port is free again (nothing answers there).
  void Close();

 private:
  long long socket_ = -1;  // the system's socket handle
  int port_ = 0;
};

// Connects to 127.0.0.1:`port`, sends `bytes` and closes: for tests that
// feed a server what no client would send. False when a step failed.
bool SendToLoopback(int port, const std::string& bytes);

}  // namespace platform
