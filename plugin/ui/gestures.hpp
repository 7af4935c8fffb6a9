// Mouse gestures in the mail client's message view and the five system hot
// keys: the window search, the get-message hook with its busy tests, the
// direction rules, the gesture command table, the suppressed context menu
// and the hot-key components.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/desktop_windows.hpp"
#include "platform/hot_key.hpp"
#include "plugin/core/commands.hpp"

namespace sparrel {

enum class GestureDirection { None, Down, Right, Left, Up };

// The direction of a drag from (x0, y0) to (x1, y1): the first rule that
// holds of down, right, left, up, each for a move of more than 40 pixels.
GestureDirection DirectionOf(int x0, int y0, int x1, int y1);

enum class GestureActionKind { PlugIn, Host, Minimise };
struct GestureEntry {
  GestureActionKind kind;
  Command command;              // PlugIn (TestJudge: the test judgement with mode 0)
  const char* hostCommands[2];  // Host: run in order, 10 ms apart
  const char* logLine;          // nullptr: none
};
inline constexpr int kGestureCommands = 25;
// Indexed by the stored command index; the entry texts are the items of the
// settings dialog's gesture lists (kDlgGestureCommands), in this order.
extern const std::array<GestureEntry, kGestureCommands> GestureCommandTable;

// The five hot keys: the command each runs and its log line.
struct HotKeyRow {
  Command command;
  const char* logLine;  // nullptr: none
};
extern const std::array<HotKeyRow, 5> kHotKeyRows;

// The process object of the gestures and hot keys.
struct GestureState {
  platform::WindowHandle target = 0;      // GestureTarget
  platform::WindowHandle mainWindow = 0;  // the mail client's main window
  platform::HookHandle hook = 0;
  int pressX = 0, pressY = 0;  // the last right-button press
  bool running = false;        // GestureRunning
  bool suppression = false;    // ContextMenuSuppression
  platform::WindowProc replaced;
  std::array<std::unique_ptr<platform::HotKeyComponent>, 5> hotKeys;
};

// The handlers the gesture and hot-key commands run (the command table).
void SetGestureCommandHandlers(CommandHandlers* handlers);

bool ContextMenuSuppressionActive();
void EndContextMenuSuppression();
// Finds the gesture target and installs the hook; true when the target was
// found along the usual window path.
bool InstallGestureHook();
void RemoveGestureHook();
bool GestureHookInstalled();
platform::WindowHandle GestureTarget();
// False when refused because the plug-in is busy.
bool RunGestureCommand(int index);

// A key typed without a modifier is taken with Alt: "Q" is "Alt+Q".
std::string HotKeyTextWithAlt(const std::string& text);
// The system registration of hot key `slot` (0..4) with `keyText`; a refusal is not reported.
void RegisterSystemHotKey(int slot, const std::string& keyText);
void UnregisterSystemHotKey(int slot);
// Puts a stored key text into hot-key slot `slot` (0 to 4) and registers it.
void RegisterHotKeySlot(int slot, const std::string& keyText);

}  // namespace sparrel
