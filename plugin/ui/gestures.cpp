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

void RegisterHotKeySlot(int slot, const std::string& keyText) { SettingsModel().RegisterHotKey(slot, keyText); }

}  // namespace sparrel
