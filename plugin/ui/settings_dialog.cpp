#include "plugin/ui/settings_dialog.hpp"

#include "plugin/core/process_state.hpp"
#include "plugin/ui/gestures.hpp"
#include "plugin/ui/plugin_forms.hpp"

namespace sparrel {

void ShowSettingsDialog() { SettingsForm().shown = true; }

void ReleaseSettingsDialog() {
  SettingsForm().shown = false;
  RemoveGestureHook();
  State().flags.settingsDialogReleased = true;
}

}  // namespace sparrel
