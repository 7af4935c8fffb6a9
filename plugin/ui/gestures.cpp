/*
 * Turns right-button drags in the mail client's message view, and five system hot keys, into
 * plug-in or host commands. InstallGestureHook finds the view by a fixed class path, or by
 * scanning descendants, and installs a get-message hook. GestureHook records the press point; on
 * release DirectionOf picks a direction, the settings map it to an index in GestureCommandTable,
 * and RunGestureCommand runs that entry. After a command, the view's context-menu messages are
 * blanked until the hook next sees a message for the view. All state lives in the process's one
 * GestureState, and each entry point refuses work while the plug-in is busy.
 */
#include "plugin/ui/gestures.hpp"

#include <algorithm>
#include <cctype>

#include "platform/services.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_object.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/ui/plugin_forms.hpp"

namespace sparrel {

using platform::MessageKind;
using platform::WindowHandle;
using platform::WindowMessage;

namespace {

// A drag must exceed this along an axis: a move of exactly 40 gives None, so y going from 100 to
// 140 is not Down but 141 is.
constexpr int kGestureDistance = 40;
// The enumeration fallback reads at most this many windows of the main window.
constexpr std::size_t kWindowTableCapacity = 512;
// Class names are cut to this many characters before the view-class search reads them.
constexpr std::size_t kClassNameLength = 99;
constexpr const char* kMainWindowClass = "Kestrix2MainFrame";

GestureState& Gestures() { return ProcessObject<GestureState>::Current(); }
// Set by SetGestureCommandHandlers; while it is null, plug-in entries and hot keys run nothing but
// still write their log line.
CommandHandlers* commandHandlers = nullptr;

// A plug-in entry carries no host commands.
constexpr GestureEntry PlugIn(Command c, const char* log) { return {GestureActionKind::PlugIn, c, {nullptr, nullptr}, log}; }
constexpr GestureEntry Host(const char* name, const char* log) {
  // Command::Count marks the command field of a host entry as unused.
  return {GestureActionKind::Host, Command::Count, {name, nullptr}, log};
}

// While the server send runs, gestures and gesture commands are refused.
bool RegistrationBusy() { return State().flags.serverSendBusy; }

void RunPlugInCommand(Command c) {
  if (!commandHandlers) return;
  // TestJudge goes through bayesCheck with mode 0 rather than the indexed handler.
  if (c == Command::TestJudge) {
    if (commandHandlers->bayesCheck) commandHandlers->bayesCheck(0);
    return;
  }
  // Any other command runs its handler when one is set; an empty handler is skipped without a log.
  if (auto& handler = (*commandHandlers)[c]) handler();
}

WindowHandle MainWindow() {
  auto& g = Gestures();
  // The stored handle is replaced by a fresh search by class only when it no longer names an
  // existing window.
  if (!platform::WindowExists(g.mainWindow)) g.mainWindow = platform::FindTopLevelWindow(kMainWindowClass);
  return g.mainWindow;
}

void RunEntry(int index) {
  // An index outside 0..24, such as -1, runs nothing and logs nothing.
  if (index < 0 || index >= kGestureCommands) return;
  const GestureEntry& entry = GestureCommandTable[static_cast<std::size_t>(index)];
  switch (entry.kind) {
    case GestureActionKind::PlugIn: RunPlugInCommand(entry.command); break;
    case GestureActionKind::Host:
      KxaCommand(entry.hostCommands[0]);
      // The second host command, when present, follows after a 10 ms pause; the FilterSelected
      // entry first marks the selection read.
      if (entry.hostCommands[1]) {
        platform::clock().Sleep(10);
        KxaCommand(entry.hostCommands[1]);
      }
      break;
    case GestureActionKind::Minimise: platform::MinimiseWindow(MainWindow()); break;
  }
  if (entry.logLine) Log(entry.logLine);
}

void StartContextMenuSuppression() {
  auto& g = Gestures();
  // Returning while a suppression is on keeps the saved procedure the view's own and not the
  // replacement.
  if (g.suppression) return;
  try {
    // The replaced procedure is kept by the replacement too: it may run
    // after the suppression ended, while the host still dispatches.
    auto replaced = std::make_shared<platform::WindowProc>();
    *replaced = platform::ReplaceWindowProc(g.target, [replaced](const WindowMessage& m) {
      WindowMessage passed = m;
      // The view still receives a message, turned into a Null one, so no menu appears while the
      // rest of the message goes to the saved procedure.
      if (passed.kind == MessageKind::ContextMenu) passed.kind = MessageKind::Null;
      if (*replaced) (*replaced)(passed);
    });
    // Kept for EndContextMenuSuppression to put back.
    g.replaced = *replaced;
    g.suppression = true;
  } catch (...) {
    // On failure suppression stays off, so the menu shows as usual.
    Log(" [MouseGesture]Unknown Error!(Hook)");
  }
}

// Up reads the setting named mTop; None gives -1, which RunEntry ignores.
int IndexOf(GestureDirection d) {
  const auto& s = CurrentSettings();
  switch (d) {
    case GestureDirection::Down: return s.mDown;
    case GestureDirection::Right: return s.mRight;
    case GestureDirection::Left: return s.mLeft;
    case GestureDirection::Up: return s.mTop;
    case GestureDirection::None: break;
  }
  return -1;
}

const char* LogLineOf(GestureDirection d) {
  switch (d) {
    case GestureDirection::Down: return " [MouseGestureHook]MDOWN";
    case GestureDirection::Right: return " [MouseGestureHook]MRIGHT";
    case GestureDirection::Left: return " [MouseGestureHook]MLEFT";
    case GestureDirection::Up: return " [MouseGestureHook]MTOP";
    case GestureDirection::None: break;
  }
  return "";
}

// A release that moved 40 pixels or less runs nothing and leaves the press point as it was; on a
// direction, the press point moves to the release point before the command runs.
void OnRightButtonUp(const WindowMessage& m) {
  auto& g = Gestures();
  Log(" [MouseGestureHook]RBUTTON_UP");
  const int x = platform::PositionX(m.lParam), y = platform::PositionY(m.lParam);
  const GestureDirection d = DirectionOf(g.pressX, g.pressY, x, y);
  if (d == GestureDirection::None) return;
  Log(LogLineOf(d));
  g.pressX = x;
  g.pressY = y;
  RunGestureCommand(IndexOf(d));
}

void GestureHook(const WindowMessage& m) {
  auto& g = Gestures();
  // With no target found, every message is ignored.
  if (g.target == 0 || m.window != g.target) return;
  // Every message for the view ends the last gesture's suppression, even
  // while the plug-in is busy: a busy plug-in leaves the menu to the host.
  EndContextMenuSuppression();
  // A message dropped by these busy tests is not recorded, so a release after a busy press is
  // measured from the older press point.
  if (RegistrationBusy()) {
    Log(" [MouseGestureHook]Busy(SpamRegUse)");
    return;
  }
  if (BlockListLockHeld()) {
    Log(" [MouseGestureHook]Busy(MutexLock)");
    return;
  }
  if (g.running) {
    Log(" [MouseGestureHook]Busy(MGBool)");
    return;
  }
  switch (m.kind) {
    case MessageKind::RButtonDown:
      Log(" [MouseGestureHook]RBUTTON_DOWN");
      g.pressX = platform::PositionX(m.lParam);
      g.pressY = platform::PositionY(m.lParam);
      break;
    case MessageKind::RButtonUp: OnRightButtonUp(m); break;
    default: break;
  }
}

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Entry 1 runs two host commands in order; the CleanLearn entry writes no log line.
const std::array<GestureEntry, kGestureCommands> GestureCommandTable = {{
    PlugIn(Command::RegisterSpam, " [MouseGesture]SpamReg OK!"),
    {GestureActionKind::Host, Command::Count, {"SetRead", "FilterSelected"}, " [MouseGesture]FilterSelected OK!"},
    Host("ReceiveNew", " [MouseGesture]ReceieveNew OK!"),
    Host("Compose", " [MouseGesture]Compose OK!"),
    Host("ReplyAll", " [MouseGesture]ReplyAll OK!"),
    Host("Forward", " [MouseGesture]Forward OK!"),
    Host("MaximizeView", " [MouseGesture]MaximizeView OK!"),
    Host("GoForward", " [MouseGesture]GoForward OK!"),
    Host("GoBack", " [MouseGesture]GoBack OK!"),
    Host("Delete", " [MouseGesture]Delete OK!"),
    Host("SetRead", " [MouseGesture]SetRead OK!"),
    Host("PrintPreview", " [MouseGesture]PrintPreview OK!"),
    Host("SwitchAccount", " [MouseGesture]SwitchAccount OK!"),
    PlugIn(Command::SpamCop, " [MouseGesture]CmdSendSpamCop OK!"),
    PlugIn(Command::Abuse, " [MouseGesture]CmdCheckSend OK!"),
    PlugIn(Command::SendEtc, " [MouseGesture]CmdSendEtc OK!"),
    PlugIn(Command::AutoLearn, " [MouseGesture]CmdAutoLearn OK!"),
    PlugIn(Command::TestJudge, " [MouseGesture]CmdBayesCheck OK!"),
    PlugIn(Command::SituationCheck, " [MouseGesture]CmdSCheck OK!"),
    Host("Reply", " [MouseGesture]Reply OK!"),
    {GestureActionKind::Minimise, Command::Count, {nullptr, nullptr}, " [MouseGesture]Kestrix! Minimiz OK!"},
    PlugIn(Command::SpamLearn, " [MouseGesture]CmdSpamLearn OK!"),
    PlugIn(Command::CleanLearn, nullptr),
    PlugIn(Command::HeaderCheck, " [MouseGesture]CmdCheck OK!"),
    PlugIn(Command::WhiteFrom, " [MouseGesture]CmdWhiteListAdd(From) OK!"),
}};

// Hot-key slot i runs row i; the AutoLearn row writes no log line.
const std::array<HotKeyRow, 5> kHotKeyRows = {{
    {Command::RegisterSpam, " [HotKey]SpamReg OK!"},
    {Command::AutoLearn, nullptr},
    {Command::HeaderCheck, " [HotKey]CmdCheck OK!"},
    {Command::SituationCheck, " [HotKey]CmdSCheck OK!"},
    {Command::Abuse, " [HotKey]CmdCheckSend OK!"},
}};

// The tests run in the order down, right, left, up, so (0,0) to (50,50) is Down and (0,0) to
// (50,-50) is Right.
GestureDirection DirectionOf(int x0, int y0, int x1, int y1) {
  if (y1 > y0 + kGestureDistance) return GestureDirection::Down;
  if (x1 > x0 + kGestureDistance) return GestureDirection::Right;
  if (x1 < x0 - kGestureDistance) return GestureDirection::Left;
  if (y1 < y0 - kGestureDistance) return GestureDirection::Up;
  return GestureDirection::None;
}

void SetGestureCommandHandlers(CommandHandlers* handlers) { commandHandlers = handlers; }

bool ContextMenuSuppressionActive() { return Gestures().suppression; }

void EndContextMenuSuppression() {
  auto& g = Gestures();
  if (!g.suppression) return;
  // The flag is cleared first; the saved procedure is put back only while the view still exists,
  // and otherwise it is dropped.
  g.suppression = false;
  auto replaced = std::move(g.replaced);
  g.replaced = nullptr;
  if (platform::WindowExists(g.target)) platform::ReplaceWindowProc(g.target, std::move(replaced));
}

bool InstallGestureHook() {
  auto& g = Gestures();
  // Removing the old hook first keeps repeated installs from stacking hooks.
  RemoveGestureHook();
  const WindowHandle main = platform::FindTopLevelWindow(kMainWindowClass);
  g.mainWindow = main;
  Log(" [WindowHandle]Main " + std::to_string(main));
  const char* const path[] = {"AfxMDIFrame42s", "AfxMDIFrame42s", "#32770", "VelaEditWindowClass"};
  WindowHandle window = main;
  for (std::size_t i = 0; i < std::size(path); ++i) {
    // Each step searches the previous window's children, and a 0 at any step makes every later
    // step 0.
    window = window ? platform::FindChildWindow(window, path[i]) : 0;
    Log(" [WindowHandle]Sub" + std::to_string(i + 1) + " " + std::to_string(window));
  }
  // The hook is installed even when no target is found; GestureHook then ignores everything.
  g.hook = platform::InstallGetMessageHook(GestureHook);
  if (window != 0) {
    g.target = window;
    return true;
  }
  // Fallback: the first of at most 512 descendants whose class name contains the view class, in
  // any case, becomes the target; the result is false even when one is found.
  auto table = platform::DescendantWindows(main);
  if (table.size() > kWindowTableCapacity) table.resize(kWindowTableCapacity);
  WindowHandle found = 0;
  for (WindowHandle candidate : table) {
    const std::string name = platform::WindowClassName(candidate).substr(0, kClassNameLength);
    Log(" [WindowHandle]ClassName " + name);
    if (Lower(name).find("velaeditwindowclass") != std::string::npos) {
      found = candidate;
      break;
    }
  }
  Log(" [WindowHandle]VelaWindow " + std::to_string(found));
  g.target = found;
  return false;
}

void RemoveGestureHook() {
  auto& g = Gestures();
  // Only the hook goes; target, suppression and hot keys stay.
  if (g.hook) platform::RemoveGetMessageHook(g.hook);
  g.hook = 0;
}

bool GestureHookInstalled() { return Gestures().hook != 0; }
WindowHandle GestureTarget() { return Gestures().target; }

bool RunGestureCommand(int index) {
  auto& g = Gestures();
  if (RegistrationBusy()) return Log(" [MouseGesture]Busy(SpamRegUse)"), false;
  if (BlockListLockHeld()) return Log(" [MouseGesture]Busy(GetLock)"), false;
  Log(" [MouseGesture]Start");
  {
    // Marks the gesture as running while the entry executes, so the hook drops messages arriving
    // meanwhile; the destructor clears it even if RunEntry throws.
    struct Running {
      bool& flag;
      explicit Running(bool& f) : flag(f) { flag = true; }
      ~Running() { flag = false; }
    } running(g.running);
    RunEntry(index);
  }
  // Started after every accepted call, even when the index ran nothing, so the context menu of the
  // releasing click is blanked.
  StartContextMenuSuppression();
  return true;
}

std::string HotKeyTextWithAlt(const std::string& text) {
  platform::ShortCut shortCut = platform::TextToShortCut(text);
  // Text that reads as no key comes back unchanged; a key with Shift, Ctrl or Alt keeps its own
  // modifiers, so "Ctrl+Q" stays as it is.
  if (shortCut == 0) return text;
  if ((shortCut & (platform::kShortCutShift | platform::kShortCutCtrl | platform::kShortCutAlt)) == 0)
    shortCut = static_cast<platform::ShortCut>(shortCut | platform::kShortCutAlt);
  return platform::ShortCutToText(shortCut);
}

void RegisterSystemHotKey(int slot, const std::string& keyText) {
  // Slots outside 0..4 are ignored.
  if (slot < 0 || slot >= 5) return;
  auto& component = Gestures().hotKeys[static_cast<std::size_t>(slot)];
  // Each slot's component is made once; its handler reacts only to id 1, the only id registered,
  // and runs kHotKeyRows[slot].
  if (!component) {
    component = std::make_unique<platform::HotKeyComponent>();
    component->onHotKey = [slot](int id) {
      if (id != 1) return;
      const HotKeyRow& row = kHotKeyRows[static_cast<std::size_t>(slot)];
      RunPlugInCommand(row.command);
      if (row.logLine) Log(row.logLine);
    };
  }
  component->SetForegroundWindow(MainWindow());
  // Each call registers id 1 again with the new key, tied to the current main window.
  component->Register(1, platform::TextToShortCut(HotKeyTextWithAlt(keyText)));
}

void UnregisterSystemHotKey(int slot) {
  if (slot < 0 || slot >= 5) return;
  // Only the registration ends; the component is kept for a later RegisterSystemHotKey.
  if (auto& component = Gestures().hotKeys[static_cast<std::size_t>(slot)]) component->Unregister(1);
}

// The settings model, made at its first request, does the storing and registering.
void RegisterHotKeySlot(int slot, const std::string& keyText) { SettingsModel().RegisterHotKey(slot, keyText); }

}  // namespace sparrel
