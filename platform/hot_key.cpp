/*
 * Converts shortcuts between their packed 16-bit values and texts such as "Ctrl+F5", maps their
 * modifier bits onto the system's hot-key flags, and runs the hidden window that holds registered
 * hot keys. Register passes the shortcut's low byte as the virtual key, and each registration is
 * keyed by an id. The window's messages come to Handle, which forwards presses through onHotKey.
 */
#include "platform/hot_key.hpp"

#include <cctype>

namespace platform {
namespace {

// F1 to F12 are the twelve consecutive codes from here.
constexpr unsigned kVkF1 = 0x70;

// The codes of letters and digits equal their upper-case ASCII characters. Any other code gives
// "", which makes ShortCutToText answer "". For example, 0x74 gives "F5".
std::string KeyName(unsigned key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  if (key >= kVkF1 && key < kVkF1 + 12) return "F" + std::to_string(key - kVkF1 + 1);
  return {};
}

// A single letter or digit is upper-cased, so even "F" alone is the letter F. Otherwise F or f
// must be followed by one or two digits from 1 to 12: "f12" gives F1's code + 11, and "F05" is
// accepted as F5. 0 means no key.
unsigned KeyOf(const std::string& name) {
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
    return static_cast<unsigned>(std::toupper(static_cast<unsigned char>(name[0])));
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
      n = n * 10 + (name[i] - '0');
    }
    if (n >= 1 && n <= 12) return kVkF1 + static_cast<unsigned>(n) - 1;
  }
  return 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The low byte is the key and the high bits are the modifiers. For example, 32849 is 0x8051: key
// 0x51 "Q" with Alt gives "Alt+Q".
std::string ShortCutToText(ShortCut shortCut) {
  const std::string key = KeyName(shortCut & 0xFFu);
  if (key.empty()) return {};
  std::string text;
  if (shortCut & kShortCutShift) text += "Shift+";
  if (shortCut & kShortCutCtrl) text += "Ctrl+";
  if (shortCut & kShortCutAlt) text += "Alt+";
  return text + key;
}

// Every part before a '+' must name a modifier, or the answer is 0. A repeated modifier just sets
// its bit again. The part after the last '+' is the key, so "Ctrl+" answers 0.
ShortCut TextToShortCut(const std::string& text) {
  unsigned modifiers = 0;
  std::size_t start = 0;
  for (std::size_t plus; (plus = text.find('+', start)) != std::string::npos; start = plus + 1) {
    const std::string part = Lower(text.substr(start, plus - start));
    if (part == "shift") modifiers |= kShortCutShift;
    else if (part == "ctrl") modifiers |= kShortCutCtrl;
    else if (part == "alt") modifiers |= kShortCutAlt;
    else return 0;
  }
  const unsigned key = KeyOf(text.substr(start));
  return key == 0 ? 0 : static_cast<ShortCut>(modifiers | key);
}

// The handler captures `this`; copying is deleted so that pointer keeps naming this object.
HotKeyComponent::HotKeyComponent()
    : window_(CreateDesktopWindow("THookHotKey", 0, [this](const WindowMessage& m) { Handle(m); })) {}

HotKeyComponent::~HotKeyComponent() { DestroyDesktopWindow(window_); }

unsigned HotKeyModifiersOf(ShortCut shortCut) {
  unsigned modifiers = 0;
  if (shortCut & kShortCutAlt) modifiers |= kHotKeyAlt;
  if (shortCut & kShortCutCtrl) modifiers |= kHotKeyControl;
  if (shortCut & kShortCutShift) modifiers |= kHotKeyShift;
  return modifiers;
}

bool HotKeyComponent::Register(int id, ShortCut shortCut) {
  UnregisterHotKey(window_, id);  // a new key replaces the one the id held
  return RegisterHotKey(window_, id, HotKeyModifiersOf(shortCut), shortCut & 0xFFu);
}

void HotKeyComponent::Unregister(int id) { UnregisterHotKey(window_, id); }

// Only hot-key messages count. A press reaches onHotKey, with the id given to Register taken from
// wParam, only while the window set by SetForegroundWindow is in front. With no window set (0),
// every press is dropped.
void HotKeyComponent::Handle(const WindowMessage& message) {
  if (message.kind != MessageKind::HotKey) return;
  if (foreground_ == 0 || ForegroundWindow() != foreground_) return;
  if (onHotKey) onHotKey(static_cast<int>(message.wParam));
}

}  // namespace platform
