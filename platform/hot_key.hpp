// The hot-key component: a hidden window that holds system hot keys and
// reports their presses while a given window (the mail client's main
// window) is in front; a press with another window in front is dropped and
// brings nothing to the front. Shortcuts are values of a key editor: Shift
// 8192, Ctrl 16384, Alt 32768 plus the virtual-key code ("Alt+Q" is 32849).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/desktop_windows.hpp"

namespace platform {

using ShortCut = std::uint16_t;
inline constexpr ShortCut kShortCutShift = 0x2000, kShortCutCtrl = 0x4000, kShortCutAlt = 0x8000;

// "Shift+Ctrl+Alt+Key" (the modifiers in that order); empty for 0. Keys are
// the letters, digits and F1 to F12.
std::string ShortCutToText(ShortCut shortCut);
// The inverse, modifiers in any order and any case; 0 when the text names no key.
ShortCut TextToShortCut(const std::string& text);

// The system's hot-key modifiers (kHotKeyAlt...) of a shortcut.
unsigned HotKeyModifiersOf(ShortCut shortCut);

class HotKeyComponent final {
 public:
  HotKeyComponent();
  ~HotKeyComponent();
  HotKeyComponent(const HotKeyComponent&) = delete;
  HotKeyComponent& operator=(const HotKeyComponent&) = delete;

  // False when the system refused the key (another program holds it).
  bool Register(int id, ShortCut shortCut);
  void Unregister(int id);
  void SetForegroundWindow(WindowHandle window) { foreground_ = window; }
  std::function<void(int id)> onHotKey;

  WindowHandle Window() const { return window_; }

 private:
  void Handle(const WindowMessage& message);
  WindowHandle window_ = 0;
  WindowHandle foreground_ = 0;
};

}  // namespace platform
