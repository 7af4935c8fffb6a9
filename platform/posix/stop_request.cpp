#include <pthread.h>
#include <signal.h>

#include <thread>

#include "platform/stop_request.hpp"

namespace platform {
namespace {

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  return signals;
}

}  // namespace

// Blocked in this thread and every thread it starts later; the watcher
// takes them with sigwait.
void InterceptStopRequests() {
  const sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

struct StopWatcher::State {
  std::thread thread;
};

StopWatcher::StopWatcher(std::function<void()> stop) : state_(std::make_unique<State>()) {
  state_->thread = std::thread([stop = std::move(stop)] {
    const sigset_t signals = StopSignals();
    int signal = 0;
    sigwait(&signals, &signal);
    stop();
  });
}

StopWatcher::~StopWatcher() { Join(); }

void StopWatcher::Join() {
  if (!state_->thread.joinable()) return;
  // Wakes the wait; stopping what has already ended does no harm.
  pthread_kill(state_->thread.native_handle(), SIGTERM);
  state_->thread.join();
}

}  // namespace platform
