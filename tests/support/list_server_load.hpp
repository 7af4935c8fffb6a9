// Load on a list server on 127.0.0.1, for its test and its benchmark:
// connections that send nothing, and clients that send a bounded number of
// requests over kept-alive connections.
#pragma once
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sparrel::test {

// A TCP connection to 127.0.0.1:port; -1 when it cannot be made.
inline int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// `count` connections that never send a byte, as a careless or hostile
// client leaves them. With `keepOpen`, each one the server closes is opened
// again at once, so that `count` stay open for as long as this object lives.
class IdleConnections {
 public:
  IdleConnections(int port, int count, bool keepOpen) : port_(port) {
    for (int i = 0; i < count; ++i) fds_.push_back(ConnectLoopback(port));
    if (keepOpen) keeper_ = std::thread([this] { Keep(); });
  }
  ~IdleConnections() {
    stop_ = true;
    if (keeper_.joinable()) keeper_.join();
    for (const int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  IdleConnections(const IdleConnections&) = delete;
  IdleConnections& operator=(const IdleConnections&) = delete;

  // Connections opened again after the server closed them (keepOpen).
  int Reopened() const { return opened_; }
  int Connected() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const int fd : fds_) n += fd >= 0;
    return n;
  }

 private:
  void Keep() {
    while (!stop_) {
      std::vector<pollfd> polls;
      {
        std::lock_guard lock(mutex_);
        for (const int fd : fds_) polls.push_back({fd, POLLIN, 0});
      }
      if (::poll(polls.data(), polls.size(), 50) <= 0) continue;
      std::lock_guard lock(mutex_);
      for (std::size_t i = 0; i < polls.size(); ++i) {
        if (polls[i].fd < 0 || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ::close(fds_[i]);  // the server closed it: the only thing it can say to a silent client
        fds_[i] = ConnectLoopback(port_);
        ++opened_;
      }
    }
  }

  const int port_;
  mutable std::mutex mutex_;
  std::vector<int> fds_;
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
