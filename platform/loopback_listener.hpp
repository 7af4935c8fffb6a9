// A TCP port of our own on 127.0.0.1 that listens and never accepts: the
// tests point clients at it to see a server that takes the connection and
// then stays silent, or close it to get a port where nothing listens. And
// the other end: a client connection to a server on 127.0.0.1.
#pragma once
#include <cstddef>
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

// A TCP connection of ours to 127.0.0.1: for tests that play a client no
// HTTP library would, one that says nothing or sends what it likes, and
// watch how the server answers or ends it.
class LoopbackConnection final {
 public:
  // Connects to 127.0.0.1:`port`; Connected() is false when that failed.
  explicit LoopbackConnection(int port);
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  bool Connected() const { return socket_ >= 0; }
  // Closes this connection and makes a new one to `port`; false when that failed.
  bool Connect(int port);
  void Close();
  // Sends all of `bytes`; false when the connection failed first.
  bool Send(const std::string& bytes);
  // Waits at most `timeoutMs` for something to read (bytes or the end the
  // server made); false when nothing came.
  bool WaitReadable(int timeoutMs);
  // Reads up to `size` bytes: their number, 0 when the server has ended the
  // connection, -1 on an error. Blocks until something comes.
  long Receive(char* buffer, std::size_t size);

 private:
  long long socket_ = -1;  // the system's socket handle
};

// Connects to 127.0.0.1:`port`, sends `bytes` and closes: for tests that
// feed a server what no client would send. False when a step failed.
bool SendToLoopback(int port, const std::string& bytes);

}  // namespace platform
