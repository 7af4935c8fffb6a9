// The system's own desktop, where it has one the platform layer can use
// directly: message boxes, sounds and the keyboard (on Windows MessageBoxW,
// PlaySoundW and the key state), and the window messages of this thread that
// the message pump hands on. Elsewhere the programs bring their own (the
// substitute mail client's terminal) and there are no system messages.
#pragma once

#include "platform/ui.hpp"

namespace platform {

// The system's message-box desktop, or nullptr where there is none.
Ui* SystemDesktopUi();
// Dispatches the window messages waiting for this thread; how many ran.
std::size_t DispatchSystemMessages();

}  // namespace platform
