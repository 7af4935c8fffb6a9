// Stopping a server program of ours from outside, cleanly: a stop request
// (Ctrl+C or a kill with SIGTERM here; Ctrl+C, Ctrl+Break or closing the
// console on Windows) is taken over and handled on a thread of its own, so it
// never interrupts a server thread half-way.
#pragma once
#include <functional>
#include <memory>

namespace platform {

// From here on a stop request no longer ends the process; it waits for a
// StopWatcher. Call first in main(), before any thread starts, so a request
// that comes early waits too.
void InterceptStopRequests();

// Waits for a stop request and then calls `stop` once, on a thread of its
// own. Join() (or the destructor) ends the wait when none came.
class StopWatcher final {
 public:
  explicit StopWatcher(std::function<void()> stop);
  ~StopWatcher();
  StopWatcher(const StopWatcher&) = delete;
  StopWatcher& operator=(const StopWatcher&) = delete;
  void Join();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
