#include "plugin/ui/gestures.hpp"

#include "plugin/core/process_object.hpp"
#include "plugin/ui/plugin_forms.hpp"

namespace sparrel {
namespace {
GestureState& Gestures() { return ProcessObject<GestureState>::Current(); }
}  // namespace

bool ContextMenuSuppressionActive() { return Gestures().suppression; }
void EndContextMenuSuppression() { Gestures().suppression = false; }
bool InstallGestureHook() {
  Gestures().hook = true;
  return false;
}
void RemoveGestureHook() { Gestures().hook = false; }
bool GestureHookInstalled() { return Gestures().hook; }

void RegisterHotKeySlot(int slot, const std::string& keyText) {
  if (slot >= 0 && slot < 5) SettingsForm().hotKeyControls[static_cast<std::size_t>(slot)] = keyText;
}

}  // namespace sparrel
