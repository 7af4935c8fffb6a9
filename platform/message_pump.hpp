// The window message queue of the user-interface thread. The mail client
// posts events (a timer tick, a menu command) and long operations pump the
// queue, so a callback can be entered while another is still running.
#pragma once
#include <cstddef>
#include <functional>

namespace platform {

void PostEvent(std::function<void()> event);
// Runs the events queued before the call (not those they post); returns how many ran.
std::size_t PumpMessages();
std::size_t PendingEvents();

}  // namespace platform
