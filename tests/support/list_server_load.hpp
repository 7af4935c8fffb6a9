// Load on a list server on 127.0.0.1, for its test and its benchmark:
// connections that send nothing, and clients that send a bounded number of
// requests over kept-alive connections.
#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/loopback_listener.hpp"

namespace sparrel::test {

// `count` connections that never send a byte, as a careless or hostile
// client leaves them. With `keepOpen`, each one the server closes is opened
// again at once, so that `count` stay open for as long as this object lives.
class IdleConnections {
 public:
  IdleConnections(int port, int count, bool keepOpen) : port_(port) {
    for (int i = 0; i < count; ++i) connections_.push_back(std::make_unique<platform::LoopbackConnection>(port));
    if (keepOpen) keeper_ = std::thread([this] { Keep(); });
  }
  ~IdleConnections() {
    stop_ = true;
    if (keeper_.joinable()) keeper_.join();
  }
  IdleConnections(const IdleConnections&) = delete;
  IdleConnections& operator=(const IdleConnections&) = delete;

  // Connections opened again after the server closed them (keepOpen).
  int Reopened() const { return opened_; }
  int Connected() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& c : connections_) n += c->Connected();
    return n;
  }

 private:
  void Keep() {
    while (!stop_) {
      {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) {
          // The server closed it: the only thing it can say to a silent client.
          if (!c->Connected() || !c->WaitReadable(0)) continue;
          c->Connect(port_);
          ++opened_;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  const int port_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<platform::LoopbackConnection>> connections_;
  std::thread keeper_;
  std::atomic<bool> stop_{false};
  std::atomic<int> opened_{0};
};

struct LoadResult {
  int answered = 0;  // requests whose reply passed the check
  int failed = 0;    // no reply within the time-outs, or a wrong one
  double seconds = 0;
};

// `clients` threads, each with one kept-alive connection (reopened when the
// server ends it), send `perClient` requests for `path(client, i)`; a reply
// counts when its status is 200 and `check` accepts its body. Every request
// is bounded by the client's connection and read time-outs.
inline LoadResult RunRequests(int port, int clients, int perClient, const std::function<std::string(int, int)>& path,
                              const std::function<bool(const std::string&)>& check,
                              std::chrono::seconds timeout = std::chrono::seconds(3)) {
  std::atomic<int> answered{0}, failed{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_connection_timeout(timeout);
      client.set_read_timeout(timeout);
      for (int i = 0; i < perClient; ++i) {
        const auto reply = client.Get(path(c, i).c_str());
        const bool ok = reply && reply->status == 200 && check(reply->body);
        ++(ok ? answered : failed);
      }
    });
  }
  for (auto& t : threads) t.join();
  return {answered, failed, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

}  // namespace sparrel::test
