#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/stop_request.hpp"
#include "platform/win32/stop_event.hpp"

namespace platform {
namespace {

// Manual-reset events, made once: a request came (from the console or
// through the named event); the program has handled it.
HANDLE requested = nullptr;
HANDLE handled = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  ::SetEvent(requested);
  // Windows ends the process as soon as the handler of a close, log-off or
  // shut-down event returns: give the program its few seconds to stop.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    ::WaitForSingleObject(handled, 4000);
  return TRUE;
}

}  // namespace

void InterceptStopRequests() {
  if (requested) return;
  requested = ::CreateEventW(nullptr, TRUE, FALSE, win32::StopEventName(::GetCurrentProcessId()).c_str());
  handled = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

struct StopWatcher::State {
  std::thread thread;
  HANDLE wake = nullptr;  // Join's own wake-up, so it never looks like a request
};

StopWatcher::StopWatcher(std::function<void()> stop) : state_(std::make_unique<State>()) {
  InterceptStopRequests();
  state_->wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state_->thread = std::thread([stop = std::move(stop), wake = state_->wake] {
    const HANDLE events[] = {requested, wake};
    if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) stop();
  });
}

StopWatcher::~StopWatcher() { Join(); }

void StopWatcher::Join() {
  if (!state_->thread.joinable()) return;
  ::SetEvent(state_->wake);
  state_->thread.join();
  ::CloseHandle(state_->wake);
  state_->wake = nullptr;
  ::SetEvent(handled);
}

}  // namespace platform
