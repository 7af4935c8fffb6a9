// Mouse gestures and hot keys: the hook, the suppressed context menu and the
// hot-key slots.
#pragma once
#include <string>

namespace sparrel {

// The gesture hook and the suppressed context menu (a process object).
struct GestureState {
  bool suppression = false;
  bool hook = false;
};

bool ContextMenuSuppressionActive();
void EndContextMenuSuppression();
// Installs the gesture hook; true when it reports the alternative view.
bool InstallGestureHook();
void RemoveGestureHook();
bool GestureHookInstalled();
// Puts a stored key text into hot-key slot `slot` (0 to 4) and registers it.
void RegisterHotKeySlot(int slot, const std::string& keyText);

}  // namespace sparrel
