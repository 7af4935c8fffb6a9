// The process's forms, created at start-up and released at shutdown (a
// process object, plugin/core/process_object.hpp).
#pragma once
#include <memory>

#include "plugin/ui/forms.hpp"
#include "plugin/ui/settings/settings_dialog.hpp"

namespace sparrel {

struct PluginFormSet {
  SettingsDialog settings;
  // Made at its first use (the start-up's settings), when the objects its
  // pages read exist.
  std::unique_ptr<SettingsDialogModel> settingsModel;
};

PluginFormSet& Forms();
inline SettingsDialog& SettingsForm() { return Forms().settings; }
SettingsDialogModel& SettingsModel();

}  // namespace sparrel
