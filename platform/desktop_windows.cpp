/*
 * An in-process model of the desktop's window tree. Windows get handles counting up from 0x100 and
 * live in a map; each parent (or the top-level list for parent 0) keeps its children in creation
 * order. SendWindowMessage calls a window's procedure at once, while PostWindowMessage queues the
 * message on the message pump, where every get-message hook sees it, newest first, before the
 * procedure. Hot keys are registered per window; PressHotKey posts a HotKey message to the window
 * that owns the key combination. Destroying a window also removes its descendants, its hot keys
 * and the foreground mark.
 */
#include "platform/desktop_windows.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/message_pump.hpp"

namespace platform {
namespace {

// parent 0 means a top-level window.
struct Window {
  std::string className;
  WindowHandle parent = 0;
  std::vector<WindowHandle> children;
  WindowProc proc;
  bool minimised = false;
  MenuHandle menu = 0;
};

struct HotKey {
  WindowHandle window;
  int id;
  unsigned modifiers, virtualKey;
};

struct Desktop {
  std::map<WindowHandle, Window> windows;
  std::vector<WindowHandle> topLevel;
  // Handles only grow, so a destroyed window's handle is not given to a later window.
  WindowHandle nextWindow = 0x100;
  // Hooks are held by shared_ptr, so the copy a posted message takes keeps each function alive
  // even if the hook is removed while the hooks run.
  std::vector<std::pair<HookHandle, std::shared_ptr<std::function<void(const WindowMessage&)>>>> hooks;
  HookHandle nextHook = 1;
  WindowHandle foreground = 0;
  std::vector<HotKey> hotKeys;
};

Desktop& desktop() {
  static auto* d = new Desktop();
  return *d;
}

Window* Find(WindowHandle window) {
  auto it = desktop().windows.find(window);
  return it == desktop().windows.end() ? nullptr : &it->second;
}

// Throws for an unknown parent, so CreateDesktopWindow fails before it takes a handle.
std::vector<WindowHandle>& ChildrenOf(WindowHandle parent) {
  if (parent == 0) return desktop().topLevel;
  Window* w = Find(parent);
  if (!w) throw std::invalid_argument("no such window");
  return w->children;
}

WindowHandle FirstOfClass(const std::vector<WindowHandle>& list, const std::string& className) {
  // Every handle in a child list names a live window, because DestroyDesktopWindow takes a window
  // out of its parent's list.
  for (WindowHandle h : list)
    if (Find(h)->className == className) return h;
  return 0;
}

// Depth first: each child comes before its own descendants.
void Collect(WindowHandle parent, std::vector<WindowHandle>& out) {
  for (WindowHandle child : Find(parent)->children) {
    out.push_back(child);
    Collect(child, out);
  }
}

}  // namespace

WindowHandle CreateDesktopWindow(const std::string& className, WindowHandle parent, WindowProc proc) {
  auto& siblings = ChildrenOf(parent);
  const WindowHandle handle = desktop().nextWindow++;
  desktop().windows[handle] = Window{className, parent, {}, std::move(proc), false, 0};
  siblings.push_back(handle);
  return handle;
}

void DestroyDesktopWindow(WindowHandle window) {
  Window* w = Find(window);
  if (!w) return;
  // A copy, because each child's destruction erases that child from this very list.
  const auto children = w->children;
  for (WindowHandle child : children) DestroyDesktopWindow(child);
  std::erase(ChildrenOf(Find(window)->parent), window);
  std::erase_if(desktop().hotKeys, [window](const HotKey& k) { return k.window == window; });
  if (desktop().foreground == window) desktop().foreground = 0;
  desktop().windows.erase(window);
}

bool WindowExists(WindowHandle window) { return Find(window) != nullptr; }

std::string WindowClassName(WindowHandle window) {
  const Window* w = Find(window);
  return w ? w->className : std::string();
}

WindowHandle FindTopLevelWindow(const std::string& className) { return FirstOfClass(desktop().topLevel, className); }

WindowHandle FindChildWindow(WindowHandle parent, const std::string& className) {
  const Window* w = Find(parent);
  return w ? FirstOfClass(w->children, className) : 0;
}

std::vector<WindowHandle> DescendantWindows(WindowHandle parent) {
  std::vector<WindowHandle> out;
  // An unknown parent gives an empty list.
  if (Find(parent)) Collect(parent, out);
  return out;
}

WindowProc ReplaceWindowProc(WindowHandle window, WindowProc proc) {
  Window* w = Find(window);
  if (!w) throw std::invalid_argument("no such window");
  // The previous procedure is returned, so a caller can chain to it or put it back.
  std::swap(w->proc, proc);
  return proc;
}

void SendWindowMessage(const WindowMessage& message) {
  Window* w = Find(message.window);
  if (!w || !w->proc) return;
  // The copy keeps the running procedure alive after it replaces itself in w->proc.
  const WindowProc proc = w->proc;  // the procedure may replace itself while it runs
  proc(message);
}

void PostWindowMessage(const WindowMessage& message) {
  // The message is copied into the event and delivered when the pump next runs.
  PostEvent([message] {
    // A copy: a hook may install or remove hooks while it runs.
    const auto hooks = desktop().hooks;
    // Hooks see the message even when the window no longer exists; SendWindowMessage then drops
    // it.
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it->second)(message);
    SendWindowMessage(message);
  });
}

bool SetWindowMenu(WindowHandle window, MenuHandle menu) {
  Window* w = Find(window);
  if (!w) return false;
  w->menu = menu;
  return true;
}

MenuHandle WindowMenu(WindowHandle window) {
  const Window* w = Find(window);
  return w ? w->menu : 0;
}

HookHandle InstallGetMessageHook(std::function<void(const WindowMessage&)> hook) {
  const HookHandle handle = desktop().nextHook++;
  desktop().hooks.emplace_back(handle, std::make_shared<std::function<void(const WindowMessage&)>>(std::move(hook)));
  return handle;
}

bool RemoveGetMessageHook(HookHandle hook) {
  return std::erase_if(desktop().hooks, [hook](const auto& h) { return h.first == hook; }) > 0;
}

void MinimiseWindow(WindowHandle window) {
  if (Window* w = Find(window)) w->minimised = true;
}

bool WindowMinimised(WindowHandle window) {
  const Window* w = Find(window);
  return w && w->minimised;
}

// The handle is not checked; any value is stored.
void SetForegroundWindow(WindowHandle window) { desktop().foreground = window; }
WindowHandle ForegroundWindow() { return desktop().foreground; }

// A key combination can have only one owner on the desktop, and a window cannot use the same id
// twice; either clash gives false.
bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, unsigned virtualKey) {
  if (!Find(window)) return false;
  for (const HotKey& k : desktop().hotKeys) {
    if (k.modifiers == modifiers && k.virtualKey == virtualKey) return false;
    if (k.window == window && k.id == id) return false;
  }
  desktop().hotKeys.push_back({window, id, modifiers, virtualKey});
  return true;
}

bool UnregisterHotKey(WindowHandle window, int id) {
  return std::erase_if(desktop().hotKeys, [&](const HotKey& k) { return k.window == window && k.id == id; }) > 0;
}

bool PressHotKey(unsigned modifiers, unsigned virtualKey) {
  for (const HotKey& k : desktop().hotKeys) {
    // The first registration of the combination wins, though registration already keeps
    // combinations unique.
    if (k.modifiers == modifiers && k.virtualKey == virtualKey) {
      // Posted rather than sent: the window's procedure runs only once the pump runs, and the hot
      // key's id travels in the first parameter.
      PostWindowMessage({k.window, MessageKind::HotKey, static_cast<std::uint32_t>(k.id), 0});
      return true;
    }
  }
  return false;
}

}  // namespace platform
