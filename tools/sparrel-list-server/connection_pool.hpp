// The threads that serve the list server's connections. cpp-httplib gives
// each connection one task that holds its thread until the connection ends,
// idle waits included; a fixed pool of a few threads is then used up by a few
// clients that connect and send nothing, and every real request queues
// behind them. This pool keeps a few threads and starts more while
// connections wait, up to a cap, so an idle client takes a cheap thread of
// its own for the few seconds the server lets it idle instead of a place in
// line. Threads above the base number end after a while without work.
#pragma once
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace sparrel::listserver {

class ConnectionPool final : public httplib::TaskQueue {
 public:
  ConnectionPool(std::size_t baseThreads, std::size_t maxThreads,
                 std::chrono::milliseconds spareLife = std::chrono::seconds(30))
      : base_(baseThreads), max_(maxThreads < baseThreads ? baseThreads : maxThreads), spareLife_(spareLife) {}
  ~ConnectionPool() override { shutdown(); }
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  void enqueue(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    JoinEnded();
    tasks_.push_back(std::move(task));
    if (idle_ < tasks_.size() && running_ < max_) {
      ++running_;
      std::thread thread([this] { Work(); });
      const auto id = thread.get_id();
      threads_.emplace(id, std::move(thread));
    }
    wake_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && threads_.empty()) return;
      stopping_ = true;
    }
    wake_.notify_all();
    std::map<std::thread::id, std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
      ended_.clear();
    }
    for (auto& [id, thread] : threads) thread.join();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      const bool spare = running_ > base_;
      const auto ready = [this] { return stopping_ || !tasks_.empty(); };
      const bool woken = spare ? wake_.wait_for(lock, spareLife_, ready) : (wake_.wait(lock, ready), true);
      --idle_;
      if (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
        continue;
      }
      if (stopping_ || !woken) break;
    }
    --running_;
    ended_.push_back(std::this_thread::get_id());
  }

  // Joins the threads that ended for want of work. Called with the mutex
  // held: an ended thread has left its last use of it, so the join is short.
  void JoinEnded() {
    for (const auto id : ended_) {
      const auto it = threads_.find(id);
      if (it == threads_.end()) continue;
      it->second.join();
      threads_.erase(it);
    }
    ended_.clear();
  }

  const std::size_t base_, max_;
  const std::chrono::milliseconds spareLife_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> ended_;
  std::size_t running_ = 0, idle_ = 0;
  bool stopping_ = false;
};

}  // namespace sparrel::listserver
