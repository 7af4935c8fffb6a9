// The desktop's windows as the plug-in reaches into the mail client's: a
// tree of windows with class names, window procedures that may be replaced
// (subclassing), a get-message hook that sees every posted message as it is
// taken from the user-interface thread's queue, the foreground window,
// minimising, and system hot keys. The mail client and every plug-in of one
// process share them (the platform library is a shared library). All of it
// runs on the user-interface thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/menu.hpp"

namespace platform {

using WindowHandle = std::uintptr_t;  // 0 is no window
using HookHandle = std::uintptr_t;    // 0 is no hook

// InitMenuPopup: a pop-up of the window's menu is about to open (wParam: the
// pop-up's handle, lParam: its position in the menu bar), so the window
// greys what cannot be used now. Command: a menu command (wParam: its id).
enum class MessageKind { Null, RButtonDown, RButtonUp, ContextMenu, HotKey, InitMenuPopup, Command, Other };

struct WindowMessage {
  WindowHandle window = 0;
  MessageKind kind = MessageKind::Null;
  std::uint32_t wParam = 0;  // a hot key's id, a pop-up menu, a command id
  std::uint32_t lParam = 0;  // a pointer message's client position: x low word, y high word
};

// The client position of a pointer message. The words are signed: a drag
// that leaves the window to the left or top gives negative coordinates.
inline std::uint32_t PackPosition(int x, int y) {
  return static_cast<std::uint16_t>(x) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16;
}
inline int PositionX(std::uint32_t lParam) { return static_cast<std::int16_t>(lParam & 0xFFFFu); }
inline int PositionY(std::uint32_t lParam) { return static_cast<std::int16_t>(lParam >> 16); }

using WindowProc = std::function<void(const WindowMessage&)>;

// A window of `className` under `parent` (0: a top-level window), last of its
// parent's children. A window without a procedure ignores its messages.
WindowHandle CreateDesktopWindow(const std::string& className, WindowHandle parent, WindowProc proc = {});
// Destroys the window and its descendants.
void DestroyDesktopWindow(WindowHandle window);
bool WindowExists(WindowHandle window);
std::string WindowClassName(WindowHandle window);  // empty for no window
WindowHandle FindTopLevelWindow(const std::string& className);
// The first direct child of the class, or 0.
WindowHandle FindChildWindow(WindowHandle parent, const std::string& className);
// Every descendant in depth-first order, parents before their children.
std::vector<WindowHandle> DescendantWindows(WindowHandle parent);

// Puts `proc` in as the window's procedure and returns the one it replaced;
// throws std::invalid_argument for no window.
WindowProc ReplaceWindowProc(WindowHandle window, WindowProc proc);
// Calls the window's procedure at once (no hook sees it).
void SendWindowMessage(const WindowMessage& message);
// Queues the message on the message pump: when it is taken, the get-message
// hooks see it (youngest first), then the window's procedure gets it.
void PostWindowMessage(const WindowMessage& message);

// The window's menu bar (0: none). Setting one does not free the old one.
bool SetWindowMenu(WindowHandle window, MenuHandle menu);
MenuHandle WindowMenu(WindowHandle window);

HookHandle InstallGetMessageHook(std::function<void(const WindowMessage&)> hook);
bool RemoveGetMessageHook(HookHandle hook);

void MinimiseWindow(WindowHandle window);
bool WindowMinimised(WindowHandle window);
void SetForegroundWindow(WindowHandle window);  // 0: another program is in front
WindowHandle ForegroundWindow();

// System hot keys: modifiers of the system (Alt, Control, Shift) and a
// virtual-key code. A key another window holds is refused.
enum HotKeyModifier : unsigned { kHotKeyAlt = 1, kHotKeyControl = 2, kHotKeyShift = 4 };
bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, unsigned virtualKey);
bool UnregisterHotKey(WindowHandle window, int id);
// The keyboard: posts the hot-key message to the window that holds the key;
// false when no window holds it.
bool PressHotKey(unsigned modifiers, unsigned virtualKey);

}  // namespace platform
