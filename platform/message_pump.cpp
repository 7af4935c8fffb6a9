#include "platform/message_pump.hpp"

#include <deque>

#include "platform/system_desktop.hpp"

namespace platform {
namespace {
std::deque<std::function<void()>>& queue() {
  static auto* q = new std::deque<std::function<void()>>();
  return *q;
}
}  // namespace

void PostEvent(std::function<void()> event) { queue().push_back(std::move(event)); }

// The system's window messages first (a dialog, the network's progress), then
// the mail client's events.
std::size_t PumpMessages() {
  DispatchSystemMessages();
  std::size_t n = queue().size();
  std::size_t ran = 0;
  while (n-- > 0 && !queue().empty()) {
    auto event = std::move(queue().front());
    queue().pop_front();
    event();
    ++ran;
  }
  return ran;
}

std::size_t PendingEvents() { return queue().size(); }

}  // namespace platform
