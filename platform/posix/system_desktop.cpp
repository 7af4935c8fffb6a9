/*
 * POSIX has no system desktop: no message boxes, and no messages to dispatch.
 */
#include "platform/system_desktop.hpp"

namespace platform {

Ui* SystemDesktopUi() { return nullptr; }

std::size_t DispatchSystemMessages() { return 0; }

}  // namespace platform
