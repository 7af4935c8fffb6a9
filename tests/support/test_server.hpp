// An HTTP server of the test's own on 127.0.0.1 with a free port (a hostile
// list server, a proxy), running on a thread until the test ends.
#pragma once
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/loopback_listener.hpp"

namespace sparrel::test {

class TestServer {
 public:
  httplib::Server server;

  void Start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TestServer() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  int Port() const { return port_; }
  std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int port_ = 0;
  std::thread thread_;
};

// A port on 127.0.0.1 that accepts connections into its backlog and never
// answers them (listening with nobody accepting).
class SilentPort {
 public:
  std::string Url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(listener_.Port()) + path;
  }

 private:
  platform::LoopbackListener listener_;
};

// A port on 127.0.0.1 where nothing listens.
inline std::string ClosedPortUrl() {
  platform::LoopbackListener listener;
  const int port = listener.Port();
  listener.Close();
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

}  // namespace sparrel::test
