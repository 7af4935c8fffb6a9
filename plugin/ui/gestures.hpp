// Mouse gestures and hot keys: the hook, the suppressed context menu and the
// hot-key slots.
#pragma once
#include <string>

namespace sparrel {

bool ContextMenuSuppressionActive();
void EndContextMenuSuppression();
// Installs the gesture hook; true when it reports the alternative view.
bool InstallGestureHook();
void RemoveGestureHook();
bool GestureHookInstalled();
// Puts a stored key text into hot-key slot `slot` (0 to 4) and registers it.
void RegisterHotKeySlot(int slot, const std::string& keyText);

}  // namespace sparrel
