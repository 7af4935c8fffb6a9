#include "plugin/ui/settings_dialog.hpp"

#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/ui/gestures.hpp"
#include "plugin/ui/plugin_forms.hpp"

namespace sparrel {

void ShowReadSettings(const Settings& s) {
  auto& dialog = SettingsForm();
  dialog.ignoreSmallSizeChange = true;
  dialog.smallDataSizeChecked = s.smallDataSize == "True";
  dialog.ignoreSmallSizeChange = false;
  if (!s.lastMessage.empty()) dialog.bannerText = ReplaceAll(s.lastMessage, "\\n", " ");
  dialog.spamCopOptionsEnabled = !s.spamCopReg.empty();
  if (!s.spamCopReg.empty()) {
    dialog.spamCopUserLabel = s.spamCopMail;
    dialog.spamCopPasswordLabel = std::string(8, '*');  // the password is never shown
  }
  if (s.hitSpamSound == "True") dialog.soundFileField = s.spamSoundPath;
}

void ShowSettingsDialog() { SettingsForm().shown = true; }

void ReleaseSettingsDialog() {
  SettingsForm().shown = false;
  RemoveGestureHook();
  State().flags.settingsDialogReleased = true;
}

}  // namespace sparrel
